// Quad divide: every edge of a divided face gets a midpoint and every
// divided face a centre joined to the midpoints, so a face of k corners
// becomes k quadrangles. The smooth variant (state QDiv bit 1) moves the
// new vertices off the flat faces. Per-loop states: -2 excluded, -1 not
// divided, 0 to be divided, > 0 divided (its centre vertex).
#pragma once
#include <cstdint>

struct BBox6;
struct Mx34;
struct PeditRecord;
struct Polyhedron;
struct VertexGroup;

inline constexpr int32_t kQuadExcluded = -2;
inline constexpr int32_t kQuadKept = -1;
inline constexpr int32_t kQuadToDivide = 0;
inline constexpr uint32_t kQuadRefused = 0xFFFF;

// The core: divides the loops whose state is 0 (state, centres (3 per
// loop), uvs (2 per loop) and colours (4 per loop) indexed by loop,
// count entries). 1, or 0 after rolling the tables back.
int32_t quadDivideFaces(Polyhedron* p, PeditRecord* rec, int32_t dynamic, int32_t* state,
                        float* centres, float* uvs, uint8_t* colours, uint32_t count);
// The centre data of one face: 0, or kQuadRefused.
uint32_t quadFaceCentre(Polyhedron* p, VertexGroup* group, uint32_t loop, float* centreOut,
                        float* uvOut, uint8_t* colourOut, const Mx34* matrix, const BBox6* box,
                        const uint8_t* marks);
// The smoothing normal at a vertex (out), from the faces whose state is 0
// or more and whose normals lie within SmoothAngle of direction. Returns
// the length before normalising.
float quadVertexNormal(Polyhedron* p, uint32_t vertex, float* out, const float* direction,
                       const int32_t* state, int32_t top);
[[nodiscard]] bool pointInBox6(const float* point, const BBox6* box);
[[nodiscard]] bool loopTouchesMask(const Polyhedron* p, const uint8_t* mask, uint32_t loop);
// The divide command's step on one polyhedron outside point editing: 0, -1.
int32_t quadDivideObject(Polyhedron* p, void* lattice);
// The divide command's step on one polyhedron while point editing: the
// faces of the vertex groups. 0 (also with nothing to divide), or -1 (no
// point-edit record, an animated one, or a failure).
int32_t quadDivideSelection(Polyhedron* p);
// Dynamic quadrangle subdivision: the faces the moved vertices (the
// record's marks, or the surface lattice's map) bent out of their planes
// by DynamicDivideEpsilon are divided, in up to seven passes. 0, -1, or -2
// without memory.
int32_t subdivDynamicQuad(Polyhedron* p, PeditRecord* rec);
// subdivDynamicQuad over the polyhedra of a tree (the record for its own
// polyhedron), with the wait cursor and status text when asked.
int32_t subdivDynamicQuadTree(void* root, PeditRecord* record, int32_t showStatus);
// The divide command over the object's tree (QDiv bit 1: smooth): the
// point-edit selection while point editing, else whole polyhedra; one undo
// step for the tree. 0, or the first error of the division.
int32_t subdivDivideObject(void* object);
