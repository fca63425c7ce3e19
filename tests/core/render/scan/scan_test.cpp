#include <cmath>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/render/geom/shading_context.h"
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

// Polygons not known to be inside the view: those within the screen (up to
// its very edges) and those the screen edges cut give the same pixels.
TEST(Scan, PolygonsInsideAndAcrossTheScreenEdges) {
    struct Case {
        float x0, y0, x1, y1;
        const char* pic;
    };
    const Case cases[] = {
        {0, 0, 16, 8,
         "################\n################\n################\n################\n"
         "################\n################\n################\n################\n"},
        {-3, 2, 5, 4,
         "................\n................\n#####...........\n#####...........\n"
         "................\n................\n................\n................\n"},
        {12, -2, 20, 3,
         "............####\n............####\n............####\n................\n"
         "................\n................\n................\n................\n"},
        {6, 5, 9, 11,
         "................\n................\n................\n................\n"
         "................\n......###.......\n......###.......\n......###.......\n"},
        {2, 1, 5, 3,
         "................\n..###...........\n..###...........\n................\n"
         "................\n................\n................\n................\n"},
    };
    for (const Case& c : cases) {
        test::ScanScene s(16, 8, 1);
        s.surfaces({"flat color=0,1,0,1"});
        ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, c.x0, c.y0, c.x1, c.y1), nullptr), 0u);
        ASSERT_EQ(s.run(), 0u);
        EXPECT_EQ(pictureOf(s.image), c.pic) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    }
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
    const struct {
        int16_t filter;
        int32_t rows;
    } kCases[] = {{1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 3}, {8, 5}};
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
    const struct {
        uint16_t flags;
        std::vector<int32_t> rows;
        const char* pic;
    } kCases[] = {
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
    EXPECT_EQ(
        pictureOf(s.image),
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
    const struct {
        double x0, x1;
        int whole, count;
        double left, sample, right;
    } kCases[] = {
        {2.0, 5.0, 1, 3, 1.0, 2.5, 4.5},      {2.25, 2.75, -1, 1, 0.5, 2.5, 0},
        {2.25, 2.4, -1, 1, 0.15, 2.4, 0},     {2.6, 2.9, -1, 1, 0.3, 2.6, 0},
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

namespace vlr {
namespace {

TEST(ScanFilters, HorizontalEdgeCoverage) {
    // A rectangle from x 2.25 to 5.5 over the whole height.
    for (int16_t type = 1; type <= 5; ++type) {
        SCOPED_TRACE(type);
        test::ScanScene s(8, 4, type);
        s.surfaces({"flat color=0,1,0,1"});
        ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 2.25f, 0, 5.5f, 4), nullptr), 0u);
        ASSERT_EQ(s.run(), 0u);
        // Type 1 gives pixel i the run that holds x = i + 1 (the run counts
        // the pixel boundaries it crosses), so 2.25-5.5 writes pixels 2-4.
        const std::vector<int> want = type == 1 ? std::vector<int>{0, 0, 255, 255, 255, 0, 0, 0}
                                                : std::vector<int>{0, 0, 191, 255, 255, 127, 0, 0};
        for (int y = 0; y < 4; ++y) {
            std::vector<int> got;
            for (int x = 0; x < 8; ++x) got.push_back(s.image.at(x, y)[1]);
            EXPECT_EQ(got, want) << "row " << y;
            EXPECT_EQ(s.image.at(2, y)[3], type == 1 ? 255 : 191);  // premultiplied coverage
        }
    }
}

// The grid rows and weights that make image row j (from the top).
std::vector<std::pair<int32_t, float>> rowsOfImageRow(int type, int32_t H, int32_t j) {
    switch (type) {
        case 3:
            return {{2 * H - 2 * j, 1}, {2 * H - 2 * j - 1, 2}, {2 * H - 2 * j - 2, 1}};
        case 4: {
            const int32_t t = 3 * H - 3 * j;
            return {{t, 1}, {t - 1, 3}, {t - 2, 3}, {t - 3, 1}};
        }
        case 5: {
            const int32_t t = 4 * H + 2 - 4 * j;
            return {{t, 1}, {t - 1, 2}, {t - 2, 3}, {t - 3, 4}, {t - 4, 3}, {t - 5, 2}, {t - 6, 1}};
        }
        default:
            return {{H - 1 - j, 1}};
    }
}

TEST(ScanFilters, VerticalEdgeCoverage) {
    const int32_t H = 8;
    for (int16_t type = 1; type <= 5; ++type) {
        SCOPED_TRACE(type);
        test::ScanScene s(4, H, type);
        s.surfaces({"flat color=0,1,0,1"});
        const float top = 1.3f, bottom = 4.6f;  // image rows from the top
        ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 0, top, 4, bottom), nullptr), 0u);
        const Viewport* vp = s.r->view.viewport;
        // Grid y of the rectangle's edges; a grid row k is covered when
        // bottom <= k < top.
        const double gt = (H / 2.0 - top) * vp->scaleY + vp->offsetY;
        const double gb = (H / 2.0 - bottom) * vp->scaleY + vp->offsetY;
        ASSERT_EQ(s.run(), 0u);
        for (int32_t j = 0; j < H; ++j) {
            float cov = 0, sum = 0;
            for (auto [k, w] : rowsOfImageRow(type, H, j)) {
                sum += w;
                if (gb <= k && k < gt) cov += w;
            }
            const int want = static_cast<int>(cov / sum * 255.0f);
            EXPECT_NEAR(s.image.at(1, j)[1], want, 1) << "row " << j;
        }
    }
}

TEST(ScanFilters, AdaptiveSamplingShowsSampleCounts) {
    const float kPalette[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                                  {1, 1, 0}, {0, 1, 1}, {1, 1, 1}};
    for (int16_t type = 6; type <= 8; ++type) {
        SCOPED_TRACE(type);
        test::ScanScene s(16, 8, type, "flags=256");
        ASSERT_EQ(s.created, 0u);
        s.surfaces({"flat color=0.5,0.5,0.5,1"});
        ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 3.3f, 2.2f, 12.6f, 6.7f), nullptr), 0u);
        ASSERT_EQ(s.run(), 0u);
        // Fully covered pixels show the colour of their sample count; the
        // flat inside reuses its samples (one or two shaded per pixel).
        auto full = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < 16 && y < 8 && s.image.at(x, y)[3] == 255;
        };
        int borderMax = -1, innerMax = -1, fullCount = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                if (!full(x, y)) continue;
                ++fullCount;
                const uint8_t* p = s.image.at(x, y);
                int index = -1;
                for (int i = 0; i < 7; ++i)
                    if (p[0] == kPalette[i][0] * 255 && p[1] == kPalette[i][1] * 255 &&
                        p[2] == kPalette[i][2] * 255)
                        index = i;
                ASSERT_GE(index, 0) << "pixel " << x << "," << y << " is not a sample-count colour";
                bool inner = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) inner = inner && full(x + dx, y + dy);
                (inner ? innerMax : borderMax) = std::max(inner ? innerMax : borderMax, index);
            }
        EXPECT_GT(fullCount, 20);
        EXPECT_GE(innerMax, 1);
        EXPECT_LE(innerMax, 2);
        EXPECT_GE(borderMax, innerMax);
    }
}

TEST(ScanFilters, AdaptiveSamplingCoversEdges) {
    for (int16_t type = 6; type <= 8; ++type) {
        SCOPED_TRACE(type);
        test::ScanScene s(8, 4, type);
        s.surfaces({"flat color=0,1,0,1"});
        ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 2.5f, 0, 5.5f, 4), nullptr), 0u);
        ASSERT_EQ(s.run(), 0u);
        const uint8_t* inside = s.image.at(4, 2);
        EXPECT_EQ(inside[1], 255);
        EXPECT_EQ(inside[3], 255);
        const uint8_t* half = s.image.at(2, 2);
        EXPECT_GT(half[3], 60);
        EXPECT_LT(half[3], 200);
        EXPECT_EQ(s.image.at(0, 2)[3], 0);
    }
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

// A polygon whose vertices carry a colour as three further values.
Primitive* colouredQuad(test::ScanScene& s, const float rgb[4][3]) {
    const float cx = s.img.xRes / 2.0f, cy = s.img.yRes / 2.0f;
    const float xy[4][2] = {{-cx, -cy}, {-cx, cy}, {cx, cy}, {cx, -cy}};
    PolygonDesc desc = {4, 6};
    void* data = nullptr;
    if (primNewData(s.ctx, kPrimPolygon, &desc, &data) != 0) return nullptr;
    auto* pd = static_cast<PolygonData*>(data);
    for (int i = 0; i < 4; ++i) {
        float* v = pd->vertices + 6 * i;
        v[0] = xy[i][0];
        v[1] = xy[i][1];
        v[2] = 1000;
        for (int k = 0; k < 3; ++k) v[3 + k] = rgb[i][k];
    }
    Primitive* p = nullptr;
    if (primCreate(s.ctx, &p, pd, kPrimPolygon) != 0) return nullptr;
    p->flags |= kPrimMadeByLibrary;
    return p;
}

TEST(ScanShaders, TrueGouraudInterpolatesVertexColours) {
    test::ScanScene s(16, 4, 1);
    s.surfaces({"trueGouraudR"});
    // Red on the left edge, blue on the right.
    const float rgb[4][3] = {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, 1}};
    ASSERT_EQ(rendererAddPrimitive(s.r, colouredQuad(s, rgb), nullptr), 0u);
    ASSERT_EQ(s.run(), 0u);
    for (int x = 0; x < 16; ++x) {
        const uint8_t* p = s.image.at(x, 2);
        const double t = (x + 0.5) / 16.0;  // pixels are sampled at their centres
        EXPECT_NEAR(p[0], 255 * (1 - t), 2) << x;
        EXPECT_NEAR(p[2], 255 * t, 2) << x;
        EXPECT_EQ(p[3], 255);
    }
}

TEST(ScanShaders, TrueFlatTakesTheFirstSample) {
    test::ScanScene s(16, 4, 1);
    s.surfaces({"trueFlat"});
    const float rgb[4][3] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    ASSERT_EQ(rendererAddPrimitive(s.r, colouredQuad(s, rgb), nullptr), 0u);
    ASSERT_EQ(s.run(), 0u);
    // Fewer than four values: the opacity reads 0 and words 0-6 are copied.
    EXPECT_EQ(s.image.at(5, 1)[1], 255);
}

TEST(ScanShaders, MissingExtrasFallToTheErrorPath) {
    test::ScanScene s(8, 4, 1);
    s.surfaces({"trueGouraudRT"});
    ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 0, 0, 8, 4), nullptr), 0u);
    EXPECT_EQ(statusCode(s.run()), rsInsufficientExtras);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

// An edge node of three variables made from two (x, y, z) ends in pixels.
struct EdgeCase {
    const char* what;
    double x0, y0, x1, y1;
    bool finished, endpoints;
    int32_t firstRow;
};

TEST(ScanEdges, MakePEN) {
    test::ScanScene s(16, 16, 1);
    Skeleton* sk = s.skeleton();
    const EdgeCase kCases[] = {
        {"within one row band", 3, 10.0, 3, 9.75, true, true, 9},
        {"less than a quarter row across a row", 3, 10.1, 3, 9.9, false, true, 10},
        {"several rows", 2, 12.0, 6, 4.0, false, false, 11},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        alignas(PEN) uint8_t block[sizeof(PEN) + 8 * sizeof(int32_t)] = {};
        PEN* e = reinterpret_cast<PEN*>(block);
        e->count = 3;
        const int32_t a[3] = {static_cast<int32_t>(c.x0 * 65536),
                              static_cast<int32_t>(c.y0 * 65536), 100 << 16};
        const int32_t b[3] = {static_cast<int32_t>(c.x1 * 65536),
                              static_cast<int32_t>(c.y1 * 65536), 100 << 16};
        makePEN(sk, e, a, b);
        EXPECT_EQ((e->flags & kPenFinished) != 0, c.finished);
        EXPECT_EQ((e->flags & kPenEndpoints) != 0, c.endpoints);
        EXPECT_EQ((e->topY - 1) >> 16, c.firstRow);
        if (!c.endpoints) {
            // x steps +0.5 pixel per row down; the first row lies one row below the top.
            EXPECT_EQ(e->inc()[0], 32768);
            EXPECT_EQ(e->cur()[1], 11 << 16);
            EXPECT_NEAR(e->cur()[0] / 65536.0, 2.5, 1e-4);
        }
    }
}

// A derivative span whose edge stores endpoints takes its next-row blocks
// from the plane through the endpoints: on a planar polygon the next-row
// texture coordinates and depth at a sample are the plane's values one row up.
TEST(ScanEdges, EndpointEdgesGiveNextRowBlocksFromThePlane) {
    test::ScanScene s(16, 16, 1);
    Skeleton* sk = s.skeleton();
    struct Plane {
        double u(double x, double y) const { return 0.1 * x + 0.05 * y + 0.2; }
        double v(double x, double y) const { return -0.02 * x + 0.03 * y; }
        double z(double x, double y) const { return 100 + 2 * x - 3 * y; }
    } pl;
    // x, y, z in 16.16; u and v scaled up by 256 as the screen mapping leaves them.
    auto vertex = [&](double x, double y, int32_t* out) {
        out[0] = static_cast<int32_t>(x * 65536);
        out[1] = static_cast<int32_t>(y * 65536);
        out[2] = static_cast<int32_t>(pl.z(x, y) * 65536);
        out[3] = static_cast<int32_t>(pl.u(x, y) * 256 * 65536);
        out[4] = static_cast<int32_t>(pl.v(x, y) * 256 * 65536);
    };
    struct Case {
        const char* what;
        bool rightEndpoints;
    };
    const Case kCases[] = {{"left edge with endpoints, right edge stepping", false},
                           {"both edges with endpoints", true}};
    alignas(Primitive) uint8_t primBlock[sizeof(Primitive)] = {};
    Primitive* prim = reinterpret_cast<Primitive*>(primBlock);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        alignas(PEN) uint8_t lb[sizeof(PEN) + 8 * sizeof(int32_t)] = {},
                                                  rb[sizeof(PEN) + 8 * sizeof(int32_t)] = {};
        PEN* pens[2] = {reinterpret_cast<PEN*>(lb), reinterpret_cast<PEN*>(rb)};
        for (PEN* e : pens) {
            e->count = 5;
            e->varMask = kVarPosition | kVarUV | kVarFilter;
            e->prim = prim;
        }
        int32_t a[5], b[5];
        vertex(2.0, 10.1, a);
        vertex(2.5, 9.9, b);
        makePEN(sk, pens[0], a, b);
        ASSERT_TRUE(pens[0]->flags & kPenEndpoints);
        if (c.rightEndpoints) {
            vertex(8.0, 10.05, a);
            vertex(8.6, 9.92, b);
            makePEN(sk, pens[1], a, b);
            ASSERT_TRUE(pens[1]->flags & kPenEndpoints);
        } else {
            vertex(8.4, 10.0, pens[1]->cur());  // a stepping edge's values on row 10
            pens[1]->inc()[0] = 7 << 16;        // increments the plane must not use
            pens[1]->inc()[3] = 1 << 24;
        }
        sk->currentY = 10 << 16;
        sk->currentRow = 10;
        Span span{};
        ASSERT_EQ(spanPEN(sk, nullptr, &span, pens[0], pens[1]), 1);
        EXPECT_EQ(span.rowLeftX, 0);
        EXPECT_EQ(span.rowRightX, 0);
        for (const double x : {3.5, 5.25, 7.5}) {
            SCOPED_TRACE(x);
            interpolateAt(&span, static_cast<int32_t>(x * 65536));
            EXPECT_NEAR(span.current[3], pl.u(x, 10), 1e-3);
            EXPECT_NEAR(span.nextRowSample[2], pl.u(x, 11), 1e-3);
            EXPECT_NEAR(span.nextRowSample[3], pl.v(x, 11), 1e-3);
            EXPECT_NEAR(span.nextRowSample[4], pl.z(x, 11), 2e-2);
        }
        EXPECT_NEAR(span.nextRowStart[2], 0.1, 1e-4);  // per-pixel steps after normalising
        EXPECT_NEAR(span.nextRowStart[3], -0.02, 1e-4);
    }
}

// Whole pixels: the per-mask fast paths give the general path's values on
// the groups they write and leave every other array as it was; other masks
// and ray-trace filtering take the general path.
TEST(ScanSamples, WholePixelFastPathsMatchTheGeneralPath) {
    constexpr uint32_t C = 16;
    struct Arr {
        const char* name;
        float* ShadingContext::*member;
        int32_t per;
        uint32_t group;  // mask bit whose group the array belongs to
    };
    const Arr kArrays[] = {
        {"position", &ShadingContext::position, 3, kVarPosition},
        {"normal", &ShadingContext::normal, 3, kVarNormal},
        {"reflection", &ShadingContext::reflection, 3, kVarReflect},
        {"facing", &ShadingContext::facing, 1, kVarFacing},
        {"uv", &ShadingContext::uv, 2, kVarUV},
        {"solid", &ShadingContext::solidCoord, 3, kVarSolid},
        {"bumpU", &ShadingContext::bumpU, 3, kVarBump},
        {"bumpV", &ShadingContext::bumpV, 3, kVarBump},
        {"colour", &ShadingContext::vertexColor, 4, kVarColor},
    };
    constexpr int32_t kDerivPer[5] = {2, 1, 2, 1, 2};
    const struct {
        uint32_t mask;
        int32_t rt;
        bool fast;
    } kCases[] = {
        {0x2000, 1, true},   {0x6000, 1, true},   {0x12000, 1, true},    {0x212000, 1, true},
        {0x16000, 1, true},  {0x216000, 1, true}, {0x9e000, 1, true},    {0x29e000, 1, true},
        {0x32000, 1, false}, {0x9e000, 2, false}, {0x8012000, 1, false},
    };
    constexpr float kSentinel = -7777.0f;
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " rt " << c.rt);
        Span span{};
        span.varMask = kVarPosition | c.mask;
        const int32_t valueCount = 32 - extraVarCount(span.varMask, 32) + 2;  // two further values
        span.varCount = static_cast<int16_t>(valueCount);
        span.uvVar = static_cast<int16_t>(vertexVarOffset(span.varMask, kVarUV));
        for (int32_t k = 0; k < valueCount; ++k) {
            span.current[k] = 0.5f + 0.37f * static_cast<float>(k);
            span.delta[k] = 0.013f * static_cast<float>(k + 1) - 0.05f;
        }
        span.nextRowSample[2] = 0.25f;
        span.nextRowSample[3] = 0.75f;
        span.nextRowSample[4] = 40.0f;
        span.nextRowSample[6] = -0.125f;
        span.nextRowStart[2] = 0.0625f;
        span.nextRowStart[3] = -0.03f;
        const uint32_t all = span.varMask | kVarSolid | kVarColor | kVarFlags;
        ShadingContext* sc[2] = {newShadingContext(C), newShadingContext(C)};
        for (ShadingContext* x : sc) {
            ASSERT_NE(x, nullptr);
            ASSERT_EQ(shadingContextSetMask(x, all, valueCount + 3 * !(c.mask & kVarSolid) + 4), 0);
            ASSERT_GE(x->extraCount, 2);
            for (const Arr& a : kArrays)
                if (x->*a.member) std::fill_n(x->*a.member, a.per * C, kSentinel);
            for (int d = 0; d < 5; ++d)
                if (x->uvDerivatives[d])
                    std::fill_n(x->uvDerivatives[d], kDerivPer[d] * C, kSentinel);
            std::fill_n(x->extra, kExtraStride * x->extraCount, kSentinel);
            std::memset(x->flags, 0xAB, C);
        }
        interpRun(&span, sc[0], 2, 5, c.rt);
        interpRunGeneral(&span, sc[1], 2, 5);
        EXPECT_EQ(sc[0]->sampleCount, 7);
        EXPECT_EQ(sc[1]->sampleCount, 7);
        const uint32_t written = c.fast ? (span.varMask & ~kVarFilter) : all;
        for (const Arr& a : kArrays) {
            SCOPED_TRACE(a.name);
            const float* f = sc[0]->*a.member;
            const float* g = sc[1]->*a.member;
            if (f == nullptr) continue;  // a group outside the mask has no array
            for (uint32_t q = 0; q < a.per * C; ++q) {
                if (written & a.group) {
                    ASSERT_EQ(f[q], g[q]) << q;
                } else {
                    ASSERT_EQ(f[q], kSentinel) << q;
                }
            }
        }
        const bool deriv = (span.varMask & kVarFilter) && (span.varMask & kVarUV);
        for (int d = 0; d < 5 && sc[0]->uvDerivatives[0]; ++d) {
            SCOPED_TRACE(d);
            for (int32_t q = 0; q < kDerivPer[d] * static_cast<int32_t>(C); ++q) {
                if (deriv) {
                    ASSERT_EQ(sc[0]->uvDerivatives[d][q], sc[1]->uvDerivatives[d][q]) << q;
                } else {
                    ASSERT_EQ(sc[0]->uvDerivatives[d][q], kSentinel) << q;
                }
            }
        }
        if (deriv) {
            // The next-row values step along the run from the sample's block.
            for (int32_t q = 0; q < 5; ++q) {
                EXPECT_NEAR(sc[1]->uvDerivatives[2][2 * (2 + q)],
                            0.25f + 0.0625f * static_cast<float>(q), 1e-5);
                EXPECT_NEAR(sc[1]->uvDerivatives[3][2 + q], 40.0f - 0.125f * static_cast<float>(q),
                            1e-4);
            }
        }
        // Further values: written by the general path, left alone by a fast one.
        const int32_t first = valueCount - 2;
        EXPECT_EQ(sc[1]->extra[2], span.current[first]);
        EXPECT_EQ(sc[1]->extra[kExtraStride + 2], span.current[first + 1]);
        EXPECT_EQ(sc[0]->extra[2], c.fast ? kSentinel : span.current[first]);
        if (c.fast) {
            EXPECT_EQ(sc[0]->flags[2], 0xAB);
        }
        for (ShadingContext* x : sc) (void)freeShadingContext(x);
    }
}

TEST(ScanEdges, YSortBuckets) {
    test::ScanScene s(16, 16, 1);
    Skeleton* sk = s.skeleton();
    const struct {
        double y;
        RenderStatus rc;
        int32_t bucket;
    } kCases[] = {
        {10.0, 0, 9}, {10.5, 0, 10}, {0.0, 0, 0}, {16.0, 0, 15}, {16.5, rsBadBucket, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.y);
        ScanMarker* m = takeMarker(sk);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(ysortListAdd(&sk->ysort, &m->m, static_cast<int32_t>(c.y * 65536)), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(ysortBucketPop(&sk->ysort.buckets[c.bucket]), &m->m);
        }
        blockPoolFree(sk->markerPool, m);
    }
}

// The walk of a row takes its markers newest first, also those that
// activations push onto the same bucket meanwhile (the bucket's array grows
// under the walk), and passes over a marker taken out before its turn.
namespace bucketwalk {
Skeleton* gSkeleton = nullptr;
Primitive gPayloads[40];
std::vector<int> gOrder;
ScanMarker* gEarly = nullptr;

RenderStatus record(Renderer*, Primitive* payload);

void add(int i, int32_t y) {
    ScanMarker* m = takeMarker(gSkeleton);
    ASSERT_NE(m, nullptr);
    m->m.activate = record;
    m->m.payload = &gPayloads[i];
    ASSERT_EQ(ysortListAdd(&gSkeleton->ysort, &m->m, y), 0u);
    if (i == 0) gEarly = m;
}

RenderStatus record(Renderer*, Primitive* payload) {
    const int i = static_cast<int>(payload - gPayloads);
    gOrder.push_back(i);
    if (i == 2) {
        for (int k = 10; k < 30; ++k) add(k, 6 << 16);
        EXPECT_EQ(ylistRemove(&gSkeleton->ysort, &gEarly->m, 6 << 16), 0u);
        blockPoolFree(gSkeleton->markerPool, gEarly);
    }
    return 0;
}
}  // namespace bucketwalk

TEST(ScanEdges, BucketWalkTakesMarkersPushedDuringIt) {
    using namespace bucketwalk;
    test::ScanScene s(16, 16, 1);
    gSkeleton = s.skeleton();
    gOrder.clear();
    for (int i = 0; i < 3; ++i) add(i, 6 << 16);  // bucket 5
    YBucket* b = &gSkeleton->ysort.buckets[5];
    EXPECT_EQ(b->count, 3);
    ASSERT_EQ(processYSortBucket(s.r, b, gSkeleton), 0u);
    std::vector<int> want = {2};
    for (int k = 29; k >= 10; --k) want.push_back(k);
    want.push_back(1);
    EXPECT_EQ(gOrder, want);
    EXPECT_EQ(b->count, 0);
    EXPECT_EQ(b->used, 0);
}

// Edges that an activation hangs on the row being walked enter that row as
// if taken from its bucket: after the activation, the last hung first,
// also when the activation hangs something else on the row between them
// (that goes first, then the edges hung before it). The second edge lies
// inside the row: it enters as a one-row edge, without an element, and
// stays out of the band.
namespace directwalk {
Skeleton* gSkeleton = nullptr;
Primitive* gPrim = nullptr;
PEN* gEdges[3];
Primitive gPayloads[2];
int gScript = 0;
std::vector<int> gFreshAtMarker;

RenderStatus atMarker(Renderer*, Primitive*);

// Every edge at x 3 from row 5 on: equal keys keep their entry order.
void hang(Renderer* r, int i) {
    Skeleton* sk = gSkeleton;
    const int32_t top[3] = {3 << 16, 6 << 16, 100 << 16};
    if (i == 1) {
        EXPECT_EQ(hangOneRow(r, sk, top[0], gPrim->id, false, ysortRowOf(top[1]), directRowOf(sk)),
                  0u);
        return;
    }
    PEN* e = static_cast<PEN*>(blockPoolAlloc(sk->selectedPenPool));
    std::memset(e, 0, sizeof(PEN));
    e->prim = gPrim;
    e->count = 3;
    e->flags = kPenPolygon;
    libHold(&gPrim->obj);
    ++gPrim->edgeCount;
    const int32_t bottom[3] = {3 << 16, 2 << 16, 0};
    makePEN(sk, e, top, bottom);
    gEdges[i] = e;
    EXPECT_EQ(hangPEN(r, sk, e, directRowOf(sk)), 0u);
}

int which(const Tracker& t) {
    if (oneRowTracker(gSkeleton, t)) return t.key == 3 << 16 && t.primId == gPrim->id ? 1 : -1;
    for (int k : {0, 2})
        if (t.owner() == gEdges[k]) return k;
    return -1;
}

RenderStatus activation(Renderer* r, Primitive*) {
    hang(r, 0);
    hang(r, 1);
    if (gScript == 1) {
        ScanMarker* m = takeMarker(gSkeleton);
        m->m.activate = atMarker;
        m->m.payload = &gPayloads[1];
        EXPECT_EQ(ysortListAdd(&gSkeleton->ysort, &m->m, 6 << 16), 0u);
    }
    hang(r, 2);
    return 0;
}

RenderStatus atMarker(Renderer*, Primitive*) {
    for (int32_t i = 0; i < gSkeleton->fresh.count; ++i)
        gFreshAtMarker.push_back(which(gSkeleton->fresh.items[i]));
    return 0;
}
}  // namespace directwalk

TEST(ScanEdges, EdgesHungOnTheWalkedRowEnterInTheBucketsOrder) {
    using namespace directwalk;
    const struct {
        int script;
        std::vector<int> atMarker;
    } kCases[] = {
        {0, {}},
        {1, {2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.script);
        test::ScanScene s(16, 16, 1);
        s.surfaces({"flat"});
        gSkeleton = s.skeleton();
        gPrim = test::rect(s, 2, 2, 10, 6);
        gScript = c.script;
        gFreshAtMarker.clear();
        ASSERT_EQ(selectPENPool(gSkeleton, 3), 0u);
        ScanMarker* m = takeMarker(gSkeleton);
        m->m.activate = activation;
        m->m.payload = &gPayloads[0];
        ASSERT_EQ(ysortListAdd(&gSkeleton->ysort, &m->m, 6 << 16), 0u);
        gSkeleton->currentRow = 5;
        YBucket* b = &gSkeleton->ysort.buckets[5];
        ASSERT_EQ(processYSortBucket(s.r, b, gSkeleton), 0u);
        EXPECT_EQ(b->used, 0);
        EXPECT_EQ(gFreshAtMarker, c.atMarker);
        // The row's sorted entries; the one-row edge stays out of the band.
        std::vector<int> order, band;
        for (int32_t i = 0; i < gSkeleton->rowFreshCount; ++i)
            order.push_back(which(gSkeleton->rowFresh[i]));
        for (int32_t i = 0; i < gSkeleton->active.count; ++i)
            band.push_back(which(gSkeleton->active.items[i]));
        EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
        EXPECT_EQ(band, (std::vector<int>{2, 0}));
        // The two band edges hold the polygon; it goes with the last of
        // them when the scene is taken down.
        EXPECT_EQ(gPrim->edgeCount, 2);
    }
}

// A span narrower than 1/256 of a column hands its left end to the first
// edge after its partner at its right end. A one-row edge of the row (out
// of the band) takes it, to no effect, where the row's merge would have put
// it before that edge: after a partner entered on the row before it, among
// equal keys; never after a partner stepped on from the row before, nor
// when it is of the other kind (untyped).
TEST(ScanEdges, ASliversLeftEndMeetsOneRowEdgesInTheirBandPlaces) {
    test::ScanScene s(16, 16, 1);
    s.surfaces({"flat"});
    Skeleton* sk = s.skeleton();
    ASSERT_EQ(selectPENPool(sk, 3), 0u);
    const int32_t x0 = 3 << 16, x1 = x0 + 100;
    auto edge = [&](int32_t x, bool upward) {
        PEN* e = static_cast<PEN*>(blockPoolAlloc(sk->selectedPenPool));
        std::memset(e, 0, sizeof(PEN));
        e->count = 3;
        e->flags = kPenPolygon;
        const int32_t top[3] = {x, 10 << 16, 100 << 16}, bottom[3] = {x, 2 << 16, 100 << 16};
        if (upward)
            makePEN(sk, e, bottom, top);
        else
            makePEN(sk, e, top, bottom);
        return e;
    };
    PEN* left = edge(x0, false);
    PEN* partner = edge(x1, true);
    PEN* next = edge(x1, false);
    const Tracker tl = makeTracker(left, 0, x0, 7), tp = makeTracker(partner, 0, x1, 7),
                  tn = makeTracker(next, 0, x1, 8);
    const Tracker one = makeTracker(&sk->oneRowPens[0], kTrackerFinished, x1, 9);
    const Tracker oneUntyped = makeTracker(&sk->oneRowPens[1], kTrackerFinished, x1, 9);
    const struct {
        const char* what;
        std::vector<Tracker> rowFresh;
        bool handed;
    } kCases[] = {
        {"no one-row edge", {}, true},
        {"partner entered before it", {tp, one}, false},
        {"partner entered after it", {one, tp}, true},
        {"partner stepped on", {one}, true},
        {"the next edge entered before it", {tp, tn, one}, true},
        {"of the other kind", {tp, oneUntyped}, true},
    };
    ASSERT_TRUE(bandRoom(&sk->active, 4));
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        sk->active.items[0] = tl;
        sk->active.items[1] = tp;
        sk->active.items[2] = tn;
        sk->active.count = 3;
        sk->rowFresh = c.rowFresh.data();
        sk->rowFreshCount = static_cast<int32_t>(c.rowFresh.size());
        next->sliverFlag = 0;
        int32_t rightAt = 0;
        ASSERT_EQ(spanFromLeft(s.r, sk->od, sk, 0, left, &rightAt), 0u);
        EXPECT_EQ(rightAt, 1);
        EXPECT_EQ(next->sliverFlag != 0, c.handed);
        if (c.handed) {
            EXPECT_EQ(next->sliverX, x0);
        }
    }
    sk->active.count = 0;
    sk->rowFresh = nullptr;
    sk->rowFreshCount = 0;
    for (PEN* e : {left, partner, next}) blockPoolFree(sk->selectedPenPool, e);
}

// A row's new edges in key order, equal keys in their order of entry, for
// every way the sort can go: short and middling rows; the bucket pass alone
// and with its insertion pass; the radix sort over one, two or three
// passes (negative keys too, and a pass whose digit every entry shares);
// keys crowded into a few buckets beside a few far ones (every 64th entry),
// where the insertion pass hands over to the radix sort; the largest key
// on the last entry alone, past the steps of four keys; and keys that only
// order by their wrapped difference (either side of the largest int). The
// cases run one after the other, so a sort that left its count tables
// dirty spoils the next.
TEST(ScanEdges, NewEdgesSortStablyByKey) {
    const struct {
        const char* what;
        int32_t n;
        int64_t lo;
        int64_t step;
        int32_t distinct;
        int64_t far = 0;
        bool farLast = false;  // the far key on the last entry alone
    } kCases[] = {
        {"short row", 30, 0, 65536, 7},
        {"merge sort", 100, -3000, 7, 20},
        {"bucket pass alone", 300, 7000, 1, 200},
        {"bucket and insertion passes", 500, -3000, 7, 100},
        {"bucket pass, wide spread", 1000, 1 << 20, 65536, 300},
        {"bucket pass, longest row", 2047, -(1 << 29), (1 << 20) + 3, 1000},
        {"radix, one pass", 2500, 100, 1, 1000},
        {"radix, two passes", 3000, -5000000, 613, 1200},
        {"radix, three passes", 3000, 1 << 20, 250000, 4000},
        {"radix, wide digits", 9000, -(1 << 25), 65537, 1000},
        {"radix, widest spread", 2500, -(int64_t{1} << 30), (int64_t{1} << 31) / 64 - 1, 64},
        {"radix, a digit every entry shares", 3000, 5, 1 << 13, 3000},
        {"wrapped", 2500, 0x7FFFF000, 97, 300},
        {"radix, crowded keys", 3000, -70000, 1, 3000, int64_t{1} << 26},
        {"crowded middling row", 1500, -70000, 1, 1500, int64_t{1} << 26},
        {"crowded short row", 200, 5, 3, 150, int64_t{1} << 24},
        {"bucket pass, the largest key last", 1003, 11, 3, 500, int64_t{1} << 24, true},
        {"radix, the largest key last", 2051, -400, 5, 1000, int64_t{1} << 27, true},
    };
    std::mt19937 rng(7);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<Tracker> a(c.n), tmp(c.n);
        for (int32_t i = 0; i < c.n; ++i) {
            const int64_t k = c.far != 0 && (c.farLast ? i == c.n - 1 : i % 64 == 0)
                                  ? c.lo + c.far
                                  : c.lo + static_cast<int64_t>(rng() % c.distinct) * c.step;
            a[i] = makeTracker(nullptr, 0, static_cast<int32_t>(static_cast<uint32_t>(k)), i);
        }
        // The wrapped order by hand: distances from the first key of the case.
        std::vector<Tracker> want = a;
        const uint32_t base = static_cast<uint32_t>(c.lo);
        std::stable_sort(want.begin(), want.end(), [&](const Tracker& x, const Tracker& y) {
            return static_cast<uint32_t>(x.key) - base < static_cast<uint32_t>(y.key) - base;
        });
        const Tracker* got = sortByKey(a.data(), tmp.data(), c.n);
        ASSERT_TRUE(got == a.data() || got == tmp.data());
        for (int32_t i = 0; i < c.n; ++i) {
            ASSERT_EQ(got[i].key, want[i].key) << i;
            ASSERT_EQ(got[i].primId, want[i].primId) << i;
        }
    }
}

// Edges a polygon hangs into the buckets when it is scan-converted.
int32_t edgesOf(test::ScanScene& s, Primitive* p) {
    EXPECT_EQ(rendererAddPrimitive(s.r, p, nullptr), 0u);
    PrimTransform t;
    primStateTransform(p, &t);
    EXPECT_EQ(primActivate(s.r, p, &t), 0u);
    p->flags |= kPrimInside;
    Skeleton* sk = s.skeleton();
    const int32_t rows = sk->grid.height >> 16;
    auto count = [&] {
        int32_t n = 0;
        for (int32_t i = 0; i < rows; ++i) n += sk->ysort.buckets[i].count;
        return n;
    };
    const int32_t before = count();
    EXPECT_EQ(polySLRender(s.r, p), 0u);
    return count() - before;
}

// Edges still waiting in their buckets when the render's scan data goes
// let go of their primitive, as entered ones do.
TEST(ScanEdges, EdgesLeftInTheirBucketsLetGoOfTheirPrimitive) {
    test::ScanScene s(16, 16, 1);
    s.surfaces({"flat"});
    // A tall edge, one a fifth of a row high, and one across many rows.
    Primitive* p = test::polygon(s.ctx, {-4, -4, 1000, 0, 4.1f, 1000, 4, 3.9f, 1000});
    libHold(&p->obj);
    ASSERT_EQ(edgesOf(s, p), 3);
    EXPECT_EQ(p->edgeCount, 3);
    const int32_t held = p->obj.refCount;
    // The output ends first, as when the renderer goes.
    Skeleton* sk = s.skeleton();
    if (sk->od && sk->od->outputEnd) {
        EXPECT_EQ(sk->od->outputEnd(sk), 0u);
    }
    cleanSkeleton(sk);
    EXPECT_EQ(p->edgeCount, 0);
    EXPECT_EQ(p->obj.refCount, held - 3);
    libRelease(&p->obj);
}

// Parts found outside the view when they are scheduled get no marker and
// go at once: a sphere's polygons to the right of the view and a polygon
// wholly beside it, whose state's class lets it through to its own test.
// Whatever was kept for them is given back when the scene is gone.
TEST(ScanActivation, PartsOutsideTheViewAreLetGo) {
    const int64_t base = getBytesCurrent();
    {
        test::ScanScene s(16, 16, 1);
        s.surfaces({"flat"});
        void* data = nullptr;
        ASSERT_EQ(primNewData(s.ctx, kPrimSphere, nullptr, &data), 0u);
        auto* d = static_cast<SphereData*>(data);
        *d = SphereData{{7, 0, 1000}, 5, {0, 1, 0}, {1, 0, 0}, 0, 0, 12};
        Primitive* sphere = nullptr;
        ASSERT_EQ(primCreate(s.ctx, &sphere, d, kPrimSphere), 0u);
        sphere->flags |= kPrimMadeByLibrary;
        ASSERT_EQ(rendererAddPrimitive(s.r, sphere, nullptr), 0u);
        ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 2, 2, 6, 6), nullptr), 0u);
        ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 30, 2, 40, 6), nullptr), 0u);
        ASSERT_EQ(s.run(), 0u);
        // The sphere's left part and the rectangle in view were drawn.
        EXPECT_NE(s.image.px[4 * (8 * 16 + 1)], s.image.px[4 * (8 * 16 + 12)]);
    }
    EXPECT_EQ(getBytesCurrent(), base);
}

TEST(ScanEdges, PolygonSetUpSkipsEdgesOnARow) {
    test::ScanScene s(16, 16, 1);
    s.surfaces({"flat"});
    // Screen y = world y + 8: a bottom edge exactly on row 4, then a quarter above.
    EXPECT_EQ(edgesOf(s, test::polygon(s.ctx, {-4, -4, 1000, 0, 4, 1000, 4, -4, 1000})), 2);
    EXPECT_EQ(edgesOf(s, test::polygon(s.ctx, {-4, -3.75f, 1000, 0, 4, 1000, 4, -3.75f, 1000})), 3);
}

// One edge of a polygon alone, at x 3 from y 6 down to y 2, hung into the
// y-sort as the polygon set-up hangs an edge. The polygon comes back held
// once for the caller to let go of.
Primitive* hangLoneEdge(test::ScanScene& s) {
    Skeleton* sk = s.skeleton();
    Primitive* p = test::rect(s, 2, 2, 10, 6);
    libHold(&p->obj);
    EXPECT_EQ(selectPENPool(sk, 3), 0u);
    PEN* e = static_cast<PEN*>(blockPoolAlloc(sk->selectedPenPool));
    std::memset(e, 0, sizeof(PEN));
    e->prim = p;
    e->count = 3;
    e->flags = kPenPolygon;
    libHold(&p->obj);
    ++p->edgeCount;
    const int32_t top[3] = {3 << 16, 6 << 16, 100 << 16}, bottom[3] = {3 << 16, 2 << 16, 100 << 16};
    makePEN(sk, e, top, bottom);
    ScanMarker* m = takeMarker(sk);
    m->m.activate = enterPEN;
    m->release = freePEN;
    m->m.payload = reinterpret_cast<Primitive*>(e);
    EXPECT_EQ(ysortListAdd(&sk->ysort, &m->m, e->topY), 0u);
    return p;
}

TEST(ScanEdges, AnUnpairedEdgeIsReportedOnEachRow) {
    test::ScanScene s(16, 8, 1);
    s.surfaces({"flat"});
    static int calls;
    calls = 0;
    contextSetErrorCallback(s.ctx, [](RenderStatus st, uint32_t) {
        if (st == (rsRenderError | rsEdgeMismatch)) ++calls;
        return 0;
    });
    Primitive* p = hangLoneEdge(s);
    ASSERT_EQ(s.run(), 0u);
    EXPECT_EQ(calls, 4);  // rows 5, 4, 3 and 2
    libRelease(&p->obj);
}

// The walk that finds the unpaired edge stops the render there, after it
// has let go of two finished edges before it and with a polygon's edges
// after it not yet stepped: the band keeps each edge still held once, for
// the clean-up to let go of.
TEST(ScanEdges, AStopInTheRowWalkLeavesEachHeldEdgeOnceInTheBand) {
    test::ScanScene s(16, 8, 1);
    s.surfaces({"flat"});
    contextSetErrorCallback(s.ctx, [](RenderStatus st, uint32_t) {
        return st == (rsRenderError | rsEdgeMismatch) ? 1 : 0;
    });
    // Screen rows: a ends inside row 5, left of the lone edge at x 3; b
    // lies to its right, rows 6 to 2.
    Primitive* a = test::rect(s, 0.5f, 0.25f, 2, 2.5f);
    Primitive* b = test::rect(s, 8, 1, 14, 6);
    libHold(&a->obj);  // its last edge going would take it down mid-test
    ASSERT_EQ(rendererAddPrimitive(s.r, a, nullptr), 0u);
    ASSERT_EQ(rendererAddPrimitive(s.r, b, nullptr), 0u);
    Skeleton* sk = s.skeleton();
    Primitive* p = hangLoneEdge(s);
    EXPECT_NE(s.run() & rsTerminate, 0u);
    EXPECT_EQ(sk->currentRow, 5);
    EXPECT_EQ(a->edgeCount, 0);
    ASSERT_EQ(b->edgeCount, 2);
    ASSERT_EQ(p->edgeCount, 1);
    ASSERT_EQ(sk->active.count, 3);
    std::vector<void*> owners;
    for (int32_t i = 0; i < sk->active.count; ++i) {
        const auto* q = static_cast<const PEN*>(sk->active.items[i].owner());
        EXPECT_TRUE(q->prim == b || q->prim == p);
        owners.push_back(sk->active.items[i].owner());
    }
    std::sort(owners.begin(), owners.end());
    EXPECT_EQ(std::adjacent_find(owners.begin(), owners.end()), owners.end());
    libRelease(&p->obj);
    libRelease(&a->obj);
}

TEST(ScanLoop, AbortEndsWithTerminateAfterTheEndCallback) {
    test::ScanScene s(8, 4, 1);
    s.surfaces({"flat"});
    static std::vector<std::string> log;
    log.clear();
    rendererSetOutputCallbacks(
        s.r,
        [](ImageDesc*) {
            log.push_back("begin");
            return 0;
        },
        [](ImageDesc*, int32_t n, int32_t) {
            log.push_back("row " + std::to_string(n));
            return 0;
        },
        [](ImageDesc*) {
            log.push_back("end");
            return 0;
        });
    rendererSetAbortCallback(s.r, [] { return log.size() >= 3 ? 5 : 0; });
    EXPECT_EQ(s.run(), 5u | rsTerminate);
    EXPECT_EQ(log, (std::vector<std::string>{"begin", "row 1", "row 2", "end"}));
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(ScanEdges, OutlinesDrawLineEdges) {
    test::ScanScene s(16, 8, 1);
    s.surfaces({"flat color=0,1,0,1"});
    s.r->currentState->needs |= 0x10;  // the surface asks for outlines
    // Only its edges hold the rectangle: it goes with the last of them,
    // which must wait until the spans naming it are drawn.
    static Skeleton* sk;
    static DestroyFn destroy;
    static int goneWithSpans, gone;
    sk = s.skeleton();
    gone = goneWithSpans = 0;
    Primitive* p = test::rect(s, 2.5f, 1.5f, 12.5f, 6.5f);
    destroy = p->obj.destroy;
    p->obj.destroy = [](LibObject* o) {
        ++gone;
        for (const Span* sp = sk->visList; sp != nullptr; sp = sp->next)
            if (sp->instance == reinterpret_cast<Primitive*>(o)) ++goneWithSpans;
        // Its own destroy function back first: the release tells by it that
        // the primitive lives in its data's block.
        o->destroy = destroy;
        return destroy(o);
    };
    ASSERT_EQ(rendererAddPrimitive(s.r, p, nullptr), 0u);
    ASSERT_EQ(s.run(), 0u);
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(goneWithSpans, 0);
    // Line edges are at least a pixel wide; the inside stays empty.
    EXPECT_EQ(pictureOf(s.image),
              "................\n"
              "..###########...\n"
              "..#.........#...\n"
              "..#.........#...\n"
              "..#.........#...\n"
              "..#.........#...\n"
              "..###########...\n"
              "................\n");
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(ScanVisibility, BoundedStatesEnterAtTheirRowAndLeaveTheTree) {
    test::ScanScene s(16, 16, 1);
    s.surfaces({"flat color=0,1,0,1", "flat color=0,0,1,1"});
    // Two pushed states, each with one bounded rectangle; the second
    // lies wholly outside the view.
    ASSERT_EQ(rendererPush(s.r), 0u);
    const float box[6] = {-4, 2, 999, 4, 6, 1001};  // rows 10-14
    ASSERT_EQ(
        rendererAddPrimitive(
            s.r, test::polygon(s.ctx, {-4, 2, 1000, -4, 6, 1000, 4, 6, 1000, 4, 2, 1000}), box),
        0u);
    rendererPop(s.r);
    ASSERT_EQ(rendererPush(s.r), 0u);
    const float away[6] = {100, 100, 999, 104, 104, 1001};
    ASSERT_EQ(rendererAddPrimitive(
                  s.r,
                  test::polygon(
                      s.ctx, {100, 100, 1000, 100, 104, 1000, 104, 104, 1000, 104, 100, 1000}, 1),
                  away),
              0u);
    rendererPop(s.r);
    StateNode* root = s.r->stateRoot;
    ASSERT_NE(root, nullptr);
    libHold(&root->obj);
    ASSERT_EQ(s.run(), 0u);
    int green = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) green += s.image.at(x, y)[1] == 255;
    EXPECT_EQ(green, 8 * 4);
    // The visible state left the tree when the scan passed below its bound.
    int children = 0;
    for (StateNode* c = root->firstChild; c; c = c->nextSibling) ++children;
    EXPECT_EQ(children, 1);
    libRelease(&root->obj);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(ScanShading, TheAtmosphereRunsAfterTheSurface) {
    test::ScanScene s(8, 4, 1);
    s.surfaces({"flat color=0,1,0,1"});
    // A procedure standing in for an atmosphere: it overwrites the colour.
    char* atmosphere[] = {const_cast<char*>("flat color=0,0,1,1")};
    ASSERT_EQ(rendererAtmosphereProcs(s.r, atmosphere, 1), 0u);
    ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 0, 0, 8, 4), nullptr), 0u);
    ASSERT_EQ(s.run(), 0u);
    EXPECT_EQ(s.image.at(3, 1)[1], 0);
    EXPECT_EQ(s.image.at(3, 1)[2], 255);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(ScanShading, StackedPiecesOfOneSurfaceShareACoplanarKey) {
    for (int16_t type : {1, 6}) {
        SCOPED_TRACE(type);
        test::ScanScene s(16, 8, type);
        s.surfaces({"flat color=0,1,0,1"});
        Primitive* top = test::rect(s, 2, 1, 12, 4);
        Primitive* bottom = test::rect(s, 2, 4, 12, 7);
        Primitive* apart =
            test::polygon(s.ctx, {-8, -4, 3000, -8, 4, 1000, -7, 4, 1000, -7, -4, 3000});
        for (Primitive* p : {top, bottom, apart}) {
            libHold(&p->obj);
            ASSERT_EQ(rendererAddPrimitive(s.r, p, nullptr), 0u);
        }
        ASSERT_EQ(s.run(), 0u);
        auto key = [](Primitive* p) {
            return static_cast<PolygonRenderData*>(p->renderData)->coplanarKey;
        };
        if (type == 1) {
            EXPECT_EQ(key(top), 0);  // keys only serve the adaptive anti-aliasing
            EXPECT_EQ(key(bottom), 0);
        } else {
            EXPECT_NE(key(top), 0);
            EXPECT_EQ(key(bottom), key(top));
            EXPECT_NE(key(apart), key(top));
        }
        for (Primitive* p : {top, bottom, apart}) libRelease(&p->obj);
    }
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(ScanOutput, GridByFilterType) {
    const struct {
        int16_t type;
        int cols, rows;
    } kCases[] = {
        {1, 640, 480},  {2, 640, 480},  {3, 640, 961},   {4, 640, 1441},
        {5, 640, 1923}, {6, 1281, 961}, {7, 1921, 1441}, {8, 2561, 1921},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        test::ScanScene s(640, 480, c.type);
        ASSERT_EQ(s.created, 0u);
        EXPECT_EQ(s.skeleton()->od->gridColumns, c.cols);
        EXPECT_EQ(s.skeleton()->od->gridRows, c.rows);
    }
    for (int16_t bad : {0, 9}) {
        test::ScanScene s(16, 8, bad);
        EXPECT_EQ(s.created, rsRenderError | rsInvalidFilterType);
    }
    const int16_t crop[4] = {0, 10, 16, 20};
    test::ScanScene s(64, 48, 8, nullptr, false, kImageCrop, crop);
    ASSERT_EQ(s.created, 0u);
    EXPECT_EQ(scanOf(s.r)->cropFirstRow, 40);
    EXPECT_EQ(scanOf(s.r)->cropHeight, 81);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

// Under the type-1 filter a pixel takes the colour of the piece at its
// right edge: slivers inside a pixel column leave every pixel as it was
// (their stretches are not shaded), one that reaches the edge colours the
// pixel. Forty slivers a row fill more than one batch.
TEST(ScanOutput, SliversInsideAPixelColumnLeaveTheImage) {
    auto render = [](const float* sliver) {
        test::ScanScene s(48, 8, 1);
        s.surfaces({"flat color=0,0,1,1", "flat color=1,0,0,1"});
        EXPECT_EQ(rendererAddPrimitive(s.r, test::rect(s, 0, 1, 48, 7, 2000, 0), nullptr), 0u);
        for (int c = 0; sliver && c < 40; ++c)
            EXPECT_EQ(rendererAddPrimitive(
                          s.r, test::rect(s, c + sliver[0], 1, c + sliver[1], 7, 1000, 1), nullptr),
                      0u);
        EXPECT_EQ(s.run(), 0u);
        return s.image;
    };
    const test::Image plain = render(nullptr);
    const struct {
        float from, to;
        bool shows;
    } kCases[] = {{0.2f, 0.5f, false}, {0.6f, 0.9f, false}, {0.8f, 1.2f, true}, {0.1f, 1.3f, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.from);
        const float sliver[2] = {c.from, c.to};
        const test::Image im = render(sliver);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 48; ++x) {
                const bool red = c.shows && x < 40 && y >= 1 && y <= 6;
                const uint8_t* want = plain.at(x, y);
                const uint8_t* got = im.at(x, y);
                if (red) {
                    EXPECT_EQ(got[0], 255) << x << "," << y;
                    EXPECT_EQ(got[2], 0) << x << "," << y;
                } else {
                    EXPECT_TRUE(std::equal(got, got + 4, want)) << x << "," << y;
                }
            }
    }
}

TEST(ScanOutput, CropWindowWithVerticalFilters) {
    for (int16_t type : {3, 6}) {
        SCOPED_TRACE(type);
        const int16_t crop[4] = {2, 1, 4, 2};
        test::ScanScene s(8, 4, type, nullptr, false, kImageCrop, crop);
        ASSERT_EQ(s.created, 0u);
        s.surfaces({"flat color=0,1,0,1"});
        ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 0, 0, 8, 4), nullptr), 0u);
        ASSERT_EQ(s.run(), 0u);
        std::vector<int32_t> rows;
        for (auto& r : s.image.reports) rows.push_back(r.first);
        EXPECT_EQ(rows, (std::vector<int32_t>{2, 3}));
        EXPECT_EQ(pictureOf(s.image), "........\n..####..\n..####..\n........\n");
    }
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

// The sample count of each pixel of a flat surface over the whole image.
std::vector<int> sampleCounts(int16_t type, int16_t w, int16_t h) {
    const float kPalette[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                                  {1, 1, 0}, {0, 1, 1}, {1, 1, 1}};
    test::ScanScene s(w, h, type, "flags=256");
    s.surfaces({"flat color=0.5,0.5,0.5,1"});
    EXPECT_EQ(rendererAddPrimitive(s.r, test::rect(s, -1, -1, w + 1.0f, h + 1.0f), nullptr), 0u);
    EXPECT_EQ(s.run(), 0u);
    std::vector<int> n;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = s.image.at(x, y);
            int index = -1;
            for (int i = 0; i < 7; ++i)
                if (p[0] == kPalette[i][0] * 255 && p[1] == kPalette[i][1] * 255 &&
                    p[2] == kPalette[i][2] * 255)
                    index = i;
            n.push_back(index);
        }
    return n;
}

TEST(ScanFilters, AdaptiveSamplingCarriesTheSharedRowToTheNextPixelRow) {
    // A grid row shared by two pixel rows is shaded once; the samples shaded
    // in it count for both rows and serve the next row's reuse. On a flat
    // surface the first and last grid columns are shaded in every grid row
    // (they have no neighbours for the contrast test), so the corner pixels
    // of every pixel row below the first shade 3 samples: two in their own
    // rows, one in the shared row above.
    const std::vector<int> n = sampleCounts(6, 4, 3);
    for (int y = 1; y < 3; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(n[y * 4 + 0], 3);
        EXPECT_EQ(n[y * 4 + 3], 3);
    }
}

TEST(ScanFilters, AdaptiveSamplingLeavesCropEdgesWhole) {
    // The crop window's first grid column is sampled as a whole column, so a
    // surface across the crop edge fills its first pixel like the others.
    for (int16_t type = 6; type <= 8; ++type) {
        SCOPED_TRACE(type);
        const int16_t crop[4] = {3, 0, 3, 2};
        test::ScanScene s(8, 2, type, nullptr, false, kImageCrop, crop);
        s.surfaces({"flat color=0,1,0,1"});
        ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 0.5f, -1, 7.5f, 3), nullptr), 0u);
        ASSERT_EQ(s.run(), 0u);
        for (int x = 3; x < 6; ++x) {
            EXPECT_EQ(s.image.at(x, 1)[1], 255) << x;
            EXPECT_EQ(s.image.at(x, 1)[3], 255) << x;
        }
        EXPECT_EQ(s.image.at(2, 1)[3], 0);
    }
}

TEST(ScanFilters, AdaptiveSamplingLeavesEmptySamplesOutOfTheCoverage) {
    // A clear surface (all-zero samples) beside an opaque one changes
    // nothing: the pixel on their edge is covered by the opaque part only.
    // The edges lie on grid column boundaries, so no grid column holds two
    // surfaces; a green piece at the right keeps the rows' filtered range the
    // same.
    for (int16_t type = 6; type <= 8; ++type) {
        SCOPED_TRACE(type);
        const int W = 8, cols = W * (type - 4) + 1;
        auto onGrid = [&](float x) {
            return static_cast<float>(W) * std::round(x * cols / W) / cols;
        };
        const float edge = onGrid(3.3f), green = onGrid(6.0f);
        std::vector<uint8_t> alone, beside;
        for (bool clear : {false, true}) {
            test::ScanScene s(W, 2, type);
            s.surfaces({"flat color=1,0,0,1", "flat color=0,1,0,1", "flat color=0,0,0,0"});
            ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, 0, -1, edge, 3), nullptr), 0u);
            ASSERT_EQ(rendererAddPrimitive(s.r, test::rect(s, green, -1, 9, 3, 1000, 1), nullptr),
                      0u);
            if (clear) {
                ASSERT_EQ(
                    rendererAddPrimitive(s.r, test::rect(s, edge, -1, green, 3, 1000, 2), nullptr),
                    0u);
            }
            ASSERT_EQ(s.run(), 0u);
            (clear ? beside : alone) = s.image.px;
        }
        EXPECT_LT(alone[(W + 3) * 4 + 3], 200) << "the edge pixel is partly covered";
        for (size_t i = 0; i < alone.size(); ++i) EXPECT_NEAR(beside[i], alone[i], 2) << i;
    }
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

// A traced span (x and depth varying linearly) over a piece with a partial
// left pixel, whole pixels and a partial right pixel.
struct TracedPiece {
    Span span{};
    ShadingContext* sc = newShadingContext(32);
    TracedPiece() {
        span.varMask = kVarPosition | kVarLightData | 0x200;
        span.varCount = 3;
        span.x0 = 0;
        span.x1 = 20 * kFix;
        span.start[0] = 0, span.start[2] = 100;
        span.delta[0] = 1, span.delta[2] = 2;  // per pixel
        (void)shadingContextSetMask(sc, span.varMask | kVarResult, 3);
    }
    ~TracedPiece() { freeShadingContext(sc); }
};

TEST(ScanSamples, TracedRunsTakeSubSamplesAndFilterThemBack) {
    const struct {
        int32_t rt;
        float x0, x1;
        int32_t samples;
        std::vector<int32_t> codes;
        std::vector<float> firstXs;  // the left pixel's sub-sample positions
    } kCases[] = {
        // Left pixel covered 0.7 (centre and right edge), 3 whole, right 0.3
        // (its left edge twice): 2 + 1 + 6 + 2.
        {2, 2.3f, 6.3f, 11, {1, 3, 3, 3, 2}, {2.5f, 3.0f}},
        {3, 2.3f, 6.3f, 3 + 1 + 12 + 3, {1, 3, 3, 3, 2}, {2.5f, 2.75f, 3.0f}},
        // Left pixel covered 0.2 (its right edge twice); the pixel ending on
        // x 4 is the right pixel, whole (its left edge and centre).
        {2, 2.8f, 4.0f, 2 + 2, {1, 2}, {3.0f, 3.0f, 3.0f, 3.5f}},
        {1, 2.3f, 6.3f, 5, {}, {2.5f}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.rt);
        SCOPED_TRACE(c.x0);
        TracedPiece t;
        PixelRun p;
        makePixelRun(static_cast<int32_t>(c.x0 * kFix), static_cast<int32_t>(c.x1 * kFix), &p);
        RunSegment g[32];
        int16_t made = 0;
        t.sc->sampleCount = 0;
        t.sc->sampleInfoCount = 0;
        makeRunSamples(t.sc, &t.span, &p, g, &made, 0, c.rt);
        EXPECT_EQ(t.sc->sampleCount, c.samples);
        EXPECT_EQ(made, p.pixelCount);
        ASSERT_EQ(t.sc->sampleInfoCount, static_cast<int32_t>(c.codes.size()));
        for (size_t j = 0; j < c.codes.size(); ++j) EXPECT_EQ(t.sc->sampleInfo[j].code, c.codes[j]);
        for (size_t q = 0; q < c.firstXs.size(); ++q)
            EXPECT_NEAR(t.sc->position[3 * q], c.firstXs[q], 1e-4) << q;
        if (c.rt == 1) continue;
        // Filtering a linear ramp of results gives each pixel its ramp value
        // at the filter's centre of weight.
        for (int32_t i = 0; i < t.sc->sampleCount; ++i)
            for (int k = 0; k < 8; ++k) t.sc->result[8 * i + k] = t.sc->position[3 * i];
        filterSubSamples(g, t.sc, c.rt);
        if (c.codes[1] == 3) {
            const int32_t centre = t.sc->sampleInfo[1].first;
            EXPECT_NEAR(g[1].colour[0], t.sc->position[3 * centre], 1e-4);
            EXPECT_NEAR(g[1].second[3], t.sc->position[3 * centre], 1e-4);
        }
        const int32_t left = t.sc->sampleInfo[0].first;
        const float w0 = c.rt == 2 ? 0.66666f : 0.57142857f;
        EXPECT_NEAR(g[0].colour[0] / t.sc->position[3 * left], w0 + (1 - w0) * 1.1f, 0.2f);
    }
}

// Untraced runs of the common masks come out as the general path makes
// them: place by place interpolated and copied, whole pixels stepped. The
// arrays past the run keep their values and the span ends at its last place.
TEST(ScanSamples, UntracedRunsMatchThePlaceByPlaceSamples) {
    constexpr uint32_t C = 32;
    constexpr float kSentinel = -7777.0f;
    const uint32_t kMasks[] = {0x2000, 0x6000, 0x12000, 0x16000, 0x16000 | kVarColor};
    const struct {
        float x0, x1;
    } kRuns[] = {{1.3f, 7.6f}, {2.2f, 2.9f}, {4.0f, 9.0f}, {0.6f, 3.0f}, {5.5f, 6.5f}};
    for (uint32_t m : kMasks) {
        for (bool further : {false, true}) {
            for (const auto& r : kRuns) {
                SCOPED_TRACE(testing::Message() << std::hex << m << std::dec << " further "
                                                << further << " run " << r.x0 << ".." << r.x1);
                Span span{};
                span.varMask = kVarPosition | m | 0x200;
                span.varCount =
                    static_cast<int16_t>(3 + 3 * !!(m & kVarNormal) + 3 * !!(m & kVarReflect) +
                                         2 * !!(m & kVarUV) + 4 * !!(m & kVarColor) + further);
                span.flags = kSpanNeedDeltas;
                span.x0 = static_cast<int32_t>(0.4f * kFix);
                span.x1 = static_cast<int32_t>(11.7f * kFix);
                for (int32_t k = 0; k < span.varCount; ++k) {
                    span.start[k] = 0.3f + 0.71f * static_cast<float>(k);
                    span.delta[k] = 1.9f - 0.37f * static_cast<float>(k);
                }
                PixelRun p;
                makePixelRun(static_cast<int32_t>(r.x0 * kFix), static_cast<int32_t>(r.x1 * kFix),
                             &p);
                ShadingContext* sc[2] = {newShadingContext(C), newShadingContext(C)};
                float* arrays[2][5];
                for (int j = 0; j < 2; ++j) {
                    ASSERT_NE(sc[j], nullptr);
                    ASSERT_EQ(shadingContextSetMask(sc[j], span.varMask, span.varCount), 0);
                    ShadingContext* x = sc[j];
                    float* a[5] = {x->position, x->normal, x->reflection, x->uv, x->vertexColor};
                    const uint32_t per[5] = {3, 3, 3, 2, 4};
                    for (int q = 0; q < 5; ++q) {
                        arrays[j][q] = a[q];
                        if (a[q]) std::fill_n(a[q], per[q] * C, kSentinel);
                    }
                    x->sampleCount = 3;
                }
                // The place-by-place samples into sc[1].
                Span ref = span;
                RunSegment want[32];
                int32_t n = 3, w = 0;
                if (p.hasLeft) {
                    interpolateAt(&ref, p.leftSampleX);
                    copySample(&ref, sc[1], n++);
                    want[w++].segWidth = p.leftCover;
                }
                if (p.wholeCount > 0) {
                    interpolateAt(&ref, p.wholeSampleX);
                    interpRunGeneral(&ref, sc[1], n, p.wholeCount);
                    n += p.wholeCount;
                    for (int32_t k = 0; k < p.wholeCount; ++k) want[w++].segWidth = kFix;
                }
                if (p.hasRight) {
                    interpolateAt(&ref, p.rightSampleX);
                    copySample(&ref, sc[1], n++);
                    want[w++].segWidth = p.rightCover;
                }
                RunSegment g[32];
                int16_t made = 0;
                makeRunSamples(sc[0], &span, &p, g, &made, 3, 1);
                EXPECT_EQ(made, w);
                EXPECT_EQ(sc[0]->sampleCount, n);
                for (int32_t k = 0; k < w && k < made; ++k)
                    EXPECT_EQ(g[k].segWidth, want[k].segWidth) << k;
                for (int32_t k = 0; k < span.varCount; ++k)
                    EXPECT_EQ(span.current[k], ref.current[k]) << "current " << k;
                const uint32_t per[5] = {3, 3, 3, 2, 4};
                for (int q = 0; q < 5; ++q) {
                    if (arrays[0][q] == nullptr) continue;
                    for (uint32_t e = 0; e < per[q] * C; ++e)
                        ASSERT_EQ(arrays[0][q][e], arrays[1][q][e]) << "array " << q << " at " << e;
                }
                for (ShadingContext* x : sc) freeShadingContext(x);
            }
        }
    }
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

// The walk that steps the band on as it goes makes the spans of a walk
// alone, in their order, and leaves the band that walk and a step after it
// leave: over words of a band with and without line edges, partners in a
// tracker's own word and in later ones, finished edges among them (some of
// the partners' ids), slivers, and edges that end inside the next row.
TEST(ScanEdges, TheWalkThatStepsTheBandOnMatchesAWalkAndAStepAfter) {
    test::ScanScene s(256, 16, 1);
    s.surfaces({"flat"});
    static int errors;
    errors = 0;
    contextSetErrorCallback(s.ctx, [](RenderStatus, uint32_t) {
        ++errors;
        return 0;
    });
    Skeleton* sk = s.skeleton();
    OutputDesc* od = sk->od;
    ASSERT_EQ(selectPENPool(sk, 3), 0u);
    Primitive* prim = test::rect(s, 1, 1, 2, 2);
    libHold(&prim->obj);  // the first band's clean-up would take it down
    struct Planned {
        int32_t key, id;
        bool line, finished, upward;
        int32_t dx, bottomY;
    };
    const int32_t y = 10 << 16, step = sk->grid.rowStep;
    std::mt19937 rng(35);
    auto pick = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    auto bottom = [&] { return pick(0, 3) == 0 ? y - step + pick(1, step - 1) : y - 4 * step; };
    std::vector<Planned> planned;
    for (int32_t id = 1; id <= 200; ++id) {
        const int32_t x = pick(1 << 16, 240 << 16);
        const int32_t w = pick(0, 5) == 0 ? pick(1, 255) : pick(256, 12 << 16);
        const bool up = pick(0, 1) != 0;
        planned.push_back({x, id, false, false, up, pick(-40000, 40000), bottom()});
        planned.push_back({x + w, id, false, false, !up, pick(-40000, 40000), bottom()});
    }
    for (int32_t k = 0; k < 150; ++k)
        planned.push_back({pick(1 << 16, 250 << 16), pick(1, 260), false, true, false, 0, y});
    // Line edges in a few places only: most words have none.
    for (int32_t k = 0; k < 6; ++k)
        planned.push_back({pick(100 << 16, 104 << 16), 0, true, k % 2 != 0, false, 3000, y});
    std::stable_sort(planned.begin(), planned.end(),
                     [](const Planned& a, const Planned& b) { return a.key < b.key; });
    const auto n = static_cast<int32_t>(planned.size());

    struct Made {
        int32_t x0, x1, z1;
        bool operator==(const Made&) const = default;
    };
    static std::vector<Made> made;
    const OutputOps ops = od->ops;
    od->ops.addSpan = [](Renderer* r, OutputDesc*, Span* sp, void*) -> RenderStatus {
        made.push_back({sp->x0, sp->x1, sp->z1});
        blockPoolFree(scanOf(r)->skeleton->spanPool, sp);
        return 0;
    };
    od->ops.endRow = [](Renderer*, OutputDesc*) -> RenderStatus { return 0; };
    // The band as planned, its edges new; owners[i] is edge i's.
    auto enter = [&](std::vector<void*>* owners) {
        ASSERT_TRUE(bandRoom(&sk->active, n + 1));
        owners->clear();
        for (int32_t i = 0; i < n; ++i) {
            const Planned& c = planned[static_cast<size_t>(i)];
            libHold(&prim->obj);
            ++prim->edgeCount;
            void* o = nullptr;
            if (c.line) {
                auto* e = static_cast<LEN*>(blockPoolAlloc(sk->lenPool));
                *e = LEN{};
                e->topY = y + step;
                e->bottomY = c.finished ? y : y - 3 * step;
                e->prim = prim;
                e->px = e->x = c.key;
                e->py = e->y = y;
                e->dx = c.dx;
                e->flags = c.finished ? kPenFinished : 0;
                o = e;
            } else {
                auto* e = static_cast<PEN*>(blockPoolAlloc(sk->selectedPenPool));
                std::memset(e, 0, sizeof(PEN));
                e->count = 3;
                e->prim = prim;
                e->topY = y + step;
                e->bottomY = c.bottomY;
                e->flags =
                    kPenPolygon | (c.upward ? kPenUpward : 0) | (c.finished ? kPenFinished : 0);
                const int32_t v[6] = {c.key, y, 100 << 16, c.dx, -step, 7};
                std::memcpy(e->cur(), v, sizeof v);
                o = e;
            }
            owners->push_back(o);
            sk->active.items[i] = makeTracker(
                o, (c.line ? kTrackerLine : 0) | (c.finished ? kTrackerFinished : 0), c.key, c.id);
        }
        sk->active.count = n;
    };
    // The band as the plan places it: keys, flags and values.
    auto bandNow = [&](const std::vector<void*>& owners) {
        std::vector<std::vector<int64_t>> v;
        for (int32_t i = 0; i < sk->active.count; ++i) {
            const Tracker& t = sk->active.items[i];
            const auto at = std::find(owners.begin(), owners.end(), t.owner()) - owners.begin();
            std::vector<int64_t> row{at, t.key, static_cast<int64_t>(t.edge & kTrackerFlagBits)};
            if (t.line()) {
                const auto* e = static_cast<const LEN*>(t.owner());
                row.insert(row.end(), {e->x, e->y, e->z, e->flags});
            } else {
                const auto* e = static_cast<const PEN*>(t.owner());
                const int32_t* c = e->cur();
                row.insert(row.end(), {c[0], c[1], c[2], e->flags});
            }
            v.push_back(row);
        }
        return v;
    };
    std::vector<void*> owners;
    sk->rowFresh = nullptr;
    sk->rowFreshCount = 0;
    sk->currentY = y;
    enter(&owners);
    int32_t held = prim->edgeCount;
    made.clear();
    sk->stepInWalk = true;
    ASSERT_EQ(scanRow(s.r, od), 0u);
    const std::vector<Made> stepping = made;
    const auto stepped = bandNow(owners);
    const int32_t released = held - prim->edgeCount;  // by the finished edges
    bandClear(sk, &sk->active);

    enter(&owners);
    held = prim->edgeCount;
    made.clear();
    sk->stepInWalk = false;
    ASSERT_EQ(scanRow(s.r, od), 0u);
    sk->currentY = y - step;
    bandBump(&sk->active, sk);
    EXPECT_EQ(errors, 0);  // every left edge found its partner
    EXPECT_GT(stepping.size(), 150u);
    EXPECT_EQ(stepping, made);
    EXPECT_EQ(stepped, bandNow(owners));
    EXPECT_EQ(released, held - prim->edgeCount);
    bandClear(sk, &sk->active);
    sk->bandAhead = false;
    od->ops = ops;
    libRelease(&prim->obj);
}

}  // namespace
}  // namespace vlr
