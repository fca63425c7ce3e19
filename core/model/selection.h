// The current object and the object panels, as the object system and the
// undo machinery see them. The current object is a borrowed pointer that is
// cleared before its node dies.
#pragma once

#include <cstdint>

// Makes the node (or none) the current object: the old object's selection
// flags are cleared, the new hierarchy's set over a walk of that mode, the
// object stored and the tools told.
int32_t selSetCurrobj(void* node, uint32_t walkMode, uint16_t modeValue);
[[nodiscard]] void* selGetCurrobj();
// Refills the object-information panel.
void infoRefreshObject(int32_t flag);
// Stores the centre of a level-of-detail group's box; -4 for other nodes.
int32_t lodGroupComputeCentre(void* node);
