// Running procedures: preparation once per render, the link lists run
// before and after an instance, vector normalisation and the colour
// compositing defaults.
// Holds: a failed instance is never shaded (LINK_FAILURE); TERMINATE passes
// up unreported; other preparation failures are reported with ATTR_ERROR.
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/render/geom/shading_context.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/vec3x4.h"

namespace vlr {

namespace {

// Prepares procedure instances, runs them with their links, and supplies the vector and colour
// arithmetic. initShadTree readies the root instance and has prepareLinks descend into its
// parameter links; procEvaluate then runs the before links, the instance's own shade slot and the
// after links, with procListRun recursing through nested ones. The prepared and failed bits in
// stateFlags are the shared state: preparation sets them and procListRun refuses a failed link, so
// preparation has to come before evaluation.
RenderContext* scContext(const ShadingContext* sc) {
    return (sc && sc->viewRef) ? sc->viewRef->context : nullptr;
}

}  // namespace

RenderStatus initShadTree(ProcInstance* p, ShadingContext* sc, uint32_t flags) {
    if (p->stateFlags & kProcPrepared) return 0;
    if (p->stateFlags & kProcFailed) return rsLinkFailure;
    // A missing prepare slot counts as success. The instance's own prepare runs before those of
    // its links, and its failure skips them.
    RenderStatus rc = p->slots.prepare ? p->slots.prepare(p, flags) : 0;
    if (rc == 0) rc = prepareLinks(p->params, sc, flags);
    if (rc != 0) {
        // Marked before the status is passed on, so a later call stops at the failed check and
        // does not run prepare again.
        p->stateFlags |= kProcFailed;
        if (rc & rsTerminate) return rc;
        return errorHandler(statusAddCategory(rc, rsAttrError), scContext(sc), 0);
    }
    p->stateFlags |= kProcPrepared;
    return 0;
}

RenderStatus prepareLinks(ParamDescriptor* list, ShadingContext* sc, uint32_t flags) {
    bool failed = false;
    for (ParamDescriptor* d = list; d != nullptr && d->name != nullptr; ++d) {
        ProcInstance* l = d->linked;
        if (l == nullptr) continue;
        // A link already known to have failed does not stop the walk: the remaining links are
        // still prepared, and LINK_FAILURE is returned at the end.
        if (l->stateFlags & kProcFailed) {
            failed = true;
            continue;
        }
        if (l->stateFlags & kProcPrepared) continue;
        if (l->slots.prepare) {
            RenderStatus rc = l->slots.prepare(l, flags);
            if (rc == 0) rc = prepareLinks(l->params, sc, flags);
            if (rc != 0) {
                if (rc & rsTerminate) return rc;
                // A nonzero answer from the callback ends the walk at once; 0 marks this link as
                // failed and goes on to the next descriptor.
                RenderStatus answer =
                    errorHandler(statusAddCategory(rc, rsAttrError), scContext(sc), 0);
                if (answer != 0) return answer;
                l->stateFlags |= kProcFailed;
                failed = true;
            }
        }
        l->stateFlags |= kProcPrepared;
    }
    return failed ? rsLinkFailure : 0;
}

RenderStatus procListRun(ParamDescriptor* list, ShadingContext* sc, uint16_t kind, int32_t count) {
    for (ParamDescriptor* d = list; d != nullptr && d->name != nullptr; ++d) {
        ProcInstance* l = d->linked;
        // Links of another kind, and linked instances without a shade slot, are passed over
        // without an error.
        if (d->linkKind != kind || l == nullptr || l->slots.shade == nullptr) continue;
        if (l->stateFlags & kProcFailed) return rsLinkFailure;
        RenderStatus rc = 0;
        if (l->linkFlags & 1) rc = procListRun(l->params, sc, kLinkBefore, count);
        // The link writes into the storage its descriptor's cell points at now, which is how its
        // result becomes the parameter's value. A parameter without a cell gives it a null output.
        if (rc == 0) rc = l->slots.shade(l, sc, d->cell ? d->cell->storage : nullptr, count);
        if (rc == 0 && (l->linkFlags & 2)) rc = procListRun(l->params, sc, kLinkAfter, count);
        if (rc != 0) return rc;
    }
    return 0;
}

RenderStatus procEvaluate(ProcInstance* p, ShadingContext* sc, void* out, int32_t count) {
    RenderStatus rc = 0;
    if (p->linkFlags & 1) rc = procListRun(p->params, sc, kLinkBefore, count);
    if (rc == 0 && p->slots.shade) rc = p->slots.shade(p, sc, out, count);
    if (rc == 0 && (p->linkFlags & 2)) rc = procListRun(p->params, sc, kLinkAfter, count);
    return rc;
}

void normalizeVectors(float* v, int32_t count) {
    int32_t i = 0;
#if defined(__SSE2__)
    // Four vectors at a time: the square root and the divisions are the
    // correctly rounded ones of the scalar loop below, so the results are
    // the same bits.
    for (; i + 4 <= count; i += 4) {
        // Vectors are packed three floats each, so one step covers twelve floats. With count 6
        // this loop does vectors 0 to 3 and the scalar loop does 4 and 5.
        float* p = v + 3 * i;
        __m128 x, y, z;
        componentsOf4(p, &x, &y, &z);
        normalizeComponents4(&x, &y, &z);
        storeComponents4(p, x, y, z);
    }
#endif
    for (; i < count; ++i) {
        float* p = v + 3 * i;
        float sq = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
        // The negated test also catches a NaN sum. Zero vectors, and those whose squares underflow
        // to 0, become zero instead of being divided by 0. For (3, 0, 4) the sum is 25, the length
        // 5 and the result (0.6, 0, 0.8).
        if (!(sq > 0.0f)) {
            p[0] = p[1] = p[2] = 0.0f;
            continue;
        }
        float len = std::sqrt(sq);
        p[0] /= len, p[1] /= len, p[2] /= len;
    }
}

void colorOverTinted(const float* f, const float* b, float* r) {
    if (f[3] >= 1.0f) {
        r[0] = f[0], r[1] = f[1], r[2] = f[2], r[3] = f[3];
        return;
    }
    // A negative back opacity still weights the colour by its magnitude but adds nothing to the
    // alpha. With f[3] = 0.25 and b[3] = -0.5, w is 0.375 and alpha stays 0.25; with b[3] = 0.5, w
    // is the same and alpha is 0.625.
    float w = (1.0f - f[3]) * std::fabs(b[3]);
    for (int i = 0; i < 3; ++i) r[i] = f[i] + b[i] * f[4 + i] * w;
    float alpha = b[3] >= 0.0f ? 1.0f - (1.0f - b[3]) * (1.0f - f[3]) : f[3];
    if (b[3] < 1.0f)
        for (int i = 0; i < 3; ++i) r[4 + i] = b[4 + i] * f[4 + i];
    r[3] = alpha;
}

void colorBlendTinted(const float* f, const float* b, float* r) {
    // Results are gathered here and stored last, so r may be the same array as f or b.
    float out[4];
    for (int i = 0; i < 3; ++i) out[i] = f[i] + f[4 + i] * b[i] * (1.0f - f[3]);
    out[3] = 1.0f - (1.0f - b[3]) * (1.0f - f[3]);
    if (b[3] < 1.0f)
        for (int i = 0; i < 3; ++i) r[4 + i] = b[4 + i] * f[4 + i];
    for (int i = 0; i < 4; ++i) r[i] = out[i];
}

void colorOver(const float* f, const float* b, float* r) {
    if (f[3] >= 1.0f) {
        for (int i = 0; i < 4; ++i) r[i] = f[i];
        return;
    }
    float w = (1.0f - f[3]) * std::fabs(b[3]);
    float out[4];
    for (int i = 0; i < 3; ++i) out[i] = f[i] + b[i] * w;
    out[3] = b[3] >= 0.0f ? 1.0f - (1.0f - b[3]) * (1.0f - f[3]) : f[3];
    for (int i = 0; i < 4; ++i) r[i] = out[i];
}

}  // namespace vlr
