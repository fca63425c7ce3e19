#include <cmath>
#include <cstring>
#include <memory>

#include "core/renderfront/fileout.h"
#include "core/renderfront/quant.h"
#include "tests/core/renderfront/fixture.h"

namespace vlr::test {
namespace {

struct FrameDeleter {
    void operator()(QuantFrame* f) const { quantFrameFree(f); }
};
using Frame = std::unique_ptr<QuantFrame, FrameDeleter>;

Frame makeFrame(const std::vector<uint8_t>& rgba, int w, int h, uint16_t colours, bool dither) {
    QuantFrame* f = nullptr;
    EXPECT_EQ(quantFrameCreate(&f, static_cast<int16_t>(w), static_cast<int16_t>(h), colours,
                               dither ? 1 : 0),
              0);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        f->red[i] = rgba[4 * i];
        f->green[i] = rgba[4 * i + 1];
        f->blue[i] = rgba[4 * i + 2];
    }
    return Frame(f);
}

std::vector<uint8_t> mapAll(QuantFrame* f, bool dither) {
    std::vector<uint8_t> cache(kQuantCacheSize, kQuantCacheEmpty);
    std::vector<uint8_t> idx(static_cast<size_t>(f->width) * f->height);
    for (int y = 0; y < f->height; ++y)
        quantMapRow(f, y, idx.data() + static_cast<size_t>(y) * f->width, cache.data(),
                    dither ? 1 : 0);
    return idx;
}

TEST(Quant, PaletteEdgeCases) {
    EXPECT_EQ(quantKey(255, 255, 255), 32767);
    EXPECT_EQ(quantKey(8, 0, 0), 1024);

    // One flat colour: counted once a row, the rest of the palette black and
    // the colour sorted last.
    std::vector<uint8_t> flat(20 * 10 * 4);
    for (size_t i = 0; i < flat.size(); i += 4) {
        flat[i] = 40;
        flat[i + 1] = 80;
        flat[i + 2] = 120;
    }
    Frame f = makeFrame(flat, 20, 10, 255, false);
    ASSERT_EQ(quantBuildPalette(f.get()), 0);
    EXPECT_EQ(f->palette[3 * 254], 40);
    EXPECT_EQ(f->palette[3 * 254 + 1], 80);
    EXPECT_EQ(f->palette[3 * 254 + 2], 120);
    for (int i = 0; i < 254 * 3; ++i) ASSERT_EQ(f->palette[i], 0) << i;

    // Exactly 255 distinct 15-bit colours, each counted: expanded without the
    // +4 of the median cut. Neighbours differ in red and green.
    std::vector<uint8_t> distinct(255 * 4);
    for (int i = 0; i < 255; ++i) {
        distinct[4 * i] = static_cast<uint8_t>((i % 32) * 8);
        distinct[4 * i + 1] = static_cast<uint8_t>((i / 32) * 8 + (i % 2) * 8 * 8);
        distinct[4 * i + 2] = static_cast<uint8_t>(i % 2 ? 8 : 16);
    }
    Frame d = makeFrame(distinct, 255, 1, 255, false);
    ASSERT_EQ(quantBuildPalette(d.get()), 0);
    for (int i = 0; i < 255 * 3; ++i) ASSERT_EQ(d->palette[i] % 8, 0) << i;
    std::vector<uint8_t> cache(kQuantCacheSize, kQuantCacheEmpty);
    for (int i = 0; i < 255; ++i) {
        const int16_t n = quantNearest(distinct[4 * i], distinct[4 * i + 1], distinct[4 * i + 2],
                                       d.get(), cache.data());
        ASSERT_EQ(d->palette[3 * n], distinct[4 * i]) << "colour " << i << " is in the palette";
    }

    // Two entries equally near: the lower index. One colour: index 0 dithered.
    Frame two = makeFrame(flat, 20, 10, 2, true);
    const uint8_t pal[6] = {10, 0, 0, 30, 0, 0};
    std::memcpy(two->palette, pal, 6);
    std::fill(cache.begin(), cache.end(), kQuantCacheEmpty);
    EXPECT_EQ(quantNearest(20, 0, 0, two.get(), cache.data()), 0);
    two->colours = 1;
    const std::vector<uint8_t> idx = mapAll(two.get(), true);
    for (uint8_t v : idx) ASSERT_EQ(v, 0);
    // The universal palette's cube and greys.
    quantSetUniversalPalette(f.get());
    const uint8_t e37[3] = {42, 0, 85};  // red 1, green 0, blue 1
    EXPECT_EQ(std::memcmp(f->palette + 3 * 37, e37, 3), 0);
    EXPECT_EQ(f->palette[3 * 251], 255);
    EXPECT_EQ(f->palette[3 * 251 + 1], 255);
    EXPECT_EQ(f->palette[3 * 252], 64);
    EXPECT_EQ(f->palette[3 * 253], 128);
    EXPECT_EQ(f->palette[3 * 35 + 1], 255);
}

// A picture of one primary changes only one component between neighbours;
// it must still reach the palette and the TIM written from it, here a red
// ramp on black (rows alternate black and the ramp).
TEST_F(ImageFiles, OnePrimaryKeepsItsColours) {
    const int w = 32, h = 4;
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 1; y < h; y += 2)
        for (int x = 0; x < w; ++x) {
            px[4 * (y * w + x)] = static_cast<uint8_t>(x * 8);
            px[4 * (y * w + x) + 3] = 255;
        }
    Frame f = makeFrame(px, w, h, 16, false);
    ASSERT_EQ(quantBuildPalette(f.get()), 0);
    int reds = 0;
    for (int i = 0; i < 16; ++i) {
        // The median cut puts its colours in the middle of their cells.
        EXPECT_LT(f->palette[3 * i + 1], 8);
        EXPECT_LT(f->palette[3 * i + 2], 8);
        if (f->palette[3 * i] >= 8) ++reds;
    }
    EXPECT_GE(reds, 14) << "the ramp spreads over the palette";
    EXPECT_GE(f->palette[3 * 15], 200) << "the brightest red is kept, sorted last";

    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    for (const uint16_t colours : {16, 255}) {
        SCOPED_TRACE(colours);
        const std::string file = path("red.tim");
        ASSERT_EQ(timWriteFile(makeFrame(px, w, h, colours, false).release(), file.c_str()), 0);
        const std::vector<uint8_t> theirs = imPixels(file, false);
        ASSERT_EQ(theirs.size(), px.size());
        for (size_t i = 0; i < px.size(); i += 4) {
            // Five bits a component in the file: 255 colours hold the ramp
            // exactly, 16 the nearest of two neighbouring steps.
            if (colours == 255)
                ASSERT_EQ(theirs[i] >> 3, px[i] >> 3) << "pixel " << i / 4;
            else
                ASSERT_NEAR(theirs[i], px[i], 16) << "pixel " << i / 4;
            ASSERT_EQ(theirs[i + 1], 0);
            ASSERT_EQ(theirs[i + 2], 0);
        }
    }
}

double meanError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (i % 4 == 3) continue;
        sum += std::abs(a[i] - b[i]);
        ++n;
    }
    return n ? sum / n : 1e9;
}

// Beside ImageMagick's 256-colour reduction without dithering, on photographs.
TEST_F(ImageFiles, QuantisationErrorBesideImageMagick) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    for (const char* name : {"rose.png", "rose2.png", "plasma.png"}) {
        SCOPED_TRACE(name);
        const std::string src = std::string(VLX_FIXTURES "/") + name;
        const std::vector<uint8_t> px = imPixels(src);
        int w = 0, h = 0;
        FILE* p = popen(("identify -format '%w %h' '" + src + "'").c_str(), "r");
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(std::fscanf(p, "%d %d", &w, &h), 2);
        pclose(p);
        ASSERT_EQ(px.size(), static_cast<size_t>(w) * h * 4);
        const std::string reduced = path("im.png");
        ASSERT_EQ(sh(std::string(convertTool()) + " '" + src + "' -dither None -colors 256 '" +
                     reduced + "'"),
                  0);
        const double theirs = meanError(imPixels(reduced), px);

        Frame f = makeFrame(px, w, h, 255, false);
        ASSERT_EQ(quantBuildPalette(f.get()), 0);
        const std::vector<uint8_t> idx = mapAll(f.get(), false);
        std::vector<uint8_t> mapped(px.size());
        for (size_t i = 0; i < idx.size(); ++i) {
            std::memcpy(&mapped[4 * i], f->palette + 3 * idx[i], 3);
            mapped[4 * i + 3] = 255;
        }
        const double ours = meanError(mapped, px);
        std::printf("%s: mean error ours %.3f, ImageMagick %.3f\n", name, ours, theirs);
        EXPECT_LE(ours, 1.5 * theirs);
    }
}

// TIM files of render to file read back in ImageMagick and through our
// driver to the same pixels.
TEST_F(ImageFiles, TimWriteFileReadsBackEverywhere) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    // Rows are whole 16-bit units: 40 pixels fill them in every mode.
    const int w = 40, h = 21;
    const std::vector<uint8_t> px = smoothImage(w, h);
    const struct {
        uint16_t colours;
        bool dither;
        double maxError;
    } cases[] = {{255, false, 6.0}, {255, true, 8.0}, {16, false, 30.0}, {0, false, 4.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colours);
        const std::string file = path("out.tim");
        ASSERT_EQ(timWriteFile(makeFrame(px, w, h, c.colours, c.dither).release(), file.c_str()),
                  0);
        Table* t = nullptr;
        ASSERT_EQ(load(file, &t), 0u);
        ASSERT_EQ(t->resolution[0], w);
        const std::vector<uint8_t> ours = pixels(t, 4);
        EXPECT_LT(meanError(ours, px), c.maxError);
        const std::vector<uint8_t> theirs = imPixels(file, false);
        ASSERT_EQ(theirs.size(), ours.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            if (i % 4 == 3) {
                ASSERT_EQ(ours[i], 255) << "every written colour is opaque";
                continue;
            }
            ASSERT_EQ(ours[i] >> 3, theirs[i] >> 3) << "byte " << i;
        }
        if (c.colours == 0) {
            for (size_t i = 0; i < ours.size(); ++i)
                if (i % 4 != 3) {
                    ASSERT_EQ(ours[i], px[i] & 0xF8) << i;
                }
        }
    }
    // 16 colours, width 5: rows of 4 bytes behind a 44-byte colour block.
    const std::string small = path("small.tim");
    ASSERT_EQ(timWriteFile(makeFrame(smoothImage(5, 3), 5, 3, 16, false).release(), small.c_str()),
              0);
    const std::vector<uint8_t> bytes = readFile(small);
    ASSERT_EQ(bytes.size(), 8u + 44u + 12u + 3u * 4u);
    EXPECT_EQ(bytes[8], 44);
    EXPECT_EQ(bytes[8 + 44 + 8], 2) << "row of two 16-bit units";
    // A file that cannot be made leaves nothing behind and says so.
    EXPECT_EQ(
        timWriteFile(makeFrame(px, w, h, 255, false).release(), path("missing/out.tim").c_str()),
        errTimWrite);
}

}  // namespace
}  // namespace vlr::test
