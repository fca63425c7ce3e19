// The renderer object: creation by kind, the set-up and tear-down common to
// all kinds, the run, the callback setters and the common method bodies.
// Holds: every run starts with a private copy of the application's table
// cache; the release callback lives in every primitive class of the
// context, so it applies to every renderer made on it.
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/camera.h"
#include "core/render/geom/shading_context.h"
#include "core/render/geom/vertex.h"
#include "core/render/matrix.h"
#include "core/render/prims/prim_data.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/kinds.h"
#include "core/render/renderer/state.h"
#include "core/render/stubs.h"
#include "core/render/table_cache.h"
#include "core/render/util.h"

namespace vlr {

namespace {

// The defaults let the renderer call its sources without testing for null. An answer of 1 means
// there is nothing to fetch, and this one serves the surface, light and polygon queries as well as
// the scene's child test.
int sourceDefault(AppWord, AppWord) {
    return 1;
}
// Leaves its output arguments untouched, so a caller must look at the answer before using them.
int fetchDefault(AppWord, AppWord, char***, int32_t*, int16_t**, int32_t*, int16_t*) {
    return 1;
}
// Also stands in when the application installs a surface or light source without a release
// function.
int releaseDefault(AppWord, AppWord, char**, int32_t, int16_t*, int32_t) {
    return 0;
}
int polyNextDefault(AppWord, AppWord, AppWord, AppWord*, uint32_t*, uint16_t*) {
    return 1;
}
int polyFormatDefault(AppWord, AppWord, AppWord, uint16_t*, int16_t*) {
    return 1;
}
int polyVertexDefault(AppWord, AppWord, AppWord, float*) {
    return 1;
}
int polyExtraDefault(AppWord, AppWord) {
    return 0;
}
int sceneRootDefault(AppWord, AppWord*) {
    return 1;
}
int sceneChildDefault(AppWord, AppWord, int32_t, AppWord*) {
    return 1;
}
int sceneBoundDefault(AppWord, AppWord, float*) {
    return 1;
}
int sceneTransformDefault(AppWord, AppWord, float*) {
    return 1;
}
// Answers 0 for done, so an application object without an expansion callback adds nothing and the
// render goes on.
int expandDefault(Renderer*, AppWord) {
    return 0;
}
// rendererInitCommon puts this into the renderer only. The primitive classes get a release
// function from rendererSetPrimCallbacks.
RenderStatus releaseDefaultPrim(Primitive*) {
    return 1;
}

// Visits the built-in array, if there is one, and then the linked user classes. next is read after
// fn returns, so fn must not free the class it is given.
void forEachClass(RenderContext* ctx, void (*fn)(PrimClass*, void*), void* arg) {
    for (int i = 0; ctx->classes && i < kBuiltinClassCount; ++i) fn(&ctx->classes[i], arg);
    for (PrimClass* c = ctx->userClasses; c != nullptr; c = c->next) fn(c, arg);
}

// Either every text is copied or nothing is kept. A null entry still gets an allocated string, so
// each slot below count can be freed in the same way.
RenderStatus copyTexts(char** texts, int32_t count, char*** out) {
    *out = nullptr;
    if (count < 0) count = 0;
    // At least one slot is requested, so that an empty list still gets an array and null can only
    // mean that memory ran out.
    auto** copies = static_cast<char**>(getBytes((count > 0 ? count : 1) * sizeof(char*)));
    if (copies == nullptr) return rsNoMemory;
    for (int32_t i = 0; i < count; ++i) {
        copies[i] = copyString(texts[i] ? texts[i] : "");
        if (copies[i] == nullptr) {
            for (int32_t k = 0; k < i; ++k) freeBytes(copies[k]);
            freeBytes(copies);
            return rsNoMemory;
        }
    }
    *out = copies;
    return 0;
}

// Builds a directory from copies of the texts into *slot (held).
RenderStatus setList(char** texts, int32_t count, const int16_t* groups, int32_t groupCount,
                     ProcDirectory** slot) {
    char** copies = nullptr;
    if (copyTexts(texts, count, &copies) != 0) return rsRenderError | rsNoMemory;
    ProcDirectory* d = procDirFromStrings(copies, count, groups, groupCount);
    if (d == nullptr) {
        // The directory was not made, so the copied texts still belong to this function and go
        // together with their array.
        for (int32_t i = 0; i < count; ++i) freeBytes(copies[i]);
        freeBytes(copies);
        return rsRenderError | rsNoMemory;
    }
    freeBytes(copies);  // the directory owns the texts now
    // The old directory is released only after the new one exists, so a failure leaves the list in
    // *slot in force.
    if (*slot != nullptr) libRelease(&(*slot)->obj);
    libHold(&d->obj);
    *slot = d;
    return 0;
}

// Surface and light lists are stored in the current state node, so which node they land in depends
// on the pushes and pops made before the call.
RenderStatus rendererSetSurfaceProcs(Renderer* r, char** texts, int32_t count,
                                     const int16_t* groups, int32_t gc) {
    return setList(texts, count, groups, gc, &r->currentState->surfaceProcs);
}

RenderStatus rendererSetLightProcs(Renderer* r, char** texts, int32_t count, const int16_t* groups,
                                   int32_t gc) {
    if (RenderStatus rc = setList(texts, count, groups, gc, &r->currentState->lightProcs); rc != 0)
        return rc;
    // With this option the lights are set up from the new list at once, and an error in doing so
    // is returned from this call. The list itself stays stored in that case.
    if (r->optionFlags & kOptEarlyLights) {
        RenderStatus rc = stateSetupLights(r, r->currentState, nullptr);
        return rc ? statusAddCategory(rc, rsRenderError) : 0;
    }
    return 0;
}

// Atmosphere and background lists hang on the renderer and its view, not on a state node, so there
// is one of each per renderer. They carry no groups.
RenderStatus rendererSetAtmosphereProcs(Renderer* r, char** texts, int32_t count) {
    return setList(texts, count, nullptr, 0, &r->atmosphereProcs);
}

RenderStatus rendererSetBackgroundProcs(Renderer* r, char** texts, int32_t count) {
    return setList(texts, count, nullptr, 0, &r->view.backgroundProcs);
}

// localMatrix keeps only the matrix of the latest call, while transform.point accumulates.
// matrixMultiply gets the same array as input and output here, so it has to go on allowing that.
RenderStatus rendererConcatTransform(Renderer* r, const float m[16]) {
    StateNode* s = r->currentState;
    std::memcpy(s->localMatrix, m, sizeof s->localMatrix);
    matrixMultiply(m, s->transform.point, s->transform.point);
    // The normal matrix is derived from the finished point matrix, so it has to come after the
    // multiplication.
    adjunct(s->transform.point, s->transform.normal);
    return 0;
}

RenderStatus methodPush(Renderer* r) {
    return statePush(r);
}
RenderStatus methodPop(Renderer* r) {
    return statePop(r);
}

}  // namespace

// Brings a renderer to a state in which every method and callback can be called. The caller has
// already set up the LibObject header. On failure, what was made here is released again, but r
// itself is not freed.
RenderStatus rendererInitCommon(RenderContext* ctx, Renderer* r, TableCache* cache) {
    // Each class has a single renderer pointer, so it refers to the renderer initialised last on
    // this context.
    forEachClass(
        ctx, [](PrimClass* c, void* arg) { c->renderer = static_cast<Renderer*>(arg); }, r);
    // Clears everything after the LibObject header, which keeps its contents. This must come
    // before the assignments below, or it would wipe them.
    std::memset(reinterpret_cast<uint8_t*>(r) + sizeof(LibObject), 0,
                sizeof(Renderer) - sizeof(LibObject));
    r->m.destroy = rendererFreeCommon;
    r->m.render = nullFuncZero;
    r->m.concatTransform = rendererConcatTransform;
    r->m.setSurfaceProcs = rendererSetSurfaceProcs;
    r->m.setAtmosphereProcs = rendererSetAtmosphereProcs;
    r->m.setBackgroundProcs = rendererSetBackgroundProcs;
    r->m.setLightProcs = rendererSetLightProcs;
    // The scene-building methods stay stubs until a renderer kind puts its own functions in these
    // slots.
    r->m.addValue = nullFuncStubbed;
    r->m.addObject = nullFuncStubbed;
    r->m.addPrimitive = nullFuncStubbed;
    r->m.addAppObject = nullFuncStubbed;
    r->m.push = methodPush;
    r->m.pop = methodPop;
    for (auto& w : r->m.reserved) w = nullFuncOne;
    r->surfaceSource = {sourceDefault, fetchDefault, releaseDefault};
    r->lightSource = {sourceDefault, fetchDefault, releaseDefault};
    r->polygonSource = {sourceDefault, polyNextDefault, polyFormatDefault, polyVertexDefault,
                        polyExtraDefault};
    r->sceneSource = {sceneRootDefault, sourceDefault, sceneChildDefault, sceneBoundDefault,
                      sceneTransformDefault};
    r->expandCallback = expandDefault;
    r->releaseCallback = releaseDefaultPrim;
    r->composite = colorOverTinted;
    r->compositeFiltered = colorBlendTinted;
    r->shaderCache = cache;
    r->view.context = ctx;
    r->view.renderer = r;
    r->view.word12 = 4;
    r->view.word13 = 0;
    r->rayTreeDepth = 4;
    for (float& s : r->rayTraceScales) s = 1.0f;
    r->view.viewport = static_cast<Viewport*>(getBytes(sizeof(Viewport)));
    if (r->view.viewport == nullptr) return rsNoMemory;
    std::memset(r->view.viewport, 0, sizeof(Viewport));
    if (RenderStatus rc = stateTreeInit(r); rc != 0) {
        // The viewport is the only thing allocated so far, so this path frees it directly without
        // going through rendererFreeCommon.
        freeBytes(r->view.viewport);
        r->view.viewport = nullptr;
        return rc;
    }
    cameraInit(r);
    initVarPools(r, 20, 20);
    r->recordPool = blockPoolCreate(sizeof(PolygonRenderData), 20, 20);
    for (BlockPool*& v : r->vertexPools) v = nullptr;
    for (BlockPool*& v : r->polyPools) v = nullptr;
    // From here on failures collect in rc, so that one clean-up block below serves all of them.
    RenderStatus rc = r->recordPool ? 0 : rsNoMemory;
    ProcInstance* e = nullptr;
    if (rc == 0) {
        e = procNewInstance(&r->view);
        if (e == nullptr) rc = rsNoMemory;
    }
    if (rc == 0) {
        libHold(&e->obj);
        // The instance is stored before its creation is finished, so that rendererFreeCommon
        // releases it if a later step fails.
        r->errorShader = e;
        rc = procCreateByName(ctx, "errorShader", e);
        if (rc == 0 && e->slots.declare)
            rc = e->slots.declare(e, &e->requirementMask, &e->resultType);
    }
    if (rc != 0) {
        // Release what was made (the root state first: nothing holds items yet).
        libRelease(&r->currentState->obj);
        // currentState and stateRoot each account for one reference, so both are released even
        // when they point to the same node.
        libRelease(&r->stateRoot->obj);
        r->currentState = r->stateRoot = nullptr;
        rendererFreeCommon(r);
        return rc;
    }
    e->stateFlags |= kProcNoAtmosphere;
    return 0;
}

// Serves both as the default destroy method and as the clean-up of a failed rendererInitCommon, so
// it must cope with members that were never made. Pointers are cleared once their objects are
// gone. It does not touch the state nodes, which the failure path releases before calling it.
RenderStatus rendererFreeCommon(Renderer* r) {
    // This is the renderer's own copy from the last run. The application's cache in shaderCache is
    // left alone.
    if (r->view.tableCache != nullptr) {
        destroyTableCache(r->view.tableCache);
        r->view.tableCache = nullptr;
    }
    timerReport("Table Cache");
    if (r->atmosphereProcs) libRelease(&r->atmosphereProcs->obj);
    if (r->view.backgroundProcs) libRelease(&r->view.backgroundProcs->obj);
    if (r->errorShader) libRelease(&r->errorShader->obj);
    r->atmosphereProcs = nullptr;
    r->view.backgroundProcs = nullptr;
    r->errorShader = nullptr;
    freeBytes(r->view.viewport);
    r->view.viewport = nullptr;
    freeVarPools(r);
    blockPoolDestroy(r->recordPool);
    r->recordPool = nullptr;
    for (BlockPool*& v : r->vertexPools) {
        blockPoolDestroy(v);
        v = nullptr;
    }
    // A polygon still held elsewhere keeps its pool until it goes.
    for (BlockPool*& v : r->polyPools) {
        if (v != nullptr) libRelease(&v->obj);
        v = nullptr;
    }
    return 0;
}

// Needs the state tree from stateTreeInit, because the view matrix goes into its root node.
RenderStatus rendererSetCamera(Renderer* r, const RenderCamera* cam) {
    // The embedded camera has an object header of its own, which must not be replaced by the
    // header of the caller's camera.
    LibObject keep = r->camera.obj;
    std::memcpy(&r->camera, cam, sizeof(RenderCamera));
    r->camera.obj = keep;
    if (RenderStatus rc = cameraViewMatrix(cam, r->viewMatrix); rc != 0) return rc;
    adjunct(r->viewMatrix, r->viewNormal);
    // The viewport is computed only if the image description is already set, so imageDesc must be
    // assigned before this call.
    if (r->imageDesc != nullptr) viewportInit(r->view.viewport, r->imageDesc, &r->camera);
    // The root matrices are replaced, not multiplied, so a transform concatenated into the root
    // earlier is lost. The camera therefore has to be set before the scene is built.
    std::memcpy(r->stateRoot->transform.point, r->viewMatrix, sizeof r->viewMatrix);
    std::memcpy(r->stateRoot->transform.normal, r->viewNormal, sizeof r->viewNormal);
    r->view.perspective = cam->projection == kCameraPerspective ? 1 : 0;
    return 0;
}

// Chooses the creation function, then fills in the fields common to all kinds. *out is null after
// every failure.
RenderStatus rendererCreate(RenderContext* ctx, int32_t kind, Renderer** out, AppWord appHandle,
                            ImageDesc* img, const RenderCamera* cam, TableCache* cache,
                            const char* options) {
    *out = nullptr;
    RenderCamera* own = nullptr;
    if (cam == nullptr) {
        // A caller without a camera gets a temporary default one, which lives only until the end
        // of this function.
        own = newDefaultCamera();
        if (own == nullptr) return rsRenderError | rsNoMemory;
        cam = own;
    }
    RenderStatus rc;
    // A context with a dump stream gets the dump renderer whatever kind was asked for. The
    // requested kind is still recorded in the renderer below.
    if (ctx->dumpStream != nullptr) {
        rc = dumpRendererCreate(ctx, kind, out, appHandle, img, cam, cache, options);
    } else {
        switch (kind) {
            case kRendererScanline:
                rc = scanRendererCreate(ctx, kind, out, appHandle, img, cam, cache, options);
                break;
            case kRendererDepth:
                rc = depthRendererCreate(ctx, kind, out, appHandle, img, cam, cache, options);
                break;
            case kRendererLineDraw:
                // This call and the three like it below take no out pointer, so *out stays null.
                // That is why the result is tested together with *out after the switch.
                rc = LDRenderCreate();
                break;
            case kRendererRayTrace:
                rc = RTRenderCreate();
                break;
            case kRendererObjectBuffer:
                rc = OBRenderCreate();
                break;
            case kRendererHardware:
                rc = OGLRenderCreate();
                break;
            default:
                rc = rsUnknownRendererType;
                break;
        }
    }
    if (rc == 0 && *out != nullptr) {
        Renderer* r = *out;
        r->kind = kind;
        r->view.tableCache = nullptr;
        r->view.context = ctx;
        // cam may be the temporary camera, so it has to be read before that one is destroyed
        // below.
        r->view.perspective = cam->projection == kCameraPerspective ? 1 : 0;
    } else {
        *out = nullptr;
    }
    if (own != nullptr) own->obj.destroy(&own->obj);  // the renderer keeps a copy
    return rc;
}

RenderStatus rendererGetContext(Renderer* r, RenderContext** out) {
    *out = r->view.context;
    return 0;
}

AppWord rendererGetAppHandle(const Renderer* r) {
    return r->appHandle;
}

// The application's cache is copied here and not at creation, so entries it gains between two runs
// are seen by the next one.
RenderStatus rendererRun(Renderer* r, uint32_t arg) {
    // The cache of the previous run is kept until this point or until the renderer is freed,
    // whichever comes first.
    if (r->view.tableCache != nullptr) {
        destroyTableCache(r->view.tableCache);
        r->view.tableCache = nullptr;
    }
    if (RenderStatus rc = createTableCache(&r->view.tableCache); rc != 0)
        return statusAddCategory(rc, rsRenderError);
    // If the copy fails, the new cache stays in the view, and the next run or rendererFreeCommon
    // destroys it.
    if (r->shaderCache != nullptr)
        if (RenderStatus rc = tableCacheCopy(r->shaderCache, r->view.tableCache); rc != 0)
            return statusAddCategory(rc, rsRenderError);
    timerReport("Table Cache");
    RenderStatus rc = r->m.render(r, arg);
    // The category is added only to a failure, so success stays exactly 0.
    return rc == 0 ? 0 : statusAddCategory(rc, rsRenderError);
}

// All three are replaced together and null is stored as given, so a caller that wants to change
// one must pass the other two again.
RenderStatus rendererSetOutputCallbacks(Renderer* r, BeginImageFn begin, ProgressFn progress,
                                        EndImageFn end) {
    r->beginImage = begin;
    r->progress = progress;
    r->endImage = end;
    return 0;
}

RenderStatus rendererSetAbortCallback(Renderer* r, AbortFn abortCb) {
    r->abortCallback = abortCb;
    return 0;
}

// Null leaves the callback concerned as it is, unlike in rendererSetOutputCallbacks.
RenderStatus rendererSetPrimCallbacks(Renderer* r, ExpandFn expand, PrimReleaseFn release) {
    if (expand != nullptr) r->expandCallback = expand;
    if (release != nullptr) {
        r->releaseCallback = release;
        // Only classes present at this moment are reached. The function pointer travels through
        // the void* argument because a lambda with a capture could not be passed as fn.
        forEachClass(
            r->view.context,
            [](PrimClass* c, void* arg) { c->release = reinterpret_cast<PrimReleaseFn>(arg); },
            reinterpret_cast<void*>(release));
    }
    return 0;
}

// Both functions are stored without a test, so a null here replaces the default from
// rendererInitCommon.
RenderStatus rendererSetCompositeFunctions(Renderer* r, CompositeFn composite,
                                           CompositeFn filtered) {
    r->composite = composite;
    r->compositeFiltered = filtered;
    return 0;
}

RenderStatus rendererSetSurfaceSource(Renderer* r, SourceQueryFn query, SourceFetchFn fetch,
                                      SourceReleaseFn release) {
    // The test comes before the assignment, so a rejected call leaves the earlier source in place.
    if (query == nullptr || fetch == nullptr) return rsCallbackMissing;
    r->surfaceSource = {query, fetch, release ? release : releaseDefault};
    return 0;
}

RenderStatus rendererSetLightSource(Renderer* r, SourceQueryFn query, SourceFetchFn fetch,
                                    SourceReleaseFn release) {
    if (query == nullptr || fetch == nullptr) return rsCallbackMissing;
    r->lightSource = {query, fetch, release ? release : releaseDefault};
    return 0;
}

RenderStatus rendererSetPolygonSource(Renderer* r, PolyHasFn has, PolyNextFn next,
                                      PolyFormatFn format, PolyVertexFn vertex, PolyExtraFn extra) {
    if (has == nullptr || next == nullptr || format == nullptr || vertex == nullptr)
        return rsCallbackMissing;
    // Only extra may be missing; its default answers 0.
    r->polygonSource = {has, next, format, vertex, extra ? extra : polyExtraDefault};
    return 0;
}

RenderStatus rendererSetSceneSource(Renderer* r, SceneRootFn root, SceneHasChildrenFn has,
                                    SceneChildFn child, SceneBoundFn bound,
                                    SceneTransformFn transform) {
    // No scene function is optional. An application without bounds or transforms passes functions
    // that answer 1, as the defaults do.
    if (!root || !has || !child || !bound || !transform) return rsCallbackMissing;
    r->sceneSource = {root, has, child, bound, transform};
    return 0;
}

// --- the method words from outside ------------------------------------------------

RenderStatus rendererDestroy(Renderer* r) {
    // The method must run before the trim, since it is what gives the pool memory back. Its status
    // is kept and returned afterwards.
    const RenderStatus rc = r->m.destroy(r);
    // Pool slabs this renderer gave back wait for the next one; those the
    // renderer before it left and this one did not take go.
    trimLargeBytes();
    return rc;
}
// This and the functions below go through the method table, so the same call reaches whatever
// function the renderer's kind has installed.
RenderStatus rendererConcat(Renderer* r, const float m[16]) {
    return r->m.concatTransform(r, m);
}
RenderStatus rendererPush(Renderer* r) {
    return r->m.push(r);
}
RenderStatus rendererPop(Renderer* r) {
    return r->m.pop(r);
}
// The method takes a fourth argument that callers of this function cannot set; it is always 0
// here.
RenderStatus rendererAddPrimitive(Renderer* r, Primitive* p, const float* box) {
    return r->m.addPrimitive(r, p, box, 0);
}
RenderStatus rendererAddAppObject(Renderer* r, AppWord object, const float* box) {
    return r->m.addAppObject(r, object, box);
}
RenderStatus rendererAddValue(Renderer* r, AppWord item, const float* box) {
    return r->m.addValue(r, item, box);
}
RenderStatus rendererAddObject(Renderer* r, LibObject* list, const float* box) {
    return r->m.addObject(r, list, box);
}
// The texts are copied by the common method body, so with that body the caller keeps its own
// arrays and may free them after the call.
RenderStatus rendererSurfaceProcs(Renderer* r, char** texts, int32_t count, const int16_t* groups,
                                  int32_t gc) {
    return r->m.setSurfaceProcs(r, texts, count, groups, gc);
}
RenderStatus rendererLightProcs(Renderer* r, char** texts, int32_t count, const int16_t* groups,
                                int32_t gc) {
    return r->m.setLightProcs(r, texts, count, groups, gc);
}
RenderStatus rendererAtmosphereProcs(Renderer* r, char** texts, int32_t count) {
    return r->m.setAtmosphereProcs(r, texts, count);
}
RenderStatus rendererBackgroundProcs(Renderer* r, char** texts, int32_t count) {
    return r->m.setBackgroundProcs(r, texts, count);
}

}  // namespace vlr
