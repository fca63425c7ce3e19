/*
 * Checks the Targa reader and writer in both directions, against ImageMagick and against files
 * built byte by byte. Files from ImageMagick go through load and are compared as RGBA pixels,
 * while files from save are read back by both ImageMagick and load. targaFile builds headers and
 * pixel data for exact layouts and damaged input, so those tests run without ImageMagick; the two
 * that need it skip themselves. Row order matters throughout: table row 0 is the last row in the
 * file.
 */
#include <cstring>

#include "tests/core/render/tables/fixture.h"

namespace vlr::test {
namespace {

struct Targa : TableTest {
    // Checks with EXPECT because ASSERT cannot be used in a function that returns a value. The
    // table is returned even after a failure, so the caller's own checks then fail as well.
    Table* load(const std::string& file, int32_t dataType = kDataRGBA8) {
        Table* t = object(kMemResident);
        EXPECT_EQ(createTableFromFile(t, dataType, "tga", nullptr, file.c_str(), nullptr), 0u)
            << file;
        return t;
    }
    // Writes a memory table to a Targa file with the options.
    void save(Table* src, const std::string& file, const char* options) {
        Table* f = object(kFileResident);
        const int32_t res[2] = {src->resolution[0], src->resolution[1]};
        // The file table takes the data type of the source because copyTable does not convert. A
        // failed ASSERT leaves just this function, and the calling test carries on.
        ASSERT_EQ(CreateTable(f, src->dataType, res, kFormatTarga, file.c_str(), 0, options), 0u);
        ASSERT_EQ(copyTable(src, f, nullptr), 0u);
        ASSERT_EQ(closeTable(f), 0u);
        // Flushing a table that is already closed must still succeed.
        ASSERT_EQ(flushTable(f), 0u);
    }
};

// Table rows are file rows from the bottom up whatever the origin bits say;
// ImageMagick applies them. Files with the top-left bit set therefore read
// flipped relative to ImageMagick.
std::vector<uint8_t> expectedFromIM(const std::string& file, int w, int h) {
    // Byte 17 is the image descriptor, and its bit 0x20 means that rows are stored from the top. A
    // value of 0x28 therefore flips the expected rows and 0x08 leaves them alone.
    const std::vector<uint8_t> bytes = readFile(file);
    std::vector<uint8_t> im = imPixels(file, true);
    return (bytes[17] & 0x20) ? flipRows(im, w, h, 4) : im;
}

TEST_F(Targa, ImageMagickFilesDecodeToItsPixels) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const int w = 37, h = 21;
    const std::vector<uint8_t> px = smoothImage(w, h, true);
    // The names are part of the test: "32" in a name selects the alpha expectation below, so a new
    // case must follow the same pattern.
    const struct {
        const char* name;
        const char* opts;
    } kCases[] = {
        {"grey8.tga", "-type Grayscale -compress None"},
        {"grey8rle.tga", "-type Grayscale -compress RLE"},
        {"rgb24.tga", "-type TrueColor -compress None"},
        {"rgb24rle.tga", "-type TrueColor -compress RLE"},
        {"rgba32.tga", "-type TrueColorAlpha -compress None"},
        {"rgba32rle.tga", "-type TrueColorAlpha -compress RLE"},
        {"mapped8.tga", "-alpha off -colors 64 -type Palette -compress None"},
        {"mapped8rle.tga", "-alpha off -colors 64 -type Palette -compress RLE"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        imWrite(px, w, h, file, c.opts);
        int32_t f = -1;
        ASSERT_EQ(identifyTableFormat(nullptr, file.c_str(), ctx, &f, nullptr), 0u);
        EXPECT_EQ(f, kFormatTarga);
        Table* t = load(file);
        ASSERT_EQ(t->resolution[0], w);
        EXPECT_EQ(pixels(t, 4), expectedFromIM(file, w, h));
        const bool alpha = std::strstr(c.name, "32") != nullptr;
        // A file without an alpha channel must be marked opaque on loading.
        EXPECT_EQ((t->flags & kTableOpaque) != 0, !alpha);
        // Runs of the same file: the colours of the pixels, broken at rows.
        Table* runs = object(kFileResident);
        ASSERT_EQ(openTable(runs, kDataRuns, nullptr, file.c_str(), kAccessRead, nullptr), 0u);
        // One record per pixel is the most a row can need.
        std::vector<SBRun> rec(static_cast<size_t>(w));
        const int32_t pos[2] = {0, 5};
        int32_t n = 0;
        ASSERT_EQ(runs->getRun(runs, pos, w, &n, rec.data()), 0u);
        const std::vector<uint8_t> all = pixels(t, 4);
        int x = 0;
        // Expands the records back to pixels, with x running on across them. For x = 2 the green
        // byte compared is at (5 * 37 + 2) * 4 + 1 = 749. The final check on x makes sure the
        // records cover the row exactly.
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < rec[i].count; ++k, ++x)
                ASSERT_EQ(rec[i].g, all[(5 * w + x) * 4 + 1]) << x;
        EXPECT_EQ(x, w);
    }
}

TEST_F(Targa, OurFilesReadBackIdenticallyInImageMagick) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    // At 300 pixels a row is longer than the 128 that one packet can describe, so the writer has
    // to split rows.
    const int w = 300, h = 13;
    std::vector<uint8_t> px = smoothImage(w, h, true);
    // Columns 40 to 199 of row 3 become 160 equal pixels, which need at least two repeat packets.
    for (int x = 40; x < 200; ++x)
        std::memcpy(&px[(3 * w + x) * 4], &px[(3 * w + 40) * 4], 4);  // a long run
    Table* src = memory2D(w, h, kDataRGBA8, px);
    // Type 2 is uncompressed and type 10 compressed true colour. Descriptor 8 gives the number of
    // alpha bits; the origin bit stays clear, as the files are written bottom row first.
    const struct {
        const char* name;
        const char* options;
        int type, depth, descriptor;
        bool alpha, grey;
    } kCases[] = {
        {"out32.tga", nullptr, 2, 32, 8, true, false},
        {"out32rle.tga", "compress=1", 10, 32, 8, true, false},
        {"out24rle.tga", "pixeldepth=24 compress=1", 10, 24, 0, false, false},
        {"out24.tga", "pixeldepth=24", 2, 24, 0, false, false},
        // Depth 8 keeps the true-colour types and writes red; readers take it as grey.
        {"out8.tga", "pixeldepth=8", 2, 8, 0, false, true},
        {"out8rle.tga", "pixeldepth=8 compress=1", 10, 8, 0, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name);
        save(src, file, c.options);
        const std::vector<uint8_t> bytes = readFile(file);
        EXPECT_EQ(bytes[2], c.type);
        EXPECT_EQ(bytes[16], c.depth);
        EXPECT_EQ(bytes[17], c.descriptor);
        // The expected image is the source less what the depth cannot store: without alpha it
        // becomes 255, and at depth 8 red replaces green and blue, so 10,20,30 turns into
        // 10,10,10.
        std::vector<uint8_t> want = px;
        if (!c.alpha)
            for (size_t i = 3; i < want.size(); i += 4) want[i] = 255;
        if (c.grey)
            for (size_t i = 0; i < want.size(); i += 4) want[i + 1] = want[i + 2] = want[i];
        EXPECT_EQ(imPixels(file, true), want);
        EXPECT_EQ(pixels(load(file), 4), want) << "and in our reader";
    }
}

// Builds a header of 18 bytes followed by the colour map and the pixel data. With mapType left at
// -1 the header announces a map exactly when one is given; passing 0 hides a map that is present.
std::vector<uint8_t> targaFile(uint8_t type, uint8_t depth, int w, int h,
                               const std::vector<uint8_t>& data,
                               const std::vector<uint8_t>& map = {}, uint8_t mapBits = 0,
                               int mapType = -1) {
    std::vector<uint8_t> f(18, 0);
    f[1] = static_cast<uint8_t>(mapType >= 0 ? mapType : (map.empty() ? 0 : 1));
    f[2] = type;
    // Entries occupy whole bytes: 6 map bytes at 24 bits are 2 entries, and 2 bytes at 15 bits are
    // 1.
    const int entries = mapBits ? static_cast<int>(map.size()) / ((mapBits + 7) / 8) : 0;
    f[5] = static_cast<uint8_t>(entries);
    f[6] = static_cast<uint8_t>(entries >> 8);
    f[7] = mapBits;
    // Sizes are stored low byte first: a width of 300 becomes 0x2C, 0x01.
    f[12] = static_cast<uint8_t>(w);
    f[13] = static_cast<uint8_t>(w >> 8);
    f[14] = static_cast<uint8_t>(h);
    f[15] = static_cast<uint8_t>(h >> 8);
    f[16] = depth;
    f.insert(f.end(), map.begin(), map.end());
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

TEST_F(Targa, SixteenBitChannelsAndRowOrder) {
    // 0x7FFF, 0x0000, 0x0421 and red only, bottom file row first.
    writeFile(path("p16.tga"),
              targaFile(2, 16, 2, 2, {0xFF, 0x7F, 0x00, 0x00, 0x21, 0x04, 0x00, 0x7C}));
    const std::vector<uint8_t> px = pixels(load(path("p16.tga")), 4);
    // The second file row comes first here: 0x0421 has 1 in each channel, giving 8 * 1 + 7 = 15,
    // and 0x7C00 has red 31, giving 255. Zero is the exception to the formula and stays 0. Alpha
    // is 255 although the top bit is clear in all four values.
    const std::vector<uint8_t> want = {15,  15,  15,  255, 255, 0, 0, 255,
                                       255, 255, 255, 255, 0,   0, 0, 255};
    EXPECT_EQ(px, want) << "table row 0 is the file's last row; 5-bit c becomes 8c + 7";
    // A colour map announced with map type 0 still lies before the pixels.
    writeFile(path("map0.tga"),
              targaFile(2, 24, 2, 1, {1, 2, 3, 4, 5, 6}, {9, 9, 9, 8, 8, 8}, 24, 0));
    // Pixels are stored blue first, so 1,2,3 reads as 3,2,1. If the map were not skipped, the
    // result would begin with its 9s.
    EXPECT_EQ(pixels(load(path("map0.tga")), 4),
              std::vector<uint8_t>({3, 2, 1, 255, 6, 5, 4, 255}));
}

TEST_F(Targa, CompressedPacketsFollowTheRules) {
    // A header below 128 announces that many plus one separate pixels; from 128 up, the low seven
    // bits plus one give the repeat count. So 1,2,3,3 is written as three separate pixels (2) and
    // a repeat of one (128), and four equal pixels as 128 + 3.
    const struct {
        std::vector<uint8_t> row;  // one grey value per pixel
        std::vector<int> headers;  // packet headers written
    } kCases[] = {
        {{1, 2, 3, 3}, {2, 128}},
        {{5, 5, 5, 5}, {131}},
        {{1, 2, 3, 4}, {3}},
    };
    for (const auto& c : kCases) {
        const int w = static_cast<int>(c.row.size());
        std::vector<uint8_t> px;
        for (uint8_t v : c.row) px.insert(px.end(), {v, v, v, 255});
        Table* src = memory2D(w, 1, kDataRGBA8, px);
        save(src, path("pk.tga"), "pixeldepth=24 compress=1");
        const std::vector<uint8_t> b = readFile(path("pk.tga"));
        std::vector<int> headers;
        // Walks from packet to packet after the 18-byte header. At depth 24 a repeat packet takes
        // 1 + 3 bytes and one with n separate pixels takes 1 + 3n, so header 3 moves on by 13.
        for (size_t i = 18; i < b.size();) {
            headers.push_back(b[i]);
            const int n = (b[i] & 0x7F) + 1;
            i += 1 + 3 * ((b[i] & 0x80) ? 1 : n);
        }
        EXPECT_EQ(headers, c.headers);
    }
    std::vector<uint8_t> flat(300 * 4, 7);
    save(memory2D(300, 1, kDataRGBA8, flat), path("flat.tga"), "compress=1");
    const std::vector<uint8_t> b = readFile(path("flat.tga"));
    // 300 equal pixels split into 128 + 128 + 44. Each packet is a header and one 4-byte pixel,
    // which puts the headers at 18, 23 and 28.
    ASSERT_EQ(b.size(), 18u + 3 * 5);
    EXPECT_EQ(std::vector<int>({b[18], b[23], b[28]}), std::vector<int>({255, 255, 128 + 43}));
    // Compressed files are written in file-row order only.
    Table* f = object(kFileResident);
    const int32_t res[2] = {4, 4};
    ASSERT_EQ(
        CreateTable(f, kDataRGBA8, res, kFormatTarga, path("order.tga").c_str(), 0, "compress=1"),
        0u);
    ASSERT_EQ(closeTable(f), 0u);
    // Table row 0 is the last of the four file rows, so a compressed write cannot begin there; it
    // has to start with row 3.
    const int32_t top[2] = {0, 0};
    int32_t n = 0;
    EXPECT_EQ(f->putRun(f, top, 4, &n, flat.data()), rsTableError | rsSequentialWriteOnly);
    // The name is enough to claim a file, in either case, but it needs a real extension: "tga"
    // without a dot is not one.
    EXPECT_EQ(targaIdentify(nullptr, "X.TGA"), 1);
    EXPECT_EQ(targaIdentify(nullptr, "tga"), 0);
}

TEST_F(Targa, DamagedFilesGiveCodes) {
    // A colour map of 2 entries and an index outside it.
    writeFile(path("idx.tga"), targaFile(1, 8, 2, 1, {0, 5}, {1, 2, 3, 4, 5, 6}, 24));
    Table* t = object(kMemResident);
    EXPECT_EQ(createTableFromFile(t, kDataRGBA8, "x", nullptr, path("idx.tga").c_str(), nullptr),
              rsTableError | rsBadFile);
    // Each case breaks one thing. "short pixels" has 11 of the 12 bytes that 2x2 needs at depth
    // 24. "huge size" claims 2147385345 pixels, over 8 GB at 4 bytes each, with 40 bytes present,
    // so the size arithmetic must not wrap. "packets past the end" covers 8 of 16 pixels before
    // its third packet breaks off one byte early.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        RenderStatus want;
    } kCases[] = {
        {"image type 4", targaFile(4, 24, 2, 2, std::vector<uint8_t>(12)),
         rsTableError | rsFormatNotSupported},
        {"depth 12", targaFile(2, 12, 2, 2, std::vector<uint8_t>(12)),
         rsTableError | rsFormatNotSupported},
        {"short pixels", targaFile(2, 24, 2, 2, std::vector<uint8_t>(11)),
         rsTableError | rsReadError},
        {"huge size", targaFile(2, 32, 65535, 32767, std::vector<uint8_t>(40)),
         rsTableError | rsReadError},
        {"15-bit map", targaFile(1, 8, 1, 1, {0}, {0, 0}, 15), rsTableError | rsFormatNotSupported},
        {"packets past the end",
         targaFile(10, 24, 4, 4, {0x83, 1, 2, 3, 0x83, 1, 2, 3, 0x83, 1, 2}),
         rsTableError | rsReadError},
        {"zero width", targaFile(2, 24, 0, 2, std::vector<uint8_t>(12)), rsTableError | rsBadFile},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        writeFile(path("bad.tga"), c.file);
        Table* b = object(kMemResident);
        EXPECT_EQ(
            createTableFromFile(b, kDataRGBA8, "x", nullptr, path("bad.tga").c_str(), nullptr),
            c.want);
    }
    // Every cut of a good compressed file gets a code.
    const std::vector<uint8_t> px = smoothImage(20, 6, true);
    save(memory2D(20, 6, kDataRGBA8, px), path("good.tga"), "compress=1");
    const std::vector<uint8_t> good = readFile(path("good.tga"));
    // Tries lengths 0, 3, 6 and so on, from an empty file up, and stops short of the full size so
    // that at least one byte is missing. The code depends on where the cut falls, so the check is
    // just that it is not 0.
    for (size_t cut = 0; cut < good.size(); cut += 3) {
        writeFile(path("cut.tga"),
                  std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
        Table* b = object(kMemResident);
        EXPECT_NE(
            createTableFromFile(b, kDataRGBA8, "x", nullptr, path("cut.tga").c_str(), nullptr), 0u)
            << cut;
    }
}

}  // namespace
}  // namespace vlr::test
