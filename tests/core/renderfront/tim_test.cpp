/*
 * Builds TIM images byte by byte in memory, writes them to files and checks what the image loader
 * makes of them: exact pixels for indexed and direct modes, status codes for the files it refuses,
 * and the limits of single row reads. timBytes makes the bytes, and some refusal cases damage them
 * afterwards. The files then go through load and pixels, or through openTable and the table's read
 * where a request is aimed at one spot. The last test takes ImageMagick's reading of the same file
 * as its reference.
 */
#include <cstring>

#include "tests/core/renderfront/fixture.h"

namespace vlr::test {
namespace {

struct Clut {
    uint16_t w, h;
    std::vector<uint16_t> entries;  // the first row; further rows repeat 0x7FFF
};

// A TIM file: header, colour tables, image block of w words by h rows.
std::vector<uint8_t> timBytes(uint8_t id, uint8_t version, uint32_t flags,
                              const std::vector<Clut>& cluts, uint16_t w, uint16_t h,
                              const std::vector<uint16_t>& words) {
    std::vector<uint8_t> b = {id, version, 0, 0};
    put32(b, flags);
    for (const Clut& c : cluts) {
        // The length counts its own block header too: four bytes for itself and eight for position
        // and size. A table of 16 by 1 gives 12 + 32 = 44.
        put32(b, 12u + 2u * c.w * c.h);
        put16(b, 0);
        put16(b, 0);
        put16(b, c.w);
        put16(b, c.h);
        for (int r = 0; r < c.h; ++r)
            for (int i = 0; i < c.w; ++i) put16(b, r == 0 ? c.entries[i] : 0x7FFF);
    }
    put32(b, 12u + 2u * w * h);
    put16(b, 0);
    put16(b, 0);
    put16(b, w);
    put16(b, h);
    // The words go out as given, without a check against w and h, so a case can declare 0xFFFF by
    // 0xFFFF and supply no pixels.
    for (uint16_t v : words) put16(b, v);
    return b;
}

std::vector<uint16_t> ramp(int n, uint16_t step) {
    std::vector<uint16_t> v(n);
    // The cast keeps the low 16 bits: 255 * 0x0421 is 0x41CDF and ends as 0x1CDF.
    for (int i = 0; i < n; ++i) v[i] = static_cast<uint16_t>(i * step);
    return v;
}

using Px = std::array<uint8_t, 4>;

struct ReadCase {
    const char* what;
    std::vector<uint8_t> file;
    int32_t width, height;
    std::vector<std::pair<int, Px>> pixels;  // pixel index, expected RGBA
};

TEST_F(ImageFiles, TimReadsIndexedAndDirectColour) {
    // Colour words: red in bits 0-4, green 5-9, blue 10-14.
    std::vector<uint16_t> clut16 = ramp(16, 1);       // entry i: red i << 3
    clut16[0] = 0x0000;                               // transparent black
    clut16[15] = 0x7C00;                              // blue 248
    // Step 0x20 puts the low five bits of i in green and the rest in blue, so entry 33 (0x0420)
    // reads as green 8, blue 8.
    std::vector<uint16_t> clut256 = ramp(256, 0x20);  // entry i: green (i & 31) << 3 ...
    // Red 31 with bit 15 set, expected as 248 and opaque; as index 0xC8 it tells the high byte of
    // a word from the low one.
    clut256[200] = 0x801F;
    const ReadCase cases[] = {
        {"4-bit: four indices a word, lowest nibble first",
         timBytes(0x10, 0, 8, {{16, 1, clut16}}, 10, 1, std::vector<uint16_t>(10, 0xF310)),
         40,
         1,
         {{0, {0, 0, 0, 0}}, {1, {8, 0, 0, 255}}, {2, {24, 0, 0, 255}}, {3, {0, 0, 248, 255}}}},
        {"4-bit through a table of two rows: the second row is skipped",
         timBytes(0x10, 0, 8, {{16, 2, clut16}}, 1, 2, {0x0001, 0x0F00}),
         4,
         2,
         {{0, {8, 0, 0, 255}}, {6, {0, 0, 248, 255}}}},
        {"8-bit: two indices a word, low byte first",
         timBytes(0x10, 0, 9, {{256, 1, clut256}}, 2, 1, {0xC801, 0x0021}),
         4,
         1,
         {{0, {0, 8, 0, 255}}, {1, {248, 0, 0, 255}}, {2, {0, 8, 8, 255}}, {3, {0, 0, 0, 0}}}},
        {"mixed mode: the 256-entry table wins over the 16-entry one",
         timBytes(0x10, 0, 0xC, {{16, 1, clut16}, {256, 1, clut256}}, 1, 1, {0x01C8}),
         2,
         1,
         {{0, {248, 0, 0, 255}}, {1, {0, 8, 0, 255}}}},
        {"15-bit direct: black is transparent unless bit 15 is set",
         timBytes(0x10, 0, 2, {}, 3, 1, {0x0000, 0x8000, 0x001F}),
         3,
         1,
         {{0, {0, 0, 0, 0}}, {1, {0, 0, 0, 255}}, {2, {248, 0, 0, 255}}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("case.tim");
        writeFile(file, c.file);
        Table* t = nullptr;
        ASSERT_EQ(load(file, &t), 0u);
        EXPECT_EQ(t->resolution[0], c.width);
        EXPECT_EQ(t->resolution[1], c.height);
        const std::vector<uint8_t> px = pixels(t, 4);
        // Only the listed pixels are compared. In the first case the word 0xF310 yields the
        // indices 0, 1, 3 and 15, hence reds 8 and 24 from entries 1 and 3 and blue 248 from entry
        // 15.
        for (const auto& [i, want] : c.pixels) {
            const Px got = {px[4 * i], px[4 * i + 1], px[4 * i + 2], px[4 * i + 3]};
            EXPECT_EQ(got, want) << "pixel " << i;
        }
    }
}

TEST_F(ImageFiles, TimRefusesOtherModesAndMalformedFiles) {
    const std::vector<uint16_t> clut16 = ramp(16, 1);
    std::vector<uint8_t> truncated = timBytes(0x10, 0, 2, {}, 4, 4, ramp(16, 1));
    // Drops the last word, so the fourth row is one pixel short.
    truncated.resize(truncated.size() - 2);
    std::vector<uint8_t> longClut = timBytes(0x10, 0, 8, {{16, 1, clut16}}, 1, 1, {0});
    // Offset 8 is the colour block's length, after four identifying bytes and four of flags; the
    // true value is 44, and the whole file has only 66 bytes.
    longClut[8] = 0x59;  // block length 601
    longClut[9] = 0x02;
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        RenderStatus code;
    } cases[] = {
        {"identifier", timBytes(0x11, 0, 2, {}, 1, 1, {0}), rsBadFile},
        {"version 1", timBytes(0x10, 1, 2, {}, 1, 1, {0}), rsCantDetermineFormat},
        {"24-bit", timBytes(0x10, 0, 3, {}, 3, 1, {0, 0, 0}), rsBadFile},
        {"mode 5", timBytes(0x10, 0, 5, {}, 1, 1, {0}), rsBadFile},
        {"15-bit with a colour table", timBytes(0x10, 0, 10, {{16, 1, clut16}}, 1, 1, {0}),
         rsBadFile},
        {"4-bit without one", timBytes(0x10, 0, 0, {}, 1, 1, {0}), rsBadFile},
        {"rows beyond the file", truncated, rsBadFile},
        {"empty image", timBytes(0x10, 0, 2, {}, 0, 0, {}), rsBadFile},
        {"huge image, no rows", timBytes(0x10, 0, 2, {}, 0xFFFF, 0xFFFF, {}), rsBadFile},
        {"colour block too long", longClut, rsReadError},
        {"short header", {0x10, 0, 0}, rsReadError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = path("bad.tim");
        writeFile(file, c.file);
        Table* t = nullptr;
        EXPECT_EQ(load(file, &t), rsTableError | c.code);
    }
}

TEST_F(ImageFiles, TimRowReadsStayInsideTheRequest) {
    const std::string file = path("rows.tim");
    writeFile(file, timBytes(0x10, 0, 2, {}, 3, 2, {0x001F, 0x03E0, 0x7C00, 1, 2, 3}));
    Table* t = object(kFileResident);
    ASSERT_EQ(openTable(t, kDataRGBA8, nullptr, file.c_str(), kAccessRead, nullptr), 0u);
    // Room for eight pixels, filled with a marker so that a write past the three requested ones
    // shows.
    std::vector<uint8_t> buf(4 * 8, 0xAB);
    int32_t done = 0;
    const int32_t row1[2] = {0, 1};
    ASSERT_EQ(t->read(t, row1, 3, &done, buf.data()), 0u);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(buf[12], 0xAB) << "nothing beyond count pixels";
    EXPECT_EQ(buf[0], 8);
    // Four pixels from column 1 would run past the three-pixel row into the next.
    const int32_t mid[2] = {1, 0};
    EXPECT_EQ(t->read(t, mid, 4, &done, buf.data()), rsTableError | rsReadError);
    const int32_t past[2] = {0, 1};
    EXPECT_EQ(t->read(t, past, 6, &done, buf.data()), rsTableError | rsReadError);
    const int32_t col[2] = {2, 0};
    ASSERT_EQ(t->read(t, col, 1, &done, buf.data()), 0u);
    EXPECT_EQ(buf[2], 248) << "a request inside a row starts at its column";
    // Identification here goes by the name alone, as the first argument is null: capitals count,
    // and a name without a dot does not.
    EXPECT_EQ(timIdentify(nullptr, "PICTURE.TIM"), 1);
    EXPECT_EQ(timIdentify(nullptr, "tim"), 0);
    EXPECT_EQ(timIdentify(nullptr, "a.b"), 0);
}

// ImageMagick reads TIM files too: its pixels match ours in the top five bits
// of each component (it widens 5-bit values with their high bits).
TEST_F(ImageFiles, TimAgreesWithImageMagick) {
    if (!haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    std::vector<uint16_t> clut = ramp(256, 0x0421);
    std::vector<uint16_t> words;
    // In the indexed file each word makes two pixels, so that picture is 16 wide.
    for (int i = 0; i < 8 * 4; ++i) words.push_back(static_cast<uint16_t>((i * 37) & 0x7FFF));
    const std::vector<std::vector<uint8_t>> files = {
        timBytes(0x10, 0, 2, {}, 8, 4, words),
        timBytes(0x10, 0, 9, {{256, 1, clut}}, 8, 4, words),
    };
    for (const auto& bytes : files) {
        const std::string file = path("peer.tim");
        writeFile(file, bytes);
        Table* t = nullptr;
        ASSERT_EQ(load(file, &t), 0u);
        const std::vector<uint8_t> ours = pixels(t, 4);
        const std::vector<uint8_t> theirs = imPixels(file, false);
        ASSERT_EQ(theirs.size(), ours.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            // Alpha is left out of the comparison. A full component is 248 here and 255 there, and
            // both give 31 once shifted by 3.
            if (i % 4 == 3) continue;
            ASSERT_EQ(ours[i] >> 3, theirs[i] >> 3) << "byte " << i;
        }
    }
}

}  // namespace
}  // namespace vlr::test
