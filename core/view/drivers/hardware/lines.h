// Line drawing helpers of the hardware display drivers.
#pragma once

#include <cstdint>

struct DriverInstance;

// Grow the driver's dirty rectangle to hold the point or both end points.
void drvDirtyAddPoint(DriverInstance* driver, int16_t x, int16_t y);
void drvDirtyAddSegment(DriverInstance* driver, int16_t x0, int16_t y0, int16_t x1, int16_t y1);
