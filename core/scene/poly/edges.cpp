// Wire edge strips. Every distinct edge of the faces and holes appears in
// exactly one polyline; -2 ends a polyline and -1 the last one. The pairs
// are kept per vertex (chains of the edges whose smaller end, and whose
// larger end, is that vertex, newest first) rather than in shared hash
// buckets, so that building is linear in the corners for any mesh size;
// the walk takes pairs in the same order as the bucket tables would for
// meshes whose vertices do not share buckets.
#include <cstring>

#include "core/base/mem.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"

namespace {
// One record per edge, its fields side by side in 16 bytes: the chains are
// walked at random over millions of edges, so the table's size is the
// cost. A taken edge has the top bit of a set.
struct Edge {
    int32_t a;      // smaller end; negative once taken
    int32_t b;      // larger end
    int32_t nextA;  // chain of the smaller end's vertex
    int32_t nextB;  // chain of the larger end's vertex
};
static_assert(sizeof(Edge) == 16);
constexpr int32_t kTaken = INT32_MIN;

struct EdgeTable {
    Edge* e;
    int32_t* headA;  // per vertex, -1 empty
    int32_t* headB;
    int32_t count;
    int32_t capacity;
    int32_t most;  // one edge a corner: no mesh has more
};

// A closed mesh has one distinct edge for every two corners, so the table
// starts at a little more than that and grows to one edge a corner only for
// a mesh with many open borders. Half the size is half the fresh memory a
// load touches, and under the allocator's limit for memory it hands out
// again rather than mapping it anew.
int32_t firstCapacity(int32_t corners) {
    const int32_t half = corners / 2 + corners / 16 + 64;
    return half < corners ? half : corners;
}

bool growEdges(EdgeTable& t) {
    if (t.capacity >= t.most) return false;
    const int32_t next = t.capacity > t.most / 2 ? t.most : 2 * t.capacity;
    auto* e = static_cast<Edge*>(memRealloc(t.e, static_cast<size_t>(next) * sizeof(Edge)));
    if (e == nullptr) return false;
    t.e = e;
    t.capacity = next;
    return true;
}

bool insertEdge(EdgeTable& t, int32_t u, int32_t v) {
    int32_t lo = u < v ? u : v, hi = u < v ? v : u;
    for (int32_t k = t.headA[lo]; k >= 0; k = t.e[k].nextA) {
        if (t.e[k].b == hi) return true;
    }
    if (t.count >= t.capacity && !growEdges(t)) return false;
    int32_t k = t.count++;
    t.e[k] = {lo, hi, t.headA[lo], t.headB[hi]};
    t.headA[lo] = k;
    t.headB[hi] = k;
    return true;
}

// The first untaken edge of a chain (A chains when byA, else B chains);
// taken edges at the head are dropped.
template <bool byA>
int32_t firstLive(EdgeTable& t, int32_t* head) {
    auto next = [&](int32_t k) { return byA ? t.e[k].nextA : t.e[k].nextB; };
    while (*head >= 0 && t.e[*head].a < 0) *head = next(*head);
    for (int32_t k = *head; k >= 0; k = next(k)) {
        if (t.e[k].a >= 0) return k;
    }
    return -1;
}

int32_t loopCorners(const PolyFace* f) {
    int32_t n = f->count > 0 ? f->count : 0;
    for (uint8_t h = 0; h < f->holeCount; ++h) n += f->holes[h]->count > 0 ? f->holes[h]->count : 0;
    return n;
}

// The strips of the faces from the first, every faceStep-th: 2 skips the
// back of each pair, whose edges its front has already put in the table.
void buildEdges(Polyhedron* p, int32_t faceStep) {
    memFreeAndClear(&p->edgeStrips);
    p->edgeStripLength = 0;
    int64_t corners = 0;
    for (int32_t i = 0; i < p->faceCount; ++i) corners += loopCorners(p->faces[i]);
    if (corners == 0 || p->vertexCount == 0 || corners > INT32_MAX / 4) return;
    if (faceStep > 1) {
        corners = 0;
        for (int32_t i = 0; i < p->faceCount; i += faceStep) corners += loopCorners(p->faces[i]);
        if (corners == 0) return;
    }
    EdgeTable t = {};
    t.most = static_cast<int32_t>(corners);
    // The front faces of a flat two-sided mesh share few edges: one edge a
    // walked corner from the start, as growing the table would copy it.
    t.capacity = faceStep > 1 ? t.most : firstCapacity(t.most);
    size_t V = p->vertexCount;
    t.e = static_cast<Edge*>(memAlloc(static_cast<size_t>(t.capacity) * sizeof(Edge)));
    t.headA = static_cast<int32_t*>(memAlloc(2 * V * sizeof(int32_t)));
    if (!t.e || !t.headA) {
        memFree(t.e);
        memFree(t.headA);
        return;
    }
    t.headB = t.headA + V;
    std::memset(t.headA, 0xFF, 2 * V * sizeof(int32_t));
    auto addLoop = [&](const FaceCorner* c, int16_t count) {
        for (int16_t k = 0; k < count; ++k) {
            uint32_t u = c[k].vertex, v = c[k == 0 ? count - 1 : k - 1].vertex;
            if (u >= V || v >= V || u == v) continue;
            insertEdge(t, static_cast<int32_t>(u), static_cast<int32_t>(v));
        }
    };
    for (int32_t i = 0; i < p->faceCount; i += faceStep) {
        const PolyFace* f = p->faces[i];
        addLoop(f->corners, f->count);
        for (uint8_t h = 0; h < f->holeCount; ++h)
            addLoop(f->holes[h]->corners, f->holes[h]->count);
    }
    int32_t* out =
        t.count
            ? static_cast<int32_t*>(memAlloc(3 * static_cast<size_t>(t.count) * sizeof(int32_t)))
            : nullptr;
    if (!out) {
        memFree(t.e);
        memFree(t.headA);
        return;
    }
    int32_t w = 0;
    for (size_t v = 0; v < V; ++v) {
        for (;;) {
            int32_t k = firstLive<true>(t, &t.headA[v]);
            if (k < 0) break;
            out[w++] = t.e[k].b;
            out[w++] = t.e[k].a;
            int32_t cur = t.e[k].a;
            t.e[k].a |= kTaken;
            for (;;) {
                // An edge of cur's A chain leads to its larger end, one of
                // the B chain to its smaller end.
                int32_t g = firstLive<true>(t, &t.headA[cur]);
                if (g >= 0) {
                    cur = t.e[g].b;
                } else {
                    g = firstLive<false>(t, &t.headB[cur]);
                    if (g < 0) break;
                    cur = t.e[g].a;
                }
                t.e[g].a |= kTaken;
                out[w++] = cur;
            }
            out[w++] = -2;
        }
    }
    memFree(t.e);
    memFree(t.headA);
    out[w - 1] = -1;
    int32_t* shrunk =
        static_cast<int32_t*>(memRealloc(out, static_cast<size_t>(w) * sizeof(int32_t)));
    p->edgeStrips = shrunk ? shrunk : out;
    p->edgeStripLength = static_cast<uint32_t>(w);
}
}  // namespace

void polyhBuildEdges(Polyhedron* p) {
    buildEdges(p, 1);
}

void polyhBuildEdgesPaired(Polyhedron* p) {
    buildEdges(p, 2);
}
