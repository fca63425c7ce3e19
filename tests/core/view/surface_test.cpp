// Pixel surfaces of every pixmap mode, on a true-colour display and on the
// platform's simulated 256-colour display: the same figure gives the same
// pens at the same pixels, read back through a 24-bit copy.
#include <gtest/gtest.h>

#include <string>

#include "core/app/display.h"
#include "core/ui/dispres.h"
#include "core/standins/views.h"
#include "core/view/display.h"
#include "core/view/drivers/wire/surface.h"

namespace {
constexpr int kW = 8, kH = 6;

// Pens of the figure: pen 0 background, a pen-2 box from (1, 1) to (3, 2)
// and a pen-5 diagonal from (0, 5) towards (5, 0), its end pixel left out.
const char* const kFigure[kH] = {
    "........",  //
    ".2225...",  //
    ".225....",  //
    "..5.....",  //
    ".5......",  //
    "5.......",  //
};

class Surfaces : public ::testing::TestWithParam<std::tuple<int, bool>> {
  protected:
    void SetUp() override {
        gdiSetPaletteDisplay(std::get<1>(GetParam()));
        displaySettings = DisplaySettings{};
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        displaySettings.mode = std::get<0>(GetParam());
    }
    void TearDown() override {
        (void)appDeletePens();
        appFreeDisplay();
        displaySettings = DisplaySettings{};
        gdiSetPaletteDisplay(false);
    }
    // The colour a pen shows on a surface of this kind and display, read
    // back through a 24-bit copy: its own colour, except on 8-bit DIBs,
    // which show the palette entry or, without a palette, the colour-cube
    // entry the dither gives it.
    COLORREF shown(int pen, int32_t kind) {
        const PenColour c = surfacePenColour(uint16_t(pen));
        if (kind != int32_t(kSurfaceDib8)) return RGB(c.red, c.green, c.blue);
        if (!displaySettings.palette && kind == int32_t(kSurfaceDib8)) {
            const int i = gdiDitherIndex(RGB(c.red, c.green, c.blue), 0, 0);
            return RGB((i >> 5) * 255 / 6, ((i >> 2) & 7) * 255 / 7, (i & 3) * 255 / 3);
        }
        if (!displaySettings.palette) return RGB(c.red, c.green, c.blue);
        PALETTEENTRY e{};
        (void)GetPaletteEntries(displaySettings.palette, c.paletteIndex, 1, &e);
        return RGB(e.peRed, e.peGreen, e.peBlue);
    }
};

void drawFigure(PixelSurface* s) {
    s->setColor(s, 0, 3);
    s->fillRect(s, 0, 0, kW, kH);
    s->setColor(s, 2, 3);
    s->fillRect(s, 1, 1, 4, 3);
    s->setColor(s, 5, 3);
    s->moveTo(s, 0, 5);
    s->lineTo(s, 5, 0);
}

TEST_P(Surfaces, FigureIsPixelExact) {
    for (uint32_t requested : {1u, 2u, 3u}) {
        SCOPED_TRACE("kind " + std::to_string(requested));
        PixelSurface* s = dibCreate(kW, kH, requested);
        ASSERT_NE(s, nullptr);
        drawFigure(s);
        PixelSurface* out = dibCreate24(kW, kH);
        ASSERT_NE(out, nullptr);
        dibBlit(out, 0, 0, kW, kH, s, 0, 0, 0xCC0020);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const char c = kFigure[y][x];
                const COLORREF want = shown(c == '.' ? 0 : c - '0', s->kind);
                const uint8_t* p = dibGetBits(out) + (kH - 1 - y) * out->stride + 3 * x;
                EXPECT_EQ(RGB(p[2], p[1], p[0]), want)
                    << "surface " << s->kind << " at " << x << ", " << y;
            }
        dibDestroy(out);
        dibDestroy(s);
    }
}

INSTANTIATE_TEST_SUITE_P(ModesAndDisplays, Surfaces,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4),
                                            ::testing::Values(false, true)));

class DibSurfaces : public Surfaces {};

TEST_P(DibSurfaces, KindsByMode) {
    const int mode = std::get<0>(GetParam());
    const bool palette = std::get<1>(GetParam());
    PixelSurface* full = dibCreate(4, 4, 3);
    PixelSurface* line = dibCreate(4, 4, 2);
    const uint32_t wantFull = mode <= 2                ? kSurfaceDevice
                              : (mode == 4 || palette) ? kSurfaceDib8
                                                       : kSurfaceDib24;
    const uint32_t wantLine = mode == 1 ? kSurfaceDevice : kSurfaceDib4;
    EXPECT_EQ(uint32_t(full->kind), wantFull);
    EXPECT_EQ(uint32_t(line->kind), wantLine);
    // Behind mode only on DIBs.
    EXPECT_EQ(dibSetBehindMode(line, 1), line->kind & 0x400 ? 0 : -11);
    dibDestroy(full);
    dibDestroy(line);
}

INSTANTIATE_TEST_SUITE_P(ModesAndDisplays, DibSurfaces,
                         ::testing::Combine(::testing::Values(1, 2, 3, 4),
                                            ::testing::Values(false, true)));

TEST(DibRules, StridesLinesAndBehindMode) {
    ASSERT_EQ(appCreatePens(), 0);
    PixelSurface* a = dibCreate(1, 3, kSurfaceDib4);
    PixelSurface* b = dibCreate(5, 3, kSurfaceDib24);
    EXPECT_EQ(a->stride, 4);
    EXPECT_EQ(b->stride, 16);
    dibDestroy(b);
    dibDestroy(a);
    PixelSurface* s = dibCreate(12, 12, kSurfaceDib4);
    auto pen = [&](int x, int y) {
        const uint8_t v = s->bits[(11 - y) * s->stride + x / 2];
        return (x & 1) ? v & 15 : v >> 4;
    };
    s->setColor(s, 3, 3);
    s->moveTo(s, 10, 10);
    s->lineTo(s, 10, 10);
    EXPECT_EQ(pen(10, 10), 3);
    s->moveTo(s, 0, 0);
    s->lineTo(s, 3, 0);
    EXPECT_EQ(pen(0, 0), 3);
    EXPECT_EQ(pen(2, 0), 3);
    EXPECT_EQ(pen(3, 0), 0);  // the end pixel is not drawn
    // Lines and fills outside the surface are clipped, not written.
    s->moveTo(s, -5, 4);
    s->lineTo(s, 30, 4);
    s->fillRect(s, -3, -3, 2, 2);
    EXPECT_EQ(pen(11, 4), 3);
    // Behind mode keeps off pixels of other pens.
    s->setColor(s, 2, 3);
    s->fillRect(s, 4, 6, 6, 8);
    ASSERT_EQ(dibSetBehindMode(s, 1), 0);
    s->setColor(s, 7, 3);
    s->moveTo(s, 0, 7);
    s->lineTo(s, 12, 7);
    EXPECT_EQ(pen(3, 7), 7);
    EXPECT_EQ(pen(4, 7), 2);
    EXPECT_EQ(pen(5, 7), 2);
    EXPECT_EQ(pen(6, 7), 7);
    // A 4-bit copy into an 8-bit DIB gives the pens' palette indices.
    PixelSurface* e = dibCreate(12, 12, kSurfaceDib8);
    dibBlit(e, 0, 0, 12, 12, s, 0, 0, 0xCC0020);
    e->setColor(e, 2, 3);
    EXPECT_EQ(e->bits[(11 - 7) * e->stride + 4], e->drawColour[0]);
    EXPECT_NE(e->bits[(11 - 7) * e->stride + 3], e->drawColour[0]);
    // A copy between DIBs of different widths takes each side's own width.
    PixelSurface* wide = dibCreate(20, 12, kSurfaceDib4);
    dibBlit(wide, 8, 0, 12, 12, s, 0, 0, 0xCC0020);
    EXPECT_EQ(wide->bits[(11 - 7) * wide->stride + (8 + 4) / 2] >> 4, 2);
    dibDestroy(wide);
    dibDestroy(e);
    dibDestroy(s);
    (void)appDeletePens();
}

TEST(DrawListRules, FlushRunsOnTargetAndMirrorOnly) {
    ASSERT_EQ(appCreatePens(), 0);
    PixelSurface* a = dibCreate(4, 4, kSurfaceDib4);
    PixelSurface* b = dibCreate(4, 4, kSurfaceDib4);
    DrawList* l = drawListCreate();
    const uint16_t colour[3] = {3, 6, 3}, fill[5] = {4, 0, 0, 4, 4};
    drawListAppend(l, colour, 3);
    drawListAppend(l, fill, 5);
    drawListFlush(l);  // no target: discarded
    EXPECT_EQ(a->bits[0], 0);
    drawListSetTarget(l, a);
    drawListSetMirror(l, b);
    drawListAppend(l, colour, 3);
    drawListAppend(l, fill, 5);
    drawListFlush(l);
    EXPECT_EQ(a->bits[0], 0x66);
    EXPECT_EQ(b->bits[0], 0x66);
    EXPECT_EQ(l->writePos, l->buffer);
    EXPECT_EQ(drawListSetFlag(l, kDrawListBehind), 0);
    drawListFree(l);
    dibDestroy(a);
    dibDestroy(b);
    (void)appDeletePens();
}
TEST(DrawListRules, LinesOfNoLengthDrawNothingOnlyOnDeviceContexts) {
    // A DIB's line of no length plots its pixel; a device context's leaves
    // out its last pixel, which is all it has. Writers may drop such lines
    // only where every surface of the list is a device context.
    ASSERT_EQ(appCreatePens(), 0);
    PixelSurface* dib = dibCreate(4, 4, kSurfaceDib24);
    PixelSurface* device = dibCreate(4, 4, kSurfaceDevice);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(uint32_t(device->kind), kSurfaceDevice);
    DrawList* l = drawListCreate();
    EXPECT_FALSE(drawListStillLinesDrawNothing(l));  // no target
    drawListSetTarget(l, dib);
    EXPECT_FALSE(drawListStillLinesDrawNothing(l));
    drawListSetTarget(l, device);
    EXPECT_TRUE(drawListStillLinesDrawNothing(l));
    drawListSetMirror(l, dib);
    EXPECT_FALSE(drawListStillLinesDrawNothing(l));
    // The DIB's pixel of a line of no length.
    const uint16_t colour[3] = {3, 6, 3}, move[3] = {1, 2, 1}, line[3] = {2, 2, 1};
    drawListSetMirror(l, nullptr);
    drawListSetTarget(l, dib);
    drawListAppend(l, colour, 3);
    drawListAppend(l, move, 3);
    drawListAppend(l, line, 3);
    drawListFlush(l);
    const uint8_t* px = dibGetBits(dib) + (4 - 1 - 1) * dib->stride + 3 * 2;
    const PenColour c = surfacePenColour(6);
    EXPECT_EQ(px[0], c.blue);
    EXPECT_EQ(px[1], c.green);
    EXPECT_EQ(px[2], c.red);
    EXPECT_NE(c.red | c.green | c.blue, 0);
    drawListFree(l);
    dibDestroy(dib);
    dibDestroy(device);
    (void)appDeletePens();
}
}  // namespace
