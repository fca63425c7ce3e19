// The joint-edit tool (151) and the joint-connect tool (152); see
// skeltools.h.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/pickrect.h"
#include "core/sim/ikpanel.h"
#include "core/sim/skeleton.h"
#include "core/sim/skelhier.h"
#include "core/sim/skelpick.h"
#include "core/sim/skelpose.h"
#include "core/sim/skeltools.h"
#include "core/special/metaball.h"
#include "core/view/infopanel.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {

constexpr uint16_t kStateNavMode = 588;
constexpr uint16_t kStateEyeNavView = 306;
constexpr uint16_t kShift = 4;
constexpr uint16_t kCtrl = 8;
constexpr uint16_t kDragRight = 1;
constexpr uint16_t kDragLeft = 2;
constexpr uint16_t kCurrentKeepTime = 0x4000;
constexpr uint32_t kWalkSub = 3;

uint16_t get(uint16_t i) {
    return svGet(static_cast<int16_t>(i));
}
void store(uint16_t i, uint16_t v) {
    (void)svSet(static_cast<int16_t>(i), v);
}

// Nails share the Joint structure, so both classes are accepted; callers that need a true joint
// test the class again.
Joint* currentJoint() {
    void* cur = selGetCurrobj();
    const uint16_t c = nodeGetClassId(cur);
    return c == kClassJoint || c == kClassNail ? static_cast<Joint*>(cur) : nullptr;
}

// For a member of a metaball the node found by selFindMetaballMember stands in for the tree root,
// so the callers treat that part as a tree of its own.
void* rootOf(void* node) {
    if (void* m = selFindMetaballMember(node)) return m;
    return nodeGetRoot(node);
}

void setCurrent(void* node, uint16_t how) {
    selSetCurrobj(node, kWalkSub, how);
}

// With flag 0x200 of 620 set for the moment, so that the re-selection
// draws the joints only in wire views.
void reselect(void* node, uint16_t how, uint16_t bits) {
    store(kStateIkOptions, get(kStateIkOptions) | bits);
    setCurrent(node, how);
    // The bits end up cleared, not put back to their earlier value, so they are off afterwards
    // even if they were set on entry.
    store(kStateIkOptions, static_cast<uint16_t>(get(kStateIkOptions) & ~bits));
}

float* normalised(float* v) {
    (void)mxNormalize3f(v);
    return v;
}
void cross(const float* a, const float* b, float* out) {
    mxXProdVec3f(a, b, out);
    (void)mxNormalize3f(out);
}
// a × b normalised, or the fallback when shorter than 0.001; turned to
// point the way the previous vector did.
void crossOr(const float* a, const float* b, const float* fallback, const float* previous,
             float* out) {
    mxXProdVec3f(a, b, out);
    // The length test works on the value mxNormalize3f returns, the length before scaling. Nearly
    // parallel inputs would otherwise leave a direction made of rounding noise.
    if (mxNormalize3f(out) < 0.001f) std::memcpy(out, fallback, 12);
    if (mxDProdVec3f(out, previous) < 0) mxMulScalar3f(-1.0f, out);
}

ModelingToolDesc gEditTool = {151, ikEditToolMouse, ikEditToolEvent, 0};
ModelingToolDesc gConnectTool = {152, ikConnectToolMouse, ikConnectToolEvent, 0};

struct JointDrag {
    NavContext nav;  // first: the drag loop hands the context on
    Joint* joint;
};

// Returns 0 without dragging when no eye view is set in state 306 or when navBegin refuses;
// otherwise it runs the whole drag before returning 1.
int32_t eyeNavigate(int32_t x, int32_t y, uint32_t flags) {
    const uint16_t bits = get(kStateEyeNavView);
    if (!bits) return 0;
    NavContext ctx{};
    ctx.view = viewFindById(navModeIndex(static_cast<int16_t>(bits)));
    if (navBegin(selGetCurrobj(), &ctx) != 0) return 0;
    (void)mouseTrackDrag(x, y, flags, navEyeDragStep, &ctx, 0);
    navEnd(selGetCurrobj(), &ctx);
    return 1;
}

// The field an edit mode 8-25 works on.
float* editedField(Joint* j, int32_t mode) {
    if (mode < 8 || mode > 25) return nullptr;
    const bool rotation = mode >= 17;
    const int32_t k = (mode - (rotation ? 17 : 8)) / 3;
    const int32_t part = (mode - (rotation ? 17 : 8)) % 3;
    IkDof* d = &j->dofs[(rotation ? kIkDofRotX : kIkDofTransX) + k];
    return part == 0 ? &d->high : part == 1 ? &d->low : &d->stiffness;
}

// ---- joint-edit undo ----------------------------------------------------------

struct JointEditUndo {
    // Set only for a disconnection. Null marks a plain edit, and the undo step chooses between
    // relinking and restoring values by it.
    void* object;
    uint16_t editMode;
    float savedField;
    float axes[12];
    float frame[8][3];  // center1, z1, centre, x, y, z2, center2, up
};

// The order must match JointEditUndo::frame, since store and undo copy by index. The index is not
// checked and must be 0 to 7.
float* frameVector(Joint* j, int32_t i) {
    float* v[8] = {j->center1, j->z1, j->centre, j->x, j->y, j->z2, j->center2, j->up};
    return v[i];
}

void redrawAfterUndo(Joint* j) {
    ikPanelShowJoint();
    if (get(kStateInfogroups7) & kPanelJoint) svFlush(1);
    (void)ikJointBuildLimitShapes(j, 1);
    viewsRedrawCurrent();
}

// Activating the tool runs its kToolActivate step, which chooses a joint itself and resets the
// time, so an already active tool is left alone.
void activateEditTool() {
    if (mtoolGetActiveId() != gEditTool.id) (void)mtoolActivate(&gEditTool);
}

int32_t jointEditUndoHandler(UndoRecord* rec, int32_t op, void* data) {
    JointEditUndo* u = static_cast<JointEditUndo*>(undoPayload(rec));
    // The record hangs below the joint it belongs to, so its parent tells which joint to store or
    // restore.
    Joint* j = ikAsJoint(nodeGetParentRaw(rec));
    switch (op) {
        case kUndoQuery:
            return kUndoNoRedo;
        case kUndoStore: {
            if (!j) return 0;
            std::memset(u, 0, sizeof *u);
            u->editMode = static_cast<uint16_t>(j->editMode);
            std::memcpy(u->axes, j->head.axes, sizeof u->axes);
            for (int32_t i = 0; i < 8; ++i) std::memcpy(u->frame[i], frameVector(j, i), 12);
            // Drags push their record with null data, so a connector drag in mode 3 or 4 leaves
            // the object null and isn't taken for a disconnection.
            if ((u->editMode == 3 || u->editMode == 4) && data)
                u->object = u->editMode == 3 ? j->object1 : j->object2;
            if (float* f = editedField(j, u->editMode)) u->savedField = *f;
            return 0;
        }
        case kUndoUndo:
            break;
        default:
            return 0;
    }
    if (!j) return 0;
    // A plain edit first brings the selection back to this joint, going through its root when the
    // current object lies in another tree.
    if (!u->object) {
        void* root = rootOf(j);
        if (selGetCurrobj() && rootOf(selGetCurrobj()) != root) setCurrent(root, 0);
        setCurrent(j, 0);
        activateEditTool();
    }
    j->editMode = 0;
    const uint16_t m = u->editMode;
    const bool side = m == 3 || m == 4;
    // Undoing a disconnection puts the object back on its side and lets ikLinkJoint join the two
    // again. It returns early, so the saved frame is not copied back.
    if (side && u->object) {
        (m == 3 ? j->object1 : j->object2) = u->object;
        (void)ikLinkJoint(j);
        activateEditTool();
        setCurrent(j, kCurrentKeepTime);
        return 0;
    }
    // Modes 1 to 7 can touch several vectors at once, so the whole frame is restored and the
    // values derived from it are recomputed. Modes 8 to 25 changed a single number, and that alone
    // is put back.
    if ((m >= 1 && m <= 7)) {
        std::memcpy(j->head.axes, u->axes, sizeof u->axes);
        for (int32_t i = 0; i < 8; ++i) std::memcpy(frameVector(j, i), u->frame[i], 12);
        ikJointUpdateRotValues(j, 1);
        ikJointUpdateTransValues(j, 1);
        (void)animJointTrackUpdate(j);
    } else if (float* f = editedField(j, m)) {
        *f = u->savedField;
    }
    redrawAfterUndo(j);
    return 0;
}

// ---- drag steps by mode --------------------------------------------------------

void moveJoint(Joint* j, const float* t) {
    mxAddVec3f(t, j->centre);
    mxAddVec3f(t, j->center1);
    mxAddVec3f(t, j->center2);
    mxAddVec3f(t, j->head.axes);
}

void reframeFromObjects(Joint* j) {
    ikJointUpdateFromObjects(j);
    float* nx = j->head.axes + 3;
    float* ny = j->head.axes + 6;
    float* nz = j->head.axes + 9;
    // Both branches end with y square to z1, x square to z2, and x and y square to each other.
    // They differ in what is kept nearest to its old direction: y when the X rotation is free, x
    // otherwise.
    if (j->dof & kIkRotX) {
        mxXProdVec3f(j->y, j->z1, j->x);
        cross(j->z1, j->x, j->y);
        cross(j->z2, j->y, j->x);
    } else {
        mxXProdVec3f(j->x, j->z2, j->y);
        cross(j->z2, j->y, j->x);
        cross(j->z1, j->x, j->y);
    }
    float t[3];
    // The double cross product removes the part of up that lies along z2. With z2 = (0,0,1) and up
    // = (0,3,4), t is (3,0,0) and the result (0,3,0), normalised to (0,1,0).
    mxXProdVec3f(j->up, j->z2, t);
    cross(j->z2, t, j->up);
    std::memcpy(nz, j->z1, 12);
    // The node's z has just been set to z1, so its other two axes are squared to it: the X axis is
    // kept closest when the X translation is locked, the Y axis when it is free.
    if (!(j->dof & kIkTransX)) {
        mxXProdVec3f(nz, nx, ny);
        cross(ny, nz, nx);
        cross(nz, nx, ny);
    } else {
        mxXProdVec3f(ny, nz, nx);
        cross(nz, nx, ny);
        cross(ny, nz, nx);
    }
    ikJointUpdateRotValues(j, 1);
    ikJointUpdateTransValues(j, 1);
    (void)ikJointBuildLimitShapes(j, 1);
}

// Turns the node's axes and copies z and y from them into the first side. The second side's z2
// stays where it is, so x is rebuilt from z2 and the new y.
void turnWholeFrame(Joint* j, const Mx34* m) {
    float dirs[9];
    mxRotateAxes3f(m, j->head.axes + 3, dirs);
    std::memcpy(j->head.axes + 3, dirs, sizeof dirs);
    std::memcpy(j->z1, j->head.axes + 9, 12);
    std::memcpy(j->y, j->head.axes + 6, 12);
    // crossOr writes its result over j->x before it compares directions, so the old x has to be
    // passed as a copy.
    float prev[3];
    std::memcpy(prev, j->x, 12);
    crossOr(j->z2, j->y, j->z1, prev, j->x);
    ikJointUpdateUp(j);
    ikJointUpdateRotValues(j, 1);
    ikJointUpdateTransValues(j, 1);
    (void)ikJointBuildLimitShapes(j, 1);
}

void turnX(Joint* j, const Mx34* m, uint32_t flags) {
    // With the left bit the second side turns along, its centre and z2 included; without it just x
    // and up turn, against a fixed second side.
    if (flags & kDragLeft) {
        float p[3];
        mxTransformPoint3f(j->center2, p, m);
        std::memcpy(j->center2, p, 12);
        mxRotateVec3f(j->z2, j->z2, m);
        normalised(j->z2);
    }
    mxRotateVec3f(j->x, j->x, m);
    normalised(j->x);
    float prev[3];
    std::memcpy(prev, j->y, 12);
    crossOr(j->z1, j->x, j->z2, prev, j->y);
    // z1 doesn't change here, so the node's z axis still holds and only its Y and X axes need to
    // follow the new y.
    std::memcpy(j->head.axes + 6, j->y, 12);
    cross(j->y, j->z1, j->head.axes + 3);
    mxRotateVec3f(j->up, j->up, m);
    normalised(j->up);
    ikJointUpdateRotValues(j, 1);
    (void)ikJointBuildLimitShapes(j, 1);
}

// The panel states come in threes with translations first, the reverse of the dofs order. Mode 24
// gives 24 - 17 = 7, so axis 2, part 1: its base is the first field + 15 and its low limit the
// first field + 17. A rotation limit is passed both limit states, a translation limit just its
// own.
void editField(Joint* j, int32_t mode, float amount) {
    const bool rotation = mode >= 17;
    const int32_t k = (mode - (rotation ? 17 : 8)) / 3;
    const int32_t part = (mode - (rotation ? 17 : 8)) % 3;
    const int32_t dof = (rotation ? kIkDofRotX : kIkDofTransX) + k;
    IkDof* d = &j->dofs[dof];
    // The panel's states of the field: stiffness, high, low.
    const uint16_t base =
        static_cast<uint16_t>(kStateIkFirstField + 3 * (rotation ? 3 + k : k));
    if (part == 2)
        ikEditStiffness(d, amount, base);
    else if (!rotation && part == 0)
        ikEditTransHigh(d, amount, uint16_t(base + 1));
    else if (!rotation)
        ikEditTransLow(d, amount, uint16_t(base + 2));
    else if (part == 0)
        ikEditRotHigh(d, amount, uint16_t(base + 1), uint16_t(base + 2));
    else
        ikEditRotLow(d, amount, uint16_t(base + 2), uint16_t(base + 1));
    // The stored outline no longer fits the changed field. It is freed here, ahead of the
    // ikJointBuildLimitShapes call that follows the switch in ikEditDragStep.
    memFreeAndClear(&d->limitShape);
}

}  // namespace

// ---- tool selection --------------------------------------------------------

Joint* ikFindJointInTree(void* node, bool (*test)(Joint*)) {
    if (!node) return nullptr;
    // A node is tested before its children, and the first match ends the search. A null test
    // accepts the first joint found; a joint that fails the test is still searched below. Nails
    // don't count.
    if (nodeGetClassId(node) == kClassJoint) {
        Joint* j = static_cast<Joint*>(node);
        if (!test || test(j)) return j;
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
            if (Joint* j = ikFindJointInTree(c, test)) return j;
    return nullptr;
}

bool ikJointHasFreeSide(Joint* j) {
    return !j->object1 || !j->object2;
}

int32_t ikSelectJointTool(int32_t doIt) {
    void* cur = selGetCurrobj();
    // A metaball group that is itself the current object is refused, as is a tree without a joint.
    // With doIt 0 the call merely answers whether the tool could be used.
    if (!cur || mbFindGroup(cur) == cur || !ikFindJointInTree(cur, nullptr)) return 0;
    if (doIt) (void)mtoolActivate(&gEditTool);
    return 1;
}

// ---- handles ---------------------------------------------------------------------

uint16_t ikPickHandleInTree(void* node, View* view, int32_t x, int32_t y, uint32_t flags) {
    if (!node) return 0;
    if (nodeGetClassId(node) == kClassJoint) {
        if (uint16_t m = pickJointHandle(node, view, x, y, flags)) {
            // The mode is set before the joint becomes current, so code that reacts to the
            // selection already sees which part is being edited.
            static_cast<Joint*>(node)->editMode = m;
            setCurrent(node, kCurrentKeepTime);
            return m;
        }
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
            if (uint16_t m = ikPickHandleInTree(c, view, x, y, flags)) return m;
    return 0;
}

uint16_t ikPickHandle(View* view, int32_t x, int32_t y, uint32_t flags) {
    void* cur = selGetCurrobj();
    // The current joint is tried first, so its handles win where those of several joints overlap.
    // The rest of its tree is searched only after that fails.
    if (Joint* j = ikAsJoint(cur)) {
        if (uint16_t m = pickJointHandle(j, view, x, y, flags)) {
            j->editMode = m;
            viewsRedrawCurrent();
            return m;
        }
    }
    return cur ? ikPickHandleInTree(rootOf(cur), view, x, y, flags) : 0;
}

// ---- drags -----------------------------------------------------------------------

void ikEditDragBegin(Joint* j, NavContext* ctx, uint32_t flags) {
    const int32_t m = j->editMode;
    if (m == 1 || m == 2 || m == 5) stateSet(kStateNavMode, 64);
    if (m == 3 || m == 4 || m == 6 || m == 7)
        navSetupJointContext(ctx, ctx->view, j, static_cast<uint8_t>(flags));
    else
        navSetupContext(ctx, ctx->view, j);
    ctx->object = j;
    // The store step reads editMode and the present frame, so this must come after the mode is
    // chosen and before the first drag step changes anything.
    ikPushJointEditUndo(j, nullptr);
    xformInit(&ctx->total);
}

int32_t ikEditDragStep(void* context, int32_t dx, int32_t dy, uint32_t flags) {
    JointDrag* d = static_cast<JointDrag*>(context);
    NavContext* ctx = &d->nav;
    Joint* j = d->joint;
    int32_t m = j->editMode;
    // Repeated on each step because the drag itself turns the joint's frame and the buttons held
    // may change along the way.
    if (m == 3 || m == 4 || m == 6 || m == 7)
        navSetupJointContext(ctx, ctx->view, j, static_cast<uint8_t>(flags));
    xformInit(&ctx->step);
    (void)navApplyDrag(ctx, dx, dy, static_cast<uint16_t>(flags));
    // A step that moves nothing ends here, before any vector is touched or a redraw is asked for.
    if (!(ctx->step.kind & kXformMoves)) return 0;
    xformCompose(&ctx->total, &ctx->step);
    // Used by the limit and stiffness modes alone: dragging 30 in x and -10 in y gives 40 × 0.005
    // = 0.2.
    const float amount = float(dx - dy) * 0.005f;
    const float t[3] = {ctx->step.s.m[3], ctx->step.s.m[7], ctx->step.s.m[11]};
    const Mx34* rot = &ctx->step.s;
    // The right bit turns a tip drag into a rotation about the frame. Only the local copy changes,
    // so j->editMode stays 3 or 4 and a later step without the bit tips the connector again.
    if (m == 3 && (flags & kDragRight)) m = 7;
    if (m == 4 && (flags & kDragRight)) m = 6;
    switch (m) {
        case 1:
            moveJoint(j, t);
            (void)ikJointBuildLimitShapes(j, 1);
            infoRefreshTransformIfShown();
            break;
        // Unlike mode 1, the frame is then derived again from the connected objects at the new
        // position.
        case 2:
            moveJoint(j, t);
            reframeFromObjects(j);
            infoRefreshTransformIfShown();
            break;
        case 3: {
            // Adding the movement to the unit vector and normalising tips its direction without
            // changing its length. y and the node's axes are then rebuilt around the new z1.
            mxAddVec3f(t, j->z1);
            normalised(j->z1);
            float prev[3];
            std::memcpy(prev, j->y, 12);
            crossOr(j->z1, j->x, j->z2, prev, j->y);
            std::memcpy(j->head.axes + 9, j->z1, 12);
            std::memcpy(j->head.axes + 6, j->y, 12);
            cross(j->y, j->z1, j->head.axes + 3);
            ikJointUpdateUp(j);
            ikJointUpdateRotValues(j, 1);
            ikJointUpdateTransValues(j, 1);
            (void)ikJointBuildLimitShapes(j, 1);
            ikPanelShowJoint();
            break;
        }
        case 4: {
            // Measured before z2 changes, so that center2 can swing around the centre at a
            // constant distance.
            const float len = mxDistanceToPoint3f(j->center2, j->centre);
            mxAddVec3f(t, j->z2);
            normalised(j->z2);
            for (int32_t i = 0; i < 3; ++i) j->center2[i] = j->centre[i] + j->z2[i] * len;
            float prev[3];
            std::memcpy(prev, j->x, 12);
            crossOr(j->z2, j->y, j->z1, prev, j->x);
            ikJointUpdateUp(j);
            ikJointUpdateRotValues(j, 1);
            (void)ikJointBuildLimitShapes(j, 1);
            ikPanelShowJoint();
            break;
        }
        // Tips up by the movement and squares it to z2 again. Only the Z rotation's outline is
        // freed here.
        case 5: {
            mxAddVec3f(t, j->up);
            float w[3];
            mxXProdVec3f(j->up, j->z2, w);
            cross(j->z2, w, j->up);
            ikJointUpdateRotValues(j, 1);
            memFreeAndClear(&j->dofs[kIkDofRotZ].limitShape);
            break;
        }
        case 6:
            turnX(j, rot, flags);
            break;
        case 7:
            turnWholeFrame(j, rot);
            break;
        default:
            if (m >= 8 && m <= 25) editField(j, m, amount);
            break;
    }
    (void)ikJointBuildLimitShapes(j, 0);
    if (get(kStateInfogroups7) & kPanelJoint) svFlush(1);
    viewsRedrawObject(j);
    return 0;
}

void ikEditDragEnd(Joint* j, NavContext*) {
    // Must be read before the mode is cleared. Modes 1 to 7 changed the frame that the joint's
    // track follows; limit and stiffness edits leave the track alone.
    if (j->editMode >= 1 && j->editMode <= 7) (void)animJointTrackUpdate(j);
    j->editMode = 0;
    viewsRedrawCurrent();
}

// ---- the joint-edit tool -----------------------------------------------------------

int32_t ikEditToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    void* cur = selGetCurrobj();
    if (!cur) return 0;
    View* view = viewActive() ? viewActive() : viewMain();
    int32_t mode = view ? ikPickHandle(view, x, y, flags) : 0;
    const bool picked = mode != 0;
    // Asked for again because ikPickHandle may have made another joint of the tree current.
    Joint* j = ikAsJoint(selGetCurrobj());
    const uint16_t nav = get(kStateNavMode);
    // With no handle hit, the navigation mode decides what a drag does: 0x40 moves the joint, with
    // its frame rebuilt if Shift or Ctrl is held, 0x200 turns the whole frame and 0x400 turns x.
    // Other bits give mode 0, which starts no joint drag.
    if (!picked && nav >= 64) {
        if (nav & 0x40)
            mode = (flags & (kShift | kCtrl)) ? 2 : 1;
        else if (nav & 0x200)
            mode = 7;
        else if (nav & 0x400)
            mode = 6;
        if (j) j->editMode = mode;
    }
    if (picked && j) {
        if (mode == 1 && (flags & kShift)) j->editMode = mode = 2;
        if (mode == 3 || mode == 4) {
            void* side = mode == 3 ? j->object1 : j->object2;
            // ikDisconnectObject reads editMode: a filled side is split off, an empty one leads to
            // the connect tool. The mode is deliberately left standing on this path, because the
            // connect tool needs it to know the side.
            if ((get(kStateJointTools) & kIkCmdDisconnect) || (flags & kCtrl) || !side) {
                (void)ikDisconnectObject(1);
                store(kStateIkOptions, static_cast<uint16_t>(get(kStateIkOptions) & ~kIkOptToggle10));
                return 1;
            }
        }
        if (mode == 5 || mode == 6 || mode == 7) {
            j->editMode = 0;
            return 1;
        }
    }
    if (mode && j) {
        JointDrag d{};
        d.nav.view = view;
        d.joint = j;
        ikEditDragBegin(j, &d.nav, flags);
        (void)mouseTrackDrag(x, y, flags, ikEditDragStep, &d, 0);
        ikEditDragEnd(j, &d.nav);
        infoShowTransform();
        return 1;
    }
    // Reached when no joint drag applies. Below 8 with navigation mode 0 the eye is moved;
    // otherwise the whole tree is dragged by its root.
    if (get(kStateObjectModes) < 64) {
        if (get(kStateObjectModes) < 8 && nav < 1) {
            (void)eyeNavigate(x, y, flags);
            return 1;
        }
        void* root = rootOf(cur);
        setCurrent(root, kCurrentKeepTime);
        NavContext ctx{};
        ctx.view = view;
        navBeginDirect(root, &ctx);
        (void)mouseTrackDrag(x, y, flags, navDragStep, &ctx, 0);
        navFinishRedraw(root, &ctx);
        infoShowTransform();
        // Making the root current can hand over to the object tool, as ikEditToolEvent does for
        // anything but a joint or nail. The tool is therefore activated again, and the former
        // selection is set last because activation picks a joint of its own.
        activateEditTool();
        setCurrent(cur, kCurrentKeepTime);
    }
    return 1;
}

int32_t ikEditToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == kToolActivate) {
        void* cur = selGetCurrobj();
        if (!cur) return 0;
        // A joint with an unconnected side is preferred, as it is the likeliest to need work; any
        // joint will do after that, and without one the activation is refused.
        Joint* j = ikFindJointInTree(cur, ikJointHasFreeSide);
        if (!j) j = ikFindJointInTree(cur, nullptr);
        if (!j) return 0;
        cursorSetNamed(4);
        ikDropPoseUndo();
        if (animGetActiveTime() != 0) (void)animSetActiveTime(0, 0);
        const uint16_t cmds = get(kStateJointTools);
        // A disconnect command already given is kept; otherwise the tool enters plain joint
        // editing.
        if (!(cmds & (kIkCmdEditJoints | kIkCmdDisconnect)))
            store(kStateJointTools, cmds | kIkCmdEditJoints);
        // This bit lets ikJointDraw show joints even when the option to draw them is off, so it is
        // set before the joint becomes current.
        store(kStateIkOptions, get(kStateIkOptions) | kIkOptEditTool);
        setCurrent(j, kCurrentKeepTime);
        stateSet(kStateNavMode, 64);
        return 1;
    }
    if (message == kToolCurrentChanged) {
        const uint16_t c = nodeGetClassId(selGetCurrobj());
        if (c == kClassJoint || c == kClassNail)
            infoRefreshObject(1);
        else
            stateSet(kStateTool, kToolObject);
        return 1;
    }
    if (message == kToolDeactivate) {
        Joint* j = currentJoint();
        // A mode of 3 or 4 still standing means the connect tool is taking over, and the joint
        // must then stay current for it.
        if (j && nodeGetClassId(j) == kClassJoint && j->editMode == 0) {
            // Has to run while kIkOptEditTool is still set: with joint drawing off, ikJointDraw
            // returns at once without that bit and would never reach its wire-only redraw in pen
            // 0.
            reselect(rootOf(j), kCurrentKeepTime, kIkOptReselectJoints);
            if (get(kStateNavMode) >= 64) {
                if (mbFindGroup(j))
                    stateSet(kStateNavMode, 1);
                else
                    stateSet(kStateObjectModes, 8);
            }
        }
        store(kStateJointTools, static_cast<uint16_t>(get(kStateJointTools) & ~0x600));
        store(kStateIkOptions, static_cast<uint16_t>(get(kStateIkOptions) & ~kIkOptEditTool));
        cursorSetNamed(0);
    }
    return 1;
}

// ---- disconnection and the joint-connect tool ------------------------------------

int32_t ikDisconnectObject(int32_t doIt) {
    Joint* j = ikAsJoint(selGetCurrobj());
    if (!j || nodeGetClassId(j) != kClassJoint) return 0;
    if (!doIt) return 1;
    // A side qualifies only if it is both the one being edited and filled. With neither, the
    // connect tool is started and editMode keeps the side for the next click.
    const bool first = j->editMode == 3 && j->object1;
    const bool second = j->editMode == 4 && j->object2;
    if (!first && !second) {
        (void)mtoolActivate(&gConnectTool);
        return 1;
    }
    void* gone = first ? j->object1 : j->object2;
    void* kept = first ? j->object2 : j->object1;
    // Pushed while the side still holds its object, since the store step copies it from there;
    // after the split there would be nothing left to save.
    ikPushJointEditUndo(j, gone);
    (void)ikSplitOffComponent(j, gone);
    if (JointLink* l = ikFindLink(gone, j)) (void)nodeDeleteTree(l);
    j->editMode = 0;
    (void)ikEnsureNail(j, kept, nullptr, 1);
    return 1;
}

int32_t ikConnectToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    Joint* j = ikAsJoint(selGetCurrobj());
    if (!j || nodeGetClassId(j) != kClassJoint) return 0;
    View* view = viewMain();
    if (!view) return 0;
    const int32_t pt[2] = {x, y};
    void* group = mbFindGroup(j);
    void* hit = nullptr;
    if (group) {
        // A joint inside a metaball group can be joined only to something picked in that same
        // group.
        hit = viewPickInMetaballGroup(view, pt);
    } else {
        hit = viewPickTopObject(view, pt, nullptr, nullptr);
        if (hit && mbFindGroup(hit)) {
            // An object in a metaball group is accepted only by a joint with both sides free, and
            // is then replaced by the group's own kClassGroup child.
            if (j->object1 || j->object2) return 0;
            hit = nodeFindChild(mbFindGroup(hit), kClassGroup);
        }
    }
    // A click that hits nothing is tried against the joint's own tree.
    if (!hit) hit = rootOf(j);
    float at[3];
    void* p = ikPickChainObject(hit, view, x, y, flags, at);
    // Nothing usable was hit. The click counts as handled and editMode is untouched, so the next
    // click can try again.
    if (!p || !nodeGetAspectValue(p, kAspectPickTarget)) return 1;
    // Connecting into the chain the joint already reaches would close a loop.
    Joint* nail = ikFindNail(nullptr, p);
    // The null test matters: without it, two chains that have no nail would compare equal and be
    // taken for the same one.
    if (nail && (nail == ikFindNail(j, j->object1) || nail == ikFindNail(j, j->object2))) return 1;
    if (j->editMode == 3)
        j->object1 = p;
    else if (j->editMode == 4)
        j->object2 = p;
    else
        return 0;
    // Joint-edit records are dropped before the new link is made, so an undo can't bring back a
    // state saved under the former connection.
    ikDropJointEditUndo();
    j->editMode = 0;
    (void)ikLinkJoint(j);
    activateEditTool();
    // Set after the tool change, because leaving the connect tool selects the root and entering
    // the edit tool may choose another joint.
    setCurrent(j, kCurrentKeepTime);
    return 1;
}

int32_t ikConnectToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == kToolActivate) {
        store(kStateIkOptions, get(kStateIkOptions) | kIkOptEditTool);
        cursorSetNamed(3);
    } else if (message == kToolDeactivate) {
        // As in the edit tool, the root is selected again before the edit bit goes, so the joints
        // still get their wire redraw.
        if (Joint* j = ikAsJoint(selGetCurrobj()); j && nodeGetClassId(j) == kClassJoint)
            reselect(rootOf(j), 0, kIkOptReselectJoints);
        store(kStateIkOptions, static_cast<uint16_t>(get(kStateIkOptions) & ~kIkOptEditTool));
        cursorSetNamed(0);
    } else if (message == kToolCurrentChanged) {
        // Stricter than the edit tool: a nail has no side to connect here, so it too hands over to
        // the object tool.
        if (nodeGetClassId(selGetCurrobj()) != kClassJoint) stateSet(kStateTool, kToolObject);
    }
    return 1;
}

// editMode must already be set. Pass the object being detached for a disconnection and null for
// any other edit.
void ikPushJointEditUndo(Joint* j, void* object) {
    (void)undoPush(j, jointEditUndoHandler, object, sizeof(JointEditUndo));
}

void ikDropJointEditUndo() {
    undoDropHandler(jointEditUndoHandler);
}
