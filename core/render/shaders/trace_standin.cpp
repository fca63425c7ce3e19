// Stand-in for reflection and refraction tracing until the ray tracer is
// built: every traced ray reports no hit (flags 0), so surfaces shade as
// without ray tracing.
#include "core/render/shaders/trace.h"

namespace vlr {

RenderStatus traceReflection(ShadingContext*, uint32_t* flags, float*, int32_t, float) {
    *flags = 0;
    return 0;
}

RenderStatus traceRefraction(ShadingContext*, float, uint32_t* flags, float*, int32_t, float) {
    *flags = 0;
    return 0;
}

}  // namespace vlr
