// Rectangle helpers of the display drivers and the convexity test of a
// quadrilateral face.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

struct SizedRect {
    int16_t width;
    int16_t height;
    IRect rect;
};

void rectToSized(const IRect* r, SizedRect* out);
// Reports rectangles (x, y, width, height) that together cover a minus b.
void rectSubtract(const IRect* a, const IRect* b,
                  void (*callback)(int32_t x, int32_t y, int32_t w, int32_t h, void* arg),
                  void* arg);
// The convexity test of a four-cornered face, given the vertex indices of
// its corners in order, its three normal corners (indices into the four)
// and the vertex array (three floats each): 1 convex, 0 not.
int32_t geoQuadIsConvexCorners(const uint32_t* corners, const uint8_t* normalCorners,
                               const float* vertices);