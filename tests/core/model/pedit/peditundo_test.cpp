// The point-edit undo records through the undo stack: selection steps and
// cuts are taken back to the tables, strips and groups before the step,
// point moves are moved back, and no point-edit record is redone.
#include <gtest/gtest.h>

#include <cmath>

#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/xform.h"
#include "core/model/pedit/peditundo.h"
#include "core/model/deform/lattice.h"
#include "core/model/undo.h"
#include "core/scene/xformtree.h"
#include "tests/core/model/pedit/cgalcheck.h"
#include "tests/core/model/pedit/peditfixture.h"

namespace {
// The undo stack outlives a single test, so it is emptied on both sides of each one. The exact
// counts expected from undoStep and redoStep hold only when no record of another test is left on
// it.
struct UndoFixture : ::testing::Test {
    void SetUp() override { undoClearAll(); }
    void TearDown() override { undoClearAll(); }
};

// The snapshot a selection step leaves: the tables and the last group.
MeshEditRecord* stepSnapshot(Polyhedron* p, const VertexGroup* g) {
    MeshEditRecord* r = takeSnapshot(p);
    r->opBits = kEditSelectionStep;
    // With no group, the record's group fields stay as takeSnapshot left them. That stands for a
    // step before which there was no group, so its undo has to delete the group the step made.
    if (g) {
        r->groupKind = g->kind;
        // The record keeps the step counter in its count field; the undo of a cut puts this value
        // back into the group.
        r->count = g->stepCounter;
        std::memcpy(r->picked, g->picked, sizeof r->picked);
        std::memcpy(r->planeNormal, g->planeNormal, sizeof r->planeNormal);
        r->planeOffset = g->planeOffset;
        std::memcpy(r->cutDirection, g->cutDirection, sizeof r->cutDirection);
    }
    return r;
}

// Builds a one-vertex group by hand. The vertex list, the marks and the owners describe the same
// fact three times and must agree, since groupState compares them after an undo.
VertexGroup* vertexGroup(EditedMesh& m, uint32_t v) {
    VertexGroup* g = m.group(kVgroupVertex);
    g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
    g->vertices[0] = v;
    g->vertexCount = 1;
    g->picked[0] = v;
    g->stepCounter = 1;
    // The draw list is a run of vertex indices closed by -1, and drawLength counts the -1 too, so
    // one vertex gives a length of 2.
    g->drawList = static_cast<int32_t*>(memAlloc(2 * sizeof(int32_t)));
    g->drawList[0] = static_cast<int32_t>(v);
    g->drawList[1] = -1;
    g->drawLength = 2;
    m.rec->marks[v] = kMarkHeld;
    m.rec->owners[v] = g;
    return g;
}

TEST_F(UndoFixture, TakingBackTheStepThatMadeAGroupDeletesIt) {
    EditedMesh m(testCube());
    // Taken before the group exists, so equality after the undo shows that the vertex's mark and
    // owner were cleared along with the group.
    const std::string marks = groupState(m.rec);
    MeshEditRecord* snap = stepSnapshot(m.p, nullptr);
    (void)vertexGroup(m, 2);
    ASSERT_EQ(peditPushGroupUndo(m.rec, snap), 0);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(peditLastGroup(m.rec), nullptr);
    EXPECT_EQ(groupState(m.rec), marks);
    EXPECT_EQ(meshEditRecFirst(m.p), nullptr);  // the snapshot is consumed
    EXPECT_EQ(redoStep(0), 0);                  // and the step is never redone
}

TEST_F(UndoFixture, ACutAcrossAFaceIsTakenBackToTheTablesBefore) {
    EditedMesh m(testCube());
    // The cube reaches 1 from its centre along each axis, so the top face is the four vertices at
    // this height.
    const float top = m.centre()[2] + 1;
    std::vector<uint32_t> corners;
    for (uint32_t v = 0; v < m.p->vertexCount; ++v)
        if (std::fabs(m.at(v)[2] - top) < 1e-4) corners.push_back(v);
    const uint32_t face = m.loopWith(corners);
    const uint32_t a = corners[0];
    // From a across the face to the middle of the far edge.
    VertexGroup* g = vertexGroup(m, a);
    // Both states are taken with the one-vertex group in place but before the cut, which is the
    // point the undo must return to.
    const std::string tables = meshState(m.p), groups = groupState(m.rec);
    MeshEditRecord* snap = stepSnapshot(m.p, g);
    const std::vector<float> c = m.centre();
    const float* pa = m.at(a);
    // The half unit added in y turns the line off the diagonal. Relative to the centre, a corner
    // at (-1, 1) gives (1, -0.5) and meets the edge x = 1 at y = 0; a corner at (-1, -1) gives (1,
    // 1.5) and meets y = 1 at x = 1/3.
    const float d[3] = {c[0] - pa[0], c[1] - pa[1] + 0.5f, 0};  // not through a corner
    std::memcpy(g->cutDirection, d, sizeof d);
    // The direction turned by a quarter in the xy plane, so n is square to d and the cutting plane
    // stands upright along the path.
    const float n[3] = {-d[1], d[0], 0};
    PeditOpContext ctx{};
    ASSERT_EQ(cutContextAlloc(&ctx, m.rec, 1), 0);
    // Taking the offset from pa puts the corner itself on the plane. The trace finds two points:
    // that corner and the crossing on the far edge.
    ASSERT_EQ(cutTracePlane(&ctx, face, n, n[0] * pa[0] + n[1] * pa[1]), 2);
    // The kind is set before the path is counted because cutCountPath works from it. Note the
    // return values: cutCountPath gives zero on failure, while cutInsertPath gives zero on
    // success.
    g->kind = kVgroupFaceCut;
    ASSERT_NE(cutCountPath(&ctx, g->kind), 0);
    ASSERT_EQ(cutInsertPath(&ctx), 0);
    cutContextFree(&ctx);
    g->stepCounter = 2;
    ASSERT_EQ(g->vertexCount, 2u);
    // Shows that the cut really changed the tables; without this the comparison after the undo
    // could pass with nothing done.
    EXPECT_NE(meshState(m.p), tables);
    const CgalVerdict cut = cgalCheckMesh(m.p);
    EXPECT_TRUE(cut.built && cut.valid && cut.closed);
    // The snapshot was taken before the cut but is pushed only now, when the cut has succeeded.
    ASSERT_EQ(peditPushGroupUndo(m.rec, snap), 0);

    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(meshState(m.p), tables);
    // The undo refills the same group object rather than making a new one, so the pointer held
    // here stays good for the checks below.
    ASSERT_EQ(peditLastGroup(m.rec), g);
    EXPECT_EQ(g->kind, kVgroupVertex);
    EXPECT_EQ(g->stepCounter, 1);
    // The marks and lists of the one-vertex group come back.
    EXPECT_EQ(g->vertexCount, 1u);
    EXPECT_EQ(g->vertices[0], a);
    EXPECT_EQ(m.rec->marks[a], kMarkHeld);
    // The loop stops at the shorter of the record's arrays and the vertex table, so neither is
    // read past its end.
    for (uint32_t v = 0; v < m.rec->vertexArrayLength && v < m.p->vertexCount; ++v) {
        if (v != a) {
            EXPECT_EQ(m.rec->marks[v], kMarkFree) << v;
        }
    }
    EXPECT_EQ(groupState(m.rec), groups);
    EXPECT_EQ(meshCheck(m.p), "");
}

TEST_F(UndoFixture, APlaneCutIsTakenBackAndTheEdgeGroupRebuilt) {
    EditedMesh m(testCube());
    // An edge group on a vertical edge, then a plane cut round the cube
    // through the edge's middle.
    uint32_t e = 0;
    // A vertical edge has both ends at exactly the same x and y. Each half-edge starts at one end
    // of the edge, so the two origins are its two vertices.
    for (; e < m.p->mesh.edgeCount; ++e) {
        const MeshEdge& me = meshEdges(m.p)[e];
        const float* p0 = m.at(meshHalfEdges(m.p)[me.half[0]].origin);
        const float* p1 = m.at(meshHalfEdges(m.p)[me.half[1]].origin);
        if (p0[0] == p1[0] && p0[1] == p1[1]) break;
    }
    const uint32_t a = meshHalfEdges(m.p)[meshEdges(m.p)[e].half[0]].origin;
    const uint32_t b = meshHalfEdges(m.p)[meshEdges(m.p)[e].half[1]].origin;
    VertexGroup* g = vertexGroup(m, a);
    {
        PeditOpContext ctx{};
        ASSERT_EQ(cutContextAlloc(&ctx, m.rec, 1), 0);
        // The path runs along an edge that already exists, so its two points are a and b, and the
        // group ends up with two vertices and one edge.
        ASSERT_EQ(cutTraceSegment(&ctx, e, a, b), 2);
        g->kind = kVgroupEdge;
        ASSERT_NE(cutCountPath(&ctx, g->kind), 0);
        ASSERT_EQ(cutInsertPath(&ctx), 0);
        cutContextFree(&ctx);
    }
    ASSERT_EQ(g->vertexCount, 2u);
    ASSERT_EQ(g->edgeCount, 1u);
    g->picked[1] = b;
    g->stepCounter = 2;
    // The state to return to is the finished edge group, not the single vertex it grew from.
    const std::string tables = meshState(m.p), groups = groupState(m.rec);
    MeshEditRecord* snap = stepSnapshot(m.p, g);
    // The plane through the edge and the cube's axis: it holds the edge and
    // the one opposite, and cuts the top and bottom faces along diagonals.
    const std::vector<float> c = m.centre();
    const float* pa = m.at(a);
    // Square to the horizontal line from a to the axis. For a cube round the origin and a at (-1,
    // -1), n is (-1, 1, 0) and d is 0, which is the plane y = x.
    const float n[3] = {-(c[1] - pa[1]), c[0] - pa[0], 0};
    const float d = n[0] * pa[0] + n[1] * pa[1];
    PeditOpContext ctx{};
    ASSERT_EQ(cutContextAlloc(&ctx, m.rec, 1), 0);
    // Here 0 stands where the face cut passed its face, and the trace goes round the whole cube.
    // The four points are the ends of the two upright edges on the plane.
    ASSERT_EQ(cutTracePlane(&ctx, 0, n, d), 4);
    g->kind = kVgroupPlane;
    std::memcpy(g->planeNormal, n, sizeof n);
    g->planeOffset = d;
    g->stepCounter = 3;
    const uint32_t E = m.liveEdges();
    ASSERT_NE(cutCountPath(&ctx, g->kind), 0);
    ASSERT_EQ(cutInsertPath(&ctx), 0);
    cutContextFree(&ctx);
    // The four path points are existing corners and two of the path's edges exist already, so the
    // cut adds just the two diagonals.
    EXPECT_EQ(m.liveEdges(), E + 2);
    EXPECT_EQ(g->vertexCount, 4u);
    const CgalVerdict cut = cgalCheckMesh(m.p);
    EXPECT_TRUE(cut.built && cut.valid && cut.closed);
    ASSERT_EQ(peditPushGroupUndo(m.rec, snap), 0);

    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(meshState(m.p), tables);
    EXPECT_EQ(g->kind, kVgroupEdge);
    EXPECT_EQ(groupState(m.rec), groups);
}

TEST_F(UndoFixture, APointMoveIsMovedBack) {
    EditedMesh m(testCube());
    (void)vertexGroup(m, 5);
    // A copy, because the move changes the coordinates in place.
    const std::vector<float> before(m.p->vertices, m.p->vertices + 3 * m.p->vertexCount);
    TransformRecord step;
    xformInit(&step);
    const float t[3] = {0.25f, -0.5f, 1};
    xformTranslate(&step, t, nullptr);
    step.kind |= kXformRefPedit;
    (void)nodeApplyXformTree(m.rec, &step, 3);
    // Vertex 5 has its z at 3 * 5 + 2 = 17, and the move adds 1 to it.
    EXPECT_FLOAT_EQ(m.at(5)[2], before[17] + 1);
    // The push is given the transformation and no old coordinates, so the way back is computed and
    // the result is compared with a tolerance.
    ASSERT_EQ(peditPushXformUndo(m.p, &step), 0);
    ASSERT_EQ(undoStep(1), 1);
    // The loop covers the whole vertex table, so a vertex outside the group that was shifted by
    // the undo would show up as well.
    for (uint32_t i = 0; i < 3 * m.p->vertexCount; ++i)
        EXPECT_NEAR(m.p->vertices[i], before[i], 1e-6) << i;
    EXPECT_EQ(redoStep(0), 0);
}

// Calls the undo of a point step directly, without the stack. The kind is kXformMoves alone, and
// the lift travels in the first matrix element: 37.8 is stored as the whole number 37.
TEST_F(UndoFixture, ABevelLiftStepSetsTheLiftAndMovesNothing) {
    EditedMesh m(testCube());
    (void)vertexGroup(m, 5);
    const std::vector<float> before(m.p->vertices, m.p->vertices + 3 * m.p->vertexCount);
    TransformRecord step;
    xformInit(&step);
    step.kind = kXformMoves;
    step.s.m[0] = 37.8f;
    ASSERT_EQ(peditUndoPointStep(m.p, &step), 0);
    EXPECT_EQ(svGet(kStateBevelLift), 37);
    EXPECT_EQ(std::vector<float>(m.p->vertices, m.p->vertices + 3 * m.p->vertexCount), before);
}
TEST_F(UndoFixture, LatticeFloorsAreUndoneAndRedoneOnlyAfterAnUndo) {
    Polyhedron* p = testCube();
    Lattice* lat = nullptr;
    ASSERT_EQ(deformAddLattice(p, &lat, 1, 1, 1), 0);
    const uint32_t small = deformLatticePointCount(lat);
    const uint16_t before[3] = {1, 1, 1};
    lat->floors[0] = lat->floors[1] = lat->floors[2] = 2;
    // Changing the floors does not change the points; the grid has to be rebuilt before the point
    // count follows.
    ASSERT_EQ(deformLatticeBuildGrid(lat), 0);
    const uint32_t large = deformLatticePointCount(lat);
    ASSERT_GT(large, small);
    // The lattice already holds the new floors, so the push is handed the old ones. Until an undo
    // has run there is nothing to redo.
    ASSERT_EQ(deformPushFloorsUndo(lat, before), 0);
    EXPECT_EQ(redoStep(0), 0);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(lat->floors[0], 1);
    EXPECT_EQ(deformLatticePointCount(lat), small);
    ASSERT_EQ(redoStep(1), 1);
    EXPECT_EQ(lat->floors[2], 2);
    EXPECT_EQ(deformLatticePointCount(lat), large);
    undoClearAll();
    // A lattice just made: undo returns to the object tool, floors kept.
    (void)svSet(kStateTool, 0);
    ASSERT_EQ(deformPushFloorsUndo(lat, nullptr), 0);
    ASSERT_EQ(undoStep(1), 1);
    // The tool was set to 0 beforehand, so the bit can only have come from the undo.
    EXPECT_EQ(svGet(kStateTool) & 0x8000, 0x8000);
    EXPECT_EQ(lat->floors[0], 2);
    // The stack is emptied before the tree is deleted, so no record is left behind for a lattice
    // that is gone.
    undoClearAll();
    (void)nodeDeleteTree(p);
}

// Unlike the point-edit moves above, a move of the whole lattice can be redone. One axis
// coordinate is followed through all three states: x0 + 2, x0 and x0 + 2 again, within rounding.
TEST_F(UndoFixture, AWholeLatticeMoveIsMovedBack) {
    Polyhedron* p = testCube();
    Lattice* lat = nullptr;
    ASSERT_EQ(deformAddLattice(p, &lat, 1, 1, 1), 0);
    const float x0 = lat->head.axes[0];
    TransformRecord step;
    xformInit(&step);
    const float t[3] = {2, 0, 0};
    xformTranslate(&step, t, nullptr);
    (void)nodeApplyXformTree(lat, &step, 1);
    ASSERT_FLOAT_EQ(lat->head.axes[0], x0 + 2);
    ASSERT_EQ(deformPushLatticeXformUndo(lat, &step, nullptr), 0);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_NEAR(lat->head.axes[0], x0, 1e-5);
    ASSERT_EQ(redoStep(1), 1);
    EXPECT_NEAR(lat->head.axes[0], x0 + 2, 1e-5);
    undoClearAll();
    (void)nodeDeleteTree(p);
}
}  // namespace
