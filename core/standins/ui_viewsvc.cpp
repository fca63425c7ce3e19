// Weak stand-ins of the views and display drivers the shell calls (see
// neighbours.h): Direct3D is not usable and the drivers apply no display
// settings.
#include "core/ui/svc/neighbours.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK DisplaySettings displaySettings = {0, 0, 0, 1, 0, 0, nullptr};
VLX_WEAK uint16_t redrawBoxThreshold = 1000;

VLX_WEAK int32_t d3dStartup() {
    return -1;
}
VLX_WEAK void d3dShutdown() {}
VLX_WEAK void d3dReleaseAllViews() {}
VLX_WEAK void drvApplySettings(View*) {}
