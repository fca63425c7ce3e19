// The picks and the click of an IK drag.
#pragma once

#include <cstdint>

#include "core/sim/skeleton.h"

struct ModelingTool;
struct View;

// The nearest face of the object's tree under the cursor: 0 with the world
// point hit and the object, -1 without a hit.
int32_t ikPickSurfacePoint(void* object, View* view, int32_t x, int32_t y, uint32_t flags,
                           float* point, void** hit);
// The member of the root's chain under the cursor, with the point hit: a
// bone whose lines to its joints are under it, else the member whose
// surface is (a bone for a polyhedron under a bone); null without a hit.
[[nodiscard]] void* ikPickChainObject(void* root, View* view, int32_t x, int32_t y, uint32_t flags,
                                      float* hit);
// The first nail of the root's tree whose marker is under the cursor (its
// highlight set by the pick); null for none.
[[nodiscard]] void* ikPickNail(void* node, View* view, int32_t x, int32_t y, uint32_t buttons);
// Places the root's effector on the member under the cursor; -1 when
// nothing is hit.
int32_t ikNailClick(void* root, View* view, int32_t x, int32_t y, uint32_t flags);
// Drags the nail in the main view, the current object being its root: onto
// another member of its chain, or floating in the view plane (back to its
// animated place when let go). 1.
uint32_t ikNailDrag(void* nail, ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
