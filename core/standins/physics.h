// Stand-ins (weak least forms) of a subsystem not built yet.
// The physics panels and the magnet tool: the panels show nothing and the
// magnet tool does nothing.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// Refill the physics panel from a physics (class 47) or wind (55) object.
void physPanelFromObject(void* node);
void physWindPanelFromObject(void* node);
void magnetOnUiChange(uint16_t index, uint16_t value);
// One event to the magnet tool as if from its own input; 1.
int32_t magnetToolEvent(uint16_t message, int32_t x, int32_t y, uint16_t keys);
// The physics panel follows the selected object (null: none).
void physPanelOnSelect(void* node);
