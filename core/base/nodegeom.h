// Geometry shared by the node classes: the extent of an object in its own
// axes and the default transform slot.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

struct TransformRecord;

// The object's box (and its eight corners in world space) in the given
// axes (null: the object's own). An axis still empty is set to 0..0. 0.
int32_t nodeGetExtent(void* obj, const float* axes, float* corners, BBox6* box);
// applyXform of geometric classes: axes and transform follow the step. 0.
int32_t nodeApplyXformDefault(void* obj, TransformRecord* r);
