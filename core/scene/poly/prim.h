// Primitive generators. Builders fill an existing polyhedron (emptied
// first) and return 0 or errNoMemory; creators make a new polyhedron, give
// it its default face material and lift it onto the ground plane, or
// return null. Every face runs clockwise as seen from outside, so its
// faceNormal points into the solid; normal corners 0, 1, 2.
#pragma once
#include <cstdint>

struct PolyFace;
struct Polyhedron;

inline constexpr int32_t kPrimSide = 1;
inline constexpr int32_t kPrimTop = 2;
inline constexpr int32_t kPrimBottom = 4;

[[nodiscard]] PolyFace* faceNewQuad(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t t0,
                                    uint32_t t1, uint32_t t2, uint32_t t3);
[[nodiscard]] int32_t primBuildSphere(Polyhedron* p, int32_t n, int32_t m, float r);
[[nodiscard]] int32_t primBuildCylinder(Polyhedron* p, int32_t n, int32_t k, float top,
                                        float bottom, float h, int32_t parts, int32_t unused);
[[nodiscard]] int32_t primBuildCube(Polyhedron* p, int32_t a, int32_t b, int32_t c, float sx,
                                    float sz, float sy);
[[nodiscard]] int32_t primBuildTorus(Polyhedron* p, int32_t m, int32_t n, float inner);
[[nodiscard]] int32_t primBuildPlane(Polyhedron* p, int32_t a, int32_t b);

[[nodiscard]] Polyhedron* primCreateSphere(int32_t n, int32_t m, float r);
[[nodiscard]] Polyhedron* primCreateCylinder(int32_t n, int32_t k, float top, float bottom, float h,
                                             int32_t parts, int32_t unused);
[[nodiscard]] Polyhedron* primCreateCone(int32_t n, int32_t k, float bottom, float h,
                                         int32_t parts);
[[nodiscard]] Polyhedron* primCreateCube(int32_t d, float sx, float height, float sy);
[[nodiscard]] Polyhedron* primCreateTorus(int32_t m, int32_t n, float inner);
[[nodiscard]] Polyhedron* primCreatePlane(int32_t a, int32_t b);
