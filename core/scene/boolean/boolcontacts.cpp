// Edge contacts and edge splitting; see boolcontacts.h.
#include "core/scene/boolean/boolcontacts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/mem.h"
#include "core/scene/boolean/boolbox.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"

namespace {
const float* pos(const Polyhedron* p, uint32_t v) {
    return &p->vertices[3 * static_cast<size_t>(v)];
}

float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

BoolEdgeHit* newHit(float t, const float* point, int32_t vertex, int32_t crossed, int32_t face) {
    auto* h = static_cast<BoolEdgeHit*>(memAlloc(sizeof(BoolEdgeHit)));
    if (!h) return nullptr;
    h->next = nullptr;
    h->t = t;
    std::memcpy(h->point, point, sizeof h->point);
    h->vertex = vertex;
    h->crossedEdge = crossed;
    h->face = face;
    return h;
}

// Calls f(vertex) for every corner of the face's loops; stops on true.
template <class F>
bool anyCorner(const Polyhedron* m, uint32_t face, F f) {
    const HalfEdge* he = meshHalfEdges(m);
    const MeshLoop* lp = meshLoops(m);
    for (uint32_t l = face; l != 0; l = lp[l].next) {
        uint32_t first = lp[l].first, h = first;
        do {
            if (f(he[h].origin, he[h].edge)) return true;
            h = he[h].next;
        } while (h != first);
    }
    return false;
}

bool paired(uint32_t a, uint32_t b) {
    for (BoolVertexPair* p = boolEngineState().pairs; p; p = p->next)
        if (p->a == a && p->b == b) return true;
    return false;
}

// Side 0 at an end point: its contact with F's boundary. True when it
// touched it.
int32_t endOnBoundary(const Polyhedron* n, uint32_t face, uint32_t vertex, const float* p,
                      bool* touched) {
    uint32_t v = 0, e = 0;
    float t = 0, foot[3];
    int32_t r = boolPointOnLoopBoundary(p, n, face, &v, &e, &t, foot);
    *touched = r != 0;
    if (r == 2)
        return boolAddEdgeHitUnique(e, t, foot, static_cast<int32_t>(vertex), -1, -1, 1) < 0 ? -1
                                                                                             : 0;
    if (r == 3) return boolRecordVertexContact(vertex, static_cast<int32_t>(v), -1, -1, 0) < 0 ? -1 : 0;
    return 0;
}

// The end of edge e within the tolerance of p (the nearer one), or none:
// a contact there is that vertex's, where a split would leave an edge
// shorter than the tolerance whose far end no contact sees.
uint32_t nearEnd(const Polyhedron* m, uint32_t e, const float* p) {
    const HalfEdge* he = meshHalfEdges(m);
    const MeshEdge& ed = meshEdges(m)[e];
    uint32_t best = kMeshNone;
    float bestD = 0;
    for (uint32_t h : ed.half) {
        const float* q = pos(m, he[h].origin);
        float d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        if (!boolPointsCoincide(p, q)) continue;
        if (best == kMeshNone || dot(d, d) < bestD) best = he[h].origin, bestD = dot(d, d);
    }
    return best;
}

// Whether another contact lies within two tolerances of vertex v: a split
// already made on one of its edges, or a hit still waiting on an edge
// other than e. The contacts round such a vertex stay apart.
bool crowded(const Polyhedron* m, int32_t side, uint32_t v, uint32_t e) {
    const BoolEngineState& s = boolEngineState();
    const HalfEdge* he = meshHalfEdges(m);
    const float* p = pos(m, v);
    float r2 = 4 * BoolPrecision * BoolPrecision;
    auto near = [&](const float* q) {
        float d[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
        return dot(d, d) < r2;
    };
    uint32_t start = meshVertexLinks(m)[v], h = start, guard = 0;
    if (start == kMeshNone) return false;
    do {
        const MeshEdge& ed = meshEdges(m)[he[h].edge];
        uint32_t back = ed.half[0] == h ? ed.half[1] : ed.half[0];
        uint32_t w = he[back].origin;
        if (w >= s.firstRunVertices[side] && near(pos(m, w))) return true;
        if (he[h].edge != e && he[h].edge < s.hitEdges[side])
            for (const BoolEdgeHit* x = s.hits[side][he[h].edge]; x; x = x->next)
                if (near(x->point)) return true;
        h = he[back].next;
    } while (h != start && ++guard <= m->mesh.halfEdgeCount);
    return false;
}

bool inPair(int32_t side, uint32_t v) {
    for (BoolVertexPair* p = boolEngineState().pairs; p; p = p->next)
        if ((side ? p->b : p->a) == v) return true;
    return false;
}

// Forgets that vertex v of operand side lies inside a face of the other:
// it coincides with a vertex of the other, whose pair takes every face.
void dropInFace(int32_t side, uint32_t v) {
    BoolEngineState& s = boolEngineState();
    BoolVertexInFace** link = &s.inFace[side];
    while (*link) {
        BoolVertexInFace* q = *link;
        if (q->vertex == v) {
            *link = q->next;
            memFree(q);
        } else {
            link = &q->next;
        }
    }
    s.inFaceTail[side] = link;
}

// The vertex two edges share, or none.
uint32_t sharedVertex(const Polyhedron* m, uint32_t e1, uint32_t e2) {
    const HalfEdge* he = meshHalfEdges(m);
    const MeshEdge& x = meshEdges(m)[e1];
    const MeshEdge& y = meshEdges(m)[e2];
    for (uint32_t h : x.half)
        for (uint32_t k : y.half)
            if (he[h].origin == he[k].origin) return he[h].origin;
    return kMeshNone;
}

// Whether vertex v of operand side lies inside a face of the other.
bool inFace(int32_t side, uint32_t v) {
    for (const BoolVertexInFace* q = boolEngineState().inFace[side]; q; q = q->next)
        if (q->vertex == v) return true;
    return false;
}

// Removes the hit on edge e of operand side that crosses edge crossed.
void dropCrossing(int32_t side, uint32_t e, uint32_t crossed) {
    BoolEngineState& s = boolEngineState();
    if (e >= s.hitEdges[side]) return;
    for (BoolEdgeHit** link = &s.hits[side][e]; *link; link = &(*link)->next)
        if ((*link)->crossedEdge == static_cast<int32_t>(crossed)) {
            BoolEdgeHit* x = *link;
            *link = x->next;
            memFree(x);
            --s.hitCount[side];
            return;
        }
}

// An edge of m (operand side) crossing two edges of n next to the vertex
// those two share, passing just outside the tolerance of it: the crossings
// within the tolerance of each other, or that vertex lying in a face of m
// and within two tolerances of the edge, between the crossings. Two splits
// there leave a piece about the tolerance long between two coincident
// pairs, each of which sees half the crossing, and the curve does not
// close. The edge takes one contact with the vertex instead, split at the
// vertex's foot and the vertex moved onto it (a split put on the vertex
// would bend the edge, and its corners there read a fold); the vertex
// takes every face of m there (its own vertex-in-face contacts go), and
// the two edges of n are not split.
void mergeCornerCrossings(const Polyhedron* m, Polyhedron* n, int32_t side) {
    BoolEngineState& s = boolEngineState();
    const HalfEdge* he = meshHalfEdges(m);
    for (uint32_t e = 0; e < s.hitEdges[side]; ++e) {
        for (BoolEdgeHit* h = s.hits[side][e]; h && h->next; h = h->next) {
            BoolEdgeHit* x = h->next;
            if (h->crossedEdge < 0 || x->crossedEdge < 0 || h->vertex >= 0 || x->vertex >= 0) continue;
            auto e1 = static_cast<uint32_t>(h->crossedEdge), e2 = static_cast<uint32_t>(x->crossedEdge);
            uint32_t v = sharedVertex(n, e1, e2);
            if (v == kMeshNone) continue;
            const MeshEdge& ed = meshEdges(m)[e];
            const float* a = pos(m, he[ed.half[1]].origin);
            const float* b = pos(m, he[ed.half[0]].origin);
            const float* q = pos(n, v);
            float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, w[3] = {q[0] - a[0], q[1] - a[1], q[2] - a[2]};
            float dd = dot(d, d);
            if (dd <= 0) continue;
            // The split's place along the edge: the vertex's foot, kept
            // between the two crossings so that the order of the hits holds.
            float t = dot(w, d) / dd;
            bool between = t > x->t && t < h->t;
            if (!boolPointsCoincide(h->point, x->point)) {
                float f[3] = {a[0] + t * d[0] - q[0], a[1] + t * d[1] - q[1], a[2] + t * d[2] - q[2]};
                float r = 2 * BoolPrecision;
                if (!between || dot(f, f) >= r * r || !inFace(1 - side, v)) continue;
            }
            if (!between) t = (h->t + x->t) / 2;
            dropInFace(1 - side, v);
            dropCrossing(1 - side, e1, e);
            dropCrossing(1 - side, e2, e);
            h->t = t;
            for (int k = 0; k < 3; ++k) h->point[k] = a[k] + t * d[k];
            std::memcpy(&n->vertices[3 * static_cast<size_t>(v)], h->point, sizeof h->point);
            h->vertex = static_cast<int32_t>(v);
            h->crossedEdge = -1;
            h->next = x->next;
            memFree(x);
            --s.hitCount[side];
        }
    }
}
}  // namespace

int32_t boolAllocHitLists(uint32_t edgesA, uint32_t edgesB) {
    BoolEngineState& s = boolEngineState();
    uint32_t n[2] = {edgesA, edgesB};
    for (int k = 0; k < 2; ++k) {
        s.hits[k] = static_cast<BoolEdgeHit**>(memCalloc((n[k] + 1) * sizeof(BoolEdgeHit*)));
        if (!s.hits[k]) return -2;
        s.hitEdges[k] = n[k];
        s.hitCount[k] = 0;
    }
    return 0;
}

void boolFreeHitLists() {
    BoolEngineState& s = boolEngineState();
    for (int k = 0; k < 2; ++k) {
        if (s.hits[k])
            for (uint32_t e = 0; e < s.hitEdges[k]; ++e)
                for (BoolEdgeHit* h = s.hits[k][e]; h;) {
                    BoolEdgeHit* next = h->next;
                    memFree(h);
                    h = next;
                }
        memFreeAndClear(&s.hits[k]);
        s.hitEdges[k] = s.hitCount[k] = 0;
    }
}

void boolFreeContacts() {
    BoolEngineState& s = boolEngineState();
    boolFreeHitLists();
    for (BoolVertexPair* p = s.pairs; p;) {
        BoolVertexPair* next = p->next;
        memFree(p);
        p = next;
    }
    s.pairs = nullptr;
    s.pairsTail = &s.pairs;
    for (int k = 0; k < 2; ++k) {
        for (BoolVertexInFace* p = s.inFace[k]; p;) {
            BoolVertexInFace* next = p->next;
            memFree(p);
            p = next;
        }
        s.inFace[k] = nullptr;
        s.inFaceTail[k] = &s.inFace[k];
    }
}

int32_t boolAddEdgeHitUnique(uint32_t edge, float t, const float* point, int32_t vertex,
                             int32_t crossedEdge, int32_t face, int32_t side) {
    BoolEngineState& s = boolEngineState();
    if (edge >= s.hitEdges[side]) return 0;
    BoolEdgeHit** link = &s.hits[side][edge];
    for (BoolEdgeHit* h = *link; h; h = h->next)
        if ((vertex >= 0 && h->vertex == vertex) || (crossedEdge >= 0 && h->crossedEdge == crossedEdge))
            return 0;
    while (*link && (*link)->t >= t) link = &(*link)->next;
    BoolEdgeHit* h = newHit(t, point, vertex, crossedEdge, face);
    if (!h) return -1;
    h->next = *link;
    *link = h;
    ++s.hitCount[side];
    return 0;
}

int32_t boolAddEdgeHit(uint32_t edge, float t, const float* point, int32_t face, const float* d,
                       const float* n, int32_t side) {
    BoolEngineState& s = boolEngineState();
    if (edge >= s.hitEdges[side]) return 0;
    BoolEdgeHit** link = &s.hits[side][edge];
    bool leaves = dot(d, n) > 0;
    while (*link && ((*link)->t > t || (!leaves && (*link)->t == t))) link = &(*link)->next;
    BoolEdgeHit* h = newHit(t, point, -1, -1, face);
    if (!h) return -1;
    h->next = *link;
    *link = h;
    ++s.hitCount[side];
    return 0;
}

int32_t boolRecordVertexContact(uint32_t vertex, int32_t other, int32_t crossedEdge, int32_t face,
                                int32_t side) {
    (void)crossedEdge;
    BoolEngineState& s = boolEngineState();
    if (!s.pairsTail) s.pairsTail = &s.pairs;
    if (other >= 0) {
        uint32_t a = side ? static_cast<uint32_t>(other) : vertex;
        uint32_t b = side ? vertex : static_cast<uint32_t>(other);
        if (paired(a, b)) return 0;
        auto* p = static_cast<BoolVertexPair*>(memAlloc(sizeof(BoolVertexPair)));
        if (!p) return -2;
        *p = {nullptr, a, b};
        *s.pairsTail = p;
        s.pairsTail = &p->next;
    } else if (face >= 0) {
        if (!s.inFaceTail[side]) s.inFaceTail[side] = &s.inFace[side];
        for (BoolVertexInFace* q = s.inFace[side]; q; q = q->next)
            if (q->vertex == vertex && q->face == static_cast<uint32_t>(face)) return 0;
        auto* q = static_cast<BoolVertexInFace*>(memAlloc(sizeof(BoolVertexInFace)));
        if (!q) return -2;
        *q = {nullptr, vertex, static_cast<uint32_t>(face), {0, 0, 0}, 0};
        *s.inFaceTail[side] = q;
        s.inFaceTail[side] = &q->next;
    }
    return 0;
}

bool boolVertexTouchesFace(uint32_t bVertex, const Polyhedron* a, uint32_t face) {
    const BoolEngineState& s = boolEngineState();
    return anyCorner(a, face, [&](uint32_t v, uint32_t e) {
        if (paired(v, bVertex)) return true;
        if (e < s.hitEdges[0])
            for (BoolEdgeHit* h = s.hits[0][e]; h; h = h->next)
                if (h->vertex == static_cast<int32_t>(bVertex)) return true;
        return false;
    });
}

bool boolEdgeTouchesFace(uint32_t bEdge, const Polyhedron* a, uint32_t face) {
    const BoolEngineState& s = boolEngineState();
    if (bEdge >= s.hitEdges[1] || !s.hits[1][bEdge]) return false;
    return anyCorner(a, face, [&](uint32_t v, uint32_t e) {
        for (BoolEdgeHit* h = s.hits[1][bEdge]; h; h = h->next)
            if (h->vertex == static_cast<int32_t>(v) || h->crossedEdge == static_cast<int32_t>(e))
                return true;
        return false;
    });
}

int32_t boolIntersectEdge(const Polyhedron* m, uint32_t edge, const Polyhedron* n, int32_t side) {
    const HalfEdge* he = meshHalfEdges(m);
    const MeshEdge& ed = meshEdges(m)[edge];
    if (ed.half[0] == kMeshNone || ed.half[1] == kMeshNone) return 0;
    if (he[ed.half[0]].origin == kMeshNone || he[ed.half[1]].origin == kMeshNone) return 0;
    uint32_t va = he[ed.half[1]].origin, vb = he[ed.half[0]].origin;
    const float* a = pos(m, va);
    const float* b = pos(m, vb);
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    BoolEngineState& s = boolEngineState();
    BoolBoxNode* tree = side == 0 ? &s.treeB : &s.treeA;
    float eps = BoolPrecision;
    for (BoolBoxNode* it = boolBoxTreeQuerySegment(tree, a, b, d); it; it = it->first) {
        auto f = static_cast<uint32_t>(it->count);
        if (side == 1) {
            if (boolVertexTouchesFace(va, n, f) || boolVertexTouchesFace(vb, n, f) ||
                boolEdgeTouchesFace(edge, n, f))
                continue;
        } else {
            bool ta = false, tb = false;
            if (endOnBoundary(n, f, va, a, &ta) < 0 || endOnBoundary(n, f, vb, b, &tb) < 0)
                return -1;
            if (ta || tb) continue;
            uint32_t v = 0, e = 0;
            float t = 0, pt[3], u = 0, foot[3];
            int32_t r = boolSegmentHitsLoopBoundary(a, b, n, f, &v, &e, &t, pt, &u, foot);
            if (r != 0) {
                int32_t vv = r == 3 ? static_cast<int32_t>(v) : -1;
                int32_t ee = r == 2 ? static_cast<int32_t>(e) : -1;
                if (boolAddEdgeHitUnique(edge, t, pt, vv, ee, -1, 0) < 0) return -1;
                if (r == 2 &&
                    boolAddEdgeHitUnique(e, u, foot, -1, static_cast<int32_t>(edge), -1, 1) < 0)
                    return -1;
                continue;
            }
        }
        float nrm[3], c;
        boolFacePlane(n, f, nrm, &c);
        float da = boolPlaneDistance(a, nrm, c), db = boolPlaneDistance(b, nrm, c);
        int32_t sa = boolCompareEps(da, 0, eps), sb = boolCompareEps(db, 0, eps);
        if (sa * sb == -1) {
            float t = da / (da - db);
            float pt[3] = {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
            if (meshPointInLoop(n, pt, f, nrm) >= 1 &&
                boolAddEdgeHit(edge, t, pt, static_cast<int32_t>(f), d, nrm, side) < 0)
                return -1;
        } else {
            if (sa == 0 && meshPointInLoop(n, a, f, nrm) >= 1 &&
                boolRecordVertexContact(va, -1, -1, static_cast<int32_t>(f), side) < 0)
                return -1;
            if (sb == 0 && meshPointInLoop(n, b, f, nrm) >= 1 &&
                boolRecordVertexContact(vb, -1, -1, static_cast<int32_t>(f), side) < 0)
                return -1;
        }
    }
    return 0;
}

namespace {
// Where side's first-run vertices would settle on the planes of the
// faces of n they lie in, taken while those faces are whole.
void takeFeet(const Polyhedron* m, const Polyhedron* n, int32_t side) {
    BoolEngineState& s = boolEngineState();
    for (BoolVertexInFace* q = s.inFace[side]; q; q = q->next) {
        q->planeSide = 0;
        if (q->vertex >= s.firstRunVertices[side]) continue;
        float nrm[3], c;
        boolFacePlane(n, q->face, nrm, &c);
        const float* p = pos(m, q->vertex);
        float d = boolPlaneDistance(p, nrm, c);
        if (d == 0) continue;
        // The way to the plane along the vertex's own surface (the sum of
        // its faces' normals taken out), so that its faces keep the volume
        // they bound; none when the two surfaces run nearly alike there.
        const HalfEdge* he = meshHalfEdges(m);
        uint32_t first = meshVertexLinks(m)[q->vertex], h = first;
        float own[3] = {0, 0, 0};
        for (uint32_t guard = 0; h != kMeshNone && guard <= m->mesh.halfEdgeCount; ++guard) {
            float f[3];
            meshFaceNormalOfLoop(m, he[h].loop, f, nullptr);
            for (int k = 0; k < 3; ++k) own[k] += f[k];
            const MeshEdge& x = meshEdges(m)[he[he[h].prev].edge];
            h = x.half[0] == he[h].prev ? x.half[1] : x.half[0];
            if (h == first) break;
        }
        float ol = std::sqrt(dot(own, own));
        if (!(ol > 0)) continue;
        for (float& x : own) x /= ol;
        float along = dot(nrm, own), t[3];
        for (int k = 0; k < 3; ++k) t[k] = nrm[k] - along * own[k];
        float toward = dot(t, nrm);
        if (!(toward > 0.25f)) continue;
        for (int k = 0; k < 3; ++k) q->foot[k] = p[k] - d / toward * t[k];
        q->planeSide = d > 0 ? 1 : -1;
    }
}

// A vertex to settle: where it is, where it goes, and whose it is.
struct Settle {
    float from[3], to[3];
    uint32_t vertex;
    int32_t side;
};

bool before(const float* a, const float* b) {
    return a[0] != b[0] ? a[0] < b[0] : a[1] != b[1] ? a[1] < b[1] : a[2] < b[2];
}

// Every vertex of m from first on standing at an entry's from moves to
// its to.
void moveCopies(Polyhedron* m, uint32_t first, const Settle* list, uint32_t count) {
    for (uint32_t w = first; w < m->vertexCount; ++w) {
        float* p = &m->vertices[3 * static_cast<size_t>(w)];
        const Settle* it = std::lower_bound(list, list + count, p, [](const Settle& x, const float* q) {
            return before(x.from, q);
        });
        if (it != list + count && it->from[0] == p[0] && it->from[1] == p[1] && it->from[2] == p[2])
            std::memcpy(p, it->to, sizeof it->to);
    }
}
}  // namespace

int32_t boolSettleInFaceVertices(Polyhedron* a, Polyhedron* b, int32_t op) {
    // An intersection leaves its vertices where they are: settled, the
    // small lenses it gives lost up to 1.5e-5 of their area.
    if (op == 1) return 0;
    BoolEngineState& s = boolEngineState();
    Polyhedron* ops[2] = {a, b};
    uint32_t count = 0;
    for (int side = 0; side < 2; ++side)
        for (const BoolVertexInFace* q = s.inFace[side]; q; q = q->next) count += q->planeSide != 0;
    if (count == 0) return 0;
    auto* list = static_cast<Settle*>(memAlloc(count * sizeof(Settle)));
    uint8_t* listed[2] = {static_cast<uint8_t*>(memCalloc(s.firstRunVertices[0] + 1)),
                          static_cast<uint8_t*>(memCalloc(s.firstRunVertices[1] + 1))};
    if (!list || !listed[0] || !listed[1]) {
        memFree(list);
        memFree(listed[0]);
        memFree(listed[1]);
        return -2;
    }
    uint32_t n = 0;
    for (int side = 0; side < 2; ++side) {
        for (const BoolVertexInFace* q = s.inFace[side]; q; q = q->next)
            if (q->vertex < s.firstRunVertices[side] && listed[side][q->vertex] < 2) ++listed[side][q->vertex];
        // The side of the other operand's face where this operand's
        // surface is dropped: inside for A, and for B in a union; outside
        // for B in a subtraction. A vertex listed in two faces stays.
        bool keptOutside = side == 0 || op == 0;
        for (const BoolVertexInFace* q = s.inFace[side]; q; q = q->next) {
            if (q->planeSide == 0 || (q->planeSide > 0) == keptOutside || listed[side][q->vertex] != 1) continue;
            Settle& e = list[n++];
            std::memcpy(e.from, pos(ops[side], q->vertex), sizeof e.from);
            std::memcpy(e.to, q->foot, sizeof e.to);
            e.vertex = q->vertex;
            e.side = side;
        }
    }
    memFree(listed[0]);
    memFree(listed[1]);
    std::sort(list, list + n, [](const Settle& x, const Settle& y) { return before(x.from, y.from); });
    // Two vertices at one point stay too.
    uint32_t k = 0;
    for (uint32_t i = 0; i < n;) {
        uint32_t j = i + 1;
        while (j < n && !before(list[i].from, list[j].from)) ++j;
        if (j == i + 1) list[k++] = list[i];
        i = j;
    }
    for (uint32_t i = 0; i < k; ++i)
        std::memcpy(&ops[list[i].side]->vertices[3 * static_cast<size_t>(list[i].vertex)], list[i].to,
                    sizeof list[i].to);
    // The copies the contact's slits made: new vertices of both operands.
    moveCopies(a, s.firstRunVertices[0], list, k);
    moveCopies(b, s.firstRunVertices[1], list, k);
    memFree(list);
    return 0;
}

int32_t boolSplitEdges(Polyhedron* a, Polyhedron* b) {
    BoolEngineState& s = boolEngineState();
    Polyhedron* ops[2] = {a, b};
    int32_t rc = 0;
    mergeCornerCrossings(a, b, 0);
    mergeCornerCrossings(b, a, 1);
    for (int side = 0; side < 2; ++side) {
        Polyhedron* m = ops[side];
        // First-run vertices that took a contact in place of a split.
        auto* taken = static_cast<uint8_t*>(memCalloc(s.firstRunVertices[side] + 1));
        if (!taken) return -2;
        for (uint32_t e = 0; e < s.hitEdges[side]; ++e) {
            float prevT = 1.0f;
            while (BoolEdgeHit* h = s.hits[side][e]) {
                s.hits[side][e] = h->next;
                float t = prevT > 0 ? h->t / prevT : 0;
                uint32_t nv = kMeshNone, ne = 0;
                if (h->vertex >= 0 || h->crossedEdge >= 0) {
                    nv = nearEnd(m, e, h->point);
                    if (nv != kMeshNone && (nv >= s.firstRunVertices[side] || taken[nv] || inPair(side, nv) ||
                                            crowded(m, side, nv, e)))
                        nv = kMeshNone;
                }
                if (nv == kMeshNone) {
                    (void)meshSplitEdge(m, &nv, &ne, e, h->point, t);
                    prevT = h->t;
                } else {
                    // The vertex moves onto the contact point, so that it
                    // coincides with the other operand's vertex there.
                    taken[nv] = 1;
                    std::memcpy(&m->vertices[3 * static_cast<size_t>(nv)], h->point, sizeof h->point);
                    dropInFace(side, nv);
                }
                int32_t r = boolRecordVertexContact(nv, h->vertex, h->crossedEdge, h->face, side);
                if (r < 0) rc = r;
                if (side == 0 && h->crossedEdge >= 0 &&
                    static_cast<uint32_t>(h->crossedEdge) < s.hitEdges[1])
                    for (BoolEdgeHit* o = s.hits[1][h->crossedEdge]; o; o = o->next)
                        if (o->crossedEdge == static_cast<int32_t>(e)) {
                            o->vertex = static_cast<int32_t>(nv);
                            o->crossedEdge = -1;
                            break;
                        }
                memFree(h);
                boolProgressTick(1);
            }
        }
        memFree(taken);
    }
    takeFeet(a, b, 0);
    takeFeet(b, a, 1);
    return rc;
}
