// Bounding boxes (BBox6) and screen rectangles (IRect).
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

void bboxInit(BBox6* box);  // the empty box: min +8e18, max -8e18
void bboxExtendPoints(const float* points, float* min, float* max, int32_t n);
// Corners in the order (min x, min y, min z), (min x, max y, min z),
// (max x, max y, min z), (max x, min y, min z), then the same at max z.
void bboxCorners(const BBox6* box, float* corners);
// The axis-aligned box of the transformed box.
void bboxTransform(const BBox6* box, BBox6* out, const Mx34* m);
// Widens both boxes by 0.0001, writes their intersection into both, and
// gives 1 when it has positive extent on every axis.
int32_t bboxIntersection(BBox6* a, BBox6* b);
void rectUnion(const IRect* src, IRect* dst);
[[nodiscard]] int32_t rectOverlaps(const IRect* a, const IRect* b);
int32_t rectIntersect(const IRect* a, const IRect* b, IRect* out);
