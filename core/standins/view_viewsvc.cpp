// Least forms of the view services the scene calls; see viewsvc.h. Weak,
// so the views' own definitions take their place.
#include "core/view/scenesvc/viewsvc.h"

#include "core/view/redraw.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK void viewsBackgroundChanged() {}
VLX_WEAK int32_t viewLooksThrough(DrawContext*, void*) {
    return 0;
}
VLX_WEAK void drvGroupHook(DrawContext*, void*) {}
