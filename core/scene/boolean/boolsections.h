// Section slits: at every contact vertex the engine decides whether the two
// surfaces cross there; where they do, a zero-length edge (a slit) is cut
// into each surface and the two are registered as a section pair; where
// they only touch, the contact vertex gets an inside or outside label.
// Labels: +1 outside the other solid, -1 inside, 0 undecided.
#pragma once
#include <cstdint>

struct Polyhedron;

// Every coincident pair, then every A vertex in a B face, then every B
// vertex in an A face; frees the corner labels at the end. The last
// non-zero result (-2 without memory).
[[nodiscard]] int32_t boolProcessContacts(Polyhedron* a, Polyhedron* b, int32_t op);
[[nodiscard]] int32_t boolVertexVertexSection(Polyhedron* a, uint32_t va, Polyhedron* b,
                                              uint32_t vb, int32_t op);
[[nodiscard]] int32_t boolVertexFaceSection(Polyhedron* m, uint32_t v, Polyhedron* n,
                                            uint32_t face, int32_t side, int32_t op);
// The label of a piece of operand side lying in the plane of a face of the
// other, by the operation and whether the normals agree.
[[nodiscard]] int32_t boolCoplanarLabel(int32_t side, int32_t op, bool agree);
// The texture coordinates (u, v) and corner colour a new vertex at p in face gets.
void boolFaceUvAtPoint(const Polyhedron* n, const float* p, uint32_t face, float* uv,
                       uint8_t* colour);
// Section pair with A's edge first (swapped for side 1), kept sorted by the
// position of the slit; -2 when the arrays are full or missing.
[[nodiscard]] int32_t boolAddSectionPair(const Polyhedron* m, uint32_t em, const Polyhedron* n,
                                         uint32_t en, const float* p, int32_t side);
[[nodiscard]] int32_t boolSetCornerLabel(int32_t side, uint32_t half, uint32_t face, int32_t label);
[[nodiscard]] int32_t boolFindCornerLabel(int32_t side, uint32_t half, uint32_t face);
[[nodiscard]] int32_t boolSetVertexLabel(int32_t side, uint32_t vertex, int32_t label);
void boolFreeLabels(int32_t corner, int32_t vertex);
// Section pair arrays for k pairs; 0 or -2.
[[nodiscard]] int32_t boolAllocSectionPairs(uint32_t k);
void boolFreeSectionPairs();
