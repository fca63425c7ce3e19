// Geometric queries over the half-edge tables; see meshquery.h.
#include "core/scene/halfedge/meshquery.h"

#include <cmath>

#include "core/model/meshgrow/peditrec.h"
#include "core/scene/halfedge/halfedge.h"

namespace {
const float* pos(const Polyhedron* p, uint32_t v) {
    // The index is widened before the multiplication, so 3 * v does not wrap at 32 bits where
    // size_t is 64 bits wide. v itself is not range-checked.
    return &p->vertices[3 * static_cast<size_t>(v)];
}

// An edge record lists both of its halves, so the twin is the entry that is not h. Neither h nor
// the result is range-checked here.
uint32_t twinOf(const Polyhedron* p, uint32_t h) {
    const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[h].edge];
    return e.half[0] == h ? e.half[1] : e.half[0];
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float normalise(float* n) {
    float len = std::sqrt(dot3(n, n));
    // A zero vector stays zero and the returned length is 0, so a degenerate polygon yields a zero
    // normal instead of a division by zero.
    if (len > 0) {
        n[0] /= len;
        n[1] /= len;
        n[2] /= len;
    }
    return len;
}

// One Newell step for the polygon edge from q to p (q earlier).
void newellAdd(float* n, const float* q, const float* p) {
    // Summed round a closed polygon, the steps give a vector whose length is twice the area. For
    // the square (0,0), (1,0), (1,1), (0,1) in the xy plane only the step from (1,1) to (0,1) adds
    // to z: (1 - 0) * (1 + 1) = 2.
    n[0] += (p[2] + q[2]) * (q[1] - p[1]);
    n[1] += (p[0] + q[0]) * (q[2] - p[2]);
    n[2] += (q[0] - p[0]) * (p[1] + q[1]);
}

bool samePos(const float* a, const float* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// The projection plane of a normal: indices of u and v.
void projectAxes(const float* n, int32_t* u, int32_t* v) {
    // The axis with the largest component is dropped, so a flat polygon cannot collapse to a line
    // in the projection: (0, 0, 1) gives u = 0, v = 1. The handedness of the (u, v) pair varies
    // between cases, which is harmless because only the parity of crossings is used.
    float ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    if (ay < az) {
        if (ax >= az)
            *u = 2, *v = 1;
        else
            *u = 0, *v = 1;
    } else {
        if (ax >= ay)
            *u = 1, *v = 2;
        else
            *u = 0, *v = 2;
    }
}

// Crossings of one loop's edges by the ray from pt along (1, s): 1 when
// the ray must be tilted, -1 on the boundary, else 0 with *count raised.
// A bridge (an edge with both halves in the loop) counts for nothing; it
// is looked for only at an edge that would count, so most edges are
// passed without reading their twins.
int32_t crossLoop(const Polyhedron* p, uint32_t loop, const float* pt, int32_t u, int32_t v,
                  float s, int32_t* count) {
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t first = meshLoops(p)[loop].first;
    if (first >= p->mesh.halfEdgeCount) return 0;
    uint32_t h = first, steps = 0;
    do {
        uint32_t pv = he[h].prev;
        // A broken or endless prev chain ends the walk with 0, and crossings counted so far stay
        // in *count.
        if (pv >= p->mesh.halfEdgeCount || ++steps > p->mesh.halfEdgeCount) return 0;
        auto bridge = [&] {
            uint32_t tw = twinOf(p, pv);
            return tw < p->mesh.halfEdgeCount && he[tw].loop == loop;
        };
        const float* A = pos(p, he[h].origin);
        const float* B = pos(p, he[pv].origin);
        float du = pt[u] - A[u];
        float bu = B[u] - A[u];
        // Setting pt + x * (1, s) equal to A + t * (B - A) and eliminating x gives t = num / den;
        // x is then the distance along u from pt. With pt (0.5, 0.5), s = 0, A (1, 1) and B (1,
        // 0): num = 0.5, den = 1, t = 0.5, x = 0.5, so the edge is crossed ahead of the point.
        float num = du * s + (A[v] - pt[v]);
        float den = bu * s + (A[v] - B[v]);
        // The tolerances are relative to the edge's size in the plane, so a
        // fine mesh gets as narrow a boundary band as a coarse one.
        float size = std::fabs(bu) + std::fabs(B[v] - A[v]);
        // The comparison must include equality: an edge of no length in the plane has size 0 and
        // den 0, and has to land here, where it is passed over, not in the division below.
        if (std::fabs(den) <= 1e-6f * size) {
            // A parallel edge forces a tilt only if it has extent in u, its line runs through pt,
            // and its two ends are not both behind pt.
            if (!(std::fabs(bu) <= 1e-6f * size || std::fabs(num) >= 1e-6f * size ||
                  (du > 0 && bu < du)) &&
                !bridge())
                return 1;
        } else {
            float t = num / den;
            float x = t * bu - du;
            // The edge passes through pt itself when x is almost 0 within the edge's span, and no
            // other slope would change that, so the search ends.
            if (std::fabs(x) < 1e-5f * size && t >= 0 && t <= 1) {
                if (!bridge()) return -1;
            } else if (x >= 0) {
                // A ray through a vertex meets two edges there, and rounding could count both or
                // neither. The parity would be worthless, so another slope is asked for.
                if (std::fabs(t) < 1e-5f || std::fabs(t - 1) < 1e-5f) {
                    if (!bridge()) return 1;
                } else if (t >= 0 && t <= 1 && !bridge()) {
                    ++*count;
                }
            }
        }
        h = pv;
    } while (h != first);
    return 0;
}
}  // namespace

namespace {
// The corner of h with the neighbours at P's own position passed over.
int32_t cornerContains(const Polyhedron* p, const float* W, uint32_t h, const float* n) {
    const HalfEdge* he = meshHalfEdges(p);
    const float* P = pos(p, he[h].origin);
    uint32_t a = he[h].next, steps = 0;
    // A neighbour at P's own position would give meshCornerHolds a zero edge vector; its cross
    // products are then 0, both the convex test and one side test pass, and the corner would
    // accept every direction. The step limit ends the walk on a ring that never returns to h.
    while (a != h && samePos(pos(p, he[a].origin), P) && ++steps < p->mesh.halfEdgeCount)
        a = he[a].next;
    uint32_t b = he[h].prev;
    steps = 0;
    while (b != h && samePos(pos(p, he[b].origin), P) && ++steps < p->mesh.halfEdgeCount)
        b = he[b].prev;
    return meshCornerHolds(P, pos(p, he[a].origin), pos(p, he[b].origin), W, n);
}
}  // namespace

uint32_t meshFindOutgoing(const Polyhedron* p, uint32_t v, uint32_t w, uint32_t loop,
                          const float* normal) {
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t start = meshVertexLinks(p)[v];
    if (start >= p->mesh.halfEdgeCount) return kMeshNone;
    uint32_t h = start, steps = 0;
    do {
        if (he[h].loop == loop) {
            // Without a normal the first half-edge of the loop at v wins and w is not read. If the
            // twin of prev is h itself, the loop arrives and leaves along one edge, so the corner
            // spans the full turn and needs no test.
            if (!normal || twinOf(p, he[h].prev) == h) return h;
            if (cornerContains(p, pos(p, w), h, normal)) return h;
        }
        // The half-edge arriving at v is prev, and its twin leaves v again, so each step reaches
        // the next outgoing half-edge, whatever its loop. An out-of-range twin ends the search
        // without a result.
        h = twinOf(p, he[h].prev);
        if (h >= p->mesh.halfEdgeCount || ++steps > p->mesh.halfEdgeCount) return kMeshNone;
    } while (h != start);
    return kMeshNone;
}

int32_t meshCornerContains(const Polyhedron* p, uint32_t w, uint32_t h, const float* n) {
    return cornerContains(p, pos(p, w), h, n);
}

int32_t meshCornerContainsPoint(const Polyhedron* p, const float* w, uint32_t h, const float* n) {
    return cornerContains(p, w, h, n);
}

// The first vertex of a that is not on b's boundary answers for the whole loop, so the result is
// meaningful only for loops that do not cross. An empty a, or one lying wholly on the boundary of
// b, counts as inside.
int32_t meshLoopInsideLoop(const Polyhedron* p, uint32_t a, uint32_t b, const float* normal) {
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t first = meshLoops(p)[a].first;
    if (first >= p->mesh.halfEdgeCount) return 1;
    uint32_t h = first, steps = 0;
    do {
        int16_t r = meshPointInLoop(p, pos(p, he[h].origin), b, normal);
        if (r >= 0) return r;
        h = he[h].next;
    } while (h != first && h < p->mesh.halfEdgeCount && ++steps <= p->mesh.halfEdgeCount);
    return 1;
}

// The ray is tilted by whole slopes while it meets a vertex or runs along
// an edge; after kMaxTilts the point counts as outside, so a degenerate
// loop (all on one line through the point) cannot hold the caller.
int16_t meshPointInLoop(const Polyhedron* p, const float* point, uint32_t loop,
                        const float* normal) {
    constexpr int32_t kMaxTilts = 64;
    int32_t u = 0, v = 0;
    projectAxes(normal, &u, &v);
    const MeshLoop* lp = meshLoops(p);
    for (int32_t tilt = 0; tilt <= kMaxTilts; ++tilt) {
        auto s = static_cast<float>(tilt);
        // The count starts afresh for each slope, because a pass given up at a vertex has already
        // counted some edges.
        int32_t count = 0;
        int32_t r = crossLoop(p, loop, point, u, v, s, &count);
        // For an outline the holes chained behind it share the same count. A point within a hole
        // crosses the hole once and the outline once: 2 & 1 = 0, outside. If loop is itself a
        // hole, its edges alone are counted. Loop number 0 ends the chain.
        if (r == 0 && lp[loop].outer == 0) {
            uint32_t guard = 0;
            for (uint32_t hl = lp[loop].next;
                 r == 0 && hl != 0 && hl <= p->mesh.loopCount && ++guard <= p->mesh.loopCount;
                 hl = lp[hl].next)
                r = crossLoop(p, hl, point, u, v, s, &count);
        }
        if (r < 0) return -1;
        if (r == 0) return static_cast<int16_t>(count & 1);
    }
    return 0;
}

float meshFaceNormalOfLoop(const Polyhedron* p, uint32_t loop, float* normal, float* centre) {
    // An outer of 0 marks an outline. For a hole both the normal and the centre are those of the
    // enclosing outline, not of the hole.
    uint32_t outer = meshLoops(p)[loop].outer;
    return meshLoopNormal(p, outer ? outer : loop, normal, centre);
}

float meshLoopNormal(const Polyhedron* p, uint32_t loop, float* normal, float* centre) {
    normal[0] = normal[1] = normal[2] = 0;
    if (centre) centre[0] = centre[1] = centre[2] = 0;
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t first = meshLoops(p)[loop].first;
    if (first >= p->mesh.halfEdgeCount) return 0;
    uint32_t n = 0, h = first;
    // Both branches walk prev and must keep the same sums, or the normal would depend on whether a
    // centre was asked for. Walking prev reverses the sign: a square running counterclockwise by
    // next in the xy plane gives (0, 0, -1) and length 2.
    if (!centre) {
        // The normal alone, as most callers ask: the same sums without the
        // centre's.
        float x = 0, y = 0, z = 0;
        const float* Q = pos(p, he[h].origin);
        do {
            const uint32_t pv = he[h].prev;
            if (pv >= p->mesh.halfEdgeCount || n > p->mesh.halfEdgeCount) break;
            const float* P = pos(p, he[pv].origin);
            x += (P[2] + Q[2]) * (Q[1] - P[1]);
            y += (P[0] + Q[0]) * (Q[2] - P[2]);
            z += (Q[0] - P[0]) * (P[1] + Q[1]);
            ++n;
            h = pv;
            Q = P;
        } while (h != first);
        normal[0] = x, normal[1] = y, normal[2] = z;
        return normalise(normal);
    }
    // The centre is the mean of the corner positions, not the centroid of the area. It is summed
    // in double so that long loops lose less precision.
    double c[3] = {0, 0, 0};
    do {
        uint32_t pv = he[h].prev;
        if (pv >= p->mesh.halfEdgeCount || n > p->mesh.halfEdgeCount) break;
        const float* Q = pos(p, he[h].origin);
        newellAdd(normal, Q, pos(p, he[pv].origin));
        for (int k = 0; k < 3; ++k) c[k] += Q[k];
        ++n;
        h = pv;
    } while (h != first);
    if (n)
        for (int k = 0; k < 3; ++k) centre[k] = static_cast<float>(c[k] / n);
    return normalise(normal);
}

float meshLoopNormalSkipping(const Polyhedron* p, float* normal, float* centre, uint32_t start,
                             uint32_t skipVertex, uint32_t skipHalf) {
    normal[0] = normal[1] = normal[2] = 0;
    if (centre) centre[0] = centre[1] = centre[2] = 0;
    const HalfEdge* he = meshHalfEdges(p);
    if (start >= p->mesh.halfEdgeCount) return 0;
    // The corner left out is the one at the origin of the half-edge following skipHalf. An
    // out-of-range skipHalf leaves just the corners at skipVertex out.
    uint32_t skipAfter = skipHalf < p->mesh.halfEdgeCount ? he[skipHalf].next : kMeshNone;
    const float* firstPos = nullptr;
    const float* last = nullptr;
    double c[3] = {0, 0, 0};
    uint32_t n = 0, h = start, steps = 0;
    do {
        // start may itself be skipped, so the first corner kept is remembered in firstPos and the
        // polygon is closed after the walk, from last back to firstPos.
        if (he[h].origin != skipVertex && h != skipAfter) {
            const float* P = pos(p, he[h].origin);
            if (last)
                newellAdd(normal, last, P);
            else
                firstPos = P;
            last = P;
            for (int k = 0; k < 3; ++k) c[k] += P[k];
            ++n;
        }
        h = he[h].next;
    } while (h != start && h < p->mesh.halfEdgeCount && ++steps <= p->mesh.halfEdgeCount);
    if (last && firstPos) newellAdd(normal, last, firstPos);
    if (centre && n)
        for (int k = 0; k < 3; ++k) centre[k] = static_cast<float>(c[k] / n);
    return normalise(normal);
}

float vertexGroupNormal(const PeditRecord* rec, float* normal, float* centre) {
    normal[0] = normal[1] = normal[2] = 0;
    if (centre) centre[0] = centre[1] = centre[2] = 0;
    const VertexGroup* g = nullptr;
    auto* head = const_cast<ListHeader*>(&rec->head.children);
    // The children are searched from the tail, so the last vertex group in the list is used. The
    // node without a pred is the list's own end marker and is not looked at as a child.
    for (ListNode* n = listGetTail(head); n && n->pred; n = n->pred) {
        if (nodeGetClassId(n) == kClassVertexGroup) {
            g = reinterpret_cast<const VertexGroup*>(n);
            break;
        }
    }
    if (!g || g->vertexCount == 0 || !rec->polyh) return 0;
    const Polyhedron* p = rec->polyh;
    double c[3] = {0, 0, 0};
    // Starting from the last vertex makes the first step the closing edge, so the group's vertices
    // are read as a closed polygon in stored order.
    const float* Q = pos(p, g->vertices[g->vertexCount - 1]);
    for (uint32_t i = 0; i < g->vertexCount; ++i) {
        const float* P = pos(p, g->vertices[i]);
        newellAdd(normal, Q, P);
        for (int k = 0; k < 3; ++k) c[k] += P[k];
        Q = P;
    }
    if (centre)
        for (int k = 0; k < 3; ++k) centre[k] = static_cast<float>(c[k] / g->vertexCount);
    return normalise(normal);
}

uint32_t meshFindLoopWithVertices(const Polyhedron* p, uint32_t a, uint32_t b, uint32_t* loop,
                                  uint32_t* faceLoop) {
    const HalfEdge* he = meshHalfEdges(p);
    const MeshLoop* lp = meshLoops(p);
    uint32_t start = meshVertexLinks(p)[a];
    if (start >= p->mesh.halfEdgeCount) return 0xFFFF;
    uint32_t h = start, steps = 0;
    do {
        // For each half-edge leaving a, the outline of its face and then the chained holes are
        // searched for b. The first face that holds b decides. The two outputs are written before
        // the search, so after 0xFFFF they may hold the last face tried; on 0, *loop is the loop
        // of a, not of b.
        uint32_t l = he[h].loop;
        uint32_t f = lp[l].outer ? lp[l].outer : l;
        *loop = l;
        *faceLoop = f;
        uint32_t guard = 0;
        for (uint32_t k = f; k != 0 && k <= p->mesh.loopCount && ++guard <= p->mesh.loopCount + 1;
             k = lp[k].next) {
            uint32_t first = lp[k].first;
            if (first >= p->mesh.halfEdgeCount) continue;
            uint32_t x = first, n = 0;
            do {
                if (he[x].origin == b) return k == l ? 1 : 0;
                x = he[x].prev;
            } while (x != first && x < p->mesh.halfEdgeCount && ++n <= p->mesh.halfEdgeCount);
        }
        h = twinOf(p, he[h].prev);
    } while (h != start && h < p->mesh.halfEdgeCount && ++steps <= p->mesh.halfEdgeCount);
    return 0xFFFF;
}

int32_t meshLoopHasNoAdjacentLongEdges(const Polyhedron* p, uint32_t loop) {
    const HalfEdge* he = meshHalfEdges(p);
    uint32_t first = meshLoops(p)[loop].first;
    if (first >= p->mesh.halfEdgeCount) return 1;
    // run counts the short edges since the last long one. It starts at 1 so that the first long
    // edge passes; long, short, long gives 0, 1, 0, while two long edges in a row find run at 0
    // and fail.
    int32_t run = 1;
    uint32_t h = first, steps = 0;
    do {
        uint32_t pv = he[h].prev;
        const float* Q = pos(p, he[h].origin);
        const float* P = pos(p, he[pv].origin);
        float d[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
        if (std::sqrt(dot3(d, d)) < 1e-5f)
            ++run;
        else if (run == 0)
            return 0;
        else
            run = 0;
        h = pv;
    } while (h != first && h < p->mesh.halfEdgeCount && ++steps <= p->mesh.halfEdgeCount);
    return 1;
}

int32_t meshVertexDegree(const Polyhedron* p, uint32_t v) {
    uint32_t start = meshVertexLinks(p)[v];
    if (start == kMeshNone) return 0;
    const HalfEdge* he = meshHalfEdges(p);
    int32_t n = 0;
    uint32_t h = start;
    do {
        ++n;
        // The twin of h arrives at v and its next leaves v, so this turns the opposite way to
        // meshFindOutgoing. On a closed ring the count is the same.
        h = he[twinOf(p, h)].next;
    } while (h != start && n <= static_cast<int32_t>(p->mesh.halfEdgeCount));
    return n;
}
