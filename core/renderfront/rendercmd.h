// The render commands of state 437 that render into a view: the current
// object (bits 1, 8, 0x40, 0x200 for views 1-4) or the scene (bits 2, 0x10,
// 0x80, 0x400). The setter does not store the value.
#pragma once

#include <cstdint>

void renderStateCommand(uint16_t index, uint16_t value, uint16_t old);
// Installs renderStateCommand for state 437 in the state setter.
void renderRegisterStateHandlers();
