// Region, object, frame and cube renders (see renderarea.h). Holds: every
// entry point that renders into a view saves the view's update area first
// and afterwards stores it back grown by the area rendered; rectangles are
// clamped to the driver area before anything is rendered or allocated.
#include "core/base/stateids.h"
#include "core/renderfront/renderarea.h"

#include <algorithm>
#include <cfenv>
#include <cstring>

#include "core/base/atom.h"
#include "core/base/bbox.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/rectutil.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/model/selection.h"
#include "core/render/table.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/render.h"
#include "core/renderfront/rstatus.h"
#include "core/scene/poly/polyh.h"
#include "core/special/plasti.h"
#include "core/special/metaball.h"
#include "core/view/view.h"

namespace {

constexpr uint16_t kClassMaterialRect = 33;
constexpr int16_t kOutputMemory = 4;

// Indexed like the face tables in renderCubeEnvironment: index f belongs to cube face f + 1, so
// index 2 is face 3, +y.
constexpr const char* kCubeFaceNames[6] = {"xplus.tmp",  "xminus.tmp", "yplus.tmp",
                                           "yminus.tmp", "zplus.tmp",  "zminus.tmp"};

// Compares addresses and never reads through the argument, so it may be given a view that was
// closed while a render pumped messages.
bool viewListed(const View* view) {
    for (const View* v = viewFirst(); v; v = v->next)
        if (v == view) return true;
    return false;
}

bool rectEmpty(const IRect& r) {
    return r.x1 <= r.x0 || r.y1 <= r.y0;
}

// Raises x0, y0 to 0 and lowers x1, y1 to the driver's size.
void clampToDriver(IRect* r, const DriverInstance* d) {
    // Near edges are only raised and far edges only lowered. A rectangle outside the driver thus
    // ends up inverted, not moved: 900 to 950 in a width of 800 becomes 900 to 800, which
    // rectEmpty recognises.
    r->x0 = int16_t(std::max<int32_t>(r->x0, 0));
    r->y0 = int16_t(std::max<int32_t>(r->y0, 0));
    r->x1 = int16_t(std::min<int32_t>(r->x1, d->width));
    r->y1 = int16_t(std::min<int32_t>(r->y1, d->height));
}

// After a render: the drawn rectangle's far edges become exclusive.
void closeDrawn(IRect* r, const DriverInstance* d) {
    // A drawn area of the single column 5 comes in as 5 to 5 and leaves as 5 to 6. An inverted
    // rectangle means nothing was drawn and must not be widened.
    if (r->x1 >= r->x0 && r->y1 >= r->y0) {
        r->x1 = int16_t(r->x1 + 1);
        r->y1 = int16_t(r->y1 + 1);
    }
    clampToDriver(r, d);
}

// Stores the saved update area back, grown by what was rendered.
void growUpdateArea(View* view, const ScreenArea& saved, const IRect& rendered) {
    // Starts from the area saved before the render, so changes made to the view's area in the
    // meantime are dropped.
    IRect area = {saved.x0, saved.y0, saved.x1, saved.y1};
    const bool hadArea = !rectEmpty(area);
    // An empty rectangle is kept out of the union, because its coordinates mean nothing and could
    // stretch the result.
    if (!rectEmpty(rendered)) {
        if (hadArea)
            rectUnion(&rendered, &area);
        else
            area = rendered;
    }
    SizedRect sized;
    rectToSized(&area, &sized);
    view->foregroundArea = {sized.width,   sized.height,  sized.rect.x0,
                            sized.rect.y0, sized.rect.x1, sized.rect.y1};
}

void* renderSubjectOfCurrent() {
    void* cur = selGetCurrobj();
    if (!cur) return nullptr;
    // When the current object belongs to a larger group the state is switched, but the object
    // itself stays the subject.
    if (void* group = mbFindGroup(cur); group && group != cur) stateSet(kStateObjectModes, 8);
    if (void* plasti = plastiFindObject(cur); plasti && plasti != cur) stateSet(kStatePlasti, 2);
    // Replaced by its parent only after both lookups, which need the object that was selected.
    if (nodeGetClassId(cur) == kClassMaterialRect) cur = nodeGetParentRaw(cur);
    return cur;
}

void projectPoint(const DriverInstance* d, bool parallel, const float p[3], int32_t* x,
                  int32_t* y) {
    // With halfWidth and centreX both 400, a point at x = 1, z = 2 lands at 400 * 0.5 + 400 = 600
    // in perspective; a parallel view skips the division and gives 800.
    const float sx = parallel ? d->halfWidth * p[0] : d->halfWidth * (p[0] / p[2]);
    const float sy = parallel ? d->halfHeight * p[1] : d->halfHeight * (p[1] / p[2]);
    *x = screenToInt(sx + d->centreX);
    *y = screenToInt(sy + d->centreY);
}

// The screen box of the marked faces' corners; false when none is marked.
bool maskedFacesRect(View* view, Polyhedron* p, const uint8_t* mask, IRect* out) {
    Mx34 m;
    // Object transform and projection are joined once, so each corner costs a single matrix
    // product.
    mxCompose3f(&p->head.xform, &view->eye->projection, &m);
    const bool parallel = view->eye->eyeFlags & kEyeParallel;
    // The box starts inside out, so the first corner sets all four edges.
    int32_t x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
    bool any = false;
    for (int32_t f = 0; f < p->faceCount; ++f) {
        const PolyFace* face = p->faces[f];
        // The mask is read at every face index and so needs faceCount bytes, also where the face
        // pointer is null.
        if (!mask[f] || !face) continue;
        for (int32_t c = 0; c < face->count; ++c) {
            const uint32_t v = face->corners[c].vertex;
            // Corners that name a vertex beyond the array are passed over.
            if (v >= p->vertexCount) continue;
            float q[3];
            mxTransformPoint3f(p->vertices + 3 * v, q, &m);
            int32_t x, y;
            projectPoint(view->driver, parallel, q, &x, &y);
            x0 = std::min(x0, x), y0 = std::min(y0, y);
            x1 = std::max(x1, x), y1 = std::max(y1, y);
            any = true;
        }
    }
    // Marked faces without a usable corner count as none. The far edges are capped at 32766 below
    // because renderObjectInRect adds 1 to them, which must still fit in int16_t.
    if (!any) return false;
    *out = {int16_t(std::clamp(x0, -32768, 32767)), int16_t(std::clamp(y0, -32768, 32767)),
            int16_t(std::clamp(x1, -32768, 32766)), int16_t(std::clamp(y1, -32768, 32766))};
    return true;
}

// After a render: stores the update area grown by the rectangle drawn (made
// exclusive and cut to the driver when `drawn`), or by the whole view when
// rect is null. Nothing when the view was closed or lost its driver
// meanwhile.
void finishInView(View* view, const ScreenArea& saved, IRect* rect, bool drawn) {
    // The order matters: the view's driver may be read only once the view is known to be listed.
    if (!view || !viewListed(view) || !view->driver) return;
    DriverInstance* d = view->driver;
    IRect whole = {0, 0, int16_t(d->width), int16_t(d->height)};
    if (!rect) rect = &whole;
    // Only a rectangle returned by renderScene has inclusive far edges. The whole view and the
    // caller's own rectangles are exclusive already and must not grow by a pixel.
    if (drawn) closeDrawn(rect, d);
    growUpdateArea(view, saved, *rect);
}

// Clears the floating-point exception flags and goes back to rounding to nearest, so that code
// after an output render does not depend on what the render left behind.
void resetFloatControl() {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
}

}  // namespace

int32_t renderRegion(View* view, int32_t objectMode) {
    if (!view || !view->driver) return 0;
    DriverInstance* d = view->driver;
    const ScreenArea saved = view->foregroundArea;
    IRect rect = {0, 0, int16_t(d->width), int16_t(d->height)};
    int32_t rc = 0;
    if (objectMode) {
        void* subject = renderSubjectOfCurrent();
        if (!subject) return 0;
        // An object render is limited to the view's current update area, so without such an area
        // there is nothing to do.
        rect = {saved.x0, saved.y0, saved.x1, saved.y1};
        if (rectEmpty(rect)) return 0;
        clampToDriver(&rect, d);
        // Tested again, since an area outside the driver becomes empty only through the clamping.
        if (rectEmpty(rect)) return 0;
        appSetBusy(1);
        rc = renderScene(view, &rect, subject, nullptr, nullptr, 0, nullptr);
        appSetBusy(0);
        finishInView(view, saved, &rect, true);
    } else {
        appSetBusy(1);
        ImageSession* session = nullptr;
        if (uint32_t st = imgSessionOpen(&session); st != 0) {
            appSetBusy(0);
            return errReport(renderMapStatus(st));
        }
        // The scene is rendered with the shadow pass, and the session opened here serves both that
        // pass and the picture itself.
        rc = renderScene(view, nullptr, sceneGetCurrent(), nullptr, nullptr, 1, session);
        imgSessionClose(session);
        appSetBusy(0);
        // No rectangle went into the render, so rect still covers the whole driver and is stored
        // without the extra pixel.
        finishInView(view, saved, &rect, false);
    }
    // A render stopped half way leaves the view as it was drawn before.
    if (rc == errCancelled && viewListed(view)) viewRedrawScene(view);
    return rc;
}

int32_t renderObjectInRect(View* view, void* polyhedron, uint8_t* faceMask) {
    if (!view || !view->driver || !view->eye || !faceMask || !polyhIsMesh(polyhedron)) return 0;
    auto* p = static_cast<Polyhedron*>(polyhedron);
    DriverInstance* d = view->driver;
    IRect rect;
    if (!maskedFacesRect(view, p, faceMask, &rect)) return 0;
    // The box holds the outermost pixels themselves; one more makes the far edges exclusive.
    rect.x1 = int16_t(rect.x1 + 1);
    rect.y1 = int16_t(rect.y1 + 1);
    clampToDriver(&rect, d);
    if (rectEmpty(rect)) return 0;
    const ScreenArea saved = view->foregroundArea;
    appSetBusy(1);
    const int32_t rc = renderScene(view, &rect, polyhedron, faceMask, nullptr, 0, nullptr);
    appSetBusy(0);
    finishInView(view, saved, &rect, true);
    return rc;
}

int32_t renderObjectMasked(View* view, void* polyhedron, uint32_t faceIndex) {
    if (!polyhIsMesh(polyhedron)) return 0;
    auto* p = static_cast<Polyhedron*>(polyhedron);
    if (p->faceCount <= 0) return 0;
    // One zeroed byte for each face. An index out of range marks none, so the render finds no
    // rectangle and returns 0.
    auto* mask = static_cast<uint8_t*>(memCalloc(uint32_t(p->faceCount)));
    if (!mask) return 0;
    if (faceIndex < uint32_t(p->faceCount)) mask[faceIndex] = 1;
    const int32_t rc = renderObjectInRect(view, polyhedron, mask);
    memFree(mask);
    return rc;
}

int32_t renderFrameToOutput(RenderOutputOptions* options, void* subject) {
    View* view = options->view;
    const ScreenArea saved = view ? view->foregroundArea : ScreenArea{};
    // renderScene writes the drawn area back through this pointer, so the crop in the options is
    // changed by the call when there is one.
    IRect* rect = reinterpret_cast<IRect*>(options->cropRect);
    const int32_t rc = renderScene(view, rect, subject ? subject : sceneGetCurrent(), nullptr,
                                   options, 1, nullptr);
    // The picture went elsewhere, so the whole view is marked instead of the crop, whose
    // coordinates belong to the output.
    finishInView(view, saved, nullptr, false);
    resetFloatControl();
    return rc;
}

int32_t renderCubeEnvironment(void* object, uint16_t environmentFile, int32_t size) {
    if (size < 1 || size > kCubeFaceMax) return errBadInput;
    // Zeroed, so the fields not set below are 0 for all six renders. One record serves them all;
    // just the target table and the face number change.
    auto* options = static_cast<RenderOutputOptions*>(memCalloc(sizeof(RenderOutputOptions)));
    if (!options) return errNoMemory;
    View* view = viewActive();
    options->width = options->height = size;
    options->outputType = kOutputMemory;
    options->cubeCentre = object;
    options->view = view;
    options->pixelAspect = 1.0f;
    options->antiAlias = 1;
    options->renderCount = options->framesDone = 1;
    const ScreenArea saved = view ? view->foregroundArea : ScreenArea{};
    appSetBusy(1);
    ImageSession* session = nullptr;
    int32_t rc = imgSessionOpen(&session) == 0 ? 0 : errNoMemory;
    vlr::Table* faces[6] = {};
    vlr::Table* env = nullptr;
    const int32_t res[2] = {size, size};
    // Stops at the first negative code; the tables made so far are then released by the common
    // exit below.
    for (int32_t f = 0; f < 6 && rc >= 0; ++f) {
        // If the table object is created but its storage is not, faces[f] is already set and is
        // still released at the end.
        if (vlr::newTableObject(&faces[f], session->context, vlr::kMemResident) != 0 ||
            vlr::CreateTable(faces[f], vlr::kDataRGBA8, res, vlr::kLayout2D, kCubeFaceNames[f], 0,
                             nullptr) != 0) {
            rc = errNoMemory;
            break;
        }
        options->memoryTable = faces[f];
        options->cubeFace = int16_t(f + 1);
        rc = renderScene(view, nullptr, sceneGetCurrent(), nullptr, options, 1, session);
    }
    if (rc >= 0) {
        // The environment file takes the faces as +x, +y, +z, -x, -y, -z.
        const char* name = atomGetString(environmentFile);
        // The tables are stored in pairs of plus and minus, so the plus faces are at the even
        // indices 0, 2, 4 and the minus faces at 1, 3, 5. A missing file name fails like a failed
        // conversion.
        if (vlr::newTableObject(&env, session->context, vlr::kFileResident) != 0 || !name ||
            vlr::img2env(faces[0], faces[2], faces[4], faces[1], faces[3], faces[5], env, name,
                         0) != 0)
            rc = errNoMemory;
    }
    // The faces are only raw material for the environment file and are dropped on success as well
    // as on failure.
    for (vlr::Table* t : faces)
        if (t) (void)vlr::releaseTable(t);
    if (env) (void)vlr::releaseTable(env);
    imgSessionClose(session);
    finishInView(view, saved, nullptr, false);
    memFree(options);
    appSetBusy(0);
    return rc;
}
