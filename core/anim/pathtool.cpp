// The path editing tool (id 125): the keys of the current Move segment of
// an object are the points of a spline in the views. Path mode (tool group
// 0x800) edits the current object's motion path; spline polygon mode
// (0x1000) draws a flat outline on a temporary path node that becomes a
// polygon when the tool is left. Points are added at the end, the spline is
// closed, points are inserted, selected and deleted; every edit is one
// undo step. The drags are in pathdrag.cpp.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/anim/pathtool.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/contour.h"
#include "core/model/erase.h"
#include "core/model/pick.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/special/metaball.h"
#include "core/standins/objecttools.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/selcontrols.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kToolPath = 125;
constexpr uint16_t kGroupPath = 0x800;
constexpr uint16_t kGroupSpline = 0x1000;
constexpr uint16_t kObjectTool = 0x8000;
// pathToolMouse compares these values of kStateObjectModes by size: 64 and up edits points, 8 to
// 63 drags the whole path, and less than 8 leaves the choice to the blob and eye modes.
constexpr uint16_t kModeDraw = 512;
constexpr uint16_t kModePoint = 64;
constexpr uint16_t kPanelSubModes = 0xE;
constexpr uint16_t kPanelPositions = 0x4;
constexpr uint16_t kPanelFrames = 0x10;
constexpr uint16_t kPanelInsert = 0x20;
constexpr uint16_t kPanelPath = 0x400;
constexpr uint16_t kSelectedHandles = 0x80;
constexpr int16_t kStatePanels = 8;
constexpr int16_t kStateMenuGroups = 121;
constexpr int16_t kStateSplineProperty = 112;
constexpr uint32_t kStrPath = 9058;
constexpr uint16_t kSettingsGridSnap = 0x2;
constexpr int16_t kStatePhysics = 617;

const ModelingToolDesc kTool = {kToolPath, pathToolMouse, pathToolEvent, 0};

// activated stores the axes and coordinate states here before it overwrites them, and message 2 of
// pathToolEvent puts them back.
uint16_t gSavedAxes = 0;
uint16_t gSavedCoords = 0;

bool pathMode() {
    return svGet(kStateTool) & kGroupPath;
}
bool splineMode() {
    return svGet(kStateTool) & kGroupSpline;
}
void setBits(int16_t state, uint16_t set, uint16_t clear) {
    (void)svSet(state, static_cast<uint16_t>((svGet(state) & ~clear) | set));
}

// A new path node named "Path" in the scene, with a Move track and (when
// asked) its path data.
void* newSplineNode(bool withData) {
    void* p = nullptr;
    if (pathCreate(&p, nullptr) < 0) return nullptr;
    char name[64] = {};
    (void)resLoadString(kStrPath, name, sizeof name);
    (void)nodeSetName(p, name[0] ? name : "Path", 0);
    (void)sceneAddObject(p, 3);
    void* script = nullptr;
    if (!animGetScript(p)) (void)animScriptCreate(p, &script);
    AnimTrack* t = nullptr;
    (void)animAddTrack(p, kFtMove, &t);
    if (withData) {
        AnimPathData* pd = nullptr;
        (void)pathDataCreate(p, &pd);
    }
    return p;
}

// The spline object of spline polygon mode becomes a polygon object.
void splineToPolygon() {
    void* obj = selGetCurrobj();
    if (!obj) return;
    // The contour is read from the object's path data, so it must be built before the object is
    // deleted. If the spline has too few points, the contour is null and the object goes away with
    // no polygon in its place.
    Contour* c = pathSplineToContour(obj);
    Polyhedron* poly = nullptr;
    if (c) (void)contourListToPolyh(&poly, &c, nullptr, nullptr);
    if (c) contourListFree(c);
    // Deselected first, so that the current object is not left pointing at a deleted node.
    selSetCurrobj(nullptr, 0, 1);
    (void)nodeDeleteTree(obj);
    if (poly) (void)sceneAddObject(poly, 3);
}

void commonEnding(uint16_t oldGroup) {
    if (pathToolFlags & kPathToolSkipConversion) {
        pathToolFlags &= static_cast<uint8_t>(~kPathToolSkipConversion);
        return;
    }
    void* obj = selGetCurrobj();
    if (!obj) return;
    if (oldGroup & kGroupPath) {
        (void)pathDataDelete(obj);
        viewsRedrawCurrent();
    } else if (oldGroup & kGroupSpline) {
        // While this flag is up, message 3 in pathToolEvent does not erase the current object,
        // which splineToPolygon is still reading and replacing.
        pathToolFlags |= kPathToolConverting;
        if (!(pathToolFlags & kPathToolErasing)) splineToPolygon();
        pathToolFlags &= static_cast<uint8_t>(~kPathToolConverting);
    }
}

void activated() {
    stateSet(kStatePanels, static_cast<uint16_t>(svGet(kStatePanels) | 8));
    void* obj = selGetCurrobj();
    if (!obj) return;
    // Relies on tension, continuity and bias having consecutive state ids; pathInsertPoint reads
    // them the same way.
    for (int16_t s = kStateKeyTension; s < kStateKeyTension + 3; ++s) (void)svSet(s, 0);
    AnimPathData* pd = pathDataOf(obj);
    if (!pd) (void)pathDataCreate(obj, &pd);
    viewsRedrawCurrent();
    stateSet(kStateSplineProperty, 256);
    stateSet(kStateObjectModes, kModePoint);
    gSavedAxes = svGet(kStateAxes);
    gSavedCoords = svGet(kStateCoords);
    stateSet(kStateCoords, 2);
    stateSet(kStateAxes, 7);
    pd = pathDataOf(obj);
    if (!pd || pd->pointCount < 2)
        stateSet(kStateObjectModes, kModeDraw);
    else
        stateSet(kStatePath, 4);
}

// Common preparation of a point edit.
struct Edit {
    void* obj;
    AnimPathData* pd;
    AnimTrack* move;
    AnimSegment* s;
    int32_t f0;
};
// Path data must exist already, but a missing Move track is added. On false the struct is only
// partly filled and must not be used.
bool prepare(void* obj, Edit* e) {
    e->obj = obj;
    e->pd = pathDataOf(obj);
    if (!e->pd) return false;
    e->move = animFindTrack(obj, kFtMove);
    if (!e->move && animAddTrack(obj, kFtMove, &e->move) < 0) return false;
    e->s = animTrackCurrentSegment(e->move, obj);
    if (!e->s) return false;
    e->f0 = e->pd->firstFrame;
    return true;
}
// Rounds to the nearest whole frame for times of zero or more: with f0 = 2, a key at 12.6 gives 13
// - 2 = 11.
int32_t offsetOf(const AnimFrame* k, int32_t f0) {
    return static_cast<int32_t>(k->time + 0.5f) - f0;
}
// Must run before the edit touches the selection or the span, because undo writes these values
// back. The memset leaves zeros in the fields that a kind does not fill.
void payloadStart(const Edit& e, PathEditUndo* u, uint16_t kind) {
    std::memset(u, 0, sizeof *u);
    u->kind = kind;
    u->selected = static_cast<uint16_t>(e.pd->selectedOffset);
    u->spanStart = static_cast<uint16_t>(e.pd->spanStart);
    u->spanEnd = static_cast<uint16_t>(e.pd->spanEnd);
}
void payloadKey(PathEditUndo* u, AnimFrame* k) {
    std::memcpy(u->position, frameFloats(k), 12);
    u->tension = k->tension;
    u->continuity = k->continuity;
    u->bias = k->bias;
}
// The edit changed only the keys of the edited object: the key-frame
// editor's refresh names it.
void editEnd(const Edit& e, const PathEditUndo& u) {
    if (pathMode()) {
        AnimKeyedObjectScope keyed(e.obj);
        selUpdateControls();
        fileMarkSceneChanged(1);
    }
    (void)u;
}
// The previous and next keys on a closed segment wrap past the closing key.
AnimFrame* prevKey(AnimSegment* s, AnimFrame* k) {
    // The first and closing keys are the same point, so the neighbour lies one key further on.
    // With keys at 0, 10, 20 and a closing one at 30, the key before 0 is 20, and nextKey gives 10
    // after 30.
    AnimFrame* p = keyPrev(k);
    if (!p && (s->flags & kSegClosed) && animSegLastFrame(s) != k) p = keyPrev(animSegLastFrame(s));
    return p;
}
AnimFrame* nextKey(AnimSegment* s, AnimFrame* k) {
    AnimFrame* n = keyNext(k);
    if (!n && (s->flags & kSegClosed) && animSegFirstFrame(s) != k) n = keyNext(animSegFirstFrame(s));
    return n;
}
void setSpan(AnimPathData* pd, int32_t start, int32_t end) {
    pd->spanStart = start;
    pd->spanEnd = end;
}
// pathRedrawEditSpanErase is given nothing but pd, so the selection and span to erase are written
// there first; the caller then has to store the new values.
void eraseSpan(AnimPathData* pd, int32_t selected, int32_t start, int32_t end) {
    pd->selectedOffset = selected;
    setSpan(pd, start, end);
    pathRedrawEditSpanErase(pd);
}
float keyTime(AnimFrame* k) {
    return k ? k->time : 0;
}
// tcb is tension, continuity and bias in that order. pathEditUndoOp passes the address of the
// payload's tension field, so the three must stay adjacent there.
void spline(AnimFrame* k, const float* tcb) {
    k->tension = tcb[0];
    k->continuity = tcb[1];
    k->bias = tcb[2];
}

// A closing key of the Rotate and Scale tracks at the closing time.
void closeTrack(void* obj, uint16_t type, float first, float closing) {
    // With keys present, the first is copied to the closing time, so the loop ends as it began. An
    // empty segment gets a key at both ends instead. If the track or segment cannot be had, the
    // function returns silently.
    AnimTrack* t = animFindTrack(obj, type);
    if (!t && animAddTrack(obj, type, &t) < 0) return;
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    if (!s) return;
    if (animSegFirstFrame(s)) {
        (void)animSegCopyFrame(s, animSegFirstFrame(s)->time, closing);
    } else {
        (void)animTrackSetKey(t, obj, first);
        (void)animTrackSetKey(t, obj, closing);
    }
    s->flags |= kSegClosed;
}

// Reverses pathCloseSpline on the Move, Rotate and Scale tracks: the closing key goes, then the
// flag. An open Move segment, or one with a single key, is left alone, because its last key is a
// real point.
void undoReopen(void* obj, AnimSegment* s) {
    if (!(s->flags & kSegClosed) || animSegFirstFrame(s) == animSegLastFrame(s)) return;
    animFrameDelete(animSegLastFrame(s));
    s->flags &= static_cast<uint16_t>(~kSegClosed);
    for (uint16_t type : {kFtRotate, kFtScale}) {
        AnimTrack* t = animFindTrack(obj, type);
        AnimSegment* o = t ? animTrackCurrentSegment(t, obj) : nullptr;
        if (!o) continue;
        if (AnimFrame* last = animSegLastFrame(o)) animFrameDelete(last);
        o->flags &= static_cast<uint16_t>(~kSegClosed);
    }
}
}  // namespace

// Guards shared by the ending, the conversion and the erase code. They tell pathToolEvent that a
// change of the current object comes from the tool itself, so that it does not erase the object as
// well.
uint8_t pathToolFlags = 0;

int32_t pathToolActivate(int32_t on) {
    if (on) (void)mtoolActivate(&kTool);
    return 1;
}

void pathSetDrawMode(uint16_t mode) {
    if (svGet(kStateTool) & kGroupPath) stateSet(kStateTool, kObjectTool);
    if (mode != (svGet(kStateTool) & (kGroupPath | kGroupSpline))) {
        if (mode == kGroupPath) {
            (void)svSet(kStatePath, kPanelPath);
        } else if (mode == kGroupSpline) {
            (void)newSplineNode(false);
            setBits(kStateMenuGroups, 0x20, 0);
        }
    }
    // The mode bit is set before activation, since pathToolEvent asks splineMode when message 1
    // arrives.
    setBits(kStateTool, mode, 0);
    (void)pathToolActivate(1);
}

int32_t pathToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    switch (message) {
        case 1:
        case 4:
            if (!splineMode()) activated();
            return 1;
        case 2: {
            // Kept because the next line clears the group bits, and commonEnding needs them to
            // tell path data to drop from a spline to convert.
            const uint16_t old = svGet(kStateTool);
            setBits(kStateTool, 0, kGroupPath | kGroupSpline);
            setBits(kStatePath, 0, kPanelPath);
            setBits(kStateMenuGroups, 0, 0x20);
            stateSet(kStatePanels, static_cast<uint16_t>(svGet(kStatePanels) & ~0x10));
            stateSet(kStatePanels, static_cast<uint16_t>(svGet(kStatePanels) & ~0x8));
            stateSet(kStateObjectModes, kModePoint);
            (void)svSet(kStateAxes, gSavedAxes);
            (void)svSet(kStateCoords, gSavedCoords);
            void* obj = selGetCurrobj();
            void* group = obj ? mbFindGroup(obj) : nullptr;
            if (group && group != obj) {
                stateSet(kStateBlobModes, 1);
                (void)mbRefreshGroupOf(obj);
            } else {
                stateSet(kStateObjectModes, 8);
            }
            setBits(kStatePath, 0, kPanelInsert);
            statusSetHelp(0);
            // Comes last, because in spline mode it deletes obj and may put a polygon in its
            // place.
            commonEnding(old);
            return 1;
        }
        case 3:
            if (splineMode()) {
                // Any of these flags means that the tool is at work on the object itself, so it
                // must stay. Erasing is raised around selEraseCurrobj so that a nested message 3
                // does not erase again.
                if (!(pathToolFlags &
                      (kPathToolConverting | kPathToolErasing | kPathToolSkipConversion))) {
                    pathToolFlags |= kPathToolErasing;
                    selEraseCurrobj(1, 1);
                    pathToolFlags &= static_cast<uint8_t>(~kPathToolErasing);
                }
                return 1;
            }
            commonEnding(svGet(kStateTool));
            return 1;
        case 8:
            pathToolFlags |= kPathToolSkipConversion;
            return 1;
        default:
            return 1;
    }
}

void pathCommand(uint16_t code) {
    void* obj = selGetCurrobj();
    switch (code) {
        case 1:
            if (pathMode() && obj) {
                (void)pathDataDelete(obj);
                (void)animRestoreBaseTree(obj);
                for (AnimTrack* t = animFirstTrack(obj); t; t = trackNext(t)) {
                    if (AnimSegment* s = animTrackCurrentSegment(t, obj)) {
                        while (AnimFrame* k = animSegFirstFrame(s)) animFrameDelete(k);
                        s->flags &= static_cast<uint16_t>(~kSegClosed);
                    }
                    t->stamp = 0;
                }
                AnimPathData* pd = nullptr;
                (void)pathDataCreate(obj, &pd);
                (void)animSetActiveTime(0, 1);
                AnimKeyedObjectScope keyed(obj);
                selUpdateControls();
            } else if (splineMode()) {
                // The skip flag is up while the outline is turned into a polygon and a fresh node
                // takes over, so that message 3 erases neither of them.
                pathToolFlags |= kPathToolSkipConversion;
                splineToPolygon();
                (void)newSplineNode(true);
                pathToolFlags &= static_cast<uint8_t>(~kPathToolSkipConversion);
            }
            stateSet(kStateObjectModes, kModeDraw);
            setBits(kStatePath, kPanelPositions, 0x2 | 0x8);
            return;
        case 2:
        case 4:
        case 8:
            // The codes equal their panel bits. With 0x14 stored, code 8 gives (0x14 & ~0xE) | 8 =
            // 0x18: the sub-mode changes and the frames bit 0x10 survives.
            setBits(kStatePath, code, kPanelSubModes);
            stateSet(kStateObjectModes, kModePoint);
            return;
        case 16:
            (void)svSet(kStatePath, static_cast<uint16_t>(svGet(kStatePath) ^ kPanelFrames));
            pathRefreshDisplay();
            return;
        case 32:
            (void)svSet(kStatePath, static_cast<uint16_t>(svGet(kStatePath) ^ kPanelInsert));
            if (!(svGet(kStatePath) & kPanelInsert)) {
                stateSet(kStatePath, kPanelPositions);
            } else {
                (void)svSet(kStateObjectModes, 0);
                (void)svSet(kStateBlobModes, 0);
            }
            return;
        case 64:
            if (obj) (void)pathDeletePoint(obj);
            return;
        case 256:
            pathLookCommand(1);
            return;
        case 512:
            pathLookCommand(2);
            return;
        case 1024:
            stateSet(kStateTool, kGroupPath);
            return;
        case 2048:
            (void)svSet(kStateGroups2, static_cast<uint16_t>(svGet(kStateGroups2) | 0x4));
            return;
        case 8192:
            stateSet(kStatePhysics, static_cast<uint16_t>(svGet(kStatePhysics) | 4));
            return;
        default:
            return;
    }
}

void pathSetDisplayMode(uint16_t value) {
    (void)svSet(kStatePathHandles, (value & 64) ? 64 : 128);
    void* obj = selGetCurrobj();
    if (AnimPathData* pd = pathDataOf(obj)) {
        (void)pathDataUpdate(obj);
        if (value == 64)
            viewsRedrawObjectEdit(pd);
        else
            viewsRedrawCurrent();
    }
}

void pathRefreshDisplay() {
    void* obj = selGetCurrobj();
    AnimPathData* pd = pathDataOf(obj);
    if (!pd) return;
    (void)pathDataUpdate(obj);
    if (svGet(kStatePath) & kPanelFrames)
        viewsRedrawObjectEdit(pd);
    else
        viewsRedrawCurrent();
}

int32_t pathToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t keys) {
    View* view = viewMain();
    void* obj = selGetCurrobj();
    // Insertion outranks the object modes. A hit switches it off, so each request adds one point;
    // a miss leaves it on for another try.
    if (svGet(kStatePath) & kPanelInsert) {
        if (pathInsertPoint(view, x, y, keys) > 0) {
            stateSet(kStatePath, kPanelPositions);
            setBits(kStatePath, 0, kPanelInsert);
        }
        return 1;
    }
    const uint16_t mode = svGet(kStateObjectModes);
    if (mode >= kModePoint) {
        if (!obj) return 0;
        if (mode == kModeDraw) {
            // With the value 2 in keys a point is added. Without it the spline is closed and the
            // panel goes to positions, even if pathCloseSpline refused.
            if (keys & 2) {
                (void)pathAddPointAtEnd(view, x, y);
            } else {
                (void)pathCloseSpline();
                stateSet(kStatePath, kPanelPositions);
            }
            return 1;
        }
        (void)pathSelectPoint(view, x, y, keys);
        NavContext ctx;
        if (pathPointDragBegin(obj, &ctx) < 0) return 1;
        (void)mouseTrackDrag(x, y, keys, pathPointDragStep, &ctx, 0);
        (void)pathPointDragEnd(obj, &ctx);
        return 1;
    }
    if (mode >= 8 || svGet(kStateBlobModes) >= 1) {
        if (!obj) return 0;
        NavContext ctx;
        (void)pathWholeDragBegin(obj, &ctx);
        (void)mouseTrackDrag(x, y, keys, pathWholeDragStep, &ctx, 0);
        (void)pathWholeDragEnd(obj, &ctx);
        return 1;
    }
    const uint16_t eyes = svGet(kStateEyeModes);
    if (!eyes) return 1;
    View* v = viewFindById(navModeIndex(static_cast<int16_t>(eyes)));
    if (!v) return 1;
    NavContext ctx;
    navSetupContext(&ctx, v, nullptr);
    if (navBegin(nullptr, &ctx) != 0) return 0;
    (void)mouseTrackDrag(x, y, keys, navEyeDragStep, &ctx, 0);
    navEnd(nullptr, &ctx);
    return 1;
}

int32_t pathSelectPoint(View* view, int32_t x, int32_t y, uint32_t keys) {
    void* obj = selGetCurrobj();
    if (!obj || pickPathKey(obj, view, x, y, keys) != 0) return 0;
    animSplinePanelLoad();
    return 1;
}

void pathSnapToGrid(float* p) {
    if (!(svGet(kStateSettings) & kSettingsGridSnap)) return;
    const uint16_t* locks = navCurrentLockWord();
    const float* grid = navCurrentRecord();
    if (!locks || !grid) return;
    for (int i = 0; i < 3; ++i) {
        const float g = grid[i];
        // Adding half a step before floor rounds to the nearest multiple: with g = 10, 14 gives
        // 10, 15 gives 20 and -6 gives -10. Axes without a lock bit or without a positive step
        // stay as they are, which also avoids a division by zero.
        if ((*locks & (1 << i)) && g > 0) p[i] = std::floor((g / 2 + p[i]) / g) * g;
    }
}

int32_t pathAddPointAtEnd(View* view, int32_t x, int32_t y) {
    Edit e;
    void* obj = selGetCurrobj();
    if (!obj || !view || !view->eye || !prepare(obj, &e)) return errGeneric;
    AnimFrame* last = animSegLastFrame(e.s);
    float p[3];
    int32_t sOff = 0, eOff = 0;
    float d = 0;
    if (last) {
        if (e.s->flags & kSegClosed) return errGeneric;
        // Starts from the last point, taken out of the path's own space, because presets 1 to 3
        // below set two coordinates and the third stays that of the last point.
        mxTransformPoint3f(frameFloats(last), p, &e.pd->placement);
        d = static_cast<int16_t>(svGet(kStateKeyOffset));
        sOff = offsetOf(last, e.f0);
        eOff = keyPrev(last) ? offsetOf(keyPrev(last), e.f0) : sOff;
    } else {
        (void)animSetActiveTime(0, 0);
        const float* c = static_cast<const float*>(nodeGetAspect(obj, kAspectAxes));
        std::memcpy(p, c, 12);
    }
    PathEditUndo u;
    payloadStart(e, &u, 1);
    const int32_t xy[2] = {x, y};
    float ray[6];
    eyeScreenToEye(view->eye, view->driver, xy, ray);
    // Presets 1, 2 and 3 replace x/y, x/z and y/z and keep the third coordinate. Spline mode
    // refuses 2 and 3, as pathSplineToContour takes its outline from x and y.
    switch (view->preset) {
        case 1:
            p[0] = ray[0], p[1] = ray[1];
            break;
        case 2:
            if (splineMode()) return errGeneric;
            p[0] = ray[0], p[2] = ray[2];
            break;
        case 3:
            if (splineMode()) return errGeneric;
            p[1] = ray[1], p[2] = ray[2];
            break;
        default: {
            // Lowering the ray by p[2] turns the level plane through the last point into z = 0,
            // which is the plane mxLineHitZ0 tests. Any result but 1 adds no point.
            ray[2] -= p[2];
            float hit[3];
            if (mxLineHitZ0(ray, hit) != 1) return errGeneric;
            p[0] = hit[0], p[1] = hit[1];
            break;
        }
    }
    pathSnapToGrid(p);
    AnimFrame* k = nullptr;
    // d is 0 for the first point and when the key offset is 0. Otherwise the point becomes a key d
    // frames after the last: with the last at 20 and d = 10, the new key is at 30.
    if (d != 0) {
        float local[3];
        mxTransformPoint3f(p, local, &e.pd->inversePlacement);
        k = animSegMoveKeyAt(e.s, last->time + d);
        if (!k) return errGeneric;
        std::memcpy(frameFloats(k), local, 12);
    } else {
        const float* c = static_cast<const float*>(nodeGetAspect(obj, kAspectAxes));
        // Here the object itself moves to the point. A first key then gets time 0 and position
        // zero, since keys are relative to the base, which is captured just after the move.
        const float v[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
        (void)nodeTranslateTree(obj, v, kWalkAll);
        // The path starts where the object now stands.
        if (!last) (void)animCaptureBaseTree(obj);
        k = last ? last : animSegMoveKeyAt(e.s, 0);
        if (!k) return errGeneric;
        if (!last) std::memset(frameFloats(k), 0, 12);
    }
    e.s->flags |= kSegSpline;
    // Old markers are erased while pd still describes them. With f0 = 0 and keys at 0, 10 and 20,
    // sOff is 20 and eOff is 10. Adding 30 makes the new span 10 to 30, because a new key also
    // bends the stretch before the former last key.
    eraseSpan(e.pd, sOff, eOff, sOff);
    const int32_t off = static_cast<int32_t>(k->time + 0.5f) - e.f0;
    e.pd->selectedOffset = off;
    e.pd->selectedKeyTime = k->time;
    setSpan(e.pd, eOff, off);
    e.pd->inHandle = e.pd->outHandle = 0;
    (void)pathDataUpdate(obj);
    if (pathMode() && (eOff + e.f0 < animGetActiveTime() || d == 0)) {
        cursorBeginWait();
        viewsRedrawCurrent();
        cursorEndWait();
    } else {
        pathRedrawEditSpanMarkers(e.pd);
    }
    if (pathMode()) animExtendPlayRange(k->time);
    (void)pathEditUndoPush(e.pd, &u);
    editEnd(e, u);
    return 0;
}

int32_t pathCloseSpline() {
    Edit e;
    void* obj = selGetCurrobj();
    if (!obj || !prepare(obj, &e)) return errGeneric;
    AnimFrame* first = animSegFirstFrame(e.s);
    AnimFrame* last = animSegLastFrame(e.s);
    if (!first || first == last || (e.s->flags & kSegClosed)) return errGeneric;
    PathEditUndo u;
    payloadStart(e, &u, 2);
    const int32_t sOff = offsetOf(last, e.f0);
    const int32_t eOff = keyPrev(last) ? offsetOf(keyPrev(last), e.f0) : sOff;
    // The closing key repeats the first point one key offset after the last key: keys at 0, 10 and
    // 20 with an offset of 10 close at 30.
    const float closing = last->time + static_cast<int16_t>(svGet(kStateKeyOffset));
    const float firstTime = first->time;
    float pos[3];
    std::memcpy(pos, frameFloats(first), 12);
    AnimFrame* k = animSegMoveKeyAt(e.s, closing);
    if (!k) return errGeneric;
    std::memcpy(frameFloats(k), pos, 12);
    e.s->flags |= kSegClosed;
    closeTrack(obj, kFtRotate, firstTime, closing);
    closeTrack(obj, kFtScale, firstTime, closing);
    if ((svGet(kStatePathHandles) & kSelectedHandles) && e.pd->selectedOffset != sOff)
        pathRedrawObjectCurve(e.pd);
    eraseSpan(e.pd, sOff, eOff, sOff);
    // Closing bends both ends of the curve, so the stretch at the first key is erased after the
    // one at the last.
    AnimFrame* second = keyNext(animSegFirstFrame(e.s));
    eraseSpan(e.pd, 0, 0, second ? offsetOf(second, e.f0) : 0);
    e.pd->selectedOffset = 0;
    e.pd->selectedKeyTime = static_cast<float>(e.f0);
    AnimFrame* beforeClosing = keyPrev(k);
    const int32_t a = beforeClosing ? offsetOf(beforeClosing, e.f0) : 0;
    const int32_t b = second ? offsetOf(second, e.f0) : 0;
    // A start beyond the end means that the span runs through the closing key. Keys 0, 10, 20 and
    // 30 give a = 20 and b = 10, so it wraps; keys 0, 10 and 20 give 10 and 10, and the span
    // covers the whole loop.
    if (b < a)
        setSpan(e.pd, a, b);
    else
        setSpan(e.pd, 0, offsetOf(k, e.f0));
    (void)pathDataUpdate(obj);
    if (pathMode() && eOff + e.f0 < animGetActiveTime())
        viewsRedrawCurrent();
    else
        pathRedrawEditSpanMarkers(e.pd);
    if (pathMode()) animExtendPlayRange(closing);
    (void)pathEditUndoPush(e.pd, &u);
    editEnd(e, u);
    return 0;
}

int32_t pathInsertPoint(View* view, int32_t x, int32_t y, uint32_t keys) {
    Edit e;
    void* obj = selGetCurrobj();
    if (!obj || !prepare(obj, &e)) return 0;
    const int32_t seg = pickPathSegment(obj, view, x, y, keys);
    if (seg < 0) return 0;
    const float t = static_cast<float>(e.f0 + seg);
    float p[3];
    AnimFrame* hit = nullptr;
    if (animSegPositionAndKeyAt(e.s, t, p, &hit) < 0) return 0;
    // Looking back from t - 1 makes a click on a key find that key as n, and equal times are
    // refused. With keys 0, 10 and 20, a click at 10 gives k = 0, n = 10 and no insertion; at 14
    // it gives k = 10 and n = 20.
    AnimFrame* k = animSegFrameAtOrBefore(e.s, t - 1);
    AnimFrame* n = k ? keyNext(k) : nullptr;
    if (!n || n->time == t) return 0;
    PathEditUndo u;
    payloadStart(e, &u, 32);
    const float tNew = n->time;
    if ((svGet(kStatePathHandles) & kSelectedHandles)) pathRedrawObjectCurve(e.pd);
    // The curve at a key depends on its neighbours, so the change reaches one key beyond k and n,
    // across the closing key on a loop.
    AnimFrame* from = prevKey(e.s, k);
    AnimFrame* to = nextKey(e.s, n);
    eraseSpan(e.pd, e.pd->selectedOffset, offsetOf(from ? from : k, e.f0),
              offsetOf(to ? to : n, e.f0));
    const float d = static_cast<int16_t>(svGet(kStateKeyOffset));
    // The new key takes n's time, not t, so n must move away first. With an offset of 10, a click
    // at 14 moves n from 20 to 30 and puts the new key at 20, with the curve position of frame 14.
    animSegShiftFrame(e.s, tNew, tNew + d, 0);
    AnimFrame* key = animSegMoveKeyAt(e.s, tNew);
    if (!key) return 0;
    std::memcpy(frameFloats(key), p, 12);
    // The states hold hundredths: 50 becomes 0.5.
    key->tension = static_cast<int16_t>(svGet(kStateKeyTension)) * 0.01f;
    key->continuity = static_cast<int16_t>(svGet(kStateKeyTension + 1)) * 0.01f;
    key->bias = static_cast<int16_t>(svGet(kStateKeyTension + 2)) * 0.01f;
    e.pd->selectedOffset = static_cast<int32_t>(tNew) - e.f0;
    e.pd->inHandle = e.pd->outHandle = 0;
    e.pd->selectedKeyTime = tNew;
    (void)pathDataUpdate(obj);
    pathDataSetEditSpan(obj);
    pathRedrawEditSpanMarkers(e.pd);
    (void)pathEditUndoPush(e.pd, &u);
    editEnd(e, u);
    return 1;
}

int32_t pathDeletePoint(void* obj) {
    Edit e;
    if (!prepare(obj, &e)) return errGeneric;
    AnimFrame* k = animSegFrameAtOrBefore(e.s, static_cast<float>(e.f0 + e.pd->selectedOffset));
    if (!k) return errGeneric;
    const bool closed = e.s->flags & kSegClosed;
    // The path starts at the first key, so it is a special case. On a closed spline the closing
    // key is deleted in its place, which reopens the loop. On an open one the first key may go
    // only if no other is left, and drawing starts again.
    if (!keyPrev(k)) {
        if (closed) {
            k = animSegLastFrame(e.s);
            // Set before payloadStart, so that undo gets the closing key's offset and puts the key
            // back at that time.
            e.pd->selectedOffset = offsetOf(k, e.f0);
        } else if (keyNext(k)) {
            return errGeneric;
        } else {
            stateSet(kStateObjectModes, kModeDraw);
        }
    }
    PathEditUndo u;
    payloadStart(e, &u, 64);
    payloadKey(&u, k);
    if (closed && k == animSegLastFrame(e.s)) {
        e.s->flags &= static_cast<uint16_t>(~kSegClosed);
        // Kind 64 becomes 192; undo masks it with 0x7F to get 64 again and takes bit 128 as the
        // order to set the closed flag.
        u.kind |= 128;
    }
    if (svGet(kStatePathHandles) & kSelectedHandles) pathRedrawObjectCurve(e.pd);
    pathRedrawEditSpanErase(e.pd);
    // Neighbours and time must be read now, since k is gone after the delete. The next key then
    // moves to kTime, which closes the gap.
    AnimFrame* prev = keyPrev(k);
    AnimFrame* n = keyNext(k);
    const float kTime = k->time;
    animFrameDelete(k);
    if (n) animSegShiftFrame(e.s, n->time, kTime, 0);
    // Just the first key and its closing copy remain. Both are the same point, so the closing key
    // goes and the segment becomes open.
    if ((e.s->flags & kSegClosed) && prev && keyNext(prev) && !keyPrev(prev) &&
        !keyNext(keyNext(prev))) {
        animFrameDelete(keyNext(prev));
        e.s->flags &= static_cast<uint16_t>(~kSegClosed);
    }
    e.pd->inHandle = e.pd->outHandle = 0;
    e.pd->selectedOffset = prev ? offsetOf(prev, e.f0) : 0;
    e.pd->selectedKeyTime = keyTime(prev);
    (void)pathDataUpdate(obj);
    if (u.kind & 128) {
        if (e.pd->spanStart <= e.pd->spanEnd)
            e.pd->spanEnd = e.pd->selectedOffset;
        else
            e.pd->spanStart = 0;
        pathRedrawEditSpanMarkers(e.pd);
    }
    pathDataSetEditSpan(obj);
    pathRedrawEditSpanMarkers(e.pd);
    (void)pathEditUndoPush(e.pd, &u);
    editEnd(e, u);
    return 1;
}

// The caller owns the result and frees it with contourListFree. Null means no usable outline or no
// memory.
Contour* pathSplineToContour(void* obj) {
    AnimPathData* pd = pathDataOf(obj);
    AnimTrack* t = animFindTrack(obj, kFtMove);
    AnimSegment* s = t ? animTrackCurrentSegment(t, obj) : nullptr;
    AnimFrame* last = s ? animSegLastFrame(s) : nullptr;
    if (!pd || !last || last->time < 1 || !pd->points) return nullptr;
    int32_t keys = 0;
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) ++keys;
    const bool closed = s->flags & kSegClosed;
    // The closing key repeats the first, so both limits ask for three separate points.
    if (keys < (closed ? 4 : 3)) return nullptr;
    float base[3] = {0, 0, 0};
    if (const float* p = animGetPositionBase(obj)) std::memcpy(base, p, sizeof base);
    // One outline point per frame: a last key at 30 gives frames 0 to 30, so 31 points. On a
    // closed spline frame 30 repeats frame 0, and 30 points are used.
    int32_t count = static_cast<int32_t>(last->time + 0.5f) + 1;
    if (closed) --count;
    if (count > pd->curveCount - 1) count = pd->curveCount - 1;
    Contour* c = static_cast<Contour*>(memCalloc(sizeof(Contour)));
    if (!c) return nullptr;
    ContourPoint* tail = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        ContourPoint* p = static_cast<ContourPoint*>(memCalloc(sizeof(ContourPoint)));
        if (!p) {
            if (c->first) contourPointsFree(c->first);
            memFree(c);
            return nullptr;
        }
        p->x = pd->points[3 * i] + base[0];
        p->y = pd->points[3 * i + 1] + base[1];
        if (tail)
            tail->next = p;
        else
            c->first = p;
        tail = p;
    }
    if (!c->first) {
        memFree(c);
        return nullptr;
    }
    contourCloseLoop(c->first);
    contourMakeClockwise(c);
    return c;
}

int32_t pathEditUndoPush(AnimPathData* pd, const PathEditUndo* payload) {
    // The record hangs under pd, and pathEditUndoOp climbs from it to pd and on to the object; the
    // payload is copied when the store operation comes.
    return undoPush(pd, pathEditUndoOp, payload, sizeof *payload);
}

int32_t pathEditUndoOp(UndoRecord* rec, int32_t op, void* payload) {
    if (op == kUndoQuery) return kUndoNoRedo;
    auto* u = static_cast<PathEditUndo*>(undoPayload(rec));
    if (op == kUndoStore) {
        std::memcpy(u, payload, sizeof *u);
        return 0;
    }
    if (op != kUndoUndo) return 0;
    void* pdNode = nodeGetParentRaw(rec);
    void* obj = pdNode ? nodeGetParentRaw(pdNode) : nullptr;
    Edit e;
    if (!obj || !prepare(obj, &e)) return 0;
    AnimSegment* s = e.s;
    const uint16_t kind = u->kind & 0x7F;
    if (kind == 1) {
        if (AnimFrame* last = animSegLastFrame(s)) animFrameDelete(last);
    } else if (kind == 2) {
        undoReopen(obj, s);
    } else if (kind == 4 || kind == 8) {
        const float at = static_cast<float>(e.f0 + u->selected);
        AnimFrame* k = animSegFrameAtTime(s, at);
        if (!k) k = animSegFrameAtOrBefore(s, at + 1);
        if (k) {
            std::memcpy(frameFloats(k), u->position, 12);
            spline(k, &u->tension);
            if (s->flags & kSegClosed) {
                // The first and closing keys are one point on a loop, so both get the old values,
                // or the loop would come apart.
                AnimFrame* other = k == animSegFirstFrame(s)   ? animSegLastFrame(s)
                                   : k == animSegLastFrame(s) ? animSegFirstFrame(s)
                                                              : nullptr;
                if (other) {
                    std::memcpy(frameFloats(other), u->position, 12);
                    spline(other, &u->tension);
                }
            }
        }
    } else if (kind == 16) {
        // The inverse of the stored transform takes the keys back to where they were. The base
        // pose is then restored and the animation evaluated at the active time, so that the object
        // follows the restored keys.
        TransformRecord inv = u->whole;
        (void)xformMakeInverse(&inv);
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k))
            mxTransformPoint3f(frameFloats(k), frameFloats(k), &inv.sref);
        (void)animRestoreBaseTree(obj);
        (void)animEvaluate(obj, animGetActiveTime());
    } else if (kind == 32) {
        const float at = static_cast<float>(e.f0 + e.pd->selectedOffset) + 0.5f;
        if (AnimFrame* k = animSegFrameAtOrBefore(s, at)) {
            AnimFrame* n = keyNext(k);
            const float kt = k->time;
            animFrameDelete(k);
            if (n) animSegShiftFrame(s, n->time, kt, 0);
        }
    } else if (kind == 64) {
        const float at = static_cast<float>(e.f0 + u->selected);
        animSegShiftFrame(s, at, at + static_cast<int16_t>(svGet(kStateKeyOffset)), 0);
        if (AnimFrame* k = animSegMoveKeyAt(s, at)) {
            std::memcpy(frameFloats(k), u->position, 12);
            spline(k, &u->tension);
        }
        if (u->kind & 128) {
            s->flags |= kSegClosed;
            stateSet(kStateObjectModes, kModePoint);
        }
    }
    // Common to all kinds: the selection and span go back to the stored values before
    // pathDataUpdate and the redraw.
    e.pd->selectedOffset = u->selected;
    e.pd->spanStart = u->spanStart;
    e.pd->spanEnd = u->spanEnd;
    (void)pathDataUpdate(obj);
    viewsRedrawCurrent();
    animSplinePanelLoad();
    {
        AnimKeyedObjectScope keyed(obj);
        selUpdateControls();
    }
    fileMarkSceneChanged(1);
    return 0;
}
