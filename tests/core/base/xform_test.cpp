// Transform records: composition, inverses, reference axes, and a node's
// extent in its own axes.
#include "core/base/xform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/base/matrix.h"
#include "core/base/nodegeom.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "tests/core/base/testnodes.h"

namespace {
const float kZ[3] = {0, 0, 1};

void apply(const Mx34& m, const float* p, float* q) {
    mxTransformPoint3f(p, q, &m);
}

TEST(XformTest, TranslationsAccumulateWithTheirInverse) {
    TransformRecord r;
    xformInit(&r);
    float a[3] = {1, 0, 0}, b[3] = {0, 2, 0};
    xformTranslate(&r, a, nullptr);
    xformTranslate(&r, b, nullptr);
    EXPECT_EQ(r.kind, kXformTranslate);
    // Both steps add up in s, while sInv is kept in step with them as the opposite move, so no
    // matrix inversion is needed.
    EXPECT_EQ(r.s.m[3], 1);
    EXPECT_EQ(r.s.m[7], 2);
    EXPECT_EQ(r.sInv.m[3], -1);
    EXPECT_EQ(r.sInv.m[7], -2);
    // Along the axes of a frame: components go along its directions.
    TransformRecord f;
    xformInit(&f);
    // The frame's first direction is world +y and its second is world -x. Moving 2 along the first
    // therefore gives (0, 2, 0) in world terms.
    const float axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    float v[3] = {2, 0, -0.0f};
    xformTranslate(&f, v, axes);
    EXPECT_EQ(f.s.m[3], 0);
    EXPECT_EQ(f.s.m[7], 2);
}

TEST(XformTest, RotationAfterTranslation) {
    TransformRecord r;
    xformInit(&r);
    float t[3] = {1, 0, 0};
    xformTranslate(&r, t, nullptr);
    xformRotate(&r, nullptr, kZ, float(std::numbers::pi / 2));
    // Each step adds its bit to kind, so the record remembers every sort of change it holds.
    EXPECT_EQ(r.kind, kXformTranslate | kXformRotate);
    float o[3] = {0, 0, 0}, q[3], back[3];
    apply(r.s, o, q);
    // (1, 0, 0) turned clockwise about +Z by a quarter.
    EXPECT_NEAR(q[0], 0, 1e-6);
    EXPECT_NEAR(q[1], -1, 1e-6);
    // The inverse has to undo the steps in reverse order, turning back before moving back, to
    // reach the origin again.
    apply(r.sInv, q, back);
    EXPECT_NEAR(back[0], 0, 1e-6);
    EXPECT_NEAR(back[1], 0, 1e-6);
}

TEST(XformTest, InverseOfARotationRotatesBack) {
    TransformRecord r, inv;
    xformInit(&r);
    xformRotate(&r, nullptr, kZ, 0.3f);
    // The inverse record's s must be the rotation by the opposite angle, not merely a matrix that
    // happens to cancel r.
    ASSERT_EQ(xformInverse(&r, &inv), 0);
    Mx34 want;
    mxMakeRotMx3f(nullptr, kZ, -0.3f, &want, nullptr);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(inv.s.m[i], want.m[i], 1e-6);
    Mx34 both;
    mxCompose3f(&r.s, &inv.s, &both);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(both.m[i], kMxIdentity.m[i], 1e-6);
}

TEST(XformTest, GeneralMatrixInverseIsComputedWhenNeeded) {
    TransformRecord r, inv;
    xformInit(&r);
    Mx34 m = {{2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 4, 0}};
    xformSetMatrix(&r, &m);
    // After a matrix is set directly, this bit marks that sInv has not been worked out yet.
    EXPECT_TRUE(r.kind & kXformGeneral);
    ASSERT_EQ(xformInverse(&r, &inv), 0);
    // Asking for the inverse also fills sInv in r itself and clears the bit, so the call changes
    // its source record.
    EXPECT_FALSE(r.kind & kXformGeneral);
    // The matrix maps x to 2x + 1, so the inverse maps it to 0.5x - 0.5. Along z the factor 4
    // becomes 0.25.
    EXPECT_FLOAT_EQ(r.sInv.m[0], 0.5f);
    EXPECT_FLOAT_EQ(r.sInv.m[3], -0.5f);
    EXPECT_FLOAT_EQ(r.sInv.m[10], 0.25f);
    EXPECT_FLOAT_EQ(inv.s.m[0], 0.5f);
}

TEST(XformTest, ReferenceAxesCarryTheStep) {
    TestNode* ref = testNodeNew(4);
    ref->head.axes[0] = 5;  // the reference axes sit at (5, 0, 0)
    TransformRecord r;
    // Starting from a node copies its axes into the record and sets the reference-axes bit before
    // any step is applied.
    xformInitFromNode(&r, ref);
    EXPECT_EQ(r.kind, kXformRefAxes);
    float t[3] = {1, 2, 3};
    xformTranslate(&r, t, nullptr);
    EXPECT_EQ(r.sref.m[3], 1);
    // The step is kept in sref and also carries the reference axes along: x goes from 5 to 6.
    EXPECT_EQ(r.refAxes[0], 6);
    Mx34 out;
    const float dirs[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float at[3] = {0, 0, 0};
    // With unit axes at the origin the change of frame does nothing, so the step comes out
    // unchanged.
    xformConjugateByAxes(&r, at, dirs, &out);
    EXPECT_EQ(out.m[7], 2);
    nodeDeleteTree(ref);
}

TEST(XformTest, ExtentInOwnAxes) {
    NodeClassRecord* c = testNodeClass(4);
    // Stands in for an object that spans (0, 0, 0) to (2, 1, 1). It only widens the box it is
    // given, so the caller must pass one that is already initialised; a null matrix means
    // untransformed points.
    c->getBBox = [](void*, const Mx34* m, BBox6* box) -> int32_t {
        float pts[6] = {0, 0, 0, 2, 1, 1};
        for (int k = 0; k < 2; ++k) {
            float q[3];
            if (m) {
                mxTransformPoint3f(pts + 3 * k, q, m);
            } else {
                for (int i = 0; i < 3; ++i) q[i] = pts[3 * k + i];
            }
            for (int i = 0; i < 3; ++i) {
                box->min[i] = std::min(box->min[i], q[i]);
                box->max[i] = std::max(box->max[i], q[i]);
            }
        }
        return 0;
    };
    TestNode* n = testNodeNew(4);
    n->head.axes[0] = 1;
    BBox6 box;
    float corners[24];
    ASSERT_EQ(nodeGetExtent(n, nullptr, corners, &box), 0);
    // The axes sit at x = 1, so the object's 0..2 reads as -1..1 in its own frame, while the
    // corners are still given in world coordinates.
    EXPECT_EQ(box.min[0], -1);  // relative to the axes position
    EXPECT_EQ(box.max[0], 1);
    EXPECT_EQ(corners[3 * 6], 2);  // world corner
    // Axes turned a quarter about Z: the box is measured along them.
    const float zAxis[3] = {0, 0, 1};
    Mx34 r;
    mxMakeRotMx3f(nullptr, zAxis, float(std::numbers::pi / 2), &r, nullptr);
    // Position first, then the three directions. The turn is done in place on the directions only,
    // leaving the position at the origin.
    float axes[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    mxRotateAxes3f(&r, axes + 3, axes + 3);
    ASSERT_EQ(nodeGetExtent(n, axes, corners, &box), 0);
    // After the quarter turn the node's first axis lies along world y, where the object is 1 wide,
    // and its second along world x, where it is 2 wide.
    EXPECT_NEAR(box.max[0] - box.min[0], 1, 1e-5);
    EXPECT_NEAR(box.max[1] - box.min[1], 2, 1e-5);
    // This hook reports success without touching the box. The extent must then be 0..0 and not the
    // starting bounds of an empty box.
    c->getBBox = [](void*, const Mx34*, BBox6*) -> int32_t { return 0; };
    ASSERT_EQ(nodeGetExtent(n, nullptr, nullptr, &box), 0);
    EXPECT_EQ(box.min[0], 0);  // still empty: 0..0
    EXPECT_EQ(box.max[2], 0);
    nodeDeleteTree(n);
}
}  // namespace
