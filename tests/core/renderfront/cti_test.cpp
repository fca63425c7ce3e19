/*
 * Writes, reads and rejects CTI picture files through the table interface. A file is four magic
 * bytes, two 32-bit sizes and then four bytes a pixel, row after row. One test copies a memory
 * table into a new file and compares it with a stored one byte by byte; the other builds files by
 * hand to reach partial reads and damaged headers.
 */
#include "tests/core/renderfront/fixture.h"

namespace vlr::test {
namespace {

// fixtures/golden3x2.cti: the 3 x 2 picture below as the writer stores it.
const std::vector<uint8_t> kGoldenPixels = {255, 0, 0, 255, 0,   255, 0,   128, 0, 0, 255, 0,  //
                                            1,   2, 3, 4,   250, 251, 252, 253, 9, 8, 7,   6};

TEST_F(ImageFiles, CtiRoundTripsAndMatchesTheGoldenFile) {
    Table* src = memory2D(3, 2, kDataRGBA8, kGoldenPixels);
    const std::string file = path("out.cti");
    Table* f = object(kFileResident);
    const int32_t res[2] = {3, 2};
    ASSERT_EQ(CreateTable(f, kDataRGBA8, res, ctiFormat, file.c_str(), 0, nullptr), 0u);
    ASSERT_EQ(copyTable(src, f, nullptr), 0u);
    ASSERT_EQ(closeTable(f), 0u);
    ASSERT_EQ(releaseTable(f), 0u);
    // The table is already released here, so it must leave the fixture's list.
    tables.erase(std::find(tables.begin(), tables.end(), f));
    EXPECT_EQ(readFile(file), readFile(VLX_FIXTURES "/golden3x2.cti"));
    Table* back = nullptr;
    ASSERT_EQ(load(VLX_FIXTURES "/golden3x2.cti", &back), 0u);
    EXPECT_EQ(pixels(back, 4), kGoldenPixels);
}

TEST_F(ImageFiles, CtiAddressesPixelsAcrossRowEnds) {
    std::vector<uint8_t> px(3 * 3 * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> bytes = {0x68, 0x10, 0x08, 0x4D};
    put32(bytes, 3);
    put32(bytes, 3);
    bytes.insert(bytes.end(), px.begin(), px.end());
    writeFile(path("p.cti"), bytes);
    Table* t = object(kFileResident);
    ASSERT_EQ(openTable(t, kDataRGBA8, nullptr, path("p.cti").c_str(), kAccessRead, nullptr), 0u);
    std::vector<uint8_t> buf(20);
    int32_t done = 0;
    // Pixel (1, 1) is number 1 * 3 + 1 = 4, at byte 16. Five pixels from there cross a row end and
    // use up the file; a sixth is an error.
    const int32_t at[2] = {1, 1};
    ASSERT_EQ(t->read(t, at, 5, &done, buf.data()), 0u);
    EXPECT_EQ(done, 5);
    EXPECT_EQ(std::vector<uint8_t>(px.begin() + 16, px.end()), buf);
    EXPECT_EQ(t->read(t, at, 6, &done, buf.data()), rsTableError | rsReadError);

    // A header cut short is a read error, while a whole header that promises too much is a bad
    // file: 2 x 1 needs 8 bytes and 4 follow. The huge sizes need more bytes than a signed 64-bit
    // count holds.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        RenderStatus code;
    } bad[] = {
        {"magic", {0x69, 0x10, 0x08, 0x4D, 1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4}, rsBadFile},
        {"short header", {0x68, 0x10, 0x08, 0x4D, 1, 0}, rsReadError},
        {"pixels beyond the file",
         {0x68, 0x10, 0x08, 0x4D, 2, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4},
         rsBadFile},
        {"huge header",
         {0x68, 0x10, 0x08, 0x4D, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F},
         rsBadFile},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        writeFile(path("bad.cti"), c.file);
        Table* b = nullptr;
        EXPECT_EQ(load(path("bad.cti"), &b), rsTableError | c.code);
    }
    Table* missing = nullptr;
    EXPECT_EQ(load(path("none.cti"), &missing), rsTableError | rsOpenError);
}

}  // namespace
}  // namespace vlr::test
