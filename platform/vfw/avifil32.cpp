// The AVIFile interface over RIFF AVI files of our own writing and reading.
// Writing: one video stream of uncompressed frames ("DIB ") or of Motion
// JPEG frames ("MJPG", through a compressing stream over the plain one);
// the headers go out with the first frame, the index and the sizes when the
// file is released. The file is written under a temporary name beside the
// output and takes the output's name at release, once it holds a frame and
// its index: a file left without frames, or whose end could not be written,
// is deleted and the old file keeps its place.
// Reading: the first video stream's format and frame chunks (from the movi
// list, nested "rec " lists included); frames of 8, 16 (5-5-5), 24 and 32
// bits without compression, and Motion JPEG frames, decode to 24-bit or
// 8-bit bitmaps.
//
// Holds: every chunk size is checked against the file and every frame
// against its format before use; a damaged file gives an error result.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vfw/mjpeg.h"
#include "platform/vfw/vfw.h"

#define VFW_EXPORT extern "C" __attribute__((visibility("default")))

struct FrameChunk {
    uint32_t offset;  // of the data
    uint32_t size;
};

struct AviStreamRecord {
    AviFileRecord* file;
    AVISTREAMINFO info;
    std::vector<uint8_t> format;  // BITMAPINFOHEADER and colour table
    std::vector<FrameChunk> frames;
    bool writing;
    // A compressing stream: frames of `format` go to `source` as JPEG.
    AviStreamRecord* source;
    int quality;
};

struct AviFileRecord {
    FILE* f;
    std::string name;      // the output, while writing
    std::string tempName;  // what is written until release
    bool writing;
    bool headerWritten;
    bool failed;
    long moviStart;  // offset of the "movi" list type
    std::vector<uint8_t> index;
    uint32_t frameCount;
    uint32_t maxFrame;
    AviStreamRecord* stream;
};

struct AviFrameGetter {
    AviStreamRecord* stream;
    BITMAPINFOHEADER wanted;
    std::vector<uint8_t> out;
};

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

uint32_t get32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool patch32(FILE* f, long at, uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return std::fseek(f, at, SEEK_SET) == 0 && std::fwrite(b, 1, 4, f) == 4;
}

constexpr long kAvihFrames = 48;   // total frames in the main header
constexpr long kStrhLength = 140;  // stream length in the stream header
constexpr uint32_t kHasIndex = 0x10;

// RIFF header, hdrl list with avih, strl (strh, strf), and the movi list
// start; counts and sizes are patched at release.
bool writeHeaders(AviFileRecord* a) {
    const AviStreamRecord* s = a->stream;
    const AVISTREAMINFO& i = s->info;
    std::vector<uint8_t> strl;
    put32(strl, vfwFourCC('s', 't', 'r', 'h'));
    put32(strl, 56);
    put32(strl, i.fccType);
    put32(strl, i.fccHandler);
    put32(strl, i.dwFlags);
    put16(strl, i.wPriority);
    put16(strl, i.wLanguage);
    put32(strl, i.dwInitialFrames);
    put32(strl, i.dwScale);
    put32(strl, i.dwRate);
    put32(strl, i.dwStart);
    put32(strl, 0);  // length, patched
    put32(strl, i.dwSuggestedBufferSize);
    put32(strl, i.dwQuality);
    put32(strl, i.dwSampleSize);
    put16(strl, static_cast<uint32_t>(i.rcFrame.left));
    put16(strl, static_cast<uint32_t>(i.rcFrame.top));
    put16(strl, static_cast<uint32_t>(i.rcFrame.right));
    put16(strl, static_cast<uint32_t>(i.rcFrame.bottom));
    put32(strl, vfwFourCC('s', 't', 'r', 'f'));
    put32(strl, static_cast<uint32_t>(s->format.size()));
    strl.insert(strl.end(), s->format.begin(), s->format.end());
    if (s->format.size() & 1) strl.push_back(0);

    std::vector<uint8_t> b;
    put32(b, vfwFourCC('R', 'I', 'F', 'F'));
    put32(b, 0);
    put32(b, vfwFourCC('A', 'V', 'I', ' '));
    put32(b, vfwFourCC('L', 'I', 'S', 'T'));
    put32(b, static_cast<uint32_t>(4 + 64 + 12 + strl.size()));
    put32(b, vfwFourCC('h', 'd', 'r', 'l'));
    put32(b, vfwFourCC('a', 'v', 'i', 'h'));
    put32(b, 56);
    const double rate = i.dwScale ? static_cast<double>(i.dwRate) / i.dwScale : 0;
    put32(b, rate > 0 ? static_cast<uint32_t>(1e6 / rate + 0.5) : 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, kHasIndex);
    put32(b, 0);  // total frames, patched
    put32(b, 0);
    put32(b, 1);
    put32(b, i.dwSuggestedBufferSize);
    put32(b, static_cast<uint32_t>(i.rcFrame.right - i.rcFrame.left));
    put32(b, static_cast<uint32_t>(i.rcFrame.bottom - i.rcFrame.top));
    for (int k = 0; k < 4; ++k) put32(b, 0);
    put32(b, vfwFourCC('L', 'I', 'S', 'T'));
    put32(b, static_cast<uint32_t>(4 + strl.size()));
    put32(b, vfwFourCC('s', 't', 'r', 'l'));
    b.insert(b.end(), strl.begin(), strl.end());
    put32(b, vfwFourCC('L', 'I', 'S', 'T'));
    put32(b, 0);  // movi size, patched
    put32(b, vfwFourCC('m', 'o', 'v', 'i'));
    a->moviStart = static_cast<long>(b.size()) - 4;
    return std::fwrite(b.data(), 1, b.size(), a->f) == b.size();
}

// The index and the sizes; false when any of it could not be written.
bool finishFile(AviFileRecord* a) {
    if (std::fseek(a->f, 0, SEEK_END) != 0) return false;
    const long moviEnd = std::ftell(a->f);
    std::vector<uint8_t> idx;
    put32(idx, vfwFourCC('i', 'd', 'x', '1'));
    put32(idx, static_cast<uint32_t>(a->index.size()));
    idx.insert(idx.end(), a->index.begin(), a->index.end());
    bool ok = moviEnd > 0 && std::fwrite(idx.data(), 1, idx.size(), a->f) == idx.size();
    const long end = std::ftell(a->f);
    ok = ok && patch32(a->f, 4, static_cast<uint32_t>(end - 8));
    ok = ok && patch32(a->f, a->moviStart - 4, static_cast<uint32_t>(moviEnd - a->moviStart));
    ok = ok && patch32(a->f, kAvihFrames, a->frameCount);
    ok = ok && patch32(a->f, kStrhLength, a->frameCount);
    return ok && std::fflush(a->f) == 0;
}

// --- reading ------------------------------------------------------------------

struct Reader {
    std::vector<uint8_t> bytes;
};

bool readStreamList(AviFileRecord* a, const uint8_t* p, uint32_t n) {
    const uint8_t* strh = nullptr;
    const uint8_t* strf = nullptr;
    uint32_t strfSize = 0;
    for (uint32_t at = 0; at + 8 <= n;) {
        const uint32_t id = get32(p + at), size = get32(p + at + 4);
        if (size > n - at - 8) return false;
        if (id == vfwFourCC('s', 't', 'r', 'h') && size >= 56) strh = p + at + 8;
        if (id == vfwFourCC('s', 't', 'r', 'f')) {
            strf = p + at + 8;
            strfSize = size;
        }
        at += 8 + size + (size & 1);
    }
    if (strh == nullptr || get32(strh) != streamtypeVIDEO || a->stream != nullptr) return true;
    if (strf == nullptr || strfSize < 40) return false;
    auto* s = new AviStreamRecord{};
    s->file = a;
    AVISTREAMINFO& i = s->info;
    i.fccType = get32(strh);
    i.fccHandler = get32(strh + 4);
    i.dwFlags = get32(strh + 8);
    i.dwInitialFrames = get32(strh + 16);
    i.dwScale = get32(strh + 20);
    i.dwRate = get32(strh + 24);
    i.dwStart = get32(strh + 28);
    i.dwLength = get32(strh + 32);
    i.dwSuggestedBufferSize = get32(strh + 36);
    i.dwQuality = get32(strh + 40);
    i.dwSampleSize = get32(strh + 44);
    i.rcFrame = {static_cast<int16_t>(get16(strh + 48)), static_cast<int16_t>(get16(strh + 50)),
                 static_cast<int16_t>(get16(strh + 52)), static_cast<int16_t>(get16(strh + 54))};
    s->format.assign(strf, strf + strfSize);
    // Writers that leave the frame rectangle empty: the bitmap's size.
    if (i.rcFrame.right <= i.rcFrame.left || i.rcFrame.bottom <= i.rcFrame.top) {
        const LONG h = static_cast<LONG>(get32(strf + 8));
        i.rcFrame = {0, 0, static_cast<LONG>(get32(strf + 4)), h < 0 ? -h : h};
    }
    a->stream = s;
    return true;
}

// Lists nest two or three deep in real files ("hdrl" > "strl", "movi" >
// "rec "); deeper nesting is refused before it can exhaust the stack.
constexpr int kMaxListDepth = 8;

bool walk(AviFileRecord* a, const uint8_t* base, uint32_t from, uint32_t to, bool inMovi,
          int depth = 0) {
    if (depth > kMaxListDepth) return false;
    for (uint32_t at = from; at + 8 <= to;) {
        const uint32_t id = get32(base + at), size = get32(base + at + 4);
        if (size > to - at - 8) {
            if (!inMovi) return false;
            break;  // a truncated last frame: the frames before it remain
        }
        if (id == vfwFourCC('L', 'I', 'S', 'T') && size >= 4) {
            const uint32_t type = get32(base + at + 8);
            if (type == vfwFourCC('s', 't', 'r', 'l')) {
                if (!readStreamList(a, base + at + 12, size - 4)) return false;
            } else if (!walk(a, base, at + 12, at + 8 + size,
                             inMovi || type == vfwFourCC('m', 'o', 'v', 'i'), depth + 1)) {
                return false;
            }
        } else if (inMovi && a->stream != nullptr && (id & 0xFFFF) == ('0' | '0' << 8) &&
                   ((id >> 16) == ('d' | 'b' << 8) || (id >> 16) == ('d' | 'c' << 8))) {
            a->stream->frames.push_back({at + 8, size});
        }
        at += 8 + size + (size & 1);
    }
    return true;
}

HRESULT openForReading(AviFileRecord* a) {
    std::fseek(a->f, 0, SEEK_END);
    const long n = std::ftell(a->f);
    if (n < 12 || n > 0x7FFFFFFF) return AVIERR_BADFORMAT;
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    std::fseek(a->f, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), a->f) != bytes.size()) return AVIERR_FILEOPEN;
    if (get32(bytes.data()) != vfwFourCC('R', 'I', 'F', 'F') ||
        get32(bytes.data() + 8) != vfwFourCC('A', 'V', 'I', ' '))
        return AVIERR_BADFORMAT;
    const uint32_t riff = get32(bytes.data() + 4);
    const uint32_t end = riff < bytes.size() - 8 ? riff + 8 : static_cast<uint32_t>(bytes.size());
    if (!walk(a, bytes.data(), 12, end, false)) return AVIERR_BADFORMAT;
    return 0;
}

bool readChunk(AviStreamRecord* s, LONG position, std::vector<uint8_t>& data) {
    if (position < 0 || static_cast<size_t>(position) >= s->frames.size()) return false;
    const FrameChunk& c = s->frames[static_cast<size_t>(position)];
    data.resize(c.size);
    return std::fseek(s->file->f, static_cast<long>(c.offset), SEEK_SET) == 0 &&
           std::fread(data.data(), 1, c.size, s->file->f) == c.size;
}

// A Motion JPEG frame as the getter's 24-bit bottom-up bitmap.
void* decodeMotionJpeg(AviFrameGetter* g, const std::vector<uint8_t>& data, int32_t w, int32_t h) {
    if (!mjpegDecode(data.data(), data.size(), w, h, 40, &g->out)) return nullptr;
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    const BITMAPINFOHEADER bi{40, w, h, 1, 24, 0, static_cast<DWORD>(stride * h), 0, 0, 0, 0};
    std::memcpy(g->out.data(), &bi, 40);
    return g->out.data();
}

// Decodes a frame into the getter's 24-bit (or, for 8-bit sources asked as
// 8-bit, paletted) bitmap; null when the frame does not fit its format.
void* decodeFrame(AviFrameGetter* g, const std::vector<uint8_t>& data) {
    const std::vector<uint8_t>& fmt = g->stream->format;
    const int32_t w = static_cast<int32_t>(get32(fmt.data() + 4));
    const int32_t rawH = static_cast<int32_t>(get32(fmt.data() + 8));
    const int bits = get16(fmt.data() + 14);
    const uint32_t compression = get32(fmt.data() + 16);
    if (w <= 0 || rawH == 0 || w > 16384 || rawH > 16384 || rawH < -16384) return nullptr;
    const int32_t h = rawH < 0 ? -rawH : rawH;
    const uint32_t headerSize = get32(fmt.data());
    if (headerSize > fmt.size()) return nullptr;
    if (compression == kHandlerMJPG) return decodeMotionJpeg(g, data, w, h);
    if (compression != 0) return nullptr;
    const size_t srcStride = (static_cast<size_t>(w) * bits + 31) / 32 * 4;
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
    if (data.size() < srcStride * h) return nullptr;
    const bool paletted = bits == 8;
    uint32_t used = get32(fmt.data() + 32);
    if (paletted && used == 0) used = 256;
    if (paletted && (used > 256 || headerSize + used * 4 > fmt.size())) return nullptr;
    const uint8_t* table = fmt.data() + headerSize;
    const bool keep8 = paletted && g->wanted.biBitCount == 8;
    const int outBits = keep8 ? 8 : 24;
    const size_t outStride = (static_cast<size_t>(w) * outBits / 8 + 3) / 4 * 4;
    const size_t tableBytes = keep8 ? used * 4 : 0;
    g->out.assign(40 + tableBytes + outStride * h, 0);
    BITMAPINFOHEADER bi{40,
                        w,
                        h,
                        1,
                        static_cast<WORD>(outBits),
                        0,
                        static_cast<DWORD>(outStride * h),
                        0,
                        0,
                        keep8 ? used : 0,
                        0};
    std::memcpy(g->out.data(), &bi, 40);
    if (keep8) std::memcpy(g->out.data() + 40, table, tableBytes);
    uint8_t* pixels = g->out.data() + 40 + tableBytes;
    for (int32_t y = 0; y < h; ++y) {
        // Output rows bottom-up; a negative source height is top-down.
        const int32_t srcRow = rawH < 0 ? h - 1 - y : y;
        const uint8_t* src = data.data() + srcStride * srcRow;
        uint8_t* dst = pixels + outStride * y;
        for (int32_t x = 0; x < w; ++x) {
            if (keep8) {
                dst[x] = src[x];
                continue;
            }
            uint8_t* d = dst + 3 * x;
            switch (bits) {
                case 8: {
                    const uint8_t i = src[x];
                    if (i < used) std::memcpy(d, table + 4 * i, 3);
                    break;
                }
                case 16: {
                    const uint16_t v = get16(src + 2 * x);
                    d[0] = static_cast<uint8_t>((v & 31) << 3 | (v & 31) >> 2);
                    d[1] = static_cast<uint8_t>(((v >> 5) & 31) << 3 | ((v >> 5) & 31) >> 2);
                    d[2] = static_cast<uint8_t>(((v >> 10) & 31) << 3 | ((v >> 10) & 31) >> 2);
                    break;
                }
                default:
                    std::memcpy(d, src + x * (bits / 8), 3);
                    break;
            }
        }
    }
    return g->out.data();
}

}  // namespace

VFW_EXPORT void AVIFileInit() {}

VFW_EXPORT void AVIFileExit() {}

VFW_EXPORT HRESULT AVIFileOpen(PAVIFILE* out, const char* name, UINT mode, void*) {
    *out = nullptr;
    const bool writing = (mode & (OF_WRITE | OF_CREATE)) != 0;
    if (name == nullptr || *name == '\0') return AVIERR_FILEOPEN;
    FILE* f = nullptr;
    std::string temp;
    if (writing) {
        temp = std::string(name) + ".XXXXXX";
        const int fd = mkstemp(temp.data());
        if (fd < 0) return AVIERR_FILEOPEN;
        // The mode a file created by name would have had.
        const mode_t mask = umask(0);
        umask(mask);
        (void)fchmod(fd, 0666 & ~mask);
        f = fdopen(fd, "wb+");
        if (f == nullptr) {
            close(fd);
            std::remove(temp.c_str());
            return AVIERR_FILEOPEN;
        }
    } else {
        f = std::fopen(name, "rb");
    }
    if (f == nullptr) return AVIERR_FILEOPEN;
    auto* a = new AviFileRecord{};
    a->f = f;
    a->writing = writing;
    if (writing) {
        a->name = name;
        a->tempName = temp;
    } else if (HRESULT rc = openForReading(a); rc != 0) {
        std::fclose(f);
        delete a->stream;
        delete a;
        return rc;
    }
    *out = a;
    return 0;
}

VFW_EXPORT ULONG AVIFileRelease(PAVIFILE a) {
    if (a == nullptr) return 0;
    if (a->writing) {
        const bool complete = a->headerWritten && !a->failed && finishFile(a);
        const bool closed = std::fclose(a->f) == 0;
        if (!complete || !closed || std::rename(a->tempName.c_str(), a->name.c_str()) != 0)
            std::remove(a->tempName.c_str());
    } else {
        std::fclose(a->f);
    }
    delete a->stream;
    delete a;
    return 0;
}

VFW_EXPORT HRESULT AVIFileCreateStream(PAVIFILE a, PAVISTREAM* out, AVISTREAMINFO* info) {
    *out = nullptr;
    if (a == nullptr || !a->writing || a->stream != nullptr || info->fccType != streamtypeVIDEO)
        return AVIERR_ERROR;
    auto* s = new AviStreamRecord{};
    s->file = a;
    s->info = *info;
    s->writing = true;
    a->stream = s;
    *out = s;
    return 0;
}

// The uncompressed form is the stream itself; Motion JPEG is a
// compressing stream over it, which the caller releases.
VFW_EXPORT HRESULT AVIMakeCompressedStream(PAVISTREAM* out, PAVISTREAM source,
                                           AVICOMPRESSOPTIONS* options, void*) {
    *out = nullptr;
    if (source == nullptr || options == nullptr || !source->writing || source->source != nullptr)
        return AVIERR_ERROR;
    if (options->fccHandler == kHandlerDIB) {
        *out = source;
        return 0;
    }
    if (options->fccHandler != kHandlerMJPG) return AVIERR_ERROR;
    auto* c = new AviStreamRecord{};
    c->file = source->file;
    c->info = source->info;
    c->writing = true;
    c->source = source;
    // Quality 0-10000 as the library's 0-100.
    const DWORD q = options->dwQuality;
    c->quality = q == ICQUALITY_DEFAULT || q > 10000 ? kMjpegDefaultQuality
                                                     : static_cast<int>((q + 50) / 100);
    if (c->quality < 1) c->quality = 1;
    source->info.fccHandler = kHandlerMJPG;
    *out = c;
    return 0;
}

VFW_EXPORT HRESULT AVIFileGetStream(PAVIFILE a, PAVISTREAM* out, DWORD type, LONG index) {
    *out = nullptr;
    if (a == nullptr || a->stream == nullptr || type != streamtypeVIDEO || index != 0)
        return AVIERR_NODATA;
    *out = a->stream;
    return 0;
}

// The file owns its stream; a compressing stream is the caller's.
VFW_EXPORT ULONG AVIStreamRelease(PAVISTREAM s) {
    if (s != nullptr && s->source != nullptr) delete s;
    return 0;
}

VFW_EXPORT HRESULT AVIStreamSetFormat(PAVISTREAM s, LONG, void* format, LONG size) {
    if (s == nullptr || !s->writing || size < 40 || s->file->headerWritten) return AVIERR_ERROR;
    const auto* p = static_cast<const uint8_t*>(format);
    if (s->source != nullptr) {
        // The compressor takes 24-bit frames without compression and gives
        // the plain stream the Motion JPEG format of their size.
        const int32_t w = static_cast<int32_t>(get32(p + 4));
        const int32_t h = static_cast<int32_t>(get32(p + 8));
        if (w < 1 || h < 1 || w > 16384 || h > 16384 || get16(p + 14) != 24 || get32(p + 16) != 0)
            return AVIERR_BADFORMAT;
        const BITMAPINFOHEADER out{
            40, w, h, 1, 24, kHandlerMJPG, static_cast<DWORD>(w) * static_cast<DWORD>(h) * 3,
            0,  0, 0, 0};
        s->source->format.resize(40);
        std::memcpy(s->source->format.data(), &out, 40);
    }
    s->format.assign(p, p + size);
    return 0;
}

namespace {

// Appends one frame chunk to the movi list and the index.
HRESULT writeSample(AviStreamRecord* s, const uint8_t* p, LONG size, DWORD flags, DWORD chunkId,
                    LONG* samplesWritten, LONG* bytesWritten) {
    AviFileRecord* a = s->file;
    if (!a->headerWritten) {
        if (!writeHeaders(a)) {
            a->failed = true;
            return AVIERR_ERROR;
        }
        a->headerWritten = true;
    }
    std::fseek(a->f, 0, SEEK_END);
    const long at = std::ftell(a->f);
    std::vector<uint8_t> chunk;
    put32(chunk, chunkId);
    put32(chunk, static_cast<uint32_t>(size));
    chunk.insert(chunk.end(), p, p + size);
    if (size & 1) chunk.push_back(0);
    if (at < 0 || std::fwrite(chunk.data(), 1, chunk.size(), a->f) != chunk.size()) {
        // The frames before this one stay: the file is cut back to them.
        if (at < 0 || std::fflush(a->f) != 0 || ftruncate(fileno(a->f), at) != 0) a->failed = true;
        return AVIERR_ERROR;
    }
    put32(a->index, chunkId);
    put32(a->index, flags & AVIIF_KEYFRAME);
    put32(a->index, static_cast<uint32_t>(at - a->moviStart));
    put32(a->index, static_cast<uint32_t>(size));
    a->frameCount += 1;
    if (samplesWritten != nullptr) *samplesWritten = 1;
    if (bytesWritten != nullptr) *bytesWritten = size;
    return 0;
}

}  // namespace

// A compressing stream writes every frame as a JPEG key frame ("00dc").
VFW_EXPORT HRESULT AVIStreamWrite(PAVISTREAM s, LONG, LONG samples, void* buffer, LONG size,
                                  DWORD flags, LONG* samplesWritten, LONG* bytesWritten) {
    if (s == nullptr || !s->writing || s->format.empty() || samples != 1 || size < 0 ||
        (size > 0 && buffer == nullptr))
        return AVIERR_ERROR;
    const auto* p = static_cast<const uint8_t*>(buffer);
    if (s->source == nullptr)
        return writeSample(s, p, size, flags, vfwFourCC('0', '0', 'd', 'b'), samplesWritten,
                           bytesWritten);
    const int32_t w = static_cast<int32_t>(get32(s->format.data() + 4));
    const int32_t h = static_cast<int32_t>(get32(s->format.data() + 8));
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> jpeg;
    if (static_cast<size_t>(size) < stride * h || !mjpegEncode(p, w, h, stride, s->quality, &jpeg))
        return AVIERR_ERROR;
    if (HRESULT rc =
            writeSample(s->source, jpeg.data(), static_cast<LONG>(jpeg.size()), AVIIF_KEYFRAME,
                        vfwFourCC('0', '0', 'd', 'c'), samplesWritten, nullptr);
        rc != 0)
        return rc;
    if (bytesWritten != nullptr) *bytesWritten = static_cast<LONG>(jpeg.size());
    return 0;
}

VFW_EXPORT HRESULT AVIStreamInfo(PAVISTREAM s, AVISTREAMINFO* info, LONG size) {
    if (s == nullptr || size < static_cast<LONG>(sizeof(AVISTREAMINFO))) return AVIERR_ERROR;
    if (s->source != nullptr) s = s->source;
    *info = s->info;
    if (!s->writing && s->info.dwLength == 0) info->dwLength = static_cast<DWORD>(s->frames.size());
    return 0;
}

VFW_EXPORT PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM s, BITMAPINFOHEADER* wanted) {
    if (s == nullptr || s->writing || s->format.size() < 40) return nullptr;
    if (wanted != nullptr && wanted->biBitCount != 24 && wanted->biBitCount != 8) return nullptr;
    auto* g = new AviFrameGetter{};
    g->stream = s;
    if (wanted != nullptr)
        g->wanted = *wanted;
    else
        g->wanted.biBitCount = 24;
    return g;
}

VFW_EXPORT void* AVIStreamGetFrame(PGETFRAME g, LONG position) {
    if (g == nullptr) return nullptr;
    std::vector<uint8_t> data;
    if (!readChunk(g->stream, position, data)) return nullptr;
    return decodeFrame(g, data);
}

VFW_EXPORT HRESULT AVIStreamGetFrameClose(PGETFRAME g) {
    delete g;
    return 0;
}
