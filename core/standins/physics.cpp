// The physics panels: they show nothing.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/physics.h"

#include "core/standins/standin.h"

VLX_WEAK void physPanelFromObject(void*) {}
VLX_WEAK void physWindPanelFromObject(void*) {}
VLX_WEAK void physPanelOnSelect(void*) {}
