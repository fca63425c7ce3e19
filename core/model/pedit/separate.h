// Separating the selected part of a point-edited polyhedron: the faces of
// the vertex groups leave it for a new polyhedron of their own at the same
// place, with their texture coordinates and materials; both parts are left
// open along the selection's boundaries.
#pragma once
#include <cstdint>

struct PeditOpContext;

// ctx holds the polyhedron's point-edit record (the rest zeroed). 1 on
// success and when there is nothing to separate, 0 on failure.
int32_t peditSeparate(PeditOpContext* ctx);
// Rewrites the polyhedron's edge strips for the part that stays; 1, or 0
// without memory.
int32_t separateSplitStrips(PeditOpContext* ctx);
