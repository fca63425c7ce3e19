// Drawing services shared by the panels and the display drivers: bitmap
// resources of the program loaded into device bitmaps (darkened for
// pressed icons, tinted, mapped to the program's colour cube on palette
// displays), and horizontal runs of 32-bit pixels (bytes red, green, blue
// and a fourth byte the writers ignore, so a pixel doubles as a colour
// value 0x00BBGGRR) written to and read from a device context, through the
// shared one-row bitmap or pixel by pixel.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

// The picture `name` of the resource module at least minWidth x minHeight
// (white beyond the picture), or null when it is missing.
[[nodiscard]] HBITMAP bmpLoadResource(HDC dc, const char* name, int32_t minWidth, int32_t minHeight,
                                      int32_t darken, int32_t tint);
// The same from another module's resources (an extension's button picture);
// name may be an id (MAKEINTRESOURCE).
[[nodiscard]] HBITMAP bmpLoadModuleResource(HMODULE module, HDC dc, const char* name,
                                            int32_t minWidth, int32_t minHeight, int32_t darken,
                                            int32_t tint);
// Entries of a header's colour table: biClrUsed, else 2, 16, 256 or 0.
[[nodiscard]] int32_t bmpColorCount(const BITMAPINFOHEADER* header);
// The colour adjustment of loaded pictures: tint r x 6/7, g x 2/3, b x 3/4;
// darken all x 5/6 and then r x 6/7; otherwise r x 6/7.
[[nodiscard]] uint32_t bmpAdjustColour(uint32_t colour, int32_t darken, int32_t tint);
// The colour's index in the program's cube (before the cube's base): top
// three bits of red x 6/7, top three of green, top two of blue.
[[nodiscard]] uint8_t bmpPaletteIndex(uint32_t colour);

void gdiWritePixelRun(HDC dc, int32_t x, int32_t y, int32_t count, const uint32_t* pixels);
// As gdiWritePixelRun, dithered on palette displays (errors get 0 each).
void gdiWritePixelRunDithered(HDC dc, int32_t x, int32_t y, int32_t count, const uint32_t* pixels,
                              uint32_t* errors);
void gdiReadPixelRun(HDC dc, int32_t x, int32_t y, int32_t count, uint32_t* pixels);
// One row of count pixels at (x, y); a row wider than the shared buffer
// goes in pieces.
void gdiWriteRows(HDC dc, int32_t x, int32_t y, const uint32_t* pixels, uint32_t* errors,
                  int32_t count, int32_t dither);

// A thumbnail image of the material library: width, height, then width x
// height pixels row by row from the top, in one block.
struct ThumbImage {
    int32_t width;
    int32_t height;
};
[[nodiscard]] inline uint32_t* thumbPixels(ThumbImage* image) {
    return reinterpret_cast<uint32_t*>(image + 1);
}
// Draws the image from (x0, y0), one row at a time, clipped to the
// rectangle x0..x1, y0..y1 (right and bottom excluded).
void thumbPaint(HDC dc, ThumbImage* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
