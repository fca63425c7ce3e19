// What the two hardware display drivers share of polyhedron drawing: the
// back-face test and the normal matrix.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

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
// The rotation columns of in made orthonormal (Gram-Schmidt in the order x,
// y, z) and right-handed, the translation copied.
void drvOrthonormalMatrix(const Mx34* in, Mx34* out);
