// Span shading: opaque pieces of one surface with the same lights are
// gathered across pieces and spans of a row into a batch of at most 32
// segments and shaded in one procedure call; pieces of transparent layers
// are shaded at once (after the batch is flushed, so emission stays in x
// order). Both end in shadeSamples, which prepares the per-sample variables
// in a fixed order and runs the surface procedure, or the error shader in
// place of a surface that failed.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/procs/lights.h"
#include "core/render/procs/procs.h"
#include "core/render/scan/batch_append.h"
#include "core/render/scan/scan_internal.h"

namespace vlr {

namespace {

ShadingContext* ctxOf(Skeleton* s) {
    return s->renderer->shadingContext;
}

bool sameLights(int16_t n1, const LightRecord* a, int16_t n2, const LightRecord* b) {
    if (n1 != n2) return false;
    if (a == b) return true;
    for (int16_t i = 0; i < n1; ++i)
        if (a[i].instance != b[i].instance) return false;
    return true;
}

// The filter widths of the texture lookups: width u = |next-pixel u - u| +
// |u - next-row u|, width v alike. A perspective view first maps the
// next-pixel and next-row coordinates back by their own depths.
void textureFilterWidths(const ClipInfo* ci, ShadingContext* sc, int32_t n) {
    float* const* d = sc->uvDerivatives;
    if (sc->uv == nullptr || d[0] == nullptr || d[2] == nullptr || d[4] == nullptr) return;
    const bool persp = ci && ci->perspective;
    for (int32_t i = 0; i < n; ++i) {
        float px[2] = {d[0][2 * i], d[0][2 * i + 1]}, row[2] = {d[2][2 * i], d[2][2 * i + 1]};
        if (persp) {
            const float* u = ci->unmap;
            const float fp = u[2] / (d[1][i] - u[5]) * u[6], fr = u[2] / (d[3][i] - u[5]) * u[6];
            for (int k = 0; k < 2; ++k) {
                px[k] *= fp;
                row[k] *= fr;
            }
        }
        for (int k = 0; k < 2; ++k) {
            const float c = sc->uv[2 * i + k];
            d[4][2 * i + k] = std::fabs(px[k] - c) + std::fabs(c - row[k]);
        }
    }
}

}  // namespace

RenderStatus prepareSpanShading(Skeleton* s, Span* sp) {
    ShadingContext* sc = ctxOf(s);
    ProcInstance* p = batchSurfaceOf(sp);
    if (!batchProcReady(p))
        if (RenderStatus rc = initShadTree(p, sc, 0); rc != 0) return rc;
    ProcInstance* a = s->atmosphere;
    if (!batchProcReady(a))
        if (RenderStatus rc = initShadTree(a, sc, 0); rc != 0) return rc;
    return 0;
}

RenderStatus batchBuffersAlloc(Skeleton* s) {
    s->batchSegments = static_cast<RunSegment*>(getBytes(32 * sizeof(RunSegment)));
    s->batchRuns = static_cast<BatchRun*>(getBytes(32 * sizeof(BatchRun)));
    s->sampleInstances = static_cast<Primitive**>(getBytes(32 * sizeof(Primitive*)));
    if (!s->batchSegments || !s->batchRuns || !s->sampleInstances) {
        batchBuffersFree(s);
        return rsNoMemory;
    }
    s->entryCount = 0;
    s->runCount = 0;
    s->instancedRuns = 0;
    s->batchMask = 0;
    s->batchShaders = nullptr;
    s->batchInstance = nullptr;
    s->batchLightCount = 0;
    s->batchLights = nullptr;
    if (ShadingContext* sc = ctxOf(s)) sc->sampleInfoCount = 0;
    return 0;
}

void batchReset(Skeleton* s) {
    if (ShadingContext* sc = s->renderer->shadingContext) {
        sc->sampleCount = 0;
        sc->sampleInfoCount = 0;
    }
}

void batchBuffersFree(Skeleton* s) {
    freeBytes(s->batchSegments);
    freeBytes(s->batchRuns);
    freeBytes(s->sampleInstances);
    s->batchSegments = nullptr;
    s->batchRuns = nullptr;
    s->sampleInstances = nullptr;
}

namespace {

// The entries of sampleInstances that the untraced runs not yet written
// hold: one per segment of each, in the order the runs came.
void batchInstancesFill(Skeleton* s) {
    for (int32_t r = s->instancedRuns; r < s->runCount; ++r) {
        const BatchRun& run = s->batchRuns[r];
        Primitive** to = s->sampleInstances + run.firstSegment;
        for (int32_t i = 0; i < run.count; ++i) to[i] = run.instance;
    }
    s->instancedRuns = s->runCount;
}

[[gnu::noinline]] RenderStatus batchAddRunGeneral(Skeleton* s, OutputDesc* od, Span* sp,
                                                  const PixelRun* p, int32_t x) {
    ShadingContext* sc = ctxOf(s);
    const int32_t whole = p->wholeCount > 0 ? p->wholeCount : 0;
    const int32_t e = whole + p->hasLeft + p->hasRight;
    const int32_t rt = batchRayFilter(s->renderer);
    const bool traced = batchTracedMask(sp->varMask, rt);
    const int32_t partial = p->hasLeft + p->hasRight;
    const int32_t t = rt == 2 ? 2 * whole + 1 + 2 * partial : 4 * whole + 1 + 3 * partial;
    const bool full =
        s->runCount == 32 || s->entryCount + e > 32 || (traced && sc->sampleCount + t > 32);
    // A run of the instance the batch's last run came from goes on with the
    // batch's surface, lights and preparation as they are.
    if (full || s->entryCount == 0 || sp->instance != s->batchInstance) {
        ProcInstance* surface = batchSurfaceOf(sp);
        if (full || surface != s->batchShaders)
            if (RenderStatus rc = batchFlush(s, od); rc != 0) return rc;
        if (!batchProcReady(surface) || !batchProcReady(s->atmosphere))
            if (RenderStatus rc = prepareSpanShading(s, sp); rc != 0) return rc;
        int16_t lc = 0;
        LightRecord* lr = nullptr;
        batchSpanLights(sp, &lc, &lr);
        if (s->entryCount > 0 && !sameLights(lc, lr, s->batchLightCount, s->batchLights))
            if (RenderStatus rc = batchFlush(s, od); rc != 0) return rc;
        s->batchLightCount = lc;
        s->batchLights = lr;
        sc->lights = lr;
        sc->lightCount = lc;
        s->batchShaders = surface;
        s->batchInstance = sp->instance;
    }
    // Runs of one batch mostly share their mask: the context is set up once
    // for it (nothing else changes the context until the batch is shaded).
    if (s->entryCount == 0 || sp->varMask != s->batchMask || sp->varCount != s->batchVarCount) {
        if (RenderStatus rc = shadingContextSetMask(sc, sp->varMask, sp->varCount); rc != 0)
            return rc;
        s->batchMask = sp->varMask;
        s->batchVarCount = sp->varCount;
    }
    if (!traced) {
        batchAppendUntraced(s, sc, sp, p, x, rt);
        return 0;
    }
    batchInstancesFill(s);
    int16_t made = 0;
    const int32_t first = sc->sampleCount;
    makeRunSamples(sc, sp, p, s->batchSegments + s->entryCount, &made, sc->sampleCount, rt);
    s->batchRuns[s->runCount++] = BatchRun{s->entryCount, x, made, sp->instance};
    for (int32_t i = first; i < sc->sampleCount && i < 32; ++i)
        s->sampleInstances[i] = sp->instance;
    s->instancedRuns = s->runCount;
    s->entryCount += made;
    return 0;
}

}  // namespace

RenderStatus batchAddRun(Skeleton* s, OutputDesc* od, Span* sp, const PixelRun* p, int32_t x) {
    if (batchAppendQuick(s, sp, p, x, batchRayFilter(s->renderer))) return 0;
    return batchAddRunGeneral(s, od, sp, p, x);
}

RenderStatus batchFlush(Skeleton* s, OutputDesc* od) {
    if (s->entryCount == 0) return 0;
    ShadingContext* sc = ctxOf(s);
    // Only the surface data reads the instances.
    if (s->batchMask & kVarSurfaceData) batchInstancesFill(s);
    if (RenderStatus rc = shadeSamples(s, s->batchShaders, s->sampleInstances, s->batchMask,
                                       s->batchSegments, sc->sampleCount, 0);
        rc != 0)
        return rc;
    const int32_t rt = batchRayFilter(s->renderer);
    if (batchTracedMask(s->batchMask, rt)) filterSubSamples(s->batchSegments, sc, rt);
    const uint32_t req = s->batchShaders ? s->batchShaders->requirementMask : 0;
    const bool tracing = (s->renderer->optionFlags & kOptRayTrace) != 0;
    if ((req & 0x400) && !((req & 0x2000000) && tracing)) {
        SegmentList l{s->batchSegments, static_cast<int16_t>(s->entryCount)};
        premultiplySegments(&l);
    }
    emitBatch(s, od, s->batchRuns, s->runCount, s->batchSegments);
    s->entryCount = 0;
    s->batchLightCount = 0;
    s->batchLights = nullptr;
    s->batchMask = 0;
    s->batchShaders = nullptr;
    s->runCount = 0;
    s->instancedRuns = 0;
    sc->sampleCount = 0;
    sc->sampleInfoCount = 0;
    return 0;
}

RenderStatus shadeSpanNow(Skeleton* s, OutputDesc* od, Span* sp, const PixelRun* p,
                          RunSegment* list, int16_t* count) {
    if (RenderStatus rc = batchFlush(s, od); rc != 0) return rc;
    ShadingContext* sc = ctxOf(s);
    batchSpanLights(sp, &sc->lightCount, &sc->lights);
    if (RenderStatus rc = prepareSpanShading(s, sp); rc != 0) return rc;
    if (RenderStatus rc = shadingContextSetMask(sc, sp->varMask, sp->varCount); rc != 0) return rc;
    sc->sampleCount = 0;
    sc->sampleInfoCount = 0;
    const int32_t rt = batchRayFilter(s->renderer);
    makeRunSamples(sc, sp, p, list, count, 0, rt);
    Primitive* one = sp->instance;
    RenderStatus rc =
        shadeSamples(s, batchSurfaceOf(sp), &one, sp->varMask, list, sc->sampleCount, 1);
    if (rc == 0 && sc->sampleCount >= 3 && batchTracedMask(sp->varMask, rt))
        filterSubSamples(list, sc, rt);
    sc->sampleCount = 0;
    sc->sampleInfoCount = 0;
    return rc;
}

namespace {

// The eye rays of the samples: the direction to each sample (perspective)
// or straight ahead, depth 0, weight 1.
void fillLightData(ShadingContext* sc, const Viewport* vp, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        TracedRay* t = &sc->lightData[i];
        *t = TracedRay{};
        t->weight = 1.0f;
        if (vp && vp->projection == 2) {
            float d[3];
            for (int k = 0; k < 3; ++k) {
                d[k] = sc->position[3 * i + k];
                if (std::fabs(d[k]) < 1e-15f) d[k] = 0;
            }
            const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (len > 0)
                for (int k = 0; k < 3; ++k) t->ray.dir[k] = d[k] / len;
        } else {
            t->ray.dir[2] = 1.0f;
        }
    }
}

// Where each sample's ray met its surface: the position, the primitive
// and, with map filtering, the distance from the eye.
void fillSurfaceData(ShadingContext* sc, Primitive** instances, int32_t n, int32_t immediate,
                     bool mapFilter) {
    for (int32_t i = 0; i < n; ++i) {
        RayHit* h = &sc->surfaceData[i];
        *h = RayHit{};
        const float* p = sc->position + 3 * i;
        std::memcpy(h->point, p, sizeof h->point);
        h->prim = instances ? instances[immediate ? 0 : i] : nullptr;
        h->t = mapFilter ? std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) : 0.0f;
    }
}

}  // namespace

RenderStatus shadeSamples(Skeleton* s, ProcInstance* surface, Primitive** instances, uint32_t mask,
                          RunSegment* list, int32_t n, int32_t immediate) {
    ShadingContext* sc = ctxOf(s);
    Renderer* r = s->renderer;
    ClipInfo* ci = s->clipInfo;
    if (n <= 0) return 0;
    const bool unprojected = (mask & kVarPosition) || (r->optionFlags & kOptRayTrace);
    if (unprojected && ci) unprojectPoints(ci, sc->position, n);
    if ((mask & kVarLightData) && sc->lightData) fillLightData(sc, r->view.viewport, n);
    if ((mask & kVarSurfaceData) && sc->surfaceData)
        fillSurfaceData(sc, instances, n, immediate, (r->optionFlags & kOptMapFilter) != 0);
    if (ci) r->view.perspective = ci->perspective;
    if (ci && ci->perspective && (mask & (kVarUV | kVarSolid))) {
        if (!unprojected) {
            float z[32];
            for (int32_t i = 0; i < n; ++i) z[i] = sc->position[3 * i + 2];
            unprojectDepths(ci, z, n);
        }
        if ((mask & kVarUV) && sc->uv) rescaleUV(ci, sc->uv, n);
        if ((mask & kVarSolid) && sc->solidCoord) rescaleVectors(ci, sc->solidCoord, n);
    }
    if ((mask & kVarUV) && (mask & kVarFilter)) textureFilterWidths(ci, sc, n);
    if (mask & 0x800)
        if (RenderStatus rc = sampleLights(sc, 0, n); rc != 0) return rc;
    if ((mask & kVarNormal) && sc->normal) normalizeVectors(sc->normal, n);
    if ((mask & kVarReflect) && sc->reflection) normalizeVectors(sc->reflection, n);
    if ((mask & kVarBump) && sc->bumpU) {
        normalizeVectors(sc->bumpU, n);
        normalizeVectors(sc->bumpV, n);
    }
    RenderStatus rc;
    if (surface && !(surface->stateFlags & kProcFailed) && surface->slots.shade) {
        rc = procEvaluate(surface, sc, sc->result, n);
        ProcInstance* a = s->atmosphere;
        if (rc == 0 && a && !(a->stateFlags & kProcFailed) && a->slots.shade &&
            !(surface->stateFlags & kProcNoAtmosphere))
            rc = procEvaluate(a, sc, sc->result, n);
    } else {
        ProcInstance* e = r->errorShader;
        if (e == nullptr) return 0;
        if (!(e->stateFlags & kProcPrepared)) {
            if (e->slots.prepare) (void)e->slots.prepare(e, 0);
            e->stateFlags |= kProcPrepared;
        }
        rc = e->slots.shade(e, sc, sc->result, n);
    }
    if (rc != 0) return rc;
    // A segment starts with its colour and second colour side by side, as a
    // result holds them.
    static_assert(offsetof(RunSegment, colour) == 0 && offsetof(RunSegment, second) == 16);
    const float* result = sc->result;
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(static_cast<void*>(list + i), result + 8 * i, 8 * sizeof(float));
    return 0;
}

}  // namespace vlr
