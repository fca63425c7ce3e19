// Import normalising: centring a freshly imported tree on the origin,
// scaling it to a size or by a unit, and moving it by a vector. Flags:
// kFmtWalkTree works on every node of the tree (else the given node only);
// kFmtPlacement works on each node's placement (transform and position)
// instead of on vertex coordinates; kFmtAskFirst asks before scaling.
#pragma once
#include <cstdint>

inline constexpr uint16_t kFmtWalkTree = 1;
inline constexpr uint16_t kFmtPlacement = 2;
inline constexpr uint16_t kFmtAskFirst = 4;

// Size indices of fmtScaleToFit: 0 fit to the target, 1-9 a length unit
// (millimetre ... point), 10 leave unscaled.
inline constexpr uint16_t kFmtSizeFit = 0;
inline constexpr uint16_t kFmtSizeNone = 10;

// Length units in one metre: 0 millimetre ... 8 point; 1 for other units.
[[nodiscard]] float unitsPerMeter(int32_t unit);

// Adds the vector to every vertex, or to the placement; 1.
int32_t fmtOffsetTree(void* root, uint16_t flags, const float* vector);
// 1 when scaling was applied; 0 when declined, for size index 10, or when
// fitting found nothing but the origin to scale. extentsOut (or null)
// receives the full x, y, z extents of the result.
int32_t fmtScaleToFit(const char* title, void* root, uint16_t flags, uint16_t sizeIndex,
                      float target, float* extentsOut);
// Moves every vertex of every polyhedron of the tree by minus the centre of
// the box of all their vertices.
void fmtCentreVertices(void* tree);
// Moves the tree so that the centre of its faces' box is the origin; 0.
int32_t fmtCenterTree(void* root, uint16_t flags);
