// The five skeleton node classes: their records, slots, link maintenance
// and duplication, and the walks over links; see skeleton.h.
#include "core/sim/skeleton.h"

#include <cstring>
#include <initializer_list>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/sim/skelchunks.h"
#include "core/sim/skelpose.h"
#include "core/sim/ikdraw.h"
#include "core/sim/ikpanel.h"
#include "core/special/metaball.h"

namespace {
// The records start zeroed and are filled by ensureClasses on the first create call.
NodeClassRecord gJointClass = {};
NodeClassRecord gNailClass = {};
NodeClassRecord gEffectorClass = {};
NodeClassRecord gLinkClass = {};
NodeClassRecord gBoneClass = {};

// One entry of the duplication map a tree copy builds: the link copied
// from a source link, keyed by the source link's joint and owner. The
// joint's own copy consumes the entries of its source joint; an entry
// whose link is deleted first goes with it.
struct DupEntry {
    DupEntry* next;
    // The joint and owner belong to the source tree; they serve as the search key, while the copy
    // is the link to be handed to the new joint.
    Joint* sourceJoint;
    void* sourceObject;
    JointLink* copy;
};
DupEntry* gDupMap = nullptr;

// Frees the map entries the test picks.
template <class F>
void dropEntries(F picked) {
    // The walk holds the address of the pointer to the entry, so removing the head needs no
    // special case. After a removal it stays put, as that pointer already leads to the next entry.
    for (DupEntry** e = &gDupMap; *e;) {
        if (!picked(*e)) {
            e = &(*e)->next;
            continue;
        }
        DupEntry* gone = *e;
        *e = gone->next;
        memFree(gone);
    }
}

void* value(uintptr_t v) {
    return reinterpret_cast<void*>(v);
}

// Shared by joints, nails, bones and effectors; the class constant is the only answer that
// differs. Name, axes and transform come from the standard node handling, and unknown codes give
// null.
void* jointAspectCommon(void* obj, int16_t code, uintptr_t classConst) {
    switch (code) {
        case kAspectKind:
            return value(kNodeKindGeometric | kNodeKindHasChildren);
        case kAspectName:
        case kAspectAxes:
        case kAspectXform:
            return nodeAspectStandard(obj, code);
        case kAspectCopyable:
        case kAspectGluable:
        case kAspectPickTarget:
        case kAspectPlaces:
            return value(1);
        case kAspectClassConst:
            return value(classConst);
        default:
            return nullptr;
    }
}
void* jointAspect(void* obj, int16_t code) {
    return jointAspectCommon(obj, code, 56);
}
void* effectorAspect(void* obj, int16_t code) {
    return jointAspectCommon(obj, code, 0);
}
void* linkAspect(void*, int16_t code) {
    switch (code) {
        case kAspectKind:
        case kAspectCopyable:
        case kAspectGluable:
        case kAspectPickTarget:
        case kAspectPlaces:
            return value(1);
        // A link has no name, axes or transform of its own, so those codes give null.
        default:
            return nullptr;
    }
}

JointLink* asLink(void* n) {
    return static_cast<JointLink*>(n);
}

// The link of one side: made when the object has none to this joint.
void linkSide(Joint* j, void* object, void* other, void* parent) {
    if (!object) return;
    // An existing link is only updated, so attaching a joint again does not add a second link.
    // ikFindLink relies on this, as it returns the first match.
    if (JointLink* l = ikFindLink(object, j)) {
        l->other = other;
        return;
    }
    void* n = nullptr;
    if (ikLinkCreate(&n) < 0) return;
    JointLink* l = asLink(n);
    l->joint = j;
    l->other = other;
    // The link takes over the selected bit of the joint's new parent.
    l->flags = kNodeMember | (nodeHeader(parent)->flags & kNodeSelected);
    if (nodeAttachChild(object, l) < 0) (void)nodeDeleteTree(l);
}

// Getting a parent is what connects a joint: object1 and object2 must be set before the attach,
// and each object then receives a link that names the other. Losing the parent leaves the links in
// place.
void* jointSetParent(void* obj, void* parent) {
    Joint* j = static_cast<Joint*>(obj);
    j->head.parent = parent;
    if (parent) {
        linkSide(j, j->object1, j->object2, parent);
        linkSide(j, j->object2, j->object1, parent);
    }
    return obj;
}

// Deletes the object's link to the joint, when it has one.
void unlinkSide(void* object, Joint* j) {
    if (JointLink* l = object ? ikFindLink(object, j) : nullptr) (void)nodeDeleteTree(l);
}

// Deleting each link runs linkDestroy, which clears the joint's fields, so the joint must still be
// intact here. Its map entries go as well, since a later duplication could otherwise match a freed
// joint.
int32_t jointDestroy(void* obj) {
    Joint* j = static_cast<Joint*>(obj);
    ikJointFreeLimitShapes(j);
    ikReleaseEditedJoint(j);
    unlinkSide(j->object1, j);  // clears object1
    unlinkSide(j->object2, j);
    dropEntries([j](const DupEntry* e) { return e->sourceJoint == j; });
    return nodeDestroyDefault(obj);
}

// The chain of a drag is cleared before the effector goes.
int32_t effectorDestroy(void* obj) {
    // ikClearChain finds the chain through object1 and its links, which jointDestroy removes, so
    // the order cannot be swapped.
    ikClearChain(static_cast<Joint*>(obj));
    return jointDestroy(obj);
}

// Attached, the effector builds the chain from its object to the nail.
void* effectorSetParent(void* obj, void* parent) {
    (void)jointSetParent(obj, parent);
    Joint* e = static_cast<Joint*>(obj);
    // The links made by jointSetParent must exist before the chain is built from the effector's
    // object.
    if (parent) (void)ikBuildChain(e, e->object1);
    return obj;
}

// Separates the owner from the joint without deleting the joint. The side held by the owner
// becomes null, and the link on the other object stays but no longer names this owner, so walks do
// not step onto a node that is going away.
int32_t linkDestroy(void* obj) {
    JointLink* l = asLink(obj);
    if (Joint* j = l->joint) {
        if (j->object1 == l->parent) j->object1 = nullptr;
        if (j->object2 == l->parent) j->object2 = nullptr;
        if (l->other) {
            if (JointLink* back = ikFindLink(l->other, j)) back->other = nullptr;
        }
    }
    // A copied link deleted before its joint was copied must not stay in the map, or takeDupEntry
    // would return freed memory.
    dropEntries([l](const DupEntry* e) { return e->copy == l; });
    return nodeDestroyDefault(obj);
}

// First half of copying a skeleton: the copy still names the source joint, its other is not filled
// in, and the entry waits for jointDuplicate to finish the job. A link without a joint cannot be
// copied.
int32_t linkDuplicate(void* obj, void** out) {
    *out = nullptr;
    JointLink* l = asLink(obj);
    if (!l->joint) return errGeneric;
    // The entry is allocated before the link, so running out of memory here leaves no link to
    // undo.
    DupEntry* e = static_cast<DupEntry*>(memAlloc(sizeof(DupEntry)));
    if (!e) return errNoMemory;
    int32_t rc = ikLinkCreate(out);
    if (rc < 0) {
        memFree(e);
        return rc;
    }
    JointLink* c = asLink(*out);
    c->joint = l->joint;
    c->flags = l->flags;
    *e = {gDupMap, l->joint, l->parent, c};
    gDupMap = e;
    return 0;
}

// The newest map entry of the source joint for one of its objects; the
// entry is taken off the map and freed.
JointLink* takeDupEntry(Joint* source, void* object) {
    if (!object) return nullptr;
    // New entries go in at the head, so the first match is the newest copy.
    for (DupEntry** e = &gDupMap; *e; e = &(*e)->next) {
        if ((*e)->sourceJoint != source || (*e)->sourceObject != object) continue;
        DupEntry* found = *e;
        *e = found->next;
        JointLink* c = found->copy;
        memFree(found);
        return c;
    }
    return nullptr;
}

// Second half of copying a skeleton. If A and B are copied as A2 and B2 and then J, the map holds
// A's and B's link copies, and the new joint gets object1 = A2 and object2 = B2. The links must be
// copied before the joint; with no entries in the map the new joint connects nothing.
int32_t jointDuplicate(void* obj, void** out) {
    *out = nullptr;
    Joint* s = static_cast<Joint*>(obj);
    int32_t rc = 0;
    switch (nodeGetClassId(obj)) {
        case kClassJoint:
            rc = ikJointCreate(out);
            break;
        case kClassNail:
            rc = ikNailCreate(out);
            // The copied Nail track finds its object through the copy.
            if (rc >= 0) animNailTrackSetTarget(obj, *out);
            break;
        case kClassEffector:
            rc = ikEffectorCreate(out);
            break;
        default:
            return errGeneric;
    }
    if (rc < 0) return rc;
    Joint* j = static_cast<Joint*>(*out);
    (void)nodeCopyName(obj, j);
    std::memcpy(j->head.axes, s->head.axes, sizeof j->head.axes);
    j->head.xform = s->head.xform;
    j->size = s->size;
    j->dof = s->dof;
    std::memcpy(j->centre, s->centre, sizeof j->centre);
    std::memcpy(j->center1, s->center1, sizeof j->center1);
    std::memcpy(j->center2, s->center2, sizeof j->center2);
    std::memcpy(j->x, s->x, sizeof j->x);
    std::memcpy(j->y, s->y, sizeof j->y);
    std::memcpy(j->z1, s->z1, sizeof j->z1);
    std::memcpy(j->z2, s->z2, sizeof j->z2);
    std::memcpy(j->up, s->up, sizeof j->up);
    for (int32_t i = 0; i < kIkDofCount; ++i) {
        j->dofs[i] = s->dofs[i];
        // The shape belongs to the source joint. Keeping the pointer would let two joints free the
        // same shape, so it is cleared and the copy builds its own.
        j->dofs[i].limitShape = nullptr;
    }
    (void)ikJointBuildLimitShapes(j, 0);
    JointLink* side1 = takeDupEntry(s, s->object1);
    JointLink* side2 = takeDupEntry(s, s->object2);
    // Entries left for this joint came from copies that did not take it.
    while (takeDupEntry(s, s->object1) || takeDupEntry(s, s->object2)) {
    }
    // The parent of a copied link is the copied object, so the link must already be attached
    // there. A side whose object was not copied has no entry and stays empty.
    if (side1) j->object1 = side1->parent;
    if (side2) j->object2 = side2->parent;
    // Both object fields are settled before either link is finished, because each link names the
    // object on the opposite side. If only A was copied, its link gets a null other.
    if (side1) {
        side1->joint = j;
        side1->other = j->object2;
    }
    if (side2) {
        side2->joint = j;
        side2->other = j->object1;
    }
    return 0;
}

// A bone has no joints to reconnect, so its name, axes and transform are the whole copy.
int32_t boneDuplicate(void* obj, void** out) {
    int32_t rc = ikBoneCreate(out);
    if (rc < 0) return rc;
    Bone* b = static_cast<Bone*>(*out);
    (void)nodeCopyName(obj, b);
    std::memcpy(b->head.axes, nodeHeader(obj)->axes, sizeof b->head.axes);
    b->head.xform = nodeHeader(obj)->xform;
    return 0;
}

int32_t jointNotifySelect(void* obj, int32_t on) {
    if (on)
        ikSetEditedJoint(obj);
    else
        ikReleaseEditedJoint(obj);
    return 0;
}

void fillJointSlots(NodeClassRecord* cls, uint16_t id) {
    nodeClassInit(cls, id);
    cls->base.destroy = jointDestroy;
    cls->base.aspect = jointAspect;
    cls->base.setParent = jointSetParent;
    cls->base.duplicate = jointDuplicate;
    cls->notifySelect = jointNotifySelect;
}

void ensureClasses() {
    // A class id other than 0 means the records are already filled, which makes this cheap to call
    // from every create function.
    if (gJointClass.base.classId) return;
    fillJointSlots(&gJointClass, kClassJoint);
    fillJointSlots(&gNailClass, kClassNail);
    fillJointSlots(&gEffectorClass, kClassEffector);
    // The effector's own slots must come after fillJointSlots, which would otherwise put the joint
    // versions back.
    gEffectorClass.base.destroy = effectorDestroy;
    gEffectorClass.base.aspect = effectorAspect;
    gEffectorClass.base.setParent = effectorSetParent;
    nodeClassInit(&gLinkClass, kClassJointLink);
    gLinkClass.base.destroy = linkDestroy;
    gLinkClass.base.aspect = linkAspect;
    gLinkClass.base.duplicate = linkDuplicate;
    nodeClassInit(&gBoneClass, kClassBone);
    gBoneClass.base.aspect = jointAspect;
    gBoneClass.base.duplicate = boneDuplicate;
    gBoneClass.applyXform = nodeApplyXformDefault;
    gJointClass.draw = ikJointDraw;
    gNailClass.draw = ikNailDraw;
    gEffectorClass.draw = ikEffectorDraw;
    gBoneClass.draw = ikBoneDraw;
    gJointClass.applyXform = ikJointApplyXform;
    gNailClass.applyXform = ikJointApplyXform;
    gEffectorClass.applyXform = ikEffectorApplyXform;
    gLinkClass.applyXform = ikLinkApplyXform;
    ikInstallSerializers(&gJointClass, &gNailClass, &gBoneClass);
}

int32_t createJointKind(void** out, NodeClassRecord* cls, const char* name) {
    ensureClasses();
    // Joints, nails and effectors share the same record size, which is what lets the code cast all
    // three to Joint; only the class record and name differ.
    int32_t rc = nodeCreate(out, cls, int32_t(sizeof(Joint)));
    if (rc < 0) return rc;
    Joint* j = static_cast<Joint*>(*out);
    j->size = 1.0f;
    rc = nodeSetName(j, name, 0);
    // On failure the caller gets a null pointer along with the error, and the half-made node is
    // gone.
    if (rc < 0) {
        (void)nodeDeleteTree(j);
        *out = nullptr;
    }
    return rc;
}

// Walk marks: a search marks each link it passes and clears them after.
void clearMarks(void* object) {
    for (JointLink* l = ikFirstLink(object); l; l = ikNextLink(l)) {
        if (!(l->linkFlags & kIkLinkVisited)) continue;
        l->linkFlags &= ~kIkLinkVisited;
        if (l->other) clearMarks(l->other);
    }
}

// Depth-first search that leaves out the joint it came through, so it does not turn straight back.
// Marks go on links and remain after the return, so a caller must run clearMarks from the same
// object.
Joint* findNailFrom(void* start, void* object) {
    for (JointLink* l = ikFirstLink(object); l; l = ikNextLink(l)) {
        if (!l->joint || l->joint == start || (l->linkFlags & kIkLinkVisited)) continue;
        l->linkFlags |= kIkLinkVisited;
        // The class is tested before other, because a nail holds one object and its link then
        // leads nowhere further.
        if (nodeGetClassId(l->joint) == kClassNail) return l->joint;
        if (!l->other) continue;
        if (Joint* n = findNailFrom(l->joint, l->other)) return n;
    }
    return nullptr;
}

Joint* nailBelow(void* node) {
    if (nodeGetClassId(node) == kClassNail) {
        Joint* n = static_cast<Joint*>(node);
        // A nail without an object does not count, and the search goes on below it.
        if (n->object1) return n;
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        if (Joint* n = nailBelow(c)) return n;
    return nullptr;
}
}  // namespace

int32_t ikJointCreate(void** out) {
    int32_t rc = createJointKind(out, &gJointClass, "Joint");
    // Only joints get the default limits; nails and effectors keep what the create step left in
    // them.
    if (rc >= 0) ikJointSetDefaultDofs(static_cast<Joint*>(*out));
    return rc;
}
int32_t ikNailCreate(void** out) {
    return createJointKind(out, &gNailClass, "Nail");
}
int32_t ikEffectorCreate(void** out) {
    return createJointKind(out, &gEffectorClass, "Effector");
}
int32_t ikBoneCreate(void** out) {
    ensureClasses();
    int32_t rc = nodeCreate(out, &gBoneClass, int32_t(sizeof(Bone)));
    if (rc < 0) return rc;
    rc = nodeSetName(*out, "Bone", 0);
    if (rc < 0) {
        (void)nodeDeleteTree(*out);
        *out = nullptr;
    }
    return rc;
}
int32_t ikLinkCreate(void** out) {
    ensureClasses();
    int32_t rc = objNew(out, &gLinkClass.base, int32_t(sizeof(JointLink)));
    if (rc < 0) return rc;
    JointLink* l = asLink(*out);
    // Links are made with objNew and not nodeCreate, so the child list and flags are set here. The
    // joint is left to the caller.
    listInit(&l->children);
    l->flags = kNodeMember;
    return 0;
}

void ikJointSetDefaultDofs(Joint* j) {
    for (int32_t i = 0; i < kIkDofCount; ++i) {
        IkDof& d = j->dofs[i];
        // The first three entries are rotations and the rest translations. The range is symmetric:
        // a limit of L gives low = -L and high = L, with the value in the middle at 0.
        const float lim = i < 3 ? kIkRotLimitDefault : kIkTransLimitDefault;
        d.stiffness = 0;
        d.low = -lim;
        d.high = lim;
        d.value = 0;
        d.delta = 0;
        d.flags = kIkLimitsOn;
    }
}

// The chain runs from the nail along chainLink. The next joint is read before the field is
// cleared, and without a nail there is nothing to do.
void ikClearChain(Joint* effector) {
    for (Joint* k = ikFindNail(effector, effector->object1); k;) {
        Joint* next = ikAsJoint(k->chainLink);
        k->chainLink = nullptr;
        k->dof &= uint16_t(~kIkReversed);
        k = next;
    }
}

void ikPlaceAt(Joint* j, void* object, const float* point) {
    j->object1 = object;
    // The object's full axes are copied first and the origin is then overwritten with the point,
    // so the joint takes the object's orientation but sits at the given place. If the object has
    // no axes, the joint keeps its own orientation.
    if (const float* a = static_cast<const float*>(nodeGetAspect(object, kAspectAxes)))
        std::memcpy(j->head.axes, a, sizeof j->head.axes);
    std::memcpy(j->head.axes, point, 3 * sizeof(float));
    // All three centres start at the same point, so the joint begins with no offset between its
    // sides.
    for (float* q : {j->center1, j->center2, j->centre}) std::memcpy(q, point, 3 * sizeof(float));
    (void)mxMakeRotAboutCenter3f(j->head.axes, j->head.axes + 3, &j->head.xform, nullptr, 1);
}

bool ikIsJointKind(const void* node) {
    const uint16_t id = nodeGetClassId(node);
    return id == kClassJoint || id == kClassNail || id == kClassEffector;
}

Joint* ikAsJoint(void* node) {
    return ikIsJointKind(node) ? static_cast<Joint*>(node) : nullptr;
}

JointLink* ikFirstLink(void* object) {
    return object ? static_cast<JointLink*>(nodeFindChild(object, kClassJointLink)) : nullptr;
}

JointLink* ikNextLink(JointLink* l) {
    return static_cast<JointLink*>(nodeNextOfClass(l, kClassJointLink));
}

JointLink* ikFindLink(void* object, void* joint) {
    for (JointLink* l = ikFirstLink(object); l; l = ikNextLink(l))
        if (l->joint == joint) return l;
    return nullptr;
}

// Leaving out start keeps the search on one side of that joint; null searches the whole component.
// The marks are cleared whether or not a nail was found, since a leftover mark would hide that
// link from the next search.
Joint* ikFindNail(void* start, void* object) {
    if (!object) return nullptr;
    Joint* n = findNailFrom(start, object);
    clearMarks(object);
    return n;
}

void* ikGetNailedObject(void* node) {
    if (!node) return nullptr;
    Joint* n = nullptr;
    switch (nodeGetClassId(node)) {
        case kClassNail:
            return static_cast<Joint*>(node)->object1;
        case kClassJoint: {
            Joint* j = static_cast<Joint*>(node);
            // Either object will do, because the null start lets the search cross the joint itself
            // to the other side.
            n = ikFindNail(nullptr, j->object1 ? j->object1 : j->object2);
            break;
        }
        default:
            n = ikFindNail(nullptr, node);
            break;
    }
    return n ? n->object1 : nullptr;
}

Joint* ikFindNailBelow(void* node) {
    return node ? nailBelow(node) : nullptr;
}

void* ikGetRootObject(void* node) {
    // A metaball group gives null without a look at the nails below it.
    if (!node || nodeGetClassId(node) == kClassMetaballGroup) return nullptr;
    Joint* n = nailBelow(node);
    return n ? n->object1 : nullptr;
}
