// What the scene's node kinds ask of the shell: the screen size, heap
// compaction before a new scene, and the timed drag loop. Until the shell
// has them, the screen is 1024 x 768, compaction gives memory back, and a
// drag ends at once.
#pragma once
#include <cstdint>

void appGetScreenSize(int32_t* width, int32_t* height);
void appCompactMemory();
// Runs step(context, dx, dy, keys) for each mouse move until the buttons
// are released; 0.
int32_t mouseTrackDrag(int32_t x, int32_t y, uint32_t keys,
                       int32_t (*step)(void* context, int32_t dx, int32_t dy, uint32_t keys),
                       void* context);
