// AVI frames as tables: one frame of the first video stream, chosen by the
// "frame=" option in the program's frame rate and mapped to the file's own
// rate; a clip shorter than the animation starts over, counted in the
// clip's own frames so that every one of them is shown in turn. Reads
// through the AVIFile interface bound at run time; never writes. Statuses
// carry no category bits.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/render/table.h"
#include "core/render/table_format.h"
#include "core/renderfront/imgdrivers.h"
#include "core/renderfront/imgfile.h"
#include "core/renderfront/vfwbind.h"

using namespace vlr;

namespace {

// Zero-filled by calloc, so a null handle means its step was not reached and aviClose skips it.
// pixels, colours and frameDib point into the bitmap handed out by frameGetter and are not freed
// on their own.
struct AviState {
    int32_t width, height;
    PAVIFILE file;
    PAVISTREAM stream;
    PGETFRAME frameGetter;
    BITMAPINFOHEADER* frameDib;
    uint8_t* pixels;
    uint32_t rowStride;
    int32_t frameOption;
    int32_t length;  // frames of the stream
    float fileRate;
    const uint8_t* colours;  // colour table of an 8-bit frame
    uint32_t colourCount;
};

AviState* stateOf(Table* t) {
    return static_cast<AviState*>(t->formatData);
}

// Frames per second for the program's rate code: 1 gives 25, 4 gives 24, any other code 30.
double programRate() {
    switch (svGet(kStateBaseFrameRate)) {
        case 1:
            return 25;
        case 4:
            return 24;
        default:
            return 30;
    }
}

RenderStatus aviOpen(Table* t, const char* searchPath, const char* name, uint32_t flags,
                     const char* options) {
    // Comes before every return below; aviClose makes the matching AVIFileExit call.
    vfwAVIFileInit();
    if (flags & (kAccessWrite | kAccessReadWrite | kAccessCreate)) return rsNotSupported;
    auto* st = static_cast<AviState*>(std::calloc(1, sizeof(AviState)));
    if (st == nullptr) return rsNoMemory;
    // Attached before the file is opened, so aviClose can reach and free the state after a failed
    // open too.
    t->formatData = st;
    // Options are separated by spaces and the first "frame=" wins; without one the frame stays 0
    // from calloc.
    for (const char* p = options; p != nullptr && *p != '\0';) {
        while (*p == ' ') ++p;
        if (std::strncmp(p, "frame=", 6) == 0) {
            st->frameOption = std::atoi(p + 6);
            break;
        }
        p = std::strchr(p, ' ');
    }
    if (vfwAVIFileOpen(&st->file, name, 0, nullptr) == 0) return 0;
    if (!tableNameConfined(name)) return rsOpenError;
    // The name as given was tried first; now each space-separated directory is tried in order, and
    // the first that opens wins. The last entry has no space after it, so end is null and stops
    // the loop.
    for (const char* p = searchPath; p != nullptr && *p != '\0';) {
        while (*p == ' ') ++p;
        const char* end = std::strchr(p, ' ');
        const std::string dir(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
        if (!dir.empty() && vfwAVIFileOpen(&st->file, (dir + "/" + name).c_str(), 0, nullptr) == 0)
            return 0;
        p = end;
    }
    return rsOpenError;
}

RenderStatus aviReadHeader(Table* t) {
    AviState* st = stateOf(t);
    AVISTREAMINFO info{};
    if (vfwAVIFileGetStream(st->file, &st->stream, streamtypeVIDEO, 0) != 0 ||
        vfwAVIStreamInfo(st->stream, &info, sizeof info) != 0)
        return rsReadError;
    st->width = info.rcFrame.right - info.rcFrame.left;
    st->height = info.rcFrame.bottom - info.rcFrame.top;
    if (st->width < 1 || st->height < 1) return rsBadFile;
    // The stream's length is unsigned; larger values are capped to fit int32_t.
    st->length = info.dwLength <= 0x7FFFFFFF ? static_cast<int32_t>(info.dwLength) : 0x7FFFFFFF;
    st->fileRate = info.dwScale != 0 ? static_cast<float>(info.dwRate / info.dwScale) : 0.0f;
    // A zero scale leaves the rate at 0, which would map every program frame to clip frame 0, so a
    // default rate stands in.
    if (st->fileRate < 0.00001f) st->fileRate = svGet(kStateBaseFrameRate) == 2 ? 30.0f : 25.0f;
    const int32_t res[2] = {st->width, st->height};
    setTableResolution(t, res);
    setTableAspect(t, res);
    t->flags |= kTableOpaque;
    return 0;
}

// Decodes the one chosen frame and works out where its pixels, row stride and colour table lie.
// readRows calls it while frameDib is null, so a successful fetch serves all later reads of the
// table.
RenderStatus fetchFrame(AviState* st) {
    if (st->frameGetter == nullptr) {
        // A 40-byte header asking for uncompressed 24-bit frames; 8-bit is the second choice.
        BITMAPINFOHEADER want{40, st->width, st->height, 1, 24, 0, 0, 0, 0, 0, 0};
        st->frameGetter = vfwAVIStreamGetFrameOpen(st->stream, &want);
        if (st->frameGetter == nullptr) {
            want.biBitCount = 8;
            st->frameGetter = vfwAVIStreamGetFrameOpen(st->stream, &want);
        }
        if (st->frameGetter == nullptr) return rsFormatNotSupported;
    }
    // The program's frame at the file's rate, wrapped by the clip's length
    // in its own frames; a stream without length shows its first frame.
    const int64_t length = st->length > 0 ? st->length : 1;
    // With frame=45, a file rate of 15 and a program rate of 30, 22.5 truncates to 22; a clip of
    // 10 frames then shows frame 2.
    const auto at = static_cast<int64_t>(
        std::trunc(static_cast<double>(st->frameOption) * st->fileRate / programRate()));
    // Adding length before the second remainder keeps negative frames in range: -3 in a clip of 10
    // gives 7.
    const auto index = static_cast<LONG>((at % length + length) % length);
    auto* dib = static_cast<BITMAPINFOHEADER*>(vfwAVIStreamGetFrame(st->frameGetter, index));
    // The height must match with its sign: a positive height means rows stored bottom-up, which
    // readRows relies on.
    if (dib == nullptr || dib->biWidth != st->width || dib->biHeight != st->height ||
        dib->biCompression != 0)
        return rsBadFile;
    auto* base = reinterpret_cast<uint8_t*>(dib);
    if (dib->biBitCount == 24) {
        st->pixels = base + 40;
        // Bitmap rows are padded to 4 bytes: a width of 5 takes 15 bytes and a stride of 16.
        st->rowStride = (static_cast<uint32_t>(st->width) * 3 + 3) & ~3u;
    } else if (dib->biBitCount == 8) {
        // Zero colours used means the full 256. The table has 4 bytes per entry and lies between
        // header and pixels.
        st->colourCount = dib->biClrUsed ? dib->biClrUsed : 256;
        if (st->colourCount > 256) return rsBadFile;
        st->colours = base + 40;
        st->pixels = base + 40 + st->colourCount * 4;
        st->rowStride = (static_cast<uint32_t>(st->width) + 3) & ~3u;
    } else {
        return rsFormatNotSupported;
    }
    // Set last, so a frame with a rejected layout is never taken as fetched.
    st->frameDib = dib;
    return 0;
}

// Copies count pixels from column pos[0] of row pos[1], running on into the following rows; elem
// is the output pixel size in bytes.
RenderStatus readRows(Table* t, const int32_t* pos, int32_t count, int32_t* countDone, void* buffer,
                      int elem) {
    AviState* st = stateOf(t);
    if (st->frameDib == nullptr)
        if (RenderStatus rc = fetchFrame(st); rc != 0) return rc;
    if (count > st->width && pos[0] != 0) return rsReadError;
    *countDone = 0;
    if (count < 1) return 0;
    if (pos[0] < 0 || pos[0] >= st->width || pos[1] < 0) return rsReadError;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int32_t column = pos[0];
    // With a width of 4, 4 pixels from column 2 of row 1 take two from row 1 and two from the
    // start of row 2.
    for (int32_t row = pos[1]; *countDone < count; ++row, column = 0) {
        const int32_t n = std::min(st->width - column, count - *countDone);
        // A run past the bottom fails here, with the rows already copied counted in countDone.
        if (row >= st->height) return rsReadError;
        // Table rows count from the top, the bitmap's from the bottom: at height 4, row 0 is
        // stored row 3.
        const uint8_t* src = st->pixels + static_cast<size_t>(st->height - 1 - row) * st->rowStride;
        for (int32_t x = column; x < column + n; ++x, out += elem) {
            const uint8_t* bgr = src + 3 * x;
            if (st->frameDib->biBitCount == 8) {
                const uint8_t i = src[x];
                static const uint8_t black[3] = {0, 0, 0};
                // Colour entries are blue, green, red and a spare byte, so both depths share the
                // swap below; an index beyond the table reads as black.
                bgr = i < st->colourCount ? st->colours + 4 * i : black;
            }
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
            if (elem == 4) out[3] = 255;
        }
        *countDone += n;
    }
    return 0;
}

RenderStatus aviRead4(Table* t, const int32_t* pos, int32_t count, int32_t* done, void* buf) {
    return readRows(t, pos, count, done, buf, 4);
}

RenderStatus aviRead3(Table* t, const int32_t* pos, int32_t count, int32_t* done, void* buf) {
    return readRows(t, pos, count, done, buf, 3);
}

RenderStatus aviRefuseWrite(Table*, const int32_t*, int32_t, int32_t*, void*) {
    return rsNotSupported;
}

RenderStatus aviRefuseHeader(Table*) {
    return rsNotSupported;
}

RenderStatus aviFlush(Table*) {
    return 0;
}

// Releases in reverse order of opening: frame getter, stream, file. Clearing formatData keeps a
// second call from freeing the state again.
RenderStatus aviClose(Table* t) {
    AviState* st = stateOf(t);
    if (st != nullptr) {
        if (st->frameGetter != nullptr) vfwAVIStreamGetFrameClose(st->frameGetter);
        if (st->stream != nullptr) vfwAVIStreamRelease(st->stream);
        if (st->file != nullptr) vfwAVIFileRelease(st->file);
        std::free(st);
        t->formatData = nullptr;
    }
    vfwAVIFileExit();
    return 0;
}

}  // namespace

// Judges by the extension alone; the file is not opened.
int aviIdentify(const char*, const char* fileName) {
    return imgNameHasExtension(fileName, ".avi") ? 1 : 0;
}

RenderStatus aviTableSetup(Table* t) {
    TableRunFn read = nullptr;
    if (t->dataType == kDataRGBA8)
        read = aviRead4;
    else if (t->dataType == kDataRGB8)
        read = aviRead3;
    else
        return rsDatatypeNotSupported;
    // The AVIFile functions must be bound before the callbacks are registered, since aviOpen calls
    // them straight away.
    if (!vfwBindAviFile()) return rsBadFile;
    return setTableIOCallbacks(t, read, aviRefuseWrite, aviFlush, aviOpen, aviReadHeader,
                               aviRefuseHeader, aviClose);
}
