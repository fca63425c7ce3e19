// The physics panels and the magnet tool: the panels show nothing and the
// magnet tool does nothing.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/physics.h"

#include "core/standins/standin.h"

VLX_WEAK void physPanelFromObject(void*) {}
VLX_WEAK void physWindPanelFromObject(void*) {}
VLX_WEAK int32_t magnetToolEvent(uint16_t, int32_t, int32_t, uint16_t) {
    return 1;
}
VLX_WEAK void magnetOnUiChange(uint16_t, uint16_t) {}
VLX_WEAK void physPanelOnSelect(void*) {}
