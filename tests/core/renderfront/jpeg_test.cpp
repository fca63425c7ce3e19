/*
 * Checks JPEG writing and reading against independent programs: pictures go through the driver and
 * back, and ImageMagick and djpeg serve as the reference. It also covers the refusals: greyscale,
 * damaged headers, sizes the data cannot hold, and rows out of order. Most tests build a file in
 * the fixture's directory, load it and compare pixels, status codes or the last message box shown.
 * Tests that need an external program are skipped where it is not installed.
 */
#include <cmath>

#include "core/base/statevars.h"
#include "core/ui/msgbox_internal.h"
#include "tests/core/renderfront/fixture.h"

namespace vlr::test {
namespace {

struct Jpeg : ImageFiles {
    // Writes RGBA pixels through the driver, row by row from the top.
    void save(const std::vector<uint8_t>& px, int32_t w, int32_t h, const std::string& file,
              const char* options) {
        // The table comes from the fixture, which lists it in tables; the end of this method has
        // to undo that.
        Table* f = object(kFileResident);
        const int32_t res[2] = {w, h};
        ASSERT_EQ(CreateTable(f, kDataRGBA8, res, jpgFormat, file.c_str(), 0, options), 0u);
        ASSERT_EQ(f->close(f), 0u);  // the header, as render to file writes it
        for (int32_t y = 0; y < h; ++y) {
            const int32_t pos[2] = {0, y};
            int32_t n = 0;
            // One call writes one full row of w pixels, and the source advances by w * 4 bytes to
            // match. The cast only drops const for the driver's signature.
            ASSERT_EQ(f->write(f, pos, w, &n,
                               const_cast<uint8_t*>(px.data()) + static_cast<size_t>(y) * w * 4),
                      0u);
        }
        ASSERT_EQ(releaseTable(f), 0u);
        // The table has been released here, so its pointer must leave the fixture's list as well.
        tables.erase(std::find(tables.begin(), tables.end(), f));
    }
};

// Averages the absolute difference over the colour bytes, skipping each fourth byte, the alpha.
// Only the common length is compared, so callers check the sizes first where they matter. With
// nothing to compare it returns 1e9, which fails an upper bound instead of passing as a perfect
// match.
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

// Asks ImageMagick for its estimate of the quality a JPEG was saved at, as text such as "90". The
// result is empty when the command cannot start or prints nothing.
std::string imQuality(const std::string& file) {
    FILE* p = popen(("identify -format %Q '" + file + "' 2>/dev/null").c_str(), "r");
    char text[32] = "";
    if (p == nullptr) return text;
    if (std::fgets(text, sizeof text, p) == nullptr) text[0] = '\0';
    pclose(p);
    return text;
}

TEST_F(Jpeg, WhatWeWriteImageMagickReadsAtTheAskedQuality) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 64, h = 48;
    const std::vector<uint8_t> px = smoothImage(w, h);
    // The second case gives no quality and expects 75, the driver's default. The permitted error
    // grows as the quality falls, from 2 levels at 90 to 6 at 30.
    const struct {
        const char* options;
        const char* quality;
        double maxError;
    } cases[] = {{"quality=90 pixeldepth=24", "90", 2.0},
                 {"pixeldepth=24", "75", 3.0},
                 {"quality=30", "30", 6.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string file = path("out.jpg");
        save(px, w, h, file, c.options);
        EXPECT_EQ(imQuality(file), c.quality);
        const std::vector<uint8_t> theirs = imPixels(file);
        ASSERT_EQ(theirs.size(), px.size());
        // Two separate bounds: this one limits what our encoder loses against the source, and the
        // later one limits how far our decoder strays from ImageMagick's on the same file.
        EXPECT_LT(meanError(theirs, px), c.maxError);
        Table* back = nullptr;
        ASSERT_EQ(load(file, &back), 0u);
        EXPECT_LT(meanError(pixels(back, 4), theirs), 1.0);
    }
}

// The pixels of a file loaded into memory are djpeg's, byte for byte, in
// both table forms (four bytes with alpha 255, three bytes): a 4:2:0
// picture of odd size with noise, baseline and progressive.
TEST_F(Jpeg, LoadedPixelsAreDjpegs) {
    if (!haveImageMagick() || sh("djpeg -version") != 0) GTEST_SKIP() << "no ImageMagick or djpeg";
    const int w = 61, h = 37;
    std::vector<uint8_t> px = smoothImage(w, h);
    uint32_t seed = 7;
    for (size_t i = 0; i < px.size(); ++i) {
        // A generator with a fixed seed gives the same noise on each run. Four of its high bits
        // are XORed into the low four bits of a colour byte, so a value moves by at most 15; alpha
        // bytes are left alone, though the generator still steps for them.
        seed = seed * 1103515245u + 12345u;
        if (i % 4 != 3) px[i] = static_cast<uint8_t>(px[i] ^ ((seed >> 27) & 15));
    }
    for (const char* opts : {"-quality 85 -sampling-factor 2x2", "-quality 60 -interlace JPEG"}) {
        SCOPED_TRACE(opts);
        const std::string file = path("noisy.jpg"), ppm = path("noisy.ppm");
        imWrite(px, w, h, file, opts);
        ASSERT_EQ(sh("djpeg -pnm -outfile '" + ppm + "' '" + file + "'"), 0);
        const std::vector<uint8_t> bytes = readFile(ppm);
        const size_t rgb = static_cast<size_t>(w) * h * 3;
        ASSERT_GE(bytes.size(), rgb);
        // The pixels are the last 61 * 37 * 3 = 6771 bytes of the PPM, so taking them from the end
        // avoids parsing its text header.
        const std::vector<uint8_t> theirs(bytes.end() - static_cast<long>(rgb), bytes.end());
        Table* four = nullptr;
        ASSERT_EQ(load(file, &four), 0u);
        const std::vector<uint8_t> ours4 = pixels(four, 4);
        std::vector<uint8_t> asRgb;
        for (size_t i = 0; i < ours4.size(); i += 4) {
            // Drops the alpha byte of each pixel so that the four-byte table can be compared with
            // the three-byte reference.
            asRgb.insert(asRgb.end(), ours4.begin() + static_cast<long>(i),
                         ours4.begin() + static_cast<long>(i) + 3);
            EXPECT_EQ(ours4[i + 3], 255) << i / 4;
        }
        EXPECT_EQ(asRgb, theirs);
        Table* three = nullptr;
        ASSERT_EQ(load(file, &three, kDataRGB8), 0u);
        EXPECT_EQ(pixels(three, 3), theirs);
    }
}

TEST_F(Jpeg, ExtentCarriesTheDensityAspect) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    // The height is scaled by horizontal over vertical density while the width stays 64: "2x1"
    // gives 48 * 2 / 1 = 96, and "1x2" gives 48 * 1 / 2 = 24.
    const struct {
        const char* density;
        int32_t extentY;
    } cases[] = {{"72x72", 48}, {"2x1", 96}, {"1x2", 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.density);
        const std::string file = path("d.jpg");
        imWrite(smoothImage(64, 48), 64, 48, file,
                std::string("-units PixelsPerInch -density ") + c.density);
        Table* t = object(kFileResident);
        ASSERT_EQ(openTable(t, kDataRGB8, nullptr, file.c_str(), kAccessRead, nullptr), 0u);
        int32_t extent[2];
        getTableAspect(t, extent);
        EXPECT_EQ(extent[0], 64);
        EXPECT_EQ(extent[1], c.extentY);
        // Only the reported extent is scaled; the stored resolution keeps the 48 rows of the file.
        EXPECT_EQ(t->resolution[1], 48);
        // Sequential: a part of the image cannot be read.
        std::vector<uint8_t> buf(64 * 3);
        const int32_t pos[2] = {0, 0};
        int32_t n = 0;
        EXPECT_EQ(t->read(t, pos, 64, &n, buf.data()), rsNeedsMemResident);
    }
}

TEST_F(Jpeg, GreyscaleIsRefusedWithItsMessage) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string file = path("grey.jpg");
    imWrite(smoothImage(16, 16), 16, 16, file, "-colorspace Gray -type Grayscale");
    // State 252 starts at a nonzero value so that the 0 read at the end proves the refusal wrote
    // it.
    svSet(252, 7);
    const int32_t before = msgBoxLastShown()->count;
    Table* t = nullptr;
    // The refusal still returns 0, so a caller learns of it from the message and state 252, not
    // from the status.
    EXPECT_EQ(load(file, &t), 0u);
    EXPECT_EQ(msgBoxLastShown()->count, before + 1);
    EXPECT_STREQ(msgBoxLastShown()->text, "JPEG grayscale not supported.");
    EXPECT_STREQ(msgBoxLastShown()->title, "JPEG Error");
    EXPECT_EQ(svGet(252), 0);
}

TEST_F(Jpeg, DamagedFilesFailWithReadError) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string good = path("good.jpg");
    imWrite(smoothImage(32, 32), 32, 32, good, "-quality 80");
    const std::vector<uint8_t> bytes = readFile(good);
    std::vector<uint8_t> notJpeg = bytes;
    // Destroys the first byte of the start-of-image marker, FF D8, so the file no longer begins as
    // a JPEG.
    notJpeg[0] = 0;
    std::vector<uint8_t> badHuffman = bytes;
    // The frame header's precision byte: 8-bit baseline only.
    for (size_t i = 2; i + 4 < badHuffman.size(); ++i)
        if (badHuffman[i] == 0xFF && badHuffman[i + 1] == 0xC0) {
            // After the marker FF C0 come two length bytes and then the precision, hence offset 4.
            // Despite the array's name, it is the frame header that is damaged here, not a Huffman
            // table.
            badHuffman[i + 4] = 3;
            break;
        }
    // Twenty bytes end before any picture data can begin.
    const std::vector<uint8_t> headerOnly(bytes.begin(), bytes.begin() + 20);
    for (const auto& file : {notJpeg, badHuffman, headerOnly}) {
        writeFile(path("bad.jpg"), file);
        const int32_t before = msgBoxLastShown()->count;
        Table* t = nullptr;
        EXPECT_EQ(load(path("bad.jpg"), &t), rsTableError | rsReadError);
        EXPECT_GT(msgBoxLastShown()->count, before);
        EXPECT_STREQ(msgBoxLastShown()->title, "JPEG Error");
    }
}

// A header claims what the file cannot hold: a few hundred bytes of
// ImageMagick's, made to claim 16384 x 16384 or 8000 x 8000 (within the
// pixel limit), far more blocks than the bytes could code, are refused
// before their pixels are allocated. Flat pictures of
// ImageMagick's, the fewest bytes a picture of their size can take, load.
TEST_F(Jpeg, ClaimsBeyondTheDataOrThePixelLimitAreRefused) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const struct {
        const char* what;
        const char* options;
        int size;
        // A claim of 0 leaves the file as ImageMagick wrote it; any other value is written over
        // both width and height.
        uint16_t claim;
        RenderStatus rc;
    } kCases[] = {
        {"baseline, 16384 square", "", 16, 16384, rsTableError | rsBadFile},
        {"baseline beyond its data", "", 16, 8000, rsTableError | rsBadFile},
        {"progressive beyond its data", "-interlace JPEG", 16, 8000, rsTableError | rsBadFile},
        {"flat baseline", "", 2048, 0, 0},
        {"flat progressive", "-interlace JPEG", 2048, 0, 0},
        {"flat greyscale", "-colorspace Gray -type Grayscale", 2048, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("claim.jpg");
        const std::string size = std::to_string(c.size) + "x" + std::to_string(c.size);
        ASSERT_EQ(sh(std::string(convertTool()) + " -size " + size + " xc:'#c04020' " + c.options +
                     " -quality 50 '" + file + "'"),
                  0);
        std::vector<uint8_t> bytes = readFile(file);
        if (c.claim != 0) {
            ASSERT_TRUE(jpegClaimSize(bytes, c.claim, c.claim));
            writeFile(file, bytes);
        }
        Table* t = nullptr;
        EXPECT_EQ(load(file, &t), c.rc) << bytes.size() << " bytes";
    }
}

// The pixel limit is a setting, and it holds for every reader.
TEST_F(ImageFiles, ThePixelLimitIsASetting) {
    const std::string cti = std::string(VLX_FIXTURES) + "/golden3x2.cti";
    Table* t = nullptr;
    EXPECT_EQ(tablePixelLimit(), kDefaultTablePixelLimit);
    // The fixture picture has 3 * 2 = 6 pixels. A limit of 5 refuses it and a limit of 6 admits
    // it, so the limit itself is still allowed.
    tableSetPixelLimit(5);
    EXPECT_EQ(load(cti, &t), rsTableError | rsNoMemory);
    tableSetPixelLimit(6);
    EXPECT_EQ(load(cti, &t), 0u);
    EXPECT_EQ(t->resolution[0] * t->resolution[1], 6);
    // Zero restores the default. The limit belongs to no table, so it has to be put back before
    // other tests load larger pictures.
    tableSetPixelLimit(0);
    EXPECT_EQ(tablePixelLimit(), kDefaultTablePixelLimit);
}

TEST_F(Jpeg, RowsMustComeInOrderAndAnUnfinishedFileIsRemoved) {
    const int w = 16, h = 40;
    const std::vector<uint8_t> px = smoothImage(w, h);
    const std::string file = path("part.jpg");
    Table* f = object(kFileResident);
    const int32_t res[2] = {w, h};
    ASSERT_EQ(CreateTable(f, kDataRGBA8, res, jpgFormat, file.c_str(), 0, nullptr), 0u);
    ASSERT_EQ(f->close(f), 0u);
    int32_t n = 0;
    const int32_t row0[2] = {0, 0}, row20[2] = {0, 20}, row10[2] = {0, 10};
    uint8_t* data = const_cast<uint8_t*>(px.data());
    // One call may carry several rows: w * 10 = 160 pixels fill rows 0 to 9, which makes row 10
    // the only acceptable next start.
    ASSERT_EQ(f->write(f, row0, w * 10, &n, data), 0u);
    EXPECT_EQ(f->write(f, row20, w * 10, &n, data), rsTableError | rsWriteError);
    EXPECT_EQ(f->write(f, row0, w * 10, &n, data), rsTableError | rsWriteError);
    // Succeeds after two refused writes, one that skipped ahead and one that went back, which
    // shows that a refusal does not move the expected row.
    ASSERT_EQ(f->write(f, row10, w * 10, &n, data), 0u);
    // Only 20 of the 40 rows have been written, so releasing the table now has to delete the file.
    ASSERT_EQ(releaseTable(f), 0u);
    tables.erase(std::find(tables.begin(), tables.end(), f));
    EXPECT_NE(access(file.c_str(), F_OK), 0) << "half a JPEG is not left behind";
    EXPECT_EQ(jpegIdentify(nullptr, "photo.jpeg"), 0);
    EXPECT_EQ(jpegIdentify(nullptr, "PHOTO.JPG"), 1);
}

}  // namespace
}  // namespace vlr::test
