// The render driver (see render.h): the program-wide table cache, the abort
// flag and renderScene. Holds: after every renderScene that got past its
// first checks the table cache is empty and the abort flag 0, whatever the
// outcome; every buffer, the renderer, the cluster list and a session
// opened here are released on every path.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/renderfront/render.h"

#include <cstdio>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/render/camera.h"
#include "core/render/context.h"
#include "core/render/prims/prims.h"
#include "core/render/table.h"
#include "core/render/table_cache.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/renderout.h"
#include "core/ext/plug.h"
#include "core/special/metaball.h"
#include "core/special/paint3d.h"
#include "core/renderfront/walkctx.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/view/view.h"
#include "platform/win32/win32.h"

namespace {
// Handed to each renderer created in run. It is shared by all renders, so it may be destroyed only
// when no renderer that uses it is left.
vlr::TableCache* gCache = nullptr;
uint16_t gAbort = 0;
// The renderer asks for an abort at every span run; the messages are pumped
// at the first call of a render and then at every 32nd, which keeps the
// program responsive without a system call per span.
constexpr uint32_t kPollEvery = 32;
uint32_t gPolls = 0;

constexpr uint16_t kClassPlasti = 46;
constexpr uint16_t kSettingsDraft = 128;
constexpr uint16_t kMotionBlurDepthOfField = 16;
constexpr int32_t kMaxSide = 32767;

// Decides whether renderScene does anything at all: a node of another class, or one with the
// hidden flag, makes it return 0 before any state is touched.
bool renderable(void* subject) {
    switch (nodeGetClassId(subject)) {
        case kClassScene:
        case kClassGroup:
        case kClassPolyhedron:
        case kClassMetaballGroup:
        case kClassPlasti:
            return !(nodeHeader(subject)->flags & kNodeHidden);
        default:
            return false;
    }
}

int32_t seconds() {
    return static_cast<int32_t>(GetTickCount() / 1000);
}

// Copies the progress counters and output settings of a job into the walk context. A render into a
// view has no options and counts as a job of one picture with a single lens sample.
void takeOptions(RenderWalkContext* c, RenderOutputOptions* o) {
    if (o) {
        c->accumulation = o->accumulation;
        c->excluded = o->cubeCentre;
        c->startTime = o->startTime;
        c->renderCount = o->renderCount;
        c->rendersDone = o->rendersDone;
        c->framesDone = o->framesDone;
        c->showAverage = o->showAverage;
        // Quality is held to 0..100 before it is narrowed: -5 becomes 0 and 140 becomes 100.
        c->jpegQuality = static_cast<uint16_t>(o->jpegQuality <= 0    ? 0
                                               : o->jpegQuality > 100 ? 100
                                                                      : o->jpegQuality);
        c->lensSample = o->pass;
        c->lensSamples = o->passCount;
        c->targaFlags = o->targaFlags;
    } else {
        c->startTime = seconds();
        c->renderCount = 1;
        c->rendersDone = 0;
        c->framesDone = 1;
        c->showAverage = 1;
        c->jpegQuality = 75;
        c->lensSample = c->lensSamples = 1;
        c->targaFlags = 1;
    }
    // Taken anew for each call, while startTime may come from the options and so cover a whole job
    // of several pictures.
    c->frameStartTime = seconds();
}

// The depth of field of state 430: focal distance and aperture, or (0, -1).
void lens(const RenderOutputOptions* o, float* focal, float* aperture) {
    *focal = 0;
    *aperture = -1;
    // Renders straight into a view get no depth of field, whatever the state says.
    if (!o || !(svGet(kStateMotionBlurFlags) & kMotionBlurDepthOfField)) return;
    const char* t = atomGetString(svGet(kStateDepthFocalDist));
    float d = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "12.5" converts one item and is accepted, "12.5m"
    // converts two and is refused. Text that is refused or missing leaves the pair (0, -1).
    if (t && std::sscanf(t, "%f %c", &d, &rest) == 1) {
        *focal = d;
        *aperture = static_cast<int16_t>(svGet(kStateDepthFocus));
    }
}

// Keeps the rectangle inside the image; false when nothing is left.
bool clampRect(IRect* r, int32_t w, int32_t h) {
    auto clamp = [](int32_t v, int32_t hi) {
        return static_cast<int16_t>(v < 0 ? 0 : v > hi ? hi : v);
    };
    r->x0 = clamp(r->x0, w);
    r->x1 = clamp(r->x1, w);
    r->y0 = clamp(r->y0, h);
    r->y1 = clamp(r->y1, h);
    // The far edges are exclusive, so equal edges mean an empty area. A rectangle right of a
    // 640-wide image ends as 640 to 640 and fails here.
    return r->x1 > r->x0 && r->y1 > r->y0;
}

void halfDesc(const RenderImageDesc& full, RenderImageDesc* half) {
    *half = full;
    vlr::ImageDesc& d = half->desc;
    const vlr::ImageDesc& f = full.desc;
    // Half the size plus one, so that an odd last column or row is still covered: 640 gives 321
    // and 101 gives 51.
    d.xRes = static_cast<int16_t>(f.xRes / 2 + 1);
    d.yRes = static_cast<int16_t>(f.yRes / 2 + 1);
    d.pixelAspectX = d.xRes;
    d.pixelAspectY = d.yRes;
    d.cropX = static_cast<int16_t>(f.cropX / 2);
    d.cropY = static_cast<int16_t>(f.cropY / 2);
    // The far edge is halved and rounded up, then the halved start is taken off. With cropX 101
    // and cropWidth 51 the start is 50, the far edge 152 / 2 + 1 = 77 and the width 27.
    d.cropWidth = static_cast<int16_t>((f.cropX + f.cropWidth) / 2 + 1 - d.cropX);
    d.cropHeight = static_cast<int16_t>((f.cropY + f.cropHeight) / 2 + 1 - d.cropY);
    d.filterType = 1;
    d.rayTraceFilterType = 1;
}

// Everything renderScene frees on its way out.
struct Resources {
    bool ownSession = false;
    vlr::Renderer* renderer = nullptr;
    ObjectCluster* clusters = nullptr;
};

// Steps 9 to 20 of a render, after the walk context is set up: 0 or an
// error code (not yet reported).
int32_t run(RenderWalkContext* c, IRect* rect, uint16_t shadowPass, ImageSession* session,
            Resources* res) {
    View* view = c->view;
    RenderOutputOptions* options = c->options;
    // The walk context points at this local, so c->camera is good only for the duration of this
    // call.
    vlr::RenderCamera camera = {};
    c->camera = &camera;
    // A cube face looks out from the object itself; the eye of the view and the lens settings play
    // no part in it.
    if (options && options->cubeCentre) {
        c->cameraScale = renderCameraCubeFace(options->cubeCentre, &camera, options->cubeFace);
    } else {
        float focal, aperture;
        lens(options, &focal, &aperture);
        c->cameraScale =
            renderCameraFromEye(view->eye, &camera, focal, aperture, c->lensSample, c->lensSamples);
    }
    // The output size comes from the caller here, so it is checked before anything is allocated
    // from it; renderScene checks the size of a view itself.
    if (options) {
        if (options->width < 1 || options->width > kMaxSide || options->height < 1 ||
            options->height > kMaxSide)
            return errBadInput;
        // With options two pictures are described: the view as it stands, and the output with its
        // own size and crop. A render into the view needs one, which is copied.
        renderImageDescInit(view, &c->viewDesc, nullptr, nullptr, 1, 0);
        renderImageDescInit(view, &c->outDesc, rect, options, 1, c->sceneRegion);
        c->fieldFlags =
            static_cast<uint16_t>((options->fields ? 1 : 0) | (options->secondField ? 2 : 0));
    } else {
        renderImageDescInit(view, &c->outDesc, rect, nullptr, c->faceMask ? 0 : 1, c->sceneRegion);
        c->viewDesc = c->outDesc;
    }
    // Set after both descriptions are filled, since the copy or the initialisation would overwrite
    // it.
    c->outDesc.walk = c->viewDesc.walk = c;
    const int32_t w = c->outDesc.desc.xRes, h = c->outDesc.desc.yRes;
    // Starts out empty, so a render that fails before its first row reports an empty area through
    // rect.
    c->drawn = kEmptyDrawRect;
    c->rowBuffer = static_cast<uint8_t*>(memCalloc(static_cast<size_t>(w) * 4));
    if (!c->rowBuffer) return errNoMemory;
    c->rowCell = c->rowBuffer;
    // The descriptions hold the address of rowCell, not of the buffer. Storing another pointer in
    // rowCell therefore redirects the rows without touching the descriptions; draft mode does so
    // below.
    c->outDesc.desc.rowBuffer = c->viewDesc.desc.rowBuffer = &c->rowCell;

    // A masked render is a draft unless the state is 2 and paint3dIsRendering agrees. Any other
    // render is a draft only when it goes to the view and the draft setting is on, so output
    // through options keeps its full size.
    if (c->faceMask)
        c->draft = !(svGet(kStatePaint3dSession) == 2 && paint3dIsRendering());
    else
        c->draft = !options && (svGet(kStateSettings) & kSettingsDraft);
    if (c->draft) {
        halfDesc(c->outDesc, &c->draftDesc);
        const size_t half = static_cast<size_t>(c->draftDesc.desc.xRes) * 4;
        c->halfRows[0] = static_cast<uint8_t*>(memCalloc(half));
        c->halfRows[1] = static_cast<uint8_t*>(memCalloc(half));
        // If just one of the two rows was allocated, it stays in the context and renderScene frees
        // it.
        if (!c->halfRows[0] || !c->halfRows[1]) return errNoMemory;
        c->rowCell = c->halfRows[0];
        c->draftDesc.desc.rowBuffer = &c->rowCell;
    }

    auto* scene = static_cast<SceneNode*>(c->sceneRoot);
    int32_t flags;
    // Ray tracing goes together with clusters, and masked renders never take this branch. Without
    // it the flags follow from the kind of render: a full-size scene with shadows gets 0x4001, a
    // draft with shadows 1, and a masked render without shadows 0.
    if (!c->faceMask && (scene->raytraceEnable & 1)) {
        c->clusterOn = 1;
        flags = shadowPass ? 0x4019 : 0x4010;
    } else {
        flags = (shadowPass ? 1 : 0) | (!c->faceMask && !c->draft ? 0x4000 : 0);
    }
    char text[256];
    // The state holds the threshold as an integer in steps of 0.005, so 10 is written as 0.05.
    std::snprintf(text, sizeof text,
                  "flags=%d rayTracePruningThreshold=%g rayTreeDepth=%d "
                  "rayTraceIntraShadowScale=40 rayTraceIntraReflectScale=40 "
                  "rayTraceIntraRefractScale=0.5",
                  flags, static_cast<int16_t>(svGet(kStateRayDepthLimit)) * 0.005,
                  static_cast<int16_t>(svGet(kStateMaxRayDepth)));

    // Only a session opened here is marked as owned. One passed in by the caller stays open, so it
    // can serve several renders, such as the six faces of a cube.
    if (!session) {
        if (uint32_t st = imgSessionOpen(&session); st != 0) return renderMapStatus(st);
        res->ownSession = true;
    }
    c->session = session;
    // The background is prepared for a whole picture or a region of the whole scene. Cube faces
    // and renders of a single object inside a rectangle go without.
    if ((!rect && (!options || !options->cubeCentre)) || c->sceneRegion)
        renderBackgroundImage(c, &c->outDesc);
    const bool filters = plugAnyFilterActive() != 0;
    // Filters get buffers for the complete picture, so these are allocated only when the whole
    // scene is rendered without a rectangle. The product is formed in size_t because 32767 * 32768
    // * 3 does not fit in 32 signed bits.
    if (c->subject == c->sceneRoot && !rect && filters) {
        const size_t n = static_cast<size_t>(w) * (static_cast<size_t>(h) + 1);
        c->filterRgb = static_cast<uint8_t*>(memAlloc(n * 3));
        c->filterAlpha = static_cast<uint8_t*>(memAlloc(n));
        if (!c->filterRgb || !c->filterAlpha) return errNoMemory;
    }

    vlr::ImageDesc* desc = c->draft ? &c->draftDesc.desc : &c->outDesc.desc;
    // The context travels as the renderer's application word. In draft mode the half-size
    // description is the one handed over, so the renderer itself produces fewer pixels.
    vlr::RenderStatus st =
        vlr::rendererCreate(session->context, vlr::kRendererScanline, &res->renderer,
                            reinterpret_cast<vlr::AppWord>(c), desc, &camera, gCache, text);
    if (st == 0) {
        vlr::Renderer* r = res->renderer;
        (void)vlr::contextSetErrorCallback(session->context, renderErrorCallback);
        // The destination picks the callbacks: the view, the filters when one is active, or else
        // the output named by the options.
        if (!options)
            (void)vlr::rendererSetOutputCallbacks(
                r, viewOutBegin, c->draft ? viewOutRowDraft : viewOutRow, viewOutEnd);
        else if (filters)
            (void)vlr::rendererSetOutputCallbacks(r, filterOutBegin, filterOutRow, filterOutEnd);
        else
            (void)vlr::rendererSetOutputCallbacks(r, fileOutBegin, fileOutRow, fileOutEnd);
        (void)vlr::rendererSetPrimCallbacks(r, primExpandObject, vlr::primReleaseCallback);
        (void)vlr::rendererSetAbortCallback(r, renderAbortPoll);
        renderEnvironmentAndFog(r, c->cameraScale, c);
        // The scene must be handed over before rendererRun. A negative code is returned as it is,
        // past the status mapping below.
        if (int32_t rc = renderWalkScene(c->sceneRoot, r, c, w, h, &res->clusters); rc < 0)
            return rc;
        st = vlr::rendererRun(r, 0);
        if (st == 0) return 0;
    }
    // An abort comes back from the library as a failed status. It is turned into errCancelled
    // first, so that it wins over the status.
    if (gAbort) {
        c->result = errCancelled;
        gAbort = 0;
    }
    // A code left by one of the callbacks is more exact than the library's status, which is used
    // only when there is none.
    if (c->result < 0) return c->result;
    return renderStatusResult(st);
}
}  // namespace

int32_t renderLibraryInit() {
    // Further calls keep the existing cache and report success.
    if (gCache) return 0;
    return vlr::createTableCache(&gCache) == 0 ? 0 : -1;
}

void renderLibraryTerm() {
    if (gCache) (void)vlr::destroyTableCache(gCache);
    // The null is what lets renderLibraryInit create a new cache afterwards.
    gCache = nullptr;
}

vlr::TableCache* renderTableCache() {
    return gCache;
}

// Pointers obtained earlier from renderTableCache are dead after this call, so callers should ask
// again after each render.
void renderTableCacheReset() {
    renderLibraryTerm();
    (void)renderLibraryInit();
}

int renderAbortPoll() {
    // Calls 0, 32, 64 and so on ask the shell; those between return the last answer. renderScene
    // sets the counter back to 0, so a new render asks at once.
    if (gPolls++ % kPollEvery == 0) gAbort = appCheckAbort(0) ? 1 : 0;
    return gAbort;
}

uint16_t renderAbortFlag() {
    return gAbort;
}

int32_t renderScene(View* view, IRect* rect, void* subject, const uint8_t* faceMask,
                    RenderOutputOptions* options, uint16_t shadowPass, ImageSession* session) {
    void* scene = *sceneLiveHolder();
    // These early returns report success with nothing drawn and leave rect as the caller passed
    // it. A null subject ends here too, so the scene has to be passed explicitly.
    if (!scene || !subject || !renderable(subject)) return 0;
    if (!view || !view->eye || !view->driver) return 0;
    if (nodeGetClassId(subject) == kClassMetaballGroup) {
        void* output = nullptr;
        (void)mbPolygonize(subject, &output, 1);
        if (output) (void)nodeSetFlagsTree(output, kWalkAll, 0, kNodeClassFlag40);
        appSetBusy(1);
        cursorBeginWait();
    }
    RenderWalkContext c = {};
    gPolls = 0;
    c.subject = subject;
    c.sceneRoot = scene;
    c.options = options;
    // True for a rectangle of the whole scene when a session or options came along; run then
    // prepares the background although a rectangle is set.
    c.sceneRegion = subject == scene && rect && (session || options);
    takeOptions(&c, options);
    std::memcpy(c.backgroundColor, static_cast<SceneNode*>(scene)->bgColor, 4);
    (void)meshRebuildFacesTree(subject);
    renderFitViewDepth(view);
    c.view = view;
    if (faceMask) {
        c.maskMode = 1;
        c.faceMask = faceMask;
    } else {
        cursorBeginWait();
        statusShowMessage(kStrStartRendering);
    }
    eyeUpdateProjection(view->driver, view->eye);

    Resources res;
    int32_t result = 0;
    // The render works on a copy; the caller's rectangle is written once, during the clean-up.
    IRect area = rect ? *rect : IRect{};
    const int32_t w = options ? options->width : view->driver->width;
    const int32_t h = options ? options->height : view->driver->height;
    // The cases are tried in order. The first two have no pixels to fill and end with result 0 and
    // an empty drawn area; the shadow maps must be complete before run makes the picture.
    if (rect && !clampRect(&area, w, h)) {
        c.drawn = kEmptyDrawRect;  // nothing of the rectangle lies in the picture
    } else if (!options && (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)) {
        c.drawn = kEmptyDrawRect;  // a view without pixels
    } else if (shadowPass &&
               renderShadowPass(view, rect ? &area : nullptr, subject, options, session) != 0) {
        // Whatever code the shadow pass returns, the caller sees a cancelled render.
        result = errCancelled;
    } else {
        result = run(&c, rect ? &area : nullptr, shadowPass, session, &res);
    }

    renderClusterFree(&res.clusters);
    // Written on failure as well, so the caller learns what was drawn before the stop.
    if (rect) *rect = c.drawn;
    // The renderer goes first: it was created from the session's context, the shared cache and the
    // row buffers, all of which are released below.
    if (res.renderer) (void)vlr::rendererDestroy(res.renderer);
    if (c.background) (void)vlr::releaseTable(c.background);
    if (res.ownSession) imgSessionClose(c.session);
    memFree(c.rowBuffer);
    memFree(c.halfRows[0]);
    memFree(c.halfRows[1]);
    renderTableCacheReset();
    memFree(c.filterRgb);
    memFree(c.filterAlpha);
    renderDescPoolsFree(&c);
    gAbort = 0;
    statusShowMessage(0);
    cursorEndWait();
    // Reported last, when everything has been released.
    return errReport(result);
}
