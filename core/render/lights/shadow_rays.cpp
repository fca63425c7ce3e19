// Shadow rays of the light family.
#include "core/render/lights/shadow_rays.h"

#include <cmath>
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/geom/ray.h"
#include "core/render/geom/shading_context.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shaders/trace.h"

namespace vlr {

// Traces shadow rays and remembers, for each ray depth, the primitive that last blocked one, since
// neighbouring samples are often blocked by the same thing. occludersPrepare must run before the
// cache is of use and frees an older one first; shadowRay also works without it, tracing the whole
// scene each time.
RenderStatus occludersPrepare(Occluders* o, ProcInstance* p) {
    occludersFree(o);
    const ShadingView* v = procView(p);
    const int32_t depth = v && v->renderer ? v->renderer->rayTreeDepth : 0;
    // shadowRay clamps the depth to rayTreeDepth + 1, so the slots run from 0 to that value: a
    // tree depth of 3 needs 5.
    const int32_t n = (depth < 0 ? 0 : depth) + 2;
    o->last = static_cast<Primitive**>(procAlloc(static_cast<size_t>(n) * sizeof(Primitive*)));
    if (o->last == nullptr) return rsNoMemory;
    std::memset(o->last, 0, static_cast<size_t>(n) * sizeof(Primitive*));
    o->count = n;
    return 0;
}

// Clearing both fields makes a repeated call harmless; prepare and a light's destroy both come
// through here.
void occludersFree(Occluders* o) {
    if (o->last) (void)procFree(o->last);
    o->last = nullptr;
    o->count = 0;
}

// With a target point the ray stops at it; with only a direction, maxDist stays 0. When nothing
// can be traced it returns 0 and leaves c as it was.
RenderStatus shadowRay(ProcInstance* p, ShadingContext* sc, int32_t i, const float* to,
                       const float* dir, Occluders* o, float c[4], float* colours, float* dirs) {
    ShadingView* v = procView(p);
    if (v == nullptr || v->rayTraceRoot == nullptr) return 0;
    const float* P = sc->position + 3 * i;
    TracedRay ray{};
    std::memcpy(ray.ray.origin, P, 3 * sizeof(float));
    if (to != nullptr) {
        float d[3] = {to[0] - P[0], to[1] - P[1], to[2] - P[2]};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (!(len > 0)) return 0;
        for (int k = 0; k < 3; ++k) ray.ray.dir[k] = d[k] / len;
        ray.ray.maxDist = len;
    } else {
        std::memcpy(ray.ray.dir, dir, 3 * sizeof(float));
    }
    ray.weight = 1.0f;
    uint32_t depth = 0;
    // The shadow bit is stripped because the depth serves as an index into the cache.
    if (sc->lightData) depth = static_cast<uint32_t>(sc->lightData[i].ray.depth) & ~kShadowRayBit;
    if (sc->surfaceData) ray.ray.start = sc->surfaceData[i].prim;
    // With no starting primitive to name, the origin moves one unit along the ray to get off its
    // own surface, and the length shrinks to match: 5 becomes 4.
    if (ray.ray.start == nullptr) {
        for (int k = 0; k < 3; ++k) ray.ray.origin[k] += ray.ray.dir[k];
        if (ray.ray.maxDist > 0) ray.ray.maxDist = ray.ray.maxDist > 1 ? ray.ray.maxDist - 1 : 0;
    }
    const uint32_t limit = static_cast<uint32_t>(v->renderer->rayTreeDepth) + 1;
    if (depth > limit) depth = limit;
    ray.ray.depth = static_cast<int32_t>(depth);
    ray.ray.tag = v->context ? static_cast<uint32_t>(v->context->nextSerial++) : 0;
    Primitive** cached =
        (o->last && depth < static_cast<uint32_t>(o->count)) ? &o->last[depth] : nullptr;
    // Only the first entry of each array is saved and put back, so c must not point at that entry.
    float keptColour[4] = {0, 0, 0, 0}, keptDir[3] = {0, 0, 0};
    if (colours) std::memcpy(keptColour, colours, sizeof keptColour);
    if (dirs) std::memcpy(keptDir, dirs, sizeof keptDir);
    RenderStatus rc = 0;
    bool done = false;
    // The remembered blocker is tried on copies, so a miss leaves the ray and c untouched for the
    // full trace.
    if (cached && *cached) {
        float t[4] = {c[0], c[1], c[2], c[3]};
        TracedRay first = ray;
        Primitive* blocker = nullptr;
        int32_t hit = 0;
        rc = traceShadow(v, *cached, &first, &blocker, t, &hit);
        if (rc == 0 && hit && blocker != nullptr) {
            std::memcpy(c, t, 4 * sizeof(float));
            done = true;
        }
    }
    if (rc == 0 && !done) {
        Primitive* blocker = nullptr;
        int32_t hit = 0;
        rc = traceShadow(v, v->rayTraceRoot, &ray, &blocker, c, &hit);
        // A ray that finds no blocker stores null, which spares the next ray a useless first try.
        if (rc == 0 && cached) *cached = blocker;
    }
    if (colours) std::memcpy(colours, keptColour, sizeof keptColour);
    if (dirs) std::memcpy(dirs, keptDir, sizeof keptDir);
    return rc;
}

}  // namespace vlr
