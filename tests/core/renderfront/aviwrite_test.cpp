// The AVI writer's capture of a "Wire" view: the frame-sized area at the
// bottom of the driver's back buffer lands in the frame rows, whether the
// back buffer is a 24-bit DIB or a device bitmap; the captures of the
// hardware drivers refuse.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/app/display.h"
#include "core/renderfront/aviwrite.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/vfwbind.h"
#include "core/ui/dispres.h"
#include "core/standins/views.h"
#include "core/view/drivers/wire/surface.h"
#include "core/view/drivers/wire/wire.h"
#include "platform/vfw/vfw.h"
#include "tests/core/renderfront/renderfix.h"

namespace {

using namespace rftest;

constexpr int kW = 40, kH = 30;    // the view
constexpr int kFw = 31, kFh = 20;  // the frame: narrower and shorter

// A colour for every pixel of the view, so any shift shows.
void colourAt(int x, int y, uint8_t* rgb) {
    // Over the view x stays below 40 and y below 30, so red reaches 234 and green 232 and neither
    // wraps in a byte. Red alone gives the column and green the row.
    rgb[0] = static_cast<uint8_t>(6 * x);
    rgb[1] = static_cast<uint8_t>(8 * y);
    rgb[2] = static_cast<uint8_t>(x * y % 251);
}

class AviCapture : public RenderTest {
  protected:
    HWND window = nullptr;

    void SetUp() override {
        RenderTest::SetUp();
        // TearDown closes whatever driver the view still holds, so the pointer starts null and is
        // set again in paintedWire.
        view->driver = nullptr;
        displaySettings = DisplaySettings{};
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        // A class name can be registered once per process, while SetUp runs for each test. The
        // static keeps the first result for the later ones.
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "AviCaptureView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "AviCaptureView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        view->window = window;
        MainViewSize = {kW, kH};
        // The two globals keep bare pointers into these strings, so the strings are static and
        // outlive the fixture object.
        static const std::string video = VLX_PROGRAM_DIR "/msvfw32.so";
        static const std::string avifile = VLX_PROGRAM_DIR "/avifil32.so";
        gVfwVideoLibrary = video.c_str();
        gVfwAviFileLibrary = avifile.c_str();
    }
    void TearDown() override {
        // This catches a test that an ASSERT ended early with its driver still open. The driver
        // goes first, while its window and the base fixture's view still exist.
        if (view->driver) view->driver->slots.close(view->driver);
        view->driver = nullptr;
        view->window = nullptr;
        RenderTest::TearDown();
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        displaySettings = DisplaySettings{};
    }
    // A Wire driver on the view, its back buffer painted with colourAt.
    WireDriver* paintedWire() {
        // The back buffer's kind follows displaySettings.mode, so a test sets the mode before it
        // calls this.
        DriverInstance* d = wireCreate("Wire", view);
        EXPECT_NE(d, nullptr);
        if (d == nullptr) return nullptr;
        // The driver goes onto the view before it is opened, so TearDown closes it even if a later
        // step fails.
        view->driver = d;
        EXPECT_EQ(d->slots.open(d), 0);
        // Four bytes a pixel, 160 for a row. colourAt fills the first three and the fourth stays
        // zero.
        std::vector<uint8_t> row(4 * kW);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) colourAt(x, y, &row[4 * x]);
            EXPECT_EQ(wirePutPixelRow(d, 0, kW, static_cast<uint16_t>(y), row.data()), 0);
        }
        // The cast relies on the DriverInstance lying at the very start of the WireDriver.
        return reinterpret_cast<WireDriver*>(d);
    }
};

TEST_F(AviCapture, TheBottomOfTheBackBufferLandsInTheFrame) {
    // Mode 3 makes the back buffer a 24-bit DIB (copied as it stands);
    // mode 1 a device bitmap (read through a 24-bit copy).
    const struct {
        int mode;
        int32_t kind;
    } kCases[] = {{3, kSurfaceDib24}, {1, kSurfaceDevice}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.mode);
        displaySettings.mode = c.mode;
        WireDriver* wire = paintedWire();
        ASSERT_NE(wire, nullptr);
        // Without this check both cases could run through the same capture path and still pass.
        ASSERT_EQ(wire->backBuffer->kind, c.kind);
        const std::string file = tempDir() + "/capture" + std::to_string(c.mode) + ".avi";
        RenderOutputOptions o{};
        o.view = view;
        o.width = kFw;
        o.height = kFh;
        o.framesPerSecond = 25;
        o.frameStep16 = 1;
        o.file = atomIntern(file.c_str());
        ASSERT_EQ(aviWriterOpen(&o), 0);
        EXPECT_EQ(aviWriterCaptureDib(&o), 0);
        // The two refused captures stand between the good one and the write, so the pixel check
        // below also shows that they leave the captured frame alone.
        EXPECT_EQ(aviWriterCaptureWindow(&o), -1);
        EXPECT_EQ(aviWriterCaptureD3D(&o), -1);
        EXPECT_EQ(aviWriterWriteFrame(&o), 0);
        // The file is read back through a separate handle, so the writer has to be closed first.
        EXPECT_EQ(aviWriterClose(&o), 0);
        atomRelease(o.file);

        // The frame as stored: frame row r from the top is view row
        // kH - kFh + r, columns from 0.
        PAVIFILE f = nullptr;
        ASSERT_EQ(vfwAVIFileOpen(&f, file.c_str(), 0, nullptr), 0);
        PAVISTREAM s = nullptr;
        ASSERT_EQ(vfwAVIFileGetStream(f, &s, streamtypeVIDEO, 0), 0);
        // A positive height asks for rows from the bottom up: 31 by 20, one plane, 24 bits,
        // uncompressed.
        BITMAPINFOHEADER want{40, kFw, kFh, 1, 24, 0, 0, 0, 0, 0, 0};
        PGETFRAME g = vfwAVIStreamGetFrameOpen(s, &want);
        ASSERT_NE(g, nullptr);
        const auto* dib = static_cast<const uint8_t*>(vfwAVIStreamGetFrame(g, 0));
        ASSERT_NE(dib, nullptr);
        // DIB rows are padded to a multiple of four bytes: 31 pixels take 93 bytes, and (93 + 3) &
        // ~3 gives 96.
        const int stride = (kFw * 3 + 3) & ~3;
        // Mismatches are counted, so a shifted picture gives one failure with a number and not
        // hundreds of messages.
        int wrong = 0;
        for (int r = 0; r < kFh; ++r)
            for (int x = 0; x < kFw; ++x) {
                uint8_t rgb[3];
                colourAt(x, kH - kFh + r, rgb);
                // The pixels follow the 40-byte header with the bottom row first, so top row r = 0
                // starts 19 * 96 = 1824 bytes into them. Each pixel is stored blue, green, red,
                // hence the crossed indices in the comparison.
                const uint8_t* p = dib + 40 + (kFh - 1 - r) * stride + 3 * x;
                wrong += p[2] != rgb[0] || p[1] != rgb[1] || p[0] != rgb[2];
            }
        EXPECT_EQ(wrong, 0);
        (void)vfwAVIStreamGetFrameClose(g);
        (void)vfwAVIStreamRelease(s);
        (void)vfwAVIFileRelease(f);
        // The next case needs a new driver made under its own mode. Clearing the pointer keeps
        // TearDown from closing this one a second time.
        view->driver->slots.close(view->driver);
        view->driver = nullptr;
    }
}

TEST_F(AviCapture, RefusedWithoutAWireBackBuffer) {
    RenderOutputOptions o{};
    EXPECT_EQ(aviWriterCaptureDib(&o), -1);  // no writer
    const std::string file = tempDir() + "/nodriver.avi";
    o.view = view;
    o.width = kFw;
    o.height = kFh;
    o.framesPerSecond = 25;
    o.frameStep16 = 1;
    o.file = atomIntern(file.c_str());
    ASSERT_EQ(aviWriterOpen(&o), 0);
    // The writer is open by now, so the refusal comes from the null driver that SetUp left on the
    // view. Closing must still succeed with no frame written.
    EXPECT_EQ(aviWriterCaptureDib(&o), -1);  // the view has no driver
    EXPECT_EQ(aviWriterClose(&o), 0);
    atomRelease(o.file);
}

}  // namespace

#include <cstdio>

#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/renderfront/avipreview.h"

namespace {

// Gives the rate and the number of frames really decoded, such as "15/2,8", or an empty string
// when ffprobe cannot be started or prints nothing. The path stands in single quotes in the shell
// command, so it must not contain one.
std::string probe(const std::string& file) {
    const std::string cmd = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=r_frame_rate,nb_read_frames -of csv=p=0 '" +
                            file + "' 2>/dev/null";
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return {};
    char buf[128] = "";
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    pclose(f);
    std::string s(buf, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == ',')) s.pop_back();
    return s;
}

TEST(AviPreviewSettings, TheRangeEndsFollowEachOtherAndTheStepIsAtLeastOne) {
    svResetAll();
    aviPreviewDefaults();
    EXPECT_EQ(svGet(kStatePreviewSel), 1);
    EXPECT_EQ(svGet(kStatePreviewStep), 1);
    EXPECT_EQ(svGet(kStatePreviewOpt), 1);
    EXPECT_NE(std::string(atomGetString(svGet(kStatePreviewName))).find("Preview.avi"),
              std::string::npos);
    // Each row works on the state the row before it left, so their order matters. From = 50 passes
    // To = 20 and pulls it up to 50; To = 10 then pulls From down to 10. From = -5 stops at 0 and
    // leaves To alone, and steps of 0 and -3 become 1.
    const struct {
        int16_t state;
        int16_t value;
        uint16_t from, to, step;
    } kSteps[] = {
        {kStatePreviewTo, 20, 0, 20, 1},  {kStatePreviewFrom, 50, 50, 50, 1},
        {kStatePreviewTo, 10, 10, 10, 1}, {kStatePreviewFrom, -5, 0, 10, 1},
        {kStatePreviewStep, 0, 0, 10, 1}, {kStatePreviewStep, -3, 0, 10, 1},
        {kStatePreviewStep, 4, 0, 10, 4},
    };
    for (const auto& s : kSteps) {
        // The setter takes unsigned words, so -5 travels as 65531 and has to be read as signed
        // again to end at 0.
        aviPreviewStateSet(uint16_t(s.state), uint16_t(s.value), 0);
        EXPECT_EQ(svGet(kStatePreviewFrom), s.from) << s.state << "=" << s.value;
        EXPECT_EQ(svGet(kStatePreviewTo), s.to) << s.state << "=" << s.value;
        EXPECT_EQ(svGet(kStatePreviewStep), s.step) << s.state << "=" << s.value;
    }
}

// The frame from which the abort check answers yes; a negative value means it never does. It is a
// global because a lambda used as a plain function pointer cannot capture.
int32_t gAbortAfter = -1;

TEST_F(AviCapture, APreviewRecordsEveryStepOfTheRangeAtItsRate) {
    if (std::system("ffprobe -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffprobe";
    displaySettings.mode = 3;
    ASSERT_NE(paintedWire(), nullptr);
    // A copy by value, put back at the end of the test. Between the two installs there are only
    // EXPECTs, so a failed check cannot skip the restore.
    const ShellServices saved = *shellCurrent();
    ShellServices t = saved;
    t.appCheckAbort = [](uint32_t) {
        return int32_t(gAbortAfter >= 0 && int16_t(svGet(kStateCurrentFrame)) >= gAbortAfter);
    };
    shellInstall(&t);
    // From 0 to 30 by 4 the frames are 0, 4, up to 28, which makes 8, and 15/2 a second times the
    // step of 4 is 30. With the abort at 12 the frames 0, 4, 8 and 12 remain, and the file must
    // still be closed well enough to be read.
    const struct {
        const char* name;
        int32_t abortAfter;
        const char* probed;
    } kCases[] = {{"range.avi", -1, "15/2,8"}, {"stopped.avi", 12, "15/2,4"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        (void)svSet(kStateCurrentFrame, 0);
        // The check compares the current frame with this limit, so that frame goes back to 0
        // first; a late one left by the case before could stop the preview at once.
        gAbortAfter = c.abortAfter;
        const std::string file = tempDir() + "/" + c.name;
        (void)svSet(kStatePreviewName, atomIntern(file.c_str()));
        (void)svSet(kStatePreviewSel, 2);
        (void)svSet(kStatePreviewFrom, 0);
        (void)svSet(kStatePreviewTo, 30);
        (void)svSet(kStatePreviewStep, 4);
        EXPECT_EQ(aviPreviewCommand(view), 0);
        EXPECT_EQ(probe(file), c.probed);
    }
    gAbortAfter = -1;
    shellInstall(&saved);
}

}  // namespace

namespace {

// The picture ImageMagick reads from a file: rows from the top, red, green,
// blue; empty when it cannot.
std::vector<uint8_t> magickPixels(const std::string& file, size_t bytes) {
    FILE* f = popen(("convert '" + file + "' -depth 8 rgb:- 2>/dev/null").c_str(), "r");
    if (!f) return {};
    std::vector<uint8_t> px(bytes);
    const size_t n = fread(px.data(), 1, px.size(), f);
    pclose(f);
    // Output shorter than the expected size counts as unreadable, so callers never compare a
    // partly filled picture.
    if (n != bytes) px.clear();
    return px;
}

TEST_F(AviCapture, APreviewToBitmapsWritesANumberedFileAFrame) {
    displaySettings.mode = 3;
    ASSERT_NE(paintedWire(), nullptr);
    const std::string dir = tempDir() + "/bmppreview";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    (void)svSet(kStatePreviewName, atomIntern((dir + "/shot.bmp").c_str()));
    (void)svSet(kStatePreviewSel, 2);
    (void)svSet(kStatePreviewFrom, 0);
    (void)svSet(kStatePreviewTo, 4);
    (void)svSet(kStatePreviewStep, 2);
    // The grid as the view has it during the preview and after.
    (void)svSet(kStatePreviewOpt, 1);
    view->grid.flags = uint16_t(view->grid.flags & ~1);
    EXPECT_EQ(aviPreviewCommand(view), 0);
    // The frame: the view's client width less one, its height less a caption.
    const int fw = kW - 1, fh = kH - GetSystemMetrics(SM_CYCAPTION);
    // Frames 0, 2 and 4 give the files 0000 to 0002: the number counts pictures and is not the
    // frame. The fourth name must not exist.
    for (int k = 0; k < 4; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/shot%04d.bmp", k);
        struct stat st;
        EXPECT_EQ(stat((dir + name).c_str(), &st) == 0, k < 3) << name;
    }
    struct stat st;
    EXPECT_NE(stat((dir + "/shot.bmp").c_str(), &st), 0) << "only numbered files";
    const std::vector<uint8_t> px = magickPixels(dir + "/shot0002.bmp", size_t(fw) * fh * 3);
    ASSERT_FALSE(px.empty()) << "ImageMagick reads the bitmap as " << fw << "x" << fh;
    // Each frame redrew the view: the file holds the bottom of its drawing,
    // as a redraw now shows it.
    viewRedrawCurrent(view);
    int wrong = 0;
    std::vector<uint32_t> row(static_cast<size_t>(fw));
    for (int r = 0; r < fh; ++r) {
        // Skips the rows above the captured area, so r = 0 is the top row of the file and the last
        // r is the bottom row of the view.
        const int y = view->driver->height - fh + r;
        ASSERT_EQ(wireReadPixelRun(view->driver, 0, uint16_t(fw), uint16_t(y), row.data()),
                  uint32_t(fw));
        for (int x = 0; x < fw; ++x) {
            const uint8_t* p = &px[3 * (size_t(r) * fw + x)];
            // RGB puts red in the low byte, so (1, 2, 3) becomes 0x030201. The mask drops the top
            // byte of the pixel read back, which holds no colour.
            wrong += uint32_t(RGB(p[0], p[1], p[2])) != (row[size_t(x)] & 0xFFFFFF);
        }
    }
    EXPECT_EQ(wrong, 0) << "the bottom of the view, row by row";

    // The same frames into an AVI: the back buffer's capture holds the same picture.
    (void)svSet(kStatePreviewName, atomIntern((dir + "/shot.avi").c_str()));
    // Just the name has changed, so its extension alone turns the same range into an AVI.
    EXPECT_EQ(aviPreviewCommand(view), 0);
    // The filter counts frames from 0, so n = 2 is the picture of shot0002.bmp. The backslash
    // keeps its comma from ending the filter.
    FILE* f = popen(("ffmpeg -v error -i '" + dir +
                     "/shot.avi' -vf 'select=eq(n\\,2)' -frames:v 1 -f rawvideo -pix_fmt rgb24 - "
                     "2>/dev/null").c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> avi(px.size());
    const size_t n = fread(avi.data(), 1, avi.size(), f);
    pclose(f);
    ASSERT_EQ(n, px.size());
    int differ = 0;
    for (size_t i = 0; i < px.size(); ++i) differ += avi[i] != px[i];
    EXPECT_EQ(differ, 0) << "first bytes avi " << int(avi[0]) << " bmp " << int(px[0]);
}

}  // namespace
