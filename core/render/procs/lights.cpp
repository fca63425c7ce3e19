// The lighting loop, the light set-up and the shadow filter lists.
// Holds: a record holds one reference to its light and its filter list; a
// light that fails its set-up is reported with LIGHT_ERROR, loses the
// record's reference and is left out; TERMINATE always passes up.
#include "core/render/procs/lights.h"

#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/renderer/renderer_internal.h"

namespace vlr {

namespace {

// Collects the lights of a state tree into an array and evaluates them for shading.
// countGlobalLights finds how many records are needed; buildGlobalLights then walks the same tree
// and passes each light it takes to lightSetup, which fills the record at count. Lights without
// requirement bit 0x200 get their directions and colours there once, while sampleLights refreshes
// the others on each run. Shadow filters gather per record, are handed to the light by
// applyShadowFilters and can be cleared for reuse.
constexpr int32_t kFilterGrow = 8;
constexpr int32_t kMaxLightDepth = kMaxStateDepth + 1;

// Only records below count own references; one abandoned by lightSetup lies beyond it.
RenderStatus lightArrayDestroy(LibObject* obj) {
    auto* a = reinterpret_cast<LightArray*>(obj);
    for (int32_t i = 0; i < a->count; ++i) {
        if (a->records[i].instance) libRelease(&a->records[i].instance->obj);
        if (a->records[i].filters) libRelease(&a->records[i].filters->obj);
    }
    freeBytes(a->records);
    freeBytes(a);
    return 0;
}

// Handles a failure of one light: TERMINATE up, else a LIGHT_ERROR report
// whose non-zero answer ends the set-up.
RenderStatus lightFailure(RenderStatus rc, Renderer* r) {
    if (rc & rsTerminate) return rc;
    return errorHandler(statusAddCategory(rc, rsLightError), r->view.context, 0);
}

// Finds light i of a state and checks it; *out null when it is not taken.
RenderStatus takeLight(StateNode* s, ShadingView* env, int32_t i, int includeAll,
                       ProcInstance** out, uint32_t* mask) {
    *out = nullptr;
    ProcInstance* p = nullptr;
    RenderStatus rc = getProcByIdx(s->lightProcs, env, i, -1, mask, &p);
    uint16_t flags = 0;
    if (rc == 0) rc = vfyShadeTree(p, kLightBits, kResultNone);
    if (rc == 0 && p->slots.lightProperties) rc = p->slots.lightProperties(p, &flags);
    if (rc != 0) {
        if (p != nullptr) p->stateFlags |= kProcFailed;
        return rc;
    }
    // includeAll can be set only for the state a walk starts from, since the recursion passes 0;
    // below it a light is taken only when its property bit 4 is set.
    if (includeAll || (flags & 4)) *out = p;
    return 0;
}

}  // namespace

LightArray* lightArrayCreate(int32_t n) {
    auto* a = reinterpret_cast<LightArray*>(newLibObject(sizeof(LightArray)));
    if (a == nullptr) return nullptr;
    a->obj.destroy = lightArrayDestroy;
    a->count = 0;
    a->mask = 0;
    // At least one record is allocated, so n of 0 still gives a valid empty array.
    size_t bytes = static_cast<size_t>(n > 0 ? n : 1) * sizeof(LightRecord);
    a->records = static_cast<LightRecord*>(getBytes(bytes));
    if (a->records == nullptr) {
        freeBytes(a);
        return nullptr;
    }
    std::memset(a->records, 0, bytes);
    return a;
}

ShadowFilterList* shadowFilterListCreate() {
    auto* l = reinterpret_cast<ShadowFilterList*>(newLibObject(sizeof(ShadowFilterList)));
    if (l == nullptr) return nullptr;
    l->obj.destroy = shadowFilterListDestroy;
    l->capacity = 2;
    l->count = 0;
    l->entries = static_cast<ShadowFilter*>(getBytes(2 * sizeof(ShadowFilter)));
    if (l->entries == nullptr) {
        freeBytes(l);
        return nullptr;
    }
    return l;
}

RenderStatus shadowFilterListDestroy(LibObject* obj) {
    auto* l = reinterpret_cast<ShadowFilterList*>(obj);
    freeBytes(l->entries);
    freeBytes(l);
    return 0;
}

// Each light writes from sample first on: with first 8 and count 4, directions fill floats 24 to
// 35 and colours 32 to 47. first + count must not exceed 32, the room in a record. The first
// failure ends the loop, so later lights are not sampled.
RenderStatus sampleLights(ShadingContext* sc, int32_t first, int32_t count) {
    for (int32_t i = 0; i < sc->lightCount; ++i) {
        LightRecord* rec = &sc->lights[i];
        ProcInstance* p = rec->instance;
        if (p->stateFlags & kProcFailed) return rsLinkFailure;
        // Without this bit, the values lightSetup stored for all 32 samples still hold.
        if (!(p->requirementMask & 0x200)) continue;
        RenderStatus rc = 0;
        if (!(rec->sampleFlags & kLightNoDirection) && p->slots.lightDirection)
            rc = p->slots.lightDirection(p, sc, rec->directions + 3 * first, count);
        if (rc == 0 && p->slots.shade) rc = p->slots.shade(p, sc, rec->colours + 4 * first, count);
        if (rc == 0 && (rec->sampleFlags & kLightAfterIlluminate) && p->slots.afterIlluminate)
            rc = p->slots.afterIlluminate(p, sc, rec, count);
        if (rc != 0) return rc;
    }
    return 0;
}

// Uses the record at count without a bounds check, so the array must have been created with room
// for each light taken. count rises only on full success; the record of a failed light is cleared
// and reused by the next call.
RenderStatus lightSetup(Renderer* r, LightArray* a, ProcInstance* p, uint32_t m,
                        const float matrix[16], const float normal[16]) {
    LightRecord* rec = &a->records[a->count];
    std::memset(rec, 0, sizeof *rec);
    libHold(&p->obj);
    rec->instance = p;
    a->mask |= m & kLightBits;
    uint32_t f = m & kLightBits;
    // These option bits reach prepare only; they are removed again before the links are prepared.
    if (r->optionFlags & kOptShadowMaps) f |= 128;
    if (r->optionFlags & kOptStubPass) f |= 64;
    if (r->optionFlags & kOptTracedShadows) f |= 0x4000000;
    RenderStatus rc = p->slots.prepare ? p->slots.prepare(p, f) : 0;
    uint16_t props = 0;
    if (p->slots.lightProperties) (void)p->slots.lightProperties(p, &props);
    // A property among 1, 2 and 32 makes the light vary per sample. Setting the bit on the
    // instance as well is what makes sampleLights call it.
    if (props & (1 | 2 | 32)) {
        p->requirementMask |= 0x200;
        f |= 0x200;
    }
    f &= ~(128u | 64u | 0x4000000u);
    if (rc == 0) rc = prepareLinks(p->params, r->shadingContext, f);
    if (rc == 0 && p->slots.transform) rc = p->slots.transform(p, matrix, normal);
    // Comes after transform, so the light has been given its state's matrices before the fixed
    // values are computed.
    if (rc == 0 && !(f & 0x200)) {
        if (!(m & 0x100) && p->slots.lightDirection)
            rc = p->slots.lightDirection(p, r->shadingContext, rec->directions, 32);
        if (rc == 0 && p->slots.shade) rc = p->slots.shade(p, r->shadingContext, rec->colours, 32);
        if (rc == 0) p->stateFlags |= kProcPrepared;
    }
    if (rc == 0) {
        rec->sampleFlags = (m & 0x100) ? kLightNoDirection : 0;
        if (m & (1u << 28)) rec->sampleFlags |= kLightAfterIlluminate;
        if (m & (1u << 29)) rec->sampleFlags |= kLightOwnDiffuse;
        rec->diffuseFactors = nullptr;
        rec->filters = shadowFilterListCreate();
        if (rec->filters == nullptr) {
            rc = rsNoMemory;
        } else {
            // This is the record's own reference, given back in lightArrayDestroy.
            libHold(&rec->filters->obj);
        }
    }
    if (rc == 0) {
        ++a->count;
        return 0;
    }
    // The mark is set before the release, which may drop the last reference. No filter list needs
    // releasing here, since creating it is the last step that can fail.
    p->stateFlags |= kProcFailed;
    rec->instance = nullptr;
    libRelease(&p->obj);
    return lightFailure(rc, r);
}

// Adds to *counter without clearing it, so the caller sets the start value. When the handler
// answers 0 the light is skipped and the walk goes on; another answer ends it.
RenderStatus countGlobalLights(StateNode* s, ShadingView* env, int32_t* counter, int includeAll) {
    if (s->depth > kMaxLightDepth) return statusAddCategory(rsInvalidArgument, rsRenderError);
    for (int32_t i = 0; i < procDirGroupCount(s->lightProcs); ++i) {
        ProcInstance* p = nullptr;
        uint32_t mask = 0;
        RenderStatus rc = takeLight(s, env, i, includeAll, &p, &mask);
        if (rc != 0) {
            if (rc & rsTerminate) return rc;
            if (rc == rsLinkFailure) continue;  // reported when its description failed
            RenderStatus answer =
                errorHandler(statusAddCategory(rc, rsLightError), env->context, 0);
            if (answer != 0) return answer;
            continue;
        }
        if (p != nullptr) ++*counter;
    }
    for (StateNode* c = s->firstChild; c != nullptr; c = c->nextSibling)
        if (RenderStatus rc = countGlobalLights(c, env, counter, 0); rc != 0) return rc;
    return 0;
}

RenderStatus buildGlobalLights(Renderer* r, StateNode* s, LightArray* a, int includeAll) {
    if (s->depth > kMaxLightDepth) return statusAddCategory(rsInvalidArgument, rsRenderError);
    for (int32_t i = 0; i < procDirGroupCount(s->lightProcs); ++i) {
        ProcInstance* p = nullptr;
        uint32_t mask = 0;
        // A light that failed in the count is failed now and not taken again.
        RenderStatus rc = takeLight(s, &r->view, i, includeAll, &p, &mask);
        if (rc != 0 || p == nullptr) continue;
        if (RenderStatus st = lightSetup(r, a, p, mask, s->transform.point, s->transform.normal);
            st != 0)
            return st;
    }
    for (StateNode* c = s->firstChild; c != nullptr; c = c->nextSibling)
        if (RenderStatus rc = buildGlobalLights(r, c, a, 0); rc != 0) return rc;
    return 0;
}

// The entries keep their memory, so new filters need no allocation until the reached capacity is
// used up.
RenderStatus clearShadowFilters(LightArray* a) {
    if (a == nullptr) return 0;
    for (int32_t i = 0; i < a->count; ++i)
        if (a->records[i].filters) a->records[i].filters->count = 0;
    return 0;
}

// An entry whose repeat has come down to 0 does not count, nor does a negative one.
int anyShadowFilters(const LightArray* a) {
    if (a == nullptr) return 0;
    for (int32_t i = 0; i < a->count; ++i) {
        const ShadowFilterList* l = a->records[i].filters;
        for (int32_t k = 0; l && k < l->count; ++k)
            if (l->entries[k].repeat > 0) return 1;
    }
    return 0;
}

// Equal colours share an entry, compared exactly in all four components: adding repeat 2 and then
// -2 leaves the entry with repeat 0, which applyShadowFilters skips. For a record without a list
// the filter is dropped and 0 returned.
RenderStatus addShadowFilter(LightRecord* rec, const float colour[4], int16_t repeat) {
    ShadowFilterList* l = rec->filters;
    if (l == nullptr) return 0;
    for (int32_t k = 0; k < l->count; ++k) {
        ShadowFilter* e = &l->entries[k];
        if (e->colour[0] == colour[0] && e->colour[1] == colour[1] && e->colour[2] == colour[2] &&
            e->colour[3] == colour[3]) {
            e->repeat = static_cast<int16_t>(e->repeat + repeat);
            return 0;
        }
    }
    if (l->count == l->capacity) {
        // Capacity goes 2, 10, 18 and so on; the test keeps the sum within int16_t, whose largest
        // value is 32767.
        if (l->capacity > 32767 - kFilterGrow) return rsNoMemory;
        int16_t nc = static_cast<int16_t>(l->capacity + kFilterGrow);
        // The result goes to a separate pointer first, so a failed resize leaves the list's
        // pointer and capacity as they were.
        auto* g = static_cast<ShadowFilter*>(resizeBytes(l->entries, nc * sizeof(ShadowFilter)));
        if (g == nullptr) return rsNoMemory;
        l->entries = g;
        l->capacity = nc;
    }
    ShadowFilter* e = &l->entries[l->count++];
    std::memcpy(e->colour, colour, sizeof e->colour);
    e->repeat = repeat;
    return 0;
}

RenderStatus applyShadowFilters(LightArray* a) {
    if (a == nullptr) return 0;
    for (int32_t i = 0; i < a->count; ++i) {
        LightRecord* rec = &a->records[i];
        ProcInstance* p = rec->instance;
        if (rec->filters == nullptr || p->slots.applyShadowFilter == nullptr) continue;
        for (int32_t k = 0; k < rec->filters->count; ++k)
            if (rec->filters->entries[k].repeat != 0)
                (void)p->slots.applyShadowFilter(p, &rec->filters->entries[k]);
    }
    return 0;
}

RenderStatus resetLightShadowing(LightArray* a) {
    if (a == nullptr) return 0;
    for (int32_t i = 0; i < a->count; ++i) {
        ProcInstance* p = a->records[i].instance;
        if (p->slots.resetShadowing) (void)p->slots.resetShadowing(p);
    }
    return 0;
}

}  // namespace vlr
