/*
 * Writes table files and reads them back, checking pixels, names, flags, offsets and error codes.
 * The files come from two sources: writeNative goes through the library's own writer, while
 * nativeFile lays the bytes down by hand so that byte order, storage code and size can be chosen
 * freely. The test for damaged files then patches single bytes or cuts a file short. Results are
 * read either through load, which makes a memory table, or through a file table opened with
 * openTable.
 */
#include <cstring>

#include "core/render/memory.h"
#include "tests/core/render/tables/fixture.h"

namespace vlr::test {
namespace {

// GoogleTest's ASSERT macros need a function that returns void, so writeNative can use them while
// load, which returns a table, uses EXPECT. A failed ASSERT in writeNative leaves only the helper,
// and the calling test goes on.
struct Native : TableTest {
    // Writes a memory table's pixels into a new native file of the entry.
    void writeNative(const std::string& file, int32_t entry, int32_t dataType, int32_t w, int32_t h,
                     const std::vector<uint8_t>& px, int32_t elem, const char* name = "pic") {
        Table* f = object(kFileResident);
        const int32_t res[2] = {w, h};
        ASSERT_EQ(CreateTable(f, dataType, res, entry, file.c_str(), 0, nullptr), 0u);
        ASSERT_EQ(setTableName(f, name), 0u);
        ASSERT_EQ(closeTable(f), 0u);
        // Rows go in from the top down because a run-length file takes them only in order;
        // RunLengthRandomAccess checks the refusal.
        for (int32_t y = 0; y < h; ++y) {
            const int32_t pos[2] = {0, y};
            int32_t n = 0;
            ASSERT_EQ(
                f->putRun(f, pos, w, &n,
                          const_cast<uint8_t*>(px.data() + static_cast<size_t>(y) * w * elem)),
                0u);
            EXPECT_EQ(n, w);
        }
        ASSERT_EQ(closeTable(f), 0u);
    }
    Table* load(const std::string& file, int32_t dataType, const char* options = nullptr) {
        Table* t = object(kMemResident);
        EXPECT_EQ(createTableFromFile(t, dataType, "loaded", nullptr, file.c_str(), options), 0u);
        return t;
    }
};

// Red changes after 1 + y % 5 pixels, so the rows cycle through run lengths 1 to 5, and the step
// in blue at w / 2 cuts a run that spans the middle. With w = 16, row 7 gives runs of 3, 3, 2, 1,
// 3, 3 and 1 pixels. Red wraps past 255, but neighbouring runs still differ, so they can't merge.
std::vector<uint8_t> stripes(int w, int h) {
    // Runs of varied length, some crossing where rows would join.
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>((x / (1 + y % 5)) * 40);
            p[1] = static_cast<uint8_t>(y * 3);
            p[2] = static_cast<uint8_t>(x < w / 2 ? 10 : 200);
            p[3] = 255;
        }
    return px;
}

TEST_F(Native, ColourAndRunLengthRoundTrip) {
    const int w = 37, h = 23;
    const std::vector<uint8_t> px = stripes(w, h);
    for (int32_t entry : {kFormatNative, kFormatNativeRuns}) {
        SCOPED_TRACE(entry);
        const std::string file = path("img" + std::to_string(entry) + ".txr");
        writeNative(file, entry, kDataRGBA8, w, h, px, 4, "stripes");
        int32_t f = -1;
        // Both files end in .txr, so the extension can't tell the plain format from the run-length
        // one.
        ASSERT_EQ(identifyTableFormat(nullptr, file.c_str(), ctx, &f, nullptr), 0u);
        EXPECT_EQ(f, entry);
        Table* t = load(file, kDataRGBA8);
        EXPECT_EQ(pixels(t, 4), px);
        Table* opened = object(kFileResident);
        ASSERT_EQ(openTable(opened, kDataRGBA8, nullptr, file.c_str(), kAccessRead, nullptr), 0u);
        char name[32];
        getTableName(opened, name, sizeof name);
        EXPECT_STREQ(name, "stripes");
        // RGB8 reads keep r, g, b.
        Table* rgb = load(file, kDataRGB8);
        const std::vector<uint8_t> got = pixels(rgb, 3);
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
            ASSERT_EQ(got[3 * i + 1], px[4 * i + 1]) << i;
        EXPECT_TRUE(rgb->flags & kTableOpaque);
    }
    // One colour: one record per row, each of the full width.
    const std::vector<uint8_t> flat(static_cast<size_t>(w) * h * 4, 9);
    writeNative(path("flat.txr"), kFormatNativeRuns, kDataRGBA8, w, h, flat, 4);
    // A record takes 6 bytes, four of colour and a 16-bit count. One run of 37 pixels in each of
    // 23 rows makes 138 bytes after the 1024-byte header. Runs that went on into the next row
    // would give a smaller file.
    EXPECT_EQ(readFile(path("flat.txr")).size(), 1024u + 6u * h);
}

TEST_F(Native, RunLengthRandomAccess) {
    const int w = 16, h = 60;
    const std::vector<uint8_t> px = stripes(w, h);
    writeNative(path("rle.txr"), kFormatNativeRuns, kDataRGBA8, w, h, px, 4);
    Table* t = object(kFileResident);
    ASSERT_EQ(openTable(t, kDataRGBA8, nullptr, path("rle.txr").c_str(), kAccessRead, nullptr), 0u);
    EXPECT_TRUE(t->flags & kTableCompressed);
    // The rows jump backwards as well as forwards, so a reader that can only go on from its last
    // position fails here. Column 3 can also lie inside a run: in row 59 the first run covers
    // columns 0 to 4.
    for (int32_t y : {10, 40, 5, 59, 0, 41}) {
        SCOPED_TRACE(y);
        std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
        const int32_t pos[2] = {3, y};
        int32_t n = 0;
        ASSERT_EQ(t->getRun(t, pos, 10, &n, row.data()), 0u);
        EXPECT_EQ(std::memcmp(row.data(), &px[(static_cast<size_t>(y) * w + 3) * 4], 40), 0);
    }
    // Runs as records, cut at the run's end.
    Table* r = object(kFileResident);
    ASSERT_EQ(openTable(r, kDataRuns, nullptr, path("rle.txr").c_str(), kAccessRead, nullptr), 0u);
    SBRun runs[32];
    const int32_t pos[2] = {0, 7};
    int32_t n = 0;
    ASSERT_EQ(r->getRun(r, pos, w, &n, runs), 0u);
    int total = 0;
    // n counts records here, not pixels, so the pixels have to be summed: row 7 gives 3 + 3 + 2 +
    // 1 + 3 + 3 + 1 = 16.
    for (int i = 0; i < n; ++i) total += runs[i].count;
    EXPECT_EQ(total, w);
    // Writing out of order is refused.
    Table* wr = object(kFileResident);
    const int32_t res[2] = {4, 4};
    ASSERT_EQ(
        CreateTable(wr, kDataRGBA8, res, kFormatNativeRuns, path("seq.txr").c_str(), 0, nullptr),
        0u);
    ASSERT_EQ(closeTable(wr), 0u);
    uint8_t four[16] = {};
    const int32_t second[2] = {0, 1};
    // Row 1 is offered before row 0 has been written. Run-length rows have no fixed size, so they
    // must follow one another.
    EXPECT_EQ(wr->putRun(wr, second, 4, &n, four), rsTableError | rsSequentialWriteOnly);
}

// A native file built by hand, in either byte order.
std::vector<uint8_t> nativeFile(bool bigEndian, int16_t code, int16_t w, int16_t h,
                                const std::vector<uint8_t>& texels, int texelBytes,
                                const std::string& name = "") {
    // The header starts out zeroed, so fields not set below read as zero and the name ends with a
    // zero byte. The name starts at byte 6 and the height at byte 160, so a name must stay shorter
    // than 154 characters.
    std::vector<uint8_t> f(1024, 0);
    // Values are split by shifts, so the host's byte order plays no part: 0x0102 is stored as 02
    // 01, or as 01 02 with bigEndian set.
    auto put16 = [&](size_t off, uint16_t v) {
        f[off + (bigEndian ? 1 : 0)] = static_cast<uint8_t>(v);
        f[off + (bigEndian ? 0 : 1)] = static_cast<uint8_t>(v >> 8);
    };
    auto put32 = [&](size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[off + (bigEndian ? 3 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(0, 0xE880);
    put16(4, 2);
    std::memcpy(&f[6], name.data(), name.size());
    put16(160, static_cast<uint16_t>(h));
    put16(162, static_cast<uint16_t>(w));
    put16(168, static_cast<uint16_t>(code));
    // These are the ends of a depth map's range, stored at bytes 780 and 784. Copying the floats
    // into uint32_t lets put32 order their bytes like the other fields.
    float lo = 1.0f, hi = 2.0f;
    uint32_t blo, bhi;
    std::memcpy(&blo, &lo, 4);
    std::memcpy(&bhi, &hi, 4);
    put32(772 + 8, blo);
    put32(772 + 12, bhi);
    // The size of texels must be a multiple of texelBytes, or the last copy would read past the
    // end; an empty vector gives a bare header. Texels are taken to be in little-endian order, and
    // 4-byte ones are stored unchanged in both orders.
    for (size_t i = 0; i < texels.size(); i += texelBytes) {
        // 8-byte texels: one 32-bit word, then two 16-bit words (code 30) or
        // two 32-bit words (code 29), each in the file's order.
        std::vector<uint8_t> t(texels.begin() + static_cast<long>(i),
                               texels.begin() + static_cast<long>(i) + texelBytes);
        if (bigEndian && texelBytes == 8) {
            std::reverse(t.begin(), t.begin() + 4);
            // The two 16-bit words are swapped one by one, since reversing all four bytes at once
            // would also exchange the words.
            if (code == 30) {
                std::swap(t[4], t[5]);
                std::swap(t[6], t[7]);
            } else {
                std::reverse(t.begin() + 4, t.end());
            }
        }
        f.insert(f.end(), t.begin(), t.end());
    }
    return f;
}

TEST_F(Native, ByteSwappedFilesReadTheSame) {
    std::vector<uint8_t> depth;
    // Depth 0.0 lies outside the header's range of 1 to 2 and is treated specially below. b[4] and
    // b[6] are the low bytes of two 16-bit words, so 1 and 2 would read as 256 and 512 if their
    // bytes were not swapped back.
    for (float d : {1.5f, 0.0f, 2.0f, 1.25f}) {
        uint8_t b[8] = {};
        std::memcpy(b, &d, 4);
        b[4] = 1;
        b[6] = 2;
        depth.insert(depth.end(), b, b + 8);
    }
    writeFile(path("le.dep"), nativeFile(false, 30, 2, 2, depth, 8, "depth"));
    writeFile(path("be.dep"), nativeFile(true, 30, 2, 2, depth, 8, "depth"));
    Table* le = load(path("le.dep"), kDataDepth);
    Table* be = load(path("be.dep"), kDataDepth);
    EXPECT_EQ(pixels(le, 8), depth);
    EXPECT_EQ(pixels(be, 8), depth);
    EXPECT_EQ(be->format, kLayoutDepth);
    Table* beFile = object(kFileResident);
    ASSERT_EQ(openTable(beFile, kDataDepth, nullptr, path("be.dep").c_str(), kAccessRead, nullptr),
              0u);
    // A file table reports how it is stored and a loaded one how it lies in memory, so the same
    // file gives kFormatNativeDepth here and kLayoutDepth above.
    EXPECT_EQ(beFile->format, kFormatNativeDepth);
    EXPECT_TRUE(beFile->flags & kTableSwapped);
    char name[16];
    getTableName(beFile, name, sizeof name);
    EXPECT_STREQ(name, "depth");
    // Depth to grey: (depth - 1) * 255 / (2 - 1); zero depth is red in runs.
    Table* grey = load(path("be.dep"), kDataRGBA8);
    const std::vector<uint8_t> g = pixels(grey, 4);
    // Grey values are cut, not rounded: depth 1.5 gives 127.5 and so 127, and 1.25 gives 63.75 and
    // so 63.
    EXPECT_EQ(g[0], 127);
    EXPECT_EQ(g[8], 255);
    EXPECT_EQ(g[12], 63);
    Table* runs = object(kFileResident);
    ASSERT_EQ(openTable(runs, kDataRuns, nullptr, path("le.dep").c_str(), kAccessRead, nullptr),
              0u);
    SBRun r[4];
    const int32_t pos[2] = {0, 0};
    int32_t n = 0;
    ASSERT_EQ(runs->getRun(runs, pos, 2, &n, r), 0u);
    // Row 0 holds depths 1.5 and 0.0, which give different colours and therefore two runs; the
    // second is the zero depth.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(r[1].r, 255);
    EXPECT_EQ(r[1].g, 0);
    // A map without a depth range reads black instead of dividing by zero.
    std::vector<uint8_t> flatRange = nativeFile(false, 30, 2, 2, depth, 8);
    std::memset(&flatRange[772 + 12], 0, 4);
    // Both ends of the range are now 1.0, so the divisor in the grey formula would be 0.
    std::memcpy(&flatRange[772 + 12], &flatRange[772 + 8], 4);
    writeFile(path("flat.dep"), flatRange);
    Table* flat = load(path("flat.dep"), kDataRGBA8);
    EXPECT_EQ(pixels(flat, 4)[0], 0);
    // A depth map opens only as depth, colour or runs.
    Table* wrong = object(kFileResident);
    EXPECT_EQ(openTable(wrong, kDataBump, nullptr, path("le.dep").c_str(), kAccessRead, nullptr),
              rsTableError | rsDatatypeNotSupported);
}

TEST_F(Native, StorageCodesNamesAndOneDimension) {
    std::vector<uint8_t> tex(4 * 4 * 4);
    // The 64 bytes all differ, so a swapped channel or a moved texel would show.
    for (size_t i = 0; i < tex.size(); ++i) tex[i] = static_cast<uint8_t>(i);
    writeFile(path("c21.txr"), nativeFile(false, 21, 4, 4, tex, 4));
    int32_t f = -1;
    ASSERT_EQ(identifyTableFormat(nullptr, path("c21.txr").c_str(), ctx, &f, nullptr), 0u);
    EXPECT_EQ(f, kFormatNative);
    EXPECT_EQ(pixels(load(path("c21.txr"), kDataRGBA8), 4), tex);
    // Code 99 is not a storage code.
    writeFile(path("c99.txr"), nativeFile(false, 99, 4, 4, tex, 4));
    Table* bad = object(kFileResident);
    EXPECT_EQ(openTable(bad, kDataRGBA8, nullptr, path("c99.txr").c_str(), kAccessRead, "format=1"),
              rsTableError | rsNotSupported);

    const std::string n127(127, 'n'), n200(200, 'm');
    const std::vector<uint8_t> px(4 * 4 * 4, 50);
    writeNative(path("n127.txr"), kFormatNative, kDataRGBA8, 4, 4, px, 4, n127.c_str());
    writeNative(path("n200.txr"), kFormatNative, kDataRGBA8, 4, 4, px, 4, n200.c_str());
    // The buffer is larger than either name, so the cut to 127 characters can't come from here.
    char name[256];
    for (const auto& [file, want] :
         {std::pair{"n127.txr", n127}, std::pair{"n200.txr", n200.substr(0, 127)}}) {
        Table* t = object(kFileResident);
        ASSERT_EQ(openTable(t, kDataRGBA8, nullptr, path(file).c_str(), kAccessRead, nullptr), 0u);
        getTableName(t, name, sizeof name);
        EXPECT_EQ(std::string(name), want);
    }

    // One-dimensional colour and byte tables (ramps).
    float keys[2] = {0, 1};
    const uint8_t colours[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    Table* ramp = object(kFileResident);
    // Five texels are spread evenly over the keys 0 to 1, which gives 0, 63.75, 127.5, 191.25 and
    // 255. They are rounded to the nearest number, halves upwards, so 128 is expected in the
    // middle.
    ASSERT_EQ(create1D(kDataRGBA8, 5, 2, keys, colours, ramp, path("ramp.t1d").c_str(), 0, nullptr),
              0u);
    ASSERT_EQ(closeTable(ramp), 0u);
    Table* back = load(path("ramp.t1d"), kDataRGBA8);
    EXPECT_EQ(back->maxDim, 0);
    EXPECT_TRUE(back->flags & kTableOpaque);
    const std::vector<uint8_t> r = [&] {
        std::vector<uint8_t> out(20);
        const int32_t pos[1] = {0};
        int32_t n = 0;
        EXPECT_EQ(back->getRun(back, pos, 5, &n, out.data()), 0u);
        return out;
    }();
    EXPECT_EQ(std::vector<int>({r[0], r[4], r[8], r[12], r[16]}),
              std::vector<int>({0, 64, 128, 191, 255}));
    const uint8_t bytes[2] = {10, 20};
    Table* bramp = object(kFileResident);
    ASSERT_EQ(create1D(kDataByte, 3, 2, keys, bytes, bramp, path("ramp.tab").c_str(), 0, nullptr),
              0u);
    ASSERT_EQ(closeTable(bramp), 0u);
    int32_t fmt = -1;
    ASSERT_EQ(identifyTableFormat(nullptr, path("ramp.tab").c_str(), ctx, &fmt, nullptr), 0u);
    EXPECT_EQ(fmt, kFormatNativeByte1D);
}

TEST_F(Native, MipFilesKeepFileAndShownOffsets) {
    const std::vector<uint8_t> px = smoothImage(8, 8);
    Table* src = memory2D(8, 8, kDataRGBA8, px);
    Table* mem = object(kMemResident);
    ASSERT_EQ(img2txr(src, mem, "m", 0, nullptr), 0u);
    Table* file = object(kFileResident);
    ASSERT_EQ(img2txr(src, file, path("mip.txr").c_str(), 0, nullptr), 0u);
    Table* back = load(path("mip.txr"), kDataRGBA8);
    ASSERT_TRUE(back->flags & kTableMipMapped);
    const TableLevelDirectory* d = tableLevels(back);
    ASSERT_EQ(d->levelCount, 4);
    // The table made directly in memory from the same source is the reference for the one that
    // went through the file.
    ASSERT_EQ(back->dataBytes, mem->dataBytes);
    EXPECT_EQ(std::memcmp(back->data, mem->data, mem->dataBytes), 0) << "every level round-trips";

    // RGB8 levels: 3 bytes a texel in memory, 4 in the file.
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (size_t i = 0; i < 64; ++i) std::memcpy(&rgb[3 * i], &px[4 * i], 3);
    Table* src3 = memory2D(8, 8, kDataRGB8, rgb);
    Table* file3 = object(kFileResident);
    ASSERT_EQ(img2txr(src3, file3, path("mip3.txr").c_str(), 0, nullptr), 0u);
    const TableLevelDirectory* shown = tableLevels(file3);
    // The open table shows offsets for 3 bytes a texel: the first levels take 192, 48 and 12
    // bytes, so the next ones start at 192, 240 and 252.
    EXPECT_EQ(std::vector<uint32_t>({shown->levels[0].offset, shown->levels[1].offset,
                                     shown->levels[2].offset, shown->levels[3].offset}),
              std::vector<uint32_t>({0, 192, 240, 252}));
    const std::vector<uint8_t> bytes = readFile(path("mip3.txr"));
    auto at = [&](size_t off) {
        return bytes[off] | bytes[off + 1] << 8 | bytes[off + 2] << 16 | bytes[off + 3] << 24;
    };
    // The level directory follows the 1024-byte header and holds an offset every 8 bytes from its
    // byte 16. At 4 bytes a texel the first levels take 256, 64 and 16 bytes, hence 256, 320 and
    // 336.
    EXPECT_EQ(std::vector<int>({at(1024 + 16), at(1024 + 24), at(1024 + 32), at(1024 + 40)}),
              std::vector<int>({0, 256, 320, 336}));
    Table* back3 = load(path("mip3.txr"), kDataRGB8);
    ASSERT_EQ(back3->dataBytes, 252u + 3u);
    Table* mem3 = object(kMemResident);
    ASSERT_EQ(img2txr(src3, mem3, "m3", 0, nullptr), 0u);
    EXPECT_EQ(std::memcmp(back3->data, mem3->data, 255), 0);

    // One level of the file as a plain table.
    Table* lvl = load(path("mip.txr"), kDataRGBA8, "singlelevel=2");
    EXPECT_FALSE(lvl->flags & kTableMipMapped);
    EXPECT_EQ(lvl->resolution[0], 2);
    Table* tooDeep = object(kFileResident);
    // Levels count from 0, so 4 is one past the last.
    EXPECT_EQ(
        openTable(tooDeep, kDataRGBA8, nullptr, path("mip.txr").c_str(), kAccessRead, "curlevel=4"),
        rsTableError | rsInvalidArgument);
    // Bump tables are format 4 and open only as bump.
    Table* bump = object(kFileResident);
    ASSERT_EQ(img2bmp(src, bump, path("b.txr").c_str(), 0, nullptr), 0u);
    Table* asColour = object(kFileResident);
    EXPECT_EQ(openTable(asColour, kDataRGBA8, nullptr, path("b.txr").c_str(), kAccessRead, nullptr),
              rsTableError | rsDatatypeNotSupported);
    Table* b2 = load(path("b.txr"), kDataBump);
    EXPECT_EQ(b2->format, kLayoutMip);
    Table* bmem = object(kMemResident);
    ASSERT_EQ(img2bmp(src, bmem, "b", 0, nullptr), 0u);
    ASSERT_EQ(b2->dataBytes, bmem->dataBytes);
    EXPECT_EQ(std::memcmp(b2->data, bmem->data, bmem->dataBytes), 0) << "bump levels round-trip";
    // A cube environment file (storage code 28).
    Table* faces[6];
    for (auto& f : faces) f = memory2D(8, 8, kDataRGBA8, px);
    Table* envFile = object(kFileResident);
    ASSERT_EQ(img2env(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5], envFile,
                      path("env.e2d").c_str(), 0),
              0u);
    int32_t fmt = -1;
    ASSERT_EQ(identifyTableFormat(nullptr, path("env.e2d").c_str(), ctx, &fmt, nullptr), 0u);
    EXPECT_EQ(fmt, kFormatNativeMip28);
    Table* envBack = load(path("env.e2d"), kDataRGBA8);
    Table* envMem = object(kMemResident);
    ASSERT_EQ(img2env(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5], envMem, "env", 0),
              0u);
    // Six faces of 8 columns lie side by side, which makes 48 x 8 texels.
    EXPECT_EQ(envBack->resolution[0], 48);
    EXPECT_EQ(std::memcmp(envBack->data, envMem->data, 48 * 8 * 4), 0);
    EXPECT_TRUE(envBack->flags & kTableOpaque);
}

TEST_F(Native, DamagedFilesGiveCodes) {
    const std::vector<uint8_t> px = stripes(12, 9);
    writeNative(path("good.txr"), kFormatNativeRuns, kDataRGBA8, 12, 9, px, 4);
    Table* src = memory2D(12, 9, kDataRGBA8, px);
    Table* mip = object(kFileResident);
    ASSERT_EQ(img2txr(src, mip, path("goodmip.txr").c_str(), 0, nullptr), 0u);
    for (const char* name : {"good.txr", "goodmip.txr"}) {
        const std::vector<uint8_t> good = readFile(path(name));
        // Cuts come every 7 bytes up to about 1200, covering the header and the start of the data
        // closely, then every 61 to keep the number of files down. The first cut leaves an empty
        // file, and none reaches the full size, so success would always be wrong.
        for (size_t cut = 0; cut < good.size(); cut += (cut < 1200 ? 7 : 61)) {
            writeFile(path("cut.txr"),
                      std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
            Table* t = object(kMemResident);
            EXPECT_NE(createTableFromFile(t, kDataRGBA8, "cut", nullptr, path("cut.txr").c_str(),
                                          "format=0"),
                      0u)
                << name << " cut at " << cut;
        }
    }
    // Absurd sizes, a bad level directory and a run past its row.
    std::vector<uint8_t> big = nativeFile(false, 2, 32000, 32000, std::vector<uint8_t>(16, 1), 4);
    writeFile(path("big.txr"), big);
    Table* t = object(kMemResident);
    EXPECT_EQ(createTableFromFile(t, kDataRGBA8, "b", nullptr, path("big.txr").c_str(), nullptr),
              rsTableError | rsBadFile);
    // A run-length file may announce many pixels per byte; one table is
    // limited to 1 GiB.
    std::vector<uint8_t> rows;
    // 0x7D00 is 32000, low byte first. Six bytes describe a row of 128000, so 192000 bytes stand
    // for about 4 GB. The records are well formed, so the refusal comes from the size limit and
    // not from damage.
    for (int y = 0; y < 32000; ++y)
        rows.insert(rows.end(), {1, 2, 3, 4, 0x00, 0x7D});  // 32000 pixels a row
    writeFile(path("vast.txr"), nativeFile(false, 11, 32000, 32000, {}, 4));
    {
        std::vector<uint8_t> f = readFile(path("vast.txr"));
        f.insert(f.end(), rows.begin(), rows.end());
        writeFile(path("vast.txr"), f);
    }
    Table* tv = object(kMemResident);
    EXPECT_EQ(createTableFromFile(tv, kDataRGBA8, "v", nullptr, path("vast.txr").c_str(), nullptr),
              rsTableError | rsNoMemory);
    std::vector<uint8_t> mipBytes = readFile(path("goodmip.txr"));
    // 40 levels would need a side of 2^39 texels, far beyond this 12 x 9 picture.
    mipBytes[1024] = 40;  // level count
    writeFile(path("levels.txr"), mipBytes);
    Table* t2 = object(kMemResident);
    EXPECT_EQ(
        createTableFromFile(t2, kDataRGBA8, "l", nullptr, path("levels.txr").c_str(), nullptr),
        rsTableError | rsBadFile);
    // Found by the fuzzer: a directory whose total size is far beyond the file
    // made the loader ask for 4 GiB.
    mipBytes = readFile(path("goodmip.txr"));
    // This is the high byte of the little-endian word at bytes 8 to 11 of the directory, which
    // becomes at least 0xFE000000, just under 4 GiB.
    mipBytes[1024 + 11] = 0xFE;
    writeFile(path("total.txr"), mipBytes);
    Table* t5 = object(kMemResident);
    EXPECT_EQ(createTableFromFile(t5, kDataRGBA8, "t", nullptr, path("total.txr").c_str(), nullptr),
              rsTableError | rsBadFile);
    std::vector<uint8_t> rle = readFile(path("good.txr"));
    // Byte 4 of a record is the low byte of its count, and a row here has only 12 pixels.
    rle[1024 + 4] = 200;  // the first run now passes its row's end
    writeFile(path("longrun.txr"), rle);
    Table* t3 = object(kMemResident);
    EXPECT_EQ(
        createTableFromFile(t3, kDataRGBA8, "r", nullptr, path("longrun.txr").c_str(), nullptr),
        rsTableError | rsBadFile);
    // Such a run would not move a reader forward in its row, so it is refused like one that is too
    // long.
    rle[1024 + 4] = 0;  // a run of nothing
    writeFile(path("zerorun.txr"), rle);
    Table* t4 = object(kMemResident);
    EXPECT_EQ(
        createTableFromFile(t4, kDataRGBA8, "z", nullptr, path("zerorun.txr").c_str(), nullptr),
        rsTableError | rsBadFile);
}

}  // namespace
}  // namespace vlr::test
