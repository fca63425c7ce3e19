// Scene insertion, moving a tree and the copy command; see sceneadd.h.
#include "core/base/stateids.h"
#include "core/model/sceneadd.h"

#include <cstring>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/model/selection.h"
#include "core/special/metaball.h"
#include "core/special/paint3d.h"

namespace {
// Inserts node trees into the current scene and does the work that follows: marking the file
// changed, building scripts, evaluating animation and selecting. Most of it runs through
// sceneAddObject, where each flag adds or drops one of those steps. The copy command ends there
// too, except inside a metaball group, where the copy is attached within the group instead.
// Wrapping in a group uses the same function with kAddAttached, because the group is then hung by
// hand in the held object's place.
constexpr uint32_t kSceneInsertDirect = 1;
}  // namespace

void sceneAttachObject(void* obj) {
    (void)sceneInsert(sceneGetCurrent(), obj, kSceneInsertDirect);
}

void sceneStashObject(void* obj) {
    (void)sceneInsert(sceneGetCurrent(), obj, 0);
}

int32_t sceneAddObject(void* obj, uint16_t flags) {
    if (!obj) return 0;
    if (nodeGetClassId(obj) >= kClassLimit) return errBadInput;
    fileMarkSceneChanged(1);
    BBox6 box;
    (void)nodeGetExtent(obj, nullptr, nullptr, &box);
    if (!(flags & kAddAttached)) {
        sceneAttachObject(obj);
        // After a lattice is inserted, the steps below work on its parent: that is the node moved,
        // scripted and made current.
        if (nodeGetClassId(obj) == kClassLattice) {
            obj = nodeGetParentRaw(obj);
            if (!obj) return errBadInput;
        }
    }
    // The box was measured before the insertion. A lowest point of -2.5 gives a move of +2.5, and
    // one of 4 gives -4.
    if (flags & kAddOnGround) {
        float up[3] = {0, 0, -box.min[2]};
        (void)nodeTranslateTree(obj, up, kWalkAll);
    }
    (void)animCreateScriptTree(obj);
    if (nodeGetClassId(obj) == kClassGroup) (void)lodGroupComputeCentre(obj);
    if (!(flags & kAddSelect)) return 0;
    if (!(flags & kAddNoAnimation)) {
        animRestoreBaseTree(obj);
        (void)animEvaluate(obj, 0);
    }
    // 0x100 forces a redraw and 0x80 suppresses the view redraw; 0x2 picks the glued variant of
    // selSetCurrobj, which leaves the current object as it was.
    uint16_t mode = 0x100;
    if (!(flags & kAddKeepMarks)) mode |= 0x80;
    if (flags & kAddAttached) mode |= 0x2;
    (void)selSetCurrobj(obj, kWalkAll, mode);
    return 0;
}

int32_t nodeWrapInGroup(void** var, void* second) {
    if (!var || !*var || !second) return errNullPointer;
    void* held = *var;
    if (nodeGetClassId(held) == kClassGroup) {
        animReparent(second, held);
        return nodeAttachChild(held, second);
    }
    void* group = nullptr;
    int32_t rc = groupCreate(&group);
    if (rc < 0) {
        if (group) (void)nodeDeleteTree(group);
        return rc;
    }
    float* from = static_cast<float*>(nodeGetAspect(held, kAspectAxes));
    float* to = static_cast<float*>(nodeGetAspect(group, kAspectAxes));
    if (from && to) std::memcpy(to, from, 12 * sizeof(float));
    (void)sceneAddObject(group, kAddAttached);
    // All uses of the held object's parent come before held is attached to the group; after that
    // its parent would be the group itself.
    if (void* parent = nodeGetParent(held)) {
        animReparent(second, parent);
        animReparent(group, parent);
    }
    (void)nodeAttachChild(nodeGetParentRaw(held), group);
    (void)nodeAttachChild(group, held);
    (void)nodeAttachChild(group, second);
    *var = group;
    return 0;
}

int32_t nodeTranslateTree(void* root, const float* v, uint32_t mode) {
    TransformRecord r;
    xformInit(&r);
    xformTranslate(&r, v, nullptr);
    (void)nodeApplyXformTree(root, &r, mode);
    return animAutoKey(root, 3);
}

int32_t sceneCopyCurrentObject() {
    void* cur = selGetCurrobj();
    if (!cur) return 0;
    void* copy = nullptr;
    int32_t rc;
    // Only a childless object with the copyable aspect is copied as a single node; otherwise the
    // tree copy walks with kWalkSelected.
    if (!nodeFirstSubobject(cur) && nodeGetAspectValue(cur, kAspectCopyable) == 1) {
        rc = nodeCopy(cur, &copy);
    } else {
        rc = nodeCopyTree(cur, &copy, nullptr, kWalkSelected);
    }
    if (rc < 0) return errReport(rc);
    if (!copy) return 0;
    void* names = nullptr;
    int32_t count = 0;
    // The names come from the original and steer the renumbering in the copy; the array is freed
    // here.
    if (paint3dCollectNames(cur, &names, &count) >= 0 && names) {
        (void)paint3dRenumberTiles(copy, names, count);
        memFree(names);
    }
    void* group = mbFindGroup(cur);
    if (group && group != cur) {
        fileMarkSceneChanged(1);
        BBox6 box;
        (void)nodeGetExtent(copy, nullptr, nullptr, &box);
        (void)animCreateScriptTree(copy);
        animRestoreBaseTree(copy);
        (void)animEvaluate(copy, 0);
        void* holder =
            nodeGetClassId(group) == kClassGroup ? group : nodeFindChild(group, kClassGroup);
        rc = nodeAttachChild(holder ? holder : group, copy);
        (void)selSetCurrobj(copy, kWalkAll, 0x100);
        mbRefreshGroupOf(copy);
        return rc;
    }
    // 35 is 1 + 2 + 32: select, keep marks, no animation evaluation. With state bit 0x40 the
    // original becomes current again afterwards.
    rc = sceneAddObject(copy, 35);
    if (svGet(kStateMagnet) & 0x40) (void)selSetCurrobj(cur, kWalkAll, 0);
    return rc;
}
