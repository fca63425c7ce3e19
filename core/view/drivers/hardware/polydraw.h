// What the two hardware display drivers share of polyhedron drawing: the
// back-face test, the line display modes and the normal matrix.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

struct DrawContext;
struct DriverInstance;
struct EyeNode;
struct PolyFace;
struct Polyhedron;

// 1 when the face is not drawn (it turns towards the eye); normalOut gets
// its world normal (not normalised), pointing away from the eye on a face
// that is drawn. world, when given, holds the polyhedron's vertices already
// taken into world space (three floats each).
[[nodiscard]] int32_t drvFaceIsBackFacing(Polyhedron* p, PolyFace* face, EyeNode* eye,
                                          DriverInstance* driver, float normalOut[3],
                                          const float* world = nullptr);
// Display modes 6 (the edges) and 7 (the bounding box) draw the polyhedron
// through the driver's indexed-lines slot: true when the context is in one of
// them, with the slot's answer (0 for a box mode without bounds) in result.
[[nodiscard]] bool drvDrawPolyhedronAsLines(DrawContext* ctx, const int32_t* strips, Polyhedron* p,
                                            int32_t* result);
// The rotation columns of in made orthonormal (Gram-Schmidt in the order x,
// y, z) and right-handed, the translation copied.
void drvOrthonormalMatrix(const Mx34* in, Mx34* out);
