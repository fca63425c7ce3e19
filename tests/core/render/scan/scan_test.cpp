#include <gtest/gtest.h>

#include "scan_fixture.h"

namespace vlr {
namespace {

using test::ScanScene;

TEST(Scan, FirstImageOfASquare) {
    ScanScene s(16, 8, 1);
    ASSERT_EQ(s.created, 0u);
    s.surfaces({"flat color=0,1,0,1"});
    ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 4, 2, 10, 6), nullptr), 0u);
    ASSERT_EQ(s.run(), 0u);
    std::string pic;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) pic += s.image.at(x, y)[1] == 255 ? '#' : '.';
        pic += '\n';
    }
    EXPECT_EQ(pic,
              "................\n"
              "................\n"
              "....######......\n"
              "....######......\n"
              "....######......\n"
              "....######......\n"
              "................\n"
              "................\n");
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

// The draw operation replaced by a recorder: each stretch of one row, with
// the depth order of its stack by primitive.
struct Stretch {
    int32_t x0, x1;
    std::vector<Primitive*> stack;
};

struct Sink {
    static int32_t& row() {
        static int32_t r = 0;
        return r;
    }
    static std::vector<Stretch>& seen() {
        static std::vector<Stretch> v;
        return v;
    }
    static RenderStatus draw(Renderer* r, OutputDesc*, Span* front, int32_t x0, int32_t x1) {
        if (scanOf(r)->skeleton->currentRow != row()) return 0;
        Stretch s{x0, x1, {}};
        for (Span* sp = front; sp; sp = sp->next) s.stack.push_back(sp->instance);
        seen().push_back(s);
        return 0;
    }
};

std::string pictureOf(const test::Image& im, int channel = 1) {
    std::string pic;
    for (int y = 0; y < im.h; ++y) {
        for (int x = 0; x < im.w; ++x) pic += im.at(x, y)[channel] ? '#' : '.';
        pic += '\n';
    }
    return pic;
}

TEST(Scan, OverlappingPolygonsGiveStretchesInDepthOrder) {
    test::ScanScene s(16, 8, 1);
    s.surfaces({"flat color=1,0,0,1", "flat color=0,0,1,1"});
    // Near rectangle over columns 2-10, a farther one over 6-14.
    Primitive* nearP = test::rect(s, 2, 1, 10, 7, 1000, 0);
    Primitive* farP = test::rect(s, 6, 1, 14, 7, 2000, 1);
    ASSERT_EQ(rendererAddPrimitive(s.r, nearP, nullptr), 0u);
    ASSERT_EQ(rendererAddPrimitive(s.r, farP, nullptr), 0u);
    s.skeleton()->od->ops.draw = Sink::draw;
    Sink::row() = 4;
    Sink::seen().clear();
    ASSERT_EQ(s.run(), 0u);
    // The far span joins behind the opaque near one without a stretch being
    // drawn first: the near span covers the gap up to the far span's start.
    ASSERT_EQ(Sink::seen().size(), 2u);
    const auto& v = Sink::seen();
    EXPECT_EQ(v[0].x0, 2 * 65536);
    EXPECT_EQ(v[0].x1, 10 * 65536);
    EXPECT_EQ(v[0].stack, (std::vector<Primitive*>{nearP, farP}));
    EXPECT_EQ(v[1].x0, 10 * 65536);
    EXPECT_EQ(v[1].x1, 14 * 65536);
    EXPECT_EQ(v[1].stack, std::vector<Primitive*>{farP});
}

TEST(Scan, CrossingPolygonsSplitAfterTheCrossing) {
    test::ScanScene s(16, 8, 1);
    s.surfaces({"flat color=1,0,0,1", "flat color=0,0,1,1"});
    // A leans from near (left) to far (right) through the flat B.
    Primitive* a = test::polygon(s.ctx, {-4, -3, 1000, -4, 3, 1000, 4, 3, 3000, 4, -3, 3000}, 0);
    Primitive* b = test::polygon(s.ctx, {-4, -3, 2000, -4, 3, 2000, 4, 3, 2000, 4, -3, 2000}, 1);
    ASSERT_EQ(rendererAddPrimitive(s.r, a, nullptr), 0u);
    ASSERT_EQ(rendererAddPrimitive(s.r, b, nullptr), 0u);
    s.skeleton()->od->ops.draw = Sink::draw;
    Sink::row() = 4;
    Sink::seen().clear();
    ASSERT_EQ(s.run(), 0u);
    const auto& v = Sink::seen();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].x0, 4 * 65536);
    EXPECT_EQ(v[0].stack, (std::vector<Primitive*>{a, b}));
    EXPECT_NEAR(v[0].x1, 8 * 65536 + 128, 64);  // 128/65536 past the crossing
    EXPECT_EQ(v[1].x0, v[0].x1);
    EXPECT_EQ(v[1].x1, 12 * 65536);
    EXPECT_EQ(v[1].stack, (std::vector<Primitive*>{b, a}));
}

TEST(Scan, HiddenSpansAreDroppedBeforeShading) {
    test::ScanScene s(16, 8, 1);
    s.surfaces({"flat color=1,0,0,1", "flat color=0,0,1,1"});
    Primitive* front = test::rect(s, 2, 1, 14, 7, 1000, 0);
    Primitive* back = test::rect(s, 4, 2, 10, 6, 2000, 1);
    ASSERT_EQ(rendererAddPrimitive(s.r, front, nullptr), 0u);
    ASSERT_EQ(rendererAddPrimitive(s.r, back, nullptr), 0u);
    s.skeleton()->od->ops.draw = Sink::draw;
    Sink::row() = 4;
    Sink::seen().clear();
    ASSERT_EQ(s.run(), 0u);
    ASSERT_EQ(Sink::seen().size(), 1u);
    EXPECT_EQ(Sink::seen()[0].stack, std::vector<Primitive*>{front});
}

TEST(Scan, RowCallbacksByFilterType) {
    const struct { int16_t filter; int32_t rows; } kCases[] = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 3}, {8, 5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.filter);
        test::ScanScene s(8, static_cast<int16_t>(c.rows), c.filter);
        ASSERT_EQ(s.created, 0u);
        s.surfaces({"flat"});
        ASSERT_EQ(s.run(), 0u);
        std::vector<std::pair<int32_t, int32_t>> want;
        for (int32_t i = 1; i <= c.rows; ++i) want.emplace_back(i, c.rows);
        EXPECT_EQ(s.image.reports, want);
    }
}

TEST(Scan, FieldsShadeAndReportEveryOtherRow) {
    const struct { uint16_t flags; std::vector<int32_t> rows; const char* pic; } kCases[] = {
        {kImageEvenRows, {1, 3}, ".######.\n........\n.######.\n........\n"},
        {kImageOddRows, {2, 4}, "........\n.######.\n........\n.######.\n"},
    };
    for (const auto& c : kCases) {
        test::ScanScene s(8, 4, 1, nullptr, false, c.flags);
        s.surfaces({"flat color=0,1,0,1"});
        ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 1, 0, 7, 4), nullptr), 0u);
        ASSERT_EQ(s.run(), 0u);
        std::vector<int32_t> rows;
        for (auto& r : s.image.reports) rows.push_back(r.first);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(pictureOf(s.image), c.pic);
    }
}

TEST(Scan, CropWindowLimitsRowsAndColumns) {
    const int16_t crop[4] = {4, 2, 6, 3};
    test::ScanScene s(16, 8, 1, nullptr, false, kImageCrop, crop);
    ASSERT_EQ(s.created, 0u);
    s.surfaces({"flat color=0,1,0,1"});
    ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 0, 0, 16, 8), nullptr), 0u);
    ASSERT_EQ(s.run(), 0u);
    std::vector<int32_t> rows;
    for (auto& r : s.image.reports) rows.push_back(r.first);
    EXPECT_EQ(rows, (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(pictureOf(s.image),
              "................\n................\n....######......\n....######......\n....######......\n"
              "................\n................\n................\n");
    EXPECT_EQ(s.img.cropRowFirst, 3);
    EXPECT_EQ(s.img.cropRowEnd, 6);
    // A window beyond the image is refused.
    const int16_t bad[4] = {12, 0, 5, 2};
    test::ScanScene t(16, 8, 1, nullptr, false, kImageCrop, bad);
    EXPECT_EQ(t.created, rsRenderError | rsInvalidCropWindow);
}

TEST(Scan, OutputRunComposites) {
    uint8_t px[8] = {0, 0, 0, 0, 200, 0, 0, 255};
    const float a[4] = {1.5f, -0.2f, 0.5f, 1.0f};
    outputRun(px, a, 1);
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{255, 0, 127, 255}));
    const float b[4] = {0.25f, 0, 0, 0.5f};
    outputRun(px + 4, b, 1);
    EXPECT_EQ(px[4], 163);
    EXPECT_EQ(px[7], 255);
}

TEST(Scan, PixelRuns) {
    const struct { double x0, x1; int whole, count; double left, sample, right; } kCases[] = {
        {2.0, 5.0, 1, 3, 1.0, 2.5, 4.5},
        {2.25, 2.75, -1, 1, 0.5, 2.5, 0},
        {2.25, 2.4, -1, 1, 0.15, 2.4, 0},
        {2.6, 2.9, -1, 1, 0.3, 2.6, 0},
        {2.75, 3.25, 0, 2, 0.25, 2.75, 3.25},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.x0);
        PixelRun p;
        makePixelRun(static_cast<int32_t>(c.x0 * 65536), static_cast<int32_t>(c.x1 * 65536), &p);
        EXPECT_EQ(p.wholeCount, c.whole);
        EXPECT_EQ(p.pixelCount, c.count);
        EXPECT_NEAR(p.leftCover / 65536.0, c.left, 1e-4);
        EXPECT_NEAR(p.leftSampleX / 65536.0, c.sample, 1e-4);
        EXPECT_NEAR(p.rightSampleX / 65536.0, c.right, 1e-4);
    }
}

}  // namespace
}  // namespace vlr
