// Matrices and vectors of the rendering library: single-precision 4x4
// matrices in the row-vector convention. A point (x, y, z) is transformed as
// the row (x, y, z, 1) times the matrix, so the translation is the last row
// and a product A x B applies A first. Element (r, c) is at index 4r + c.
#pragma once

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>

#include "core/render/status.h"

namespace vlr {

using Matrix4 = float[16];
using Vector3 = float[3];

void matrixIdentity(float m[16]);
// out = a x b; out may be a or b.
void matrixMultiply(const float a[16], const float b[16], float out[16]);
void matrixTranspose(const float in[16], float out[16]);
float matrixDeterminant(const float m[16]);
// Transposed cofactors.
void matrixAdjoint(const float m[16], float out[16]);
// out = adjoint / determinant; FAILURE when the determinant is exactly 0.
[[nodiscard]] RenderStatus matrixInvert(const float m[16], float out[16]);
// Inverse of an affine matrix (last column taken as 0, 0, 0, 1); 1 when the
// 3x3 part is singular relative to the size of its entries, else 0.
[[nodiscard]] int invertAffine(const float m[16], float out[16]);

// m = m x T, m x S, m x P (P: identity with element (2, 3) = 1 / d).
void translateMatrix(float m[16], float x, float y, float z);
void scaleMatrix(float m[16], float sx, float sy, float sz);
void perspectiveMatrix(float m[16], float d);
// The cofactors of the upper 3x3 in a 4x4 with zero translation and
// (3, 3) = 1: the normal matrix of m (n x out), correct up to length.
void adjunct(const float m[16], float out[16]);

// out = (in, 1) x m, divided by w unless w is 0 or exactly 1; in may be out.
// Inline: the per-vertex paths call it with one matrix for many points.
// The three columns go side by side, each summed in the order
// ((x m0c + y m1c) + z m2c) + m3c; w is summed apart in its own order.
inline void transformPoint(const float m[16], const float in[3], float out[3]) {
    const float x = in[0], y = in[1], z = in[2];
    __m128 o = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(x), _mm_loadu_ps(m)),
                          _mm_mul_ps(_mm_set1_ps(y), _mm_loadu_ps(m + 4)));
    o = _mm_add_ps(o, _mm_mul_ps(_mm_set1_ps(z), _mm_loadu_ps(m + 8)));
    o = _mm_add_ps(o, _mm_loadu_ps(m + 12));
    const float w = m[15] + x * m[3] + y * m[7] + z * m[11];
    if (w != 0.0f && w != 1.0f) o = _mm_div_ps(o, _mm_set1_ps(w));
    alignas(16) float r[4];
    _mm_store_ps(r, o);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}
// transformPoint with the matrix held right after an instance's first word.
void instanceTransformPoint(const void* instance, const float in[3], float out[3]);
// Written out by column: the compiler keeps a loop of three at -O2.
inline void transformDirection(const float m[16], const float in[3], float out[3]) {
    const float x = in[0], y = in[1], z = in[2];
    const float o0 = x * m[0] + y * m[4] + z * m[8];
    const float o1 = x * m[1] + y * m[5] + z * m[9];
    const float o2 = x * m[2] + y * m[6] + z * m[10];
    out[0] = o0;
    out[1] = o1;
    out[2] = o2;
}
// Upper 3x3 applied; normalised only when the squared length is outside
// 0.99999 .. 1.00001.
inline void transformNormal(const float m[16], const float in[3], float out[3]) {
    transformDirection(m, in, out);
    const float len2 = out[0] * out[0] + out[1] * out[1] + out[2] * out[2];
    if (len2 < 0.99999f || len2 > 1.00001f) {
        if (len2 == 0.0f) return;
        const float inv = 1.0f / std::sqrt(len2);
        out[0] *= inv;
        out[1] *= inv;
        out[2] *= inv;
    }
}

void vectorSub(const float a[3], const float b[3], float out[3]);
void vectorScale(const float v[3], float s, float out[3]);
void vectorCross(const float a[3], const float b[3], float out[3]);
float vectorDot(const float a[3], const float b[3]);
float vectorLength(const float v[3]);
// 1 and a zero vector stored for a zero vector, else 0.
int vectorNormalize(const float in[3], float out[3]);
// Components within 1.1e-19 of zero count as zero; a zero vector stores
// (0, 0, 0) and returns INVALID_VECTOR.
[[nodiscard]] RenderStatus normalizeVector(const float in[3], float out[3]);

// World-to-camera matrix: the eye at the origin looking along +z, +y up.
// 0, INVALID_CAMERA_VIEW_VECTOR or INVALID_CAMERA_UP_VECTOR.
[[nodiscard]] RenderStatus getVMatrix(float out[16], const float eye[3], const float target[3],
                                      const float up[3], int targetIsPoint);

}  // namespace vlr
