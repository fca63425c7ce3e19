// Ray utilities of the primitives: the ray-polygon fan test, the ray-trace
// distance scales (self-intersection guard) and y-sort list removal.
#include <cmath>

#include "core/render/context.h"
#include "core/render/prims/prim_data.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr {

// Intersects the ray with the plane, then tests the hit point against the triangles (0, k-1, k) in
// the two axes u and v. A miss and a hit both return 0, so the caller must read flag; hit is
// written only when flag is 1.
RenderStatus rayPolygonHit(Primitive* p, int32_t data, int32_t n, const float* verts,
                           int32_t stride, const float plane[4], int32_t u, int32_t v,
                           TraceInstance* t, const Ray* ray, float minFactor, float maxDist,
                           RayHit** hit, int32_t* flag) {
    *flag = 0;
    const float* o = ray->origin;
    const float* d = ray->dir;
    float s = plane[0] * d[0] + plane[1] * d[1] + plane[2] * d[2];
    if (std::fabs(s) < 0.00025f) return 0;
    float tt = (plane[3] - (plane[0] * o[0] + plane[1] * o[1] + plane[2] * o[2])) / s;
    // A maxDist of 0 means no limit. A hit exactly at maxDist is dropped, while one exactly at the
    // ray's own limit below is kept.
    if (maxDist != 0 && !(tt < maxDist)) return 0;
    if (tt < minFactor * 0.00025f) return 0;
    if (ray->maxDist != 0 && tt > ray->maxDist) return 0;
    float pt[3] = {o[0] + tt * d[0], o[1] + tt * d[1], o[2] + tt * d[2]};
    const float* v0 = verts;
    float qu = pt[u] - v0[u], qv = pt[v] - v0[v];
    for (int32_t k = 2; k < n; ++k) {
        const float* a = verts + (k - 1) * stride;
        const float* b = verts + k * stride;
        float e1u = a[u] - v0[u], e1v = a[v] - v0[v];
        float e2u = b[u] - v0[u], e2v = b[v] - v0[v];
        float det = e1u * e2v - e2u * e1v;
        // The triangle has almost no area in the u, v projection, so dividing by det would blow
        // up. If the error handler answers 0, the fan goes on with the next triangle.
        if (std::fabs(det) < 1e-10f) {
            RenderStatus answer = errorHandler(rsRenderError | rsNonPlanarGeometry, t->context, 0);
            if (answer != 0) return answer;
            continue;
        }
        // wa weights vertex k-1, wb vertex k, and vertex 0 gets 1 - wa - wb. With wa = 0.25 and wb
        // = 0.5, vertex 0 gets 0.25.
        float wa = (qu * e2v - qv * e2u) / det;
        float wb = (e1u * qv - e1v * qu) / det;
        if (wb < 0 || wb > 1 || wa < 0 || wa + wb > 1) continue;
        void* block = nullptr;
        if (contextAllocBlock(t->context, &block) != 0) return rsNoMemory;
        auto* h = static_cast<RayHit*>(block);
        h->point[0] = pt[0], h->point[1] = pt[1], h->point[2] = pt[2];
        h->prim = p;
        h->t = tt;
        h->element = data;
        h->w[0] = wa;
        h->w[1] = wb;
        h->k = k;
        h->tag = ray->tag;
        *hit = h;
        *flag = 1;
        return 0;
    }
    return 0;
}

RenderStatus updateFF(TraceInstance* t, const Primitive* candidate, const Ray* ray, float* value,
                      uint32_t kind) {
    const float* f = t->renderer->rayTraceScales;
    if (ray->start == nullptr) {
        *value *= f[0];
        return 0;
    }
    // Factors 3 to 5 apply when the ray starts on a primitive with the candidate's owner tag,
    // factors 0 to 2 otherwise; within a set the order is reflect, refract, shadow.
    const float* set = (ray->start->ownerTag == candidate->ownerTag) ? f + 3 : f;
    if (kind & kRayReflect) {
        *value *= set[0];
    } else if (kind & kRayRefract) {
        *value *= set[1];
    } else if (kind & kRayShadow) {
        *value *= set[2];
    } else {
        return rsUnknownRayType;
    }
    return 0;
}

bool ysortBucketGrow(YBucket* b) {
    // Capacity runs 16, 64, 256. It is stored only after the allocation succeeds, so a failure
    // leaves the bucket's fields unchanged.
    const int32_t cap = b->capacity < 16 ? 16 : 4 * b->capacity;
    const size_t bytes = sizeof(YSlot) * static_cast<size_t>(cap);
    void* a = b->items ? resizeBytes(b->items, bytes) : getBytes(bytes);
    if (a == nullptr) return false;
    b->items = static_cast<YSlot*>(a);
    b->capacity = cap;
    return true;
}

void ysortBucketFree(YBucket* b) {
    freeBytes(b->items);
    *b = YBucket{};
}

RenderStatus ylistRemove(YSortList* list, YMarker* marker, int32_t key) {
    YBucket* b;
    if (key == kYKeyRayTraceOnly) {
        b = &list->rtOnly;
    } else {
        // Keys 0 to 65536 fall in bucket 0, and 65537 starts bucket 1. A negative key gives a
        // negative index and is refused.
        int32_t index = key == 0 ? 0 : ((key - 1) >> 16);
        if (index < 0 || index > list->highest) return rsBadBucket;
        b = &list->buckets[index];
    }
    // The slot stays, empty, for the walk to pass over.
    const int32_t i = marker->slot;
    // The count drops only if the slot still holds this marker, so removing it twice does not
    // count twice. Leaving used alone keeps the other markers' slot numbers valid.
    if (i >= 0 && i < b->used && ySlotMarker(b->items[i]) == marker) {
        b->items[i].marker = 0;
        --b->count;
    }
    marker->slot = -1;
    return 0;
}

}  // namespace vlr
