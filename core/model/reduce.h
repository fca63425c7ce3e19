// Mesh reduction into level-of-detail copies by vertex clustering: the
// vertices are sorted into an adaptive tree of boxes, split until every box
// carries at most a weight threshold; each non-empty box becomes one vertex
// (the best of its own) and the faces are rebuilt over those vertices.
// Faces that collapse to a point or an edge in a small result are kept
// visible as a closed double pyramid or a thin two-sided strip. Settings:
// state 519 the simplest level's size in tenths of a percent, 520 the
// number of levels, 521 cavity preservation (0-10), 512 bits 1 one cloud
// over the whole tree, 2 representatives by normal, 4 preference for long
// edges, 8 each copy glued as a level of detail.
#pragma once

#include <cstdint>

struct Polyhedron;

// The whole command on node's tree; 0, or the first failure (-2 without
// memory, errBadInput for settings out of range or a NaN coordinate, which
// are refused before any copy is made).
int32_t polyopReduce(void* node);
// One cloud over every polyhedron of the tree: nothing when bit 1 of 512
// is clear; -1 when the tree holds no polyhedron, -2 without memory.
int32_t polyopReduceJoint(void* node);
// Tree-walk callback of the separate mode: one polyhedron reduced into the
// output (the walk's argument).
int32_t reduceOnePolyh(void* node, void* output);

// The level factor f of the tree: level i uses f^i; 0 without vertices.
[[nodiscard]] double reduceLevelFactor(void* node);
// Vertex weights (and unit normal sums when normals is not null) of one
// polyhedron by the settings; their sum.
double reduceVertexWeights(const Polyhedron* p, float* weights, float* normals, bool transform);
