// The ray and hit records that the ray-intersection slot of the primitive
// classes exchanges. A hit record comes from the render context's hit pool
// (contextAllocBlock) and goes back to it (contextFreeBlock).
#pragma once

#include <cstdint>

#include "core/render/base/context_internal.h"

namespace vlr {

struct Primitive;

// Ray kind bits tested by the intersection code.
inline constexpr uint32_t kRayShadow = 4;
inline constexpr uint32_t kRayReflect = 8;
inline constexpr uint32_t kRayRefract = 16;

struct Ray {
    float origin[3];
    float dir[3];
    int32_t depth;     // in the ray tree
    float maxDist;     // 0 = unlimited
    Primitive* start;  // the primitive the ray leaves: never hit by it
    uint32_t tag;      // copied into every hit
};

// A ray of the tracers: the ray, then the distance travelled from the eye.
struct TracedRay {
    Ray ray;
    float travelled;
    float weight;
    uint32_t reserved[4];
};

struct RayHit {
    float point[3];
    Primitive* prim;
    float t;
    int32_t element;
    float w[2];  // weights of fan vertices k-1 and k; vertex 0 gets the rest
    int32_t k;   // last vertex of the fan triangle (0, k-1, k)
    uint32_t tag;
};
static_assert(sizeof(RayHit) <= kContextHitBytes);

}  // namespace vlr
