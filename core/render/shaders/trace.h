// Reflection and refraction tracing of one sample of a shading run, for the
// surface procedures. Result flags: 1 pruned, 2 a surface was hit and
// shaded, 4 the background was shaded, 8 the depth limit was reached.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct ShadingContext;

[[nodiscard]] RenderStatus traceReflection(ShadingContext* sc, uint32_t* flags, float colour[8],
                                           int32_t sample, float weight);
[[nodiscard]] RenderStatus traceRefraction(ShadingContext* sc, float ior, uint32_t* flags,
                                           float colour[8], int32_t sample, float weight);

}  // namespace vlr
