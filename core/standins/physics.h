// Stand-ins (weak least forms) of a subsystem not built yet.
// The physics panels: they show nothing.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// Refill the physics panel from a physics (class 47) or wind (55) object.
void physPanelFromObject(void* node);
void physWindPanelFromObject(void* node);
// The physics panel follows the selected object (null: none).
void physPanelOnSelect(void* node);
