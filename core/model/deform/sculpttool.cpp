// The Sculpt Surface tool's events, clicks and drags: placing a patch on
// the surface, picking its handle cross, and sliding, turning and scaling
// it along the surface. The control-point drags are the Deform Object
// tool's, through the tool data both tools share.
#include <cmath>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/deform/deformlink.h"
#include "core/model/deform/deformtool.h"
#include "core/model/deform/lattice.h"
#include "core/model/deform/sculpt.h"
#include "core/model/pedit/pedittool.h"
#include "core/model/pedit/peditundo.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/xformtree.h"
#include "core/view/infopanel.h"
#include "core/view/nav.h"
#include "core/view/nodedraw.h"
#include "core/view/sceneview.h"
#include "core/view/selcontrols.h"
#include "core/view/view.h"

namespace {
constexpr uint16_t kToolSculpt = 0x8a;
constexpr int32_t kCursorFfd = 5;
constexpr uint16_t kObjectTool = 0x8000;
constexpr uint16_t kSculptToolOn = 0x4000;  // state 75
constexpr uint16_t kShowsSculpt = 0x40;     // state 10
constexpr uint16_t kOptHandles = 0x0001, kOptNewSurface = 0x0008, kOptQuadSubdiv = 0x0400;
constexpr uint16_t kOptSharpness = 0x0800, kOptScope = 0x1000, kOptCopy = 0x4000;
// kDragModes tests for the three top bits together, of which kPullPush is one; such modes go to
// the record drag in sculptToolMouse.
constexpr uint16_t kPullPush = 0x2000, kDragModes = 0xE000;
// kPointModes is the union of the three bits before it: 0x40 + 0x80 + 0x100 = 0x1C0. These modes
// drag the patch by its cross.
constexpr uint16_t kPointMove = 0x40, kPointRotate = 0x80, kPointScale = 0x100, kPointModes = 0x1C0;
constexpr uint16_t kObjectMove = 8;
constexpr uint16_t kPickLocal = 0x08;
constexpr uint16_t kPeditAnimated = 0x10;
// Bits of the patch's pickedHandle. kOptScope has the same value as kHandleAlongS but belongs to
// the deform options, so the two must not be mixed.
constexpr uint16_t kHandleAlongS = 0x1000, kHandleAlongT = 0x2000;
constexpr uint16_t kCrossEnd = 16, kCrossCentre = 2, kCrossX = 4, kCrossY = 8;
constexpr uint8_t kPatchVertexKeys = 0x02;
constexpr uint32_t kStrObjectDeformed = 5076;
constexpr uint32_t kStrPreparing = 4009;
constexpr float kFar = kPickFarDistance;

DeformToolData* tool() {
    return deformToolData();
}

Lattice* patchOf() {
    DeformToolData* d = tool();
    return d ? d->activeLattice : nullptr;
}

bool animated() {
    return (svGet(kStatePEdit) & kPeditAnimated) != 0;
}

// The patch goes (baked first when point edits are animated); the tool
// forgets it and the object it sat on.
void dropPatch(bool bake) {
    DeformToolData* d = tool();
    Lattice* lat = patchOf();
    // patchOf gives null when there is no tool data, so d can be followed after this test.
    if (!lat) return;
    // The bake reads the patch's own Deform track and has to come before the delete.
    if (bake) sculptBakeKeys(d->sculptedObject, lat);
    (void)nodeDeleteTree(lat);
    d->activeLattice = nullptr;
}

// Readies the current object for sculpting, or hands over to the object tool when there is none,
// when it is neither a polyhedron nor a group, or when the user declines to lose its existing
// deformations.
void sculptAttach() {
    void* obj = selGetCurrobj();
    const uint16_t c = obj ? nodeGetClassId(obj) : 0;
    if (!obj || (c != kClassPolyhedron && c != kClassGroup)) {
        stateSet(kStateTool, kObjectTool);
        return;
    }
    if (deformHasVertexStoreTree(obj)) {
        if (!msgBoxYesNo(kStrAlert, kStrObjectDeformed)) {
            stateSet(kStateTool, kObjectTool);
            return;
        }
        if (animated()) {
            if (svGet(kStateDeformOptions) & kOptQuadSubdiv)
                stateSet(kStateDeformOptions, kOptQuadSubdiv);
            (void)deformRefreshSubdivTree(obj, 1);
            // Baking works through the deform links, so it has to run before deformRemoveTree.
            sculptBakeTree(obj);
        }
        deformRemoveTree(obj);
    }
    (void)meshBuildTree(obj, kStrPreparing);
}

// Runs both when the tool is left and when the current object goes, so it accepts missing tool
// data and a missing patch.
void sculptRelease() {
    DeformToolData* d = tool();
    if (!d) return;
    if (patchOf()) {
        if (d->sculptedObject) (void)subdivForgetTree(d->sculptedObject, 16);
        // sculptedObject must still be set here, since the bake writes its vertex keys to that
        // object; it is cleared further down.
        dropPatch(animated());
    }
    if (void* cur = selGetCurrobj()) {
        (void)meshRebuildFacesTree(cur);
        meshFreeTree(cur);
    }
    d->sculptedObject = nullptr;
    selUpdateControls();
    viewsRedrawCurrent();
}

// The step that takes the patch from its present axes to position p and
// directions x, y, z.
void placeStep(Lattice* lat, const float* p, const float* x, const float* z, TransformRecord* r) {
    Mx34 to, toInv, from, fromInv, m;
    (void)mxMakeMxFromXZO3f(x, z, p, &to, &toInv);
    const float* a = lat->head.axes;
    (void)mxMakeMxFromXZO3f(a + 3, a + 9, a, &from, &fromInv);
    mxCompose3f(&fromInv, &to, &m);
    xformInit(r);
    xformSetMatrix(r, &m);
}

// The ray frame of a face pick through the point along the view's eye
// direction there.
void eyeRayAt(View* view, const float* point, Mx34* toRay) {
    EyeNode* e = view->eye;
    float d[3];
    if (e->eyeFlags & kEyeParallel) {
        for (int k = 0; k < 3; ++k) d[k] = e->head.axes[9 + k];
    } else {
        mxSubVecInto3f(point, e->head.axes, d);
    }
    // A point exactly at the eye gives no direction, so a fixed one keeps the matrix defined.
    if (mxNormalize3f(d) == 0) d[0] = 0, d[1] = 0, d[2] = -1;
    (void)mxMakeDirToZMx3f(point, d, toRay);
}

void refit(SculptHandleDrag* d);
}  // namespace

// Stands outside the unnamed namespace because sculpt.h declares it by this name. nav.step holds
// one mouse step and nav.total their sum for the undo record. The pointers are borrowed. When
// refused is set, lat or object may be null and the drag functions must not follow them.
struct SculptHandleDrag {
    NavContext nav;
    Lattice* lat;
    Polyhedron* object;
    View* view;
    bool refused;
};

namespace {
// The last fit rescaled the local coordinates in place and the patch has moved since, so they are
// marked stale and computed anew before the next fit. pickedFace must already name the face now
// under the patch, as the flood starts there.
void refit(SculptHandleDrag* d) {
    DeformToolData* t = tool();
    deformMarkLinksStaleTree(d->object, d->lat);
    (void)deformComputeLocalCoordsTree(d->object, d->lat);
    (void)sculptFitPatch(d->object, t->pickedFace, d->lat);
}
}  // namespace

const ModelingToolDesc sculptToolDesc = {kToolSculpt, sculptToolMouse, sculptToolEvent, 68};

uint32_t sculptSelectTool(int32_t apply) {
    if (apply) (void)mtoolActivate(&sculptToolDesc);
    return 1;
}

int32_t sculptToolEvent(ModelingTool* t, int32_t message, int32_t, int32_t, intptr_t) {
    switch (message) {
        case kToolActivate: {
            auto* d = static_cast<DeformToolData*>(mtoolData(t));
            // Comes first because patchOf and the calls below reach the tool data through
            // deformToolData.
            deformSetToolData(d);
            (void)svSet(kStateDeformTool, kSculptToolOn);
            (void)svSet(kStateInfogroups3, uint16_t(svGet(kStateInfogroups3) | kShowsSculpt));
            (void)svSet(
                kStateDeformOptions,
                uint16_t((svGet(kStateDeformOptions) | kOptHandles | kOptSharpness) & ~kOptScope));
            // The modes in force are kept before deformSetToolModes replaces them.
            d->savedModes[0] = svGet(kStateObjectModes);
            d->savedModes[1] = svGet(kStateCoords);
            d->savedModes[2] = svGet(kStateAxes);
            deformSetToolModes(kPullPush, 1, 7);
            (void)svSet(kStateDeformPick, uint16_t((svGet(kStateDeformPick) & 0x8F) | kPickLocal));
            deformHelpLine();
            cursorSetNamed(kCursorFfd);
            // Last in the activation, because it may switch to the object tool at once.
            sculptAttach();
            return 1;
        }
        case kToolCurrentChanged:
            sculptAttach();
            return 1;
        case kToolDeactivate:
            (void)svSet(kStateInfogroups3, uint16_t(svGet(kStateInfogroups3) & ~kShowsSculpt));
            deformSetToolModes(kObjectMove, 0, 0);
            cursorSetNamed(0);
            statusSetHelp(0);
            // Has to run while the tool data is still set: sculptRelease returns at once without
            // it, and the patch would be neither baked nor deleted.
            sculptRelease();
            (void)svSet(kStateDeformTool, uint16_t(svGet(kStateDeformTool) & ~kSculptToolOn));
            deformSetToolData(nullptr);
            return 1;
        case kToolNoCurrent:
            sculptRelease();
            return 1;
        case kToolMayErase:
            // With a patch present the erase is spent on the patch and 0 is returned; without one
            // the answer is 1.
            if (!patchOf()) return 1;
            dropPatch(animated());
            stateSet(kStateTool, kObjectTool);
            return 0;
        case kToolModeChanged:
            if (svGet(kStateDeformTool) & kSculptToolOn) deformHelpLine();
            return 1;
        case kToolTimeChanged:
            // A patch flagged this way bakes into a single key, so it cannot follow a change of
            // time and is baked and dropped here. Other patches stay.
            if (Lattice* lat = patchOf(); lat && (lat->patchFlags & kPatchVertexKeys)) {
                dropPatch(true);
                tool()->sculptedObject = nullptr;
            }
            return 1;
        default:
            return 1;
    }
}

// Tries the four ends, then the centre, then the bars, and the first hit wins. The bars run
// through the other points, so testing them earlier would hide the ends and the centre. On a miss
// pickedHandle keeps its old value.
uint16_t deformPickHandleCross(Lattice* lat, View* view, int32_t x, int32_t y, uint32_t) {
    if (!lat || !view || !view->eye || !(svGet(kStateDeformOptions) & kOptScope)) return 0;
    const float h = lat->handleSize;
    const float* c = lat->handlePoint;
    // Ordered in pairs, so that bar 0 joins points 0 and 1 along x and bar 1 joins points 2 and 3
    // along y; the centre comes last.
    const float pts[5][3] = {{c[0] - h, c[1], c[2]},
                             {c[0] + h, c[1], c[2]},
                             {c[0], c[1] - h, c[2]},
                             {c[0], c[1] + h, c[2]},
                             {c[0], c[1], c[2]}};
    PickRecord rec = {};
    pickSetObjectMatrix(&rec, view, lat);
    rec.cursor[0] = int16_t(x);
    rec.cursor[1] = int16_t(y);
    uint16_t code = 0;
    for (int k = 0; k < 4 && !code; ++k) {
        rec.firstPoint = pts[k];
        if (pickPoint(&rec)) code = kCrossEnd;
    }
    rec.firstPoint = pts[4];
    if (!code && pickPoint(&rec)) code = kCrossCentre;
    for (int bar = 0; bar < 2 && !code; ++bar) {
        // Set for each bar, since the second does not continue from the end of the first.
        rec.newPolyline = 1;
        rec.firstPoint = pts[2 * bar];
        rec.secondPoint = pts[2 * bar + 1];
        if (pickSegment(&rec)) code = bar ? kCrossY : kCrossX;
    }
    if (code) lat->pickedHandle = code;
    return code;
}

uint32_t sculptToolPickHandle(View* view, int32_t x, int32_t y, uint32_t flags) {
    Lattice* lat = patchOf();
    if (!lat) return 0;
    // The record handles go before the cross, so where both lie under the cursor the record handle
    // is taken.
    if (deformToolPickHandle(view, x, y, flags)) {
        // A neighbour along S or T is dragged across the other two axes.
        const uint16_t h = lat->pickedHandle;
        deformSetToolModes(kPullPush, 1, (h & kHandleAlongS) ? 5 : (h & kHandleAlongT) ? 6 : 7);
        return 1;
    }
    // The last argument of deformSetToolModes is a mask of axes, 1 for x, 2 for y and 4 for z: the
    // bars scale along one axis, an end turns about z, and the centre moves in x and y (1 + 2 =
    // 3).
    switch (deformPickHandleCross(lat, view, x, y, flags)) {
        case kCrossX:
            deformSetToolModes(kPointScale, 1, 1);
            return 1;
        case kCrossY:
            deformSetToolModes(kPointScale, 1, 2);
            return 1;
        case kCrossEnd:
            deformSetToolModes(kPointRotate, 1, 4);
            return 1;
        case kCrossCentre:
            deformSetToolModes(kPointMove, 1, 3);
            return 1;
        default:
            // Drops the handle of an earlier click, so that a miss does not leave it selected.
            lat->pickedHandle = kLatticeNoHandle;
            return 0;
    }
}

// Finds the face under the click, then makes a patch there or brings the present one over, and
// fits it. Conditions are checked before anything changes, and a click that hits no polyhedron
// face leaves the present patch alone.
uint32_t sculptPlacePatch(View* view, int32_t x, int32_t y, uint32_t flags) {
    DeformToolData* d = tool();
    void* cur = selGetCurrobj();
    if (!d || !view || !view->eye || !view->driver || !cur) return 0;
    Lattice* lat = d->activeLattice;
    const uint16_t opts = svGet(kStateDeformOptions);
    // While a patch exists, a click places another only if a new surface or a copy was asked for;
    // otherwise the click is free for other uses.
    if (lat && !(opts & (kOptNewSurface | kOptCopy))) return 0;
    (void)subdivForgetTree(cur, 16);
    (void)meshRebuildFacesTree(cur);
    int32_t face = -1;
    float best = kFar;
    void* hit = nullptr;
    (void)pickFaceTree(cur, view, x, y, flags, &face, &best, &hit);
    if (face < 0 || !hit || nodeGetClassId(hit) != kClassPolyhedron) return 0;
    auto* obj = static_cast<Polyhedron*>(hit);
    const int32_t pt[2] = {x, y};
    float ray[6];
    Mx34 toRay, fromRay;
    if (viewPickRay(view, view->window, pt, ray, &toRay) < 0 || mxInvertMx3f(&toRay, &fromRay) < 0)
        return 0;
    // One array in the order of a node's axes: origin, x, y, z. The four pointers name its parts,
    // so filling them also fills what deformAddSurfacePatch receives.
    float axes[12];
    float *p = axes, *ax = axes + 3, *ay = axes + 6, *n = axes + 9;
    if (sculptSurfacePoint(obj, uint32_t(face), &fromRay, best, p, n) < 0) return 0;
    // Kept for the refits during later handle drags, which start their flood from this face.
    d->pickedFace = uint32_t(face);
    sculptPatchAxes(n, ax, ay);
    // The old patch is baked into the object it sat on, before it is deleted or moved and
    // sculptedObject changes.
    if (lat && animated()) sculptBakeKeys(d->sculptedObject, lat);
    // If both options are set this one wins: lat becomes null and the branch below makes a new
    // patch instead of moving the old one.
    if (lat && (opts & kOptNewSurface)) {
        (void)nodeDeleteTree(lat);
        lat = d->activeLattice = nullptr;
        d->sculptedObject = nullptr;
    }
    if (lat) {
        // The patch with its edits goes over to the new place.
        void* old = d->sculptedObject;
        // The link is removed so that the old object is no longer tied to a patch that now belongs
        // elsewhere.
        if (LatticeObjectLink* l = old ? deformFindObjectLink(old, lat) : nullptr)
            (void)nodeDeleteTree(l);
        if (nodeAttachChild(obj, lat) < 0) return 0;
        (void)deformRefreshLattice(lat);
    } else {
        if (deformAddSurfacePatch(obj, &lat, axes) < 0 || !lat) return 0;
        d->activeLattice = lat;
        lat->editFlags |= kLatticeEditing;
    }
    d->sculptedObject = obj;
    (void)deformPushFloorsUndo(lat, nullptr);
    TransformRecord place;
    // Computed from the patch's axes as they stand, so it serves a patch just made and one brought
    // from another place alike.
    placeStep(lat, p, ax, n, &place);
    (void)nodeApplyXformTree(lat, &place, 1);
    (void)animAutoKey(lat, kFtMove);
    (void)animAutoKey(lat, kFtRotate);
    // The move has outdated the local coordinates, and sculptFitPatch needs them for the new
    // place.
    deformMarkLinksStaleTree(obj, lat);
    (void)deformComputeLocalCoordsTree(obj, lat);
    lat->pickedHandle = kLatticeNoHandle;
    deformSetToolModes(kPullPush, 1, 7);
    // A copied patch keeps its edits and is just fitted. In the other case the point under the
    // click is picked as well, so the same mouse press can go on to drag it.
    if (opts & kOptCopy) {
        (void)sculptFitPatch(obj, uint32_t(face), lat);
        deformResumeTree(obj);
    } else {
        (void)deformToolPickPoint(view, x, y, flags);
        (void)sculptFitPatch(obj, uint32_t(face), lat);
    }
    // The origin is set to the clicked point itself, whatever the steps before have done to it.
    for (int k = 0; k < 3; ++k) lat->head.axes[k] = p[k];
    (void)svSet(kStateDeformOptions,
                uint16_t(svGet(kStateDeformOptions) & ~(kOptNewSurface | kOptCopy)));
    (void)animUnsetKey(obj, kFtVertex);
    // Has to follow the fit, because sculptHasVertexKeys reads the marks the fit sets. The flag
    // makes the patch bake as one key and go when the time changes.
    if (animated() && sculptHasVertexKeys(obj)) lat->patchFlags |= kPatchVertexKeys;
    return 1;
}

// Has to be paired with sculptEndHandleDrag, which puts back the flag cleared here.
void sculptBeginHandleDrag(SculptHandleDrag* d, View* view) {
    DeformToolData* t = tool();
    d->lat = patchOf();
    d->object = t ? static_cast<Polyhedron*>(t->sculptedObject) : nullptr;
    d->view = view;
    d->refused = !d->lat || !d->object;
    if (d->refused) return;
    if (auto* f = static_cast<DeformFlags*>(nodeFindChild(d->object, kClassDeformFlags))) {
        // Only the quad subdivision bit is kept, so that the end of the drag can OR it back
        // without touching other flags; 0 restores nothing.
        t->savedValue = f->flags & kDeformFlagsQuadSubdiv;
        f->flags &= uint16_t(~kDeformFlagsQuadSubdiv);
    } else {
        t->savedValue = 0;
    }
    // The face at the start of the drag is kept for the undo record, since pickedFace changes as
    // the patch slides.
    t->dragFace = t->pickedFace;
    navSetupToolContext(&d->nav, view, d->lat);
    xformInit(&d->nav.total);
    viewsRedrawObject(d->object);
}

// Applies one mouse step to the patch, as a slide along the surface or as a turn or scale in
// place, and then refits it. Every return past the suspend resumes the object first; a new exit
// must do the same.
int32_t sculptHandleDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    auto* d = static_cast<SculptHandleDrag*>(context);
    if (d->refused) return 0;
    DeformToolData* t = tool();
    Lattice* lat = d->lat;
    // In rotate mode the two low bits are forced to 2 whatever was passed in: keys 5 becomes 6.
    if (svGet(kStateObjectModes) & kPointRotate) keys = (keys & ~3u) | 2u;
    deformSuspendTree(d->object);
    xformInit(&d->nav.step);
    (void)navApplyDrag(&d->nav, dx, dy, uint16_t(keys));
    const uint16_t kind = d->nav.step.kind & kXformMoves;
    if (!kind) {
        deformResumeTree(d->object);
        return 0;
    }
    (void)nodeApplyXformTree(lat, &d->nav.step, 1);
    if (kind & kXformTranslate) {
        // The patch slides on the surface: it stays where the view's ray
        // through its new position meets the object.
        Mx34 toRay, fromRay;
        eyeRayAt(d->view, lat->head.axes, &toRay);
        int32_t face = -1;
        float best = kFar;
        void* hit = nullptr;
        (void)pickFaceInObject(d->object, &toRay, &face, &best, &hit);
        float p[3], n[3];
        // When the ray misses the object the step just applied is undone, so the patch waits at
        // its last place on the surface. nav.total has not taken the step yet and stays right.
        if (face < 0 || mxInvertMx3f(&toRay, &fromRay) < 0 ||
            sculptSurfacePoint(d->object, uint32_t(face), &fromRay, best, p, n) < 0) {
            (void)nodeApplyXformInverseTree(lat, &d->nav.step, 1);
            deformResumeTree(d->object);
            return 0;
        }
        // Changed only after the surface point is known, so a failed step leaves the face matching
        // the patch.
        t->pickedFace = uint32_t(face);
        xformCompose(&d->nav.total, &d->nav.step);
        (void)animAutoKey(lat, kFtMove);
        float z[3] = {lat->head.axes[9], lat->head.axes[10], lat->head.axes[11]};
        (void)mxNormalize3f(z);
        float axis[3];
        mxXProdVec3f(n, z, axis);
        // The length of n cross z is the sine of the tilt, so a patch within about 5.7 degrees of
        // the surface normal is not turned in this step.
        if (mxNormalize3f(axis) > 0.1f) {
            float c = mxDProdVec3f(n, z);
            // Rounding can put the dot product slightly beyond 1, for which acos gives NaN.
            c = c > 1 ? 1 : c < -1 ? -1 : c;
            TransformRecord turn;
            xformInit(&turn);
            xformRotate(&turn, lat->head.axes, axis, std::acos(c));
            (void)nodeApplyXformTree(lat, &turn, 1);
            // Each part is added to the total in the order it was applied, so that the total
            // describes the whole drag for undo.
            xformCompose(&d->nav.total, &turn);
            (void)animAutoKey(lat, kFtRotate);
        }
        float delta[3];
        // Measured after the turn, so the last move puts the origin exactly on the surface point.
        mxSubVecInto3f(p, lat->head.axes, delta);
        TransformRecord move;
        xformInit(&move);
        xformTranslate(&move, delta, nullptr);
        if (move.kind & kXformMoves) {
            (void)nodeApplyXformTree(lat, &move, 1);
            xformCompose(&d->nav.total, &move);
            (void)animAutoKey(lat, kFtMove);
        }
    } else {
        // A turn or scale leaves the patch on the same face, so pickedFace holds and no ray is
        // needed.
        xformCompose(&d->nav.total, &d->nav.step);
        (void)animAutoKey(lat, (kind & kXformRotate) ? kFtRotate : kFtScale);
    }
    refit(d);
    deformResumeTree(d->object);
    viewsRedrawObjectEdit(d->object);
    return 0;
}

void sculptEndHandleDrag(SculptHandleDrag* d) {
    if (!d->refused) {
        DeformToolData* t = tool();
        // The saved bit comes back before the final refit below, so the finished patch is computed
        // with the object's own setting.
        if (auto* f = static_cast<DeformFlags*>(nodeFindChild(d->object, kClassDeformFlags)))
            f->flags = uint16_t(f->flags | t->savedValue);
        // A drag without net movement leaves vertex keys, change flags and the undo list alone.
        if (d->nav.total.kind & kXformMoves) {
            deformSuspendTree(d->object);
            refit(d);
            deformResumeTree(d->object);
            (void)animUnsetKey(d->object, kFtVertex);
            (void)nodeSetFlagsTree(d->object, 3, kNodeGeometryChanged, kNodeGeometryChanged);
            (void)deformPushPatchMoveUndo(d->lat, &d->nav.total, t->dragFace);
        }
        d->lat->pickedHandle = 0;
    }
    viewsRedrawCurrent();
    statusShowMessage(0);
    cursorEndWait();
}

// One press is tried as a handle pick, then as a placement, then as a drag for the current mode,
// and if none of these took effect as a selection.
int32_t sculptToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    View* view = viewActive();
    if (!view) return 0;
    // The placement is not tried after a handle hit, so grabbing a handle cannot drop a new patch.
    const bool picked =
        sculptToolPickHandle(view, x, y, flags) || sculptPlacePatch(view, x, y, flags);
    // Read after the pick, because a hit handle or a placed patch sets the mode. That lets the
    // same press carry on as the drag that belongs to it.
    const uint16_t mode = svGet(kStateObjectModes);
    void* cur = selGetCurrobj();
    bool moved = false;
    if (mode & kDragModes) {
        moved = deformToolRecordDrag(view, x, y, flags) != 0;
    } else if (mode & kPointModes) {
        // Zeroed because a refused begin returns before it sets up nav, and nav.total is read
        // after the drag.
        SculptHandleDrag d{};
        sculptBeginHandleDrag(&d, view);
        (void)mouseTrackDrag(x, y, flags, sculptHandleDragStep, &d, 0);
        sculptEndHandleDrag(&d);
        moved = (d.nav.total.kind & kXformMoves) != 0;
    } else if (mode < kObjectMove && svGet(kStateBlobModes) < 1) {
        const uint16_t eyeModes = svGet(kStateEyeModes);
        NavContext nav{};
        nav.view = eyeModes ? viewFindById(navModeIndex(int16_t(eyeModes))) : nullptr;
        if (nav.view && navBegin(cur, &nav) == 0) {
            (void)mouseTrackDrag(x, y, flags, navEyeDragStep, &nav, 0);
            navEnd(cur, &nav);
            moved = (nav.total.kind & kXformMoves) != 0;
        }
    } else if (cur) {
        NavContext nav{};
        nav.view = view;
        navBeginDirect(cur, &nav);
        (void)mouseTrackDrag(x, y, flags, navDragStep, &nav, 0);
        navFinishRedraw(cur, &nav);
        infoShowTransform();
        moved = (nav.total.kind & kXformMoves) != 0;
    }
    // A press that moved something or hit a handle ends here, so a drag does not also change the
    // selection.
    if (moved || picked) return 0;
    const int32_t pt[2] = {x, y};
    (void)viewPickAndSelect(view, pt);
    // The selection may have made another object current, so the placement gets a second try and
    // one click can both select an object and put a patch on it.
    if (selGetCurrobj() && sculptPlacePatch(view, x, y, flags)) viewsRedrawCurrent();
    return 0;
}
