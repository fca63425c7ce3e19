// Clipping and clip information. Polygons are closed vertex lists (the last
// vertex repeats the first, the count includes it) of `stride` floats laid
// out by a vertex mask; a clipped-away polygon is a null array and count 0.
// ClipInfo holds what takes a screen sample back to view and world space;
// the clip interpolation makes the vertex where an edge crosses a slab.
#pragma once

#include <cstdint>

#include "core/render/memory.h"

namespace vlr {

struct Viewport;
struct RenderCamera;

// 0 or NO_MEMORY (the caller's polygon is then unchanged).
[[nodiscard]] RenderStatus clipPolygonSlab(const Viewport* vp, float** verts, int32_t* count,
                                           int32_t stride, uint32_t mask, int32_t axis, float low,
                                           float high);
// z against near..far, then divideByW, then y and x against the viewport.
[[nodiscard]] RenderStatus clipPolygon(const Viewport* vp, float** verts, int32_t* count,
                                       int32_t stride, uint32_t mask);
// *result 2 when something remains (a and b updated), 0 when clipped away.
void clipLineSlab(const Viewport* vp, float* a, float* b, int32_t* result, int32_t stride,
                  uint32_t mask, int32_t axis, float low, float high);
void clipLine(const Viewport* vp, float* a, float* b, int32_t* result, int32_t stride,
              uint32_t mask);

struct ClipInfo {
    LibObject obj;  // destroy = clipInfoDestroy
    int32_t perspective;
    float scaleX, scaleY, scaleZ, offsetX, offsetY, offsetZ;
    float nearDist;
    float viewToWorld[16];
    float unmap[7];
    float depthScaled;
    float* scratch;  // 32 factors, one per sample of a run
    float worldToViewT[16];
};

// Null without memory or when the viewing matrix is singular.
[[nodiscard]] ClipInfo* clipInfoCreate(const Viewport* vp, const RenderCamera* cam);
RenderStatus clipInfoDestroy(LibObject* obj);

struct ClipInterp {
    uint32_t floats;  // low 30 bits count
    int32_t axis;
    float minimum, maximum;
    uint32_t mask;
    uint8_t perspective;
    int32_t texOffset, texCount;
};

void clipInterpInit(ClipInterp* r, uint32_t floats, int32_t axis, float minimum, float maximum,
                    uint32_t mask, int perspective);
// The crossing vertex of an edge with one end outside; returns its code.
int32_t clipInterpVertex(const Viewport* vp, const ClipInterp* r, int32_t codeA, int32_t codeB,
                         const float* a, const float* b, float* out);

// Where a value lies against lo..hi: 1 below, 2 inside, 4 above. The codes
// of a polygon's vertices or-ed together put it wholly on one side when 1 or 4.
inline int32_t viewCode(float v, float lo, float hi) {
    return v < lo ? 1 : (v > hi ? 4 : 2);
}
inline bool oneSide(int32_t c) {
    return c == 1 || c == 4;
}
// A polygon's view class from its vertices' or-ed codes: 1 wholly in view,
// 0 partly, -1 outside. False when it crosses the near plane: only
// clipping it can tell.
inline bool viewClassOf(int32_t xc, int32_t yc, int32_t zc, int32_t* cls) {
    if (xc == 2 && yc == 2 && zc == 2) {
        *cls = 1;
    } else if (oneSide(zc)) {
        *cls = -1;
    } else if (!(zc & 1)) {
        *cls = (oneSide(xc) || oneSide(yc)) ? -1 : 0;
    } else {
        return false;
    }
    return true;
}

// Screen samples (x, y, depth triples) back to camera space, in place.
void unprojectPoints(ClipInfo* ci, float* pts, int32_t n);
void unprojectPoint(ClipInfo* ci, float p[3]);
// Depths only: zs in, camera z out (and the factors).
void unprojectDepths(ClipInfo* ci, float* z, int32_t n);
float unprojectDepth(ClipInfo* ci, float zs);
void rescaleUV(const ClipInfo* ci, float* pairs, int32_t n);
void rescaleVectors(const ClipInfo* ci, float* triples, int32_t n);
void rescaleFootprint(const ClipInfo* ci, float pair[2]);

}  // namespace vlr
