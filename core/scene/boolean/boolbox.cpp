// Face box trees, geometric tests and the inside test; see boolbox.h.
#include "core/scene/boolean/boolbox.h"

#include <cmath>
#include <cstring>

#include "core/base/bbox.h"
#include "core/base/mem.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshquery.h"

namespace {
constexpr int32_t kLeafItems = 64;
constexpr int32_t kDepthLimit = 16;

float eps() {
    return BoolPrecision;
}

const float* pos(const Polyhedron* p, uint32_t v) {
    return &p->vertices[3 * static_cast<size_t>(v)];
}

float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross(const float* a, const float* b, float* o) {
    o[0] = a[1] * b[2] - a[2] * b[1];
    o[1] = a[2] * b[0] - a[0] * b[2];
    o[2] = a[0] * b[1] - a[1] * b[0];
}

bool boxMisses(const BoolBoxNode* n, const float* box) {
    for (int k = 0; k < 3; ++k)
        if (n->min[k] > box[3 + k] || box[k] > n->max[k]) return true;
    return false;
}

BoolBoxNode* newNode(const float* mn, const float* mx, int32_t count) {
    auto* n = static_cast<BoolBoxNode*>(memCalloc(sizeof(BoolBoxNode)));
    if (!n) return nullptr;
    std::memcpy(n->min, mn, sizeof n->min);
    std::memcpy(n->max, mx, sizeof n->max);
    n->count = count;
    return n;
}

void freeList(BoolBoxNode* n) {
    while (n) {
        BoolBoxNode* next = n->next;
        if (n->count <= 0) freeList(n->first);
        memFree(n);
        n = next;
    }
}

// One segment query: p0 + s d for s in [0, 1], and the segment's own box.
struct Segment {
    float p0[3], d[3], lo[3], hi[3];
};

void setSegment(Segment* g, const float* p0, const float* d) {
    for (int k = 0; k < 3; ++k) {
        g->p0[k] = p0[k];
        g->d[k] = d[k];
        // Positions are finite, so plain comparisons do what fmin and fmax
        // would, without the library calls.
        float e = p0[k] + d[k];
        g->lo[k] = e < p0[k] ? e : p0[k];
        g->hi[k] = e > p0[k] ? e : p0[k];
    }
}

// Whether the box lies apart from the segment's own box.
bool boxesApart(const BoolBoxNode* n, const Segment& g) {
    return n->min[0] > g.hi[0] || n->max[0] < g.lo[0] || n->min[1] > g.hi[1] ||
           n->max[1] < g.lo[1] || n->min[2] > g.hi[2] || n->max[2] < g.lo[2];
}

// The slab test alone, for a box that is not apart from the segment's.
bool slabsMeet(const BoolBoxNode* n, const Segment& g) {
    float s0 = 0, s1 = 1;
    for (int k = 0; k < 3; ++k) {
        if (g.d[k] == 0) {
            if (g.p0[k] < n->min[k] || g.p0[k] > n->max[k]) return false;
            continue;
        }
        float a = (n->min[k] - g.p0[k]) / g.d[k], b = (n->max[k] - g.p0[k]) / g.d[k];
        if (a > b) std::swap(a, b);
        if (a > s0) s0 = a;
        if (b < s1) s1 = b;
        if (s0 > s1) return false;
    }
    return true;
}

// Whether the segment meets the closed box. A box apart from the
// segment's own box is turned away at once; the slab test then clips the
// segment axis by axis.
bool segmentMeetsBox(const BoolBoxNode* n, const Segment& g) {
    return !boxesApart(n, g) && slabsMeet(n, g);
}

void addResult(BoolBoxNode* item) {
    BoolBoxNode** link = &boolEngineState().queryResult;
    while (*link && (*link)->count < item->count) link = &(*link)->first;
    if (*link && (*link)->count == item->count) return;  // the face is listed already
    item->first = *link;
    *link = item;
}

void query(BoolBoxNode* node, const Segment& g) {
    // Most children lie apart from the segment's box: the box test turns
    // them away before the slab test.
    for (BoolBoxNode* c = node->first; c; c = c->next) {
        if (!segmentMeetsBox(c, g)) continue;
        if (c->count > 0)
            addResult(c);
        else
            query(c, g);
    }
}

// Calls f(edge, a, b) for every edge of the face's loops with a at the
// edge's t = 0 end; stops when f returns true.
template <class F>
bool forEachEdge(const Polyhedron* m, uint32_t face, F f) {
    const HalfEdge* he = meshHalfEdges(m);
    const MeshEdge* ed = meshEdges(m);
    const MeshLoop* lp = meshLoops(m);
    for (uint32_t l = face; l != 0; l = lp[l].next) {
        uint32_t first = lp[l].first, h = first;
        do {
            const MeshEdge& e = ed[he[h].edge];
            if (f(he[h].edge, pos(m, he[e.half[1]].origin), pos(m, he[e.half[0]].origin)))
                return true;
            h = he[h].next;
        } while (h != first);
    }
    return false;
}

template <class F>
bool forEachCorner(const Polyhedron* m, uint32_t face, F f) {
    const HalfEdge* he = meshHalfEdges(m);
    const MeshLoop* lp = meshLoops(m);
    for (uint32_t l = face; l != 0; l = lp[l].next) {
        uint32_t first = lp[l].first, h = first;
        do {
            if (f(he[h].origin)) return true;
            h = he[h].next;
        } while (h != first);
    }
    return false;
}
}  // namespace

namespace {
// boolBoxTreeInsert below a node the box meets.
int32_t insertBelow(BoolEngineState& s, BoolBoxNode* node, const float* box, uint32_t face) {
    ++s.insertDepth;
    int32_t rc = 0;
    if (node->count <= -kLeafItems && s.insertDepth < kDepthLimit) rc = boolBoxTreeSplit(node);
    if (rc >= 0 && node->count == 0 && node->first) {
        for (BoolBoxNode* c = node->first; c && rc >= 0; c = c->next)
            if (!boxMisses(c, box)) rc = insertBelow(s, c, box, face);
    } else if (rc >= 0) {
        BoolBoxNode* item = newNode(box, box + 3, static_cast<int32_t>(face));
        if (!item) {
            rc = -2;
        } else {
            item->next = node->first;
            node->first = item;
            --node->count;
        }
    }
    --s.insertDepth;
    return rc;
}
}  // namespace

int32_t boolBoxTreeInsert(BoolBoxNode* node, const float* box, uint32_t face) {
    if (boxMisses(node, box)) return 0;
    return insertBelow(boolEngineState(), node, box, face);
}

int32_t boolBoxTreeSplit(BoolBoxNode* node) {
    BoolBoxNode* a = newNode(node->min, node->max, node->count);
    BoolBoxNode* b = newNode(node->min, node->max, 0);
    if (!a || !b) {
        memFree(a);
        memFree(b);
        return -2;
    }
    int axis = 0;
    float len[3] = {node->max[0] - node->min[0], node->max[1] - node->min[1],
                    node->max[2] - node->min[2]};
    if (len[1] > len[axis]) axis = 1;
    if (len[2] > len[axis]) axis = 2;
    float e = eps();
    float mid = (node->min[axis] + node->max[axis]) / 2;
    a->max[axis] = mid + e;
    b->min[axis] = mid - e;
    a->first = node->first;
    node->first = a;
    node->count = 0;
    a->next = b;
    BoolBoxNode** tail = &b->first;
    BoolBoxNode** link = &a->first;
    int32_t rc = 0;
    while (*link) {
        BoolBoxNode* it = *link;
        if (it->max[axis] <= mid - e) {
            link = &it->next;
        } else if (it->min[axis] >= mid + e) {
            *link = it->next;
            it->next = nullptr;
            *tail = it;
            tail = &it->next;
            ++a->count;
            --b->count;
        } else {
            link = &it->next;
            BoolBoxNode* copy = newNode(it->min, it->max, it->count);
            if (!copy) {
                rc = -2;
                continue;
            }
            *tail = copy;
            tail = &copy->next;
            --b->count;
        }
    }
    return rc;
}

void boolLoopBox(const Polyhedron* p, uint32_t firstHalf, float* mn, float* mx) {
    const HalfEdge* he = meshHalfEdges(p);
    for (int k = 0; k < 3; ++k) mn[k] = 8e18f, mx[k] = -8e18f;
    uint32_t h = firstHalf;
    do {
        const float* v = pos(p, he[h].origin);
        for (int k = 0; k < 3; ++k) {
            if (v[k] < mn[k]) mn[k] = v[k];
            if (v[k] > mx[k]) mx[k] = v[k];
        }
        h = he[h].next;
    } while (h != firstHalf);
    float e = eps();
    for (int k = 0; k < 3; ++k) mn[k] -= e, mx[k] += e;
}

int32_t boolBuildFaceBoxTree(const Polyhedron* p, BoolBoxNode* root, int32_t progress) {
    const MeshLoop* lp = meshLoops(p);
    boolEngineState().insertDepth = 0;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        if (lp[l].outer != 0 || lp[l].first == kMeshNone) continue;
        float box[6];
        boolLoopBox(p, lp[l].first, box, box + 3);
        int32_t rc = boolBoxTreeInsert(root, box, l);
        if (rc < 0) return rc;
        if (progress) boolProgressTick(static_cast<int32_t>(l));
    }
    return 0;
}

void boolFreeBoxTree(BoolBoxNode* root) {
    freeList(root->first);
    root->first = nullptr;
    root->next = nullptr;
    root->count = 0;
}

BoolBoxNode* boolBoxTreeQuerySegment(BoolBoxNode* node, const float* p0, const float* p1,
                                     const float* d) {
    (void)p1;
    BoolEngineState& s = boolEngineState();
    s.queryResult = nullptr;
    Segment g;
    setSegment(&g, p0, d);
    if (!segmentMeetsBox(node, g)) return nullptr;
    if (node->count > 0)
        addResult(node);
    else
        query(node, g);
    return s.queryResult;
}

bool boolBoxesOverlap(const Polyhedron* a, const Polyhedron* b) {
    BoolEngineState& s = boolEngineState();
    std::memset(&s.treeA, 0, sizeof s.treeA);
    std::memset(&s.treeB, 0, sizeof s.treeB);
    float amin[3] = {8e18f, 8e18f, 8e18f}, amax[3] = {-8e18f, -8e18f, -8e18f};
    float bmin[3] = {8e18f, 8e18f, 8e18f}, bmax[3] = {-8e18f, -8e18f, -8e18f};
    bboxExtendPoints(a->vertices, amin, amax, static_cast<int32_t>(a->vertexCount));
    bboxExtendPoints(b->vertices, bmin, bmax, static_cast<int32_t>(b->vertexCount));
    float e = eps();
    bool overlap = true;
    for (int k = 0; k < 3; ++k) {
        float lo = std::fmax(amin[k] - e, bmin[k] - e), hi = std::fmin(amax[k] + e, bmax[k] + e);
        s.treeA.min[k] = s.treeB.min[k] = lo;
        s.treeA.max[k] = s.treeB.max[k] = hi;
        if (!(lo < hi)) overlap = false;
    }
    return overlap;
}

bool boolPointsCoincide(const float* p, const float* q) {
    float d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    float e = eps();
    return dot(d, d) < e * e;
}

bool boolPointOnSegment(const float* p, const float* a, const float* b, float* t, float* foot) {
    float e[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float ee = dot(e, e), eps2 = eps() * eps();
    if (ee <= eps2) {
        *t = 0;
        for (int k = 0; k < 3; ++k) foot[k] = a[k];
        return boolPointsCoincide(p, a);
    }
    float w[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
    float s = dot(w, e);
    if (s < -eps2 || s > ee + eps2) return false;
    *t = s / ee;
    for (int k = 0; k < 3; ++k) foot[k] = a[k] + *t * e[k];
    return boolPointsCoincide(p, foot);
}

bool boolSegmentsCross(const float* p0, const float* p1, const float* a, const float* b, float* t,
                       float* point, float* u, float* foot) {
    float d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    float e[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    float n[3];
    cross(d, e, n);
    // Parallel when the shorter segment turns away from the longer one's
    // line by less than ε over its length: |d x e| < ε max(|d|, |e|).
    float ep = eps();
    float longest = std::fmax(dot(d, d), dot(e, e));
    if (dot(n, n) < ep * ep * longest) return false;
    float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    int drop;
    if (az <= ay)
        drop = ax < ay ? 1 : 0;
    else
        drop = ax < az ? 2 : 0;
    int i = drop == 0 ? 1 : 0, j = drop == 2 ? 1 : 2;
    float f[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float r[3] = {a[0] - p0[0], a[1] - p0[1], a[2] - p0[2]};
    // p0 + t d = a + u f  ->  t d - u f = r
    float det = -d[i] * f[j] + f[i] * d[j];
    if (det * det < ep * ep * longest) return false;
    float tt = (-r[i] * f[j] + f[i] * r[j]) / det;
    float uu = (d[i] * r[j] - d[j] * r[i]) / det;
    if (!(uu > 0 && uu < 1 && tt > 0 && tt < 1)) return false;
    *t = tt;
    for (int k = 0; k < 3; ++k) point[k] = p0[k] + tt * d[k];
    *u = uu;
    return boolPointOnSegment(point, a, b, u, foot);
}

int32_t boolPointOnLoopBoundary(const float* p, const Polyhedron* m, uint32_t face,
                                uint32_t* vertex, uint32_t* edge, float* t, float* foot) {
    *vertex = *edge = kMeshNone;
    if (forEachCorner(m, face, [&](uint32_t v) {
            if (!boolPointsCoincide(p, pos(m, v))) return false;
            *vertex = v;
            return true;
        }))
        return 3;
    if (forEachEdge(m, face, [&](uint32_t e, const float* a, const float* b) {
            if (!boolPointOnSegment(p, a, b, t, foot)) return false;
            *edge = e;
            return true;
        }))
        return 2;
    return 0;
}

int32_t boolSegmentHitsLoopBoundary(const float* p0, const float* p1, const Polyhedron* m,
                                    uint32_t face, uint32_t* vertex, uint32_t* edge, float* t,
                                    float* point, float* u, float* foot) {
    *vertex = *edge = kMeshNone;
    if (forEachCorner(m, face, [&](uint32_t v) {
            if (!boolPointOnSegment(pos(m, v), p0, p1, t, foot)) return false;
            *vertex = v;
            for (int k = 0; k < 3; ++k) point[k] = foot[k];
            return true;
        }))
        return 3;
    if (forEachEdge(m, face, [&](uint32_t e, const float* a, const float* b) {
            if (!boolSegmentsCross(p0, p1, a, b, t, point, u, foot)) return false;
            *edge = e;
            return true;
        }))
        return 2;
    return 0;
}

float boolPlaneDistance(const float* p, const float* n, float c) {
    return dot(n, p) - c;
}

int32_t boolCompareEps(float value, float reference, float tolerance) {
    float d = value - reference;
    if (std::fabs(d) < tolerance) return 0;
    return d > 0 ? 1 : -1;
}

void boolFacePlane(const Polyhedron* p, uint32_t loop, float* n, float* c) {
    float centre[3];
    meshFaceNormalOfLoop(p, loop, n, centre);
    *c = dot(n, centre);
}

int32_t boolClassifyFace(const float* p0, const float* p1, const Polyhedron* m, BoolBoxNode* root,
                         float* hit) {
    float d[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    float bestT = 1.0f, bestHit[3] = {p1[0], p1[1], p1[2]}, bestN[3] = {0, 0, 0};
    bool found = false;
    float e = eps();
    for (BoolBoxNode* it = boolBoxTreeQuerySegment(root, p0, p1, d); it; it = it->first) {
        auto f = static_cast<uint32_t>(it->count);
        float n[3], c;
        boolFacePlane(m, f, n, &c);
        uint32_t v, ed;
        float t, pt[3], u, foot[3];
        if (boolSegmentHitsLoopBoundary(p0, p1, m, f, &v, &ed, &t, pt, &u, foot) == 0) {
            float s0 = boolPlaneDistance(p0, n, c), s1 = boolPlaneDistance(p1, n, c);
            int32_t a = boolCompareEps(s0, 0, e), b = boolCompareEps(s1, 0, e);
            if (a == 0 || b == 0 || a == b) continue;
            t = s0 / (s0 - s1);
            for (int k = 0; k < 3; ++k) pt[k] = p0[k] + t * d[k];
            if (meshPointInLoop(m, pt, f, n) < 1) continue;
        }
        if (t < bestT) {
            bestT = t;
            found = true;
            for (int k = 0; k < 3; ++k) bestHit[k] = pt[k], bestN[k] = n[k];
        }
    }
    if (hit)
        for (int k = 0; k < 3; ++k) hit[k] = bestHit[k];
    if (!found) return -3;
    return dot(d, bestN) > 0 ? -4 : -3;
}
