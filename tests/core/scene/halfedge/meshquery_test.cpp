#include <gtest/gtest.h>

#include <string>

#include "core/base/node.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"
#include "core/scene/poly/prim.h"
#include "tests/core/scene/halfedge/meshfixture.h"

namespace {
TEST(MeshQuery, PointInLoopOnTheFrameTop) {
    Polyhedron* p = meshFrame();
    ASSERT_EQ(meshBuild(p, 0), 0);
    float n[3];
    EXPECT_FLOAT_EQ(meshLoopNormal(p, 1, n, nullptr), 72.0f);  // twice the 6 x 6 square
    const float up[3] = {0, 0, 1};
    const struct {
        const char* what;
        float x, y;
        int16_t in;
    } kCases[] = {
        {"between outline and hole", 2, 0, 1},
        {"inside the hole", 0, 0, 0},
        {"outside", 5, 0.5f, 0},
        {"outline corner", 3, 3, -1},
        {"hole edge", 1, 0, -1},
        {"ray along a hole edge", -2, 1, 1},
        {"ray through an outline vertex", -5, 3, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const float pt[3] = {c.x, c.y, 1};
        EXPECT_EQ(meshPointInLoop(p, pt, 1, up), c.in);
    }
    // The hole alone: only its own edges.
    const float centre[3] = {0, 0, 1};
    EXPECT_EQ(meshPointInLoop(p, centre, 2, up), 1);
    EXPECT_EQ(meshLoopInsideLoop(p, 2, 1, up), 1);
    (void)nodeDeleteTree(p);
}

// The frame's top joined to its hole by a bridge from corner 0 (-3, -3)
// to corner 4 (-1, -1): one loop that runs along the bridge both ways. The
// bridge counts for nothing, so a point on it lies in the face, and a ray
// across it meets only the outline.
TEST(MeshQuery, PointInLoopPassesOverABridge) {
    Polyhedron* p = meshFrame();
    ASSERT_EQ(meshBuild(p, 0), 0);
    ASSERT_NE(meshGrowEdges(p, p->mesh.edgeCount + 1), nullptr);
    uint32_t e = kMeshNone;
    ASSERT_EQ(meshMakeEdgeKillRing(p, &e, 1, 2, 0, 4, 0), 1);
    ASSERT_EQ(meshLoopLength(p, 2), 10u);
    const float up[3] = {0, 0, 1};
    const struct {
        const char* what;
        float x, y;
        int16_t in;
    } kCases[] = {
        {"on the bridge", -2, -2, 1},
        {"ray across the bridge", -2.5f, -2, 1},
        {"between outline and hole", 2, 0, 1},
        {"inside the hole", 0, 0, 0},
        {"hole edge", 1, 0, -1},
        {"outside", 5, 0.5f, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const float pt[3] = {c.x, c.y, 1};
        EXPECT_EQ(meshPointInLoop(p, pt, 2, up), c.in);
    }
    (void)nodeDeleteTree(p);
}

// The boundary band follows the size of the edges: on a frame a thousand
// times smaller a point 5e-6 inside the outline is inside, not on it.
TEST(MeshQuery, PointInLoopBandScalesWithTheEdges) {
    const struct {
        float scale, x;
        int16_t in;
    } kCases[] = {
        {0.001f, 0.003f - 5e-6f, 1}, {0.001f, 0.003f + 5e-6f, 0}, {0.001f, 0.003f, -1},
        {1, 3 - 5e-6f, -1},          {1, 3 - 1e-3f, 1},
    };
    const float up[3] = {0, 0, 1};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.x));
        Polyhedron* p = meshFrame();
        for (uint32_t v = 0; v < p->vertexCount; ++v)
            for (int k = 0; k < 3; ++k) p->vertices[3 * v + k] *= c.scale;
        ASSERT_EQ(meshBuild(p, 0), 0);
        const float pt[3] = {c.x, 0.5f * c.scale, c.scale};
        EXPECT_EQ(meshPointInLoop(p, pt, 1, up), c.in);
        (void)nodeDeleteTree(p);
    }
}

TEST(MeshQuery, NormalsFindersAndEdgeRuns) {
    Polyhedron* p = meshFrame();
    ASSERT_EQ(meshBuild(p, 0), 0);
    float n[3], c[3];
    // The top face is seen from +z: its loop normal points to the visible side.
    meshLoopNormal(p, 1, n, c);
    EXPECT_FLOAT_EQ(n[2], 1.0f);
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    float g[3];
    meshFaceNormalOfLoop(p, 2, g, nullptr);
    EXPECT_FLOAT_EQ(g[2], 1.0f);
    // Skipping one corner of the hole leaves a triangle (area 2, Newell way).
    uint32_t start = meshLoops(p)[2].first;
    uint32_t skipV = meshHalfEdges(p)[meshHalfEdges(p)[start].next].origin;
    EXPECT_FLOAT_EQ(meshLoopNormalSkipping(p, n, nullptr, start, skipV, kMeshNone), 4.0f);
    EXPECT_FLOAT_EQ(n[2], 1.0f);  // the hole runs counter-clockwise seen from +z

    uint32_t loop = 0, face = 0;
    EXPECT_EQ(meshFindLoopWithVertices(p, 0, 2, &loop, &face), 1u);
    EXPECT_EQ(meshFindLoopWithVertices(p, 0, 5, &loop, &face), 0u);
    EXPECT_EQ(face, 1u);
    EXPECT_EQ(meshFindLoopWithVertices(p, 0, 14, &loop, &face), 0xFFFFu);

    const float up[3] = {0, 0, 1};
    uint32_t h = meshFindOutgoing(p, 0, 2, 1, up);
    ASSERT_NE(h, kMeshNone);
    EXPECT_EQ(meshHalfEdges(p)[h].loop, 1u);
    EXPECT_EQ(meshFindOutgoing(p, 0, 2, 2, nullptr), kMeshNone);
    EXPECT_EQ(meshLoopHasNoAdjacentLongEdges(p, 1), 0);
    (void)nodeDeleteTree(p);

    Polyhedron* unit = meshFromLoops({0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0},
                                     {{{0, 1, 2, 3}, {}}, {{3, 2, 1, 0}, {}}});
    ASSERT_EQ(meshBuild(unit, 0), 0);
    EXPECT_FLOAT_EQ(meshLoopNormal(unit, 1, n, nullptr), 2.0f);
    (void)nodeDeleteTree(unit);
}
}  // namespace
