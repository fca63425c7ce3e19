// The motion paths of point-edit records (the Move keys of their sweeps,
// tips and lathes) dragged in the views while point editing.
#pragma once

#include <cstdint>

struct ModelingTool;
struct NavContext;
struct View;

// Runs the drag on the current object in the main view: 1 when a drag
// ran, 0 without current object or point mode.
int32_t peditDragPaths(int32_t x, int32_t y, uint32_t flags);
// True when the walk of the current object's records stops at a path hit,
// or no record has a path at all.
[[nodiscard]] bool peditPickPathTree(View* view, int32_t x, int32_t y, uint32_t flags);
void peditDragSetup(void* object, NavContext* nav);
int32_t peditDragStep(void* nav, int32_t dx, int32_t dy, uint32_t keys);
void peditDragEnd(void* object, NavContext* nav);
// The macro-path drag of the point-edit tool in Macro/Sweep mode: a left
// press over the path of the first record that shows one drags the paths;
// true when it did.
[[nodiscard]] bool macroHandleDrag(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
