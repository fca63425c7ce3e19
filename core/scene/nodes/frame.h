// The frame an object's axes block describes, as matrices: axes to world
// (columns x, y, z and the position) and its inverse.
#pragma once
#include "core/base/geomtypes.h"

void frameAxesToWorld(const float* axes, Mx34* out);
void frameWorldToAxes(const float* axes, Mx34* out);
// The step expressed in the frame: world-to-axes after s after axes-to-world.
void frameConjugate(const float* axes, const Mx34* s, Mx34* out);
// Back: axes-to-world after m after world-to-axes.
void frameUnconjugate(const float* axes, const Mx34* m, Mx34* out);
