// 3- and 2-vector functions; see vector.h.
#include "core/base/vector.h"

#include <cerrno>
#include <cmath>
#include <numbers>

namespace {
// The components are squared in double, where the largest finite float squares to about 1e77 and
// the smallest nonzero one stays above zero. The result is therefore 0 only when all three
// components are zero, which is what the exact zero tests in the callers rely on.
double len3(const float* v) {
    double x = v[0], y = v[1], z = v[2];
    return std::sqrt(x * x + y * y + z * z);
}
double len2(const float* v) {
    double x = v[0], y = v[1];
    return std::sqrt(x * x + y * y);
}
double dot3(const float* a, const float* b) {
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}
}  // namespace

float mxNormalize3f(float* v) {
    double l = len3(v);
    // A zero vector has no direction, so it is left as it is and 0 tells the caller so; going on
    // would divide 0 by 0 and store NaN.
    if (l == 0) return 0;
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / l);
    return static_cast<float>(l);
}

float mxNormalizeInv3f(float* v) {
    double l = len3(v);
    if (l == 0) return 0;
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / l);
    // The vector gets the same unit result as in mxNormalize3f, but the reciprocal is returned:
    // (0, 3, 4) becomes (0, 0.6, 0.8) and gives 0.2 instead of 5.
    return static_cast<float>(1.0 / l);
}

float mxGetNormalized3f(const float* v, float* out) {
    double l = len3(v);
    if (l == 0) return 0;
    // Each component is read before it is written and l is already fixed, so out may be the same
    // array as v.
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(v[i] / l);
    return static_cast<float>(l);
}

float mxNormalize2f(float* v) {
    double l = len2(v);
    if (l == 0) return 0;
    for (int i = 0; i < 2; ++i) v[i] = static_cast<float>(v[i] / l);
    return static_cast<float>(l);
}

float mxGetNormalized2f(const float* v, float* out) {
    double l = len2(v);
    if (l == 0) return 0;
    for (int i = 0; i < 2; ++i) out[i] = static_cast<float>(v[i] / l);
    return static_cast<float>(l);
}

float mxMagnitude3f(const float* v) {
    return static_cast<float>(len3(v));
}
float mxMagnitude2f(const float* v) {
    return static_cast<float>(len2(v));
}

float mxDistanceToPoint3f(const float* a, const float* b) {
    double x = double(a[0]) - b[0], y = double(a[1]) - b[1], z = double(a[2]) - b[2];
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

float mxDProdVec3f(const float* a, const float* b) {
    return static_cast<float>(dot3(a, b));
}

// The result is (b - a) x (c - a), left unnormalised: its length is twice the triangle's area and
// collinear points give zero. With a = (0,0,0), b = (1,0,0) and c = (0,1,0) it is (0,0,1), so
// counter-clockwise corners face the viewer. Both edges are complete before out is written, so out
// may be one of the corners.
void mxTriangleNormal3f(const float* a, const float* b, const float* c, float* out) {
    double u[3], w[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = double(b[i]) - a[i];
        w[i] = double(c[i]) - a[i];
    }
    out[0] = static_cast<float>(u[1] * w[2] - u[2] * w[1]);
    out[1] = static_cast<float>(u[2] * w[0] - u[0] * w[2]);
    out[2] = static_cast<float>(u[0] * w[1] - u[1] * w[0]);
}

void mxAddScalar3f(float s, float* v) {
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(double(v[i]) + s);
}

float* mxMulScalar3f(float s, float* v) {
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(double(v[i]) * s);
    return v;
}

void mxDivScalar3f(float s, float* v) {
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(double(v[i]) / s);
}

void mxAddVec3f(const float* a, float* b) {
    for (int i = 0; i < 3; ++i) b[i] = static_cast<float>(double(b[i]) + a[i]);
}

void mxSubVec3f(const float* a, float* b) {
    for (int i = 0; i < 3; ++i) b[i] = static_cast<float>(double(b[i]) - a[i]);
}

void mxAddVecInto3f(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(double(a[i]) + b[i]);
}

void mxLinComb3f(const float* a, const float* b, float* out, float s, float t) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(double(a[i]) * s + double(b[i]) * t);
}

void mxMidpoint3f(const float* a, const float* b, float* out) {
    // The sum is halved while still in double, so two large floats whose float sum would overflow
    // still give a finite midpoint.
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>((double(a[i]) + b[i]) / 2);
}

float mxAngleBtwVecs3f(float* a, float* b, float* axis) {
    mxNormalize3f(a);
    mxNormalize3f(b);
    double d = dot3(a, b);
    float ax[3];
    double angle;
    if (d >= 1.0) {
        // Parallel vectors have a zero cross product, so a fixed unit axis stands in; with an
        // angle of 0 its direction has no effect.
        ax[0] = 1, ax[1] = 0, ax[2] = 0;
        angle = 0;
    } else if (d <= -1.0) {
        // For opposite vectors the cross product vanishes too, but a half turn needs a real axis.
        // Each branch builds one perpendicular to a from components known to be nonzero: a =
        // (0,0,1) gives (0,-1,0), whose dot product with a is 0.
        if (a[2] != 0) {
            ax[0] = 0, ax[1] = -a[2], ax[2] = a[1];
        } else if (a[1] != 0) {
            ax[0] = -a[1], ax[1] = a[0], ax[2] = 0;
        } else {
            ax[0] = 0, ax[1] = -a[0], ax[2] = 0;
        }
        angle = std::numbers::pi;
    } else {
        mxXProdVec3f(b, a, ax);
        double s = len3(ax);
        // Rounding to float can leave the cross product of two unit vectors slightly longer than
        // one, and asin of that would be NaN.
        if (s > 1.0) {
            angle = std::numbers::pi / 2;
        } else {
            double c = std::acos(d);
            // Near d = 1 acos loses precision, as tiny angles barely change the cosine, so acute
            // angles come from the sine. asin cannot tell an angle from its supplement, so angles
            // of a right angle or more keep the acos value. A zero input vector gives d = 0 and
            // thus pi/2 with a zero axis.
            angle = c < std::numbers::pi / 2 ? std::asin(s) : c;
        }
    }
    if (axis) {
        axis[0] = ax[0], axis[1] = ax[1], axis[2] = ax[2];
    }
    return static_cast<float>(angle);
}

float mxSignedAngle2f(const float* a0, const float* a1, const float* b0, const float* b1) {
    double u[2] = {double(a1[0]) - a0[0], double(a1[1]) - a0[1]};
    double v[2] = {double(b1[0]) - b0[0], double(b1[1]) - b0[1]};
    double lu = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    double lv = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (lu == 0 || lv == 0) {
        errno = EDOM;
        return 0;
    }
    u[0] /= lu, u[1] /= lu, v[0] /= lv, v[1] /= lv;
    double c = u[0] * v[0] + u[1] * v[1];
    // Rounding can carry the cosine just past 1 or -1, where acos returns NaN, so values within
    // 0.0001 of the limit are pulled back.
    if (c > 1.0 && c < 1.0001) c = 1.0;
    if (c < -1.0 && c > -1.0001) c = -1.0;
    double angle = std::acos(c);
    // The tested value is the negated cross product u x v, so it is negative for a
    // counter-clockwise turn. With u = (1,0) and v = (0,1) it is 0*0 - 1*1 = -1, and the angle
    // becomes -pi/2.
    if (v[0] * u[1] - v[1] * u[0] < 0) angle = -angle;
    return static_cast<float>(angle);
}

float mxTurnAngle2f(const float* a, const float* b, const float* c) {
    // The segments a-b and b-c share the corner b, so the result is the change of heading at b: 0
    // when the three points run straight on.
    return mxSignedAngle2f(a, b, b, c);
}
