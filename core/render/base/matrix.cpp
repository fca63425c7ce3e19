// 4x4 matrices in the row-vector convention (translation in the last row).
#include <cmath>
#include <cstring>

#include "core/render/matrix.h"

namespace vlr {
namespace {

float& at(float* m, int r, int c) {
    return m[4 * r + c];
}
float at(const float* m, int r, int c) {
    return m[4 * r + c];
}

// Determinant of the 3x3 minor of m without row r and column c.
float minor3(const float* m, int r, int c) {
    // rs and cs hold the three indices that stay, in ascending order: r = 1 gives rs = {0, 2, 3}.
    // The order matters, since swapping two of them would flip the minor's sign.
    int rs[3], cs[3];
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != r) rs[k++] = i;
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != c) cs[k++] = i;
    auto e = [&](int i, int j) { return at(m, rs[i], cs[j]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

}  // namespace

void matrixIdentity(float m[16]) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void matrixMultiply(const float a[16], const float b[16], float out[16]) {
    // The product is built in t and copied at the end, so out may be a or b. translateMatrix,
    // scaleMatrix and perspectiveMatrix pass m as both input and output and depend on this.
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(a, r, k) * at(b, k, c);
            t[4 * r + c] = s;
        }
    std::memcpy(out, t, sizeof t);
}

void matrixTranspose(const float in[16], float out[16]) {
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[4 * c + r] = at(in, r, c);
    std::memcpy(out, t, sizeof t);
}

float matrixDeterminant(const float m[16]) {
    float d = 0;
    for (int c = 0; c < 4; ++c) {
        const float cof = ((c & 1) ? -1.0f : 1.0f) * minor3(m, 0, c);
        d += at(m, 0, c) * cof;
    }
    return d;
}

// Writes the cofactor of (r, c) to the transposed place (c, r), so that m times out is the
// determinant times the identity. matrixInvert needs that layout, while adjunct keeps its
// cofactors untransposed.
void matrixAdjoint(const float m[16], float out[16]) {
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[4 * c + r] = (((r + c) & 1) ? -1.0f : 1.0f) * minor3(m, r, c);
    std::memcpy(out, t, sizeof t);
}

// Divides the adjoint by the determinant, so projective matrices work too, whereas invertAffine
// assumes a last column of 0, 0, 0, 1. A determinant of exactly zero is refused and leaves out as
// it was. out may be m, because m is not read again once adj is filled.
RenderStatus matrixInvert(const float m[16], float out[16]) {
    const float det = matrixDeterminant(m);
    if (det == 0.0f) return rsFailure;
    float adj[16];
    matrixAdjoint(m, adj);
    for (int i = 0; i < 16; ++i) out[i] = adj[i] / det;
    return 0;
}

// Inverts the upper 3x3 by cofactors and derives the translation from the result; the last column
// of m is not read. Returns 0 on success, or 1 with out untouched when the 3x3 is singular or
// nearly so.
int invertAffine(const float m[16], float out[16]) {
    const float a = at(m, 0, 0), b = at(m, 0, 1), c = at(m, 0, 2);
    const float d = at(m, 1, 0), e = at(m, 1, 1), f = at(m, 1, 2);
    const float g = at(m, 2, 0), h = at(m, 2, 1), i = at(m, 2, 2);
    // The six products of the determinant, positive and negative apart, so
    // singularity is judged relative to the size of the entries.
    float pos = 0, neg = 0;
    const float terms[6] = {a * e * i, b * f * g, c * d * h, -c * e * g, -b * d * i, -a * f * h};
    for (float t : terms) (t >= 0 ? pos : neg) += t;
    const float det = pos + neg;
    // neg is zero or below, so spread is the sum of the six magnitudes. A uniform scale of 0.001
    // has det and spread both near 1e-9, so rel is 1 and it passes. Rows (1, 1, 0), (1, 1.00001,
    // 0), (0, 0, 1) give about 1e-5 / 2 = 5e-6, which counts as singular.
    const float spread = pos - neg;
    if (spread == 0.0f) return 1;
    const float rel = det / spread;
    if (rel > -5e-5f && rel < 5e-5f) return 1;

    float r[16];
    at(r, 0, 0) = (e * i - f * h) / det;
    at(r, 0, 1) = -(b * i - c * h) / det;
    at(r, 0, 2) = (b * f - c * e) / det;
    at(r, 1, 0) = -(d * i - f * g) / det;
    at(r, 1, 1) = (a * i - c * g) / det;
    at(r, 1, 2) = -(a * f - c * d) / det;
    at(r, 2, 0) = (d * h - e * g) / det;
    at(r, 2, 1) = -(a * h - b * g) / det;
    at(r, 2, 2) = (a * e - b * d) / det;
    const float tx = at(m, 3, 0), ty = at(m, 3, 1), tz = at(m, 3, 2);
    // The translation has to be undone before the linear part, so the last row is -t times the
    // inverted 3x3. Rows 0 to 2 of r must be complete by now.
    for (int col = 0; col < 3; ++col)
        at(r, 3, col) = -(tx * at(r, 0, col) + ty * at(r, 1, col) + tz * at(r, 2, col));
    at(r, 0, 3) = at(r, 1, 3) = at(r, 2, 3) = 0.0f;
    at(r, 3, 3) = 1.0f;
    std::memcpy(out, r, sizeof r);
    return 0;
}

// Multiplies on the right, so with row vectors the translation acts after whatever m already does.
// scaleMatrix and perspectiveMatrix compose in the same order.
void translateMatrix(float m[16], float x, float y, float z) {
    float t[16];
    matrixIdentity(t);
    at(t, 3, 0) = x;
    at(t, 3, 1) = y;
    at(t, 3, 2) = z;
    matrixMultiply(m, t, m);
}

void scaleMatrix(float m[16], float sx, float sy, float sz) {
    float s[16];
    matrixIdentity(s);
    s[0] = sx;
    s[5] = sy;
    s[10] = sz;
    matrixMultiply(m, s, m);
}

// Adds z / d to w: with d = 4, a point at z = 4 and w = 1 gets w = 2, so dividing by w halves it.
// d must not be zero.
void perspectiveMatrix(float m[16], float d) {
    float p[16];
    matrixIdentity(p);
    at(p, 2, 3) = 1.0f / d;
    matrixMultiply(m, p, m);
}

// With row vectors a point maps as p x m and a normal as n x (m^-1)^T, so
// the normal matrix is the cofactor matrix of the 3x3 (the inverse
// transposed times the determinant), not the classical adjoint (the
// cofactors transposed, the inverse itself): the two agree only for a
// symmetric 3x3, and a turned camera's normals would turn the wrong way.
void adjunct(const float m[16], float out[16]) {
    const float a = at(m, 0, 0), b = at(m, 0, 1), c = at(m, 0, 2);
    const float d = at(m, 1, 0), e = at(m, 1, 1), f = at(m, 1, 2);
    const float g = at(m, 2, 0), h = at(m, 2, 1), i = at(m, 2, 2);
    // Nothing is divided, so a singular 3x3 is accepted, but the result carries the determinant as
    // a factor: a scale of (2, 1, 1) gives the diagonal 1, 2, 2. Transformed normals therefore
    // need normalizing again.
    float r[16] = {};
    at(r, 0, 0) = e * i - f * h;
    at(r, 0, 1) = -(d * i - f * g);
    at(r, 0, 2) = d * h - e * g;
    at(r, 1, 0) = -(b * i - c * h);
    at(r, 1, 1) = a * i - c * g;
    at(r, 1, 2) = -(a * h - b * g);
    at(r, 2, 0) = b * f - c * e;
    at(r, 2, 1) = -(a * f - c * d);
    at(r, 2, 2) = a * e - b * d;
    at(r, 3, 3) = 1.0f;
    std::memcpy(out, r, sizeof r);
}

void instanceTransformPoint(const void* instance, const float in[3], float out[3]) {
    // The matrix follows the instance's first word (a pointer-sized word).
    const auto* words = static_cast<const uint8_t*>(instance);
    float m[16];
    std::memcpy(m, words + sizeof(void*), sizeof m);
    transformPoint(m, in, out);
}

void vectorSub(const float a[3], const float b[3], float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = a[k] - b[k];
}

void vectorScale(const float v[3], float s, float out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = v[k] * s;
}

void vectorCross(const float a[3], const float b[3], float out[3]) {
    const float o[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                        a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, o, sizeof o);
}

float vectorDot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float vectorLength(const float v[3]) {
    float s = 0;
    for (int k = 0; k < 3; ++k)
        if (v[k] != 0.0f) s += v[k] * v[k];
    return std::sqrt(s);
}

// Returns 1 and a zero vector when the length is zero. in and out may be the same array, since the
// length is taken before anything is written; getVMatrix relies on that.
int vectorNormalize(const float in[3], float out[3]) {
    const float len = vectorLength(in);
    if (len == 0.0f) {
        out[0] = out[1] = out[2] = 0.0f;
        return 1;
    }
    for (int k = 0; k < 3; ++k) out[k] = in[k] / len;
    return 0;
}

RenderStatus normalizeVector(const float in[3], float out[3]) {
    float v[3];
    bool zero = true;
    for (int k = 0; k < 3; ++k) {
        v[k] = (std::fabs(in[k]) < 1.1e-19f) ? 0.0f : in[k];
        if (v[k] != 0.0f) zero = false;
    }
    if (zero) {
        out[0] = out[1] = out[2] = 0.0f;
        return rsInvalidVector;
    }
    // Scale first so tiny or huge components cannot underflow or overflow.
    const float big = std::fmax(std::fabs(v[0]), std::fmax(std::fabs(v[1]), std::fabs(v[2])));
    // For (3e30, 4e30, 0) the squares would exceed the float range. Dividing by 4e30 first gives
    // (0.75, 1, 0) with length 1.25, hence (0.6, 0.8, 0).
    for (float& c : v) c /= big;
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k) out[k] = v[k] / len;
    return 0;
}

// Moves the eye to the origin, then rotates the view direction onto +z. When targetIsPoint is
// zero, target is itself the direction. Eye (0, 0, -5), target at the origin and up (0, 1, 0) need
// no rotation, so the origin lands at (0, 0, 5). out is written only on success.
RenderStatus getVMatrix(float out[16], const float eye[3], const float target[3], const float up[3],
                        int targetIsPoint) {
    float m[16];
    matrixIdentity(m);
    translateMatrix(m, -eye[0], -eye[1], -eye[2]);
    float d[3];
    if (targetIsPoint)
        vectorSub(target, eye, d);
    else
        std::memcpy(d, target, sizeof d);
    float z[3], x[3], y[3];
    if (vectorNormalize(d, z) != 0) return rsInvalidCameraViewVector;
    // The cross product is zero when up is zero or parallel to the view direction, which leaves
    // the roll undefined. y needs no normalizing later, as z and x are perpendicular unit vectors.
    vectorCross(up, d, x);
    if (vectorNormalize(x, x) != 0) return rsInvalidCameraUpVector;
    vectorCross(z, x, y);
    float r[16] = {};
    for (int i = 0; i < 3; ++i) {
        at(r, i, 0) = x[i];
        at(r, i, 1) = y[i];
        at(r, i, 2) = z[i];
    }
    at(r, 3, 3) = 1.0f;
    matrixMultiply(m, r, out);
    return 0;
}

}  // namespace vlr
