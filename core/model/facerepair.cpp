// Face repair: crossing tests in the projection plane of each face, and
// the splits and merges that take the crossings out.
#include "core/model/facerepair.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/vector.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {

constexpr float kPi = 3.1415927f;

const float* vertexAt(const float* vertices, uint32_t v) {
    return vertices + 3 * static_cast<size_t>(v);
}

// The side of S against the line through P and Q: 0 on it, 1 or 2.
int32_t sideCode(const float* p, const float* q, const float* s) {
    const float c = p[1] * q[0] - q[1] * p[0];
    const float v = s[1] * (p[0] - q[0]) + s[0] * (q[1] - p[1]) + c;
    return v == 0 ? 0 : v > 0 ? 1 : 2;
}

// Whether edges a0-a1 and b0-b1 cross (touching counts, parallel does
// not); t is the crossing's fraction of a from a1, on a's dominant axis.
bool edgesCross(const float* a0, const float* a1, const float* b0, const float* b1, float* t) {
    if (sideCode(a0, a1, b0) & sideCode(a0, a1, b1)) return false;
    if (sideCode(b0, b1, a0) & sideCode(b0, b1, a1)) return false;
    const double dax = double(a1[0]) - a0[0], day = double(a1[1]) - a0[1];
    const double dbx = double(b1[0]) - b0[0], dby = double(b1[1]) - b0[1];
    const double det = dax * dby - day * dbx;
    if (det == 0) return false;
    const double s = ((double(b0[0]) - a0[0]) * dby - (double(b0[1]) - a0[1]) * dbx) / det;
    const double x = a0[0] + s * dax, y = a0[1] + s * day;
    *t = std::fabs(day) >= std::fabs(dax) ? static_cast<float>((a1[1] - y) / (a1[1] - double(a0[1])))
                                          : static_cast<float>((a1[0] - x) / (a1[0] - double(a0[0])));
    return true;
}

void project(const float* v, int32_t axis, float* out) {
    switch (axis) {
        case 0:
            out[0] = v[1], out[1] = v[2];
            break;
        case 1:
            out[0] = v[2], out[1] = v[0];
            break;
        default:
            out[0] = v[0], out[1] = v[1];
            break;
    }
}

// Inserts x after position at; errNoMemory.
int32_t insertCorner(FaceCorner** corners, int16_t* count, int32_t at, const FaceCorner* x) {
    if (*count == 0x7FFF) return errNoMemory;
    void* grown = memRealloc(*corners, (static_cast<size_t>(*count) + 1) * sizeof(FaceCorner));
    if (!grown) return errNoMemory;
    *corners = static_cast<FaceCorner*>(grown);
    std::memmove(*corners + at + 2, *corners + at + 1,
                 static_cast<size_t>(*count - at - 1) * sizeof(FaceCorner));
    (*corners)[at + 1] = *x;
    *count += 1;
    return 0;
}

// The first corner position of the loop whose edge runs va-vb or vb-va.
int32_t edgeAt(const FaceCorner* c, int16_t n, uint32_t va, uint32_t vb) {
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t a = c[i].vertex, b = c[(i + 1) % n].vertex;
        if ((a == va && b == vb) || (a == vb && b == va)) return i;
    }
    return -1;
}

FaceCorner cornerOf(uint32_t vertex, uint32_t uv) {
    FaceCorner x = {};
    x.vertex = vertex;
    x.uv = uv;
    return x;
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Turned back when its Newell normal left the side of n; normal corners
// chosen anew.
void keepFacing(const float* vertices, PolyFace* f, const float* n) {
    float m[3];
    faceNewellNormal(m, vertices, f);
    if (dot3(m, n) < 0) faceReverse(f);
    faceChooseNormalCorners(vertices, f);
}

// X on the edge from corner i of the loop to the next, and its insertion
// into every face along the edges (i, i+1) and (j, j+1), whose vertices
// are read before the loop changes.
struct Crossing {
    FaceCorner x;
    uint32_t edgeA[2], edgeB[2];
};

int32_t crossingPoint(Polyhedron* p, const FaceCorner* c, int16_t n, const Loop2d* l,
                      const FaceCorner* other, int16_t otherCount, Crossing* out) {
    const FaceCorner& a = c[l->first];
    const FaceCorner& b = c[(l->first + 1) % n];
    uint32_t v = 0, uv = 0;
    if (int32_t rc = polyopSplitEdgePoint(p, &a, &b, l->t, &v, &uv); rc < 0) return rc;
    out->x = cornerOf(v, uv);
    out->edgeA[0] = a.vertex;
    out->edgeA[1] = b.vertex;
    out->edgeB[0] = other[l->second].vertex;
    out->edgeB[1] = other[(l->second + 1) % otherCount].vertex;
    return 0;
}

int32_t insertAlong(Polyhedron* p, const Crossing& k) {
    for (const uint32_t* e : {k.edgeA, k.edgeB}) {
        if (e[0] == e[1] || e[0] == k.x.vertex || e[1] == k.x.vertex) continue;
        if (int32_t rc = polyopInsertEdgeVertex(p, e[0], e[1], &k.x); rc < 0) return rc;
    }
    return 0;
}

void removeHole(PolyFace* f, int32_t k) {
    holeFree(&f->holes[k]);
    std::memmove(f->holes + k, f->holes + k + 1,
                 static_cast<size_t>(f->holeCount - k - 1) * sizeof(PolyHole*));
    f->holeCount -= 1;
}

int32_t appendFace(Polyhedron* p, PolyFace* f) {
    void* grown = memRealloc(p->faces, (static_cast<size_t>(p->faceCount) + 1) * sizeof(PolyFace*));
    if (!grown) return errNoMemory;
    p->faces = static_cast<PolyFace**>(grown);
    p->faces[p->faceCount++] = f;
    return 0;
}

// One pass of step 2 on face f: 1 when something was split or merged.
int32_t repairOuterOnce(Polyhedron* p, int32_t fi) {
    PolyFace* f = p->faces[fi];
    Loop2d* outer = polyopProjectLoop(f, p->vertices, nullptr);
    if (!outer) return errNoMemory;
    float n[3];
    if (polyopLoopSelfCross(outer)) {
        faceNewellNormal(n, p->vertices, f);
        Crossing k;
        int32_t rc = crossingPoint(p, f->corners, f->count, outer, f->corners, f->count, &k);
        PolyFace* f2 = rc < 0 ? nullptr : faceNewEmpty(0);
        if (!f2 || appendFace(p, f2) < 0) {
            if (f2) faceFree(&f2);
            polyopFreeLoop2d(outer);
            return errNoMemory;
        }
        rc = polyopSplitLoop(&f->corners, &f->count, outer->first, outer->second, &k.x,
                             &f2->corners, &f2->count);
        polyopFreeLoop2d(outer);
        if (rc < 0) {
            p->faceCount -= 1;
            faceFree(&f2);
            return rc;
        }
        keepFacing(p->vertices, f, n);
        keepFacing(p->vertices, f2, n);
        if (rc = polyopRedistributeHoles(p->vertices, f, f2); rc < 0) return rc;
        f2->material = f->material;
        if (rc = insertAlong(p, k); rc < 0) return rc;
        return 1;
    }
    for (int32_t h = 0; h < f->holeCount; ++h) {
        Loop2d* hole = polyopProjectLoop(f, p->vertices, f->holes[h]);
        if (!hole) {
            polyopFreeLoop2d(outer);
            return errNoMemory;
        }
        const bool cross = polyopLoopsCross(outer, hole);
        polyopFreeLoop2d(hole);
        if (!cross) continue;
        faceNewellNormal(n, p->vertices, f);
        const PolyHole* hr = f->holes[h];
        Crossing k;
        int32_t rc = crossingPoint(p, f->corners, f->count, outer, hr->corners, hr->count, &k);
        if (rc >= 0) rc = polyopMergeHoleAt(&f->corners, &f->count, outer->first, hr, outer->second, &k.x);
        polyopFreeLoop2d(outer);
        if (rc < 0) return rc;
        removeHole(f, h);
        keepFacing(p->vertices, f, n);
        if (rc = insertAlong(p, k); rc < 0) return rc;
        return 1;
    }
    polyopFreeLoop2d(outer);
    return 0;
}

}  // namespace

int32_t polyopFaceAxis(const PolyFace* face, const float* vertices) {
    const FaceCorner* c = face->corners;
    const uint8_t* k = face->normalCorners;
    float n[3];
    mxTriangleNormal3f(vertexAt(vertices, c[k[1]].vertex), vertexAt(vertices, c[k[2]].vertex),
                       vertexAt(vertices, c[k[0]].vertex), n);
    const float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    if (ax >= ay) return az >= ax ? 2 : 0;
    return az >= ay ? 2 : 1;
}

Loop2d* polyopProjectLoop(const PolyFace* face, const float* vertices, const PolyHole* hole) {
    const int16_t n = hole ? hole->count : face->count;
    const FaceCorner* c = hole ? hole->corners : face->corners;
    auto* l = static_cast<Loop2d*>(memCalloc(sizeof(Loop2d)));
    if (!l) return nullptr;
    l->xy = static_cast<float*>(memAlloc(static_cast<size_t>(n > 0 ? n : 1) * 2 * sizeof(float)));
    if (!l->xy) {
        memFree(l);
        return nullptr;
    }
    l->count = n;
    const int32_t axis = face->count >= 3 ? polyopFaceAxis(face, vertices) : 2;
    for (int32_t i = 0; i < n; ++i) project(vertexAt(vertices, c[i].vertex), axis, l->xy + 2 * i);
    return l;
}

void polyopFreeLoop2d(Loop2d* loop) {
    if (!loop) return;
    memFree(loop->xy);
    memFree(loop);
}

bool polyopLoopSelfCross(Loop2d* l) {
    const int32_t n = l->count;
    if (n < 3) return false;
    const float* p = l->xy;
    for (int32_t i = 2; i < n; ++i) {
        const float* a0 = p + 2 * (i - 1);
        const float* a1 = p + 2 * i;
        // The closing edge first (it is next to the last edge), then the
        // edges from the start up to two before this one.
        for (int32_t b = i == n - 1 ? 0 : -1; b <= i - 3; ++b) {
            const int32_t s = b < 0 ? n - 1 : b, e = b < 0 ? 0 : b + 1;
            float t = 0;
            if (!edgesCross(a0, a1, p + 2 * s, p + 2 * e, &t)) continue;
            l->first = i - 1;
            l->second = s;
            l->t = t;
            return true;
        }
    }
    return false;
}

bool polyopLoopsCross(Loop2d* outer, const Loop2d* hole) {
    const int32_t n = outer->count, m = hole->count;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t i0 = i == 0 ? n - 1 : i - 1;
        const float* a0 = outer->xy + 2 * i0;
        const float* a1 = outer->xy + 2 * i;
        for (int32_t j = 0; j < m; ++j) {
            const int32_t j0 = j == 0 ? m - 1 : j - 1;
            const float* b0 = hole->xy + 2 * j0;
            const float* b1 = hole->xy + 2 * j;
            auto same = [](const float* u, const float* v) { return u[0] == v[0] && u[1] == v[1]; };
            if (same(a0, b0) || same(a0, b1) || same(a1, b0) || same(a1, b1)) continue;
            float t = 0;
            if (!edgesCross(a0, a1, b0, b1, &t)) continue;
            outer->first = i0;
            outer->second = j0;
            outer->t = t;
            return true;
        }
    }
    return false;
}

int32_t polyopSplitEdgePoint(Polyhedron* p, const FaceCorner* a, const FaceCorner* b, float t,
                             uint32_t* vertex, uint32_t* uv) {
    *vertex = a->vertex;
    *uv = a->uv;
    if (a->vertex != b->vertex) {
        void* grown = memRealloc(p->vertices, (static_cast<size_t>(p->vertexCount) + 1) * 3 * sizeof(float));
        if (!grown) return errNoMemory;
        p->vertices = static_cast<float*>(grown);
        const float* va = vertexAt(p->vertices, a->vertex);
        const float* vb = vertexAt(p->vertices, b->vertex);
        float* x = p->vertices + 3 * static_cast<size_t>(p->vertexCount);
        for (int k = 0; k < 3; ++k) x[k] = va[k] * t + vb[k] * (1 - t);
        *vertex = p->vertexCount++;
        p->head.flags &= ~(kNodeNormalsValid | kNodeBoxValid);
    }
    if (a->uv != b->uv && p->uvs && a->uv < p->uvCount && b->uv < p->uvCount) {
        void* grown = memRealloc(p->uvs, (static_cast<size_t>(p->uvCount) + 1) * 2 * sizeof(float));
        if (!grown) return errNoMemory;
        p->uvs = static_cast<float*>(grown);
        const float* ua = p->uvs + 2 * static_cast<size_t>(a->uv);
        const float* ub = p->uvs + 2 * static_cast<size_t>(b->uv);
        float* x = p->uvs + 2 * static_cast<size_t>(p->uvCount);
        for (int k = 0; k < 2; ++k) x[k] = ua[k] * t + ub[k] * (1 - t);
        *uv = p->uvCount++;
    }
    return 0;
}

int32_t polyopSplitLoop(FaceCorner** corners, int16_t* count, int32_t i, int32_t j,
                        const FaceCorner* x, FaceCorner** newCorners, int16_t* newCount) {
    const int32_t n = *count;
    const int32_t a = i < j ? i : j, b = i < j ? j : i;
    const int32_t moved = b - a + 1, kept = n - b + a + 1;
    auto* fresh = static_cast<FaceCorner*>(memAlloc(static_cast<size_t>(moved) * sizeof(FaceCorner)));
    auto* rest = static_cast<FaceCorner*>(memAlloc(static_cast<size_t>(kept) * sizeof(FaceCorner)));
    if (!fresh || !rest) {
        memFree(fresh);
        memFree(rest);
        return errNoMemory;
    }
    const FaceCorner* c = *corners;
    fresh[0] = *x;
    std::memcpy(fresh + 1, c + a + 1, static_cast<size_t>(b - a) * sizeof(FaceCorner));
    std::memcpy(rest, c, static_cast<size_t>(a + 1) * sizeof(FaceCorner));
    rest[a + 1] = *x;
    std::memcpy(rest + a + 2, c + b + 1, static_cast<size_t>(n - b - 1) * sizeof(FaceCorner));
    memFree(*newCorners);
    *newCorners = fresh;
    *newCount = static_cast<int16_t>(moved);
    memFree(*corners);
    *corners = rest;
    *count = static_cast<int16_t>(kept);
    return 0;
}

int32_t polyopMergeHoleAt(FaceCorner** corners, int16_t* count, int32_t i, const PolyHole* hole,
                          int32_t j, const FaceCorner* x) {
    const int32_t n = *count, m = hole->count, total = n + m + 2;
    if (total > 0x7FFF) return errNoMemory;
    auto* out = static_cast<FaceCorner*>(memAlloc(static_cast<size_t>(total) * sizeof(FaceCorner)));
    if (!out) return errNoMemory;
    const FaceCorner* c = *corners;
    int32_t k = 0;
    for (int32_t a = 0; a <= i; ++a) out[k++] = c[a];
    out[k++] = *x;
    for (int32_t a = j + 1; a < m; ++a) out[k++] = hole->corners[a];
    for (int32_t a = 0; a <= j; ++a) out[k++] = hole->corners[a];
    out[k++] = *x;
    for (int32_t a = i + 1; a < n; ++a) out[k++] = c[a];
    memFree(*corners);
    *corners = out;
    *count = static_cast<int16_t>(total);
    return 0;
}

int32_t polyopInsertEdgeVertex(Polyhedron* p, uint32_t va, uint32_t vb, const FaceCorner* x) {
    for (int32_t fi = 0; fi < p->faceCount; ++fi) {
        PolyFace* f = p->faces[fi];
        if (const int32_t at = edgeAt(f->corners, f->count, va, vb); at >= 0) {
            if (int32_t rc = insertCorner(&f->corners, &f->count, at, x); rc < 0) return rc;
            for (uint8_t& k : f->normalCorners)
                if (k > at) k = static_cast<uint8_t>(k + 1);
        }
        for (int32_t h = 0; h < f->holeCount; ++h) {
            PolyHole* hole = f->holes[h];
            const int32_t at = edgeAt(hole->corners, hole->count, va, vb);
            if (at < 0) continue;
            if (int32_t rc = insertCorner(&hole->corners, &hole->count, at, x); rc < 0) return rc;
        }
    }
    return 0;
}

int32_t polyopSplitCrossedHoles(Polyhedron* p, PolyFace* f, bool* changed) {
    for (int32_t k = 0; k < f->holeCount;) {
        Loop2d* l = polyopProjectLoop(f, p->vertices, f->holes[k]);
        if (!l) return errNoMemory;
        if (!polyopLoopSelfCross(l)) {
            polyopFreeLoop2d(l);
            ++k;
            continue;
        }
        *changed = true;
        PolyHole* fresh = holeNewEmpty(0);
        if (!fresh || faceAddHole(f, fresh) < 0) {
            holeFree(&fresh);
            polyopFreeLoop2d(l);
            return errNoMemory;
        }
        PolyHole* h = f->holes[k];
        Crossing c;
        int32_t rc = crossingPoint(p, h->corners, h->count, l, h->corners, h->count, &c);
        if (rc >= 0)
            rc = polyopSplitLoop(&h->corners, &h->count, l->first, l->second, &c.x, &fresh->corners,
                                 &fresh->count);
        polyopFreeLoop2d(l);
        if (rc >= 0) rc = insertAlong(p, c);
        if (rc < 0) return rc;
    }
    return 0;
}

bool polyopPointInLoop(const float* vertices, const PolyFace* face, const float* point) {
    const int32_t axis = polyopFaceAxis(face, vertices);
    float pp[2], prev[2], cur[2];
    project(point, axis, pp);
    const int32_t n = face->count;
    if (n < 1) return false;
    project(vertexAt(vertices, face->corners[n - 1].vertex), axis, prev);
    float sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        project(vertexAt(vertices, face->corners[i].vertex), axis, cur);
        errno = 0;
        const float a = mxSignedAngle2f(pp, prev, pp, cur);
        if (errno != EDOM) sum += a;
        prev[0] = cur[0], prev[1] = cur[1];
    }
    return std::fabs(sum) > kPi;
}

int32_t polyopRedistributeHoles(const float* vertices, PolyFace* a, PolyFace* b) {
    PolyHole** holes = a->holes;
    const int32_t count = a->holeCount;
    a->holes = nullptr;
    a->holeCount = 0;
    PolyFace* small = b->count < a->count ? b : a;
    PolyFace* large = small == a ? b : a;
    for (int32_t k = 0; k < count; ++k) {
        PolyHole* h = holes[k];
        PolyFace* to = small;
        for (int32_t c = 0; c < h->count; ++c) {
            const float* v = vertexAt(vertices, h->corners[c].vertex);
            if (polyopPointInLoop(vertices, small, v)) break;
            if (polyopPointInLoop(vertices, large, v)) {
                to = large;
                break;
            }
        }
        if (faceAddHole(to, h) < 0) {
            for (int32_t r = k; r < count; ++r) holeFree(&holes[r]);
            memFree(holes);
            return errNoMemory;
        }
        holes[k] = nullptr;
    }
    memFree(holes);
    return 0;
}

int32_t polyopMergeFaceHoles(Polyhedron* p) {
    bool changed = false;
    for (int32_t fi = 0; fi < p->faceCount; ++fi) {
        if (p->faces[fi]->flags & kFacePaired) continue;
        if (p->faces[fi]->holeCount > 0) {
            if (int32_t rc = polyopSplitCrossedHoles(p, p->faces[fi], &changed); rc < 0) return rc;
        }
        // Every pass takes out one crossing; touching corners can make new
        // ones, so the passes are bounded by the face's size.
        for (int32_t pass = 0, passes = 4 * p->faces[fi]->count + 16; pass < passes; ++pass) {
            const int32_t rc = repairOuterOnce(p, fi);
            if (rc < 0) return rc;
            if (rc == 0) break;
            changed = true;
        }
    }
    if (changed) {
        p->head.flags &= ~kNodeAdjacencyValid;
        (void)polyhCompactMaterials(p, nullptr);
        polyhBuildEdges(p);
    }
    return 0;
}
