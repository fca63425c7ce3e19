// Right clicks on controls. Until the control help table exists a right
// click opens nothing.
#include "core/ui/controls.h"

void stateControlClick(uint16_t, uint16_t, ControlBox*) {}
