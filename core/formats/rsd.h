// RSD model sets (list, polygon, material and group files): what the
// reader and the writer share beyond formats.h.
#pragma once
#include <cstdint>

#include "core/base/stateids.h"

// Tree-walk callbacks of the reader's Center option. The argument is a
// BBox6 followed by its centre (three floats): the first enlarges the box
// by every vertex of a polyhedron, the second subtracts the centre from
// every vertex. Other node classes pass; both return 0.
int32_t rsdMeasureBox(void* node, void* box);
int32_t rsdShiftVertices(void* node, void* box);

// The RSD reader's option bits (state variable 137) and its autofacet
// angle (state variable 138).
inline constexpr uint16_t kRsdCentre = 1;
inline constexpr uint16_t kRsdScale = 2;
inline constexpr uint16_t kRsdAutofacet = 8;
inline constexpr uint16_t kRsdGroups = 16;
