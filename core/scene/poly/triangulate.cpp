// Triangulation of a face with holes, and tessellation of a polyhedron.
// The face is projected onto the plane that drops the largest component of
// its normal; each hole is joined to the outline by a bridge (two extra
// corners per hole, so a face of n corners and holes of h1, h2, ... gives
// n - 2 + the sum of (hi + 2) triangles), then ears are cut. Triangles list
// their corners in the cyclic order of the outline, so they keep the
// face's winding.
#include <cmath>
#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
struct Pt {
    float x, y;
};

double cross(const Pt& a, const Pt& b, const Pt& c) {
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

double loopArea(const Pt* pts, const int32_t* idx, int32_t n) {
    double s = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Pt& a = pts[idx[i]];
        const Pt& b = pts[idx[(i + 1) % n]];
        s += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return s / 2;
}

bool segmentsCross(const Pt& a, const Pt& b, const Pt& c, const Pt& d) {
    double d1 = cross(a, b, c), d2 = cross(a, b, d), d3 = cross(c, d, a), d4 = cross(c, d, b);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool samePoint(const Pt& a, const Pt& b) { return a.x == b.x && a.y == b.y; }

// Joins a hole loop into the polygon ring at its visible vertex.
bool bridgeHole(const Pt* pts, int32_t* ring, int32_t* count, const int32_t* hole, int32_t hn,
                const int32_t* const* others, const int32_t* otherCounts, int32_t otherN) {
    int32_t m = 0;
    for (int32_t i = 1; i < hn; ++i) {
        if (pts[hole[i]].x > pts[hole[m]].x) m = i;
    }
    const Pt& M = pts[hole[m]];
    int32_t best = -1;
    double bestD = 0;
    for (int32_t i = 0; i < *count; ++i) {
        const Pt& P = pts[ring[i]];
        double dx = static_cast<double>(P.x) - M.x, dy = static_cast<double>(P.y) - M.y;
        double d = dx * dx + dy * dy;
        if (best >= 0 && d >= bestD) continue;
        bool blocked = false;
        for (int32_t k = 0; k < *count && !blocked; ++k) {
            const Pt& a = pts[ring[k]];
            const Pt& b = pts[ring[(k + 1) % *count]];
            if (samePoint(a, P) || samePoint(b, P)) continue;
            blocked = segmentsCross(M, P, a, b);
        }
        for (int32_t o = 0; o < otherN && !blocked; ++o) {
            for (int32_t k = 0; k < otherCounts[o] && !blocked; ++k) {
                const Pt& a = pts[others[o][k]];
                const Pt& b = pts[others[o][(k + 1) % otherCounts[o]]];
                if (samePoint(a, M) || samePoint(b, M)) continue;
                blocked = segmentsCross(M, P, a, b);
            }
        }
        if (!blocked) {
            best = i;
            bestD = d;
        }
    }
    if (best < 0) best = 0;
    // ring[0..best], hole from m round to m, ring[best], ring[best+1..]
    int32_t n = *count;
    std::memmove(ring + best + hn + 3, ring + best + 1, static_cast<size_t>(n - best - 1) * sizeof(int32_t));
    for (int32_t k = 0; k <= hn; ++k) ring[best + 1 + k] = hole[(m + k) % hn];
    ring[best + hn + 2] = ring[best];
    *count = n + hn + 2;
    return true;
}

bool insideTriangle(const Pt& p, const Pt& a, const Pt& b, const Pt& c, double sign) {
    return cross(a, b, p) * sign > 0 && cross(b, c, p) * sign > 0 && cross(c, a, p) * sign > 0;
}

int32_t earClip(const Pt* pts, int32_t* ring, int32_t n, double sign, int32_t* out, int32_t capacity) {
    int32_t made = 0;
    int32_t i = 0, sinceCut = 0;
    while (n > 3 && 3 * (made + 1) <= capacity) {
        int32_t prev = (i + n - 1) % n, next = (i + 1) % n;
        const Pt &a = pts[ring[prev]], &b = pts[ring[i]], &c = pts[ring[next]];
        bool ear = cross(a, b, c) * sign > 0;
        for (int32_t k = 0; ear && k < n; ++k) {
            if (k == prev || k == i || k == next) continue;
            const Pt& q = pts[ring[k]];
            if (samePoint(q, a) || samePoint(q, b) || samePoint(q, c)) continue;
            if (insideTriangle(q, a, b, c, sign)) ear = false;
        }
        // A ring with no ear left (degenerate or self-touching) is cut
        // anyway, so the count of triangles stays what the face promises.
        if (ear || sinceCut > n) {
            out[3 * made] = ring[prev];
            out[3 * made + 1] = ring[i];
            out[3 * made + 2] = ring[next];
            ++made;
            std::memmove(ring + i, ring + i + 1, static_cast<size_t>(n - i - 1) * sizeof(int32_t));
            --n;
            if (i >= n) i = 0;
            if (i > 0) --i;
            sinceCut = 0;
            continue;
        }
        i = (i + 1) % n;
        ++sinceCut;
    }
    if (n == 3 && 3 * (made + 1) <= capacity) {
        out[3 * made] = ring[0];
        out[3 * made + 1] = ring[1];
        out[3 * made + 2] = ring[2];
        ++made;
    }
    return made;
}

int32_t allCorners(const PolyFace* f) {
    int32_t n = f->count;
    for (uint8_t h = 0; h < f->holeCount; ++h) n += f->holes[h]->count;
    return n;
}
}  // namespace

int32_t faceTriangleCount(const PolyFace* f) {
    int32_t t = f->count - 2;
    for (uint8_t h = 0; h < f->holeCount; ++h) t += f->holes[h]->count + 2;
    return t < 0 ? 0 : t;
}

int16_t faceTriangulate(const PolyFace* f, const float* v, int32_t* out, int32_t capacity) {
    if (f->count < 3) return 0;
    int32_t total = allCorners(f);
    int32_t ringCap = total + 2 * f->holeCount + 1;
    void* block = memAlloc(static_cast<size_t>(total) * sizeof(Pt) + static_cast<size_t>(ringCap + total) * sizeof(int32_t));
    if (!block) return 0;
    Pt* pts = static_cast<Pt*>(block);
    int32_t* ring = reinterpret_cast<int32_t*>(pts + total);
    int32_t* holeIdx = ring + ringCap;
    float N[3];
    faceNormal(v, f, N);
    int drop;
    if (std::fabs(N[0]) >= std::fabs(N[1])) {
        drop = std::fabs(N[2]) >= std::fabs(N[0]) ? 2 : 0;
    } else {
        drop = std::fabs(N[2]) >= std::fabs(N[1]) ? 2 : 1;
    }
    const int ax[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    int32_t k = 0;
    auto project = [&](const FaceCorner* c, int16_t n) {
        for (int16_t i = 0; i < n; ++i, ++k) {
            const float* p = v + 3 * c[i].vertex;
            pts[k] = {p[ax[drop][0]], p[ax[drop][1]]};
        }
    };
    project(f->corners, f->count);
    for (uint8_t h = 0; h < f->holeCount; ++h) project(f->holes[h]->corners, f->holes[h]->count);
    int32_t n = f->count;
    for (int32_t i = 0; i < n; ++i) ring[i] = i;
    double sign = loopArea(pts, ring, n) >= 0 ? 1.0 : -1.0;
    // Holes: each runs against the outline; the one reaching furthest in x
    // is joined first so later bridges see the earlier ones as outline.
    int32_t start = f->count;
    const int32_t* holeStarts[256];
    int32_t holeCounts[256];
    for (uint8_t h = 0; h < f->holeCount; ++h) {
        int32_t hn = f->holes[h]->count;
        for (int32_t i = 0; i < hn; ++i) holeIdx[start - f->count + i] = start + i;
        int32_t* loop = holeIdx + (start - f->count);
        if (hn >= 1 && loopArea(pts, loop, hn) * sign > 0) {
            for (int32_t a = 0, b = hn - 1; a < b; ++a, --b) {
                int32_t t = loop[a];
                loop[a] = loop[b];
                loop[b] = t;
            }
        }
        holeStarts[h] = loop;
        holeCounts[h] = hn;
        start += hn;
    }
    bool joined[256] = {};
    for (uint8_t round = 0; round < f->holeCount; ++round) {
        int32_t pick = -1;
        float bestX = 0;
        for (uint8_t h = 0; h < f->holeCount; ++h) {
            if (joined[h] || holeCounts[h] < 1) continue;
            float mx = pts[holeStarts[h][0]].x;
            for (int32_t i = 1; i < holeCounts[h]; ++i) mx = pts[holeStarts[h][i]].x > mx ? pts[holeStarts[h][i]].x : mx;
            if (pick < 0 || mx > bestX) {
                pick = h;
                bestX = mx;
            }
        }
        if (pick < 0) break;
        joined[pick] = true;
        const int32_t* rest[256];
        int32_t restCounts[256];
        int32_t rn = 0;
        for (uint8_t h = 0; h < f->holeCount; ++h) {
            if (joined[h]) continue;
            rest[rn] = holeStarts[h];
            restCounts[rn++] = holeCounts[h];
        }
        bridgeHole(pts, ring, &n, holeStarts[pick], holeCounts[pick], rest, restCounts, rn);
    }
    int32_t made = earClip(pts, ring, n, sign, out, capacity);
    memFree(block);
    return static_cast<int16_t>(made > INT16_MAX ? INT16_MAX : made);
}

int32_t polyhTessellate(Polyhedron* p) {
    int32_t rc = meshRebuildFacesTree(p);
    if (rc < 0) return rc;
    meshFreeTree(p);
    int64_t T = 0;
    int32_t tmax = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        int32_t t = faceTriangleCount(p->faces[i]);
        T += t;
        if (t > tmax) tmax = t;
    }
    if (T == p->faceCount || T > INT32_MAX / 2) return 0;
    PolyFace** faces = static_cast<PolyFace**>(memCalloc(static_cast<size_t>(T ? T : 1) * sizeof(PolyFace*)));
    int32_t* tris = static_cast<int32_t*>(memAlloc(static_cast<size_t>(3 * tmax + 3) * sizeof(int32_t)));
    FaceCorner* buf = static_cast<FaceCorner*>(memAlloc(static_cast<size_t>(tmax + 2 + 2 * 255) * sizeof(FaceCorner)));
    int32_t made = 0;
    bool failed = !faces || !tris || !buf;
    // The new list is built whole before any old face goes, so running out
    // of memory part way leaves the polyhedron as it was.
    for (int32_t i = 0; !failed && i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        int32_t t = faceTriangleCount(f);
        if (t == 1 && f->holeCount == 0) {
            faces[made++] = f;
            continue;
        }
        int32_t k = 0;
        for (int16_t c = 0; c < f->count; ++c) buf[k++] = f->corners[c];
        for (uint8_t h = 0; h < f->holeCount; ++h) {
            for (int16_t c = 0; c < f->holes[h]->count; ++c) buf[k++] = f->holes[h]->corners[c];
        }
        int32_t got = faceTriangulate(f, p->vertices, tris, 3 * t);
        for (int32_t j = 0; j < got; ++j) {
            PolyFace* tri = faceNewEmpty(3);
            if (!tri) {
                failed = true;
                break;
            }
            for (int c = 0; c < 3; ++c) tri->corners[c] = buf[tris[3 * j + c]];
            tri->flags = f->flags;
            tri->material = f->material;
            tri->normalCorners[0] = 0;
            tri->normalCorners[1] = 1;
            tri->normalCorners[2] = 2;
            faces[made++] = tri;
        }
    }
    memFree(tris);
    memFree(buf);
    if (failed) {
        for (int32_t j = 0; faces && j < made; ++j) {
            bool old = false;
            for (int32_t i = 0; i < p->faceCount && !old; ++i) old = p->faces[i] == faces[j];
            if (!old) faceFree(&faces[j]);
        }
        memFree(faces);
        return -1;
    }
    for (int32_t i = 0; i < p->faceCount; ++i) {
        PolyFace* f = p->faces[i];
        if (!(faceTriangleCount(f) == 1 && f->holeCount == 0)) faceFree(&p->faces[i]);
    }
    memFree(p->faces);
    p->faces = faces;
    p->faceCount = made;
    p->head.flags &= ~kNodeAdjacencyValid;
    polyhBuildEdges(p);
    return polyhInitMaterialsTree(p) < 0 ? -1 : 0;
}

int32_t polyhTessellateTree(void* obj) {
    if (nodeGetClassId(obj) == kClassPolyhedron) {
        int32_t rc = polyhTessellate(static_cast<Polyhedron*>(obj));
        if (rc < 0) return rc;
    }
    for (void* c = nodeFirstSubobject(obj); c; c = nodeNextSubobject(c)) {
        int32_t rc = polyhTessellateTree(c);
        if (rc < 0) return rc;
    }
    return 0;
}
