// Segment, plane and box primitives of the adjacency build and the tools
// that walk across surfaces. Axes are chosen by index 0 (x), 1 (y), 2 (z);
// tolerances are absolute.
#pragma once

#include <cstdint>

[[nodiscard]] double geoPlaneEval(const float* plane, const float* p);  // n . p + d
// Orientation of p to the line a-b: 0 within 1e-5, else the sign.
[[nodiscard]] int8_t geoOrient2D(const float* p, const float* a, const float* b);
[[nodiscard]] int8_t geoOrientAxes(const float* p, const float* a, const float* b, int i, int j);
// 1 when p lies between a and b along x (along y when a.x == b.x).
[[nodiscard]] int32_t geoBetween2D(const float* a, const float* b, const float* p);
[[nodiscard]] int32_t geoBetweenAxes(const float* a, const float* b, const float* p, int i, int j);
[[nodiscard]] int32_t geoSegBoxesOverlap(const float* a0, const float* a1, const float* b0,
                                         const float* b1, int i, int j);
// 0 none, 1 one point (out1), 2 a collinear overlap (out1, out2).
int16_t geoSegIntersectAxes(const float* a0, const float* a1, const float* b0, const float* b1,
                            float* out1, float* out2, int i, int j);
