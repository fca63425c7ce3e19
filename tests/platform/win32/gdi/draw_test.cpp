// Lines, rectangles, brushes, raster operations and XOR drawing, compared
// pixel for pixel with what the system's rules give.
#include "canvas.h"

#include <algorithm>
#include <set>
#include <utility>

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Gathers the coordinates of the pure black pixels into an ordered set, so a comparison depends on
// where pixels are and not on the order they were drawn in. It needs a canvas whose background is
// not black.
Pixels black(const Canvas& c) {
    Pixels p;
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            if (c.at(x, y) == RGB(0, 0, 0)) p.insert({x, y});
    return p;
}

}  // namespace

TEST(GdiLines, EveryPixelButTheLastIsDrawn) {
    const struct {
        const char* what;
        int x0, y0, x1, y1;
        // The points on the way are the nearest pixels to the ideal line. In the shallow case y is
        // 3x/10 rounded: x = 4 gives 1.2 and stays on row 1, x = 5 gives 1.5 and goes to row 2, so
        // a tie moves on to the next row.
        Pixels expect;
    } kCases[] = {
        {"horizontal", 2, 5, 7, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        {"horizontal backwards", 7, 5, 2, 5, {{7, 5}, {6, 5}, {5, 5}, {4, 5}, {3, 5}}},
        {"vertical", 3, 1, 3, 5, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {"diagonal", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"anti-diagonal up", 1, 6, 5, 2, {{1, 6}, {2, 5}, {3, 4}, {4, 3}}},
        {"x-major shallow",
         0,
         0,
         10,
         3,
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 3}}},
        {"y-major steep", 0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {"a single point", 4, 4, 4, 4, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Canvas cv(16, 12);
        MoveToEx(cv.dc, c.x0, c.y0, nullptr);
        LineTo(cv.dc, c.x1, c.y1);
        EXPECT_EQ(black(cv), c.expect);
        // The current position must reach the end point although that pixel is not drawn. The next
        // LineTo then starts there and draws it, which is how joined lines avoid touching a joint
        // twice. The single-point case draws nothing and still has to report (4, 4).
        POINT cur;
        GetCurrentPositionEx(cv.dc, &cur);
        EXPECT_EQ(cur.x, c.x1);
        EXPECT_EQ(cur.y, c.y1);
    }
}

TEST(GdiLines, ClippingViewportAndPolylines) {
    Canvas cv(16, 12);
    // The origin has to be set before the clip, because IntersectClipRect reads its rectangle in
    // logical units. The line from (-2, 1) to (8, 1) covers device x 1 to 10 on row 3, and the
    // clip leaves x 3 to 6 of it.
    SetViewportOrgEx(cv.dc, 3, 2, nullptr);
    IntersectClipRect(cv.dc, 0, 0, 4, 10);  // logical: device 3..6
    MoveToEx(cv.dc, -2, 1, nullptr);
    LineTo(cv.dc, 8, 1);
    Pixels expect = {{3, 3}, {4, 3}, {5, 3}, {6, 3}};
    EXPECT_EQ(black(cv), expect);
    Canvas pl(10, 10);
    POINT pts[] = {{1, 1}, {4, 1}, {4, 4}};
    Polyline(pl.dc, pts, 3);
    // The corner (4, 1) is there as the first pixel of the second segment. The end of the whole
    // polyline, (4, 4), is left out just as with a single LineTo.
    EXPECT_EQ(black(pl), (Pixels{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {4, 3}}));
}

TEST(GdiShapes, RectanglesLeaveOutTheirRightAndBottomEdges) {
    Canvas cv(12, 10);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(cv.dc, red);
    Rectangle(cv.dc, 2, 2, 8, 6);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            // The rectangle is half open: columns 2 to 7 and rows 2 to 5 belong to it. The
            // one-pixel border drawn by the DC's default black pen lies inside these bounds, so
            // the red fill covers only columns 3 to 6 and rows 3 to 4.
            bool in = x >= 2 && x < 8 && y >= 2 && y < 6;
            bool edge = in && (x == 2 || x == 7 || y == 2 || y == 5);
            COLORREF want = edge ? RGB(0, 0, 0) : in ? RGB(255, 0, 0) : RGB(255, 255, 255);
            ASSERT_EQ(cv.at(x, y), want) << x << "," << y;
        }
    // Without a pen the fill is one pixel smaller each way.
    cv.clear(RGB(255, 255, 255));
    SelectObject(cv.dc, GetStockObject(NULL_PEN));
    Rectangle(cv.dc, 2, 2, 8, 6);
    // The fill now spans columns 2 to 6 and rows 2 to 4, which is 15 pixels. That makes (6, 4) its
    // last pixel and puts (7, 5) outside it.
    EXPECT_EQ(cv.count(RGB(255, 0, 0)), 5 * 3);
    EXPECT_EQ(cv.at(6, 4), RGB(255, 0, 0));
    EXPECT_EQ(cv.at(7, 5), RGB(255, 255, 255));
    // FillRect and FrameRect take the brush and ignore the pen.
    cv.clear(RGB(255, 255, 255));
    RECT r = {1, 1, 4, 3};
    FillRect(cv.dc, &r, red);
    // The right and bottom edges are left out here too: columns 1 to 3 by rows 1 to 2 make 6
    // pixels.
    EXPECT_EQ(cv.count(RGB(255, 0, 0)), 6);
    cv.clear(RGB(255, 255, 255));
    RECT f = {1, 1, 6, 5};
    FrameRect(cv.dc, &f, red);
    // The frame is one pixel thick around a 5 x 4 area: two full rows of 5, then a left and a
    // right pixel on each of the 2 rows between them, 14 in all.
    EXPECT_EQ(cv.count(RGB(255, 0, 0)), 2 * 5 + 2 * 2);
    EXPECT_EQ(cv.at(3, 3), RGB(255, 255, 255));
    // The red brush is still selected in the DC, so a stock brush takes its place before it is
    // deleted. The other tests swap their pens and brushes out in the same way.
    SelectObject(cv.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST(GdiShapes, EllipsesAndPolygonsStayInsideTheirBounds) {
    Canvas cv(20, 20);
    SelectObject(cv.dc, GetStockObject(BLACK_BRUSH));
    Ellipse(cv.dc, 2, 3, 14, 11);
    // The starting values lie outside the 20 x 20 canvas, so the first black pixel replaces them.
    // If nothing were drawn they would remain and the four checks below would fail.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (auto [x, y] : black(cv)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    EXPECT_EQ(minX, 2);
    EXPECT_EQ(maxX, 13);
    EXPECT_EQ(minY, 3);
    EXPECT_EQ(maxY, 10);
    // Symmetric about both centre lines.
    for (auto [x, y] : black(cv)) {
        // The mirror sums come from the bounds just checked: 2 + 13 = 15 across and 3 + 10 = 13
        // down. Column 2 must therefore match column 13, and row 3 must match row 10.
        EXPECT_EQ(cv.at(15 - x, y), RGB(0, 0, 0));
        EXPECT_EQ(cv.at(x, 13 - y), RGB(0, 0, 0));
    }
    // A square polygon fills the pixel centres inside; its outline adds
    // the right and bottom edges.
    cv.clear(RGB(255, 255, 255));
    POINT sq[] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
    Polygon(cv.dc, sq, 4);
    // The outline runs through the corner points themselves and closes from the last point to the
    // first, so columns 2 to 8 and rows 2 to 6 are black, 35 pixels.
    EXPECT_EQ(cv.count(RGB(0, 0, 0)), 7 * 5);
    SelectObject(cv.dc, GetStockObject(NULL_PEN));
    cv.clear(RGB(255, 255, 255));
    Polygon(cv.dc, sq, 4);
    // Columns 2 to 7 and rows 2 to 5 remain, 24 pixels. Unlike Rectangle with the same corners, a
    // polygon without a pen does not lose a further row and column.
    EXPECT_EQ(cv.count(RGB(0, 0, 0)), 6 * 4);
}

TEST(GdiBrushes, PatternBrushesRepeatEveryEightPixelsFromTheOrigin) {
    // A monochrome 8 x 8 checker: bits 1 take the background colour, 0 the text colour.
    WORD rows[8];
    // Each monochrome row is padded to 16 bits, and the low byte comes first in memory, so that
    // byte holds the eight pixels with the leftmost in its top bit. Even rows set the even columns
    // and odd rows the odd ones.
    for (int y = 0; y < 8; ++y) rows[y] = static_cast<WORD>((y & 1) ? 0x55 : 0xAA);
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH pat = CreatePatternBrush(mono);
    Canvas cv(20, 12);
    SetTextColor(cv.dc, RGB(0, 0, 255));
    SetBkColor(cv.dc, RGB(255, 255, 0));
    RECT r = {3, 1, 19, 11};
    FillRect(cv.dc, &r, pat);
    for (int y = 1; y < 11; ++y)
        for (int x = 3; x < 19; ++x) {
            // The pattern is anchored at the DC's origin and not at the corner of the filled
            // rectangle, hence x & 7 and y & 7. At (3, 1) this reads bit 4 of 0x55, which is set,
            // so the pixel is yellow.
            bool bit = ((rows[y & 7] >> (7 - (x & 7))) & 1) != 0;
            ASSERT_EQ(cv.at(x, y), bit ? RGB(255, 255, 0) : RGB(0, 0, 255)) << x << "," << y;
        }
    EXPECT_EQ(cv.at(2, 5), RGB(255, 255, 255));
    // Moving the brush origin shifts the pattern.
    SetBrushOrgEx(cv.dc, 1, 0, nullptr);
    FillRect(cv.dc, &r, pat);
    // With the origin at x = 1, column 4 shows pattern column 3, whose bit in row 1 is set, so
    // yellow is expected. Before the move the same pixel took column 4 and was blue.
    EXPECT_EQ(cv.at(4, 1), ((rows[1] >> (7 - 3)) & 1) ? RGB(255, 255, 0) : RGB(0, 0, 255));
    DeleteObject(pat);
    DeleteObject(mono);
    // Hatched brushes leave the background alone in transparent mode.
    HBRUSH hatch = CreateHatchBrush(HS_HORIZONTAL, RGB(255, 0, 0));
    Canvas hv(8, 8, RGB(0, 255, 0));
    SetBkMode(hv.dc, TRANSPARENT);
    RECT all = {0, 0, 8, 8};
    SelectObject(hv.dc, hatch);
    PatBlt(hv.dc, 0, 0, 8, 8, PATCOPY);
    // An 8 x 8 area holds a single horizontal hatch line, 8 pixels on row 3. The other rows must
    // keep the green they were filled with.
    EXPECT_EQ(hv.count(RGB(255, 0, 0)), 8);
    EXPECT_EQ(hv.at(0, 3), RGB(255, 0, 0));
    (void)all;
    SelectObject(hv.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(hatch);
}

TEST(GdiBlits, RasterOperationsFollowTheirTruthTables) {
    // Source, destination and pattern colours chosen so every bit
    // combination occurs in each channel.
    const COLORREF kS = RGB(0xF0, 0xCC, 0x0F), kD = RGB(0xAA, 0x33, 0x5A),
                   kP = RGB(0xCC, 0xF0, 0x66);
    const struct {
        const char* what;
        DWORD rop;
        // The reference result, computed on whole pixel values with the operands in the order
        // pattern, source, destination. The lambdas capture nothing, so they convert to plain
        // function pointers.
        uint32_t (*f)(uint32_t p, uint32_t s, uint32_t d);
    } kCases[] = {
        {"SRCCOPY", SRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return s; }},
        {"SRCAND", SRCAND, [](uint32_t, uint32_t s, uint32_t d) { return s & d; }},
        {"SRCPAINT", SRCPAINT, [](uint32_t, uint32_t s, uint32_t d) { return s | d; }},
        {"SRCINVERT 0x660046", 0x660046, [](uint32_t, uint32_t s, uint32_t d) { return s ^ d; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](uint32_t, uint32_t s, uint32_t) { return ~s; }},
        {"SRCERASE", SRCERASE, [](uint32_t, uint32_t s, uint32_t d) { return s & ~d; }},
        {"MERGECOPY", MERGECOPY, [](uint32_t p, uint32_t s, uint32_t) { return p & s; }},
        {"MERGEPAINT", MERGEPAINT, [](uint32_t, uint32_t s, uint32_t d) { return ~s | d; }},
        {"PATCOPY", PATCOPY, [](uint32_t p, uint32_t, uint32_t) { return p; }},
        {"PATINVERT", PATINVERT, [](uint32_t p, uint32_t, uint32_t d) { return p ^ d; }},
        {"DSTINVERT", DSTINVERT, [](uint32_t, uint32_t, uint32_t d) { return ~d; }},
        {"BLACKNESS", BLACKNESS, [](uint32_t, uint32_t, uint32_t) { return 0u; }},
        {"WHITENESS", WHITENESS, [](uint32_t, uint32_t, uint32_t) { return ~0u; }},
        // Transparent-blit steps: the source where the pattern is 0, else the destination.
        {"0xAC0744", 0xAC0744,
         [](uint32_t p, uint32_t s, uint32_t d) { return (s & ~p) | (d & p); }},
        // The pattern where the source is 1, else the destination.
        {"0xE20746", 0xE20746,
         [](uint32_t p, uint32_t s, uint32_t d) { return (p & s) | (d & ~s); }},
        {"0xB8074A", 0xB8074A,
         [](uint32_t p, uint32_t s, uint32_t d) { return (d & s) | (p & ~s); }},
    };
    // A COLORREF keeps red in its low byte, while a canvas pixel keeps blue there. The colours are
    // turned into pixel layout so that the expected value can be compared with the bits directly:
    // kP becomes 0xCCF066.
    auto rgb = [](COLORREF c) {
        return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Canvas src(4, 4, kS), dst(4, 4, kD);
        HBRUSH b = CreateSolidBrush(kP);
        SelectObject(dst.dc, b);
        ASSERT_TRUE(BitBlt(dst.dc, 1, 1, 2, 2, src.dc, 0, 0, c.rop));
        // Operations that invert an operand also set the top byte, which holds no colour, so it is
        // masked off here and in the pixels read back.
        uint32_t want = c.f(rgb(kP), rgb(kS), rgb(kD)) & 0xFFFFFF;
        // These are the first and last pixels of the 2 x 2 blit, (1, 1) and (2, 2). The two checks
        // after them make sure that the canvas corners outside it were left alone.
        EXPECT_EQ(dst.bits[1 * 4 + 1] & 0xFFFFFF, want);
        EXPECT_EQ(dst.bits[2 * 4 + 2] & 0xFFFFFF, want);
        EXPECT_EQ(dst.at(0, 0), kD);
        EXPECT_EQ(dst.at(3, 3), kD);
        SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(b);
    }
}

TEST(GdiBlits, EveryRasterOperationOnRowsOfAnyLengthAndAClippedSource) {
    // Varied pixels on a 13-pixel row (three blocks of four and one more);
    // the source starts two pixels left of its bitmap, so the first two
    // destination pixels have no source and stay as they were when the
    // operation reads the source.
    const COLORREF kP = RGB(0xCC, 0xF0, 0x66);
    // The same colour as kP in the layout of a canvas pixel, for use in the bitwise formula below.
    const uint32_t p = 0xCCF066;
    Canvas src(11, 1);
    // The product wraps at 32 bits and is then shifted, so each pixel is a repeatable 24-bit value
    // with a zero top byte.
    for (int i = 0; i < 11; ++i) src.bits[i] = 0x9E3779B9u * (i + 1) >> 8;
    HBRUSH b = CreateSolidBrush(kP);
    for (uint32_t rop = 0; rop < 256; ++rop) {
        SCOPED_TRACE(rop);
        Canvas dst(15, 1);
        for (int i = 0; i < 15; ++i) dst.bits[i] = 0x85EBCA6Bu * (i + 7) >> 8;
        const std::vector<uint32_t> before = dst.snapshot();
        SelectObject(dst.dc, b);
        // The truth table of a ternary raster operation sits in bits 16 to 23 of its code, so
        // counting through that byte reaches all 256 of them. The low word is left zero, and the
        // table byte alone has to select the operation.
        ASSERT_TRUE(BitBlt(dst.dc, 1, 0, 13, 1, src.dc, -2, 0, rop << 16));
        // Table bit i gives the result for pattern = bit 2, source = bit 1 and destination = bit 0
        // of i. Shifting by 2 lines up the entries with source 1 against those with source 0, and
        // a difference means the source matters. For 0xCC the two sides are 0x33 and 0, so it is
        // read; for 0xF0 both are 0x30, so it is not.
        const bool readsSource = ((rop >> 2) & 0x33) != (rop & 0x33);
        for (int x = 0; x < 15; ++x) {
            uint32_t want = before[x];
            // Destination x takes source pixel x - 3, because the blit starts at 1 and reads from
            // -2. Pixels 1 and 2 would need source pixels -2 and -1, and pixel 13 takes the last
            // one, 10.
            if (x >= (readsSource ? 3 : 1) && x < 14) {
                // The check on x keeps the index from going negative. The substitute 0 is used
                // only when the operation ignores the source, so its value cannot change the
                // result.
                const uint32_t s = x >= 3 ? src.bits[x - 3] & 0xFFFFFF : 0;
                const uint32_t d = before[x] & 0xFFFFFF;
                want = 0;
                // Builds the result from the truth table: each set entry adds the bit positions
                // where pattern, source and destination have exactly that combination. For 0x5A
                // the entries 1, 3, 4 and 6 are set, which together give p ^ d.
                for (uint32_t i = 0; i < 8; ++i)
                    if (rop >> i & 1)
                        want |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
                want &= 0xFFFFFF;
            }
            // The whole 32-bit word is compared, so a written pixel must also have a zero top byte
            // and an untouched one must be exactly as before.
            EXPECT_EQ(dst.bits[x], want) << "pixel " << x;
        }
        SelectObject(dst.dc, GetStockObject(WHITE_BRUSH));
    }
    DeleteObject(b);
}

TEST(GdiBlits, MonochromeBitmapsTakeTheDcColours) {
    // Device rows are padded to 16 bits: pixels (0,0) and (1,1) set.
    const BYTE rows[4] = {0x80, 0x00, 0x40, 0x00};
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
    HDC mdc = CreateCompatibleDC(nullptr);
    SelectObject(mdc, mono);
    Canvas dst(2, 2);
    SetTextColor(dst.dc, RGB(10, 20, 30));
    SetBkColor(dst.dc, RGB(200, 100, 50));
    // The colours come from the destination DC, not from the one holding the monochrome bitmap:
    // set bits take its background colour and clear bits its text colour.
    BitBlt(dst.dc, 0, 0, 2, 2, mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(dst.at(0, 0), RGB(200, 100, 50));
    EXPECT_EQ(dst.at(1, 0), RGB(10, 20, 30));
    EXPECT_EQ(dst.at(1, 1), RGB(200, 100, 50));
    // Colour to monochrome: the source's background colour becomes 1.
    Canvas src(2, 2, RGB(1, 2, 3));
    SetPixel(src.dc, 1, 0, RGB(9, 9, 9));
    SetBkColor(src.dc, RGB(1, 2, 3));
    BitBlt(mdc, 0, 0, 2, 2, src.dc, 0, 0, SRCCOPY);
    BYTE back[4] = {};
    EXPECT_EQ(GetBitmapBits(mono, sizeof back, back), 4);
    // Only the top two bits of the first byte are pixels, the rest is padding. Pixel 0 matches the
    // background colour and gives 1, while pixel 1 was changed to another colour and gives 0,
    // hence 0x80.
    EXPECT_EQ(back[0] & 0xC0, 0x80);
    // The bitmap is still selected in this DC, so the DC has to go before the bitmap can be
    // deleted.
    DeleteDC(mdc);
    DeleteObject(mono);
    // Stretching doubles pixels; a negative width mirrors.
    Canvas s2(2, 1, RGB(255, 0, 0));
    SetPixel(s2.dc, 1, 0, RGB(0, 0, 255));
    Canvas d2(4, 2);
    StretchBlt(d2.dc, 0, 0, 4, 2, s2.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(d2.at(1, 1), RGB(255, 0, 0));
    EXPECT_EQ(d2.at(2, 0), RGB(0, 0, 255));
    // Starting at x = 4 with width -4 covers the same columns 0 to 3, but the first source pixel
    // now lands at the right end, so red and blue change places.
    StretchBlt(d2.dc, 4, 0, -4, 2, s2.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(d2.at(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(d2.at(3, 0), RGB(255, 0, 0));
}

TEST(GdiRubberBands, XorDrawingTwiceRestoresTheImage) {
    Canvas cv(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            cv.bits[y * 40 + x] = static_cast<uint32_t>((x * 37 + y * 91) * 2654435761u) & 0xFFFFFF;
    auto before = cv.snapshot();
    SelectObject(cv.dc, GetStockObject(NULL_BRUSH));
    // R2_NOT inverts the destination whatever the pen colour is, and R2_XORPEN with a white pen
    // flips the same colour bits. Either one undoes itself when repeated, also where the line
    // crosses the rectangle and a pixel is flipped twice in one pass.
    for (int mode : {R2_NOT, R2_XORPEN}) {
        SCOPED_TRACE(mode);
        SetROP2(cv.dc, mode);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
        SelectObject(cv.dc, pen);
        for (int pass = 0; pass < 2; ++pass) {
            Rectangle(cv.dc, 5, 4, 30, 22);
            MoveToEx(cv.dc, 0, 29, nullptr);
            LineTo(cv.dc, 39, 0);
            if (pass == 0) {
                // Without this check the test would also pass if nothing were drawn at all.
                EXPECT_NE(cv.snapshot(), before);
            }
        }
        EXPECT_EQ(cv.snapshot(), before);
        SelectObject(cv.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
    RECT f = {3, 3, 20, 15};
    DrawFocusRect(cv.dc, &f);
    EXPECT_NE(cv.snapshot(), before);
    DrawFocusRect(cv.dc, &f);
    EXPECT_EQ(cv.snapshot(), before);
}

TEST(GdiPalettes, IndicesNearestEntriesAndThePaletteDisplay) {
    // LOGPALETTE declares room for just one entry, so this struct repeats its layout with three
    // and is cast to it when the palette is created.
    struct {
        WORD version, count;
        PALETTEENTRY e[3];
    } lp = {0x300, 3, {{255, 0, 0, 0}, {0, 100, 0, 0}, {10, 20, 200, PC_NOCOLLAPSE}}};
    HPALETTE pal = CreatePalette(reinterpret_cast<LOGPALETTE*>(&lp));
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 100, 10)), 1u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(20, 20, 180)), 2u);
    Canvas cv(4, 4);
    SelectPalette(cv.dc, pal, FALSE);
    SetPixel(cv.dc, 0, 0, PALETTEINDEX(2));
    EXPECT_EQ(cv.at(0, 0), RGB(10, 20, 200));
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_FALSE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
    // The screen DC was taken before this switch and must still report the new values. The setting
    // does not belong to the DC, so it has to be turned off again by hand further down.
    gdiSetPaletteDisplay(true);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
    EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
    EXPECT_EQ(GetDeviceCaps(screen, NUMRESERVED), 20);
    HPALETTE old = SelectPalette(screen, pal, FALSE);
    // Red is a static colour: only the two others take free slots.
    EXPECT_EQ(RealizePalette(screen), 2u);
    PALETTEENTRY sys[256];
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, sys), 256u);
    // The 20 reserved colours are split between the two ends of the system palette, ten at each.
    // The first free slot is therefore 10, which takes the green entry, and 11 takes the blue one.
    EXPECT_EQ(sys[10].peGreen, 100);
    EXPECT_EQ(sys[11].peBlue, 200);
    // A colour on the palette display comes out as the nearest one shown.
    EXPECT_EQ(GetNearestColor(screen, RGB(5, 95, 3)), RGB(0, 100, 0));
    EXPECT_EQ(GetNearestColor(screen, PALETTERGB(250, 10, 10)), RGB(255, 0, 0));
    SelectPalette(screen, old, FALSE);
    gdiSetPaletteDisplay(false);
    EXPECT_EQ(GetNearestColor(screen, RGB(5, 120, 3)), RGB(5, 120, 3));
    ReleaseDC(nullptr, screen);
    PALETTEENTRY blue = {0, 0, 255, 0};
    // The entry is changed while the palette is still selected in the canvas DC, and the next
    // PALETTEINDEX(2) must already give the new colour.
    SetPaletteEntries(pal, 2, 1, &blue);
    SetPixel(cv.dc, 1, 0, PALETTEINDEX(2));
    EXPECT_EQ(cv.at(1, 0), RGB(0, 0, 255));
    // The default palette replaces this one in the DC before it is deleted.
    SelectPalette(cv.dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteObject(pal);
}

TEST(GdiLines, ClippedLinesHaveTheSamePixelsAsUnclippedOnes) {
    // The clip skips steps outside it; inside, every pixel must be the one
    // the whole line has there, dashed or solid.
    uint32_t seed = 7;
    // A fixed seed makes each run draw the same lines. The shift leaves 24 bits, so the result is
    // not negative and the remainders below stay in range.
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 8);
    };
    for (int style : {PS_SOLID, PS_DOT}) {
        SCOPED_TRACE(style);
        Canvas whole(120, 90), clipped(120, 90);
        HPEN pen = CreatePen(style, 1, RGB(0, 0, 0));
        SelectObject(whole.dc, pen);
        SelectObject(clipped.dc, pen);
        IntersectClipRect(clipped.dc, 30, 20, 95, 70);
        for (int i = 0; i < 300; ++i) {
            // x runs from -40 to 159 and y from -35 to 124 on a 120 x 90 canvas, so lines can
            // start, end or pass beyond any of its sides as well as the clip's.
            int x0 = rnd() % 200 - 40, y0 = rnd() % 160 - 35, x1 = rnd() % 200 - 40,
                y1 = rnd() % 160 - 35;
            for (HDC dc : {whole.dc, clipped.dc}) {
                MoveToEx(dc, x0, y0, nullptr);
                LineTo(dc, x1, y1);
            }
        }
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) {
                bool in = x >= 30 && x < 95 && y >= 20 && y < 70;
                ASSERT_EQ(clipped.at(x, y), in ? whole.at(x, y) : RGB(255, 255, 255))
                    << x << "," << y;
            }
        SelectObject(whole.dc, GetStockObject(BLACK_PEN));
        SelectObject(clipped.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

TEST(GdiObjects, AHandleUsedJustBeforeItsDeletionIsDeadAfterIt) {
    // Drawing calls look the same DC up again and again; once it is gone
    // its handle must fail, however recently it was used.
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(MoveToEx(dc, 1, 1, nullptr));
    EXPECT_TRUE(LineTo(dc, 2, 2));
    EXPECT_TRUE(DeleteDC(dc));
    // Nothing is created between the deletion and this call, so the handle value cannot have
    // passed to a new DC in the meantime.
    EXPECT_FALSE(LineTo(dc, 3, 3));
    EXPECT_FALSE(DeleteDC(dc));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    LOGPEN lp;
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_TRUE(DeleteObject(pen));
    // GetObject returns the number of bytes it filled in, so 0 is how a dead pen shows itself.
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 0);
}

TEST(GdiLines, LinesToEachPointAreThoseOfOneLineToEach) {
    // Dotted pens start their pattern afresh at every LineTo; the batch must
    // too, and leave the same current position, clipped or not.
    uint32_t seed = 11;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 8);
    };
    for (int style : {PS_SOLID, PS_DOT, PS_DASHDOT}) {
        SCOPED_TRACE(style);
        Canvas one(120, 90), batch(120, 90);
        HPEN pen = CreatePen(style, 1, RGB(0, 0, 0));
        SelectObject(one.dc, pen);
        SelectObject(batch.dc, pen);
        for (HDC dc : {one.dc, batch.dc}) {
            IntersectClipRect(dc, 10, 5, 110, 80);
            MoveToEx(dc, 60, 40, nullptr);
        }
        std::vector<POINT> pts;
        for (int i = 0; i < 200; ++i) pts.push_back({rnd() % 160 - 20, rnd() % 120 - 15});
        for (const POINT& q : pts) LineTo(one.dc, q.x, q.y);
        // One call must do what the loop above does point by point, each segment starting where
        // the last one ended. Both DCs were given the same clip and starting point for this.
        ASSERT_TRUE(gdiLinesTo(batch.dc, pts.data(), int(pts.size())));
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) ASSERT_EQ(batch.at(x, y), one.at(x, y)) << x << "," << y;
        POINT a, b;
        // Both must end at the last point of the list, even where it lies outside the clip and
        // nothing was drawn there.
        GetCurrentPositionEx(one.dc, &a);
        GetCurrentPositionEx(batch.dc, &b);
        EXPECT_EQ(b.x, a.x);
        EXPECT_EQ(b.y, a.y);
        SelectObject(one.dc, GetStockObject(BLACK_PEN));
        SelectObject(batch.dc, GetStockObject(BLACK_PEN));
        DeleteObject(pen);
    }
}

TEST(GdiLines, ThinCopyLinesInsideHaveThePixelsOfTheGeneralPath) {
    // Thin copy lines whose ends lie inside take a short path of their own;
    // a mask pen (black on white gives the same pixels) takes the general
    // one. Both orientations of DIB rows, through LineTo and gdiLinesTo.
    for (int rows : {-90, 90}) {
        SCOPED_TRACE(rows);
        struct Dib {
            HDC dc;
            HBITMAP bm;
            HGDIOBJ old;
        } fast{}, plain{};
        for (Dib* d : {&fast, &plain}) {
            BITMAPINFO bi = {};
            bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 120, rows, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            void* bits = nullptr;
            d->bm = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(d->bm, nullptr);
            std::memset(bits, 0xFF, 120 * 90 * 4);
            d->dc = CreateCompatibleDC(nullptr);
            d->old = SelectObject(d->dc, d->bm);
        }
        // R2_MASKPEN ANDs the pen with the destination. A black pen gives black on white and on
        // black alike, so the picture must equal that of a plain copy.
        SetROP2(plain.dc, R2_MASKPEN);
        uint32_t seed = 5;
        auto rnd = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<int>(seed >> 8);
        };
        std::vector<POINT> run;
        for (int i = 0; i < 400; ++i) {
            // Long and short lines of every slope, and runs of joined ones.
            const int reach = i % 2 ? 120 : 6;
            // Both ends are kept within columns 0 to 119 and rows 0 to 89, since the short path
            // under test applies only to lines that end inside.
            const POINT a{rnd() % 120, rnd() % 90};
            const POINT b{std::clamp<int>(a.x + rnd() % reach - reach / 2, 0, 119),
                          std::clamp<int>(a.y + rnd() % reach - reach / 2, 0, 89)};
            for (HDC dc : {fast.dc, plain.dc}) {
                MoveToEx(dc, a.x, a.y, nullptr);
                LineTo(dc, b.x, b.y);
            }
            // The end points are saved to be drawn again as one chain of joined lines. They are
            // all inside the bitmap, so those segments qualify for the short path too.
            run.push_back(b);
        }
        for (HDC dc : {fast.dc, plain.dc}) MoveToEx(dc, 60, 45, nullptr);
        ASSERT_TRUE(gdiLinesTo(fast.dc, run.data(), int(run.size())));
        for (const POINT& q : run) LineTo(plain.dc, q.x, q.y);
        // GetPixel counts rows from the top for either row order, which reading the bits directly
        // would not.
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(GetPixel(fast.dc, x, y), GetPixel(plain.dc, x, y)) << x << "," << y;
        for (Dib* d : {&fast, &plain}) {
            // The DC's original bitmap goes back in first, so that the DIB is no longer selected
            // when it is deleted.
            SelectObject(d->dc, d->old);
            DeleteDC(d->dc);
            DeleteObject(d->bm);
        }
    }
}
