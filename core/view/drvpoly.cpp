// Polyhedron drawing, box hook and name of the display drivers (least
// form): see redraw.h. Without a driver nothing is drawn. Weak, so the
// drivers' own definitions take their place.
#include "core/view/redraw.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK int32_t drvDrawPolyhedron(DriverInstance*, ViewRedrawRequest*, const int32_t*, void*) {
    return 0;
}

VLX_WEAK int32_t drvDrawPolyhedronUnclipped(DriverInstance*, ViewRedrawRequest*, const int32_t*,
                                            void*) {
    return 0;
}

VLX_WEAK void drvDrawBox(DriverInstance*, ViewRedrawRequest*, void*) {}
VLX_WEAK const char* drvName(DriverInstance*) {
    return "";
}
