// The command handlers of the state setter: the world mode switch and the
// helpers the tool guide uses here; the handlers that reach the scene
// (Edit commands, primitives, navigation modes) are registered by start-up.
#pragma once

#include <cstdint>

// Non-zero when v is one of 1, 2, 4, ..., 16384 or 0xFFFF.
[[nodiscard]] int32_t cmdIsSingleBit(uint16_t v);
// Switches between world building (1) and browsing (2); with apply 0 only
// Visible and Strips are put back.
void cmdWorldMode(uint16_t oldMode, uint16_t newMode, int32_t apply);
// The URL and description of the first anchored polyhedron under obj
// (atoms, 0 when none); 1 when one was found.
int32_t cmdFindAnchorTree(void* obj, uint16_t* url, uint16_t* description);

// 0 when the active tool is one of the passive (navigation and eye) tools.
[[nodiscard]] int32_t cmdToolIsPassive();
// The tool buttons of state 36 and the Object commands of state 67.
void cmdToolGroup(uint16_t v);
// The drawing-tool command (state 121): 1 the text tool's font dialog,
// 2 and 4 the text tool (vertical, horizontal), 8 the regular polygon
// tool, 16 the polygon tool, 32 the spline polygon mode of the path tool.
void drawtoolCommand(uint16_t value);
void cmdObject(uint16_t v);
// Repairs every polyhedron of a tree (face selections dropped, coincident
// faces paired, holes merged); 0 or the first negative code.
int32_t cmdMergeHolesTree(void* node);
// The Edit commands of state 70 and the primitives of state 102.
void cmdEdit(int16_t v);
int32_t cmdPrimitive(int16_t v);
// Registers the handlers of 36, 67, 70, 102, 121, 306, 314 and 536 (start-up).
void stateRegisterCommandHandlers();
