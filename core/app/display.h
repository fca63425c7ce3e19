// The display resources made before the windows: the program's palette on
// palette displays (a 7 x 8 x 4 colour cube after the reserved colours, with
// the display gamma), the shared one-row bitmap header and scan-line
// buffer, and the grey pattern brush for greyed drawing (kept in the
// start-up globals, appglobals.h).
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

// 0 or a negative code.
[[nodiscard]] int32_t appInitDisplay();
// 0, or -2 when a buffer cannot be allocated.
[[nodiscard]] int32_t appAllocDibBuffers(int32_t paletteSize);
int32_t appCreateGreyBrush();
// The gamma of "3dr.ini" (section "3DR", key "Gamma", digit 1-9, point,
// digit) in tenths into the start-up globals; 10 otherwise.
void appReadGamma();
// Fills the record with the cube and makes the palette; *firstFree gets
// the first entry after the cube.
[[nodiscard]] HPALETTE appBuildPalette(LOGPALETTE* record, uint16_t* firstFree);
// 255 x (v / 255) ^ (10 / gamma), truncated.
[[nodiscard]] int32_t appGammaCorrect(int32_t value, int32_t gamma);
// The gamma of a text as appReadGamma accepts it (10 when refused).
[[nodiscard]] int16_t appParseGamma(const char* text);
// Frees what appInitDisplay made (palette, buffers, brush).
void appFreeDisplay();
