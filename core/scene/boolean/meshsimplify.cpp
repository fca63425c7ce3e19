// Mesh clean-up; see meshsimplify.h.
#include "core/scene/boolean/meshsimplify.h"

#include <cmath>

#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/scene/boolean/boolbox.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshops.h"
#include "core/scene/halfedge/meshquery.h"

namespace {
// Cleans up a half-edge mesh in passes whose order matters. Degenerate faces are first split
// between corners that nearly meet, which makes tiny edges for the next pass to collapse;
// collapsing can shrink a face to two corners, and the pass after that dissolves those. If an
// option bit is set, neighbours with nearly equal normals are joined. Straight vertices come last,
// since joining faces takes edges away and can leave a vertex with just two.
constexpr float kFlat = 0.9999999f;

const float* pos(const Polyhedron* p, uint32_t v) {
    return &p->vertices[3 * static_cast<size_t>(v)];
}

uint32_t twin(const Polyhedron* p, uint32_t h) {
    const MeshEdge& e = meshEdges(p)[meshHalfEdges(p)[h].edge];
    return e.half[0] == h ? e.half[1] : e.half[0];
}

float dist2(const float* a, const float* b) {
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Scratch of one degenerate face's corner.
struct Corner {
    uint32_t vertex;
    uint32_t half;
    int32_t nearest;
    float d2;
};

void splitDegenerateFaces(Polyhedron* p) {
    float eps = BoolPrecision, eps2 = eps * eps;
    // Taken once, so faces made by the splits are not examined again.
    uint32_t loops = p->mesh.loopCount;
    for (uint32_t l = 1; l <= loops; ++l) {
        const MeshLoop& L = meshLoops(p)[l];
        // Free records, holes and faces with holes are left out.
        if (L.first == kMeshNone || L.outer != 0 || L.next != 0) continue;
        uint32_t n = meshLoopLength(p, l);
        if (n <= 4) continue;
        float nrm[3];
        float len = meshLoopNormal(p, l, nrm, nullptr);
        if (len >= eps2) continue;
        auto* c = static_cast<Corner*>(memAlloc(n * sizeof(Corner)));
        if (!c) return;
        const HalfEdge* he = meshHalfEdges(p);
        uint32_t h = L.first;
        // Starting d2 at eps2 means that a corner must be closer than BoolPrecision to become a
        // partner; nearest stays -1 without one.
        for (uint32_t i = 0; i < n; ++i, h = he[h].next) c[i] = {he[h].origin, h, -1, eps2};
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = i + 2; j < n; ++j) {
                // Corners 0 and n - 1 are neighbours across the end of the array, just like the
                // pairs i and i + 1 that starting at i + 2 leaves out.
                if (i == 0 && j == n - 1) continue;
                float d = dist2(pos(p, c[i].vertex), pos(p, c[j].vertex));
                if (d < c[i].d2) c[i].d2 = d, c[i].nearest = static_cast<int32_t>(j);
                if (d < c[j].d2) c[j].d2 = d, c[j].nearest = static_cast<int32_t>(i);
            }
        uint32_t have = 0;
        for (uint32_t i = 0; i < n; ++i) have += c[i].nearest >= 0;
        // Each pair uses two corners and adds one edge and one face, so this is an upper bound: 5
        // corners with a partner reserve room for 3.
        uint32_t more = (have + 1) / 2;
        if (more && meshGrowEdges(p, p->mesh.edgeCount + more) && meshGrowFaces(p, p->mesh.loopCount + more)) {
            for (uint32_t i = 0; i < n; ++i) {
                int32_t j = c[i].nearest;
                // Joins only corners that chose each other, once, from the lower index; -1 fails
                // here too. If corners 1 and 4 pick each other, i = 1 makes the edge and i = 4 is
                // passed over because 1 <= 4.
                if (j <= static_cast<int32_t>(i) || c[j].nearest != static_cast<int32_t>(i)) continue;
                // Fetched again, since growing or an earlier split may have moved the table.
                he = meshHalfEdges(p);
                // An earlier split may have put the two corners in different faces, and then no
                // edge between them can divide one face.
                if (he[c[i].half].loop != he[c[j].half].loop) continue;
                uint32_t e = kMeshNone, nl = 0;
                (void)meshMakeEdgeFaceAt(p, &e, &nl, c[i].half, c[j].half);
            }
        }
        memFree(c);
    }
}

void removeZeroLengthEdges(Polyhedron* p) {
    uint32_t a = 0, b = 0, c = 0, d = 0, f = 0, g = 0;
    for (uint32_t e = 0; e < p->mesh.edgeCount; ++e) {
        if (!boolEdgeLive(p, e)) continue;
        const HalfEdge* he = meshHalfEdges(p);
        uint32_t h0 = meshEdges(p)[e].half[0], h1 = meshEdges(p)[e].half[1];
        uint32_t v0 = he[h0].origin, v1 = he[h1].origin;
        if (v0 == v1) {
            (void)meshKillEdgeFace(p, e, &a, &b, &c, &d, &f, &g, 0);
            continue;
        }
        if (!boolPointsCoincide(pos(p, v0), pos(p, v1))) continue;
        // If both hold, the loop is this edge alone, there and back; if one holds, the edge ends
        // in a loose vertex; if neither does, it lies between other edges on both sides.
        bool h0AfterH1 = he[h1].next == h0, h1AfterH0 = he[h0].next == h1;
        if (h0AfterH1 && h1AfterH0) {
            (void)meshKillEdgeVertexPair(p, e, &a, &b, &c);
        } else if (!h0AfterH1 && !h1AfterH0) {
            // A collapse takes one corner from the loop on each side, which would leave a
            // two-corner loop with a single corner, so the edge is removed instead.
            if (meshLoopLength(p, he[h1].loop) == 2 || meshLoopLength(p, he[h0].loop) == 2)
                (void)meshKillEdgeFace(p, e, &a, &b, &c, &d, &f, &g, 0);
            else
                (void)meshCollapseEdge(p, e, &a, &b, &c, &d);
        } else {
            (void)meshKillEdgeVertex(p, e, &a, &b, &c);
        }
    }
}

void removeTwoCornerFaces(Polyhedron* p) {
    uint32_t a = 0, b = 0, c = 0, d = 0, f = 0, g = 0;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l) {
        const MeshLoop& L = meshLoops(p)[l];
        if (L.first == kMeshNone || meshLoopLength(p, l) != 2) continue;
        const HalfEdge* he = meshHalfEdges(p);
        uint32_t h = L.first;
        uint32_t e = he[h].edge;
        // With both halves in one loop the two corners are a lone edge, removed with its vertices;
        // otherwise the face is merged into its neighbour.
        if (he[twin(p, h)].loop == l)
            (void)meshKillEdgeVertexPair(p, e, &a, &b, &c);
        else
            (void)meshKillEdgeFace(p, e, &a, &b, &c, &d, &f, &g, 0);
    }
}

bool joinCoplanarNeighbours(Polyhedron* p) {
    bool changed = false;
    uint32_t a = 0, b = 0, c = 0, d = 0, f = 0, g = 0;
    for (uint32_t e = 0; e < p->mesh.edgeCount; ++e) {
        if (!boolEdgeLive(p, e)) continue;
        const HalfEdge* he = meshHalfEdges(p);
        uint32_t h0 = meshEdges(p)[e].half[0], h1 = meshEdges(p)[e].half[1];
        // An edge with the same loop on both sides separates nothing, so it needs no test of
        // normals. It is a lone edge, a bridge whose removal leaves a separate ring, or a loose
        // end.
        if (he[h0].loop == he[h1].loop) {
            if (he[h0].next == h1 && he[h1].next == h0)
                (void)meshKillEdgeVertexPair(p, e, &a, &b, &c);
            else if (he[h0].prev != h1 && he[h1].prev != h0)
                (void)meshKillEdgeMakeRing(p, e, &a, &b, &c, &d, &f, &g);
            else
                (void)meshKillEdgeVertex(p, e, &a, &b, &c);
            changed = true;
            continue;
        }
        float n0[3], n1[3];
        meshFaceNormalOfLoop(p, he[h0].loop, n0, nullptr);
        meshFaceNormalOfLoop(p, he[h1].loop, n1, nullptr);
        // kFlat is compared with the cosine between the normals, so faces up to roughly 0.03
        // degrees apart are joined. Opposite normals give -1 and stay apart.
        if (n0[0] * n1[0] + n0[1] * n1[1] + n0[2] * n1[2] > kFlat) {
            (void)meshKillEdgeFace(p, e, &a, &b, &c, &d, &f, &g, 0);
            changed = true;
        }
    }
    return changed;
}

void removeStraightVertices(Polyhedron* p) {
    for (uint32_t v = 0; v < p->mesh.vertexLinkCount; ++v) {
        uint32_t h = meshVertexLinks(p)[v];
        if (h == kMeshNone) continue;
        int32_t degree = meshVertexDegree(p, v);
        const HalfEdge* he = meshHalfEdges(p);
        uint32_t a = 0, b = 0, c = 0;
        if (degree == 2) {
            const float* o = pos(p, v);
            // With two edges at v, prev starts at one neighbour and next at the other.
            const float* q = pos(p, he[he[h].prev].origin);
            const float* r = pos(p, he[he[h].next].origin);
            float u[3] = {q[0] - o[0], q[1] - o[1], q[2] - o[2]}, w[3] = {r[0] - o[0], r[1] - o[1], r[2] - o[2]};
            float lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
            float lw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            // The vertex is straight when its edges point in opposite directions. For neighbours
            // at -1 and 2 on a line through v, the dot product -2 over lengths 1 and 2 gives -1,
            // and v goes; a right angle gives 0, and v stays.
            if (lu > 0 && lw > 0 && (u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) / (lu * lw) <= -kFlat)
                (void)meshJoinEdgesKillVertex(p, v, &a, &b, nullptr);
        } else if (degree == 1) {
            (void)meshKillEdgeVertex(p, he[h].edge, &a, &b, &c);
        }
    }
}
}  // namespace

void meshMergeCoplanarFaces(Polyhedron* p) {
    if (!meshHasTables(p)) return;
    splitDegenerateFaces(p);
    removeZeroLengthEdges(p);
    removeTwoCornerFaces(p);
    if (svGet(kStateBooleanOptions) & 1)
        while (joinCoplanarNeighbours(p)) {
        }
    removeStraightVertices(p);
}
