// Gluing and the glue tool; see glue.h. Holds: a glued hierarchy keeps at
// most one physics attribute, under its root.
#include "core/model/glue.h"

#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/xform.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/xformtree.h"
#include "core/special/metaball.h"
#include "core/view/infopanel.h"
#include "core/view/sceneview.h"
#include "core/view/selcontrols.h"

namespace {

// A pick in the main view is joined to the current object in the way the group command state
// selects. The pick handler decides between ordinary and metaball picking and passes the node on
// to a sibling, child, one-level or level-of-detail routine. These refuse two nodes of one
// hierarchy, and where animation times differ they may ask the user first. Where physics
// attributes are merged, the owners are looked up before the nodes are joined, since joining
// changes the roots, and the surviving attribute is hung in place afterwards. The routines share
// the current object variable, which can end up holding a new group.
constexpr uint16_t kToolGlue = 0x72;
constexpr uint16_t kClassPhysicalAttr = 47;
constexpr uint16_t kGlueSibling = 1, kGlueChild = 2, kGlueOneLevel = 4, kGlueLod = 32;
// Cleared together when the tool is left: 1 + 2 + 4 + 16 + 32 = 55, so bit 8 is among those kept.
constexpr uint16_t kGlueModeBits = 1 | 2 | 4 | 16 | 32;
constexpr int32_t kCursorGlue = 3;
constexpr uint32_t kStrTimeQuestion = 5087, kStrWarning = 5088;

const ModelingToolDesc kTool = {kToolGlue, glueToolMouse, glueToolEvent, 0};

void* current() {
    return selGetCurrobj();
}

// Points into the node, so callers also write through it; null when the node has no such value.
float* switchValue(void* n) {
    return static_cast<float*>(nodeGetAspect(n, kAspectLodSwitch));
}

// The class is tested first because the cast holds only for groups.
bool isLodGroup(void* n) {
    return nodeGetClassId(n) == kClassGroup && (static_cast<GroupNode*>(n)->groupFlags & kGroupLod);
}

bool animated(void* n) {
    return n && !animTreeIsEmpty(n);
}

bool askTime() {
    return msgBoxYesNo(kStrWarning, kStrTimeQuestion) == 1;
}

// Two animated objects placed at different local times: the user decides.
bool timesAgree(void* a, void* b) {
    // The question comes up only when both are animated and their times differ: 0 against 10 asks,
    // while 0 against an object without animation does not.
    if (!animated(a) || !animated(b) || animGetLocalTime(a) == animGetLocalTime(b)) return true;
    return askTime();
}

// The child variant also compares the picked object with the current
// object's animated parent.
bool childTimesAgree(void* cur, void* node) {
    if (!timesAgree(cur, node)) return false;
    if (!animated(node)) return true;
    // With different times here, timesAgree has already asked and got a yes, so the user is not
    // asked twice.
    if (animated(cur) && animGetLocalTime(cur) != animGetLocalTime(node)) return true;
    // The parent matters because glueChild puts the picked node under it in the animation.
    void* parent = nodeGetParent(cur);
    if (!animated(parent) || animGetLocalTime(parent) == animGetLocalTime(node)) return true;
    return askTime();
}

// True makes the glue routines return before changing anything. In a metaball group the results of
// selFindMetaballMember take the place of the roots.
bool sameHierarchy(void* a, void* b, bool metaball) {
    if (metaball) return selFindMetaballMember(a) == selFindMetaballMember(b);
    return nodeGetRoot(a) == nodeGetRoot(b);
}

// The physics attributes of both hierarchies become one: B alone is used;
// with both, the owners' scripts are made again and B goes. False when a
// script deletion failed (the glue is abandoned there).
bool mergePhysics(void* ownerA, void* ownerB, void** remaining) {
    // A's attribute is preferred. Either owner may be null or have no attribute, and then no
    // script is touched.
    void* a = ownerA ? nodeFindChild(ownerA, kClassPhysicalAttr) : nullptr;
    void* b = ownerB ? nodeFindChild(ownerB, kClassPhysicalAttr) : nullptr;
    *remaining = a ? a : b;
    if (!a || !b) return true;
    // B's script comes first, so a failure there leaves A's script as it was. Both scripts are
    // remade while B's attribute still exists; it is deleted after the loop.
    for (void* owner : {ownerB, ownerA}) {
        if (!animGetScript(owner)) continue;
        if (animDeleteScriptTree(owner) < 0) return false;
        (void)animCreateScriptTree(owner);
    }
    (void)nodeDeleteTree(b);
    return true;
}

// Does nothing when there is no attribute or it already hangs there; otherwise it is detached
// before being attached anew.
void placePhysics(void* attr, void* under) {
    if (!attr || !under || nodeGetParentRaw(attr) == under) return;
    (void)nodeAttachChild(nullptr, attr);
    (void)nodeAttachChild(under, attr);
}

void copyAxes(void* from, void* to) {
    auto* a = static_cast<float*>(nodeGetAspect(from, kAspectAxes));
    auto* b = static_cast<float*>(nodeGetAspect(to, kAspectAxes));
    // The axes are 12 floats, the first three being the position that moveToAxesOf reads.
    if (a && b) std::memcpy(b, a, 12 * sizeof(float));
}

// Moves node's tree so that its axes position becomes the one of target.
void moveToAxesOf(void* node, void* target) {
    auto* from = static_cast<float*>(nodeGetAspect(node, kAspectAxes));
    auto* to = static_cast<float*>(nodeGetAspect(target, kAspectAxes));
    if (!from || !to) return;
    // From (1, 2, 3) to (4, 2, 0) the whole tree moves by (3, 0, -3).
    const float v[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    TransformRecord r;
    xformInit(&r);
    xformTranslate(&r, v, nullptr);
    (void)nodeApplyXformTree(node, &r, 3);
}

uint32_t facesOf(void* n) {
    // The tree count adds to what it is given, so it has to start at zero.
    uint32_t count = 0;
    nodeCountFacesTree(n, &count);
    return count;
}

void glueSibling(void* node, bool metaball) {
    void* cur = current();
    if (!node) return;
    if (!cur) {
        selSetCurrobj(node, 3, 0);
        return;
    }
    if (sameHierarchy(cur, node, metaball)) return;
    if (!timesAgree(cur, node)) return;
    if (!metaball) {
        (void)nodeNotifySelect(cur, 0);
        mtoolNotifySelection(0);
        (void)animRuxEditorRefresh(node);
    }
    // Taken before the wrap: afterwards both nodes share a root and the two attributes could no
    // longer be told apart by owner.
    void* ownerA = metaball ? selFindMetaballMember(cur) : nodeGetRoot(cur);
    void* ownerB = metaball ? selFindMetaballMember(node) : nodeGetRoot(node);
    void** var = selCurrobjVariable();
    if (nodeWrapInGroup(var, node) < 0) return;
    // nodeWrapInGroup gets the address of the current object variable and may put a group there; a
    // changed value shows that it did.
    if (*var != cur) {
        nodeHeader(*var)->flags |= kNodeSelected;
        if (!metaball) (void)animRuxEditorRefresh(node);
    }
    selSetCurrobj(*var, 0, 2);
    void* remaining = nullptr;
    if (!mergePhysics(ownerA, ownerB, &remaining)) return;
    // The root is looked up again because the wrap may have put a new one on top.
    placePhysics(remaining, metaball ? selFindMetaballMember(*var) : nodeGetRoot(*var));
}

void glueChild(void* node, bool metaball) {
    void* cur = current();
    if (!node || !cur || sameHierarchy(cur, node, metaball)) return;
    if (!(metaball ? timesAgree(cur, node) : childTimesAgree(cur, node))) return;
    void* remaining = nullptr;
    if (!mergePhysics(metaball ? selFindMetaballMember(cur) : nodeGetRoot(cur),
                      metaball ? selFindMetaballMember(node) : nodeGetRoot(node), &remaining))
        return;
    void* group = nullptr;
    // A failed creation can still leave a partly made group, which is deleted here.
    if (groupCreate(&group) < 0) {
        if (group) (void)nodeDeleteTree(group);
        return;
    }
    if (!metaball) {
        (void)nodeNotifySelect(cur, 0);
        mtoolNotifySelection(0);
        (void)animRuxEditorRefresh(node);
        (void)animRuxEditorRefresh(cur);
    }
    copyAxes(cur, group);
    (void)sceneAddObject(group, kAddAttached);
    // The animation parents are set while cur still hangs in its old place. Then the group takes
    // that place before cur moves under it; in the other order, cur's parent would already be the
    // group.
    if (void* parent = nodeGetParent(cur)) {
        animReparent(node, parent);
        animReparent(group, parent);
    }
    (void)nodeAttachChild(nodeGetParentRaw(cur), group);
    (void)nodeAttachChild(group, cur);
    (void)nodeAttachChild(group, node);
    placePhysics(remaining, group);
    nodeHeader(group)->flags |= kNodeSelected;
    *selCurrobjVariable() = group;
    selSetCurrobj(group, 0, 2);
}

void finishLod() {
    infoRefreshObject(1);
    selUpdateControls();
    viewsRedrawCurrent();
}

void addLevel(void* g, void* node) {
    if (!timesAgree(node, g)) return;
    const uint32_t fNode = facesOf(node);
    float* value = switchValue(node);
    *value = 0;
    float prev = 0;
    // From the last level (the smallest value, the most detail) back.
    std::vector<void*> levels;
    // Children can be walked only forwards, so they are collected first and then read from the
    // back.
    for (void* c = nodeFirstSubobject(g); c; c = nodeNextSubobject(c)) levels.push_back(c);
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        float* v = switchValue(*it);
        if (!v) continue;
        // The node goes just before the first level it has more faces than. With levels 20 (100
        // faces) and 10 (500 faces), a node of 200 faces gets (20 + 10) / 2 = 15, and one of 1000
        // faces gets (10 + 0) / 2 = 5. An equal count searches on.
        if (fNode > facesOf(*it)) {
            *value = (*v + prev) * 0.5f;
            break;
        }
        prev = *v;
    }
    // Still zero means that no level had fewer faces, so the node becomes the coarsest: 50 faces
    // against the levels above gives 2 x 20 = 40.
    if (*value == 0) *value = prev * 2.0f;
    mtoolNotifySelection(0);
    (void)animRuxEditorRefresh(node);
    selSetCurrobj(node, 0, 2);
    moveToAxesOf(node, g);
    nodeHeader(node)->flags = (nodeHeader(node)->flags | kNodeMember) & ~kNodeSelected;
    // Read before lodAddLevel, which puts the node under the group and so changes its root.
    void* ownerB = nodeGetRoot(node);
    if (lodAddLevel(g, node) < 0) return;
    void* remaining = nullptr;
    if (mergePhysics(nodeGetRoot(g), ownerB, &remaining))
        placePhysics(remaining, nodeGetRoot(g));
    finishLod();
}

void newLodGroup(void* c, void* node) {
    float* cValue = switchValue(c);
    void* g = nullptr;
    // The test of the value comes first, so an object without one never causes a group to be made.
    // The picked node's value was already checked by lodGlueLevel.
    if (!cValue || lodGroupCreate(&g) < 0) {
        if (g) (void)nodeDeleteTree(g);
        return;
    }
    copyAxes(c, g);
    nodeHeader(g)->xform = nodeHeader(c)->xform;
    mtoolNotifySelection(0);
    (void)animRuxEditorRefresh(node);
    (void)animRuxEditorRefresh(c);
    selSetCurrobj(node, 0, 2);
    for (void* n : {node, c})
        nodeHeader(n)->flags = (nodeHeader(n)->flags | kNodeMember) & ~kNodeSelected;
    moveToAxesOf(node, c);
    // The finer object gets 10 and the coarser 20. On equal counts the picked node counts as the
    // finer.
    const bool nodeFiner = facesOf(node) >= facesOf(c);
    *switchValue(node) = nodeFiner ? 10.0f : 20.0f;
    *cValue = nodeFiner ? 20.0f : 10.0f;
    void* ownerA = nodeGetRoot(c);
    void* ownerB = nodeGetRoot(node);
    (void)lodAddLevel(g, c);
    (void)lodAddLevel(g, node);
    (void)lodGroupComputeCentre(g);
    static_cast<GroupNode*>(g)->groupFlags |= kGroupCentreComputed;
    void* remaining = nullptr;
    // The result is kept instead of returning, because the finished group must enter the scene and
    // become current even when a script deletion failed.
    const bool merged = mergePhysics(ownerA, ownerB, &remaining);
    (void)sceneAddObject(g, 0);
    if (merged) placePhysics(remaining, g);
    nodeHeader(g)->flags |= kNodeSelected;
    *selCurrobjVariable() = g;
    (void)animRuxEditorRefresh(c);
    finishLod();
}

}  // namespace

// Counts the node and everything below it but not its siblings: a polyhedron of 6 faces with a
// child of 10 adds 16.
void nodeCountFacesTree(void* node, uint32_t* count) {
    if (!node) return;
    if (nodeGetClassId(node) == kClassPolyhedron)
        *count += static_cast<uint32_t>(static_cast<Polyhedron*>(node)->faceCount);
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) nodeCountFacesTree(c, count);
}

uint32_t glueSelectTool(int32_t doIt) {
    if (!nodeGetAspectValue(current(), kAspectGluable)) return 0;
    if (doIt) (void)mtoolActivate(&kTool);
    return 1;
}

int32_t glueToolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t) {
    glueToolPick(viewMain(), x, y);
    return 1;
}

int32_t glueToolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t) {
    if (message == kToolActivate) {
        cursorSetNamed(kCursorGlue);
    } else if (message == kToolDeactivate) {
        (void)svSet(kStateGroupCommands,
                    static_cast<uint16_t>(svGet(kStateGroupCommands) & ~kGlueModeBits));
        cursorSetNamed(0);
    }
    return 1;
}

void glueToolPick(View* view, int32_t x, int32_t y) {
    void* cur = current();
    if (!cur || !view || !nodeGetAspectValue(cur, kAspectGluable)) return;
    const int32_t point[2] = {x, y};
    void* group = mbFindGroup(cur);
    // The metaball variants apply when the current object lies inside a metaball group; the group
    // itself is glued like an ordinary object.
    const bool metaball = group && group != cur;
    void* picked = metaball ? viewPickInMetaballGroup(view, point)
                            : viewPickTopObject(view, point, nullptr, nullptr);
    if (!picked || !nodeGetAspectValue(picked, kAspectPickTarget)) return;
    // The whole state value is compared, so a combination such as 1 and 2 together matches no
    // case.
    switch (svGet(kStateGroupCommands)) {
        case kGlueSibling:
            metaball ? mbGlueAsSibling(picked) : selGlueAsSibling(picked);
            break;
        case kGlueChild:
            metaball ? mbGlueAsChild(picked) : selGlueAsChild(picked);
            break;
        case kGlueOneLevel:
            selGlueOneLevel(picked);
            break;
        case kGlueLod:
            lodGlueLevel(picked);
            break;
        default:
            break;
    }
    infoRefreshObject(1);
    // Also reached when the chosen routine declined to glue. Undo records can hold plain node
    // pointers, as those of the face tools do, and gluing deletes nodes.
    undoClearAll();
}

void selGlueAsSibling(void* node) {
    glueSibling(node, false);
}

void selGlueAsChild(void* node) {
    glueChild(node, false);
}

void mbGlueAsSibling(void* node) {
    glueSibling(node, true);
}

void mbGlueAsChild(void* node) {
    glueChild(node, true);
}

void selGlueOneLevel(void* node) {
    void* cur = current();
    if (!node || !cur || nodeGetRoot(node) == nodeGetRoot(cur)) return;
    // Only a group has members to hand over one by one; anything else is joined as a sibling.
    if (nodeGetClassId(node) != kClassGroup) return selGlueAsSibling(node);
    if (!timesAgree(cur, node)) return;
    (void)nodeNotifySelect(cur, 0);
    mtoolNotifySelection(0);
    (void)animRuxEditorRefresh(node);
    selSetCurrobj(node, 0, 2);
    void** var = selCurrobjVariable();
    // The loop relies on each wrap taking the member out of the group, so that the next first
    // member is a new one.
    while (void* sub = nodeFirstSubobject(node))
        if (nodeWrapInGroup(var, sub) < 0) break;
    if (*var != cur) {
        nodeHeader(*var)->flags |= kNodeSelected;
        (void)animRuxEditorRefresh(cur);
    }
    (void)nodeDeleteTree(node);
}

void lodGlueLevel(void* node) {
    void* cur = current();
    if (!node || !switchValue(node)) return;
    if (!cur) {
        selSetCurrobj(node, 3, 0);
        return;
    }
    // Checked here for both branches, which do not repeat it.
    if (nodeGetRoot(node) == nodeGetRoot(cur)) return;
    if (isLodGroup(cur))
        addLevel(cur, node);
    else
        newLodGroup(cur, node);
}
