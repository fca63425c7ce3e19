// The Deform Object tool on a cube: the lattice it fits and leaves, the
// floors a resize drag adds, the option and pick-mode handlers, and the
// drawing services it answers while a lattice is edited.
#include "core/model/deform/deformtool.h"

#include <gtest/gtest.h>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/atom.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/deform.h"
#include "core/model/deform/lattice.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "platform/win32/backend/headless.h"

namespace {
class DeformToolTest : public ::testing::Test {
  protected:
    Polyhedron* cube = nullptr;
    void SetUp() override {
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        (void)selSetCurrobj(cube, 3, 0);
        headlessClearMessageBoxes();
    }
    void TearDown() override {
        (void)mtoolSetActive(nullptr);
        (void)selSetCurrobj(nullptr, 3, 0);
        undoClearAll();
        (void)nodeDeleteTree(cube);
    }
    Lattice* lattice() { return static_cast<Lattice*>(nodeFindChild(cube, kClassLattice)); }
};

TEST_F(DeformToolTest, ActivatingFitsALatticeAndLeavingDropsAnUnusedOne) {
    EXPECT_EQ(deformSelectTool(0), 1);
    ASSERT_EQ(deformSelectTool(1), 1);
    EXPECT_EQ(mtoolGetActiveId(), 0x75);
    Lattice* lat = lattice();
    ASSERT_NE(lat, nullptr);
    EXPECT_EQ(deformGetActive(cube), lat);
    EXPECT_EQ(deformGetActive(nullptr), nullptr);
    EXPECT_EQ(svGet(kStateDeformTool), 0x1000);
    EXPECT_EQ(svGet(kStateDeformPick), 0x08);
    EXPECT_EQ(svGet(kStateObjectModes), 0x2000);  // Pull / Push
    EXPECT_TRUE(svGet(kStateDeformOptions) & 0x0800);
    EXPECT_EQ(deformIsActiveOn(cube), (cube->head.flags & kNodeSelected) ? 1 : 0);
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(lattice(), nullptr);  // floors 2, 2, 2 and no keys
    EXPECT_EQ(deformGetActive(cube), nullptr);
    EXPECT_EQ(svGet(kStateDeformTool) & 0x1000, 0);
}

// A lattice with other floors, or with keys, stays when the tool goes.
TEST_F(DeformToolTest, ALatticeWithKeysOrOtherFloorsStays) {
    for (int keyed = 0; keyed < 2; ++keyed) {
        SCOPED_TRACE(keyed);
        ASSERT_EQ(deformSelectTool(1), 1);
        Lattice* lat = lattice();
        ASSERT_NE(lat, nullptr);
        if (keyed) {
            AnimTrack* t = nullptr;
            ASSERT_EQ(animAddTrack(lat, kFtDeform, &t), 0);
            AnimSegment* s = animTrackGetSegment(t, lat, 0);
            ASSERT_NE(s, nullptr);
            ASSERT_NE(animSegAddFrame(s, 10, kFtDeform), nullptr);
            EXPECT_EQ(deformLatticeHasKeys(lat), 1);
        } else {
            lat->floors[0] = 3;
            ASSERT_EQ(deformLatticeBuildGrid(lat), 0);
        }
        (void)mtoolSetActive(nullptr);
        EXPECT_EQ(lattice(), lat);
        (void)nodeDeleteTree(lat);
    }
}

// In resize mode 200 pixels to the right with the right button add one
// floor along S; 100 add none, and the next 100 one.
TEST_F(DeformToolTest, ResizeDragsAddWholeFloors) {
    ASSERT_EQ(deformSelectTool(1), 1);
    Lattice* lat = lattice();
    ASSERT_NE(lat, nullptr);
    DeformToolData* d = deformToolData();
    ASSERT_NE(d, nullptr);
    const struct {
        uint16_t pick;
        uint32_t keys;
        int32_t dx, dy;
        int16_t floors[3];  // after the step
    } kCases[] = {
        {0x08, 2, 200, 0, {3, 2, 2}},  // right button: S and T
        {0x08, 2, 100, 0, {3, 2, 2}},  // half a floor kept
        {0x08, 2, 100, 0, {4, 2, 2}},
        {0x08, 2, 0, -200, {4, 3, 2}},  // up: T grows
        {0x08, 1, 100, -100, {4, 3, 3}},  // left button: U by dx - dy
        {0x10, 0, -400, 0, {2, 3, 3}},    // the S plane only
        {0x10, 0, -1000, 0, {1, 3, 3}},   // never below one
        {0x08, 3, 100, -100, {2, 4, 3}},  // both buttons: one amount for S and T
    };
    for (int a = 0; a < 3; ++a) {
        d->stepSizes[a] = 1;
        d->residuals[a] = 0;
    }
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy);
        (void)svSet(kStateDeformPick, c.pick);
        EXPECT_EQ(deformToolResizeStep(lat, c.dx, c.dy, c.keys), 0);
        EXPECT_EQ(lat->floors[0], c.floors[0]);
        EXPECT_EQ(lat->floors[1], c.floors[1]);
        EXPECT_EQ(lat->floors[2], c.floors[2]);
        EXPECT_EQ(lat->pointCount, uint32_t((lat->floors[0] * lat->subdiv[0] + 1) *
                                            (lat->floors[1] * lat->subdiv[1] + 1) *
                                            (lat->floors[2] * lat->subdiv[2] + 1)));
    }
}

TEST_F(DeformToolTest, OptionsAndPickModesAreExclusiveChoices) {
    ASSERT_EQ(deformSelectTool(1), 1);
    Lattice* lat = lattice();
    ASSERT_NE(deformRecSelectPoint(lat, 3, 3, 3), nullptr);
    deformOptionCommand(kStateDeformOptions, 0x1000, 0);
    EXPECT_EQ(svGet(kStateDeformOptions) & 0x1800, 0x1000);
    EXPECT_EQ(lat->pickedHandle, 2);  // the centre handle
    deformOptionCommand(kStateDeformOptions, 0x0800, 0);
    EXPECT_EQ(svGet(kStateDeformOptions) & 0x1800, 0x0800);
    EXPECT_EQ(lat->pickedHandle, kLatticeNoHandle);
    deformOptionCommand(kStateDeformOptions, 0x0200, 0);
    EXPECT_TRUE(svGet(kStateDeformOptions) & 0x0200);
    deformOptionCommand(kStateDeformOptions, 0x0200, 0);
    EXPECT_FALSE(svGet(kStateDeformOptions) & 0x0200);
    deformOptionCommand(kStateDeformOptions, 0x4000, 0);
    deformOptionCommand(kStateDeformOptions, 0x0008, 0);
    EXPECT_EQ(svGet(kStateDeformOptions) & 0x4008, 0x0008);
    deformOptionCommand(kStateDeformOptions, 0x0008, 0);
    EXPECT_EQ(svGet(kStateDeformOptions) & 0x4008, 0);
    deformOptionCommand(kStateDeformDraw, 0x02, 0);
    deformOptionCommand(kStateDeformDraw, 0x20, 0);
    EXPECT_EQ(svGet(kStateDeformDraw), 0x22);
    // A new pick mode drops the record.
    deformOptionCommand(kStateDeformPick, 0x20, 0);
    EXPECT_EQ(svGet(kStateDeformPick), 0x20);
    EXPECT_EQ(nodeFindChild(lat, kClassDeformRecord), nullptr);
}

// The affected-edge list the polyhedron draws comes from its link to the
// edited lattice.
TEST_F(DeformToolTest, DrawEdgesComeFromTheEditedLattice) {
    EXPECT_EQ(deformGetDrawEdges(cube), nullptr);
    ASSERT_EQ(deformSelectTool(1), 1);
    Lattice* lat = lattice();
    DeformLink* l = deformFindLink(cube, lat);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(deformBuildDrawEdges(cube, lat), 0);
    EXPECT_EQ(deformGetDrawEdges(cube), l->drawEdges);
}
}  // namespace
