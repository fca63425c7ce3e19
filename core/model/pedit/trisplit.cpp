// Dynamic subdivision to triangles over the half-edge tables.
#include "core/model/pedit/trisplit.h"

#include <algorithm>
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

// Number of the state variable that trisplitAroundVertex turns into a distance; larger values make
// it stricter about flatness.
constexpr int16_t kStateTrisplitTolerance = 487;
constexpr uint32_t kOpSubdivide = 16;

// Double precision for the distance and length tests, as the vertices themselves are stored in
// floats.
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

// Returns half-edges, not vertices, in loop order from the loop's first. The loop must have a
// first half-edge, and the limit ends the walk on a chain that never closes.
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

}  // namespace

bool trisplitDiagonalOk(PeditOpContext* ctx, uint32_t loop, uint32_t a, uint32_t b,
                        const float* normal) {
    // The diagonal is accepted if the plane through it meets the face's outline and holes nowhere
    // between a and b. This does not tell inside from outside, so both callers also ask
    // meshCornerContains.
    Polyhedron* p = ctx->record->polyh;
    const float* pa = p->vertices + 3 * size_t{a};
    const float* pb = p->vertices + 3 * size_t{b};
    const float d[3] = {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]};
    // The plane through the diagonal that stands on the face.
    const float m[3] = {normal[1] * d[2] - normal[2] * d[1], normal[2] * d[0] - normal[0] * d[2],
                        normal[0] * d[1] - normal[1] * d[0]};
    // Crossings are kept per face under its outer loop, so a hole is replaced by the loop that
    // contains it.
    const uint32_t face = meshLoops(p)[loop].outer ? meshLoops(p)[loop].outer : loop;
    if (cutTracePlane(ctx, face, m, m[0] * pa[0] + m[1] * pa[1] + m[2] * pa[2]) <= 0) return false;
    const CutLoopRange& r = ctx->ranges[face];
    if (r.count <= 0) return false;
    int32_t ia = -1, ib = -1;
    for (int32_t i = 0; i < r.count; ++i) {
        const CutCrossing& c = ctx->crossings[r.first + i];
        if (c.vertex == static_cast<int32_t>(a)) ia = i;
        if (c.vertex == static_cast<int32_t>(b)) ib = i;
    }
    if (ia < 0 || ib < 0) return false;
    const CutCrossing& ca = ctx->crossings[r.first + ia];
    const CutCrossing& cb = ctx->crossings[r.first + ib];
    // Two ends that both sit on the same edge, or on edges with crossing flags, would put the
    // diagonal along the outline instead of through the face.
    if (ca.edge != kMeshNone && cb.edge != kMeshNone &&
        ((ca.flags | cb.flags) != 0 || ca.edge == cb.edge))
        return false;
    // Positions 2 and 3 are neighbours and pass; 1 and 3 have another crossing between them, so
    // the diagonal would run through an edge or corner.
    return ia - ib == 1 || ib - ia == 1;
}

namespace {

// The loop of the face that holds the half-edge leaving v toward w, or
// kMeshNone.
uint32_t loopWithCorner(const Polyhedron* p, uint32_t v, uint32_t w) {
    const HalfEdge* he = meshHalfEdges(p);
    // Turns round v from its linked half-edge by way of the previous one's twin. An open edge ends
    // the turn, and then the result is kMeshNone.
    const uint32_t start = meshVertexLinks(p)[v];
    if (start == kMeshNone) return kMeshNone;
    uint32_t h = start, guard = 0;
    do {
        if (he[he[h].next].origin == w) return he[h].loop;
        const MeshEdge& e = meshEdges(p)[he[he[h].prev].edge];
        h = e.half[0] == he[h].prev ? e.half[1] : e.half[0];
    } while (h != start && h != kMeshNone && ++guard < 100000);
    return kMeshNone;
}

// The half-edge of the loop leaving v, or kMeshNone.
uint32_t cornerIn(const Polyhedron* p, uint32_t loop, uint32_t v) {
    // A vertex can occur twice in a loop once a hole has been joined to it; the first occurrence
    // is returned.
    const HalfEdge* he = meshHalfEdges(p);
    for (uint32_t h : loopCorners(p, loop))
        if (he[h].origin == v) return h;
    return kMeshNone;
}

double edgeLength(const Polyhedron* p, uint32_t h) {
    const HalfEdge* he = meshHalfEdges(p);
    const V3 d = sub(at(p, he[he[h].next].origin), at(p, he[h].origin));
    return std::sqrt(dot(d, d));
}

// The plane a face around the moved vertex should lie in (Newell direction
// of its outline): the corners other than v for an outline without holes,
// the first hole (reversed) for an outline with holes, the outline for a
// hole. false for a degenerate face.
bool facePlane(const Polyhedron* p, uint32_t loop, uint32_t v, V3* n, V3* c) {
    const MeshLoop* lp = meshLoops(p);
    float fn[3], fc[3];
    float len = 0;
    // Leaving v out keeps the moved vertex from tilting the plane it is measured against. For a
    // triangle two corners remain, whose Newell sum is zero, so triangles come out as degenerate
    // and are not split.
    if (lp[loop].outer == 0 && lp[loop].next == 0) {
        len = meshLoopNormalSkipping(p, fn, fc, lp[loop].first, v, kMeshNone);
    } else if (lp[loop].outer == 0) {
        len = meshLoopNormalSkipping(p, fn, fc, lp[lp[loop].next].first, kMeshNone, kMeshNone);
        for (float& x : fn) x = -x;
    } else {
        len = meshLoopNormalSkipping(p, fn, fc, lp[lp[loop].outer].first, kMeshNone, kMeshNone);
    }
    if (len < 1e-5f) return false;
    *n = {fn[0], fn[1], fn[2]};
    *c = {fc[0], fc[1], fc[2]};
    return true;
}

}  // namespace

int32_t trisplitAroundVertex(PeditRecord* rec, uint32_t vertex, uint32_t first, uint32_t last,
                             int32_t limit) {
    Polyhedron* p = rec->polyh;
    // A state value of 10 gives a tolerance of 0.01 and 100 gives 0.0001. It must not be 0;
    // trisplitSelection refuses that before calling.
    const double v = svGet(kStateTrisplitTolerance);
    const double tol = 1.0 / (v * v);
    float* pv = p->vertices + 3 * size_t{vertex};
    // The vertex is moved temporarily for the tests of each face, and this is the position put
    // back.
    const float kept[3] = {pv[0], pv[1], pv[2]};
    const uint32_t limitVertex = limit >= 0 ? meshHalfEdges(p)[limit].origin : kMeshNone;
    // The faces round the vertex, from first turning to last, collected
    // before any is split; each with the corners of all its loops.
    std::vector<uint32_t> loops;
    uint32_t roomNeeded = 4, cornersAround = 0;
    {
        const HalfEdge* he = meshHalfEdges(p);
        uint32_t h = first;
        uint32_t guard = 0;
        do {
            const uint32_t L = he[h].loop;
            // A face can meet the vertex at more than one corner but is to be split once.
            if (std::find(loops.begin(), loops.end(), L) == loops.end()) {
                loops.push_back(L);
                const uint32_t F = meshLoops(p)[L].outer ? meshLoops(p)[L].outer : L;
                uint32_t corners = 0;
                for (uint32_t k = F; k; k = meshLoops(p)[k].next) {
                    corners += meshLoopLength(p, k);
                    if (meshLoops(p)[k].next == F) break;
                }
                roomNeeded = std::max(roomNeeded, corners + 4);
                cornersAround += corners;
            }
            // With first equal to last, as trisplitSelection passes them, this never stops the
            // walk and the full turn is made.
            if (h == last && h != first) break;
            const MeshEdge& e = meshEdges(p)[he[he[h].prev].edge];
            h = e.half[0] == he[h].prev ? e.half[1] : e.half[0];
        } while (h != first && h != kMeshNone && ++guard < 100000);
    }
    // The crossing records of the diagonal test and the per-loop ranges,
    // with room for the loops the fans add.
    PeditOpContext ctx{};
    ctx.record = rec;
    ctx.crossings = static_cast<CutCrossing*>(memAlloc(size_t{roomNeeded} * sizeof(CutCrossing)));
    // Indexed by loop number and cleared, so a loop that has not been traced has a count of 0. The
    // corners counted above bound the loops the fans can add.
    ctx.ranges = static_cast<CutLoopRange*>(
        memCalloc((size_t{p->mesh.loopCount} + cornersAround + 2) * sizeof(CutLoopRange)));
    ctx.crossingCapacity = static_cast<int32_t>(roomNeeded);
    if (!ctx.crossings || !ctx.ranges) {
        cutContextFree(&ctx);
        return 0;
    }
    std::vector<int32_t> lines;
    bool ok = true;
    // Projects the vertex onto the face's plane. The corner and diagonal tests work in a plane,
    // and with the vertex off it they could misjudge which corners it sees.
    auto moveOnto = [&](V3 n, double dist) {
        pv[0] = static_cast<float>(kept[0] - n.x * dist);
        pv[1] = static_cast<float>(kept[1] - n.y * dist);
        pv[2] = static_cast<float>(kept[2] - n.z * dist);
    };
    for (uint32_t L0 : loops) {
        if (!ok) break;
        pv[0] = kept[0], pv[1] = kept[1], pv[2] = kept[2];
        // Joining a hole empties its loop, so a loop collected earlier may be gone by now.
        if (meshLoops(p)[L0].first == kMeshNone) continue;
        V3 n, c;
        if (!facePlane(p, L0, vertex, &n, &c)) continue;
        const double dist = dot(sub(at(p, vertex), c), n);
        // The face is still flat enough. With a state value of 10, a distance of 0.005 leaves it
        // whole and 0.02 splits it.
        if (dist > -tol && dist <= tol) continue;
        if (limitVertex != kMeshNone && meshLoopHasNoAdjacentLongEdges(p, L0)) continue;
        moveOnto(n, dist);
        // The corner tests take the tables' face normal, against the Newell one.
        const float normal[3] = {static_cast<float>(-n.x), static_cast<float>(-n.y),
                                 static_cast<float>(-n.z)};
        uint32_t cur = meshLoops(p)[L0].outer ? meshLoops(p)[L0].outer : L0;
        // Holes not holding the vertex are first joined to it at their
        // nearest vertex it can see.
        for (;;) {
            uint32_t hv = kMeshNone, hole = 0;
            double best = 10000.0;
            const uint32_t at0 = cornerIn(p, cur, vertex);
            if (at0 == kMeshNone) break;
            for (uint32_t k = meshLoops(p)[cur].next; k; k = meshLoops(p)[k].next) {
                for (uint32_t h : loopCorners(p, k)) {
                    const uint32_t w = meshHalfEdges(p)[h].origin;
                    const V3 d = sub(at(p, w), at(p, vertex));
                    const double dd = std::sqrt(dot(d, d));
                    // The distance test comes first because it is cheap; the plane trace, which
                    // walks the face, runs last.
                    if (dd >= best || !meshCornerContains(p, w, at0, normal) ||
                        !trisplitDiagonalOk(&ctx, cur, vertex, w, normal))
                        continue;
                    best = dd, hv = w, hole = k;
                }
                if (meshLoops(p)[k].next == cur) break;
            }
            if (hv == kMeshNone) break;
            uint32_t edge = kMeshNone;
            if (!meshMakeEdgeKillRing(p, &edge, cur, hole, vertex, hv, 0)) {
                ok = false;
                break;
            }
            lines.insert(lines.end(), {static_cast<int32_t>(vertex), static_cast<int32_t>(hv), -2});
            // The join may leave the merged outline under either half of the new edge, so the half
            // whose loop holds the vertex is taken. Each join uses up one hole, which ends the
            // search.
            cur = meshHalfEdges(p)[cornerIn(p, meshHalfEdges(p)[meshEdges(p)[edge].half[0]].loop, vertex) ==
                                           kMeshNone
                                       ? meshEdges(p)[edge].half[1]
                                       : meshEdges(p)[edge].half[0]]
                      .loop;
        }
        if (!ok) break;
        // The fan: walk the face from the vertex, joining each corner it sees.
        for (;;) {
            const HalfEdge* he = meshHalfEdges(p);
            const std::vector<uint32_t> corners = loopCorners(p, cur);
            // A triangle needs no more diagonals.
            if (corners.size() <= 3) break;
            size_t at0 = corners.size();
            for (size_t i = 0; i < corners.size(); ++i)
                if (he[corners[i]].origin == vertex) at0 = i;
            if (at0 == corners.size()) break;
            bool joined = false;
            // Position 0 is the vertex itself, and 1 and the last are its neighbours, already
            // joined by edges. Of 5 corners, 2 and 3 are tried.
            for (size_t k = 2; k + 1 < corners.size(); ++k) {
                const uint32_t hw = corners[(at0 + k) % corners.size()];
                const uint32_t w = he[hw].origin;
                // Taken before the cut, as the corner after w identifies the part to go on with.
                const uint32_t after = he[he[hw].next].origin;
                // A corner beside an edge of almost no length would give a triangle without area.
                if (edgeLength(p, hw) <= 1e-6 || edgeLength(p, he[hw].prev) <= 1e-6) continue;
                if (!meshCornerContains(p, w, corners[at0], normal) ||
                    !trisplitDiagonalOk(&ctx, cur, vertex, w, normal))
                    continue;
                uint32_t edge = kMeshNone, fresh = kMeshNone;
                if (!meshMakeEdgeFace(p, &edge, &fresh, cur, vertex, w, 0, 0, 0)) {
                    ok = false;
                    break;
                }
                lines.insert(lines.end(), {static_cast<int32_t>(vertex), static_cast<int32_t>(w), -2});
                // Go on with the part that holds the corners after w.
                cur = loopWithCorner(p, w, after);
                if (cur == kMeshNone) ok = false;
                joined = true;
                break;
            }
            if (!joined || !ok) break;
        }
    }
    // Put back on failure too, before either return, since the vertex may still lie on the last
    // face's plane.
    pv[0] = kept[0], pv[1] = kept[1], pv[2] = kept[2];
    cutContextFree(&ctx);
    if (!ok) return 0;
    if (!lines.empty()) {
        const uint32_t old = p->edgeStripLength;
        auto* strips =
            static_cast<int32_t*>(memAlloc((lines.size() + old + 1) * sizeof(int32_t)));
        if (!strips) return 0;
        size_t o = 0;
        // New lines go in front, so the old list keeps its closing -1: {5, 9, -2} before {1, 2,
        // -1}. Without an old list the last -2 becomes the -1.
        for (int32_t x : lines) strips[o++] = x;
        for (uint32_t i = 0; i < old; ++i) strips[o++] = p->edgeStrips[i];
        if (!old) strips[o - 1] = -1;
        memFree(p->edgeStrips);
        p->edgeStrips = strips;
        p->edgeStripLength = static_cast<uint32_t>(o);
    }
    return 1;
}

// Splits the faces round each group vertex as one operation: either all of them succeed or the
// polyhedron is rolled back.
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
    // A tolerance of 0 fails here but still takes the common way out below, which removes the edit
    // record.
    bool ok = svGet(kStateTrisplitTolerance) != 0;
    // Room for the largest fan round every group vertex.
    uint32_t diagonals = 0;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) diagonals += g->vertexCount;
    uint32_t longest = 0;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
        if (meshLoops(p)[l].first != kMeshNone) longest = std::max(longest, meshLoopLength(p, l));
    // Three group vertices and a longest loop of 6 reserve 3 * 6 * 8 = 144 further edges and
    // faces.
    diagonals *= longest * 8;
    if (ok && (!meshGrowEdges(p, p->mesh.edgeCount + diagonals) ||
               !meshGrowFaces(p, p->mesh.loopCount + diagonals)))
        ok = false;
    for (VertexGroup* g = peditFirstGroup(rec); ok && g; g = peditNextGroup(g))
        for (uint32_t i = 0; ok && i < g->vertexCount; ++i) {
            const uint32_t v = g->vertices[i];
            const uint32_t h = meshVertexLinks(p)[v];
            // A vertex without an outgoing half-edge belongs to no face and has nothing to split.
            if (h == kMeshNone) continue;
            ok = trisplitAroundVertex(rec, v, h, h, -1) != 0;
        }
    if (!ok) {
        // The rollback comes before the record is freed, as the record holds the counts from
        // before the operation.
        meshRollback(p);
        listNodeFree(r);
        return 0;
    }
    // The record stays if edges were added; if every face was flat or a triangle there is nothing
    // to take back and it is dropped.
    if (p->mesh.edgeCount != r->edgeCount)
        nodeNotifyChanged(p, 2);
    else
        listNodeFree(r);
    return 1;
}
