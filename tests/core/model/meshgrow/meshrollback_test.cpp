/*
 * Checks that mesh edits can be taken back from the counts in a MeshEditRecord. A typical test
 * builds a cube, keeps its canon text, records the counts with snapshot, reserves space with room,
 * edits the mesh, calls an undo function and compares the text again. The snapshot has to come
 * before the edits, because whatever lies beyond its counts is treated as added. meshCheck is
 * asked separately, since canon reads only the loops. The later tests apply the same idea to a
 * vertex group's lists and to single sweep steps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/meshgrow/peditrec.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"
#include "core/scene/poly/prim.h"
#include "tests/core/scene/halfedge/meshcheck.h"

namespace {
// Every live loop as its corner cycle (origin/uv) from its least rotation,
// holes with their outline: the topology without record numbers.
std::string canon(const Polyhedron* p) {
    // Vertex positions are not part of the text, so two meshes that differ only in shape compare
    // equal.
    const HalfEdge* he = meshHalfEdges(p);
    auto text = [&](uint32_t l) {
        std::vector<std::string> items;
        uint32_t h = meshLoops(p)[l].first;
        do {
            items.push_back(std::to_string(he[h].origin) + "/" + std::to_string(he[h].uv));
            h = he[h].next;
        } while (h != meshLoops(p)[l].first);
        // A loop may come back with a different first half-edge, so every rotation is tried and
        // the smallest string kept: "1/0 2/0 0/0" and "0/0 1/0 2/0" both give the latter. The
        // order is that of text, not of numbers, which is enough for comparing.
        std::string best;
        for (size_t r = 0; r < items.size(); ++r) {
            std::string s;
            for (size_t i = 0; i < items.size(); ++i) s += items[(r + i) % items.size()] + " ";
            if (best.empty() || s < best) best = s;
        }
        return best;
    };
    std::vector<std::string> loops;
    // Loop numbers start at 1, which lets an outer of 0 mean "not a hole". Records with no first
    // half-edge are dead and are skipped.
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (meshLoops(p)[l].first == kMeshNone) continue;
        std::string s = text(l);
        if (meshLoops(p)[l].outer) s += "hole of " + text(meshLoops(p)[l].outer);
        loops.push_back(s);
    }
    // Sorting removes the last trace of the record numbers, as an undo may put a loop back under
    // another one.
    std::sort(loops.begin(), loops.end());
    std::string out;
    for (const auto& s : loops) out += s + "\n";
    return out;
}

Polyhedron* cube() {
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    EXPECT_EQ(meshBuild(p, 0), 0);
    return p;
}

// The array comes from memAlloc because the polyhedron owns it and the program's own code may free
// or resize it.
void setStrips(Polyhedron* p, const std::vector<int32_t>& s) {
    memFreeAndClear(&p->edgeStrips);
    p->edgeStrips = static_cast<int32_t*>(memAlloc(s.size() * sizeof(int32_t)));
    std::memcpy(p->edgeStrips, s.data(), s.size() * sizeof(int32_t));
    p->edgeStripLength = static_cast<uint32_t>(s.size());
}

std::vector<int32_t> strips(const Polyhedron* p) {
    return {p->edgeStrips, p->edgeStrips + p->edgeStripLength};
}

// Stores the present table sizes as the state to go back to. The record belongs to the
// polyhedron's list, and an undo function may free it, so the returned pointer is good only while
// the record is still there.
MeshEditRecord* snapshot(Polyhedron* p) {
    MeshEditRecord* r = nullptr;
    EXPECT_EQ(meshEditRecAdd(p, &r), 0);
    r->vertexCount = p->vertexCount;
    r->edgeCount = p->mesh.edgeCount;
    r->passEdgeCount[0] = p->mesh.edgeCount;
    r->loopCount = p->mesh.loopCount;
    r->stripCount = p->edgeStripLength;
    r->uvCount = p->uvCount;
    return r;
}

// Reserves space ahead of the edits. Growing may move the tables, so pointers into them should be
// fetched after this call.
void room(Polyhedron* p, uint32_t more) {
    ASSERT_NE(meshGrowVertices(nullptr, p, p->vertexCount + more, p->uvCount + 2 * more), nullptr);
    ASSERT_NE(meshGrowEdges(p, p->mesh.edgeCount + more), nullptr);
    ASSERT_NE(meshGrowFaces(p, p->mesh.loopCount + more), nullptr);
}

// The two halves of an edge start at opposite ends, so their origins are its two end vertices.
float mid(const Polyhedron* p, uint32_t e, int k) {
    const HalfEdge* he = meshHalfEdges(p);
    const MeshEdge& x = meshEdges(p)[e];
    return (p->vertices[3 * he[x.half[0]].origin + k] + p->vertices[3 * he[x.half[1]].origin + k]) / 2;
}

// Cuts the face of edge 0's second half-edge from the middle of edge 0 to
// the middle of the next edge round that face: two splits and a new edge.
void cutFace(Polyhedron* p, uint32_t* m1, uint32_t* m2) {
    // The second edge and both midpoints are worked out before any split: splitting edge 0 puts a
    // new edge beside it, and "the next edge" could then be that one.
    uint32_t h = meshEdges(p)[0].half[1];
    uint32_t e2 = meshHalfEdges(p)[meshHalfEdges(p)[h].next].edge;
    float a[3] = {mid(p, 0, 0), mid(p, 0, 1), mid(p, 0, 2)};
    float b[3] = {mid(p, e2, 0), mid(p, e2, 1), mid(p, e2, 2)};
    uint32_t ne = 0;
    ASSERT_EQ(meshSplitEdge(p, m1, &ne, 0, a, 0.5f), 1);
    ASSERT_EQ(meshSplitEdge(p, m2, &ne, e2, b, 0.5f), 1);
    // The loop is found through m1's vertex link. It has to be the one that also holds m2, since
    // the new edge can only join two corners of one loop.
    uint32_t loop = meshHalfEdges(p)[meshVertexLinks(p)[*m1]].loop;
    uint32_t e = kMeshNone, nl = 0;
    ASSERT_EQ(meshMakeEdgeFace(p, &e, &nl, loop, *m1, *m2, 0, 0, 0), 1);
    ASSERT_EQ(meshCheck(p), "");
}

TEST(MeshRollback, ACutIsUndoneAndTheStripsComeBack) {
    Polyhedron* p = cube();
    setStrips(p, {0, 1, 2, -2, 3, 4, -1});
    std::string before = canon(p);
    std::vector<int32_t> stripsBefore = strips(p);
    uint32_t edges = p->mesh.edgeCount, loops = p->mesh.loopCount, uvs = p->uvCount;
    MeshEditRecord* r = snapshot(p);
    room(p, 8);
    uint32_t m1 = 0, m2 = 0;
    cutFace(p, &m1, &m2);
    // The operation's polyline goes in front of the old ones.
    setStrips(p, {static_cast<int32_t>(m1), static_cast<int32_t>(m2), 5, -2, 0, 1, 2, -2, 3, 4, -1});
    // The cube's 8 vertices and one for each split edge.
    EXPECT_EQ(p->vertexCount, 10u);
    meshRollback(p);
    EXPECT_EQ(meshCheck(p), "");
    EXPECT_EQ(canon(p), before);
    EXPECT_EQ(strips(p), stripsBefore);
    EXPECT_EQ(p->vertexCount, 8u);
    EXPECT_EQ(p->mesh.vertexLinkCount, 8u);
    EXPECT_EQ(p->mesh.edgeCount, edges);
    EXPECT_EQ(p->mesh.loopCount, loops);
    EXPECT_EQ(p->uvCount, uvs);
    EXPECT_EQ(meshEditRecFirst(p), r);  // the record stays
    EXPECT_EQ(r->passCount, 0u);
    (void)nodeDeleteTree(p);
}

TEST(MeshRollback, NothingAddedLeavesTheTablesAsTheyWere) {
    Polyhedron* p = cube();
    setStrips(p, {0, 1, -1});
    // A copy, because the undo works on the table in place. The byte comparison is stricter than
    // canon: it also catches records that were renumbered or rewritten without need.
    std::vector<HalfEdge> he(meshHalfEdges(p), meshHalfEdges(p) + p->mesh.halfEdgeCount);
    std::string before = canon(p);
    (void)snapshot(p);
    uint32_t flags = p->head.flags;
    meshRollback(p);
    EXPECT_EQ(canon(p), before);
    EXPECT_EQ(strips(p), (std::vector<int32_t>{0, 1, -1}));
    EXPECT_EQ(0, std::memcmp(he.data(), meshHalfEdges(p), he.size() * sizeof(HalfEdge)));
    EXPECT_EQ(p->head.flags, flags);
    (void)nodeDeleteTree(p);
}

TEST(MeshRollback, PassesAreUndoneNewestFirst) {
    Polyhedron* p = cube();
    std::string before = canon(p);
    MeshEditRecord* r = snapshot(p);
    room(p, 16);
    uint32_t m1 = 0, m2 = 0;
    // Each entry holds the edge count at the start of its pass. The cube has 12 edges and the cut
    // adds 3, so the entries are 12 and 15.
    r->passEdgeCount[0] = p->mesh.edgeCount;
    r->passCount = 1;
    cutFace(p, &m1, &m2);
    // Second pass: a spur from the first cut's vertex into its face.
    r->passEdgeCount[1] = p->mesh.edgeCount;
    r->passCount = 2;
    uint32_t loop = meshHalfEdges(p)[meshVertexLinks(p)[m1]].loop;
    float tip[3] = {p->vertices[3 * m1], p->vertices[3 * m1 + 1], p->vertices[3 * m1 + 2]};
    tip[0] += 0.01f, tip[1] += 0.01f;
    uint32_t se = 0, sv = 0;
    // The spur hangs on m1, a vertex of the first pass, so it has to be removed before that pass
    // can take m1 away.
    ASSERT_EQ(meshMakeEdgeVertex(p, &se, &sv, m1, loop, tip, nullptr, nullptr, 1), 1);
    ASSERT_EQ(meshCheck(p), "");
    meshRollback(p);
    EXPECT_EQ(meshCheck(p), "");
    EXPECT_EQ(canon(p), before);
    EXPECT_EQ(r->passCount, 0u);
    (void)nodeDeleteTree(p);
}

TEST(MeshRollback, VertexGroupIsTrimmedToTheSnapshots) {
    Polyhedron* p = cube();
    (void)snapshot(p);
    room(p, 8);
    uint32_t m1 = 0, m2 = 0;
    cutFace(p, &m1, &m2);
    PeditRecord rec{};
    rec.polyh = p;
    ASSERT_NE(meshGrowVertices(&rec, p, p->vertexCount, 0), nullptr);
    rec.marks = static_cast<uint8_t*>(memAlloc(p->vertexCount));
    rec.vertexArrayLength = p->vertexCount;
    // Every mark starts at 1, so that an entry set to 0xFF by the rollback stands out from those
    // left alone.
    std::memset(rec.marks, 1, p->vertexCount);
    VertexGroup g{};
    // The group lives on the stack, so its list head has to be set up before a record can be
    // linked in.
    listInit(&g.editRecords);
    MeshEditRecord* gr = nullptr;
    ASSERT_EQ(vgroupEditRecAdd(&g, &gr), 0);
    EXPECT_EQ(vgroupEditRecFirst(&g), gr);
    // The draw list keeps its last 4 entries: of 7, the 3 that were put in front are dropped. The
    // face count falls from 3 to 2.
    gr->drawListLength = 4;
    gr->mergedFaceCount = 2;
    g.kind = kVgroupFaceSet;
    g.faceCount = 3;
    // The element type is taken from the target pointer, and int64_t carries both unsigned indices
    // and the negative list marks.
    auto fill = [](auto** arr, std::vector<int64_t> v) {
        using T = std::remove_pointer_t<std::remove_reference_t<decltype(*arr)>>;
        *arr = static_cast<T*>(memAlloc(v.size() * sizeof(T)));
        for (size_t i = 0; i < v.size(); ++i) (*arr)[i] = static_cast<T>(v[i]);
    };
    // The snapshot counted 8 vertices and 12 edges, so vertices 8 and 9 (m1 and m2) and edges 12
    // and 13 are new. They sit between old entries to show that the rest close up in their order.
    fill(&g.vertices, {0, m1, 3, m2});
    g.vertexCount = 4;
    fill(&g.edges, {1, 12, 2, 13});
    g.edgeCount = 4;
    fill(&g.drawList, {m1, m2, -2, 0, 1, -2, -1});  // the old list was {0, 1, -2, -1}
    g.drawLength = 7;
    vgroupRollback(&rec, &g);
    EXPECT_EQ(g.faceCount, 2u);
    EXPECT_EQ(std::vector<uint32_t>(g.vertices, g.vertices + g.vertexCount),
              (std::vector<uint32_t>{0, 3}));
    EXPECT_EQ(std::vector<uint32_t>(g.edges, g.edges + g.edgeCount),
              (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(std::vector<int32_t>(g.drawList, g.drawList + g.drawLength),
              (std::vector<int32_t>{0, 1, -2, -1}));
    EXPECT_EQ(rec.marks[m1], 0xFF);
    EXPECT_EQ(rec.marks[m2], 0xFF);
    EXPECT_EQ(rec.marks[3], 1);
    vgroupClearLists(&g);
    EXPECT_EQ(g.vertices, nullptr);
    EXPECT_EQ(g.drawLength, 0u);
    listNodeFree(gr);
    EXPECT_EQ(vgroupEditRecFirst(&g), nullptr);
    // The group and the record are locals that own plain arrays, so these are freed by hand.
    memFree(g.faces);
    memFree(rec.owners);
    memFree(rec.marks);
    (void)nodeDeleteTree(p);
}

TEST(SweepUndo, AStepMeltsItsNewVerticesBackAndRewritesTheStrips) {
    Polyhedron* p = cube();
    setStrips(p, {0, 1, -1});
    std::string before = canon(p);
    MeshEditRecord* r = snapshot(p);
    room(p, 8);
    // One step of a sweep at vertex 1: a new vertex joined by a new edge
    // whose first half-edge starts at the new vertex.
    uint32_t hs = meshVertexLinks(p)[1], h = hs;
    // Turns round vertex 1: the half-edge before h ends at the vertex, so its other half starts
    // there. Two turns from hs reach the last of the three half-edges leaving a cube corner.
    for (int i = 0; i < 2; ++i) {
        uint32_t pr = meshHalfEdges(p)[h].prev;
        const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[pr].edge];
        h = e.half[0] == pr ? e.half[1] : e.half[0];
    }
    uint32_t e = 0, m = 0;
    ASSERT_NE(meshSplitVertex(p, &e, &m, 1, hs, h, -1), kMeshNone);
    EXPECT_EQ(meshHalfEdges(p)[meshEdges(p)[e].half[0]].origin, m);
    p->vertices[3 * m + 2] += 1;
    setStrips(p, {static_cast<int32_t>(m), 1, -2, 0, static_cast<int32_t>(m), -1});
    r->stripCount = 5;
    sweepUndoStep(p, 1);
    EXPECT_EQ(meshCheck(p), "");
    EXPECT_EQ(canon(p), before);
    EXPECT_EQ(p->vertexCount, 8u);
    // The new vertex m is rewritten as 1. The first run "m, 1" would then read "1, 1" and is
    // expected as a single 1, which takes the list from six entries to five.
    EXPECT_EQ(strips(p), (std::vector<int32_t>{1, -2, 0, 1, -1}));
    EXPECT_EQ(meshEditRecFirst(p), nullptr);  // freed
    // The record was used up by the first call, so these calls have to leave the mesh alone.
    sweepUndoStep(p, 1);                      // no record: nothing
    sweepUndoTip(p);
    sweepUndoRingJoin(p);
    EXPECT_EQ(canon(p), before);
    (void)nodeDeleteTree(p);
}

TEST(SweepUndo, TipAndRingJoinRemoveTheirEdges) {
    Polyhedron* p = cube();
    std::string before = canon(p);
    (void)snapshot(p);
    room(p, 8);
    uint32_t m1 = 0, m2 = 0;
    cutFace(p, &m1, &m2);
    uint32_t vertices = p->vertexCount;
    // The tip: an edge across one half of the cut face, then undone alone.
    MeshEditRecord* r = snapshot(p);
    // The newest edge is the one that cut the face, so its loop is one of the two halves.
    uint32_t loop = meshHalfEdges(p)[meshEdges(p)[p->mesh.edgeCount - 1].half[0]].loop;
    std::string cut = canon(p);
    uint32_t h0 = meshLoops(p)[loop].first;
    // h2 starts two corners after h0, so the new edge cuts off a triangle.
    uint32_t h2 = meshHalfEdges(p)[meshHalfEdges(p)[h0].next].next;
    uint32_t ne = kMeshNone, nl = 0;
    ASSERT_EQ(meshMakeEdgeFaceAt(p, &ne, &nl, h0, h2), 1);
    sweepUndoTip(p);
    EXPECT_EQ(meshCheck(p), "");
    EXPECT_EQ(canon(p), cut);
    EXPECT_EQ(p->vertexCount, vertices);
    // The tip's record is gone; r is only compared here and must not be read.
    EXPECT_NE(meshEditRecFirst(p), r);
    // The ring join: it removed the recorded lathe edge (here the cut's
    // edge); the undo makes it again at its index in the recorded loop.
    MeshEditRecord* j = snapshot(p);
    uint32_t lathe = p->mesh.edgeCount - 1;
    const MeshEdge& le = meshEdges(p)[lathe];
    // The edge is stored as its index plus one: edge 14 is recorded as 15.
    j->face = lathe + 1;
    // The end vertices and both half-edge numbers are copied before the edge is removed, because
    // le refers into the edge table and its entry does not outlive the kill.
    j->picked[0] = meshHalfEdges(p)[le.half[1]].origin;
    j->picked[1] = meshHalfEdges(p)[le.half[0]].origin;
    j->picked[2] = le.half[0];
    j->picked[3] = le.half[1];
    uint32_t a = 0, b = 0, c = 0, d = 0, f = 0, g = 0;
    ASSERT_EQ(meshKillEdgeFace(p, lathe, &a, &b, &c, &d, &f, &g, 0), 1);
    // This loop number comes out of the kill itself, so it can only be recorded afterwards.
    j->secondLoop = b;
    sweepUndoRingJoin(p);
    EXPECT_EQ(meshCheck(p), "");
    EXPECT_EQ(canon(p), cut);
    (void)before;
    (void)nodeDeleteTree(p);
}
}  // namespace
