// Control-point selection records on a lattice of 2 x 2 x 2 floors with
// three subdivisions (a 7 x 7 x 7 grid) around a cube: snapping to floor
// corners, the moved sets, draw lists, drag frames and the extra sets of
// sharpness handles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/deform.h"
#include "core/model/deform/lattice.h"
#include "core/model/selection.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"

namespace {
class DeformSelTest : public ::testing::Test {
  protected:
    Polyhedron* p = nullptr;
    Lattice* lat = nullptr;
    void SetUp() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        p = primCreateCube(1, 2, 2, 2);
        ASSERT_EQ(deformAddLattice(p, &lat, 2, 2, 2), 0);
        for (int16_t& d : lat->subdiv) d = 3;
        ASSERT_EQ(deformLatticeBuildGrid(lat), 0);
        ASSERT_EQ(lat->pointCount, 343u);
        // A lattice frame that is not the world's: x = Y, y = Z, z = X.
        const float frame[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
        std::copy(frame, frame + 9, lat->head.axes + 3);
    }
    void TearDown() override { (void)nodeDeleteTree(p); }
    DeformRecord* record() { return static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord)); }
    static uint32_t at(int i, int j, int k) { return uint32_t(k * 49 + j * 7 + i); }
    std::vector<float> axis(int a) {
        const float* v = record()->head.axes + 3 + 3 * a;
        return {v[0], v[1], v[2]};
    }
    std::vector<float> latAxis(int a, float s = 1) {
        const float* v = lat->head.axes + 3 + 3 * a;
        return {s * v[0], s * v[1], s * v[2]};
    }
};

void expectNear(const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-5f) << i;
}

TEST_F(DeformSelTest, PointsSnapToTheNearestFloorCorner) {
    const struct {
        int16_t i;
        int32_t snapped;
    } kCases[] = {{0, 0}, {1, 0}, {2, 3}, {3, 3}, {4, 3}, {5, 6}, {6, 6}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.i);
        ASSERT_NE(deformRecSelectPoint(lat, c.i, 3, 3), nullptr);
        EXPECT_EQ(record()->gridIndex[0], c.snapped);
        EXPECT_EQ(record()->centrePoint, at(c.snapped, 3, 3));
        EXPECT_EQ(record()->sel[0], at(c.snapped, 3, 3));
        EXPECT_EQ(record()->lastClicked, -1);
    }
    // One record at a time.
    int records = 0;
    for (void* c = nodeFindChild(lat, kClassDeformRecord); c; c = nodeNextOfClass(c, kClassDeformRecord)) ++records;
    EXPECT_EQ(records, 1);
    // Outside the grid: nothing selected, no record.
    EXPECT_EQ(deformRecSelectPoint(lat, 9, 0, 0), nullptr);
    EXPECT_EQ(record(), nullptr);
}

// The middle corner: every neighbour is an inner point (27 move), the
// draw list shows the point and its six neighbours, then three axis lines.
TEST_F(DeformSelTest, AnInnerCornerMovesItsBlockAndDrawsItsAxes) {
    const int32_t* list = deformRecSelectPoint(lat, 3, 3, 3);
    ASSERT_NE(list, nullptr);
    DeformRecord* r = record();
    const int32_t c = int32_t(at(3, 3, 3));
    const std::vector<int32_t> want = {c,      -2, c - 1, -2, c + 1,  -2, c - 7,  -2, c + 7, -2, c - 49, -2,
                                       c + 49, -1, c - 1, c,  c + 1,  -2, c - 7,  c,  c + 7, -2, c - 49, c,
                                       c + 49, -1};
    EXPECT_EQ(std::vector<int32_t>(list, list + r->drawLength), want);
    EXPECT_EQ(r->secondPart, 14u);
    EXPECT_EQ(r->selCount, 27u);
    EXPECT_EQ(r->neighbourFlags, 0x1C0);
    for (int a = 0; a < 3; ++a) expectNear(axis(a), latAxis(a));
}

// The drag frame across the face, edge or corner a point sits on.
TEST_F(DeformSelTest, TheDragFrameFollowsWhereThePointSits) {
    // On an S face: z along the lattice's x, x along its y, y along its z.
    ASSERT_NE(deformRecSelectPoint(lat, 0, 3, 3), nullptr);
    EXPECT_EQ(record()->neighbourFlags, 0x180);
    expectNear(axis(2), latAxis(0));
    expectNear(axis(0), latAxis(1));
    expectNear(axis(1), latAxis(2));
    // A corner: z points out of the lattice along -x - y - z.
    ASSERT_NE(deformRecSelectPoint(lat, 0, 0, 0), nullptr);
    std::vector<float> z(3);
    for (int q = 0; q < 3; ++q) z[q] = -(latAxis(0)[q] + latAxis(1)[q] + latAxis(2)[q]) / std::sqrt(3.0f);
    expectNear(axis(2), z);
    const std::vector<float> x = axis(0), y = axis(1);
    EXPECT_NEAR(x[0] * z[0] + x[1] * z[1] + x[2] * z[2], 0, 1e-5f);
    EXPECT_NEAR(y[0] * x[0] + y[1] * x[1] + y[2] * x[2], 0, 1e-5f);
    // On the corner of a face the outer points are no inner neighbours:
    // columns 0 and 1, rows 0 and 1, layers 0 and 1 move.
    EXPECT_EQ(record()->selCount, 8u);
}

TEST_F(DeformSelTest, PlaneRecordsTakeTheirPlaneAndTheInnerPlanesBeside) {
    const struct {
        uint16_t pick;
        int16_t subdivU;
        uint8_t mode;
        uint32_t moved;
    } kCases[] = {
        {0x10, 3, 1, 3 * 49},  // the S plane at 3 and the planes at 2 and 4
        {0x20, 3, 2, 3 * 49},
        {0x40, 3, 4, 3 * 49},
        {0x40, 1, 4, 49},  // no subdivision: only its own plane
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(int(c.mode));
        lat->subdiv[2] = c.subdivU;
        ASSERT_EQ(deformLatticeBuildGrid(lat), 0);
        (void)svSet(kStateDeformPick, c.pick);
        const int16_t k = c.subdivU == 1 ? 1 : 3;
        ASSERT_NE(deformRecSelectPlane(lat, 3, 3, k), nullptr);
        EXPECT_EQ(record()->planeMode, c.mode);
        EXPECT_EQ(record()->selCount, c.moved);
    }
    // The U plane's frame is the lattice's; the S plane's z is its x.
    expectNear(axis(2), latAxis(2));
    lat->subdiv[2] = 3;
    ASSERT_EQ(deformLatticeBuildGrid(lat), 0);
    (void)svSet(kStateDeformPick, 0x10);
    ASSERT_NE(deformRecSelectPlane(lat, 3, 3, 3), nullptr);
    expectNear(axis(2), latAxis(0));
}

// A sharpness handle beside the centre drags the points around it across
// the other two axes; an axis-line handle also the mirrored ones.
TEST_F(DeformSelTest, HandlesAddTheirExtraSetsUntilTheDragEnds) {
    ASSERT_NE(deformRecSelectPoint(lat, 3, 3, 3), nullptr);
    DeformRecord* r = record();
    const uint32_t c = r->centrePoint;
    lat->pickedHandle = 64;  // the first axis line
    EXPECT_EQ(deformRecSelectHandle(lat, c + 1), 0);
    EXPECT_EQ(lat->pickedHandle, 64 | 0x1000);
    EXPECT_EQ(r->lastClicked, int32_t(c + 1));
    ASSERT_EQ(r->altCount, 9u);
    ASSERT_EQ(r->secondCount, 9u);
    for (uint32_t n = 0; n < 9; ++n) {
        EXPECT_EQ(r->altSel[n] % 7, 4u);     // column 4
        EXPECT_EQ(r->secondSel[n] % 7, 2u);  // column 2, mirrored across the centre
    }
    // A point handle: no mirror.
    lat->pickedHandle = 32;
    EXPECT_EQ(deformRecSelectHandle(lat, c + 7), 0);
    EXPECT_EQ(lat->pickedHandle, 32 | 0x2000);
    EXPECT_EQ(r->altCount, 9u);
    EXPECT_EQ(r->secondCount, 0u);
    deformRecEndDrag(lat);
    EXPECT_EQ(lat->pickedHandle, kLatticeNoHandle);
    EXPECT_EQ(r->lastClicked, -1);
    EXPECT_EQ(r->altSel, nullptr);
    EXPECT_EQ(r->altCount, 0u);
}
}  // namespace
