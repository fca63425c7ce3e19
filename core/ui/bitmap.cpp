// Bitmap resources and pixel runs; see bitmap.h.
//
// The colour adjustment of loaded pictures always carries the red x 6 / 7
// that maps red onto the cube's seven red levels; on palette displays the
// adjusted colour is turned into its index without scaling red again.
#include "core/ui/bitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ui/appglobals.h"
#include "core/ui/resource.h"
#include "core/standins/views.h"
#include "core/view/display.h"

namespace {

// Loads bitmap resources into device bitmaps and moves runs of pixels between memory and a device
// context. Nearly every path splits on whether the display has a palette: there a colour becomes
// an index into a colour cube placed at cubeBase, elsewhere it is drawn as plain RGB. Row output
// goes through one shared scan-line buffer and DIB header when these may be used, and otherwise
// pixel by pixel. Thumbnails are painted row by row through the same output.
bool paletteDisplay() {
    return displaySettings.paletteSize > 0;
}

uint8_t r(uint32_t p) {
    return static_cast<uint8_t>(p);
}
uint8_t g(uint32_t p) {
    return static_cast<uint8_t>(p >> 8);
}
uint8_t b(uint32_t p) {
    return static_cast<uint8_t>(p >> 16);
}

// The cube index of a colour whose red is already scaled by 6 / 7.
uint8_t cubeIndexScaled(uint8_t red, uint8_t green, uint8_t blue) {
    // Red gives the top three bits, green the next three and blue the last two. White arrives with
    // red 255 * 6 / 7 = 218, giving 192 + 28 + 3 = 223, the highest index for scaled red.
    return static_cast<uint8_t>((red & 0xE0) | ((green >> 3) & 0x1C) | (blue >> 6));
}

uint16_t paletteIndexOf(uint32_t colour) {
    return static_cast<uint16_t>(bmpPaletteIndex(colour) + displaySettings.cubeBase);
}

// Rows of at most the shared buffer's width, so that a long run never
// writes past it.
int32_t rowChunk() {
    const AppGlobals* gl = appGlobals();
    int32_t perPixel = paletteDisplay() ? 1 : 3;
    // Without a shared buffer the chunk is 0, which makes the caller draw nothing. A 1000-byte
    // buffer takes 333 pixels at three bytes each, or 1000 palette pixels.
    return gl->scanLine ? std::max<int32_t>(1, gl->scanLineBytes / perPixel) : 0;
}

void writeRowChunk(HDC dc, int32_t x, int32_t y, const uint32_t* pixels, int32_t count,
                   int32_t dither) {
    AppGlobals* gl = appGlobals();
    uint8_t* row = gl->scanLine;
    if (paletteDisplay()) {
        // These bytes stay without cubeBase, unlike the SetPixel paths, because DIB_PAL_COLORS
        // looks them up in the header's table of palette indices.
        for (int32_t i = 0; i < count; ++i)
            row[i] = dither ? gdiDitherIndex(pixels[i] & 0xFFFFFF, count - 1 - i, y)
                            : bmpPaletteIndex(pixels[i]);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            // A DIB stores blue first, whereas the packed colour has red in its lowest byte.
            row[3 * i] = b(pixels[i]);
            row[3 * i + 1] = g(pixels[i]);
            row[3 * i + 2] = r(pixels[i]);
        }
    }
    // The header is shared too, so width and size are set anew for each chunk. DIB rows end on
    // four-byte boundaries: 5 RGB pixels take 15 bytes, rounded to 16.
    BITMAPINFOHEADER& h = gl->dibHeader->bmiHeader;
    int32_t bytes = paletteDisplay() ? count : 3 * count;
    h.biWidth = count;
    h.biSizeImage = static_cast<DWORD>((bytes + 3) & ~3);
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(count), 1, 0, 0, 0, 1, row, gl->dibHeader,
                      paletteDisplay() ? DIB_PAL_COLORS : DIB_RGB_COLORS);
}

}  // namespace

// Tint wins when both flags are set. Integer division truncates at each step: darkening red 200
// gives 166, then 142. White tinted becomes 218, 170, 191.
uint32_t bmpAdjustColour(uint32_t colour, int32_t darken, int32_t tint) {
    uint32_t red = r(colour), green = g(colour), blue = b(colour);
    if (tint) {
        red = red * 6 / 7;
        green = green * 2 / 3;
        blue = blue * 3 / 4;
    } else if (darken) {
        red = red * 5 / 6 * 6 / 7;
        green = green * 5 / 6;
        blue = blue * 5 / 6;
    } else {
        red = red * 6 / 7;
    }
    return red | (green << 8) | (blue << 16);
}

uint8_t bmpPaletteIndex(uint32_t colour) {
    // Expects unscaled red. A colour from bmpAdjustColour must not come here, since white's 218
    // would shrink again to 186 and drop from red level 6 to 5.
    return cubeIndexScaled(static_cast<uint8_t>(r(colour) * 6 / 7), g(colour), b(colour));
}

// An explicit count in the header wins over the depth's full table. The loader finds the pixel
// bits by this count, so 0 means they follow the header directly.
int32_t bmpColorCount(const BITMAPINFOHEADER* header) {
    if (header->biClrUsed) return static_cast<int32_t>(header->biClrUsed);
    switch (header->biBitCount) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

HBITMAP bmpLoadResource(HDC dc, const char* name, int32_t minWidth, int32_t minHeight,
                        int32_t darken, int32_t tint) {
    return bmpLoadModuleResource(resGetModule(), dc, name, minWidth, minHeight, darken, tint);
}

// The picture is placed unscaled at the top left, and any area added by the minimum size is white:
// 20 x 20 with minimum 32 x 16 yields 32 x 20. The caller owns the returned bitmap; null means a
// missing name, resource or bitmap.
HBITMAP bmpLoadModuleResource(HMODULE module, HDC dc, const char* name, int32_t minWidth,
                              int32_t minHeight, int32_t darken, int32_t tint) {
    if (!name) return nullptr;
    HRSRC res = FindResource(module, name, RT_BITMAP);
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const auto* info = static_cast<const BITMAPINFO*>(data ? LockResource(data) : nullptr);
    if (!info) return nullptr;
    const BITMAPINFOHEADER& ih = info->bmiHeader;
    // A negative height marks a top-down DIB, so only its magnitude counts as size.
    int32_t iw = ih.biWidth, ihgt = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;
    int32_t w = std::max(minWidth, iw), h = std::max(minHeight, ihgt);
    HBITMAP bm = CreateCompatibleBitmap(dc, w, h);
    if (!bm) return nullptr;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ oldBm = SelectObject(mem, bm);
    if (w > iw || h > ihgt) PatBlt(mem, 0, 0, w, h, WHITENESS);
    HPALETTE oldPal = nullptr;
    if (paletteDisplay() && displaySettings.palette)
        oldPal = SelectPalette(mem, displaySettings.palette, FALSE);

    int32_t colours = bmpColorCount(&ih);
    const auto* table =
        reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + ih.biSize);
    const uint8_t* bits = reinterpret_cast<const uint8_t*>(table + colours);
    // Resource memory is read-only, so the header is copied before its table is replaced. Four
    // bytes per colour hold either the RGB entries or the smaller 16-bit indices.
    std::vector<uint8_t> header(ih.biSize + 4 * static_cast<size_t>(std::max(colours, 1)));
    std::memcpy(header.data(), info, ih.biSize);
    auto* copy = reinterpret_cast<BITMAPINFO*>(header.data());
    if (paletteDisplay() && colours > 0) {
        // The colour table becomes a table of palette indices.
        auto* indices = reinterpret_cast<uint16_t*>(header.data() + ih.biSize);
        for (int32_t i = 0; i < colours; ++i) {
            uint32_t c = bmpAdjustColour(RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue),
                                         darken, tint);
            // Red was already scaled by bmpAdjustColour, hence the direct call instead of
            // bmpPaletteIndex.
            indices[i] =
                static_cast<uint16_t>(cubeIndexScaled(r(c), g(c), b(c)) + displaySettings.cubeBase);
        }
        SetDIBitsToDevice(mem, 0, 0, static_cast<DWORD>(iw), static_cast<DWORD>(ihgt), 0, 0, 0,
                          static_cast<UINT>(ihgt), bits, copy, DIB_PAL_COLORS);
    } else {
        std::memcpy(header.data() + ih.biSize, table, 4 * static_cast<size_t>(colours));
        SetDIBitsToDevice(mem, 0, 0, static_cast<DWORD>(iw), static_cast<DWORD>(ihgt), 0, 0, 0,
                          static_cast<UINT>(ihgt), bits, copy, DIB_RGB_COLORS);
        // With neither flag the drawn colours stay as they are, without the red scaling.
        if (darken || tint) {
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    SetPixel(mem, x, y, bmpAdjustColour(GetPixel(mem, x, y), darken, tint));
        }
    }
    if (oldPal) SelectPalette(mem, oldPal, FALSE);
    // The bitmap must leave the memory context before the caller can select it into another one.
    SelectObject(mem, oldBm);
    DeleteDC(mem);
    return bm;
}

void gdiWritePixelRun(HDC dc, int32_t x, int32_t y, int32_t count, const uint32_t* pixels) {
    for (int32_t i = 0; i < count; ++i) {
        // The top byte of a COLORREF selects how it is interpreted, so stray bits there must go.
        uint32_t c = pixels[i] & 0xFFFFFF;
        SetPixel(dc, x + i, y, paletteDisplay() ? PALETTEINDEX(paletteIndexOf(c)) : c);
    }
}

void gdiWritePixelRunDithered(HDC dc, int32_t x, int32_t y, int32_t count, const uint32_t* pixels,
                              uint32_t* errors) {
    if (!paletteDisplay()) {
        gdiWritePixelRun(dc, x, y, count, pixels);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The dither column counts down from the run's right end, independent of x: a run of 4
        // uses 3, 2, 1, 0.
        uint8_t index = gdiDitherIndex(pixels[i] & 0xFFFFFF, count - 1 - i, y);
        SetPixel(dc, x + i, y, PALETTEINDEX(index + displaySettings.cubeBase));
        if (errors) errors[i] = 0;
    }
}

void gdiReadPixelRun(HDC dc, int32_t x, int32_t y, int32_t count, uint32_t* pixels) {
    // GetPixel reports a point outside the clipping region as 0xFFFFFFFF, which the mask turns
    // into white.
    for (int32_t i = 0; i < count; ++i) pixels[i] = GetPixel(dc, x + i, y) & 0xFFFFFF;
}

void gdiWriteRows(HDC dc, int32_t x, int32_t y, const uint32_t* pixels, uint32_t* errors,
                  int32_t count, int32_t dither) {
    (void)errors;
    // The buffered route needs both the setPixel setting off and a DIB header; otherwise each
    // pixel is set singly.
    if (!displaySettings.setPixel && appGlobals()->dibHeader) {
        int32_t chunk = rowChunk();
        // With a chunk of 333, a run of 700 is written as 333, 333 and 34.
        for (int32_t done = 0; chunk > 0 && done < count; done += chunk)
            writeRowChunk(dc, x + done, y, pixels + done, std::min(chunk, count - done), dither);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint32_t c = pixels[i] & 0xFFFFFF;
        if (!paletteDisplay()) {
            SetPixel(dc, x + i, y, c);
        } else {
            uint8_t index = dither ? gdiDitherIndex(c, count - 1 - i, y) : bmpPaletteIndex(c);
            SetPixel(dc, x + i, y, PALETTEINDEX(index + displaySettings.cubeBase));
        }
    }
}

void thumbPaint(HDC dc, ThumbImage* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!image) return;
    // The right and bottom edges are exclusive, and the image is cropped, never stretched. An
    // empty or reversed rectangle draws nothing. Rows still advance by the full image width when
    // fewer pixels are shown.
    int32_t count = std::min(image->width, x1 - x0);
    int32_t rows = std::min(image->height, y1 - y0);
    for (int32_t r = 0; count > 0 && r < rows; ++r)
        gdiWriteRows(dc, x0, y0 + r, thumbPixels(image) + static_cast<size_t>(r) * image->width,
                     nullptr, count, 0);
}
