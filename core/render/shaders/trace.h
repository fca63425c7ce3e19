// Ray tracing for the surface procedures and the lights: reflected and
// refracted rays of one sample of a shading run, followed into the scene
// and shaded with the hit surface's own procedures and lights, and shadow
// rays that opaque surfaces block and transparent ones filter.
// Trace result flags: 1 pruned, 2 a surface was hit and shaded, 4 the
// background was shaded, 8 the depth limit was reached.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct ShadingContext;
struct ShadingView;
struct Primitive;
struct TracedRay;

inline constexpr uint32_t kTraceReflect = 9;
inline constexpr uint32_t kTraceRefract = 17;
inline constexpr uint32_t kTraceShadow = 5;
inline constexpr uint32_t kShadowRayBit = 0x80000000u;

[[nodiscard]] RenderStatus traceRay(ShadingView* view, Primitive* root, TracedRay* ray,
                                    float colour[8], uint32_t kind, uint32_t* flags);
[[nodiscard]] RenderStatus traceReflection(ShadingContext* sc, uint32_t* flags, float colour[8],
                                           int32_t sample, float weight);
[[nodiscard]] RenderStatus traceRefraction(ShadingContext* sc, float ior, uint32_t* flags,
                                           float colour[8], int32_t sample, float weight);
void reflectDirection(const float n[3], const float d[3], float out[3]);
[[nodiscard]] RenderStatus shadeBackground(ShadingView* view, uint32_t* flags, float colour[8],
                                           const TracedRay* ray);
// Filters `light` (four floats) in place along the ray; *blocker (when
// given) names an opaque primitive that blocked it, *hit is 1 when anything
// was hit.
[[nodiscard]] RenderStatus traceShadow(ShadingView* view, Primitive* root, TracedRay* ray,
                                       Primitive** blocker, float light[4], int32_t* hit);

}  // namespace vlr
