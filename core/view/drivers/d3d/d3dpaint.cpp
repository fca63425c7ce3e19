// 3D paint in a D3D view: the colour step, whose tiles reach their
// textures by reading back the tile file just written, resampled to the
// view's texture resolution; and the loader the stroke undo uses.
#include "core/view/drivers/d3d/d3dpaint.h"

#include <vector>

#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/material/material.h"
#include "core/scene/poly/polyh.h"
#include "core/special/paint3d.h"
#include "core/view/drivers/d3d/d3dtexcache.h"
#include "core/view/drivers/d3d/d3dtexture.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/drivers/hardware/painttiles.h"

namespace {

// The faces the D3D colour steps painted since the last redraw.
std::vector<uint32_t> gTouched;


// A texture of the view's resolution; without video memory the material
// has none in this view and the face is drawn untextured there.
int32_t newTexture(DriverInstance* d, MaterialNode* m, const char* file, float frame, uint32_t, uint32_t) {
    const int32_t s = d3dTextureSide(d);
    m->viewTextures[d3dTextureSlot(d)] = 0;
    if (s == 0) return 0;
    IDirectDrawSurface* surface = nullptr;
    const uint32_t handle =
        d3dCreateTextureSurface(d, d3dOf(d)->viewIndex, uint16_t(s), uint16_t(s), &surface, 0);
    m->viewTextures[d3dTextureSlot(d)] = handle;
    if (!surface) return 0;
    return d3dCacheTexture(d, m, handle, surface, file, frame, s);
}

void upload(DriverInstance* d, MaterialNode* m, const char* file, float, uint32_t, uint32_t, const uint32_t*) {
    if (m->viewTextures[d3dTextureSlot(d)]) (void)d3dReloadTextureFromFile(m, d, file);
}

constexpr DrvPaintTileOps kOps = {newTexture, upload};

}  // namespace

int32_t d3dPaint3dUpdate(Polyhedron* painted, void* paintData, DriverInstance* driver) {
    if (!painted || nodeGetClassId(painted) != kClassPolyhedron) return 0;
    (void)meshRebuildFacesTree(painted);
    (void)polyhUpdateVertexNormals(painted);
    switch (svGet(kStatePaint3d)) {
        case 2:
            return d3dBuildPaintTiles(paintData, painted, driver);
        case 4:
            return paint3dBuildTiles(paintData, painted);
        default:
            return 0;
    }
}

int32_t d3dBuildPaintTiles(void* paintData, Polyhedron* painted, DriverInstance* driver) {
    (void)drvBuildPaintTiles(paintData, painted, driver, kOps, gTouched);
    return 0;
}

int32_t d3dLoadPaintTexture(DriverInstance* driver, Polyhedron* p, PolyFace* face, const char* tileFileName) {
    MaterialNode* m = face ? paint3dFaceMaterial(p, face->material) : nullptr;
    return m ? d3dReloadTextureFromFile(m, driver, tileFileName) : -2;
}
