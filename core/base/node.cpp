// Node classes, creation, deletion, attaching and child searches; see
// node.h.
#include "core/base/node.h"

#include <cstring>

#include "core/base/err.h"
#include "core/base/nodename.h"
#include "core/base/nodename_internal.h"
#include "core/base/object_internal.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"

namespace {

// Works because a node object begins with its NodeHeader; the cast does no check.
NodeHeader* hdr(void* obj) {
    return static_cast<NodeHeader*>(obj);
}

// Answers only the kind, as a number carried in the pointer. For the other aspects null makes
// nodeCreate skip the matching set-up.
void* aspectNodeDefault(void*, int16_t code) {
    return code == kAspectKind ? reinterpret_cast<void*>(kNodeKindHasChildren) : nullptr;
}
void* getParentField(void* obj) {
    return hdr(obj)->parent;
}
void* setParentField(void* obj, void* parent) {
    hdr(obj)->parent = parent;
    return obj;
}
int32_t drawNone(void*, DrawContext*) {
    return 0;
}
int32_t reservedNone(void*) {
    return errNotImplemented;
}
int32_t getBBoxNone(void*, const Mx34*, BBox6*) {
    return 0;
}
int32_t updateDerivedNone(void*, int32_t) {
    return 0;
}
int32_t hitTestNone(void*, const PickRay*) {
    return errNotImplemented;
}  // counts as a hit
int32_t selectStepNone(void*, int32_t) {
    return 0;
}
// Looks up the duplicate slot at call time, so a class that replaces duplicate later gets a
// matching copy without setting both.
int32_t copyByDuplicate(void* obj, void** out) {
    return objClass(obj)->duplicate(obj, out);
}
int32_t updateControlsNone(void*) {
    return errNotImplemented;
}
int32_t notifySelectNone(void*, int32_t) {
    return 0;
}
void notifyChangedNone(void*, uint32_t) {}

// The list link sits at the start of the object, so one address serves as object and as list
// entry.
ListNode* link(void* obj) {
    return static_cast<ListNode*>(obj);
}
uint16_t idOf(ListNode* n) {
    return objClass(n)->classId;
}
}  // namespace

int32_t nodeApplyXformNone(void*, TransformRecord*) {
    return 0;
}

// Fills each node slot with a default, so a class must set its own slots after this call or lose
// them. A size already set is kept; 0 becomes the plain record's size before objClassInit sees it.
void nodeClassInit(NodeClassRecord* cls, uint16_t classId) {
    if (cls->base.size == 0) cls->base.size = sizeof(NodeClassRecord);
    objClassInit(&cls->base, classId);
    cls->base.aspect = aspectNodeDefault;
    cls->base.getParent = getParentField;
    cls->base.setParent = setParentField;
    cls->base.nameOp = nodeNameOpDefault;
    cls->draw = drawNone;
    cls->applyXform = nodeApplyXformNone;
    cls->reserved = reservedNone;
    cls->getBBox = getBBoxNone;
    cls->updateDerived = updateDerivedNone;
    cls->hitTest = hitTestNone;
    cls->selectStep = selectStepNone;
    cls->copy = copyByDuplicate;
    cls->updateControls = updateControlsNone;
    cls->notifySelect = notifySelectNone;
    cls->notifyChanged = notifyChangedNone;
}

// Apart from the kind, which is a value, the answers are addresses inside the object: writing
// through them changes the node, and they die with it.
void* nodeAspectStandard(void* obj, int16_t code) {
    NodeHeader* h = hdr(obj);
    switch (code) {
        case kAspectKind:
            return reinterpret_cast<void*>(kNodeKindHasChildren);
        case kAspectName:
            return &h->name;
        case kAspectAxes:
            return h->axes;
        case kAspectXform:
            return &h->xform;
        case kAspectUnits:
            return &h->units;
        default:
            return nullptr;
    }
}

// Which parts get set up depends on what the class's aspect slot answers, so that slot must be in
// place before the first creation. A negative result from objNew is passed on at once.
int32_t nodeCreate(void** out, NodeClassRecord* cls, int32_t bodySize) {
    int32_t rc = objNew(out, &cls->base, bodySize);
    if (rc < 0) return rc;
    void* obj = *out;
    ObjClassRecord* base = &cls->base;
    if (nodeGetAspectValue(obj, kAspectKind) & kNodeKindHasChildren) {
        listInit(&hdr(obj)->children);
        // These assignments change the class record, not the object, and so hold for the whole
        // class. Slots the class has filled itself are left alone.
        if (objSlotIsBaseDefault(base, 0)) base->addChild = nodeAddChildDefault;
        if (objSlotIsBaseDefault(base, 1)) base->firstChild = nodeFirstChildDefault;
        if (objSlotIsBaseDefault(base, 2)) base->lastChild = nodeLastChildDefault;
    }
    if (float* axes = static_cast<float*>(base->aspect(obj, kAspectAxes)))
        std::memcpy(axes, kDefaultAxes, sizeof kDefaultAxes);
    if (Mx34* m = static_cast<Mx34*>(base->aspect(obj, kAspectXform))) *m = kMxIdentity;
    if (uint16_t* units = static_cast<uint16_t*>(base->aspect(obj, kAspectUnits)))
        *units = svGet(kStateObjectUnits);
    // The level-of-detail value (aspect 11) starts at 0: the body is zeroed.
    return 0;
}

uint16_t nodeGetClassId(const void* obj) {
    return obj ? objClass(obj)->classId : 0;
}

void* nodeGetAspect(void* obj, int16_t code) {
    return obj ? objClass(obj)->aspect(obj, code) : nullptr;
}

// Meant for aspects that are numbers, such as the kind; a null object or an unanswered aspect
// gives 0.
uintptr_t nodeGetAspectValue(void* obj, int16_t code) {
    return reinterpret_cast<uintptr_t>(nodeGetAspect(obj, code));
}

void* nodeFirstChild(void* obj) {
    return objClass(obj)->firstChild(obj);
}
void* nodeLastChild(void* obj) {
    return objClass(obj)->lastChild(obj);
}
int32_t nodeSerialize(void* obj, ChunkFile* file) {
    return objClass(obj)->serialize(obj, file);
}
int32_t nodeDraw(void* obj, DrawContext* req) {
    return nodeClass(obj)->draw(obj, req);
}
int32_t nodeSelectStep(void* obj, int32_t direction) {
    return nodeClass(obj)->selectStep(obj, direction);
}
int32_t nodeApplyXform(void* obj, TransformRecord* xf) {
    return nodeClass(obj)->applyXform(obj, xf);
}
int32_t nodeGetBBox(void* obj, const Mx34* m, BBox6* box) {
    return nodeClass(obj)->getBBox(obj, m, box);
}
int32_t nodeUpdateDerived(void* obj, int32_t what) {
    return nodeClass(obj)->updateDerived(obj, what);
}
void* nodeGetParentRaw(void* obj) {
    return objClass(obj)->getParent(obj);
}
void nodeNotifyChanged(void* obj, uint32_t flags) {
    nodeClass(obj)->notifyChanged(obj, flags);
}
int32_t nodeDuplicate(void* obj, void** out) {
    return objClass(obj)->duplicate(obj, out);
}
int32_t nodeCopy(void* obj, void** out) {
    return nodeClass(obj)->copy(obj, out);
}
int32_t nodeHitTest(void* obj, const PickRay* ray) {
    return nodeClass(obj)->hitTest(obj, ray);
}
int32_t nodeNotifySelect(void* obj, int32_t on) {
    return nodeClass(obj)->notifySelect(obj, on);
}
int32_t nodeNameOp(void* obj, int16_t op, NodeNameRef* ref) {
    return objClass(obj)->nameOp(obj, op, ref);
}

// Deletes depth first, children before their parent. Each pass asks for the first child afresh,
// which relies on a successful delete taking the child off the list. A child that failed but did
// leave the list does not stop the rest; one still at the front ends the work with its error and
// the parent stays.
int32_t nodeDeleteTree(void* obj) {
    if (!obj) return errNullPointer;
    while (void* child = nodeFirstChild(obj)) {
        int32_t rc = nodeDeleteTree(child);
        // A destroy slot that failed and left the child linked would loop.
        if (rc < 0 && nodeFirstChild(obj) == child) return rc;
    }
    return objDelete(obj);
}

int32_t nodeDeleteAndClearRaw(void** var) {
    if (!var || !*var) return 0;
    int32_t rc = nodeDeleteTree(*var);
    // After a failure the variable keeps its pointer, because the node may still exist.
    if (rc >= 0) *var = nullptr;
    return rc;
}

// The parent field is written only after addChild succeeded: nodeAddChildDefault compares the old
// field with the new parent to spot a child that is already there, and a failed add leaves the
// field as it was.
int32_t nodeAttachChild(void* parent, void* child) {
    if (!parent) {
        nameIndexUnlink(child);
        objClass(child)->setParent(child, nullptr);
        return 0;
    }
    int32_t rc = objClass(parent)->addChild(parent, child);
    if (rc < 0) return rc;
    objClass(child)->setParent(child, parent);
    return 0;
}

int32_t nodeSetParent(void* child, void* parent) {
    return nodeAttachChild(parent, child);
}

// Keeps the order the searches below depend on: subobjects (ids under kClassAttrBoundary) first,
// by rising class id, then attributes in the order they were added.
int32_t nodeAddChildDefault(void* parent, void* child) {
    ListHeader* list = &hdr(parent)->children;
    uint16_t id = nodeGetClassId(child);
    if (id >= kClassAttrBoundary) {
        // Adding an attribute that is already linked moves it to the tail.
        listRemoveIfLinked(link(child));
        listAddTail(list, link(child));
        return 0;
    }
    // A subobject already under this parent keeps its place and its name.
    if (hdr(child)->parent == parent) return 0;
    nameIndexUnlink(child);
    // Walks back over attributes and higher ids. With classes 2, 5 and 9 all below the boundary, a
    // new 5 stops at the old 5 and goes in behind it, so equal ids stay in order of arrival.
    ListNode* x = list->tailpred;
    while (x->pred && idOf(x) > id) x = x->pred;
    // x may be the header: the front.
    if (nameIndexAttachFast(parent, child, x)) return 0;
    // The slower way: the name is settled before the child joins the list, and the index learns of
    // the child only once it is linked.
    nodeUniquifyChildName(parent, child);
    listInsertAfter(link(child), x);
    nameIndexAttached(parent, child);
    return 0;
}

// Leaves the name alone when it cannot be read or when ref.second is not 0. Otherwise the same ref
// goes to the parent, which may alter it, and it is written to the child only on an answer of 1.
void nodeUniquifyChildName(void* parent, void* child) {
    NodeNameRef ref = {};
    if (nodeNameOp(child, kNameOpGet, &ref) < 0 || ref.second != 0) return;
    if (nodeNameOp(parent, kNameOpNextFree, &ref) == 1) (void)nodeNameOp(child, kNameOpSet, &ref);
}

void* nodeFirstChildDefault(void* obj) {
    return listGetHead(&hdr(obj)->children);
}
void* nodeLastChildDefault(void* obj) {
    return listGetTail(&hdr(obj)->children);
}

// A parent flagged kNodeSceneBoundary is reported as none, so upward walks end below it;
// nodeGetParentRaw still returns it.
void* nodeGetParent(void* obj) {
    if (!obj) return nullptr;
    void* p = nodeGetParentRaw(obj);
    if (p && (hdr(p)->flags & kNodeSceneBoundary)) return nullptr;
    return p;
}

// Yields the topmost node under the scene boundary, or obj itself when it has no visible parent.
void* nodeGetRoot(void* obj) {
    if (!obj) return nullptr;
    while (void* p = nodeGetParent(obj)) obj = p;
    return obj;
}

// Subobjects come first in the list, so an attribute at the front means there are none.
void* nodeFirstSubobject(void* obj) {
    void* c = nodeFirstChild(obj);
    return c && nodeGetClassId(c) < kClassAttrBoundary ? c : nullptr;
}

void* nodeNextSubobject(void* node) {
    ListNode* n = link(node)->succ;
    // An entry without a succ is the list's end marker, not a node, and must not have its class
    // read.
    return n && n->succ && idOf(n) < kClassAttrBoundary ? n : nullptr;
}

// Calls fn for the direct children of one class until it returns non-zero, which becomes the
// result. Subobjects are visited front to back, attributes from the tail back, so the latest
// attribute comes first; both walks stop at the boundary between the two groups.
int32_t nodeForEachOfClass(void* obj, int32_t (*fn)(void*, void*), void* arg, int16_t classId) {
    // The class ids are unsigned: an argument of -1 means 65535 and must compare as such with the
    // boundary.
    uint16_t id = static_cast<uint16_t>(classId);
    if (id >= kClassAttrBoundary) {
        ListNode* x = static_cast<ListNode*>(nodeLastChild(obj));
        while (x && x->pred && idOf(x) >= kClassAttrBoundary) {
            // The neighbour is fetched before the call, so fn may unlink or delete the entry it is
            // given, but not that neighbour.
            ListNode* prev = x->pred;
            if (idOf(x) == id)
                if (int32_t r = fn(x, arg)) return r;
            x = prev;
        }
        return 0;
    }
    ListNode* x = static_cast<ListNode*>(nodeFirstChild(obj));
    while (x && x->succ && idOf(x) < kClassAttrBoundary) {
        ListNode* next = x->succ;
        if (idOf(x) == id)
            if (int32_t r = fn(x, arg)) return r;
        x = next;
    }
    return 0;
}

// The low 16 bits of id are the class; kFindMoveToTail may be added to them. It matters for
// attributes only, since moving a subobject would break the class order.
void* nodeFindChild(void* obj, uint32_t id) {
    // The first child nodeForEachOfClass would visit.
    uint16_t cls = static_cast<uint16_t>(id & 0xFFFF);
    void* found = nullptr;
    if (cls >= kClassAttrBoundary) {
        for (ListNode* x = static_cast<ListNode*>(nodeLastChild(obj));
             x && x->pred && idOf(x) >= kClassAttrBoundary; x = x->pred)
            if (idOf(x) == cls) {
                found = x;
                break;
            }
    } else {
        for (ListNode* x = static_cast<ListNode*>(nodeFirstChild(obj));
             x && x->succ && idOf(x) < kClassAttrBoundary; x = x->succ)
            if (idOf(x) == cls) {
                found = x;
                break;
            }
    }
    // Attribute searches start at the tail, so an entry moved there is met first next time. With
    // attributes A, B, C, finding A leaves B, C, A.
    if (found && (id & kFindMoveToTail) && cls >= kClassAttrBoundary) {
        ListNode* n = link(found);
        if (n->succ->succ) {  // not already last
            ListHeader* list = &hdr(obj)->children;
            listRemove(n);
            listAddTail(list, n);
        }
    }
    return found;
}

// Continues in the direction of nodeFindChild: forward for subobjects, backward for attributes.
// The entry must be linked, as its neighbour is read unchecked, and should lie in the same group
// as classId; from an attribute, a search for a subobject class ends at once with null.
void* nodeNextOfClass(void* entry, uint16_t classId) {
    ListNode* x = link(entry);
    if (classId < kClassAttrBoundary) {
        for (x = x->succ; x->succ && idOf(x) < kClassAttrBoundary; x = x->succ)
            if (idOf(x) == classId) return x;
        return nullptr;
    }
    for (x = x->pred; x->pred && idOf(x) >= kClassAttrBoundary; x = x->pred)
        if (idOf(x) == classId) return x;
    return nullptr;
}

// The mirror of nodeNextOfClass, so for attributes "previous" means towards the tail.
void* nodePrevOfClass(void* entry, uint16_t classId) {
    ListNode* x = link(entry);
    if (classId < kClassAttrBoundary) {
        for (x = x->pred; x->pred && idOf(x) < kClassAttrBoundary; x = x->pred)
            if (idOf(x) == classId) return x;
        return nullptr;
    }
    for (x = x->succ; x->succ && idOf(x) >= kClassAttrBoundary; x = x->succ)
        if (idOf(x) == classId) return x;
    return nullptr;
}

// Last in search order: for attributes this is the one nearest the front of the list, that is, the
// match furthest from the tail.
void* nodeFindLastOfClass(void* obj, uint16_t classId) {
    void* x = nodeFindChild(obj, classId);
    if (!x) return nullptr;
    while (void* n = nodeNextOfClass(x, classId)) x = n;
    return x;
}

// Each node is notified before its subobjects; attributes are not notified. The next sibling is
// read after the child's call returns, so a handler must not unlink its own node.
void nodeNotifyChangedTree(void* node, uint32_t flags) {
    nodeNotifyChanged(node, flags);
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        nodeNotifyChangedTree(c, flags);
}

// One bit of mask set in the node or in any subobject below it is enough; attributes are not
// examined.
int32_t nodeTreeAnyFlag(void* node, uint32_t mask) {
    if (hdr(node)->flags & mask) return 1;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c))
        if (nodeTreeAnyFlag(c, mask)) return 1;
    return 0;
}

// Compares addresses only. The callback's 1 is expected back as the walk's result, and anything
// else, an error included, counts as not found.
int32_t nodeTreeContains(void* root, void* node) {
    if (!root) return 0;
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.callback = [](void* n, void* arg) -> int32_t { return n == arg ? 1 : 0; };
    req.argument = node;
    req.mode = kWalkAll;
    return treeWalk(root, &req) == 1 ? 1 : 0;
}
