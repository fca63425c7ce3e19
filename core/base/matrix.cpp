// Affine matrices; see matrix.h.
#include "core/base/matrix.h"

#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/base/vector.h"

namespace {
// A double working copy: r[i][j] for j < 3, translation in r[i][3].
struct Dm {
    // Row-major like Mx34, so r[i][j] is m[i * 4 + j].
    double r[3][4];
};

Dm toD(const Mx34* m) {
    Dm d;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) d.r[i][j] = m->m[i * 4 + j];
    return d;
}

void fromD(const Dm& d, Mx34* m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m->m[i * 4 + j] = static_cast<float>(d.r[i][j]);
}

Dm identityD() {
    Dm d = {};
    d.r[0][0] = d.r[1][1] = d.r[2][2] = 1;
    return d;
}

// A null pointer counts as zero, so callers can treat a missing centre and one at the origin
// alike.
bool isZero3(const float* c) {
    return !c || (c[0] == 0 && c[1] == 0 && c[2] == 0);
}

// Rows of a rotation turning the unit d onto +Z (third row d).
void dirToZRows(const double* d, double r[3][3]) {
    // This bound keeps 1 + c above 0.29, so the division below stays well away from zero. For d =
    // (1, 0, 0), v is (0, -1, 0) and k is 1, which gives the rows (0, 0, -1), (0, 1, 0), (1, 0,
    // 0); they take d to (0, 0, 1).
    if (d[2] > -0.707) {
        // The shortest turn about d x z: R = I + [v] + [v]^2 / (1 + c).
        double v[3] = {d[1], -d[0], 0};  // d x (0, 0, 1)
        double c = d[2];
        double k = 1.0 / (1.0 + c);
        double vx[3][3] = {{0, -v[2], v[1]}, {v[2], 0, -v[0]}, {-v[1], v[0], 0}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double vv = 0;
                for (int m = 0; m < 3; ++m) vv += vx[i][m] * vx[m][j];
                r[i][j] = (i == j ? 1.0 : 0.0) + vx[i][j] + vv * k;
            }
        return;
    }
    // Near -Z: first a half turn about X, then the shortest turn.
    double d2[3] = {d[0], -d[1], -d[2]};
    double s[3][3];
    // A z of -0.707 or less has become 0.707 or more in d2, so the inner call takes the direct
    // branch and the recursion is one level deep.
    dirToZRows(d2, s);
    for (int i = 0; i < 3; ++i) {
        r[i][0] = s[i][0];
        // Negating columns 1 and 2 multiplies the half turn in on the right, so it acts on a
        // vector before the turn in s does.
        r[i][1] = -s[i][1];
        r[i][2] = -s[i][2];
    }
}
}  // namespace

void mxTransformPoint3f(const float* in, float* out, const Mx34* m) {
    mxApplyPoint3f(in, out, m);
}

// Despite the name, the translation is applied to each triple too. in may equal out, because a
// triple is read whole before it is written; buffers that overlap by some other offset would be
// read after they were changed. A count of 0 or less does nothing.
void mxTransformVecs3f(const float* in, float* out, const Mx34* m, int32_t n) {
    for (int32_t i = 0; i < n; ++i) mxApplyPoint3f(in + 3 * i, out + 3 * i, m);
}

void mxTransformPointXY3f(const float* in, float* out, const Mx34* m) {
    // Only two floats of in are read, so the caller may pass a plain 2D point.
    float p[3] = {in[0], in[1], 0};
    mxTransformPoint3f(p, out, m);
}

namespace {
// p then q: q x p, in double straight from the floats (two columns at a
// time where SSE2 is there); out may be p or q. Each entry is summed in the
// order a0 b0j + a1 b1j + a2 b2j (+ a3) either way; the -0.0 added to the
// rotation columns leaves every value as it is.
inline void mulF(const Mx34* q, const Mx34* p, Mx34* out) {
#ifndef __SSE2__
    double b[12];
    for (int k = 0; k < 12; ++k) b[k] = p->m[k];
    const float* a = q->m;
    // Collected here and copied out at the end, because out may be one of the factors still being
    // read.
    float o[12];
    for (int i = 0; i < 3; ++i) {
        const double a0 = a[4 * i], a1 = a[4 * i + 1], a2 = a[4 * i + 2], a3 = a[4 * i + 3];
        for (int j = 0; j < 3; ++j)
            o[4 * i + j] = static_cast<float>(a0 * b[j] + a1 * b[4 + j] + a2 * b[8 + j]);
        o[4 * i + 3] = static_cast<float>(a0 * b[3] + a1 * b[7] + a2 * b[11] + a3);
    }
#else
    // Two floats widened to doubles.
    auto two = [](const float* f) {
        return _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(f)));
    };
    const float* b = p->m;
    const __m128d b01[3] = {two(b), two(b + 4), two(b + 8)};
    // Columns 2 and 3 of each row; the last load covers m[10] and m[11] and so ends exactly at the
    // matrix's end.
    const __m128d b23[3] = {two(b + 2), two(b + 6), two(b + 10)};
    const float* a = q->m;
    // The alignment is required by _mm_store_ps below.
    alignas(16) float o[12];
    for (int i = 0; i < 3; ++i) {
        const __m128d a0 = _mm_set1_pd(a[4 * i]), a1 = _mm_set1_pd(a[4 * i + 1]);
        const __m128d a2 = _mm_set1_pd(a[4 * i + 2]);
        // _mm_set_pd takes the high lane first: the translation goes to column 3 and -0.0 to
        // column 2. Adding +0.0 there would turn a -0.0 sum into +0.0 and differ from the scalar
        // branch.
        const __m128d last = _mm_set_pd(a[4 * i + 3], -0.0);
        __m128d lo = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a0, b01[0]), _mm_mul_pd(a1, b01[1])),
                                _mm_mul_pd(a2, b01[2]));
        __m128d hi = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a0, b23[0]), _mm_mul_pd(a1, b23[1])),
                                _mm_mul_pd(a2, b23[2]));
        hi = _mm_add_pd(hi, last);
        // Each conversion leaves two floats in its low half; movelh joins them into columns 0 to 3
        // of the row.
        _mm_store_ps(o + 4 * i, _mm_movelh_ps(_mm_cvtpd_ps(lo), _mm_cvtpd_ps(hi)));
    }
#endif
    std::memcpy(out->m, o, sizeof o);
}
}  // namespace

void mxCompose3f(const Mx34* a, const Mx34* b, Mx34* out) {
    // mulF applies its second argument first, so the order is swapped here to get a, then b.
    mulF(b, a, out);
}
void mxComposeInPlace3f(Mx34* a, const Mx34* b) {
    mulF(b, a, a);
}
void mxPreComposeInPlace3f(Mx34* a, const Mx34* b) {
    mulF(a, b, a);
}
void mxXProdMx3f(const Mx34* a, const Mx34* b, Mx34* out) {
    mulF(a, b, out);
}

void mxComposeInPlaceFloat3f(Mx34* a, const Mx34* b) {
#ifdef __SSE2__
    // Row i of b is read before row i of a is written, so b may be a.
    const __m128 p0 = _mm_loadu_ps(a->m), p1 = _mm_loadu_ps(a->m + 4), p2 = _mm_loadu_ps(a->m + 8);
    // A mask of all ones in lane 3 only: it keeps the row's translation and drops its rotation
    // entries.
    const __m128 last = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    const __m128 negZero = _mm_setr_ps(-0.0f, -0.0f, -0.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        const __m128 r = _mm_loadu_ps(b->m + 4 * i);
        // The shuffles spread r[0], r[1] and, below, r[2] over all four lanes, so a whole row of
        // the product is summed at once.
        __m128 o = _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(r, r, 0x00), p0), _mm_mul_ps(_mm_shuffle_ps(r, r, 0x55), p1));
        o = _mm_add_ps(o, _mm_mul_ps(_mm_shuffle_ps(r, r, 0xaa), p2));
        // Adds (-0.0, -0.0, -0.0, r[3]): the translation reaches column 3 and the other sums keep
        // their value, sign of zero included.
        o = _mm_add_ps(o, _mm_or_ps(_mm_and_ps(r, last), negZero));
        _mm_storeu_ps(a->m + 4 * i, o);
    }
#else
    float o[12];
    for (int i = 0; i < 3; ++i) {
        const float* r = b->m + 4 * i;
        for (int j = 0; j < 4; ++j)
            o[4 * i + j] = r[0] * a->m[j] + r[1] * a->m[4 + j] + r[2] * a->m[8 + j] + (j == 3 ? r[3] : -0.0f);
    }
    // Written only once all rows are done, since a supplies the rows for each of them and b may be
    // a.
    std::memcpy(a->m, o, sizeof o);
#endif
}

void mxGetMxTranslation3f(const Mx34* m, float* v) {
    v[0] = m->m[3], v[1] = m->m[7], v[2] = m->m[11];
}
void mxSetMxTranslation3f(Mx34* m, const float* v) {
    m->m[3] = v[0], m->m[7] = v[1], m->m[11] = v[2];
}
void mxAddMxTranslation3f(Mx34* m, const float* v) {
    for (int i = 0; i < 3; ++i)
        m->m[4 * i + 3] = static_cast<float>(double(m->m[4 * i + 3]) + v[i]);
}
void mxSubMxTranslation3f(Mx34* m, const float* v) {
    for (int i = 0; i < 3; ++i)
        m->m[4 * i + 3] = static_cast<float>(double(m->m[4 * i + 3]) - v[i]);
}

int32_t mxInvertMx3f(const Mx34* m, Mx34* out) {
    // The work runs on this copy and out is written last, so out may be m.
    Dm a = toD(m);
    double(*r)[4] = a.r;
    double c[3][3];  // cofactors, transposed: the adjugate
    c[0][0] = r[1][1] * r[2][2] - r[1][2] * r[2][1];
    c[0][1] = r[0][2] * r[2][1] - r[0][1] * r[2][2];
    c[0][2] = r[0][1] * r[1][2] - r[0][2] * r[1][1];
    c[1][0] = r[1][2] * r[2][0] - r[1][0] * r[2][2];
    c[1][1] = r[0][0] * r[2][2] - r[0][2] * r[2][0];
    c[1][2] = r[0][2] * r[1][0] - r[0][0] * r[1][2];
    c[2][0] = r[1][0] * r[2][1] - r[1][1] * r[2][0];
    c[2][1] = r[0][1] * r[2][0] - r[0][0] * r[2][1];
    c[2][2] = r[0][0] * r[1][1] - r[0][1] * r[1][0];
    // Expansion along the first row, using the first column of the adjugate.
    double det = r[0][0] * c[0][0] + r[0][1] * c[1][0] + r[0][2] * c[2][0];
    double n[3];
    for (int j = 0; j < 3; ++j)
        n[j] = std::sqrt(r[0][j] * r[0][j] + r[1][j] * r[1][j] + r[2][j] * r[2][j]);
    // The product of the column lengths is the largest value |det| can reach, so comparing the two
    // measures how flat the matrix is whatever its size. A uniform scale of 0.001 has det 1e-9 and
    // scale 1e-9, a ratio of 1, and is inverted normally. A NaN fails the comparison and takes the
    // damped branch.
    double scale = n[0] * n[1] * n[2];
    Dm inv;
    int32_t rc = 0;
    if (scale > 0 && std::fabs(det) > 1e-12 * scale) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) inv.r[i][j] = c[i][j] / det;
    } else {
        // Singular: the damped least-squares inverse (A^T A + l I)^-1 A^T,
        // finite for every matrix.
        double ata[3][3];
        double tr = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                ata[i][j] = r[0][i] * r[0][j] + r[1][i] * r[1][j] + r[2][i] * r[2][j];
                if (i == j) tr += ata[i][j];
            }
        // Proportional to the trace so that it follows the matrix's size; the fixed value serves a
        // 3x3 part of zeros, whose trace is 0.
        double lambda = tr > 0 ? tr * 1e-9 : 1e-30;
        Mx34 damped = {};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                damped.m[i * 4 + j] = static_cast<float>(ata[i][j] + (i == j ? lambda : 0));
        Dm di = toD(&damped);
        double(*q)[4] = di.r;
        double k[3][3];
        k[0][0] = q[1][1] * q[2][2] - q[1][2] * q[2][1];
        k[0][1] = q[0][2] * q[2][1] - q[0][1] * q[2][2];
        k[0][2] = q[0][1] * q[1][2] - q[0][2] * q[1][1];
        k[1][0] = q[1][2] * q[2][0] - q[1][0] * q[2][2];
        k[1][1] = q[0][0] * q[2][2] - q[0][2] * q[2][0];
        k[1][2] = q[0][2] * q[1][0] - q[0][0] * q[1][2];
        k[2][0] = q[1][0] * q[2][1] - q[1][1] * q[2][0];
        k[2][1] = q[0][1] * q[2][0] - q[0][0] * q[2][1];
        k[2][2] = q[0][0] * q[1][1] - q[0][1] * q[1][0];
        double dd = q[0][0] * k[0][0] + q[0][1] * k[1][0] + q[0][2] * k[2][0];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double s = 0;
                // Multiplies by the transpose of A, hence r[j][m2]. Flattening onto z = 0, diag(1,
                // 1, 0), comes back as diag(1, 1, 0): x and y are recovered, and the lost z maps
                // to 0.
                for (int m2 = 0; m2 < 3; ++m2) s += (dd != 0 ? k[i][m2] / dd : 0) * r[j][m2];
                inv.r[i][j] = std::isfinite(s) ? s : 0;
            }
        rc = -1;
    }
    // The inverse must undo the move after the turn, so its translation is -(inverse 3x3 x t). A
    // pure move by (5, 0, 0) gives (-5, 0, 0). This runs for the damped result as well.
    for (int i = 0; i < 3; ++i)
        inv.r[i][3] = -(inv.r[i][0] * r[0][3] + inv.r[i][1] * r[1][3] + inv.r[i][2] * r[2][3]);
    fromD(inv, out);
    return rc;
}

void mxUnMatrix3f(const Mx34* m, Mx34* rot, float* scale) {
    Dm a = toD(m);
    double c[3][3];
    // c[j] holds column j of the matrix, so each axis can be handled as one vector.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) c[j][i] = a.r[i][j];
    auto dot = [](const double* u, const double* v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    // Scales u to unit length in place and returns the length it had. A zero vector stays zero and
    // returns 0, which the shear divisions below check for.
    auto norm = [&](double* u) {
        double l = std::sqrt(dot(u, u));
        if (l != 0)
            for (int i = 0; i < 3; ++i) u[i] /= l;
        return l;
    };
    double s[6];
    s[0] = norm(c[0]);
    // Measured before c[1] loses its part along c[0]. The columns (2, 0, 0) and (3, 4, 0) give a
    // dot of 3, then (0, 4, 0) with length 4, so the xy shear ends as 3 / 4 = 0.75.
    s[3] = dot(c[0], c[1]);
    for (int i = 0; i < 3; ++i) c[1][i] -= s[3] * c[0][i];
    s[1] = norm(c[1]);
    if (s[1] != 0) s[3] /= s[1];
    s[4] = dot(c[0], c[2]);
    for (int i = 0; i < 3; ++i) c[2][i] -= s[4] * c[0][i];
    // c[0] is already removed from c[2] and is perpendicular to c[1], so taking out the c[1] part
    // leaves c[2] perpendicular to both.
    s[5] = dot(c[1], c[2]);
    for (int i = 0; i < 3; ++i) c[2][i] -= s[5] * c[1][i];
    s[2] = norm(c[2]);
    if (s[2] != 0) {
        s[4] /= s[2];
        s[5] /= s[2];
    }
    double x[3] = {c[1][1] * c[2][2] - c[1][2] * c[2][1], c[1][2] * c[2][0] - c[1][0] * c[2][2],
                   c[1][0] * c[2][1] - c[1][1] * c[2][0]};
    if (dot(c[0], x) < 0)
        for (auto& col : c)
            for (double& v : col) v = -v;
    Dm r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r.r[i][j] = c[j][i];
        r.r[i][3] = a.r[i][3];
    }
    fromD(r, rot);
    // Six floats are written: three scales, then three shears.
    for (int i = 0; i < 6; ++i) scale[i] = static_cast<float>(s[i]);
}

void mxRotateAxes3f(const Mx34* m, const float* in, float* out) {
    float y[3], z[3], x[3];
    // in holds X, Y and Z as three triples. The X triple is not read, since X is rebuilt from the
    // other two.
    mxRotateVec3f(in + 3, y, m);
    mxRotateVec3f(in + 6, z, m);
    mxNormalize3f(y);
    mxNormalize3f(z);
    mxXProdVec3f(y, z, x);
    mxNormalize3f(x);
    // Z keeps its turned direction and Y gives way: after a shear the two may no longer be
    // perpendicular. Z and X are perpendicular unit vectors here, so Y needs no further
    // normalising.
    mxXProdVec3f(z, x, y);
    // Copied from locals at the end, so out may be in.
    std::memcpy(out, x, sizeof x);
    std::memcpy(out + 3, y, sizeof y);
    std::memcpy(out + 6, z, sizeof z);
}

void mxMakeRotMx3f(const float* centre, const float* axis, float angle, Mx34* out, Mx34* inv) {
    // The angle is in radians and widened first, so the cosine and sine are computed in double.
    const double a = angle;
    mxMakeRotMxCosSin3f(centre, axis, std::cos(a), std::sin(a), out, inv);
}

void mxMakeRotMxCosSin3f(const float* centre, const float* axis, double cosA, double sinA,
                         Mx34* out, Mx34* inv) {
    // Clockwise seen from the tip: the right-handed turn by -angle. The
    // inverse turns by +angle: the same cosine, the sine negated, which is
    // the transposed rotation.
    const double c = cosA, s = -sinA, k = 1 - c;
    const double x = axis[0], y = axis[1], z = axis[2];
    Dm r = identityD();
    // With the axis on +Z, cosA = 0 and sinA = 1, s is -1 and k is 1: r[0][0] = 0 and r[1][0] =
    // -1, so (1, 0, 0) goes to (0, -1, 0). The axis must have unit length, or the result also
    // stretches.
    r.r[0][0] = c + x * x * k;
    r.r[0][1] = x * y * k - z * s;
    r.r[0][2] = x * z * k + y * s;
    r.r[1][0] = y * x * k + z * s;
    r.r[1][1] = c + y * y * k;
    r.r[1][2] = y * z * k - x * s;
    r.r[2][0] = z * x * k - y * s;
    r.r[2][1] = z * y * k + x * s;
    r.r[2][2] = c + z * z * k;
    for (int pass = 0; pass < 2; ++pass) {
        Mx34* dst = pass == 0 ? out : inv;
        // Either output may be null when the caller needs only the other.
        if (!dst) continue;
        Dm d = r;
        if (pass == 1)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) d.r[i][j] = r.r[j][i];
        if (centre) {
            // The translation centre - R x centre keeps the centre in place, and is worked out
            // from this pass's own rotation. A half turn about Z through (1, 0, 0) sends the
            // centre to (-1, 0, 0), so the move is (2, 0, 0).
            for (int i = 0; i < 3; ++i)
                d.r[i][3] = centre[i] -
                            (d.r[i][0] * centre[0] + d.r[i][1] * centre[1] + d.r[i][2] * centre[2]);
        }
        fromD(d, dst);
    }
}

int32_t mxMakeRotAboutCenter3f(const float* centre, const float* rot, Mx34* out, Mx34* inv,
                               int32_t toOrigin) {
    // A centre at the origin is treated as none, so an identity rotation then returns 0 rather
    // than 1.
    if (isZero3(centre)) centre = nullptr;
    static const float kIdentity3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double c[3] = {0, 0, 0};
    if (centre) c[0] = centre[0], c[1] = centre[1], c[2] = centre[2];
    // Compared byte by byte: an entry of -0.0, or one off by a rounding error, makes this a real
    // rotation and the result 2.
    if (std::memcmp(rot, kIdentity3, sizeof kIdentity3) != 0) {
        Dm o, v;
        for (int i = 0; i < 3; ++i) {
            double rc = 0, tc = 0;
            for (int j = 0; j < 3; ++j) {
                o.r[i][j] = rot[i * 3 + j];
                // The inverse is taken as the transpose, which holds only while the rows of rot
                // are perpendicular unit vectors.
                v.r[i][j] = rot[j * 3 + i];
                rc += double(rot[i * 3 + j]) * c[j];
                tc += double(rot[j * 3 + i]) * c[j];
            }
            // With toOrigin, p goes to R (p - c), so the centre lands on 0; otherwise c is added
            // back and the centre stays. The inverse correspondingly sends 0 to c, or keeps c
            // fixed.
            o.r[i][3] = -rc + (toOrigin ? 0 : c[i]);
            v.r[i][3] = toOrigin ? c[i] : c[i] - tc;
        }
        if (out) fromD(o, out);
        if (inv) fromD(v, inv);
        return 2;
    }
    if (out) *out = kMxIdentity;
    if (inv) *inv = kMxIdentity;
    // Without a rotation only the move to the origin is left, so a centre that would merely stay
    // fixed yields the identity.
    if (!centre || !toOrigin) return 0;
    if (out)
        for (int i = 0; i < 3; ++i) out->m[4 * i + 3] = static_cast<float>(-c[i]);
    if (inv)
        for (int i = 0; i < 3; ++i) inv->m[4 * i + 3] = static_cast<float>(c[i]);
    return 1;
}

void mxMakeScaleMx3f(const float* centre, const float* axes, int32_t bits, float f, Mx34* out,
                     Mx34* inv) {
    // With axes given but no bit set, neither output is written and both keep what they held.
    // Without axes the same bits write the identity.
    if (axes && (bits & 7) == 0) return;
    for (int pass = 0; pass < 2; ++pass) {
        Mx34* dst = pass == 0 ? out : inv;
        if (!dst) continue;
        // The inverse scales by 1 / f about the same centre, so f must not be 0 when inv is
        // wanted.
        double k = pass == 0 ? double(f) : 1.0 / double(f);
        Dm s = identityD();
        if (!axes) {
            for (int i = 0; i < 3; ++i)
                if (bits & (1 << i)) s.r[i][i] = k;
        } else if ((bits & 7) == 7) {
            for (int i = 0; i < 3; ++i) s.r[i][i] = k;
        } else {
            int b = bits & 7;
            bool one = b == 1 || b == 2 || b == 4;
            // One axis: scale along it. Two: scale across the third, that is
            // within the plane of the two.
            int idx = one ? (b == 1 ? 0 : b == 2 ? 1 : 2) : (b == 6 ? 0 : b == 5 ? 1 : 2);
            // The chosen axis, or for two bits the one left out: bits 6 pick axis 0, 5 axis 1 and
            // 3 axis 2.
            double d[3] = {axes[idx * 3], axes[idx * 3 + 1], axes[idx * 3 + 2]};
            double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // The axes need not have unit length; the products below do need it. A zero axis is
            // left as it is, which yields the identity for one bit and a uniform scale for two.
            if (l != 0)
                for (double& v : d) v /= l;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    double p = d[i] * d[j];
                    // p projects onto d. With d = (0, 0, 1) and k = 2, one bit gives diag(1, 1,
                    // 2), stretching along d, and two bits give diag(2, 2, 1), stretching
                    // everything but d.
                    s.r[i][j] =
                        one ? (i == j ? 1.0 : 0.0) + (k - 1) * p : (i == j ? k : 0.0) + (1 - k) * p;
                }
        }
        if (centre) {
            // The same fixed-point move as for rotations: scaling by 2 about (3, 0, 0) takes the
            // centre to 6, so x moves by -3.
            for (int i = 0; i < 3; ++i)
                s.r[i][3] = centre[i] -
                            (s.r[i][0] * centre[0] + s.r[i][1] * centre[1] + s.r[i][2] * centre[2]);
        }
        fromD(s, dst);
    }
}

int32_t mxMakeDirToZMx3f(const float* origin, const float* d, Mx34* out) {
    if (isZero3(origin)) origin = nullptr;
    // An exact test; a direction merely close to +Z goes through the general turn and returns 2.
    if (d[2] == 1.0f) {
        *out = kMxIdentity;
        if (!origin) return 0;
        for (int i = 0; i < 3; ++i) out->m[4 * i + 3] = -origin[i];
        return 1;
    }
    double dd[3] = {d[0], d[1], d[2]};
    double r[3][3];
    dirToZRows(dd, r);
    Dm o;
    for (int i = 0; i < 3; ++i) {
        double t = 0;
        for (int j = 0; j < 3; ++j) {
            o.r[i][j] = r[i][j];
            if (origin) t += r[i][j] * origin[j];
        }
        // The turn comes first and the move second, so the move is the turned origin negated,
        // which brings origin to 0.
        o.r[i][3] = -t;
    }
    fromD(o, out);
    return 2;
}

int32_t mxLineHitZ0(const float* line, float* out) {
    const float* o = line;
    const float* d = line + 3;
    // A line parallel to the plane, even one lying in it, returns 0 and leaves out untouched.
    if (std::fabs(d[2]) < 1e-18) return 0;
    // From (0, 0, 4) along (1, 0, -2), t is 2 and the hit is (2, 0, 0), ahead of the start. A
    // start on the plane has t = 0 and counts as ahead.
    double t = -double(o[2]) / d[2];
    out[0] = static_cast<float>(o[0] + t * d[0]);
    out[1] = static_cast<float>(o[1] + t * d[1]);
    out[2] = 0;
    return t >= 0 ? 1 : -1;
}

int32_t mxMakeMxFromXZO3f(const float* x, const float* z, const float* origin, Mx34* out,
                          Mx34* inv) {
    float y[3];
    // z x x, in this order, makes the frame right-handed.
    mxXProdVec3f(z, x, y);
    for (int r = 0; r < 3; ++r) {
        out->m[r * 4 + 0] = x[r];
        out->m[r * 4 + 1] = y[r];
        out->m[r * 4 + 2] = z[r];
        out->m[r * 4 + 3] = origin[r];
    }
    // x and z need not be perpendicular or of unit length, so a transpose would not do as the
    // inverse. Parallel x and z give a zero y column and the result -1. inv is written in either
    // case and must not be null.
    return mxInvertMx3f(out, inv);
}
