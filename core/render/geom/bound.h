// Bounds: a kind word and six floats. Kind 0 box (minimum x, y, z, maximum
// x, y, z), 1 sphere (centre, radius), 3 infinite. Most operations take
// boxes only and answer NOT_SUPPORTED for spheres; other kinds are
// UNKNOWN_BOUND_TYPE. Classification: 1 inside the view, 0 partly, -1 out.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct Viewport;

inline constexpr int32_t kBoundBox = 0;
inline constexpr int32_t kBoundSphere = 1;
inline constexpr int32_t kBoundOwnKind = 2;  // a request: the class's own kind
inline constexpr int32_t kBoundInfinite = 3;

struct Bound {
    int32_t kind;
    float v[6];
};
static_assert(sizeof(Bound) == 28);

[[nodiscard]] RenderStatus boundConvert(const Bound* src, Bound* dst, int32_t kind);
[[nodiscard]] RenderStatus boundUnion(const Bound* a, const Bound* b, Bound* out, int32_t kind);
[[nodiscard]] RenderStatus boundTransform(const float m[16], Bound* b);
[[nodiscard]] RenderStatus boundMaxExtent(const Bound* b, float* out);
[[nodiscard]] RenderStatus boundToBox(const Bound* b, float out[6]);
[[nodiscard]] RenderStatus boundContains(const Bound* a, const Bound* b, int32_t* flag);
// ray: origin x, y, z then direction x, y, z.
[[nodiscard]] RenderStatus boundRayHit(const Bound* b, const float ray[6], float* out);
[[nodiscard]] RenderStatus boundScreenYMax(const Viewport* vp, const float* m, const Bound* b,
                                           float* out);
[[nodiscard]] RenderStatus boundScreenYRange(const Viewport* vp, const float* m, const Bound* b,
                                             float* yMax, float* yMin);
// Screen x min, y min, x max, y max of the transformed corners.
[[nodiscard]] RenderStatus boundScreenRect(const Viewport* vp, const float* m, const Bound* b,
                                           float out[4]);
[[nodiscard]] RenderStatus boundClassify(const Viewport* vp, const float* m, const Bound* b,
                                         int32_t* cls);
// rows: the y maximum an infinite bound reports (the scan state's row count).
[[nodiscard]] RenderStatus boundClassifyYMax(const Viewport* vp, float rows, const float* m,
                                             const Bound* b, float* yMax, int32_t* cls);
[[nodiscard]] RenderStatus boundClassifyYRange(const Viewport* vp, float rows, const float* m,
                                               const Bound* b, float* yMax, float* yMin,
                                               int32_t* cls);

}  // namespace vlr
