// Dynamic subdivision to triangles round moved vertices of a cube.
#include "core/model/pedit/trisplit.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/vgroupsel.h"
#include "tests/core/model/pedit/cgalcheck.h"
#include "tests/core/model/pedit/peditfixture.h"

namespace {

void holdVertex(EditedMesh& m, uint32_t v) {
    VertexGroup* g = m.group(kVgroupVertex);
    g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
    g->vertices[0] = v;
    g->vertexCount = 1;
    m.rec->marks[v] = kMarkHeld;
}

std::vector<uint32_t> loopSizes(const EditedMesh& m) {
    std::vector<uint32_t> out;
    for (uint32_t l = 1; l <= m.p->mesh.loopCount; ++l)
        if (meshLoops(m.p)[l].first != kMeshNone) out.push_back(meshLoopLength(m.p, l));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(TrisplitTest, MovedCornerSplitsItsFacesAlongDiagonals) {
    const struct {
        const char* name;
        uint16_t tolerance;
        float move;        // along the corner's diagonal
        uint32_t triangles;  // faces split in two each
    } kCases[] = {
        {"within the tolerance", 100, 0.00003f, 0},
        {"out of the planes", 100, 0.3f, 6},
        {"switched off", 0, 0.3f, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        (void)svSet(487, c.tolerance);
        EditedMesh m(testCube(1));
        const uint32_t v = m.vertexAt(1, 1, 1);
        holdVertex(m, v);
        for (int k = 0; k < 3; ++k) m.p->vertices[3 * v + k] += c.move;
        const std::string before = meshState(m.p);
        const CgalVerdict input = cgalCheckMesh(m.p);
        const int32_t rc = trisplitSelection(m.rec);
        EXPECT_EQ(rc, c.tolerance ? 1 : 0);
        const std::vector<uint32_t> sizes = loopSizes(m);
        EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 3u), static_cast<long>(c.triangles));
        EXPECT_EQ(sizes.size(), 6u + c.triangles / 2);
        if (!c.triangles) {
            EXPECT_EQ(meshState(m.p), before);
            continue;
        }
        // Each new edge is a diagonal from the moved corner.
        for (uint32_t e = 12; e < m.p->mesh.edgeCount; ++e) {
            const MeshEdge& ed = meshEdges(m.p)[e];
            EXPECT_TRUE(meshHalfEdges(m.p)[ed.half[0]].origin == v ||
                        meshHalfEdges(m.p)[ed.half[1]].origin == v);
        }
        const CgalVerdict after = cgalCheckMesh(m.p);
        EXPECT_TRUE(after.built && after.valid && after.closed);
        EXPECT_EQ(after.outward, input.outward);
        EXPECT_FALSE(after.selfIntersects);
        meshRollback(m.p);
        EXPECT_EQ(meshState(m.p), before);
    }
    (void)svSet(487, 100);
}

TEST(TrisplitTest, AHoleIsJoinedToTheMovedVertexFirst) {
    (void)svSet(487, 100);
    EditedMesh m(testFrame());
    // Corner 0 of the top outline, whose face holds the square hole 4-7.
    holdVertex(m, 0);
    for (int k = 0; k < 3; ++k) m.p->vertices[k] += k == 2 ? 0.5f : -0.3f;
    const std::string before = meshState(m.p);
    auto holes = [&] {
        uint32_t n = 0;
        for (uint32_t l = 1; l <= m.p->mesh.loopCount; ++l)
            if (meshLoops(m.p)[l].first != kMeshNone && meshLoops(m.p)[l].outer) ++n;
        return n;
    };
    ASSERT_EQ(holes(), 2u);
    ASSERT_EQ(trisplitSelection(m.rec), 1);
    // The top hole became part of the outline through an edge to its
    // nearest corner; the bottom one stays.
    EXPECT_EQ(holes(), 1u);
    EXPECT_GE(meshFindEdge(m.p, 0, 4), 0);
    // The two walls at the corner are split into triangles from it.
    for (int32_t w : {9, 11}) {
        SCOPED_TRACE(w);
        EXPECT_GE(meshFindEdge(m.p, 0, w), 0);
    }
    EXPECT_FLOAT_EQ(m.p->vertices[2], 1.5f);  // the vertex stays where it was moved
    meshRollback(m.p);
    EXPECT_EQ(meshState(m.p), before);
}

// A picked face lifted off the middle of a cube side: the faces outside it
// that the lift bends become flat triangles with their tips at the lifted
// corners; the picked face, lifted whole, keeps its four corners.
TEST(TrisplitTest, ALiftedFaceSplitsTheFacesRoundItNotItself) {
    (void)svSet(487, 100);
    EditedMesh m(testCube(3));
    const float t = 1.0f / 3.0f;
    const std::vector<uint32_t> corners = {m.vertexAt(-t, -t, 1), m.vertexAt(t, -t, 1),
                                           m.vertexAt(t, t, 1), m.vertexAt(-t, t, 1)};
    const uint32_t face = m.loopWith(corners);
    ASSERT_NE(face, 0u);
    VertexGroup* g = m.group(kVgroupFace);
    g->face = face;
    PeditOpContext c{};
    c.record = m.rec;
    c.pickEdge = -1;
    ASSERT_EQ(vgroupTraceFace(&c), 0);
    ASSERT_EQ(g->edgeCount, 4u);
    for (uint32_t v : corners) m.p->vertices[3 * v + 2] += 0.25f;
    const std::string before = meshState(m.p);
    const uint32_t edges = m.liveEdges();
    const uint32_t firstNew = m.p->mesh.edgeCount;
    ASSERT_EQ(trisplitSelection(m.rec), 1);
    // The four faces at its corners bend and split in two each; the four
    // along its sides only tilt (two corners lifted alike) and stay.
    EXPECT_EQ(m.liveEdges(), edges + 4);
    EXPECT_NE(m.loopWith(corners), 0u);
    const std::vector<uint32_t> sizes = loopSizes(m);
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 3u), 8);
    EXPECT_EQ(std::count(sizes.begin(), sizes.end(), 4u), 50);
    // Each new edge is a diagonal from a lifted corner.
    for (uint32_t e = firstNew; e < m.p->mesh.edgeCount; ++e) {
        const MeshEdge& ed = meshEdges(m.p)[e];
        if (ed.half[0] == kMeshNone) continue;
        const uint32_t a = meshHalfEdges(m.p)[ed.half[0]].origin;
        const uint32_t b = meshHalfEdges(m.p)[ed.half[1]].origin;
        EXPECT_TRUE(std::count(corners.begin(), corners.end(), a) + std::count(corners.begin(), corners.end(), b) == 1)
            << a << "-" << b;
    }
    // Every face is flat again.
    for (uint32_t l = 1; l <= m.p->mesh.loopCount; ++l) {
        if (meshLoops(m.p)[l].first == kMeshNone) continue;
        float n[3], ctr[3];
        ASSERT_GT(meshLoopNormal(m.p, l, n, ctr), 1e-5f);
        uint32_t h = meshLoops(m.p)[l].first;
        do {
            const float* q = m.at(meshHalfEdges(m.p)[h].origin);
            const float d = (q[0] - ctr[0]) * n[0] + (q[1] - ctr[1]) * n[1] + (q[2] - ctr[2]) * n[2];
            EXPECT_NEAR(d, 0.0f, 1e-4f) << "loop " << l;
            h = meshHalfEdges(m.p)[h].next;
        } while (h != meshLoops(m.p)[l].first);
    }
    const CgalVerdict after = cgalCheckMesh(m.p);
    EXPECT_TRUE(after.built && after.valid && after.closed);
    EXPECT_FALSE(after.selfIntersects);
    meshRollback(m.p);
    EXPECT_EQ(meshState(m.p), before);
}

TEST(TrisplitTest, AllocationFailureLeavesTheTables) {
    (void)svSet(487, 100);
    bool done = false;
    for (int32_t n = 1; n < 60 && !done; ++n) {
        SCOPED_TRACE(n);
        EditedMesh m(testFrame());
        holdVertex(m, 0);
        m.p->vertices[2] += 0.5f;
        const std::string before = meshState(m.p);
        memFailAfter(n);
        const int32_t rc = trisplitSelection(m.rec);
        memFailAfter(0);
        if (rc == 1) {
            done = meshFindEdge(m.p, 0, 4) >= 0;
            EXPECT_TRUE(done);
            continue;
        }
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(meshState(m.p), before);
    }
    EXPECT_TRUE(done);
}

}  // namespace
