// Quaternion operations; see quat.h. Arithmetic runs in double from f32
// inputs and is stored as f32.
#include "core/anim/quat.h"

#include <cmath>

#include "core/base/vector.h"

namespace {
constexpr double kPi = 3.14159265359;
constexpr double kHalfPi = 1.570796326795;
}  // namespace

// Quaternions are stored as w, x, y, z and matrices as nine floats by rows, matching quatToMatrix.
// The trace gives w squared: for the identity, (3 + 1) * 0.25 = 1.
void quatFromMatrix(const float* r, float* q) {
    double t = (double(r[0]) + r[4] + r[8] + 1) * 0.25;
    if (t > 1e-7) {
        double w = std::sqrt(t);
        // Each difference equals 4w times one vector component, hence the division by 4w. It would
        // blow up as w nears 0, so half turns take the path below.
        float v[3] = {r[7] - r[5], r[2] - r[6], r[3] - r[1]};
        mxDivScalar3f(static_cast<float>(4 * w), v);
        q[0] = static_cast<float>(w);
        q[1] = v[0], q[2] = v[1], q[3] = v[2];
        (void)quatNormalize(q);
        return;
    }
    double x = 0, y = 0, z = 0;
    // With w at 0 this is x squared. A half turn about x has the diagonal 1, -1, -1, so s is 1 and
    // x is 1. If x vanishes too, y is tried next, and z is all that remains.
    double s = -(double(r[8]) + r[4]) * 0.5;
    if (s > 1e-7) {
        x = std::sqrt(s);
        y = r[3] / (2 * x);
        z = r[6] / (2 * x);
    } else {
        double u = (1 - double(r[8])) * 0.5;
        if (u > 1e-7) {
            y = std::sqrt(u);
            z = r[7] / (2 * y);
        } else {
            z = 1;
        }
    }
    float v[3] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    (void)mxNormalize3f(v);
    q[0] = 0, q[1] = v[0], q[2] = v[1], q[3] = v[2];
}

void quatToMatrix(const float* q, float* r) {
    double w = q[0], x = q[1], y = q[2], z = q[3];
    double xx = 2 * x * x, yy = 2 * y * y, zz = 2 * z * z;
    double xy = 2 * x * y, xz = 2 * x * z, yz = 2 * y * z;
    double wx = 2 * w * x, wy = 2 * w * y, wz = 2 * w * z;
    const double m[9] = {1 - zz - yy, xy - wz,     wy + xz,  //
                         wz + xy,     1 - zz - xx, yz - wx,  //
                         xz - wy,     wx + yz,     1 - yy - xx};
    for (int i = 0; i < 9; ++i) r[i] = static_cast<float>(m[i]);
}

// The inputs are copied to locals before out is written, so out may be the same array as a or b.
// As matrices the product applies b first, then a.
void quatMultiply(const float* a, const float* b, float* out) {
    double aw = a[0], ax = a[1], ay = a[2], az = a[3];
    double bw = b[0], bx = b[1], by = b[2], bz = b[3];
    double w = aw * bw - (ax * bx + ay * by + az * bz);
    double x = ay * bz - az * by + bw * ax + aw * bx;
    double y = az * bx - ax * bz + bw * ay + aw * by;
    double z = ax * by - ay * bx + bw * az + aw * bz;
    out[0] = static_cast<float>(w), out[1] = static_cast<float>(x);
    out[2] = static_cast<float>(y), out[3] = static_cast<float>(z);
    (void)quatNormalize(out);
}

// For unit inputs this gives the rotation d for which a times d equals b.
void quatConjMultiply(const float* a, const float* b, float* out) {
    const float c[4] = {a[0], -a[1], -a[2], -a[3]};
    quatMultiply(c, b, out);
}

// Returns the length before scaling. A nearly zero quaternion is left unchanged and gives 0, so 0
// means it was not normalized.
float quatNormalize(float* q) {
    double n =
        double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3];
    if (n < 1e-11) return 0;
    double len = std::sqrt(n);
    for (int i = 0; i < 4; ++i) q[i] = static_cast<float>(q[i] / len);
    return static_cast<float>(len);
}

// Takes the full angle in radians, whereas quatToAxisAngle gives back half of it.
int16_t quatFromAxisAngle(float angle, const float* axis, float* out) {
    float v[3] = {axis[0], axis[1], axis[2]};
    (void)mxNormalize3f(v);
    double s = std::sin(angle * 0.5);
    out[0] = static_cast<float>(std::cos(angle * 0.5));
    for (int i = 0; i < 3; ++i) out[i + 1] = static_cast<float>(v[i] * s);
    return 1;
}

// Returns 0 for no usable rotation. The axis is then untouched, but halfAngle may already have
// been written.
int16_t quatToAxisAngle(const float* q, float* halfAngle, float* axis) {
    if (std::fabs(q[0]) >= 1.0f) return 0;
    double h = std::acos(double(q[0]));
    *halfAngle = static_cast<float>(h);
    if (h < 1e-6) return 0;
    // Brings the half angle into the range around zero so the rotation goes the short way: w =
    // -0.5 gives 2.094, which becomes -1.047 about the same axis.
    if (h > kHalfPi) {
        h -= kPi;
        *halfAngle = static_cast<float>(h);
        if (h > -1e-6) return 0;
    }
    float v[3] = {q[1], q[2], q[3]};
    // A vector part too short to have a direction is no rotation either.
    if (mxNormalize3f(v) == 0) return 0;
    axis[0] = v[0], axis[1] = v[1], axis[2] = v[2];
    return 1;
}

int16_t quatRelativeAxisAngle(const float* a, const float* b, float* halfAngle, float* axis) {
    float d[4];
    quatConjMultiply(a, b, d);
    return quatToAxisAngle(d, halfAngle, axis);
}

void quatScaleTowards(float f, const float* a, const float* b, float* out) {
    const float a0[4] = {a[0], a[1], a[2], a[3]};
    float h = 0, axis[3] = {0, 0, 0};
    if (!quatRelativeAxisAngle(a, b, &h, axis)) {
        for (int i = 0; i < 4; ++i) out[i] = a0[i];
        return;
    }
    double hf = double(h) * f;
    // The sine below comes from a square root and cannot be negative, so a negative angle is
    // shifted by half a circle. This negates the whole quaternion, which is the same rotation:
    // -0.524 becomes 2.618, with cosine -0.866 and sine 0.5.
    if (hf < 0) hf += kPi;
    double c = std::cos(hf);
    double s = std::sqrt(std::fmax(0.0, 1 - c * c));
    const float r[4] = {static_cast<float>(c), static_cast<float>(s * axis[0]),
                        static_cast<float>(s * axis[1]), static_cast<float>(s * axis[2])};
    quatMultiply(a0, r, out);
}
