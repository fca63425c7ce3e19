// The joint-creation tool: a click on another object glues it to the
// current one's hierarchy with a joint from the edited joint, and the
// clicked object's chain keeps or gets its nail.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/anim/anim.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/poly/polyh.h"
#include "core/sim/skelcreate.h"

#include "core/sim/ikpanel.h"
#include "core/sim/skelhier.h"
#include "core/sim/skelpick.h"
#include "core/sim/skelpose.h"
#include "core/special/metaball.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
// A click with this flag puts the joint on an object's origin, as the kIkOptJointToAxes option
// does without it.
constexpr uint32_t kCtrl = 8;

// The aspect holds the origin first, then the X, Y and Z axes at 3, 6 and 9, so the pointer serves
// as a point and as the base of an axis.
const float* originOf(void* o) {
    return static_cast<const float*>(nodeGetAspect(o, kAspectAxes));
}

// The world vertices of a polyhedron, one at a time.
template <class F>
void forWorldVertices(void* obj, F fn) {
    // A group yields no vertices, so jointCentre must cope with either object giving none.
    if (nodeGetClassId(obj) != kClassPolyhedron) return;
    Polyhedron* p = static_cast<Polyhedron*>(obj);
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float w[3];
        mxTransformPoint3f(p->vertices + 3 * i, w, &p->head.xform);
        fn(w);
    }
}

// The joint's centre: the centroid of A's vertices that overlap B along the
// line of the two origins, else of A's vertices nearest to B.
void jointCentre(void* a, void* b, float* c) {
    const float* oa = originOf(a);
    const float* ob = originOf(b);
    float dir[3];
    mxSubVecInto3f(oa, ob, dir);
    (void)mxNormalize3f(dir);
    float top = -1e30f;
    forWorldVertices(b, [&](const float* v) { top = std::fmax(top, mxDProdVec3f(dir, v)); });
    // The direction runs from B to A, so top is how far B reaches toward A. When B has no vertices
    // the limit stays hugely negative, and A's vertices nearest to B are taken.
    const float limit = top + 0.01f;
    double sum[3] = {0, 0, 0};
    int32_t count = 0;
    float m = 100000;
    auto restart = [&](const float* p, float q) {
        for (int k = 0; k < 3; ++k) sum[k] = p[k];
        count = 1;
        m = q;
    };
    auto add = [&](const float* p) {
        for (int k = 0; k < 3; ++k) sum[k] += p[k];
        ++count;
    };
    // While m is above the limit, the sum holds the nearest vertices, within 0.01 of m. The first
    // overlapping vertex discards them, and from then on just overlapping ones count. With limit
    // 1.01 and distances 3, 2, 2.005, 0.8, 0.9, the centre is the mean of the last two.
    forWorldVertices(a, [&](const float* p) {
        const float q = mxDProdVec3f(dir, p);
        if (q < limit) {
            if (m <= limit)
                add(p);
            else
                restart(p, q);
        } else if (m > limit) {
            if (q < m - 0.01f)
                restart(p, q);
            else if (q < m + 0.01f)
                add(p);
        }
    });
    if (count > 0) {
        for (int k = 0; k < 3; ++k) c[k] = float(sum[k] / count);
        return;
    }
    const float* az = oa + 9;
    const float* bz = ob + 9;
    // Nearly parallel Z axes have no usable crossing; returning here also keeps the divisor below
    // away from zero.
    if (std::fabs(mxDProdVec3f(az, bz)) > 0.99f) {
        mxMidpoint3f(oa, ob, c);
        return;
    }
    float n[3], d[3], w[3];
    mxXProdVec3f(az, bz, n);
    mxSubVecInto3f(oa, ob, d);
    mxXProdVec3f(bz, d, w);
    // The point sought is oa + t * az on B's Z line, which gives t * n = w. Dividing by the
    // largest component of n is the most stable. If the lines miss each other, the point still
    // lies on A's line. For A at the origin along z and B at (1, 0, 2) along x, n is (0, 1, 0), w
    // is (0, 2, 0), t is 2 and the centre (0, 0, 2).
    int k = 2;
    if (std::fabs(n[1]) > std::fabs(n[k])) k = 1;
    if (std::fabs(n[0]) > std::fabs(n[k])) k = 0;
    const float t = w[k] / n[k];
    for (int i = 0; i < 3; ++i) c[i] = oa[i] + t * az[i];
}

int32_t createMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    ikCreateJointAt(viewMain(), x, y, flags);
    return 1;
}

int32_t createEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == 1) {
        ikDropPoseUndo();
        cursorSetNamed(3);
    } else if (message == 2) {
        (void)svSet(kStateJointTools, uint16_t(svGet(kStateJointTools) & ~0x7F));
        stateSet(kStateInfogroups7, uint16_t(svGet(kStateInfogroups7) & ~0x2));
        cursorSetNamed(0);
    }
    return 1;
}

const ModelingToolDesc kCreateTool = {kIkJointCreateToolId, createMouse, createEvent, 0};
}  // namespace

const ModelingToolDesc* ikJointCreateTool() {
    return &kCreateTool;
}

void ikCreateJointAt(View* view, int32_t x, int32_t y, uint32_t flags) {
    void* a = selGetCurrobj();
    if (!a || !view || !nodeGetAspectValue(a, kAspectGluable)) return;
    const int32_t point[2] = {x, y};
    void* t = mbFindGroup(a) ? viewPickInMetaballGroup(view, point)
                             : viewPickTopObject(view, point, nullptr, nullptr);
    // A click that picks nothing is tried on the current object's own hierarchy.
    if (!t) t = ikHierarchyRoot(a);
    const uint16_t tid = nodeGetClassId(t);
    if ((tid != kClassPolyhedron && tid != kClassGroup) || !nodeGetAspectValue(t, kAspectPickTarget)) return;
    float h[3];
    void* b = nullptr;
    if (ikPickSurfacePoint(t, view, x, y, flags, h, &b) < 0 || !b || b == a) return;
    Joint* nb = ikFindNail(nullptr, b);
    // Objects that reach the same nail are already connected, and another joint would close a
    // loop.
    if (nb && nb == ikFindNail(nullptr, a)) return;  // one chain already
    float c[3];
    jointCentre(a, b, c);
    const bool toAxes = (svGet(kStateIkOptions) & kIkOptJointToAxes) || (flags & kCtrl);
    if (toAxes) {
        float da[3], db[3];
        mxSubVecInto3f(originOf(a), c, da);
        mxSubVecInto3f(originOf(b), c, db);
        // The origin nearer to the computed centre wins, and a tie goes to the current object.
        std::memcpy(c, mxMagnitude3f(da) <= mxMagnitude3f(db) ? originOf(a) : originOf(b), sizeof c);
    }
    void* aRoot = ikHierarchyRoot(a);
    if (!animTreeIsEmpty(aRoot) || !animTreeIsEmpty(t)) {
        // Animation on either side costs both hierarchies their scripts, so a refusal must return
        // before anything is changed.
        if (!msgBoxYesNo(5002, 5151)) return;
        for (void* r : {aRoot, t}) {
            (void)animDeleteScriptTree(r);
            (void)animCreateScriptTree(r);
        }
    }
    void* root = ikMergeHierarchies(t, aRoot);
    selSetCurrobj(root, 0, 0x4000);
    void* made = nullptr;
    if (ikJointCreate(&made) >= 0) {
        Joint* j = static_cast<Joint*>(made);
        if (Joint* ed = ikAsJoint(ikEditedJoint())) {
            j->dof = ed->dof;
            for (int32_t i = 0; i < kIkDofCount; ++i) {
                j->dofs[i] = ed->dofs[i];
                // The shape is owned by the edited joint. Null makes the frame functions below
                // build a new one and keeps two joints from freeing the same memory.
                j->dofs[i].limitShape = nullptr;
            }
        }
        j->object1 = b;
        j->object2 = a;
        // The frame functions read the centres and write just the axis directions, so the points
        // and both objects must be set first.
        for (float* p : {j->center1, j->center2, j->centre, j->head.axes}) std::memcpy(p, c, sizeof c);
        if (toAxes)
            ikJointFrameFromAxes(j);
        else
            ikJointFrameFromObjects(j);
        (void)animCreateScript(j);
        (void)nodeAttachChild(nodeGetParentRaw(b), j);
        void* anc = nullptr;
        ikCommonAncestor(nullptr, b, &anc);
        if (anc) (void)nodeAttachChild(anc, j);
    }
    Joint* n = ikFindNail(nullptr, b);
    if (!n && ikNailCreate(&made) >= 0) {
        n = static_cast<Joint*>(made);
        ikPlaceAt(n, b, h);
        ikJointUpdateFromObjects(n);
        void* anc = nullptr;
        ikCommonAncestor(nullptr, b, &anc);
        if (!anc || nodeAttachChild(anc, n) < 0) {
            (void)nodeDeleteTree(n);
            // Null keeps the steps below off the deleted nail.
            n = nullptr;
        } else {
            (void)animCreateScript(n);
        }
    }
    void* cur = selGetCurrobj();
    (void)svSet(kStateIkOptions, uint16_t(svGet(kStateIkOptions) | 0x100));
    if (cur) (void)nodeSetFlagsTree(cur, kWalkAll, kNodeSelected, kNodeSelected);
    // The 0x100 option bit is up just for this call and must be cleared after it.
    selSetCurrobj(cur, 0, 0x4002);
    (void)svSet(kStateIkOptions, uint16_t(svGet(kStateIkOptions) & ~0x100));
    if (n) {
        while (Joint* other = ikFindNail(n, n->object1)) (void)nodeDeleteTree(other);
        // The loop above has deleted the other nails found from this one's object, leaving n to
        // pin the joined chain.
        viewsRedrawObject(n);
    }
    undoClearAll();
    // One joint ends the tool; the early returns skip this, so a refused click leaves the tool
    // state as it was.
    stateSet(kStateTool, kToolObject);
}
