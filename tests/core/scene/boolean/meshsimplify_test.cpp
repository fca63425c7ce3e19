#include <gtest/gtest.h>

#include <cmath>

#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/boolean/meshcompact.h"
#include "core/scene/boolean/meshsimplify.h"
#include "core/scene/halfedge/meshops.h"
#include "tests/core/scene/boolean/boolfixture.h"

namespace {
MeshLive liveOf(const Polyhedron* p) {
    MeshLive live;
    EXPECT_EQ(meshCheck(p, &live), "");
    return live;
}

void room(Polyhedron* p) {
    ASSERT_NE(meshGrowVertices(nullptr, p, p->vertexCount + 8, p->uvCount + 16), nullptr);
    ASSERT_NE(meshGrowEdges(p, p->mesh.edgeCount + 8), nullptr);
    ASSERT_NE(meshGrowFaces(p, p->mesh.loopCount + 8), nullptr);
}

// Splits edge 0 of a unit box at its middle moved sideways by offset
// (perpendicular to the edge, in one of its faces' planes).
uint32_t splitNearMiddle(Polyhedron* p, float offset) {
    const HalfEdge* he = meshHalfEdges(p);
    const MeshEdge& e = meshEdges(p)[0];
    const float* a = &p->vertices[3 * he[e.half[0]].origin];
    const float* b = &p->vertices[3 * he[e.half[1]].origin];
    float m[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    // The edge runs along one axis; push along another.
    int along = a[0] != b[0] ? 0 : a[1] != b[1] ? 1 : 2;
    m[(along + 1) % 3] += offset;
    uint32_t v = 0, ne = 0;
    EXPECT_EQ(meshSplitEdge(p, &v, &ne, 0, m, 0.5f), 1);
    return v;
}

TEST(MeshSimplify, StraightEdgeVerticesGoWithinTheAngle) {
    BoolPrecision = 0.0005f;
    (void)svSet(kStateBooleanOptions, 0);
    // Half an edge of length 1 off by d bends it by about 2 d / 0.5 radians.
    struct {
        float offset;
        bool removed;
    } cases[] = {{0, true}, {0.00005f, true}, {0.0005f, false}};
    for (const auto& c : cases) {
        Polyhedron* p = boolBox(0, 0, 0, 1, 1, 1);
        room(p);
        uint32_t v = splitNearMiddle(p, c.offset);
        meshMergeCoplanarFaces(p);
        EXPECT_EQ(meshVertexLinks(p)[v] == kMeshNone, c.removed) << c.offset;
        EXPECT_EQ(liveOf(p).v, c.removed ? 8 : 9);
        (void)nodeDeleteTree(p);
    }
}

TEST(MeshSimplify, ZeroLengthEdgesAndTwoCornerFacesGo) {
    BoolPrecision = 0.001f;
    (void)svSet(kStateBooleanOptions, 0);
    Polyhedron* p = boolBox(0, 0, 0, 1, 1, 1);
    room(p);
    // A split right beside one end: a zero-length edge.
    const HalfEdge* he = meshHalfEdges(p);
    const float* a = &p->vertices[3 * he[meshEdges(p)[0].half[1]].origin];
    float at[3] = {a[0], a[1], a[2]};
    uint32_t v = 0, ne = 0;
    ASSERT_EQ(meshSplitEdge(p, &v, &ne, 0, at, 0.0f), 1);
    // A two-corner face: a second edge beside edge 3 (a new loop of two).
    uint32_t h = meshEdges(p)[3].half[0];
    uint32_t e2 = kMeshNone, nl = 0;
    ASSERT_EQ(meshMakeEdgeFaceAt(p, &e2, &nl, h, meshHalfEdges(p)[h].next), 1);
    ASSERT_EQ(meshLoopLength(p, nl) == 2 || meshLoopLength(p, meshHalfEdges(p)[h].loop) == 2, true);
    meshMergeCoplanarFaces(p);
    MeshLive live = liveOf(p);
    EXPECT_EQ(live.v, 8);
    EXPECT_EQ(live.e, 12);
    EXPECT_EQ(live.f, 6);
    (void)nodeDeleteTree(p);
}

TEST(MeshSimplify, CoplanarNeighboursJoinOnlyWithDeleteEdges) {
    BoolPrecision = 0.0005f;
    for (uint16_t on : {0, 1}) {
        (void)svSet(kStateBooleanOptions, on);
        Polyhedron* p = boolOperand(primCreateCube(3, 1, 1, 1), 0, 0, 0);
        MeshLive before = liveOf(p);
        meshMergeCoplanarFaces(p);
        MeshLive after = liveOf(p);
        if (on) {
            EXPECT_EQ(after.f, 6);
            EXPECT_EQ(after.v, 8);  // the grid vertices lie on straight edges or inside faces
        } else {
            EXPECT_EQ(after.f, before.f);
            EXPECT_EQ(after.v, before.v);
        }
        EXPECT_NEAR(boolMeshVolume(p), 1, 1e-5);
        (void)nodeDeleteTree(p);
    }
    (void)svSet(kStateBooleanOptions, 0);
}

TEST(MeshSimplify, FacesAtTheLimitAngleStaySeparate) {
    BoolPrecision = 0.0005f;
    (void)svSet(kStateBooleanOptions, 1);
    // Lift the middle vertex of a 2 x 2 grid face so that neighbours meet at
    // a small angle: joined when the cosine is above 0.9999999.
    struct {
        float lift;
        bool joined;
    } cases[] = {{0.00002f, true}, {0.002f, false}};
    for (const auto& c : cases) {
        Polyhedron* p = primCreateCube(2, 2, 2, 2);
        float top = -8e18f;
        for (uint32_t v = 0; v < p->vertexCount; ++v) top = std::fmax(top, p->vertices[3 * v + 2]);
        for (uint32_t v = 0; v < p->vertexCount; ++v)
            if (p->vertices[3 * v + 2] == top && p->vertices[3 * v] == 0 && p->vertices[3 * v + 1] == 0)
                p->vertices[3 * v + 2] += c.lift;
        ASSERT_NE(boolOperand(p, 0, 0, 0), nullptr);
        meshMergeCoplanarFaces(p);
        MeshLive live = liveOf(p);
        EXPECT_EQ(live.f == 6, c.joined) << c.lift << " faces " << live.f;
        (void)nodeDeleteTree(p);
    }
    (void)svSet(kStateBooleanOptions, 0);
}

TEST(MeshCompact, RenumbersTheLiveRecordsAndKeepsTheShape) {
    BoolPrecision = 0.0005f;
    (void)svSet(kStateBooleanOptions, 1);
    Polyhedron* p = boolOperand(primCreateCube(3, 1, 1, 1), 0, 0, 0);
    meshMergeCoplanarFaces(p);
    double vol = boolMeshVolume(p);
    EXPECT_GT(p->vertexCount, 8u);  // killed records stay in the arrays
    ASSERT_EQ(meshCompact(p), 0);
    EXPECT_EQ(p->vertexCount, 8u);
    EXPECT_EQ(p->mesh.edgeCount, 12u);
    EXPECT_EQ(p->mesh.loopCount, 6u);
    EXPECT_EQ(p->mesh.halfEdgeCount, 24u);
    EXPECT_EQ(meshCheck(p), "");
    EXPECT_NEAR(boolMeshVolume(p), vol, 1e-6);
    EXPECT_EQ(meshCompactVertices(p), 1);  // every vertex in use
    (void)svSet(kStateBooleanOptions, 0);
    (void)nodeDeleteTree(p);
}

TEST(MeshCompact, NothingInUseChangesNothing) {
    Polyhedron* p = boolBox(0, 0, 0, 1, 1, 1);
    for (uint32_t v = 0; v < p->vertexCount; ++v) meshVertexLinks(p)[v] = kMeshNone;
    uint32_t edges = p->mesh.edgeCount;
    EXPECT_EQ(meshCompact(p), 1);
    EXPECT_EQ(p->mesh.edgeCount, edges);
    EXPECT_EQ(meshCompactVertices(p), 1);
    (void)nodeDeleteTree(p);
}

TEST(MeshCompact, VerticesOnlyDropsTheUnusedOnes) {
    Polyhedron* p = boolBox(0, 0, 0, 1, 1, 1);
    room(p);
    uint32_t v = splitNearMiddle(p, 0);
    uint32_t a = 0, b = 0;
    ASSERT_EQ(meshJoinEdgesKillVertex(p, v, &a, &b, nullptr), 1);
    // v is unused now but still counted; a vertex before it goes too.
    ASSERT_EQ(p->vertexCount, 9u);
    ASSERT_EQ(meshCompactVertices(p), 0);
    EXPECT_EQ(p->vertexCount, 8u);
    EXPECT_EQ(meshCheck(p), "");
    EXPECT_NEAR(boolMeshVolume(p), 1, 1e-6);
    (void)nodeDeleteTree(p);
}
}  // namespace
