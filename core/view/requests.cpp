// Redraw requests: every change to the scene ends here. An entry builds a
// request (callbacks, objects, quality flags) and sends it with a command
// code to one view or to every view; the callbacks draw through a drawing
// context of the view and record pick rectangles.
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/selection.h"
#include "core/scene/nodes/pickrect.h"
#include "core/view/sceneview.h"
#include "core/view/timing.h"
#include "core/view/view.h"
#include "platform/win32/win32.h"

namespace {
// Builds redraw requests and supplies the callbacks that carry them out. An entry point fills a
// request on its own stack, adds flags from the detail option where wanted, and sends it to one
// view or, through viewsRedrawAll, to every view. The draw callbacks come down to drawPass, which
// sets up a drawing context and draws one object tree. Pick rectangles gathered on the way go into
// the view's three pick lists: 1 for the active object, 0 for the other objects and 2 for the root
// of the current one.
constexpr uint16_t kClassMatRectLink = 16;
constexpr uint16_t kClassMatRect = 33;

// Pen of the active object: 2 while the current object is a member of a
// group selection, else 1.
uint16_t activePen() {
    void* cur = selGetCurrobj();
    if (!cur) return 1;
    return (static_cast<NodeHeader*>(cur)->flags & kNodeMember) ? 2 : 1;
}

void recordPick(void* node, const IRect* area, void* list) {
    // The bounds are inclusive, so x0 equal to x1 still counts; only an inverted rectangle,
    // meaning nothing was drawn, is dropped.
    if (area->x0 <= area->x1 && area->y0 <= area->y1)
        (void)pickRectAdd(node, area, static_cast<ListHeader*>(list));
}

// Settings of one drawPass call. The walk, pen and style are handed to the tree drawing, and null
// picks means that no rectangles are recorded.
struct Pass {
    void* object;
    uint32_t walk;
    uint16_t pen;
    uint16_t style;
    ListHeader* picks;
};

// One drawing pass over an object's tree; the dirty rectangle goes to
// *outArea when given.
void drawPass(View* view, const Pass& pass, IRect* outArea) {
    // On this early return *outArea is left untouched.
    if (!view || !pass.object) return;
    DrawContext ctx;
    // The driver must hold this view's projection before the tree is drawn.
    if (view->eye && view->driver) eyeUpdateProjection(view->driver, view->eye);
    drawCtxInit(&ctx, view->eye, view->driver);
    ctx.displayMode = pass.style;
    if (pass.picks) {
        ctx.afterDraw = recordPick;
        ctx.afterDrawArgument = pass.picks;
    }
    (void)drawCtxDrawTree(pass.object, &ctx, pass.walk, pass.pen);
    if (outArea) *outArea = ctx.screenRect;
}

void* rootOfCurrent() {
    void* cur = selGetCurrobj();
    return cur ? nodeGetRoot(cur) : nullptr;
}

uint16_t backgroundStyle(View* view, uint16_t flags, bool displayRule) {
    // Flag 0x20 wins over 0x10, so 0x30 gives style 6. With neither set, display modes 1 and 2
    // give style 7 unless flag 0x1 asks for the plain style 0.
    if (flags & 0x20) return 6;
    if (flags & 0x10) return 7;
    if (displayRule && !(flags & 0x1) && (view->displayMode == 1 || view->displayMode == 2))
        return 7;
    return 0;
}

void drawGridOf(View* view, IRect* outArea) {
    (void)viewDrawGridCallback(view, nullptr, outArea, 0);
}

void sendAll(int32_t code, ViewRedrawRequest* req) {
    (void)viewsRedrawAll(code, req);
}

ViewRedrawRequest objectRequest(ViewDrawCallback draw, void* object) {
    // Value-initialised, so callbacks and flags that an entry does not set are null or zero.
    ViewRedrawRequest r{};
    r.draw = draw;
    r.drawArg = object;
    r.objectA = object;
    return r;
}

ViewRedrawRequest sceneRequest() {
    void* cur = selGetCurrobj();
    ViewRedrawRequest r = objectRequest(drawActiveObject, cur);
    r.background = sceneDrawBackground;
    r.flags = 3;
    return r;
}
}  // namespace

void viewReqSetQuality(ViewRedrawRequest* req) {
    // Compares the whole option value, not single bits. Options 1, 2 and 8 set 0x1, which keeps
    // backgroundStyle at 0 and makes drawActiveObject record picks.
    switch (svGet(kStateDetailOptions)) {
        case 1:
        case 2:
        case 8:
            req->flags |= 0x1;
            break;
        case 4:
            req->flags |= 0x20;
            break;
        case 16:
            req->flags |= 0x10;
            break;
        default:
            break;
    }
}

void viewReqSetQualityObject(ViewRedrawRequest* req) {
    // Coarser than viewReqSetQuality for the same option: 2 gives 0x20 here but 0x1 there, and 8
    // gives 0x10 instead of 0x1. Option 1 adds nothing.
    switch (svGet(kStateDetailOptions)) {
        case 2:
        case 4:
            req->flags |= 0x20;
            break;
        case 8:
        case 16:
            req->flags |= 0x10;
            break;
        default:
            break;
    }
}

int32_t viewsRedrawAll(int32_t code, ViewRedrawRequest* req) {
    if (code == RedrawAllTimed) {
        // Each view's full redraw corrects the cost model of its driver
        // family by the time it really took.
        viewMeasureLoopSpeed();
        viewResetSpeedSums();
        for (View* v = viewFirst(); v; v = v->next) {
            // The estimate is made before the draw, so that it can be compared with the measured
            // time of the same redraw.
            const float predicted = viewEstimateNode(v, sceneGetCurrent(), 1);
            const uint32_t start = viewTimingNow();
            (void)viewSendCommand(v, req, RedrawAll);
            // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10
            // gives 32.
            const uint32_t ms = viewTimingNow() - start;
            v->redrawTimes[3] = static_cast<uint16_t>(ms);
            viewAddSpeedSample(v, predicted, static_cast<int32_t>(ms));
            viewsDropRenderRecords();
        }
        // The factors are updated once, after every view has added its sample to the sums that
        // were reset above.
        viewUpdateSpeedFactors();
        return 0;
    }
    for (View* v = viewFirst(); v;) {
        // Read before the command is sent, so the loop does not depend on v afterwards.
        View* next = v->next;
        int32_t c = code;
        // A view with this flag gets the scene drawn behind the object: an object redraw becomes
        // RedrawActiveOnScene, and any other code a full RedrawAll. Without a request there is
        // nothing to extend, and the code goes out unchanged.
        if ((v->stateFlags & 0x1) && req) {
            req->background = sceneDrawBackground;
            if (c == RedrawObject) {
                c = RedrawActiveOnScene;
                req->flags |= 0x2;
            } else {
                c = RedrawAll;
                req->flags |= 0x3;
            }
        }
        (void)viewSendCommand(v, req, c);
        v = next;
    }
    return 0;
}

// Callbacks.
int32_t drawActiveObject(View* view, void* arg, IRect* outArea, uint16_t flags) {
    if (!arg) return 0;
    ListHeader* picks = nullptr;
    if (flags & 0x1) {
        // The list is emptied before the pass refills it; otherwise rectangles of the previous
        // drawing would stay pickable.
        pickListClear(&view->pickLists[1]);
        picks = &view->pickLists[1];
    }
    drawPass(view, {arg, 3, activePen(), 0, picks}, outArea);
    return 0;
}

int32_t drawEditedObject(View* view, void* arg, IRect* outArea, uint16_t) {
    drawPass(view, {arg, 3, activePen(), 0, nullptr}, outArea);
    return 0;
}

int32_t drawPointEditObject(View* view, void* arg, IRect* outArea, uint16_t) {
    // Uses the fixed pen 5, whether or not the object belongs to a group.
    drawPass(view, {arg, 3, 5, 0, nullptr}, outArea);
    return 0;
}

int32_t drawDeformObject(View* view, void* arg, IRect* outArea, uint16_t) {
    drawPass(view, {arg, 3, activePen(), 4, nullptr}, outArea);
    return 0;
}

int32_t drawPointModeObject(View* view, void* arg, IRect* outArea, uint16_t) {
    drawPass(view, {arg, 3, activePen(), 5, nullptr}, outArea);
    return 0;
}

int32_t drawObjectDisplayMode(View* view, void* arg, IRect* outArea, uint16_t) {
    // The null test only protects this argument; drawPass itself returns at once for a null view.
    drawPass(view, {arg, 3, activePen(), view ? view->displayMode : uint16_t{0}, nullptr}, outArea);
    return 0;
}

int32_t drawPickListPass(View* view, void* arg, IRect* outArea, uint16_t flags) {
    const auto* p = static_cast<const PickListPass*>(arg);
    if (!p || !p->object) return 0;
    const uint16_t style = (flags & 0x20) ? 6 : (flags & 0x10) ? 7 : 0;
    ListHeader* picks = nullptr;
    // A pickList of -1 means draw without recording. The list is not cleared here, so new
    // rectangles join those already in it; the entry points drop the object's old ones beforehand.
    if ((flags & 0x1) && p->pickList >= 0 && p->pickList < 3) picks = &view->pickLists[p->pickList];
    drawPass(view, {p->object, p->walkMode, p->pen, style, picks}, outArea);
    return 0;
}

int32_t viewDrawGridCallback(View* view, void*, IRect* outArea, uint16_t) {
    DriverInstance* d = view ? view->driver : nullptr;
    // Without a driver nothing is drawn, and *outArea keeps its value.
    if (!d) return 0;
    d->slots.setColor(d, 1);
    if (view->eye) eyeUpdateProjection(d, view->eye);
    (void)d->slots.drawGrid(d, view->eye, &view->grid, outArea);
    return 0;
}

int32_t sceneDrawBackground(View* view, void*, IRect* outArea, uint16_t flags) {
    // *outArea is filled by the grid alone; the object passes below hand over null.
    drawGridOf(view, outArea);
    void* scene = sceneGetCurrent();
    if (!scene) return 0;
    const uint16_t style = backgroundStyle(view, flags, true);
    // Lists 0 and 2 are rebuilt by the passes below. List 1 belongs to the active object and is
    // left alone.
    pickListClear(&view->pickLists[0]);
    pickListClear(&view->pickLists[2]);
    void* root = rootOfCurrent();
    for (void* obj = nodeFirstSubobject(scene); obj; obj = nodeNextSubobject(obj)) {
        // The root of the current object is held back and drawn last, with its own walk, pen and
        // pick list.
        if (obj == root) continue;
        drawPass(view, {obj, 3, 3, style, &view->pickLists[0]}, nullptr);
    }
    if (root) {
        void* cur = selGetCurrobj();
        // A non-null root implies a current object, so cur can be used here. With such a child the
        // root is drawn with walk 3 in style 0, whatever the flags say.
        if (!nodeFindChild(cur, kClassMatRectLink))
            drawPass(view, {root, 2, 4, style, &view->pickLists[2]}, nullptr);
        else
            drawPass(view, {root, 3, 4, 0, &view->pickLists[2]}, nullptr);
    }
    return 0;
}

int32_t sceneDrawExcept(View* view, void* arg, IRect* outArea, uint16_t flags) {
    drawGridOf(view, outArea);
    void* scene = sceneGetCurrent();
    if (!scene) return 0;
    // Here the argument is the request itself, read for the two objects to leave out. When it is
    // null, every object is drawn and the separate root pass is skipped.
    const auto* req = static_cast<const ViewRedrawRequest*>(arg);
    // At detail option 1 the display mode does not influence the style.
    const uint16_t style = backgroundStyle(view, flags, svGet(kStateDetailOptions) != 1);
    void* root = req ? rootOfCurrent() : nullptr;
    for (void* obj = nodeFirstSubobject(scene); obj; obj = nodeNextSubobject(obj)) {
        if (req && (obj == req->objectA || obj == req->objectB || obj == root)) continue;
        drawPass(view, {obj, 3, 3, style, nullptr}, nullptr);
    }
    if (!root) return 0;
    void* cur = selGetCurrobj();
    uint16_t rootStyle = (flags & 0x20) ? 6 : (flags & 0x10) ? 7 : style;
    uint32_t walk = 2;
    // The first class forces walk 3 and style 0 by itself; the other two do so only while flag
    // 0x80 is clear.
    if (nodeFindChild(cur, kClassPeditRecord) ||
        ((nodeFindChild(cur, kClassMatRect) || nodeFindChild(cur, kClassMatRectLink)) &&
         !(flags & 0x80))) {
        rootStyle = 0;
        walk = 3;
    }
    drawPass(view, {root, walk, 4, rootStyle, nullptr}, nullptr);
    return 0;
}

// Entry points.
void viewsRedrawCurrent() {
    ViewRedrawRequest r = objectRequest(drawActiveObject, selGetCurrobj());
    viewReqSetQuality(&r);
    sendAll(RedrawActive, &r);
}

void viewsRedrawNoRequest() {
    sendAll(RedrawActive, nullptr);
}

void viewRedrawCurrent(View* view) {
    ViewRedrawRequest r = objectRequest(drawActiveObject, selGetCurrobj());
    // This goes straight to one view, past the adjustments of viewsRedrawAll, so the background
    // has to be set here.
    r.background = sceneDrawBackground;
    viewReqSetQualityObject(&r);
    (void)viewSendCommand(view, &r, RedrawActiveOnScene);
}

void viewsRedrawObject(void* object) {
    ViewRedrawRequest r = objectRequest(drawObjectDisplayMode, object);
    viewReqSetQualityObject(&r);
    const uint16_t id = nodeGetClassId(object);
    bool light = id == kClassLight;
    // The null test guards the walk. A group counts as a light as soon as the walk finds one light
    // in it.
    if (!light && id == kClassGroup && object) {
        struct Find {
            static int32_t isLight(void* n, void*) { return nodeGetClassId(n) == kClassLight; }
        };
        light = nodeWalkSimple(object, Find::isLight, nullptr) != 0;
    }
    if (light) {
        r.flags |= 0x2;
        // viewReqSetQualityObject adds nothing for option 1, so lights get their 0x1 here.
        if (svGet(kStateDetailOptions) == 1) r.flags |= 0x1;
    }
    sendAll(RedrawObject, &r);
}

void viewsRedrawObjectDeformMode(void* object) {
    ViewRedrawRequest r = objectRequest(drawDeformObject, object);
    viewReqSetQualityObject(&r);
    sendAll(RedrawObject, &r);
}

void viewsRedrawObjectPointMode(void* object) {
    ViewRedrawRequest r = objectRequest(drawPointModeObject, object);
    viewReqSetQualityObject(&r);
    sendAll(RedrawObject, &r);
}

void viewsRedrawObjectEdit(void* object) {
    ViewRedrawRequest r = objectRequest(drawEditedObject, object);
    viewReqSetQualityObject(&r);
    sendAll(RedrawEdited, &r);
}

void viewsRedrawObjectPointEdit(void* object) {
    ViewRedrawRequest r = objectRequest(drawPointEditObject, object);
    // Sent with flags 0, since the detail option is not consulted for point editing.
    sendAll(RedrawPointEdit, &r);
}

void viewsRedrawCurrentQuality(int32_t full) {
    ViewRedrawRequest r = objectRequest(drawActiveObject, selGetCurrobj());
    if (full)
        viewReqSetQuality(&r);
    else
        viewReqSetQualityObject(&r);
    sendAll(RedrawActiveQuality, &r);
}

void viewsRedrawScene() {
    ViewRedrawRequest r = sceneRequest();
    viewReqSetQuality(&r);
    sendAll(RedrawAll, &r);
}

void viewsRedrawSceneTimed() {
    ViewRedrawRequest r = sceneRequest();
    viewReqSetQuality(&r);
    sendAll(RedrawAllTimed, &r);
}

void viewRedrawScene(View* view) {
    if (!view) return;
    ViewRedrawRequest r = sceneRequest();
    viewReqSetQuality(&r);
    (void)viewSendCommand(view, &r, RedrawAll);
}

void viewRedrawSceneFlags(View* view, uint16_t flags) {
    ViewRedrawRequest r = sceneRequest();
    // Callers can add flags but not remove these two: 0 and 3 both end up as 3. The detail option
    // plays no part.
    r.flags = flags | 0x3;
    (void)viewSendCommand(view, &r, RedrawAll);
}

void viewRedrawSceneDisplay(View* view) {
    ViewRedrawRequest r = sceneRequest();
    viewReqSetQuality(&r);
    r.flags |= 0x3;
    (void)viewSendCommand(view, &r, RedrawDisplayMode);
}

void viewsRedrawOtherViews(View* except, void* object) {
    void* cur = selGetCurrobj();
    ViewRedrawRequest r = objectRequest(drawActiveObject, cur);
    int32_t code = RedrawActive;
    // When the changed object is not the current one, it belongs to the background, so redrawing
    // the active object alone would miss it and the whole scene is requested.
    if (cur != object) {
        r.background = sceneDrawBackground;
        r.flags = 3;
        code = RedrawAll;
    }
    for (View* v = viewFirst(); v; v = v->next)
        if (v != except) (void)viewSendCommand(v, &r, code);
}

void viewsFlushDirtyArea() {
    ViewRedrawRequest r = objectRequest(drawActiveObject, selGetCurrobj());
    r.background = sceneDrawBackground;
    viewReqSetQualityObject(&r);
    sendAll(RestoreOverlay, &r);
}

void viewsNotifyLightChange() {
    ViewRedrawRequest r = objectRequest(drawObjectDisplayMode, selGetCurrobj());
    viewReqSetQuality(&r);
    sendAll(LightChange, &r);
}

void viewsRenderArea(View* target, IRect* area) {
    ViewRedrawRequest r{};
    r.draw = drawObjectDisplayMode;
    // drawArg carries the rectangle here, not an object; the object travels in objectA and the
    // target view in thirdArg, with no third callback set.
    r.drawArg = area;
    r.thirdArg = target;
    r.objectA = selGetCurrobj();
    viewReqSetQuality(&r);
    sendAll(RenderArea, &r);
}

void viewsRenderAreaScene(View* target, int32_t objectFlag) {
    ViewRedrawRequest r{};
    r.draw = drawObjectDisplayMode;
    // The address serves only as a non-null marker and is valid only until this function returns.
    r.drawArg = objectFlag ? &r : nullptr;  // non-null: the current object
    r.thirdArg = target;
    viewReqSetQuality(&r);
    sendAll(RenderAreaScene, &r);
}

void viewsRenderObjectMasked(View* target, void* polyhedron, uint8_t* faceFlags) {
    ViewRedrawRequest r{};
    r.drawArg = r.objectA = polyhedron;
    // backgroundArg carries the face flags as plain data; neither a draw nor a background callback
    // is set.
    r.backgroundArg = faceFlags;
    r.thirdArg = target;
    sendAll(RenderObjectMasked, &r);
}

void viewsRenderObjectInRect(View* target, void* polyhedron, uint32_t face) {
    ViewRedrawRequest r{};
    r.drawArg = r.objectA = polyhedron;
    // The face number itself is stored in the pointer, so the receiver must convert it back and
    // never dereference it. Face 0 arrives as null.
    r.backgroundArg = reinterpret_cast<void*>(uintptr_t{face});
    r.thirdArg = target;
    sendAll(RenderObjectInRect, &r);
}

void viewsPaint3dUpdate(View* target, void* object, void* data) {
    ViewRedrawRequest r{};
    r.drawArg = r.objectA = object;
    r.backgroundArg = data;
    r.thirdArg = target;
    sendAll(Paint3dUpdate, &r);
}

void viewsRedrawSelectionChange(void* object, uint16_t selFlags) {
    if (!object) return;
    // 48 is 16 + 32, the walk modes of the passes below. The old rectangles go before the redraw
    // records new ones, so none is listed twice.
    nodeDropPickRects(object, 48);
    const bool member = selFlags & 0x800;
    PickListPass draw{object, 16, uint16_t(member ? 2 : 1), 1};
    PickListPass back{object, 32, uint16_t(member ? 4 : 3), 0};
    // Repeats the draw walk with the background pen; list -1 keeps it from recording picks.
    PickListPass third{object, 16, back.pen, -1};
    ViewRedrawRequest r{};
    r.draw = drawPickListPass;
    r.drawArg = &draw;
    r.background = drawPickListPass;
    r.backgroundArg = &back;
    r.third = drawPickListPass;
    r.thirdArg = &third;
    r.objectA = r.objectB = object;
    // The selection flags become the request flags, so a 0x1 among them also turns on recording in
    // drawPickListPass.
    r.flags = selFlags;
    viewReqSetQualityObject(&r);
    sendAll(RedrawSelection, &r);
}

void viewsRedrawPickLists(void* oldObject, void* newObject, uint16_t selFlags) {
    PickListPass draw{newObject, 16, 1, 1};
    PickListPass back{oldObject, 32, 3, 0};
    PickListPass third{newObject, 16, 3, -1};
    ViewRedrawRequest r{};
    r.objectA = newObject;
    r.objectB = oldObject;
    r.flags = selFlags;
    // These three bits choose how the old and new objects are walked. For 0xC00 the request gains
    // 0x100, the new object is drawn with walk 1 and pen 2, and the old one with pen 4 into list
    // 2.
    switch (selFlags & 0x1C00) {
        case 0:
            for (View* v = viewFirst(); v; v = v->next) {
                // With no bits set, the rectangles of the active object and its root move to list
                // 0 in every view.
                listMoveAllToFront(&v->pickLists[1], &v->pickLists[0]);
                listMoveAllToFront(&v->pickLists[2], &v->pickLists[0]);
            }
            break;
        case 0x800:
            // 0x803 selects pen 2, while 0x801 keeps pen 1.
            if ((selFlags & 15) == 3) draw.pen = 2;
            break;
        case 0xC00:
            r.flags |= 0x100;
            [[fallthrough]];
        case 0x1C00:
            draw.walkMode = 1;
            draw.pen = 2;
            back.pen = 4;
            back.pickList = 2;
            break;
        case 0x1000:
            back.walkMode = 3;
            break;
        case 0x1400:
            draw.walkMode = 1;
            back.walkMode = 0;
            // A null object makes drawPickListPass return early and also skips the drop below.
            back.object = nullptr;
            break;
        default:
            break;
    }
    r.draw = drawPickListPass;
    r.drawArg = &draw;
    r.background = drawPickListPass;
    r.backgroundArg = &back;
    r.third = drawPickListPass;
    r.thirdArg = &third;
    // Done after the switch, because the walk modes are final only then.
    if (newObject) nodeDropPickRects(newObject, draw.walkMode);
    if (back.object) nodeDropPickRects(back.object, back.walkMode);
    viewReqSetQuality(&r);
    sendAll(RedrawPickLists, &r);
}
