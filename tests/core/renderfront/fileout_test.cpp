// Render output to files, driven as the renderer drives it (begin, rows
// counted from 1, end): bitmaps and Targa files read back by ImageMagick,
// TIM layouts, the two-field interleave, motion blur through the
// accumulation buffer, and a stopped render that leaves the old file alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/io/privtemp.h"
#include "core/base/io/stream.h"
#include "core/base/statevars.h"
#include "core/renderfront/accbuf.h"
#include "core/renderfront/fileout.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/renderout.h"
#include "core/renderfront/walkctx.h"
#include "core/view/view.h"
#include "tests/core/render/tables/fixture.h"
#include "tests/common/testtemp.h"

namespace {

// A display driver that takes rows and fills and forgets them.
DriverInstance quietDriver(int32_t w, int32_t h) {
    // The lambdas capture nothing, so the driver can be returned by value. Both report 0, which
    // the output code takes as success.
    DriverInstance d{};
    d.width = w;
    d.height = h;
    d.slots.putPixelRow = [](DriverInstance*, uint16_t, uint16_t, uint16_t, const uint8_t*) {
        return int32_t(0);
    };
    d.slots.fillRect = [](DriverInstance*, int16_t, int16_t, uint16_t, uint16_t) {
        return int32_t(0);
    };
    return d;
}

// The picture every test renders: pixel (x, y) is (10 x, 20 y, x + y, 255),
// plus `shade` on red.
void pictureRow(uint8_t* row, int32_t w, int32_t y, uint8_t shade = 0) {
    // The casts keep the low eight bits: in row 13 green is 260 and is stored as 4. expected()
    // builds its rows here too, so both sides wrap alike.
    for (int32_t x = 0; x < w; ++x) {
        row[4 * x] = uint8_t(10 * x + shade);
        row[4 * x + 1] = uint8_t(20 * y);
        row[4 * x + 2] = uint8_t(x + y);
        row[4 * x + 3] = 255;
    }
}

// Drives the output callbacks without a renderer. A test fills options, calls setUp for the size
// and type, adjusts ctx and calls render; row is the one buffer through which the pixels pass.
struct FileOut : vlr::test::TableTest {
    ImageSession* session = nullptr;
    View* view = nullptr;
    DriverInstance drv{};
    RenderWalkContext ctx{};
    RenderOutputOptions options{};
    std::vector<uint8_t> row;

    void SetUp() override {
        TableTest::SetUp();
        // Atoms are global, so the table is rebuilt to keep names of an earlier test out of this
        // one.
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        svResetAll();
        (void)svSet(28, atomIntern(dir.c_str()));
        ASSERT_EQ(imgSessionOpen(&session), 0u);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
    }
    // The driver is a member of this fixture, so the view has to let go of it before the views are
    // destroyed. The atom table goes last because options and state variables refer to its names.
    void TearDown() override {
        view->driver = nullptr;
        viewDestroyAll();
        imgSessionClose(session);
        TableTest::TearDown();
        atomTableFree();
    }
    // A render of w x h to the output type, the walk context as the render
    // driver sets it up.
    void setUp(int32_t w, int32_t h, uint16_t type, const std::string& file) {
        // Not to be confused with SetUp, which runs once per test; this runs once per render.
        // options persists from call to call, while ctx is rebuilt.
        drv = quietDriver(w, h);
        view->driver = &drv;
        options.outputType = type;
        options.width = w;
        options.height = h;
        options.file = file.empty() ? 0 : atomIntern(path(file).c_str());
        // Clears everything in the context, so field flags, the accumulation buffer and a JPEG
        // quality other than 90 must be set after setUp. Targa flags, copied below, must be in
        // options before it.
        ctx = RenderWalkContext{};
        ctx.session = session;
        ctx.view = view;
        ctx.options = &options;
        ctx.renderCount = ctx.framesDone = 1;
        ctx.targaFlags = options.targaFlags;
        ctx.jpegQuality = 90;
        // The callbacks are handed nothing but the descriptor inside outDesc, so the way back to
        // the context is stored beside it.
        ctx.outDesc.walk = &ctx;
        ctx.outDesc.desc.xRes = int16_t(w);
        ctx.outDesc.desc.yRes = int16_t(h);
        ctx.outDesc.desc.pixelAspectX = float(w);
        ctx.outDesc.desc.pixelAspectY = float(h);
        // Points at the cell, not at the pixels; the cell gets its value further down. These
        // pointers into ctx also mean that ctx must not be moved between setUp and render.
        ctx.outDesc.desc.rowBuffer = &ctx.rowCell;
        // Copied once the fields above are filled, so both descriptors agree on size and row cell.
        ctx.viewDesc = ctx.outDesc;
        // Sizing the vector may move its storage, so its address is taken only afterwards.
        row.assign(size_t(w) * 4, 0);
        ctx.rowBuffer = row.data();
        ctx.rowCell = row.data();
    }
    vlr::ImageDesc* desc() { return &ctx.outDesc.desc; }
    // Begin, every row as the renderer composes it, end; the first failing
    // callback's result, else 0.
    int render(uint8_t shade = 0, int32_t stopAfter = -1) {
        // Rows are composed from 0 but passed on from 1. The default stopAfter of -1 matches no
        // row.
        if (int rc = fileOutBegin(desc()); rc != 0) return rc;
        const int32_t w = desc()->xRes, h = desc()->yRes;
        for (int32_t y = 0; y < h; ++y) {
            // The stop is raised before this row is composed: with stopAfter 3, rows 0 to 2 have
            // already been delivered.
            if (y == stopAfter) view->renderFlags |= kViewStopRender;
            pictureRow(row.data(), w, y, shade);
            // The end callback runs after a failed row too, so the output gets closed; its own
            // result is dropped in favour of the failure that came first.
            if (int rc = fileOutRow(desc(), y + 1, h); rc != 0) {
                (void)fileOutEnd(desc());
                return rc;
            }
        }
        return fileOutEnd(desc());
    }
    std::vector<uint8_t> expected(int32_t w, int32_t h, uint8_t shade = 0) {
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (int32_t y = 0; y < h; ++y) pictureRow(&px[size_t(y) * w * 4], w, y, shade);
        return px;
    }
};

// A missing file gives -1, which differs from all the sizes expected below.
off_t fileSize(const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 ? st.st_size : -1;
}

// Bitmap rows are padded to four bytes: 5 pixels take 15 bytes and are stored as 16, so three rows
// and the 54 byte header make 102. Eight pixels take 24 bytes and need no padding.
TEST_F(FileOut, BitmapsAndTargaFilesReadBackInImageMagick) {
    if (!vlr::test::haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const struct {
        const char* file;
        uint16_t type;
        uint16_t targaFlags;
        int32_t w, h;
        off_t size;  // -1: not checked
    } kCases[] = {
        {"five.bmp", kOutBitmap, 0, 5, 3, 16 * 3 + 54},  // rows of 16 bytes
        {"eight.bmp", kOutBitmap, 0, 8, 4, 24 * 4 + 54},
        {"plain.tga", kOutTarga, 0, 7, 5, -1},
        {"packed.tga", kOutTarga, 1, 7, 5, -1},  // through brentemp.tga, compressed
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        options.targaFlags = c.targaFlags;
        // No alpha is stored at 24 bits. The files read back as opaque, which matches the 255 of
        // the picture.
        options.pixelDepth = 24;
        setUp(c.w, c.h, c.type, c.file);
        ASSERT_EQ(render(), 0);
        EXPECT_EQ(ctx.result, 0);
        if (c.size >= 0) {
            EXPECT_EQ(fileSize(path(c.file)), c.size);
        }
        EXPECT_EQ(vlr::test::imPixels(path(c.file)), expected(c.w, c.h));
        if (c.targaFlags & 1) {
            // Byte 2 of a Targa header is the image type; 10 means run-length coded true colour.
            EXPECT_EQ(vlr::test::readFile(path(c.file))[2], 10) << "run-length";
        }
        EXPECT_NE(access(path("brentemp.tga").c_str(), F_OK), 0) << "the temporary Targa is gone";
        EXPECT_NE(access((path(c.file) + ".part").c_str(), F_OK), 0);
    }
}

// JPEG loses detail, so the pixels cannot be compared exactly. The test bounds the mean error at
// high quality and asks that low quality be worse.
TEST_F(FileOut, JpegFilesFollowTheirQuality) {
    if (!vlr::test::haveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    // Mean error per channel of what ImageMagick reads back.
    auto meanError = [this](uint16_t quality) {
        setUp(24, 16, kOutJpeg, "out.jpg");
        // Set after setUp, which puts the quality back to 90.
        ctx.jpegQuality = quality;
        EXPECT_EQ(render(), 0);
        const std::vector<uint8_t> got = vlr::test::imPixels(path("out.jpg"));
        const std::vector<uint8_t> want = expected(24, 16);
        // A picture of the wrong size, or none at all, counts as a huge error, so the first bound
        // fails instead of the loop reading past the end.
        if (got.size() != want.size()) return 1e9;
        double error = 0;
        for (size_t i = 0; i < got.size(); ++i) error += std::abs(int(got[i]) - int(want[i]));
        return error / double(got.size());
    };
    const double fine = meanError(95), coarse = meanError(10);
    EXPECT_LT(fine, 10.0);
    EXPECT_LT(fine, coarse);
}

// Image rows are stored in 16-bit units. Five pixels of 4 bits are 20 bits and take two units,
// hence 4 bytes; at 15 bits each pixel fills one unit, hence 10.
TEST_F(FileOut, TimLayoutsFollowTheColourCount) {
    const struct {
        int32_t depth;
        off_t size;
    } kCases[] = {
        // header 8, colour table 12 + 16 x 2, image 12 + 3 rows of 4 bytes
        {4, 8 + 44 + 12 + 3 * 4},
        // colour table 12 + 256 x 2, rows of 6 bytes (5 rounded up to even)
        {8, 8 + 12 + 512 + 12 + 3 * 6},
        {15, 8 + 12 + 3 * 10},  // direct colour, no table
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.depth);
        options.pixelDepth = c.depth;
        setUp(5, 3, kOutTim, "five.tim");
        ASSERT_EQ(render(), 0);
        EXPECT_EQ(fileSize(path("five.tim")), c.size);
    }
    options.pixelDepth = 24;  // not a TIM depth
    // The depth is refused by a result of -1, not replaced by a near one.
    setUp(5, 3, kOutTim, "none.tim");
    EXPECT_EQ(render(), -1);
}

// The two fields differ by 100 in red, so the origin of each row can be told from the merged
// picture.
TEST_F(FileOut, SecondFieldTakesOddRowsFromTheFirst) {
    const int32_t w = 4, h = 6;
    vlr::Table* mem = memory2D(w, h, vlr::kDataRGBA8, std::vector<uint8_t>(size_t(w) * h * 4, 0));
    options.memoryTable = mem;
    options.fields = 1;
    setUp(w, h, kOutMemory, "");
    // Bit 1 alone marks the first field; the value 3 further down marks the second, which merges
    // the spooled rows and writes the picture.
    ctx.fieldFlags = 1;
    ASSERT_EQ(render(100), 0);  // the first field, spooled
    EXPECT_EQ(pixels(mem, 4), std::vector<uint8_t>(size_t(w) * h * 4, 0)) << "nothing written yet";
    EXPECT_EQ(access((std::string(privtempDir()) + "vxfrend.tmp").c_str(), F_OK), 0)
        << "the spool lies in the private folder";
    EXPECT_NE(access(path("vxfrend.tmp").c_str(), F_OK), 0) << "never under its guessable name";
    ctx.fieldFlags = 3;
    ASSERT_EQ(render(0), 0);  // the second field
    const std::vector<uint8_t> got = pixels(mem, 4);
    const std::vector<uint8_t> first = expected(w, h, 100), second = expected(w, h, 0);
    for (int32_t y = 0; y < h; ++y) {
        // y counts from 0 here: rows 1, 3 and 5 come from the first field, 0, 2 and 4 from the
        // second.
        const auto& from = (y & 1) ? first : second;
        EXPECT_TRUE(std::equal(got.begin() + y * w * 4, got.begin() + (y + 1) * w * 4,
                               from.begin() + y * w * 4))
            << "row " << y;
    }
    EXPECT_NE(access(path("vxfrend.tmp").c_str(), F_OK), 0) << "the spool is removed";
}

// The caller runs the passes: it sets the flags, supplies the scale on the last pass and counts
// the finished ones. Until the write flag is set, the output must stay as it was.
TEST_F(FileOut, MotionBlurWritesOnlyTheLastPassAsTheAverage) {
    const int32_t w = 3, h = 2;
    vlr::Table* mem = memory2D(w, h, vlr::kDataRGBA8, std::vector<uint8_t>(size_t(w) * h * 4, 0));
    AccumBuffer* acc = nullptr;
    ASSERT_EQ(accbufCreate(&acc, w, h, 5), 0);
    ASSERT_EQ(accbufReset(acc, w, h), 0);
    options.memoryTable = mem;
    const uint8_t shades[4] = {0, 40, 80, 120};
    for (int32_t pass = 0; pass < 4; ++pass) {
        acc->flags |= kAccumAdd;
        if (pass == 3) {
            // passes counts finished passes, so it is 3 here and the current one is added to give
            // 1/4.
            acc->scale = 1.0f / float(acc->passes + 1);
            acc->flags |= kAccumWrite;
        }
        setUp(w, h, kOutMemory, "");
        // setUp has just cleared the context, so the buffer is attached anew for each pass.
        ctx.accumulation = acc;
        ASSERT_EQ(render(shades[pass]), 0);
        if (pass < 3) {
            EXPECT_EQ(pixels(mem, 4), std::vector<uint8_t>(size_t(w) * h * 4, 0)) << pass;
            ++acc->passes;
        }
    }
    EXPECT_EQ(pixels(mem, 4), expected(w, h, 60));  // (0 + 40 + 80 + 120) / 4
    accbufFree(acc);
    EXPECT_NE(access(path("vxaccbuf.tmp").c_str(), F_OK), 0);
}

// The new picture is collected under a name ending in .part, so stopping part way has to remove
// that file and leave the old contents untouched.
TEST_F(FileOut, AStoppedRenderLeavesTheOldFile) {
    const std::string file = path("keep.bmp");
    vlr::test::writeFile(file, {'o', 'l', 'd'});
    setUp(6, 6, kOutBitmap, "keep.bmp");
    EXPECT_EQ(render(0, 3), -1);
    // The caller sees -1, while the reason for the stop is recorded in the context as -8.
    EXPECT_EQ(ctx.result, -8);
    EXPECT_EQ(vlr::test::readFile(file), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_NE(access((file + ".part").c_str(), F_OK), 0);
    // The mark for a running render has to be cleared on this path as well, not just after a
    // complete one.
    EXPECT_EQ(view->renderFlags & kViewRendering, 0);
}

// Calls the accumulation buffer directly. It has no fixture, so the test sets up the atoms, the
// state variables and its own folder.
TEST(AccumBufferTest, SubFramesAverageAndRunsCrossRows) {
    // An array and not a literal, because the X characters are replaced in place.
    char dir[] = "/tmp/vlxaccXXXXXX";
    ASSERT_NE(testMkdtemp(dir), nullptr);
    atomTableFree();
    ASSERT_EQ(atomTableInit(), 0);
    svResetAll();
    (void)svSet(28, atomIntern(dir));
    const std::string spool = std::string(dir) + "/vxaccbuf.tmp";

    // Three sub-frames of one pixel: the third pass writes the average.
    AccumBuffer* b = nullptr;
    ASSERT_EQ(accbufCreate(&b, 1, 1, 5), 0);
    ASSERT_EQ(accbufReset(b, 1, 1), 0);
    const uint8_t reds[3] = {100, 50, 0};
    uint8_t px[4] = {};
    for (int32_t pass = 0; pass < 3; ++pass) {
        px[0] = reds[pass], px[1] = px[2] = 0, px[3] = 255;
        if (pass == 2) {
            // Two passes are finished when the third starts, so the scale is 1/3 and red becomes
            // (100 + 50 + 0) / 3 = 50.
            b->scale = 1.0f / float(b->passes + 1);
            b->flags |= kAccumWrite;
        }
        // With the write flag set, the scaled sums replace the row passed in, which is why px is
        // checked afterwards.
        ASSERT_EQ(accbufAddRow(b, px, 0, 0, 1, 1), 0);
        ++b->passes;
    }
    EXPECT_EQ(px[0], 50);
    EXPECT_EQ(px[3], 255);
    accbufFree(b);

    // A run from column 10 to the end of row 0 goes on at column 0 of row 1,
    // and a partial row adds to what the row holds.
    const int32_t w = 16, h = 2;
    ASSERT_EQ(accbufCreate(&b, w, h, 5), 0);
    ASSERT_EQ(accbufReset(b, w, h), 0);
    // The buffer keeps two bytes per channel and four channels per pixel: 16 x 2 pixels make 256
    // bytes. After the reset the stream stands at the end of them.
    EXPECT_EQ(strmTell(b->stream), w * 2 * 4 * h);
    std::vector<uint8_t> ones(size_t(w) * h * 4, 1);
    ASSERT_EQ(accbufAddRow(b, ones.data(), 0, 0, w, w), 0);
    // Nine pixels from column 10: six finish row 0 and three go to columns 0 to 2 of row 1.
    ASSERT_EQ(accbufAddRow(b, ones.data(), 10, 0, w - 10 + 3, w), 0);
    b->flags |= kAccumWrite;
    // With scale 1, adding zeros in write mode reads the plain sums back out.
    b->scale = 1.0f;
    std::vector<uint8_t> zeros(size_t(w) * h * 4, 0);
    ASSERT_EQ(accbufAddRow(b, zeros.data(), 0, 0, w * h, w), 0);
    // Columns 10 to 15 of row 0 were hit by both runs and hold 2. In row 1 just the three columns
    // of the overrun hold 1.
    for (int32_t x = 0; x < w; ++x) EXPECT_EQ(zeros[4 * x], x < 10 ? 1 : 2) << x;
    for (int32_t x = 0; x < w; ++x) EXPECT_EQ(zeros[4 * (w + x)], x < 3 ? 1 : 0) << x;
    // Columns run from 0 to w - 1, so a start at w is refused although the buffer goes on with
    // further rows.
    EXPECT_EQ(accbufAddRow(b, zeros.data(), w, 0, 1, w), -4);
    accbufFree(b);
    EXPECT_NE(access(spool.c_str(), F_OK), 0);

    // A reset of 640 x 480 writes 2457600 zero bytes.
    ASSERT_EQ(accbufCreate(&b, 640, 480, 5), 0);
    ASSERT_EQ(accbufReset(b, 640, 480), 0);
    // 640 x 480 pixels at 8 bytes each.
    EXPECT_EQ(strmTell(b->stream), 2457600);
    accbufFree(b);
    atomTableFree();
    // Removes the folder only if it is empty, so it comes after the buffer has been freed.
    rmdir(dir);
}

}  // namespace
