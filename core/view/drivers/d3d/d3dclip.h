// Screen clipping of the D3D driver's triangles: projected, lit triangles
// are cut to the back buffer (0..W x 0..H, the size the batch was begun
// with) and appended to the triangle batch as fans. A triangle that
// reaches behind the near plane is dropped, not clipped.
#pragma once

#include <cstdint>

struct DriverInstance;

// vertices: x, y in pixels and z the eye depth; colours: lit red, green,
// blue 0-65535; alpha 0-1 for the whole triangle.
void d3dClipTriangle(DriverInstance* driver, float alpha, const float vertices[3][3],
                     const uint16_t colours[3][3], const float u[3], const float v[3]);
// The same for a textured triangle (opaque).
void d3dClipTexturedTriangle(DriverInstance* driver, const float vertices[3][3],
                             const uint16_t colours[3][3], const float u[3], const float v[3]);
// The alpha byte of a fraction: 255 for exactly 1, else fraction x 255 cut.
[[nodiscard]] int32_t d3dAlphaByte(float alpha);
