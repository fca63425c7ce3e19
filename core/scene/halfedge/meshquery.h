// Geometric questions asked of a polyhedron's half-edge tables: which
// corner of a loop a new edge leaves from, whether a point or a loop lies
// inside a loop, normals and centres of loops and vertex groups, and which
// loop of a face holds a vertex. Positions are the polyhedron's vertices in
// object coordinates.
//
// Turning round a vertex: from its vertex link, each step goes to the twin
// of the current half-edge's prev, until the start comes round again.
#pragma once
#include <cstdint>

struct Polyhedron;
struct PeditRecord;

// The half-edge of the loop leaving v; with a normal, the one whose corner
// holds the direction to w (a spur tip in the loop is taken at once).
// kMeshNone when there is none.
[[nodiscard]] uint32_t meshFindOutgoing(const Polyhedron* p, uint32_t v, uint32_t w, uint32_t loop,
                                        const float* normal);
[[nodiscard]] int32_t meshCornerContains(const Polyhedron* p, uint32_t w, uint32_t h,
                                         const float* normal);
// The same with the far end as a position (a vertex not made yet).
[[nodiscard]] int32_t meshCornerContainsPoint(const Polyhedron* p, const float* w, uint32_t h,
                                              const float* normal);
// The corner test on positions: whether the direction from P to W lies in
// the corner between the edges to Pa (the next corner) and Pb (the one
// before), seen along n.
[[nodiscard]] inline int32_t meshCornerHolds(const float* P, const float* Pa, const float* Pb,
                                             const float* W, const float* n) {
    const float D[3] = {W[0] - P[0], W[1] - P[1], W[2] - P[2]};
    const float E1[3] = {P[0] - Pa[0], P[1] - Pa[1], P[2] - Pa[2]};
    const float E2[3] = {P[0] - Pb[0], P[1] - Pb[1], P[2] - Pb[2]};
    auto crossDot = [n](const float* a, const float* b) {
        const float t0 = a[1] * b[2] - a[2] * b[1];
        const float t1 = a[2] * b[0] - a[0] * b[2];
        const float t2 = a[0] * b[1] - a[1] * b[0];
        return t0 * n[0] + t1 * n[1] + t2 * n[2];
    };
    // Both sides always, joined without branches: at a straight corner (a
    // midpoint's) the sign of the corner's own turn is rounding noise, and
    // a branch on it is mispredicted half the time.
    const int32_t first = crossDot(E1, D) >= 0, second = crossDot(E2, D) <= 0;
    const int32_t convex = crossDot(E1, E2) >= 0;
    return convex ? (first | second) : (first & second);
}
[[nodiscard]] int32_t meshLoopInsideLoop(const Polyhedron* p, uint32_t a, uint32_t b,
                                         const float* normal);
// 1 inside, 0 outside, -1 on the boundary.
[[nodiscard]] int16_t meshPointInLoop(const Polyhedron* p, const float* point, uint32_t loop,
                                      const float* normal);
// Normal of the loop's face loop (the loop itself for an outline).
float meshFaceNormalOfLoop(const Polyhedron* p, uint32_t loop, float* normal, float* centre);
// Normalised; returns the length before normalising (twice the area). It
// points against the Newell normal of the face rebuilt from the loop: for
// a closed solid, to the visible side.
float meshLoopNormal(const Polyhedron* p, uint32_t loop, float* normal, float* centre);
// The loop from start (walking next) as if skipVertex and the half-edge
// after skipHalf were gone; direction of the Newell normal.
float meshLoopNormalSkipping(const Polyhedron* p, float* normal, float* centre, uint32_t start,
                             uint32_t skipVertex, uint32_t skipHalf);
float vertexGroupNormal(const PeditRecord* rec, float* normal, float* centre);
// 1 same loop, 0 another loop of the same face, 0xFFFF none.
[[nodiscard]] uint32_t meshFindLoopWithVertices(const Polyhedron* p, uint32_t a, uint32_t b,
                                                uint32_t* loop, uint32_t* faceLoop);
[[nodiscard]] int32_t meshLoopHasNoAdjacentLongEdges(const Polyhedron* p, uint32_t loop);
// Edges at the vertex, 0 when it has no outgoing half-edge.
[[nodiscard]] int32_t meshVertexDegree(const Polyhedron* p, uint32_t v);
