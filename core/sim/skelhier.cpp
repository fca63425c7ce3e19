// Keeping skeletons in one hierarchy: every object connected through
// joints lives under one top-level group, the joints sit under the common
// ancestor of what they connect, and each connected component has exactly
// one nail. The walks over a component visit each object once (a mark on
// its links while the walk runs), so a loop of joints ends them.
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/treewalk.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/stateids.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/deform/lattice.h"
#include "core/model/erase.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/scenelink.h"
#include "core/sim/skelhier.h"
#include "core/sim/skelpose.h"
#include "core/special/metaball.h"
#include "core/view/sceneview.h"

namespace {
constexpr uint32_t kSeen = 0x8000;  // link flag: its owner was reached by this walk
constexpr uint16_t kKeepTime = 0x4000;

// Testing the first link is enough because markSeen changes all links of an object at once. An
// object without links never reads as seen.
bool seen(void* object) {
    JointLink* l = ikFirstLink(object);
    return l && (l->linkFlags & kSeen);
}

// The mark sits on the links and not on the object, so marking an object without links does
// nothing.
void markSeen(void* object, bool on) {
    for (JointLink* l = ikFirstLink(object); l; l = ikNextLink(l))
        l->linkFlags = on ? (l->linkFlags | kSeen) : (l->linkFlags & ~kSeen);
}

// fn(object) once for every object of the component of O without J.
template <class F>
void visit(Joint* j, void* o, F& fn) {
    // The mark goes on before fn and before the recursion, so a loop of joints that leads back
    // here returns at once. The links are still read after fn returns, so fn must leave them in
    // place. Starting another walk over the same component from fn would fail too: it would stop
    // at the marks and then clear them.
    if (!o || seen(o)) return;
    markSeen(o, true);
    fn(o);
    // Links to J are skipped, so its two sides count as separate components unless other joints
    // connect them. With A-J-B-K-C, starting at B without J reaches B and C.
    for (JointLink* l = ikFirstLink(o); l; l = ikNextLink(l))
        if (l->joint != j && l->other) visit(j, l->other, fn);
}

// J is not needed here. Following a link across J ends at an unmarked object, and whatever visit
// marked is reachable through marked objects. The mark is cleared before the recursion so that
// loops end.
void unmark(void* o) {
    if (!o || !seen(o)) return;
    markSeen(o, false);
    for (JointLink* l = ikFirstLink(o); l; l = ikNextLink(l))
        if (l->other) unmark(l->other);
}

template <class F>
void forComponent(Joint* j, void* o, F fn) {
    // An object without links still gets one call of fn, so a lone object counts as a component of
    // one; a null object gets none.
    visit(j, o, fn);
    unmark(o);
}

void* currentOrNull() {
    return selGetCurrobj();
}

void makeCurrent(void* node) {
    selSetCurrobj(node, 0, kKeepTime);
}

// The transient re-selection bits of state 620 held around a change of
// the current object.
void currentWith(void* node, uint16_t bits) {
    (void)svSet(kStateIkOptions, uint16_t(svGet(kStateIkOptions) | bits));
    makeCurrent(node);
    (void)svSet(kStateIkOptions, uint16_t(svGet(kStateIkOptions) & ~bits));
}

// This sets the nail's object1 but makes no link. The link appears when the nail gets a parent
// (jointSetParent), so until then ikFindNail does not find the nail from the object.
void placeNail(Joint* n, void* object, const float* at) {
    ikPlaceAt(n, object, at);
    ikJointUpdateFromObjects(n);
}

// The nail's place on an object without a joint: the middle of its world
// box (corners 0 and 5), or its origin.
void boxMiddle(void* o, float* out) {
    // Eight corners of three floats each; corner 5 starts at index 15. With corner 0 at x = 2 and
    // corner 5 at x = 6 the middle is x = 4.
    float corners[24];
    if (nodeGetWorldBoxCorners(o, corners) >= 0) {
        for (int k = 0; k < 3; ++k) out[k] = 0.5f * (corners[k] + corners[15 + k]);
        return;
    }
    // Without a box, the first three floats of the axes give the object's origin.
    std::memcpy(out, nodeGetAspect(o, kAspectAxes), 3 * sizeof(float));
}

void deleteNail(Joint* n) {
    // The current object is cleared first so that it does not go on pointing at a deleted node.
    if (selGetCurrobj() == n) makeCurrent(nullptr);
    (void)nodeDeleteTree(n);
}

bool isGeometry(void* n) {
    const uint16_t id = nodeGetClassId(n);
    return id == kClassPolyhedron || id == kClassCamera || id == kClassLight;
}

// 1 when the walk changed the list it walked.
int32_t unlinkSubtree(void* node, void* root);

// After a change the child c may be deleted or in another list, so its next sibling cannot be
// asked for and the walk starts again at the first child. This ends only because a child that is
// already settled returns 0.
int32_t walkInto(void* node, void* root) {
    int32_t changed = 0;
    for (void* c = nodeFirstSubobject(node); c;) {
        if (unlinkSubtree(c, root)) {
            changed = 1;
            c = nodeFirstSubobject(node);
            continue;
        }
        c = nodeNextSubobject(c);
    }
    return changed;
}

// Moves the joint under the object's parent; 1 when that changed its place.
int32_t moveUnder(Joint* j, void* object) {
    void* p = nodeGetParentRaw(object);
    // A joint that is already in place must report 0, or walkInto would start over without end.
    if (!p || p == nodeGetParentRaw(j)) return 0;
    return nodeAttachChild(p, j) >= 0 ? 1 : 0;
}

// Compares where the joint's objects lie relative to root. Both inside: nothing changes. Both
// outside: the joint moves out to them. One on each side: the joint is deleted after each side has
// had its nail seen to, which must come first because ikEnsureNail reads the joint's centre and
// walks each side without it.
int32_t unlinkJoint(Joint* j, void* root) {
    const bool in1 = j->object1 && nodeTreeContains(root, j->object1);
    const bool in2 = j->object2 && nodeTreeContains(root, j->object2);
    if (j->object1 && j->object2) {
        if (in1 && in2) return 0;
        if (!in1 && !in2) return moveUnder(j, j->object1);
        (void)ikEnsureNail(j, j->object1, root, 0);
        (void)ikEnsureNail(j, j->object2, root, 0);
        // The joint may be current, so root takes its place before the deletion.
        if (selGetCurrobj() == j) makeCurrent(root);
        (void)nodeDeleteTree(j);
        return 1;
    }
    // With a single object the joint simply follows it: it stays when the object is inside root
    // and otherwise moves under the object's parent. A joint without objects stays where it is.
    if (j->object1) return in1 ? 0 : moveUnder(j, j->object1);
    if (j->object2 && !in2) return moveUnder(j, j->object2);
    return 0;
}

int32_t unlinkNail(Joint* n, void* root) {
    // A nail that holds no object has nothing to follow and is deleted; otherwise it ends up on
    // the same side of root as its object.
    if (ikMoveNailInto(n, root) < 0 || !n->object1) {
        deleteNail(n);
        return 1;
    }
    return 0;
}

int32_t unlinkSubtree(void* node, void* root) {
    void* target = node;
    // A link stands for its joint. This way the walk also reaches joints that are parented outside
    // the subtree but connect an object inside it.
    if (nodeGetClassId(node) == kClassJointLink) target = static_cast<JointLink*>(node)->joint;
    switch (nodeGetClassId(target)) {
        case kClassJoint:
            return unlinkJoint(static_cast<Joint*>(target), root);
        case kClassNail:
            return unlinkNail(static_cast<Joint*>(target), root);
        case kClassJointLink:
        case kClassEffector:
            return 0;
        default:
            return walkInto(target, root);
    }
}
}  // namespace

void* ikHierarchyRoot(void* object) {
    if (!object) return nullptr;
    if (mbFindGroup(object)) {
        if (void* m = selFindMetaballMember(object)) return m;
    }
    return nodeGetRoot(object);
}

// Climbs from the ancestor until a node contains the parent of node. If group A holds groups B and
// C, the ancestor is B and node lies in C, then B fails and A is returned. With no ancestor yet,
// or none in the same tree, the parent of node itself becomes the result.
void* ikWidenAncestor(void* ancestor, void* node) {
    void* p = nodeGetParentRaw(node);
    if (!ancestor) return p;
    for (void* a = ancestor; a; a = nodeGetParentRaw(a))
        if (p && nodeTreeContains(a, p)) return a;
    return p;
}

// The ancestor is both input and output: a null start takes the first object's parent, and a given
// one is only widened where needed. The parent of J does not count, as J may be about to move or
// go.
void ikCommonAncestor(Joint* j, void* object, void** ancestor) {
    if (!object) return;
    forComponent(j, object, [&](void* o) {
        *ancestor = ikWidenAncestor(*ancestor, o);
        for (JointLink* l = ikFirstLink(o); l; l = ikNextLink(l))
            if (l->joint && l->joint != j) *ancestor = ikWidenAncestor(*ancestor, l->joint);
    });
}

bool ikSameComponent(void* a, void* b) {
    bool found = false;
    // The walk has no early exit, so the result is gathered over the whole component; a null a
    // gives false.
    forComponent(nullptr, a, [&](void* o) { found = found || o == b; });
    return found;
}

void ikCountComponent(Joint* j, void* object, int32_t* count) {
    forComponent(j, object, [&](void*) { *count += 1; });
}

void* ikMergeHierarchies(void* keeper, void* other) {
    if (!keeper) return other;
    if (!other) return keeper;
    if (ikHierarchyRoot(keeper) == ikHierarchyRoot(other)) return keeper;
    // The question comes up only when both trees are animated and their local times differ. It is
    // asked before anything is moved, so declining leaves both trees as they were.
    if (!animTreeIsEmpty(keeper) && !animTreeIsEmpty(other) &&
        animGetLocalTime(keeper) != animGetLocalTime(other) && !msgBoxYesNo(5088, 5087))
        return other;
    mtoolNotifySelection(0);
    // nodeWrapInGroup gets the address because it can put a different node in var; the comparison
    // with keeper further down tells whether that happened.
    void* var = keeper;
    if (nodeGetClassId(other) == kClassGroup) {
        // Each wrap takes the first child out of the other group, so the loop keeps asking for the
        // first. On failure the child would still be first, hence the break.
        while (void* c = nodeFirstSubobject(other)) {
            if (nodeWrapInGroup(&var, c) < 0) break;
        }
        if (selGetCurrobj() == other) makeCurrent(nullptr);
        (void)nodeDeleteTree(other);
    } else {
        (void)nodeWrapInGroup(&var, other);
    }
    if (var != keeper) nodeHeader(var)->flags |= kNodeSelected;
    return var;
}

// Works on the component of the object without J, so it can run while J still exists. For
// A-J-B-K-C, the call for A counts 1 and removes A's nail, while the call for B counts 2 and keeps
// its nail or makes one at J's centre.
int32_t ikEnsureNail(Joint* j, void* o, void* a, int32_t keepLone) {
    if (!a) ikCommonAncestor(j, o, &a);
    int32_t n = 0;
    ikCountComponent(j, o, &n);
    if (n == 0) {
        // No object on this side: J itself goes to the top level of the scene, and the former
        // current object is restored after J was current for a moment.
        if (!j) return 0;
        void* was = currentOrNull();
        sceneAttachObject(j);
        makeCurrent(j);
        if (was != j) makeCurrent(was);
        return 0;
    }
    if (n == 1 && !keepLone) {
        if (Joint* nail = ikFindNail(j, o)) deleteNail(nail);
        return 0;
    }
    if (ikFindNail(j, o)) return 0;
    void* made = nullptr;
    if (ikNailCreate(&made) < 0) return -1;
    Joint* nail = static_cast<Joint*>(made);
    float at[3];
    // The new nail takes the place of J, so this side stays pinned where the joint held it.
    // Without J the object's own middle serves.
    if (j)
        std::memcpy(at, j->centre, sizeof at);
    else
        boxMiddle(o, at);
    placeNail(nail, o, at);
    // The caller's ancestor is used only if it contains the object; otherwise the common ancestor
    // is worked out again from nothing.
    void* under = a && nodeTreeContains(a, o) ? a : nullptr;
    if (!under) ikCommonAncestor(j, o, &under);
    // The nail has no parent yet, so it must be deleted here when it cannot be attached.
    if (!under || nodeAttachChild(under, nail) < 0) {
        (void)nodeDeleteTree(nail);
        return -1;
    }
    (void)animCreateScript(nail);
    return 0;
}

void* ikLinkJoint(Joint* j) {
    // A missing object gives a null root, and the other side's root is then used without a merge.
    void* r1 = ikHierarchyRoot(j->object1);
    void* r2 = ikHierarchyRoot(j->object2);
    void* root = !r1 ? r2 : !r2 ? r1 : ikMergeHierarchies(r1, r2);
    if (!root) {
        sceneAttachObject(j);
        return nullptr;
    }
    (void)nodeAttachChild(root, j);
    currentWith(root, 0x300);
    // Both sides may bring their own nail. The first one found is kept, with object1's side
    // searched first, and the loop below deletes the others by searching from the kept nail's
    // object while skipping the kept nail.
    Joint* n = ikFindNail(j, j->object1);
    if (!n) n = ikFindNail(j, j->object2);
    // J is passed as null so that the whole component counts, across the new joint too, and the
    // last argument gives even a lone object a nail.
    if (!n) {
        (void)ikEnsureNail(nullptr, j->object1 ? j->object1 : j->object2, nullptr, 1);
        return root;
    }
    while (Joint* more = ikFindNail(n, n->object1)) deleteNail(more);
    viewsRedrawObject(n);
    return root;
}

// Keeps the nail inside the group exactly when its object is inside. The object must therefore be
// moved before this is called; if both are already on the same side nothing happens.
int32_t ikMoveNailInto(Joint* nail, void* group) {
    if (!nail->object1) return -1;
    if (nodeTreeContains(group, nail->object1)) {
        if (!nodeTreeContains(group, nail)) (void)nodeAttachChild(group, nail);
    } else if (nodeTreeContains(group, nail)) {
        (void)nodeAttachChild(nodeGetParentRaw(nail->object1), nail);
    }
    return 0;
}

namespace {
// The node leaves its metaball member for the member's parent (or the
// scene, its animation baked, when the member has none); the member is
// current afterwards, or deleted when no geometry is left in it.
void leaveMember(void* node, void* member) {
    if (void* p = nodeGetParentRaw(member)) {
        (void)nodeAttachChild(p, node);
    } else {
        animBakeTransform(node);
        sceneAttachObject(node);
    }
    makeCurrent(member);
    if (ikTreeHasGeometry(member)) return;
    // The member is current at this point and has to be released before it is deleted.
    makeCurrent(nullptr);
    (void)nodeDeleteTree(member);
}
}  // namespace

int32_t ikUnlinkObject(void* node, int32_t stop) {
    const uint16_t id = nodeGetClassId(node);
    // A nail is not unlinked by itself; the 1 makes the caller stop.
    if (id == kClassNail) return 1;
    void* group = mbFindGroup(node);
    void* member = group ? selFindMetaballMember(node) : nullptr;
    if (id == kClassJoint) {
        Joint* j = static_cast<Joint*>(node);
        if (group) {
            // The list holds copies of both pointers, so changes to the joint's fields during the
            // loop do not affect which objects are handled.
            for (void* o : {j->object1, j->object2})
                if (o) (void)ikSplitOffComponent(j, o);
            // A joint listed among the primitives itself stays there.
            if (member && member != j) leaveMember(j, member);
            makeCurrent(j);
        } else {
            (void)ikEnsureNail(j, j->object1, nullptr, 0);
            (void)ikEnsureNail(j, j->object2, nullptr, 0);
        }
        // Deleting a link clears the joint's matching object field (linkDestroy), so the joint
        // ends up connected to nothing before the caller goes on.
        for (void* o : {j->object1, j->object2})
            if (JointLink* l = o ? ikFindLink(o, j) : nullptr) (void)nodeDeleteTree(l);
        return 0;
    }
    // Outside a metaball group, or for the group or member itself, the node serves as both start
    // and root: joints with one end in its subtree are cut, and joints wholly inside are kept.
    if (!group || node == group || !member || node == member) {
        (void)unlinkSubtree(node, node);
        return 0;
    }
    // Splitting off a neighbour moves objects and joints about, so the links are copied out before
    // the first split instead of being walked while they change.
    std::vector<std::pair<Joint*, void*>> links;
    for (JointLink* l = ikFirstLink(node); l; l = ikNextLink(l)) links.push_back({l->joint, l->other});
    for (const auto& [j, other] : links)
        if (other) (void)ikSplitOffComponent(j, other);
    leaveMember(node, member);
    selSetCurrobj(node, kWalkAll, kKeepTime | 1);
    return stop ? 1 : 0;
}

int32_t ikTreeHasGeometry(void* node) {
    if (isGeometry(node)) return 1;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        if (ikTreeHasGeometry(c)) return 1;
    return 0;
}

int32_t ikTreeHasFreeObject(void* node, void* nailed) {
    // An object whose component has no nail yields null here, so it counts as free whenever nailed
    // is not null.
    if (isGeometry(node) && ikGetNailedObject(node) != nailed) return 1;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        if (ikTreeHasFreeObject(c, nailed)) return 1;
    return 0;
}

namespace {
// The objects of the component and the joints they reach go into the group.
void moveComponent(Joint* j, void* o, void* g) {
    // Objects and joints are both collected before anything moves, since the walk relies on the
    // links staying put. A joint between two of these objects is listed twice, once from each end.
    // Nails are left out by the class test; ikSplitOffComponent places the nail itself.
    std::vector<void*> objects;
    forComponent(j, o, [&](void* x) { objects.push_back(x); });
    std::vector<Joint*> joints;
    for (void* x : objects)
        for (JointLink* l = ikFirstLink(x); l; l = ikNextLink(l))
            if (l->joint && l->joint != j && nodeGetClassId(l->joint) == kClassJoint) joints.push_back(l->joint);
    for (void* x : objects) {
        deformCutLinksOutside(x);
        (void)nodeAttachChild(g, x);
    }
    for (Joint* k : joints) (void)nodeAttachChild(g, k);
}

void putUnder(void* node, void* parent) {
    if (parent)
        (void)nodeAttachChild(parent, node);
    else
        sceneAttachObject(node);
}

void splitHierarchy(void* g) {
    // The last child that stayed is the place to resume from. Splitting off c can take several
    // siblings along, so neither c nor its old neighbour can be relied on. If group G stays and A
    // leaves together with B, the walk goes on with whatever now follows G.
    void* stayed = nullptr;
    for (void* c = nodeFirstSubobject(g); c;) {
        if (nodeGetClassId(c) == kClassGroup) {
            splitHierarchy(c);
        } else if (isGeometry(c)) {
            (void)ikSplitOffComponent(nullptr, c);
            // Still under g means the split did not take the object, so it counts as one that
            // stayed.
            if (nodeGetParentRaw(c) != g) {
                c = stayed ? nodeNextSubobject(stayed) : nodeFirstSubobject(g);
                continue;
            }
        }
        stayed = c;
        c = nodeNextSubobject(c);
    }
}
}  // namespace

int32_t ikSplitOffComponent(Joint* j, void* o) {
    void* r = ikHierarchyRoot(o);
    if (!o || r == o) return -1;
    // Null when the root is at top level. For a metaball member it is the member's parent, so what
    // is split off lands beside the member and not in the scene.
    void* p = nodeGetParent(r);
    int32_t n = 0;
    ikCountComponent(j, o, &n);
    if (n == 0) return 0;
    const uint16_t how = p ? 0x4000 : 0x4003;
    if (n > 1) {
        void* g = nullptr;
        if (groupCreate(&g) < 0) return -1;
        (void)animCopyScript(r, g);
        // The nail is looked up before the move but moved after it, because ikMoveNailInto decides
        // by whether the nail's object is already inside the new group.
        Joint* nail = ikFindNail(j, o);
        moveComponent(j, o, g);
        if (nail) {
            (void)ikMoveNailInto(nail, g);
        } else if (ikNailCreate(reinterpret_cast<void**>(&nail)) >= 0) {
            float at[3];
            if (j)
                std::memcpy(at, j->centre, sizeof at);
            else
                boxMiddle(o, at);
            placeNail(nail, o, at);
            if (nodeAttachChild(g, nail) < 0) (void)nodeDeleteTree(nail);
        }
        (void)svSet(kStateIkOptions, uint16_t(svGet(kStateIkOptions) | 0x200));
        putUnder(g, p);
        selSetCurrobj(g, 0, how);
    } else {
        // A lone object needs no nail. The nail goes along under the object while the transform is
        // baked and the object changes parent, and is deleted last.
        Joint* nail = ikFindNail(j, o);
        if (nail) (void)nodeAttachChild(o, nail);
        animBakeTransform(o);
        deformCutLinksOutside(o);
        (void)svSet(kStateIkOptions, uint16_t(svGet(kStateIkOptions) | 0x300));
        putUnder(o, p);
        selSetCurrobj(o, 0, how);
        if (nail) deleteNail(nail);
    }
    (void)svSet(kStateIkOptions, uint16_t(svGet(kStateIkOptions) & ~0x300));
    return 0;
}

int32_t ikSplitHierarchyCommand(int32_t doIt) {
    void* g = selGetCurrobj();
    if (nodeGetClassId(g) != kClassGroup) return 0;
    // With doIt at 0 this only reports that the command can run, which takes a current object that
    // is a group.
    if (!doIt) return 1;
    stateSet(kStateTool, kToolObject);
    splitHierarchy(g);
    // The splits change the current object, and the erase acts on the current object, so the group
    // is selected again first.
    selSetCurrobj(g, 0, 0x4000);
    (void)selEraseCurrobj(1, 0);
    return 1;
}
