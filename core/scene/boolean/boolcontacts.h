// The first stages of the Boolean engine: the contacts of every edge of
// one operand with the faces of the other, and the splitting of edges at
// them, so that every place where the two surfaces meet becomes a vertex.
// Side 0: the edge is A's and the faces B's; side 1 the other way round.
// The lists live in the engine state (boolstate.h).
#pragma once
#include <cstdint>

struct Polyhedron;

// Records the contacts of one edge of m with the faces of n (the tree of
// n must be built). 0, or -1 without memory.
[[nodiscard]] int32_t boolIntersectEdge(const Polyhedron* m, uint32_t edge, const Polyhedron* n,
                                        int32_t side);
// Splits every edge of A and B at its hits, farthest first, and records
// the new vertices' contacts. A crossing or vertex hit within the
// tolerance of an end of its edge moves that end onto it instead, while
// the end is a first-run vertex with no other contact near. An edge
// crossing two edges of the other operand next to the vertex they share
// takes one contact with that vertex instead, the vertex moved onto it.
// 0, or -2 without memory.
[[nodiscard]] int32_t boolSplitEdges(Polyhedron* a, Polyhedron* b);

// After the tracing of a union or a subtraction: a first-run vertex found
// within the tolerance of a face of the other operand, and lying on the
// side of that face's plane where its own operand's surface is dropped,
// moves onto the plane along its own surface, with the copies its slits
// made in both operands (op as for the engine). Left where it was, it
// keeps a sliver of the kept surface across the other operand's face
// beside the section. 0, or -2 without memory.
[[nodiscard]] int32_t boolSettleInFaceVertices(Polyhedron* a, Polyhedron* b, int32_t op);

// Hit list insertion into the lists of operand `side`; 0, or -1 without memory.
[[nodiscard]] int32_t boolAddEdgeHitUnique(uint32_t edge, float t, const float* point,
                                           int32_t vertex, int32_t crossedEdge, int32_t face,
                                           int32_t side);
[[nodiscard]] int32_t boolAddEdgeHit(uint32_t edge, float t, const float* point, int32_t face,
                                     const float* d, const float* n, int32_t side);
// A coincidence (other >= 0) or a vertex inside a face (face >= 0) of the
// vertex of operand `side`; crossed edges record nothing. 0, or -2.
[[nodiscard]] int32_t boolRecordVertexContact(uint32_t vertex, int32_t other, int32_t crossedEdge,
                                              int32_t face, int32_t side);
[[nodiscard]] bool boolVertexTouchesFace(uint32_t bVertex, const Polyhedron* a, uint32_t face);
[[nodiscard]] bool boolEdgeTouchesFace(uint32_t bEdge, const Polyhedron* a, uint32_t face);
// Allocates zeroed hit list heads for both operands' edges; 0 or -2.
[[nodiscard]] int32_t boolAllocHitLists(uint32_t edgesA, uint32_t edgesB);
// Frees every hit, both head arrays and the vertex contact lists.
void boolFreeContacts();
void boolFreeHitLists();
