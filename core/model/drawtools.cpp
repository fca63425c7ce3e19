// The polygon, regular polygon and polygon combine tools, the drawing-tool
// command and the undo of a replaced current object.
#include "core/model/drawtools.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/model/contour.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/poly/polyh.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/win32.h"

namespace {

constexpr uint16_t kToolPolygon = 111;
constexpr uint16_t kToolRegPolygon = 112;
constexpr uint16_t kToolCombine = 134;
constexpr int16_t kStateDrawTool = 121;
constexpr int16_t kStatePolyMode = 101;
constexpr int16_t kStatePanels = 9;
constexpr uint16_t kPolyPanel = 0x1000;
constexpr uint16_t kBitPolygon = 0x10;
constexpr uint16_t kBitRegPolygon = 8;
// Shares the value 8 with kBitRegPolygon without a clash, because this bit lives in kStateTool and
// the other in kStateDrawTool.
constexpr uint16_t kBitCombine = 8;
// The four mode bits together: 1 new, 2 union, 4 difference, and 8, which operationOf turns into
// the intersection.
constexpr uint16_t kAllModes = 0xF;
constexpr uint16_t kModeNew = 1;
constexpr uint16_t kModeSubtract = 4;
constexpr uint16_t kSettingsGrid = 2;
constexpr uint32_t kHelpPolygon = 2000;
constexpr int32_t kRedrawOverlay = 9;
constexpr int32_t kRedrawChain = 11;
constexpr int32_t kColourRubber = 2;
constexpr uint32_t kButtonLeft = 2;
constexpr uint32_t kButtonRight = 1;
constexpr int32_t kCursorArrow = 0;
constexpr int32_t kCursorCombine = 3;
constexpr uint16_t kAddSelect = 3;

// What the polygon tools share: the held outlines of the selected flat
// object and the mode saved while only "new" is possible.
struct HeldPolygon {
    // Owned by the tool; null when the current object gave no outlines, which is what limits the
    // modes on offer.
    Contour* held;
    uint16_t savedMode;
    // Nonzero while savedMode holds a value to put back.
    uint16_t modeSaved;
};

// The tool owns the chain until polytoolFinish hands it to a contour. newest and first are both
// null or both set, and they are equal while there is a single point.
struct PolygonToolData {
    ContourPoint* newest;  // the chain runs from the newest to the oldest point
    ContourPoint* first;
    float tracked[3];
    // Set when tracked holds a usable ground point. polytoolAddPoint clears it, so one tracked
    // position is consumed by one attempt to add a point.
    int16_t valid;
    // Set when there are at least three points and the line back to the first one crosses nothing.
    int16_t closable;
    HeldPolygon hold;
    int32_t x, y;  // the pointer, added up over a drag
};

// The polygon is rebuilt on a drag step that gives a usable corner and owned here until
// rpolytoolFinish passes it on; valid tells whether it matches the latest pointer position.
struct RegPolygonToolData {
    Contour* polygon;
    float centre[3];
    float corner[3];
    int16_t valid;
    HeldPolygon hold;
    int32_t x, y;
};

// heldObject is the scene object that the held outlines were taken from. Both are set or both are
// null, and the object itself is not owned.
struct PolyCombineToolData {
    HeldPolygon hold;
    void* heldObject;
};

// The coordinates of one added point, enough to add it again on redo; z is left out because the
// points lie on the plane z = 0.
struct PointUndo {
    float x, y;
};

// Reads the state first so that its other bits survive the change.
void setBits(int16_t state, uint16_t bits, bool on) {
    const uint16_t v = svGet(state);
    (void)svSet(state, static_cast<uint16_t>(on ? v | bits : v & ~bits));
}

void showPanel(bool on) {
    const uint16_t v = svGet(kStatePanels);
    stateSet(kStatePanels, static_cast<uint16_t>(on ? v | kPolyPanel : v & ~kPolyPanel));
}

void beep() {
    MessageBeep(0);
}

void release(HeldPolygon* h) {
    contourListFree(h->held);
    h->held = nullptr;
}

// The outlines of the current object when it is a flat polyhedron.
void holdCurrent(HeldPolygon* h) {
    release(h);
    void* cur = selGetCurrobj();
    if (cur && nodeGetClassId(cur) == kClassPolyhedron) h->held = contoursFromTree(cur);
}

// Saves once until restoreMode runs. A second call would otherwise overwrite the user's mode with
// the forced kModeNew.
void saveMode(HeldPolygon* h) {
    if (h->modeSaved) return;
    h->savedMode = svGet(kStatePolyMode);
    h->modeSaved = 1;
}

void restoreMode(HeldPolygon* h) {
    if (!h->modeSaved) return;
    (void)svSet(kStatePolyMode, h->savedMode);
    h->modeSaved = 0;
}

// With held outlines the four modes are open and the user's earlier mode comes back. Without them
// there is nothing to combine with, so the mode is saved and forced to new. The save must come
// before the forced value is set.
void polytoolUpdateModes(HeldPolygon* h) {
    if (h->held) {
        svEnable(kStatePolyMode, kAllModes);
        restoreMode(h);
        return;
    }
    svEnable(kStatePolyMode, kModeNew);
    (void)svDisable(kStatePolyMode, kAllModes & ~kModeNew);
    saveMode(h);
    (void)svSet(kStatePolyMode, kModeNew);
    release(h);
}

// The reverse of the polygon tools' rule: combining needs held outlines, so new is the one mode
// disabled while they exist. Without them the modes are all disabled and the state is parked on
// new, which polycombApply refuses.
void polycombUpdateModes(HeldPolygon* h) {
    if (!h->held) {
        (void)svDisable(kStatePolyMode, kAllModes);
        saveMode(h);
        (void)svSet(kStatePolyMode, kModeNew);
        release(h);
        cursorSetNamed(kCursorArrow);
        return;
    }
    svEnable(kStatePolyMode, kAllModes);
    (void)svDisable(kStatePolyMode, kModeNew);
    restoreMode(h);
    // The restored mode may itself be new, which makes no sense for two objects, so subtract takes
    // its place: a saved 2 stays 2, a saved 1 becomes 4.
    if (svGet(kStatePolyMode) == kModeNew) (void)svSet(kStatePolyMode, kModeSubtract);
    cursorSetNamed(kCursorCombine);
}

// Maps 2 to union, 4 to difference and the rest to intersection. Mode new would also end up as
// intersection, so callers must rule it out first.
int16_t operationOf(uint16_t mode) {
    return mode == 2 ? kContourUnion : mode == 4 ? kContourDifference : kContourIntersection;
}

// The screen point on the ground through the main view's eye.
bool groundPoint(int32_t x, int32_t y, float* out) {
    View* v = viewMain();
    if (!v || !v->eye || !v->driver) return false;
    const int32_t xy[2] = {x, y};
    float ray[6];
    eyeScreenToEye(v->eye, v->driver, xy, ray);
    const int32_t hit = mxLineHitZ0(ray, out);
    // A negative hit counts for a parallel eye alone; with a perspective eye it is rejected like a
    // miss.
    if (hit == 0 || (hit < 0 && !(v->eye->eyeFlags & kEyeParallel))) return false;
    out[2] = 0;
    // Snapping happens here, so tracked points, centres and corners are on the grid before they
    // are compared with each other.
    polytoolSnap(out);
    return true;
}

// Drawing in every view with a callback over the scene.
struct OverlayLines {
    const ContourPoint* chain;  // drawn open
    const float* tracked;       // a line from the chain's first point to it
    const Contour* loops[2];
};

void drawLine(View* v, float ax, float ay, float bx, float by) {
    const float a[3] = {ax, ay, 0}, b[3] = {bx, by, 0};
    drvDrawLine(v->driver, a, b);
}

// Works for closed loops and for chains ending in null: a missing next point is replaced by the
// first, which draws the closing edge. A contour in the list must have at least one point, since
// the first is read before it is tested.
void drawLoops(View* v, const Contour* list) {
    for (const Contour* c = list; c; c = c->next) {
        const ContourPoint* p = c->first;
        do {
            const ContourPoint* n = p->next ? p->next : c->first;
            drawLine(v, p->x, p->y, n->x, n->y);
            p = p->next;
        } while (p && p != c->first);
    }
}

int32_t overlayDraw(View* v, void* arg, IRect*, uint16_t) {
    const auto* o = static_cast<const OverlayLines*>(arg);
    DrawContext ctx;
    drawCtxInit(&ctx, v->eye, v->driver);
    drvSetColour(&ctx, kColourRubber);
    // The chain starts at the newest point, so the rubber line runs from the last point placed to
    // the pointer.
    if (o->chain && o->tracked) drawLine(v, o->chain->x, o->chain->y, o->tracked[0], o->tracked[1]);
    for (const ContourPoint* p = o->chain; p && p->next; p = p->next) drawLine(v, p->x, p->y, p->next->x, p->next->y);
    for (const Contour* l : o->loops) drawLoops(v, l);
    return 0;
}

void redrawOverlay(int32_t command, const OverlayLines& lines) {
    viewsFlushDirtyArea();
    ViewRedrawRequest r = {};
    r.draw = overlayDraw;
    // The request carries a bare pointer to the caller's local lines, so it is valid for the
    // duration of this redraw call and must not be kept.
    r.drawArg = const_cast<OverlayLines*>(&lines);
    (void)viewsRedrawAll(command, &r);
}

void redrawChain(PolygonToolData* d, int32_t command, bool rubber) {
    const OverlayLines lines = {d->newest, rubber ? d->tracked : nullptr, {d->hold.held, nullptr}};
    redrawOverlay(command, lines);
}

PolygonToolData* polygonData() {
    ModelingTool* t = mtoolFind(kToolPolygon);
    return t ? static_cast<PolygonToolData*>(mtoolData(t)) : nullptr;
}

// Tests the closing line, from the given point to the first, against the chain built so far.
bool chainHasRoomForClosing(const PolygonToolData* d, const ContourPoint* from) {
    return !contourChainCrosses(d->newest, d->first, from, d->first);
}

int32_t pointCount(const PolygonToolData* d) {
    int32_t n = 0;
    for (const ContourPoint* p = d->newest; p; p = p->next) ++n;
    return n;
}

void refuse() {
    beep();
    viewsFlushDirtyArea();
}

// Appends the tracked point, or beeps and returns -1 when it is not valid, repeats the newest
// point, has no turn angle or makes the chain cross itself. It pushes no undo record itself, so
// that a redo can call it without recording the point twice.
int32_t polytoolAddPoint(PolygonToolData* d) {
    const bool valid = d->valid;
    // Cleared before the checks so that a refused position cannot be tried again without new
    // tracking.
    d->valid = 0;
    if (!valid) return refuse(), -1;
    const float* t = d->tracked;
    if (d->newest && d->newest->x == t[0] && d->newest->y == t[1]) return refuse(), -1;
    auto* p = static_cast<ContourPoint*>(memCalloc(sizeof(ContourPoint)));
    if (!p) return refuse(), -1;
    p->x = t[0];
    p->y = t[1];
    // Counted before the new point is linked: from 2 on there is a previous edge to turn from, and
    // the new point is at least the third.
    const int32_t n = pointCount(d);
    if (n >= 2) {
        const float a[2] = {d->newest->next->x, d->newest->next->y};
        const float b[2] = {d->newest->x, d->newest->y};
        // mxTurnAngle2f reports an undefined angle through errno, so errno is cleared first to
        // keep an older EDOM from counting; the angle itself is not used.
        errno = 0;
        (void)mxTurnAngle2f(a, b, &p->x);
        const bool noAngle = errno == EDOM;
        if (noAngle || contourChainCrosses(d->newest, d->first, d->newest, p)) {
            memFree(p);
            return refuse(), -1;
        }
        // With two points present, the third is the first that can make the outline closable. A
        // later point can also take this away again if its line back to the first crosses the
        // chain.
        d->closable = chainHasRoomForClosing(d, p) ? 1 : 0;
    }
    // The first point of a new outline drops the current object, since the polygon will stand
    // alone.
    if (!d->newest && svGet(kStatePolyMode) == kModeNew) (void)selSetCurrobj(nullptr, 0, 256);
    p->next = d->newest;
    d->newest = p;
    if (!d->first) d->first = p;
    redrawChain(d, kRedrawChain, false);
    return 0;
}

// Must follow a successful polytoolAddPoint, because it copies the coordinates of the newest
// point.
void pushPointUndo(const PolygonToolData* d) {
    const PointUndo u = {d->newest->x, d->newest->y};
    (void)undoPush(nullptr, polytoolPointUndo, &u, sizeof u);
}

// Undoes one polytoolAddPoint. The closable flag is worked out again from the shorter chain: going
// from four points to three may keep it, going from three to two clears it.
void polytoolRemoveNewest(PolygonToolData* d) {
    ContourPoint* p = d->newest;
    if (!p) return;
    d->newest = p->next;
    if (d->first == p) d->first = nullptr;
    memFree(p);
    d->closable = pointCount(d) >= 3 && chainHasRoomForClosing(d, d->newest) ? 1 : 0;
    redrawChain(d, kRedrawChain, false);
}

void polytoolTrack(PolygonToolData* d) {
    d->valid = groundPoint(d->x, d->y, d->tracked) ? 1 : 0;
    redrawChain(d, kRedrawOverlay, true);
}

// The drag delivers offsets, not positions, so they are added to the press point: a press at (100,
// 50) followed by steps (3, 0) and (2, -1) tracks (105, 49).
int32_t polytoolDragStep(void* context, int32_t dx, int32_t dy, uint32_t) {
    auto* d = static_cast<PolygonToolData*>(context);
    d->x += dx;
    d->y += dy;
    polytoolTrack(d);
    return 0;
}

// Drops the point undo records along with the chain, since a later undo would otherwise take
// points off a different outline. The held outlines stay.
void polytoolReset(PolygonToolData* d) {
    if (d->newest) contourPointsFree(d->newest);
    d->newest = d->first = nullptr;
    d->valid = d->closable = 0;
    undoDropHandler(polytoolPointUndo);
}

// Step 5 of finishing a polygon: the new outline alone or combined with
// the held ones, built and placed.
void placePolygon(HeldPolygon* h, Contour* polygon) {
    const uint16_t mode = svGet(kStatePolyMode);
    Contour* list = polygon;
    if (mode != kModeNew) {
        if (contourBoolean(&h->held, operationOf(mode), &list) < 0) {
            viewsRedrawCurrent();
            return;
        }
        // The combined result is left in h->held. It moves to the local list and the field is
        // cleared so that the tool no longer owns it; the outlines are taken again on
        // kToolCurrentChanged.
        list = h->held;
        h->held = nullptr;
    }
    Polyhedron* obj = nullptr;
    if (contourListToPolyh(&obj, &list, nullptr, nullptr) < 0) {
        viewsRedrawCurrent();
        return;
    }
    // The conversion can succeed without producing an object; the scene then stays as it is.
    if (!obj) return;
    // Mode new, or no current object to replace, adds a separate object. An object the scene does
    // not accept has no other owner and is deleted.
    if (mode == kModeNew || !selGetCurrobj()) {
        if (mode == kModeNew) (void)selSetCurrobj(nullptr, 3, 0);
        if (sceneAddObject(obj, kAddSelect) < 0) (void)nodeDeleteTree(obj);
        return;
    }
    if (drawtoolReplaceCurrobj(obj) < 0) {
        (void)nodeDeleteTree(obj);
        viewsRedrawCurrent();
    }
}

// Does nothing unless the chain is closable, which also guarantees three points.
void polytoolFinish(PolygonToolData* d) {
    if (!d->closable || !d->newest) return;
    auto* c = static_cast<Contour*>(memCalloc(sizeof(Contour)));
    if (!c) {
        polytoolReset(d);
        viewsRedrawCurrent();
        return;
    }
    c->first = d->newest;
    contourCloseLoop(c->first);
    // The contour owns the points now. Clearing both pointers keeps the reset below from freeing
    // them, and the reset runs before placing so that the tool is already empty when the selection
    // changes.
    d->newest = d->first = nullptr;
    contourMakeClockwise(c);
    polytoolReset(d);
    placePolygon(&d->hold, c);
}

void rpolytoolReset(RegPolygonToolData* d) {
    contourListFree(d->polygon);
    d->polygon = nullptr;
    d->valid = 0;
}

// A pointer off the ground or exactly on the centre gives no radius, so valid is cleared and
// releasing there creates nothing. The polygon from the step before stays allocated until the next
// good step or the reset.
void rpolytoolTrack(RegPolygonToolData* d) {
    float corner[3];
    if (!groundPoint(d->x, d->y, corner) || (corner[0] == d->centre[0] && corner[1] == d->centre[1])) {
        d->valid = 0;
        return;
    }
    std::memcpy(d->corner, corner, sizeof corner);
    contourListFree(d->polygon);
    d->polygon = rpolytoolBuild(d->centre, d->corner, svGet(kStateRegpolySides));
    d->valid = d->polygon ? 1 : 0;
    const OverlayLines lines = {nullptr, nullptr, {d->polygon, d->hold.held}};
    redrawOverlay(kRedrawOverlay, lines);
}

int32_t rpolytoolDragStep(void* context, int32_t dx, int32_t dy, uint32_t) {
    auto* d = static_cast<RegPolygonToolData*>(context);
    d->x += dx;
    d->y += dy;
    rpolytoolTrack(d);
    return 0;
}

void rpolytoolFinish(RegPolygonToolData* d) {
    if (!d->valid || !d->polygon) return;
    Contour* c = d->polygon;
    // Ownership passes to placePolygon; without this the reset below would free the outline a
    // second time.
    d->polygon = nullptr;
    contourMakeClockwise(c);
    placePolygon(&d->hold, c);
    rpolytoolReset(d);
}

void polycombTakeObject(PolyCombineToolData* d) {
    release(&d->hold);
    d->heldObject = selGetCurrobj();
    d->hold.held = d->heldObject ? contoursFromTree(d->heldObject) : nullptr;
    if (!d->hold.held) d->heldObject = nullptr;
}

// Combines the held outlines with those of the current object and replaces both objects by the
// result. Returns -1 when nothing is held, the current object is missing, is the held one or has
// no outlines, or a step fails.
int32_t polycombApply(PolyCombineToolData* d) {
    void* cur = selGetCurrobj();
    if (!d->hold.held || !cur || cur == d->heldObject) return -1;
    Contour* outlines = contoursFromTree(cur);
    if (!outlines) return -1;
    const uint16_t mode = svGet(kStatePolyMode);
    Polyhedron* result = nullptr;
    bool ok = false;
    if (mode != kModeNew) {
        ok = contourBoolean(&d->hold.held, operationOf(mode), &outlines) >= 0 &&
             contourListToPolyh(&result, &d->hold.held, nullptr, nullptr) >= 0 && result;
    }
    contourListFree(outlines);
    if (!ok) {
        // The boolean works on the held list in place, so after a failure it cannot be reused and
        // is taken afresh from the current object.
        release(&d->hold);
        viewsRedrawCurrent();
        polycombTakeObject(d);
        return -1;
    }
    void* old = d->heldObject;
    if (sceneAddObject(result, kAddSelect) < 0) {
        (void)nodeDeleteTree(result);
        release(&d->hold);
        polycombTakeObject(d);
        return -1;
    }
    // The originals go after the result is in the scene, so a failed add leaves both in place.
    // They are detached from their parents before being deleted.
    for (void* gone : {old, cur}) {
        if (!gone) continue;
        (void)nodeAttachChild(nullptr, gone);
        (void)nodeDeleteTree(gone);
    }
    viewsRedrawScene();
    // Whatever is current after the add becomes the next held object, so further clicks can go on
    // combining.
    polycombTakeObject(d);
    return 0;
}

}  // namespace

void polytoolSnap(float* p) {
    if (!(svGet(kStateSettings) & kSettingsGrid)) return;
    // Rounds x and y to the nearest half unit, ties upward: 1.3 gives floor(3.1) / 2 = 1.5, 0.25
    // gives 0.5 and -0.25 gives 0.
    for (int k = 0; k < 2; ++k) p[k] = std::floor(2 * p[k] + 0.5f) / 2;
}

// Turns the vector from centre to corner by a fixed angle once per vertex, so the first vertex is
// the corner itself. With centre (0, 0), corner (1, 0) and n 4 the vertices are (1, 0), (0, 1),
// (-1, 0) and (0, -1). The caller owns the closed contour; null means out of memory.
Contour* rpolytoolBuild(const float* centre, const float* corner, int32_t n) {
    auto* c = static_cast<Contour*>(memCalloc(sizeof(Contour)));
    if (!c) return nullptr;
    // Fewer than two sides gives a single point, which also keeps the step from dividing by zero
    // or a negative count.
    const int32_t count = n < 2 ? 1 : n;
    const double step = 6.28318530718 / (n < 2 ? 1 : n);
    const double cs = std::cos(step), sn = std::sin(step);
    double ox = double(corner[0]) - centre[0], oy = double(corner[1]) - centre[1];
    ContourPoint* last = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        auto* p = static_cast<ContourPoint*>(memCalloc(sizeof(ContourPoint)));
        if (!p) {
            if (c->first) contourPointsFree(c->first);
            memFree(c);
            return nullptr;
        }
        p->x = static_cast<float>(centre[0] + ox);
        p->y = static_cast<float>(centre[1] + oy);
        if (last)
            last->next = p;
        else
            c->first = p;
        last = p;
        // Both new components need the old ox and oy, hence the temporaries.
        const double nx = ox * cs - oy * sn, ny = ox * sn + oy * cs;
        ox = nx, oy = ny;
    }
    contourCloseLoop(c->first);
    return c;
}

int32_t drawtoolReplaceCurrobj(void* object) {
    // Read before the replacement, after which the old object is no longer current.
    void* old = selGetCurrobj();
    if (int32_t rc = selReplaceCurrobj(object, 1); rc < 0) return rc;
    // The record hangs on the new object and stores the old one, which is how drawtoolReplaceUndo
    // finds both.
    if (old) (void)undoPush(object, drawtoolReplaceUndo, &old, sizeof old);
    return 0;
}

int32_t drawtoolReplaceUndo(UndoRecord* record, int32_t op, void* payload) {
    auto* stored = static_cast<void**>(undoPayload(record));
    switch (op) {
        case kUndoQuery:
            return kUndoRedoOnlyUnapplied;
        case kUndoStore:
            *stored = *static_cast<void**>(payload);
            return 0;
        case kUndoUndo:
        // Undo and redo are the same swap. If B replaced A, the record sits on B and stores A;
        // undo makes A current, moves the record to A and stores B, and redo turns that round.
        // When the replacement fails nothing has been swapped, so the pair still fits.
        case kUndoRedo: {
            void* owner = nodeGetParentRaw(record);
            if (!owner || !*stored) return 0;
            if (selGetCurrobj() != owner) (void)selSetCurrobj(owner, 3, 0);
            void* back = *stored;
            if (selReplaceCurrobj(back, 1) < 0) return 0;
            (void)nodeAttachChild(back, record);
            *stored = owner;
            return 0;
        }
        // The stored object is outside the scene and belongs to the record, so it is deleted with
        // it.
        case kUndoFree:
            if (*stored) {
                (void)nodeAttachChild(nullptr, *stored);
                (void)nodeDeleteTree(*stored);
                *stored = nullptr;
            }
            return 0;
        default:
            return 0;
    }
}

// The descriptor is static so that it outlives this call. Its size must match the type that the
// two callbacks cast the tool data to.
int32_t polytoolSelect(int32_t) {
    static const ModelingToolDesc kTool = {kToolPolygon, polytoolMouse, polytoolEvent,
                                           sizeof(PolygonToolData)};
    (void)mtoolActivate(&kTool);
    return 1;
}

int32_t rpolytoolSelect(int32_t) {
    static const ModelingToolDesc kTool = {kToolRegPolygon, rpolytoolMouse, rpolytoolEvent,
                                           sizeof(RegPolygonToolData)};
    (void)mtoolActivate(&kTool);
    return 1;
}

int32_t polycombSelectTool(int32_t) {
    static const ModelingToolDesc kTool = {kToolCombine, polycombToolMouse, polycombToolEvent,
                                           sizeof(PolyCombineToolData)};
    (void)mtoolActivate(&kTool);
    return 1;
}

int32_t polytoolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    auto* d = static_cast<PolygonToolData*>(mtoolData(tool));
    if (flags & kButtonLeft) {
        d->x = x;
        d->y = y;
        polytoolTrack(d);
        // The first press places the starting point and the release places the next one, so one
        // drag draws the first edge. Later drags add one point, at the release.
        if (!d->newest) {
            if (polytoolAddPoint(d) < 0) return -1;
            pushPointUndo(d);
        }
        (void)mouseTrackDrag(x, y, flags, polytoolDragStep, d, 0);
        // Refused, with a beep, when the drag tracked no new position.
        if (polytoolAddPoint(d) >= 0) pushPointUndo(d);
        return 1;
    }
    if (flags & kButtonRight) {
        if (d->closable)
            polytoolFinish(d);
        else
            beep();
    }
    return 1;
}

int32_t polytoolEvent(ModelingTool* tool, int32_t message, int32_t, int32_t, intptr_t) {
    auto* d = static_cast<PolygonToolData*>(mtoolData(tool));
    switch (message) {
        case kToolActivate:
            setBits(kStateDrawTool, kBitPolygon, true);
            holdCurrent(&d->hold);
            polytoolUpdateModes(&d->hold);
            showPanel(true);
            statusSetHelp(kHelpPolygon);
            break;
        case kToolDeactivate:
            setBits(kStateDrawTool, kBitPolygon, false);
            // Finishing comes before the outlines are released and the modes disabled, because
            // placePolygon uses both. A chain that cannot be closed is discarded.
            if (d->closable) polytoolFinish(d);
            polytoolReset(d);
            release(&d->hold);
            (void)svDisable(kStatePolyMode, kAllModes);
            showPanel(false);
            statusSetHelp(0);
            break;
        case kToolCurrentChanged:
            holdCurrent(&d->hold);
            polytoolUpdateModes(&d->hold);
            redrawChain(d, kRedrawChain, false);
            break;
        default:
            break;
    }
    return 1;
}

int32_t polytoolPointUndo(UndoRecord* record, int32_t op, void* payload) {
    auto* u = static_cast<PointUndo*>(undoPayload(record));
    // Looked up on each call, since a record can be called when the tool has no data; undo and
    // redo then do nothing.
    PolygonToolData* d = polygonData();
    switch (op) {
        case kUndoQuery:
            return kUndoRedoOnlyUnapplied;
        case kUndoStore:
            std::memcpy(u, payload, sizeof *u);
            return 0;
        case kUndoUndo:
            if (d) polytoolRemoveNewest(d);
            return 0;
        case kUndoRedo:
            if (!d) return 0;
            // Puts the stored point where tracking would have left it, so that polytoolAddPoint
            // runs its usual checks.
            d->tracked[0] = u->x;
            d->tracked[1] = u->y;
            d->tracked[2] = 0;
            d->valid = 1;
            (void)polytoolAddPoint(d);
            return 0;
        default:
            return 0;
    }
}

int32_t rpolytoolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags) {
    auto* d = static_cast<RegPolygonToolData*>(mtoolData(tool));
    // The press fixes the centre and the drag the corner; a press off the ground starts nothing,
    // and a release without a usable corner creates nothing.
    if (!groundPoint(x, y, d->centre)) return 1;
    d->x = x;
    d->y = y;
    (void)mouseTrackDrag(x, y, flags, rpolytoolDragStep, d, 0);
    rpolytoolFinish(d);
    return 1;
}

int32_t rpolytoolEvent(ModelingTool* tool, int32_t message, int32_t, int32_t, intptr_t) {
    auto* d = static_cast<RegPolygonToolData*>(mtoolData(tool));
    switch (message) {
        case kToolActivate:
            setBits(kStateDrawTool, kBitRegPolygon, true);
            holdCurrent(&d->hold);
            polytoolUpdateModes(&d->hold);
            showPanel(true);
            break;
        case kToolDeactivate:
            setBits(kStateDrawTool, kBitRegPolygon, false);
            rpolytoolFinish(d);
            rpolytoolReset(d);
            release(&d->hold);
            (void)svDisable(kStatePolyMode, kAllModes);
            showPanel(false);
            break;
        case kToolCurrentChanged:
            holdCurrent(&d->hold);
            polytoolUpdateModes(&d->hold);
            break;
        default:
            break;
    }
    return 1;
}

int32_t polycombToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t) {
    auto* d = static_cast<PolyCombineToolData*>(mtoolData(tool));
    View* v = viewMain();
    const int32_t point[2] = {x, y};
    // Picking may change the current object. The first flat object picked becomes the held one and
    // the next pick is combined with it.
    if (v) (void)viewPickAndSelect(v, point);
    if (!d->hold.held) polycombTakeObject(d);
    // Runs before polycombApply, which reads the mode set here.
    polycombUpdateModes(&d->hold);
    if (polycombApply(d) < 0) {
        // The click did not combine, so the object now current becomes the held one, or none if it
        // has no outlines.
        polycombTakeObject(d);
        polycombUpdateModes(&d->hold);
    }
    return 1;
}

// kToolCurrentChanged is left to the default case on purpose of the two-click scheme: the held
// object has to survive the selection of the second one.
int32_t polycombToolEvent(ModelingTool* tool, int32_t message, int32_t, int32_t, intptr_t) {
    auto* d = static_cast<PolyCombineToolData*>(mtoolData(tool));
    switch (message) {
        case kToolActivate:
            setBits(kStateTool, kBitCombine, true);
            polycombTakeObject(d);
            polycombUpdateModes(&d->hold);
            showPanel(true);
            break;
        case kToolDeactivate:
            setBits(kStateTool, kBitCombine, false);
            (void)svDisable(kStatePolyMode, kAllModes);
            showPanel(false);
            release(&d->hold);
            d->heldObject = nullptr;
            cursorSetNamed(kCursorArrow);
            statusSetHelp(0);
            break;
        default:
            break;
    }
    return 1;
}
