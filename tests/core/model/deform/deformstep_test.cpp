// Lattice point steps of a deformation record, in world space through the
// lattice's transform.
#include "core/model/deform/deformstep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/base/matrix.h"
#include "core/base/xform.h"
#include "core/model/deform.h"

namespace {
// A lattice whose transform is a quarter turn about Z.
struct LatticeFixture {
    Lattice lat = {};
    DeformRecord rec = {};
    float points[9] = {0, 0, 0, 2, 0, 0, 5, 5, 5};
    uint32_t sel[2] = {0, 1};
    uint32_t second[1] = {2};
    LatticeFixture(bool turned) {
        lat.head.xform = kMxIdentity;
        lat.inverse = kMxIdentity;
        if (turned) {
            const float z[3] = {0, 0, 1};
            mxMakeRotMx3f(nullptr, z, float(std::numbers::pi / 2), &lat.head.xform, &lat.inverse);
        }
        lat.points = points;
        lat.pointCount = 3;
        rec.head.parent = &lat;
        rec.sel = sel;
        rec.selCount = 2;
    }
};

TEST(DeformStepTest, MovesInWorldSpace) {
    LatticeFixture f(true);
    TransformRecord r;
    xformInit(&r);
    float t[3] = {1, 0, 0};
    xformTranslate(&r, t, nullptr);
    ASSERT_EQ(deformRecApplyXform(&f.rec, &r), 0);
    // Point 0 in world moved by (1, 0, 0).
    float w[3];
    mxTransformPoint3f(f.points, w, &f.lat.head.xform);
    EXPECT_NEAR(w[0], 1, 1e-6);
    EXPECT_NEAR(w[1], 0, 1e-6);
    EXPECT_EQ(f.points[6], 5);  // not selected

    LatticeFixture g(false);
    g.rec.secondSel = g.second;
    g.rec.secondCount = 1;
    ASSERT_EQ(deformRecApplyXform(&g.rec, &r), 0);
    EXPECT_FLOAT_EQ(g.points[0], 1);
    EXPECT_FLOAT_EQ(g.points[3], 3);
    EXPECT_FLOAT_EQ(g.points[6], 4);  // the second set moves the other way

    LatticeFixture h(false);
    ASSERT_EQ(deformRecUpdateCenter(&h.rec), 0);
    EXPECT_FLOAT_EQ(h.rec.head.axes[0], 1);
    h.rec.head.parent = nullptr;
    EXPECT_EQ(deformRecApplyXform(&h.rec, &r), 0);
}
}  // namespace
