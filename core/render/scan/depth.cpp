// The depth renderer (kind 2): renders no image. For every light that casts
// shadows it scans the scene as the light's shadow views see it into depth
// maps, with the scanline renderer's scan state, edges and visible span list
// and an output description whose span output measures depths.
// Holds: the state tree keeps its items for every map (each map resets and
// re-enters them under its own viewing matrix); a scan state exists only
// from the set-up of one map until that map is written; the renderer's
// camera and the caller's image description are the light's while its map
// renders and are put back after.
#include <cstdio>
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/matrix.h"
#include "core/render/options.h"
#include "core/render/procs/lights.h"
#include "core/render/renderer/kinds.h"
#include "core/render/renderer/state.h"
#include "core/render/scan/scan_internal.h"
#include "core/render/table_cache.h"
#include "core/render/util.h"

namespace vlr {

namespace {

// Set per map on a state whose bound lies wholly in the map's view. A state with items takes it
// over from its parent, and depthClearInside takes it off again before the next map.
constexpr uint32_t kStateInside = 8;
// These two bits are tested in the number read from a light's "flags=" word. "flags=6" is a shadow
// light that is global wherever it stands, "flags=2" one that is global only at the root.
// kLightMapToCache is tested in what the light's lightProperties reports instead.
constexpr uint16_t kLightCastsShadows = 2;
constexpr uint16_t kLightIsGlobal = 4;
constexpr uint16_t kLightMapToCache = 8;

// The depth renderer record: the scanline record, then the viewing matrix
// of the map being rendered and its normal matrix.
struct DepthRenderer {
    // Must stay the first member: depthOf casts the Renderer, which is scan.base, straight to this
    // record.
    ScanRenderer scan;
    float mapView[16];
    float mapNormal[16];
};

// Valid only for a renderer made by depthRendererCreate, which allocates the larger record.
DepthRenderer* depthOf(Renderer* r) {
    return reinterpret_cast<DepthRenderer*>(r);
}

// --- light collection ----------------------------------------------------------

// Reads the light flags of entry e into its value word ("flags=%d" in the
// first word after the first that begins with "flags"). Returns 0,
// NULL_DESCRIPTOR or NO_MEMORY.
RenderStatus readLightFlags(ProcDirEntry* e) {
    // Set before anything can fail. An entry without a "flags" word keeps 0 and so casts no
    // shadows.
    e->value = 0;
    e->hasValue = 1;
    char* text = copyString(e->text ? e->text : "");
    if (text == nullptr) return rsNoMemory;
    char* words[64];
    int count = 0;
    const int ok = splitWords(text, 1, " \t", &count, words);
    if (ok < 0 || count < 1) {
        freeBytes(text);
        return rsNullDescriptor;
    }
    // Word 0 is skipped, and the bound of 64 keeps the loop inside words whatever count says. The
    // search ends at the first word with the prefix even if it holds no number: "flagship flags=2"
    // leaves the value 0.
    for (int i = 1; i < count && i < 64; ++i) {
        if (std::strncmp(words[i], "flags", 5) != 0) continue;
        int v = 0;
        if (std::sscanf(words[i], "flags=%d", &v) == 1) e->value = static_cast<uint32_t>(v);
        break;
    }
    freeBytes(text);
    return 0;
}

// The two passes split the shadow lights without overlap. With flags 2 a light at the root goes to
// the global pass and one below it to the local pass; with flags 6 it goes to the global pass from
// any state; with flags 0 neither pass takes it.
bool qualifies(uint32_t flags, bool atRoot, bool globalPass) {
    if (!(flags & kLightCastsShadows)) return false;
    if (globalPass) return (flags & kLightIsGlobal) || atRoot;
    return !(flags & kLightIsGlobal) && !atRoot;
}

// Besides counting, this stores the parsed flags in each entry's value. fillState and
// stateShadowLights only read that value, so the count has to cover the tree before either of them
// runs.
RenderStatus countState(StateNode* s, int32_t* counter, bool atRoot) {
    const int32_t n = s->lightProcs ? procDirGroupCount(s->lightProcs) : 0;
    for (int32_t i = 0; i < n; ++i) {
        ProcDirEntry* e = nullptr;
        if (RenderStatus rc = getEntByIdx(s->lightProcs, i, -1, &e); rc != 0) return rc;
        if (RenderStatus rc = readLightFlags(e); rc != 0) return rc;
        if (qualifies(e->value, atRoot, true)) ++*counter;
    }
    return 0;
}

}  // namespace

// Counts the shadow lights of the subtree that belong in the global array.
RenderStatus shadowLightsCount(StateNode* s, int32_t* counter, int32_t atRoot) {
    // Bounds the recursion: a state deeper than this ends the count with an error. The counter is
    // only added to, so the caller sets it to 0 first.
    if (s->depth > kMaxStateDepth + 1) return statusAddCategory(rsInvalidArgument, rsRenderError);
    if (RenderStatus rc = countState(s, counter, atRoot != 0); rc != 0) return rc;
    for (StateNode* c = s->firstChild; c != nullptr; c = c->nextSibling)
        if (RenderStatus rc = shadowLightsCount(c, counter, 0); rc != 0) return rc;
    return 0;
}

namespace {

// Prepares and transforms light i of state s into the next record of a.
RenderStatus fillOne(Renderer* r, StateNode* s, int32_t i, LightArray* a) {
    ProcInstance* p = nullptr;
    uint32_t mask = 0;
    if (RenderStatus rc = getProcByIdx(s->lightProcs, &r->view, i, -1, &mask, &p); rc != 0)
        return rc;
    // The order matters: the procedure is checked to be a light, then prepared, and only then
    // given its matrices.
    if (RenderStatus rc = vfyShadeTree(p, kLightBits, kResultNone); rc != 0) return rc;
    if (p->slots.prepare)
        if (RenderStatus rc = p->slots.prepare(p, 0); rc != 0) return rc;
    float m[16], n[16];
    // The camera is still the caller's here, since lights are collected before the first map puts
    // its own camera in place. localMatrix is the copy that depthCopyMatrix made.
    if (r->camera.cameraFlags & kCameraPremultiply) {
        matrixMultiply(s->localMatrix, r->camera.matrix, m);
    } else {
        std::memcpy(m, s->localMatrix, sizeof m);
    }
    adjunct(m, n);
    if (p->slots.transform)
        if (RenderStatus rc = p->slots.transform(p, m, n); rc != 0) return rc;
    // There is no bounds check. The array must have been created for the number of entries that
    // pass the same qualifies test.
    LightRecord* rec = &a->records[a->count];
    std::memset(rec, 0, sizeof *rec);
    // The record keeps its own hold on the instance. The count goes up last, so a light that fails
    // earlier leaves no half-filled record inside the counted range.
    libHold(&p->obj);
    rec->instance = p;
    ++a->count;
    return 0;
}

// Appends the state's lights that belong to the pass, judged by the flags countState stored. Using
// the same test as the count keeps fillOne within the array.
RenderStatus fillState(Renderer* r, StateNode* s, LightArray* a, bool atRoot, bool globalPass) {
    const int32_t n = s->lightProcs ? procDirGroupCount(s->lightProcs) : 0;
    for (int32_t i = 0; i < n; ++i) {
        ProcDirEntry* e = nullptr;
        if (RenderStatus rc = getEntByIdx(s->lightProcs, i, -1, &e); rc != 0) return rc;
        if (!qualifies(e->value, atRoot, globalPass)) continue;
        if (RenderStatus rc = fillOne(r, s, i, a); rc != 0) return rc;
    }
    return 0;
}

// Walks the states as shadowLightsCount does, with atRoot true for the top call alone, so that
// both select the same lights.
RenderStatus fillSubtree(Renderer* r, StateNode* s, LightArray* a, bool atRoot) {
    if (RenderStatus rc = fillState(r, s, a, atRoot, true); rc != 0) return rc;
    for (StateNode* c = s->firstChild; c != nullptr; c = c->nextSibling)
        if (RenderStatus rc = fillSubtree(r, c, a, false); rc != 0) return rc;
    return 0;
}

}  // namespace

RenderStatus shadowLightsFill(Renderer* r, StateNode* s, LightArray* a) {
    return fillSubtree(r, s, a, s == r->stateRoot);
}

// Gives a non-root state its own array of its local shadow lights.
RenderStatus stateShadowLights(Renderer* r, StateNode* s, void*) {
    // The root is left out because its shadow lights all belong to the global array, which
    // shadowLightsCollect gives it.
    if (s == r->stateRoot || s->lightProcs == nullptr) return 0;
    const int32_t n = procDirGroupCount(s->lightProcs);
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        ProcDirEntry* e = nullptr;
        if (RenderStatus rc = getEntByIdx(s->lightProcs, i, -1, &e); rc != 0) return rc;
        if (qualifies(e->value, false, false)) ++count;
    }
    // A state with no local shadow lights keeps whatever activeLights it had.
    if (count == 0) return 0;
    LightArray* a = lightArrayCreate(count);
    if (a == nullptr) return rsNoMemory;
    libHold(&a->obj);
    // The status is kept until the array is attached. A fill that fails halfway then still leaves
    // the array, and the instances it holds, with an owner.
    RenderStatus rc = fillState(r, s, a, false, false);
    if (s->activeLights) libRelease(&s->activeLights->obj);
    s->activeLights = a;
    return rc;
}

// Builds the one array of global shadow lights in two walks, count then fill. With no such light
// it succeeds and leaves globalLights and the root's lights as they were.
RenderStatus shadowLightsCollect(Renderer* r) {
    int32_t n = 0;
    if (RenderStatus rc = shadowLightsCount(r->stateRoot, &n, 1); rc != 0) return rc;
    if (n == 0) return 0;
    LightArray* a = lightArrayCreate(n);
    if (a == nullptr) return rsNoMemory;
    libHold(&a->obj);
    RenderStatus rc = shadowLightsFill(r, r->stateRoot, a);
    // The array has two owners, the renderer and the root state, hence two holds. Both are in
    // place before a failed fill is reported, so the usual clean-up releases a partial array too.
    r->globalLights = a;
    libHold(&a->obj);
    if (r->stateRoot->activeLights) libRelease(&r->stateRoot->activeLights->obj);
    r->stateRoot->activeLights = a;
    return rc;
}

// --- per-state passes ---------------------------------------------------------------

RenderStatus depthCopyMatrix(Renderer*, StateNode* s, void*) {
    // depthEnterPrimitives overwrites transform.point for every map, so the scene's own matrix is
    // saved here once. Run after a map, this would save a matrix that already includes that map's
    // view.
    std::memcpy(s->localMatrix, s->transform.point, sizeof s->localMatrix);
    return 0;
}

// Without this a state found inside one light's view would skip classification in the next map,
// where it may lie partly or wholly outside.
RenderStatus depthClearInside(Renderer*, StateNode* s, void*) {
    s->stateFlags &= ~kStateInside;
    return 0;
}

RenderStatus depthFreeItems(Renderer* r, StateNode* s, void* arg) {
    return stateFreeItems(r, s, arg);
}

// Enters one state's items into the current map's scan. It relies on a preorder walk, because a
// state looks at its parent's inside flag, and on depthMapSetup having set mapView and the
// skeleton.
RenderStatus depthEnterPrimitives(Renderer* r, StateNode* s, void*) {
    DepthRenderer* dr = depthOf(r);
    // Computed afresh from localMatrix, so views do not pile up from map to map. It comes before
    // the early return, so states without items get their matrices as well.
    matrixMultiply(s->localMatrix, dr->mapView, s->transform.point);
    adjunct(s->transform.point, s->transform.normal);
    if ((s->stateFlags & kStateNothingAdded) || s->items == nullptr) return 0;
    if (s->parent && (s->parent->stateFlags & kStateInside)) s->stateFlags |= kStateInside;
    const float rows = static_cast<float>(dr->scan.skeleton->od->gridRows);
    const float* m = (s->stateFlags & 1) ? nullptr : s->transform.point;
    int32_t cls = 0;
    float yMax = rows, yMin = -1.0f;
    // A bound that can't be projected need not end the map. If the error handler returns 0, the
    // state goes on with yMax at the full row count; any other status stops the walk.
    auto fallback = [&](RenderStatus rc) -> RenderStatus {
        yMax = rows;
        return errorHandler(statusAddCategory(rc, rsRenderError), r->view.context, 0);
    };
    // Inside a parent that is inside, only the y range is needed and classification is skipped.
    if (s->stateFlags & kStateInside) {
        cls = 1;
        if (RenderStatus rc = boundScreenYRange(r->view.viewport, m, &s->bound, &yMax, &yMin);
            rc != 0)
            if (RenderStatus a = fallback(rc); a != 0) return a;
    } else if (s->stateFlags & kStateUnbounded) {
        // With no bound to test, the state counts as neither inside nor outside and keeps the full
        // row range.
        cls = 0;
    } else if (RenderStatus rc =
                   boundClassifyYRange(r->view.viewport, rows, m, &s->bound, &yMax, &yMin, &cls);
               rc != 0) {
        if (RenderStatus a = fallback(rc); a != 0) return a;
        cls = 0;
    }
    if (cls == 1) s->stateFlags |= kStateInside;
    // Wholly outside this map's view: the items are left out, and the 0 reports no failure.
    if (cls == -1) return 0;
    for (ItemEntry* e = s->items; e != nullptr; e = e->next) {
        Primitive* p = e->item;
        if (p == nullptr || (p->flags & kPrimNoDepthMap)) continue;
        // Items are kept from map to map, so what an earlier map left in the primitive has to be
        // reset before it is entered again.
        if (RenderStatus rc = primResetTree(r, p); rc != 0) return rc;
        // The reset lets go of the state; the primitive is still this state's.
        libHold(&s->obj);
        p->state = s;
        if (s->stateFlags & kStateInside) p->flags |= kPrimInside;
        // Each item gets its own copy, since addINYSM takes a pointer and a change made through it
        // must not reach the next item.
        float y = yMax;
        if (RenderStatus rc = addINYSM(r, p, &y, cls, nullptr); rc != 0) return rc;
    }
    return 0;
}

// --- one map ------------------------------------------------------------------------

RenderStatus depthMapSetup(Renderer* r, const char* name) {
    DepthRenderer* dr = depthOf(r);
    auto* od = reinterpret_cast<OutputDesc*>(newLibObject(sizeof(OutputDesc)));
    if (od == nullptr) return rsNoMemory;
    // Clears everything after the object header, which newLibObject has already set up.
    std::memset(reinterpret_cast<uint8_t*>(od) + sizeof(LibObject), 0,
                sizeof(OutputDesc) - sizeof(LibObject));
    // This hold covers the set-up only. It is dropped when the viewing matrix fails and again
    // right after initRender; from then on the description is reached through the skeleton.
    libHold(&od->obj);
    (void)newDepthOutputDesc(od, r->imageDesc, r->optionFlags);
    // Held before the old state is released, so the root can't drop to no holders when it is
    // already the current state.
    libHold(&r->stateRoot->obj);
    if (r->currentState) libRelease(&r->currentState->obj);
    r->currentState = r->stateRoot;
    // By now r->camera and r->imageDesc are the light's, put there by depthMapPass, so the
    // matrices and the viewport below are those of the map.
    if (RenderStatus rc = cameraViewMatrix(&r->camera, dr->mapView); rc != 0) {
        libRelease(&od->obj);
        return rc;
    }
    adjunct(dr->mapView, dr->mapNormal);
    viewportInit(r->view.viewport, r->imageDesc, &r->camera);
    r->view.perspective = r->camera.projection == kCameraPerspective ? 1 : 0;
    RenderStatus rc = initRender(&dr->scan.skeleton, od, r->view.context, r->optionFlags,
                                 r->view.viewport, &r->camera, r->imageDesc);
    libRelease(&od->obj);
    if (rc != 0) return rc;
    Skeleton* s = dr->scan.skeleton;
    // These come from this map's skeleton, so every set-up has to renew them.
    r->view.viewToWorld = s->clipInfo->viewToWorld;
    r->view.worldToViewT = s->clipInfo->worldToViewT;
    s->appHandle = r->appHandle;
    s->renderer = r;
    // Copied because the caller's name is a local buffer of depthMapPass.
    s->mapName = copyString(name);
    if (s->mapName == nullptr) return rsNoMemory;
    s->flags |= kOptDepthOnly;
    return depthTableCreate(r);
}

namespace {

// Renders one map from set-up to writing. The walk starts at the state that owns the light, so a
// local light's map takes in only that state's subtree, while a light in the root's array gets the
// whole scene.
RenderStatus renderOneMap(Renderer* r, StateNode* state, const char* name, uint16_t props) {
    DepthRenderer* dr = depthOf(r);
    if (RenderStatus rc = depthMapSetup(r, name); rc != 0) {
        (void)depthTableRelease(r);
        return rc;
    }
    Skeleton* s = dr->scan.skeleton;
    if (props & kLightMapToCache) s->flags |= kOptDepthToCache;
    RenderStatus rc = preorderWalk(r, state, depthEnterPrimitives, nullptr);
    if (rc == 0) rc = aascan(r);
    if (rc == 0) rc = preorderWalk(r, state, depthClearInside, nullptr);
    // The walk that clears the inside flags runs here too, its status ignored so that the first
    // error is the one reported. Only a failing table release replaces that error, with rsFailure.
    if (rc != 0) {
        (void)preorderWalk(r, state, depthClearInside, nullptr);
        const RenderStatus rel = depthTableRelease(r);
        destroySkeleton(s);
        dr->scan.skeleton = nullptr;
        return rel == 0 ? rc : rsFailure;
    }
    // The map is written from the skeleton, so this must come before it is destroyed.
    rc = depthMapWrite(s);
    destroySkeleton(s);
    // Nulled so that depthRendererDestroy does not write and destroy it a second time.
    dr->scan.skeleton = nullptr;
    return rc;
}

}  // namespace

// Renders the maps of every light in the state's array. The light drives the loop: beginShadowMaps
// opens it, nextShadowMap supplies a camera, image and name per map, and endShadowMaps closes it.
// An error return skips endShadowMaps.
RenderStatus depthMapPass(Renderer* r, StateNode* state, void*) {
    LightArray* a = state->activeLights;
    if (a == nullptr) return 0;
    for (int32_t i = 0; i < a->count; ++i) {
        ProcInstance* p = a->records[i].instance;
        if (p == nullptr) continue;
        // 0xffffffff is failure and 1 means the light wants no maps, which is also assumed when
        // the slot is empty. Any other value goes on.
        const RenderStatus begin = p->slots.beginShadowMaps ? p->slots.beginShadowMaps(p) : 1;
        if (begin == 0xffffffffu) return rsFailure;
        if (begin == 1) continue;
        uint16_t props = 0;
        if (p->slots.lightProperties)
            if (RenderStatus rc = p->slots.lightProperties(p, &props); rc != 0) return rc;
        for (;;) {
            RenderCamera cam{};
            ImageDesc img{};
            char name[64] = {};
            const RenderStatus next =
                p->slots.nextShadowMap
                    ? p->slots.nextShadowMap(p, &cam, &img, name, &r->camera, r->imageDesc)
                    : 1;
            // 1 ends the list and 0 means a map was supplied. A light that answers 0, 0, 1 gets
            // two maps.
            if (next == 1) break;
            if (next != 0) return next;
            // Guarantees an end to the name: at most 63 characters of it are used.
            name[63] = '\0';
            const RenderCamera keptCam = r->camera;
            const ImageDesc keptImg = *r->imageDesc;
            *r->imageDesc = img;
            // The light fills a fresh camera whose object header is not the renderer's, so the
            // renderer's header is kept across the assignment.
            const LibObject obj = r->camera.obj;
            r->camera = cam;
            r->camera.obj = obj;
            const RenderStatus rc = renderOneMap(r, state, name, props);
            // Put back before the status is looked at, so a failed map also leaves the caller's
            // image description as it was. The next call of nextShadowMap is handed these restored
            // values.
            r->camera = keptCam;
            *r->imageDesc = keptImg;
            if (rc != 0) return rc;
        }
        if (p->slots.endShadowMaps && p->slots.endShadowMaps(p) == 0xffffffffu) return rsFailure;
    }
    return 0;
}

namespace {

RenderStatus depthRendererRender(Renderer* r, uint32_t) {
    if (r->currentState == nullptr) return rsFailure;  // a renderer renders its scene once
    if (RenderStatus rc = scanAppScene(r); rc != 0) return rc;
    if (RenderStatus rc = scanBoundPasses(r); rc != 0) return rc;
    // Has to come before the lights are collected and the first map is set up, as both work from
    // localMatrix.
    if (RenderStatus rc = preorderWalk(r, r->stateRoot, depthCopyMatrix, nullptr); rc != 0)
        return rc;
    if (RenderStatus rc = shadowLightsCollect(r); rc != 0) return rc;
    // Relies on shadowLightsCollect having parsed the flags of every state's entries, which it
    // does even when it finds no global light.
    if (RenderStatus rc = preorderWalk(r, r->stateRoot, stateShadowLights, nullptr); rc != 0)
        return rc;
    // Postorder: the maps of local lights in the subtrees come before those of the global lights
    // at the root.
    if (RenderStatus rc = postorderWalk(r, r->stateRoot, depthMapPass, nullptr); rc != 0) return rc;
    if (r->currentState) libRelease(&r->currentState->obj);
    // A null current state marks the scene as rendered, which the test at the top checks.
    r->currentState = nullptr;
    (void)postorderWalk(r, r->stateRoot, depthFreeItems, nullptr);
    return 0;
}

// Also serves depthRendererCreate when it fails after the common set-up, so members may still be
// null. It carries on past failures and reports them at the end.
RenderStatus depthRendererDestroy(Renderer* r) {
    DepthRenderer* dr = depthOf(r);
    int32_t failures = 0;
    RenderStatus first = 0;
    auto note = [&](RenderStatus rc) {
        if (rc == 0) return;
        if (failures++ == 0) first = rc;
    };
    if (r->globalLights) libRelease(&r->globalLights->obj);
    r->globalLights = nullptr;
    if (r->currentState) libRelease(&r->currentState->obj);
    r->currentState = nullptr;
    if (r->stateRoot) {
        (void)postorderWalk(r, r->stateRoot, depthFreeItems, nullptr);
        libRelease(&r->stateRoot->obj);
        r->stateRoot = nullptr;
    }
    // After a finished map there is nothing to do here, since renderOneMap has nulled the pointer.
    if (Skeleton* s = dr->scan.skeleton) {
        note(depthMapWrite(s));
        destroySkeleton(s);
        dr->scan.skeleton = nullptr;
    }
    // The copy reads the renderer's table cache, so it comes before rendererFreeCommon.
    if (r->shaderCache && r->view.tableCache)
        note(tableCacheCopy(r->view.tableCache, r->shaderCache));
    freeShadingContext(r->shadingContext);
    r->shadingContext = nullptr;
    note(rendererFreeCommon(r));
    freeBytes(r);
    timerReport("Finish");
    if (failures == 0) return 0;
    // A single failure is returned as itself with the render category; two or more become a plain
    // rsFailure in that category.
    return failures == 1 ? statusAddCategory(first, rsRenderError) : rsRenderError | rsFailure;
}

}  // namespace

// Returns 0 or the first failure with RENDER_ERROR.
RenderStatus depthRendererCreate(RenderContext* ctx, int32_t, Renderer** out, AppWord app,
                                 ImageDesc* img, const RenderCamera* cam, TableCache* cache,
                                 const char* options) {
    int32_t flags = 0;
    if (options != nullptr && options[0] != '\0') {
        const OptionDesc desc[] = {{"flags", &flags, optInt, 1, 0}, {nullptr, nullptr, 0, 0, 0}};
        if (RenderStatus rc = parseOptions(desc, options); rc != 0)
            return statusAddCategory(rc, rsRenderError);
    }
    auto* dr = reinterpret_cast<DepthRenderer*>(newLibObject(sizeof(DepthRenderer)));
    if (dr == nullptr) return rsRenderError | rsNoMemory;
    // The zeroes matter to depthRendererDestroy, which tests pointers for null to see what there
    // is to release.
    std::memset(reinterpret_cast<uint8_t*>(dr) + sizeof(LibObject), 0,
                sizeof(DepthRenderer) - sizeof(LibObject));
    Renderer* r = &dr->scan.base;
    if (RenderStatus rc = rendererInitCommon(ctx, r, cache); rc != 0) {
        // Until the common set-up succeeds only the memory is freed; later failures go through
        // depthRendererDestroy.
        freeBytes(r);
        return statusAddCategory(rc, rsRenderError);
    }
    r->m.destroy = depthRendererDestroy;
    r->m.render = depthRendererRender;
    r->m.addValue = scanAddValueMethod;
    r->m.addObject = scanAddObjectMethod;
    r->m.addPrimitive = scanAddPrimitiveMethod;
    r->m.addAppObject = scanAddAppObjectMethod;
    // The description is kept by pointer, not copied. It must outlive the renderer's use of it,
    // and its contents change while a map renders.
    r->imageDesc = img;
    r->appHandle = app;
    // Only the low 16 bits are kept: an option value of 65537 becomes 1.
    r->optionFlags = static_cast<uint16_t>(flags);
    dr->scan.optionFlags = r->optionFlags;
    // The camera, unlike the image description, is copied; the renderer's own object header
    // survives the copy.
    const LibObject obj = r->camera.obj;
    std::memcpy(&r->camera, cam, sizeof(RenderCamera));
    r->camera.obj = obj;
    r->shadingContext = newShadingContext(32);
    if (r->shadingContext == nullptr) {
        depthRendererDestroy(r);
        return rsRenderError | rsNoMemory;
    }
    if (RenderStatus rc = shadingContextSetMask(r->shadingContext, 0x401000, 3); rc != 0) {
        depthRendererDestroy(r);
        return statusAddCategory(rc, rsRenderError);
    }
    r->shadingContext->viewRef = &r->view;
    // The scene stays in world space: the maps' viewing matrices take it to
    // each light's view.
    matrixIdentity(r->viewMatrix);
    matrixIdentity(r->viewNormal);
    matrixIdentity(r->stateRoot->transform.point);
    matrixIdentity(r->stateRoot->transform.normal);
    *out = r;
    return 0;
}

}  // namespace vlr
