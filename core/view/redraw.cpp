// Draw calls of the display drivers (least form): see redraw.h.
#include "core/view/redraw.h"

#include "core/base/err.h"

void drvSetPen(DriverInstance*, int32_t) {}
void drvBeginObject(DriverInstance*, void*) {}

int32_t drvDrawOutlines(DriverInstance*, ViewRedrawRequest*, const float*, int32_t, const int16_t*,
                        const Mx34*) {
    return 0;
}

IRect* drvChangedRect(DriverInstance*) { return nullptr; }
void drvDrawLine(DriverInstance*, const float*, const float*) {}

int32_t eyeScreenToEye(View* view, HWND, const POINT*, float* ray) {
    (void)view;
    for (int i = 0; i < 6; ++i) ray[i] = 0;
    return errNotImplemented;
}
