// The clicks of an IK drag: the member and the surface point under the
// cursor, the nail marker under the cursor, and the click that places the
// effector.
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/anim/anim.h"
#include "core/base/matrix.h"
#include "core/base/shell.h"
#include "core/base/treewalk.h"
#include "core/base/vector.h"
#include "core/model/pick.h"
#include "core/sim/skelhier.h"
#include "core/sim/skelpick.h"
#include "core/sim/skelpose.h"
#include "core/ui/tutorial.h"
#include "core/model/selection.h"
#include "core/view/nodedraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
// Travels as the untyped argument of the tree walk. `found` starts null and is set just by a
// visitor that accepts a node, so it doubles as the answer; `hit` is null for nail picks, whose
// visitor never touches it.
struct HandlePick {
    View* view;
    int32_t x, y;
    uint32_t flags;
    float* hit;
    void* found;
};

// The first nail whose marker is under the cursor.
int32_t pickNailVisit(void* node, void* arg) {
    HandlePick* p = static_cast<HandlePick*>(arg);
    // The class test comes first, so the marker pick is tried on nails alone.
    if (nodeGetClassId(node) != kClassNail || !pickNail(node, p->view, p->x, p->y, p->flags)) return 0;
    p->found = node;
    return 1;
}

// The first bone one of whose lines to its joints is under the cursor.
int32_t pickBoneVisit(void* node, void* arg) {
    HandlePick* p = static_cast<HandlePick*>(arg);
    if (nodeGetClassId(node) != kClassBone ||
        !pickJointLink(node, p->view, p->x, p->y, p->flags, p->hit))
        return 0;
    p->found = node;
    return 1;
}

// The walk's own result is dropped and the answer read from `found`, so a walk that accepts
// nothing gives null, as does a null root or view.
void* walkForPick(void* root, HandlePick* p, int32_t (*visit)(void*, void*)) {
    if (!root || !p->view) return nullptr;
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = visit;
    req.argument = p;
    req.mode = kWalkAll;
    (void)treeWalk(root, &req);
    return p->found;
}

// The bone of the root's tree whose joint lines are under the cursor, with
// the point hit; null for none.
void* ikPickBoneLink(void* root, View* view, int32_t x, int32_t y, uint32_t flags, float* hit) {
    HandlePick p = {view, x, y, flags, hit, nullptr};
    return walkForPick(root, &p, pickBoneVisit);
}
}  // namespace

// `point` and `hit` are written only on success; after -1 the caller's values are as they were.
int32_t ikPickSurfacePoint(void* object, View* view, int32_t x, int32_t y, uint32_t flags,
                           float* point, void** hit) {
    int32_t face = -1;
    float best = 100000.0f;
    void* obj = nullptr;
    (void)pickFaceTree(object, view, x, y, flags, &face, &best, &obj);
    if (face < 0 || !obj) return -1;
    const int32_t at[2] = {x, y};
    float ray[6];
    Mx34 toZ, back;
    if (viewPickRay(view, view->window, at, ray, &toZ) < 0) return -1;
    (void)mxInvertMx3f(&toZ, &back);
    // `toZ` takes the pick ray onto the z axis, so a hit at depth 12.5 is (0, 0, 12.5) in that
    // frame and the inverse brings it back to the world.
    const float onRay[3] = {0, 0, best};
    mxTransformPoint3f(onRay, point, &back);
    *hit = obj;
    return 0;
}

// Joint lines are tried before surfaces, so a bone's line wins even where a face of another member
// lies nearer to the eye.
void* ikPickChainObject(void* root, View* view, int32_t x, int32_t y, uint32_t flags, float* hit) {
    if (void* bone = ikPickBoneLink(root, view, x, y, flags, hit)) return bone;
    void* obj = nullptr;
    if (ikPickSurfacePoint(root, view, x, y, flags, hit, &obj) < 0) return nullptr;
    void* parent = nodeGetParent(obj);
    // A polyhedron hanging under a bone is only its shape; the bone is answered because it is the
    // member of the chain.
    if (nodeGetClassId(obj) == kClassPolyhedron && nodeGetClassId(parent) == kClassBone) return parent;
    return obj;
}

void* ikPickNail(void* node, View* view, int32_t x, int32_t y, uint32_t buttons) {
    HandlePick p = {view, x, y, buttons, nullptr, nullptr};
    return walkForPick(node, &p, pickNailVisit);
}

int32_t ikNailClick(void* root, View* view, int32_t x, int32_t y, uint32_t flags) {
    float hit[3];
    void* member = ikPickChainObject(root, view, x, y, flags, hit);
    if (!member) return -1;
    // In the old format a click on the nailed object itself is refused unless the tree has a free
    // object. The test stands before the effector is placed, so a refused click changes nothing.
    if (tutorialIsOldFormat() && member == ikGetNailedObject(member) &&
        !ikTreeHasFreeObject(root, member))
        return -1;
    // The tree is flagged as selected only when an effector was made. The result is 0 either way:
    // it tells that a member was hit, not that the effector exists.
    if (ikPlaceEffector(root, member, hit)) (void)nodeSetFlagsTree(root, kWalkAll, kNodeSelected, kNodeSelected);
    return 0;
}

namespace {
// `x` and `y` are the running cursor position, since each step brings only a difference. `root` is
// the object that was current before the drag; the picks search its tree and it is made current
// again at the end.
struct NailDrag {
    Joint* nail;
    void* root;
    View* view;
    int32_t x, y;
    uint32_t flags;
};

// The nail follows the cursor onto the members of its own chain, and
// floats in the view plane through its centre elsewhere.
int32_t nailDragStep(void* context, int32_t dx, int32_t dy, uint32_t) {
    NailDrag* d = static_cast<NailDrag*>(context);
    if (dx == 0 && dy == 0) return 0;
    d->x += dx;
    d->y += dy;
    Joint* n = d->nail;
    float h[3];
    void* p = ikPickChainObject(d->root, d->view, d->x, d->y, d->flags, h);
    // Being over some member is not enough: the nail search from it must end at this very nail,
    // otherwise the nail floats.
    if (p && ikFindNail(nullptr, p) == n) {
        if (p != n->object1) {
            // The old link is looked up through `object1`, so it has to go before that field is
            // overwritten.
            if (JointLink* l = n->object1 ? ikFindLink(n->object1, n) : nullptr) (void)nodeDeleteTree(l);
            n->object1 = p;
            void* anc = nullptr;
            ikCommonAncestor(nullptr, p, &anc);
            if (anc) (void)nodeAttachChild(anc, n);
        }
        // Also runs when the member is unchanged, which brings a nail that had been floating back
        // onto its surface.
        ikPlaceAt(n, p, h);
        ikJointUpdateFromObjects(n);
        n->dof &= uint16_t(~kIkNailFloating);
    } else {
        // Set before the early returns below, so that `ikNailDrag` restores the nail even when no
        // ray could be made.
        n->dof |= kIkNailFloating;
        const EyeNode* eye = d->view->eye;
        const int32_t at[2] = {d->x, d->y};
        float ray[6];
        Mx34 toZ;
        if (!eye || viewPickRay(d->view, d->view->window, at, ray, &toZ) < 0) return 0;
        const float* ez = eye->head.axes + 9;
        float rel[3];
        mxSubVecInto3f(n->centre, eye->head.axes, rel);
        const float along = mxDProdVec3f(ray + 3, ez);
        if (std::fabs(along) < 1e-6f) return 0;
        // Keeps the nail's depth along the eye's z axis. For a ray starting at the eye, a depth of
        // 10 and an `along` of 0.8 give t = 12.5, and 12.5 * 0.8 is 10 again. A ray almost
        // parallel to the plane is left out above, as t would grow without bound.
        const float t = mxDProdVec3f(rel, ez) / along;
        for (int k = 0; k < 3; ++k) n->centre[k] = ray[k] + ray[3 + k] * t;
        // The first three floats of `axes` are the origin, so the joint's points and its frame
        // move together.
        for (float* q : {n->center1, n->center2, n->head.axes}) std::memcpy(q, n->centre, 3 * sizeof(float));
    }
    viewsRedrawObject(n);
    return 0;
}
}  // namespace

uint32_t ikNailDrag(void* nail, ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    Joint* n = ikAsJoint(nail);
    View* view = viewMain();
    if (!n || !view) return 1;
    const float time = animGetActiveTime();
    NailDrag d = {n, selGetCurrobj(), view, x, y, flags};
    // Within one hierarchy the change of current object is forced through.
    selSetCurrobj(n, 0, 0x4100);
    (void)mouseTrackDrag(x, y, flags, nailDragStep, &d, 0);
    // Still set only if the drag ended off the chain. The nail is then evaluated again at the
    // active time before the flag is cleared.
    if (n->dof & kIkNailFloating) {
        (void)animRestoreBaseTree(n);
        (void)animEvaluate(n, animGetActiveTime());
        n->dof &= uint16_t(~kIkNailFloating);
    }
    n->editMode = 0;
    selSetCurrobj(d.root, 0, 0x4100);
    if (animGetActiveTime() != time) (void)animSetActiveTime(time, 0);
    return 1;
}
