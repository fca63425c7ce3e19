// Quaternion operations against Eigen's quaternions on a table that holds
// identity, antipodal, opposite and near-parallel inputs.
#include "core/anim/quat.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>

namespace {
// The scalar part comes first in q, which matches the (w, x, y, z) order of Eigen's constructor;
// Eigen's own storage puts w last, so the floats can't simply be mapped.
Eigen::Quaterniond eig(const float* q) {
    return Eigen::Quaterniond(q[0], q[1], q[2], q[3]);
}
void fromAxis(double angle, double x, double y, double z, float* q) {
    Eigen::Quaterniond e(Eigen::AngleAxisd(angle, Eigen::Vector3d(x, y, z).normalized()));
    q[0] = float(e.w()), q[1] = float(e.x()), q[2] = float(e.y()), q[3] = float(e.z());
}
// Equal as rotations (q and -q name the same one).
void expectSameRotation(const float* a, const Eigen::Quaterniond& b, double tol) {
    // The dot product is the cosine of half the angle between the two rotations, so a tolerance of
    // 1e-6 still admits about 0.003 rad. Both sides are normalized first, so an error in length
    // doesn't show here.
    double d = std::fabs(eig(a).normalized().dot(b.normalized()));
    EXPECT_NEAR(d, 1.0, tol);
}

struct Case {
    const char* what;
    double angle1, x1, y1, z1;
    double angle2, x2, y2, z2;
};
const Case kCases[] = {
    {"identity and identity", 0, 1, 0, 0, 0, 1, 0, 0},
    {"identity and a quarter turn", 0, 1, 0, 0, M_PI / 2, 0, 0, 1},
    {"two axes", 0.7, 1, 2, 3, -1.9, -2, 0.5, 1},
    {"near parallel", 1.0, 0, 0, 1, 1.0 + 1e-5, 0, 0, 1},
    {"opposite turns", 2.5, 0, 1, 0, -2.5, 0, 1, 0},
    {"half turns", M_PI, 1, 0, 0, M_PI, 0, 1, 0},
    {"past half a turn", 3.0, 1, 1, 0, -3.0, 1, 1, 0},
};

TEST(QuatTest, MultiplyAndConjugateAgreeWithEigen) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        float a[4], b[4], out[4], conj[4];
        fromAxis(c.angle1, c.x1, c.y1, c.z1, a);
        fromAxis(c.angle2, c.x2, c.y2, c.z2, b);
        quatMultiply(a, b, out);
        expectSameRotation(out, eig(a) * eig(b), 1e-6);
        quatConjMultiply(a, b, conj);
        expectSameRotation(conj, eig(a).conjugate() * eig(b), 1e-6);
        // The comparison is exact, so the product must be worked out in full before the first
        // component of the output is written.
        float alias[4] = {b[0], b[1], b[2], b[3]};
        quatMultiply(a, alias, alias);  // the output may be an input
        for (int i = 0; i < 4; ++i) EXPECT_EQ(alias[i], out[i]);
    }
}

TEST(QuatTest, MatrixConversionsAgreeWithEigen) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        float q[4], r[9], back[4];
        fromAxis(c.angle2, c.x2, c.y2, c.z2, q);
        quatToMatrix(q, r);
        Eigen::Matrix3d m = eig(q).normalized().toRotationMatrix();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[3 * i + j], m(i, j), 1e-6);
        quatFromMatrix(r, back);
        expectSameRotation(back, eig(q), 1e-5);
    }
    // A half turn has trace -1 and therefore w = 0, where a conversion that divides by w breaks
    // down. Comparing components exactly also pins the sign, which expectSameRotation ignores.
    const struct {
        float diag[3];
        float q[4];
    } kHalfTurns[] = {
        {{1, 1, 1}, {1, 0, 0, 0}}, {{1, -1, -1}, {0, 1, 0, 0}}, {{-1, -1, 1}, {0, 0, 0, 1}}};
    for (const auto& h : kHalfTurns) {
        float r[9] = {h.diag[0], 0, 0, 0, h.diag[1], 0, 0, 0, h.diag[2]}, q[4];
        quatFromMatrix(r, q);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(q[i], h.q[i]);
    }
}

TEST(QuatTest, ScaleTowardsIsEigensShortSlerp) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        float a[4], b[4];
        fromAxis(c.angle1, c.x1, c.y1, c.z1, a);
        fromAxis(c.angle2, c.x2, c.y2, c.z2, b);
        // Eigen negates one end when the dot product is negative. For the turns of 2.5 and -2.5
        // about y it is cos 2.5 = -0.80, so the halfway result is a half turn about y, not the
        // identity.
        for (double f : {0.0, 0.25, 0.5, 1.0}) {
            float out[4];
            quatScaleTowards(float(f), a, b, out);
            expectSameRotation(out, eig(a).slerp(f, eig(b)), 2e-5);
            for (float v : out) EXPECT_FALSE(std::isnan(v));
        }
    }
    // Between the identity and a quarter turn about z: an eighth turn.
    float id[4] = {1, 0, 0, 0}, quarter[4], half[4], eighth[4];
    fromAxis(M_PI / 2, 0, 0, 1, quarter);
    fromAxis(M_PI / 4, 0, 0, 1, eighth);
    quatScaleTowards(0.5f, id, quarter, half);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(half[i], eighth[i], 1e-6);
    quatScaleTowards(0.5f, quarter, quarter, half);  // a = b: a unchanged
    for (int i = 0; i < 4; ++i) EXPECT_EQ(half[i], quarter[i]);
}

TEST(QuatTest, AxisAngleAndDegenerateInputs) {
    float h = 0, axis[3] = {9, 9, 9};
    const float id[4] = {1, 0, 0, 0}, minus[4] = {-1, 0, 0, 0};
    EXPECT_EQ(quatToAxisAngle(id, &h, axis), 0);
    EXPECT_EQ(quatToAxisAngle(minus, &h, axis), 0);
    EXPECT_EQ(axis[0], 9);  // untouched
    // The returned h is half the angle. Here q turns by 240 degrees about y; h = -1.0472 means
    // -120 degrees, the same rotation, described by -q.
    const float w = -0.5f, s = std::sqrt(0.75f);
    const float q[4] = {w, 0, s, 0};
    ASSERT_EQ(quatToAxisAngle(q, &h, axis), 1);
    EXPECT_NEAR(h, -1.0472, 1e-4);
    EXPECT_NEAR(axis[1], 1, 1e-6);
    float zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(quatNormalize(zero), 0);
    for (float v : zero) EXPECT_EQ(v, 0);
    // A quaternion without a vector part turns about nothing.
    const float flat[4] = {0.5f, 0, 0, 0};
    // The length is 0.5, so a check for w = 1 or -1 would miss this input; the zero vector part
    // has to decide.
    EXPECT_EQ(quatToAxisAngle(flat, &h, axis), 0);
    float out[4];
    quatScaleTowards(0.5f, zero, zero, out);
    for (float v : out) EXPECT_FALSE(std::isnan(v));
    float fa[4];
    // The axis has length 2 and must be normalized on the way in, otherwise z would come out as 2.
    // The angle passed here is the full one: sin(pi / 2) = 1.
    const float zaxis[3] = {0, 0, 2};
    EXPECT_EQ(quatFromAxisAngle(float(M_PI), zaxis, fa), 1);
    EXPECT_NEAR(fa[3], 1, 1e-6);
}
}  // namespace
