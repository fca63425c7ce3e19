// Quad divide over whole polyhedra: counts, shape and validity checked in
// CGAL, the rollback back to the input, and allocation failures.
#include "core/model/pedit/quaddiv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/meshgrow/meshgrow.h"
#include "tests/core/model/pedit/cgalcheck.h"
#include "tests/core/model/pedit/peditfixture.h"

namespace {

// A polyhedron with tables and no point-edit record.
struct Mesh {
    Polyhedron* p;
    explicit Mesh(Polyhedron* poly) : p(poly) {
        EXPECT_EQ(meshBuild(p, 0), 0);
        if (!p->edgeStrips) polyhBuildEdges(p);
    }
    ~Mesh() { (void)nodeDeleteTree(p); }
    uint32_t liveEdges() const {
        uint32_t n = 0;
        for (uint32_t e = 0; e < p->mesh.edgeCount; ++e)
            if (meshEdges(p)[e].half[0] != kMeshNone) ++n;
        return n;
    }
    std::vector<uint32_t> loopSizes() const {
        std::vector<uint32_t> out;
        for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
            if (meshLoops(p)[l].first != kMeshNone) out.push_back(meshLoopLength(p, l));
        return out;
    }
    uint32_t usedVertices() const {
        std::vector<bool> used(p->mesh.vertexLinkCount, false);
        for (uint32_t h = 0; h < p->mesh.halfEdgeCount; ++h)
            if (meshHalfEdges(p)[h].origin != kMeshNone) used[meshHalfEdges(p)[h].origin] = true;
        uint32_t n = 0;
        for (bool u : used) n += u;
        return n;
    }
    // The enclosed volume from the loops' fans.
    double volume() const {
        double v = 0;
        const HalfEdge* he = meshHalfEdges(p);
        for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
            const uint32_t f = meshLoops(p)[l].first;
            if (f == kMeshNone) continue;
            const float* a = p->vertices + 3 * size_t{he[f].origin};
            for (uint32_t h = he[f].next; he[h].next != f; h = he[h].next) {
                const float* b = p->vertices + 3 * size_t{he[h].origin};
                const float* c = p->vertices + 3 * size_t{he[he[h].next].origin};
                v += (double{a[0]} * (double{b[1]} * c[2] - double{b[2]} * c[1]) -
                      double{a[1]} * (double{b[0]} * c[2] - double{b[2]} * c[0]) +
                      double{a[2]} * (double{b[0]} * c[1] - double{b[1]} * c[0])) /
                     6.0;
            }
        }
        return std::fabs(v);
    }
};

struct QuadDivideTest : ::testing::Test {
    void SetUp() override {
        (void)svSet(kStateQDiv, 0);
        (void)svSet(kStateSmoothAngle, 80);
    }
    void TearDown() override { (void)svSet(kStateQDiv, 0); }
};

TEST_F(QuadDivideTest, PlainDivideMakesQuadranglesAndRollsBack) {
    const struct {
        const char* name;
        Polyhedron* (*make)();
        uint32_t vertices, edges, faces;
    } kCases[] = {
        // V + E + F new vertices, 2E + sum of corners new edges, corners new faces.
        {"cube", [] { return testCube(1); }, 26, 48, 24},
        {"split cube", [] { return testCube(2); }, 98, 192, 96},
        {"cylinder", [] { return primCreateCylinder(6, 1, 1, 1, 2, 1, 0); }, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Mesh m(c.make());
        const std::string before = meshState(m.p);
        const uint32_t v0 = m.usedVertices(), e0 = m.liveEdges();
        const size_t f0 = m.loopSizes().size();
        uint32_t corners = 0;
        for (uint32_t k : m.loopSizes()) corners += k;
        const double vol0 = m.volume();
        const CgalVerdict input = cgalCheckMesh(m.p);
        ASSERT_TRUE(input.closed);
        ASSERT_EQ(quadDivideObject(m.p, nullptr), 0);
        EXPECT_EQ(m.usedVertices(), v0 + e0 + f0);
        EXPECT_EQ(m.liveEdges(), 2 * e0 + corners);
        EXPECT_EQ(m.loopSizes().size(), corners);
        if (c.vertices) {
            EXPECT_EQ(m.usedVertices(), c.vertices);
            EXPECT_EQ(m.liveEdges(), c.edges);
            EXPECT_EQ(m.loopSizes().size(), c.faces);
        }
        for (uint32_t k : m.loopSizes()) EXPECT_EQ(k, 4u);
        EXPECT_NEAR(m.volume(), vol0, 1e-6 * vol0);
        const CgalVerdict v = cgalCheckMesh(m.p);
        EXPECT_TRUE(v.built && v.valid && v.closed);
        EXPECT_EQ(v.outward, input.outward);  // the loops keep their winding
        EXPECT_FALSE(v.selfIntersects);
        // The divide's snapshot takes it back.
        ASSERT_NE(meshEditRecFirst(m.p), nullptr);
        meshRollback(m.p);
        EXPECT_EQ(meshState(m.p), before);
    }
}

TEST_F(QuadDivideTest, TriangleCentreLeansToTheSharpestCorner) {
    // A flat triangle with a sharp corner at (10, 0, 0), closed by its back.
    Polyhedron* p = meshFromLoops({0, 0, 0, 10, 0, 0, 0, 1, 0}, {{{0, 1, 2}, {}}, {{0, 2, 1}, {}}});
    ASSERT_NE(p, nullptr);
    Mesh m(p);
    float centre[3], uv[2];
    uint8_t colour[4];
    uint32_t loop = 1;
    ASSERT_EQ(quadFaceCentre(m.p, nullptr, loop, centre, uv, colour, nullptr, nullptr, nullptr), 0u);
    // Corners 0 and 2 are right and near-right angles; corner 1 is sharpest.
    EXPECT_NEAR(centre[0], (0 + 10 + 0 + 10) / 4.0f, 1e-5f);
    EXPECT_NEAR(centre[1], 0.25f, 1e-5f);
    ASSERT_EQ(quadDivideObject(m.p, nullptr), 0);
    for (uint32_t k : m.loopSizes()) EXPECT_EQ(k, 4u);
    EXPECT_EQ(m.loopSizes().size(), 6u);
}

TEST_F(QuadDivideTest, SmoothDivideFollowsTheAngleTest) {
    (void)svSet(kStateQDiv, 1);
    {
        Mesh m(testCube(1));
        const std::string before = meshState(m.p);
        ASSERT_EQ(quadDivideObject(m.p, nullptr), 0);
        EXPECT_EQ(meshState(m.p), before);  // 90-degree neighbours fail at 80
    }
    for (uint16_t angle : {90, 120}) {
        SCOPED_TRACE(angle);
        (void)svSet(kStateSmoothAngle, angle);
        Mesh m(testCube(1));
        const std::string before = meshState(m.p);
        const CgalVerdict input = cgalCheckMesh(m.p);
        ASSERT_EQ(quadDivideObject(m.p, nullptr), 0);
        EXPECT_EQ(m.usedVertices(), 26u);
        EXPECT_EQ(m.liveEdges(), 48u);
        EXPECT_EQ(m.loopSizes().size(), 24u);
        // The face centres left the faces' planes.
        uint32_t off = 0;
        for (uint32_t v = 8; v < m.p->vertexCount; ++v) {
            const float* q = m.p->vertices + 3 * size_t{v};
            const float big = std::max({std::fabs(q[0]), std::fabs(q[1]), std::fabs(q[2])});
            if (std::fabs(big - 1.0f) > 1e-3f) ++off;
        }
        EXPECT_GT(off, 0u);
        const CgalVerdict v = cgalCheckMesh(m.p);
        EXPECT_TRUE(v.built && v.valid && v.closed);
        EXPECT_EQ(v.outward, input.outward);
        EXPECT_FALSE(v.selfIntersects);
        meshRollback(m.p);
        EXPECT_EQ(meshState(m.p), before);
    }
}

TEST_F(QuadDivideTest, AllocationFailureLeavesTheTables) {
    for (uint16_t smooth : {0, 1}) {
        (void)svSet(kStateQDiv, smooth);
        (void)svSet(kStateSmoothAngle, 90);
        bool done = false;
        for (int32_t n = 1; n < 60 && !done; ++n) {
            SCOPED_TRACE(n);
            Mesh m(testCube(1));
            const std::string before = meshState(m.p);
            memFailAfter(n);
            const int32_t rc = quadDivideObject(m.p, nullptr);
            memFailAfter(0);
            if (rc == 0 && m.liveEdges() == 48) {
                done = true;
                continue;
            }
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(meshState(m.p), before);
        }
        EXPECT_TRUE(done);
    }
}

}  // namespace
