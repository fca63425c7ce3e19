// Classification of both operands' vertices inside or outside the other
// solid, the assembly of the kept parts into A, and the stitching of the
// two copies of every section curve into one seam.
#pragma once
#include <cstdint>

struct Polyhedron;

// Per-vertex label values: >= 0 links to another vertex of the same set;
// negative values are labels.
inline constexpr int32_t kBoolUndecided = -1;
inline constexpr int32_t kBoolOnSection = -2;
inline constexpr int32_t kBoolOutside = -3;
inline constexpr int32_t kBoolInside = -4;
inline constexpr int32_t kBoolConflict = -5;

// 0 when A holds the result, 1 when no vertex is kept (A unchanged), -2
// without memory or when a classification tree cannot be built.
[[nodiscard]] int32_t boolAssembleResult(Polyhedron* a, Polyhedron* b, int32_t op);
// Fills labels (one per vertex of m) against n; side 0 for A, 1 for B.
// 0, or -2 when n's face box tree cannot be built.
[[nodiscard]] int32_t boolClassifyVertices(Polyhedron* m, int32_t side, int32_t* labels,
                                           const Polyhedron* n);
void boolJoinLabels(uint32_t a, uint32_t b, int32_t* labels);
[[nodiscard]] int32_t boolRenestHoles(Polyhedron* m, int32_t side, int32_t* labels);
// Zips the kept copies of every closed section curve; 0 or -2.
[[nodiscard]] int32_t boolStitchSections(Polyhedron* a, int32_t op);
