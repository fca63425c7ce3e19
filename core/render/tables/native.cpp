// The native table file: a 1024-byte header, for the mip-mapped variants a
// 132-byte level directory at 1024, then texels. Eight variants told apart
// by the header's storage code (registry entries 0..7). Files are written in
// this machine's order (little-endian); a file whose magic reads only after
// reversing its bytes is of the other order, and its header fields,
// directory and 8-byte texels are reversed (colour texels, byte texels and
// run records never are).
//
// Holds: every size, count and offset of a file is checked against the file
// before it is used (a file too short for what its header claims is
// BAD_FILE); a run-length record never runs past its row; a read or write
// of a run never leaves the caller's count; the state is freed on every
// path by `release`.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>

#include "core/render/options.h"
#include "core/render/stream.h"
#include "core/render/tables/file_io.h"
#include "core/render/tables/table_internal.h"

namespace vlr {
namespace {

constexpr uint32_t kMagic = 0xE880;
constexpr int64_t kHeaderBytes = 1024;
constexpr int64_t kDirBytes = 132;
constexpr int64_t kMipData = kHeaderBytes + kDirBytes;

// Indexed by registry entry and undone by entryForCode: entry 2 gives code 22, and code 22 gives
// entry 2 again.
constexpr int16_t kCodeForEntry[8] = {11, 2, 22, 28, 29, 24, 23, 30};

// For these codes a directory follows the header and texels start at byte 1156 instead of 1024.
bool isMipCode(int c) {
    return c == 22 || c == 27 || c == 28 || c == 29;
}
bool isColourCode(int c) {
    return c == 2 || c == 21 || c == 22 || c == 23 || c == 27 || c == 28;
}
bool isSupportedCode(int c) {
    switch (c) {
        case 2:
        case 11:
        case 21:
        case 22:
        case 23:
        case 24:
        case 27:
        case 28:
        case 29:
        case 30:
            return true;
        default:
            return false;
    }
}
// Bytes per stored unit. For code 11 the 6 is the size of a run record, not of a pixel, so it
// cannot be used to find a pixel's offset. An unknown code gives 0.
int texelBytes(int c) {
    if (isColourCode(c)) return 4;
    switch (c) {
        case 11:
            return 6;
        case 24:
            return 1;
        case 29:
        case 30:
            return 8;
        default:
            return 0;
    }
}
// Code 21 shares entry 1 with code 2. Code 27 is supported by the readers but has no entry, so it
// gives -1 here.
int entryForCode(int c) {
    switch (c) {
        case 2:
        case 21:
            return 1;
        case 11:
            return 0;
        case 22:
            return 2;
        case 23:
            return 6;
        case 24:
            return 5;
        case 28:
            return 3;
        case 29:
            return 4;
        case 30:
            return 7;
        default:
            return -1;
    }
}

// The header as held in memory. Its position in the file is set by the offsets in encodeHeader and
// decodeHeader, not by the layout of this struct, so fields can be reordered here without changing
// the format. Sizes are signed 16-bit, which limits a side to 32767.
struct Header {
    uint32_t magic = kMagic;
    uint16_t version = 2;
    char name[128] = {};
    int16_t yRes = 0, xRes = 0;
    int16_t code = 0;
    uint16_t opaque = 0;
    DepthMapRecord dmap = {};
    uint16_t flag2 = 0;
};

// Everything one open native table owns. It is built by nativeOpen and destroyed through
// nativeRelease. The table's levelInfo may point at dir or hdr.dmap inside this object, so the
// state must not move while the table uses it.
struct NativeState {
    Header hdr;
    char* fileName = nullptr;
    char* searchPath = nullptr;
    char* options = nullptr;
    int fd = -1;
    uint32_t openFlags = 0;
    TableLevelDirectory dir = {};            // the directory the table shows
    // Points at dir itself, except for RGB8 files, where it is a separate allocation; freeState
    // compares the two pointers to decide whether to free it.
    TableLevelDirectory* fileDir = nullptr;  // the file's offsets (separate for RGB8)
    bool swapped = false;
    int64_t fileSize = 0;
    // Pending output: bytes for file offset pendOff onwards.
    uint8_t* pend = nullptr;
    uint32_t pendLen = 0, pendCap = 0;
    int64_t pendOff = 0;
    // Run-length state.
    int64_t pixels = 0;  // pixels consumed (read) or written
    // File offset of the first record of each row. Only entries 0 to lastKnownRow hold a value;
    // later ones are filled as decoding passes them.
    uint32_t* rowStarts = nullptr;
    int32_t lastKnownRow = 0;
    int64_t runPos = kHeaderBytes;   // file offset of the next record
    int32_t runRow = 0, runCol = 0;  // where the next record starts
    // Pixels left over from the last record read, with their colour in partColour. A record can be
    // wider than the caller's request, and the rest is kept for the next one.
    int32_t partCount = 0;
    uint8_t partColour[4] = {};
    uint8_t* runBuf = nullptr;
    int64_t runBufOff = -1;
    uint32_t runBufLen = 0;
};

NativeState* stateOf(Table* t) {
    return static_cast<NativeState*>(t->formatData);
}

uint16_t rd16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// The top byte is widened to unsigned before the shift, because moving a set high bit into an
// int's sign bit would not give a plain 32-bit value.
uint32_t rd32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void wr16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void wr32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t bswap16(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}
uint32_t bswap32(uint32_t v) {
    return __builtin_bswap32(v);
}

// Field readers in the file's order.
struct Fields {
    const uint8_t* p;
    bool swap;
    uint16_t u16(int off) const { return swap ? bswap16(rd16(p + off)) : rd16(p + off); }
    uint32_t u32(int off) const { return swap ? bswap32(rd32(p + off)) : rd32(p + off); }
};
struct Writer {
    uint8_t* p;
    bool swap;
    void u16(int off, uint16_t v) const { wr16(p + off, swap ? bswap16(v) : v); }
    void u32(int off, uint32_t v) const { wr32(p + off, swap ? bswap32(v) : v); }
};

// On a failed write the bytes stay queued and pendOff is unchanged, so a later flush tries them
// again.
RenderStatus flushPending(NativeState* st) {
    if (st->pendLen == 0) return 0;
    if (!pwriteFull(st->fd, st->pend, st->pendLen, st->pendOff)) return tableErr(rsWriteError);
    if (st->pendOff + st->pendLen > st->fileSize) st->fileSize = st->pendOff + st->pendLen;
    st->pendOff += st->pendLen;
    st->pendLen = 0;
    return 0;
}

// Queues n bytes for file offset off; contiguous writes gather in one buffer.
RenderStatus writeAt(NativeState* st, int64_t off, const void* data, size_t n) {
    // The buffer can describe only one contiguous stretch of the file, so a write that does not
    // continue it forces out what is held.
    if (st->pendLen > 0 && off != st->pendOff + st->pendLen)
        if (RenderStatus rc = flushPending(st); rc != 0) return rc;
    if (st->pendLen == 0) st->pendOff = off;
    if (n > st->pendCap - st->pendLen) {
        if (RenderStatus rc = flushPending(st); rc != 0) return rc;
        st->pendOff = off;
        // A block larger than the buffer bypasses it. pendOff is set to the end of the block,
        // which matches a following contiguous write.
        if (n > st->pendCap) {
            if (!pwriteFull(st->fd, data, n, off)) return tableErr(rsWriteError);
            st->pendOff = off + static_cast<int64_t>(n);
            return 0;
        }
    }
    std::memcpy(st->pend + st->pendLen, data, n);
    st->pendLen += static_cast<uint32_t>(n);
    return 0;
}

// Reads n bytes at off, seeing bytes still pending for the file.
RenderStatus readAt(NativeState* st, int64_t off, void* buf, size_t n) {
    // pread sees only what has been written to the file, so queued bytes go out first, even if
    // they lie outside the range being read.
    if (st->pendLen > 0)
        if (RenderStatus rc = flushPending(st); rc != 0) return rc;
    return preadFull(st->fd, buf, n, off) ? 0 : tableErr(rsReadError);
}

// --- header and directory --------------------------------------------------

void encodeHeader(const NativeState* st, uint8_t out[kHeaderBytes]) {
    // The caller passes an uninitialised array, so the gaps between the fields are cleared here;
    // otherwise whatever was on the stack would end up in the file.
    std::memset(out, 0, kHeaderBytes);
    const Writer w{out, st->swapped};
    const Header& h = st->hdr;
    w.u32(0, h.magic);
    w.u16(4, h.version);
    std::memcpy(out + 6, h.name, 128);
    w.u16(160, static_cast<uint16_t>(h.yRes));
    w.u16(162, static_cast<uint16_t>(h.xRes));
    w.u16(168, static_cast<uint16_t>(h.code));
    w.u16(768, h.opaque);
    // Sixteen words fill bytes 772 to 835, and flag2 follows directly at 836.
    for (int i = 0; i < 16; ++i) w.u32(772 + 4 * i, h.dmap.words[i]);
    w.u16(836, h.flag2);
}

void decodeHeader(const uint8_t in[kHeaderBytes], bool swap, Header* h) {
    const Fields f{in, swap};
    h->magic = f.u32(0);
    h->version = f.u16(4);
    std::memcpy(h->name, in + 6, 128);
    // The file may use all 128 name bytes without a terminator, and the name is later handled as a
    // C string.
    h->name[127] = '\0';
    // A stored size above 32767 turns negative here: 40000 becomes -25536, which nativeReadHeader
    // then rejects.
    h->yRes = static_cast<int16_t>(f.u16(160));
    h->xRes = static_cast<int16_t>(f.u16(162));
    h->code = static_cast<int16_t>(f.u16(168));
    h->opaque = f.u16(768);
    for (int i = 0; i < 16; ++i) h->dmap.words[i] = f.u32(772 + 4 * i);
    h->flag2 = f.u16(836);
}

void encodeDir(const TableLevelDirectory& d, bool swap, uint8_t out[kDirBytes]) {
    std::memset(out, 0, kDirBytes);
    const Writer w{out, swap};
    w.u16(0, static_cast<uint16_t>(d.levelCount));
    w.u16(2, static_cast<uint16_t>(d.minSide));
    w.u32(4, static_cast<uint32_t>(d.biasFixed));
    w.u32(8, d.totalBytes);
    for (int i = 0; i < kMaxLevels; ++i) {
        // Unused level slots stay zero, so leftovers from a longer directory are not written out.
        // Each slot takes 8 bytes from byte 12 on, which puts level 2 at byte 28.
        if (i >= d.levelCount) continue;
        w.u16(12 + 8 * i, static_cast<uint16_t>(d.levels[i].width));
        w.u16(14 + 8 * i, static_cast<uint16_t>(d.levels[i].height));
        w.u32(16 + 8 * i, d.levels[i].offset);
    }
}

// Decodes every slot without judging it. The level count and offsets come straight from the file,
// so directorySound must accept the result before anything indexes or seeks with it.
void decodeDir(const uint8_t in[kDirBytes], bool swap, TableLevelDirectory* d) {
    const Fields f{in, swap};
    d->levelCount = static_cast<int16_t>(f.u16(0));
    d->minSide = static_cast<int16_t>(f.u16(2));
    d->biasFixed = static_cast<int32_t>(f.u32(4));
    d->totalBytes = f.u32(8);
    for (int i = 0; i < kMaxLevels; ++i) {
        d->levels[i].width = static_cast<int16_t>(f.u16(12 + 8 * i));
        d->levels[i].height = static_cast<int16_t>(f.u16(14 + 8 * i));
        d->levels[i].offset = f.u32(16 + 8 * i);
    }
}

// Offsets of consecutive levels for texels of b bytes; false on overflow.
bool layLevels(TableLevelDirectory* d, int64_t b) {
    // The sum is kept in 64 bits so that passing the 32-bit limit can be noticed. With b = 3,
    // levels of 4x4, 2x2 and 1x1 get offsets 0, 48 and 60, and a total of 63.
    int64_t off = 0;
    for (int i = 0; i < d->levelCount; ++i) {
        d->levels[i].offset = static_cast<uint32_t>(off);
        off += static_cast<int64_t>(d->levels[i].width) * d->levels[i].height * b;
        if (off > 0xFFFFFFFFll) return false;
    }
    d->totalBytes = static_cast<uint32_t>(off);
    return true;
}

// A stored directory must describe levels that lie inside the file.
bool directorySound(const NativeState* st, const TableLevelDirectory& d, int tb) {
    // The count is checked first because it bounds the loop below, which indexes the fixed levels
    // array.
    if (d.levelCount < 1 || d.levelCount > kMaxLevels) return false;
    if (d.levels[0].width != st->hdr.xRes || d.levels[0].height != st->hdr.yRes) return false;
    int64_t end = 0;
    for (int i = 0; i < d.levelCount; ++i) {
        const TableLevel& l = d.levels[i];
        if (l.width < 1 || l.height < 1) return false;
        // A level may keep its size or shrink, but neither side may grow from one level to the
        // next.
        if (i > 0 && (l.width > d.levels[i - 1].width || l.height > d.levels[i - 1].height))
            return false;
        // Levels must come in order without overlapping. Gaps between them are allowed, since end
        // moves to wherever this level stops.
        if (l.offset < end) return false;
        end = static_cast<int64_t>(l.offset) + static_cast<int64_t>(l.width) * l.height * tb;
    }
    if (end > d.totalBytes) return false;
    // The file holds every byte the directory declares (loading allocates
    // totalBytes).
    return kMipData + static_cast<int64_t>(d.totalBytes) <= st->fileSize;
}

void setDirectoryExtras(Table* t, TableLevelDirectory* d) {
    // Rounds up to blocks of 16384 bytes: 16384 bytes make one block, 16385 make two.
    d->blockCount = static_cast<int16_t>((static_cast<int64_t>(d->totalBytes) + 16383) / 16384);
    // Has a meaning only when the image is six faces side by side, but it is computed for every
    // directory.
    d->faceWidth = static_cast<int16_t>(d->levels[0].width / 6);
    d->currentLevel = 0;
    d->bias = static_cast<float>(d->biasFixed) / 65536.0f;
    d->storedElementBytes = (t->format == kFormatNativeBump || t->dataType == kDataBump) ? 8 : 4;
}

RenderStatus parseAspect(Table* t, const char* options) {
    if (options == nullptr || *options == '\0') return 0;
    int32_t aspect[2] = {t->aspect[0], t->aspect[1]};
    const OptionDesc desc[] = {{"aspect", aspect, optIntList, 1, 0}, {nullptr, nullptr, 0, 0, 0}};
    if (RenderStatus rc = parseOptions(desc, options); rc != 0)
        return statusAddCategory(rc, rsTableError);
    // The aspect is changed only when the option text names it; otherwise the table keeps the
    // values it already had.
    if (std::strstr(options, "aspect=") != nullptr) {
        t->aspect[0] = aspect[0];
        if (t->maxDim >= 1) t->aspect[1] = aspect[1];
    }
    return 0;
}

// --- positioning -----------------------------------------------------------

int32_t levelWidth(NativeState* st) {
    // The level number is taken from the shown directory, while the sizes and offsets come from
    // the file's own directory. The same split is used in texelOffset and texelsAfter.
    if (isMipCode(st->hdr.code) && st->fileDir != nullptr)
        return st->fileDir->levels[st->dir.currentLevel].width;
    return st->hdr.xRes;
}

// Turns a texel position into a file offset. For a mip level at offset 64 and 2 texels wide, texel
// (1, 1) of 4 bytes lies at 1156 + 64 + 3 * 4 = 1232. This does not work for code 11, whose
// records cover varying numbers of pixels.
int64_t texelOffset(Table* t, NativeState* st, int32_t x, int32_t y) {
    const int tb = texelBytes(st->hdr.code);
    if (isMipCode(st->hdr.code) && st->fileDir != nullptr) {
        const TableLevel& l = st->fileDir->levels[st->dir.currentLevel];
        return kMipData + l.offset + (static_cast<int64_t>(l.width) * y + x) * tb;
    }
    if (t->maxDim == 0) return kHeaderBytes + static_cast<int64_t>(x) * tb;
    return kHeaderBytes + (static_cast<int64_t>(st->hdr.xRes) * y + x) * tb;
}

// The texels a run may cover: the rest of the current level (or table).
int64_t texelsAfter(Table* t, NativeState* st, int32_t x, int32_t y) {
    // A run may continue over row ends, so what counts is the distance to the end of the level. In
    // a 10x4 table, (3, 1) leaves 40 - 13 = 27 texels. A start beyond the end gives zero or less,
    // which refuses any positive count.
    if (isMipCode(st->hdr.code) && st->fileDir != nullptr) {
        const TableLevel& l = st->fileDir->levels[st->dir.currentLevel];
        return static_cast<int64_t>(l.width) * l.height - (static_cast<int64_t>(l.width) * y + x);
    }
    const int64_t rows = t->maxDim == 0 ? 1 : st->hdr.yRes;
    const int64_t w = st->hdr.xRes;
    return w * rows - (w * (t->maxDim == 0 ? 0 : y) + x);
}

RenderStatus checkRun(Table* t, NativeState* st, const int32_t* pos, int32_t count, int32_t* x,
                      int32_t* y) {
    *x = pos[0];
    *y = t->maxDim >= 1 ? pos[1] : 0;
    if (!isSupportedCode(st->hdr.code)) return tableErr(rsBadFile);
    if (*x < 0 || *y < 0 || count < 0) return tableErr(rsInvalidArgument);
    const int32_t w = levelWidth(st);
    // The total below would accept an x past the row's end, since it would simply land in a later
    // row, so x is checked against the width separately.
    if (*x >= w && count > 0) return tableErr(rsInvalidArgument);
    if (count > texelsAfter(t, st, *x, *y)) return tableErr(rsInvalidArgument);
    return 0;
}

// --- depth to grey -----------------------------------------------------------

float wordFloat(uint32_t w) {
    float f;
    // Copying the bytes reinterprets the bit pattern without breaking the language's aliasing
    // rules.
    std::memcpy(&f, &w, 4);
    return f;
}

uint8_t depthToGrey(const NativeState* st, float depth) {
    const double lo = wordFloat(st->hdr.dmap.words[2]);
    const double hi = wordFloat(st->hdr.dmap.words[3]);
    // A map without a depth range (largest not above smallest) is all black.
    if (!(hi > lo)) return 0;
    const double g = (static_cast<double>(depth) - lo) * (255.0 / (hi - lo));
    if (std::isnan(g)) return 0;
    // Converting a double that does not fit to an integer is undefined, so very large values are
    // replaced by the integer limits before the cast.
    const int64_t i = g >= 9.2e18 ? INT64_MAX : g <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(g);
    return static_cast<uint8_t>(i & 0xFF);
}

// --- run-length files (code 11) ------------------------------------------------

RenderStatus ensureRowStarts(NativeState* st) {
    // Does nothing if the table of row starts exists, so a caller that has changed the row count
    // must free it first, as nativeReadHeader does. Row 0 is known from the start, right after the
    // header, and gives seeking a first anchor.
    if (st->rowStarts != nullptr) return 0;
    const int32_t rows = st->hdr.yRes > 0 ? st->hdr.yRes : 1;
    st->rowStarts =
        static_cast<uint32_t*>(getBytes((static_cast<size_t>(rows) + 1) * sizeof(uint32_t)));
    if (st->rowStarts == nullptr) return tableErr(rsNoMemory);
    st->rowStarts[0] = kHeaderBytes;
    st->lastKnownRow = 0;
    return 0;
}

constexpr uint32_t kRunBufBytes = 6 * 1024;

// Reads the next record into count and colour.
RenderStatus nextFileRun(NativeState* st, int32_t* count, uint8_t colour[4]) {
    if (st->runBuf == nullptr) {
        st->runBuf = static_cast<uint8_t*>(getBytes(kRunBufBytes));
        if (st->runBuf == nullptr) return tableErr(rsNoMemory);
    }
    // The window is reloaded unless all six bytes of the next record lie inside it, so a record is
    // never put together from two reads.
    if (st->runBufOff < 0 || st->runPos < st->runBufOff ||
        st->runPos + 6 > st->runBufOff + st->runBufLen) {
        if (RenderStatus rc = flushPending(st); rc != 0) return rc;
        ssize_t got = 0;
        for (;;) {
            got = pread(st->fd, st->runBuf, kRunBufBytes, st->runPos);
            if (got < 0 && errno == EINTR) continue;
            break;
        }
        // A partial record at the end of the file is an error, not an end marker. The number of
        // pixels to expect comes from the header.
        if (got < 6) return tableErr(rsReadError);
        st->runBufOff = st->runPos;
        st->runBufLen = static_cast<uint32_t>(got);
    }
    const uint8_t* r = st->runBuf + (st->runPos - st->runBufOff);
    std::memcpy(colour, r, 4);
    *count = rd16(r + 4);  // always low byte first
    // A count of zero must be refused as well: takeRun would hand out no pixels, and the loops
    // that wait for progress would not end.
    if (*count < 1 || st->runCol + *count > st->hdr.xRes) return tableErr(rsBadFile);
    st->runPos += 6;
    st->runCol += *count;
    if (st->runCol == st->hdr.xRes) {
        st->runCol = 0;
        ++st->runRow;
        // Only the row right after the last known one is recorded, which keeps the known entries
        // free of gaps. The test against yRes stops the end of the last row from being stored as a
        // start.
        if (st->runRow == st->lastKnownRow + 1 && st->runRow < st->hdr.yRes) {
            st->rowStarts[st->runRow] = static_cast<uint32_t>(st->runPos);
            st->lastKnownRow = st->runRow;
        }
    }
    return 0;
}

// Takes up to want pixels of one colour from the current run (reading a
// record when the partial run is used up). Returns the pixels taken.
RenderStatus takeRun(NativeState* st, int32_t want, int32_t* got, uint8_t colour[4]) {
    // Leftover pixels are used before a new record is read. If a record holds 10 pixels and 4 are
    // wanted, 4 are returned and 6 stay for the next call.
    if (st->partCount == 0) {
        if (RenderStatus rc = nextFileRun(st, &st->partCount, st->partColour); rc != 0) return rc;
    }
    *got = want < st->partCount ? want : st->partCount;
    std::memcpy(colour, st->partColour, 4);
    st->partCount -= *got;
    st->pixels += *got;
    return 0;
}

// Places the decoder at a pixel. Records have no fixed pixel count, so it jumps to the nearest
// known row start at or before the target and decodes from there. rowStarts must already exist.
RenderStatus seekRunPixel(NativeState* st, int32_t x, int32_t y) {
    const int64_t p = static_cast<int64_t>(y) * st->hdr.xRes + x;
    // Reading on from the previous position costs nothing and must keep partCount, since the next
    // pixel may lie inside a record that is half used.
    if (p == st->pixels) return 0;
    st->partCount = 0;
    // For a row not reached yet, decoding starts at the furthest known row: with rows known up to
    // 5, a seek to row 9 passes through rows 5 to 8 and records their starts on the way.
    if (y > st->lastKnownRow) {
        st->runPos = st->rowStarts[st->lastKnownRow];
        st->runRow = st->lastKnownRow;
    } else {
        st->runPos = st->rowStarts[y];
        st->runRow = y;
    }
    st->runCol = 0;
    st->pixels = static_cast<int64_t>(st->runRow) * st->hdr.xRes;
    // Decode forward to the wanted pixel, recording row starts as rows pass.
    while (st->pixels < p) {
        int32_t got;
        uint8_t c[4];
        const int64_t need = p - st->pixels;
        if (RenderStatus rc =
                takeRun(st, need > INT32_MAX ? INT32_MAX : static_cast<int32_t>(need), &got, c);
            rc != 0)
            return rc;
    }
    return 0;
}

// --- readers -----------------------------------------------------------------

// Pixel sink: writes n pixels of one RGBA colour into the caller's buffer in
// the table's data type; run records merge (runsBreakAtRows: a run closes
// when a pixel starts a row).
struct Sink {
    // Keeps its state between calls to put, so pixels that arrive one at a time still merge into
    // runs. The caller's buffer must have room for one element per pixel, the worst case for runs.
    Table* t;
    uint8_t* out;
    int32_t produced = 0;  // pixels, or records for data type 2
    // The run still being extended. It points into the caller's buffer, so growing its count
    // changes the output directly.
    SBRun* open = nullptr;
    int64_t pixel;  // element number of the next pixel (for row breaks)
    int32_t width;
    bool breakAtRows;

    void put(const uint8_t c[4], int32_t n) {
        switch (t->dataType) {
            case kDataRGBA8:
                for (int32_t i = 0; i < n; ++i)
                    std::memcpy(out + 4 * static_cast<size_t>(produced++), c, 4);
                break;
            case kDataRGB8:
                for (int32_t i = 0; i < n; ++i)
                    std::memcpy(out + 3 * static_cast<size_t>(produced++), c, 3);
                break;
            case kDataRuns: {
                auto* runs = reinterpret_cast<SBRun*>(out);
                while (n > 0) {
                    // With a width of 4, five equal pixels starting at pixel 2 become a run of 2,
                    // which ends the row, and a run of 3 in the next row.
                    const bool rowStart = breakAtRows && width > 0 && pixel % width == 0;
                    const bool same = open != nullptr && !rowStart && open->r == c[0] &&
                                      open->g == c[1] && open->b == c[2] && open->a == c[3] &&
                                      open->count < INT16_MAX;
                    if (!same) {
                        open = &runs[produced++];
                        *open = SBRun{0, c[0], c[1], c[2], c[3]};
                    }
                    int32_t k = n;
                    if (breakAtRows && width > 0) {
                        const int64_t left = width - pixel % width;
                        if (k > left) k = static_cast<int32_t>(left);
                    }
                    // The record's count is a signed 16-bit number, so a longer stretch continues
                    // in a new record. A full run was already replaced above, which leaves k at 1
                    // or more and lets the loop advance.
                    if (k > INT16_MAX - open->count) k = INT16_MAX - open->count;
                    open->count = static_cast<int16_t>(open->count + k);
                    pixel += k;
                    n -= k;
                }
                return;
            }
            default:
                break;
        }
        pixel += n;
    }
};

// Decodes n pixels from (x, y). Consecutive calls carry on where the last one stopped, without
// seeking. For run data the file's records are passed on as they are, cut only at the ends of the
// request, so equal neighbours are not merged.
RenderStatus readRunLength(Table* t, NativeState* st, int32_t x, int32_t y, int32_t n,
                           int32_t* outCount, void* buffer) {
    if (RenderStatus rc = seekRunPixel(st, x, y); rc != 0) return rc;
    Sink sink{t,
              static_cast<uint8_t*>(buffer),
              0,
              nullptr,
              static_cast<int64_t>(y) * st->hdr.xRes + x,
              st->hdr.xRes,
              true};
    auto* runs = static_cast<SBRun*>(buffer);
    int32_t left = n, records = 0;
    while (left > 0) {
        int32_t got;
        uint8_t c[4];
        if (RenderStatus rc = takeRun(st, left, &got, c); rc != 0) return rc;
        if (t->dataType == kDataRuns) {
            // The narrowing loses nothing: nextFileRun lets no record exceed the row width, and
            // that width is itself a signed 16-bit value.
            runs[records++] = SBRun{static_cast<int16_t>(got), c[0], c[1], c[2], c[3]};
        } else {
            sink.put(c, got);
        }
        left -= got;
    }
    // An empty request for run data still yields one record, with a count of zero, and reports one
    // element. readTexels does the same for the other codes.
    if (t->dataType == kDataRuns && n == 0) runs[records++] = SBRun{0, 0, 0, 0, 0};
    *outCount = t->dataType == kDataRuns ? records : n;
    return 0;
}

// Reads n texels from pos and converts them to the table's data type. Colour and grey go through
// the Sink, while single bytes and 8-byte texels are copied straight to their place in the output.
// On success outCount is the number of records for run data and n otherwise.
RenderStatus readTexels(Table* t, const int32_t* pos, int32_t n, int32_t* outCount, void* buffer) {
    NativeState* st = stateOf(t);
    int32_t x, y;
    if (RenderStatus rc = checkRun(t, st, pos, n, &x, &y); rc != 0) return rc;
    const int code = st->hdr.code;
    const int dt = t->dataType;
    if (code == 11) {
        if (dt != kDataRGBA8 && dt != kDataRGB8 && dt != kDataRuns) return tableErr(rsNotSupported);
        return readRunLength(t, st, x, y, n, outCount, buffer);
    }
    // Lists the conversions the reader can do. Byte and depth files can be shown as grey colours,
    // but bump texels have no colour form.
    const bool ok =
        (isColourCode(code) && (dt == kDataRGBA8 || dt == kDataRGB8 || dt == kDataRuns)) ||
        (code == 24 &&
         (dt == kDataRGBA8 || dt == kDataRGB8 || dt == kDataRuns || dt == kDataByte)) ||
        (code == 29 && dt == kDataBump) ||
        (code == 30 &&
         (dt == kDataRGBA8 || dt == kDataRGB8 || dt == kDataRuns || dt == kDataDepth));
    if (!ok) return tableErr(rsNotSupported);
    const int tb = texelBytes(code);
    const int64_t off = texelOffset(t, st, x, y);
    // Texels come in pieces so a long run needs only a bounded buffer.
    constexpr int32_t kPiece = 4096;
    // Sized for the largest texel, 8 bytes, which makes 32 KB on the stack.
    uint8_t raw[kPiece * 8];
    // Runs made from byte or depth texels may continue across a row end, while runs from colour
    // texels break there.
    Sink sink{t,
              static_cast<uint8_t*>(buffer),
              0,
              nullptr,
              static_cast<int64_t>(y) * levelWidth(st) + x,
              levelWidth(st),
              code != 24 && code != 30};
    auto* out = static_cast<uint8_t*>(buffer);
    for (int32_t done = 0; done < n;) {
        const int32_t k = n - done < kPiece ? n - done : kPiece;
        if (RenderStatus rc =
                readAt(st, off + static_cast<int64_t>(done) * tb, raw, static_cast<size_t>(k) * tb);
            rc != 0)
            return rc;
        for (int32_t i = 0; i < k; ++i) {
            const uint8_t* p = raw + static_cast<size_t>(i) * tb;
            uint8_t c[4];
            if (isColourCode(code)) {
                std::memcpy(c, p, 4);
            } else if (code == 24) {
                if (dt == kDataByte) {
                    out[done + i] = p[0];
                    continue;
                }
                // The single byte is repeated in alpha too, so a dark texel is also a transparent
                // one.
                c[0] = c[1] = c[2] = c[3] = p[0];
            } else if (code == 29 || (code == 30 && dt == kDataDepth)) {
                uint8_t* d = out + static_cast<size_t>(done + i) * 8;
                std::memcpy(d, p, 8);
                if (st->swapped) {
                    // Reversal follows the fields inside the texel: two 4-byte values for code 29,
                    // one 4-byte and two 2-byte values for code 30. Reversing all 8 bytes at once
                    // would also swap the fields.
                    if (code == 29) {
                        swapLong(d);
                        swapLong(d + 4);
                    } else {
                        swapLong(d);
                        swapShort(d + 4);
                        swapShort(d + 6);
                    }
                }
                // These texels are already in the output, so the Sink is skipped and its produced
                // count stays at zero.
                continue;
            } else {  // code 30 as grey
                uint32_t w = rd32(p);
                if (st->swapped) w = bswap32(w);
                const float depth = wordFloat(w);
                const uint8_t g = depthToGrey(st, depth);
                // In run form a depth of exactly zero comes out as pure red, which keeps it apart
                // from a grey of 0. The pixel formats do not make this distinction.
                if (dt == kDataRuns && depth == 0.0f) {
                    c[0] = 255;
                    c[1] = c[2] = 0;
                } else {
                    c[0] = c[1] = c[2] = g;
                }
                c[3] = 255;
            }
            sink.put(c, 1);
        }
        done += k;
    }
    if (dt == kDataRuns && n == 0) {
        reinterpret_cast<SBRun*>(buffer)[0] = SBRun{0, 0, 0, 0, 0};
        sink.produced = 1;
    }
    *outCount = dt == kDataRuns ? sink.produced : n;
    return 0;
}

// --- writers -----------------------------------------------------------------

RenderStatus writeRunLength(Table* t, NativeState* st, int32_t x, int32_t y, int32_t n,
                            int32_t* outCount, const void* buffer) {
    const int64_t p = static_cast<int64_t>(y) * st->hdr.xRes + x;
    // Records can only be added at the end, because a pixel's place in the file depends on all the
    // records before it. Each call must start at the pixel where the last one stopped; nativeClose
    // resets that to 0.
    if (p != st->pixels) return tableErr(rsSequentialWriteOnly);
    const int64_t base = kHeaderBytes;
    int64_t written = 0;
    auto emit = [&](const uint8_t c[4], int32_t count) -> RenderStatus {
        uint8_t rec[6] = {c[0], c[1], c[2], c[3], 0, 0};
        wr16(rec + 4, static_cast<uint16_t>(count));
        if (RenderStatus rc = writeAt(st, base + st->runPos - kHeaderBytes, rec, 6); rc != 0)
            return rc;
        st->runPos += 6;
        st->pixels += count;
        // The count reported for run data is in pixels, not records, unlike on the reading side.
        written += count;
        return 0;
    };
    const int32_t w = st->hdr.xRes;
    if (t->dataType == kDataRuns) {
        const auto* runs = static_cast<const SBRun*>(buffer);
        for (int32_t i = 0; i < n; ++i) {
            int32_t left = runs[i].count;
            const uint8_t c[4] = {runs[i].r, runs[i].g, runs[i].b, runs[i].a};
            while (left > 0) {  // a record never crosses a row end in the file
                // With a width of 10 and 7 pixels already written, a run of 8 becomes records of 3
                // and 5. nextFileRun would reject a single record of 8, as it passes the row end.
                int32_t k = static_cast<int32_t>(w - st->pixels % w);
                if (k > left) k = left;
                if (RenderStatus rc = emit(c, k); rc != 0) return rc;
                left -= k;
            }
        }
        *outCount = static_cast<int32_t>(written);
        return 0;
    }
    const int bpp = t->dataType == kDataRGB8 ? 3 : 4;
    const auto* px = static_cast<const uint8_t*>(buffer);
    int32_t i = 0;
    while (i < n) {
        // RGB8 input has no alpha, so the record is stored as fully opaque.
        uint8_t c[4] = {px[i * bpp], px[i * bpp + 1], px[i * bpp + 2],
                        bpp == 4 ? px[i * bpp + 3] : uint8_t{255}};
        int32_t k = 1;
        // A record ends at a row end, at a colour change or at 65535 pixels, the most its 16-bit
        // count can hold. With a width of 10 and x = 8, five equal pixels give records of 2 and 3.
        while (i + k < n && (x + i + k) % w != 0 && k < 65535 &&
               std::memcmp(px + static_cast<size_t>(i + k) * bpp, px + static_cast<size_t>(i) * bpp,
                           bpp) == 0)
            ++k;
        if (RenderStatus rc = emit(c, k); rc != 0) return rc;
        i += k;
    }
    *outCount = n;
    return 0;
}

// Writes n elements at pos. The conversions are narrower than in readTexels: byte, bump and depth
// files accept only their own data type, since the grey shown for them cannot be turned back into
// the stored value.
RenderStatus writeTexels(Table* t, const int32_t* pos, int32_t n, int32_t* outCount, void* buffer) {
    NativeState* st = stateOf(t);
    if (st == nullptr || st->fd < 0) return tableErr(rsWriteError);
    const int code = st->hdr.code;
    const int dt = t->dataType;
    int32_t x = pos[0], y = t->maxDim >= 1 ? pos[1] : 0;
    if (!isSupportedCode(code)) return tableErr(rsBadFile);
    if (x < 0 || y < 0 || n < 0) return tableErr(rsInvalidArgument);
    if (st->fileDir != nullptr && st->fileDir != &st->dir) {
        // The file's level offsets follow the shown directory at 4 bytes a texel.
        *st->fileDir = st->dir;
        if (!layLevels(st->fileDir, 4)) return tableErr(rsInvalidArgument);
    }
    // For run data n is a number of records, so this test would mean nothing; the pixel counts are
    // checked one by one further down.
    if (dt != kDataRuns && n > texelsAfter(t, st, x, y)) return tableErr(rsInvalidArgument);
    if (code == 11) {
        if (dt != kDataRGBA8 && dt != kDataRGB8 && dt != kDataRuns) return tableErr(rsNotSupported);
        return writeRunLength(t, st, x, y, n, outCount, buffer);
    }
    const bool ok =
        (isColourCode(code) && (dt == kDataRGBA8 || dt == kDataRGB8 || dt == kDataRuns)) ||
        (code == 24 && dt == kDataByte) || (code == 29 && dt == kDataBump) ||
        (code == 30 && dt == kDataDepth);
    if (!ok) return tableErr(rsNotSupported);
    const int tb = texelBytes(code);
    int64_t off = texelOffset(t, st, x, y);
    constexpr int32_t kPiece = 4096;
    uint8_t raw[kPiece * 8];
    int32_t fill = 0;
    int64_t total = 0;
    // Gathers texels in raw and passes them to writeAt 4096 at a time, moving off along with them.
    // The last, shorter piece stays in raw and needs the extra write at the end of the method.
    auto push = [&](const uint8_t* texel) -> RenderStatus {
        std::memcpy(raw + static_cast<size_t>(fill) * tb, texel, tb);
        if (++fill == kPiece) {
            if (RenderStatus rc = writeAt(st, off, raw, static_cast<size_t>(fill) * tb); rc != 0)
                return rc;
            off += static_cast<int64_t>(fill) * tb;
            fill = 0;
        }
        ++total;
        return 0;
    };
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (dt == kDataRuns) {
        const auto* runs = static_cast<const SBRun*>(buffer);
        int64_t room = texelsAfter(t, st, x, y);
        for (int32_t i = 0; i < n; ++i) {
            // room shrinks with every run, so the runs together cannot pass the end of the level.
            // A refusal can come after texels of earlier runs have already been queued for the
            // file.
            if (runs[i].count < 0 || runs[i].count > room) return tableErr(rsInvalidArgument);
            room -= runs[i].count;
            const uint8_t c[4] = {runs[i].r, runs[i].g, runs[i].b, runs[i].a};
            for (int32_t k = 0; k < runs[i].count; ++k)
                if (RenderStatus rc = push(c); rc != 0) return rc;
        }
    } else {
        for (int32_t i = 0; i < n; ++i) {
            uint8_t texel[8];
            if (dt == kDataRGB8) {
                std::memcpy(texel, in + 3 * static_cast<size_t>(i), 3);
                texel[3] = 255;
            } else {
                std::memcpy(texel, in + static_cast<size_t>(i) * tb, tb);
                // A file of the other byte order keeps that order when texels are added, so they
                // are reversed here exactly as readTexels reverses them back.
                if (st->swapped && code == 29) {
                    swapLong(texel);
                    swapLong(texel + 4);
                } else if (st->swapped && code == 30) {
                    swapLong(texel);
                    swapShort(texel + 4);
                    swapShort(texel + 6);
                }
            }
            if (RenderStatus rc = push(texel); rc != 0) return rc;
        }
    }
    if (fill > 0)
        if (RenderStatus rc = writeAt(st, off, raw, static_cast<size_t>(fill) * tb); rc != 0)
            return rc;
    *outCount = static_cast<int32_t>(total);
    return 0;
}

// --- callbacks ---------------------------------------------------------------

RenderStatus nativeFlush(Table* t) {
    NativeState* st = stateOf(t);
    if (st == nullptr || st->fd < 0) return 0;
    RenderStatus rc = flushPending(st);
    // The modified mark is cleared only after the queued bytes went out, so a failed flush leaves
    // the table marked.
    if (rc == 0) t->flags &= ~kTableModified;
    return rc;
}

void freeState(NativeState* st) {
    // When both pointers are equal the directory is part of the state itself and must not be freed
    // on its own.
    if (st->fileDir != &st->dir) freeBytes(st->fileDir);
    freeBytes(st->fileName);
    freeBytes(st->searchPath);
    freeBytes(st->options);
    freeBytes(st->pend);
    freeBytes(st->rowStarts);
    freeBytes(st->runBuf);
    // The object was built with placement new in raw memory, so its destructor is called by hand
    // and the memory returned separately.
    st->~NativeState();
    freeBytes(st);
}

// Loads the header, and the directory if there is one, and sets the table's size, name, flags and
// levelInfo from them. Sizes are compared with the real file length before use. An error can leave
// the table partly updated.
RenderStatus nativeReadHeader(Table* t) {
    NativeState* st = stateOf(t);
    if (st == nullptr || st->fd < 0) return tableErr(rsInfoMissing);
    struct stat sb {};
    if (fstat(st->fd, &sb) != 0) return tableErr(rsSeekError);
    st->fileSize = sb.st_size;
    uint8_t raw[kHeaderBytes];
    if (!preadFull(st->fd, raw, sizeof raw, 0)) return tableErr(rsReadError);
    t->flags &= ~kTableSwapped;
    st->swapped = false;
    // Byte order is settled before anything else is decoded, since every later field read depends
    // on it.
    if (rd32(raw) != kMagic && bswap32(rd32(raw)) == kMagic) {
        st->swapped = true;
        t->flags |= kTableSwapped;
    }
    decodeHeader(raw, st->swapped, &st->hdr);
    if (st->hdr.magic != kMagic) return tableErr(rsBadFile);
    const int code = st->hdr.code;
    if (!isSupportedCode(code)) return tableErr(rsNotSupported);
    const bool oneD = code == 23 || code == 24;
    if (st->hdr.xRes < 0 || st->hdr.yRes < 0) return tableErr(rsBadFile);
    if (!oneD && (st->hdr.xRes < 1 || st->hdr.yRes < 1)) return tableErr(rsBadFile);
    // One-dimensional codes count as a single row whatever yRes holds, which may be zero for them.
    const int64_t w = st->hdr.xRes, h = oneD ? 1 : st->hdr.yRes;
    // The file must hold what the header announces.
    if (code == 11) {
        // Only a lower bound can be checked without decoding. A record cannot cross a row end, so
        // each row needs at least one: a 100x50 file needs 1024 + 50 * 6 = 1324 bytes. Records
        // missing beyond that show up in nextFileRun.
        const int64_t minRecords = h * ((w + 65534) / 65535);
        if (kHeaderBytes + minRecords * 6 > st->fileSize) return tableErr(rsBadFile);
    } else if (!isMipCode(code)) {
        // The factors are 64-bit, so two large sides cannot overflow the product before it is
        // compared.
        if (kHeaderBytes + w * h * texelBytes(code) > st->fileSize) return tableErr(rsBadFile);
    }
    if (oneD) {
        t->resolution[0] = t->aspect[0] = st->hdr.xRes;
    } else {
        t->resolution[0] = t->aspect[0] = st->hdr.xRes;
        t->resolution[1] = t->aspect[1] = st->hdr.yRes;
    }
    if (code == 11) {
        freeBytes(st->rowStarts);  // sized for the header's rows
        st->rowStarts = nullptr;
        if (RenderStatus rc = ensureRowStarts(st); rc != 0) return rc;
        st->runPos = kHeaderBytes;
        st->runRow = st->runCol = 0;
        st->pixels = 0;
    }
    if (st->hdr.name[0] != '\0') {
        if (RenderStatus rc = setTableName(t, st->hdr.name); rc != 0) return rc;
    } else {
        freeBytes(t->name);
        t->name = nullptr;
    }
    if (st->hdr.opaque) t->flags |= kTableOpaque;
    if (st->hdr.flag2) t->flags |= kTableFlag2;
    if (code == 11)
        t->flags |= kTableCompressed | kTableWriteInOrder;
    else
        t->flags &= ~(kTableCompressed | kTableWriteInOrder);
    if (isMipCode(code)) {
        uint8_t d[kDirBytes];
        if (!preadFull(st->fd, d, sizeof d, kHeaderBytes)) return tableErr(rsReadError);
        // For RGB8 the file's directory is decoded into its own object and dir gets a copy, laid
        // out again for the table's element size. Reads still need the file's offsets, so the two
        // must be kept apart.
        TableLevelDirectory* fd = st->fileDir != nullptr ? st->fileDir : &st->dir;
        decodeDir(d, st->swapped, fd);
        if (!directorySound(st, *fd, texelBytes(code))) return tableErr(rsBadFile);
        t->flags |= kTableMipMapped;
        t->levelInfo = &st->dir;
        if (fd != &st->dir) {
            st->dir = *fd;
            if (!layLevels(&st->dir, t->elementSize)) return tableErr(rsBadFile);
        }
        st->fileDir = fd;
        setDirectoryExtras(t, &st->dir);
    } else if (code == 30) {
        t->flags &= ~kTableMipMapped;
        // Depth files have no levels, and levelInfo refers to the depth record inside the state
        // instead. Code that uses levelInfo has to check the format first.
        t->levelInfo = &st->hdr.dmap;
    } else {
        t->flags &= ~kTableMipMapped;
        t->levelInfo = nullptr;
    }
    return parseAspect(t, st->options);
}

// Writes the header and directory from the table's present state. The table can still be used
// afterwards, and copyTable and img2env call for a close before writing texels as well.
RenderStatus nativeClose(Table* t) {
    NativeState* st = stateOf(t);
    if (st == nullptr) return tableErr(rsInfoMissing);
    if (st->fd < 0) return 0;  // memory layouts have no file to complete
    // Queued texels go out first, so that a failure is reported before the header is rewritten.
    if (RenderStatus rc = flushPending(st); rc != 0) return rc;
    // Rewinding lets a run-length file be written from its first pixel after a close.
    st->pixels = 0;
    st->runPos = kHeaderBytes;
    if (RenderStatus rc = parseAspect(t, st->options); rc != 0) return rc;
    // Clearing the field first removes the tail of a longer old name. At most 127 characters are
    // copied, which leaves room for the terminator.
    std::memset(st->hdr.name, 0, sizeof st->hdr.name);
    if (t->name != nullptr)
        std::memcpy(st->hdr.name, t->name, std::min<size_t>(std::strlen(t->name), 127));
    // Closing can turn this mark on but not off; nativeSetOpaque is the way to clear it in the
    // header.
    if (t->flags & kTableOpaque) st->hdr.opaque = 1;
    if (t->flags & kTableFlag2) st->hdr.flag2 = 1;
    st->hdr.xRes = static_cast<int16_t>(t->resolution[0]);
    st->hdr.yRes = static_cast<int16_t>(t->maxDim >= 1 ? t->resolution[1] : 0);
    uint8_t raw[kHeaderBytes];
    encodeHeader(st, raw);
    if (!pwriteFull(st->fd, raw, sizeof raw, 0)) return tableErr(rsWriteError);
    if (isMipCode(st->hdr.code)) {
        t->flags |= kTableMipMapped;
        // Levels are laid out again at 4 bytes a texel, as in writeTexels, so the stored offsets
        // match where the texels were put.
        if (st->fileDir != &st->dir && st->fileDir != nullptr) {
            *st->fileDir = st->dir;
            if (!layLevels(st->fileDir, 4)) return tableErr(rsWriteError);
        }
        uint8_t d[kDirBytes];
        encodeDir(st->fileDir ? *st->fileDir : st->dir, st->swapped, d);
        if (!pwriteFull(st->fd, d, sizeof d, kHeaderBytes)) return tableErr(rsWriteError);
    }
    return 0;
}

RenderStatus nativeReleaseCb(Table* t) {
    return nativeRelease(t);
}

}  // namespace

RenderStatus nativeOpen(Table* t, const char* searchPath, const char* name, uint32_t flags,
                        const char* options) {
    auto* st = static_cast<NativeState*>(getBytes(sizeof(NativeState)));
    if (st == nullptr) return tableErr(rsNoMemory);
    new (st) NativeState();
    // The state is attached to the table at once. Every error return below can then leave the
    // clean-up to nativeRelease, which also copes with a state that is only partly filled.
    t->formatData = st;
    const bool layout = t->format == kLayoutMip || t->format == kLayoutDepth;
    // Memory layouts have no registry entry, so they get -1 and a storage code of 0, which the
    // read and write checks do not accept.
    const int entry = layout ? -1 : t->format;
    if (t->format == kLayoutMip || entry == 2 || entry == 3 || entry == 4) {
        t->flags |= kTableMipMapped;
        t->levelInfo = &st->dir;
        st->fileDir = &st->dir;
        // RGB8 texels take 4 bytes in the file but a different size in the table, so one set of
        // level offsets cannot serve both.
        if (!layout && t->dataType == kDataRGB8) {
            st->fileDir = static_cast<TableLevelDirectory*>(getBytes(sizeof(TableLevelDirectory)));
            if (st->fileDir == nullptr) return tableErr(rsNoMemory);
            std::memset(st->fileDir, 0, sizeof(TableLevelDirectory));
        }
    } else if (t->format == kLayoutDepth || entry == 7) {
        t->levelInfo = &st->hdr.dmap;
    }
    st->hdr.code = entry >= 0 && entry < 8 ? kCodeForEntry[entry] : 0;
    if (options != nullptr) {
        st->options = copyString(options);
        if (st->options == nullptr) return tableErr(rsNoMemory);
    }
    st->hdr.xRes = static_cast<int16_t>(t->resolution[0]);
    st->hdr.yRes = static_cast<int16_t>(t->maxDim >= 1 ? t->resolution[1] : 0);
    if (entry == 0)
        t->flags |= kTableCompressed | kTableWriteInOrder;
    else
        t->flags &= ~(kTableCompressed | kTableWriteInOrder);
    // A table in memory needs the state only for its directory or depth record, so the file name,
    // descriptor and output buffer are left unset.
    if (t->memOrg == kMemResident) return 0;
    if (name == nullptr) return tableErr(rsInfoMissing);
    st->fileName = copyString(name);
    if (st->fileName == nullptr) return tableErr(rsNoMemory);
    if (searchPath != nullptr) {
        st->searchPath = copyString(searchPath);
        if (st->searchPath == nullptr) return tableErr(rsNoMemory);
    }
    st->openFlags = flags | kOpenBinary;
    if (RenderStatus rc = openTableFile(name, flags, searchPath, &st->fd); rc != 0) return rc;
    // The sizes were already narrowed to 16 bits above. The full values are tested here, so a
    // width of 40000 is refused instead of being stored as a negative number.
    if (entry >= 0 &&
        (t->resolution[0] > INT16_MAX || (t->maxDim >= 1 && t->resolution[1] > INT16_MAX)))
        return tableErr(rsInvalidArgument);  // the header's sizes are 16-bit
    st->pendCap = 64 * 1024;
    st->pend = static_cast<uint8_t*>(getBytes(st->pendCap));
    if (st->pend == nullptr) return tableErr(rsNoMemory);
    if (st->hdr.code == 11)
        if (RenderStatus rc = ensureRowStarts(st); rc != 0) return rc;
    return 0;
}

// Can be called again or on a table that was never opened, since formatData is null then. The
// result of the last flush is not reported, so a caller who needs to know about write errors has
// to flush or close first.
RenderStatus nativeRelease(Table* t) {
    auto* st = stateOf(t);
    if (st == nullptr) return 0;
    if (st->fd >= 0) {
        (void)flushPending(st);
        close(st->fd);
    }
    // levelInfo would point into freed memory after this, so it is cleared if it refers to the
    // state. A pointer to anything else is left alone.
    if (t->levelInfo == &st->dir || t->levelInfo == &st->hdr.dmap) t->levelInfo = nullptr;
    freeState(st);
    t->formatData = nullptr;
    return 0;
}

void nativeSetOpaque(Table* t, int opaque) {
    // Only for these formats is formatData a NativeState. The format is tested so that another
    // format's data is not written to as if it were one.
    if (NativeState* st = stateOf(t); st != nullptr && (t->format < 8 || t->format >= kLayout1D))
        st->hdr.opaque = opaque ? 1 : 0;
}

// Every supported data type gets the same callbacks. Whether a type suits the file's storage code
// is decided later, in readTexels and writeTexels.
RenderStatus nativeTableSetup(Table* t) {
    switch (t->dataType) {
        case kDataRGBA8:
        case kDataRuns:
        case kDataByte:
        case kDataBump:
        case kDataDepth:
        case kDataRGB8:
            return setTableIOCallbacks(t, readTexels, writeTexels, nativeFlush, nativeOpen,
                                       nativeReadHeader, nativeClose, nativeReleaseCb);
        default:
            return tableErr(rsNotSupported);
    }
}

// Looks only at the header to find which registry entry fits a file, and closes the file again. A
// file that cannot be opened, is shorter than a header, has another magic or a code without an
// entry gives -1 in each case. Sizes are not checked here; nativeReadHeader does that.
int nativeStorageEntry(const char* searchPath, const char* fileName) {
    int fd = -1;
    if (openTableFile(fileName, kAccessRead, searchPath, &fd) != 0) return -1;
    uint8_t raw[kHeaderBytes];
    const bool got = preadFull(fd, raw, sizeof raw, 0);
    close(fd);
    if (!got) return -1;
    bool swap = false;
    if (rd32(raw) != kMagic) {
        if (bswap32(rd32(raw)) != kMagic) return -1;
        swap = true;
    }
    const Fields f{raw, swap};
    return entryForCode(static_cast<int16_t>(f.u16(168)));
}

}  // namespace vlr
