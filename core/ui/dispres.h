// Display resources the core makes once at start-up and keeps for its whole
// life: ten font slots, 22 colour pairs (pen and solid brush of one colour,
// some with their own palette entry).
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct GdiBrushPair;

inline constexpr int32_t kAppFontSlots = 10;
inline constexpr int32_t kAppColourPairs = 22;

// 0, or -51 when a font or colour pair cannot be made (those made stay).
[[nodiscard]] int32_t appCreateFonts();
int32_t appDeleteFonts();
[[nodiscard]] int32_t appCreatePens();
int32_t appDeletePens();
// Font slot 0-9, colour pair 0-21 and its pen; null outside or before
// start-up made them.
[[nodiscard]] HFONT appGetFont(int32_t slot);
[[nodiscard]] GdiBrushPair* appGetColourPair(int32_t slot);
[[nodiscard]] HPEN appGetColourPairPen(int32_t slot);
