// Render output to views, driven as the renderer drives it (begin, rows
// counted from 1, end) into a recording display driver: scaling and
// centring, covered runs and the drawn rectangle, the tiled background with
// fog, the half-resolution draft rows, the time-left message, and the stops
// (abort flag, stop flag, a view closed or resized meanwhile).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/err.h"
#include "core/renderfront/viewout.h"
#include "core/renderfront/walkctx.h"
#include "core/ui/statusbar.h"
#include "core/view/view.h"
#include "tests/core/render/tables/fixture.h"

namespace {

constexpr uint8_t kClear = 7;  // the recording driver's clear colour (every byte)

// A display driver that keeps what it is given: RGBA rows from the top.
struct RecordingDriver {
    // Has to stay the first member: of() casts the DriverInstance pointer that the callbacks
    // receive back to the whole recorder.
    DriverInstance base;
    std::vector<uint8_t> px;
    // Counts calls of put, not rows: two runs in one row count twice.
    int32_t rowsPut = 0;

    // Every pixel starts as zero, so an alpha of 0 marks one that was never written. The slots not
    // set here stay null.
    void reset(int32_t w, int32_t h) {
        std::memset(&base, 0, sizeof base);
        base.width = w;
        base.height = h;
        base.slots.putPixelRow = put;
        base.slots.fillRect = fill;
        px.assign(size_t(w) * h * 4, 0);
        rowsPut = 0;
    }
    const uint8_t* at(int32_t x, int32_t y) const { return &px[(size_t(y) * base.width + x) * 4]; }
    static RecordingDriver* of(DriverInstance* d) { return reinterpret_cast<RecordingDriver*>(d); }
    // x1 is exclusive and p starts with the pixel for x0, not for column 0. Runs are cut off at
    // the right edge, while y has to lie inside the view.
    static int32_t put(DriverInstance* d, uint16_t x0, uint16_t x1, uint16_t y, const uint8_t* p) {
        RecordingDriver* r = of(d);
        ++r->rowsPut;
        for (int32_t x = x0; x < x1 && x < d->width; ++x)
            std::memcpy(&r->px[(size_t(y) * d->width + x) * 4], p + 4 * (x - x0), 4);
        return 0;
    }
    // The fill also sets alpha to kClear, so picture pixels, drawn with alpha 255, stand apart
    // from cleared ones.
    static int32_t fill(DriverInstance* d, int16_t x0, int16_t y0, uint16_t x1, uint16_t y1) {
        RecordingDriver* r = of(d);
        for (int32_t y = y0; y < y1 && y < d->height; ++y)
            for (int32_t x = x0; x < x1 && x < d->width; ++x)
                std::memset(&r->px[(size_t(y) * d->width + x) * 4], kClear, 4);
        return 0;
    }
};

struct ViewOut : vlr::test::TableTest {
    View* view = nullptr;
    RecordingDriver drv;
    RenderWalkContext ctx{};
    std::vector<uint8_t> row, halves[2];

    void SetUp() override {
        TableTest::SetUp();
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        setSize(64, 48);
    }
    void TearDown() override {
        // The driver is a member of the fixture and not the view's to dispose of, so it is
        // detached before the views go.
        view->driver = nullptr;
        viewDestroyAll();
        TableTest::TearDown();
    }
    // A render of w x h into a view of the same size; the walk context as
    // the render driver sets it up.
    void setSize(int32_t w, int32_t h, int32_t viewW = 0, int32_t viewH = 0) {
        drv.reset(viewW ? viewW : w, viewH ? viewH : h);
        view->driver = &drv.base;
        view->renderFlags = 0;
        // Starting from an empty context drops the crop, draft, region and background settings of
        // an earlier case, so those are made after setSize.
        ctx = RenderWalkContext{};
        ctx.view = view;
        ctx.drawn = kEmptyDrawRect;
        ctx.renderCount = ctx.framesDone = ctx.rendersDone = 1;
        ctx.rendersDone = 0;
        // The output calls are handed only an ImageDesc; this link leads from its descriptor back
        // to the context they update.
        ctx.outDesc.walk = &ctx;
        ctx.outDesc.desc.xRes = int16_t(w);
        ctx.outDesc.desc.yRes = int16_t(h);
        // Points at the pointer, not at the pixels, so that turning rowCell to another buffer is
        // enough to redirect the rows.
        ctx.outDesc.desc.rowBuffer = &ctx.rowCell;
        ctx.viewDesc = ctx.outDesc;
        row.assign(size_t(w) * 4, 0);
        ctx.rowBuffer = row.data();
        ctx.rowCell = row.data();
    }
    void crop(int16_t x, int16_t y, int16_t w, int16_t h) {
        vlr::ImageDesc& d = ctx.outDesc.desc;
        d.cropX = x, d.cropY = y, d.cropWidth = w, d.cropHeight = h;
        d.imageFlags |= vlr::kImageCrop;
    }
    vlr::ImageDesc* desc() { return &ctx.outDesc.desc; }
    uint8_t* cell() { return static_cast<uint8_t*>(ctx.rowCell); }
};

void setPixel(uint8_t* row, int32_t x, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    row[4 * x] = r, row[4 * x + 1] = g, row[4 * x + 2] = b, row[4 * x + 3] = a;
}

TEST_F(ViewOut, APictureWiderThanTheViewIsThinnedAndANarrowerOneCentred) {
    const struct {
        int32_t picture, view, margin, step;
    } kCases[] = {
        {640, 320, 0, 2},    // every second pixel
        {320, 640, 160, 1},  // centred between clear margins
        {64, 64, 0, 1},
        {65, 64, 0, 1},  // one pixel too many: one left out
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.picture << " into " << c.view);
        setSize(c.picture, 4, c.view, 4);
        std::vector<uint8_t> src(size_t(c.picture) * 4);
        // Each pixel carries its own column, low byte in red and high byte in green, since 640
        // columns do not fit one byte.
        for (int32_t x = 0; x < c.picture; ++x)
            setPixel(src.data(), x, uint8_t(x), uint8_t(x >> 8), 1, 255);
        outPutViewRow(&ctx, src.data(), c.picture, &drv.base, 2);
        // Which of the 65 pixels is dropped is left open; only the 64 kept ones are counted, by
        // their alpha.
        if (c.picture == 65) {
            int32_t kept = 0;
            for (int32_t x = 0; x < c.view; ++x) kept += drv.at(x, 2)[3] == 255;
            EXPECT_EQ(kept, 64);
            continue;
        }
        for (int32_t x = 0; x < c.margin; ++x) {
            EXPECT_EQ(drv.at(x, 2)[0], kClear);
            EXPECT_EQ(drv.at(c.view - 1 - x, 2)[0], kClear);
        }
        for (int32_t x = c.margin; x < c.view - c.margin; ++x) {
            // With 640 into 320, view column 100 shows picture column 200; with 320 into 640, view
            // column 479 shows column 319.
            const int32_t from = (x - c.margin) * c.step;
            ASSERT_EQ(drv.at(x, 2)[0] | drv.at(x, 2)[1] << 8, from) << x;
        }
        EXPECT_EQ(drv.at(0, 1)[3], 0) << "other rows untouched";
    }
}

TEST_F(ViewOut, CroppedRowsPutOnlyCoveredRunsAndGrowTheDrawnRectangle) {
    setSize(32, 8);
    crop(4, 2, 20, 4);
    drv.px.assign(drv.px.size(), 99);  // what the view shows already
    ASSERT_EQ(viewOutBegin(desc()), 0);
    EXPECT_EQ(view->renderFlags & kViewRendering, kViewRendering);
    // Rows 3 and 4 (from 1): row 3 covers x 6..9 and 12; row 4 nothing.
    for (int32_t x : {6, 7, 8, 9, 12}) setPixel(cell(), x, 200, 100, 50, 255);
    setPixel(cell(), 2, 1, 1, 1, 255);  // outside the crop range
    ASSERT_EQ(viewOutRow(desc(), 3, 8), 0);
    // The test does not touch the cell between the two calls, so the count of 2 also shows that
    // row 3's pixels are not put again.
    ASSERT_EQ(viewOutRow(desc(), 4, 8), 0);
    EXPECT_EQ(drv.rowsPut, 2);
    EXPECT_EQ(drv.at(6, 2)[0], 200);
    EXPECT_EQ(drv.at(12, 2)[0], 200);
    EXPECT_EQ(drv.at(10, 2)[0], 99) << "an uncovered pixel keeps the view's";
    EXPECT_EQ(drv.at(2, 2)[0], 99);
    // The rectangle includes its last column and row and counts rows from 0, so row 3 alone gives
    // y0 = y1 = 2.
    EXPECT_EQ(ctx.drawn.x0, 6);
    EXPECT_EQ(ctx.drawn.x1, 12);
    EXPECT_EQ(ctx.drawn.y0, 2);
    EXPECT_EQ(ctx.drawn.y1, 2);
    ASSERT_EQ(viewOutEnd(desc()), 0);
    EXPECT_EQ(view->renderFlags, 0);

    // A region of the scene writes the crop range as one run.
    setSize(32, 8);
    crop(4, 2, 20, 4);
    ctx.sceneRegion = 1;
    ASSERT_EQ(viewOutBegin(desc()), 0);
    ASSERT_EQ(viewOutRow(desc(), 3, 8), 0);
    EXPECT_EQ(drv.rowsPut, 1);
    EXPECT_EQ(ctx.drawn.x0, 4);
    EXPECT_EQ(ctx.drawn.x1, 23);
}

TEST_F(ViewOut, TheBackgroundImageIsTiledAcrossAndDownWithFogOverIt) {
    std::vector<uint8_t> img(100 * 100 * 4);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x)
            setPixel(&img[(size_t(y) * 100 + x) * 4], 0, uint8_t(x), uint8_t(y), 200, 255);
    setSize(250, 4);
    ctx.background = memory2D(100, 100, vlr::kDataRGBA8, img);
    ctx.backgroundWidth = ctx.backgroundHeight = 100;
    std::vector<uint8_t> out(250 * 4);
    outFillBackground(&ctx, out.data(), 250, 130);
    // The columns lie on both sides of each tile seam: 99 still shows image column 99, 100 starts
    // again at 0, and 249 shows 49.
    for (int32_t x : {0, 99, 100, 199, 200, 249}) {
        EXPECT_EQ(out[4 * x], x % 100) << x;
        EXPECT_EQ(out[4 * x + 1], 30) << "row 130 is image row 30";
    }
    ctx.fogFraction = 0.25f;
    ctx.fogColor[0] = ctx.fogColor[1] = ctx.fogColor[2] = 100;
    outFillBackground(&ctx, out.data(), 250, 0);
    // Fog mixes by its fraction: 40 * 0.75 + 100 * 0.25 = 55, and blue 200 becomes 175.
    EXPECT_EQ(out[4 * 40], uint8_t(40 * 0.75f + 25));
    EXPECT_EQ(out[4 * 40 + 2], uint8_t(200 * 0.75f + 25));

    ctx.background = nullptr;
    const uint8_t flat[4] = {1, 2, 3, 4};
    std::memcpy(ctx.backgroundColor, flat, 4);
    // The fraction of 0.25 is still set in ctx, so a fogged red would be 25 instead of 1.
    outFillBackground(&ctx, out.data(), 250, 0);
    EXPECT_EQ(std::memcmp(&out[4 * 249], flat, 4), 0) << "the flat colour is not fogged twice";
}

// The renderer's half rows: 51 rows of 33 pixels for a 64 x 101 view.
TEST_F(ViewOut, ADraftRenderEmitsEveryFullRowWithOddRowsBetweenTheirNeighbours) {
    setSize(64, 101);
    ctx.draft = 1;
    // One column beyond the halved width gives the last odd column, 63, a right neighbour: it lies
    // between half pixels 31 and 32.
    const int32_t hw = 64 / 2 + 1, hh = 101 / 2 + 1;
    halves[0].assign(size_t(hw) * 4, 0);
    halves[1].assign(size_t(hw) * 4, 0);
    ctx.halfRows[0] = halves[0].data();
    ctx.halfRows[1] = halves[1].data();
    ctx.draftDesc = ctx.outDesc;
    ctx.draftDesc.desc.xRes = int16_t(hw);
    ctx.draftDesc.desc.yRes = int16_t(hh);
    ctx.rowCell = halves[0].data();
    vlr::ImageDesc* half = &ctx.draftDesc.desc;
    ASSERT_EQ(viewOutBegin(half), 0);
    for (int32_t h = 0; h < hh; ++h) {
        // Asked for again in each row, because rowCell may point to the other half row after a
        // call.
        uint8_t* cur = cell();
        for (int32_t i = 0; i < hw; ++i) setPixel(cur, i, uint8_t(4 * h), uint8_t(8 * i), 0, 255);
        ASSERT_EQ(viewOutRowDraft(half, h + 1, hh), 0) << h;
    }
    EXPECT_EQ(drv.rowsPut, 101);
    for (int32_t y = 0; y <= 100; ++y) {
        SCOPED_TRACE(y);
        // Row 3 lies between half rows 1 and 2, with red 4 and 8, and gets 6; row 4 is half row 2
        // itself, with 8.
        EXPECT_EQ(drv.at(0, y)[0], y % 2 ? (4 * (y / 2) + 4 * (y / 2 + 1)) >> 1 : 2 * y);
        EXPECT_EQ(drv.at(3, y)[1], (8 * 1 + 8 * 2) >> 1) << "odd x between two half pixels";
        EXPECT_EQ(drv.at(4, y)[1], 16);
    }
}

TEST_F(ViewOut, TheTimeLeftIsShownEveryFiftiethRow) {
    setSize(8, 200);
    statusShowMessage(0);
    outProgress(&ctx, 49, 200);
    EXPECT_EQ(statusCurrentText(), nullptr);
    // Fifty of 200 rows in 10 seconds leave 30 seconds for the other 150. The expected text stops
    // after the tens digit, so some delay in the test does no harm.
    ctx.frameStartTime = int32_t(GetTickCount() / 1000) - 10;
    outProgress(&ctx, 50, 200);
    ASSERT_NE(statusCurrentText(), nullptr);
    EXPECT_EQ(std::string(statusCurrentText()).rfind("Time left to Render Frame: 0:00:3", 0), 0u)
        << statusCurrentText();
    // At row 100 this render needs 10 seconds more and two further ones 20 each, which makes the
    // animation's 50.
    ctx.renderCount = 3;
    outProgress(&ctx, 100, 200);
    const std::string two = statusCurrentText();
    EXPECT_EQ(two.rfind("Time left to Render Frame: 0:00:1", 0), 0u) << two;
    EXPECT_NE(two.find("   Animation: 0:00:5"), std::string::npos) << two;
    statusShowMessage(0);
    ctx.maskMode = 1;
    outProgress(&ctx, 150, 200);
    EXPECT_EQ(statusCurrentText(), nullptr) << "mask renders show no progress";
    char t[16];
    outFormatTime(3 * 3600 + 7 * 60 + 5, t, sizeof t);
    EXPECT_STREQ(t, "3:07:05");
}

TEST_F(ViewOut, ARenderStopsWhenTheViewIsStoppedResizedOrClosed) {
    const struct {
        const char* what;
        void (*spoil)(ViewOut*);
    } kCases[] = {
        {"stop flag", [](ViewOut* t) { t->view->renderFlags |= kViewStopRender; }},
        {"resized", [](ViewOut* t) { t->drv.base.width = 40; }},
        {"driver gone", [](ViewOut* t) { t->view->driver = nullptr; }},
        {"closed",
         [](ViewOut* t) {
             // The replacement is created first and becomes the fixture's view, so that TearDown
             // has a live one, while ctx.view keeps the address of the closed view.
             View* other = nullptr;
             ASSERT_EQ(viewCreateRecord(&other, nullptr), 0);
             t->view->driver = nullptr;
             (void)viewDestroy(t->view);
             t->view = other;
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Undoes the previous case: it restores the driver, its width and the flags, and points
        // ctx at the current view.
        setSize(32, 8);
        ASSERT_EQ(viewOutBegin(desc()), 0);
        ASSERT_EQ(viewOutRow(desc(), 1, 8), 0);
        c.spoil(this);
        EXPECT_EQ(viewOutRow(desc(), 2, 8), -1);
        EXPECT_EQ(ctx.result, errCancelled);
        EXPECT_EQ(drv.rowsPut, 1);
        (void)viewOutEnd(desc());
    }
}

TEST_F(ViewOut, PictureRowsAreCentredInATallerViewAndDecimatedInAShorterOne) {
    setSize(8, 4, 8, 10);
    drv.px.assign(drv.px.size(), 99);
    outViewRowsBegin(&ctx, 4);
    EXPECT_EQ(drv.at(0, 0)[0], kClear) << "a centred picture clears the view first";
    // (10 - 4) / 2 = 3 rows stay free above, so the picture takes view rows 3 to 6.
    for (int32_t r = 0; r < 4; ++r) EXPECT_EQ(outViewRowNext(&ctx, 4), 3 + r);

    setSize(8, 10, 8, 5);
    outViewRowsBegin(&ctx, 10);
    int32_t shown = 0, last = -1;
    for (int32_t r = 0; r < 10; ++r) {
        const int32_t v = outViewRowNext(&ctx, 10);
        if (v < 0) continue;
        // The rows shown follow one another without a gap or a repeat, 0 to 4.
        EXPECT_EQ(v, last + 1);
        last = v;
        ++shown;
    }
    EXPECT_EQ(shown, 5);
}

}  // namespace
