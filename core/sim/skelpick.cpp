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
// The marker of a nail: apex center1, base across z1 facing the eye.
void nailTriangle(const Joint* n, const EyeNode* eye, float* tri) {
    const float* ez = eye->head.axes + 9;
    float w[3];
    if (std::fabs(mxDProdVec3f(ez, n->z1)) > 0.99f) {
        std::memcpy(w, eye->head.axes + 3, sizeof w);
    } else {
        mxXProdVec3f(ez, n->z1, w);
    }
    mxMulScalar3f(0.05f * n->size, w);
    float b[3];
    for (int k = 0; k < 3; ++k) b[k] = n->center1[k] - n->z1[k] * 0.6f * n->size;
    std::memcpy(tri, n->center1, 3 * sizeof(float));
    for (int k = 0; k < 3; ++k) {
        tri[3 + k] = b[k] + w[k];
        tri[6 + k] = b[k] - w[k];
    }
}

// Twice the signed area of (a, b, p) in the xy plane.
float side(const float* a, const float* b, const float* p) {
    return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
}

struct NailPick {
    View* view;
    const Mx34* ray;
    float tolerance;
    Joint* found;
};

int32_t pickNailVisit(void* node, void* arg) {
    NailPick* p = static_cast<NailPick*>(arg);
    if (nodeGetClassId(node) != kClassNail) return 0;
    Joint* n = static_cast<Joint*>(node);
    if (!p->view->eye) return 0;
    float tri[9];
    nailTriangle(n, p->view->eye, tri);
    for (int k = 0; k < 3; ++k) mxTransformPoint3f(tri + 3 * k, tri + 3 * k, p->ray);
    if (tri[2] <= 0 && tri[5] <= 0 && tri[8] <= 0) return 0;  // behind the eye
    const float o[2] = {0, 0};
    const float s0 = side(tri, tri + 3, o), s1 = side(tri + 3, tri + 6, o), s2 = side(tri + 6, tri, o);
    const bool inside = (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    float near = 1e30f;
    for (int k = 0; k < 3; ++k) near = std::fmin(near, std::hypot(tri[3 * k], tri[3 * k + 1]));
    if (!inside && near > p->tolerance * n->size) return 0;
    p->found = n;
    return 1;
}
}  // namespace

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
    const float onRay[3] = {0, 0, best};
    mxTransformPoint3f(onRay, point, &back);
    *hit = obj;
    return 0;
}

void* ikPickChainObject(void* root, View* view, int32_t x, int32_t y, uint32_t flags, float* hit) {
    void* obj = nullptr;
    if (ikPickSurfacePoint(root, view, x, y, flags, hit, &obj) < 0) return nullptr;
    void* parent = nodeGetParent(obj);
    if (nodeGetClassId(obj) == kClassPolyhedron && nodeGetClassId(parent) == kClassBone) return parent;
    return obj;
}

Joint* ikPickNailMarker(void* root, View* view, int32_t x, int32_t y) {
    const int32_t at[2] = {x, y};
    float ray[6];
    Mx34 toZ;
    if (!root || !view || viewPickRay(view, view->window, at, ray, &toZ) < 0) return nullptr;
    NailPick p = {view, &toZ, 0.05f, nullptr};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = pickNailVisit;
    req.argument = &p;
    req.mode = kWalkAll;
    (void)treeWalk(root, &req);
    return p.found;
}

void* ikPickNail(void* node, View* view, int32_t x, int32_t y, uint32_t) {
    return ikPickNailMarker(node, view, x, y);
}

int32_t ikNailClick(void* root, View* view, int32_t x, int32_t y, uint32_t flags) {
    float hit[3];
    void* member = ikPickChainObject(root, view, x, y, flags, hit);
    if (!member) return -1;
    if (tutorialIsOldFormat() && member == ikGetNailedObject(member) &&
        !ikTreeHasFreeObject(root, member))
        return -1;
    if (ikPlaceEffector(root, member, hit)) (void)nodeSetFlagsTree(root, kWalkAll, kNodeSelected, kNodeSelected);
    return 0;
}

namespace {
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
    if (p && ikFindNail(nullptr, p) == n) {
        if (p != n->object1) {
            if (JointLink* l = n->object1 ? ikFindLink(n->object1, n) : nullptr) (void)nodeDeleteTree(l);
            n->object1 = p;
            void* anc = nullptr;
            ikCommonAncestor(nullptr, p, &anc);
            if (anc) (void)nodeAttachChild(anc, n);
        }
        ikPlaceAt(n, p, h);
        ikJointUpdateFromObjects(n);
        n->dof &= uint16_t(~kIkNailFloating);
    } else {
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
        const float t = mxDProdVec3f(rel, ez) / along;
        for (int k = 0; k < 3; ++k) n->centre[k] = ray[k] + ray[3 + k] * t;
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
