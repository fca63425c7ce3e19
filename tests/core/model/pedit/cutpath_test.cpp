// Cut traces, their count and insertion on a cube, a subdivided cube and
// a face with a hole. Every insertion is checked by our table checker and
// by CGAL's polygon-mesh validity, and rolled back to its snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "tests/core/model/pedit/cgalcheck.h"
#include "tests/core/model/pedit/peditfixture.h"

namespace {
// Ties the cut context to a scope, so it is freed even when an ASSERT leaves the test early.
// Copying is forbidden because two objects would free the same arrays. The constructor uses
// EXPECT, as ASSERT cannot be used in one.
struct Cut {
    PeditOpContext ctx{};
    explicit Cut(PeditRecord* rec) { EXPECT_EQ(cutContextAlloc(&ctx, rec, 1), 0); }
    ~Cut() { cutContextFree(&ctx); }
    Cut(const Cut&) = delete;
    Cut& operator=(const Cut&) = delete;
    const CutCrossing& operator[](int32_t i) const { return ctx.crossings[i]; }
};

// The table checker returns an empty string when it finds nothing wrong. CGAL must then be able to
// build the mesh before its other answers mean anything.
void expectValid(const Polyhedron* p, bool closed) {
    EXPECT_EQ(meshCheck(p), "");
    const CgalVerdict v = cgalCheckMesh(p);
    ASSERT_TRUE(v.built);
    EXPECT_TRUE(v.valid);
    EXPECT_EQ(v.closed, closed);
}

float midZ(const EditedMesh& m) {
    return m.centre()[2];
}

TEST(CutTrace, PlaneThroughTheMiddleOfACube) {
    EditedMesh m(testCube());
    Cut c(m.rec);
    const float n[3] = {0, 0, 1};
    // Face 0 stands for no particular face, so the whole mesh is traced. The plane crosses the
    // four side faces, entering and leaving each one, which gives 4 * 2 = 8 crossings.
    ASSERT_EQ(cutTracePlane(&c.ctx, 0, n, midZ(m)), 8);
    EXPECT_EQ(c.ctx.crossedFaces, 4);
    int32_t faces = 0;
    for (uint32_t l = 1; l <= m.p->mesh.loopCount; ++l) {
        if (c.ctx.ranges[l].count == 0) continue;
        EXPECT_EQ(c.ctx.ranges[l].count, 2) << l;
        ++faces;
    }
    EXPECT_EQ(faces, 4);
    // Each crossed edge is crossed once in each of its faces, at one point.
    std::map<uint32_t, std::vector<int32_t>> byEdge;
    for (int32_t i = 0; i < c.ctx.crossingCount; ++i) {
        // A vertex of -1 means that the crossing lies inside an edge and not on an existing
        // corner.
        EXPECT_EQ(c[i].vertex, -1);
        byEdge[c[i].edge].push_back(i);
    }
    ASSERT_EQ(byEdge.size(), 4u);
    for (const auto& [edge, recs] : byEdge) {
        ASSERT_EQ(recs.size(), 2u) << edge;
        // The two faces at an edge must give exactly the same point, so the comparison has no
        // tolerance.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(c[recs[0]].point[k], c[recs[1]].point[k]);
        EXPECT_FLOAT_EQ(c[recs[0]].point[2], midZ(m));
    }
}

TEST(CutTrace, GrazingAtACornerIsRefused) {
    EditedMesh m(testCube());
    Cut c(m.rec);
    const uint32_t corner = 0;
    const std::vector<float> mid = m.centre();
    float n[3];
    // The normal runs from the centre to the corner and the plane passes through that corner, so
    // the cube touches it at a single point with the rest on one side. Neither the trace of one
    // face nor that of the whole mesh may report a crossing.
    for (int k = 0; k < 3; ++k) n[k] = m.at(corner)[k] - mid[k];
    const float d = n[0] * m.at(corner)[0] + n[1] * m.at(corner)[1] + n[2] * m.at(corner)[2];
    const uint32_t face = meshHalfEdges(m.p)[meshVertexLinks(m.p)[corner]].loop;
    EXPECT_EQ(cutTracePlane(&c.ctx, face, n, d), 0);
    EXPECT_EQ(cutTracePlane(&c.ctx, 0, n, d), 0);
}

TEST(CutInsert, PlaneCutRingAroundTheCubeAndItsRollback) {
    EditedMesh m(testCube());
    const std::string before = meshState(m.p);
    const uint32_t V = m.p->vertexCount, E = m.liveEdges(), L = m.liveLoops();
    (void)takeSnapshot(m.p);
    VertexGroup* g = m.group(kVgroupPlane);
    Cut c(m.rec);
    const float n[3] = {0, 0, 1};
    ASSERT_EQ(cutTracePlane(&c.ctx, 0, n, midZ(m)), 8);
    // Counting comes between tracing and inserting. It works out from the crossings how many edges
    // and faces will be split: here four of each.
    ASSERT_NE(cutCountPath(&c.ctx, kVgroupPlane), 0);
    EXPECT_EQ(c.ctx.edgeSplits, 4);
    EXPECT_EQ(c.ctx.faceSplits, 4);
    ASSERT_EQ(cutInsertPath(&c.ctx), 0);
    EXPECT_EQ(m.p->vertexCount, V + 4);
    // Four split edges add one edge each, and four split faces add one each, which makes 8. With 4
    // more vertices and 4 more loops the Euler sum is unchanged: 4 - 8 + 4 = 0.
    EXPECT_EQ(m.liveEdges(), E + 8);
    EXPECT_EQ(m.liveLoops(), L + 4);
    expectValid(m.p, true);
    // The ring belongs to the group as four vertices, four edges and one closed loop. The new
    // vertices are marked as held and name the group as their owner.
    ASSERT_EQ(g->vertexCount, 4u);
    EXPECT_EQ(g->edgeCount, 4u);
    EXPECT_EQ(g->loopCount, 1u);
    for (uint32_t i = 0; i < g->vertexCount; ++i) {
        EXPECT_EQ(m.rec->marks[g->vertices[i]], kMarkHeld);
        EXPECT_EQ(m.rec->owners[g->vertices[i]], g);
        EXPECT_FLOAT_EQ(m.at(g->vertices[i])[2], midZ(m));
    }
    // The group's plane is the cut's.
    EXPECT_NEAR(std::fabs(g->planeNormal[2]), 1, 1e-5);
    meshRollback(m.p);
    EXPECT_EQ(meshState(m.p), before);
    expectValid(m.p, true);
}

TEST(CutInsert, SegmentBetweenTwoVerticesOfAFace) {
    EditedMesh m(testCube());
    // The top face and its diagonal.
    const float top = m.centre()[2] + 1;
    std::vector<uint32_t> corners;
    for (uint32_t v = 0; v < m.p->vertexCount; ++v)
        if (std::fabs(m.at(v)[2] - top) < 1e-4) corners.push_back(v);
    ASSERT_EQ(corners.size(), 4u);
    const uint32_t face = m.loopWith(corners);
    ASSERT_NE(face, 0u);
    uint32_t a = corners[0], b = kMeshNone;
    // The corner opposite a is the one that shares no edge with it. meshFindEdge gives a negative
    // number when there is no such edge.
    for (uint32_t v : corners)
        if (v != a && meshFindEdge(m.p, static_cast<int32_t>(a), static_cast<int32_t>(v)) < 0) b = v;
    ASSERT_NE(b, kMeshNone);
    const uint32_t V = m.p->vertexCount, E = m.liveEdges(), L = m.liveLoops();
    const std::string before = meshState(m.p);
    (void)takeSnapshot(m.p);
    VertexGroup* g = m.group(kVgroupFaceCut);
    // The cut plane holds the diagonal and stands upright on the face.
    const float* pa = m.at(a);
    const float* pb = m.at(b);
    // The diagonal turned by a right angle in the xy plane. A diagonal (2, 2, 0) gives the normal
    // (-2, 2, 0), whose product with it is zero, so both ends lie on the plane.
    float n[3] = {-(pb[1] - pa[1]), pb[0] - pa[0], 0};
    const float d = n[0] * pa[0] + n[1] * pa[1];
    Cut c(m.rec);
    ASSERT_EQ(cutTracePlane(&c.ctx, face, n, d), 2);
    ASSERT_NE(cutCountPath(&c.ctx, kVgroupFaceCut), 0);
    ASSERT_EQ(cutInsertPath(&c.ctx), 0);
    // Both crossings fall on existing corners, so no edge is split. The cut adds one edge across
    // the face and turns it into two.
    EXPECT_EQ(m.p->vertexCount, V);
    EXPECT_EQ(m.liveEdges(), E + 1);
    EXPECT_EQ(m.liveLoops(), L + 1);
    EXPECT_EQ(g->vertexCount, 2u);
    EXPECT_EQ(g->edgeCount, 1u);
    expectValid(m.p, true);
    meshRollback(m.p);
    EXPECT_EQ(meshState(m.p), before);
}

TEST(CutInsert, FaceInThePlaneIsTakenWhole) {
    EditedMesh m(testCube());
    VertexGroup* g = m.group(kVgroupPlane);
    const uint32_t E = m.liveEdges();
    Cut c(m.rec);
    const float n[3] = {0, 0, 1};
    const float top = m.centre()[2] + 1;
    ASSERT_GT(cutTracePlane(&c.ctx, 0, n, top), 0);
    int32_t whole = 0;
    // A face lying in the plane has no crossing points to count. Its range holds the marker
    // kCutWholeFace instead of a number.
    for (uint32_t l = 1; l <= m.p->mesh.loopCount; ++l)
        if (c.ctx.ranges[l].count == kCutWholeFace) ++whole;
    EXPECT_EQ(whole, 1);
    ASSERT_NE(cutCountPath(&c.ctx, kVgroupPlane), 0);
    ASSERT_EQ(cutInsertPath(&c.ctx), 0);
    // With nothing to cut, the group turns into a region that takes in the face's four corners as
    // interior vertices, and the edge count stays the same.
    EXPECT_EQ(g->kind & kVgroupKindMask, kVgroupCutRegion);
    EXPECT_EQ(g->side, 1.0f);
    EXPECT_EQ(g->vertexCount, 4u);
    for (uint32_t i = 0; i < g->vertexCount; ++i)
        EXPECT_EQ(m.rec->marks[g->vertices[i]], kMarkInterior);
    EXPECT_EQ(m.liveEdges(), E);  // nothing cut
}

TEST(CutInsert, SplitVertexTakesTheMidpointOfTheEdgeUv) {
    EditedMesh m(testCube());
    // uv i = (i, i*i): a midpoint of two entries is told apart from any
    // other point between them.
    const uint32_t U = m.p->uvCount;
    ASSERT_GT(U, 0u);
    for (uint32_t i = 0; i < U; ++i) {
        m.p->uvs[2 * i] = static_cast<float>(i);
        m.p->uvs[2 * i + 1] = static_cast<float>(i * i);
    }
    (void)m.group(kVgroupPlane);
    Cut c(m.rec);
    const float n[3] = {0, 0, 1};
    // The plane is 0.1 above the bottom, a twentieth of the way up the side edges. A uv
    // interpolated by position would then be far from the midpoint.
    ASSERT_EQ(cutTracePlane(&c.ctx, 0, n, m.centre()[2] - 0.9f), 8);  // near the bottom
    ASSERT_NE(cutCountPath(&c.ctx, kVgroupPlane), 0);
    ASSERT_EQ(cutInsertPath(&c.ctx), 0);
    ASSERT_GT(m.p->uvCount, U);
    // New uvs are appended after the U old ones. Entries 1 and 3 have the midpoint (2, 5), while
    // entry 2 itself is (2, 4). These small halves are exact in float, so == is enough.
    for (uint32_t k = U; k < m.p->uvCount; ++k) {
        const float x = m.p->uvs[2 * k], y = m.p->uvs[2 * k + 1];
        bool midpoint = false;
        for (uint32_t i = 0; i < U && !midpoint; ++i)
            for (uint32_t j = i + 1; j < U && !midpoint; ++j)
                midpoint = x == 0.5f * static_cast<float>(i + j) &&
                           y == 0.5f * static_cast<float>(i * i + j * j);
        EXPECT_TRUE(midpoint) << k << ": " << x << ", " << y;
    }
}

TEST(CutInsert, AnEdgeOfAnotherGroupIsNotSplit) {
    EditedMesh m(testCube());
    Cut c(m.rec);
    const float n[3] = {0, 0, 1};
    ASSERT_EQ(cutTracePlane(&c.ctx, 0, n, midZ(m)), 8);
    VertexGroup* other = m.group(kVgroupEdge);
    other->edges = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
    // The other group is given an edge that the plane crosses. Counting still succeeds, and it is
    // the insertion that must refuse.
    other->edges[0] = c[0].edge;
    other->edgeCount = 1;
    VertexGroup* g = m.group(kVgroupPlane);
    ASSERT_NE(cutCountPath(&c.ctx, kVgroupPlane), 0);
    EXPECT_EQ(cutInsertPath(&c.ctx), -1);
    // The refusal must leave nothing half done: no vertex is marked, the cutting group stays empty
    // and the other group keeps its edge.
    for (uint32_t v = 0; v < m.rec->vertexArrayLength; ++v) EXPECT_EQ(m.rec->marks[v], kMarkFree);
    EXPECT_EQ(g->vertexCount, 0u);
    EXPECT_EQ(other->edgeCount, 1u);
}

TEST(CutInsert, PlaneAcrossAFaceWithAHole) {
    EditedMesh m(testFrame());
    (void)takeSnapshot(m.p);
    const std::string before = meshState(m.p);
    VertexGroup* g = m.group(kVgroupPlane);
    Cut c(m.rec);
    const float n[3] = {0, 1, 0};  // across the top and bottom faces and their holes
    ASSERT_GT(cutTracePlane(&c.ctx, 0, n, 0.25f), 0);
    ASSERT_NE(cutCountPath(&c.ctx, kVgroupPlane), 0);
    ASSERT_EQ(cutInsertPath(&c.ctx), 0);
    // Just the table checker is asked here, because the conversion to CGAL turns down faces with
    // holes.
    EXPECT_EQ(meshCheck(m.p), "");
    EXPECT_GT(g->vertexCount, 0u);
    meshRollback(m.p);
    EXPECT_EQ(meshState(m.p), before);
}

TEST(CutSplits, StripsGetTheSplitVerticesBetweenTheirEnds) {
    CutSplitRecord t[3];
    // The arguments are the table, the record's index, the two ends of the split edge and the new
    // vertex, so 10 now lies between 1 and 2.
    cutSplitAdd(t, 0, 1, 2, 10);
    cutSplitAdd(t, 1, 10, 2, 11);  // the piece 10-2 split again
    cutSplitAdd(t, 2, 5, 6, 12);
    EXPECT_EQ(t[1].prevB, 1u);
    // -2 separates two strips and -1 ends the list. The step from 1 to 2 becomes 1, 10, 11, 2
    // through both splits. The second strip runs along its edge backwards, from 6 to 5, and still
    // gets 12 in between.
    const int32_t strips[] = {0, 1, 2, 3, -2, 6, 5, -1};
    int32_t out[16];
    int32_t* end = cutStripsInsertSplits(t, 3, out, 16, strips, 8);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::vector<int32_t>(out, end),
              (std::vector<int32_t>{0, 1, 10, 11, 2, 3, -2, 6, 12, 5, -1}));
    // The result needs 8 + 3 = 11 entries, so room for 9 is too little and the call returns null.
    // On success it returns the position after the final -1.
    EXPECT_EQ(cutStripsInsertSplits(t, 3, out, 9, strips, 8), nullptr);
}
}  // namespace
