// The skeleton copy and the bone tool (156); see skeltools.h.
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/scene/boolean/boolbox.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/xformtree.h"
#include "core/sim/ikpanel.h"
#include "core/sim/skeleton.h"
#include "core/sim/skeltools.h"
#include "core/view/infopanel.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {

constexpr uint16_t kStateNavMode = 588;
constexpr uint16_t kStateEyeNavView = 306;
constexpr uint32_t kCopyPreOrder = 3;
// Serves as the starting distance of the bone search, so a bone farther away than this is not
// found, and as the inverted starting bounds of the box in ikFitBoneToSkin.
constexpr float kNoBone = 100000.0f;
constexpr float kBoneReach = 1.0f;
constexpr uint16_t kDressMove = 0x10;
constexpr uint16_t kDressTurn = 0x20;
constexpr uint16_t kDressFitBone = 0x04;
constexpr int32_t kInsideCrossing = -4;

ModelingToolDesc gBoneTool = {156, ikBoneToolMouse, ikBoneToolEvent, 0};

uint16_t get(uint16_t i) {
    return svGet(static_cast<int16_t>(i));
}

// Twelve floats: the origin in the first three, then the three axis vectors from offset 3. Null
// when the node has no axes.
const float* axesOf(void* node) {
    return static_cast<const float*>(nodeGetAspect(node, kAspectAxes));
}

bool hasPolyhedronChild(void* node) {
    return nodeFindChild(node, kClassPolyhedron) != nullptr;
}

}  // namespace

// Per-node callback of ikMakeSkeletonCopy. Skeleton parts and plain nodes are duplicated, while a
// polyhedron is judged by its place: skin directly under a bone yields no copy, and one with a
// nailed object is turned into a bone.
int32_t ikSkeletonCopyNode(void* node, void** out) {
    *out = nullptr;
    switch (nodeGetClassId(node)) {
        case kClassAnimScript:
        case kClassGroup:
        case kClassLight:
        case kClassCamera:
        case kClassBone:
        case kClassJoint:
        case kClassJointLink:
        case kClassNail:
            return nodeDuplicate(node, out);
        case kClassPolyhedron: {
            if (nodeGetClassId(nodeGetParentRaw(node)) == kClassBone) return 0;
            if (!ikGetNailedObject(node)) return nodeDuplicate(node, out);
            void* bone = nullptr;
            int32_t rc = ikBoneCreate(&bone);
            if (rc < 0) return rc;
            (void)nodeCopyName(node, bone);
            // The new bone takes over the polyhedron's place as well as its name, so joints copied
            // around it still fit. The geometry itself is not copied.
            std::memcpy(nodeHeader(bone)->axes, nodeHeader(node)->axes, sizeof(float) * 12);
            nodeHeader(bone)->xform = nodeHeader(node)->xform;
            *out = bone;
            return 0;
        }
        default:
            return errNotImplemented;
    }
}

int32_t ikMakeSkeletonCopy(void** out) {
    *out = nullptr;
    void* cur = selGetCurrobj();
    if (!cur) return errNullPointer;
    return nodeCopyTree(cur, out, ikSkeletonCopyNode, kCopyPreOrder);
}

// With doIt zero this only tells whether the tool is available for the current object; the tool is
// activated only when doIt is set.
int32_t ikSelectBoneTool(int32_t doIt) {
    void* cur = selGetCurrobj();
    if (!cur || (nodeGetClassId(cur) != kClassGroup && !ikGetRootObject(cur))) return 0;
    if (doIt) (void)mtoolActivate(&gBoneTool);
    return 1;
}

int32_t ikBoneToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == kToolActivate) {
        (void)svSet(kStateJointTools, get(kStateJointTools) | kIkCmdBoneTool);
        stateSet(kStateInfogroups7, get(kStateInfogroups7) | kPanelDressSkeleton);
        // ikBoneToolMouse picks skins once the object mode is 8 or more, so a mode with none of
        // the bits 8, 16 and 32 is replaced: 2 becomes 8, while 16 stays. Deactivation does not
        // bring the earlier mode back.
        if (!(get(kStateObjectModes) & 0x38)) stateSet(kStateObjectModes, 8);
        cursorSetNamed(3);
    } else if (message == kToolDeactivate) {
        (void)svSet(kStateJointTools,
                    static_cast<uint16_t>(get(kStateJointTools) & ~kIkCmdBoneTool));
        stateSet(kStateInfogroups7, static_cast<uint16_t>(get(kStateInfogroups7) & ~kPanelDressSkeleton));
        cursorSetNamed(0);
    }
    return 1;
}

// The caller must set best to the search limit and bone to null first, since both are carried
// through the recursion. A bone that already has a polyhedron child is passed over, but its
// subtree is still searched. On equal distances the bone met first wins.
void ikFindNearestBone(void* node, const float* point, float* best, void** bone) {
    if (!node) return;
    if (nodeGetClassId(node) == kClassBone && !hasPolyhedronChild(node)) {
        const float d = mxDistanceToPoint3f(point, nodeHeader(node)->axes);
        if (d < *best) {
            *best = d;
            *bone = node;
        }
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        ikFindNearestBone(c, point, best, bone);
}

void* ikAttachSkinToBone(void* skeleton, void* object) {
    const float* k = axesOf(object);
    if (!k) return nullptr;
    float best = kNoBone;
    void* bone = nullptr;
    ikFindNearestBone(skeleton, k, &best, &bone);
    // Too far from a free bone, the object stays where it was dropped and is only keyed there. The
    // reach is measured between origins, not surfaces: an origin 0.8 from the bone's attaches, one
    // 1.2 away does not.
    if (!bone || best > kBoneReach) {
        (void)animAutoKey(object, animToolFrameType());
        return nullptr;
    }
    const float* b = nodeHeader(bone)->axes;
    const uint16_t opts = get(kStateIkDressing);
    TransformRecord r;
    xformInit(&r);
    // Turning takes precedence in this chain because its record also covers the move when both
    // options are set. With neither option the record stays as initialised and the object is
    // attached where it lies.
    if (opts & kDressTurn) {
        // K's frame onto the default axes, then the default axes onto the
        // bone's; about K's origin when the object is not to move.
        const bool move = opts & kDressMove;
        TransformRecord toBone;
        xformInit(&toBone);
        xformFromAxes(&r, k, k + 3, move ? 1 : 0);
        xformFromAxes(&toBone, move ? b : k, b + 3, move ? 1 : 0);
        (void)xformComposeInverse(&r, &toBone);
    } else if (opts & kDressMove) {
        float t[3];
        mxSubVecInto3f(b, k, t);
        xformTranslate(&r, t, nullptr);
    }
    if (r.kind & kXformMoves) (void)nodeApplyXformTree(object, &r, 3);
    (void)animDeleteScript(object);
    (void)animCreateScript(object);
    animReparent(object, bone);
    (void)animRuxEditorRefresh(object);
    (void)nodeAttachChild(bone, object);
    return bone;
}

// Pulls the bone's joints onto the skin: a segment runs from the object's origin through each
// joint, and the joint is moved to where it crosses the surface. Returns 1 if at least one joint
// moved.
int32_t ikFitBoneToSkin(void* bone, void* object) {
    if (nodeGetClassId(object) != kClassPolyhedron) return 0;
    Polyhedron* p = static_cast<Polyhedron*>(object);
    if (meshBuild(p, 0) < 0 || !p->vertexCount) return 0;
    float lo[3] = {kNoBone, kNoBone, kNoBone}, hi[3] = {-kNoBone, -kNoBone, -kNoBone};
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        for (int32_t i = 0; i < 3; ++i) {
            lo[i] = std::fmin(lo[i], p->vertices[3 * v + i]);
            hi[i] = std::fmax(hi[i], p->vertices[3 * v + i]);
        }
    // A factor for the joint's offset, not a length. A box of 2 by 4 by 1 gives 8, so a joint 0.5
    // from the origin in local units is tested with a segment 4 long.
    const float size = 2.0f * std::fmax(hi[0] - lo[0], std::fmax(hi[1] - lo[1], hi[2] - lo[2]));
    // Vertices are in the polyhedron's own coordinates while axes are in world ones, so origin and
    // joints are brought into local space for the test and the hit is taken back out.
    Mx34 inv;
    if (mxInvertMx3f(&p->head.xform, &inv) < 0) {
        meshFree(p);
        return 0;
    }
    float p0[3];
    mxTransformPoint3f(p->head.axes, p0, &inv);
    BoolBoxNode tree{};
    for (int32_t i = 0; i < 3; ++i) tree.min[i] = lo[i], tree.max[i] = hi[i];
    // From here on each way out must release both the box tree and the built mesh, even when
    // building the tree fails.
    if (boolBuildFaceBoxTree(p, &tree, 0) < 0) {
        boolFreeBoxTree(&tree);
        meshFree(p);
        return 0;
    }
    int32_t moved = 0;
    for (JointLink* l = ikFirstLink(bone); l; l = ikNextLink(l)) {
        Joint* j = l->joint;
        if (!j) continue;
        float q[3], end[3], hit[3], world[3];
        mxTransformPoint3f(j->head.axes, q, &inv);
        for (int32_t i = 0; i < 3; ++i) end[i] = p0[i] + (q[i] - p0[i]) * size;
        // With any other result hit is not used and the joint keeps its place.
        if (boolClassifyFace(p0, end, p, &tree, hit) != kInsideCrossing) continue;
        mxTransformPoint3f(hit, world, &p->head.xform);
        float t[3];
        mxSubVecInto3f(world, j->head.axes, t);
        TransformRecord r;
        xformInit(&r);
        xformTranslate(&r, t, nullptr);
        // A joint already on the surface needs no move and does not count towards the result.
        if (!(r.kind & kXformMoves)) continue;
        (void)nodeApplyXform(j, &r);
        moved = 1;
    }
    boolFreeBoxTree(&tree);
    meshFree(p);
    return moved;
}

// A drag either turns the eye view, when both the object mode and the navigation mode are low, or
// drags a skin and attaches it on release. 0 means that the click was not used.
int32_t ikBoneToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    if (get(kStateObjectModes) < 8 && get(kStateNavMode) < 1) {
        const uint16_t bits = get(kStateEyeNavView);
        if (!bits) return 0;
        NavContext ctx{};
        ctx.view = viewFindById(navModeIndex(static_cast<int16_t>(bits)));
        if (navBegin(selGetCurrobj(), &ctx) == 0) {
            (void)mouseTrackDrag(x, y, flags, navEyeDragStep, &ctx, 0);
            navEnd(selGetCurrobj(), &ctx);
        }
        return 1;
    }
    // The current object is taken to be the skeleton and is remembered here, because the selection
    // passes to the picked object during the drag and is given back afterwards.
    void* skeleton = selGetCurrobj();
    View* view = viewMain();
    if (!skeleton || !view) return 0;
    const int32_t pt[2] = {x, y};
    void* k = viewPickObject(view, pt);
    if (!k) k = viewPickByWalk(view, pt);
    const uint16_t c = nodeGetClassId(k);
    if (!k || (c != kClassPolyhedron && c != kClassGroup)) return 0;
    sceneAttachObject(k);
    selSetCurrobj(k, 3, 0);
    NavContext ctx{};
    ctx.view = view;
    navBeginDirect(k, &ctx);
    (void)mouseTrackDrag(x, y, flags, navDragStep, &ctx, 0);
    viewsRedrawCurrentQuality(1);
    // The bone is looked up only after the drag, so the object's final position decides which one
    // it gets.
    void* bone = ikAttachSkinToBone(skeleton, k);
    selSetCurrobj(skeleton, 3, 0);
    // Fitting needs a bone, so it is skipped when none was in reach. For a group ikFitBoneToSkin
    // returns 0, and there is no second redraw.
    if ((get(kStateIkDressing) & kDressFitBone) && bone && ikFitBoneToSkin(bone, k))
        viewsRedrawCurrent();
    infoShowTransform();
    return 1;
}
