// The views' display side: the size record a view is made with, colour
// pairs of pen and brush, the ordered dither, the layout of the views in
// the main window and the display configuration dialog.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct ViewSize {
    uint16_t zero;
    uint16_t width;
    uint16_t height;
};
// A colour pair: pen and solid brush of one colour and its palette index.
struct GdiBrushPair {
    HPEN pen;
    HBRUSH brush;
    uint8_t red, green, blue;
    uint16_t paletteIndex;
};

void dispConfigDialog();
int32_t viewsLayout(int32_t width, int32_t height, int32_t queryScreen);
[[nodiscard]] GdiBrushPair* gdiBrushPairCreate(COLORREF colour, int32_t ownEntry);
void gdiBrushPairFree(GdiBrushPair* pair);
// Palette index (before the cube's base) of a colour through the 4 x 4
// ordered dither, by the pixel's column counter and row.
[[nodiscard]] uint8_t gdiDitherIndex(COLORREF colour, int32_t column, int32_t row);
