// What the scene's node kinds ask of the shell: the screen size, heap
// compaction before a new scene, and the timed drag loop. Until the drag
// loop exists a drag ends at once.
#pragma once
#include <cstdint>

#include "core/ui/appglobals.h"

void appCompactMemory();
// Runs step(context, dx, dy, keys) for each mouse move until the buttons
// are released; 0.
int32_t mouseTrackDrag(int32_t x, int32_t y, uint32_t keys,
                       int32_t (*step)(void* context, int32_t dx, int32_t dy, uint32_t keys),
                       void* context);
