// 3- and 2-vector functions. Vectors are float arrays (x, y, z); the 2f
// forms use x and y. Arithmetic runs in double and is stored as float.
// Argument orders are those of the extension interface.
#pragma once

#include <cstdint>

float mxNormalize3f(float* v);                        // in place; the former length (0: unchanged)
float mxNormalizeInv3f(float* v);                     // in place; 1/length (0 for a zero vector)
float mxGetNormalized3f(const float* v, float* out);  // zero vector: out untouched
float mxNormalize2f(float* v);
float mxGetNormalized2f(const float* v, float* out);
[[nodiscard]] float mxMagnitude3f(const float* v);
[[nodiscard]] float mxMagnitude2f(const float* v);
[[nodiscard]] float mxDistanceToPoint3f(const float* a, const float* b);
[[nodiscard]] float mxDProdVec3f(const float* a, const float* b);
// out = a x b, each sum in double.
inline void mxXProdVec3f(const float* a, const float* b, float* out) {
    const double x = double(a[1]) * b[2] - double(a[2]) * b[1];
    const double y = double(a[2]) * b[0] - double(a[0]) * b[2];
    const double z = double(a[0]) * b[1] - double(a[1]) * b[0];
    out[0] = static_cast<float>(x);
    out[1] = static_cast<float>(y);
    out[2] = static_cast<float>(z);
}
void mxTriangleNormal3f(const float* a, const float* b, const float* c, float* out);
void mxAddScalar3f(float s, float* v);
float* mxMulScalar3f(float s, float* v);
void mxDivScalar3f(float s, float* v);
void mxAddVec3f(const float* a, float* b);  // b += a
void mxSubVec3f(const float* a, float* b);  // b -= a
void mxAddVecInto3f(const float* a, const float* b, float* out);
// out = a - b, each difference in double.
inline void mxSubVecInto3f(const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(double(a[i]) - b[i]);
}
void mxLinComb3f(const float* a, const float* b, float* out, float s, float t);
void mxMidpoint3f(const float* a, const float* b, float* out);
// Normalises a and b in place; the angle between them and, when axis is not
// null, the turning axis b x a (not normalised).
float mxAngleBtwVecs3f(float* a, float* b, float* axis);
// Signed angle from segment a0-a1 to segment b0-b1 in the XY plane,
// negative for a counter-clockwise turn; 0 (errno EDOM) for a zero segment.
float mxSignedAngle2f(const float* a0, const float* a1, const float* b0, const float* b1);
float mxTurnAngle2f(const float* a, const float* b, const float* c);
