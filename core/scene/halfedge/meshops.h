// Euler-style topology operators over the half-edge tables: making and
// killing edges with faces, vertices and rings, splitting and joining
// edges, splitting vertices and collapsing edges, and the inverses that
// the point-edit undo calls after restoring the saved records.
//
// Holds: no operator allocates; the caller grows the arrays first
// (meshGrowVertices, meshGrowEdges, meshGrowFaces) and operators append at
// the current counts and raise them. Killed edges become (kMeshNone,
// kMeshNone), killed half-edges are unlinked, killed loops get kMeshNone in
// first, next and outer and go back through meshLoopFree, killed vertices
// get the link kMeshNone; counts are never lowered except when the last
// record goes. Every operator that changes anything sets
// kNodeTopologyChanged and marks the scene changed. Each keeps the
// winding: loops split or merged keep the direction they had.
//
// Results: 1 done, 0 refused with nothing changed unless said otherwise.
// An edge argument "in-out" is a new edge when it holds kMeshNone, else the
// edge whose stored half-edge indices are re-used (the undo path).
#pragma once
#include <cstdint>

struct Polyhedron;

// Record helpers.
[[nodiscard]] uint32_t meshLoopAlloc(Polyhedron* p);
void meshLoopFree(Polyhedron* p, uint32_t loop);
// index kMeshNone appends; before kMeshNone makes a cycle of its own, else
// the half-edge goes in front of before, in before's loop.
uint32_t meshHalfEdgeNew(Polyhedron* p, uint32_t index, uint32_t origin, uint32_t uv,
                         const uint8_t* colour, uint32_t before, uint32_t edge);
void meshHalfEdgeUnlink(Polyhedron* p, uint32_t h);
void meshDetachHole(Polyhedron* p, uint32_t* outer, uint32_t loop);
void meshAttachHole(Polyhedron* p, uint32_t outer, uint32_t loop);

[[nodiscard]] int32_t meshMakeEdgeFace(Polyhedron* p, uint32_t* edge, uint32_t* newLoop,
                                       uint32_t loop, uint32_t a, uint32_t b, uint32_t uvA,
                                       uint32_t uvB, int32_t noGeometry);
[[nodiscard]] int32_t meshMakeEdgeFaceAt(Polyhedron* p, uint32_t* edge, uint32_t* newLoop,
                                         uint32_t ha, uint32_t hb);
[[nodiscard]] int32_t meshKillEdgeFace(Polyhedron* p, uint32_t edge, uint32_t* removedLoop,
                                       uint32_t* keptLoop, uint32_t* v1, uint32_t* v2, uint32_t* h1,
                                       uint32_t* h2, int32_t takeOtherSide);
// meshKillEdgeFace keeps the loop of the edge's half[0] and removes
// half[1]'s, relabelling all of the removed loop's half-edges, as the undo
// steps need. This form keeps the number of the loop that has more
// half-edges left (half[0]'s on a tie), so that a short face merged into a
// long loop costs its own length; *keptLoop and *removedLoop say which.
[[nodiscard]] int32_t meshKillEdgeFaceEither(Polyhedron* p, uint32_t edge, uint32_t* removedLoop,
                                             uint32_t* keptLoop, uint32_t* v1, uint32_t* v2,
                                             uint32_t* h1, uint32_t* h2, int32_t takeOtherSide);
[[nodiscard]] int32_t meshMakeEdgeVertex(Polyhedron* p, uint32_t* edge, uint32_t* newVertex,
                                         uint32_t v, uint32_t loop, const float* position,
                                         const float* uv, const uint8_t* colour,
                                         int32_t noGeometry);
// The two above with the corner tests made along the caller's normal of
// the face (null: no geometry), for an operation that makes many edges in
// one face and takes its normal once, before the first.
[[nodiscard]] int32_t meshMakeEdgeFaceAlong(Polyhedron* p, uint32_t* edge, uint32_t* newLoop,
                                            uint32_t loop, uint32_t a, uint32_t b, uint32_t uvA,
                                            uint32_t uvB, const float* normal);
[[nodiscard]] int32_t meshMakeEdgeVertexAlong(Polyhedron* p, uint32_t* edge, uint32_t* newVertex,
                                              uint32_t v, uint32_t loop, const float* position,
                                              const float* uv, const uint8_t* colour,
                                              const float* normal);
// The two above without the search: the edge leaves through the corner of
// the given half-edge(s), which the caller has found and tested. The face
// operator joins the origins of ha and hb, both in one loop; the new loop
// takes the run from hb up to ha. The vertex operator puts the new vertex
// in h's corner.
[[nodiscard]] int32_t meshMakeEdgeFaceFrom(Polyhedron* p, uint32_t* edge, uint32_t* newLoop,
                                           uint32_t ha, uint32_t hb);
[[nodiscard]] int32_t meshMakeEdgeVertexFrom(Polyhedron* p, uint32_t* edge, uint32_t* newVertex,
                                             uint32_t h, const float* position, const float* uv,
                                             const uint8_t* colour);
[[nodiscard]] int32_t meshKillEdgeVertex(Polyhedron* p, uint32_t edge, uint32_t* tip,
                                         uint32_t* base, uint32_t* loop);
[[nodiscard]] int32_t meshRemakeEdgeVertex(Polyhedron* p, uint32_t edge, uint32_t tip, uint32_t h);
[[nodiscard]] int32_t meshSplitEdge(Polyhedron* p, uint32_t* newVertex, uint32_t* newEdge,
                                    uint32_t edge, const float* position, float t);
[[nodiscard]] int32_t meshJoinEdgesKillVertex(Polyhedron* p, uint32_t m, uint32_t* removedEdge,
                                              uint32_t* keptEdge, float* position);
[[nodiscard]] int32_t meshRemakeSplitEdge(Polyhedron* p, uint32_t edge, uint32_t m, uint32_t h);
[[nodiscard]] int32_t meshMakeEdgeKillRing(Polyhedron* p, uint32_t* edge, uint32_t loopA,
                                           uint32_t loopB, uint32_t a, uint32_t b,
                                           int32_t noGeometry);
[[nodiscard]] int32_t meshJoinLoops(Polyhedron* p, uint32_t* edge, uint32_t ha, uint32_t hb,
                                    uint32_t* outerB, uint32_t* outerA);
[[nodiscard]] int32_t meshKillEdgeMakeRing(Polyhedron* p, uint32_t edge, uint32_t* newLoop,
                                           uint32_t* oldLoop, uint32_t* v1, uint32_t* v2,
                                           uint32_t* h1, uint32_t* h2);
[[nodiscard]] int32_t meshKillEdgeMakeRingEx(Polyhedron* p, uint32_t edge, int32_t testNormals,
                                             int32_t moveHoles, uint32_t* v1, uint32_t* v2,
                                             uint32_t* h1, uint32_t* h2);
// Returns the new half-edge leaving v (kMeshNone when refused).
[[nodiscard]] uint32_t meshSplitVertex(Polyhedron* p, uint32_t* edge, uint32_t* newVertex,
                                       uint32_t v, uint32_t hs, uint32_t he, int32_t uvMode);
[[nodiscard]] int32_t meshCollapseEdge(Polyhedron* p, uint32_t edge, uint32_t* removed,
                                       uint32_t* kept, uint32_t* h1, uint32_t* h2);
[[nodiscard]] int32_t meshUncollapseEdge(Polyhedron* p, uint32_t edge, uint32_t removed,
                                         uint32_t hs, uint32_t he);
[[nodiscard]] int32_t meshMakeEdgeVertexPair(Polyhedron* p, uint32_t* edge, uint32_t* vA,
                                             uint32_t* vB, uint32_t* loop, const float* position,
                                             const float* uv, const uint8_t* colour);
[[nodiscard]] int32_t meshKillEdgeVertexPair(Polyhedron* p, uint32_t edge, uint32_t* vA,
                                             uint32_t* vB, uint32_t* loop);
[[nodiscard]] int32_t meshRemakeEdgeLoop(Polyhedron* p, uint32_t edge, uint32_t a, uint32_t b);
