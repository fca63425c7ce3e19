// The state-variable store: 674 numbered u16 values (indices 0-673) that
// hold the program's settings and the state of its interface, each with a
// word of disabled bits (a control bound to (index, bit) is greyed while
// the bit is set) and a reserved word that stays 0, plus one dirty flag.
// svGet and svSet only read and store: commands, the extension manager and
// tutorial recording belong to stateSet. Every write sets the dirty flag;
// svFlush refreshes panels, dock layout and menus once and clears it.
// An index outside 0-673 is refused: reads give 0 and writes store nothing.
#pragma once

#include <cstdint>

inline constexpr int32_t kStateVarCount = 674;

void svResetAll();
[[nodiscard]] uint16_t svGet(int16_t index);
// Stores the value; returns value AND the disabled bits of the index.
uint16_t svSet(int16_t index, uint16_t value);
uint16_t svDisable(int16_t index, uint16_t mask);  // returns the mask
void svEnable(int16_t index, uint16_t mask);
[[nodiscard]] uint16_t svGetDisabled(int16_t index);
[[nodiscard]] uint16_t svIsDisabled(int16_t index, uint16_t mask);
[[nodiscard]] uint16_t svTestAux(int16_t index, uint16_t mask);  // always 0
// When the store changed since the last flush: panels follow their state
// bits, the dock is laid out again (controls repainted at once when
// updateNow is non-zero) and the menus are marked for redrawing.
void svFlush(int32_t updateNow);
// Non-zero while a write has not been flushed yet.
[[nodiscard]] int32_t svIsDirty();
