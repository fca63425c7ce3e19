// The geometric records every subsystem passes around. Layouts are fixed:
// they are exported to extensions and mirrored in files.
#pragma once

#include <cstdint>

// 3x4 affine matrix, row-major; row r is {m[4r], m[4r+1], m[4r+2], t[r]}
// with the translation in elements 3, 7 and 11. A point p maps to M p + t.
struct Mx34 {
    float m[12];
};
static_assert(sizeof(Mx34) == 48);

// Minimum x, y, z then maximum x, y, z; empty = min +8e18, max -8e18.
struct BBox6 {
    float min[3];
    float max[3];
};
static_assert(sizeof(BBox6) == 24);

// Screen rectangle: left, top, right, bottom (right and bottom exclusive).
struct IRect {
    int16_t x0, y0, x1, y1;
};
static_assert(sizeof(IRect) == 8);

inline constexpr Mx34 kMxIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}};
// Position then the unit X, Y and Z axes.
inline constexpr float kDefaultAxes[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
