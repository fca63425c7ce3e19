// The chain's pose records and the pose undo of an IK drag.
#include "core/sim/skelpose.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "core/anim/anim.h"
#include "core/base/object.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/xformtree.h"
#include "core/view/sceneview.h"

namespace {
ObjClassRecord gPoseClass = {};
ObjClassRecord gSnapshotClass = {};

// Kinematics keys: the frame type the object tool records after a drag.
constexpr int32_t kFrameKinematics = 24;

// Ends because destroying a snapshot unlinks it, which gives the list a new head each time round.
void deleteSnapshots(ListHeader* list) {
    while (ListNode* n = listGetHead(list)) (void)objDelete(ikSnapshotFromPoseLink(n));
}

// The snapshots are attached to the chain's nodes, not to this record, so destroying the record's
// own node would not reach them.
int32_t poseDestroy(void* obj) {
    deleteSnapshots(&static_cast<IkPoseRecord*>(obj)->snapshots);
    return nodeDestroyDefault(obj);
}

// A snapshot may go before its record does, and must then leave the list or the record would keep
// a dangling link. One fresh from `ikSnapshotCreate` is on no list yet, hence the conditional
// removal.
int32_t snapshotDestroy(void* obj) {
    listRemoveIfLinked(&static_cast<IkJointSnapshot*>(obj)->poseLink);
    return nodeDestroyDefault(obj);
}

void ensureClasses() {
    // A nonzero class id marks both classes as set up, since they are filled in together.
    if (gPoseClass.classId) return;
    objClassInit(&gPoseClass, kClassIkPoseRecord);
    gPoseClass.destroy = poseDestroy;
    objClassInit(&gSnapshotClass, kClassIkJointSnapshot);
    gSnapshotClass.destroy = snapshotDestroy;
}

// Hands over ownership and keeps the order; `from` is left empty, so deleting its record later
// spares the snapshots.
void moveSnapshots(ListHeader* from, ListHeader* to) {
    while (ListNode* n = listGetHead(from)) {
        listRemove(n);
        listAddTail(to, n);
    }
}

// Moves the nail to another member: the old link is deleted while `object1` still names its
// object, then the nail takes the new object's frame.
void placeNailOn(Joint* n, void* object, void* owner, const float* at) {
    if (JointLink* l = n->object1 ? ikFindLink(n->object1, n) : nullptr) (void)nodeDeleteTree(l);
    n->object1 = object;
    (void)nodeAttachChild(owner, n);
    if (const float* a = static_cast<const float*>(nodeGetAspect(object, kAspectAxes)))
        std::memcpy(n->head.axes, a, sizeof n->head.axes);
    if (const Mx34* m = static_cast<const Mx34*>(nodeGetAspect(object, kAspectXform)))
        n->head.xform = *m;
    // Must follow the copy of the axes, which also brought the object's origin; only the
    // directions are to stay.
    std::memcpy(n->head.axes, at, 3 * sizeof(float));
    for (float* q : {n->center1, n->center2, n->centre}) std::memcpy(q, at, 3 * sizeof(float));
    ikJointUpdateFromObjects(n);
}

// Goes back in one of two ways. With snapshots, each joint gets the difference to its stored
// values and the nail carries it through the chain; without them, the inverse of the drag's total
// transform is applied.
int32_t poseUndo(UndoRecord* rec, IkPoseRecord* p) {
    void* owner = objGetParentFromList(rec);
    if (!owner) return 0;
    if (selGetCurrobj() != owner) selSetCurrobj(owner, 0, 0);
    // Comes before the deltas are worked out, so they are measured from the joint values at the
    // stored time.
    if (p->time != animGetActiveTime()) (void)animSetActiveTime(p->time, 0);
    if (listGetHead(&p->snapshots)) {
        while (ListNode* ln = listGetHead(&p->snapshots)) {
            IkJointSnapshot* s = ikSnapshotFromPoseLink(ln);
            // Propagation adds the delta to the value: with 30 now and 10 stored, the delta is -20
            // and the joint ends at 10. The limits are not applied here.
            if (Joint* k = ikAsJoint(objGetParentFromList(s)))
                for (int32_t i = 0; i < kIkDofCount; ++i) k->dofs[i].delta = s->values[i] - k->dofs[i].value;
            (void)objDelete(s);
        }
        Joint* n = ikAsJoint(p->nail);
        if (n && p->nailObject) {
            // The nail is put back on its former member first, because the propagation starts from
            // it.
            if (p->nailObject != n->object1) placeNailOn(n, p->nailObject, owner, p->nailPosition);
            TransformRecord back;
            xformInit(&back);
            // The record moves nothing by itself. This bit makes `ikJointApplyXform` go on to the
            // joint's objects, where the waiting deltas are committed.
            back.kind |= kIkXformPropagate;
            (void)nodeApplyXform(n, &back);
        }
    } else if (p->nail) {
        // A copy is inverted, so the stored record keeps its kind for the key test below.
        TransformRecord back = p->xform;
        if (xformMakeInverse(&back) >= 0) {
            back.kind |= kIkXformPropagate;
            if (ikAsJoint(p->nail))
                (void)nodeApplyXform(p->nail, &back);
            else
                (void)nodeApplyXformTree(p->nail, &back, 3);
        }
    }
    if (p->xform.kind & kIkXformKeyed)
        (void)animUnsetKey(owner, kFrameKinematics);
    else
        (void)animAutoKey(owner, kFrameKinematics);
    viewsRedrawCurrent();
    return 0;
}

int32_t poseUndoHandler(UndoRecord* rec, int32_t op, void* payload) {
    IkPoseRecord* p = static_cast<IkPoseRecord*>(undoPayload(rec));
    switch (op) {
        case kUndoQuery:
            return 2;
        case kUndoStore: {
            IkPoseRecord* from = static_cast<IkPoseRecord*>(payload);
            // The stored record is plain undo data, not an attached node, so its header stays
            // zero. The list needs its own init, as zeroed memory is not an empty list.
            std::memset(p, 0, sizeof *p);
            listInit(&p->snapshots);
            p->nail = from->nail;
            p->nailObject = from->nailObject;
            std::memcpy(p->nailPosition, from->nailPosition, sizeof p->nailPosition);
            // Taken at the push; the time field of the incoming record is not used.
            p->time = animGetActiveTime();
            p->xform = from->xform;
            moveSnapshots(&from->snapshots, &p->snapshots);
            return 0;
        }
        case kUndoFree:
            // After an undo the list is already empty; this serves steps dropped without being
            // undone.
            deleteSnapshots(&p->snapshots);
            return 0;
        case kUndoUndo:
            return poseUndo(rec, p);
        default:
            return 0;  // a pose step cannot be redone
    }
}
}  // namespace

IkJointSnapshot* ikSnapshotFromPoseLink(ListNode* n) {
    // Steps back from the embedded link to the start of its snapshot; valid only for nodes that
    // are a `poseLink`.
    return reinterpret_cast<IkJointSnapshot*>(reinterpret_cast<char*>(n) -
                                              offsetof(IkJointSnapshot, poseLink));
}

IkPoseRecord* ikPoseRecordCreate(Joint* nail) {
    ensureClasses();
    // Keeps one record per nail; deleting the old one takes its snapshots with it.
    if (void* old = nodeFindChild(nail, kClassIkPoseRecord)) (void)objDelete(old);
    void* obj = nullptr;
    if (objNew(&obj, &gPoseClass, int32_t(sizeof(IkPoseRecord))) < 0) return nullptr;
    IkPoseRecord* p = static_cast<IkPoseRecord*>(obj);
    listInit(&p->snapshots);
    p->nail = nail;
    p->nailObject = nail->object1;
    std::memcpy(p->nailPosition, nail->centre, sizeof p->nailPosition);
    xformInit(&p->xform);
    if (nodeAttachChild(nail, p) < 0) {
        (void)objDelete(p);
        return nullptr;
    }
    return p;
}

IkJointSnapshot* ikSnapshotCreate(Joint* node) {
    ensureClasses();
    void* obj = nullptr;
    if (objNew(&obj, &gSnapshotClass, int32_t(sizeof(IkJointSnapshot))) < 0) return nullptr;
    IkJointSnapshot* s = static_cast<IkJointSnapshot*>(obj);
    // Only the committed values are kept, not deltas still waiting. The caller puts the snapshot
    // on a record's list.
    for (int32_t i = 0; i < kIkDofCount; ++i) s->values[i] = node->dofs[i].value;
    if (nodeAttachChild(node, s) < 0) {
        (void)objDelete(s);
        return nullptr;
    }
    return s;
}

void ikPushPoseUndo(void* owner, const TransformRecord* total, void* nail) {
    Joint* n = nodeGetClassId(nail) == kClassNail ? static_cast<Joint*>(nail) : nullptr;
    IkPoseRecord* p = n ? static_cast<IkPoseRecord*>(nodeFindChild(n, kClassIkPoseRecord)) : nullptr;
    if (p) {
        // The record held the pose from before the drag; the total is known only now. Storing the
        // step empties its snapshot list, so the record can be deleted after the push.
        p->xform = *total;
        (void)undoPush(owner, poseUndoHandler, p, int32_t(sizeof *p));
        (void)objDelete(p);
        return;
    }
    // With no pose record the snapshot list stays empty, which sends the undo down the inverse
    // transform path.
    IkPoseRecord in = {};
    listInit(&in.snapshots);
    in.nail = nail;
    in.xform = *total;
    (void)undoPush(owner, poseUndoHandler, &in, int32_t(sizeof in));
}

void ikDropPoseUndo() {
    undoDropHandler(poseUndoHandler);
}
