// Wire edge strips. Every distinct edge of the faces and holes appears in
// exactly one polyline; -2 ends a polyline and -1 the last one. The pairs
// are kept per vertex (chains of the edges whose smaller end, and whose
// larger end, is that vertex, newest first) rather than in shared hash
// buckets, so that building is linear in the corners for any mesh size;
// the walk takes pairs in the same order as the bucket tables would for
// meshes whose vertices do not share buckets. A flat two-sided mesh walks
// its fronts only, and writes the strip of each loop that shares no vertex
// straight off, as the walk would make it.
#include <algorithm>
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

// The table of the edges that insertAll puts in (its order decides the
// chains), walked over vertices 0 to V - 1: strips each ended by -2, in a
// block with room for three entries an edge (null for no edge). False
// without memory.
template <class InsertAll>
bool walkEdges(size_t V, int32_t most, int32_t capacity, InsertAll&& insertAll, int32_t** strips,
               int32_t* length) {
    *strips = nullptr;
    *length = 0;
    EdgeTable t = {};
    t.most = most;
    t.capacity = capacity;
    t.e = static_cast<Edge*>(memAlloc(static_cast<size_t>(t.capacity) * sizeof(Edge)));
    t.headA = static_cast<int32_t*>(memAlloc(2 * V * sizeof(int32_t)));
    if (!t.e || !t.headA) {
        memFree(t.e);
        memFree(t.headA);
        return false;
    }
    t.headB = t.headA + V;
    std::memset(t.headA, 0xFF, 2 * V * sizeof(int32_t));
    insertAll(t);
    if (t.count == 0) {
        memFree(t.e);
        memFree(t.headA);
        return true;
    }
    int32_t* out =
        static_cast<int32_t*>(memAlloc(3 * static_cast<size_t>(t.count) * sizeof(int32_t)));
    if (!out) {
        memFree(t.e);
        memFree(t.headA);
        return false;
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
    *strips = out;
    *length = w;
    return true;
}

// Calls visit(corners, count) for each loop of the walked faces, outline
// then holes, in the order the edges go into the table.
template <class Visit>
void forEachLoop(const Polyhedron* p, int32_t faceStep, Visit&& visit) {
    for (int32_t i = 0; i < p->faceCount; i += faceStep) {
        const PolyFace* f = p->faces[i];
        visit(f->corners, f->count);
        for (uint8_t h = 0; h < f->holeCount; ++h) visit(f->holes[h]->corners, f->holes[h]->count);
    }
}

// A loop no other loop shares a vertex with, and whose vertices are all
// different: the walk makes one strip of it, when it reaches its smallest
// vertex, starting at the neighbour of the newer of that vertex's two
// edges and running round the loop away from it and back.
struct Cycle {
    uint32_t least;  // its smallest vertex
    const FaceCorner* c;
    int32_t n;
    int32_t at;  // the corner of the smallest vertex
};

// The walk's strips of a flat mesh's front loops, which are mostly such
// cycles: each cycle's strip written straight off, and the table walked
// only over the other loops (their vertices numbered anew in order, so the
// walk visits them as the whole walk would); the two merged by the vertex
// each strip starts from. False (nothing written) for a vertex out of
// range or without memory.
bool pairedStrips(Polyhedron* p, int32_t faceStep, int32_t corners) {
    const uint32_t V = p->vertexCount;
    auto* uses = static_cast<uint8_t*>(memCalloc(V));
    if (uses == nullptr) return false;
    bool inRange = true;
    forEachLoop(p, faceStep, [&](const FaceCorner* c, int16_t n) {
        for (int16_t k = 0; k < n; ++k) {
            const uint32_t v = c[k].vertex;
            if (v >= V)
                inRange = false;
            else if (uses[v] < 2)
                ++uses[v];
        }
    });
    auto* cycles =
        static_cast<Cycle*>(memAlloc((static_cast<size_t>(corners) / 3 + 1) * sizeof(Cycle)));
    auto* others = static_cast<Cycle*>(memAlloc(static_cast<size_t>(corners) * sizeof(Cycle)));
    auto* ids = static_cast<uint32_t*>(memAlloc(static_cast<size_t>(corners) * sizeof(uint32_t)));
    int32_t* general = nullptr;
    int32_t generalLength = 0;
    int32_t* out = nullptr;
    auto done = [&](bool ok) {
        memFree(uses);
        memFree(cycles);
        memFree(others);
        memFree(ids);
        memFree(general);
        if (!ok) memFree(out);
        return ok;
    };
    if (!inRange || !cycles || !others || !ids) return done(false);
    int32_t cycleCount = 0, otherCount = 0, otherCorners = 0, cycleCorners = 0;
    forEachLoop(p, faceStep, [&](const FaceCorner* c, int16_t n) {
        if (n <= 0) return;
        Cycle cy{UINT32_MAX, c, n, 0};
        bool simple = n >= 3;
        for (int16_t k = 0; k < n && simple; ++k) {
            const uint32_t v = c[k].vertex;
            simple = uses[v] == 1;
            if (v < cy.least) cy.least = v, cy.at = k;
        }
        if (simple) {
            cycles[cycleCount++] = cy;
            cycleCorners += n;
            return;
        }
        others[otherCount++] = cy;
        for (int16_t k = 0; k < n; ++k) ids[otherCorners++] = c[k].vertex;
    });
    // The other loops' vertices, numbered in order.
    std::sort(ids, ids + otherCorners);
    const auto m = static_cast<size_t>(std::unique(ids, ids + otherCorners) - ids);
    auto rank = [&](uint32_t v) {
        return static_cast<int32_t>(std::lower_bound(ids, ids + m, v) - ids);
    };
    if (otherCount > 0 && !walkEdges(
                              m, otherCorners, otherCorners,
                              [&](EdgeTable& t) {
                                  for (int32_t j = 0; j < otherCount; ++j) {
                                      const Cycle& o = others[j];
                                      for (int32_t k = 0; k < o.n; ++k) {
                                          const uint32_t u = o.c[k].vertex,
                                                         v = o.c[k == 0 ? o.n - 1 : k - 1].vertex;
                                          if (u == v) continue;
                                          insertEdge(t, rank(u), rank(v));
                                      }
                                  }
                              },
                              &general, &generalLength))
        return done(false);
    for (int32_t i = 0; i < generalLength; ++i)
        if (general[i] >= 0) general[i] = static_cast<int32_t>(ids[general[i]]);
    const size_t total = static_cast<size_t>(cycleCorners) + 2 * static_cast<size_t>(cycleCount) +
                         static_cast<size_t>(generalLength);
    if (total == 0) return done(true);
    out = static_cast<int32_t*>(memAlloc(total * sizeof(int32_t)));
    if (out == nullptr) return done(false);
    std::sort(cycles, cycles + cycleCount,
              [](const Cycle& a, const Cycle& b) { return a.least < b.least; });
    int32_t w = 0, j = 0;
    for (int32_t i = 0; i < cycleCount; ++i) {
        const Cycle& cy = cycles[i];
        // A strip of the table starts from its second entry.
        while (j < generalLength && static_cast<uint32_t>(general[j + 1]) < cy.least) {
            do out[w++] = general[j];
            while (general[j++] != -2);
        }
        // The newer edge at the smallest vertex leads to the next corner,
        // unless that vertex is the last corner (its edge to the first was
        // the loop's first edge); the strip runs back from there.
        const int32_t n = cy.n;
        if (cy.at + 1 < n) {
            for (int32_t q = 0, k = cy.at + 1; q <= n; ++q, k = k == 0 ? n - 1 : k - 1)
                out[w++] = static_cast<int32_t>(cy.c[k].vertex);
        } else {
            for (int32_t q = 0, k = cy.at - 1; q <= n; ++q, k = k + 1 == n ? 0 : k + 1)
                out[w++] = static_cast<int32_t>(cy.c[k].vertex);
        }
        out[w++] = -2;
    }
    while (j < generalLength) out[w++] = general[j++];
    out[w - 1] = -1;
    p->edgeStrips = out;
    p->edgeStripLength = static_cast<uint32_t>(w);
    return done(true);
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
        if (pairedStrips(p, faceStep, static_cast<int32_t>(corners))) return;
    }
    const size_t V = p->vertexCount;
    const auto most = static_cast<int32_t>(corners);
    int32_t* out = nullptr;
    int32_t w = 0;
    const bool ok = walkEdges(
        V, most, firstCapacity(most),
        [&](EdgeTable& t) {
            forEachLoop(p, faceStep, [&](const FaceCorner* c, int16_t count) {
                for (int16_t k = 0; k < count; ++k) {
                    uint32_t u = c[k].vertex, v = c[k == 0 ? count - 1 : k - 1].vertex;
                    if (u >= V || v >= V || u == v) continue;
                    insertEdge(t, static_cast<int32_t>(u), static_cast<int32_t>(v));
                }
            });
        },
        &out, &w);
    if (!ok || out == nullptr) return;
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
