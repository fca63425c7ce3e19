// The IK chain and its solver. A drag places an effector on the member
// under the cursor; the chain from the nail to the effector is collected
// through the links; each mouse step becomes small changes of the chain's
// degrees of freedom (one step, no iteration), which are then carried
// outward from the nail through the links so that every member follows
// its joints. Nothing is allocated during a step. A plain chain (each
// member moved by the default slot and holding only its two links) is
// carried along the chain's own list instead of through the links; the
// two ways give the same values but for the last bits (the plain chain
// moves its members and composes its moves in float).
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/base/err.h"
#include "core/base/list.h"
#include "core/base/matrix.h"
#include "core/base/nodegeom.h"
#include "core/base/object.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/base/xformcarry.h"
#include "core/scene/xformtree.h"
#include "core/sim/skeleton.h"
#include "core/sim/skelpose.h"

namespace {
const float* originOf(void* obj) {
    return static_cast<const float*>(nodeGetAspect(obj, kAspectAxes));
}

float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The axis of a degree of freedom: rotations turn about x, y and z2;
// translations run along the node's x and y axes and along z2.
const float* dofAxis(Joint* k, int32_t i) {
    switch (i) {
        case kIkDofRotX:
            return k->x;
        case kIkDofRotY:
            return k->y;
        case kIkDofTransX:
            return k->head.axes + 3;
        case kIkDofTransY:
            return k->head.axes + 6;
        default:
            return k->z2;
    }
}

bool limitsOn(const IkDof& d) {
    return (d.flags & kIkLimitsOn) != 0;
}

void commit(IkDof* d) {
    d->value += d->delta;
    d->delta = 0;
}

[[gnu::always_inline]] inline float solveRot(Joint* k, int32_t i, const float* rk, const float* m,
                                             const float* tau, float sign) {
    const float* a = dofAxis(k, i);
    float ra[3];
    mxXProdVec3f(rk, a, ra);
    return (dot(ra, m) + dot(a, tau)) * k->dofs[i].gain * sign;
}

float solveTrans(Joint* k, int32_t i, const float* m, float sign) {
    return dot(dofAxis(k, i), m) * k->dofs[i].gain * sign;
}

float clampDelta(IkDof* d, float delta) {
    if (limitsOn(*d) && d->value + delta > d->high) return d->high - d->value;
    if (float(d->value + delta) < d->low) return d->low - d->value;
    return delta;
}

// The deltas of one joint's degrees of freedom for the move m at the
// effector's point p, with the torque tau, inside the limits.
[[gnu::always_inline]] inline void solveJoint(Joint* k, const float* p, const float* m,
                                             const float* tau) {
    float rk[3];
    mxSubVecInto3f(p, k->center1, rk);
    const float s = (k->dof & kIkReversed) ? -1.0f : 1.0f;
    // The degrees of freedom the joint has, in record order: bits 0-2 are
    // the turns 0-2, bits 4-6 the slides 3-5.
    for (uint32_t bits = k->dof & kIkDofMask; bits; bits &= bits - 1) {
        const int32_t b = std::countr_zero(bits);
        const int32_t i = b < 4 ? b : b - 1;
        IkDof* d = &k->dofs[i];
        d->delta = clampDelta(d, i < 3 ? solveRot(k, i, rk, m, tau, s) : solveTrans(k, i, m, s));
    }
}

// The records of one propagation step: the step of one degree of freedom
// and the side's record it joins are read only for S, its inverse and the
// kind (the joint's own points with a rotation mask, and the side's record
// joining the record handed on); only the record handed on to the side's
// objects carries Sref, which a point-edit record reads. None of them is
// inverted, so none carries the reference axes.

// The cosine and sine of an angle. A step's angle is small: below 1/8 the
// series up to the tenth power agree with the library's within two units
// in the last place of a double.
void cosSin(double a, double* c, double* s) {
    if (std::fabs(a) >= 0.125) {
        *c = std::cos(a);
        *s = std::sin(a);
        return;
    }
    const double a2 = a * a;
    *c = 1 - a2 / 2 * (1 - a2 / 12 * (1 - a2 / 30 * (1 - a2 / 56 * (1 - a2 / 90))));
    *s = a * (1 - a2 / 6 * (1 - a2 / 20 * (1 - a2 / 42 * (1 - a2 / 72 * (1 - a2 / 110)))));
}

// The rotation step of a committed delta (its inverse left out when
// nothing reads it); the joint's own parts on that side follow. False for
// a zero angle, which makes no step.
bool rotationStep(Joint* j, int32_t i, float angle, uint32_t mask, TransformRecord* step,
                  bool inverse) {
    if (angle == 0) return false;
    float axis[3];
    std::memcpy(axis, dofAxis(j, i), sizeof axis);
    // The rotation's matrices as xformRotate makes them on a fresh record;
    // S, its inverse and the kind are all a side reads.
    double c, s;
    cosSin(angle, &c, &s);
    mxMakeRotMxCosSin3f(j->centre, axis, c, s, &step->s, inverse ? &step->sInv : nullptr);
    if (!inverse) step->sInv = kMxIdentity;  // defined, though nothing reads it
    step->kind = kXformRotate;
    ikJointXformPoints(j, step, mask);
    return true;
}

// One rotation of the joint's side by a committed delta, joining the
// side's record.
void addRotation(Joint* j, int32_t i, float angle, uint32_t mask, TransformRecord* side,
                 bool inverse) {
    TransformRecord step;
    if (rotationStep(j, i, angle, mask, &step, inverse)) xformComposeCarrying(side, &step, 0);
}

void addTranslation(Joint* j, const float* by, uint32_t mask, TransformRecord* side) {
    TransformRecord step;
    xformInit(&step);
    xformTranslate(&step, by, nullptr);
    if (!(step.kind & kXformMoves)) return;
    ikJointXformPoints(j, &step, mask);
    xformComposeCarrying(side, &step, 0);
}

float takeDelta(Joint* j, int32_t i) {
    if (!(j->dof & ikDofBit(i))) return 0;
    const float d = j->dofs[i].delta;
    commit(&j->dofs[i]);
    return d;
}

void rotDeltasForward(Joint* j, TransformRecord* side, bool inverse) {
    static const uint32_t kMask[3] = {0x1, 0x2, 0x4};
    for (int32_t i = kIkDofRotX; i <= kIkDofRotZ; ++i) {
        if (!(j->dof & ikDofBit(i)) || j->dofs[i].delta == 0) continue;
        const float d = takeDelta(j, i);
        addRotation(j, i, d, kMask[i], side, inverse);
    }
}

void transDeltasForward(Joint* j, TransformRecord* side) {
    if (j->dof & (kIkTransX | kIkTransY)) {
        const float dx = takeDelta(j, kIkDofTransX), dy = takeDelta(j, kIkDofTransY);
        float by[3];
        for (int k = 0; k < 3; ++k) by[k] = dx * j->head.axes[3 + k] + dy * j->head.axes[6 + k];
        addTranslation(j, by, 0x30, side);
    }
    if (j->dof & kIkTransZ) {
        const float dz = takeDelta(j, kIkDofTransZ);
        float by[3] = {dz * j->z2[0], dz * j->z2[1], dz * j->z2[2]};
        addTranslation(j, by, 0x40, side);
    }
}

void transDeltasBackward(Joint* j, TransformRecord* side) {
    if (j->dof & (kIkTransX | kIkTransY)) {
        const float dx = takeDelta(j, kIkDofTransX), dy = takeDelta(j, kIkDofTransY);
        float yz[3];
        mxXProdVec3f(j->y, j->z1, yz);
        float by[3];
        for (int k = 0; k < 3; ++k) by[k] = -dx * yz[k] - dy * j->y[k];
        addTranslation(j, by, 0x3000, side);
    }
    if (j->dof & kIkTransZ) {
        const float dz = takeDelta(j, kIkDofTransZ);
        float by[3] = {-dz * j->z2[0], -dz * j->z2[1], -dz * j->z2[2]};
        addTranslation(j, by, 0x4000, side);
    }
}

void rotDeltasBackward(Joint* j, TransformRecord* side, bool inverse) {
    static const uint32_t kMask[3] = {0x100, 0x200, 0x400};
    for (int32_t i = kIkDofRotZ; i >= kIkDofRotX; --i) {
        if (!(j->dof & ikDofBit(i)) || j->dofs[i].delta == 0) continue;
        const float d = takeDelta(j, i);
        addRotation(j, i, -d, kMask[i], side, inverse);
    }
}

// A side's record before its steps: composing into it reads only the kind,
// S and its inverse (no reference part is carried).
void sideInit(TransformRecord* side) {
    side->kind = 0;
    side->s = side->sInv = kMxIdentity;
}

// Hands the record, or the record followed by the side's own motion, to
// the object's tree while the object's link is marked busy.
void moveSide(void* object, JointLink* l, TransformRecord* in, TransformRecord* side) {
    TransformRecord composed;
    TransformRecord* use = in;
    if (side->kind & kXformMoves) {
        composed = *in;
        xformComposeCarrying(&composed, side, kXformCarryRef);
        composed.kind |= in->kind & (kIkXformPropagate | kIkXformKeyed | kIkXformNailDrag);
        use = &composed;
    }
    l->linkFlags |= kIkLinkBusy;
    (void)nodeApplyXformTree(object, use, 3);
    l->linkFlags &= ~kIkLinkBusy;
}

// ---- the plain chain -------------------------------------------------------

bool gChainWalk = true;

// The sub-object walk of nodeFirstSubobject and nodeNextSubobject, inline:
// the first child from the class's slot, then along the child list while
// below the attributes.
bool isSubobject(const void* n) {
    return objClass(n)->classId < kClassAttrBoundary;
}
void* firstSub(void* node) {
    void* c = objClass(node)->firstChild(node);
    return c && isSubobject(c) ? c : nullptr;
}
void* nextSub(void* node) {
    ListNode* n = static_cast<ListNode*>(node)->succ;
    return n && n->succ && isSubobject(n) ? n : nullptr;
}

// Whether a transform handed to the node's tree changes nothing in it (a
// material with its script, say).
bool unmovedTree(void* node) {
    if (nodeClass(node)->applyXform != nodeApplyXformNone) return false;
    for (void* c = firstSub(node); c; c = nextSub(c))
        if (!unmovedTree(c)) return false;
    return true;
}

// The member's other link when the member is plain: moved by the default
// slot, its sub-objects exactly two idle links without children, one to
// `ahead`, besides trees a transform leaves as they are. Null otherwise.
JointLink* plainOtherLink(void* member, void* ahead) {
    if (!member || nodeClass(member)->applyXform != nodeApplyXformDefault) return nullptr;
    JointLink* toAhead = nullptr;
    JointLink* other = nullptr;
    for (void* c = firstSub(member); c; c = nextSub(c)) {
        if (objClass(c)->classId != kClassJointLink) {
            if (!unmovedTree(c)) return nullptr;
            continue;
        }
        JointLink* l = static_cast<JointLink*>(c);
        if ((l->linkFlags & kIkLinkBusy) || !l->joint || firstSub(l)) return nullptr;
        JointLink** slot = l->joint == ahead ? &toAhead : &other;
        if (*slot) return nullptr;
        *slot = l;
    }
    return toAhead ? other : nullptr;
}

// The nail of the effector's chain when the chain is plain and holds at
// least one joint: walked back from the effector's member through the
// chain links the build left, each joint's chain link naming the node
// ahead of it (so the walk ends). On such a chain the depth-first search
// for the nail takes the same path. Null when any check fails.
Joint* plainChainNail(Joint* e) {
    void* member = e->object1;
    Joint* ahead = e;
    for (;;) {
        JointLink* l = plainOtherLink(member, ahead);
        if (!l) return nullptr;
        Joint* j = l->joint;
        if (j->chainLink != ahead) return nullptr;
        const uint16_t id = objClass(j)->classId;
        if (id == kClassNail) {
            const bool plain = ahead != e && j->object1 == member && !j->object2 && !l->other &&
                               !(j->dof & kIkDofMask);
            return plain ? j : nullptr;
        }
        if (id != kClassJoint || j->object1 == j->object2) return nullptr;
        void* next = j->object1 == member   ? j->object2
                     : j->object2 == member ? j->object1
                                            : nullptr;
        if (!next || l->other != next) return nullptr;
        member = next;
        ahead = j;
    }
}

// The last chain found plain: its effector, its nail, the count of list
// changes when it was checked, and the axes and transform of each member
// beyond a joint, in chain order. The check reads only the links of the
// chain's members, their children and the joints' fields the links name,
// none of which changes between steps of one drag without a list change
// (placing an effector, building or clearing a chain and relinking all
// attach or delete nodes), so it is made once while the lists stay as they
// were; a member's aspects answer the same while it lives.
struct MemberFrame {
    float* axes;
    Mx34* xform;
};
struct PlainCache {
    Joint* effector = nullptr;
    Joint* nail = nullptr;
    uint64_t lists = 0;
    std::vector<MemberFrame> frames;
};
PlainCache gPlain;

// The member beyond the joint, coming from the member in.
void* beyond(const Joint* j, const void* in) {
    return j->object1 == in ? j->object2 : j->object1;
}

Joint* cachedPlainNail(Joint* e) {
    const uint64_t lists = listChangeCount();
    if (gPlain.effector == e && gPlain.lists == lists) return gPlain.nail;
    Joint* n = plainChainNail(e);
    gPlain.effector = e;
    gPlain.nail = n;
    gPlain.frames.clear();
    if (n) {
        void* in = n->object1;
        for (Joint* j = static_cast<Joint*>(n->chainLink); j != e; j = static_cast<Joint*>(j->chainLink)) {
            void* out = beyond(j, in);
            gPlain.frames.push_back({static_cast<float*>(nodeGetAspect(out, kAspectAxes)),
                                     static_cast<Mx34*>(nodeGetAspect(out, kAspectXform))});
            in = out;
        }
    }
    gPlain.lists = lists;
    return n;
}

// S and the kind of a side's motion composed onto the record, as
// xformComposeCarrying composes them; nothing on a plain chain reads the
// rest.
void composeMotion(TransformRecord* r, const TransformRecord* t) {
    const uint16_t k = t->kind & kXformMoves;
    if (k == 0) return;
    if (k == kXformTranslate) {
        const float v[3] = {t->s.m[3], t->s.m[7], t->s.m[11]};
        mxAddMxTranslation3f(&r->s, v);
    } else if (r->kind & kXformMoves) {
        mxComposeInPlaceFloat3f(&r->s, &t->s);
    } else {
        r->s = t->s;
    }
    r->kind |= t->kind & (kXformGeneral | kXformMoves);
}

// The one turning degree of freedom with a delta of a joint that has no
// sliding one, or -1.
int32_t loneTurn(const Joint* j) {
    if (j->dof & (kIkTransX | kIkTransY | kIkTransZ)) return -1;
    int32_t lone = -1;
    for (int32_t i = kIkDofRotX; i <= kIkDofRotZ; ++i) {
        if (!(j->dof & ikDofBit(i)) || j->dofs[i].delta == 0) continue;
        if (lone >= 0) return -1;
        lone = i;
    }
    return lone;
}

// The propagation from the nail of a plain chain: each joint moved by the
// record reaching it, its deltas taken toward the effector, and the member
// beyond it moved by the record followed by that motion, as the walk
// through the links hands them on. The nail's member stays.
void carryChain(Joint* n, Joint* e) {
    TransformRecord r;
    xformInit(&r);
    void* in = n->object1;
    size_t at = 0;
    for (Joint* j = static_cast<Joint*>(n->chainLink); j && j != e;
         j = static_cast<Joint*>(j->chainLink), ++at) {
        const bool forward = j->object1 == in;
        void* out = forward ? j->object2 : j->object1;
        const MemberFrame f = at < gPlain.frames.size()
                                  ? gPlain.frames[at]
                                  : MemberFrame{static_cast<float*>(nodeGetAspect(out, kAspectAxes)),
                                                static_cast<Mx34*>(nodeGetAspect(out, kAspectXform))};
        float* axes = f.axes;
        Mx34* xform = f.xform;
        const int32_t lone = loneTurn(j);
        const float d = lone >= 0 ? takeDelta(j, lone) : 0;
        if (d != 0) {
            // The side would hold a copy of the one step: it is composed
            // straight on.
            ikJointTurnOnChain(j, lone, forward ? d : -d, forward ? 0x1u << lone : 0x100u << lone, &r,
                               axes, xform);
        } else {
            if (r.kind & kXformMoves) ikJointXformPoints(j, &r, kIkSideAll);
            TransformRecord side;
            sideInit(&side);
            if (forward) {
                rotDeltasForward(j, &side, false);
                transDeltasForward(j, &side);
            } else {
                transDeltasBackward(j, &side);
                rotDeltasBackward(j, &side, false);
            }
            composeMotion(&r, &side);
            ikMoveFrame(axes, xform, &r);
        }
        in = out;
    }
    ikJointXformPoints(e, &r, kIkSideAll);
}

// The chain search: depth first in link order, ending at the first nail.
IkPoseRecord* buildFrom(Joint* node, void* object) {
    if (nodeGetClassId(node) == kClassNail) return ikPoseRecordCreate(node);
    if (!object) return nullptr;
    for (JointLink* l = ikFirstLink(object); l; l = ikNextLink(l)) {
        if (!l->joint || l->joint == node || (l->linkFlags & kIkLinkVisited)) continue;
        l->linkFlags |= kIkLinkVisited;
        IkPoseRecord* r = buildFrom(l->joint, l->other);
        if (!r) continue;
        Joint* j = l->joint;
        if (IkJointSnapshot* s = ikSnapshotCreate(node)) listAddHead(&r->snapshots, &s->poseLink);
        ikJointSetGains(j, node);
        j->chainLink = node;
        if (j->object1 == object) j->dof |= kIkReversed;
        return r;
    }
    return nullptr;
}

void clearVisited(void* object) {
    for (JointLink* l = ikFirstLink(object); l; l = ikNextLink(l)) {
        if (!(l->linkFlags & kIkLinkVisited)) continue;
        l->linkFlags &= ~kIkLinkVisited;
        if (l->other) clearVisited(l->other);
    }
}
}  // namespace

void ikSetChainWalk(int32_t on) {
    gChainWalk = on != 0;
}

float ikDofClampDelta(IkDof* d, float delta) {
    return clampDelta(d, delta);
}

float ikSolveRotDof(Joint* k, int32_t i, const float* rk, const float* m, const float* tau,
                    float sign) {
    return solveRot(k, i, rk, m, tau, sign);
}

float ikSolveTransDof(Joint* k, int32_t i, const float* m, float sign) {
    return solveTrans(k, i, m, sign);
}

void ikJointSetGains(Joint* j, Joint* node) {
    float d = 1;
    if (svGet(kStateIkOptions) & kIkOptGainsByDistance) {
        float v[3];
        mxSubVecInto3f(j->head.axes, node->head.axes, v);
        d = mxMagnitude3f(v);
    }
    for (IkDof& dof : j->dofs) dof.gain = 1 / ((dof.stiffness + 1) * d);
}

IkPoseRecord* ikBuildChain(Joint* node, void* object) {
    IkPoseRecord* r = buildFrom(node, object);
    if (object) clearVisited(object);
    return r;
}

int32_t ikEffectorApplyXform(void* effector, TransformRecord* r) {
    Joint* e = static_cast<Joint*>(effector);
    if (e->dof & kIkBusy) {
        ikJointXformPoints(e, r, kIkSideAll);
        return 0;
    }
    Joint* plain = gChainWalk ? cachedPlainNail(e) : nullptr;
    Joint* n = plain ? plain : ikFindNail(e, e->object1);
    if (!n) {
        if (e->object1) (void)nodeApplyXform(e->object1, r);
        ikJointXformPoints(e, r, kIkSideAll);
        return 0;
    }
    const float* p = e->head.axes;
    float m[3];
    mxTransformPoint3f(p, m, &r->s);
    mxSubVec3f(p, m);
    float rr[3];
    mxSubVecInto3f(p, n->head.axes, rr);
    const float d2 = dot(rr, rr);
    if (d2 >= 0.0001f) {
        mxDivScalar3f(d2, m);
        float tau[3] = {0, 0, 0};
        if ((svGet(kStateIkOptions) & kIkOptUseTorques) && e->object1) {
            float arm[3];
            mxSubVecInto3f(p, originOf(e->object1), arm);
            mxXProdVec3f(m, arm, tau);
        }
        std::memcpy(e->z1, m, sizeof m);
        std::memcpy(e->z2, tau, sizeof tau);
        if (plain) {
            // Every node from the nail to the effector is a joint.
            for (Joint* k = ikAsJoint(n->chainLink); k; k = static_cast<Joint*>(k->chainLink)) {
                solveJoint(k, p, m, tau);
                if (k == e) break;
            }
        } else {
            for (Joint* k = ikAsJoint(n->chainLink); k; k = ikAsJoint(k->chainLink)) solveJoint(k, p, m, tau);
        }
    }
    e->dof |= kIkBusy;
    if (plain) {
        carryChain(n, e);
        e->dof &= uint16_t(~kIkBusy);
        return 0;
    }
    TransformRecord prop;
    if (n->object1 == e->object1) {
        prop = *r;
    } else {
        xformInit(&prop);
    }
    prop.kind |= kIkXformPropagate;
    (void)nodeApplyXform(n, &prop);
    e->dof &= uint16_t(~kIkBusy);
    return 0;
}

int32_t ikJointApplyXform(void* joint, TransformRecord* r) {
    Joint* j = static_cast<Joint*>(joint);
    if (r->kind & kXformMoves) ikJointXformPoints(j, r, kIkSideAll);
    if (!(r->kind & kIkXformPropagate)) return 0;
    if (j->object2) {
        JointLink* l = ikFindLink(j->object2, j);
        if (l && !(l->linkFlags & kIkLinkBusy)) {
            TransformRecord side;
            sideInit(&side);
            rotDeltasForward(j, &side, true);
            transDeltasForward(j, &side);
            moveSide(j->object2, l, r, &side);
        }
    }
    if (!j->object1) return 1;
    JointLink* l = ikFindLink(j->object1, j);
    if (l && !(l->linkFlags & kIkLinkBusy)) {
        TransformRecord side;
        sideInit(&side);
        transDeltasBackward(j, &side);
        rotDeltasBackward(j, &side, true);
        moveSide(j->object1, l, r, &side);
    }
    return 1;
}

int32_t ikLinkApplyXform(void* link, TransformRecord* r) {
    JointLink* l = static_cast<JointLink*>(link);
    if (!(r->kind & kIkXformPropagate) || (l->linkFlags & kIkLinkBusy) || !l->joint) return 0;
    l->linkFlags |= kIkLinkBusy;
    (void)nodeApplyXform(l->joint, r);
    l->linkFlags &= ~kIkLinkBusy;
    return 0;
}

Joint* ikPlaceEffector(void* root, void* object, const float* point) {
    Joint* e = static_cast<Joint*>(nodeFindChild(root, kClassEffector));
    if (e) {
        ikClearChain(e);
        if (JointLink* l = e->object1 ? ikFindLink(e->object1, e) : nullptr)
            (void)nodeDeleteTree(l);
    } else {
        void* n = nullptr;
        if (ikEffectorCreate(&n) < 0) return nullptr;
        e = static_cast<Joint*>(n);
    }
    ikPlaceAt(e, object, point);
    if (nodeAttachChild(root, e) < 0) {
        (void)nodeDeleteTree(e);
        return nullptr;
    }
    return e;
}

void* ikRemoveEffector(void* node) {
    Joint* e = node ? static_cast<Joint*>(nodeFindChild(node, kClassEffector)) : nullptr;
    if (!e) return nullptr;
    Joint* n = ikFindNail(e, e->object1);
    void* answer = n ? static_cast<void*>(n) : e->object1;
    (void)nodeDeleteTree(e);
    return answer;
}
