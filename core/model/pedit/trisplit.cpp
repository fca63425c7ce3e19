// Dynamic subdivision to triangles over the half-edge tables.
#include "core/model/pedit/trisplit.h"

#include <cmath>
#include <vector>

#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/pedit.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"

namespace {

constexpr int16_t kStateTrisplitTolerance = 487;
constexpr uint32_t kOpSubdivide = 16;

struct V3 {
    double x, y, z;
};
V3 at(const Polyhedron* p, uint32_t v) {
    const float* q = p->vertices + 3 * size_t{v};
    return {q[0], q[1], q[2]};
}
V3 sub(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

std::vector<uint32_t> loopCorners(const Polyhedron* p, uint32_t loop) {
    std::vector<uint32_t> out;
    const HalfEdge* he = meshHalfEdges(p);
    const uint32_t first = meshLoops(p)[loop].first;
    uint32_t h = first;
    do {
        out.push_back(h);
        h = he[h].next;
    } while (h != first && out.size() < 100000);
    return out;
}

// The plane of the loop's corners other than v: Newell normal (unit) and
// centroid; false when the normal is shorter than 1e-5.
bool planeWithout(const Polyhedron* p, uint32_t loop, uint32_t v, V3* n, V3* c) {
    const HalfEdge* he = meshHalfEdges(p);
    std::vector<V3> pts;
    for (uint32_t h : loopCorners(p, loop))
        if (he[h].origin != v) pts.push_back(at(p, he[h].origin));
    if (pts.size() < 3) return false;
    V3 sum{0, 0, 0}, cen{0, 0, 0};
    for (size_t i = 0; i < pts.size(); ++i) {
        const V3 a = pts[i], b = pts[(i + 1) % pts.size()];
        sum.x += (a.y - b.y) * (a.z + b.z);
        sum.y += (a.z - b.z) * (a.x + b.x);
        sum.z += (a.x - b.x) * (a.y + b.y);
        cen.x += a.x, cen.y += a.y, cen.z += a.z;
    }
    const double l = std::sqrt(dot(sum, sum));
    if (l < 1e-5) return false;
    *n = {sum.x / l, sum.y / l, sum.z / l};
    const double k = static_cast<double>(pts.size());
    *c = {cen.x / k, cen.y / k, cen.z / k};
    return true;
}

// Proper crossing of segments ab and cd seen along the normal.
bool segmentsCross(V3 a, V3 b, V3 c, V3 d, V3 n) {
    auto side = [&](V3 p, V3 q, V3 r) { return dot(cross(sub(q, p), sub(r, p)), n); };
    const double d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
    return ((d1 > 1e-9 && d2 < -1e-9) || (d1 < -1e-9 && d2 > 1e-9)) &&
           ((d3 > 1e-9 && d4 < -1e-9) || (d3 < -1e-9 && d4 > 1e-9));
}

struct Splitter {
    PeditRecord* rec;
    Polyhedron* p;
    std::vector<int32_t> lines;
};

}  // namespace

bool trisplitDiagonalOk(PeditOpContext* ctx, uint32_t loop, uint32_t a, uint32_t b,
                        const float* normal) {
    Polyhedron* p = ctx->record->polyh;
    const HalfEdge* he = meshHalfEdges(p);
    const V3 n{normal[0], normal[1], normal[2]};
    const V3 pa = at(p, a), pb = at(p, b);
    // The diagonal must leave a inside the face's corner at a.
    uint32_t ha = kMeshNone;
    for (uint32_t h : loopCorners(p, loop))
        if (he[h].origin == a) ha = h;
    if (ha == kMeshNone || !meshCornerContains(p, b, ha, normal)) return false;
    // Nor cross an edge of the face (its holes included).
    const uint32_t face = meshLoops(p)[loop].outer ? meshLoops(p)[loop].outer : loop;
    for (uint32_t l = face; l; l = meshLoops(p)[l].next) {
        for (uint32_t h : loopCorners(p, l)) {
            const uint32_t u = he[h].origin, w = he[he[h].next].origin;
            if (u == a || u == b || w == a || w == b) continue;
            if (segmentsCross(pa, pb, at(p, u), at(p, w), n)) return false;
        }
        if (l != face && meshLoops(p)[l].next == face) break;
    }
    return true;
}

int32_t trisplitAroundVertex(PeditRecord* rec, uint32_t vertex, uint32_t first, uint32_t last,
                             int32_t limit) {
    (void)last;
    (void)limit;
    Polyhedron* p = rec->polyh;
    const double v = svGet(kStateTrisplitTolerance);
    const double tol = 1.0 / (v * v);
    // The loops round the vertex, collected before any is split.
    std::vector<uint32_t> loops;
    {
        const HalfEdge* he = meshHalfEdges(p);
        uint32_t h = first;
        uint32_t guard = 0;
        do {
            loops.push_back(he[h].loop);
            const MeshEdge& e = meshEdges(p)[he[he[h].prev].edge];
            h = e.half[0] == he[h].prev ? e.half[1] : e.half[0];
        } while (h != first && h != kMeshNone && ++guard < 100000);
    }
    PeditOpContext ctx{};
    ctx.record = rec;
    std::vector<int32_t> lines;
    for (uint32_t L : loops) {
        const MeshLoop& lp = meshLoops(p)[L];
        if (lp.outer != 0 || lp.next != 0) continue;  // holes and faces with holes stay
        V3 n, c;
        if (!planeWithout(p, L, vertex, &n, &c)) continue;
        const double dist = dot(sub(at(p, vertex), c), n);
        if (dist > -tol && dist <= tol) continue;
        // The corner tests take the tables' face normal, against the Newell one.
        const float normal[3] = {static_cast<float>(-n.x), static_cast<float>(-n.y),
                                 static_cast<float>(-n.z)};
        // The fan: walk the face from the vertex, joining each corner it sees.
        uint32_t cur = L;
        for (;;) {
            const HalfEdge* he = meshHalfEdges(p);
            const std::vector<uint32_t> corners = loopCorners(p, cur);
            if (corners.size() <= 3) break;
            size_t at0 = corners.size();
            for (size_t i = 0; i < corners.size(); ++i)
                if (he[corners[i]].origin == vertex) at0 = i;
            if (at0 == corners.size()) break;
            bool joined = false;
            for (size_t k = 2; k + 1 < corners.size(); ++k) {
                const uint32_t hw = corners[(at0 + k) % corners.size()];
                const uint32_t w = he[hw].origin;
                const uint32_t after = he[he[hw].next].origin;
                if (!trisplitDiagonalOk(&ctx, cur, vertex, w, normal)) continue;
                uint32_t edge = kMeshNone, fresh = kMeshNone;
                if (!meshMakeEdgeFace(p, &edge, &fresh, cur, vertex, w, 0, 0, 0)) return 0;
                lines.insert(lines.end(), {static_cast<int32_t>(vertex), static_cast<int32_t>(w), -2});
                // Go on with the part that holds the corners after w.
                he = meshHalfEdges(p);
                uint32_t next = kMeshNone;
                for (uint32_t l2 : {cur, fresh})
                    for (uint32_t h : loopCorners(p, l2))
                        if (he[h].origin == w && he[he[h].next].origin == after) next = l2;
                if (next == kMeshNone) return 0;
                cur = next;
                joined = true;
                break;
            }
            if (!joined) break;
        }
    }
    if (!lines.empty()) {
        const uint32_t old = p->edgeStripLength;
        auto* strips =
            static_cast<int32_t*>(memAlloc((lines.size() + old + 1) * sizeof(int32_t)));
        if (!strips) return 0;
        size_t o = 0;
        for (int32_t x : lines) strips[o++] = x;
        for (uint32_t i = 0; i < old; ++i) strips[o++] = p->edgeStrips[i];
        if (!old) strips[o - 1] = -1;
        memFree(p->edgeStrips);
        p->edgeStrips = strips;
        p->edgeStripLength = static_cast<uint32_t>(o);
    }
    return 1;
}

int32_t trisplitSelection(PeditRecord* rec) {
    Polyhedron* p = rec ? rec->polyh : nullptr;
    if (!p || !meshHasTables(p)) return 0;
    if (p->mesh.edgeCount == 0) return 1;
    MeshEditRecord* r = nullptr;
    if (meshEditRecAdd(p, &r) < 0) return 0;
    r->opBits = kOpSubdivide;
    r->vertexCount = p->vertexCount;
    r->edgeCount = p->mesh.edgeCount;
    r->passEdgeCount[0] = p->mesh.edgeCount;
    r->loopCount = p->mesh.loopCount;
    r->stripCount = p->edgeStripLength;
    r->uvCount = p->uvCount;
    bool ok = svGet(kStateTrisplitTolerance) != 0;
    // Room for the largest fan round every group vertex.
    uint32_t diagonals = 0;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) diagonals += g->vertexCount;
    uint32_t longest = 0;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
        if (meshLoops(p)[l].first != kMeshNone) longest = std::max(longest, meshLoopLength(p, l));
    diagonals *= longest * 8;
    if (ok && (!meshGrowEdges(p, p->mesh.edgeCount + diagonals) ||
               !meshGrowFaces(p, p->mesh.loopCount + diagonals)))
        ok = false;
    for (VertexGroup* g = peditFirstGroup(rec); ok && g; g = peditNextGroup(g))
        for (uint32_t i = 0; ok && i < g->vertexCount; ++i) {
            const uint32_t v = g->vertices[i];
            const uint32_t h = meshVertexLinks(p)[v];
            if (h == kMeshNone) continue;
            ok = trisplitAroundVertex(rec, v, h, h, -1) != 0;
        }
    if (!ok) {
        meshRollback(p);
        listNodeFree(r);
        return 0;
    }
    if (p->mesh.edgeCount != r->edgeCount)
        nodeNotifyChanged(p, 2);
    else
        listNodeFree(r);
    return 1;
}
