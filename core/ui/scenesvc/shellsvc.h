// What the scene's node kinds ask of the shell: the screen size, heap
// compaction before a new scene, and the timed drag loop.
#pragma once
#include <cstdint>

#include "core/ui/appglobals.h"

void appCompactMemory();
// A relative drag from a press at (x, y) with key bits keys: runs
// step(context, dx, dy, keys) for each mouse move (and, with state 507,
// each 55 ms tick) until the buttons are released (0) or step gives
// non-zero (that result). With waitForMove the steps begin only once the
// pointer has left a few pixels around where it started; released before,
// the press was a click.
int32_t mouseTrackDrag(int32_t x, int32_t y, uint32_t keys,
                       int32_t (*step)(void* context, int32_t dx, int32_t dy, uint32_t keys),
                       void* context, int32_t waitForMove);
