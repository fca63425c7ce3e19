/*
 * Drives tables through creation, run transfer, copying, naming, file lookup and release, and
 * compares the resulting status codes, fields and bytes with fixed expected values. A test usually
 * takes a blank table from object(), gives it a layout or file format with CreateTable or
 * openTable, and then moves data through the putRun and getRun pointers held in the table itself.
 * Status 0 is success; a failure is rsTableError or-ed with a reason, so the tests compare the
 * whole value. Formats, search path and type sizes live in the shared ctx, which is why registry
 * changes are undone with resetTableFormats before built-in behaviour is checked again.
 */
#include <cstring>

#include <fcntl.h>

#include "core/render/base/context_internal.h"
#include "core/render/memory.h"
#include "tests/core/render/tables/fixture.h"

namespace vlr::test {
namespace {

using TableObject = TableTest;

// Memory layouts need a memory-resident object and file formats a file-resident one, and the two
// mismatches have different codes. Data types run from 0 to 11, so 12 and -1 sit just outside
// either end.
TEST_F(TableObject, CreateRefusesBadRequestsBeforeStoring) {
    const int32_t res[2] = {4, 4};
    const struct {
        const char* what;
        int32_t memOrg, dataType, format;
        RenderStatus want;
    } kCases[] = {
        {"data type 12", kMemResident, 12, kLayout2D, rsTableError | rsDatatypeNotSupported},
        {"data type -1", kMemResident, -1, kLayout2D, rsTableError | rsDatatypeNotSupported},
        {"file format in memory", kMemResident, kDataRGBA8, kFormatTarga,
         rsTableError | rsNeedsNotMemResident},
        {"layout on file", kFileResident, kDataRGBA8, kLayout2D, rsTableError | rsNeedsMemResident},
        {"runs mip-mapped", kMemResident, kDataRuns, kLayoutMip,
         rsTableError | rsNeedsNotMemResident},
        {"unknown format", kMemResident, kDataRGBA8, 55, rsTableError | rsFormatNotSupported},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Table* t = object(c.memOrg);
        EXPECT_EQ(CreateTable(t, c.dataType, res, c.format, "x", 0, nullptr), c.want);
        // A format of -1 marks a table that has not been set up yet. It must survive a refusal, so
        // that a failed request cannot leave a half-made table behind.
        EXPECT_EQ(t->format, -1);
    }
}

TEST_F(TableObject, LayoutsDimensionsAndZeroResolution) {
    const struct {
        int32_t layout, dims;
    } kCases[] = {
        {kLayout1D, 1}, {kLayout2D, 2}, {kLayout3D, 3}, {kLayoutMip, 2}, {kLayoutDepth, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.layout);
        Table* t = object(kMemResident);
        // Three entries serve all the layouts; one with fewer dimensions uses the leading ones, so
        // 1D takes just the 4.
        const int32_t res[3] = {4, 2, 2};
        const int32_t dt = c.layout == kLayoutDepth ? kDataDepth : kDataRGBA8;
        ASSERT_EQ(CreateTable(t, dt, res, c.layout, "layout", 0, nullptr), 0u);
        // maxDim is the index of the last dimension, not the count: a 2D table holds 1 and a 3D
        // table holds 2.
        EXPECT_EQ(t->maxDim + 1, c.dims);
        // Without an aspect option the aspect starts out equal to the resolution, here 4 in the
        // first dimension.
        EXPECT_EQ(t->aspect[0], 4);
        EXPECT_NE(t->data, nullptr);
    }
    // Every data type can be created in memory.
    for (int32_t dt = 0; dt < 12; ++dt) {
        Table* t = object(kMemResident);
        const int32_t res[2] = {3, 2};
        EXPECT_EQ(CreateTable(t, dt, res, kLayout2D, nullptr, 0, nullptr), 0u) << dt;
        EXPECT_EQ(t->elementSize, ctx->dataTypeSizes[dt]);
    }
    Table* z = object(kMemResident);
    // One zero dimension is enough to make the table empty. Creation still succeeds, and run calls
    // that ask for four pixels return 0 instead of an argument error, so callers need no special
    // case for empty tables.
    const int32_t zero[2] = {0, 5};
    ASSERT_EQ(CreateTable(z, kDataRGBA8, zero, kLayout2D, "empty", 0, nullptr), 0u);
    uint8_t buf[16];
    const int32_t pos[2] = {0, 0};
    int32_t n = -1;
    EXPECT_EQ(z->getRun(z, pos, 4, &n, buf), 0u);
    EXPECT_EQ(z->putRun(z, pos, 4, &n, buf), 0u);
}

TEST_F(TableObject, DestroyFreesEverythingEvenWhenTheFormatFails) {
    // The byte count is taken before the table exists, and the table comes from newTableObject and
    // is released by the test itself, so the two counts enclose its whole life.
    const int64_t before = getBytesCurrent();
    Table* t = nullptr;
    ASSERT_EQ(newTableObject(&t, ctx, kMemResident), 0u);
    const int32_t res[2] = {8, 8};
    ASSERT_EQ(CreateTable(t, kDataRGBA8, res, kLayout2D, "named", 0, nullptr), 0u);
    // Replaces the table's own release hook with one that fails and frees nothing. The memory must
    // therefore be given back by releaseTable, which may not stop at the hook's error.
    t->release = [](Table*) -> RenderStatus { return rsTableError | rsCloseError; };
    EXPECT_EQ(releaseTable(t), rsTableError | rsCloseError) << "the failure is reported";
    EXPECT_EQ(getBytesCurrent(), before) << "and the record, name and data are freed all the same";
}

TEST_F(TableObject, MipLayoutSizeAndLevels) {
    Table* t = object(kMemResident);
    // The mip-mapped flag is set before CreateTable, so the object is already marked when the mip
    // layout is laid out.
    t->flags |= kTableMipMapped;
    const int32_t res[2] = {8, 4};
    ASSERT_EQ(CreateTable(t, kDataRGBA8, res, kLayoutMip, "mip", 0, nullptr), 0u);
    TableLevelDirectory* d = tableLevels(t);
    ASSERT_NE(d, nullptr);
    // Levels of 8x4, 4x2 and 2x1 hold 32, 8 and 2 pixels of 4 bytes, 168 bytes in all. Halving
    // ends once the shorter side reaches 1, so no 1x1 level is counted.
    EXPECT_EQ(d->totalBytes, 4u * (32 + 8 + 2));
    EXPECT_EQ(d->faceWidth, 1);
    // The count is set by hand to give the range check a known limit: with two levels, index 1 is
    // the last valid one and index 2 is refused.
    d->levelCount = 2;
    EXPECT_EQ(setTableCurLevel(t, 1), 0u);
    EXPECT_EQ(setTableCurLevel(t, 2), rsTableError | rsInvalidArgument);
    EXPECT_EQ(setTableMipBias(t, -1.5f), 0u);
    // The bias is kept as fixed point with 16 fraction bits: -1.5 * 65536 = -98304.
    EXPECT_EQ(d->biasFixed, -98304);
    // A plain 2D table has no levels, so asking for its current level gives an error of its own
    // rather than level 0.
    Table* plain = memory2D(2, 2, kDataRGBA8, {});
    uint32_t level;
    EXPECT_EQ(getTableCurLevel(plain, &level), rsTableError | rsTableNotMipped);
}

TEST_F(TableObject, NamesReferencesAndRunPositions) {
    Table* t = memory2D(4, 2, kDataRGBA8, std::vector<uint8_t>(32, 0));
    ASSERT_EQ(setTableName(t, "0123456789"), 0u);
    // Room for three characters and the terminator. A longer name is cut to fit and still
    // terminated, so "0123456789" comes back as "012".
    char buf[4];
    getTableName(t, buf, sizeof buf);
    EXPECT_STREQ(buf, "012");
    // A run continues across the row end.
    const uint8_t four[16] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4};
    // Column 2 of a 4-pixel row leaves room for two pixels, so the other two land in row 1. In
    // bytes the four pixels start at 8, 12, 16 and 20, which are the offsets checked below.
    const int32_t at[2] = {2, 0};
    int32_t n = 0;
    ASSERT_EQ(t->putRun(t, at, 4, &n, const_cast<uint8_t*>(four)), 0u);
    const std::vector<uint8_t> px = pixels(t, 4);
    EXPECT_EQ(px[8], 1);
    EXPECT_EQ(px[12], 2);
    EXPECT_EQ(px[16], 3);
    EXPECT_EQ(px[20], 4);
    // The last pixel of the 4x2 table, index 7 of 8. A run of two would end one pixel beyond the
    // data.
    const int32_t past[2] = {3, 1};
    EXPECT_EQ(t->putRun(t, past, 2, &n, const_cast<uint8_t*>(four)),
              rsTableError | rsInvalidArgument)
        << "a run past the buffer is refused";
    // Adds a second hold, so the first releaseTable has to leave the table alive; reading refCount
    // afterwards depends on that.
    ++t->obj.refCount;
    EXPECT_EQ(releaseTable(t), 0u);
    EXPECT_EQ(t->obj.refCount, 1) << "the first release only drops a hold";
    EXPECT_EQ(releaseTable(nullptr), 0u);
}

TEST_F(TableObject, RunTableRowIndexAndErrors) {
    Table* t = object(kMemResident);
    const int32_t res[2] = {8, 3};
    ASSERT_EQ(CreateTable(t, kDataRuns, res, kLayout2D, "runs", 0, nullptr), 0u);
    const SBRun row0[2] = {{3, 1, 1, 1, 1}, {5, 2, 2, 2, 2}};
    const SBRun row1[1] = {{8, 3, 3, 3, 3}};
    int32_t n = 0;
    const int32_t p0[2] = {0, 0}, p1[2] = {0, 1}, p2[2] = {0, 2};
    // Rows of a run table are stored one after another as they arrive, so row 2 cannot be written
    // while rows 0 and 1 are missing.
    EXPECT_EQ(t->putRun(t, p2, 1, &n, const_cast<SBRun*>(row1)),
              rsTableError | rsSequentialWriteOnly);
    ASSERT_EQ(t->putRun(t, p0, 2, &n, const_cast<SBRun*>(row0)), 0u);
    // When writing runs, the count passed in is in records but the count reported is in pixels:
    // two records of 3 and 5 give 8.
    EXPECT_EQ(n, 8);
    ASSERT_EQ(t->putRun(t, p1, 1, &n, const_cast<SBRun*>(row1)), 0u);
    // Rows take as much room as their records need, so their start cannot be computed from the
    // width and is looked up in runIndex. Row 0 holds two records, which puts row 1 at byte 12.
    EXPECT_EQ(t->runIndex[2 + 1], 12u) << "row 1 starts at byte 12";
    SBRun out[4];
    const int32_t q[2] = {4, 0};
    // Reading asks for pixels and reports records, the reverse of writing. From column 4, the
    // 5-pixel run that covers columns 3 to 7 is cut to its last 4 pixels, and the remaining 2 of
    // the 6 come from the start of row 1.
    ASSERT_EQ(t->getRun(t, q, 6, &n, out), 0u);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(out[0].count, 4);
    EXPECT_EQ(out[0].r, 2);
    EXPECT_EQ(out[1].count, 2);
    EXPECT_EQ(out[1].r, 3);
    // Column 4 lies in the middle of a stored run. Run data is written from the start of a row, so
    // this is refused instead of splitting the record.
    const int32_t inside[2] = {4, 0};
    EXPECT_EQ(t->putRun(t, inside, 1, &n, const_cast<SBRun*>(row1)), rsTableError | rsPartialSbrun);
}

TEST_F(TableObject, RunRecordConversions) {
    const uint8_t rgb[12] = {1, 2, 3, 1, 2, 3, 9, 9, 9, 1, 2, 3};
    SBRun runs[4];
    int32_t n = 0;
    // Only neighbours merge: the last pixel has the colour of the first two but is cut off by the
    // 9,9,9 pixel, so the counts are 2, 1 and 1.
    rgbToSBRuns(rgb, 4, runs, &n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(runs[0].count, 2);
    EXPECT_EQ(runs[1].count, 1);
    EXPECT_EQ(runs[2].count, 1);
    const uint8_t rgba[8] = {1, 2, 3, 4, 1, 2, 3, 5};
    rgbaToSBRuns(rgba, 2, runs, &n);
    EXPECT_EQ(n, 2) << "alpha tells the colours apart";
    // No pixels still produce one record with count 0, so the output array needs room for a record
    // even then.
    rgbaToSBRuns(rgba, 0, runs, &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(runs[0].count, 0);
    SBRun c[4] = {{2, 1, 1, 1, 1}, {3, 1, 1, 1, 1}, {1, 2, 2, 2, 2}, {4, 2, 2, 2, 2}};
    n = 4;
    // Merges in place and updates n: 2 + 3 and 1 + 4 become two records of 5.
    CompactSBrun(c, &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(c[0].count, 5);
    EXPECT_EQ(c[1].count, 5);
    // An empty list is also reported as one record, as in the conversion of zero pixels above.
    n = 0;
    CompactSBrun(c, &n);
    EXPECT_EQ(n, 1);
}

TEST_F(TableObject, PrepareMipTableLevelCounts) {
    // The automatic count follows the shorter side down to 1: 128 takes seven halvings, giving 8
    // levels with the base, and 4 gives 3. A 1x1 source still gets 2. The levels option counts the
    // levels beyond the base, so "levels=3" gives 4.
    const struct {
        int32_t w, h;
        const char* options;
        int32_t levels;
    } kCases[] = {
        {256, 128, nullptr, 8}, {256, 128, "levels=3", 4}, {1, 1, nullptr, 2}, {4, 4, nullptr, 3}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.w);
        Table* src = memory2D(c.w, c.h, kDataRGBA8, {});
        Table* dst = object(kMemResident);
        // The 7 is a marker: repeat is written only when the options name it, so callers must set
        // their default before the call.
        int32_t levels = 0, repeat = 7, minSide = 0;
        ASSERT_EQ(prepareMipTable(src, dst, "m", 0, c.options, kDataRGBA8, kLayoutMip, &levels,
                                  &repeat, &minSide),
                  0u);
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(repeat, 7) << "repeat keeps its value without the key";
        // Level 0 keeps the full source width; reduction begins at level 1.
        EXPECT_EQ(tableLevels(dst)->levels[0].width, c.w);
    }
    Table* zero = object(kMemResident);
    const int32_t res[2] = {0, 4};
    ASSERT_EQ(CreateTable(zero, kDataRGBA8, res, kLayout2D, nullptr, 0, nullptr), 0u);
    Table* dst = object(kMemResident);
    // An empty source returns success without creating the destination, so callers must look at
    // the format before using it. The options are still read, which the change of repeat from 0 to
    // 1 shows.
    int32_t levels, repeat = 0, minSide;
    EXPECT_EQ(prepareMipTable(zero, dst, "m", 0, "repeat=1", kDataRGBA8, kLayoutMip, &levels,
                              &repeat, &minSide),
              0u);
    EXPECT_EQ(dst->format, -1) << "a zero-size source leaves the destination untouched";
    EXPECT_EQ(repeat, 1);
}

TEST_F(TableObject, RegistryRegistrationAndReset) {
    // Lambdas without captures convert to the plain function pointers the registry stores. This
    // one never claims a file.
    auto id = [](const char*, const char*) { return 0; };
    auto setup = [](Table*) -> RenderStatus { return 0; };
    int32_t a = 0, b = 0, c = 0;
    // Built-in formats occupy numbers 0 to 12, so the first registration gets 13 and the next 14.
    ASSERT_EQ(registerTableFormat(ctx, id, setup, 2, &a), 0u);
    ASSERT_EQ(registerTableFormat(ctx, id, setup, 1, &b), 0u);
    EXPECT_EQ(a, 13);
    EXPECT_EQ(b, 14);
    // The dimension count is stored less one, like maxDim in a table: format 14 was registered
    // with 1 and holds 0.
    EXPECT_EQ(ctx->formatMaxDim[14], 0);
    EXPECT_EQ(ctx->formatSetup[9], &targaTableSetup) << "built-in entries are kept";
    // Reset drops the count to 13 and the next registration reuses number 13, so format numbers
    // handed out earlier must not be kept across it.
    resetTableFormats(ctx);
    EXPECT_EQ(ctx->formatCount, 13u);
    ASSERT_EQ(registerTableFormat(ctx, id, setup, 2, &c), 0u);
    EXPECT_EQ(c, 13);
}

TEST_F(TableObject, SearchPathOrderAndConfinement) {
    ASSERT_EQ(sh("mkdir -p '" + path("maps") + "' '" + path("textures") + "'"), 0);
    writeFile(path("textures/wood.raw"), {1, 2, 3});
    // Directories in a search path are separated by blanks and tried in turn. The file exists only
    // in the second one, so the lookup has to go on after a miss.
    const std::string sp = path("maps") + " " + path("textures");
    int fd = -1;
    EXPECT_EQ(openTableFile("wood.raw", kAccessRead, sp.c_str(), &fd), 0u);
    EXPECT_GE(fd, 0);
    close(fd);
    // Blanks alone name no directory, so the lookup ends as an ordinary open error.
    EXPECT_EQ(openTableFile("wood.raw", kAccessRead, "   ", &fd), rsTableError | rsOpenError);
    // Joined onto the path this name would reach an existing file, so the error shows that the
    // name was refused and not merely missing.
    EXPECT_EQ(openTableFile("../textures/wood.raw", kAccessRead, path("maps").c_str(), &fd),
              rsTableError | rsOpenError)
        << "a name that climbs out is not joined onto the path";
    // Both slash and backslash separate components, and a component counts as climbing only if it
    // is exactly "..", so "..x/y" is accepted. Absolute names are refused too.
    const struct {
        const char* name;
        bool confined;
    } kNames[] = {{"wood.tga", true},     {"sub/wood.tga", true}, {"sub\\wood.tga", true},
                  {"/etc/passwd", false}, {"../x.tga", false},    {"a/../../x", false},
                  {"a\\..\\x", false},    {"..x/y", true}};
    for (const auto& c : kNames) EXPECT_EQ(tableNameConfined(c.name), c.confined) << c.name;
    EXPECT_EQ(tableOpenFlags(kAccessRead | kAccessTruncate) & O_TRUNC, O_TRUNC);
}

TEST_F(TableObject, IdentifyOrderAndOutcomes) {
    writeFile(path("junk.bin"), std::vector<uint8_t>(2000, 7));
    // Thirty zero bytes carry no signature, so this one is recognised by its extension; pic.dat is
    // the opposite case, with the "BM" signature under a name that says nothing.
    writeFile(path("pic.tga"), std::vector<uint8_t>(30, 0));
    std::vector<uint8_t> bm(60, 0);
    bm[0] = 'B';
    bm[1] = 'M';
    writeFile(path("pic.dat"), bm);
    int32_t f = -1;
    EXPECT_EQ(identifyTableFormat(nullptr, path("junk.bin").c_str(), ctx, &f, nullptr),
              rsTableError | rsCantDetermineFormat);
    EXPECT_EQ(identifyTableFormat(nullptr, path("none.bin").c_str(), ctx, &f, nullptr),
              rsTableError | rsOpenError);
    ASSERT_EQ(identifyTableFormat(nullptr, path("pic.tga").c_str(), ctx, &f, nullptr), 0u);
    EXPECT_EQ(f, kFormatTarga);
    ASSERT_EQ(identifyTableFormat(nullptr, path("pic.dat").c_str(), ctx, &f, nullptr), 0u);
    EXPECT_EQ(f, kFormatBitmap);
    // The same file was undeterminable above. Format 9 is the Targa slot, and naming it skips the
    // identify functions altogether.
    ASSERT_EQ(identifyTableFormat(nullptr, path("junk.bin").c_str(), ctx, &f, "format=9"), 0u);
    EXPECT_EQ(f, kFormatTarga) << "the format option decides without asking";
    // With nothing registered, 12 is the highest format number, so 13 is out of range here.
    EXPECT_EQ(identifyTableFormat(nullptr, path("junk.bin").c_str(), ctx, &f, "format=13"),
              rsTableError | rsFormatNotSupported);
    // A format the application registers is asked before the built-in ones.
    auto claimAll = [](const char*, const char*) { return 1; };
    int32_t idx = 0;
    ASSERT_EQ(registerTableFormat(
                  ctx, claimAll, [](Table*) -> RenderStatus { return 0; }, 2, &idx),
              0u);
    ASSERT_EQ(identifyTableFormat(nullptr, path("pic.tga").c_str(), ctx, &f, nullptr), 0u);
    EXPECT_EQ(f, idx);
    // GIF and TIFF placeholders never claim a file.
    resetTableFormats(ctx);
    EXPECT_EQ(ctx->formatIdentify[kFormatGIF](nullptr, "x.gif"), 0);
}

}  // namespace
}  // namespace vlr::test

namespace vlr::test {
namespace {

using RawPixels = TableTest;

TEST_F(RawPixels, WritesBarePixelsAndNeedsItsResolution) {
    Table* f = object(kFileResident);
    const int32_t res[2] = {2, 2};
    // The caller supplies three bytes per pixel but the file stores four, so 2x2 pixels give 16
    // bytes with alpha filled in as 255. Byte 4 is the red of the second pixel.
    ASSERT_EQ(
        CreateTable(f, kDataRGB8, res, kFormatPix, path("a.pix").c_str(), kAccessWrite, nullptr),
        0u);
    const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const int32_t pos[2] = {0, 0};
    int32_t n = 0;
    ASSERT_EQ(f->putRun(f, pos, 4, &n, const_cast<uint8_t*>(rgb)), 0u);
    ASSERT_EQ(closeTable(f), 0u);
    const std::vector<uint8_t> bytes = readFile(path("a.pix"));
    ASSERT_EQ(bytes.size(), 16u);
    for (size_t i = 3; i < 16; i += 4) EXPECT_EQ(bytes[i], 255);
    EXPECT_EQ(bytes[4], 4);

    Table* none = object(kFileResident);
    // This format has no header, so the resolution has to come from the options; without it the
    // open fails even though the format is named.
    EXPECT_EQ(openTable(none, kDataRGBA8, nullptr, path("a.pix").c_str(), kAccessRead, "format=12"),
              rsTableError | rsInfoMissing);
    int32_t fmt = -1;
    EXPECT_EQ(identifyTableFormat(nullptr, path("a.pix").c_str(), ctx, &fmt, nullptr),
              rsTableError | rsCantDetermineFormat)
        << "never picked on its own";

    writeFile(path("flat.pix"), std::vector<uint8_t>(4 * 2 * 4, 6));
    Table* runs = object(kFileResident);
    ASSERT_EQ(openTable(runs, kDataRuns, nullptr, path("flat.pix").c_str(), kAccessRead,
                        "format=12 resolution=4,2"),
              0u);
    // Eight records are the worst case for 4x2 pixels, one per pixel. All have the same colour,
    // and the run carries on across the row end, so a single record comes back.
    SBRun r[8];
    ASSERT_EQ(runs->getRun(runs, pos, 8, &n, r), 0u);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r[0].count, 8);

    Table* w = object(kFileResident);
    const int32_t res4[2] = {4, 3};
    ASSERT_EQ(
        CreateTable(w, kDataRuns, res4, kFormatPix, path("r.pix").c_str(), kAccessWrite, nullptr),
        0u);
    // Ten pixels in a table 4 wide fill rows 0 and 1 and half of row 2, so one record may span
    // several rows.
    const SBRun ten[1] = {{10, 9, 8, 7, 6}};
    ASSERT_EQ(w->putRun(w, pos, 1, &n, const_cast<SBRun*>(ten)), 0u);
    EXPECT_EQ(n, 10);
    // Read while the table is still open: the ten pixels of 4 bytes are already in the file, and
    // the two unwritten ones take no space.
    EXPECT_EQ(readFile(path("r.pix")).size(), 40u);
}

TEST_F(RawPixels, StatNamesAndCaseBlindLookups) {
    Table* f = object(kFileResident);
    const int32_t res[2] = {5, 3};
    ASSERT_EQ(
        CreateTable(f, kDataRGBA8, res, kFormatNative, path("Wood.TXR").c_str(), 0, "aspect=4,3"),
        0u);
    // The name is set after creation but before the close, and must end up in the file, since the
    // stat call below reads it back from there.
    ASSERT_EQ(setTableName(f, "oak"), 0u);
    std::vector<uint8_t> px(5 * 3 * 4, 9);
    const int32_t pos[2] = {0, 0};
    int32_t n = 0;
    ASSERT_EQ(f->putRun(f, pos, 15, &n, px.data()), 0u);
    ASSERT_EQ(closeTable(f), 0u);
    TableFileInfo info{};
    char name[16];
    ASSERT_EQ(
        statTableFile(nullptr, path("Wood.TXR").c_str(), ctx, &info, name, sizeof name, nullptr),
        0u);
    EXPECT_EQ(info.format, kFormatNative);
    EXPECT_EQ(info.dimensions, 2);
    EXPECT_EQ(info.resolution[0], 5);
    EXPECT_EQ(info.resolution[1], 3);
    EXPECT_STREQ(name, "oak");
    // An option overrides what the file says: it was created with aspect 4,3, yet the second entry
    // reads 2. The name buffer may be null with size 0.
    ASSERT_EQ(
        statTableFile(nullptr, path("Wood.TXR").c_str(), ctx, &info, nullptr, 0, "aspect=1,2"), 0u);
    EXPECT_EQ(info.aspect[1], 2);
    // Scene names: another case, backslashes, found along the search path.
    int fd = -1;
    ASSERT_EQ(openTableFile("wood.txr", kAccessRead, dir.c_str(), &fd), 0u);
    close(fd);
    ASSERT_EQ(sh("mkdir -p '" + path("Maps") + "' && cp '" + path("Wood.TXR") + "' '" +
                 path("Maps/Bark.txr") + "'"),
              0);
    // The backslash is taken as a directory separator and BARK.TXR matches Bark.txr on disk.
    ASSERT_EQ(openTableFile("Maps\\BARK.TXR", kAccessRead, dir.c_str(), &fd), 0u);
    close(fd);
    ASSERT_EQ(setTableSearchPath(ctx, dir.c_str()), 0u);
    EXPECT_STREQ(getTableSearchPath(ctx), dir.c_str());
    ASSERT_EQ(clearTableSearchPath(ctx), 0u);
    EXPECT_EQ(getTableSearchPath(ctx), nullptr);
}

TEST_F(RawPixels, CopyChecksShapesFirst) {
    Table* a = memory2D(2, 3, kDataRGBA8, std::vector<uint8_t>(24, 4));
    Table* b = memory2D(2, 3, kDataRGBA8, {});
    ASSERT_EQ(copyTable(a, b, nullptr), 0u);
    EXPECT_EQ(pixels(b, 4), std::vector<uint8_t>(24, 4));
    // copyTable moves pixels without converting them, so the data types must agree even when the
    // shapes do.
    Table* rgb = memory2D(2, 3, kDataRGB8, {});
    EXPECT_EQ(copyTable(a, rgb, nullptr), rsTableError | rsCantConvertData);
    Table* line = object(kMemResident);
    // Six pixels in a line are as many as 2x3, but the shape has to match, not just the total.
    const int32_t six = 6;
    ASSERT_EQ(CreateTable(line, kDataRGBA8, &six, kLayout1D, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(copyTable(a, line, nullptr), rsTableError | rsTablesDifferentSize);
    Table* mip = object(kMemResident);
    mip->flags |= kTableMipMapped;
    const int32_t res[2] = {2, 3};
    ASSERT_EQ(CreateTable(mip, kDataRGBA8, res, kLayoutMip, nullptr, 0, nullptr), 0u);
    // The destination has levels that a plain source cannot fill, so the copy is refused although
    // the base sizes are equal.
    EXPECT_EQ(copyTable(a, mip, nullptr), rsTableError | rsTableNotMipped);
    // Attribute bits travel with a copy.
    a->flags |= 0x40000;
    ASSERT_EQ(copyTable(a, b, nullptr), 0u);
    EXPECT_TRUE(b->flags & 0x40000);
    // The -1 shows that copyRowOrder really sets the result. The destination has no format yet;
    // its flags are enough for the choice.
    int32_t reverse = -1;
    Table* tga = object(kFileResident);
    tga->flags |= kTableBottomUp;
    ASSERT_EQ(copyRowOrder(a, 1, tga, 0, &reverse), 0u);
    EXPECT_EQ(reverse, 1) << "a bottom-up file destination is written from the last row";
}

}  // namespace
}  // namespace vlr::test
