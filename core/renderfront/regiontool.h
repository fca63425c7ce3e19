// "Render a portion of the screen": a rubber band dragged in the main view
// renders that part of the scene into the view, or (Ctrl held when the
// band is let go) to a file through the render-to-file command. Also the
// small GDI helpers of the application's display set-up.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct ModelingTool;

// Toggles bit 0x1000 of state 437: set, the tool becomes active; clear, the
// object tool does.
void renderRegionToggle();
// A press in the main view: starts the band, or a second click ends it and
// renders on screen. 1.
int32_t renderRegionToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
// Activation (help line), deactivation (command bit cleared) and mouse moves
// (9: flags 2 left button still down, 8 Ctrl). 1.
int32_t renderRegionToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                              intptr_t flags);
// Renders the rectangle between the corners (ordered, clamped to the main
// view's driver) on screen or to a file; nothing when they share a row or
// a column.
void renderRegionRender(const int32_t a[2], const int32_t b[2], int32_t toFile);

// Deletes the GDI object held in *handle and clears it; 0 (null: nothing).
int32_t gdiDeleteAndClear(HGDIOBJ* handle);
// A palette record (version 0x300) of count entries, zeroed; 0 or errNoMemory.
[[nodiscard]] int32_t palAlloc(int32_t count, LOGPALETTE** out);
void palFree(LOGPALETTE* record);
