// Transform records over trees; see xformtree.h.
#include "core/scene/xformtree.h"

#include <cstring>

#include "core/base/geomtypes.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"

// The result of each node's applyXform is dropped, so a node that does not take the record does
// not keep the others from getting it. One record is shared by the whole walk.
int32_t nodeApplyXformTree(void* root, TransformRecord* r, uint32_t mode) {
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.mode = mode;
    req.argument = r;
    req.callback = [](void* n, void* arg) -> int32_t {
        (void)nodeApplyXform(n, static_cast<TransformRecord*>(arg));
        return 0;
    };
    (void)treeWalk(root, &req);
    return 1;
}

int32_t nodeApplyXformInverseTree(void* root, TransformRecord* r, uint32_t mode) {
    if (!(r->kind & kXformMoves)) return 0;
    TransformRecord inv;
    if (xformInverse(r, &inv) < 0) return 0;
    return nodeApplyXformTree(root, &inv, mode);
}

// A caller that passes r gets back the record that was applied; the early returns leave r
// untouched. Only an object without a parent is accepted.
int32_t nodeResetAxes(void* obj, TransformRecord* r) {
    if (!obj || nodeGetParent(obj)) return 0;
    float* axes = static_cast<float*>(nodeGetAspect(obj, kAspectAxes));
    if (!axes) return 0;
    TransformRecord local;
    if (!r) r = &local;
    xformInit(r);
    xformFromAxes(r, axes, axes + 3, 1);
    (void)nodeApplyXformTree(obj, r, 3);
    // The walk carries the root's axes along with the rest, so the exact defaults are written last
    // to leave no rounding in them.
    std::memcpy(axes, kDefaultAxes, sizeof kDefaultAxes);
    return (r->kind & kXformMoves) ? 1 : 0;
}

void axesResetTransform(void* axesNode) {
    if (Mx34* m = static_cast<Mx34*>(nodeGetAspect(axesNode, kAspectXform))) *m = kMxIdentity;
}
