// Transform records handed to trees through the applyXform slots: moves,
// their inverses, and resetting a top-level object's axes.
#include "core/scene/xformtree.h"

#include <gtest/gtest.h>

#include <numbers>

#include "core/base/nodegeom.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "tests/core/base/testnodes.h"

namespace {
const float kZ[3] = {0, 0, 1};

TEST(XformTest, ZeroTranslationLeavesAFreshRecord) {
    TransformRecord r;
    xformInit(&r);
    float zero[3] = {0, 0, 0};
    xformTranslate(&r, zero, nullptr);
    // Kind 0 marks a record that holds no move, so the tree walk below returns 0, where a walk
    // that applies a move returns 1.
    EXPECT_EQ(r.kind, 0);
    TestNode* n = testNodeNew(4);
    EXPECT_EQ(nodeApplyXformInverseTree(n, &r, kWalkAll), 0);
    nodeDeleteTree(n);
}

TEST(XformTest, RotationTurnsAxesAndComposesTransform) {
    MovingTree t;
    t.child->head.axes[0] = 1;
    TransformRecord r;
    xformInit(&r);
    // A positive angle turns clockwise seen from the tip of Z, so the quarter turn takes the child
    // from (1, 0, 0) to (0, -1, 0).
    xformRotate(&r, nullptr, kZ, float(std::numbers::pi / 2));
    EXPECT_EQ(nodeApplyXformTree(t.root, &r, kWalkAll), 1);
    EXPECT_NEAR(t.child->head.axes[1], -1, 1e-6);  // the position turned
    EXPECT_NEAR(t.child->head.axes[3], 0, 1e-6);   // X now along -Y
    EXPECT_NEAR(t.child->head.axes[4], -1, 1e-6);
    // The matrix is stored by rows: m[4] is the y that an x of 1 turns into.
    EXPECT_NEAR(t.child->head.xform.m[4], -1, 1e-6);
    // And back.
    EXPECT_EQ(nodeApplyXformInverseTree(t.root, &r, kWalkAll), 1);
    EXPECT_NEAR(t.child->head.axes[0], 1, 1e-6);
    EXPECT_NEAR(t.child->head.xform.m[0], 1, 1e-6);
    EXPECT_NEAR(t.child->head.xform.m[4], 0, 1e-6);
}

TEST(XformTest, ResetAxesOnlyForTopLevelObjects) {
    MovingTree t;
    t.root->head.axes[0] = 2;
    EXPECT_EQ(nodeResetAxes(t.child, nullptr), 0);  // has a parent
    EXPECT_EQ(nodeResetAxes(t.root, nullptr), 1);
    // The reset shifts the whole tree by 0 - 2 = -2 in x: the child follows, and the root's m[3],
    // its x translation, records the shift.
    EXPECT_EQ(t.root->head.axes[0], 0);
    EXPECT_EQ(t.child->head.axes[0], -2);
    EXPECT_EQ(t.root->head.xform.m[3], -2);
}
}  // namespace
