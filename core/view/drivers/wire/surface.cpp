// Pixel surfaces and the draw list.
#include "core/base/err.h"
#include "core/view/drivers/wire/surface.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/base/mem.h"
#include "core/ui/appglobals.h"
#include "core/ui/bitmap.h"
#include "core/ui/dispres.h"
#include "core/standins/views.h"
#include "core/view/display.h"

namespace {
bool paletteDisplay() {
    return displaySettings.paletteSize > 0;
}

// Bit 0x400 marks the kinds whose pixels lie in memory at s->bits; the low byte of such a kind is
// its depth. A null surface is not a DIB.
bool isDib(const PixelSurface* s) {
    return s && (s->kind & 0x400);
}

// The 8-bit value of a pen: its palette index, or on displays without a
// palette the index of the colour cube entry the dither gives it.
uint32_t penIndex8(uint16_t pen) {
    // The dither is asked at position (0, 0) whatever pixel is meant, so a pen has one fixed value
    // that can be stored and compared later.
    const PenColour c = surfacePenColour(pen);
    if (paletteDisplay()) return c.paletteIndex;
    return gdiDitherIndex(RGB(c.red, c.green, c.blue), 0, 0);
}

int32_t bitsOf(const PixelSurface* s) {
    return s->kind & 0xFF;
}

// Rows are stored bottom first, so callers pass height - 1 - y for a y counted from the top.
// Nothing is range-checked here. The factors are widened before multiplying so that a large
// surface does not overflow 32 bits.
uint8_t* rowPtr(PixelSurface* s, int32_t storedRow) {
    return s->bits + static_cast<size_t>(storedRow) * static_cast<size_t>(s->stride);
}

// Raw pixel values: a pen number (4-bit), a palette index (8-bit) or
// 0xRRGGBB (24-bit).
uint32_t getRaw(PixelSurface* s, int32_t x, int32_t storedRow) {
    uint8_t* r = rowPtr(s, storedRow);
    switch (bitsOf(s)) {
        case 4:
            return (x & 1) ? (r[x >> 1] & 0x0F) : (r[x >> 1] >> 4);
        case 8:
            return r[x];
        default: {
            const uint8_t* p = r + 3 * x;
            return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
    }
}

// The counterpart of getRaw, with the same layout and the same range rule. A 4-bit store rewrites
// half a byte and keeps the neighbouring pixel in the other half.
void setRaw(PixelSurface* s, int32_t x, int32_t storedRow, uint32_t v) {
    uint8_t* r = rowPtr(s, storedRow);
    switch (bitsOf(s)) {
        case 4:
            if (x & 1)
                r[x >> 1] = uint8_t((r[x >> 1] & 0xF0) | (v & 0x0F));
            else
                r[x >> 1] = uint8_t((r[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
            break;
        case 8:
            r[x] = uint8_t(v);
            break;
        default: {
            uint8_t* p = r + 3 * x;
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
            break;
        }
    }
}

// Puts the bytes left by dibSetColor together in the form setRaw takes. A 4-bit colour holds its
// pen number twice, so one copy is masked off.
uint32_t drawValue(const PixelSurface* s) {
    switch (bitsOf(s)) {
        case 4:
            return s->drawColour[0] & 0x0F;
        case 8:
            return s->drawColour[0];
        default:
            return uint32_t(s->drawColour[2]) << 16 | uint32_t(s->drawColour[1]) << 8 |
                   s->drawColour[0];
    }
}

// The raw value pen 0 has on this DIB.
uint32_t backgroundValue(const PixelSurface* s) {
    const PenColour c = surfacePenColour(0);
    switch (bitsOf(s)) {
        case 4:
            return 0;
        case 8:
            return penIndex8(0);
        default:
            return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
    }
}

// The colour a raw value of a DIB shows, as 0xRRGGBB.
uint32_t rgbOfRaw(const PixelSurface* s, uint32_t v) {
    if (bitsOf(s) == 24) return v;
    if (bitsOf(s) == 4) {
        const PenColour c = surfacePenColour(uint16_t(v));
        return uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
    }
    // colorUse 0 means that the DIB's own table holds colours. Otherwise the table holds palette
    // indices, and the colour has to come from the display palette; without a palette it stays
    // black.
    if (s->colorUse == 0) {
        const RGBQUAD& q = s->info->bmiColors[v & 0xFF];
        return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
    }
    PALETTEENTRY e{};
    if (displaySettings.palette) (void)GetPaletteEntries(displaySettings.palette, v & 0xFF, 1, &e);
    return uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue;
}

// curY is kept as a stored row, not as the y given: on a surface 100 rows high, y = 0 becomes 99.
// The line functions continue from that row.
void dibMoveTo(PixelSurface* s, int16_t x, int16_t y) {
    s->curX = x;
    s->curY = int16_t(s->height - 1 - y);
}

// One pixel of a line in the drawing colour, with the kind's own store.
template <int Bits>
struct Pen {
    PixelSurface* s;
    uint32_t v;
    uint32_t back;
    bool behind;
    void operator()(int32_t x, int32_t row) const {
        // A negative coordinate turns into a huge unsigned number, so one comparison rejects both
        // sides. Lines are clipped here pixel by pixel and may start or end outside the surface.
        if (uint32_t(x) >= s->width || uint32_t(row) >= s->height) return;
        // When drawing behind, only pixels that still show the background are changed.
        if (behind && getRaw(s, x, row) != back) return;
        if constexpr (Bits == 24) {
            uint8_t* p = rowPtr(s, row) + 3 * x;
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
        } else if constexpr (Bits == 8) {
            rowPtr(s, row)[x] = uint8_t(v);
        } else {
            setRaw(s, x, row, v);
        }
    }
};

// Steps along the longer axis and leaves out the end point, so that joined lines do not plot their
// common pixel twice. From (0,0) to (4,2) it plots (0,0), (1,1), (2,1) and (3,2). A line of no
// length still plots its one pixel.
template <class Plot>
void bresenham(int32_t px, int32_t py, int32_t x1, int32_t y1, const Plot& plotAt) {
    const int32_t adx = std::abs(x1 - px), ady = std::abs(y1 - py);
    const int32_t sx = x1 >= px ? 1 : -1, sy = y1 >= py ? 1 : -1;
    const int32_t n = std::max(adx, ady);
    if (n == 0) {
        plotAt(px, py);
    } else if (adx >= ady) {
        // The error term starts half a step back, so the shorter axis moves near the middle of
        // each run instead of at its end.
        int32_t e = ady - (adx >> 1);
        for (int32_t i = 0; i < n; ++i) {
            plotAt(px, py);
            if (e >= 0) {
                py += sy;
                e -= adx;
            }
            e += ady;
            px += sx;
        }
    } else {
        int32_t e = adx - (ady >> 1);
        for (int32_t i = 0; i < n; ++i) {
            plotAt(px, py);
            if (e >= 0) {
                px += sx;
                e -= ady;
            }
            e += adx;
            py += sy;
        }
    }
}

// The current position moves to the end point even if that lies outside the surface, so the next
// line joins on correctly.
void drawBresenham(PixelSurface* s, int16_t x, int16_t y, bool behind) {
    const int32_t x1 = x, y1 = s->height - 1 - y;
    const uint32_t v = drawValue(s), back = behind ? backgroundValue(s) : 0;
    switch (bitsOf(s)) {
        case 24:
            bresenham(s->curX, s->curY, x1, y1, Pen<24>{s, v, back, behind});
            break;
        case 8:
            bresenham(s->curX, s->curY, x1, y1, Pen<8>{s, v, back, behind});
            break;
        default:
            bresenham(s->curX, s->curY, x1, y1, Pen<4>{s, v, back, behind});
            break;
    }
    s->curX = int16_t(x1);
    s->curY = int16_t(y1);
}

void dibLineTo(PixelSurface* s, int16_t x, int16_t y) {
    drawBresenham(s, x, y, false);
}

void dibLineToBehind(PixelSurface* s, int16_t x, int16_t y) {
    drawBresenham(s, x, y, true);
}

// Slot 1 is the text colour, 2 the background, and other values mean the drawing colour. At 4 bits
// the pen is stored in both halves of the byte, pen 5 as 0x55; at 24 bits the order is blue,
// green, red, as in the pixels.
void dibSetColor(PixelSurface* s, uint16_t pen, int16_t slot) {
    uint8_t* out = slot == 1 ? s->textColour : slot == 2 ? s->backColour : s->drawColour;
    const PenColour c = surfacePenColour(pen);
    switch (bitsOf(s)) {
        case 4:
            out[0] = uint8_t((pen & 0x0F) | (pen & 0x0F) << 4);
            break;
        case 8:
            out[0] = uint8_t(penIndex8(pen));
            break;
        default:
            out[0] = c.blue;
            out[1] = c.green;
            out[2] = c.red;
            break;
    }
}

// x1 and y1 are exclusive: 2 to 5 fills the columns 2, 3 and 4. The rectangle is clipped to the
// surface, and reversed corners fill nothing.
void dibFillRect(PixelSurface* s, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    const int32_t ax = std::max<int32_t>(x0, 0), bx = std::min<int32_t>(x1, s->width);
    const int32_t ay = std::max<int32_t>(y0, 0), by = std::min<int32_t>(y1, s->height);
    const uint32_t v = drawValue(s);
    for (int32_t y = ay; y < by; ++y) {
        const int32_t row = s->height - 1 - y;
        if (bitsOf(s) == 8) {
            // The test matters because a negative width would become a huge count in memset.
            if (bx > ax) std::memset(rowPtr(s, row) + ax, int(v), size_t(bx - ax));
            continue;
        }
        for (int32_t x = ax; x < bx; ++x) setRaw(s, x, row, v);
    }
}

// px has four bytes for each pixel, beginning with red, green and blue, and starts at x0. 4-bit
// surfaces take no pixel rows, and columns past the right edge are dropped.
void dibPutPixelRow(PixelSurface* s, uint16_t x0, uint16_t x1, uint16_t y, const uint8_t* px) {
    if (y >= s->height || bitsOf(s) == 4) return;
    const int32_t end = std::min<int32_t>(x1, s->width);
    const int32_t row = s->height - 1 - y;
    for (int32_t x = x0; x < end; ++x) {
        const uint8_t* p = px + 4 * (x - x0);
        if (bitsOf(s) == 24) {
            setRaw(s, x, row, uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        } else {
            // The dither column is counted back from x1 itself, not from the clipped end, so that
            // clipping does not shift the pattern.
            const int32_t k = x1 - 1 - x;
            setRaw(
                s, x, row,
                uint32_t(gdiDitherIndex(RGB(p[0], p[1], p[2]), k, row) + displaySettings.cubeBase));
        }
    }
}

// Also the cleanup path of makeDib, where some of the buffers may not have been allocated.
void dibDestroyOp(PixelSurface* s) {
    memFree(s->bits);
    memFree(s->info);
    memFree(s->rowBuffer);
    s->kind = 0;
    memFree(s);
}

// GDI kinds.
void gdiMoveTo(PixelSurface* s, int16_t x, int16_t y) {
    // A window surface has no device context until surfaceBindDC gives it one; the GDI operations
    // do nothing until then.
    if (s->dc) (void)MoveToEx(s->dc, x, y, nullptr);
}
void gdiLineTo(PixelSurface* s, int16_t x, int16_t y) {
    if (s->dc) (void)LineTo(s->dc, x, y);
}
void gdiSetColor(PixelSurface* s, uint16_t pen, int16_t slot) {
    if (!s->dc) return;
    // A monochrome surface knows two colours: pen 0 is black and any other pen white. The text
    // colour, slot 1, is left unchanged.
    if (s->kind == int32_t(kSurfaceMono)) {
        if (slot == 3) {
            SelectObject(s->dc, GetStockObject(pen ? WHITE_PEN : BLACK_PEN));
            SelectObject(s->dc, GetStockObject(pen ? WHITE_BRUSH : BLACK_BRUSH));
        } else if (slot == 2) {
            (void)SetBkColor(s->dc, pen ? RGB(255, 255, 255) : RGB(0, 0, 0));
        }
        return;
    }
    GdiBrushPair* pair = appGetColourPair(pen);
    if (!pair) return;
    const COLORREF c = RGB(pair->red, pair->green, pair->blue);
    if (slot == 1)
        (void)SetTextColor(s->dc, c);
    else if (slot == 2)
        (void)SetBkColor(s->dc, c);
    else {
        // Pen and brush belong to the application's colour pair. They are only selected here, so
        // there is nothing to delete afterwards.
        SelectObject(s->dc, pair->pen);
        SelectObject(s->dc, pair->brush);
    }
}
void gdiFillRect(PixelSurface* s, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    // Rectangle draws its border with the current pen and its inside with the current brush.
    // gdiSetColor selects both in one colour, so the area comes out solid, and as in dibFillRect
    // the right and bottom edges are excluded.
    if (s->dc) (void)Rectangle(s->dc, x0, y0, x1, y1);
}
void gdiPutPixelRow(PixelSurface* s, uint16_t x0, uint16_t x1, uint16_t y, const uint8_t* px) {
    if (!s->dc || x1 <= x0) return;
    const int32_t n = x1 - x0;
    auto* run = static_cast<uint32_t*>(memAlloc(size_t(n) * sizeof(uint32_t)));
    if (!run) return;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = px + 4 * i;
        run[i] = RGB(p[0], p[1], p[2]);
    }
    // Only off-screen surfaces on a palette display are dithered; a window gets its colours as
    // they are.
    if (paletteDisplay() && s->kind != int32_t(kSurfaceWindow))
        gdiWritePixelRunDithered(s->dc, x0, y, n, run, nullptr);
    else
        gdiWritePixelRun(s->dc, x0, y, n, run);
    memFree(run);
}
void gdiDestroyOp(PixelSurface* s) {
    // A window's device context was lent through surfaceBindDC and is left alone. For the other
    // kinds the old bitmap goes back first, since GDI objects should not be deleted while
    // selected.
    if (s->kind != int32_t(kSurfaceWindow)) {
        if (s->dc && s->previousBitmap) SelectObject(s->dc, s->previousBitmap);
        if (s->dc) (void)DeleteDC(s->dc);
        if (s->bitmap) (void)DeleteObject(s->bitmap);
    }
    memFree(s->rowBuffer);
    s->kind = 0;
    memFree(s);
}

// Turns the general kinds 1, 2 and 3 into a concrete one for the display mode, and passes other
// kinds through. In mode 3, kind 1 becomes an 8-bit DIB on a palette display and a 24-bit one
// elsewhere. A result of 0 makes dibCreate fail.
uint32_t resolveKind(uint32_t kind) {
    const bool palette = paletteDisplay();
    // A mode of 0 is treated as mode 1.
    const int32_t mode = displaySettings.mode ? displaySettings.mode : 1;
    if (kind == 1 || kind == 3) {
        switch (mode) {
            case 1:
            case 2:
                return kSurfaceDevice;
            case 3:
                return palette ? kSurfaceDib8 : kSurfaceDib24;
            case 4:
                return kSurfaceDib8;
            default:
                return 0;
        }
    }
    if (kind == 2) {
        if (mode == 1) return kSurfaceDevice;
        return mode >= 2 && mode <= 4 ? kSurfaceDib4 : 0;
    }
    return kind;
}

// Builds a surface whose pixels lie in memory, with the bitmap header that the GDI transfers need.
// Returns null if any allocation fails, after freeing the others.
PixelSurface* makeDib(int16_t w, int16_t h, uint32_t kind) {
    auto* s = static_cast<PixelSurface*>(memCalloc(sizeof(PixelSurface)));
    if (!s) return nullptr;
    s->kind = int32_t(kind);
    s->width = uint16_t(w);
    s->height = uint16_t(h);
    const int32_t bpp = int32_t(kind & 0xFF);
    // DIB rows are padded to a multiple of four bytes. For a width of 5, the 4-bit row needs 3
    // bytes and takes 4, the 8-bit row takes 8, and the 24-bit row needs 15 and takes 16.
    const int32_t raw = bpp == 4 ? (w + 1) / 2 : bpp == 8 ? w : 3 * w;
    s->stride = (raw + 3) & ~3;
    // The number of rows that fit in 65535 bytes, at most the height: a stride of 300 gives 218.
    s->bandRows = int16_t(std::min<int32_t>(s->stride ? 65535 / s->stride : h, h));
    // Room for 256 colour entries is reserved at each depth, so the table code below need not
    // depend on the size.
    s->info = static_cast<BITMAPINFO*>(memCalloc(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)));
    s->bits = static_cast<uint8_t*>(memCalloc(size_t(s->stride) * size_t(h ? h : 1)));
    if (bpp == 8) s->rowBuffer = static_cast<uint8_t*>(memCalloc(size_t(w ? w : 1) * 4));
    if (!s->info || !s->bits || (bpp == 8 && !s->rowBuffer)) {
        dibDestroyOp(s);
        return nullptr;
    }
    BITMAPINFOHEADER& hd = s->info->bmiHeader;
    hd.biSize = 40;
    hd.biWidth = w;
    // A positive height means that the bottom row comes first, which is why the pixel operations
    // turn y around.
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = WORD(bpp);
    hd.biCompression = BI_RGB;
    hd.biSizeImage = DWORD(s->stride * h);
    const bool palette = paletteDisplay();
    if (bpp == 4) {
        // With 1 (DIB_PAL_COLORS) GDI reads the colour table as 16-bit palette indices, with 0 as
        // RGBQUAD entries. The table must be filled in the matching form.
        s->colorUse = palette ? 1 : 0;
        hd.biClrUsed = 16;
        for (uint16_t pen = 0; pen < 16; ++pen) {
            const PenColour c = surfacePenColour(pen);
            if (palette) {
                reinterpret_cast<uint16_t*>(s->info->bmiColors)[pen] = c.paletteIndex;
            } else {
                s->info->bmiColors[pen] = RGBQUAD{c.blue, c.green, c.red, 0};
            }
        }
    } else if (bpp == 8) {
        s->colorUse = palette ? 1 : 0;
        hd.biClrUsed = 256;
        // With a palette the table maps each index to itself, so pixel values are palette indices.
        // Without one, index 45 = 1 x 32 + 3 x 4 + 1 gets red 1 x 255 / 6 = 42, green 3 x 255 / 7
        // = 109 and blue 1 x 255 / 3 = 85.
        if (palette) {
            for (uint16_t i = 0; i < 256; ++i)
                reinterpret_cast<uint16_t*>(s->info->bmiColors)[i] = i;
        } else {
            // The colour cube the dither writes: red x 32 + green x 4 + blue.
            for (int i = 0; i < 224; ++i)
                s->info->bmiColors[i] =
                    RGBQUAD{uint8_t((i & 3) * 255 / 3), uint8_t(((i >> 2) & 7) * 255 / 7),
                            uint8_t((i >> 5) * 255 / 6), 0};
        }
    }
    s->moveTo = dibMoveTo;
    s->lineTo = dibLineTo;
    s->setColor = dibSetColor;
    s->fillRect = dibFillRect;
    s->putPixelRow = dibPutPixelRow;
    s->destroy = dibDestroyOp;
    return s;
}

// Builds a surface drawn through GDI. A window surface gets neither device context nor bitmap
// here; the other kinds get a memory context with a bitmap of their own selected into it.
PixelSurface* makeGdi(int16_t w, int16_t h, uint32_t kind) {
    auto* s = static_cast<PixelSurface*>(memCalloc(sizeof(PixelSurface)));
    if (!s) return nullptr;
    s->kind = int32_t(kind);
    s->width = uint16_t(w);
    s->height = uint16_t(h);
    s->moveTo = gdiMoveTo;
    s->lineTo = gdiLineTo;
    s->setColor = gdiSetColor;
    s->fillRect = gdiFillRect;
    s->putPixelRow = gdiPutPixelRow;
    s->destroy = gdiDestroyOp;
    bool ok = true;
    if (paletteDisplay()) {
        s->rowBuffer = static_cast<uint8_t*>(memCalloc(size_t(w ? w : 1) * 4));
        ok = s->rowBuffer != nullptr;
    }
    if (ok && kind != kSurfaceWindow) {
        // The bitmap is made compatible with the screen and not with the new memory context, which
        // starts out with a monochrome bitmap and would lead to another one.
        HDC screen = GetDC(nullptr);
        s->dc = CreateCompatibleDC(screen);
        s->bitmap = kind == kSurfaceMono ? CreateBitmap(w, h, 1, 1, nullptr)
                                         : CreateCompatibleBitmap(screen, w, h);
        (void)ReleaseDC(nullptr, screen);
        ok = s->dc && s->bitmap;
        if (ok) {
            // Kept because it has to be selected again before the surface's bitmap is deleted or
            // its bits are transferred.
            s->previousBitmap = SelectObject(s->dc, s->bitmap);
            if (paletteDisplay() && displaySettings.palette && kind == kSurfaceDevice)
                (void)SelectPalette(s->dc, displaySettings.palette, FALSE);
        }
    }
    if (!ok) {
        gdiDestroyOp(s);
        return nullptr;
    }
    return s;
}

// Cutting off a left or top edge moves the source by the same amount: x = -3, w = 10, sx = 0
// becomes x = 0, w = 7, sx = 3. The caller must have checked that the two depths can be converted.
void copyPixels(PixelSurface* dst, int32_t x, int32_t y, int32_t w, int32_t h, PixelSurface* src,
                int32_t sx, int32_t sy) {
    // Clip to both surfaces.
    if (x < 0) w += x, sx -= x, x = 0;
    if (y < 0) h += y, sy -= y, y = 0;
    if (sx < 0) w += sx, x -= sx, sx = 0;
    if (sy < 0) h += sy, y -= sy, sy = 0;
    w = std::min({w, int32_t(dst->width) - x, int32_t(src->width) - sx});
    h = std::min({h, int32_t(dst->height) - y, int32_t(src->height) - sy});
    if (w <= 0 || h <= 0) return;
    const bool same = dst->kind == src->kind;
    for (int32_t j = 0; j < h; ++j) {
        const int32_t drow = dst->height - 1 - (y + j), srow = src->height - 1 - (sy + j);
        // Rows of equal kind are copied whole. 4-bit rows are not, because a copy may begin in the
        // middle of a byte.
        if (same && bitsOf(dst) != 4) {
            const int32_t b = bitsOf(dst) / 8;
            std::memcpy(rowPtr(dst, drow) + b * x, rowPtr(src, srow) + b * sx, size_t(b * w));
            continue;
        }
        for (int32_t i = 0; i < w; ++i) {
            const uint32_t v = getRaw(src, sx + i, srow);
            uint32_t out = v;
            if (!same) {
                // An 8-bit target of another kind is reached only from 4 bits, so the raw value is
                // a pen number here.
                if (bitsOf(dst) == 8)  // from 4-bit: the pen's palette index
                    out = penIndex8(uint16_t(v));
                else
                    out = rgbOfRaw(src, v);
            }
            setRaw(dst, x + i, drow, out);
        }
    }
}
}  // namespace

// A pen without a colour pair reads as black with palette index 0, which spares the callers a null
// test.
PenColour surfacePenColour(uint16_t pen) {
    GdiBrushPair* p = appGetColourPair(pen);
    if (!p) return PenColour{0, 0, 0, 0};
    return PenColour{p->red, p->green, p->blue, p->paletteIndex};
}

// Returns null for an empty size, an unknown kind or a failed allocation. The caller owns the
// surface and gives it back with dibDestroy.
PixelSurface* dibCreate(int16_t width, int16_t height, uint32_t kind) {
    if (width <= 0 || height <= 0) return nullptr;
    const uint32_t k = resolveKind(kind);
    switch (k) {
        case kSurfaceWindow:
        case kSurfaceMono:
        case kSurfaceDevice:
            return makeGdi(width, height, k);
        case kSurfaceDib4:
        case kSurfaceDib8:
        case kSurfaceDib24:
            return makeDib(width, height, k);
        default:
            return nullptr;
    }
}

PixelSurface* dibCreate24(int16_t width, int16_t height) {
    return dibCreate(width, height, kSurfaceDib24);
}

// Goes through the surface's own function because DIB and GDI kinds own different resources. The
// surface itself is freed too, so the pointer is dead afterwards.
void dibDestroy(PixelSurface* s) {
    if (s) s->destroy(s);
}

void dibGetSize(PixelSurface* s, uint16_t* width, uint16_t* height) {
    *width = s ? s->width : 0;
    *height = s ? s->height : 0;
}

uint8_t* dibGetBits(PixelSurface* s) {
    return s ? s->bits : nullptr;
}

// The mode is held as the choice of lineTo function, so it belongs to the surface and lasts until
// it is switched back. GDI surfaces have no such line and report an error.
int32_t dibSetBehindMode(PixelSurface* s, int32_t on) {
    if (!isDib(s)) return errNotImplemented;
    s->lineTo = on ? dibLineToBehind : dibLineTo;
    return 0;
}

// Moves the viewport origin so that the surface's (0, 0) lands on (x, y) of the device. The
// context stays the caller's: surfaceUnbindDC only forgets it.
void surfaceBindDC(PixelSurface* s, HDC dc, int32_t x, int32_t y) {
    s->dc = dc;
    if (!dc) return;
    if (paletteDisplay() && displaySettings.palette)
        (void)SelectPalette(dc, displaySettings.palette, FALSE);
    (void)SetViewportOrgEx(dc, x, y, nullptr);
}

void surfaceUnbindDC(PixelSurface* s) {
    s->dc = nullptr;
}

// Picks the transfer by the kinds of both surfaces; pairs without a path are silently ignored. rop
// takes effect only between two GDI surfaces.
void dibBlit(PixelSurface* dst, int16_t x, int16_t y, int16_t w, int16_t h, PixelSurface* src,
             int16_t sx, int16_t sy, uint32_t rop) {
    if (!dst || !src || w <= 0 || h <= 0) return;
    const bool dDib = isDib(dst), sDib = isDib(src);
    const bool sGdi = src->kind == int32_t(kSurfaceDevice) || src->kind == int32_t(kSurfaceMono) ||
                      src->kind == int32_t(kSurfaceWindow);
    if (dDib && sDib) {
        // Copies go between equal kinds or towards more colours: 4 bits to 8 or 24, and 8 bits to
        // 24.
        const bool path = dst->kind == src->kind || (bitsOf(src) == 4 && bitsOf(dst) >= 8) ||
                          (bitsOf(src) == 8 && bitsOf(dst) == 24);
        if (path) copyPixels(dst, x, y, w, h, src, sx, sy);
        return;
    }
    if (dDib && src->kind == int32_t(kSurfaceDevice) && src->dc) {
        // GetDIBits requires that the bitmap is not selected into a device context, so the old one
        // takes its place for the call. Whole scan lines are transferred here; the rectangle does
        // not limit them.
        SelectObject(src->dc, src->previousBitmap);
        (void)GetDIBits(src->dc, src->bitmap, 0, dst->height, dst->bits, dst->info, dst->colorUse);
        SelectObject(src->dc, src->bitmap);
        return;
    }
    if (dDib) return;
    if (!dst->dc) return;
    if (sGdi && src->dc) {
        (void)BitBlt(dst->dc, x, y, w, h, src->dc, sx, sy, rop);
        return;
    }
    if (!sDib) return;
    if (dst->kind == int32_t(kSurfaceDevice) || dst->kind == int32_t(kSurfaceMono)) {
        // SetDIBits has the same rule about selected bitmaps, and it also transfers whole scan
        // lines.
        SelectObject(dst->dc, dst->previousBitmap);
        (void)SetDIBits(dst->dc, dst->bitmap, 0, src->height, src->bits, src->info, src->colorUse);
        SelectObject(dst->dc, dst->bitmap);
        return;
    }
    dibBlitToDC(dst->dc, x, y, w, h, src, sx, sy);
}

void dibBlitToDC(HDC dc, int32_t x, int32_t y, int32_t w, int32_t h, PixelSurface* src, int32_t sx,
                 int32_t sy) {
    if (!dc || !src) return;
    // The source row is counted from the bottom: with a height of 100, sy = 10 and h = 20 the
    // first row is 100 - 10 - 20 = 70.
    if (isDib(src)) {
        // Rows are given from the bottom of the DIB.
        (void)SetDIBitsToDevice(dc, x, y, DWORD(w), DWORD(h), sx, src->height - sy - h, 0,
                                src->height, src->bits, src->info, src->colorUse);
    } else if (src->dc) {
        (void)BitBlt(dc, x, y, w, h, src->dc, sx, sy, SRCCOPY);
    }
}

// The key is tested in the destination: source pixels go only where dst still shows keyPen. DIBs
// must be of equal kind and not 4-bit.
void dibBlitKeyed(PixelSurface* dst, int16_t x, int16_t y, int16_t w, int16_t h, PixelSurface* src,
                  int16_t sx, int16_t sy, uint16_t keyPen) {
    if (!dst || !src) return;
    if (isDib(dst) && dst->kind == src->kind && bitsOf(dst) != 4) {
        const PenColour c = surfacePenColour(keyPen);
        const uint32_t key = bitsOf(dst) == 8
                                 ? penIndex8(keyPen)
                                 : (uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue);
        for (int32_t j = 0; j < h; ++j) {
            const int32_t dy = y + j, syy = sy + j;
            // Each pixel is checked against both surfaces, so the rectangle may hang over any
            // edge.
            if (dy < 0 || dy >= dst->height || syy < 0 || syy >= src->height) continue;
            for (int32_t i = 0; i < w; ++i) {
                const int32_t dx = x + i, sxx = sx + i;
                if (dx < 0 || dx >= dst->width || sxx < 0 || sxx >= src->width) continue;
                const int32_t drow = dst->height - 1 - dy;
                if (getRaw(dst, dx, drow) == key)
                    setRaw(dst, dx, drow, getRaw(src, sxx, src->height - 1 - syy));
            }
        }
        return;
    }
    if (dst->kind == int32_t(kSurfaceDevice) && src->kind == int32_t(kSurfaceDevice) && dst->dc &&
        src->dc) {
        // The raster operation combines the selected brush with both images, so the brush has to
        // be in place before the copy and the previous one restored after it.
        HGDIOBJ old = SelectObject(dst->dc, appGlobals()->greyBrush);
        (void)BitBlt(dst->dc, x, y, w, h, src->dc, sx, sy, 0xAC0744);
        SelectObject(dst->dc, old);
    }
}

// GDI writes the first requested scan line at the start of the DIB's pixels, whatever startScan
// is. The bitmap must not be selected into a device context during the call.
void dibGetBitsFromDC(HDC dc, HBITMAP bitmap, uint32_t, int16_t lines, PixelSurface* dib,
                      int16_t startScan) {
    if (!isDib(dib)) return;
    (void)GetDIBits(dc, bitmap, UINT(startScan), UINT(lines), dib->bits, dib->info, dib->colorUse);
}

// writePos and limit point into the list's own buffer, so a list must not be copied by value.
DrawList* drawListCreate() {
    auto* l = static_cast<DrawList*>(memCalloc(sizeof(DrawList)));
    if (!l) return nullptr;
    l->writePos = l->buffer;
    l->limit = l->buffer + 120;
    return l;
}

// Entries still waiting are dropped; flush first if they are to be drawn.
void drawListFree(DrawList* list) {
    memFree(list);
}

// Both corners are inclusive and may come in any order, while the box is stored with an exclusive
// far edge: the single point (5, 7) gives 5, 7, 6, 8.
void surfaceAddInk(PixelSurface* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (x1 < x0) std::swap(x0, x1);
    if (y1 < y0) std::swap(y0, y1);
    // Kept within a margin of the surface so that it fits its fields.
    const auto fit = [](int32_t v, int32_t size) {
        return int16_t(std::clamp<int32_t>(v, -1, size + 1));
    };
    PixelBox& b = s->ink;
    const int16_t ax = fit(x0, s->width), ay = fit(y0, s->height);
    const int16_t bx = fit(x1 + 1, s->width), by = fit(y1 + 1, s->height);
    // An empty box is replaced, not extended; otherwise its zero corner would pull the ink to the
    // origin.
    if (b.x0 >= b.x1 || b.y0 >= b.y1) {
        b = PixelBox{ax, ay, bx, by};
        return;
    }
    b.x0 = std::min(b.x0, ax);
    b.y0 = std::min(b.y0, ay);
    b.x1 = std::max(b.x1, bx);
    b.y1 = std::max(b.y1, by);
}

// Reads and clears in one step, so each drawn area is reported once. The margin that surfaceAddInk
// allows is cut off here, and ink wholly outside the surface gives an empty box.
PixelBox surfaceTakeInk(PixelSurface* s) {
    PixelBox b = s->ink;
    s->ink = PixelBox{};
    b.x0 = std::max<int16_t>(b.x0, 0);
    b.y0 = std::max<int16_t>(b.y0, 0);
    b.x1 = std::min<int16_t>(b.x1, int16_t(s->width));
    b.y1 = std::min<int16_t>(b.y1, int16_t(s->height));
    if (b.x0 >= b.x1 || b.y0 >= b.y1) return PixelBox{};
    return b;
}

// Asking to keep a log that exists already reuses its buffer but starts it over.
int32_t surfaceKeepLog(PixelSurface* s, bool keep) {
    if (!keep) {
        memFree(s->log);
        s->log = nullptr;
        return 0;
    }
    if (!s->log) s->log = static_cast<uint16_t*>(memCalloc(kSurfaceLogWords * sizeof(uint16_t)));
    if (!s->log) return errNoMemory;
    surfaceRestartLog(s);
    return 0;
}

void surfaceRestartLog(PixelSurface* s) {
    s->logCount = 0;
    s->logPixels = 0;
    s->logFull = false;
    if (!s->log) return;
    // The log opens with a move to the current pen position, so that replaying a first line starts
    // from the right place.
    s->log[0] = 1;
    s->log[1] = uint16_t(s->penX);
    s->log[2] = uint16_t(s->penY);
    s->logCount = 3;
}

namespace {
// Once an entry does not fit, the log is marked full and takes nothing more. What it holds is
// therefore a complete beginning, without gaps.
void logOp(PixelSurface* s, const uint16_t* w, int32_t n) {
    if (!s->log || s->logPaused || s->logFull) return;
    if (s->logCount + n > kSurfaceLogWords) {
        s->logFull = true;
        return;
    }
    std::memcpy(s->log + s->logCount, w, size_t(n) * sizeof(uint16_t));
    s->logCount += n;
}

// A line of one pixel's width stays within the box of its two ends.
void lineInk(PixelSurface* s, int16_t x, int16_t y) {
    surfaceAddInk(s, s->penX, s->penY, x, y);
    s->penX = x;
    s->penY = y;
}

// Carries out one entry: 1 moves, 2 draws a line, 3 sets a colour and 4 fills a rectangle.
// Coordinates are signed values carried in unsigned words, hence the casts.
void runOp(PixelSurface* s, const uint16_t* w) {
    switch (w[0]) {
        case 1:
            s->moveTo(s, int16_t(w[1]), int16_t(w[2]));
            s->penX = int16_t(w[1]);
            s->penY = int16_t(w[2]);
            logOp(s, w, 3);
            break;
        case 2:
            s->lineTo(s, int16_t(w[1]), int16_t(w[2]));
            // Counted before lineInk moves the pen, since the length is taken from the old
            // position: from (0, 0) to (4, 2) counts 4 + 1 = 5 pixels.
            if (s->log)
                s->logPixels += std::max(std::abs(int16_t(w[1]) - s->penX),
                                         std::abs(int16_t(w[2]) - s->penY)) + 1;
            lineInk(s, int16_t(w[1]), int16_t(w[2]));
            logOp(s, w, 3);
            break;
        case 3:
            // Colour changes leave the log untouched; it records moves, lines and fills.
            s->setColor(s, w[1], int16_t(w[2]));
            break;
        case 4:
            s->fillRect(s, int16_t(w[1]), int16_t(w[2]), int16_t(w[3]), int16_t(w[4]));
            surfaceAddInk(s, int16_t(w[1]), int16_t(w[2]), int16_t(w[3]), int16_t(w[4]));
            if (s->log)
                s->logPixels += std::abs(int16_t(w[3]) - int16_t(w[1])) *
                                std::abs(int16_t(w[4]) - int16_t(w[2]));
            logOp(s, w, 5);
            break;
        default:
            break;
    }
}
// Length in words, including the code itself. An unknown code counts as 1, so a walk over the
// buffer always moves on; the flush skips such words.
int32_t opLength(uint16_t op) {
    return op == 1 || op == 2 || op == 3 ? 3 : op == 4 ? 5 : 1;
}
}  // namespace

// Runs the waiting entries in order and empties the list. beforeDraw is called once, ahead of all
// entries, and only if a line or fill is among them: moves and colour changes alone do not trigger
// it.
void drawListFlush(DrawList* list) {
    if (!list) return;
    if (list->beforeDraw)
        for (const uint16_t* p = list->buffer; p < list->writePos; p += opLength(p[0]))
            if (p[0] == 2 || p[0] == 4) {
                list->beforeDraw(list, list->beforeDrawArg);
                break;
            }
    PixelSurface* t = list->target;
    // On a device context a run of line ends goes to the GDI layer at once.
    const bool batch = t && !list->mirror && t->lineTo == gdiLineTo && t->dc;
    if (t) {
        for (const uint16_t* p = list->buffer; p < list->writePos;) {
            if (batch && p[0] == 2) {
                // A line entry takes three words, so a third of the buffer is the most ends one
                // run can have.
                POINT ends[std::size(list->buffer) / 3];
                int run = 0;
                for (; p < list->writePos && p[0] == 2; p += 3) {
                    ends[run++] = POINT{int16_t(p[1]), int16_t(p[2])};
                    if (t->log)
                        t->logPixels += std::max(std::abs(int16_t(p[1]) - t->penX),
                                                 std::abs(int16_t(p[2]) - t->penY)) + 1;
                    // Ink, pen position and log must be kept as in runOp, which this shortcut goes
                    // around.
                    lineInk(t, int16_t(p[1]), int16_t(p[2]));
                    logOp(t, p, 3);
                }
                (void)gdiLinesTo(t->dc, ends, run);
                // p already stands behind the run, so the normal advance is skipped.
                continue;
            }
            const int32_t n = opLength(p[0]);
            if (n > 1) {
                runOp(list->target, p);
                if (list->mirror) runOp(list->mirror, p);
            }
            p += n;
        }
    }
    // The list is emptied without a target too; its entries are lost then.
    list->writePos = list->buffer;
}

// Words are stored before the fill level is tested. At most 119 words wait when a call begins, so
// a five-word entry can reach word 124. Whole entries have to be appended, because a flush may
// follow at once.
void drawListAppend(DrawList* list, const uint16_t* words, int32_t n) {
    for (int32_t i = 0; i < n; ++i) list->writePos[i] = words[i];
    list->writePos += n;
    if (list->writePos - list->buffer > 119) drawListFlush(list);
}

// GDI draws nothing for a line that ends where it starts, while the DIB line plots one pixel.
// Callers can thus tell whether such lines may be left out; without a target the answer is false.
bool drawListStillLinesDrawNothing(const DrawList* list) {
    const PixelSurface* t = list ? list->target : nullptr;
    return t && t->lineTo == gdiLineTo && (!list->mirror || list->mirror->lineTo == gdiLineTo);
}

// Flushing first sends the waiting entries to the old target, for which they were recorded.
void drawListSetTarget(DrawList* list, PixelSurface* s) {
    drawListFlush(list);
    list->target = s;
}

void drawListSetMirror(DrawList* list, PixelSurface* s) {
    drawListFlush(list);
    list->mirror = s;
}

// Waiting lines are drawn in the old mode first. If the target cannot draw behind, its error is
// returned and no flag of this call is set.
int32_t drawListSetFlag(DrawList* list, uint32_t flag) {
    drawListFlush(list);
    if (flag & kDrawListBehind) {
        if (int32_t rc = dibSetBehindMode(list->target, 1); rc < 0) return rc;
    }
    list->flags |= flag;
    return 0;
}

// Restores the plain line on the current target before the flag is dropped; on an error the flags
// stay as they were.
int32_t drawListClearFlag(DrawList* list, uint32_t flag) {
    drawListFlush(list);
    if (flag & kDrawListBehind) {
        if (int32_t rc = dibSetBehindMode(list->target, 0); rc < 0) return rc;
    }
    list->flags &= ~flag;
    return 0;
}
