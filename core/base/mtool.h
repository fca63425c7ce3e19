// Modelling tools. A tool is described statically (ModelingToolDesc) and
// installed on its first activation; its record (and the tool data behind
// it) lives until shut-down and is reused by later activations. At most one
// tool is active. Switching delivers message 2 to the old tool before
// message 1 to the new one; messages 3-5 and 8-20 go to the active tool
// only, 6 and 7 to the record installed or removed.
#pragma once

#include <cstdint>

struct ModelingTool;

using ToolMouseFn = int32_t (*)(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
using ToolEventFn = int32_t (*)(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                                intptr_t argument);

struct ModelingToolDesc {
    uint16_t id;
    ToolMouseFn mouse;  // null: does nothing
    ToolEventFn event;  // null: does nothing
    uint16_t extraSize;
};

struct ModelingTool {
    ModelingTool* next;
    uint16_t id;
    ToolMouseFn mouse;
    ToolEventFn event;
    // extraSize bytes of tool data follow, zeroed at installation.
};

inline void* mtoolData(ModelingTool* t) {
    return t + 1;
}

inline constexpr int32_t kToolActivate = 1;
inline constexpr int32_t kToolDeactivate = 2;
inline constexpr int32_t kToolNoCurrent = 3;
inline constexpr int32_t kToolCurrentChanged = 4;
inline constexpr int32_t kToolKey = 5;
inline constexpr int32_t kToolInstalled = 6;
inline constexpr int32_t kToolRemoved = 7;
inline constexpr int32_t kToolMayErase = 8;
inline constexpr int32_t kToolHover = 9;
inline constexpr int32_t kToolModeChanged = 10;
inline constexpr int32_t kToolTimeChanged = 20;

// The installed record of the id (installed now if needed) becomes active;
// errNoMemory (the previous tool stays active) or 0.
int32_t mtoolActivate(const ModelingToolDesc* desc);
[[nodiscard]] ModelingTool* mtoolInstall(const ModelingToolDesc* desc);
int32_t mtoolInitRecord(const ModelingToolDesc* desc, ModelingTool* tool);
int32_t mtoolSetActive(ModelingTool* tool);  // null only deactivates
void mtoolDeactivateIf(ModelingTool* tool);
void mtoolRemove(ModelingTool* tool);
void mtoolRemoveAll();
[[nodiscard]] ModelingTool* mtoolFind(uint16_t id);
[[nodiscard]] ModelingTool* mtoolGetActive();
[[nodiscard]] ModelingTool* mtoolGetActiveIf(uint16_t id);
[[nodiscard]] uint16_t mtoolGetActiveId();
// A button press or release for the active tool; the drag motion restarts.
void mtoolMouseEvent(int32_t x, int32_t y, uint32_t flags);
void mtoolCallMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
void mtoolAddMotion(uint32_t flags, int32_t dx, int32_t dy);
void mtoolGetMotion(int32_t* out);  // {dx, dy}
// 0 when the active tool took the key; -1 otherwise.
int32_t mtoolKeyEvent(int32_t character);
void mtoolNotifySelection(int32_t hasCurrent);
[[nodiscard]] int32_t mtoolAllowErase();
int32_t mtoolHover(int32_t x, int32_t y, uint32_t flags);
void mtoolNotifyMode(int32_t value);
void mtoolNotifyTime();
