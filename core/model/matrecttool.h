// The material rectangle tool (128) and the commands of state 429: create,
// delete, step through, paint, read and raise the rectangles of the
// polyhedron being edited, and drag the current one in texture space
// (state 314: 0x800 move, 0x1000 scale).
#pragma once

#include <cstdint>

struct MatRectToolData {
    void* rect;    // the current rectangle, or null
    void* object;  // the polyhedron whose rectangles are edited
    float uMin, uMax, vMin, vMax;
    int16_t active;
    int16_t shownPanel;  // the tool showed the rectangle panel
};

// flag 0 only reports the tool (1); else makes it current; 1.
int32_t mrecSelectTool(int32_t flag);
// The handler of state 429 (the value is the command's bit).
void mrecCommand(uint16_t value);
// Greys the commands of state 429 that cannot run now.
void mrecUpdateCommands(const MatRectToolData* d);
// One drag step of the current rectangle (keys: the drag's button bits);
// 0.
int32_t mrecDragStep(void* context, int32_t dx, int32_t dy, uint32_t keys);
// The tool's data while it is installed, else null.
[[nodiscard]] MatRectToolData* mrecToolData();
