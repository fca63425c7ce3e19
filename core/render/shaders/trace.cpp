// Reflection, refraction and shadow tracing. A traced ray tests the scene's
// ray-trace root (the bounding-box primitive of the root state); a hit is
// shaded in a one-sample shading context from the renderer's pool with the
// hit primitive's surface and lights, whose own traces nest one level
// deeper. Holds: every one-sample context and hit record taken is given
// back before the function returns; the depth limit (at most 64, the
// renderer's option) and the weight threshold bound the recursion.
#include "core/render/shaders/trace.h"

#include <cmath>
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/geom/shading_context.h"
#include "core/render/lights/light_common.h"
#include "core/render/matrix.h"
#include "core/render/prims/prim_data.h"
#include "core/render/procs/lights.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/renderer/state.h"

namespace vlr {

namespace {

// Stands in for a surface or background that has no usable shade procedure; both colours are set,
// each with alpha 1.
const float kBlue[8] = {0, 0, 1, 1, 0, 0, 1, 1};

// A one-sample shading context of the renderer's pool with room for the
// sample's ray and hit records.
struct OneSample {
    ShadingContext* sc = nullptr;
    BlockPool* pool = nullptr;
    TracedRay ray{};
    RayHit hit{};

    RenderStatus take(Renderer* r) {
        if (RenderStatus rc = selectVarPool(r, 0); rc != 0) return rc;
        // The pool is remembered because another one may be selected before the block is returned,
        // and it must go back where it came from.
        pool = r->selectedVarPool;
        sc = newVarBlock(r);
        if (sc == nullptr) return rsNoMemory;
        // The context points into this object, so the object must not be copied or moved while the
        // context is in use. The records are what startRay reads when the hit's surface traces
        // further rays.
        sc->lightData = &ray;
        sc->surfaceData = &hit;
        sc->sampleCount = 1;
        return 0;
    }
    // Runs on each way out of the functions that hold one, so their early error returns need no
    // cleanup of their own.
    ~OneSample() {
        if (sc) blockPoolFree(pool, sc);
    }
};

// Gives each ray a new serial from the context, cut to 32 bits; without a context the tag is 0.
uint32_t nextTag(ShadingView* v) {
    return v->context ? static_cast<uint32_t>(v->context->nextSerial++) : 0;
}

RenderStatus activateRoot(Renderer* r, Primitive* root) {
    if (root->flags & kPrimActive) return 0;
    PrimTransform t;
    if (root->flags & kPrimIdentity) {
        t.flags = kTransformIdentity;
        matrixIdentity(t.point);
        matrixIdentity(t.normal);
    } else {
        primStateTransform(root, &t);
        t.flags = 0;
    }
    if (root->primClass->activate)
        if (RenderStatus rc = root->primClass->activate(r, root, &t); rc != 0) return rc;
    // Set only after activation succeeded, so a failed root is tried again by the next ray.
    root->flags |= kPrimActive;
    return 0;
}

// Points the hit's output at the context's own arrays, so shadeHit writes its results in place. A
// null array in the context is passed on as null.
HitShading destinations(ShadingContext* sc) {
    HitShading hs{};
    hs.position = sc->position;
    hs.normal = sc->normal;
    hs.reflection = sc->reflection;
    hs.facing = sc->facing;
    hs.uv = sc->uv;
    hs.solidCoord = sc->solidCoord;
    hs.bumpU = sc->bumpU;
    hs.bumpV = sc->bumpV;
    hs.colour = sc->vertexColor;
    hs.backFace = sc->flags;
    hs.lookupUV[0] = sc->uvDerivatives[0];
    hs.lookupUV[1] = sc->uvDerivatives[2];
    // The u and v widths lie side by side in one array, the layout the texture code reads as
    // widths[2 * i] and widths[2 * i + 1]. The second pointer is formed only when the array
    // exists.
    hs.filterTerm[0] = sc->uvDerivatives[4];
    hs.filterTerm[1] = sc->uvDerivatives[4] ? sc->uvDerivatives[4] + 1 : nullptr;
    hs.depth = sc->uvDerivatives[1];
    return hs;
}

// Fills the one-sample context from a hit: vectors, ray and hit records,
// the hit primitive's lights.
RenderStatus prepareHit(OneSample* one, RayHit* hit, const TracedRay* ray) {
    ShadingContext* sc = one->sc;
    Primitive* hp = hit->prim;
    if (hp->primClass->shadeHit) {
        HitShading hs = destinations(sc);
        // Cleared before the call, so a flag from the block's earlier use can't remain if shadeHit
        // doesn't set it.
        if (sc->flags) sc->flags[0] = 0;
        if (RenderStatus rc = hp->primClass->shadeHit(hp, hit, &ray->ray, &hs); rc != 0) return rc;
    } else {
        // A class without shadeHit supplies only the position; the other arrays are not filled
        // here.
        std::memcpy(sc->position, hit->point, sizeof hit->point);
    }
    one->ray = *ray;
    one->hit = *hit;
    // The lights are borrowed from the hit primitive's state, not from the surface that sent the
    // ray. Without a state or light array the count is 0.
    const LightArray* a = hp->state ? hp->state->activeLights : nullptr;
    sc->lights = a ? a->records : nullptr;
    sc->lightCount = a ? a->count : 0;
    return 0;
}

ProcInstance* surfaceOf(const RayHit* hit) {
    return hit->prim ? hit->prim->surface : nullptr;
}

// The moved-on ray of a transparency continuation or a shadow ray.
void continueRay(const TracedRay* in, const RayHit* hit, TracedRay* out) {
    *out = *in;
    // The new origin is the hit point: from origin 0 along direction 1 with t 5 it is 5, and a
    // maxDist of 20 shrinks to 15.
    for (int k = 0; k < 3; ++k) out->ray.origin[k] = in->ray.origin[k] + hit->t * in->ray.dir[k];
    // With no primitive to name as the start, the origin is moved one more direction vector past
    // the hit.
    if (hit->prim == nullptr)
        for (int k = 0; k < 3; ++k) out->ray.origin[k] += in->ray.dir[k];
    // A maxDist of 0 means no limit and is kept as it is.
    if (in->ray.maxDist != 0) out->ray.maxDist = in->ray.maxDist - hit->t;
    out->ray.start = hit->prim;
}

// Shades one hit and, where it is transparent, what lies behind it. The hit stays owned by
// traceRay and must live until this returns, since the continuation ray is built from it.
RenderStatus shadeHitSurface(ShadingView* v, Primitive* root, RayHit* hit, TracedRay* ray,
                             uint32_t kind, float colour[8]) {
    Renderer* r = v->renderer;
    OneSample one;
    if (RenderStatus rc = one.take(r); rc != 0) return rc;
    ShadingContext* sc = one.sc;
    if (RenderStatus rc = prepareHit(&one, hit, ray); rc != 0) return rc;
    ProcInstance* s = surfaceOf(hit);
    // The surface tree is prepared when a ray first reaches it; a prepared or failed one is left
    // alone. The failed flag is tested again below, because the preparation itself may set it.
    if (s && !(s->stateFlags & (kProcPrepared | kProcFailed)))
        if (RenderStatus rc = initShadTree(s, sc, 0); rc != 0) return rc;
    if (sc->lightCount > 0)
        if (RenderStatus rc = sampleLights(sc, 0, 1); rc != 0) return rc;
    if (sc->normal) normalizeVectors(sc->normal, 1);
    // An unusable surface is not an error: the ray returns blue with status 0.
    if (s == nullptr || (s->stateFlags & kProcFailed) || s->slots.shade == nullptr) {
        std::memcpy(colour, kBlue, sizeof kBlue);
        return 0;
    }
    float* res = sc->result;
    if (s->linkFlags & 1)
        if (RenderStatus rc = procListRun(s->params, sc, kLinkBefore, 1); rc != 0) return rc;
    if (RenderStatus rc = s->slots.shade(s, sc, res, 1); rc != 0) return rc;
    // The ray goes on behind the surface only when alpha is below 1 and the requirement bit
    // 0x2000000 is not set.
    if (res[3] < 1.0f && !(s->requirementMask & 0x2000000)) {
        TracedRay next;
        continueRay(ray, hit, &next);
        next.ray.depth = ray->ray.depth + 1;
        // The weight is passed on without a cut for the surface's alpha, so only the depth limit
        // grows tighter with each transparent layer.
        next.weight = r->pruningThreshold == 0 ? 1.0f : ray->weight;
        if (r->optionFlags & kOptMapFilter) next.travelled = ray->travelled + hit->t;
        float a = res[3];
        // A negative alpha scales the colour by its size and then counts as 0: colour 0.8 with
        // alpha -0.5 becomes 0.4 with alpha 0.
        if (a < 0) {
            a = -a;
            res[3] = 0;
        }
        for (int k = 0; k < 3; ++k) res[k] *= a;
        float behind[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        uint32_t f = 0;
        if (RenderStatus rc = traceRay(v, root, &next, behind, kind, &f); rc != 0) return rc;
        // Flags 1, 2 and 4 mean that behind was filled by a pruned ray, a hit or a background. At
        // the depth limit the flag is 8, and the surface's colour stays as scaled above.
        if ((f & 7) && r->compositeFiltered) r->compositeFiltered(res, behind, res);
    }
    // These run after compositing, so they work on the colour that already includes what lies
    // behind.
    if (s->linkFlags & 2)
        if (RenderStatus rc = procListRun(s->params, sc, kLinkAfter, 1); rc != 0) return rc;
    std::memcpy(colour, res, 8 * sizeof(float));
    return 0;
}

}  // namespace

// Only a direction running against the normal is mirrored. With n (0, 0, 1) and d (0.6, 0, -0.8),
// nd is -0.8 and the result is (0.6, 0, 0.8); otherwise d is copied unchanged. The length is kept
// only if n has unit length.
void reflectDirection(const float n[3], const float d[3], float out[3]) {
    const float nd = vectorDot(n, d);
    if (nd < 0) {
        for (int k = 0; k < 3; ++k) out[k] = d[k] - 2 * nd * n[k];
    } else {
        std::memcpy(out, d, 3 * sizeof(float));
    }
}

// Returns 0, NO_MEMORY, or the failure of activation, the ray test, the
// lights or the hit's procedures.
RenderStatus traceRay(ShadingView* v, Primitive* root, TracedRay* ray, float colour[8],
                      uint32_t kind, uint32_t* flags) {
    *flags = 0;
    if (root == nullptr) return shadeBackground(v, flags, colour, ray);
    Renderer* r = v->renderer;
    ray->ray.tag = nextTag(v);
    // With a limit of 4, a ray of depth 4 is still traced and one of depth 5 returns flag 8 with
    // colour untouched. The comparison is unsigned, so a negative depth counts as too deep.
    if (static_cast<uint32_t>(r->rayTreeDepth) < static_cast<uint32_t>(ray->ray.depth)) {
        *flags = 8;
        return 0;
    }
    if (ray->weight < r->pruningThreshold) {
        *flags = 1;
        // Copying blue and then clearing both colours' channels leaves opaque black, as the two
        // alphas stay 1.
        std::memcpy(colour, kBlue, sizeof kBlue);
        colour[0] = colour[1] = colour[2] = colour[4] = colour[5] = colour[6] = 0;
        return 0;
    }
    if (RenderStatus rc = activateRoot(r, root); rc != 0) return rc;
    TraceInstance ti{v->context, r};
    RayHit* hit = nullptr;
    int32_t got = 0;
    if (RenderStatus rc =
            root->primClass->intersectRay(&ti, root, 0, &ray->ray, 1.0f, 0, kind, &hit, &got);
        rc != 0)
        return rc;
    if (got > 1) return 0;
    // A miss takes the background, which sets the flags itself: 4 when it gave a colour, 0 when
    // there is none.
    if (got == 0) return shadeBackground(v, flags, colour, ray);
    *flags = 2;
    const RenderStatus rc = shadeHitSurface(v, root, hit, ray, kind, colour);
    // The hit record belongs to this function once the test has returned it, so it is freed
    // whether or not shading succeeded.
    contextFreeBlock(v->context, hit);
    return rc;
}

namespace {

// The ray leaving sample i of a shading run: from its hit point, one level
// deeper than the ray that reached it.
bool startRay(ShadingContext* sc, int32_t i, float w, TracedRay* out, const float** inDir) {
    // Without the ray and hit records there is nothing to continue from; the callers then return 0
    // with flags 0 and leave the colour alone.
    if (sc->lightData == nullptr || sc->surfaceData == nullptr || sc->viewRef == nullptr)
        return false;
    const TracedRay* in = &sc->lightData[i];
    const RayHit* h = &sc->surfaceData[i];
    const Renderer* r = sc->viewRef->renderer;
    *out = TracedRay{};
    std::memcpy(out->ray.origin, h->point, sizeof h->point);
    // The shadow mark is taken off before counting, so a shadow ray of depth 2 leads to an
    // ordinary ray of depth 3.
    out->ray.depth =
        static_cast<int32_t>((static_cast<uint32_t>(in->ray.depth) & ~kShadowRayBit) + 1);
    // The caller's factor w accumulates along the path: a ray of weight 0.5 reflected with 0.4
    // goes on with 0.2. With a threshold of 0 pruning is off and each ray has weight 1.
    out->weight = r->pruningThreshold != 0 ? in->weight * w : 1.0f;
    out->ray.maxDist = 0;
    out->ray.start = h->prim;
    if (r->optionFlags & kOptMapFilter) out->travelled = in->travelled + h->t;
    *inDir = in->ray.dir;
    return true;
}

}  // namespace

RenderStatus traceReflection(ShadingContext* sc, uint32_t* flags, float colour[8], int32_t i,
                             float w) {
    *flags = 0;
    TracedRay ray;
    const float* D = nullptr;
    if (!startRay(sc, i, w, &ray, &D) || sc->normal == nullptr) return 0;
    reflectDirection(sc->normal + 3 * i, D, ray.ray.dir);
    Primitive* p = ray.ray.start;
    // The shading normal can differ from a polygon's flat normal and send the reflection into the
    // polygon's own plane, so the direction is checked against the flat normal.
    if (p && p->primClass->type == kPrimPolygon && p->renderData) {
        const auto* rd = static_cast<const PolygonRenderData*>(p->renderData);
        float P[3] = {rd->normal[0], rd->normal[1], rd->normal[2]};
        // Turns the flat normal to the side the ray came from, so that a positive c below means
        // leaving on that side.
        if (vectorDot(P, D) > 0)
            for (float& c : P) c = -c;
        const float c = vectorDot(P, ray.ray.dir);
        // A direction too low over the plane loses its part along P, is normalized and is lifted
        // slightly. With P (0, 0, 1) and direction (0.8, 0, -0.6), c is -0.6, t becomes (1, 0, 0)
        // and the ray leaves along (1, 0, 0.017455).
        if (c < 0.0174524f) {
            float t[3];
            for (int k = 0; k < 3; ++k) t[k] = ray.ray.dir[k] - c * P[k];
            (void)normalizeVector(t, t);
            for (int k = 0; k < 3; ++k) ray.ray.dir[k] = t[k] + 0.017455f * P[k];
        }
    }
    ShadingView* v = sc->viewRef;
    return traceRay(v, v->rayTraceRoot, &ray, colour, kTraceReflect, flags);
}

RenderStatus traceRefraction(ShadingContext* sc, float ior, uint32_t* flags, float colour[8],
                             int32_t i, float w) {
    *flags = 0;
    TracedRay ray;
    const float* D = nullptr;
    if (!startRay(sc, i, w, &ray, &D)) return 0;
    // The ray passes straight through when ior is 1 or there is no normal.
    std::memcpy(ray.ray.dir, D, 3 * sizeof(float));
    if (ior != 1.0f && sc->normal) {
        float eta = ior;
        // The ratio is inverted where the sample's flag marks a back face: 0.5 becomes 2. The
        // lower bound on ior keeps the division from running to huge values.
        if (sc->flags && sc->flags[i] && ior > 1e-5f) eta = 1.0f / ior;
        const float* N = sc->normal + 3 * i;
        const float nd = vectorDot(N, D);
        const float c = -nd;
        // This is the squared cosine of the refracted ray. With eta 1.5 and c 0.6 it is 1 - 0.64 *
        // 2.25 = -0.44, so no refracted ray exists and the direction is mirrored instead, which
        // also keeps sqrt from a negative argument.
        const float k = 1 - (1 - c * c) * eta * eta;
        for (int a = 0; a < 3; ++a)
            ray.ray.dir[a] =
                k >= 0 ? eta * D[a] + (eta * c - std::sqrt(k)) * N[a] : D[a] - 2 * nd * N[a];
    }
    ShadingView* v = sc->viewRef;
    return traceRay(v, v->rayTraceRoot, &ray, colour, kTraceRefract, flags);
}

// Returns 0, NO_MEMORY, a TERMINATE failure of the instantiation, or the
// error handler's answer to a background that cannot be used.
RenderStatus shadeBackground(ShadingView* v, uint32_t* flags, float colour[8],
                             const TracedRay* ray) {
    *flags = 0;
    ProcDirectory* list = v->backgroundProcs;
    if (list == nullptr) return 0;
    // The view keeps the background instance in this integer field, so it is created by the first
    // ray that needs it and used again by later ones.
    auto* inst = reinterpret_cast<ProcInstance*>(v->reserved2);
    // A background that was rejected earlier is treated as none, so its error is reported only
    // once.
    if (inst && (inst->stateFlags & kProcFailed)) return 0;
    Renderer* r = v->renderer;
    if (inst == nullptr) {
        const uint32_t allowed = (r->optionFlags & kOptLightDataVectors) ? 0x807000u : 0x4000u;
        uint32_t mask = allowed;
        const RenderStatus rc = getProcByIdx(list, v, 0, -1, &mask, &inst);
        if (rc != 0) {
            // A terminating failure goes straight back; others go to the error handler, whose
            // answer decides whether rendering continues.
            if (rc & rsTerminate) return rc;
            return errorHandler(statusAddCategory(rc, rsAttrError), v->context, 0);
        }
        // Stored before the checks, so that the failed mark set below is found by the next ray.
        v->reserved2 = reinterpret_cast<uintptr_t>(inst);
        if (inst->resultType != 34 || (inst->requirementMask & 0x39dff000u & ~allowed) != 0) {
            inst->stateFlags |= kProcFailed;
            return errorHandler(rsAttrError | rsInvalidGlobalEnvironment, v->context, 0);
        }
    }
    OneSample one;
    if (RenderStatus rc = one.take(r); rc != 0) return rc;
    ShadingContext* sc = one.sc;
    // The background takes its lookup direction from the reflection array, so the ray's own
    // direction goes there; no position or normal is set.
    std::memcpy(sc->reflection, ray->ray.dir, 3 * sizeof(float));
    one.ray = *ray;
    sc->lights = nullptr;
    sc->lightCount = 0;
    if (!(inst->stateFlags & (kProcPrepared | kProcFailed)))
        if (RenderStatus rc = initShadTree(inst, sc, 0x4000); rc != 0) return rc;
    if ((inst->stateFlags & kProcFailed) || inst->slots.shade == nullptr) {
        // An unusable background still counts as one: the colour is blue and the flag below is 4.
        std::memcpy(colour, kBlue, sizeof kBlue);
    } else {
        if (RenderStatus rc = procEvaluate(inst, sc, sc->result, 1); rc != 0) return rc;
        std::memcpy(colour, sc->result, 8 * sizeof(float));
    }
    *flags = 4;
    return 0;
}

namespace {

// The shadow colour of a transparent hit, shaded at the hit when the
// surface's colour varies or its query has none. Failures of that shading
// leave the queried colour.
void shadeForShadow(ShadingView* v, RayHit* hit, TracedRay* ray, ProcInstance* s, float colour[8]) {
    // Each early return leaves colour as the query gave it, and the destructor gives back the
    // context.
    OneSample one;
    if (one.take(v->renderer) != 0) return;
    ShadingContext* sc = one.sc;
    if (prepareHit(&one, hit, ray) != 0) return;
    if (!(s->stateFlags & (kProcPrepared | kProcFailed)) && initShadTree(s, sc, 0) != 0) return;
    for (int16_t k = 0; k < sc->lightCount; ++k) {
        ProcInstance* l = sc->lights[k].instance;
        // The flag is up on each light only while the lights are sampled here, inside a shading
        // run that may be using the same instances. Their state is saved into this context's
        // records first.
        l->linkFlags |= 4;
        if (l->slots.saveState) (void)l->slots.saveState(l, sc, sc->lights[k].colours);
    }
    const RenderStatus lit = sc->lightCount > 0 ? sampleLights(sc, 0, 1) : 0;
    for (int16_t k = 0; k < sc->lightCount; ++k) {
        ProcInstance* l = sc->lights[k].instance;
        // Flags and state are put back before the sampling status is looked at, so a failure can't
        // leave the lights marked.
        l->linkFlags &= static_cast<uint8_t>(~4u);
        if (l->slots.restoreState) (void)l->slots.restoreState(l, sc, sc->lights[k].colours);
    }
    if (lit != 0) return;
    if ((s->stateFlags & kProcFailed) || s->slots.shade == nullptr) {
        std::memcpy(colour, kBlue, sizeof kBlue);
        return;
    }
    // Marks the surface for the length of this run; the bit is cleared on success and failure
    // alike.
    s->linkFlags |= 4;
    RenderStatus rc = (s->linkFlags & 1) ? procListRun(s->params, sc, kLinkBefore, 1) : 0;
    if (rc == 0) rc = s->slots.shade(s, sc, sc->result, 1);
    if (rc == 0 && (s->linkFlags & 2)) rc = procListRun(s->params, sc, kLinkAfter, 1);
    s->linkFlags &= static_cast<uint8_t>(~4u);
    // The colour is replaced only when all steps succeeded.
    if (rc == 0) std::memcpy(colour, sc->result, 8 * sizeof(float));
}

}  // namespace

// Returns 0 or the failure of the scale, a ray test or a transparent
// surface's query.
RenderStatus traceShadow(ShadingView* v, Primitive* root, TracedRay* ray, Primitive** blocker,
                         float light[4], int32_t* hitFlag) {
    Renderer* r = v->renderer;
    float scale = 1.0f;
    TraceInstance ti{v->context, r};
    // Only a root other than the view's own, with a ray node in its state, gets a scale of its
    // own: it starts from the bounding box's extent and updateFF adjusts it. Otherwise the scale
    // is 1.
    if (root != nullptr && root != v->rayTraceRoot && root->state && root->state->rayNode) {
        const auto* bd = static_cast<const BBoxData*>(root->state->rayNode->typeData);
        scale = bd ? bd->extent : 1.0f;
        if (RenderStatus rc = updateFF(&ti, root, &ray->ray, &scale, kTraceShadow); rc != 0)
            return rc;
    }
    *hitFlag = 0;
    if (blocker) *blocker = nullptr;
    if (root == nullptr) return 0;
    if (RenderStatus rc = activateRoot(r, root); rc != 0) return rc;
    // The mark is written into the caller's ray and stays there after the return.
    ray->ray.depth = static_cast<int32_t>(static_cast<uint32_t>(ray->ray.depth) | kShadowRayBit);
    RayHit* hit = nullptr;
    int32_t got = 0;
    if (RenderStatus rc = root->primClass->intersectRay(&ti, root, 0, &ray->ray, scale, 0,
                                                        kTraceShadow, &hit, &got);
        rc != 0)
        return rc;
    // Nothing in the way: light keeps the caller's values and hitFlag stays 0.
    if (!got) return 0;
    *hitFlag = 1;
    TracedRay local = *ray;
    for (;;) {
        ProcInstance* s = surfaceOf(hit);
        // Surfaces with neither bit block the light outright, without a query or any shading.
        const bool seeThrough = s && (s->requirementMask & (0x400 | 0x2000000));
        float shadow[8] = {0, 0, 0, 1, 0, 0, 0, 1};
        bool opaque = !seeThrough;
        if (seeThrough) {
            // A missing query slot ends the trace with rsNotSupported. The answer
            // rsNoIntrinsicColor is no failure; it means the colour has to be found by shading at
            // the hit.
            RenderStatus q = s->slots.query ? s->slots.query(s, shadow, 3) : rsNotSupported;
            if (q != 0 && q != rsNoIntrinsicColor) {
                contextFreeBlock(v->context, hit);
                return q;
            }
            if ((s->requirementMask & 0x200) || q == rsNoIntrinsicColor)
                shadeForShadow(v, hit, ray, s, shadow);
            // Decided after the shading above, which may have changed the alpha.
            opaque = shadow[3] >= 1.0f;
        }
        if (opaque) {
            // One opaque hit discards what earlier transparent layers let through, and only such a
            // hit is reported as the blocker.
            light[0] = light[1] = light[2] = 0;
            light[3] = 1;
            if (blocker) *blocker = hit->prim;
            contextFreeBlock(v->context, hit);
            return 0;
        }
        const float a = shadow[3];
        // Each layer filters the light by its second colour and by 1 - a. With a 0.25 and a second
        // colour of 0.8, light 1 drops to 0.6, and another such layer leaves 0.36.
        for (int k = 0; k < 3; ++k) light[k] *= shadow[4 + k] * (1 - a);
        light[3] *= a;
        TracedRay next;
        continueRay(&local, hit, &next);
        next.ray.tag = nextTag(v);
        next.weight = 1.0f;
        next.ray.depth =
            static_cast<int32_t>((static_cast<uint32_t>(ray->ray.depth) + 1) | kShadowRayBit);
        local = next;
        // The hit can go now because next already holds the new origin and start primitive; it is
        // cleared so that the next test begins without a record.
        contextFreeBlock(v->context, hit);
        hit = nullptr;
        got = 0;
        if (RenderStatus rc = root->primClass->intersectRay(&ti, root, 0, &local.ray, 1.0f, 0,
                                                            kTraceShadow, &hit, &got);
            rc != 0)
            return rc;
        // Past the last transparent layer the loop ends with light as filtered so far, hitFlag 1
        // and no blocker.
        if (!got) return 0;
    }
}

}  // namespace vlr
