// Face orientation: the Newell normal, the choice of the three normal
// corners, reversal and reorientation, the pairing of coincident faces and
// the convexity test of a four-cornered face. Holds: after
// faceChooseNormalCorners or faceOrientByNewell, faceNormal points the same
// way as the outline's Newell normal.
#include <cmath>
#include <cstring>

#include "core/base/rectutil.h"
#include "core/base/vector.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
void cornerNormal(const float* v, const PolyFace* f, float* out) {
    const float* p0 = v + 3 * f->corners[f->normalCorners[0]].vertex;
    const float* p1 = v + 3 * f->corners[f->normalCorners[1]].vertex;
    const float* p2 = v + 3 * f->corners[f->normalCorners[2]].vertex;
    float a[3], b[3];
    mxSubVecInto3f(p2, p1, a);
    mxSubVecInto3f(p0, p1, b);
    mxXProdVec3f(a, b, out);
}

int16_t findCorner(const PolyFace* g, uint32_t v) {
    for (int16_t c = 0; c < g->count; ++c) {
        if (g->corners[c].vertex == v) return c;
    }
    return -1;
}
}  // namespace

void faceNewellNormal(float* n, const float* v, const PolyFace* f) {
    n[0] = n[1] = n[2] = 0.0f;
    for (int16_t c = 0; c < f->count; ++c) {
        const float* P = v + 3 * f->corners[c].vertex;
        const float* Q = v + 3 * f->corners[c == 0 ? f->count - 1 : c - 1].vertex;
        n[0] += (Q[1] - P[1]) * (P[2] + Q[2]);
        n[1] += (Q[2] - P[2]) * (P[0] + Q[0]);
        n[2] += (Q[0] - P[0]) * (P[1] + Q[1]);
    }
}

void faceChooseNormalCorners(const float* v, PolyFace* f) {
    int16_t n = f->count;
    if (n < 3) return;
    // Runs for every face of every load: the cosine of the angle between
    // the fan triangle's normal and the Newell normal is taken as one
    // quotient instead of normalising both vectors.
    if (n == 3) {
        // A triangle's Newell normal is its own fan normal: only a
        // degenerate triangle (no normal) takes the other order.
        const float* P0 = v + 3 * f->corners[0].vertex;
        const float* P1 = v + 3 * f->corners[1].vertex;
        const float* P2 = v + 3 * f->corners[2].vertex;
        double a0 = double(P1[0]) - P0[0], a1 = double(P1[1]) - P0[1], a2 = double(P1[2]) - P0[2];
        double b0 = double(P2[0]) - P0[0], b1 = double(P2[1]) - P0[1], b2 = double(P2[2]) - P0[2];
        double t0 = a1 * b2 - a2 * b1, t1 = a2 * b0 - a0 * b2, t2 = a0 * b1 - a1 * b0;
        bool some = t0 != 0 || t1 != 0 || t2 != 0;
        f->normalCorners[0] = some ? 2 : 1;
        f->normalCorners[1] = 0;
        f->normalCorners[2] = some ? 1 : 2;
        return;
    }
    float N[3];
    faceNewellNormal(N, v, f);
    faceChooseNormalCornersWithNormal(v, f, N);
}

void faceChooseNormalCornersWithNormal(const float* v, PolyFace* f, const float* N) {
    const int16_t n = f->count;
    if (n <= 3) {
        faceChooseNormalCorners(v, f);
        return;
    }
    double nn = double(N[0]) * N[0] + double(N[1]) * N[1] + double(N[2]) * N[2];
    int16_t j = 1;
    double d = 0;
    for (j = 1; j <= n - 2; ++j) {
        const float* P0 = v + 3 * f->corners[0].vertex;
        const float* P1 = v + 3 * f->corners[j].vertex;
        const float* P2 = v + 3 * f->corners[j + 1].vertex;
        double a0 = double(P1[0]) - P0[0], a1 = double(P1[1]) - P0[1], a2 = double(P1[2]) - P0[2];
        double b0 = double(P2[0]) - P0[0], b1 = double(P2[1]) - P0[1], b2 = double(P2[2]) - P0[2];
        double t0 = a1 * b2 - a2 * b1, t1 = a2 * b0 - a0 * b2, t2 = a0 * b1 - a1 * b0;
        double tt = t0 * t0 + t1 * t1 + t2 * t2;
        d = (tt > 0 && nn > 0) ? (t0 * N[0] + t1 * N[1] + t2 * N[2]) / std::sqrt(tt * nn) : 0.0;
        if (d >= 0.95 || d <= -0.95 || j == n - 2) break;
    }
    // The corner indices fit a byte for faces of up to 256 corners; larger
    // faces keep a fan triangle near their start.
    if (j + 1 > 255) j = 1;
    if (d > 0) {
        f->normalCorners[0] = static_cast<uint8_t>(j + 1);
        f->normalCorners[1] = 0;
        f->normalCorners[2] = static_cast<uint8_t>(j);
    } else {
        f->normalCorners[0] = static_cast<uint8_t>(j);
        f->normalCorners[1] = 0;
        f->normalCorners[2] = static_cast<uint8_t>(j + 1);
    }
}

void faceReverse(PolyFace* f) {
    int16_t n = f->count;
    for (int16_t i = 0, k = n - 1; i < k; ++i, --k) {
        FaceCorner t = f->corners[i];
        f->corners[i] = f->corners[k];
        f->corners[k] = t;
    }
    uint8_t c0 = f->normalCorners[0], c1 = f->normalCorners[1], c2 = f->normalCorners[2];
    f->normalCorners[0] = static_cast<uint8_t>(n - 1 - c2);
    f->normalCorners[1] = static_cast<uint8_t>(n - 1 - c1);
    f->normalCorners[2] = static_cast<uint8_t>(n - 1 - c0);
}

void faceOrientByNewell(const float* v, PolyFace* f) {
    if (f->count < 3) return;
    float N[3], C[3];
    faceNewellNormal(N, v, f);
    cornerNormal(v, f, C);
    if (mxDProdVec3f(N, C) >= 0) return;
    faceReverse(f);
    uint8_t t = f->normalCorners[0];
    f->normalCorners[0] = f->normalCorners[2];
    f->normalCorners[2] = t;
}

int32_t polyhPairCoincidentFaces(Polyhedron* p) {
    int32_t rc = polyhComputeAdjacency(p);
    if (rc < 0) return rc;
    for (int32_t i = 0; i < p->faceCount; ++i)
        p->faces[i]->flags &= static_cast<uint8_t>(~kFacePaired);
    for (int32_t fi = 0; fi < p->faceCount; ++fi) {
        PolyFace* f = p->faces[fi];
        if (f->count < 2) continue;
        uint32_t v = f->corners[0].vertex;
        uint32_t gi = f->corners[0].nextFace;
        for (int32_t guard = 0; gi != static_cast<uint32_t>(fi) &&
                                gi < static_cast<uint32_t>(p->faceCount) && guard <= p->faceCount;
             ++guard) {
            PolyFace* g = p->faces[gi];
            int16_t m = findCorner(g, v);
            if (m < 0) break;
            if (gi > static_cast<uint32_t>(fi) && g->count == f->count) {
                int16_t n = f->count;
                bool forward = g->corners[(m + 1) % n].vertex == f->corners[1].vertex;
                bool match = true;
                for (int16_t k = 0; k < n && match; ++k) {
                    int16_t gk = forward ? (m + k) % n : (m - k + n) % n;
                    match = g->corners[gk].vertex == f->corners[k].vertex;
                }
                if (match) {
                    f->flags |= kFacePaired;
                    g->flags |= kFacePaired;
                    if (forward) faceReverse(g);
                    m = findCorner(g, v);
                }
            }
            gi = g->corners[m].nextFace;
        }
    }
    return 0;
}

int32_t geoPointInTriangle(const PolyFace* face, const float* vertices) {
    const int32_t n = face->count;
    if (n < 3) return 0;
    // A normal corner past the last counts round the face again (taken off
    // by subtraction: a division costs more than the rest of the test).
    auto v = [&](int32_t k) {
        while (k >= n) k -= n;
        return vertices + 3 * face->corners[k].vertex;
    };
    const float* p0 = v(face->normalCorners[0]);
    const float* p1 = v(face->normalCorners[1]);
    const float* p2 = v(face->normalCorners[2]);
    double u[3], w[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = double(p0[i]) - p1[i];
        w[i] = double(p2[i]) - p1[i];
    }
    const double nv[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                          u[0] * w[1] - u[1] * w[0]};
    const double ax = std::fabs(nv[0]), ay = std::fabs(nv[1]), az = std::fabs(nv[2]);
    const int drop = (ax > ay && ax > az) ? 0 : (ay >= ax && ay >= az) ? 1 : 2;
    if (nv[drop] == 0) return 0;
    // The remaining axes in cyclic order: a triple that turns the way of
    // the normal has the sign of its dropped component. A zero turn fails.
    const int i = (drop + 1) % 3, j = (drop + 2) % 3;
    const bool wantNegative = nv[drop] < 0;
    // Each triple (k, k + 1, k + 2) round the face: the turn from the edge
    // into corner k + 1 (p) to the edge out of it (q), each edge's
    // differences worked out once. The same figure to the bit as
    // (a - b) x (c - b): negating a difference or a product rounds alike.
    const float* b = vertices + 3 * face->corners[1].vertex;
    double pi = double(b[i]) - vertices[3 * face->corners[0].vertex + i];
    double pj = double(b[j]) - vertices[3 * face->corners[0].vertex + j];
    for (int32_t k = 0; k < n; ++k) {
        const int32_t next = k + 2 < n ? k + 2 : k + 2 - n;
        const float* c = vertices + 3 * face->corners[next].vertex;
        const double qi = double(c[i]) - b[i], qj = double(c[j]) - b[j];
        const double area = qi * pj - pi * qj;
        if (area == 0 || (area < 0) != wantNegative) return 0;
        pi = qi;
        pj = qj;
        b = c;
    }
    return 1;
}
