// The point-edit tool; see pedittool.h.
//
// Every selection step takes a snapshot of the tables and of the last group
// before it changes anything (a MeshEditRecord at the head of the
// polyhedron's list) and pushes a copy as a vertex-group undo step; a step
// that fails rolls the tables back to it and drops it.
#include "core/model/deform/deformlink.h"
#include "core/model/dims.h"
#include "core/model/pedit/lathe.h"
#include "core/model/pedit/peditanim.h"
#include "core/model/pedit/pedittool.h"
#include "core/model/pedit/peditpaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/object.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/peditnum.h"
#include "core/model/pedit/peditops.h"
#include "core/model/pedit/peditundo.h"
#include "core/model/pedit/quaddiv.h"
#include "core/model/pedit/trisplit.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshquery.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/xformtree.h"
#include "core/model/deform/lattice.h"
#include "core/model/deform/sculpt.h"
#include "core/standins/objecttools.h"
#include "core/standins/pointedit.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/view/infopanel.h"
#include "core/view/selcontrols.h"

namespace {
constexpr uint32_t kKeyRight = 1;
constexpr uint32_t kKeyShift = 4;
constexpr uint32_t kKeyCtrl = 8;
// Bit of the settings word. When it is set, peditMouse picks before the drag, so one press can
// select and move; otherwise it picks after a drag that moved nothing.
constexpr uint16_t kDynamicPick = 0x2;
constexpr uint16_t kStateFaceFlags = 82;
constexpr int32_t kCursorPointEdit = 4;
// Slice offset per mouse count. A face cut dragged by dx 100 and dy -20 moves by 120 * 0.0005 =
// 0.06.
constexpr float kSliceStep = 0.0005f;
// Opening bounds of a slice drag on either side of 0. peditSliceStep pulls them in as soon as an
// offset fails to cut.
constexpr float kSliceLimit = 1000.0f;
// Compared with the whole object-modes word and not as a mask, so a lift drag is recognised when
// no other bit of that word is set.
constexpr uint16_t kDragBevelLift = 1024;
// Sweep, Tip, Lathe and Macro/Sweep: the modes whose groups carry stage keys.
constexpr uint16_t kStageModes = 0x1E0;
constexpr uint32_t kEditAnimatedStep = 0x100;
constexpr uint16_t kTrackVertex = 25;
constexpr uint16_t kTrackSweep = 26;
constexpr uint32_t kStrDeformed = 5076;
constexpr uint16_t kObjectTool = 0x8000;
constexpr uint16_t kDeformQuadSubdiv = 0x400;

// Points into the data block of the installed tool. It is set at kToolInstalled and cleared at
// kToolRemoved, so it is null outside that span and each user has to test it.
PeditToolContext* gCtx = nullptr;
// The record in use when no tool context exists. peditSetActiveRecord writes it together with the
// context's record, and peditCurrentRecord falls back on it.
PeditRecord* gActiveRecord = nullptr;
uint16_t gStateWord = 0;

const ModelingToolDesc kPeditTool = {kToolPointEdit, peditMouse, peditToolEvent,
                                     static_cast<uint16_t>(sizeof(PeditToolContext))};

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Gives the last group a plane that contains its cut direction and stands upright on the face. The
// normal is direction x loop normal: with direction (1,0,0) and loop normal (0,0,1) it is
// (0,-1,0), and through the point (2,3,0) the offset is -3. The group's cutDirection must be set
// before the call.
void setCutPlane(PeditRecord* rec, Polyhedron* p, uint32_t loop, uint32_t through) {
    VertexGroup* g = peditLastGroup(rec);
    // Loop number 0 stands for no loop, so the group keeps the plane and kind it had.
    if (!g || !loop) return;
    float ln[3];
    (void)meshLoopNormal(p, loop, ln, nullptr);
    const float* d = g->cutDirection;
    float n[3] = {d[1] * ln[2] - d[2] * ln[1], d[2] * ln[0] - d[0] * ln[2],
                  d[0] * ln[1] - d[1] * ln[0]};
    const float len = std::sqrt(dot3(n, n));
    // A zero cut direction, or one parallel to the loop normal, gives a zero product. It is then
    // stored undivided, and the offset becomes 0 with it.
    if (len > 0)
        for (float& x : n) x /= len;
    std::memcpy(g->planeNormal, n, sizeof n);
    g->planeOffset = dot3(n, p->vertices + 3 * size_t{through});
    // Replaces just the kind field; the flag bits outside kVgroupKindMask stay as they were.
    g->kind = (g->kind & ~kVgroupKindMask) | kVgroupFaceCut;
}

// --- walks over the current object's point-edited polyhedra -------------

template <class F>
struct EachRecord {
    // The callable is held by value, and visit finds it again through the walk's untyped argument.
    F fn;
    static int32_t visit(void* node, void* arg) {
        // A 0 from here means the node was skipped: it is no mesh, has no point-edit record, or
        // carries kNodeClassFlag40. Otherwise the callable's own result goes back to the walk.
        if (!polyhIsMesh(node)) return 0;
        PeditRecord* rec = peditFindRecord(node);
        if (!rec || (nodeHeader(node)->flags & kNodeClassFlag40)) return 0;
        return static_cast<EachRecord*>(arg)->fn(rec);
    }
};

// Runs fn on the point-edit record of each polyhedron the walk reaches from the current object and
// returns the walk's result, which pickWalk reads as hit or no hit. The adapter lives on this
// stack frame, so it is valid just for the length of the walk.
template <class F>
int32_t forEachRecord(F fn) {
    EachRecord<F> e{fn};
    TreeWalkRequest req;
    treeWalkInit(&req);
    req.callback = EachRecord<F>::visit;
    req.argument = &e;
    req.mode = kWalkAll;
    return treeWalk(selGetCurrobj(), &req);
}

void clearGroupsTree() {
    (void)forEachRecord([](PeditRecord* rec) {
        viewsRedrawObjectPointEdit(rec);
        peditFreeDrawEdges(rec);
        // Asks for the first group afresh on each round, because the one before has just been
        // deleted.
        while (VertexGroup* g = peditFirstGroup(rec)) {
            // The marks lie in the record and not in the group, so they are released while the
            // group's vertex list can still be read. A mark left held would make selectSimple
            // refuse that vertex later.
            for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkFree;
            (void)nodeDeleteTree(g);
        }
        return 0;
    });
    peditSetStateWord(0);
}

// --- snapshots -------------------------------------------------------------

MeshEditRecord* stepSnapshot(Polyhedron* p, const VertexGroup* g) {
    // A null result means that no record could be added. extendSelection and sliceDrag then give
    // up before they change anything.
    MeshEditRecord* r = nullptr;
    if (meshEditRecAdd(p, &r) < 0) return nullptr;
    r->opBits = kEditSelectionStep;
    // The table lengths before the step. meshRollback is handed the polyhedron alone, so what it
    // needs has to stand in this record at the head of the list.
    r->vertexCount = p->vertexCount;
    r->edgeCount = p->mesh.edgeCount;
    r->passEdgeCount[0] = p->mesh.edgeCount;
    r->loopCount = p->mesh.loopCount;
    r->stripCount = p->edgeStripLength;
    r->uvCount = p->uvCount;
    // Without a group the step is one that creates it, and the group fields keep what
    // meshEditRecAdd put there.
    if (g) {
        r->groupKind = g->kind;
        // In a selection step count holds the group's step counter; pickStageKey uses the same
        // field for the stage time.
        r->count = g->stepCounter;
        std::memcpy(r->picked, g->picked, sizeof r->picked);
        std::memcpy(r->planeNormal, g->planeNormal, sizeof r->planeNormal);
        r->planeOffset = g->planeOffset;
        std::memcpy(r->cutDirection, g->cutDirection, sizeof r->cutDirection);
        r->secondLoop = g->secondLoop;
        r->face = g->face;
        r->mergedFaceCount = g->faceCount;
    }
    return r;
}

// The end of an accepted step. A step whose undo record finds no memory
// is taken back at once from its snapshot (the heap has told the user):
// false then.
bool acceptStep(PeditRecord* rec, MeshEditRecord* snap) {
    (void)vgroupUpdateFrame(rec);
    // The record becomes the active one before the controls are updated, and later drags find it
    // through peditCurrentRecord.
    peditSetActiveRecord(rec);
    peditFreeDrawEdges(rec);
    viewsRedrawObjectEdit(rec);
    selUpdateControls();
    // Without a snapshot the step is accepted with no undo entry, as happens for polyhedra without
    // half-edge tables.
    if (snap && peditPushGroupUndo(rec, snap) < 0) {
        (void)peditUndoSelectionStep(rec);
        return false;
    }
    peditAfterSelect(rec);
    return true;
}

// A failed step: tables back to the snapshot, the snapshot dropped.
void failStep(Polyhedron* p, MeshEditRecord* snap) {
    if (!snap) return;
    // The rollback comes first because it works from the snapshot; freeing the record before it
    // would leave nothing to roll back to.
    meshRollback(p);
    listNodeFree(snap);
}

// The cut of the context for the group's kind, counted and inserted.
bool insertCut(PeditOpContext* op, uint32_t kind) {
    // The insertion runs only after a count that found something to insert, so a cut that comes to
    // nothing ends here as false.
    return cutCountPath(op, kind) && cutInsertPath(op) == 0;
}

// Builds the smallest cut there is, a single crossing on an existing vertex. Edge kMeshNone with a
// vertex number means "at this vertex"; groupOfEdgePoint writes the opposite, an edge number with
// vertex -1.
void oneVertexCut(PeditOpContext* op, Polyhedron* p, uint32_t v) {
    std::memset(op->crossings, 0xFF, sizeof(CutCrossing));
    op->crossings[0] = {kMeshNone, static_cast<int32_t>(v), 0, {0, 0, 0}};
    std::memcpy(op->crossings[0].point, p->vertices + 3 * size_t{v}, 3 * sizeof(float));
    // The table has loopCount + 1 entries because loops are numbered from 1. With 6 loops, entries
    // 0 to 6 are cleared.
    std::memset(op->ranges, 0, (size_t{p->mesh.loopCount} + 1) * sizeof(CutLoopRange));
    op->crossingCount = 1;
    // The crossing is listed under loop 1 whichever faces touch the vertex.
    op->ranges[1] = {0, 1};
}

// A new group holding one vertex.
bool groupOfVertex(PeditOpContext* op, PeditRecord* rec, uint32_t v) {
    // The new group has to exist before the cut is inserted. If the insertion fails it is deleted,
    // so no empty group is left at the end of the record's list.
    VertexGroup* g = nullptr;
    if (vgroupCreate(rec, &g) < 0) return false;
    g->kind = kVgroupVertex;
    oneVertexCut(op, rec->polyh, v);
    if (!insertCut(op, g->kind)) {
        (void)nodeDeleteTree(g);
        return false;
    }
    // Set once more after the insertion, so the final kind does not depend on what the insertion
    // left in the field.
    g->kind = kVgroupVertex;
    g->picked[0] = v;
    g->stepCounter = 1;
    return true;
}

// Makes a group of one edge by tracing the segment between its ends a and b. A trace along an edge
// must give exactly two crossings, one for each end; any other number drops the group.
bool groupOfEdge(PeditOpContext* op, PeditRecord* rec, uint32_t edge, uint32_t a, uint32_t b) {
    VertexGroup* g = nullptr;
    if (vgroupCreate(rec, &g) < 0) return false;
    g->kind = kVgroupEdge;
    if (cutTraceSegment(op, edge, a, b) != 2 || !insertCut(op, g->kind)) {
        (void)nodeDeleteTree(g);
        return false;
    }
    g->kind = kVgroupEdge;
    g->picked[0] = a;
    g->picked[1] = b;
    // Two elements count as picked, so the next extension of this group writes its vertex to
    // picked[2].
    g->stepCounter = 2;
    const float* pa = rec->polyh->vertices + 3 * size_t{a};
    const float* pb = rec->polyh->vertices + 3 * size_t{b};
    // The direction runs from a to b. sliceDrag crosses it with the normals of the neighbouring
    // faces to get its slice planes.
    for (int k = 0; k < 3; ++k) g->cutDirection[k] = pb[k] - pa[k];
    return true;
}

// Makes a group of a whole face. There are no crossings here: the special count in the loop's
// range tells the trace to take the face entire.
bool groupOfFace(PeditOpContext* op, PeditRecord* rec, uint32_t loop) {
    VertexGroup* g = nullptr;
    if (vgroupCreate(rec, &g) < 0) return false;
    g->kind = kVgroupFace;
    g->face = loop;
    op->ranges[loop].count = kCutWholeFace;
    float c[3];
    (void)meshLoopNormal(rec->polyh, loop, g->planeNormal, c);
    // The plane passes through c, the point meshLoopNormal returns beside the normal.
    g->planeOffset = dot3(g->planeNormal, c);
    if (vgroupTraceFace(op) < 0) {
        (void)nodeDeleteTree(g);
        return false;
    }
    g->stepCounter = 1;
    return true;
}

// --- picks -------------------------------------------------------------------

int32_t selectElement(PeditRecord* rec, View* view, int32_t x, int32_t y, uint32_t keys) {
    // A plain or Ctrl press: picks a vertex, edge or face by mode and makes a new group of it. The
    // first of the three that hits wins.
    Polyhedron* p = rec->polyh;
    const uint16_t mode = svGet(kStatePEditMode);
    // Ctrl adds the new group to those already there and keeps the undo history; without it both
    // are dropped.
    const bool keep = keys & kKeyCtrl;
    PeditOpContext op{};
    if (cutContextAlloc(&op, rec, 1) < 0) return 0;
    op.record = rec;
    uint32_t v = 0, loop = 0, edge = 0, a = 0, b = 0;
    bool picked = false;
    auto begin = [&] {
        // Runs after a hit and before the new group is made, so a press on empty space leaves the
        // selection alone and the clearing cannot take the new group with it.
        if (!keep) clearGroupsTree();
    };
    // Bit 1 allows all three picks, while 2, 4 and 8 allow one each. Mode 4 gives 4 & 3 = 0, 4 & 5
    // = 4 and 4 & 9 = 0, so just the edge is tried; mode 1 tries vertex, edge and face in that
    // order.
    if ((mode & 3) && pickMeshVertexIndex(p, view, x, y, keys, &v, &loop) == 0) {
        begin();
        picked = groupOfVertex(&op, rec, v);
    } else if ((mode & 5) && pickMeshEdgeIndex(p, view, x, y, keys, &edge, &a, &b) == 0) {
        begin();
        picked = groupOfEdge(&op, rec, edge, a, b);
    } else if ((mode & 9) && pickMeshFace(p, view, x, y, keys, &loop) == 0) {
        begin();
        picked = groupOfFace(&op, rec, loop);
    }
    cutContextFree(&op);
    if (!picked) return 0;
    if (!keep) {
        // The old snapshots describe groups that are gone, so they leave together with the undo
        // steps that copy them. This has to come before stepSnapshot below, or the new snapshot
        // would be freed too.
        if (p->mesh.editRecords.tailpred) listFreeAll(&p->mesh.editRecords);
        undoClearAll();
    }
    // The step made the group: its snapshot holds no group (kind 0).
    return acceptStep(rec, stepSnapshot(p, nullptr)) ? 1 : 0;
}

// Polyhedra without half-edge tables: a vertex, or a face with its holes.
int32_t selectSimple(PeditRecord* rec, View* view, int32_t x, int32_t y, uint32_t keys) {
    Polyhedron* p = rec->polyh;
    const uint16_t mode = svGet(kStatePEditMode);
    const bool keep = keys & kKeyCtrl;
    std::vector<uint32_t> verts;
    // Vertex numbers for drawing, with -2 after each loop and -1 at the end of the list.
    std::vector<int32_t> draw;
    uint32_t kind = 0, faceNo = 0;
    uint32_t v = 0;
    int32_t face = -1;
    void* hit = nullptr;
    if ((mode & 3) && pickObjectVertex(p, view, x, y, keys, &v) == 0) {
        kind = kVgroupVertex;
        verts.push_back(v);
        draw = {static_cast<int32_t>(v), -1};
    } else if ((mode & 9) && pickFace(p, view, x, y, keys, &face, &hit) == 0 && hit == p &&
               face >= 0 && face < p->faceCount) {
        kind = kVgroupFace;
        faceNo = static_cast<uint32_t>(face);
        const PolyFace* f = p->faces[face];
        // Each loop starts with its last corner so that the drawn outline closes. Corners 4, 7, 9
        // give 9, 4, 7, 9, -2, and the final -2 of the whole list is turned into -1 below.
        auto loop = [&](const FaceCorner* c, int16_t n) {
            if (n <= 0) return;
            draw.push_back(static_cast<int32_t>(c[n - 1].vertex));
            for (int16_t i = 0; i < n; ++i) {
                verts.push_back(c[i].vertex);
                draw.push_back(static_cast<int32_t>(c[i].vertex));
            }
            draw.push_back(-2);
        };
        loop(f->corners, f->count);
        for (uint8_t h = 0; h < f->holeCount; ++h) loop(f->holes[h]->corners, f->holes[h]->count);
        // A face without corners selects nothing. The test stands before the old groups are
        // cleared, so they survive it.
        if (draw.empty()) return 0;
        draw.back() = -1;
    } else {
        return 0;
    }
    // The old groups must go before the marks are tested, or pressing a selected vertex again
    // would be refused because its old group still holds it.
    if (!keep) clearGroupsTree();
    VertexGroup* g = nullptr;
    if (vgroupCreate(rec, &g) < 0) return 0;
    // A vertex another group holds fails the selection; no mark stays set.
    std::vector<uint32_t> taken;
    for (uint32_t w : verts) {
        // A face may list the same vertex twice: at the second visit the owner is already g, so
        // the vertex passes. Numbers beyond the record's arrays are refused before marks or owners
        // are read.
        if (w >= rec->vertexArrayLength || (rec->marks[w] != kMarkFree && rec->owners[w] != g)) {
            for (uint32_t t : taken) rec->marks[t] = kMarkFree;
            (void)nodeDeleteTree(g);
            return 0;
        }
        // Lists just the vertices this selection marked itself, so a later failure releases those
        // and no others.
        if (rec->marks[w] == kMarkFree) taken.push_back(w);
        rec->marks[w] = kMarkHeld;
        rec->owners[w] = g;
    }
    g->vertices = static_cast<uint32_t*>(memAlloc(verts.size() * sizeof(uint32_t)));
    g->drawList = static_cast<int32_t*>(memAlloc(draw.size() * sizeof(int32_t)));
    if (!g->vertices || !g->drawList) {
        for (uint32_t t : taken) rec->marks[t] = kMarkFree;
        (void)nodeDeleteTree(g);
        return 0;
    }
    std::memcpy(g->vertices, verts.data(), verts.size() * sizeof(uint32_t));
    std::memcpy(g->drawList, draw.data(), draw.size() * sizeof(int32_t));
    g->vertexCount = static_cast<uint32_t>(verts.size());
    g->drawLength = static_cast<uint32_t>(draw.size());
    g->kind = kind;
    g->face = faceNo;
    g->picked[0] = verts[0];
    g->stepCounter = 1;
    if (!keep) undoClearAll();
    // No snapshot is passed, since there are no mesh tables to roll back; the selection therefore
    // gets no undo step.
    acceptStep(rec, nullptr);
    return 1;
}

// A pick record for the mesh walkers at the cursor, starting at a vertex.
PickRecord walkerAt(Polyhedron* p, View* view, int32_t x, int32_t y, uint32_t start) {
    PickRecord r{};
    r.object = p;
    pickSetObjectMatrix(&r, view, p);
    r.cursor[0] = static_cast<int16_t>(x);
    r.cursor[1] = static_cast<int16_t>(y);
    // The start may be kMeshNone, which extendSelection passes when there is no group or the group
    // has no vertices.
    r.startVertex = start;
    r.hitEdge = kMeshNone;
    return r;
}

// Maps a hole to the outline of its face. An outline has outer 0 and maps to itself.
uint32_t outlineOf(const Polyhedron* p, uint32_t loop) {
    const MeshLoop& l = meshLoops(p)[loop];
    return l.outer ? l.outer : loop;
}

// A new group of one point on an edge: the edge is split there when the
// cut is inserted, and the new vertex is the group's.
bool groupOfEdgePoint(PeditOpContext* op, PeditRecord* rec, uint32_t edge, const float* at) {
    Polyhedron* p = rec->polyh;
    VertexGroup* g = nullptr;
    if (vgroupCreate(rec, &g) < 0) return false;
    // The number the new vertex will get, since the split appends it: with 12 vertex links before
    // the cut, 0 to 11 are taken and the new one is 12. It has to be read before the insertion.
    const uint32_t fresh = p->mesh.vertexLinkCount;
    std::memset(op->crossings, 0xFF, sizeof(CutCrossing));
    op->crossings[0] = {edge, -1, 0, {at[0], at[1], at[2]}};
    std::memset(op->ranges, 0, (size_t{p->mesh.loopCount} + 1) * sizeof(CutLoopRange));
    op->crossingCount = 1;
    // The crossing is listed under the face on the first side of the edge, by its outline even
    // when the edge belongs to a hole.
    op->ranges[outlineOf(p, meshHalfEdges(p)[meshEdges(p)[edge].half[0]].loop)] = {0, 1};
    g->kind = kVgroupVertex | kVgroupPointOnEdge;
    // A lone point the cut builder makes nothing of is no selection.
    if (!cutCountPath(op, g->kind) || op->edgeSplits == 0 || cutInsertPath(op) != 0 ||
        p->mesh.vertexLinkCount <= fresh) {
        (void)nodeDeleteTree(g);
        return false;
    }
    g->kind = kVgroupVertex | kVgroupPointOnEdge;
    g->picked[0] = fresh;
    g->stepCounter = 1;
    return true;
}

// The cut of a one-vertex group across a face of the vertex, to a vertex
// of that face (to >= 0) or to a point on one of its edges.
bool cutAcrossFace(PeditOpContext* op, PeditRecord* rec, VertexGroup* g, uint32_t from,
                   uint32_t loop, int32_t to, uint32_t edge, const float* at) {
    Polyhedron* p = rec->polyh;
    const uint32_t face = outlineOf(p, loop);
    const float* pf = p->vertices + 3 * size_t{from};
    // The direction must be in place before setCutPlane, which builds the plane from it.
    // setCutPlane looks up the record's last group, so g has to be that group.
    for (int k = 0; k < 3; ++k) g->cutDirection[k] = at[k] - pf[k];
    g->face = face;
    setCutPlane(rec, p, face, from);
    // Read before the insertion: a cut that ends on an edge makes its new vertex there, and this
    // is the number picked[1] then gets.
    const uint32_t fresh = p->mesh.vertexLinkCount;
    // The plane is traced over the whole face first and then trimmed to the piece between the
    // start and the target; only that piece is inserted.
    const bool ok = cutTracePlane(op, face, g->planeNormal, g->planeOffset) > 0 &&
                    cutTrimToSegment(op, from, to, edge, face) > 0 && insertCut(op, kVgroupFaceCut);
    // The kind changes even when the cut failed. extendSelection holds the old kind and puts it
    // back.
    g->kind = (g->kind & ~(kVgroupKindMask | kVgroupPointOnEdge)) | kVgroupFaceCut;
    g->picked[1] = to >= 0 ? static_cast<uint32_t>(to) : fresh;
    return ok;
}

// A chain closed on the face (or hole) beside its last edge: the group
// becomes that face.
bool closeOnFace(PeditOpContext* op, PeditRecord* rec, VertexGroup* g, uint32_t loop) {
    Polyhedron* p = rec->polyh;
    const MeshLoop* lp = meshLoops(p);
    // True for a hole and also for an outline that has another loop linked after it. Such a loop
    // is traced alone; a face with a single loop is taken whole.
    const bool hole = lp[loop].outer != 0 || lp[loop].next != 0;
    // The chain lets go of its vertices before the face is traced in its place. A failed trace
    // marks the same vertices held again, so the group stays as it was.
    for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkFree;
    std::memset(op->ranges, 0, (size_t{p->mesh.loopCount} + 1) * sizeof(CutLoopRange));
    uint32_t traced = loop;
    if (hole) {
        g->secondLoop = loop;
        op->ranges[loop].count = kCutWholeLoop;
        g->kind = (g->kind & ~kVgroupKindMask) | kVgroupHole;
    } else {
        traced = outlineOf(p, loop);
        g->face = traced;
        op->ranges[traced].count = kCutWholeFace;
        g->kind = (g->kind & ~kVgroupKindMask) | kVgroupFace;
    }
    float c[3];
    (void)meshLoopNormal(p, traced, g->planeNormal, c);
    g->planeOffset = dot3(g->planeNormal, c);
    if (vgroupTraceFace(op) < 0) {
        for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkHeld;
        return false;
    }
    return true;
}

// A path step along an edge from the chain's end; back at the first
// vertex the path closes.
bool pathStep(PeditOpContext* op, PeditRecord* rec, VertexGroup* g, uint32_t v, uint32_t edge) {
    // The vertex and the edge are handed over through the context, which is where
    // vgroupPathAddVertex finds them.
    op->pickVertex = v;
    op->pickEdge = static_cast<int32_t>(edge);
    // picked[0] must still be the first vertex of the chain here, because reaching it again is the
    // one sign that the path closes.
    const bool closing = v == g->picked[0];
    if (vgroupPathAddVertex(op) != 0) return false;
    g->kind = (g->kind & ~kVgroupKindMask) | (closing ? kVgroupClosedPath : kVgroupPath);
    if (closing) {
        float c[3];
        // A closed path needs a plane for later slices. Where its vertices give a normal shorter
        // than 1e-5, the record's own axis at axes + 9 is used instead.
        if (vertexGroupNormal(rec, g->planeNormal, c) < 1e-5f)
            std::memcpy(g->planeNormal, rec->head.axes + 9, 3 * sizeof(float));
        g->planeOffset = dot3(g->planeNormal, c);
    }
    return true;
}

// Shift: the last group grows by the element under the cursor.
int32_t extendSelection(PeditRecord* rec, View* view, int32_t x, int32_t y, uint32_t keys) {
    // What the pick may do depends on the kind of the last group: a vertex grows to an edge or a
    // face cut, a chain to a longer path, a face or a plane, and a face takes in further faces.
    Polyhedron* p = rec->polyh;
    // With Ctrl held as well the last group is ignored, and the press starts a new one.
    VertexGroup* g = (keys & kKeyCtrl) ? nullptr : peditLastGroup(rec);
    PeditOpContext op{};
    if (cutContextAlloc(&op, rec, 1) < 0) return 0;
    op.record = rec;
    op.pickEdge = -1;
    // Taken before anything is changed, so each failure below can return to it.
    MeshEditRecord* snap = stepSnapshot(p, g);
    if (!snap) {
        cutContextFree(&op);
        return 0;
    }
    // The rollback is for the mesh tables. The kind and the step counter lie in the group and are
    // put back by hand at the end.
    const uint32_t kindBefore = g ? g->kind : 0;
    const int16_t countBefore = g ? g->stepCounter : 0;
    uint32_t loop = 0;
    bool ok = false;
    const uint32_t kind = g ? (g->kind & kVgroupKindMask) : 0;
    // The chain's end: the walkers start there.
    const uint32_t end = g && g->vertexCount ? g->vertices[g->vertexCount - 1] : kMeshNone;
    PickRecord pr = walkerAt(p, view, x, y, end);
    if (!g) {
        // Kind 0 in the snapshot says that the step created its group, just as after
        // selectElement.
        snap->groupKind = 0;
        if (pickMeshVertex(&pr)) {
            ok = groupOfVertex(&op, rec, pr.hitVertex);
        } else if (pickMeshEdge(&pr)) {
            ok = groupOfEdgePoint(&op, rec, pr.hitEdge, pr.hitPoint);
        }
    } else if (kind == kVgroupVertex) {
        // The tests run from the nearest relation to the farthest: an edge at the vertex, a vertex
        // around it, a vertex of another loop, then points on edges. The first hit decides, so
        // changing the order changes which element a press takes.
        if (pickEdgeAtVertex(&pr)) {
            // An edge at the vertex: the group becomes that edge.
            const uint32_t v = pr.hitVertex;
            g->kind = kVgroupEdge;
            ok = cutTraceSegment(&op, pr.hitEdge, end, v) == 2 && insertCut(&op, kVgroupEdge);
            g->kind = kVgroupEdge;
            g->picked[1] = v;
        } else if (pickVertexAroundVertex(&pr)) {
            const uint32_t v = pr.hitVertex;
            // A vertex on a neighbouring face may still share an edge with the chain's end. Then
            // the edge itself is taken, and the face is cut across only when there is none.
            const int32_t e = meshFindEdge(p, static_cast<int32_t>(end), static_cast<int32_t>(v));
            if (e >= 0) {
                g->kind = kVgroupEdge;
                ok = cutTraceSegment(&op, static_cast<uint32_t>(e), end, v) == 2 && insertCut(&op, kVgroupEdge);
                g->kind = kVgroupEdge;
                g->picked[1] = v;
            } else {
                ok = cutAcrossFace(&op, rec, g, end, pr.hitLoop, static_cast<int32_t>(v), 0,
                                   p->vertices + 3 * size_t{v});
            }
        } else if (pickOtherLoopVertexAround(&pr)) {
            const uint32_t v = pr.hitVertex;
            ok = cutAcrossFace(&op, rec, g, end, pr.hitLoop, static_cast<int32_t>(v), 0,
                               p->vertices + 3 * size_t{v});
        } else if (pickOppositeEdgeAround(&pr) || pickOtherLoopEdgeAround(&pr)) {
            // Target -1 says that the cut ends at a point on the hit edge, where a new vertex is
            // made.
            ok = cutAcrossFace(&op, rec, g, end, pr.hitLoop, -1, pr.hitEdge, pr.hitPoint);
        }
        if (ok) g->stepCounter = 2;  // the target is the second listed element
    } else if (kind == kVgroupEdge || kind == kVgroupFaceCut) {
        // The chain's last edge, and the vertex before its end.
        const uint32_t lastEdge = g->edgeCount ? g->edges[g->edgeCount - 1] : kMeshNone;
        // The walkers around an edge take their starting edge from hitEdge and may write to it,
        // which is why the tests below set it to the last edge again.
        pr.hitEdge = lastEdge;
        // The chain's end and the vertex before it both lie on the last edge and name no side of
        // it. Any other vertex around the edge tells on which face the chain closes.
        if (lastEdge != kMeshNone && pickVertexAroundEdge(&pr) && pr.hitVertex != end &&
            (g->vertexCount < 2 || pr.hitVertex != g->vertices[g->vertexCount - 2])) {
            ok = closeOnFace(&op, rec, g, pr.hitLoop);
        } else if ((pr.hitEdge = lastEdge) != kMeshNone && pickEdgeAtVertexNext(&pr)) {
            ok = pathStep(&op, rec, g, pr.hitVertex, pr.hitEdge);
        } else {
            // A plane through the chain's two ends and the point under the cursor.
            pr.hitEdge = kMeshNone;
            const float* P = nullptr;
            if (const float* q = pickMeshVertex(&pr))
                P = q;
            else if (pickMeshEdge(&pr))
                P = pr.hitPoint;
            if (P && g->vertexCount >= 2) {
                const float* A = p->vertices + 3 * size_t{g->vertices[0]};
                const float* B = p->vertices + 3 * size_t{end};
                const float u[3] = {A[0] - P[0], A[1] - P[1], A[2] - P[2]};
                // The normal is (A - P) x (B - P). With A (0,0,0), B (2,0,0) and P (0,2,0) this is
                // (0,0,4), scaled to (0,0,1) with offset 0.
                const float w[3] = {B[0] - P[0], B[1] - P[1], B[2] - P[2]};
                float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                              u[0] * w[1] - u[1] * w[0]};
                const float len = std::sqrt(dot3(n, n));
                // Three points on one line span no plane. A (0,0,0), B (2,0,0) and P (1,0,0) give
                // a zero product, and the step fails.
                if (len >= 1e-5f) {
                    for (float& c : n) c /= len;
                    std::memcpy(g->planeNormal, n, sizeof n);
                    g->planeOffset = dot3(P, n);
                    g->kind = kVgroupPlane;
                    ok = cutTracePlane(&op, 0, n, g->planeOffset) > 0 && insertCut(&op, kVgroupPlane);
                    g->kind = kVgroupPlane;
                }
            }
        }
        // picked has room for four entries. Later steps are counted but their vertices are no
        // longer noted here.
        if (ok && g->stepCounter < 4) g->picked[g->stepCounter] = pr.hitVertex;
        if (ok) ++g->stepCounter;
    } else if (kind == kVgroupPath) {
        // An open path grows only along another edge at its end.
        pr.hitEdge = g->edgeCount ? g->edges[g->edgeCount - 1] : kMeshNone;
        if (pr.hitEdge != kMeshNone && pickEdgeAtVertexNext(&pr))
            ok = pathStep(&op, rec, g, pr.hitVertex, pr.hitEdge);
        if (ok) ++g->stepCounter;
    } else if (kind == kVgroupPlane || kind == kVgroupClosedPath) {
        // A pick beside the group takes in the region on that side.
        uint32_t v = 0;
        // The vertex only shows which side is meant; vgroupGrowRegion works out what is taken in.
        if (pickMeshVertexIndex(p, view, x, y, keys, &v, &loop) == 0)
            ok = vgroupGrowRegion(&op, v, -1) == 0;
        if (ok) ++g->stepCounter;
    } else if (kind == kVgroupFace || (g->kind & kVgroupFaceSet)) {
        if (pickMeshFace(p, view, x, y, keys, &loop) == 0) {
            VertexGroup* ng = nullptr;
            if (vgroupCreate(rec, &ng) == 0) {
                // Three outcomes: 0 keeps the group just created, 1 drops it and makes the face a
                // separate group through groupOfFace, and anything else drops it and fails the
                // step.
                const int32_t r = vgroupAddFace(&op, loop);
                if (r == 1) {
                    (void)nodeDeleteTree(ng);
                    ok = groupOfFace(&op, rec, loop);
                } else {
                    ok = r == 0;
                    if (!ok) (void)nodeDeleteTree(ng);
                }
            }
        }
    }
    cutContextFree(&op);
    if (!ok) {
        if (g && nodeGetClassId(g) == kClassVertexGroup) {
            g->kind = kindBefore;
            g->stepCounter = countBefore;
        }
        failStep(p, snap);
        // A failed step may leave a group without vertices at the end of the list. It is removed,
        // as the next extension would otherwise start from it.
        VertexGroup* last = peditLastGroup(rec);
        if (last && last->vertexCount == 0) (void)nodeDeleteTree(last);
        return 0;
    }
    return acceptStep(rec, snap) ? 1 : 0;
}

// In the stage modes a press picks a key of the stages: the animation
// moves to its time, and undo brings it back.
int32_t pickStageKey(PeditRecord* rec, View* view, int32_t x, int32_t y, uint32_t keys) {
    float t = 0;
    if (pickVertexTrack(rec, view, x, y, keys, &t) != 0) return 0;
    void* obj = selGetCurrobj();
    // The undo record is built on the stack and carries the old stage time in count, since no mesh
    // table changes in this step.
    MeshEditRecord step{};
    step.opBits = kEditSelectionStep | kEditAnimatedStep;
    step.count = static_cast<int16_t>(rec->stepTime);
    // Pushed before the time moves, so a failure leaves nothing to take back. The result is still
    // 1, because the press did hit a key.
    if (peditPushSelectionUndo(obj, &step) < 0) return 1;  // the time stays
    peditSetTimeTree(obj, t);
    animSplinePanelLoad();
    (void)animAutoKey(obj, kTrackSweep);
    return 1;
}

// Sends one press to each point-edited polyhedron of the current object. The stage modes come
// first, then polyhedra without half-edge tables, and Shift decides between extending and a new
// selection.
int32_t pickWalk(View* view, int32_t x, int32_t y, uint32_t keys) {
    if (!view) return 0;
    const bool stages = svGet(kStatePEditMode) & kStageModes;
    return forEachRecord([&](PeditRecord* rec) -> int32_t {
        if (!rec->polyh) return 0;
        if (stages) return pickStageKey(rec, view, x, y, keys);
        int32_t hit = 0;
        if (!meshHasTables(rec->polyh))
            hit = selectSimple(rec, view, x, y, keys);
        else if (keys & kKeyShift)
            hit = extendSelection(rec, view, x, y, keys);
        else
            hit = selectElement(rec, view, x, y, keys);
        if (hit) (void)animAutoKey(selGetCurrobj(), 25);
        return hit;
    });
}

// --- drags ------------------------------------------------------------------

struct PointDrag {
    // nav.step holds the latest mouse step and nav.total all steps together; the total is what the
    // undo record gets.
    NavContext nav;
    // Stays false while no step changed anything, and pointDrag then returns false so that
    // peditMouse treats the press as a click.
    bool moved;
    uint16_t startLift;  // the bevel lift when a lift drag began
};

// The bevel-lift drag: the lift follows the mouse and never goes below 0.
int32_t bevelLiftStep(void* context, int32_t dx, int32_t dy, uint32_t) {
    auto* d = static_cast<PointDrag*>(context);
    // Positive dx and negative dy raise the lift: from 10, dx 3 and dy -4 give 17, while dx -20
    // and dy 0 stop at 0. The upper bound is what the 16-bit state word can hold.
    const int32_t lift = std::clamp(dx + int32_t{svGet(kStateBevelLift)} - dy, 0, 0xFFFF);
    (void)svSet(kStateBevelLift, static_cast<uint16_t>(lift));
    d->moved = true;
    (void)peditApplyBevel(selGetCurrobj());
    viewsRedrawObjectPointMode(selGetCurrobj());
    return 0;
}

int32_t pointDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    auto* d = static_cast<PointDrag*>(context);
    PeditRecord* rec = peditCurrentRecord();
    if (!rec) return 1;
    // The step starts afresh from the record on each call, so it holds this mouse movement alone;
    // carrying the last one over would apply it twice.
    xformInitFromNode(&d->nav.step, rec);
    (void)navApplyDrag(&d->nav, dx, dy, static_cast<uint16_t>(keys));
    if (!(d->nav.step.kind & kXformMoves)) return 0;
    d->nav.step.kind |= kXformRefPedit;
    if (svGet(kStateCoords) & 1) d->nav.step.kind |= 0x10;
    const int32_t track = peditDragTrackType();
    (void)forEachRecord([&](PeditRecord* r) {
        (void)nodeApplyXformTree(r, &d->nav.step, kWalkAll);
        peditKeyGroupTracks(r, track);
        nodeNotifyChanged(r->polyh, 1);
        return 0;
    });
    // Composed after the step has been applied, so the total matches what the points have gone
    // through.
    xformCompose(&d->nav.total, &d->nav.step);
    d->moved = true;
    void* obj = selGetCurrobj();
    peditRebuildAnimatedTree(obj);
    viewsRedrawObjectPointMode(obj);
    infoShowTransform();
    peditNumericFollowTree(obj, &d->nav.step);
    return 0;
}

bool pointDrag(View* view, int32_t x, int32_t y, uint32_t keys) {
    PeditRecord* rec = peditCurrentRecord();
    // With no current record, the one on the current object itself is tried before giving up.
    if (!rec) rec = peditFindRecord(selGetCurrobj());
    if (!rec) return false;
    peditSetActiveRecord(rec);
    void* obj = selGetCurrobj();
    const bool lift = svGet(kStateObjectModes) == kDragBevelLift;
    PointDrag d{};
    (void)subdivUndivideTree(rec->polyh, 16, 0);
    d.nav.view = view;
    navSetupContext(&d.nav, view, rec);
    d.nav.object = rec;
    xformInitFromNode(&d.nav.total, rec);
    if (svGet(kStateCoords) & 1) d.nav.total.kind |= 0x10;
    if (svGet(kStatePEditDraw) == 2) (void)peditBuildDrawEdges(rec);
    // Read before the tracking starts, because each lift step overwrites the state; undo and the
    // failure path below need the old value.
    d.startLift = svGet(kStateBevelLift);
    (void)mouseTrackDrag(x, y, keys, lift ? bevelLiftStep : pointDragStep, &d,
                         (svGet(kStateSettings) & kDynamicPick) ? 0 : 1);
    const uint16_t mode = svGet(kStatePEditMode);
    (void)animAutoKey(obj, (mode & (kPeditModeSweep | kPeditModeTip)) ? kTrackSweep : kTrackVertex);
    // The subdivision was taken off before the drag and is rebuilt here even when nothing moved.
    // False means that it failed, and the move is then taken back.
    const bool divided = peditResubdivide(rec);
    if (!d.moved) return false;
    if (lift) {
        // The undo step of a lift carries all three kinds and the lift before.
        d.nav.total.kind |= kXformMoves;
        // The first matrix slot carries the old lift to the undo step, as a lift has no
        // transformation of its own to store.
        d.nav.total.s.m[0] = static_cast<float>(d.startLift);
    }
    d.nav.total.kind |= kXformRefPedit;
    if (!divided) {
        if (lift) {
            (void)svSet(kStateBevelLift, d.startLift);
            (void)peditApplyBevel(obj);
        } else {
            (void)peditUndoPointStep(obj, &d.nav.total);
        }
    } else if (peditPushXformUndo(obj, &d.nav.total) < 0) {
        // No room for the undo record: the move is taken back.
        (void)peditUndoPointStep(obj, &d.nav.total);
    }
    viewsRedrawCurrent();
    // Also reached after a move was taken back: the points have been through a change, and the
    // press still counts as a drag.
    if (rec->polyh) rec->polyh->head.flags |= kNodeGeometryChanged;
    fileMarkSceneChanged(1);
    return true;
}

// A plane or line cut of the last group at an offset: the preview, or
// false when the plane leaves the object.
bool applySlice(PeditToolContext* c, PeditRecord* rec, float offset, bool insert) {
    VertexGroup* g = peditLastGroup(rec);
    if (!g) return false;
    PeditOpContext op{};
    if (cutContextAlloc(&op, rec, 1) < 0) return false;
    op.record = rec;
    bool ok = false;
    if (c->sliceKind == kVgroupPlane) {
        // planeNorm is the squared length of the normal, negative for a flipped side, so the sign
        // turns the direction of the drag. With planeNorm -1, base offset 4 and drag offset 0.5
        // the plane lies at 3.5.
        const float d = c->planeNorm * offset + c->sliceBaseOffset;
        ok = cutTracePlane(&op, 0, g->planeNormal, d) > 0 && cutCountPath(&op, kVgroupPlane);
        // Stored only when the plane met the object, so the group keeps the last offset that gave
        // a cut.
        if (ok) g->planeOffset = d;
    } else {
        // A segment may have a face on either side, each with its own plane. The second face is
        // tried only when the first gives no cut at this offset.
        const float d1 = c->plane1Offset + c->planeNorm1 * offset;
        const float d2 = c->plane2Offset + c->planeNorm2 * offset;
        ok = cutTracePlane(&op, c->face1, c->plane1Normal, d1) > 0 && cutCountPath(&op, kVgroupFaceCut);
        if (!ok && c->face2)
            ok = cutTracePlane(&op, c->face2, c->plane2Normal, d2) > 0 &&
                 cutCountPath(&op, kVgroupFaceCut);
    }
    // The same trace serves the drag, which builds a preview, and the release, which inserts the
    // cut into the mesh.
    if (ok) ok = insert ? cutInsertPath(&op) == 0 : cutBuildPreview(&op) == 0;
    cutContextFree(&op);
    return ok;
}
}  // namespace

// One mouse step of a slice drag: turns the movement into an offset, keeps it within the bounds
// and rebuilds the preview there.
int32_t peditSliceStep(void* context, int32_t dx, int32_t dy, uint32_t) {
    auto* c = static_cast<PeditToolContext*>(context);
    PeditRecord* rec = c->record;
    if (!rec || !c->sliceKind) return 0;
    const float delta = c->sliceKind == kVgroupPlane
                            ? c->sliceFactorX * static_cast<float>(dx) - c->sliceFactorY * static_cast<float>(dy)
                            : static_cast<float>(dx - dy) * kSliceStep;
    const float next = c->dragOffset + delta;
    // The bounds themselves are excluded, so an offset that failed once is refused on the next try
    // without another trace.
    if (!(next > c->dragLower && next < c->dragUpper)) return 0;
    if (!applySlice(c, rec, next, false)) {
        // The failed offset becomes the bound on its side: a failure at 0.3 sets dragUpper to 0.3,
        // and the drag can still go back the other way.
        if (next < 0)
            c->dragLower = next;
        else
            c->dragUpper = next;
        return 0;
    }
    // Holds the last offset that worked, which is the one sliceDrag inserts on release.
    c->dragOffset = next;
    // The flag tells sliceDrag that at least one preview was built; without it the release changes
    // nothing.
    if (VertexGroup* g = peditLastGroup(rec)) g->kind |= kVgroupOwnPoints;
    viewsRedrawObjectEdit(rec);
    return 0;
}

namespace {
void sliceDrag(View* view, int32_t x, int32_t y, uint32_t keys) {
    PeditToolContext* c = gCtx;
    PeditRecord* rec = peditCurrentRecord();
    VertexGroup* g = peditLastGroup(rec);
    if (!c || !rec || !g) return;
    Polyhedron* p = rec->polyh;
    const uint32_t kind = g->kind & kVgroupKindMask;
    // A chain is sliced at its newest segment, so the picked pair is moved to the last two
    // vertices before the snapshot and the planes are made from it.
    if (kind == kVgroupEdge || kind == kVgroupFaceCut) vgroupTakeLastPair(g);
    MeshEditRecord* snap = stepSnapshot(p, g);
    if (!snap) return;
    c->record = rec;
    // A kind that neither branch below accepts leaves this 0, and peditSliceStep then ignores the
    // mouse.
    c->sliceKind = 0;
    if (kind & 0x1C8) {
        // The mouse factors are the parts of the eye's two axes that lie along the group's axis at
        // axes + 9, so the plane follows the pointer as seen in the view. Without an eye, dx alone
        // counts.
        const float* ex = view && view->eye ? view->eye->head.axes + 3 : nullptr;
        const float* z = g->head.axes + 9;
        c->sliceFactorX = ex ? kSliceStep * dot3(ex, z) : kSliceStep;
        c->sliceFactorY = ex ? kSliceStep * dot3(ex + 3, z) : 0;
        c->planeNorm = dot3(g->planeNormal, g->planeNormal);
        if (g->kind & kVgroupSideFlipped) c->planeNorm = -c->planeNorm;
        c->sliceBaseOffset = g->planeOffset;
        c->sliceKind = kVgroupPlane;
    } else if (kind & 6) {
        // A group that names no face takes the loop of the half-edge linked to its first picked
        // vertex.
        c->face1 = g->face ? g->face : meshHalfEdges(p)[meshVertexLinks(p)[g->picked[0]]].loop;
        c->face2 = g->secondLoop;
        const float* pa = p->vertices + 3 * size_t{g->picked[0]};
        // Builds the plane through the first picked vertex that contains the cut direction and
        // stands on the face, as setCutPlane does, but into the tool context. Face 0 leaves the
        // outputs alone, and applySlice does not read the second plane then.
        auto plane = [&](uint32_t face, float* n, float* d, float* sq) {
            if (!face) return;
            float ln[3];
            (void)meshLoopNormal(p, face, ln, nullptr);
            const float* u = g->cutDirection;
            n[0] = u[1] * ln[2] - u[2] * ln[1];
            n[1] = u[2] * ln[0] - u[0] * ln[2];
            n[2] = u[0] * ln[1] - u[1] * ln[0];
            const float l = std::sqrt(dot3(n, n));
            if (l > 0)
                for (int k = 0; k < 3; ++k) n[k] /= l;
            *d = dot3(n, pa);
            *sq = dot3(n, n);
        };
        plane(c->face1, c->plane1Normal, &c->plane1Offset, &c->planeNorm1);
        plane(c->face2, c->plane2Normal, &c->plane2Offset, &c->planeNorm2);
        c->sliceKind = kVgroupFaceCut;
    }
    c->dragLower = -kSliceLimit;
    c->dragUpper = kSliceLimit;
    c->dragOffset = 0;
    (void)mouseTrackDrag(x, y, keys, peditSliceStep, c, 0);
    bool done = false;
    if (g->kind & kVgroupOwnPoints) {
        // The preview points are released before the real cut, which brings in vertices of its
        // own.
        g->kind &= ~kVgroupOwnPoints;
        memFreeAndClear(&g->ownPoints);
        g->ownPointCount = 0;
        // The old vertices are let go because the slice replaces them; with the right-button bit
        // set they stay held.
        if (!(keys & kKeyRight))
            for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkFree;
        g->kind = (g->kind & ~kVgroupKindMask) | (c->sliceKind == kVgroupPlane ? kVgroupPlane : kVgroupFaceCut);
        done = applySlice(c, rec, c->dragOffset, true);
        if (done && peditPushGroupUndo(rec, snap) < 0) {
            // No room for the undo record: the slice goes again.
            (void)peditUndoSelectionStep(rec);
            selUpdateControls();
            done = false;
        } else if (done) {
            viewsRedrawCurrentQuality(1);
            selUpdateControls();
        } else {
            failStep(p, snap);
        }
    } else {
        // No preview was built, so the tables are unchanged and the snapshot can be dropped
        // without a rollback.
        listNodeFree(snap);
    }
    // A slice lasts for one drag: the kind and the state bit are both cleared, and the next press
    // selects again.
    c->sliceKind = 0;
    (void)svSet(kStatePEdit, static_cast<uint16_t>(svGet(kStatePEdit) & ~kPeditSlice));
    peditHelpLine();
}

// Prepares the current object for point editing. Deformations have to go first, and the user is
// asked; a refusal switches to the object tool and leaves the object as it is.
void objectStart() {
    void* obj = selGetCurrobj();
    if (!obj) return;
    const bool animated = svGet(kStatePEdit) & kPeditAnimated;
    if (deformHasVertexStoreTree(obj)) {
        if (!msgBoxYesNo(kStrAlert, kStrDeformed)) {
            stateSet(kStateTool, kObjectTool);
            return;
        }
        if (animated) {
            // The surface deformation is kept as vertex keys.
            if (svGet(kStateDeformOptions) & kDeformQuadSubdiv) stateSet(kStateDeformOptions, kDeformQuadSubdiv);
            (void)deformRefreshSubdivTree(obj, 1);
            // Has to run before deformRemoveTree, which takes away the deformation that the keys
            // are made from.
            sculptBakeTree(obj);
        }
        deformRemoveTree(obj);
    }
    if (peditBeginCurrobj() < 0) return;
    if (animated) {
        // The sweep track needs a script, which is created only if the object has none. If that
        // fails, no sweep track is added.
        if (animGetScript(obj) || animCreateScript(obj) >= 0) (void)animAddTrack(obj, kTrackSweep, nullptr);
        peditTreeAddVertexTracks(obj);
    }
}

void objectEnd() {
    void* obj = selGetCurrobj();
    if (!obj) return;
    peditEndAnimatedEditTree(obj);
    (void)peditEndCurrobj(1);
    if (AnimTrack* t = animFindTrack(obj, kTrackSweep)) (void)objDelete(t);
    // Clears both places where the record is kept, so no later call works on a record whose edit
    // has ended.
    peditSetCurrentRecord(nullptr);
}

void composeHelp(uint32_t templateId, uint32_t first, uint32_t second) {
    // The buffers start out empty, so an id of 0 puts an empty string where its word would stand.
    char t[256] = {}, a[64] = {}, b[64] = {}, out[512] = {};
    (void)resLoadString(templateId, t, sizeof t);
    if (first) (void)resLoadString(first, a, sizeof a);
    if (second) (void)resLoadString(second, b, sizeof b);
    // The templates hold at most two %s.
    std::snprintf(out, sizeof out, t, a, b);
    statusSetHelpText(out);
}
}  // namespace

// --- entry points ----------------------------------------------------------

int32_t peditActivateTool(int32_t flag) {
    if (flag) (void)mtoolActivate(&kPeditTool);
    return 1;
}

PeditToolContext* peditToolContext() {
    return gCtx;
}

int32_t peditToolEvent(ModelingTool* tool, int32_t message, int32_t, int32_t, intptr_t) {
    switch (message) {
        case kToolInstalled:
            // The tool owns this block; its size was given in kPeditTool.
            gCtx = static_cast<PeditToolContext*>(mtoolData(tool));
            gCtx->record = nullptr;
            return 1;
        case kToolActivate:
            if (svGet(kStatePEditMode) == 0) (void)svSet(kStatePEditMode, kPeditModeContext);
            (void)svSet(kStatePEdit, static_cast<uint16_t>(svGet(kStatePEdit) & ~kPeditSlice));
            cursorSetNamed(kCursorPointEdit);
            objectStart();
            return 1;
        case kToolCurrentChanged:
            objectStart();
            return 1;
        case kToolNoCurrent:
            objectEnd();
            return 1;
        case kToolDeactivate:
            // The mode is still needed here and for the dimension tool below, which is why it is
            // set to 0 as the very last step.
            if (svGet(kStatePEditMode) == kPeditModeLathe && selGetCurrobj()) {
                peditDropLathe(selGetCurrobj());
                viewsRedrawCurrent();
            }
            (void)svSet(kStateGroups, static_cast<uint16_t>(svGet(kStateGroups) & ~0x4000));
            (void)svSet(kStateInfogroups1, static_cast<uint16_t>(svGet(kStateInfogroups1) & ~0x1000));
            stateSet(kStateFaceOpPanel, 0);
            (void)svSet(kStateFaceFlags, 0);
            // Values from 64 up are drags of points, which have no meaning without this tool, so
            // the mode goes back to 8.
            if (svGet(kStateObjectModes) >= 64) (void)svSet(kStateObjectModes, 8);
            if (svGet(kStatePEditMode) == kPeditModeDimension) (void)dimsToolEvent(tool, kToolDeactivate, 0, 0, 0);
            cursorSetNamed(0);
            statusSetHelpText("");
            objectEnd();
            selUpdateControls();
            (void)svSet(kStatePEditMode, 0);
            return 1;
        case kToolRemoved:
            (void)svSet(kStatePEditMode, 0);
            peditDropMacroPath();
            gCtx = nullptr;
            return 1;
        case kToolMayErase:
            // With groups present the erase request ends the edit and begins it anew, and 0 tells
            // the caller not to erase the object. Without groups the answer is 1.
            if (peditCurrobjHasGroups()) {
                objectEnd();
                objectStart();
                return 0;
            }
            return 1;
        case kToolModeChanged:
            if (svGet(kStatePEditMode) != 0) peditHelpLine();
            return 1;
        default:
            return 1;
    }
}

int32_t peditMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t keys) {
    View* view = viewActive();
    // An armed slice takes the whole press; nothing is picked and no handle is tried.
    if (svGet(kStatePEdit) & kPeditSlice) {
        sliceDrag(view, x, y, keys);
        return 0;
    }
    // The measure tool and the lathe and macro-path handles come first.
    switch (svGet(kStatePEditMode)) {
        case kPeditModeDimension:
            if (dimsMouse(tool, x, y, keys)) return 0;
            break;
        case kPeditModeLathe:
            if (latheHandleDrag(tool, x, y, keys)) return 0;
            break;
        case kPeditModeMacro:
            if (macroHandleDrag(tool, x, y, keys)) return 0;
            break;
        default:
            break;
    }
    const bool dynamicPick = svGet(kStateSettings) & kDynamicPick;
    int32_t picked = 0;
    if (dynamicPick) {
        picked = pickWalk(view, x, y, keys);
        infoRefreshObjectIfShown();
    }
    (void)polyhDropFaceSelTree(selGetCurrobj());
    // Read after the pick. 64 and up drags points, below 8 with no blob mode moves an eye, and the
    // rest moves the object.
    const uint16_t drag = svGet(kStateObjectModes);
    bool moved = false;
    void* cur = selGetCurrobj();
    const uint16_t eyeModes = svGet(kStateEyeModes);
    if (drag >= 64) {
        moved = pointDrag(view, x, y, keys);
    } else if (drag < 8 && svGet(kStateBlobModes) < 1) {
        // The eye of the mode's view moves; the object is previewed after.
        NavContext nav{};
        nav.view = eyeModes ? viewFindById(navModeIndex(static_cast<int16_t>(eyeModes))) : nullptr;
        if (nav.view && navBegin(cur, &nav) == 0) {
            (void)mouseTrackDrag(x, y, keys, navEyeDragStep, &nav, 0);
            navEnd(cur, &nav);
            moved = (nav.total.kind & kXformMoves) != 0;
        }
    } else if (cur) {
        // An object drag with the point edits put back to frame 0 around it.
        peditTreeBeforeTransform(cur, nullptr);
        NavContext nav{};
        nav.view = view;
        navBeginDirect(cur, &nav);
        (void)mouseTrackDrag(x, y, keys, navDragStep, &nav, dynamicPick ? 0 : 1);
        navFinishRedraw(cur, &nav);
        // Closes what peditTreeBeforeTransform opened above. It gets the total of the drag, so the
        // two calls must stay paired around it.
        peditTreeAfterTransform(cur, &nav.total);
        infoShowTransform();
        moved = (nav.total.kind & kXformMoves) != 0;
    }
    if (moved) return 0;
    // A drag that moved nothing counts as a click.
    if (!dynamicPick) {
        picked = pickWalk(view, x, y, keys);
        infoRefreshObjectIfShown();
    } else if (picked) {
        // The pick at the start of the press has already done the work of the click.
        return 0;
    }
    const uint16_t mode = svGet(kStatePEditMode);
    if (!picked && !(mode & (kPeditModeSweep | kPeditModeTip | kPeditModeBevel)) && view) {
        const int32_t pt[2] = {x, y};
        void* before = selGetCurrobj();
        // A press that hit no element may select another object. Only when the current object
        // really changed is the same point picked again, now within the new one.
        if (viewPickAndSelect(view, pt) == 0 && selGetCurrobj() != before) (void)pickWalk(view, x, y, keys);
    }
    return 0;
}

void peditSetActiveRecord(PeditRecord* rec) {
    gActiveRecord = rec;
    if (gCtx) gCtx->record = rec;
}

void peditSetCurrentRecord(PeditRecord* rec) {
    peditSetActiveRecord(rec);
}

// While the tool is installed its context decides, even when the record there is null; the global
// serves the time without a tool.
PeditRecord* peditCurrentRecord() {
    return gCtx ? gCtx->record : gActiveRecord;
}

void peditSetStateWord(uint16_t value) {
    gStateWord = value;
}

uint16_t peditGetStateWord() {
    return gStateWord;
}

// Lets peditHelpLine choose between two texts. True needs one of the four element modes, a record
// with half-edge tables and a last group with none of the tested kind bits.
bool peditLastGroupIsPlain() {
    if (!(svGet(kStatePEditMode) & 15)) return false;
    PeditRecord* rec = peditCurrentRecord();
    if (!rec || !rec->polyh || !meshHasTables(rec->polyh)) return false;
    VertexGroup* g = peditLastGroup(rec);
    return g && !(g->kind & 0x631);
}

// True means that the surface is in order, including the cases where there is nothing to do;
// pointDrag takes the move back on false. With setting 4 a failed quadrangle pass goes on to the
// triangles, with 2 the triangles run at once, and with 1 neither runs.
bool peditResubdivide(PeditRecord* rec) {
    if (animGetScript(rec)) return true;  // animated point edits are never subdivided
    const uint16_t s = svGet(kStatePEditSubDiv);
    // The quadrangle subdivision first; the triangles only when it fails.
    if ((s & 4) && subdivDynamicQuad(rec->polyh, rec) == 0) return true;
    if (s & 6) return trisplitSelection(rec) != 0;
    return true;
}

void peditSetSubdivMode(uint16_t mode) {
    (void)svSet(kStatePEditSubDiv, mode);
    if (mode != 1 && (svGet(kStatePEdit) & kPeditAnimated)) stateSet(kStatePEdit, kPeditAnimated);
    (void)forEachRecord([](PeditRecord* rec) {
        (void)subdivUndivideTree(rec->polyh, 16, 1);
        (void)peditResubdivide(rec);
        nodeNotifyChanged(rec->polyh, 1);
        return 0;
    });
    viewsRedrawCurrent();
}

// The track type for the keys set during a drag. The whole word is compared, so a combination of
// drag bits gives 0.
int32_t peditDragTrackType() {
    switch (svGet(kStateObjectModes)) {
        case 64:
            return 3;
        case 128:
            return 2;
        case 256:
            return 4;
        default:
            return 0;
    }
}

namespace {
// The two words of the help lines and the class of the drag's target: 1
// the eye, 2 the object, 3 a part of it, 0 none.
struct HelpWords {
    // String ids, where 0 means no word.
    uint32_t mode = 0, target = 0;
    int cls = 0;
};
HelpWords helpWords() {
    const uint16_t s314 = svGet(kStateObjectModes);
    const uint16_t mode = svGet(kStatePEditMode);
    HelpWords w;
    if (s314 & 0x2000)
        w.mode = 3016;
    else if (s314 & 0x4000)
        w.mode = 3017;
    else if (s314 & 0x8000)
        w.mode = 3018;
    else if (const uint16_t kind = navCurrentModeIndex(); kind <= 2)
        w.mode = 3000 + kind;  // Move, Rotate, Scale; none: no word
    // An eye mode wins over the object-mode bits. Without one, object modes 0x80 and edit mode 4
    // give target 3011 and class 3.
    if (svGet(kStateEyeModes)) {
        w.target = 3003, w.cls = 1;
    } else if (s314 & 0x38) {
        w.target = 3004, w.cls = 2;
    } else if (s314 & 0xE000) {
        w.target = (svGet(kStateDeformPick) & 8) ? 3005 : 3019, w.cls = 3;
    } else if (s314 & 0x1C0) {
        switch (mode) {
            case 1: w.target = 3013; break;
            case 2: w.target = 3010; break;
            case 4: w.target = 3011; break;
            case 8: w.target = 3012; break;
            case 32:
            case 64: w.target = 3006; break;
            case 256: w.target = 3008; break;
            case 512: w.target = 3009; break;
            default: w.target = 3007; break;
        }
        w.cls = 3;
    } else if (s314 & 0x200) {
        w.target = 3014, w.cls = 3;
    }
    return w;
}
}  // namespace

void peditHelpLine() {
    const uint16_t mode = svGet(kStatePEditMode);
    const HelpWords w = helpWords();
    // While a part is the target, this branch ends the function even if no mode matches, and the
    // old help line then stays.
    if (w.cls == 3) {
        if (svGet(kStatePEdit) & kPeditSlice) {
            statusSetHelp(2013);
            return;
        }
        if (mode == 1 || mode == 2 || mode == 4 || mode == 8)
            composeHelp(peditLastGroupIsPlain() ? 2011 : 2012, w.target, w.mode);
        else if (mode == 32 || mode == 64)
            composeHelp(2008, w.mode, w.target);
        else if (mode == 128)
            composeHelp(2009, w.target, 0);
        else if (mode == 256)
            composeHelp(2010, w.target, 0);
        else if (mode == 512)
            composeHelp(2007, w.target, 0);
        return;
    }
    if (mode == 512)
        composeHelp(2007, w.target, 0);
    else if (mode == 1 || mode == 2 || mode == 4 || mode == 8 || mode == 32 || mode == 64 ||
             mode == 128 || mode == 256)
        composeHelp(2006, w.mode, w.target);
}

void deformHelpLine() {
    const HelpWords w = helpWords();
    if (w.cls == 3)
        composeHelp(2015, w.target, w.mode);
    else if (svGet(kStateDeformTool) & 0x4000)  // Sculpt Surface
        composeHelp(2029, w.mode, w.target);
    else
        composeHelp(2014, w.mode, w.target);
}

void peditSplineHelpLine() {
    const HelpWords w = helpWords();
    const uint16_t s314 = svGet(kStateObjectModes);
    // For targets below class 3 one text serves all. With class 3 only the values 64 and 512 have
    // a text, and other values leave the line unchanged.
    if (w.cls < 3)
        composeHelp(2022, w.mode, w.target);
    else if (s314 == 64)
        statusSetHelp((svGet(kStatePathHandles) & 0xC0) ? 2023 : 2024);
    else if (s314 == 512)
        statusSetHelp(2025);
}

void latheHelpLine(uint32_t handleBits) {
    // The order of the table is the order of precedence. Handle bits 5 match neither 8 nor 2, then
    // match 1, so text 2018 is shown although bit 4 is set too.
    static constexpr struct {
        uint32_t bit, text;
    } kLines[] = {{8, 2016}, {2, 2017}, {1, 2018}, {16, 2019}, {32, 2020}, {4, 2021}};
    for (const auto& l : kLines)
        if (handleBits & l.bit) {
            statusSetHelp(l.text);
            return;
        }
    statusSetHelpText("");
}

// Puts the plane through the first vertex of the chain, where peditSetupFacePlane uses the first
// picked one. The two differ once vgroupTakeLastPair has moved the pair.
void vgroupSetCutPlane(PeditRecord* rec, Polyhedron* p, uint32_t loop) {
    VertexGroup* g = peditLastGroup(rec);
    if (g && g->vertexCount) setCutPlane(rec, p, loop, g->vertices[0]);
}

void peditSetupFacePlane(PeditRecord* rec, Polyhedron* p, uint32_t loop) {
    VertexGroup* g = peditLastGroup(rec);
    if (g) setCutPlane(rec, p, loop, g->picked[0]);
}

// Makes the last segment the picked pair, end vertex first: vertices 5, 8, 3 give picked 3 and 8.
// A group with fewer than two vertices keeps its pair.
void vgroupTakeLastPair(VertexGroup* g) {
    if (g->vertexCount < 2) return;
    g->picked[0] = g->vertices[g->vertexCount - 1];
    g->picked[1] = g->vertices[g->vertexCount - 2];
}
