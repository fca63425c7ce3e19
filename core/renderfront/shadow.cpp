// The shadow pass: a depth render of the same scene that precedes
// whole-scene renders and leaves the lights' shadow maps in the program-wide
// table cache, where the main render's lights find them.
#include <cstring>

#include "core/base/err.h"
#include "core/base/shell.h"
#include "core/base/stringids.h"
#include "core/render/camera.h"
#include "core/render/prims/prims.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/renderout.h"
#include "core/renderfront/render.h"
#include "core/renderfront/walkctx.h"
#include "core/scene/nodes/scene.h"
#include "core/view/view.h"

namespace {

int shadowBegin(vlr::ImageDesc*) {
    statusShowMessage(kStrShadowMaps);
    return 0;
}

// The rows themselves are not used. The callback is only a place to notice an abort, and it
// records errCancelled before it stops the render with a nonzero answer.
int shadowRow(vlr::ImageDesc* desc, int32_t, int32_t) {
    if (!appCheckAbort(0)) return 0;
    renderWalkOf(desc)->result = errCancelled;
    return 1;
}

int shadowEnd(vlr::ImageDesc*) {
    return 0;
}
}  // namespace

// Renders into the caller's session, or into one of its own when session is null. The view's eye
// is read unless options give a cube centre. The returned code has already gone through errReport,
// so the caller receives the outcome of that call.
int32_t renderShadowPass(View* view, IRect* rect, void* subject, RenderOutputOptions* options,
                         ImageSession* session) {
    // The context and the camera live on the stack while the renderer holds pointers to both, so
    // the renderer must be destroyed before this function returns.
    RenderWalkContext c = {};
    c.shadowPass = 1;
    c.lightShadow = 1;
    c.subject = subject;
    c.view = view;
    c.sceneRoot = *sceneLiveHolder();
    c.options = options;
    c.excluded = options ? options->cubeCentre : nullptr;
    vlr::RenderCamera camera = {};
    c.camera = &camera;
    // For a cube environment the camera stands at the centre object and looks through the chosen
    // face; otherwise it follows the view's eye.
    if (options && options->cubeCentre)
        c.cameraScale = renderCameraCubeFace(options->cubeCentre, &camera, options->cubeFace);
    else
        c.cameraScale = renderCameraFromEye(view->eye, &camera, 0, -1, 1, 1);
    // Fills the descriptor from the view and options. The filter, crop and walk settings below
    // must come after it, as they override what it has set.
    renderImageDescInit(view, &c.outDesc, rect, options, 1, 0);
    c.outDesc.desc.filterType = 0;
    c.outDesc.desc.rayTraceFilterType = 0;
    c.outDesc.desc.imageFlags &= static_cast<uint16_t>(~vlr::kImageCrop);
    c.outDesc.walk = &c;
    bool own = false;
    int32_t result = 0;
    // Only a session opened here is closed here; a caller's session stays open for its further
    // renders.
    if (!session) {
        if (uint32_t st = imgSessionOpen(&session); st != 0) return errReport(renderMapStatus(st));
        own = true;
    }
    c.session = session;
    vlr::Renderer* r = nullptr;
    vlr::RenderStatus st = vlr::rendererCreate(session->context, vlr::kRendererDepth, &r,
                                               reinterpret_cast<vlr::AppWord>(&c), &c.outDesc.desc,
                                               &camera, renderTableCache(), nullptr);
    if (st == 0) {
        (void)vlr::contextSetErrorCallback(session->context, renderErrorCallback);
        (void)vlr::rendererSetOutputCallbacks(r, shadowBegin, shadowRow, shadowEnd);
        (void)vlr::rendererSetPrimCallbacks(r, primExpandObject, vlr::primReleaseCallback);
        (void)vlr::rendererSetAbortCallback(r, renderAbortPoll);
        // The scene is walked only after the callbacks are installed, and the render runs only if
        // the walk returned 0.
        ObjectCluster* clusters = nullptr;
        result = renderWalkScene(c.sceneRoot, r, &c, c.outDesc.desc.xRes, c.outDesc.desc.yRes,
                                 &clusters);
        renderClusterFree(&clusters);
        if (result == 0) st = vlr::rendererRun(r, 0);
    }
    // Reached with a nonzero status when creating or running the renderer failed. Cancelling
    // outranks an error left in the context, which outranks the library status; an error from the
    // walk is kept unchanged.
    if (result == 0 && st != 0) {
        if (renderAbortFlag() || c.result == errCancelled)
            result = errCancelled;
        else if (c.result < 0)
            result = c.result;
        else
            result = renderStatusResult(st);
    }
    // Order matters: the renderer is destroyed while its session is still open, and the
    // description pools are freed once no renderer is left.
    if (r) (void)vlr::rendererDestroy(r);
    if (own) imgSessionClose(session);
    renderDescPoolsFree(&c);
    return errReport(result);
}
