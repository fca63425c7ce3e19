// Stand-in for the scanline renderer (kind 1) until the scan engine exists:
// creation with the option string, the four scene-building methods, and a
// render that walks the application scene, closes it, sets up the lights
// and then reports the image rows through the output callbacks without
// drawing them. The depth and packet-dump kinds answer STUBBED_OUT.
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/geom/shading_context.h"
#include "core/render/image_desc.h"
#include "core/render/options.h"
#include "core/render/procs/lights.h"
#include "core/render/renderer/kinds.h"
#include "core/render/renderer/state.h"
#include "core/render/util.h"

namespace vlr {

namespace {

struct ScanOptions {
    int32_t flags = 0;
    int32_t rayTreeDepth = 4;
    float pruning = 0.0f;
    float mapFilterScale = 1.0f;
    float scales[6] = {0.001f, 0.001f, 0.001f, 1.0f, 1.0f, 1.0f};
    float contrast = 0.01f;
};

RenderStatus parseScanOptions(const char* text, ScanOptions* o) {
    const OptionDesc desc[] = {
        {"flags", &o->flags, optInt, 1, 0},
        {"rayTreeDepth", &o->rayTreeDepth, optInt, 1, 0},
        {"rayTracePruningThreshold", &o->pruning, optFloat, 1, 0},
        {"rayTraceMapFilterScale", &o->mapFilterScale, optFloat, 1, 0},
        {"rayTraceInterReflectScale", &o->scales[0], optFloat, 1, 0},
        {"rayTraceInterRefractScale", &o->scales[1], optFloat, 1, 0},
        {"rayTraceIntraReflectScale", &o->scales[3], optFloat, 1, 0},
        {"rayTraceIntraRefractScale", &o->scales[4], optFloat, 1, 0},
        {"rayTraceInterShadowScale", &o->scales[2], optFloat, 1, 0},
        {"rayTraceIntraShadowScale", &o->scales[5], optFloat, 1, 0},
        {"aaaContrastTolerance", &o->contrast, optFloat, 1, 0},
        {nullptr, nullptr, 0, 0, 0},
    };
    if (text == nullptr || text[0] == '\0') return 0;
    return parseOptions(desc, text);
}

Bound boxBound(const float* box) {
    Bound b;
    b.kind = kBoundBox;
    std::memcpy(b.v, box, sizeof b.v);
    return b;
}

RenderStatus scanAddValueMethod(Renderer* r, AppWord item, const float* box) {
    Bound b;
    if (box) b = boxBound(box);
    return stateAddValue(r, r->currentState, item, box ? &b : nullptr);
}

RenderStatus scanAddObjectMethod(Renderer* r, LibObject* list, const float* box) {
    Bound b;
    if (box) b = boxBound(box);
    return stateAddObject(r, r->currentState, list, box ? &b : nullptr);
}

RenderStatus scanAddPrimitiveMethod(Renderer* r, Primitive* p, const float* box, AppWord) {
    Bound b;
    if (box) b = boxBound(box);
    return stateAddPrimitive(r, r->currentState, p, box ? &b : nullptr);
}

RenderStatus scanAddAppObjectMethod(Renderer* r, AppWord object, const float* box) {
    Bound b;
    if (box) b = boxBound(box);
    return stateAddAppObject(r, r->currentState, object, box ? &b : nullptr);
}

RenderStatus scanRendererDestroy(Renderer* r) {
    if (r->globalLights) libRelease(&r->globalLights->obj);
    r->globalLights = nullptr;
    if (r->currentState) libRelease(&r->currentState->obj);
    r->currentState = nullptr;
    if (r->stateRoot) {
        preorderWalk(r, r->stateRoot, stateFreeItems, nullptr);
        libRelease(&r->stateRoot->obj);
        r->stateRoot = nullptr;
    }
    freeShadingContext(r->shadingContext);
    r->shadingContext = nullptr;
    rendererFreeCommon(r);
    freeBytes(r);
    timerReport("Finish");
    return 0;
}

// The image rows, reported as the scan loop will report them.
RenderStatus scanRows(Renderer* r) {
    ImageDesc* img = r->imageDesc;
    if (r->beginImage)
        if (int a = r->beginImage(img); a != 0) return static_cast<RenderStatus>(a);
    RenderStatus rc = 0;
    const int32_t rows = img ? img->yRes : 0;
    for (int32_t y = 0; y < rows && rc == 0; ++y) {
        if (r->progress)
            if (int a = r->progress(img, y + 1, rows); a != 0) rc = static_cast<RenderStatus>(a) | rsTerminate;
        if (rc == 0 && r->abortCallback)
            if (int a = r->abortCallback(); a != 0) rc = static_cast<RenderStatus>(a) | rsTerminate;
    }
    if (r->endImage) r->endImage(img);
    return rc;
}

RenderStatus scanRendererRender(Renderer* r, uint32_t) {
    if (r->currentState == nullptr) return rsFailure;  // a renderer renders its scene once
    AppWord root = 0;
    int a = r->sceneSource.root(r->appHandle, &root);
    if (a == -1) return 0xffffffffu;
    if (a == 0) {
        float box[6];
        int b = r->sceneSource.childBound(r->appHandle, root, box);
        if (b == -1) return rsTerminate;
        Bound bound = boxBound(box);
        if (RenderStatus rc = appTraverse(r, root, b == 1 ? nullptr : &bound, nullptr, 1, nullptr); rc != 0)
            return rc;
    }
    libRelease(&r->currentState->obj);
    r->currentState = nullptr;
    if (RenderStatus rc = rendererSetupGlobalLights(r); rc != 0) return rc;
    if (RenderStatus rc = preorderWalk(r, r->stateRoot, stateSetupLights, nullptr); rc != 0) return rc;
    if (r->optionFlags & kOptStubPass) return rsStubbedOut;
    return scanRows(r);
}

}  // namespace

RenderStatus scanRendererCreate(RenderContext* ctx, int32_t, Renderer** out, AppWord app, ImageDesc* img,
                                const RenderCamera* cam, TableCache* cache, const char* options) {
    timerReport("Start");
    ScanOptions o;
    if (RenderStatus rc = parseScanOptions(options, &o); rc != 0) return statusAddCategory(rc, rsRenderError);
    if (!(o.flags & kOptRayTrace)) img->rayTraceFilterType = 1;
    if (img->rayTraceFilterType < 1 || img->rayTraceFilterType > 3) return rsRenderError | rsInvalidRayTraceFilterType;
    if (img->filterType < 1 || img->filterType > 8) return rsRenderError | rsInvalidFilterType;
    if (o.flags & kOptRayTrace) {
        o.flags |= kOptRayObjects;
    } else {
        o.flags &= ~kOptMapFilter;
    }
    auto* r = reinterpret_cast<Renderer*>(newLibObject(sizeof(Renderer)));
    if (r == nullptr) return rsRenderError | rsNoMemory;
    if (RenderStatus rc = rendererInitCommon(ctx, r, cache); rc != 0) {
        freeBytes(r);
        return statusAddCategory(rc, rsRenderError);
    }
    r->m.destroy = scanRendererDestroy;
    r->m.render = scanRendererRender;
    r->m.addValue = scanAddValueMethod;
    r->m.addObject = scanAddObjectMethod;
    r->m.addPrimitive = scanAddPrimitiveMethod;
    r->m.addAppObject = scanAddAppObjectMethod;
    r->imageDesc = img;
    r->appHandle = app;
    r->optionFlags = static_cast<uint16_t>(o.flags);
    for (int i = 0; i < 6; ++i) r->rayTraceScales[i] = (o.flags & kOptRayTrace) ? o.scales[i] : 1.0f;
    if (o.flags & kOptMapFilter) {
        int32_t m = img->xRes < img->yRes ? img->xRes : img->yRes;
        if (m < 1) m = 1;
        r->mapFilterWidth = cam->projection == kCameraPerspective
                                ? cam->fieldOfView / m * o.mapFilterScale * 2.828f * 3.141592653589793f *
                                      0.005555555555555556f
                                : o.mapFilterScale / m * 23166.976f;
    }
    // A user-given depth beyond the cap could exhaust the stack in tracing.
    r->rayTreeDepth = o.rayTreeDepth < 0 ? 0 : (o.rayTreeDepth > kMaxRayTreeDepth ? kMaxRayTreeDepth : o.rayTreeDepth);
    r->pruningThreshold = o.pruning;
    RenderStatus rc = rendererSetCamera(r, cam);
    if (rc == 0) {
        r->shadingContext = newShadingContext(32);
        rc = r->shadingContext ? shadingContextSetMask(r->shadingContext, 0x1c01000, 3) : rsNoMemory;
    }
    if (rc != 0) {
        scanRendererDestroy(r);
        return statusAddCategory(rc, rsRenderError);
    }
    r->shadingContext->viewRef = &r->view;
    *out = r;
    return 0;
}

RenderStatus depthRendererCreate(RenderContext*, int32_t, Renderer**, AppWord, ImageDesc*, const RenderCamera*,
                                 TableCache*, const char*) {
    return rsStubbedOut;
}

RenderStatus pdRenderCreate(RenderContext*, int32_t, Renderer**, AppWord, ImageDesc*, const RenderCamera*,
                            TableCache*, const char*) {
    return rsStubbedOut;
}

}  // namespace vlr
