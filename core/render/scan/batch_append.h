// The common way a run joins the shading batch, inline so that drawSpans,
// which hands the batch nearly every run of a render, pays no call for it:
// a run that shares the batch's mask, surface and lights (prepared), is not
// traced and fits goes on with the batch as it is. batchAddRun takes every
// other run. drawSpansWhole, drawSpans for a stretch that goes to the batch
// whole, is inline too, for the visible list's draw steps.
#pragma once

#include <cstdint>

#include <emmintrin.h>

#include "core/render/geom/shading_context.h"
#include "core/render/procs/lights.h"
#include "core/render/procs/procs.h"
#include "core/render/scan/scan_internal.h"

namespace vlr {

[[gnu::always_inline]] inline int32_t batchRayFilter(const Renderer* r) {
    const ImageDesc* img = r ? r->imageDesc : nullptr;
    return img ? img->rayTraceFilterType : 1;
}

// Whether runs of the mask are traced under ray-trace filter type rt.
[[gnu::always_inline]] inline bool batchTracedMask(uint32_t mask, int32_t rt) {
    return rt != 1 && (mask & (kVarLightData | kVarSurfaceData)) != 0;
}

// Whether a procedure (or none) needs no preparation before shading.
[[gnu::always_inline]] inline bool batchProcReady(const ProcInstance* p) {
    return p == nullptr || (p->stateFlags & (kProcPrepared | kProcFailed)) != 0;
}

[[gnu::always_inline]] inline ProcInstance* batchSurfaceOf(const Span* sp) {
    return sp->instance ? sp->instance->surface : nullptr;
}

// The requirement mask of the span's surface (none: 0).
[[gnu::always_inline]] inline uint32_t batchSurfaceNeeds(const Span* sp) {
    const ProcInstance* p = batchSurfaceOf(sp);
    return p ? p->requirementMask : 0;
}

// The most pixels a batch piece takes under ray-trace filter type rt: 32
// untraced, 15 and 7 traced with filter types 2 and 3.
[[gnu::always_inline]] inline int32_t batchPieceMax(int32_t rt) {
    return rt == 2 ? 15 : (rt == 3 ? 7 : 32);
}

// The light array of the span's object (none: 0 and null).
[[gnu::always_inline]] inline void batchSpanLights(const Span* sp, int16_t* count,
                                                   LightRecord** first) {
    const StateNode* st = sp->instance ? sp->instance->state : nullptr;
    const LightArray* a = st ? st->activeLights : nullptr;
    *count = a ? a->count : 0;
    *first = a ? a->records : nullptr;
}

// The value groups a sample takes beyond its position (and the flag byte).
inline constexpr uint32_t kSampleGroups = 0x83fe000;

// Whether the span holds its position alone: its one run sample is its x,
// y and depth at one place.
[[gnu::always_inline]] inline bool positionOnlySpan(const Span* s) {
    return (s->varMask & kSampleGroups) == 0 && s->varCount == 3;
}

// makeOneRunSample for a span of its position alone, inline for the batch:
// the span's first interpolation (its per-pixel deltas) and the one at the
// run's first sample place in one group of four, the same operations lane
// by lane as for any span; the sample takes the position and nothing else.
[[gnu::always_inline]] inline void positionRunSample(ShadingContext* sc, Span* s, const PixelRun* p,
                                                     int32_t n0) {
    if (p->hasLeft || p->wholeCount > 0 || p->hasRight) {
        if (s->flags & kSpanNeedDeltas) {
            const int32_t w = s->x1 - s->x0;
            __m128 d = _mm_setzero_ps();
            if (w > 16384)
                d = _mm_mul_ps(_mm_loadu_ps(s->delta),
                               _mm_set1_ps(1.0f / (static_cast<float>(w) / 65536.0f)));
            const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
            _mm_storeu_ps(s->start, _mm_and_ps(keep, _mm_loadu_ps(s->start)));
            _mm_storeu_ps(s->delta, _mm_and_ps(keep, d));
            s->flags &= static_cast<uint8_t>(~(kSpanNeedDeltas | kSpanNoSlope));
        }
        const int32_t x =
            p->hasLeft ? p->leftSampleX : (p->wholeCount > 0 ? p->wholeSampleX : p->rightSampleX);
        float t = static_cast<float>(x - s->x0) / 65536.0f;
        if (t < 0) t = 0;
        const __m128 v =
            _mm_add_ps(_mm_loadu_ps(s->start), _mm_mul_ps(_mm_loadu_ps(s->delta), _mm_set1_ps(t)));
        _mm_storeu_ps(s->current, v);
        float* to = sc->position + 3 * n0;
        _mm_storel_pi(reinterpret_cast<__m64*>(to), v);
        _mm_store_ss(to + 2, _mm_movehl_ps(v, v));
    }
    sc->sampleCount = n0 + 1;
}

// An untraced run after the batch's entries: its segments and samples (one
// of each when the run's colour is constant). The run notes its instance;
// the run's entries of sampleInstances wait for batchInstancesFill.
[[gnu::always_inline]] inline void batchAppendUntraced(Skeleton* s, ShadingContext* sc, Span* sp,
                                                       const PixelRun* p, int32_t x, int32_t rt) {
    const int32_t n = s->entryCount;
    if (!(sp->varMask & 0x200)) {
        s->batchSegments[n].segWidth = p->width;
        s->batchRuns[s->runCount++] = BatchRun{n, x, 1, sp->instance};
        s->entryCount = n + 1;
        if (positionOnlySpan(sp))
            positionRunSample(sc, sp, p, sc->sampleCount);
        else
            makeOneRunSample(sc, sp, p, sc->sampleCount, rt);
        return;
    }
    int16_t made = 0;
    makeRunSamples(sc, sp, p, s->batchSegments + n, &made, sc->sampleCount, rt);
    s->batchRuns[s->runCount++] = BatchRun{n, x, made, sp->instance};
    s->entryCount = n + made;
}

// Whether the batch, holding runs, shades the span's runs as they are: the
// same mask and surface, untraced, and the same lights (the span's instance
// the batch's last, or one with the batch's surface and light array). The
// batch's surface and the atmosphere were prepared when the batch took its
// first run (a procedure stays prepared, or failed, for the rest of the
// render).
[[gnu::always_inline]] inline bool batchShadesLike(const Skeleton* s, const Span* sp, int32_t rt) {
    if (s->entryCount <= 0 || sp->varMask != s->batchMask || sp->varCount != s->batchVarCount ||
        batchTracedMask(sp->varMask, rt))
        return false;
    if (sp->instance == s->batchInstance) return true;
    if (batchSurfaceOf(sp) != s->batchShaders) return false;
    int16_t lc = 0;
    LightRecord* lr = nullptr;
    batchSpanLights(sp, &lc, &lr);
    return lc == s->batchLightCount && lr == s->batchLights;
}

// The run appended on the common path; false (nothing changed) when the run
// needs batchAddRun's checks. rt: the image's ray-trace filter type.
[[gnu::always_inline]] inline bool batchAppendQuick(Skeleton* s, Span* sp, const PixelRun* p,
                                                    int32_t x, int32_t rt) {
    const int32_t whole = p->wholeCount > 0 ? p->wholeCount : 0;
    if (s->runCount >= 32 || s->entryCount + whole + p->hasLeft + p->hasRight > 32 ||
        !batchShadesLike(s, sp, rt))
        return false;
    ShadingContext* sc = s->renderer->shadingContext;
    if (sp->instance != s->batchInstance) {
        sc->lights = s->batchLights;
        sc->lightCount = s->batchLightCount;
        s->batchInstance = sp->instance;
    }
    batchAppendUntraced(s, sc, sp, p, x, rt);
    return true;
}

// drawSpans for a stretch that fits one batch piece, with no crop and no
// transparent front over further spans: the stretch goes to the batch whole
// and *rc is its status. False (nothing done) for every other stretch, which
// drawSpans cuts into pieces.
[[gnu::always_inline]] inline bool drawSpansWhole(Renderer* r, OutputDesc* od, Span* front,
                                                  int32_t x0, int32_t x1, RenderStatus* rc) {
    if (front == nullptr || x1 <= x0) {
        *rc = 0;
        return true;
    }
    Skeleton* s = scanOf(r)->skeleton;
    if ((batchSurfaceNeeds(front) & 0x400) && front->next) return false;
    // A stretch inside one pixel column is one pixel, which a stretch drawn
    // whole may always have: its pixel run is made only when it is shaded.
    const bool blank = s->columnStretchBlank && (x0 >> 16) == (x1 >> 16);
    PixelRun run;
    if (!blank) {
        makePixelRun(x0, x1, &run);
        if (run.pixelCount > s->wholeRunMax) return false;
    }
    if (r->abortCallback)
        if (int a = r->abortCallback(); a != 0) {
            *rc = static_cast<RenderStatus>(a) | rsTerminate;
            return true;
        }
    const int32_t rt = batchRayFilter(r);
    if (blank) {
        // The filter writes nothing for the stretch, which needs no shading
        // then when the batch shades such runs anyway: what its shading
        // could report, the batch's does.
        if (batchShadesLike(s, front, rt)) {
            *rc = 0;
            return true;
        }
        makePixelRun(x0, x1, &run);
    }
    *rc = batchAppendQuick(s, front, &run, x0, rt) ? 0 : batchAddRun(s, od, front, &run, x0);
    return true;
}

}  // namespace vlr
