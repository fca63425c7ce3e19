// Vector and matrix results against Eigen, and the edge cases of the
// angle, decomposition, box and cosine functions.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <numbers>
#include <random>

#include "core/base/bbox.h"
#include "core/base/costable.h"
#include "core/base/matrix.h"
#include "core/base/vector.h"

namespace {
using Affine = Eigen::Transform<double, 3, Eigen::Affine>;

// Mx34 stores three rows of four floats, with the translation in the last column. Starting from
// identity supplies the fourth row that Mx34 leaves implicit.
Affine toEigen(const Mx34& m) {
    Affine a = Affine::Identity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) a.matrix()(r, c) = m.m[4 * r + c];
    return a;
}

// Draws matrices until one is clearly invertible. A determinant near 0 would magnify float
// rounding in the inverse beyond the tolerances used here, so anything up to 0.2 in size is drawn
// again unless the caller allows it.
Mx34 randomMx(std::mt19937& rng, bool invertible = true) {
    std::uniform_real_distribution<float> d(-3, 3);
    for (;;) {
        Mx34 m;
        for (float& v : m.m) v = d(rng);
        if (!invertible || std::fabs(toEigen(m).linear().determinant()) > 0.2) return m;
    }
}

void expectNear(const Mx34& got, const Affine& want, double tol) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got.m[4 * r + c], want.matrix()(r, c), tol) << r << "," << c;
}

constexpr double kTol = 2e-5;

TEST(VecMathTest, ComposeTransformAndInvertAgreeWithEigen) {
    // A fixed seed makes every run test the same matrices, so a failure can be repeated.
    std::mt19937 rng(11);
    for (int k = 0; k < 200; ++k) {
        Mx34 a = randomMx(rng), b = randomMx(rng);
        Mx34 ab;
        // The argument order is the order of application, so the equivalent Eigen product is
        // written the other way round, b * a.
        mxCompose3f(&a, &b, &ab);  // a then b
        expectNear(ab, toEigen(b) * toEigen(a), 1e-4);
        Mx34 c = a;
        // Pre-composing makes b act first and the old c second, which is the plain product a * b.
        mxPreComposeInPlace3f(&c, &b);
        expectNear(c, toEigen(a) * toEigen(b), 1e-4);
        Mx34 x;
        // mxXProdMx3f is the plain matrix product, so its operands read in the opposite order to
        // mxCompose3f.
        mxXProdMx3f(&a, &b, &x);
        expectNear(x, toEigen(a) * toEigen(b), 1e-4);
        Mx34 f = a;
        mxComposeInPlaceFloat3f(&f, &b);
        expectNear(f, toEigen(b) * toEigen(a), 1e-4);
        f = b;
        // Both arguments are the same matrix here. The function must not read entries of its
        // operand that it has already overwritten.
        mxComposeInPlaceFloat3f(&f, &f);  // b may be a
        expectNear(f, toEigen(b) * toEigen(b), 1e-4);

        Mx34 inv;
        ASSERT_EQ(mxInvertMx3f(&a, &inv), 0);
        Affine want = toEigen(a).inverse();
        // The tolerance grows with the entry: 0.0005 for an entry of 0, and 0.005 for one of 9,
        // since inverses may hold large numbers.
        for (int r = 0; r < 3; ++r)
            for (int cc = 0; cc < 4; ++cc)
                EXPECT_NEAR(inv.m[4 * r + cc], want.matrix()(r, cc),
                            1e-5 * (1 + std::fabs(want.matrix()(r, cc))) * 50);

        float p[3] = {1.5f, -2.0f, 0.25f}, q[3];
        mxTransformPoint3f(p, q, &a);
        Eigen::Vector3d e = toEigen(a) * Eigen::Vector3d(p[0], p[1], p[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], e[i], kTol * 10);
        // Same input as for the point, but a direction ignores the translation, so only the 3x3
        // part takes part.
        mxRotateVec3f(p, q, &a);
        Eigen::Vector3d l = toEigen(a).linear() * Eigen::Vector3d(p[0], p[1], p[2]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], l[i], kTol * 10);
    }
}

TEST(VecMathTest, VectorsAgreeWithEigen) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-10, 10);
    for (int k = 0; k < 200; ++k) {
        float a[3] = {d(rng), d(rng), d(rng)}, b[3] = {d(rng), d(rng), d(rng)};
        Eigen::Vector3d ea(a[0], a[1], a[2]), eb(b[0], b[1], b[2]);
        float x[3];
        mxXProdVec3f(a, b, x);
        Eigen::Vector3d ex = ea.cross(eb);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], ex[i], 1e-4);
        EXPECT_NEAR(mxDProdVec3f(a, b), ea.dot(eb), 1e-4);
        EXPECT_NEAR(mxMagnitude3f(a), ea.norm(), 1e-5);
        EXPECT_NEAR(mxDistanceToPoint3f(a, b), (ea - eb).norm(), 1e-4);
        float n[3];
        // The return value is the length before normalising, which saves callers a second square
        // root.
        EXPECT_NEAR(mxGetNormalized3f(a, n), ea.norm(), 1e-5);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], ea.normalized()[i], 1e-6);
    }
}

TEST(VecMathTest, RotationsAndScalesAgreeWithEigen) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-1, 1);
    for (int k = 0; k < 100; ++k) {
        Eigen::Vector3d ax(d(rng), d(rng), d(rng));
        ax.normalize();
        float axis[3] = {float(ax[0]), float(ax[1]), float(ax[2])};
        float centre[3] = {d(rng) * 5, d(rng) * 5, d(rng) * 5};
        float angle = d(rng) * 3;
        Mx34 r, ri;
        // One call fills the rotation and its inverse; both leave the centre where it is.
        mxMakeRotMx3f(centre, axis, angle, &r, &ri);
        Eigen::Vector3d c(centre[0], centre[1], centre[2]);
        Eigen::Vector3d axd(axis[0], axis[1], axis[2]);
        // Clockwise seen from the tip: the right-handed turn by -angle.
        Affine want = Eigen::Translation3d(c) * Eigen::AngleAxisd(-double(angle), axd) *
                      Eigen::Translation3d(-c);
        expectNear(r, want, 1e-5);
        expectNear(ri, want.inverse(), 1e-5);

        // f lies between 0.5 and 2.5 and is never 0, so the inverse scale exists.
        float f = 0.5f + (d(rng) + 1);
        Mx34 s, si;
        float axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        // The 2 picks the second of the three axes, which is y here. Scaling happens along that
        // axis only, about the centre.
        mxMakeScaleMx3f(centre, axes, 2, f, &s, &si);
        Affine ws = Eigen::Translation3d(c) * Eigen::Scaling(1.0, double(f), 1.0) *
                    Eigen::Translation3d(-c);
        expectNear(s, ws, 1e-5);
        expectNear(si, ws.inverse(), 1e-5);
    }
    const float z[3] = {0, 0, 1};
    Mx34 r;
    // A null centre means the origin, and a null last argument means that no inverse is wanted.
    // The quarter turn takes (1, 0, 0) to (0, -1, 0).
    mxMakeRotMx3f(nullptr, z, float(std::numbers::pi / 2), &r, nullptr);
    float p[3] = {1, 0, 0}, q[3];
    mxTransformPoint3f(p, q, &r);
    EXPECT_NEAR(q[0], 0, 1e-6);
    EXPECT_NEAR(q[1], -1, 1e-6);
}

TEST(VecMathTest, DirToZAndRotateAboutCentre) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> d(-1, 1);
    for (int k = 0; k < 100; ++k) {
        float dir[3] = {d(rng), d(rng), d(rng)};
        mxNormalize3f(dir);
        // The first round forces the direction straight down. It is opposite to +Z, so their cross
        // product is zero and gives no axis to turn about.
        if (k == 0) dir[0] = 0, dir[1] = 0, dir[2] = -1;
        float origin[3] = {d(rng), d(rng), d(rng)};
        Mx34 m;
        // The result tells what the matrix contains: 2 when it turns, 1 when it only translates, 0
        // when nothing is needed.
        ASSERT_EQ(mxMakeDirToZMx3f(origin, dir, &m), 2);
        float o[3], t[3];
        mxTransformPoint3f(origin, o, &m);
        mxRotateVec3f(dir, t, &m);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(o[i], 0, 1e-5);
        EXPECT_NEAR(t[2], 1, 1e-5);
        Affine a = toEigen(m);
        // A determinant of 1 together with orthonormal rows proves a pure rotation; a mirrored
        // frame would give -1.
        EXPECT_NEAR(a.linear().determinant(), 1, 1e-5);
        EXPECT_TRUE((a.linear() * a.linear().transpose()).isIdentity(1e-5));
    }
    float z[3] = {0, 0, 1}, o[3] = {1, 2, 3};
    Mx34 m;
    EXPECT_EQ(mxMakeDirToZMx3f(nullptr, z, &m), 0);
    EXPECT_EQ(mxMakeDirToZMx3f(o, z, &m), 1);
    EXPECT_EQ(m.m[7], -2);

    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float rot[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    Mx34 out, inv;
    EXPECT_EQ(mxMakeRotAboutCenter3f(nullptr, id, &out, &inv, 1), 0);
    // With the flag at 1 the centre is moved to the origin and left there, so out holds -o and inv
    // holds +o. With 0 the move is undone after the turn; for an identity turn the two moves
    // cancel and the result is 0.
    EXPECT_EQ(mxMakeRotAboutCenter3f(o, id, &out, &inv, 1), 1);
    EXPECT_EQ(out.m[3], -1);
    EXPECT_EQ(inv.m[11], 3);
    EXPECT_EQ(mxMakeRotAboutCenter3f(o, id, &out, &inv, 0), 0);
    for (int toOrigin = 0; toOrigin < 2; ++toOrigin) {
        EXPECT_EQ(mxMakeRotAboutCenter3f(o, rot, &out, &inv, toOrigin), 2);
        Mx34 back;
        // out followed by inv must return every point to its place, whichever way the flag is set.
        mxCompose3f(&out, &inv, &back);
        expectNear(back, Affine::Identity(), 1e-6);
    }
}

TEST(VecMathTest, EdgeCases) {
    float z[3] = {0, 0, 0};
    // A zero vector has no direction: the length 0 comes back and the vector stays as it is,
    // without a division by zero.
    EXPECT_EQ(mxNormalize3f(z), 0);
    EXPECT_EQ(z[0], 0);
    float v[3] = {3, 4, 0};
    EXPECT_EQ(mxNormalize3f(v), 5);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[1], 0.8f);

    // Translate by (1, 0, 0), then a counter-clockwise quarter turn about Z.
    Mx34 t = kMxIdentity;
    t.m[3] = 1;
    Mx34 r = {{0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}};
    Mx34 c;
    // The origin moves to (1, 0, 0) and is then turned to (0, 1, 0). In the other order it would
    // end at (1, 0, 0), so this pins down the composition order.
    mxCompose3f(&t, &r, &c);
    float origin[3] = {0, 0, 0}, q[3];
    mxTransformPoint3f(origin, q, &c);
    EXPECT_NEAR(q[0], 0, 1e-7);
    EXPECT_NEAR(q[1], 1, 1e-7);

    // The second row and column are zero, so no inverse exists. The call returns -1, yet the
    // output must hold finite numbers.
    Mx34 zeroCol = {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}};
    Mx34 inv;
    EXPECT_EQ(mxInvertMx3f(&zeroCol, &inv), -1);
    for (float x : inv.m) EXPECT_TRUE(std::isfinite(x));

    Mx34 two = {{2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3}};
    Mx34 rot;
    float s[6];
    // The first three values of s are the scales along the axes; the other three are 0 for this
    // matrix, which has scale and translation only.
    mxUnMatrix3f(&two, &rot, s);
    EXPECT_FLOAT_EQ(s[0], 2);
    EXPECT_FLOAT_EQ(s[1], 2);
    EXPECT_FLOAT_EQ(s[2], 2);
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[4], 0);
    EXPECT_EQ(s[5], 0);
    // The scale is taken out of the 3x3 part but not out of the translation, which stays (1, 2,
    // 3). The tolerance of 0 demands exact values.
    expectNear(rot, Eigen::Translation3d(1, 2, 3) * Affine::Identity(), 0);

    float a[3] = {1, 0, 0}, b[3] = {0, 2, 0}, axis[3];
    EXPECT_FLOAT_EQ(mxAngleBtwVecs3f(a, b, axis), float(std::numbers::pi / 2));
    // The axis is -Z although a x b points along +Z, in keeping with turns that are clockwise seen
    // from the tip.
    EXPECT_EQ(axis[2], -1);
    // The function normalises its input vectors in place: b had length 2. Callers that need the
    // lengths must keep a copy.
    EXPECT_EQ(b[1], 1);
    float a2[3] = {0, 1, 0}, b2[3] = {0, -1, 0};
    // Opposite vectors have a zero cross product, but the angle must still come out as a half
    // turn.
    EXPECT_FLOAT_EQ(mxAngleBtwVecs3f(a2, b2, axis), float(std::numbers::pi));

    float p0[2] = {0, 0}, px[2] = {1, 0}, py[2] = {0, 1};
    // Each direction runs from the first to the second point of its pair. The turn from +x to +y
    // is counter-clockwise and counts as negative.
    EXPECT_FLOAT_EQ(mxSignedAngle2f(p0, px, p0, py), float(-std::numbers::pi / 2));
    // Library calls do not reset errno on success, so it is cleared first. A pair of equal points
    // has no direction, which gives angle 0 and EDOM.
    errno = 0;
    EXPECT_EQ(mxSignedAngle2f(p0, p0, p0, py), 0);
    EXPECT_EQ(errno, EDOM);

    // The line is a point followed by a direction. From z = 5 going down it meets the plane ahead,
    // giving 1; a parallel line gives 0, and a plane behind the start gives -1.
    float line[6] = {0, 0, 5, 0, 0, -1}, hit[3];
    EXPECT_EQ(mxLineHitZ0(line, hit), 1);
    EXPECT_EQ(hit[0], 0);
    float flat[6] = {0, 0, 5, 1, 0, 0};
    EXPECT_EQ(mxLineHitZ0(flat, hit), 0);
    float behind[6] = {0, 0, 5, 0, 0, 1};
    EXPECT_EQ(mxLineHitZ0(behind, hit), -1);

    // The axes turned by a rotation stay orthonormal and Z keeps its direction.
    float in[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, out[9];
    Mx34 shear = {{1, 0.5f, 0, 0, 0, 1, 0.2f, 0, 0, 0, 1, 0}};
    mxRotateAxes3f(&shear, in, out);
    Eigen::Matrix3d m;
    // out holds one axis after another, and each becomes a column here, so the product below
    // compares every pair of axes.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m(j, i) = out[3 * i + j];
    EXPECT_TRUE((m.transpose() * m).isIdentity(1e-6));
    Eigen::Vector3d zz(0.2, 1, 0);  // shear applied to (0, 0, 1): (0, 0.2, 1)
    EXPECT_NEAR(out[7], 0.2 / std::sqrt(1.04), 1e-6);
}

TEST(VecMathTest, BoxesRectanglesAndCosines) {
    BBox6 box = {{-1, -1, -1}, {1, 1, 1}}, out;
    const float zAxis[3] = {0, 0, 1};
    Mx34 r;
    mxMakeRotMx3f(nullptr, zAxis, float(std::numbers::pi / 4), &r, nullptr);
    bboxTransform(&box, &out, &r);
    // The corner (1, 1) lies sqrt(2) from the Z axis, and the 45 degree turn puts a corner on each
    // axis. The result is the axis-aligned box around the turned one, larger than the original.
    EXPECT_NEAR(out.max[0], std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(out.min[1], -std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(out.max[2], 1, 1e-6);
    float corners[24];
    bboxCorners(&box, corners);
    EXPECT_EQ(corners[3 * 1 + 1], 1);   // (min x, max y, min z)
    EXPECT_EQ(corners[3 * 6 + 0], 1);   // (max x, max y, max z)
    EXPECT_EQ(corners[3 * 7 + 1], -1);  // (max x, min y, max z)
    BBox6 e;
    // Extending works from the bounds already in the box, so it has to be initialised before the
    // first point.
    bboxInit(&e);
    float pts[6] = {1, 2, 3, -1, 5, 0};
    bboxExtendPoints(pts, e.min, e.max, 2);
    EXPECT_EQ(e.min[0], -1);
    EXPECT_EQ(e.max[1], 5);

    IRect a = {0, 0, 10, 10}, b = {10, 0, 20, 10}, c = {5, 5, 15, 15}, i;
    EXPECT_EQ(rectOverlaps(&a, &b), 0);  // only an edge in common
    EXPECT_EQ(rectIntersect(&a, &b, &i), 0);
    EXPECT_EQ(rectIntersect(&a, &c, &i), 1);
    EXPECT_EQ(i.x0, 5);
    EXPECT_EQ(i.x1, 10);
    // The union is written into the second argument: a grows to cover c as well.
    rectUnion(&c, &a);
    EXPECT_EQ(a.x1, 15);
    EXPECT_EQ(a.y0, 0);

    // The table is built before the lookups and released at the end of the test.
    ASSERT_EQ(mxCosTableInit(), 0);
    EXPECT_EQ(mxCosLookup(0), 1.0f);
    // The float cosine of pi / 2 is tiny but not 0, and a relative comparison against 0 would
    // reject it. Adding 1 to both sides turns it into an absolute check.
    EXPECT_FLOAT_EQ(mxCosLookup(float(std::numbers::pi / 2)) + 1, 1.0f);
    EXPECT_NEAR(mxCosLookup(float(std::numbers::pi)), -1, 1e-6);
    // Outside the table the cosine is computed, not read past its end.
    EXPECT_NEAR(mxCosLookup(-1.0f), std::cos(-1.0), 1e-6);
    EXPECT_NEAR(mxCosLookup(100.0f), std::cos(100.0), 1e-5);
    mxCosTableFree();
}
}  // namespace
