// Shadow maps of the lights: the camera and image of one shadow view (with
// near and far chosen from the scene when the light leaves them open), the
// loading of a depth map rendered by the depth pass, and the filtered depth
// test that gives the fraction of a sample in shadow.
#pragma once

#include <cstdint>

#include "core/render/camera.h"
#include "core/render/geom/bound.h"
#include "core/render/geom/vertex.h"
#include "core/render/image_desc.h"
#include "core/render/status.h"

namespace vlr {

struct Table;
struct ProcInstance;
struct Renderer;

// What a light asks of one perspective shadow view.
struct ShadowRequest {
    float outer;  // full cone angle, degrees
    float position[3], direction[3], up[3];
    float hither, yon;  // -1: chosen from the scene
    int32_t xRes, yRes;
};

// Returns 0, ROOT_EXTENT_REQUIRED (automatic near or far over a scene
// without a box bound) or a viewing-matrix failure.
[[nodiscard]] RenderStatus shadowCameraSetup(const RenderCamera* cam, const ImageDesc* img,
                                             const Bound* bound, const float boundMatrix[16],
                                             const ShadowRequest* req, RenderCamera* outCam,
                                             ImageDesc* outImg);
// The image of a shadow view: resolution, square pixels, filter types 1.
// INVALID_ARGUMENT for a resolution outside 1 .. 32767 on either axis (a
// description's "xRes" and "yRes" are checked before any map is made).
[[nodiscard]] RenderStatus shadowImage(const ImageDesc* img, int32_t xRes, int32_t yRes,
                                       ImageDesc* out);
// The scene bound and its matrix a light's shadow view is fitted to: the
// root state's of the light's renderer (null when there is none).
const Bound* shadowSceneBound(const ProcInstance* p, const float** matrix);
Renderer* shadowRenderer(const ProcInstance* p);

// Loads the depth map `name` through the renderer's table cache. *unusable
// is set for a map of resolution 0 x 0. Returns the load status.
[[nodiscard]] RenderStatus shadowMapLoad(ProcInstance* p, const char* name, char cacheName[64],
                                         Table** out, int32_t* unusable);
// The perspective viewport of a loaded map (full view size, its near and
// far) for a field of view in degrees.
void shadowMapViewport(Table* map, float fov, Viewport* vp);

struct ShadowTest {
    Table* map;
    int32_t n;  // side of the filter grid
    float resFactor, minBias, maxBias, noise;
    uint16_t* random;
};
// The fraction (0..1) of a receiver at map screen (sx, sy) and light-space
// depth qz that lies in shadow.
float shadowMapFraction(const ShadowTest* t, float sx, float sy, float qz);
// The shading view's random state for the filter's noise, or *fallback
// (which the caller keeps alive) when the instance has no view.
[[nodiscard]] uint16_t* shadowRandomState(const ProcInstance* p, uint16_t* fallback);
// The test of one map with a light's filter settings (numSamples,
// resFactor, minBias, maxBias, noise).
template <class Settings>
ShadowTest shadowTestOf(Table* map, const Settings& s, uint16_t* random) {
    return ShadowTest{map, s.numSamples, s.resFactor, s.minBias, s.maxBias, s.noise, random};
}

}  // namespace vlr
