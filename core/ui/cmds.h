// The command handlers of the state setter as the setter and the shut-down
// see them. Until those handlers are built, switching the world mode does
// nothing beyond the mode's own store.
#pragma once

#include <cstdint>

// Non-zero when v is one of 1, 2, 4, ..., 16384.
[[nodiscard]] int32_t cmdIsSingleBit(uint16_t v);
// Switches between world building (1) and browsing (2); with apply 0 only
// Visible and Strips are put back.
void cmdWorldMode(uint16_t oldMode, uint16_t newMode, int32_t apply);
// The URL and description of the first anchored polyhedron under obj
// (atoms, 0 when none); 1 when one was found.
int32_t cmdFindAnchorTree(void* obj, uint16_t* url, uint16_t* description);
