/*
 * Tests the reading of BMP files into RGBA8 tables, both from files ImageMagick writes and from
 * byte arrays assembled here. Hand-made files go from greyPalette and bmpFile through writeFile to
 * loadBmp, after which a test compares the status code or the decoded pixels. Rows are stored
 * bottom first, so the expected values start with the last file row. The closing test also opens a
 * compressed file without loading it into memory, to pin the order in which its rows can be read.
 */
#include <cstring>

#include "tests/core/render/tables/fixture.h"

namespace vlr::test {
namespace {

using Bitmap = TableTest;

// The table comes from the fixture's object(), so TearDown releases it and callers must not. The
// pointer is returned even when loading fails; rc alone tells whether there are pixels to read.
Table* loadBmp(TableTest* tt, const std::string& file, RenderStatus* rc) {
    Table* t = tt->object(kMemResident);
    *rc = createTableFromFile(t, kDataRGBA8, "bmp", nullptr, file.c_str(), nullptr);
    return t;
}

TEST_F(Bitmap, ImageMagickFilesDecodeToItsPixels) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 29, h = 11;
    const std::vector<uint8_t> px = smoothImage(w, h);
    const struct {
        const char* name;
        const char* opts;
        int bits, compression;
    } kCases[] = {
        {"b1.bmp", "-alpha off -monochrome -type Bilevel", 1, 0},
        {"b4.bmp", "-alpha off -colors 12 -type Palette -depth 4", 4, 0},
        {"b8.bmp", "-alpha off -colors 200 -type Palette -compress None", 8, 0},
        {"b8rle.bmp", "-alpha off -colors 200 -type Palette -compress RLE", 8, 1},
        {"b24.bmp", "-alpha off -type TrueColor", 24, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        imWrite(px, w, h, file, c.opts, "bmp3:");
        const std::vector<uint8_t> bytes = readFile(file);
        // Guards the header reads below: bytes 28 and 30 are the low bytes of the bit depth and
        // compression fields.
        ASSERT_GT(bytes.size(), 54u);
        EXPECT_EQ(bytes[28], c.bits) << "ImageMagick wrote another depth";
        EXPECT_EQ(bytes[30], c.compression);
        RenderStatus rc = 0;
        Table* t = loadBmp(this, file, &rc);
        ASSERT_EQ(rc, 0u);
        // The reference is the file as ImageMagick reads it back, not px, because reducing to 2,
        // 12 or 200 colours has already changed the pixels.
        EXPECT_EQ(pixels(t, 4), imPixels(file, true));
        EXPECT_TRUE(t->flags & kTableOpaque);
    }
}

// A bitmap built by hand: 54-byte headers, a palette, then the data.
std::vector<uint8_t> bmpFile(int w, int h, int bits, int compression,
                             const std::vector<uint8_t>& palette,
                             const std::vector<uint8_t>& data) {
    // Header fields not set below stay 0. That includes the count of colours used, where 0 means a
    // full palette, so a palette passed in needs 2^bits entries. Data must arrive with its row
    // padding already in place.
    std::vector<uint8_t> f(54, 0);
    auto put32 = [&](size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[off + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<uint32_t>(54 + palette.size() + data.size()));
    // The pixel data follows the palette directly: with 256 entries of 4 bytes it starts at 54 +
    // 1024 = 1078.
    put32(10, static_cast<uint32_t>(54 + palette.size()));
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    f[26] = 1;
    f[28] = static_cast<uint8_t>(bits);
    put32(30, static_cast<uint32_t>(compression));
    f.insert(f.end(), palette.begin(), palette.end());
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// Entry i is the grey (i, i, i), so the red byte of a decoded pixel equals its palette index and
// tests can compare indices directly. n may not exceed 256, as the value is cut to a byte.
std::vector<uint8_t> greyPalette(int n) {
    std::vector<uint8_t> p;
    for (int i = 0; i < n; ++i)
        p.insert(p.end(),
                 {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0});
    return p;
}

TEST_F(Bitmap, RowLayoutAndRunLengthCodes) {
    // 3 x 2 at 24 bits: rows of 12 bytes; table row 0 is the file's second row.
    std::vector<uint8_t> data(24, 0);
    // A row has 3 * 3 = 9 bytes, padded to 12, so the second file row starts at byte 12. Bytes run
    // b, g, r, and the expected pixel is therefore 10, 0, 30 with alpha filled in as 255.
    data[12] = 30;  // b of file row 1, pixel 0
    data[14] = 10;  // r
    writeFile(path("r24.bmp"), bmpFile(3, 2, 24, 0, {}, data));
    RenderStatus rc = 0;
    Table* t = loadBmp(this, path("r24.bmp"), &rc);
    ASSERT_EQ(rc, 0u);
    const std::vector<uint8_t> px = pixels(t, 4);
    EXPECT_EQ(std::vector<int>(px.begin(), px.begin() + 4), std::vector<int>({10, 0, 30, 255}));
    // 1 bit, width 10: pixel 9 is bit 6 of the second byte.
    writeFile(path("r1.bmp"),
              bmpFile(10, 1, 1, 0, {0, 0, 0, 0, 255, 255, 255, 0}, {0x00, 0x40, 0, 0}));
    const std::vector<uint8_t> one = pixels(loadBmp(this, path("r1.bmp"), &rc), 4);
    EXPECT_EQ(one[9 * 4], 255);
    EXPECT_EQ(one[8 * 4], 0);
    // RLE8: (3, 5), end of line, absolute a b c with its pad, end of line,
    // end of bitmap. Table row 0 is the second file row.
    writeFile(path("rle8.bmp"),
              bmpFile(3, 2, 8, 1, greyPalette(256), {3, 5, 0, 0, 0, 3, 7, 8, 9, 0, 0, 0, 0, 1}));
    const std::vector<uint8_t> r = pixels(loadBmp(this, path("rle8.bmp"), &rc), 4);
    ASSERT_EQ(rc, 0u);
    EXPECT_EQ(std::vector<int>({r[0], r[4], r[8], r[12], r[16], r[20]}),
              std::vector<int>({7, 8, 9, 5, 5, 5}));
    // Rows end at their end-of-line code: pixels past the width (the padding
    // some encoders write) are dropped, a short row is completed with entry 0.
    writeFile(path("pad8.bmp"),
              bmpFile(3, 2, 8, 1, greyPalette(256), {4, 6, 0, 0, 1, 9, 0, 0, 0, 1}));
    // The run 4, 6 is one pixel too long for width 3 and must not spill into the next row. The run
    // 1, 9 leaves two pixels to fill, giving 9, 0, 0 in table row 0.
    const std::vector<uint8_t> p = pixels(loadBmp(this, path("pad8.bmp"), &rc), 4);
    ASSERT_EQ(rc, 0u);
    EXPECT_EQ(std::vector<int>({p[0], p[4], p[8], p[12], p[16], p[20]}),
              std::vector<int>({9, 0, 0, 6, 6, 6}));
    // RLE4: nibbles alternate, high first.
    writeFile(path("rle4.bmp"), bmpFile(4, 1, 4, 2, greyPalette(16), {4, 0x3A, 0, 1}));
    const std::vector<uint8_t> r4 = pixels(loadBmp(this, path("rle4.bmp"), &rc), 4);
    ASSERT_EQ(rc, 0u);
    EXPECT_EQ(std::vector<int>({r4[0], r4[4], r4[8], r4[12]}), std::vector<int>({3, 10, 3, 10}));
}

TEST_F(Bitmap, RefusalsAndDamage) {
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        RenderStatus want;
    } kCases[] = {
        {"top-down", bmpFile(2, -2, 24, 0, {}, std::vector<uint8_t>(16)),
         rsTableError | rsFormatNotSupported},
        {"16 bits", bmpFile(2, 2, 16, 0, {}, std::vector<uint8_t>(16)),
         rsTableError | rsFormatNotSupported},
        {"delta code", bmpFile(4, 1, 8, 1, greyPalette(256), {0, 2, 1, 0, 0, 1}),
         rsTableError | rsNotSupported},
        {"end of bitmap early", bmpFile(4, 1, 8, 1, greyPalette(256), {2, 1, 0, 1}),
         rsTableError | rsBadFile},
        {"short rows", bmpFile(4, 4, 24, 0, {}, std::vector<uint8_t>(40)),
         rsTableError | rsReadError},
        {"huge", bmpFile(60000, 60000, 8, 1, greyPalette(256), {0, 1}), rsTableError | rsReadError},
        {"data offset past the end",
         [] {
             auto f = bmpFile(2, 2, 24, 0, {}, std::vector<uint8_t>(16));
             // Sets the data offset to 65535 in a file of 70 bytes.
             f[10] = 0xFF;
             f[11] = 0xFF;
             return f;
         }(),
         rsTableError | rsBadFile},
    };
    // The codes must match exactly. Note the early end of bitmap: a row closed by end of line is
    // filled up, but one cut off by end of bitmap after 2 of 4 pixels is a bad file.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        writeFile(path("bad.bmp"), c.file);
        RenderStatus rc = 0;
        loadBmp(this, path("bad.bmp"), &rc);
        EXPECT_EQ(rc, c.want);
    }
    // Every cut of good files gets a code.
    std::vector<uint8_t> pal = greyPalette(256);
    for (const auto& good : {bmpFile(4, 4, 8, 1, pal, {4, 1, 0, 0, 2, 2, 2, 3, 0, 0, 0, 4,
                                                       1, 2, 3, 4, 0, 0, 4, 9, 0, 0, 0, 1}),
                             bmpFile(5, 3, 24, 0, {}, std::vector<uint8_t>(48, 3))}) {
        writeFile(path("good.bmp"), good);
        RenderStatus rc = 0;
        loadBmp(this, path("good.bmp"), &rc);
        ASSERT_EQ(rc, 0u);
        // The last end-of-line and end-of-bitmap codes are not needed.
        for (size_t cut = 0; cut + 4 < good.size(); ++cut) {
            // Inside the 1024-byte palette of the large file only multiples of 97 are tried, which
            // keeps the number of loads down. The 102-byte file is never thinned out.
            if (cut >= 54 && cut < 54 + pal.size() && good.size() > 1000 && cut % 97 != 0) continue;
            writeFile(path("cut.bmp"),
                      std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
            loadBmp(this, path("cut.bmp"), &rc);
            EXPECT_NE(rc, 0u) << cut;
        }
    }
    // Compressed files read forward only; writing is refused.
    writeFile(path("two.bmp"),
              bmpFile(2, 2, 8, 1, greyPalette(256), {2, 1, 0, 0, 2, 9, 0, 0, 0, 1}));
    Table* f = object(kFileResident);
    ASSERT_EQ(openTable(f, kDataRGBA8, nullptr, path("two.bmp").c_str(), kAccessRead, nullptr), 0u);
    uint8_t buf[8];
    const int32_t row0[2] = {0, 0};
    int32_t n = 0;
    // Table row 0 is the second row in the file, so asking for it first would mean skipping ahead.
    // The refusal must leave the reader usable, since row 1 and then row 0 are read successfully
    // below.
    EXPECT_EQ(f->getRun(f, row0, 2, &n, buf), rsTableError | rsSequentialReadOnly);
    EXPECT_EQ(f->putRun(f, row0, 2, &n, buf), rsTableError | rsNotSupported);
    const int32_t row1[2] = {0, 1};
    ASSERT_EQ(f->getRun(f, row1, 2, &n, buf), 0u);
    EXPECT_EQ(buf[0], 1);
    ASSERT_EQ(f->getRun(f, row0, 2, &n, buf), 0u);
    EXPECT_EQ(buf[0], 9);
}

}  // namespace
}  // namespace vlr::test
