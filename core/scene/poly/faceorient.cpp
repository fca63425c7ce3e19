// Face orientation: the Newell normal, the choice of the three normal
// corners, reversal and reorientation, and the pairing of coincident
// faces. Holds: after faceChooseNormalCorners or faceOrientByNewell,
// faceNormal points the same way as the outline's Newell normal.
#include <cstring>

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
    float N[3];
    faceNewellNormal(N, v, f);
    mxNormalize3f(N);
    int16_t j = 1;
    float d = 0;
    for (j = 1; j <= n - 2; ++j) {
        const float* P0 = v + 3 * f->corners[0].vertex;
        const float* P1 = v + 3 * f->corners[j].vertex;
        const float* P2 = v + 3 * f->corners[j + 1].vertex;
        float a[3], b[3], T[3];
        mxSubVecInto3f(P1, P0, a);
        mxSubVecInto3f(P2, P0, b);
        mxXProdVec3f(a, b, T);
        mxNormalize3f(T);
        d = mxDProdVec3f(T, N);
        if (d >= 0.95f || d <= -0.95f || j == n - 2) break;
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
    for (int32_t i = 0; i < p->faceCount; ++i) p->faces[i]->flags &= static_cast<uint8_t>(~kFacePaired);
    for (int32_t fi = 0; fi < p->faceCount; ++fi) {
        PolyFace* f = p->faces[fi];
        if (f->count < 2) continue;
        uint32_t v = f->corners[0].vertex;
        uint32_t gi = f->corners[0].nextFace;
        for (int32_t guard = 0; gi != static_cast<uint32_t>(fi) && gi < static_cast<uint32_t>(p->faceCount) &&
                                guard <= p->faceCount;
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
