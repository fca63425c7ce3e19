// 3D paint in a ThreeDR view: the colour step with each tile's texels
// loaded straight into a texture of the tile's own size, and the loader
// the stroke undo uses to put a tile's old texels back.
#include <vector>

#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyh.h"
#include "core/special/paint3d.h"
#include "core/view/drivers/hardware/painttiles.h"
#include "core/view/drivers/threedr/threedr.h"
#include "platform/r3d/r3d.h"

namespace {

// The faces the ThreeDR colour steps painted since the last redraw.
std::vector<uint32_t> gTouched;


int32_t newTexture(DriverInstance* d, MaterialNode* m, const char* file, float frame, uint32_t w,
                   uint32_t h) {
    ThreeDRDriver* t = threeDR(d);
    const uint32_t tex = R3dNewTexture(t->renderContext, 0, 32, uint16_t(w), uint16_t(h));
    m->viewTextures[threeDRTextureSlot(d)] = tex;
    return threeDRCacheTexture(d, tex, file, frame);
}

// A fresh texture of the tile's size takes the place of the one the cache
// held for the tile's file.
void upload(DriverInstance* d, MaterialNode* m, const char* file, float frame, uint32_t w, uint32_t h,
            const uint32_t* texels) {
    ThreeDRDriver* t = threeDR(d);
    ThreeDRTextureEntry* e = threeDRFindTexture(d, file, frame);
    if (e && e->texture) R3dFreeTexture(t->renderContext, e->texture);
    const uint32_t tex = R3dNewTexture(t->renderContext, 0, 32, uint16_t(w), uint16_t(h));
    m->viewTextures[threeDRTextureSlot(d)] = tex;
    if (e) {
        e->texture = tex;
    } else if (threeDRCacheTexture(d, tex, file, frame) < 0) {
        R3dFreeTexture(t->renderContext, tex);
        m->viewTextures[threeDRTextureSlot(d)] = 0;
        return;
    }
    (void)R3dLoadTexture(t->renderContext, 0, 32, 0, int32_t(w), int32_t(h), int32_t(4 * w), tex, 0, texels);
}

constexpr DrvPaintTileOps kOps = {newTexture, upload};

}  // namespace

int32_t threeDRPaint3dUpdate(Polyhedron* painted, void* paintData, DriverInstance* driver) {
    if (!painted || nodeGetClassId(painted) != kClassPolyhedron) return 0;
    switch (svGet(kStatePaint3d)) {
        case 2:
            return threeDRBuildPaintTiles(paintData, painted, driver);
        case 4:
            return paint3dBuildTiles(paintData, painted);
        default:
            return 0;
    }
}

int32_t threeDRBuildPaintTiles(void* paintData, Polyhedron* painted, DriverInstance* driver) {
    (void)drvBuildPaintTiles(paintData, painted, driver, kOps, gTouched);
    return 0;
}

int32_t threeDRLoadPaintTexture(DriverInstance* driver, Polyhedron* p, PolyFace* face, const int32_t size[2],
                                const uint8_t* pixels) {
    MaterialNode* m = face ? paint3dFaceMaterial(p, face->material) : nullptr;
    if (!m) return -1;
    const int32_t w = uint16_t(size[0]);
    return R3dLoadTexture(threeDR(driver)->renderContext, 0, 32, 0, w, size[1], 4 * w,
                          m->viewTextures[threeDRTextureSlot(driver)], 0, pixels);
}
