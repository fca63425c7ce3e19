// The 3D Boolean engine: union (op 0), intersection (1) and subtraction
// (2) of two closed polyhedra whose half-edge tables are built and whose
// vertices are in one frame. It works on the tables themselves: edges are
// split where the surfaces meet, the intersection curves are cut into both
// surfaces, every part is classified inside or outside the other solid,
// and A is rebuilt from the parts to keep. B is consumed.
#pragma once
#include <cstdint>

struct Polyhedron;

// 0: A holds the result and B was deleted (*b null); 1: nothing remains
// (or, with A missing, B was deleted); 2: A missing in a union (B became
// the current object) or B missing in a union or subtraction; negative: a
// failure, both operands exactly as they were (-1 no section could be
// closed or an operand is no usable solid, -2 without memory).
[[nodiscard]] int32_t boolEngineRun(Polyhedron* a, Polyhedron** b, int32_t op);
