// Single-face redraw of the hardware display drivers: the emitters of the
// ThreeDR form and the face normal from the three normal corners.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

struct DriverInstance;
struct PolyFace;
struct Polyhedron;

// 0, or -2 out of memory. projected holds 16.16 x, y and depth per corner
// (outline first, then the holes).
int32_t threeDRDrawOneFaceSimple(int32_t face, Polyhedron* p, float* projected,
                                 Mx34* normalMatrix, DriverInstance* driver);
int32_t threeDRDrawOneFaceGeneral(int32_t face, Polyhedron* p, float* projected,
                                  Mx34* normalMatrix, DriverInstance* driver);
// The unit normal of the face from the positions of its normal corners.
void drvFaceCornerNormal(const float* vertices, const PolyFace* face, float out[3]);
