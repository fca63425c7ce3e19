// Least forms of the 3D paint calls the "Wire" driver makes (see
// rendersvc.h): no paint tiles are built. Weak, so the owners' definitions
// take their place.
#include "core/standins/rendersvc.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK int32_t paint3dBuildTiles(void*, void*) {
    return 0;
}
VLX_WEAK int32_t paint3dBuildTilesOnRender(void*, void*) {
    return 0;
}
