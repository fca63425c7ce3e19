// Sweep stages on a cube, a subdivided cube and a flat outline: what one
// step, a tip and a ring join add, their validity in CGAL after the new
// ring moves, the undo steps back to the input, and allocation failures.
#include "core/model/pedit/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/matrix.h"
#include "core/base/statevars.h"
#include "core/model/contour.h"
#include "core/model/pedit/lathe.h"
#include "core/model/pedit/peditops.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/model/undo.h"
#include "tests/core/model/pedit/cgalcheck.h"
#include "tests/core/model/pedit/peditfixture.h"

namespace {

PeditOpContext contextFor(PeditRecord* rec) {
    PeditOpContext c{};
    c.record = rec;
    c.pickEdge = -1;
    return c;
}

VertexGroup* faceGroup(EditedMesh& m, uint32_t loop) {
    VertexGroup* g = m.group(kVgroupFace);
    g->face = loop;
    PeditOpContext c = contextFor(m.rec);
    EXPECT_EQ(vgroupTraceFace(&c), 0);
    return g;
}

// A face set of the first count faces (by loop number) that face like
// loop 1 and touch the set so far along an edge.
VertexGroup* faceSet(EditedMesh& m, uint32_t count) {
    const Polyhedron* p = m.p;
    float n1[3], n[3];
    (void)meshLoopNormal(p, 1, n1, nullptr);
    std::vector<uint32_t> loops{1};
    auto corners = [&](uint32_t l) {
        std::vector<uint32_t> c;
        uint32_t h = meshLoops(p)[l].first;
        do {
            c.push_back(meshHalfEdges(p)[h].origin);
            h = meshHalfEdges(p)[h].next;
        } while (h != meshLoops(p)[l].first);
        return c;
    };
    for (uint32_t l = 2; l <= p->mesh.loopCount && loops.size() < count; ++l) {
        (void)meshLoopNormal(p, l, n, nullptr);
        if (n[0] * n1[0] + n[1] * n1[1] + n[2] * n1[2] <= 0.99f * std::sqrt(n1[0] * n1[0] + n1[1] * n1[1] + n1[2] * n1[2]) *
                                                          std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]))
            continue;
        bool touches = false;
        for (uint32_t k : loops) {
            int common = 0;
            for (uint32_t a : corners(k))
                for (uint32_t b : corners(l)) common += a == b;
            touches = touches || common == 2;
        }
        if (touches) loops.push_back(l);
    }
    EXPECT_EQ(loops.size(), count);
    VertexGroup* g = m.group(kVgroupFaceSet);
    g->faces = static_cast<uint32_t*>(memAlloc(loops.size() * sizeof(uint32_t)));
    std::memcpy(g->faces, loops.data(), loops.size() * sizeof(uint32_t));
    g->faceCount = static_cast<uint32_t>(loops.size());
    g->face = 1;
    PeditOpContext c = contextFor(m.rec);
    EXPECT_EQ(vgroupAddFace(&c, 0), 0);
    return g;
}

// Moves the vertices of the group's (new) ring by d along the face normal.
void pushGroup(EditedMesh& m, VertexGroup* g, float d) {
    float n[3];
    (void)meshLoopNormal(m.p, g->face, n, nullptr);
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    std::vector<bool> moved(m.p->vertexCount, false);
    for (uint32_t i = 0; i < g->vertexCount; ++i) {
        const uint32_t v = g->vertices[i];
        if (moved[v]) continue;
        moved[v] = true;
        for (int k = 0; k < 3; ++k) m.p->vertices[3 * size_t{v} + k] += d * n[k] / len;
    }
}

// After a step the group lists the new ring: each corner's new vertex.
void takeNewRing(EditedMesh& m, VertexGroup* g, const PeditOpContext& c) {
    std::vector<uint32_t> map(m.p->vertexCount);
    for (uint32_t v = 0; v < map.size(); ++v) map[v] = v;
    for (int32_t i = 0; i < c.cornerCount; ++i)
        if (c.corners[i].oldVertex >= 0) map[c.corners[i].oldVertex] = c.corners[i].newVertex;
    for (uint32_t i = 0; i < g->vertexCount; ++i) g->vertices[i] = map[g->vertices[i]];
}

struct SweepTest : ::testing::Test {};

TEST_F(SweepTest, OneStepOnAQuadrangleAddsARingAndFourSideFaces) {
    EditedMesh m(testCube());
    const CgalVerdict input = cgalCheckMesh(m.p);
    ASSERT_TRUE(input.closed);
    const std::string before = meshState(m.p);
    const uint32_t v0 = m.p->vertexCount, e0 = m.liveEdges(), f0 = m.liveLoops();
    VertexGroup* g = faceGroup(m, 1);
    const uint16_t material = meshLoops(m.p)[1].material;
    PeditOpContext c = contextFor(m.rec);
    ASSERT_EQ(sweepStep(&c, 0), 1);
    EXPECT_EQ(meshCheck(m.p), "");
    EXPECT_EQ(m.p->vertexCount, v0 + 4);
    EXPECT_EQ(m.liveEdges(), e0 + 8);
    EXPECT_EQ(m.liveLoops(), f0 + 4);
    // Four corners and a terminator that ends the group's part.
    ASSERT_EQ(c.cornerCount, 5);
    EXPECT_EQ(c.corners[4].oldVertex, -2);
    EXPECT_EQ(c.corners[4].newVertex, -1);
    // The selected face keeps its loop and material, on the new vertices.
    EXPECT_EQ(meshLoops(m.p)[1].material, material);
    const HalfEdge* he = meshHalfEdges(m.p);
    uint32_t h = meshLoops(m.p)[1].first;
    for (int i = 0; i < 4; ++i, h = he[h].next) EXPECT_GE(he[h].origin, v0);
    ASSERT_EQ(sweepRebuildStrips(&c), 1);
    takeNewRing(m, g, c);
    pushGroup(m, g, 0.5f);
    const CgalVerdict v = cgalCheckMesh(m.p);
    EXPECT_TRUE(v.built && v.valid && v.closed);
    EXPECT_EQ(v.outward, input.outward);
    EXPECT_FALSE(v.selfIntersects);
    pushGroup(m, g, -0.5f);
    sweepUndoStep(m.p, 1);
    EXPECT_EQ(meshCheck(m.p), "");
    EXPECT_EQ(meshState(m.p), before);
    cutContextFree(&c);
    memFreeAndClear(&c.corners);
}

TEST_F(SweepTest, StepsOnFaceSetsAndHolesStayClosed) {
    const struct {
        const char* name;
        Polyhedron* (*make)();
        uint32_t faces;
    } cases[] = {
        {"two faces of a split cube", [] { return testCube(2); }, 2},
        {"four faces of a split cube", [] { return testCube(2); }, 4},
        {"three faces of a split cube", [] { return testCube(3); }, 3},
        {"a face with a hole", testFrame, 1},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        EditedMesh m(tc.make());
        const CgalVerdict input = cgalCheckMesh(m.p);
        const std::string before = meshState(m.p);
        VertexGroup* g = tc.faces == 1 ? faceGroup(m, 1) : faceSet(m, tc.faces);
        ASSERT_NE(g, nullptr);
        const uint32_t boundary = g->edgeCount;
        const uint32_t v0 = m.p->vertexCount, e0 = m.liveEdges(), f0 = m.liveLoops();
        PeditOpContext c = contextFor(m.rec);
        ASSERT_EQ(sweepStep(&c, 0), 1);
        EXPECT_EQ(meshCheck(m.p), "");
        EXPECT_EQ(m.p->vertexCount, v0 + boundary);
        EXPECT_EQ(m.liveEdges(), e0 + 2 * boundary);
        EXPECT_EQ(m.liveLoops(), f0 + boundary);
        ASSERT_EQ(sweepRebuildStrips(&c), 1);
        takeNewRing(m, g, c);
        pushGroup(m, g, 0.25f);
        // CGAL takes no face with a hole: those are checked by our tables alone.
        const CgalVerdict v = cgalCheckMesh(m.p);
        if (input.built) {
            EXPECT_TRUE(v.built && v.valid && v.closed);
            EXPECT_EQ(v.outward, input.outward);
            EXPECT_FALSE(v.selfIntersects);
        }
        pushGroup(m, g, -0.25f);
        sweepUndoStep(m.p, 1);
        EXPECT_EQ(meshState(m.p), before);
        memFreeAndClear(&c.corners);
    }
}

// A flat quadrangle seen from both sides: outline 0-3 and its back.
Polyhedron* flatQuad() {
    return meshFromLoops({-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0},
                         {{{0, 1, 2, 3}, {}}, {{3, 2, 1, 0}, {}}});
}

TEST_F(SweepTest, AFlatOutlineSweepsIntoAClosedPrism) {
    EditedMesh m(flatQuad());
    const std::string before = meshState(m.p);
    VertexGroup* g = faceGroup(m, 1);
    PeditOpContext c = contextFor(m.rec);
    ASSERT_EQ(sweepStep(&c, 0), 1);
    EXPECT_EQ(meshCheck(m.p), "");
    EXPECT_EQ(m.p->vertexCount, 8u);
    EXPECT_EQ(m.liveEdges(), 12u);
    EXPECT_EQ(m.liveLoops(), 6u);
    ASSERT_EQ(sweepRebuildStrips(&c), 1);
    takeNewRing(m, g, c);
    pushGroup(m, g, 1.0f);
    const CgalVerdict v = cgalCheckMesh(m.p);
    EXPECT_TRUE(v.built && v.valid && v.closed);
    EXPECT_FALSE(v.selfIntersects);
    pushGroup(m, g, -1.0f);
    sweepUndoStep(m.p, 1);
    EXPECT_EQ(meshCheck(m.p), "");
    EXPECT_EQ(meshState(m.p), before);
    memFreeAndClear(&c.corners);
}

TEST_F(SweepTest, TipAfterAStepMakesAPyramidAndBothUndo) {
    EditedMesh m(testCube());
    const CgalVerdict input = cgalCheckMesh(m.p);
    const std::string before = meshState(m.p);
    VertexGroup* g = faceGroup(m, 1);
    PeditOpContext c = contextFor(m.rec);
    ASSERT_EQ(sweepStep(&c, 0), 1);
    ASSERT_EQ(sweepRebuildStrips(&c), 1);
    takeNewRing(m, g, c);
    pushGroup(m, g, 0.5f);
    const std::string stepped = meshState(m.p);
    const uint32_t v0 = m.p->vertexCount, e0 = m.liveEdges(), f0 = m.liveLoops();
    float n[3];
    (void)meshLoopNormal(m.p, 1, n, nullptr);
    ASSERT_EQ(sweepTip(&c), 1);
    EXPECT_EQ(meshCheck(m.p), "");
    // One apex and four triangles in place of the face.
    EXPECT_EQ(m.p->vertexCount, v0 + 1);
    EXPECT_EQ(m.liveEdges(), e0 + 4);
    EXPECT_EQ(m.liveLoops(), f0 + 3);
    const uint32_t apex = v0;
    EXPECT_EQ(m.rec->marks[apex], kMarkHeld);
    EXPECT_EQ(m.rec->owners[apex], g);
    EXPECT_EQ(m.rec->marks[g->vertices[0]], kMarkFree);
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k) m.p->vertices[3 * size_t{apex} + k] += 0.5f * n[k] / len;
    const CgalVerdict v = cgalCheckMesh(m.p);
    EXPECT_TRUE(v.built && v.valid && v.closed);
    EXPECT_EQ(v.outward, input.outward);
    EXPECT_FALSE(v.selfIntersects);
    sweepUndoTip(m.p);
    EXPECT_EQ(meshCheck(m.p), "");
    EXPECT_EQ(meshState(m.p), stepped);
    pushGroup(m, g, -0.5f);
    sweepUndoStep(m.p, 1);
    EXPECT_EQ(meshState(m.p), before);
    memFreeAndClear(&c.corners);
}

TEST_F(SweepTest, AllocationFailureLeavesTheTables) {
    bool done = false;
    for (int32_t n = 1; n < 40 && !done; ++n) {
        SCOPED_TRACE(n);
        EditedMesh m(testCube());
        (void)faceGroup(m, 1);
        const std::string before = meshState(m.p);
        PeditOpContext c = contextFor(m.rec);
        memFailAfter(n);
        const int32_t rc = sweepStep(&c, 0);
        memFailAfter(0);
        if (rc == 1) {
            done = true;
        } else {
            EXPECT_EQ(meshState(m.p), before);
            EXPECT_EQ(meshEditRecFirst(m.p), nullptr);
        }
        memFreeAndClear(&c.corners);
    }
    EXPECT_TRUE(done);
}

}  // namespace

namespace {
// A flat rectangle 0.5 x 1 as an outline object.
Polyhedron* rectangleProfile() {
    Contour* list = static_cast<Contour*>(memCalloc(sizeof(Contour)));
    const float pts[4][2] = {{0, 0}, {0, 1}, {0.5f, 1}, {0.5f, 0}};
    ContourPoint* prev = nullptr;
    for (const auto& q : pts) {
        auto* c = static_cast<ContourPoint*>(memCalloc(sizeof(ContourPoint)));
        c->x = q[0], c->y = q[1];
        if (prev)
            prev->next = c;
        else
            list->first = c;
        prev = c;
    }
    contourCloseLoop(list->first);
    Polyhedron* profile = nullptr;
    EXPECT_EQ(contourListToPolyh(&profile, &list, nullptr, nullptr), 0);
    return profile;
}
// The profile lathed over a full turn at scale 200 by the execution, every
// track following the time.
void latheFullTurn(Polyhedron* p, uint16_t segments) {
    (void)svSet(77, segments);
    (void)svSet(78, 360);
    (void)svSet(79, 200);
    (void)svSet(81, 0);
    (void)svSet(59, 2);
    ASSERT_EQ(latheStart(p), 0);
    ASSERT_EQ(latheMakeKeys(p), 0);
    ASSERT_EQ(peditExecuteTree(p, 0x2000), 0);
}
}  // namespace

// A rectangle 0.5 wide and 1 high lathed in 32 segments round an axis 2
// from its centre by the execution itself: CGAL finds a closed valid solid
// whose volume is that of the 32-sided ring, height x (A(2.25) - A(1.75))
// with A(r) the area of the 32-gon of radius r.
TEST_F(SweepTest, ALatheOf32SegmentsHasTheVolumeOfThe32SidedRing) {
    svResetAll();
    EditedMesh m(rectangleProfile());
    ASSERT_NO_FATAL_FAILURE(latheFullTurn(m.p, 32));
    EXPECT_EQ(meshCheck(m.p), "");
    EXPECT_EQ(m.p->vertexCount, 128u);
    EXPECT_EQ(m.liveLoops(), 128u);
    const CgalVerdict v = cgalCheckMesh(m.p);
    ASSERT_TRUE(v.built && v.valid && v.closed);
    EXPECT_FALSE(v.selfIntersects);
    const double exact = 1.0 * 16 * std::sin(2 * M_PI / 32) * (2.25 * 2.25 - 1.75 * 1.75);
    EXPECT_NEAR(std::fabs(v.volume) / exact, 1.0, 1e-5);
}

// The lathe executed over a full turn: one stage per segment, the last ring
// joined to the first, a closed solid in CGAL; undone, the profile again.
TEST_F(SweepTest, ALatheOverAFullTurnClosesIntoARing) {
    svResetAll();
    EditedMesh m(rectangleProfile());
    const std::string before = meshState(m.p);
    ASSERT_NO_FATAL_FAILURE(latheFullTurn(m.p, 16));
    EXPECT_EQ(meshCheck(m.p), "");
    // 16 rings of 4 corners, 16 x 4 quadrangles, no profile faces left.
    EXPECT_EQ(m.p->vertexCount, 64u);
    EXPECT_EQ(m.liveLoops(), 64u);
    // The rings stand round the axis, not on the profile.
    float lo = 1e9f, hi = -1e9f;
    for (uint32_t i = 0; i < m.p->vertexCount; ++i) {
        float w[3];
        mxTransformPoint3f(m.at(i), w, &m.p->head.xform);
        lo = std::min(lo, w[0]);
        hi = std::max(hi, w[0]);
    }
    EXPECT_GT(hi - lo, 3.5f);
    const CgalVerdict v = cgalCheckMesh(m.p);
    EXPECT_TRUE(v.built && v.valid && v.closed);
    EXPECT_FALSE(v.selfIntersects);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(meshCheck(m.p), "");
    EXPECT_EQ(meshState(m.p), before);
}
