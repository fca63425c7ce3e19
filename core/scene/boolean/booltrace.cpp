// Tracing the section curves; see booltrace.h.
#include "core/scene/boolean/booltrace.h"

#include <cstring>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/model/pedit/pedit.h"
#include "core/scene/boolean/boolsections.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"
#include "core/view/view.h"

namespace {
uint32_t twin(const Polyhedron* p, uint32_t h) {
    const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[h].edge];
    return e.half[0] == h ? e.half[1] : e.half[0];
}

// A ring names its outer loop in `outer`, and 0 there means the loop is itself the outer one. Two
// half-edges on different loops of one face therefore compare equal.
uint32_t faceOf(const Polyhedron* p, uint32_t h) {
    uint32_t l = meshHalfEdges(p)[h].loop;
    uint32_t o = meshLoops(p)[l].outer;
    return o ? o : l;
}

// Logged half-edge numbers can outlive their edge. A number counts as live only if it is in range,
// has an origin, and its edge still names it as one of its two halves; the rollback relies on this
// before it touches a logged step.
bool halfLive(const Polyhedron* p, uint32_t h) {
    if (h >= p->mesh.halfEdgeCount) return false;
    const HalfEdge& x = meshHalfEdges(p)[h];
    if (x.origin == kMeshNone || x.edge >= p->mesh.edgeCount) return false;
    const MeshEdge& e = meshEdges(p)[x.edge];
    return e.half[0] == h || e.half[1] == h;
}

// Whether an edge joins vertices a and b (turning round a).
bool edgeJoins(const Polyhedron* p, uint32_t a, uint32_t b) {
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t start = meshVertexLinks(p)[a];
    if (start == kMeshNone) return false;
    // The guard ends the walk after about as many turns as there are half-edges, in case the links
    // never lead back to start.
    uint32_t h = start, guard = 0;
    do {
        if (he[twin(p, h)].origin == b) return true;
        h = he[twin(p, h)].next;
    } while (h != start && ++guard <= p->mesh.halfEdgeCount);
    return false;
}

int32_t addFailedPoint(const float* p) {
    BoolEngineState& s = boolEngineState();
    // Room grows 32, 64, 128 points of three floats each; pointer and capacity change only once
    // the new block is there.
    if (s.failedCount == s.failedCapacity) {
        uint32_t cap = s.failedCapacity ? 2 * s.failedCapacity : 32;
        auto* f = static_cast<float*>(memRealloc(s.failedPoints, cap * 3 * sizeof(float)));
        if (!f) return -2;
        s.failedPoints = f;
        s.failedCapacity = cap;
    }
    std::memcpy(s.failedPoints + 3 * static_cast<size_t>(s.failedCount++), p, 3 * sizeof(float));
    return 0;
}

// Both ends go in one after the other, because boolShowFailedSections reads the list two points at
// a time as segments.
void failEdgeEnds(const Polyhedron* p, uint32_t e) {
    const MeshEdge& x = meshEdges(p)[e];
    if (x.half[0] == kMeshNone || x.half[1] == kMeshNone) return;
    for (int k = 0; k < 2; ++k)
        (void)addFailedPoint(&p->vertices[3 * static_cast<size_t>(meshHalfEdges(p)[x.half[k]].origin)]);
}

// Undoes one logged step; kinds 1 and 2 on A add their end points to the
// failed points.
void undoStep(Polyhedron* m, const BoolStep& st, bool onA) {
    uint32_t a = 0, b = 0, c = 0, d = 0, f = 0, g = 0;
    if (st.kind == 1 || st.kind == 2) {
        if (!boolEdgeLive(m, st.edge)) return;
        if (onA) failEdgeEnds(m, st.edge);
        if (st.kind == 1)
            (void)meshKillEdgeFace(m, st.edge, &a, &b, &c, &d, &f, &g, 0);
        else
            (void)meshKillEdgeMakeRingEx(m, st.edge, 1, 1, &a, &b, &c, &d);
    } else if (st.kind == 3) {
        // The edge goes back in between these two neighbours, so the step is skipped if either has
        // gone.
        if (!halfLive(m, st.neighbour[0]) || !halfLive(m, st.neighbour[1])) return;
        uint32_t e = st.edge, nl = 0;
        // boolCloseSectionEdge logs half[1] before half[0], so reading the pair backwards restores
        // the slot as it stood before the kill. The halves are swapped once the edge is made; on
        // failure the slot is emptied, so boolEdgeLive reports it dead.
        meshEdges(m)[e] = {{st.half[1], st.half[0]}};
        if (meshMakeEdgeFaceAt(m, &e, &nl, st.neighbour[0], st.neighbour[1]))
            meshEdges(m)[e] = {{meshEdges(m)[e].half[1], meshEdges(m)[e].half[0]}};
        else
            meshEdges(m)[e] = {{kMeshNone, kMeshNone}};
    } else if (st.kind == 4) {
        if (!halfLive(m, st.neighbour[0]) || !halfLive(m, st.neighbour[1])) return;
        uint32_t e = kMeshNone;
        (void)meshJoinLoops(m, &e, st.neighbour[0], st.neighbour[1], &a, &b);
    }
}

// A merge removed loop `from`: a closed curve's record that names it
// names the merged loop `to` instead.
void renameRecordLoop(int32_t side, uint32_t from, uint32_t to) {
    BoolEngineState& s = boolEngineState();
    if (!s.records[side]) return;
    for (uint32_t i = 0; i < s.recordCount; ++i)
        for (uint32_t& l : s.records[side][i].loop)
            if (l == from) l = to;
}

// k picks the side of the cut: 0 for the loop of the first logged neighbour, 1 for that of the
// second, in the order boolCloseSectionEdge stores them.
bool inRecordLoops(int32_t side, uint32_t loop, int k) {
    const BoolEngineState& s = boolEngineState();
    for (uint32_t i = 0; i < s.recordCount; ++i)
        if (s.records[side][i].loop[k] == loop) return true;
    return false;
}

// One index must fit in both operands at once, since openEnds[0][i] and openEnds[1][i] are two
// views of the same end. The first fit wins; -1 means the end stays open.
int32_t matchOpenEnd(const Polyhedron* a, uint32_t ha, const Polyhedron* b, uint32_t hb) {
    const BoolEngineState& s = boolEngineState();
    for (uint32_t i = 0; i < s.openCount; ++i)
        if (boolEndsShareFace(a, ha, s.openEnds[0][i]) && boolEndsShareFace(b, hb, s.openEnds[1][i]))
            return static_cast<int32_t>(i);
    return -1;
}

bool isOpen(uint32_t ha) {
    const BoolEngineState& s = boolEngineState();
    for (uint32_t i = 0; i < s.openCount; ++i)
        if (s.openEnds[0][i] == ha) return true;
    return false;
}
}  // namespace

int32_t boolLogTopologyOp(int32_t kind, int32_t side, uint32_t edge, uint32_t h1, uint32_t h2,
                          uint32_t n1, uint32_t n2) {
    BoolEngineState& s = boolEngineState();
    if (s.logCount == s.logCapacity) {
        uint32_t cap = s.logCapacity ? 2 * s.logCapacity : 64;
        auto* l = static_cast<BoolStep*>(memRealloc(s.log, cap * sizeof(BoolStep)));
        if (!l) return -2;
        s.log = l;
        s.logCapacity = cap;
    }
    // Steps are kept in the order they were made, which lets both rollbacks undo them from the
    // newest back.
    s.log[s.logCount++] = {kind, side, edge, {h1, h2}, {n1, n2}};
    return 0;
}

void boolFreeTopologyLog() {
    BoolEngineState& s = boolEngineState();
    memFreeAndClear(&s.log);
    s.logCount = s.logCapacity = 0;
}

// One record more than asked keeps the request above zero bytes when room is 0. The capacity is
// set only after both arrays exist, so after a failure it is still 0 and boolCloseSectionEdge
// refuses to record a curve.
int32_t boolAllocSectionRecords(uint32_t room) {
    BoolEngineState& s = boolEngineState();
    boolFreeSectionRecords();
    for (int k = 0; k < 2; ++k) {
        s.records[k] = static_cast<BoolSectionRecord*>(memCalloc((room + 1) * sizeof(BoolSectionRecord)));
        if (!s.records[k]) return -2;
    }
    s.recordCapacity = room;
    return 0;
}

void boolFreeSectionRecords() {
    BoolEngineState& s = boolEngineState();
    memFreeAndClear(&s.records[0]);
    memFreeAndClear(&s.records[1]);
    s.recordCount = s.recordCapacity = 0;
}

void boolFreeFailedPoints() {
    BoolEngineState& s = boolEngineState();
    memFreeAndClear(&s.failedPoints);
    s.failedCount = s.failedCapacity = 0;
}

bool boolEndsShareFace(const Polyhedron* m, uint32_t h1, uint32_t h2) {
    if (faceOf(m, h1) != faceOf(m, h2)) return false;
    const HalfEdge* he = meshHalfEdges(m);
    // The two halves of one slit would pass the opposite-halves test below, so without this line a
    // slit could be matched with itself.
    if (he[h1].edge == he[h2].edge) return false;
    const MeshEdge& e1 = meshEdges(m)[he[h1].edge];
    const MeshEdge& e2 = meshEdges(m)[he[h2].edge];
    // Ends fit only if one is half 0 of its edge and the other half 1: half 1 of edge 7 fits half
    // 0 of edge 9, but not half 1 of edge 9.
    return (e1.half[1] == h1 && e2.half[0] == h2) || (e1.half[0] == h1 && e2.half[1] == h2);
}

// Ties two slit ends together with up to two edges, from h1's origin to the end of h2 and from
// h2's origin to the end of h1, leaving out an edge that already exists. If the mesh refuses an
// operation, nothing is logged and the result stays 0; only a failed log entry gives -2.
int32_t boolJoinSectionEnds(Polyhedron* m, uint32_t h1, uint32_t h2, int32_t side) {
    const HalfEdge* he = meshHalfEdges(m);
    uint32_t after2 = he[h2].next;
    int32_t rc = 0;
    // Ends on separate loops, such as a ring and its outer boundary, need a joining edge first;
    // ends on the same loop are linked by splitting the face.
    if (he[h1].loop != he[h2].loop) {
        uint32_t e = kMeshNone, o1 = 0, o2 = 0;
        if (meshJoinLoops(m, &e, h1, after2, &o1, &o2))
            rc = boolLogTopologyOp(2, side, e, h1, h2, o1, o2);
    } else if (!edgeJoins(m, he[h1].origin, he[after2].origin)) {
        uint32_t e = kMeshNone, nl = 0;
        if (meshMakeEdgeFaceAt(m, &e, &nl, h1, after2)) rc = boolLogTopologyOp(1, side, e, h1, h2, 0, 0);
    }
    // Adding an edge can move the table and change what follows h1, so both are read again.
    he = meshHalfEdges(m);
    uint32_t after1 = he[h1].next;
    if (rc >= 0 && !edgeJoins(m, he[h2].origin, he[after1].origin)) {
        uint32_t e = kMeshNone, nl = 0;
        if (meshMakeEdgeFaceAt(m, &e, &nl, h2, after1)) rc = boolLogTopologyOp(1, side, e, h1, h2, 0, 0);
    }
    return rc;
}

// Removes a slit edge whose ends are both joined. Different loops on its two sides mean a merge of
// two faces (kind 3); the same loop on both sides means the cut has come full circle, giving kind
// 4 and a curve record. A refused kill returns 0 and logs nothing.
int32_t boolCloseSectionEdge(Polyhedron* m, uint32_t h, int32_t side) {
    BoolEngineState& s = boolEngineState();
    const HalfEdge* he = meshHalfEdges(m);
    uint32_t e = he[h].edge;
    // Both halves are read before the kill, because the log needs them after the edge is gone.
    uint32_t h0 = meshEdges(m)[e].half[0], h1 = meshEdges(m)[e].half[1];
    uint32_t a = 0, b = 0, v1 = 0, v2 = 0, n1 = 0, n2 = 0;
    if (he[h0].loop != he[h1].loop) {
        if (!meshKillEdgeFaceEither(m, e, &a, &b, &v1, &v2, &n1, &n2, 0)) return 0;
        renameRecordLoop(side, a, b);
        return boolLogTopologyOp(3, side, e, h1, h0, n1, n2);
    }
    // The cut closed a curve.
    if (s.recordCount >= s.recordCapacity || !s.records[side]) return -2;
    if (!meshKillEdgeMakeRing(m, e, &a, &b, &v1, &v2, &n1, &n2)) return 0;
    int32_t rc = boolLogTopologyOp(4, side, e, h1, h0, n1, n2);
    he = meshHalfEdges(m);
    uint32_t l1 = he[n1].loop, l2 = he[n2].loop;
    const MeshLoop* lp = meshLoops(m);
    uint32_t f = 0;
    if (lp[l1].outer == l2)
        meshDetachHole(m, &f, l1);
    else if (lp[l2].outer == l1)
        meshDetachHole(m, &f, l2);
    s.records[side][s.recordCount] = {{n1, n2}, {l1, l2}, {0, 0}, 0};
    // A and B share one record index. A fills its half of the slot and the count moves on only
    // with B, so A's edge has to be closed before B's.
    if (side == 1) ++s.recordCount;
    return rc;
}

// Takes the slits in turn, joins each end to a waiting open end or leaves it waiting, and removes
// a slit once both its ends are joined. Returns 0 if at least one curve closed, after undoing the
// unfinished ones and removing the slits. Returns -1 if none did, with log and slits left in
// place, and -2 when memory or record room runs out.
int32_t boolTraceSections(Polyhedron* a, Polyhedron* b, int32_t op) {
    (void)op;
    BoolEngineState& s = boolEngineState();
    uint32_t n = s.sectionCount;
    for (int k = 0; k < 2; ++k) {
        memFreeAndClear(&s.openEnds[k]);
        // Each slit can leave two open ends; the extra entry keeps the size above zero without any
        // slits.
        s.openEnds[k] = static_cast<uint32_t*>(memAlloc((2 * n + 1) * sizeof(uint32_t)));
        if (!s.openEnds[k]) return -2;
    }
    s.openCount = 0;
    Polyhedron* ops[2] = {a, b};
    int32_t rc = 0;
    int32_t tick = 0;
    for (uint32_t i = 0; i < n && rc >= 0; ++i) {
        uint32_t ea = s.sectionEdges[0][i], eb = s.sectionEdges[1][i];
        if (!boolEdgeLive(a, ea) || !boolEdgeLive(b, eb)) continue;
        int joined = 0;
        for (int end = 0; end < 2 && rc >= 0; ++end) {
            // A and B are always read from opposite halves: the first pass takes half 1 of A with
            // half 0 of B, the second the reverse.
            uint32_t ha = meshEdges(a)[ea].half[end == 0 ? 1 : 0];
            uint32_t hb = meshEdges(b)[eb].half[end == 0 ? 0 : 1];
            int32_t j = matchOpenEnd(a, ha, b, hb);
            if (j < 0) {
                s.openEnds[0][s.openCount] = ha;
                s.openEnds[1][s.openCount] = hb;
                ++s.openCount;
                continue;
            }
            uint32_t ha2 = s.openEnds[0][j], hb2 = s.openEnds[1][j];
            // The last entry fills the gap, in both arrays alike: with 5 open ends and j = 1,
            // entry 4 moves to 1 and 4 remain. The matched pair was copied out above because this
            // overwrites it.
            --s.openCount;
            s.openEnds[0][j] = s.openEnds[0][s.openCount];
            s.openEnds[1][j] = s.openEnds[1][s.openCount];
            rc = boolJoinSectionEnds(a, ha, ha2, 0);
            if (rc >= 0) rc = boolJoinSectionEnds(b, hb, hb2, 1);
            ++joined;
            // If the other half of the matched slit is no longer waiting, both its ends are joined
            // and the slit can go. Otherwise it must stay, as a later slit still has to match that
            // half.
            if (rc >= 0 && (s.openCount == 0 || !isOpen(twin(a, ha2)))) {
                rc = boolCloseSectionEdge(a, ha2, 0);
                if (rc >= 0) rc = boolCloseSectionEdge(b, hb2, 1);
                boolProgressTick(++tick);
            }
        }
        // With both ends joined in this pass, the current slit never entered the open list for
        // good, so no later match would remove it.
        if (rc >= 0 && joined == 2) {
            rc = boolCloseSectionEdge(ops[0], meshEdges(a)[ea].half[0], 0);
            if (rc >= 0) rc = boolCloseSectionEdge(ops[1], meshEdges(b)[eb].half[1], 1);
            boolProgressTick(++tick);
        }
    }
    // Ends never joined leave a curve open however the rest closes: each
    // counts as a failed end point, so that the result carries the warning.
    for (uint32_t i = 0; i < s.openCount && rc >= 0; ++i)
        rc = addFailedPoint(&a->vertices[3 * static_cast<size_t>(meshHalfEdges(a)[s.openEnds[0][i]].origin)]);
    memFreeAndClear(&s.openEnds[0]);
    memFreeAndClear(&s.openEnds[1]);
    s.openCount = 0;
    if (rc < 0) return rc;
    if (s.logCount > 0 && s.recordCount > 0) {
        boolFreeLabels(0, 1);
        // The rollback needs the log and the slits' half-edges, so it runs before the log is freed
        // and the slits are collapsed.
        boolRollbackOpenSections(a, b);
        boolFreeTopologyLog();
        boolRemoveSectionSlits(a, b);
        return 0;
    }
    return -1;
}

void boolRollbackOpenSections(Polyhedron* a, Polyhedron* b) {
    BoolEngineState& s = boolEngineState();
    Polyhedron* ops[2] = {a, b};
    // Newest first, since each step was made on the mesh its predecessors left. Undoing a removal
    // can also revive slit halves, which lets the older joins at that slit pass the test below.
    for (uint32_t i = s.logCount; i-- > 0;) {
        const BoolStep& st = s.log[i];
        Polyhedron* m = ops[st.side];
        if (st.kind == 1 || st.kind == 2) {
            if (halfLive(m, st.half[0]) && halfLive(m, st.half[1])) undoStep(m, st, st.side == 0);
        } else if (st.kind == 3 || st.kind == 4) {
            if (!halfLive(m, st.neighbour[0]) || !halfLive(m, st.neighbour[1])) continue;
            const HalfEdge* he = meshHalfEdges(m);
            // A removal stays if either neighbour now lies on a loop of a closed curve; only
            // removals belonging to unfinished curves are undone.
            if (!inRecordLoops(st.side, he[st.neighbour[0]].loop, 0) &&
                !inRecordLoops(st.side, he[st.neighbour[1]].loop, 1))
                undoStep(m, st, st.side == 0);
        }
    }
}

void boolRollbackAllSections(Polyhedron* a, Polyhedron* b) {
    BoolEngineState& s = boolEngineState();
    Polyhedron* ops[2] = {a, b};
    for (uint32_t i = s.logCount; i-- > 0;) undoStep(ops[s.log[i].side], s.log[i], s.log[i].side == 0);
    // With the count at 0, a second call has nothing to undo.
    s.logCount = 0;
}

void boolRemoveSectionSlits(Polyhedron* a, Polyhedron* b) {
    BoolEngineState& s = boolEngineState();
    Polyhedron* ops[2] = {a, b};
    for (uint32_t i = 0; i < s.sectionCount; ++i)
        for (int k = 0; k < 2; ++k) {
            Polyhedron* m = ops[k];
            uint32_t e = s.sectionEdges[k] ? s.sectionEdges[k][i] : kMeshNone;
            if (!boolEdgeLive(m, e)) continue;
            const HalfEdge* he = meshHalfEdges(m);
            uint32_t h0 = meshEdges(m)[e].half[0], h1 = meshEdges(m)[e].half[1];
            uint32_t x = 0, y = 0, z = 0, w = 0;
            // Two halves that follow each other form a loop of their own: the slit is attached to
            // nothing else and goes with its vertices. Any other slit is collapsed, merging its
            // two ends.
            if (he[h0].next == h1 && he[h1].next == h0) {
                (void)meshKillEdgeVertexPair(m, e, &x, &y, &z);
                continue;
            }
            uint32_t removed = 0, kept = 0;
            (void)meshCollapseEdge(m, e, &removed, &kept, &z, &w);
            // A vertex made during the run that now has just two edges only divides an edge, so
            // those edges are joined again. With 8 original vertices, vertex 8 can go this way,
            // while vertex 5 stays.
            if (kept >= s.firstRunVertices[k] && meshVertexDegree(m, kept) == 2)
                (void)meshJoinEdgesKillVertex(m, kept, &x, &y, nullptr);
        }
}

void boolShowFailedSections(Polyhedron* a) {
    BoolEngineState& s = boolEngineState();
    // Two points make a segment, so an odd last point is dropped: 5 points give 4.
    uint32_t n = s.failedCount & ~1u;
    if (n == 0) return;
    // A passing point-edit record whose one group holds the segments'
    // ends as its own points, drawn by the views and freed again.
    PeditRecord* rec = nullptr;
    if (peditRecordCreate(a, &rec) < 0) return;
    rec->polyh = a;
    VertexGroup* g = nullptr;
    if (vgroupCreate(rec, &g) == 0) {
        g->ownPoints = static_cast<float*>(memAlloc(3 * sizeof(float) * n));
        g->drawList = static_cast<int32_t*>(memAlloc(3 * sizeof(int32_t) * (n / 2)));
        if (g->ownPoints && g->drawList) {
            std::memcpy(g->ownPoints, s.failedPoints, 3 * sizeof(float) * n);
            g->ownPointCount = n;
            // Each segment is two point numbers and a -2, and the final -2 becomes -1 to end the
            // list. Four points give 0, 1, -2, 2, 3, -1, with a length of 6.
            for (uint32_t k = 0; k < n / 2; ++k) {
                g->drawList[3 * k] = static_cast<int32_t>(2 * k);
                g->drawList[3 * k + 1] = static_cast<int32_t>(2 * k + 1);
                g->drawList[3 * k + 2] = -2;
            }
            g->drawList[3 * (n / 2) - 1] = -1;
            g->drawLength = 3 * (n / 2);
            g->kind |= kVgroupOwnPoints;
            // The redraw has to come while the record is still bound to A and holds its points, as
            // both end just below.
            viewsRedrawObjectEdit(a);
        }
    }
    // Unbound first: a record that still names A would end A's edit and
    // turn its tables back into faces.
    rec->polyh = nullptr;
    (void)nodeAttachChild(nullptr, rec);
    (void)nodeDeleteTree(rec);
}
