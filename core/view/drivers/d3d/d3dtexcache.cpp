// The D3D driver's texture cache: one texture surface per image file and
// frame value, at the view's texture resolution, shared by the materials
// that name the file; every hit is touched, so an evicted texture comes back
// into video memory before it is drawn.
#include "core/view/drivers/d3d/d3dtexcache.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/base/io/fsutil.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/material/texfind.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/view/drivers/d3d/d3dbatch.h"
#include "core/view/drivers/d3d/d3ddraw.h"
#include "core/view/drivers/d3d/d3dtexture.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/drivers/hardware/record.h"
#include "core/view/drivers/hardware/texload.h"


namespace {

// The resolution code the last scratch texture of any D3D view was made
// with.
int32_t gScratchCode = 0;
}  // namespace

uint32_t d3dTextureSlot(const DriverInstance* d) {
    return drvTextureSlot(d3dOf(d)->viewIndex);
}

namespace {
// A cache entry for the surface, at the front: 0, or -2 out of memory.
int32_t enter(D3DDriver* t, uint32_t handle, IDirectDrawSurface* surface, const char* key, float frame,
              int32_t s) {
    auto* e = static_cast<D3DTextureEntry*>(memAlloc(sizeof(D3DTextureEntry)));
    const size_t n = std::strlen(key) + 1;
    char* copy = e ? static_cast<char*>(memAlloc(n)) : nullptr;
    if (!copy) {
        memFree(e);
        return -2;
    }
    std::memcpy(copy, key, n);
    *e = D3DTextureEntry{t->textureCache, handle, surface, copy, frame, 0, 0, s, s,
                         uint32_t(d3dBatch.batchNumber)};
    t->textureCache = e;
    return 0;
}

// Makes the texture surface, puts it on the material, fills it from the
// file and enters it in the cache.
int32_t loadInto(DriverInstance* d, MaterialNode* m, const char* file, const char* options,
                 const char* key, float frame) {
    D3DDriver* t = d3dOf(d);
    const int32_t s = drvTextureSide(t->resolutionInUse);
    if (s == 0) return -1;
    IDirectDrawSurface* surface = nullptr;
    const uint32_t handle = d3dCreateTextureSurface(d, t->viewIndex, uint16_t(s), uint16_t(s), &surface, 0);
    m->viewTextures[d3dTextureSlot(d)] = handle;
    if (!surface) return -2;
    auto* pixels = static_cast<uint8_t*>(memAlloc(size_t(s) * s * 4));
    int32_t rc = pixels ? drvLoadImagePixels(file, options, s, s, 0, pixels) : -2;
    if (rc == 0) {
        d3dCopyPixelsToSurface(0, uint16_t(s), uint16_t(s), surface, pixels);
        rc = enter(t, handle, surface, key, frame, s);
        if (rc == 0) surface = nullptr;  // the entry holds it
    }
    memFree(pixels);
    // A texture made but not entered goes once the frame has been shown.
    if (surface) {
        d3dDeferRelease(handle, surface);
        m->viewTextures[d3dTextureSlot(d)] = 0;
    }
    return rc;
}


}  // namespace

int32_t d3dLookupTexture(MaterialNode* m, DriverInstance* d) {
    D3DDriver* t = d3dOf(d);
    float frame = 0;
    const char* name = drvMaterialImageFile(m, &frame);
    if (!name) {
        m->viewTextures[d3dTextureSlot(d)] = 0;
        return -1;
    }
    for (D3DTextureEntry* e = t->textureCache; e; e = e->next) {
        if (std::strcmp(e->fileName, name) != 0 || std::fabs(e->frame - frame) >= 1e-5f) continue;
        if (d3dTouchTexture(d, e, uint32_t(d3dBatch.batchNumber)) == 0) {
            m->viewTextures[d3dTextureSlot(d)] = e->texture;
            return 0;
        }
        break;  // cannot be brought back: made again
    }
    char key[kFsPathMax + 16];
    std::snprintf(key, sizeof key, "%s", name);
    char file[kFsPathMax + 16], options[24];
    if (drvTextureFrameFile(key, frame, file, options)) return loadInto(d, m, file, options, key, frame);
    return loadInto(d, m, key, nullptr, key, frame);
}

int32_t d3dLoadObjectTextures(Polyhedron* p, DriverInstance* d) {
    return drvLoadObjectTextures(p, d, d3dLookupTexture);
}

int32_t d3dLoadSceneTextures(DriverInstance* d) {
    return drvLoadTreeTextures(sceneGetCurrent(), d, d3dLookupTexture);
}

void d3dClearSceneTextureSlots(DriverInstance* d) {
    drvClearTextureSlots(sceneGetCurrent(), d3dTextureSlot(d));
}

int32_t d3dFlushTextures(DriverInstance* d) {
    D3DDriver* t = d3dOf(d);
    d3dFreeTextureCache(d);
    d3dReleaseInterface(t->rectSurface);
    t->rectSurface = nullptr;
    t->rectTexture = 0;
    memFree(t->pixelCache);
    memFree(t->pixelCacheName);
    t->pixelCache = nullptr;
    t->pixelCacheName = nullptr;
    (void)d3dLoadSceneTextures(d);
    return 0;
}

void* d3dNewTexture(DriverInstance* d, uint16_t* logWidth, uint16_t* logHeight, uint32_t* handleOut,
                    void** surfaceOut) {
    D3DDriver* t = d3dOf(d);
    // The scratch texture of another resolution than the last one made goes
    // once the frame being built has been shown.
    if (t->rectSurface && t->resolutionInUse != gScratchCode) {
        d3dDeferRelease(t->rectTexture, t->rectSurface);
        t->rectSurface = nullptr;
        t->rectTexture = 0;
    }
    const int32_t s = drvTextureSide(t->resolutionInUse);
    if (s == 0) return nullptr;
    const auto lg = uint16_t(std::countr_zero(uint32_t(s)));
    *logWidth = *logHeight = lg;
    if (!t->rectSurface) {
        t->rectTexture = d3dCreateTextureSurface(d, t->viewIndex, uint16_t(s), uint16_t(s), &t->rectSurface, 0);
        d3dSetBlackColorKey(t->rectSurface);
    }
    if (handleOut) *handleOut = t->rectTexture;
    if (surfaceOut) *surfaceOut = t->rectSurface;
    gScratchCode = t->resolutionInUse;
    return t->rectSurface ? t->textureBuffer : nullptr;
}

void* d3dMaterialTexture(DriverInstance* d, void* material, uint16_t* logWidth, uint16_t* logHeight) {
    D3DDriver* t = d3dOf(d);
    const char* name = drvMaterialImageFile(static_cast<MaterialNode*>(material), nullptr);
    const int32_t s = drvTextureSide(t->resolutionInUse);
    if (!name || s == 0) return nullptr;
    *logWidth = *logHeight = uint16_t(std::countr_zero(uint32_t(s)));
    if (t->pixelCacheName && std::strcmp(t->pixelCacheName, name) == 0) return t->pixelCache;
    char key[kFsPathMax + 16];
    std::snprintf(key, sizeof key, "%s", name);
    return drvLoadMaterialPixels(&t->pixelCache, &t->pixelCacheName, key, s) ? t->pixelCache : nullptr;
}

int32_t d3dLoadTexture(DriverInstance* d, uint8_t logWidth, uint8_t logHeight) {
    D3DDriver* t = d3dOf(d);
    const int32_t s = drvTextureSide(t->resolutionInUse);
    // Never more texels than the scratch buffer and surface hold.
    if (!t->rectSurface || (1 << logWidth) > s || (1 << logHeight) > s) return -1;
    d3dCopyPixelsToSurface(0, uint16_t(1 << logWidth), uint16_t(1 << logHeight), t->rectSurface,
                           t->textureBuffer);
    return 0;
}

void d3dTextureMode(DriverInstance*, int32_t) {}

int32_t d3dTextureSide(const DriverInstance* d) {
    return drvTextureSide(d3dOf(d)->resolutionInUse);
}

int32_t d3dCacheTexture(DriverInstance* d, MaterialNode* m, uint32_t handle, IDirectDrawSurface* surface,
                        const char* file, float frame, int32_t s) {
    if (enter(d3dOf(d), handle, surface, file, frame, s) == 0) return 0;
    d3dDeferRelease(handle, surface);
    m->viewTextures[d3dTextureSlot(d)] = 0;
    return -2;
}

int32_t d3dReloadTextureFromFile(MaterialNode* m, DriverInstance* d, const char* file) {
    const uint32_t handle = m ? m->viewTextures[d3dTextureSlot(d)] : 0;
    if (!handle) return -2;
    D3DTextureEntry* e = d3dOf(d)->textureCache;
    while (e && (e->evicted || e->texture != handle)) e = e->next;
    if (!e || !e->surface || e->width <= 0 || e->height <= 0) return -2;
    auto* pixels = static_cast<uint8_t*>(memAlloc(size_t(e->width) * e->height * 4));
    if (!pixels) return -1;
    const int32_t rc = drvLoadImagePixels(file, nullptr, e->width, e->height, 0, pixels) == 0 ? 0 : -1;
    if (rc == 0) d3dCopyPixelsToSurface(0, uint16_t(e->width), uint16_t(e->height), e->surface, pixels);
    memFree(pixels);
    return rc;
}
