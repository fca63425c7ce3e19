// Point-edit undo records and the walks that take edits back; see
// peditundo.h. Payloads are sized with sizeof and own no memory.
#include "core/model/deform/deformtool.h"
#include "core/model/pedit/peditanim.h"
#include "core/model/pedit/peditundo.h"

#include <cmath>
#include <cstring>
#include <map>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/matrix.h"
#include "core/model/deform.h"
#include "core/model/deform/deformlink.h"
#include "core/model/deform/deformstep.h"
#include "core/model/deform/lattice.h"
#include "core/model/deform/sculpt.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/peditops.h"
#include "core/model/pedit/pedittool.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/scene/xformtree.h"
#include "core/standins/objecttools.h"
#include "core/standins/pointedit.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/view/infopanel.h"
#include "core/view/selcontrols.h"

namespace {
// Bits of a payload's opBits; one payload can carry several, so they are tested with &, not
// compared. The order of the tests decides which branch takes a record with more than one bit set.
constexpr uint32_t kOpDivide = 4;
constexpr uint32_t kOpFacePasses = 8;
constexpr uint32_t kOpSubdivide = 16;
constexpr uint32_t kOpGroupRecords = 32;
constexpr uint32_t kOpFlagAllFaces = 0x80;
constexpr uint32_t kOpAnimatedStep = 0x100;
constexpr uint32_t kOpMacroSweep = 0x200;
constexpr uint32_t kOpTip = 0x400;
constexpr uint32_t kOpRingJoin = 0x800;
constexpr uint32_t kOpBevel = 0x1000;
constexpr uint32_t kOpLathe = 0x2000;
constexpr uint32_t kOpWeldErase = 0x4000;

constexpr uint16_t kModeContext = 1;
constexpr uint16_t kModeLathe = 0x80;
constexpr uint16_t kModeMacroSweep = 0x100;
constexpr uint16_t kModeSweepOrTip = 0x60;
constexpr uint16_t kObjectTool = 0x8000;

constexpr uint8_t kLoopFlagged = 0x10;

// The tree walk hands its callback a single argument, so the function and its own argument travel
// together here. The struct lives on the stack of walkPolyhedra and must not be kept by a callback
// after the walk returns.
struct Walk {
    int32_t (*fn)(Polyhedron* p, void* arg);
    void* arg;
};

// Nodes that are no mesh answer 0, which lets the walk go on; a non-zero answer comes only from
// the wrapped function.
int32_t walkOne(void* node, void* arg) {
    if (!polyhIsMesh(node)) return 0;
    Walk* w = static_cast<Walk*>(arg);
    return w->fn(static_cast<Polyhedron*>(node), w->arg);
}

// Pre-order over the polyhedra of the tree; the first non-zero result.
int32_t walkPolyhedra(void* root, int32_t (*fn)(Polyhedron*, void*), void* arg) {
    Walk w{fn, arg};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = walkOne;
    req.argument = &w;
    req.mode = kWalkAll;
    return treeWalk(root, &req);
}

// An undo record hangs under the object it was pushed for, so its raw parent is the owner. The
// result is untyped: handlers that need a certain class must test for it before the cast is used.
void* ownerOf(UndoRecord* r) {
    return nodeGetParentRaw(r);
}

// A byte copy: size must not exceed the size given to undoPush for the same handler, and pointers
// inside the payload would be copied as they are, without their targets.
int32_t copyHandlerStore(UndoRecord* r, void* payload, size_t size) {
    std::memcpy(undoPayload(r), payload, size);
    return 0;
}

// --- subdivision --------------------------------------------------------

struct SubdivArgs {
    // One shared bit with the mesh's newest edit record is enough for it to be taken.
    uint32_t bits;
    // True drops the edit records but keeps the present mesh; false rolls the mesh back as well.
    bool forget;
};

// Works on the first edit record of the mesh only. If that record shares none of the wanted bits
// the mesh is left alone, even if an older record further down would match; the result is 0 in
// either case, so the walk reaches the other meshes.
int32_t undivideOne(Polyhedron* p, void* arg) {
    const SubdivArgs* a = static_cast<SubdivArgs*>(arg);
    MeshEditRecord* r = meshEditRecFirst(p);
    if (!r || !(r->opBits & a->bits)) return 0;
    // The groups carry edit records of their own for this step. Each is rolled back before its
    // record is freed, and the groups go before the mesh itself is rolled back below.
    if (r->opBits & kOpGroupRecords) {
        PeditRecord* rec = peditFindRecord(p);
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
            MeshEditRecord* gr = vgroupEditRecFirst(g);
            if (!gr) continue;
            if (!a->forget) vgroupRollback(rec, g);
            listNodeFree(gr);
        }
    }
    // Only a divide or subdivide changed the tables here. The rollback can change the vertex
    // count, so the deform vertex store is resized right after it.
    if (!a->forget && (r->opBits & (kOpDivide | kOpSubdivide))) {
        meshRollback(p);
        deformResizeVertexStore(p);
    }
    listNodeFree(r);
    return 0;
}

// Deformation stays suspended from the rollback until the vertex store has the size of the
// restored mesh; resuming earlier would let it work with a store that does not fit. The cached box
// is dropped because it was measured on the divided mesh.
int32_t subdivUndoOne(Polyhedron* p, void*) {
    deformSuspendTree(p);
    (void)subdivUndivideTree(p, kOpDivide, 1);
    p->head.flags &= ~kNodeBoxValid;
    deformResizeVertexStore(p);
    deformResumeTree(p);
    return 0;
}

// --- point moves ---------------------------------------------------------

int32_t pointStepOne(Polyhedron* p, void* arg) {
    TransformRecord* step = static_cast<TransformRecord*>(arg);
    PeditRecord* rec = peditFindRecord(p);
    // A mesh without an edit record ends the whole walk with -1, which peditUndoPointStep hands
    // on. Meshes visited earlier keep their undone step.
    if (!rec) return -1;
    (void)subdivUndivideTree(p, kOpSubdivide, 1);
    (void)nodeApplyXformInverseTree(rec, step, kWalkAll);
    // The step was undone in the vertices above; keying afterwards records the restored positions
    // on the group tracks, and the stage is applied again on top of them.
    peditKeyGroupTracks(rec, peditStepTrackType());
    (void)peditReapplyStage(rec);
    nodeNotifyChangedTree(p, 1);
    (void)animAutoKey(p, (svGet(kStatePEditMode) & kModeSweepOrTip) ? 26 : 25);
    return 0;
}

// --- face operations -----------------------------------------------------

void flagFaces(PeditRecord* rec, Polyhedron* p, uint32_t opBits) {
    MeshLoop* lp = meshLoops(p);
    // With this bit the flag goes to the outer loop of each face in use: loops with no first
    // half-edge are unused slots, and a non-zero outer marks a loop that belongs to another one.
    // Loop numbers start at 1, so the count itself is a valid index.
    if (opBits & kOpFlagAllFaces) {
        for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
            if (lp[l].first != kMeshNone && lp[l].outer == 0) lp[l].flags |= kLoopFlagged;
        return;
    }
    // Otherwise only faces named by the groups are flagged: the single face of a face group, and
    // the listed faces of a face set. The range tests matter because the groups may still name
    // loops that the restored mesh no longer has.
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        const uint32_t k = g->kind & kVgroupKindMask;
        if (k == kVgroupFace && g->face && g->face <= p->mesh.loopCount)
            lp[g->face].flags |= kLoopFlagged;
        if (g->kind & kVgroupFaceSet)
            for (uint32_t i = 0; i < g->faceCount; ++i)
                if (g->faces[i] <= p->mesh.loopCount) lp[g->faces[i]].flags |= kLoopFlagged;
    }
}

// Takes one face operation back on one mesh, newest part first: the tip or ring join, then the
// passes from last to first, then the keys and the time, and last the group state when the
// operation began at time 0. A mesh without an edit record of either sort is skipped with 0.
int32_t faceOperationOne(Polyhedron* p, void* arg) {
    const MeshEditRecord* op = static_cast<const MeshEditRecord*>(arg);
    PeditRecord* rec = peditFindRecord(p);
    if (!rec || !meshEditRecFirst(p)) return 0;
    // For a face operation, count holds the time it began at and passCount the number of keyed
    // steps after it, a tip or ring join included.
    const float t0 = op->count;
    int32_t n = static_cast<int32_t>(op->passCount);
    const uint32_t bits = op->opBits;
    // The closing step was made last and so goes first. It has the key at t0 + n, and the
    // decrement leaves only the plain passes for the loop.
    if (bits & (kOpTip | kOpRingJoin)) {
        if (bits & kOpTip)
            sweepUndoTip(p);
        else
            sweepUndoRingJoin(p);
        (void)vgroupKeysDelete(rec, t0 + static_cast<float>(n));
        --n;
    }
    // Taken after the decrement. With t0 = 5, passCount = 3 and a tip, the tip's key at 8 is
    // deleted, shift is 2, and the loop deletes the keys at 6 and 5. The key at 7 is left, and the
    // shift of -2 corresponds to moving it to 5. Without a tip the keys at 7, 6 and 5 go and 8
    // moves by -3, again to 5.
    const int32_t shift = n;
    while (n > 0) {
        --n;
        // Every step gives its texture entries back too, the first one at
        // frame 0 included, so the undone object equals the input.
        sweepUndoStep(p, 1);
        (void)vgroupKeysDelete(rec, t0 + static_cast<float>(n));
    }
    (void)vgroupKeysShiftLast(rec, static_cast<float>(-shift), 0);
    if (bits & (kOpTip | kOpRingJoin)) {
        (void)vgroupApplyKey(rec, t0);
        // The group's vertices are marked as held again, since the tip or join was made from them
        // and they are the selection once more.
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g))
            for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkHeld;
    }
    // Macro sweep, bevel and lathe go back by restoring the animation base in one go. The other
    // operations moved stepTime on step by step, so it is walked back in the branch below.
    if (bits & (kOpMacroSweep | kOpBevel | kOpLathe)) {
        (void)animRestoreBaseTree(rec);
        rec->flags &= ~kPeditStepsTaken;
    } else {
        // Unsets keys until the whole part of stepTime is no later than the start. With t0 = 2 and
        // stepTime = 4.5 it goes on while the truncated time is 4 or 3 and stops at 2.
        while (std::trunc(rec->stepTime) > t0) {
            const float before = rec->stepTime;
            peditUnkeyGroupTracks(rec, 0);
            // Without this test a call that finds no key to remove would leave stepTime as it is
            // and the loop would never end.
            if (rec->stepTime == before) break;  // nothing more to unset
        }
    }
    // The operation started from the unanimated object, so the group state saved before it is put
    // back too. The pending bits say that the face flags still have to be set again; clearing them
    // keeps that from happening twice.
    if (t0 == 0) {
        if (bits & (kOpTip | kOpRingJoin | kOpBevel)) (void)vgroupApplyKey(rec, 0);
        vgroupRestoreState(rec);
        rec->flags &= ~kPeditStepsAtZero;
        if (rec->flags & kPeditFaceFlagsPending) {
            flagFaces(rec, p, bits);
            rec->flags &= ~(kPeditFaceFlagsPending | kPeditFaceFlagsPending2);
        }
    }
    if (bits & kOpLathe) (void)vgroupUpdateFrame(rec);
    nodeNotifyChangedTree(p, 2);
    return 0;
}

// --- topology log ---------------------------------------------------------

// The vertex track's segments of vertices from the first one on.
void dropVertexSegmentsFrom(Polyhedron* p, uint32_t first) {
    AnimTrack* t = animFindTrack(p, kFtVertex);
    for (AnimSegment* s = t ? segFirst(t) : nullptr; s;) {
        // The successor is read before the segment may be freed.
        AnimSegment* next = segNext(s);
        if (s->id >= first) animSegFree(s);
        s = next;
    }
}

// Each corner takes back the texture entry it had before the log, found by
// its edge (origin, next origin); the strips come back as they were.
void restoreLoggedTables(PeditRecord* rec, Polyhedron* p) {
    if (!rec->loggedCorners) return;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> uvOf;
    // Corners are stored as triples: origin, next origin, texture entry. The triple {4, 7, 12}
    // means that the half-edge from vertex 4 to vertex 7 had entry 12. Keying by vertices works
    // although half-edge numbers may differ after the replay; if a pair occurs twice, the later
    // triple wins.
    for (uint32_t i = 0; i < rec->loggedCornerCount; ++i) {
        const uint32_t* c = rec->loggedCorners + 3 * size_t{i};
        uvOf[{c[0], c[1]}] = c[2];
    }
    HalfEdge* he = meshHalfEdges(p);
    const MeshLoop* lp = meshLoops(p);
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (lp[l].first == kMeshNone) continue;
        // The guard bounds the walk by the number of half-edges, so a ring that does not lead back
        // to its first half-edge cannot hang the undo.
        uint32_t h = lp[l].first, guard = 0;
        do {
            const auto it = uvOf.find({he[h].origin, he[he[h].next].origin});
            if (it != uvOf.end()) he[h].uv = it->second;
            h = he[h].next;
        } while (h != lp[l].first && ++guard <= p->mesh.halfEdgeCount);
    }
    // The logged strips change owner: the mesh's present ones are freed, the pointer moves over,
    // and the record's is cleared so that freeing the log later does not free strips the mesh now
    // uses.
    memFree(p->edgeStrips);
    p->edgeStrips = rec->loggedStrips;
    p->edgeStripLength = rec->loggedStripLength;
    rec->loggedStrips = nullptr;
    rec->loggedStripLength = 0;
}

// Replays the record's log from its head, doing the reverse of each logged step, then restores the
// tables and rebuilds the faces. The order of the list matters: each entry's numbers are valid
// only for the mesh as it was when that step was done.
int32_t topoLogOne(Polyhedron* p, void*) {
    PeditRecord* rec = peditFindRecord(p);
    if (!rec) return 0;
    // Each entry is unlinked before it is carried out and freed at the end of its turn, so the log
    // is empty when the loop ends.
    while (PeditTopoOp* op = rec->topoLog) {
        rec->topoLog = op->next;
        // The edge gets its logged half-edges back crosswise, [1] into 0 and [0] into 1, before
        // the reverse operation uses it. Entries of kind 13 keep a vertex number in the edge
        // field, so it must not index the edge table there.
        if (op->op != 13 && op->edge < p->mesh.edgeCount) {
            MeshEdge& e = meshEdges(p)[op->edge];
            e.half[0] = op->half[1];
            e.half[1] = op->half[0];
        }
        // Targets for numbers the mesh operations hand back; edge is a copy because some of them
        // take it by address and the log entry should stay as it was.
        uint32_t a = kMeshNone, b = 0, c = 0, d = 0;
        uint32_t edge = op->edge;
        switch (op->op) {
            case 3:
                (void)meshMakeEdgeFaceAt(p, &edge, &a, op->operand[2], op->operand[1]);
                break;
            case 4:
                (void)meshJoinLoops(p, &edge, op->operand[2], op->operand[1], &b, &c);
                break;
            case 6:
                (void)meshRemakeEdgeVertex(p, edge, op->operand[0], op->operand[2]);
                break;
            case 8:
                (void)meshRemakeSplitEdge(p, edge, op->operand[0], op->operand[1]);
                break;
            case 10:
                (void)meshRemakeEdgeLoop(p, edge, op->operand[1], op->operand[2]);
                break;
            case 12:
                (void)meshUncollapseEdge(p, edge, op->operand[0], op->operand[2], op->operand[1]);
                break;
            case 13:
                meshRenumberVertex(p, op->edge, op->operand[0]);
                break;
            case 0:
                // The vertex count before the step (a weld's new vertices go,
                // with their keys).
                if (op->operand[0] <= p->mesh.vertexLinkCount) {
                    // The test above lets this only shrink the counts. With 20 vertices and a
                    // logged 16, vertices 16 to 19 go and so do the track segments with id 16 or
                    // more, which would otherwise key vertices that no longer exist.
                    p->vertexCount = p->mesh.vertexLinkCount = op->operand[0];
                    dropVertexSegmentsFrom(p, op->operand[0]);
                }
                break;
            default:
                break;
        }
        (void)d;
        memFree(op);
    }
    restoreLoggedTables(rec, p);
    (void)meshRebuildFacesTree(p);
    // The edges are built anew only if no corners were logged, since otherwise the logged strips
    // were just put back. The test has to come before the log is freed.
    if (!rec->loggedCorners) polyhBuildEdges(p);
    peditFreeTopoLog(rec);
    p->head.flags |= kNodeGeometryChanged;
    p->head.flags &= ~kNodeBoxValid;
    return 0;
}

// --- selection steps -----------------------------------------------------

void deleteGroup(PeditRecord* rec, VertexGroup* g) {
    // After a rollback the lists may name vertices past the tables.
    for (uint32_t i = 0; i < g->vertexCount; ++i)
        if (g->vertices[i] < rec->vertexArrayLength) rec->marks[g->vertices[i]] = kMarkFree;
    (void)nodeDeleteTree(g);
    // No record is active any more, and the controls are refreshed after that so that they show
    // the new state.
    peditSetActiveRecord(nullptr);
    selUpdateControls();
}

// The cut of the snapshot's kind, counted and inserted again over the
// rolled-back tables. True when the group's lists were rebuilt.
bool rerun(PeditOpContext* ctx, VertexGroup* g, const MeshEditRecord* snap) {
    // The kind is set first because counting and inserting work on the group in the context. A
    // count of 0 means there is no path to insert and ends in failure; cutInsertPath reports
    // success with 0.
    g->kind = snap->groupKind;
    if (!cutCountPath(ctx, snap->groupKind)) return false;
    return cutInsertPath(ctx) == 0;
}

// Runs only after the group's lists were rebuilt. The rebuild steps write to the group's counter,
// kind and plane, so the snapshot's values are put in last and win.
void restoreFromSnapshot(PeditRecord* rec, VertexGroup* g, const MeshEditRecord* snap) {
    (void)vgroupUpdateFrame(rec);
    peditSetActiveRecord(rec);
    selUpdateControls();
    g->stepCounter = snap->count;
    // At most four picks are kept, however high the step count has gone: a count of 6 restores
    // picked[0] to picked[3], a count of 2 the first two only.
    for (int32_t i = 0; i < snap->count && i < 4; ++i) g->picked[i] = snap->picked[i];
    g->kind = snap->groupKind;
    std::memcpy(g->planeNormal, snap->planeNormal, sizeof g->planeNormal);
    g->planeOffset = snap->planeOffset;
}
}  // namespace

// --- pushes --------------------------------------------------------------

int32_t peditPushXformUndo(void* owner, const TransformRecord* step) {
    return undoPush(owner, peditXformUndoHandler, step, sizeof(PeditXformPayload));
}

int32_t peditPushSelectionUndo(void* owner, const MeshEditRecord* rec) {
    return undoPush(owner, peditSelectionUndoHandler, rec, sizeof(MeshEditRecord));
}

int32_t peditPushGroupUndo(PeditRecord* rec, const MeshEditRecord* editRecord) {
    return undoPush(rec, peditGroupUndoHandler, editRecord, sizeof(MeshEditRecord));
}

// Drops by handler, so selection and group records, which use other handlers, are not affected.
void peditDropXformUndo() {
    undoDropHandler(peditXformUndoHandler);
}

// --- handlers ------------------------------------------------------------

int32_t peditXformUndoHandler(UndoRecord* r, int32_t op, void* payload) {
    auto* u = static_cast<PeditXformPayload*>(undoPayload(r));
    switch (op) {
        case kUndoQuery:
            return kUndoNoRedo;
        case kUndoStore:
            // The step is stored as it was done, not inverted; the inverse is applied during the
            // undo. The active time goes with it because the move is keyed at that time.
            u->step = *static_cast<const TransformRecord*>(payload);
            u->time = animGetActiveTime();
            return 0;
        case kUndoUndo:
            // A step without move bits changed no points, so neither the time nor the views are
            // touched.
            if (!(u->step.kind & kXformMoves)) return 0;
            // The undo writes keys, which must land at the time of the original move. The time is
            // set only if it differs, which saves a needless animation update.
            if (u->time != animGetActiveTime()) (void)animSetActiveTime(u->time, 0);
            (void)peditUndoPointStep(ownerOf(r), &u->step);
            viewsRedrawCurrent();
            return 0;
        default:
            return 0;
    }
}

// The first matching bit decides and the rest are not looked at: divide, then weld or erase, then
// face passes, then an animated step. For the last, undoing means only setting the time back to
// the stored count.
int32_t peditSelectionUndoHandler(UndoRecord* r, int32_t op, void* payload) {
    auto* u = static_cast<MeshEditRecord*>(undoPayload(r));
    switch (op) {
        case kUndoQuery:
            return kUndoNoRedo;
        case kUndoStore:
            return copyHandlerStore(r, payload, sizeof(MeshEditRecord));
        case kUndoUndo: {
            void* owner = ownerOf(r);
            if (u->opBits & kOpDivide) return subdivUndoTree(owner);
            if (u->opBits & kOpWeldErase) return peditUndoTopoLogTree(owner);
            if (u->opBits & kOpFacePasses) return peditUndoFaceOperation(owner, u);
            if (u->opBits & kOpAnimatedStep) peditSetTimeTree(owner, u->count);
            return 0;
        }
        default:
            return 0;
    }
}

int32_t peditGroupUndoHandler(UndoRecord* r, int32_t op, void* payload) {
    auto* u = static_cast<MeshEditRecord*>(undoPayload(r));
    switch (op) {
        case kUndoQuery:
            return kUndoNoRedo;
        case kUndoStore:
            return copyHandlerStore(r, payload, sizeof(MeshEditRecord));
        case kUndoUndo: {
            auto* rec = static_cast<PeditRecord*>(ownerOf(r));
            // The owner was cast before its class is known, so this test must come before the
            // record is used. The stage bit is looked at only when the selection bit is not set.
            if (nodeGetClassId(rec) == kClassPeditRecord) {
                if (u->opBits & kEditSelectionStep)
                    (void)peditUndoSelectionStep(rec);
                else if (u->opBits & kEditFaceStage)
                    (void)peditUndoGroupStage(rec);
            }
            viewsRedrawCurrent();
            return 0;
        }
        default:
            return 0;
    }
}

// --- walks ---------------------------------------------------------------

int32_t subdivUndivideTree(void* root, uint32_t bits, int32_t show) {
    // With show non-zero the wait cursor and the message are put up before the walk and taken down
    // after it whatever the result is, so begin and end stay paired.
    if (show) {
        cursorBeginWait();
        statusShowMessage(kStrUndividingObject);
    }
    SubdivArgs a{bits, false};
    const int32_t rc = walkPolyhedra(root, undivideOne, &a);
    if (show) {
        cursorEndWait();
        statusShowMessage(0);
    }
    return rc;
}

// Same walk, but the forget flag skips the rollbacks: the mesh stays divided and can no longer be
// undivided through these records.
int32_t subdivForgetTree(void* root, uint32_t bits) {
    SubdivArgs a{bits, true};
    return walkPolyhedra(root, undivideOne, &a);
}

// The faces of the whole tree are rebuilt once after the walk instead of per mesh, and only if no
// mesh reported a failure.
int32_t subdivUndoTree(void* root) {
    if (!root) return -1;
    const int32_t rc = walkPolyhedra(root, subdivUndoOne, nullptr);
    if (rc == 0) {
        (void)meshRebuildFacesTree(root);
        viewsRedrawCurrent();
    }
    return rc;
}

int32_t peditUndoPointStep(void* root, TransformRecord* step) {
    // All move bits at once are not a real transform but stand for a bevel lift, kept in the first
    // matrix element. It goes back into its state as a whole number, so 12.7 becomes 12, and the
    // bevel is applied again. A single test with & would catch plain moves as well, hence the
    // comparison.
    if ((step->kind & kXformMoves) == kXformMoves) {
        (void)svSet(kStateBevelLift, static_cast<uint16_t>(static_cast<int32_t>(step->s.m[0])));
        (void)peditApplyBevel(root);
        return 0;
    }
    const int32_t rc = walkPolyhedra(root, pointStepOne, step);
    peditRebuildAnimatedTree(root);
    return rc;
}

// Changes the meshes only; modes, state word and views are left to the caller. The cast is needed
// by the walk's argument type, and faceOperationOne reads the record through a const pointer.
int32_t peditRollbackFaceOperation(void* root, const MeshEditRecord* rec) {
    return walkPolyhedra(root, faceOperationOne, const_cast<MeshEditRecord*>(rec));
}

// After a successful rollback the user is led back to where the operation began: macro sweep and
// lathe to their own modes, a later step of an animation to a rebuilt object, an operation on
// whole objects to the object tool, and the rest to context mode. The order of the tests matters,
// as macro sweep and lathe go ahead of the count.
int32_t peditUndoFaceOperation(void* root, const MeshEditRecord* rec) {
    const int32_t rc = peditRollbackFaceOperation(root, rec);
    if (rc == 0) {
        if (rec->opBits & kOpBevel) viewsRedrawCurrent();
        if (rec->opBits & kOpMacroSweep) {
            stateSet(kStatePEditMode, kModeMacroSweep);
        } else if (rec->opBits & kOpLathe) {
            stateSet(kStatePEditMode, kModeLathe);
        } else if (rec->count != 0) {
            peditRebuildAnimatedTree(root);
            viewsRedrawCurrent();
        } else if (rec->opBits & kOpFlagAllFaces) {
            stateSet(kStateTool, kObjectTool);
        } else {
            stateSet(kStatePEditMode, kModeContext);
        }
    }
    // Cleared even when the rollback failed, so the state word never names an operation that was
    // just taken back.
    peditSetStateWord(0);
    return rc;
}

int32_t peditUndoTopoLogTree(void* root) {
    if (!root) return -1;
    const int32_t rc = walkPolyhedra(root, topoLogOne, nullptr);
    if (rc == 0) viewsRedrawCurrent();
    return rc;
}

// Takes back the last pick of the last group. The mesh is rolled back to its tables before the
// pick, and the cut the group had then is traced and inserted again from the snapshot, because the
// group's lists cannot outlive the tables they index. If that fails the group is deleted.
int32_t peditUndoSelectionStep(PeditRecord* rec) {
    Polyhedron* p = rec->polyh;
    viewsRedrawObjectPointEdit(rec);
    MeshEditRecord* snap = p ? meshEditRecFirst(p) : nullptr;
    if (!snap) return 0;
    VertexGroup* g = peditLastGroup(rec);
    PeditOpContext ctx{};
    ctx.record = rec;
    ctx.pickEdge = -1;
    bool redrawAll = false;
    // The shared way out: it frees the context and the snapshot, so neither may be used after it.
    // It also runs before the context was allocated, which is why ctx starts zeroed.
    auto endSteps = [&] {
        if (!rec->drawEdges) (void)peditBuildDrawEdges(rec);
        if (redrawAll)
            viewsRedrawScene();
        else
            viewsRedrawObjectEdit(rec);
        cutContextFree(&ctx);
        listNodeFree(snap);
        return 0;
    };
    if (!g) return endSteps();
    // The snapshot names no kind, so the group did not exist before this pick and there is nothing
    // to rebuild.
    if ((snap->groupKind & kVgroupKindMask) == 0 && !(g->kind & kVgroupPointOnEdge)) {
        deleteGroup(rec, g);
        return endSteps();
    }
    // counter keeps the value before the decrement: at 3 the group goes to 2 and the mesh is
    // rolled back, at 4 it goes to 3 and the mesh is left as it is.
    const int16_t counter = g->stepCounter--;
    if (counter < 4) {
        // Compared before the rollback, while the edges added by the pick are still counted. If
        // the pick added some, the whole scene is redrawn and not just this object.
        redrawAll = p->mesh.edgeCount > snap->edgeCount;
        meshRollback(p);
    }
    // A step that cannot be made again over the tables as they were takes
    // its group with it: the group's lists belong to the tables undone.
    auto dropGroup = [&] {
        deleteGroup(rec, g);
        return endSteps();
    };
    if (cutContextAlloc(&ctx, rec, 1) < 0) return dropGroup();
    bool success = false;
    const uint32_t kind = g->kind & kVgroupKindMask;
    switch (kind) {
        case kVgroupVertex:
            rec->marks[g->picked[0]] = kMarkFree;
            deleteGroup(rec, g);
            return endSteps();
        case kVgroupEdge:
        case kVgroupFaceCut: {
            g->kind = (g->kind & ~kVgroupKindMask) | kVgroupVertex;
            const uint32_t v = snap->picked[0];
            // With two picks reduced to one, the path is a single crossing lying on the first
            // picked vertex. It belongs to no edge, hence kMeshNone, and range 1 covers that one
            // entry.
            ctx.crossings[0] = {kMeshNone, static_cast<int32_t>(v), 0, {0, 0, 0}};
            std::memcpy(ctx.crossings[0].point, p->vertices + 3 * size_t{v}, 3 * sizeof(float));
            ctx.crossingCount = 1;
            ctx.ranges[1] = {0, 1};
            success = rerun(&ctx, g, snap);
            break;
        }
        case kVgroupPlane:
        case kVgroupFace:
        case kVgroupHole:
        case kVgroupCutRegion: {
            g->kind &= ~kVgroupKindMask;
            g->face = 0;
            g->planeOffset = 0;
            g->side = 0;
            const uint32_t a = snap->picked[0], b = snap->picked[1];
            const int32_t e = meshFindEdge(p, static_cast<int32_t>(a), static_cast<int32_t>(b));
            // If an edge joins the two picks the cut simply follows it. Otherwise it has to run
            // across a face holding both vertices: the plane is rebuilt from the snapshot's cut
            // direction, traced through the loop and trimmed to the stretch between the picks. The
            // direction must be copied before the plane is set up, since the normal is computed
            // from it.
            if (e >= 0) {
                (void)cutTraceSegment(&ctx, static_cast<uint32_t>(e), a, b);
            } else {
                uint32_t loop = 0, face = 0;
                if (meshFindLoopWithVertices(p, a, b, &loop, &face) == 0xFFFF) return dropGroup();
                std::memcpy(g->cutDirection, snap->cutDirection, sizeof g->cutDirection);
                peditSetupFacePlane(rec, p, loop);
                if (!cutTracePlane(&ctx, loop, g->planeNormal, g->planeOffset)) return dropGroup();
                (void)cutTrimToSegment(&ctx, a, static_cast<int32_t>(b), 0, loop);
            }
            success = rerun(&ctx, g, snap);
            break;
        }
        case kVgroupPath:
            (void)vgroupPathDropVertex(&ctx);
            g->stepCounter = counter;
            success = true;
            break;
        case kVgroupClosedPath:
            (void)vgroupPathDropVertex(&ctx);
            success = true;
            break;
        case kVgroupRegionGrown | kVgroupPlane:
            g->kind &= ~kVgroupRegionGrown;
            if (!cutTracePlane(&ctx, 0, g->planeNormal, g->planeOffset)) return dropGroup();
            success = rerun(&ctx, g, snap);
            break;
        case kVgroupRegionGrown | kVgroupClosedPath:
            g->kind &= ~kVgroupRegionGrown;
            (void)vgroupPathReopen(&ctx);
            success = true;
            break;
        case kVgroupFaceSet:
            // The face count goes back first, then the face step is run again on the shortened
            // list.
            g->faceCount = snap->mergedFaceCount;
            if (vgroupAddFace(&ctx, 0) != 0) return dropGroup();
            success = true;
            break;
        default:
            success = rerun(&ctx, g, snap);
            break;
    }
    if (!success) return dropGroup();
    restoreFromSnapshot(rec, g, snap);
    return endSteps();
}

// Takes back one stage of the last group: the mesh is rolled back, the group's inputs come from
// the snapshot, and its path is traced again. Unlike a selection step, a trace that fails leaves
// the group in place.
int32_t peditUndoGroupStage(PeditRecord* rec) {
    Polyhedron* p = rec->polyh;
    MeshEditRecord* snap = p ? meshEditRecFirst(p) : nullptr;
    VertexGroup* g = peditLastGroup(rec);
    if (!snap || !g) {
        if (snap) listNodeFree(snap);
        return 0;
    }
    meshRollback(p);
    // Tests the kind the group has now, before the snapshot's kind replaces it below; it decides
    // which set of fields the stage had changed.
    if ((g->kind & kVgroupKindMask) == kVgroupPlane) {
        g->planeOffset = snap->planeOffset;
        std::memcpy(g->planeNormal, snap->planeNormal, sizeof g->planeNormal);
        g->face = snap->face;
    } else {
        std::memcpy(g->cutDirection, snap->cutDirection, sizeof g->cutDirection);
        g->picked[0] = snap->picked[0];
        g->picked[1] = snap->picked[1];
    }
    g->secondLoop = snap->secondLoop;
    g->kind = snap->groupKind;
    PeditOpContext ctx{};
    ctx.record = rec;
    ctx.pickEdge = -1;
    if (g->kind & kVgroupFaceOp1) {
        (void)nodeDeleteTree(g);
        if (peditLastGroup(rec)) {
            (void)vgroupUpdateFrame(rec);
            selUpdateControls();
        }
        listNodeFree(snap);
        return 0;
    }
    if (cutContextAlloc(&ctx, rec, 1) == 0) {
        const uint32_t kind = g->kind & kVgroupKindMask;
        bool cut = false;
        switch (kind) {
            case kVgroupEdge: {
                const int32_t e = meshFindEdge(p, static_cast<int32_t>(g->picked[0]),
                                               static_cast<int32_t>(g->picked[1]));
                if (e >= 0) cut = cutTraceSegment(&ctx, static_cast<uint32_t>(e), g->picked[0],
                                                  g->picked[1]) > 0;
                break;
            }
            case kVgroupFaceCut:
                peditSetupFacePlane(rec, p, g->secondLoop);
                cut = cutTracePlane(&ctx, g->secondLoop, g->planeNormal, g->planeOffset) > 0;
                break;
            case kVgroupPlane:
                cut = cutTracePlane(&ctx, 0, g->planeNormal, g->planeOffset) > 0;
                break;
            case kVgroupHole:
            case kVgroupFace: {
                const uint32_t l = kind == kVgroupHole ? g->secondLoop : g->face;
                // Loop 0 means none, so it is skipped. The special count asks for the whole loop
                // or face instead of a number of crossings. These kinds finish here through
                // vgroupTraceFace and leave cut false, so the shared insertion below does not run
                // on them a second time.
                if (l && l <= p->mesh.loopCount)
                    ctx.ranges[l].count = kind == kVgroupHole ? kCutWholeLoop : kCutWholeFace;
                (void)cutCountPath(&ctx, g->kind);
                if (vgroupTraceFace(&ctx) == 0) {
                    (void)vgroupUpdateFrame(rec);
                    selUpdateControls();
                }
                break;
            }
            default:
                break;
        }
        if (cut) {
            if (cutCountPath(&ctx, g->kind) && cutInsertPath(&ctx) == 0) {
                (void)vgroupUpdateFrame(rec);
                selUpdateControls();
            } else {
                // The insertion may have changed the tables before failing, so they are rolled
                // back again, and the lists are emptied since their entries would refer to
                // vertices that are gone.
                meshRollback(p);
                vgroupClearLists(g);
                g->stepCounter = 0;
            }
        }
    }
    cutContextFree(&ctx);
    listNodeFree(snap);
    return 0;
}

// --- lattices ---------------------------------------------------------------

namespace {
// The two mode masks share no bit, so a stored editMode falls into just one branch of the handler.
constexpr uint16_t kModeWholeLattice = 0x1E;
constexpr uint16_t kModeControlPoints = 0x3E1;
constexpr uint16_t kModeHandle = 512;
constexpr uint16_t kDeformMovedWhole = 0x1000;
constexpr uint16_t kDeformMovedPoints = 0x800;
constexpr uint16_t kDeformShowSections = 0x70;
constexpr uint16_t kStepMarksDeformUnset = 64;
constexpr int32_t kTrackMove = 3;
constexpr int32_t kTrackRotate = 2;
constexpr int32_t kTrackDeform = 5;

bool isLattice(void* obj) {
    return nodeGetClassId(obj) == kClassLattice;
}

void resetMarks(void* object, Lattice* lat) {
    deformClearLinkMarksTree(object, lat);
    (void)deformFreeLinkMarksTree(object, lat);
}

void setFloors(Lattice* lat, const uint16_t* f) {
    for (int a = 0; a < 3; ++a) lat->floors[a] = static_cast<int16_t>(f[a]);
}

void rebuildAfterFloors(Lattice* lat) {
    // The selection record goes first: its grid indices were taken on the old division and may lie
    // outside the new one. The link marks are reset for the same reason before the grid is built.
    if (void* rec = nodeFindChild(lat, kClassDeformRecord)) (void)nodeDeleteTree(rec);
    deformForEachLinkedObject(resetMarks, lat);
    (void)deformLatticeBuildGrid(lat);
    void* owner = lat->head.parent;
    if (owner && nodeGetClassId(owner) == kClassStandaloneDeformer) {
        // A standalone deformer shows a body of its own that must follow the floors, with six
        // segments per floor: 2 floors along z give a cube 12 segments and a pipe 13 rings. The
        // links are then marked stale and the local coordinates computed for the new vertices.
        auto* p = static_cast<Polyhedron*>(owner);
        const int32_t fx = lat->floors[0], fy = lat->floors[1], fz = lat->floors[2];
        if (lat->latticeFlags & kLatticeCube)
            (void)primBuildCube(p, 6 * fx, 6 * fy, 6 * fz, 2.0f, 2.0f, 2.0f);
        else if (lat->latticeFlags & kLatticePipe)
            (void)primBuildCylinder(p, 16, 6 * fz + 1, 1.0f, 1.0f, 2.0f, 7, 0);
        else if (lat->latticeFlags & kLatticePlane)
            (void)primBuildPlane(p, 6 * fx, 6 * fy);
        (void)polyhCompactMaterials(p, nullptr);
        deformMarkLinksStaleTree(p, lat);
        (void)deformComputeLocalCoordsTree(p, lat);
    }
    // Once with every cross section shown, once as the settings are.
    const uint16_t draw = svGet(kStateDeformDraw);
    (void)svSet(kStateDeformDraw, static_cast<uint16_t>(draw | kDeformShowSections));
    viewsRedrawCurrent();
    (void)svSet(kStateDeformDraw, draw);
    viewsRedrawCurrent();
}
}  // namespace

// Without source floors the before values are 0, which the handler reads as a lattice that had no
// earlier division.
int32_t deformPushFloorsUndo(Lattice* lattice, const uint16_t* sourceFloors) {
    LatticeFloorsPayload u{};
    for (int a = 0; a < 3; ++a) {
        u.before[a] = sourceFloors ? sourceFloors[a] : 0;
        u.after[a] = static_cast<uint16_t>(lattice->floors[a]);
    }
    return undoPush(lattice, deformFloorsUndoHandler, &u, sizeof u);
}

int32_t deformPushLatticeXformUndo(Lattice* lattice, const TransformRecord* step,
                                   const uint32_t* source) {
    LatticeXformPayload u{};
    u.step = *step;
    auto* rec = static_cast<DeformRecord*>(nodeFindChild(lattice, kClassDeformRecord));
    // Control points move while the lattice has a selection record; else
    // the lattice moves as a whole.
    u.editMode = rec ? kModeControlPoints : kModeWholeLattice;
    if (rec) {
        u.point = rec->centrePoint;
        u.sectionAxis = rec->planeMode;
        u.partner = static_cast<uint32_t>(rec->lastClicked);
        for (int a = 0; a < 3; ++a) u.sections[a] = static_cast<uint16_t>(rec->gridIndex[a]);
        u.time = animGetActiveTime();
    } else {
        // Without a selection record point holds a face number instead of a control point, read
        // from word 16 of the source, which must therefore have at least 17 words. The time stays
        // 0, as the whole-lattice branch does not use it.
        u.point = source ? source[16] : 0;
    }
    return undoPush(lattice, deformLatticeXformUndoHandler, &u, sizeof u);
}

int32_t deformPushPatchMoveUndo(Lattice* lattice, const TransformRecord* step, uint32_t face) {
    LatticeXformPayload u{};
    u.step = *step;
    u.editMode = kModeWholeLattice;
    u.point = face;
    return undoPush(lattice, deformLatticeXformUndoHandler, &u, sizeof u);
}

int32_t deformFloorsUndoHandler(UndoRecord* r, int32_t op, void* payload) {
    auto* u = static_cast<LatticeFloorsPayload*>(undoPayload(r));
    if (op == kUndoQuery) return kUndoRedoOnlyUnapplied;
    if (op == kUndoStore) return copyHandlerStore(r, payload, sizeof *u);
    if (op != kUndoUndo && op != kUndoRedo) return 0;
    auto* lat = static_cast<Lattice*>(ownerOf(r));
    if (!isLattice(lat)) return -1;
    // A single zero is enough, since no grid can be built from it. Undo then leaves the lattice
    // tool, after cutting a surface patch's link to its object, and redo selects the tool again
    // instead of setting floors.
    const bool fresh = u->before[0] == 0 || u->before[1] == 0 || u->before[2] == 0;
    if (op == kUndoUndo) {
        if (fresh) {
            if (lat->latticeFlags & kLatticeSurfacePatch) {
                void* owner = lat->head.parent;
                deformSuspendTree(owner);
                if (LatticeObjectLink* l = deformFindObjectLink(owner, lat)) (void)nodeDeleteTree(l);
                deformResumeTree(owner);
            }
            stateSet(kStateTool, kObjectTool);
            return 0;
        }
        setFloors(lat, u->before);
    } else {
        if (fresh) {
            (void)deformSelectTool(1);
            return 0;
        }
        setFloors(lat, u->after);
    }
    rebuildAfterFloors(lat);
    return 0;
}

// Undo and redo share one path and differ in the step: redo uses the stored one, undo its inverse.
// If there is no inverse nothing is changed. From the suspend on, each way out has to resume the
// owner's deformation.
int32_t deformLatticeXformUndoHandler(UndoRecord* r, int32_t op, void* payload) {
    auto* u = static_cast<LatticeXformPayload*>(undoPayload(r));
    if (op == kUndoQuery) return kUndoRedoOnlyUnapplied;
    if (op == kUndoStore) return copyHandlerStore(r, payload, sizeof *u);
    if (op != kUndoUndo && op != kUndoRedo) return 0;
    auto* lat = static_cast<Lattice*>(ownerOf(r));
    if (!isLattice(lat)) return -1;
    TransformRecord step = u->step;
    if (op == kUndoUndo && xformInverse(&u->step, &step) < 0) return 0;
    if (!(step.kind & kXformMoves)) return 0;
    void* owner = lat->head.parent;
    if (owner) deformSuspendTree(owner);
    if (u->editMode & kModeWholeLattice) {
        (void)nodeApplyXformTree(lat, &step, 1);
        (void)animAutoKey(lat, kTrackMove);
        (void)animAutoKey(lat, kTrackRotate);
        if (owner) {
            // The lattice has moved against the object, so the vertices' coordinates inside it are
            // stale and computed again before the patch is fitted to its face.
            deformMarkLinksStaleTree(owner, lat);
            (void)deformComputeLocalCoordsTree(owner, lat);
            (void)sculptFitPatch(owner, u->point, lat);
        }
        (void)svSet(kStateDeformOptions,
                    static_cast<uint16_t>((svGet(kStateDeformOptions) & ~kDeformMovedPoints) |
                                          kDeformMovedWhole));
    } else if (u->editMode & kModeControlPoints) {
        if (u->time != animGetActiveTime()) (void)animSetActiveTime(u->time, 0);
        auto* rec = static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord));
        // A selection record left from another point or section would move the wrong part. It is
        // deleted, and the selection is made again from the stored grid indices, by plane if a
        // section axis was stored and by point if not.
        if (rec && (static_cast<uint32_t>(rec->lastClicked) != u->partner ||
                    rec->planeMode != u->sectionAxis)) {
            (void)nodeDeleteTree(rec);
            rec = nullptr;
        }
        if (!rec) {
            const void* sel = u->sectionAxis
                                  ? deformRecSelectPlane(lat, u->sections[0], u->sections[1], u->sections[2])
                                  : deformRecSelectPoint(lat, u->sections[0], u->sections[1], u->sections[2]);
            rec = static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord));
            if (!sel || !rec) {
                if (owner) deformResumeTree(owner);
                return 0;
            }
        }
        if (u->editMode == kModeHandle)
            (void)nodeApplyXform(rec, &step);
        else
            (void)deformRecSelectHandle(lat, u->point);
        (void)mxInvertMx3f(&lat->head.xform, &lat->inverse);
        (void)deformRecApplyXform(rec, &step);
        // Reads the stored step, since step may be the inverse by now. The bit says that the move
        // made the key, so undo removes it; in the other cases the present shape is keyed.
        if (op == kUndoUndo && (u->step.kind & kStepMarksDeformUnset))
            (void)animUnsetKey(lat, kTrackDeform);
        else
            (void)animAutoKey(lat, kTrackDeform);
        if (u->editMode != kModeHandle) deformRecEndDrag(lat);
        (void)svSet(kStateDeformOptions,
                    static_cast<uint16_t>((svGet(kStateDeformOptions) & ~kDeformMovedWhole) |
                                          kDeformMovedPoints));
    }
    if (owner) {
        infoShowTransform();
        deformResumeTree(owner);
    }
    viewsRedrawCurrent();
    return 0;
}
