// Drawing helpers of the node classes: pens by highlight and the wire
// figure through the request's driver.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

struct DrawContext;
struct View;

// Pen 2, 4, 3, 5 for highlights 1-4 (nothing for 0).
void nodeDrawSetPen(DrawContext* req);
// Pen 2, 4, 7, 7: lights and cameras.
void nodeDrawSetLampPen(DrawContext* req);
// Hands the request's driver an index-list wire figure of req->object; 1
// drawn (status 0x1, and 0x2 when selected; the screen rectangle joins the
// driver's changed rectangle), 0 refused (status 0x2).
int32_t nodeDrawWire(DrawContext* req, const float* vertices, int32_t count, const int16_t* indices,
                     const Mx34* objectXform);
// The eye ray through a screen point, normalised, and the matrix that puts
// it on the +Z axis; the view's error when it has no ray.
int32_t viewPickRay(View* view, void* window, const int32_t* point, float* ray, Mx34* m);
