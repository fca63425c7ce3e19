// The AVI writer over the run-time binding of Video for Windows. Frames are
// 24-bit bottom-up bitmaps (blue, green, red) of the crop rectangle's size
// when the output has one, else the output size. A frame is filled by the
// rows the renderer puts, or captured from a view: the "Wire" driver's back
// buffer, the "ThreeDR" driver's window, the "D3D" driver's back buffer.
#include "core/renderfront/aviwrite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/base/atom.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/vfwbind.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/drivers/threedr/threedr.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/view.h"

namespace {

// Builds an AVI video stream from frames held in one 24-bit bitmap in memory. aviWriterOpen binds
// the libraries, opens the file, allocates the bitmap through setUpFrame and lets the user choose
// a compressor in makeStreams. For each frame the bitmap is filled, by aviWriterPutRow or by one
// of the captures, and aviWriterWriteFrame then appends it at the options' currentFrame. The
// AviWriter hanging from the options' memoryTable links these calls, and aviWriterClose frees it.
// The compressor choice is shared by all outputs of the program.
constexpr LONG kCompVarsSize = 64;

// Allocated zeroed, so a null member means that part does not exist yet; aviWriterClose relies on
// this to undo a partial open.
struct AviWriter {
    PAVIFILE file;
    PAVISTREAM stream;
    // The stream that frames are written to, even when they are uncompressed; stream is null in
    // that case.
    PAVISTREAM compressedStream;
    BITMAPINFOHEADER* format;
    uint8_t* frameMemory;
    uint8_t* frameBits;
    // Bytes from one stored row to the next, padding included.
    uint32_t rowStride;
};

// The compressor choice of the whole program: the dialog opens with it.
COMPVARS gCompVars{};

// Null before a successful allocation in aviWriterOpen and again after aviWriterClose.
AviWriter* writerOf(RenderOutputOptions* o) {
    return static_cast<AviWriter*>(o->memoryTable);
}

void frameSize(const RenderOutputOptions* o, int32_t* w, int32_t* h) {
    // The rectangle is left, top, right, bottom: 10, 20, 330, 260 gives a frame of 320 by 240.
    if (o->cropRect != nullptr) {
        *w = o->cropRect[2] - o->cropRect[0];
        *h = o->cropRect[3] - o->cropRect[1];
    } else {
        *w = o->width;
        *h = o->height;
    }
}

// Does its work once. Later calls return at once, so the frame keeps its first size even if the
// options change afterwards.
int32_t setUpFrame(RenderOutputOptions* o, AviWriter* a) {
    if (a->frameMemory != nullptr) return 0;
    int32_t w = 0, h = 0;
    frameSize(o, &w, &h);
    // The upper limit keeps the sizes within the 16-bit values that the captures pass to
    // dibCreate.
    if (w < 1 || h < 1 || w > 32767 || h > 32767) return -2;
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and get a stride
    // of 16, while 4 pixels take 12 and need no padding.
    a->rowStride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    a->format = static_cast<BITMAPINFOHEADER*>(std::calloc(1, sizeof(BITMAPINFOHEADER)));
    a->frameMemory = static_cast<uint8_t*>(std::calloc(a->rowStride, static_cast<size_t>(h)));
    // If either allocation fails both are dropped and cleared, because a non-null frameMemory is
    // the sign that the format is there as well.
    if (a->format == nullptr || a->frameMemory == nullptr) {
        std::free(a->format);
        std::free(a->frameMemory);
        a->format = nullptr;
        a->frameMemory = nullptr;
        return -2;
    }
    // The first stored row is the bottom row of the picture, which the positive height in the
    // format below states.
    a->frameBits = a->frameMemory;
    *a->format = {40, w, h, 1, 24, 0, a->rowStride * static_cast<uint32_t>(h), 0, 0, 0, 0};
    return 0;
}

// Needs a->format, so setUpFrame must have succeeded first.
int32_t makeStreams(RenderOutputOptions* o, AviWriter* a) {
    gCompVars.cbSize = kCompVarsSize;
    // A false result means the user left the dialog without a choice, reported as -8.
    if (!vfwICCompressorChoose(nullptr, 3, a->format, nullptr, &gCompVars, "AVI Compression"))
        return -8;
    // Frees what the dialog allocated; the handler, quality, key interval and data rate are still
    // read from the structure below. The flag set next marks the contents as valid, so that the
    // next dialog starts from them.
    vfwICCompressorFree(&gCompVars);
    gCompVars.dwFlags |= ICMF_COMPVARS_VALID;
    AVISTREAMINFO info{};
    info.fccType = streamtypeVIDEO;
    info.fccHandler = gCompVars.fccHandler;
    // Rate over scale is the playing speed: 30 over a step of 2 plays 15 frames per second.
    info.dwScale = o->frameStep16;
    info.dwRate = o->framesPerSecond;
    info.dwSuggestedBufferSize = a->format->biSizeImage;
    info.dwQuality = static_cast<DWORD>(gCompVars.lQ);
    info.rcFrame = {0, 0, a->format->biWidth, a->format->biHeight};
    if (vfwAVIFileCreateStream(a->file, &a->stream, &info) != 0) return -1;
    AVICOMPRESSOPTIONS opts{};
    opts.fccType = streamtypeVIDEO;
    opts.fccHandler = gCompVars.fccHandler;
    opts.dwKeyFrameEvery = static_cast<DWORD>(gCompVars.lKey);
    opts.dwQuality = static_cast<DWORD>(gCompVars.lQ);
    // The dialog gives kilobytes per second and the stream options take bytes: 300 becomes 307200.
    opts.dwBytesPerSecond = static_cast<DWORD>(gCompVars.lDataRate) * 1024;
    opts.dwFlags = 14;
    // Uncompressed output has no second stream. The plain one moves over and stream is cleared, so
    // that it is released only once and aviWriterWriteFrame can tell the two cases apart.
    if (gCompVars.fccHandler == kHandlerDIB) {
        a->compressedStream = a->stream;
        a->stream = nullptr;
    } else if (vfwAVIMakeCompressedStream(&a->compressedStream, a->stream, &opts, nullptr) != 0) {
        return -1;
    }
    // The format is the 40-byte header plus four bytes per palette colour. The 24-bit frames made
    // here have no palette, so 40 bytes are passed. The format has to be set before the first
    // frame is written.
    const int bits = a->format->biBitCount;
    const LONG table = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
    if (vfwAVIStreamSetFormat(a->compressedStream, 0, a->format, 40 + 4 * table) != 0) return -1;
    return 0;
}

}  // namespace

int32_t aviWriterOpen(RenderOutputOptions* options) {
    if (!vfwBindVideo() || !vfwBindAviFile()) return errAviNoLibrary;
    auto* a = static_cast<AviWriter*>(std::calloc(1, sizeof(AviWriter)));
    if (a == nullptr) return -2;
    // Stored before the steps that can fail, so that after an error aviWriterClose finds the
    // writer and releases what was made so far.
    options->memoryTable = a;
    // Paired with the vfwAVIFileExit in aviWriterClose, which runs only when a writer exists.
    vfwAVIFileInit();
    const char* name = atomGetString(options->file);
    if (name == nullptr || *name == '\0' || vfwAVIFileOpen(&a->file, name, OF_WRITE | OF_CREATE, nullptr) != 0)
        return errAviCreate;
    // Comes before makeStreams, which takes the frame's size and format for the dialog and the
    // stream header.
    if (int32_t rc = setUpFrame(options, a); rc != 0) return rc;
    return makeStreams(options, a);
}

int32_t aviWriterClose(RenderOutputOptions* options) {
    AviWriter* a = writerOf(options);
    // Makes a close without an open, or a second close, harmless.
    if (a == nullptr) return 0;
    // The compressed stream is built on the plain one and that belongs to the file, so they are
    // released in this order.
    if (a->compressedStream != nullptr) vfwAVIStreamRelease(a->compressedStream);
    if (a->stream != nullptr) vfwAVIStreamRelease(a->stream);
    if (a->file != nullptr) vfwAVIFileRelease(a->file);
    std::free(a->format);
    std::free(a->frameMemory);
    std::free(a);
    options->memoryTable = nullptr;
    vfwAVIFileExit();
    return 0;
}

int32_t aviWriterPutRow(RenderOutputOptions* options, int32_t count, int32_t row,
                        const uint8_t* pixels) {
    AviWriter* a = writerOf(options);
    // Does nothing once the frame exists; otherwise it is created here from the options' size.
    if (int32_t rc = setUpFrame(options, a); rc != 0) return rc;
    const int32_t w = a->format->biWidth, h = a->format->biHeight;
    // Rows and pixels outside the frame are dropped.
    if (row < 0 || row >= h) return 0;
    // Turns the top-down row number into the bottom-up storage order: in a frame 480 high, row 0
    // goes to stored row 479 and row 479 to stored row 0.
    uint8_t* dst = a->frameBits + static_cast<size_t>(h - 1 - row) * a->rowStride;
    // Source pixels are four bytes and stored ones three, with red and blue exchanged and alpha
    // dropped.
    for (int32_t x = 0; x < count && x < w; ++x, pixels += 4, dst += 3) {
        dst[0] = pixels[2];
        dst[1] = pixels[1];
        dst[2] = pixels[0];
    }
    return 0;
}

int32_t aviWriterWriteFrame(RenderOutputOptions* options) {
    AviWriter* a = writerOf(options);
    // Streams that are not there yet are made now, which brings up the compressor dialog.
    if (a->compressedStream == nullptr)
        if (int32_t rc = makeStreams(options, a); rc != 0) return rc;
    // A null stream means uncompressed frames, each complete in itself and so marked as a key
    // frame. A compressed stream gets no such mark from here.
    const DWORD flags = a->stream == nullptr ? AVIIF_KEYFRAME : 0;
    return vfwAVIStreamWrite(a->compressedStream, options->currentFrame, 1, a->frameBits,
                             static_cast<LONG>(a->format->biSizeImage), flags, nullptr,
                             nullptr) == 0
               ? 0
               : -1;
}

int32_t aviWriterCaptureDib(RenderOutputOptions* options) {
    AviWriter* a = writerOf(options);
    const View* view = options->view;
    if (a == nullptr || a->frameMemory == nullptr || view == nullptr || view->driver == nullptr ||
        std::strcmp(view->driver->name, "Wire") != 0)
        return -1;
    // The surface the driver drew last holds what the view shows: the back
    // buffer after a full redraw, the scene layer after a redraw of the
    // current object over the scene (the back buffer then still holds the
    // frame before).
    const WireDriver* wire = reinterpret_cast<WireDriver*>(view->driver);
    // The draw list's target is preferred unless it is missing or is the window itself; then the
    // back buffer is used.
    PixelSurface* back = wire->drawList && wire->drawList->target &&
                                 wire->drawList->target != wire->windowSurface
                             ? wire->drawList->target
                             : wire->backBuffer;
    if (back == nullptr) return -1;
    const int32_t h = a->format->biHeight;
    // Still the driver's own surface at this point; only a copy made below may be destroyed at the
    // end.
    PixelSurface* dib = back;
    if (back->kind != static_cast<int32_t>(kSurfaceDib24)) {
        // The frame-high area at the bitmap's bottom, as a 24-bit DIB. It
        // is as wide as the bitmap: a device bitmap is read out whole-row.
        const auto dw = static_cast<int16_t>(back->width);
        dib = dibCreate(dw, static_cast<int16_t>(h), kSurfaceDib24);
        if (dib == nullptr) return -2;
        // The source starts at the surplus height: a surface 500 high and a frame 480 high copy
        // from row 20 down.
        dibBlit(dib, 0, 0, dw, static_cast<int16_t>(h), back, 0,
                static_cast<int16_t>(back->height - h), SRCCOPY);
    }
    // Both are bottom-up: the DIB's first rows are the bitmap's bottom rows.
    const int32_t rows = std::min<int32_t>(h, dib->height);
    // The smaller stride bounds the copy, so neither a frame row nor a surface row is overrun.
    // Frame bytes beyond it keep their earlier content.
    const size_t bytes = std::min<size_t>(a->rowStride, static_cast<size_t>(dib->stride));
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(a->frameBits + static_cast<size_t>(y) * a->rowStride,
                    dib->bits + static_cast<size_t>(y) * dib->stride, bytes);
    if (dib != back) dibDestroy(dib);
    return 0;
}

int32_t aviWriterCaptureWindow(RenderOutputOptions* options) {
    AviWriter* a = writerOf(options);
    const View* view = options->view;
    if (a == nullptr || a->frameMemory == nullptr || view == nullptr || view->driver == nullptr ||
        std::strcmp(view->driver->name, "ThreeDR") != 0)
        return -1;
    HDC dc = reinterpret_cast<ThreeDRDriver*>(view->driver)->deviceContext;
    if (dc == nullptr) return -1;
    // One pixel wider than the frame, so that each DIB row holds a whole
    // frame row with its padding.
    const int32_t w = a->format->biWidth + 1, h = a->format->biHeight;
    // Each step runs only if the one before it succeeded, and failures fall through to the common
    // cleanup instead of returning, so the GDI objects are released on every path.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = mem ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    HGDIOBJ old = bitmap ? SelectObject(mem, bitmap) : nullptr;
    int32_t rc = bitmap && BitBlt(mem, 0, 0, w, h, dc, 0, 0, SRCCOPY) ? 0 : -1;
    PixelSurface* dib = nullptr;
    if (rc == 0) {
        dib = dibCreate(static_cast<int16_t>(w), static_cast<int16_t>(h), kSurfaceDib24);
        if (dib == nullptr) rc = -2;
    }
    // GetDIBits needs a bitmap that is not selected into a device context, and so does the
    // deletion below; the old object therefore goes back first.
    if (bitmap) SelectObject(mem, old);
    // Fewer rows than asked for count as a failure, so the frame is not filled from an incomplete
    // picture.
    if (rc == 0 && GetDIBits(mem, bitmap, 0, static_cast<UINT>(h), dib->bits, dib->info,
                             DIB_RGB_COLORS) != h)
        rc = -1;
    // Copying a full frame stride is possible thanks to the extra pixel: a frame 5 wide has a
    // stride of 16, and the 6-wide DIB one of 20.
    if (rc == 0)
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(a->frameBits + static_cast<size_t>(y) * a->rowStride,
                        dib->bits + static_cast<size_t>(y) * dib->stride, a->rowStride);
    if (dib) dibDestroy(dib);
    if (bitmap) DeleteObject(bitmap);
    if (mem) DeleteDC(mem);
    return rc;
}

int32_t aviWriterCaptureD3D(RenderOutputOptions* options) {
    AviWriter* a = writerOf(options);
    const View* view = options->view;
    if (a == nullptr || a->frameMemory == nullptr || view == nullptr || view->driver == nullptr ||
        std::strcmp(view->driver->name, "D3D") != 0)
        return -1;
    IDirectDrawSurface* back = d3dContextOf(d3dOf(view->driver)->viewIndex)->backBuffer;
    if (back == nullptr) return -1;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    // DDLOCK_WAIT waits for a busy surface instead of failing. There is no return between here and
    // the Unlock below, so the surface is not left locked.
    if (back->lpVtbl->Lock(back, nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return -1;
    const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
    const int32_t bytes = static_cast<int32_t>(f.dwRGBBitCount / 8);
    // Scales a channel of any width to a full byte: with mask 0x07E0 a stored 32 becomes 32 * 255
    // / 63 = 129. A zero mask returns early because the shift loop would never end on it.
    auto channel = [](uint32_t v, DWORD mask) -> uint8_t {
        if (mask == 0) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1u)) ++shift;
        return static_cast<uint8_t>(((v & mask) >> shift) * 255u / (mask >> shift));
    };
    // As for the other captures: the frame-high area at the back buffer's
    // bottom, bottom row first.
    const int32_t w = std::min<int32_t>(a->format->biWidth, static_cast<int32_t>(desc.dwWidth));
    // The frame is cut to the surface; where the surface is smaller, the remaining frame pixels
    // keep what they held.
    const int32_t h = std::min<int32_t>(a->format->biHeight, static_cast<int32_t>(desc.dwHeight));
    // y counts from the bottom in both pictures: with a surface 600 high, stored row 0 comes from
    // surface row 599.
    for (int32_t y = 0; y < h; ++y) {
        const auto* src = static_cast<const uint8_t*>(desc.lpSurface) +
                          static_cast<size_t>(desc.dwHeight - 1 - y) * desc.lPitch;
        uint8_t* dst = a->frameBits + static_cast<size_t>(y) * a->rowStride;
        for (int32_t x = 0; x < w; ++x, dst += 3) {
            uint32_t v = 0;
            // Only the pixel's own bytes are read; the upper bytes of v stay zero, so the channel
            // masks apply to 16-, 24- and 32-bit surfaces alike.
            std::memcpy(&v, src + x * bytes, static_cast<size_t>(bytes));
            dst[0] = channel(v, f.dwBBitMask);
            dst[1] = channel(v, f.dwGBitMask);
            dst[2] = channel(v, f.dwRBitMask);
        }
    }
    (void)back->lpVtbl->Unlock(back, nullptr);
    return 0;
}
