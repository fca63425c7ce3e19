// Surfaces and clippers. A surface keeps its pixels in memory of its own,
// rows `pitch` bytes apart; the pitch is the row rounded up to 16 bytes
// plus 16 spare bytes, so a caller that assumes packed rows goes wrong at
// once. Surfaces asked for in video memory take their bytes from the
// DirectDraw object's free count and give them back when released.
//
// The primary surface is the screen. A copy into it goes, when a clipper
// with a window is set on it, into that window's client area (the
// destination is in screen coordinates), through the window's device
// context.
#include <algorithm>
#include <cstring>
#include <map>
#include <new>

#include "platform/ddraw/ddraw_internal.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user.h"

namespace ddraw {
namespace {

// The map holds plain pointers and no reference. tGetHandle adds an entry and surfaceRelease
// erases it before the surface is deleted, so a lookup finds only live surfaces.
std::map<D3DTEXTUREHANDLE, Surface*> gTextures;
// Numbering starts at 1 because a surface's handle of 0 means that none has been given out yet.
D3DTEXTUREHANDLE gNextTexture = 1;

int32_t shiftOf(DWORD mask) {
    // A zero mask has no set bit, so without this test the loop below would never end.
    if (!mask) return 0;
    int32_t s = 0;
    while (!(mask & 1u)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Counts the run of set bits from the lowest one up. For 0x7E0 the shift is 5, which leaves 0x3F,
// and the width is 6. A zero mask gives 0, which expand and reduce turn into a channel value of 0.
int32_t widthOf(DWORD mask) {
    mask >>= shiftOf(mask);
    int32_t n = 0;
    while (mask & 1u) {
        mask >>= 1;
        ++n;
    }
    return n;
}

// Scales a channel of the given width to 0..255 so that its full value becomes 255 and not 248:
// with 5 bits, 31 gives 255 and 16 gives 4080 / 31 = 131. Channels wider than 8 bits just lose
// their low bits.
uint8_t expand(uint32_t v, int32_t bits) {
    if (bits <= 0) return 0;
    if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
    return static_cast<uint8_t>(v * 255u / ((1u << bits) - 1u));
}

// The way back from expand, by dropping low bits. A narrow channel survives the round trip: 5-bit
// 16 expands to 131, and 131 >> 3 is 16 again.
uint32_t reduce(uint8_t v, int32_t bits) {
    if (bits <= 0) return 0;
    if (bits >= 8) return static_cast<uint32_t>(v) << (bits - 8);
    return static_cast<uint32_t>(v) >> (8 - bits);
}

// Builds the pixel byte by byte, lowest byte first, so 3-byte pixels work like the others and the
// address needs no alignment.
uint32_t loadWord(const uint8_t* p, int32_t bytes) {
    uint32_t v = 0;
    for (int32_t i = 0; i < bytes; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

void storeWord(uint8_t* p, int32_t bytes, uint32_t v) {
    for (int32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Depth formats go by zBits, not bits: a 24-bit depth takes 4 bytes per pixel, just like a 32-bit
// one. Pitch, pixel addresses and clearing all rest on this size.
int32_t bytesPerPixel(const Format& f) {
    return (f.zBits ? (f.zBits > 16 ? 32 : 16) : f.bits) / 8;
}

// True only when raw bytes mean the same in both formats, which is what lets copyPixels move whole
// rows with memcpy.
bool sameLayout(const Format& a, const Format& b) {
    return a.bits == b.bits && a.red == b.red && a.green == b.green && a.blue == b.blue &&
           a.alpha == b.alpha && a.zBits == b.zBits && a.flags == b.flags;
}

// Clips a copy of w x h pixels from (sx, sy) to (dx, dy) to both surfaces.
bool clipCopy(const Surface* src, const Surface* dst, int32_t& sx, int32_t& sy, int32_t& dx,
              int32_t& dy, int32_t& w, int32_t& h) {
    // Cutting off the left or top edge moves the other side's start by the same amount, so the
    // pixels stay paired. With sx = 10, dx = -5 and w = 20, the result is sx = 15, dx = 0 and w =
    // 15. The arguments are changed even when the answer is false.
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    // The starts are no longer negative here, so only the right and bottom edges are left to trim.
    // A copy lying wholly outside ends with a size of zero or less.
    w = std::min({w, src->width - sx, dst->width - dx});
    h = std::min({h, src->height - sy, dst->height - dy});
    return w > 0 && h > 0;
}

// Compares the whole raw pixel word, in the source's own format, with the key range; both ends
// count as inside. The channels are not compared one by one, so the key must be given in the
// surface's pixel layout.
bool keyed(const Surface* s, int32_t x, int32_t y) {
    const int32_t n = bytesPerPixel(s->format);
    const uint32_t v = loadWord(&s->bits[static_cast<size_t>(y) * s->pitch + x * n], n);
    return v >= s->colorKey.dwColorSpaceLowValue && v <= s->colorKey.dwColorSpaceHighValue;
}

// A copy of whole pixels; formats differing go through red, green, blue
// and alpha bytes.
void copyPixels(const Surface* src, int32_t sx, int32_t sy, Surface* dst, int32_t dx, int32_t dy,
                int32_t w, int32_t h, bool useKey) {
    const int32_t n = bytesPerPixel(dst->format);
    // memcpy may not be used on overlapping memory, so copies within one surface take the slow
    // path. So do keyed copies, which have to decide pixel by pixel.
    if (sameLayout(src->format, dst->format) && !useKey && src != dst) {
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(&dst->bits[static_cast<size_t>(dy + y) * dst->pitch + dx * n],
                        &src->bits[static_cast<size_t>(sy + y) * src->pitch + sx * n],
                        static_cast<size_t>(w) * n);
        return;
    }
    // Each row is read completely before any of it is written, so a sideways overlap within one
    // surface cannot read pixels this copy has already changed.
    std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
    std::vector<uint8_t> skip(static_cast<size_t>(w));
    // When the destination lies lower in the same surface, rows go bottom up. Moving three rows
    // from 0 to 1 copies rows 2, 1, 0; top down, row 0 would overwrite row 1 before it was read.
    const bool down = src == dst && dy > sy;  // overlapping copies within one surface
    for (int32_t k = 0; k < h; ++k) {
        const int32_t y = down ? h - 1 - k : k;
        for (int32_t x = 0; x < w; ++x) {
            skip[x] = useKey && keyed(src, sx + x, sy + y);
            pixelRead(src, sx + x, sy + y, &row[x * 4]);
        }
        for (int32_t x = 0; x < w; ++x)
            if (!skip[x]) pixelWrite(dst, dx + x, dy + y, &row[x * 4]);
    }
}

// A stretched copy by nearest source pixel.
void stretchPixels(const Surface* src, const RECT& sr, Surface* dst, const RECT& dr) {
    const int32_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
    const int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    uint8_t px[4];
    // Depth pixels are moved as raw bytes because their colour masks are zero and pixelRead would
    // give no depth. This relies on both surfaces having the same depth size, which sBlt checks
    // before calling.
    const bool z = src->format.zBits != 0;
    const int32_t n = bytesPerPixel(src->format);
    for (int32_t y = 0; y < dh; ++y) {
        // Scales the row offset and rounds down: stretching 2 rows to 5 takes source rows 0, 0, 0,
        // 1, 1. The product is 64 bits wide so that large rectangles do not overflow it.
        const int32_t ty = dr.top + y, fy = sr.top + static_cast<int32_t>(int64_t(y) * sh / dh);
        // Clipping is done here per pixel and not on the rectangles, so a destination partly off
        // the surface keeps the scale of the full rectangle.
        if (ty < 0 || ty >= dst->height || fy < 0 || fy >= src->height) continue;
        for (int32_t x = 0; x < dw; ++x) {
            const int32_t tx = dr.left + x, fx = sr.left + static_cast<int32_t>(int64_t(x) * sw / dw);
            if (tx < 0 || tx >= dst->width || fx < 0 || fx >= src->width) continue;
            if (z) {
                std::memcpy(&dst->bits[static_cast<size_t>(ty) * dst->pitch + tx * n],
                            &src->bits[static_cast<size_t>(fy) * src->pitch + fx * n],
                            static_cast<size_t>(n));
                continue;
            }
            pixelRead(src, fx, fy, px);
            pixelWrite(dst, tx, ty, px);
        }
    }
}

// The part of the primary surface in dr goes into the clipper's window.
void presentToWindow(Surface* primary, const RECT& dr) {
    HWND w = primary->clipper ? primary->clipper->window : nullptr;
    // The clipper stores just the window handle, so the window may have been destroyed since. The
    // pixels are already in the primary surface by now; only showing them is skipped.
    if (!w || !IsWindow(w)) return;
    POINT origin = {0, 0};
    ClientToScreen(w, &origin);
    RECT client;
    GetClientRect(w, &client);
    // Intersects the copied rectangle with the client area in screen coordinates. The client
    // rectangle starts at 0, so origin plus its right and bottom gives the far corner. With the
    // client area at x = 100 and dr.left = 80, x0 is 100 and drawing starts at window x = 0.
    const int32_t x0 = std::max<int32_t>(dr.left, origin.x);
    const int32_t y0 = std::max<int32_t>(dr.top, origin.y);
    const int32_t x1 = std::min<int32_t>({dr.right, origin.x + client.right, primary->width});
    const int32_t y1 = std::min<int32_t>({dr.bottom, origin.y + client.bottom, primary->height});
    if (x1 <= x0 || y1 <= y0) return;
    const int32_t w32 = x1 - x0, h32 = y1 - y0;
    // Four bytes per pixel keep every row on the 4-byte boundary that device-independent bitmaps
    // require, so no padding is needed.
    std::vector<uint8_t> dib(static_cast<size_t>(w32) * h32 * 4);
    uint8_t px[4];
    for (int32_t y = 0; y < h32; ++y)
        for (int32_t x = 0; x < w32; ++x) {
            pixelRead(primary, x0 + x, y0 + y, px);
            uint8_t* d = &dib[(static_cast<size_t>(y) * w32 + x) * 4];
            // pixelRead gives red, green, blue, while a 32-bit BI_RGB bitmap stores blue first,
            // hence the swap.
            d[0] = px[2];
            d[1] = px[1];
            d[2] = px[0];
            d[3] = 0;
        }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w32;
    bi.bmiHeader.biHeight = -h32;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(w);
    if (!dc) return;
    // The destination is relative to the client area, so the origin is taken off again. The buffer
    // holds just the visible part, so the source starts at 0, 0.
    SetDIBitsToDevice(dc, x0 - origin.x, y0 - origin.y, static_cast<DWORD>(w32),
                      static_cast<DWORD>(h32), 0, 0, 0, static_cast<UINT>(h32), dib.data(), &bi,
                      DIB_RGB_COLORS);
    ReleaseDC(w, dc);
    // Counts only the copies that reached a window's device context; the early returns above leave
    // it alone.
    ++ddrawCounters()->presents;
}

Surface* self(IDirectDrawSurface* p) {
    return from<Surface>(p);
}

// All interfaces of a surface share one reference count, so each successful answer for the surface
// itself adds a reference here, and a release through any of them takes it off. The result is
// nulled first, so a refused id leaves null behind.
HRESULT sQueryInterface(IDirectDrawSurface* p, REFIID iid, void** out) {
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    Surface* s = self(p);
    if (ddGuidEqual(iid, IID_IDirectDrawSurface2)) {
        surfaceAddRef(s);
        *out = &s->iface2;
        return DD_OK;
    }
    if (ddGuidEqual(iid, IID_IDirect3DTexture)) {
        if (!(s->caps & DDSCAPS_TEXTURE)) return E_NOINTERFACE;
        surfaceAddRef(s);
        *out = &s->texture;
        return DD_OK;
    }
    if (ddGuidEqual(iid, IID_IDirect3DHALDevice) || ddGuidEqual(iid, IID_IDirect3DRGBDevice)) {
        if (!(s->caps & DDSCAPS_3DDEVICE)) return E_NOINTERFACE;
        // No reference is added here; the device and its result are left entirely to deviceCreate.
        return deviceCreate(s, iid, reinterpret_cast<IDirect3DDevice**>(out));
    }
    return E_NOINTERFACE;
}

ULONG sAddRef(IDirectDrawSurface* p) {
    return surfaceAddRef(self(p));
}

ULONG sRelease(IDirectDrawSurface* p) {
    return surfaceRelease(self(p));
}

HRESULT sGetSurfaceDesc(IDirectDrawSurface* p, DDSURFACEDESC* out) {
    // The caller must fill in dwSize beforehand. The structure is cleared below, so its size has
    // to be written back.
    if (!out || out->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
    Surface* s = self(p);
    std::memset(out, 0, sizeof *out);
    out->dwSize = sizeof(DDSURFACEDESC);
    out->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    out->dwWidth = static_cast<DWORD>(s->width);
    out->dwHeight = static_cast<DWORD>(s->height);
    out->lPitch = s->pitch;
    out->ddsCaps.dwCaps = s->caps;
    if (s->format.zBits) {
        out->dwFlags |= DDSD_ZBUFFERBITDEPTH;
        out->dwZBufferBitDepth = static_cast<DWORD>(s->format.zBits);
    }
    formatToDesc(s->format, &out->ddpfPixelFormat);
    return DD_OK;
}

HRESULT sSetClipper(IDirectDrawSurface* p, IDirectDrawClipper* c) {
    Surface* s = self(p);
    Clipper* nc = from<Clipper>(c);
    // The new clipper gains its reference before the old one loses its own. Setting the same
    // clipper again would otherwise delete it if the surface held the last reference. Null simply
    // removes the clipper.
    if (nc) ++nc->refs;
    if (s->clipper) s->clipper->iface.lpVtbl->Release(&s->clipper->iface);
    s->clipper = nc;
    return DD_OK;
}

HRESULT sAddAttachedSurface(IDirectDrawSurface* p, IDirectDrawSurface* a) {
    Surface* s = self(p);
    Surface* z = a ? self(a) : nullptr;
    // A depth buffer must match the surface's size exactly, and the surface taking it may not hold
    // depth itself. That also keeps a surface from being attached to itself, which would be a
    // reference cycle.
    if (!z || !z->format.zBits || z->width != s->width || z->height != s->height ||
        s->format.zBits)
        return DDERR_INVALIDPARAMS;
    // Same order as in sSetClipper: take the new reference first, so attaching the same buffer
    // twice cannot free it.
    surfaceAddRef(z);
    if (s->zBuffer) surfaceRelease(s->zBuffer);
    s->zBuffer = z;
    return DD_OK;
}

// The flags and the effects argument are not read, so this copy never uses the colour key; keyed
// copies go through sBltFast.
HRESULT sBlt(IDirectDrawSurface* p, RECT* dest, IDirectDrawSurface* source, RECT* src, DWORD,
             void*) {
    Surface* d = self(p);
    if (!source) return DDERR_INVALIDPARAMS;
    Surface* s = self(source);
    // A locked surface has its pixels in the caller's hands, so neither side of a copy may be
    // locked.
    if (d->locks || s->locks) return DDERR_SURFACELOST;
    if ((s->format.zBits != 0) != (d->format.zBits != 0)) return DDERR_INVALIDPARAMS;
    // Both surfaces are synced before any pixel is read or written. This comes before the
    // rectangle checks, so a call refused below has already done it.
    surfaceSync(s);
    surfaceSync(d);
    surfaceWritten(d);
    const RECT sr = src ? *src : RECT{0, 0, s->width, s->height};
    const RECT dr = dest ? *dest : RECT{0, 0, d->width, d->height};
    if (sr.left < 0 || sr.top < 0 || sr.right > s->width || sr.bottom > s->height ||
        sr.right < sr.left || sr.bottom < sr.top)
        return DDERR_INVALIDPARAMS;
    const bool primary = (d->caps & DDSCAPS_PRIMARYSURFACE) != 0;
    // Only the primary may be given a rectangle reaching past its edges, as a window can hang off
    // the screen. clipCopy or stretchPixels then leaves out what falls outside.
    if (!primary && (dr.left < 0 || dr.top < 0 || dr.right > d->width || dr.bottom > d->height))
        return DDERR_INVALIDPARAMS;
    if (s->format.zBits && s->format.zBits != d->format.zBits) return DDERR_INVALIDPARAMS;
    // Equal sizes need no scaling, which allows the row-wise copy and its handling of overlap; any
    // other size goes pixel by pixel through stretchPixels.
    if (dr.right - dr.left == sr.right - sr.left && dr.bottom - dr.top == sr.bottom - sr.top) {
        int32_t sx = sr.left, sy = sr.top, dx = dr.left, dy = dr.top;
        int32_t w = sr.right - sr.left, h = sr.bottom - sr.top;
        if (clipCopy(s, d, sx, sy, dx, dy, w, h)) copyPixels(s, sx, sy, d, dx, dy, w, h, false);
    } else {
        stretchPixels(s, sr, d, dr);
    }
    // The window is painted from the primary's own pixels, so this has to follow the copy. It gets
    // the unclipped rectangle and does its own clipping.
    if (primary) presentToWindow(d, dr);
    return DD_OK;
}

HRESULT sBltFast(IDirectDrawSurface* p, DWORD x, DWORD y, IDirectDrawSurface* source, RECT* src,
                 DWORD flags) {
    Surface* d = self(p);
    if (!source) return DDERR_INVALIDPARAMS;
    Surface* s = self(source);
    if (d->locks || s->locks) return DDERR_SURFACELOST;
    if (d->clipper) return DDERR_INVALIDPARAMS;  // fast copies take no clipper
    if ((s->format.zBits != 0) != (d->format.zBits != 0) || s->format.zBits != d->format.zBits)
        return DDERR_INVALIDPARAMS;
    const RECT sr = src ? *src : RECT{0, 0, s->width, s->height};
    if (sr.left < 0 || sr.top < 0 || sr.right > s->width || sr.bottom > s->height ||
        sr.right < sr.left || sr.bottom < sr.top)
        return DDERR_INVALIDPARAMS;
    surfaceSync(s);
    surfaceSync(d);
    surfaceWritten(d);
    int32_t w = sr.right - sr.left, h = sr.bottom - sr.top;
    // x and y are unsigned, so a caller's -1 arrives as 4294967295. Adding in 64 bits keeps that
    // from wrapping round, and the copy is refused. Likewise x = 600 with w = 50 on a 640-wide
    // surface gives 650 and fails.
    if (static_cast<int64_t>(x) + w > d->width || static_cast<int64_t>(y) + h > d->height)
        return DDERR_INVALIDPARAMS;
    int32_t sx = sr.left, sy = sr.top, dx = static_cast<int32_t>(x), dy = static_cast<int32_t>(y);
    // Asking for the key on a source that has none set gives a plain copy, not an error.
    const bool useKey = (flags & DDBLTFAST_SRCCOLORKEY) && s->colorKeySet;
    // Both rectangles are known to fit by now, so clipCopy only turns away empty ones here.
    if (clipCopy(s, d, sx, sy, dx, dy, w, h)) copyPixels(s, sx, sy, d, dx, dy, w, h, useKey);
    return DD_OK;
}

HRESULT sLock(IDirectDrawSurface* p, RECT* rect, DDSURFACEDESC* out, DWORD, HANDLE) {
    Surface* s = self(p);
    // Only the whole surface can be locked; passing a rectangle is an error.
    if (!out || out->dwSize != sizeof(DDSURFACEDESC) || rect) return DDERR_INVALIDPARAMS;
    // One lock at a time: the count is only ever 0 or 1, and a second lock fails until sUnlock.
    if (s->locks) return DDERR_SURFACELOST;
    surfaceSync(s);
    surfaceWritten(s);
    HRESULT hr = sGetSurfaceDesc(p, out);
    if (hr != DD_OK) return hr;
    // Must follow sGetSurfaceDesc, which clears the structure. The pixel vector is not resized
    // after creation, so the pointer holds for as long as the surface lives.
    out->dwFlags |= DDSD_LPSURFACE;
    out->lpSurface = s->bits.data();
    ++s->locks;
    return DD_OK;
}

HRESULT sUnlock(IDirectDrawSurface* p, void*) {
    Surface* s = self(p);
    if (!s->locks) return DDERR_INVALIDPARAMS;
    --s->locks;
    return DD_OK;
}

constexpr IDirectDrawSurfaceVtbl kSurfaceMethods = {
    sQueryInterface, sAddRef, sRelease, sGetSurfaceDesc, sSetClipper, sAddAttachedSurface,
    sBlt,            sBltFast, sLock,   sUnlock,
};

HRESULT s2QueryInterface(IDirectDrawSurface2* p, REFIID iid, void** out) {
    return sQueryInterface(&fromSurface2(p)->iface, iid, out);
}
ULONG s2AddRef(IDirectDrawSurface2* p) {
    return surfaceAddRef(fromSurface2(p));
}
ULONG s2Release(IDirectDrawSurface2* p) {
    return surfaceRelease(fromSurface2(p));
}
HRESULT s2SetColorKey(IDirectDrawSurface2* p, DWORD flags, DDCOLORKEY* key) {
    Surface* s = fromSurface2(p);
    // Only the source key for copies is kept. A null key clears it, and colorKeySet, not the
    // stored value, tells whether one is in force.
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
    s->colorKeySet = key != nullptr;
    s->colorKey = key ? *key : DDCOLORKEY{};
    return DD_OK;
}

constexpr IDirectDrawSurface2Vtbl kSurface2Methods = {s2QueryInterface, s2AddRef, s2Release,
                                                      s2SetColorKey};

HRESULT tQueryInterface(IDirect3DTexture* p, REFIID iid, void** out) {
    return sQueryInterface(&fromTexture(p)->iface, iid, out);
}
ULONG tAddRef(IDirect3DTexture* p) {
    return surfaceAddRef(fromTexture(p));
}
ULONG tRelease(IDirect3DTexture* p) {
    return surfaceRelease(fromTexture(p));
}
HRESULT tGetHandle(IDirect3DTexture* p, IDirect3DDevice* device, D3DTEXTUREHANDLE* out) {
    if (!device || !out) return DDERR_INVALIDPARAMS;
    Surface* s = fromTexture(p);
    // The handle is made on first request and stays the same afterwards, whichever device is
    // passed; the device is only checked for null.
    if (!s->handle) {
        s->handle = gNextTexture++;
        gTextures[s->handle] = s;
    }
    *out = s->handle;
    return D3D_OK;
}

constexpr IDirect3DTextureVtbl kTextureMethods = {tQueryInterface, tAddRef, tRelease, tGetHandle};

HRESULT cQueryInterface(IDirectDrawClipper*, REFIID, void** out) {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
}
ULONG cAddRef(IDirectDrawClipper* p) {
    return ++from<Clipper>(p)->refs;
}
ULONG cRelease(IDirectDrawClipper* p) {
    Clipper* c = from<Clipper>(p);
    ULONG left = --c->refs;
    if (!left) {
        delete c;
        countObject(-1);
    }
    return left;
}
HRESULT cSetHWnd(IDirectDrawClipper* p, DWORD, HWND window) {
    // Stores the bare handle and checks nothing; presentToWindow tests it at each use.
    from<Clipper>(p)->window = window;
    return DD_OK;
}

constexpr IDirectDrawClipperVtbl kClipperMethods = {cQueryInterface, cAddRef, cRelease, cSetHWnd};

}  // namespace

Format screenFormat() {
    const DDrawSettings* st = ddrawSettings();
    Format f;
    f.bits = st->screenBits;
    switch (st->screenBits) {
        case 8:
            f.flags = DDPF_RGB | DDPF_PALETTEINDEXED8;
            f.red = f.green = f.blue = 0;
            break;
        case 16:
            // Two 16-bit layouts exist: a green mask of 0x3E0 means five bits per channel,
            // anything else gives green six bits and moves red up by one.
            if (st->screenGreenMask == 0x3E0) {
                f.red = 0x7C00, f.green = 0x3E0, f.blue = 0x1F;
            } else {
                f.red = 0xF800, f.green = 0x7E0, f.blue = 0x1F;
            }
            break;
        default:
            f.red = 0xFF0000, f.green = 0xFF00, f.blue = 0xFF;
            break;
    }
    return f;
}

Format formatFromDesc(const DDPIXELFORMAT& pf) {
    Format f;
    f.bits = static_cast<int32_t>(pf.dwRGBBitCount);
    f.flags = pf.dwFlags;
    f.red = pf.dwRBitMask;
    f.green = pf.dwGBitMask;
    f.blue = pf.dwBBitMask;
    // The alpha mask counts only when the flags announce it. A zero here makes pixelRead report
    // 255 and pixelWrite leave alpha out.
    f.alpha = (pf.dwFlags & DDPF_ALPHAPIXELS) ? pf.dwRGBAlphaBitMask : 0;
    return f;
}

void formatToDesc(const Format& f, DDPIXELFORMAT* out) {
    std::memset(out, 0, sizeof *out);
    out->dwSize = sizeof(DDPIXELFORMAT);
    // A depth format is described by its bit count alone, with flags and masks left at zero.
    if (f.zBits) {
        out->dwRGBBitCount = static_cast<DWORD>(f.zBits);
        return;
    }
    out->dwFlags = f.flags | (f.alpha ? DDPF_ALPHAPIXELS : 0);
    out->dwRGBBitCount = static_cast<DWORD>(f.bits);
    out->dwRBitMask = f.red;
    out->dwGBitMask = f.green;
    out->dwBBitMask = f.blue;
    out->dwRGBAlphaBitMask = f.alpha;
}

void pixelRead(const Surface* s, int32_t x, int32_t y, uint8_t rgba[4]) {
    const Format& f = s->format;
    const int32_t n = bytesPerPixel(f);
    const uint32_t v = loadWord(&s->bits[static_cast<size_t>(y) * s->pitch + x * n], n);
    // No palette is consulted: the index itself is returned as a grey level.
    if (f.flags & DDPF_PALETTEINDEXED8) {
        rgba[0] = rgba[1] = rgba[2] = static_cast<uint8_t>(v);
        rgba[3] = 255;
        return;
    }
    rgba[0] = expand((v & f.red) >> shiftOf(f.red), widthOf(f.red));
    rgba[1] = expand((v & f.green) >> shiftOf(f.green), widthOf(f.green));
    rgba[2] = expand((v & f.blue) >> shiftOf(f.blue), widthOf(f.blue));
    rgba[3] = f.alpha ? expand((v & f.alpha) >> shiftOf(f.alpha), widthOf(f.alpha)) : 255;
}

void pixelWrite(Surface* s, int32_t x, int32_t y, const uint8_t rgba[4]) {
    const Format& f = s->format;
    const int32_t n = bytesPerPixel(f);
    uint32_t v;
    if (f.flags & DDPF_PALETTEINDEXED8) {
        // The weights add up to 100, so a grey of value v gives v back. An index read by pixelRead
        // therefore returns unchanged when written to another 8-bit surface.
        v = (rgba[0] * 30u + rgba[1] * 59u + rgba[2] * 11u) / 100u;
    } else {
        v = (reduce(rgba[0], widthOf(f.red)) << shiftOf(f.red)) |
            (reduce(rgba[1], widthOf(f.green)) << shiftOf(f.green)) |
            (reduce(rgba[2], widthOf(f.blue)) << shiftOf(f.blue)) |
            (f.alpha ? reduce(rgba[3], widthOf(f.alpha)) << shiftOf(f.alpha) : 0u);
    }
    // The whole pixel is replaced, so bits outside the format's masks become zero.
    storeWord(&s->bits[static_cast<size_t>(y) * s->pitch + x * n], n, v);
}

Surface* surfaceByHandle(D3DTEXTUREHANDLE h) {
    auto it = gTextures.find(h);
    return it == gTextures.end() ? nullptr : it->second;
}

HRESULT surfaceCreate(DirectDraw* dd, const DDSURFACEDESC* desc, Surface** out) {
    DDrawSettings* st = ddrawSettings();
    if (st->failEverySurface) return DDERR_OUTOFMEMORY;
    // A countdown for a single forced failure. Starting at 2, two calls pass and the third fails;
    // the value then becomes -1, which switches it off. Calls that fail the checks further down
    // use up a count too.
    if (st->failSurfaceAfter == 0) {
        st->failSurfaceAfter = -1;
        return DDERR_OUTOFMEMORY;
    }
    if (st->failSurfaceAfter > 0) --st->failSurfaceAfter;
    if (!(desc->dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
    const DWORD caps = desc->ddsCaps.dwCaps;
    // The screen's format and size are the starting point. The primary keeps both; other surfaces
    // must bring their own size, and keep the format if they name none.
    Format f = screenFormat();
    int32_t w = st->screenWidth > 0 ? st->screenWidth : GetSystemMetrics(SM_CXSCREEN);
    int32_t h = st->screenHeight > 0 ? st->screenHeight : GetSystemMetrics(SM_CYSCREEN);
    if (!(caps & DDSCAPS_PRIMARYSURFACE)) {
        if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT))
            return DDERR_INVALIDPARAMS;
        w = static_cast<int32_t>(desc->dwWidth);
        h = static_cast<int32_t>(desc->dwHeight);
        if (caps & DDSCAPS_ZBUFFER) {
            const DWORD z = (desc->dwFlags & DDSD_ZBUFFERBITDEPTH) ? desc->dwZBufferBitDepth : 16;
            // 24 and 32 bits of depth both end up in 4-byte pixels, and 16 bits in 2-byte ones.
            if (z != 16 && z != 24 && z != 32) return DDERR_INVALIDPARAMS;
            f = Format{};
            f.flags = 0;
            f.red = f.green = f.blue = 0;
            f.zBits = static_cast<int32_t>(z);
            f.bits = z > 16 ? 32 : 16;
        } else if (desc->dwFlags & DDSD_PIXELFORMAT) {
            f = formatFromDesc(desc->ddpfPixelFormat);
            if (f.bits != 16 && f.bits != 24 && f.bits != 32) return DDERR_INVALIDPARAMS;
        }
    }
    // A size above the signed range turns negative in the casts above and is caught here. The
    // upper limit also keeps row times height within 32 bits: 8192 x 4 x 8192 is 268435456.
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return DDERR_INVALIDPARAMS;
    const LONG row = static_cast<LONG>(w * bytesPerPixel(f));
    // For 100 pixels of 16 bits the row is 200 bytes, rounded up to 208, and the pitch is 224.
    const LONG pitch = (row + 15) / 16 * 16 + 16;
    const size_t bytes = static_cast<size_t>(pitch) * h;
    DWORD video = 0;
    if ((caps & DDSCAPS_VIDEOMEMORY) && !(caps & DDSCAPS_PRIMARYSURFACE)) {
        // Video memory is charged by packed rows, without the pitch padding. The amount is only
        // checked here and taken off once the surface exists, so a failed allocation costs
        // nothing. The primary is not charged.
        video = static_cast<DWORD>(static_cast<size_t>(row) * h);
        if (video > dd->videoFree) return DDERR_OUTOFVIDEOMEMORY;
    }
    auto* s = new (std::nothrow) Surface{};
    if (!s) return DDERR_OUTOFMEMORY;
    s->bits.resize(bytes, 0);
    s->iface.lpVtbl = &kSurfaceMethods;
    s->iface2.lpVtbl = &kSurface2Methods;
    s->texture.lpVtbl = &kTextureMethods;
    s->refs = 1;
    s->owner = dd;
    // Each surface keeps its DirectDraw object alive, since releasing the surface has to write to
    // that object's free count.
    ++dd->refs;
    s->caps = caps;
    s->width = w;
    s->height = h;
    s->pitch = pitch;
    s->format = f;
    s->videoBytes = video;
    dd->videoFree -= video;
    if (f.zBits) {
        // Only the pixels are set; the spare bytes at the end of each row stay zero.
        for (int32_t y = 0; y < h; ++y)  // the far value
            std::memset(&s->bits[static_cast<size_t>(y) * pitch], 0xFF, static_cast<size_t>(row));
    }
    ++ddrawCounters()->surfaces;
    countObject(1);
    *out = s;
    return DD_OK;
}

HRESULT clipperCreate(Clipper** out) {
    auto* c = new (std::nothrow) Clipper{};
    if (!c) return DDERR_OUTOFMEMORY;
    c->iface.lpVtbl = &kClipperMethods;
    c->refs = 1;
    countObject(1);
    *out = c;
    return DD_OK;
}

ULONG surfaceAddRef(Surface* s) {
    return ++s->refs;
}

// The last release takes the surface out of the handle table and calls textureForget while it
// still exists, then drops its references to the clipper and the depth buffer. A depth buffer held
// elsewhere lives on.
ULONG surfaceRelease(Surface* s) {
    ULONG left = --s->refs;
    if (left) return left;
    if (s->handle) gTextures.erase(s->handle);
    textureForget(s);
    if (s->clipper) s->clipper->iface.lpVtbl->Release(&s->clipper->iface);
    if (s->zBuffer) surfaceRelease(s->zBuffer);
    // The owner is copied out because the surface is gone by the time it is released. Its release
    // comes last: it may drop the final reference, and videoFree must be updated before that.
    DirectDraw* dd = s->owner;
    dd->videoFree += s->videoBytes;
    delete s;
    --ddrawCounters()->surfaces;
    countObject(-1);
    dd->iface.lpVtbl->Release(&dd->iface);
    return 0;
}

}  // namespace ddraw
