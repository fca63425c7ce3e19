// The navigation tool: the default modelling tool. A press in the active
// view drags the current object (state 314 or 588 set), drags the eye of
// the view state 306 names, or acts as a click that picks or follows a
// hyperlink. A drag runs the shell's mouse tracking with a NavContext on
// this stack; when it ends the object's keys, undo record and redraw
// follow. Holds: a drag that transformed nothing leaves no undo record,
// no key and no final redraw.
#include <cstring>

#include "core/model/pedit/peditanim.h"
#include "core/anim/path.h"
#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/undo.h"
#include "core/model/selection.h"
#include "core/net/url.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/pickrect.h"
#include "core/VRML/VRMLINLN.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/standins/objecttools.h"
#include "core/sim/phys.h"
#include "core/special/paint3d.h"
#include "core/sim/physpanel.h"
#include "core/special/plasti.h"
#include "core/standins/pointedit.h"
#include "core/sim/skeleton.h"
#include "core/sim/skelpick.h"
#include "core/sim/skelpose.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/special/metaball.h"
#include "core/view/nav.h"
#include "core/view/timing.h"
#include "platform/win32/win32.h"
#include "core/scene/xformtree.h"
#include "core/view/infopanel.h"

namespace {
// These bits share TransformRecord::kind with the move bits. The two end bits travel alone in an
// otherwise empty step, and the path bit is only tested here.
constexpr uint16_t kXformObjectAxes = 0x10, kXformKeysMade = 0x40, kXformDragEnd = 0x800,
                   kXformNavEnd = 0x1000, kXformPathMotion = 0x2000;

const ModelingToolDesc kNavTool = {kNavToolId, navToolMouse, navToolEvent, 0};

// Bit 1 is the master switch; bits 2 and 4 are looked at only once it is on.
bool frameRateControl() {
    return (svGet(kStateFrameRateControl) & 0x1) != 0;
}

bool building() {
    return svGet(kStateWorldMode) == kWorldBuild;
}

// Decides whether a drag counts: without a move bit there is no undo record or key, and the press
// is treated as a click.
bool transformed(const TransformRecord& r) {
    return (r.kind & kXformMoves) != 0;
}

void setDragTimerState() {
    const uint16_t w = svGet(kStateNavTools);
    (void)svSet(kStateDragTimer, (w == 8 || w == 0x40) ? 1 : 0);
}

// The key frame type of a mode: 3 move, 2 rotate, 4 scale.
int32_t frameTypeOf(uint16_t mode) {
    // Whole values are compared, so a combination such as 48 falls through to the move type.
    if (mode == 16 || mode == 128 || mode == 16384 || mode == 2) return 2;
    if (mode == 32 || mode == 256 || mode == 4 || mode == 0x8000) return 4;
    return 3;
}

void sendEveryView(int32_t code, ViewRedrawRequest* r) {
    (void)viewsRedrawAll(code, r);
}

// ---- undo records -------------------------------------------------------------

struct EyeUndo {
    SavedEyeState saved;
    // Filled only for a state-only record; a drag is redone from xf instead.
    SavedEyeState redo;
    TransformRecord xf;
    // Borrowed, not owned; the handler does nothing if the view or its eye is null.
    View* view;
    int16_t preset;
    uint8_t stateOnly;
};

// Undo puts back the preset, applies the inverse of the drag and may then restore the saved state.
// Redo either restores the redo state or applies the drag again. Both end by activating and
// redrawing the view.
int32_t eyeUndoHandler(UndoRecord* rec, int32_t op, void* payload) {
    auto* u = static_cast<EyeUndo*>(undoPayload(rec));
    switch (op) {
        case kUndoQuery:
            return 4;
        case kUndoStore:
            // The payload is copied byte for byte, so EyeUndo must remain a plain structure
            // without owning members.
            std::memcpy(u, payload, sizeof *u);
            return 0;
        case kUndoUndo:
        case kUndoRedo: {
            View* v = u->view;
            if (!v || !v->eye) return 0;
            if (op == kUndoUndo) {
                viewSetPreset(v, u->preset);
                if (!u->stateOnly) {
                    // The tree call takes a writable record; working on a copy keeps the stored
                    // one intact for later undo and redo.
                    TransformRecord inv = u->xf;
                    (void)nodeApplyXformInverseTree(v->eye, &inv, 3);
                }
                // Runs after the inverse transform, so the saved state has the last word over the
                // recomputed one.
                if (rec->steps == 1) eyeRestoreState(v->eye, &u->saved);
            } else if (u->stateOnly) {
                eyeRestoreState(v->eye, &u->redo);
            } else if (rec->steps == 0) {
                TransformRecord again = u->xf;
                (void)nodeApplyXformTree(v->eye, &again, 3);
            }
            (void)viewActivate(v);
            viewRedrawScene(v);
            return 0;
        }
        default:
            return 0;
    }
}

struct ObjectUndo {
    TransformRecord xf;
    // Non-zero makes the undo query answer 0 instead of 4.
    uint8_t flag;
    // Active animation time when the record was pushed; undo and redo return to it before touching
    // keys.
    float time;
};

// Handles the three move kinds separately, so a record that both translates and scales touches key
// types 3 and 4. Keys are removed only when undoing a drag that made them; otherwise the new pose
// is offered to auto-key.
void keysAfter(void* owner, const TransformRecord& xf, bool undo) {
    static constexpr struct {
        uint16_t bit;
        int32_t type;
    } kTypes[] = {{kXformTranslate, 3}, {kXformRotate, 2}, {kXformScale, 4}};
    for (const auto& t : kTypes) {
        if (!(xf.kind & t.bit)) continue;
        if (undo && (xf.kind & kXformKeysMade))
            (void)animUnsetKey(owner, t.type);
        else
            (void)animAutoKey(owner, t.type);
    }
}

// Restores selection and time first, then transforms the owner between the two point-edit calls,
// then updates keys and redraws. An owner that is missing or a record without a move ends it
// early.
int32_t objectUndoHandler(UndoRecord* rec, int32_t op, void* payload) {
    auto* u = static_cast<ObjectUndo*>(undoPayload(rec));
    switch (op) {
        case kUndoQuery:
            return u->flag ? 0 : 4;
        case kUndoStore:
            std::memcpy(u, payload, sizeof *u);
            return 0;
        case kUndoUndo:
        case kUndoRedo:
            break;
        default:
            return 0;
    }
    void* owner = nodeGetParentRaw(rec);
    if (!owner || !transformed(u->xf)) return 0;
    void* plasti = plastiFindObject(owner);
    // Applies to an object that is part of a PlastiForm, not to the PlastiForm itself.
    if (plasti && plasti != owner) {
        (void)svSet(kStateBlobModes, 0);
        (void)svDisable(kStatePlastiMode, 0xFFFF);
    }
    (void)svSet(kStatePlastiMode, 0);
    if (selGetCurrobj() != owner) selSetCurrobj(owner, 3, 0);
    // Must come before keysAfter, so that keys are set or removed at the time of the drag.
    if (u->time != animGetActiveTime()) (void)animSetActiveTime(u->time, 0);
    const bool undo = op == kUndoUndo;
    if (undo && (u->xf.kind & kXformPathMotion)) animPathTouch(owner);
    // The call before the transform gets the stored record in both directions; the one after gets
    // the inverse on undo.
    peditTreeBeforeTransform(owner, &u->xf);
    TransformRecord xf = u->xf;
    if (undo) {
        (void)nodeApplyXformInverseTree(owner, &xf, 1);
        TransformRecord inv;
        // If no inverse can be formed, the closing point-edit call is left out.
        if (xformInverse(&xf, &inv) >= 0) peditTreeAfterTransform(owner, &inv);
    } else {
        (void)nodeApplyXformTree(owner, &xf, 1);
        peditTreeAfterTransform(owner, &xf);
    }
    keysAfter(owner, u->xf, undo);
    if (mbFindGroup(owner))
        mbRefreshGroupOf(owner);
    else
        viewsRedrawCurrent();
    return 0;
}

// ---- the click --------------------------------------------------------------

void* anchorOf(void* node) {
    // Starts at the node itself, so the nearest anchor on the way to the root wins.
    for (void* n = node; n; n = nodeGetParent(n))
        if (VRMLObjectFirstAnchor(n)) return n;
    return nullptr;
}

int32_t click(View* view, int32_t x, int32_t y, uint32_t buttons) {
    const int32_t pt[2] = {x, y};
    if (!building()) {
        void* obj = viewPickByWalk(view, pt);
        // Button bit 2 must be set without bit 1: a value of 2 follows the link, 3 goes on to the
        // pick below.
        if ((buttons & 3) == 2 && obj) {
            if (anchorOf(obj)) {
                VRMLFollowAnchor(obj);
                cursorSetNamed(16);
                return 1;
            }
        }
    }
    // With dynamic pick on, navToolMouse has already picked at this press, so a second pick is
    // skipped.
    if (building() && (svGet(kStateSettings) & 0x1)) return 1;
    (void)viewPickAndSelect(view, pt);
    return 1;
}

// Returns 0 only when the pointer is over a hyperlink; otherwise it returns 1.
int32_t hover(int32_t x, int32_t y) {
    if (building()) return 1;
    View* view = viewActive();
    const int32_t pt[2] = {x, y};
    char url[312] = "", desc[312] = "";
    if (!view || viewPickHyperlink(view, pt, url, sizeof url, desc, 9) < 0) {
        cursorSetNamed(16);
        statusSetHelp(0);
        statusShowMessage(0);
        return 1;
    }
    // World files, plain or gzipped, get cursor 14 and other links cursor 13.
    cursorSetNamed((VRMLIsWrlName(url) || VRMLIsGzipName(url)) ? 14 : 13);
    // The new atom is interned before the old one is released, so hovering on over the same link
    // never lets go of its last reference in between.
    const uint16_t old = svGet(kStateLinkField);
    (void)svSet(kStateLinkField, atomIntern(url));
    if (old) atomRelease(old);
    statusSetHelp(0);
    statusShowMessage(0);
    // The description is shown only if it says more than the address.
    if (std::strcmp(desc, url) != 0) statusSetHelpText(desc);
    return 0;
}

void detailPass(void* current, uint16_t flags) {
    ViewRedrawRequest r{};
    r.draw = drawObjectDisplayMode;
    r.drawArg = r.objectA = current;
    r.flags = flags;
    sendEveryView(LightChange, &r);
}

void metaballAfterDrag(void* node, void* group) {
    const uint16_t s557 = svGet(kStateMetaballsRefresh);
    // Takes back the flag that navDragStep put on the child groups during live polygonizing.
    if (s557 & 4) {
        for (void* c = nodeFindChild(group, kClassGroup); c; c = nodeNextOfClass(c, kClassGroup))
            nodeHeader(c)->flags &= ~kNodeClassFlag40;
    }
    if (s557 & 2) {
        for (View* v = viewFirst(); v; v = v->next)
            if (std::strcmp(drvName(v->driver), "ThreeDR") == 0) viewRedrawScene(v);
    }
    void* result = nullptr;
    // Mode 2 is asked for here, unlike the if-stale mode of the drag steps, and the whole scene is
    // then redrawn.
    mbPolygonize(group, &result, 2);
    (void)node;
    viewsRedrawScene();
}
}  // namespace

int32_t navActivateTool(int32_t on) {
    if (on) (void)mtoolActivate(&kNavTool);
    // Switching off does nothing; the call still reports 1.
    return 1;
}

// Tries in turn a spot light cone, a skeleton nail, the object drag and the eye drag. A drag that
// transformed nothing falls through to click, so one press handles both moving and picking. It
// returns 0 only without an active view.
int32_t navToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t buttons) {
    View* view = viewActive();
    if (!view) return 0;
    void* cur = selGetCurrobj();
    if (cur && nodeGetClassId(cur) == kClassLight && lightHitSpotCone(cur, view, x, y)) {
        lightDragSpotFalloff(tool, x, y, buttons);
        return 1;
    }
    const int32_t pt[2] = {x, y};
    if ((svGet(kStateSettings) & 0x1) && building()) {
        (void)viewPickAndSelect(view, pt);
        // The pick may have changed the selection, so the current object is read again before the
        // drag.
        cur = selGetCurrobj();
    }
    if ((svGet(kStateObjectModes) || svGet(kStateBlobModes)) && building() && cur) {
        if (ikGetRootObject(cur)) {
            // A nail that was hit takes over the whole press; otherwise the click is noted and the
            // object drag goes on.
            if (void* nail = ikPickNail(cur, view, x, y, buttons))
                return static_cast<int32_t>(ikNailDrag(nail, tool, x, y, buttons));
            ikNailClick(cur, view, x, y, buttons);
        }
        NavContext ctx{};
        ctx.view = view;
        navBeginDirect(cur, &ctx);
        // Without dynamic pick a press that hardly moves picks instead.
        (void)mouseTrackDrag(x, y, buttons, navDragStep, &ctx,
                             (svGet(kStateSettings) & 0x1) ? 0 : 1);
        // Called even if nothing moved, because it also drops render records and removes the
        // skeleton's effector.
        navFinishRedraw(cur, &ctx);
        infoShowTransform();
        if (transformed(ctx.total)) return 1;
    } else if (uint16_t eyeModes = svGet(kStateEyeModes)) {
        NavContext ctx{};
        // Mode 32 names view 2, so the dragged eye need not belong to the active view. A null
        // result is caught by navBegin.
        ctx.view = viewFindById(navModeIndex(static_cast<int16_t>(eyeModes)));
        // On failure tracking and navEnd are both skipped, since no eye state was saved.
        if (navBegin(cur, &ctx) == 0) {
            (void)mouseTrackDrag(x, y, buttons, navEyeDragStep, &ctx, 0);
            navEnd(cur, &ctx);
            if (transformed(ctx.total)) return 1;
        }
    }
    return click(view, x, y, buttons);
}

int32_t navToolEvent(ModelingTool*, int32_t message, int32_t x, int32_t y, intptr_t) {
    switch (message) {
        case kToolActivate:
            (void)svSet(kStateTool, static_cast<uint16_t>(svGet(kStateTool) | 0x8000));
            // Activation settles on a usable mode: eye mode 1 unless the object tool is chosen,
            // and object modes of 64 or more go back to 8.
            if (svGet(kStateNavTools) != kNavToolObject)
                stateSet(kStateEyeModes, 1);
            else if (svGet(kStateObjectModes) >= 64)
                stateSet(kStateObjectModes, 8);
            infoRefreshObjectIfShown();
            // Comes after the mode changes above, because they can alter the tool state it reads.
            setDragTimerState();
            return 1;
        case kToolDeactivate:
            (void)svSet(kStateTool, static_cast<uint16_t>(svGet(kStateTool) & ~0x8000));
            (void)svSet(kStateDragTimer, 0);
            // Painting is ended only when both phase and session are 2.
            if (svGet(kStatePaint3dPhase) == 2 && svGet(kStatePaint3dSession) == 2)
                paint3dEndSession();
            return 1;
        case kToolCurrentChanged:
            infoRefreshObjectIfShown();
            setDragTimerState();
            return 1;
        case kToolHover:
            return hover(x, y);
        default:
            return 1;
    }
}

// ---- object drags -----------------------------------------------------------

void navBeginDirect(void* node, NavContext* ctx) {
    navSetupContext(ctx, ctx->view, node);
    ctx->object = node;
    xformInitFromNode(&ctx->total, node);
    if (ctx->coordSystem == 1) ctx->total.kind |= kXformObjectAxes;
    // Estimating redraw time replaces the fixed detail pass below, hence the early return.
    if (frameRateControl()) {
        (void)viewsEstimateRedrawTime(node, 0);
        return;
    }
    const uint16_t q = svGet(kStateDetailOptions);
    // Options 2 and 8 send views flags 32 and 16 before the drag. SetCursor with null hides the
    // cursor, for option 2 only.
    if (q == 2 || q == 8) {
        if (q == 2) SetCursor(nullptr);
        detailPass(selGetCurrobj(), q == 2 ? 32 : 16);
    }
}

int32_t navDragStep(void* context, int32_t dx, int32_t dy, uint32_t buttons) {
    auto* ctx = static_cast<NavContext*>(context);
    void* obj = ctx->object;
    // The step starts afresh from the node each time, so it holds only the latest movement, while
    // total gathers the whole drag for undo.
    xformInitFromNode(&ctx->step, obj);
    (void)navApplyDrag(ctx, dx, dy, static_cast<uint16_t>(buttons));
    // Nothing is composed, applied or redrawn for a still pointer.
    if (!transformed(ctx->step)) return 0;
    xformCompose(&ctx->total, &ctx->step);
    if (ctx->coordSystem == 1) ctx->step.kind |= kXformObjectAxes;
    // A skeleton's root hands the step to its effector, which poses the
    // chain: its members move only through their joints.
    if (nodeGetClassId(obj) == kClassGroup && nodeFindChild(obj, kClassEffector))
        (void)nodeApplyXform(obj, &ctx->step);
    else
        (void)nodeApplyXformTree(obj, &ctx->step, 1);
    if (frameRateControl()) (void)viewsBalanceDetail();
    void* group = mbFindGroup(obj);
    void* plasti = plastiFindObject(obj);
    const uint16_t id = nodeGetClassId(obj);
    if (group && (id == kClassPolyhedron || id == kClassGroup) &&
        (svGet(kStateMetaballsRefresh) & 4)) {
        // Marks the child groups for the length of the drag; metaballAfterDrag clears the marks.
        for (void* c = nodeFindChild(group, kClassGroup); c; c = nodeNextOfClass(c, kClassGroup))
            nodeHeader(c)->flags |= kNodeClassFlag40;
        void* result = nullptr;
        if (id == kClassPolyhedron)
            (void)mbPolygonizeForRender(group, &result);
        else
            (void)mbPolygonize(group, &result, kMbModeIfStale);
        // If polygonizing yields no result object, the group itself is redrawn.
        viewsRedrawObject(result ? result : group);
    } else if (plasti && plasti != obj) {
        const uint16_t s559 = svGet(kStatePlastiRedraw);
        // Bit 1 redraws at every step, bit 2 only while the PlastiForm mode is not 1. With
        // neither, the picture waits for the end of the drag.
        if ((s559 & 1) || ((s559 & 2) && svGet(kStatePlastiMode) != 1)) viewsRedrawObject(obj);
    } else {
        viewsRedrawObject(obj);
    }
    if (id == kClassPhysAnim) physPanelFromObject(obj);
    if (id == kClassPhysWind) physWindPanelFromObject(obj);
    infoRefreshObjectIfShown();
    return 0;
}

void navFinishRedraw(void* node, NavContext* ctx) {
    // This and the two lines after it stand before the early return because an empty drag needs
    // the cleanup too.
    if (frameRateControl()) viewsDropRenderRecords();
    void* nail = ikRemoveEffector(node);
    PlastiFormObject* plasti = plastiFindObject(node);
    if (!transformed(ctx->total)) return;
    xformInit(&ctx->step);
    // An empty step carrying only the end bit tells the tree that the drag is over without moving
    // it.
    ctx->step.kind = kXformDragEnd;
    (void)nodeApplyXformTree(node, &ctx->step, 1);
    int32_t keyed = 0;
    if (nail) {
        // A posed skeleton is keyed with type 24 and gets its own pose undo in place of the object
        // record.
        keyed = animAutoKey(node, 24);
        ikPushPoseUndo(node, &ctx->total, nail);
    } else {
        keyed = animAutoKey(node, frameTypeOf(ctx->mode));
    }
    // Has to be set before navApplyToTree copies total, or undo would not know that there are keys
    // to remove.
    if (keyed > 0) ctx->total.kind |= kXformKeysMade;
    const bool plastiActive = plasti && svGet(kStatePlastiMode) == 1;
    // Skeleton poses and active PlastiForms push undo records of their own, so a second one here
    // would make one drag take two undos.
    if (!nail && nodeGetClassId(node) != kClassPhysAnim && !plastiActive)
        (void)navApplyToTree(node, &ctx->total, 1);
    for (View* v = viewFirst(); v; v = v->next) v->displayMode = 0;
    const uint16_t id = nodeGetClassId(node);
    if (void* group = mbFindGroup(node); group && (id == kClassPolyhedron || id == kClassGroup)) {
        if (svGet(kStateMetaballsRefresh) & (2 | 4)) {
            metaballAfterDrag(node, group);
            return;
        }
    }
    if (plastiActive) {
        const uint16_t s559 = svGet(kStatePlastiRedraw);
        // With bit 1 the shape is solved and its mesh refreshed, with bit 2 alone the mesh is
        // refreshed without solving, and with neither only the undo record is pushed.
        if (s559 & 1) {
            const float* frame = static_cast<const float*>(nodeGetAspect(node, kAspectAxes));
            const Mx34* m = static_cast<const Mx34*>(nodeGetAspect(node, kAspectXform));
            plastiSolveStep(frame, m, svGet(kStateBlobModes));
        } else if (!(s559 & 2)) {
            plastiPushUndo(plasti, 1);
            if (svGet(kStatePaint3dSession) == 2) paint3dRefreshView();
            return;
        }
        plastiRefreshMesh(plasti->body);
        plastiPushUndo(plasti, 1);
        if (svGet(kStatePaint3dSession) == 2) paint3dRefreshView();
        return;
    }
    viewsRedrawCurrentQuality(1);
    if (svGet(kStatePaint3dSession) == 2) paint3dRefreshView();
}

// ---- eye drags ----------------------------------------------------------------

int32_t navBegin(void* node, NavContext* ctx) {
    View* view = ctx->view;
    // Fails before anything is saved in the context.
    if (!view || !view->eye) return -1;
    // navEnd compares this stamp to learn whether the eye really changed.
    ctx->eyeStamp = view->eye->projectionStamp;
    eyeSaveState(view->eye, &ctx->savedEye);
    navSetupContext(ctx, view, node);
    ctx->object = node;
    xformInitFromNode(&ctx->total, node);
    if (frameRateControl()) {
        (void)viewEstimateNode(view, sceneGetCurrent(), 0);
        // Starts a new set of speed samples: the drag steps add to it and navEnd turns it into new
        // factors.
        if (svGet(kStateFrameRateControl) & 0x4) viewResetSpeedSums();
    }
    return 0;
}

int32_t navEyeDragStep(void* context, int32_t dx, int32_t dy, uint32_t buttons) {
    auto* ctx = static_cast<NavContext*>(context);
    View* view = ctx->view;
    xformInitFromNode(&ctx->step, ctx->object);
    (void)navApplyDrag(ctx, dx, dy, static_cast<uint16_t>(buttons));
    if (!transformed(ctx->step)) return 0;
    xformCompose(&ctx->total, &ctx->step);
    (void)nodeApplyXformTree(view->eye, &ctx->step, 3);
    const bool control = frameRateControl();
    // Taken before the detail is balanced, so the frame delay counts that work as well; t0 below
    // times the redraw alone.
    const DWORD frameStart = GetTickCount();
    float predicted = 0;
    if (control) predicted = viewsBalanceDetail();
    ViewRedrawRequest r{};
    r.draw = drawObjectDisplayMode;
    r.drawArg = r.objectA = ctx->object;
    r.background = viewDrawGridCallback;
    const uint16_t q = svGet(kStateDetailOptions);
    // Options 2 and 4 give flag 32, options 8 and 16 give flag 16. Only 4 and 16 keep their flag
    // in the final redraw of navEnd.
    if (q == 2 || q == 4) r.flags = 32;
    if (q == 8 || q == 16) r.flags = 16;
    const DWORD t0 = GetTickCount();
    (void)viewSendCommand(view, &r, RedrawActiveOnScene);
    // Unsigned subtraction gives the right span even if the tick count wraps during the redraw.
    const auto ms = static_cast<int32_t>(GetTickCount() - t0);
    if (control) {
        if (svGet(kStateFrameRateControl) & 0x2)
            (void)viewFrameDelay(static_cast<int32_t>(GetTickCount() - frameStart));
        if (svGet(kStateFrameRateControl) & 0x4) viewAddSpeedSample(view, predicted, ms);
    }
    infoRefreshObjectIfShown();
    return 0;
}

void navEnd(void* node, NavContext* ctx) {
    View* view = ctx->view;
    if (frameRateControl()) {
        if (svGet(kStateFrameRateControl) & 0x4) viewUpdateSpeedFactors();
        viewsDropRenderRecords();
    }
    // An unchanged projection stamp means there is nothing to redraw or undo.
    if (!view || !view->eye || view->eye->projectionStamp == ctx->eyeStamp) return;
    ViewRedrawRequest r{};
    r.draw = drawActiveObject;
    r.drawArg = r.objectA = node;
    r.background = sceneDrawBackground;
    r.flags = 6;
    const uint16_t q = svGet(kStateDetailOptions);
    if (q == 4) r.flags |= 32;
    if (q == 16) r.flags |= 16;
    if (view->displayMode == 0) r.flags |= 8;
    (void)viewSendCommand(view, &r, RedrawAll);
    // Pushes the undo record, pairing the state saved by navBegin with the transform of the whole
    // drag.
    navPreviewTree(view, &ctx->savedEye, &ctx->total);
    xformInit(&ctx->step);
    ctx->step.kind = kXformNavEnd;
    (void)nodeApplyXformTree(view->eye, &ctx->step, 3);
}

// Pushes an eye undo record and draws nothing. A null total makes a state-only record that swaps
// two saved states; a total without a move pushes nothing.
void navPreviewTree(View* view, const SavedEyeState* saved, const TransformRecord* total) {
    if (!view || !view->eye) return;
    if (total && !transformed(*total)) return;
    EyeUndo u{};
    u.saved = *saved;
    u.view = view;
    u.preset = view->preset;
    if (total) {
        u.xf = *total;
    } else {
        u.stateOnly = 1;
        // Captures the eye as it is now, so the caller must make its change before calling.
        eyeSaveState(view->eye, &u.redo);
    }
    (void)undoPush(view->eye, eyeUndoHandler, &u, static_cast<int32_t>(sizeof u));
}

// Transforms nothing itself: it records a transform already applied, with the current time, and
// returns the result of undoPush.
int32_t navApplyToTree(void* node, const TransformRecord* r, uint8_t flag) {
    ObjectUndo u{};
    u.xf = *r;
    u.flag = flag;
    u.time = animGetActiveTime();
    return undoPush(node, objectUndoHandler, &u, static_cast<int32_t>(sizeof u));
}
