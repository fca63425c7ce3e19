// Texture surfaces and eviction. Holds: a texture used in the current
// frame (its stamp is the frame's) is never evicted, so the frame being
// built keeps valid handles; an evicted entry keeps its pixels in a
// system-memory copy and has handle 0 until a cache hit brings it back.
// Texel copies write and read each surface by its own pixel format and
// pitch, within its own size, whatever size the caller names.
#include "core/view/drivers/d3d/d3dtexture.h"

#include <algorithm>
#include <cstring>

#include "core/view/drivers/d3d/d3dbatch.h"
#include "core/view/drivers/d3d/d3dcontext.h"
#include "core/view/drivers/d3d/d3dprobe.h"

// Failure bits. The texture creation below adds kD3dFailedNow when a video surface cannot be made
// even after eviction; a failed system-memory copy or a missing device sets nothing here.
uint32_t d3dFailureFlags = 0;

namespace {

// A limit of 0 or less counts as unknown and lets the width through. With a limit of 256, a width
// of 512 becomes 256 and 128 stays 128.
uint16_t lowerWidth(uint16_t w) {
    const int32_t m = d3dGlobals.maxTextureWidth;
    return m > 0 && w > m ? static_cast<uint16_t>(m) : w;
}

uint16_t lowerHeight(uint16_t h) {
    const int32_t m = d3dGlobals.maxTextureHeight;
    return m > 0 && h > m ? static_cast<uint16_t>(m) : h;
}

D3DDriver* d3d(DriverInstance* d) {
    return reinterpret_cast<D3DDriver*>(d);
}

// A locked surface: its pixels, pitch, size and 16-bit layout.
struct Locked {
    IDirectDrawSurface* surface = nullptr;
    DDSURFACEDESC desc{};
    bool ok = false;
    // A null surface or a refused lock leaves ok false, and desc then describes nothing, so
    // callers test ok before any other member. DirectDraw needs dwSize set before the call. Pass
    // the struct by reference: the destructor of a copy would unlock the surface again.
    explicit Locked(IDirectDrawSurface* s) : surface(s) {
        desc.dwSize = sizeof desc;
        ok = s && s->lpVtbl->Lock(s, nullptr, &desc, 0, nullptr) == DD_OK;
    }
    ~Locked() {
        if (ok) (void)surface->lpVtbl->Unlock(surface, nullptr);
    }
    // The pitch is in bytes and may exceed the width times the pixel size, so rows are found by it
    // and not by the width.
    uint8_t* row(int32_t y) const { return static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch; }
    int32_t bits() const { return static_cast<int32_t>(desc.ddpfPixelFormat.dwRGBBitCount); }
    // 10 for 5-5-5, 11 for 5-6-5.
    int32_t redShift() const { return desc.ddpfPixelFormat.dwGBitMask == 0x7E0 ? 11 : 10; }
};

// Truncates, so only 255 reaches max: 128 on a scale of 31 is 15.56 and gives 15. With that scale,
// values up to 8 give 0.
int32_t scale(uint8_t v, int32_t max) {
    return static_cast<int32_t>(static_cast<double>(v) / 255.0 * max);
}

// The way back from scale, with the loss kept: 15 of 31 gives 123, where 128 went in, while 0 and
// 31 return exactly to 0 and 255.
uint8_t expand(uint32_t v, int32_t max) {
    return static_cast<uint8_t>(static_cast<double>(v) / max * 255.0);
}

// The pixel at x of a row as red, green, blue, alpha (alpha 0 where the
// layout has none, 8 for a set bit 15 of a 5-5-5 texture).
void readPixel(const Locked& l, const uint8_t* row, int32_t x, int32_t packed, uint8_t out[4]) {
    switch (l.bits()) {
        case 16: {
            uint16_t p;
            std::memcpy(&p, row + 2 * x, 2);
            const int32_t shift = l.redShift();
            const uint32_t g = shift == 11 ? (p >> 5) & 0x3F : (p >> 5) & 0x1F;
            out[0] = expand((p >> shift) & 0x1F, 31);
            out[1] = expand(g, shift == 11 ? 63 : 31);
            out[2] = expand(p & 0x1F, 31);
            out[3] = (shift == 10 && packed == 0 && (p & 0x8000)) ? 8 : 0;
            break;
        }
        case 24:
            // Memory holds blue, green, red in that order, so the bytes are swapped round for the
            // caller.
            out[0] = row[3 * x + 2];
            out[1] = row[3 * x + 1];
            out[2] = row[3 * x];
            out[3] = 0;
            break;
        case 32:
            out[0] = row[4 * x + 2];
            out[1] = row[4 * x + 1];
            out[2] = row[4 * x];
            out[3] = packed == 0 ? row[4 * x + 3] : 0;
            break;
        default:
            std::memset(out, 0, 4);
            break;
    }
}

}  // namespace

uint32_t d3dCreateTextureSurface(DriverInstance* driver, int32_t viewId, uint16_t width,
                                 uint16_t height, IDirectDrawSurface** surfaceOut,
                                 int32_t systemMemory) {
    D3DGlobals& g = d3dGlobals;
    *surfaceOut = nullptr;
    width = lowerWidth(width);
    height = lowerHeight(height);
    if (!g.ddraw) return 0;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if ((g.screenDepth == 16 || g.screenDepth == 24) && g.textureFormatChosen) {
        // Copying the chosen format replaces the whole descriptor, caps included. The size and
        // flags are therefore set again, so that just the caps, dimensions and pixel format count.
        desc = g.textureFormat;
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    } else {
        desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
        desc.ddsCaps.dwCaps =
            DDSCAPS_TEXTURE | (g.hardware ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    }
    // Moves just the memory type. The pixel format stays that of the video texture, because
    // BltFast between the two does not convert.
    if (systemMemory)
        desc.ddsCaps.dwCaps = (desc.ddsCaps.dwCaps & ~DDSCAPS_VIDEOMEMORY) | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = width;
    desc.dwHeight = height;
    IDirectDrawSurface* s = nullptr;
    // At most two tries: a failed first one evicts about as many texels as the new surface needs,
    // then creation runs once more.
    for (int32_t attempt = 0;; ++attempt) {
        if (g.ddraw->lpVtbl->CreateSurface(g.ddraw, &desc, &s, nullptr) == DD_OK) break;
        s = nullptr;
        // Eviction itself asks for system-memory surfaces, so returning here keeps a failed copy
        // from starting another eviction inside the first.
        if (systemMemory) return 0;
        if (attempt == 1 ||
            d3dEvictTextures(driver, int32_t(width) * height, static_cast<uint32_t>(d3dBatch.batchNumber)) != 0) {
            d3dFailureFlags |= kD3dFailedNow;
            return 0;
        }
    }
    if (systemMemory) {
        *surfaceOut = s;
        return 0;
    }
    // View ids count from 1, so id 1 uses d3dViewContexts[0]. An id out of range gives no device,
    // and the new surface is released again below.
    IDirect3DTexture* tex = nullptr;
    D3DTEXTUREHANDLE handle = 0;
    IDirect3DDevice* device =
        viewId >= 1 && viewId <= kD3dContextCount ? d3dViewContexts[viewId - 1].device : nullptr;
    const bool ok = device &&
                    s->lpVtbl->QueryInterface(s, IID_IDirect3DTexture, reinterpret_cast<void**>(&tex)) == DD_OK &&
                    tex->lpVtbl->GetHandle(tex, device, &handle) == D3D_OK;
    // The texture interface was needed just to get the handle. The surface reference given to the
    // caller keeps the object behind the handle alive.
    if (tex) tex->lpVtbl->Release(tex);
    if (!ok) {
        s->lpVtbl->Release(s);
        return 0;
    }
    *surfaceOut = s;
    return handle;
}

void d3dCreateOffscreenSurface(uint16_t width, uint16_t height, IDirectDrawSurface** surfaceOut,
                               int32_t inVideoMemory) {
    *surfaceOut = nullptr;
    IDirectDraw* dd = d3dGlobals.ddraw;
    if (!dd) return;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = lowerWidth(width);
    desc.dwHeight = lowerHeight(height);
    desc.ddsCaps.dwCaps =
        DDSCAPS_OFFSCREENPLAIN | (inVideoMemory ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
    if (dd->lpVtbl->CreateSurface(dd, &desc, surfaceOut, nullptr) == DD_OK) return;
    // Video memory may be full or refused, so system memory is tried before giving up. The caller
    // learns of failure only from a null surface.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if (dd->lpVtbl->CreateSurface(dd, &desc, surfaceOut, nullptr) != DD_OK) *surfaceOut = nullptr;
}

void d3dCopyPixelsToSurface(int32_t packed, uint16_t width, uint16_t height,
                            IDirectDrawSurface* surface, const uint8_t* pixels) {
    if (!surface || !pixels) return;
    Locked l(surface);
    if (!l.ok) return;
    const int32_t w = std::min<int32_t>({lowerWidth(width), static_cast<int32_t>(l.desc.dwWidth)});
    const int32_t h = std::min<int32_t>({lowerHeight(height), static_cast<int32_t>(l.desc.dwHeight)});
    const int32_t bits = l.bits();
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = l.row(y);
        for (int32_t x = 0; x < w; ++x) {
            // The source row length is the caller's width, not the clamped w. If 512 is cut to
            // 256, row 1 still starts at byte 2048; the image is cropped, not shrunk.
            const uint8_t* s = pixels + 4 * (static_cast<size_t>(y) * width + x);
            switch (bits) {
                case 16: {
                    const int32_t shift = l.redShift();
                    const int32_t r5 = scale(s[0], 31), b5 = scale(s[2], 31);
                    const int32_t green = scale(s[1], shift == 11 ? 63 : 31);
                    const int32_t a5 = scale(s[3], 31);
                    // In 5-6-5, red 255, green 128 and blue 0 become 31, 31 and 0, packed as
                    // 0xFBE0.
                    auto p = static_cast<uint16_t>(r5 << shift | green << 5 | b5);
                    // The single alpha bit is set for alpha 9 and up, as smaller values scale to
                    // 0. Packed pixels never carry it.
                    if (packed == 0 && shift == 10 && a5 > 0) p |= 0x8000;
                    std::memcpy(row + 2 * x, &p, 2);
                    break;
                }
                case 24:
                    row[3 * x] = s[2];
                    row[3 * x + 1] = s[1];
                    row[3 * x + 2] = s[0];
                    break;
                case 32:
                    row[4 * x] = s[2];
                    row[4 * x + 1] = s[1];
                    row[4 * x + 2] = s[0];
                    row[4 * x + 3] = s[3];
                    break;
                default:
                    // An unhandled depth stops at the first pixel with nothing written; the
                    // destructor still unlocks.
                    return;
            }
        }
    }
}

// Reads the top row only. The buffer needs 4 bytes for each pixel asked for; entries past the
// surface's width, or all of them when the lock fails, keep their old contents.
void d3dReadSurfaceRowRGBA(int32_t packed, uint16_t width, IDirectDrawSurface* surface, uint8_t* out,
                           int32_t) {
    Locked l(surface);
    if (!l.ok) return;
    const int32_t w = std::min<int32_t>(lowerWidth(width), static_cast<int32_t>(l.desc.dwWidth));
    for (int32_t x = 0; x < w; ++x) readPixel(l, l.row(0), x, packed, out + 4 * x);
}

void d3dReadSurfaceRowRGB(int32_t packed, uint16_t width, IDirectDrawSurface* surface, uint8_t* out,
                          int32_t) {
    Locked l(surface);
    if (!l.ok) return;
    const int32_t w = std::min<int32_t>(lowerWidth(width), static_cast<int32_t>(l.desc.dwWidth));
    for (int32_t x = 0; x < w; ++x) {
        uint8_t px[4];
        readPixel(l, l.row(0), x, packed, px);
        // Stored blue first, the reverse of the order readPixel delivers.
        out[3 * x] = px[2];
        out[3 * x + 1] = px[1];
        out[3 * x + 2] = px[0];
    }
}

void d3dReleaseInterface(IDirectDrawSurface* surface) {
    if (surface) surface->lpVtbl->Release(surface);
}

// Takes over the caller's reference, so the caller must drop its pointer. Meant for surfaces whose
// handle the frame being built may still use; d3dReleaseInterface lets go at once.
void d3dDeferRelease(uint32_t, IDirectDrawSurface* surface) {
    if (surface) d3dBatchQueueRelease(surface);
}

void d3dSetBlackColorKey(IDirectDrawSurface* surface) {
    if (d3dGlobals.hardware || !surface) return;
    IDirectDrawSurface2* s2 = nullptr;
    if (surface->lpVtbl->QueryInterface(surface, IID_IDirectDrawSurface2, reinterpret_cast<void**>(&s2)) != DD_OK)
        return;
    // Low and high ends are both 0, so only pixels of value 0 match the key.
    DDCOLORKEY black = {0, 0};
    (void)s2->lpVtbl->SetColorKey(s2, DDCKEY_SRCBLT, &black);
    s2->lpVtbl->Release(s2);
}

// On 0 the entry's handle is valid, but it may differ from the one a material holds, so
// d3dLookupTexture stores it again after each hit. The use is counted even when the texture cannot
// be brought back.
int32_t d3dTouchTexture(DriverInstance* driver, D3DTextureEntry* e, uint32_t stamp) {
    ++e->useCount;
    if (!e->evicted) {
        e->lastUsedStamp = stamp;
        return 0;
    }
    // Room is made before creation. The result can be ignored, because d3dCreateTextureSurface
    // evicts and retries by itself.
    const int32_t n = e->width * e->height;
    if (n == 0) return -16;
    (void)d3dEvictTextures(driver, n, stamp);
    IDirectDrawSurface* fresh = nullptr;
    const uint32_t handle = d3dCreateTextureSurface(driver, d3d(driver)->viewIndex,
                                                    static_cast<uint16_t>(e->width),
                                                    static_cast<uint16_t>(e->width), &fresh, 0);
    if (!fresh) return -1;
    RECT all = {0, 0, e->width, e->height};
    // Until this copy succeeds the entry stays untouched, so a failure leaves it evicted with its
    // pixels still in system memory.
    if (fresh->lpVtbl->BltFast(fresh, 0, 0, e->surface, &all, DDBLTFAST_NOCOLORKEY) != DD_OK) {
        fresh->lpVtbl->Release(fresh);
        return -1;
    }
    e->surface->lpVtbl->Release(e->surface);
    e->surface = fresh;
    e->texture = handle;
    e->evicted = 0;
    e->lastUsedStamp = stamp;
    return 0;
}

// Evicts until the texels are covered: 0 when done, -1 when no victim is left or a copy fails, -16
// for an empty entry. Textures evicted before a failure stay evicted.
int32_t d3dEvictTextures(DriverInstance* driver, int32_t texels, uint32_t stamp) {
    D3DDriver* d = d3d(driver);
    while (texels > 0) {
        D3DTextureEntry* victim = d3dPickEvictionVictim(&d->textureCache, texels, stamp);
        if (!victim) return -1;
        const int32_t n = victim->width * victim->height;
        if (n == 0) return -16;
        IDirectDrawSurface* copy = nullptr;
        (void)d3dCreateTextureSurface(driver, d->viewIndex, static_cast<uint16_t>(victim->width),
                                      static_cast<uint16_t>(victim->height), &copy, 1);
        if (!copy) return -1;
        RECT all = {0, 0, victim->width, victim->height};
        if (copy->lpVtbl->BltFast(copy, 0, 0, victim->surface, &all, DDBLTFAST_NOCOLORKEY) != DD_OK) {
            copy->lpVtbl->Release(copy);
            return -1;
        }
        // The pixels are already in the copy, so the video surface can go. Setting evicted also
        // keeps the next pick from choosing this entry again.
        victim->surface->lpVtbl->Release(victim->surface);
        victim->surface = copy;
        victim->texture = 0;
        victim->evicted = 1;
        texels -= n;
    }
    return 0;
}

D3DTextureEntry* d3dPickEvictionVictim(D3DTextureEntry** listHead, int32_t texels, uint32_t stamp) {
    enum { kEqual, kLarger, kSmaller };
    D3DTextureEntry* best[3] = {};
    for (D3DTextureEntry* e = *listHead; e; e = e->next) {
        // Entries are stamped with the current batch number when made, so a texture just loaded is
        // protected as well.
        if (e->evicted || e->lastUsedStamp == stamp) continue;
        const int32_t s = e->width * e->height;
        const int group = s == texels ? kEqual : (s > texels ? kLarger : kSmaller);
        // The least used of each size group wins; on a tie the one nearer the list head stays.
        if (!best[group] || e->useCount < best[group]->useCount) best[group] = e;
    }
    // Cost is the area in blocks of 256 texels times the use count: 256x256 used 10 times costs
    // 2560, 128x128 used 4 times costs 256. A group without a candidate gets the highest cost, so
    // it does not beat a real one.
    uint32_t cost[3];
    for (int i = 0; i < 3; ++i)
        cost[i] = best[i] ? static_cast<uint32_t>(best[i]->width * best[i]->height / 256) * best[i]->useCount
                          : 0xFFFFFFFFu;
    if (!best[kEqual] && !best[kLarger] && !best[kSmaller]) return nullptr;
    // An exact fit wins ties. In the example above, with 65536 texels wanted, the smaller texture
    // is cheaper and goes first, and d3dEvictTextures comes back for the remaining 49152.
    if (best[kEqual] && !(cost[kLarger] < cost[kEqual]) && !(cost[kSmaller] < cost[kEqual]))
        return best[kEqual];
    if (best[kSmaller] && cost[kSmaller] < cost[kLarger]) return best[kSmaller];
    // On equal cost the larger texture goes, since it covers the request in one eviction.
    return best[kLarger] ? best[kLarger] : best[kSmaller];
}
