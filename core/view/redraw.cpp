// Draw calls of the display drivers (least form): see redraw.h. Weak, so
// the drivers' own definitions take their place.
#include "core/view/redraw.h"

#include "core/base/err.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK void drvSetPen(DriverInstance*, int32_t) {}
VLX_WEAK void drvBeginObject(DriverInstance*, void*) {}

VLX_WEAK int32_t drvDrawOutlines(DriverInstance*, ViewRedrawRequest*, const float*, int32_t,
                                 const int16_t*, const Mx34*) {
    return 0;
}

VLX_WEAK int32_t drvDrawOutlines(DriverInstance*, ViewRedrawRequest*, const float*, int32_t,
                                 const int32_t*, const Mx34*) {
    return 0;
}

VLX_WEAK IRect* drvChangedRect(DriverInstance*) {
    return nullptr;
}
VLX_WEAK void drvDrawLine(DriverInstance*, const float*, const float*) {}

VLX_WEAK int32_t eyeScreenToEye(View* view, HWND, const POINT*, float* ray) {
    (void)view;
    for (int i = 0; i < 6; ++i) ray[i] = 0;
    return errNotImplemented;
}
