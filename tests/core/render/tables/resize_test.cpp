/*
 * Checks resizeTable against a second, plain implementation of the same filters and against
 * ImageMagick. refList turns a destination position into source indices and weights, using
 * refFilter and refSupport; refResize applies those lists along the rows and then down the
 * columns. Its results are compared to the byte, so the order of the passes, the float values
 * between them and the final cut to a byte all matter. Further tests cover exact doubling,
 * clamping, refused table types and agreement between four and three channels.
 */
#include <cmath>
#include <cstring>

#include "tests/core/render/tables/fixture.h"

namespace vlr::test {
namespace {

using Resize = TableTest;

// The filters and sample positions written out once more, plainly: a whole
// horizontal pass, then the vertical one.
double refFilter(int type, double x) {
    const double a = std::fabs(x);
    auto sinc = [](double u) {
        // Dividing 0 by 0 would give NaN, so the limit 1 is returned directly.
        return u == 0 ? 1.0 : std::sin(3.14159265358979323846 * u) / (3.14159265358979323846 * u);
    };
    // Types 0 to 5 have their own formula, and other numbers such as 6, 7 or 9 share the last one.
    // refSupport must give the matching half-width, or refList would cut off part of the filter.
    switch (type) {
        case 0:
            // The interval is open at one end, so a point halfway between two pixels takes one of
            // them, not both: at 0.5 the offsets are 0.5 and -0.5, and pixel 0 wins.
            return (x > -0.5 && x <= 0.5) ? 1 : 0;
        case 1:
            return a < 1 ? 1 - a : 0;
        case 2:
            return a < 0.5 ? 0.75 - a * a : a < 1.5 ? 0.5 * (a - 1.5) * (a - 1.5) : 0;
        case 3:
            return a < 1   ? 0.5 * a * a * a - a * a + 2.0 / 3.0
                   : a < 2 ? (2 - a) * (2 - a) * (2 - a) / 6
                           : 0;
        case 4:
            return a < 3 ? sinc(x) * sinc(x / 3) : 0;
        case 5:
            return a < 1   ? (7 * a * a * a - 12 * a * a + 16.0 / 3) / 6
                   : a < 2 ? (-7.0 / 3 * a * a * a + 12 * a * a - 20 * a + 32.0 / 3) / 6
                           : 0;
        default:
            return a < 1 ? (2 * a - 3) * a * a + 1 : 0;
    }
}
double refSupport(int type) {
    const double s[] = {0.5, 1, 1.5, 2, 3, 2, 1};
    return type >= 0 && type <= 5 ? s[type] : s[6];
}

std::vector<std::pair<int, double>> refList(int type, double scale, int i, int n) {
    std::vector<std::pair<int, double>> out;
    // Positions line up at the first pixel without a half-pixel shift: from 4 to 8 pixels,
    // destination 3 lies at source 1.5. When shrinking, the filter is stretched by 1 / scale so
    // that the source pixels between destination positions still count.
    const double c = i / scale, s = refSupport(type);
    const double width = scale < 1 ? s / scale : s;
    // Indices outside are mirrored about the edge pixel without repeating it: with n = 8, -1
    // becomes 1 and 8 becomes 6. The clamp catches what is still outside, as with n = 1, where 1
    // turns into -1 and then 0.
    auto idx = [n](long j) {
        if (j < 0) j = -j;
        if (j >= n) j = 2L * n - 2 - j;
        return static_cast<int>(std::clamp(j, 0L, static_cast<long>(n - 1)));
    };
    double sum = 0;
    for (long j = static_cast<long>(std::ceil(c - width));
         j <= static_cast<long>(std::floor(c + width)); ++j) {
        const double w = scale < 1 ? refFilter(type, (c - j) * scale) : refFilter(type, c - j);
        if (scale >= 1 && w == 0) continue;
        out.push_back({idx(j), w});
        sum += w;
    }
    // Only shrinking scales the weights to a sum of 1; enlarging uses them as they are. Reducing 8
    // pixels to 2 with type 1 gives position 1 the weights 0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25
    // and 0, which sum to 4 and are divided by it.
    if (scale < 1)
        for (auto& p : out) p.second *= sum != 0 ? 1 / sum : scale;
    return out;
}

std::vector<uint8_t> refResize(const std::vector<uint8_t>& px, int W, int H, int W2, int H2,
                               int type) {
    // The first pass is kept in float, so values below 0 or above 255 reach the second pass
    // unclamped.
    std::vector<float> h(static_cast<size_t>(H) * W2 * 4);
    for (int y = 0; y < H; ++y)
        for (int i = 0; i < W2; ++i) {
            double acc[4] = {};
            for (auto [j, w] : refList(type, static_cast<double>(W2) / W, i, W))
                for (int c = 0; c < 4; ++c)
                    acc[c] += w * px[(static_cast<size_t>(y) * W + j) * 4 + c];
            for (int c = 0; c < 4; ++c)
                h[(static_cast<size_t>(y) * W2 + i) * 4 + c] = static_cast<float>(acc[c]);
        }
    std::vector<uint8_t> out(static_cast<size_t>(W2) * H2 * 4);
    for (int r = 0; r < H2; ++r) {
        const auto list = refList(type, static_cast<double>(H2) / H, r, H);
        for (int i = 0; i < W2; ++i)
            for (int c = 0; c < 4; ++c) {
                double acc = 0;
                for (auto [j, w] : list) acc += w * h[(static_cast<size_t>(j) * W2 + i) * 4 + c];
                // The value is clamped and then cut, not rounded, so 254.9 becomes 254.
                out[(static_cast<size_t>(r) * W2 + i) * 4 + c] =
                    static_cast<uint8_t>(std::clamp(acc, 0.0, 255.0));
            }
    }
    return out;
}

Table* resized(TableTest* tt, Table* src, int w, int h, const char* options) {
    Table* d = tt->memory2D(w, h, src->dataType, {});
    EXPECT_EQ(resizeTable(src, d, options), 0u);
    return d;
}

TEST_F(Resize, MatchesTheFormulasForEveryFilter) {
    std::vector<uint8_t> px = smoothImage(23, 17, true);
    for (size_t i = 0; i < px.size(); i += 37)
        px[i] = static_cast<uint8_t>(px[i] ^ 0xA5);  // some edges
    Table* src = memory2D(23, 17, kDataRGBA8, px);
    // These are exact doubling, shrinking, an unchanged size, and one axis enlarged while the
    // other shrinks.
    const struct { int w, h; } kSizes[] = {{46, 34}, {9, 7}, {23, 17}, {50, 5}};
    for (int type = 0; type <= 7; ++type)
        for (const auto& sz : kSizes) {
            SCOPED_TRACE(testing::Message() << "type " << type << " to " << sz.w << "x" << sz.h);
            const std::string opt = "type=" + std::to_string(type);
            Table* d = resized(this, src, sz.w, sz.h, opt.c_str());
            EXPECT_EQ(pixels(d, 4), refResize(px, 23, 17, sz.w, sz.h, type));
        }
}

TEST_F(Resize, EdgeCasesOfTheFilters) {
    std::vector<uint8_t> px(4 * 4 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 5);
    Table* src = memory2D(4, 4, kDataRGBA8, px);
    const std::vector<uint8_t> box = pixels(resized(this, src, 8, 8, "type=0"), 4);
    // Odd destination positions fall halfway between two source pixels and take the left or upper
    // one, which gives plain 2 x 2 blocks.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(std::memcmp(&box[(y * 8 + x) * 4], &px[((y / 2) * 4 + x / 2) * 4], 4), 0)
                << x << "," << y;
    // At scale 1 the neighbours lie at distance 1, where type 1 has weight 0, so the image comes
    // back unchanged.
    EXPECT_EQ(pixels(resized(this, src, 4, 4, "type=1"), 4), px);
    EXPECT_EQ(pixels(resized(this, src, 6, 5, "type=9"), 4),
              pixels(resized(this, src, 6, 5, nullptr), 4));
    // Lanczos overshoot at a hard edge is clamped.
    std::vector<uint8_t> edge(8 * 1 * 4);
    for (int x = 0; x < 8; ++x) std::memset(&edge[x * 4], x < 4 ? 0 : 255, 4);
    Table* e = memory2D(8, 1, kDataRGBA8, edge);
    const std::vector<uint8_t> l = pixels(resized(this, e, 20, 1, "type=4"), 4);
    EXPECT_EQ(l, refResize(edge, 8, 1, 20, 1, 4));
    int zeros = 0, full = 0;
    for (uint8_t v : l) zeros += v == 0, full += v == 255;
    EXPECT_GT(zeros, 0) << "the undershoot before the edge is clamped to 0";
    EXPECT_GT(full, 0) << "the overshoot after it to 255";
    // Minifying a constant image keeps it constant.
    Table* flat = memory2D(8, 8, kDataRGBA8, std::vector<uint8_t>(256, 77));
    // Since results are cut, weights that summed to slightly less than 1 would give 76.
    const std::vector<uint8_t> m = pixels(resized(this, flat, 2, 2, "type=1"), 4);
    for (uint8_t v : m) EXPECT_EQ(v, 77);
    Table* bytes = object(kMemResident);
    const int32_t res[2] = {4, 4};
    ASSERT_EQ(CreateTable(bytes, kDataByte, res, kLayout2D, nullptr, 0, nullptr), 0u);
    Table* d = memory2D(2, 2, kDataRGBA8, {});
    EXPECT_EQ(resizeTable(bytes, d, nullptr), rsTableError | rsDatatypeNotSupported);
    Table* line = object(kMemResident);
    const int32_t four = 4;
    ASSERT_EQ(CreateTable(line, kDataRGBA8, &four, kLayout1D, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(resizeTable(src, line, nullptr), rsTableError | rsNumDimensionsNotSupported);
    Table* rgb = memory2D(2, 2, kDataRGB8, {});
    EXPECT_EQ(resizeTable(src, rgb, nullptr), rsTableError | rsCantConvertData);
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double se = 0;
    for (size_t i = 0; i < a.size(); ++i) se += (a[i] - b[i]) * (a[i] - b[i]);
    const double mse = se / static_cast<double>(a.size());
    // Equal images would divide by zero, so they get a fixed 99. The second image must have at
    // least as many bytes as the first.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST_F(Resize, SmoothImagesStayCloseToImageMagicksNearestFilter) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 96, h = 64;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(127 + 100 * std::sin(x * 0.05) * std::cos(y * 0.04));
            // Green reaches at most 2 * 95 + 63 = 253, so it doesn't wrap and put a hard edge into
            // the smooth picture.
            p[1] = static_cast<uint8_t>(2 * x + y);
            p[2] = static_cast<uint8_t>(200 - y);
            p[3] = 255;
        }
    Table* src = memory2D(w, h, kDataRGBA8, px);
    writeFile(path("smooth.rgba"), px);
    const struct { int w, h; } kSizes[] = {{48, 32}, {150, 100}, {70, 41}};
    for (const auto& sz : kSizes)
        for (const char* type : {"type=6", "type=1", "type=4"}) {
            SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.h << " " << type);
            const std::string out = path("near.rgba");
            // Raw rgba files have no header, so size and depth must be given. The ! makes
            // ImageMagick take the exact size even if the proportions change, as with 70 x 41.
            const std::string cmd = std::string(convertTool()) + " -size 96x64 -depth 8 rgba:'" +
                                    path("smooth.rgba") + "' -filter point -resize " +
                                    std::to_string(sz.w) + "x" + std::to_string(sz.h) +
                                    "! -depth 8 rgba:'" + out + "'";
            ASSERT_EQ(sh(cmd), 0);
            // 35 dB allows a mean squared error of about 20.6, or roughly 4.5 steps of 255. The
            // filters differ, so equal bytes can't be expected.
            EXPECT_GE(psnr(pixels(resized(this, src, sz.w, sz.h, type), 4), readFile(out)), 35.0);
        }
}

// Four-channel pictures take a faster path than three-channel ones; both
// must give the same colours to the bit, minifying and magnifying.
TEST_F(Resize, FourChannelRowsMatchThreeChannelRows) {
    const int W = 97, H = 61;
    std::vector<uint8_t> rgba = smoothImage(W, H, true);
    // 13 is odd, so the altered bytes fall on all four channels in turn.
    for (size_t i = 0; i < rgba.size(); i += 13) rgba[i] = static_cast<uint8_t>(rgba[i] * 7 + 3);
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i] + 3);
    Table* four = memory2D(W, H, kDataRGBA8, rgba);
    Table* three = memory2D(W, H, kDataRGB8, rgb);
    const struct { int w, h; } kSizes[] = {{24, 15}, {200, 130}, {97, 20}};
    for (const auto& sz : kSizes) {
        SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.h);
        const std::vector<uint8_t> a = pixels(resized(this, four, sz.w, sz.h, "type=4"), 4);
        const std::vector<uint8_t> b = pixels(resized(this, three, sz.w, sz.h, "type=4"), 3);
        for (size_t p = 0; p < b.size() / 3; ++p)
            ASSERT_EQ(std::memcmp(&a[p * 4], &b[p * 3], 3), 0) << "pixel " << p;
    }
}

}  // namespace
}  // namespace vlr::test
