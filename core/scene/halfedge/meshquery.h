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
