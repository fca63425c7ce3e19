// Least forms of the animation and panel services the world browser
// calls; see browsesvc.h. Weak, so the subsystems' own take their place.
#include "core/standins/browsesvc.h"

#define VLX_WEAK __attribute__((weak))

VLX_WEAK int32_t panelCallControl(int32_t, void*, void*) {
    return -1;
}
VLX_WEAK int32_t panelSendControlMessage(int32_t, int32_t) {
    return -1;
}
VLX_WEAK int32_t appSceneSwitching = 0;
