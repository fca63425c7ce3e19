// Shadow rays of the lights: from a shaded sample toward the light, through
// the scene's ray-trace hierarchy, filtered by the transparent surfaces they
// pass and stopped by opaque ones. Each light keeps, per ray depth, the
// last primitive that blocked one of its rays and tries it first.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct ProcInstance;
struct ShadingContext;
struct Primitive;

struct Occluders {
    Primitive** last;  // one entry per ray depth 0 .. ray-tree depth + 1
    int32_t count;
};

// Makes the cache for the renderer's ray-tree depth; 0 or NO_MEMORY.
[[nodiscard]] RenderStatus occludersPrepare(Occluders* o, ProcInstance* p);
void occludersFree(Occluders* o);

// Filters c (four floats) along the shadow ray of sample i: toward the
// point `to` (a local light, the ray ends there) or, with `to` null, along
// the unit direction `dir` (a light at infinity). The first colour of the
// run `colours` and the first direction of `dirs` are kept across the
// trace (nested shading at transparent hits overwrites them).
[[nodiscard]] RenderStatus shadowRay(ProcInstance* p, ShadingContext* sc, int32_t i,
                                     const float* to, const float* dir, Occluders* o, float c[4],
                                     float* colours, float* dirs);

}  // namespace vlr
