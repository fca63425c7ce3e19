// Vectors, matrices and boxes through the interface: the argument orders,
// the interface's turned-round angles, and the box widening.
#include <gtest/gtest.h>

#include <cmath>

#include "vlxapi.h"

namespace {

TEST(ApiMath, AnglesMeasuredAndUsedByTheInterfaceAgree) {
    float a[3] = {2, 0, 0}, b[3] = {0, 3, 0}, axis[3];
    const float angle = vlxAngleBtwVecs3f(a, b, axis);
    EXPECT_NEAR(angle, -1.5708f, 1e-4);
    EXPECT_FLOAT_EQ(a[0], 1);  // both left normalised
    EXPECT_FLOAT_EQ(b[1], 1);
    float m[12], inv[12], out[3];
    vlxNormalize3f(axis);
    vlxMakePureRotMx3f(axis, angle, m, inv);
    vlxRotateVecs3f(1, out, a, m);  // a turned by the angle is b
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], b[i], 1e-6) << i;
    vlxRotateVecs3f(1, out, b, inv);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], a[i], 1e-6) << i;
    // About a centre: the centre stays.
    const float c[3] = {1, 2, 3};
    vlxMakeRotMx3f(c, axis, 0.7f, m, nullptr);
    EXPECT_EQ(vlxTransformVecs3f(1, out, c, m), 0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c[i], 1e-5) << i;
}

TEST(ApiMath, VectorsAndDistances) {
    float z[3] = {0, 0, 0}, out[3] = {7, 7, 7};
    EXPECT_EQ(vlxGetNormalized3f(out, z), 0);
    EXPECT_EQ(out[0], 7);
    const float v[3] = {3, 4, 0};
    EXPECT_FLOAT_EQ(vlxGetNormalized3f(out, v), 5);
    EXPECT_FLOAT_EQ(out[1], 0.8f);
    float w[3] = {1, 2, 3};
    EXPECT_EQ(vlxAddScalar3f(w, 1), w);
    EXPECT_EQ(w[2], 4);
    vlxSubVec3f(w, v);
    EXPECT_EQ(w[0], -1);
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    vlxXProdVec3f(out, x, y);
    EXPECT_EQ(out[2], 1);
    const float p[3] = {0, 0, -2}, n[3] = {0, 0, 1}, o[3] = {0, 0, 0};
    EXPECT_FLOAT_EQ(vlxDistanceToPlane3f(p, n, o), -2);  // behind the plane
    const float q[3] = {3, 4, 9};
    EXPECT_FLOAT_EQ(vlxDistanceToLine3f(q, o, n), 5);
    EXPECT_FLOAT_EQ(vlxDistanceToPoint3f(v, o), 5);
}

TEST(ApiMath, MatricesAndBoxes) {
    // A turn with scale inverts exactly.
    float axis[3] = {0, 0, 1}, m[12], inv[12], prod[12];
    vlxMakePureRotMx3f(axis, 0.5f, m, nullptr);
    for (int c = 0; c < 3; ++c) m[c] *= 2, m[4 + c] *= 3, m[8 + c] *= 4;
    EXPECT_EQ(vlxInvertMx3f(inv, m), 1);
    vlxXProdMx3f(prod, m, inv);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(prod[4 * r + c], r == c ? 1 : 0, 1e-5);
    float t[3] = {1, 2, 3}, got[3];
    vlxSetMxTranslation3f(m, t);
    vlxAddMxTranslation3f(m, t);
    vlxGetMxTranslation3f(got, m);
    EXPECT_EQ(got[2], 6);
    float rot[12], f[6];
    EXPECT_EQ(vlxUnMatrix3f(m, rot, f), 0);
    EXPECT_NEAR(f[0] * f[1] * f[2], 24, 1e-3);
    // Boxes that touch at a face overlap after the widening.
    const float a[6] = {0, 0, 0, 1, 1, 1}, b[6] = {1, 0, 0, 2, 1, 1}, far[6] = {3, 3, 3, 4, 4, 4};
    float box[6];
    EXPECT_EQ(vlxBBoxIntersection(box, a, b), 1);
    EXPECT_NEAR(box[0], 1, 1e-3);
    EXPECT_EQ(a[3], 1);  // the inputs stay
    EXPECT_EQ(vlxBBoxIntersection(nullptr, a, far), 0);
    EXPECT_EQ(vlxBBoxIntersection(box, nullptr, b), 0);
    vlxBBoxInit(box);
    EXPECT_GT(box[0], 1e18f);
    EXPECT_LT(box[3], -1e18f);
}

}  // namespace
