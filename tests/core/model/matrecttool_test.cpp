// The material rectangle tool: creating up to the limit with the commands
// greyed as the count says, deleting, the no-texture-space message, and the
// scale drag's lower bound.
#include "core/model/matrecttool.h"

#include <gtest/gtest.h>

#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/matrect.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "platform/win32/backend/headless.h"

namespace {
// The state variable whose greyed commands are read back as bits: bit 1 is greyed when no more
// rectangles can be made, bit 2 when there is no current one, and bits 4 and 8 while a single one
// exists.
constexpr int16_t kCommands = 429;

class MatRectToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // State variables outlive a test, so they are reset first; greyed bits left by an earlier
        // test would otherwise show up in the checks.
        svResetAll();
        (void)svSet(453, 3);
        cube_ = primCreateCube(1, 1, 1, 1);
        ASSERT_NE(cube_, nullptr);
        selSetCurrobj(cube_, 3, 0);
        headlessClearMessageBoxes();
    }
    // The tool and the selection let go of the cube before it is deleted, so neither is left
    // holding a freed node.
    void TearDown() override {
        (void)mtoolSetActive(nullptr);
        selSetCurrobj(nullptr, 3, 0);
        undoClearAll();
        nodeDeleteTree(cube_);
    }
    // Counts the rectangle nodes in the cube's own tree, so the result does not lean on what the
    // tool or the greyed commands say.
    int32_t rects() {
        int32_t n = 0;
        for (void* r = nodeFindChild(cube_, kClassMaterialRect); r;
             r = nodeNextOfClass(r, kClassMaterialRect))
            ++n;
        return n;
    }
    Polyhedron* cube_ = nullptr;
};
}  // namespace

TEST_F(MatRectToolTest, CreateUpToEightThenDeleteBackToTheObject) {
    mrecCommand(1);  // not active yet: the tool is selected instead
    ASSERT_EQ(mtoolGetActiveId(), 128);
    EXPECT_EQ(rects(), 0);
    EXPECT_TRUE(svIsDisabled(kCommands, 2));  // no current rectangle
    // At i = 1 only the 4 | 8 commands are greyed, from 2 to 7 neither group is, and at 8 only
    // creating is.
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        mrecCommand(1);
        EXPECT_EQ(rects(), i);
        EXPECT_EQ(nodeGetClassId(selGetCurrobj()), kClassMaterialRect);
        EXPECT_NE(nodeFindChild(selGetCurrobj(), kClassMatRectLink), nullptr);
        EXPECT_EQ(bool(svIsDisabled(kCommands, 1)), i == 8);
        EXPECT_EQ(bool(svIsDisabled(kCommands, 4 | 8)), i == 1);
    }
    float b[4] = {};
    mrecGetRect(selGetCurrobj(), &b[0], &b[1], &b[2], &b[3]);
    EXPECT_FLOAT_EQ(b[0], 0.33f);
    EXPECT_FLOAT_EQ(b[3], 0.66f);
    mrecCommand(1);  // the ninth is not made
    EXPECT_EQ(rects(), 8);
    for (int i = 7; i >= 0; --i) {
        mrecCommand(2);
        EXPECT_EQ(rects(), i);
    }
    // The only rectangle gone: the object is current again.
    EXPECT_EQ(selGetCurrobj(), cube_);
    EXPECT_EQ(mtoolGetActiveId(), 128);
}

TEST_F(MatRectToolTest, AnObjectWithoutTextureSpaceIsTold) {
    memFreeAndClear(&cube_->uvs);
    cube_->uvCount = 0;
    ASSERT_EQ(mrecSelectTool(1), 1);
    mrecCommand(1);
    EXPECT_EQ(rects(), 0);
    ASSERT_GE(headlessMessageBoxCount(), 1u);
    // The newest box is read, because the check above allows more than one.
    const HeadlessMessageBox* box = headlessMessageBoxAt(headlessMessageBoxCount() - 1);
    EXPECT_EQ(box->text, "This object does not have a UV space.");
    EXPECT_EQ(box->caption, "Error");
}

TEST_F(MatRectToolTest, ScaleStopsAtAThousandth) {
    ASSERT_EQ(mrecSelectTool(1), 1);
    mrecCommand(1);
    MatRectToolData* d = mrecToolData();
    ASSERT_NE(d, nullptr);
    (void)svSet(314, 0x1000);
    (void)mrecDragStep(d, -100000, 100000, 2);
    float b[4] = {};
    mrecGetRect(d->rect, &b[0], &b[1], &b[2], &b[3]);
    // The bounds come as low and high of one axis, then of the other. A drag this long would push
    // both sizes below zero; each stops at 0.001 and the low end stays at 0.33.
    EXPECT_FLOAT_EQ(b[1], b[0] + 0.001f);
    EXPECT_FLOAT_EQ(b[3], b[2] + 0.001f);
    EXPECT_FLOAT_EQ(b[0], 0.33f);
    // Moving shifts both ends; without the drag button nothing moves.
    (void)svSet(314, 0x800);
    (void)mrecDragStep(d, 200, 0, 2);
    mrecGetRect(d->rect, &b[0], &b[1], &b[2], &b[3]);
    // 200 units of drag add 0.1, so a unit is worth 0.0005 here.
    EXPECT_NEAR(b[0], 0.43f, 1e-6f);
    (void)mrecDragStep(d, 200, 0, 1);
    mrecGetRect(d->rect, &b[0], &b[1], &b[2], &b[3]);
    // The same 200 units would have given 0.53 had the step been taken.
    EXPECT_NEAR(b[0], 0.43f, 1e-6f);
}
