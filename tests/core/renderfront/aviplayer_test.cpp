// The AVI player against files ffmpeg made (raw 24-bit, 8-bit paletted,
// 5-5-5, Motion JPEG) and one of our writer: the picture shown in its
// window equals ffmpeg's own decoding of the frame; the transport through
// state 668 under a replaced clock; the window's buttons, close box and
// scroll bar; a changed file asks to reload; files it cannot play.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/renderfront/aviplayer.h"
#include "core/renderfront/aviplayer_internal.h"
#include "core/renderfront/aviwrite.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/vfwbind.h"
#include "core/ui/msgbox_internal.h"
#include "core/ui/stateset.h"
#include "core/ui/statusbar.h"
#include "core/view/drivers/wire/surface.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/renderfront/renderfix.h"

namespace {

using namespace rftest;

constexpr int kAppW = 400, kAppH = 300;
// Global because the lambda that SetUp installs as appGetMainWindow captures nothing. SetUp fills
// it before the shell is replaced.
HWND gApp = nullptr;

// The static runs ffmpeg once per process; later calls reuse that answer.
bool haveFfmpeg() {
    static const bool have = std::system("ffmpeg -version >/dev/null 2>&1") == 0;
    return have;
}

// An AVI of the test pattern made by ffmpeg; empty when it could not.
std::string ffmpegAvi(const std::string& name, const std::string& codec, int w, int h, int frames) {
    const std::string file = tempDir() + "/" + name + ".avi";
    struct stat st;
    // A file that already exists is returned without running ffmpeg, so a name must stand for one
    // codec, size and frame count. Reusing a name with other arguments would hand back the earlier
    // clip.
    if (stat(file.c_str(), &st) == 0) return file;
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=size=" + std::to_string(w) +
                            "x" + std::to_string(h) + ":rate=30 -frames:v " +
                            std::to_string(frames) + " " + codec + " '" + file + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0 ? file : std::string();
}

// Frame k as ffmpeg decodes it: rows top first, red, green, blue.
std::vector<uint8_t> ffmpegFrame(const std::string& file, int k, int w, int h) {
    // The backslash reaches ffmpeg and escapes the comma inside eq(), which would otherwise
    // separate two filters. The filter's n counts from 0, as k does.
    const std::string cmd = "ffmpeg -v error -i '" + file + "' -vf 'select=eq(n\\," +
                            std::to_string(k) +
                            ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {};
    const size_t n = fread(px.data(), 1, px.size(), p);
    pclose(p);
    // A short read means ffmpeg failed or has no frame k. The result is then empty, which the
    // caller asserts against, rather than a picture partly filled with zeros.
    if (n != px.size()) px.clear();
    return px;
}

// Frames of our own writer, uncompressed, a colour per frame.
std::string ourAvi(const std::string& name, int w, int h, int frames, uint16_t scale) {
    const std::string file = tempDir() + "/" + name + ".avi";
    RenderOutputOptions o{};
    o.width = w, o.height = h;
    o.framesPerSecond = 30;
    // The caller picks this value so that a test can also write a file with 0 here, which the
    // player has to refuse.
    o.frameStep16 = scale;
    o.file = atomIntern(file.c_str());
    EXPECT_EQ(aviWriterOpen(&o), 0);
    std::vector<uint8_t> row(size_t(w) * 4);
    for (int k = 0; k < frames; ++k) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The values wrap at 256: green repeats every 64 columns, and red starts over
                // after frame 25 (250, then 260 becomes 4). The fourth byte stays 0.
                row[4 * x] = uint8_t(10 * k), row[4 * x + 1] = uint8_t(x * 4),
                        row[4 * x + 2] = uint8_t(y * 4);
            }
            (void)aviWriterPutRow(&o, w, y, row.data());
        }
        o.currentFrame = k;
        EXPECT_EQ(aviWriterWriteFrame(&o), 0);
    }
    (void)aviWriterClose(&o);
    // The name's atom is held until the writer has been closed, since the options refer to it up
    // to then.
    atomRelease(o.file);
    return file;
}

class AviPlayerTest : public RenderTest {
  protected:
    // The services found at SetUp, put back in TearDown so that the replaced main window does not
    // reach later tests.
    ShellServices saved{};
    void SetUp() override {
        RenderTest::SetUp();
        // Static because the two globals keep the bare character pointers after SetUp returns;
        // local strings would leave them dangling.
        static const std::string video = VLX_PROGRAM_DIR "/msvfw32.so";
        static const std::string avifile = VLX_PROGRAM_DIR "/avifil32.so";
        gVfwVideoLibrary = video.c_str();
        gVfwAviFileLibrary = avifile.c_str();
        // Window classes last for the process and registering a name twice fails, so this runs for
        // the first test and its result is kept for the others.
        static const bool kClasses = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "AviPlayerTestApp";
            return RegisterClass(&wc) != 0 && aviViewRegisterClass(nullptr) != 0;
        }();
        ASSERT_TRUE(kClasses);
        gApp = CreateWindowEx(0, "AviPlayerTestApp", "", WS_POPUP | WS_VISIBLE, 0, 0, kAppW, kAppH,
                              nullptr, nullptr, nullptr, nullptr);
        saved = *shellCurrent();
        // Starts from a copy of the current services, so everything except the main window behaves
        // as before.
        ShellServices t = saved;
        t.appGetMainWindow = [] { return gApp; };
        shellInstall(&t);
        // Connects state 668 to the player; without it the stateSet calls in the tests would not
        // drive the transport. TearDown resets the handlers.
        aviViewRegisterStateHandlers();
        headlessClearMessageBoxes();
    }
    void TearDown() override {
        // The player goes first, while the main window and the replaced services still exist. The
        // pump after DestroyWindow handles messages still queued.
        aviViewClose();
        statusSetTopic(0, 0);
        stateResetHandlers();
        shellInstall(&saved);
        DestroyWindow(gApp);
        headlessPump();
        RenderTest::TearDown();
    }
    // Looks the window up on every call and gives null without a player, so a closed or reloaded
    // player leaves no old pointer here.
    static AviViewWindow* win() { return aviViewPlayer() ? aviViewPlayer()->window : nullptr; }
    // The picture's pixel as shown, 0x00BBGGRR.
    static uint32_t shown(int x, int y) {
        return headlessPixel(win()->window, win()->picture.left + x, win()->picture.top + y);
    }
};

TEST_F(AviPlayerTest, ShowsTheFramesAsFfmpegDecodesThem) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    // An odd width gives every row of the raw files its padding.
    const struct {
        const char* name;
        const char* codec;
        // At 63 pixels a 24-bit row has 189 bytes and is padded to 192, an 8-bit row 63 to 64, and
        // a 16-bit row 126 to 128. A reader that ignored the padding would skew the picture.
        int w;
        // The 7 for rgb555 is the largest gap between the two ways of widening: 31 becomes 255
        // when the top bits are repeated and 248 when shifted.
        int tolerance;  // 0: exact; else the largest mean error
    } kCases[] = {
        {"bgr24", "-c:v rawvideo -pix_fmt bgr24", 63, 0},
        {"pal8", "-c:v rawvideo -pix_fmt pal8", 63, 0},
        // ffmpeg widens 5 bits by repeating the top bits; we shift them.
        {"rgb555", "-c:v rawvideo -pix_fmt rgb555le", 63, 7},
        // Two JPEG decoders: the mean error over the picture.
        {"mjpeg", "-c:v mjpeg -q:v 2", 64, 6},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string file = ffmpegAvi(c.name, c.codec, c.w, 48, 30);
        ASSERT_FALSE(file.empty());
        ASSERT_EQ(aviViewOpen(file.c_str()), 0);
        ASSERT_NE(win(), nullptr);
        EXPECT_EQ(aviViewPlayer()->frameCount, 30);
        EXPECT_EQ(aviViewPlayer()->width, c.w);
        EXPECT_EQ(aviViewPlayer()->height, 48);
        for (const int k : {0, 17}) {
            // Sets the frame directly, without the transport. The picture changes when the pump
            // delivers the paint, which also updates shownFrame.
            win()->currentFrame = k;
            InvalidateRect(win()->window, nullptr, FALSE);
            headlessPump();
            EXPECT_EQ(win()->shownFrame, k);
            const std::vector<uint8_t> ref = ffmpegFrame(file, k, c.w, 48);
            ASSERT_FALSE(ref.empty());
            int worst = 0;
            double sum = 0;
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < c.w; ++x) {
                    const uint32_t v = shown(x, y);
                    const uint8_t* r = &ref[3 * (size_t(y) * c.w + x)];
                    for (int i = 0; i < 3; ++i) {
                        // The shown pixel has red in its low byte, so shifts of 0, 8 and 16 line
                        // up with ffmpeg's red, green, blue order.
                        const int e = std::abs(int(v >> (8 * i) & 0xFF) - r[i]);
                        worst = std::max(worst, e);
                        sum += e;
                    }
                }
            const double mean = sum / (3.0 * 48 * c.w);
            if (c.tolerance > 0)
                EXPECT_LE(mean, c.tolerance) << "frame " << k;
            else
                EXPECT_EQ(worst, 0) << "frame " << k;
        }
        // Needed before the next case: opening while a player exists leaves that player in place,
        // and the next file would not be loaded.
        aviViewClose();
        EXPECT_EQ(aviViewPlayer(), nullptr);
    }
}

TEST_F(AviPlayerTest, FilesItCannotPlayAreRefused) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const std::string mpeg4 = ffmpegAvi("mpeg4", "-c:v mpeg4", 64, 48, 5);
    ASSERT_FALSE(mpeg4.empty());
    const std::string noScale = ourAvi("noscale", 16, 8, 2, 0);
    const struct {
        std::string file;
        int32_t result;
        bool message;
    } kCases[] = {
        {mpeg4, errAviUnsupported, true},
        {noScale, errAviUnsupported, true},  // a scale of 0 is never divided by
        {tempDir() + "/missing.avi", -1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        // The count is taken anew for each case, because the text of the last box alone could be
        // left over from the case before.
        const int32_t before = msgBoxLastShown()->count;
        EXPECT_EQ(aviViewOpen(c.file.c_str()), c.result);
        EXPECT_EQ(aviViewPlayer(), nullptr);
        EXPECT_EQ(msgBoxLastShown()->count, before + (c.message ? 1 : 0));
        if (c.message) {
            EXPECT_STREQ(msgBoxLastShown()->text, "Unsupported AVI format.");
        }
    }
}

TEST_F(AviPlayerTest, PlaysInRealTimeSkippingFramesAndNeverFaster) {
    if (!haveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    const std::string file = ffmpegAvi("play90", "-c:v rawvideo -pix_fmt bgr24", 32, 24, 90);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(aviViewOpen(file.c_str()), 0);
    EXPECT_FLOAT_EQ(aviViewPlayer()->fileRate, 30.0f);
    // The replaced clock also runs on with real time, so the real time since here is added to the
    // steps when judging how far playback may be.
    timespec t0;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    stateSet(668, 1);
    EXPECT_EQ(svGet(668), 1);
    ASSERT_NE(aviViewPlayer()->timer, 0u);
    // The clock jumps 100 ms a step, three frame periods: frames are skipped.
    std::vector<int32_t> shownFrames;
    int32_t advanced = 0;
    double elapsed = 0;  // the replaced clock: advanced and real time
    // The 5000 ms limit ends the loop if playback never stops by itself.
    while (svGet(668) == 1 && advanced < 5000) {
        headlessAdvanceClock(100);
        advanced += 100;
        headlessPump();
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        elapsed = advanced + (t.tv_sec - t0.tv_sec) * 1000.0 + (t.tv_nsec - t0.tv_nsec) / 1e6;
        // At the end the player goes back to frame 0; leaving here keeps that frame out of the
        // list, whose last entry is checked below.
        if (svGet(668) != 1) break;
        // 0.03 is 30 frames a second per millisecond, so 1000 ms allows frame 30. Elapsed is
        // measured after the pump and so is no less than the time the player saw.
        EXPECT_LE(win()->shownFrame, int32_t(elapsed * 0.03)) << "ahead of the clock";
        if (shownFrames.empty() || shownFrames.back() != win()->shownFrame)
            shownFrames.push_back(win()->shownFrame);
    }
    EXPECT_GE(elapsed, 2900) << "the 90 frames took three seconds";
    EXPECT_LE(advanced, 3200) << "and not much more";
    // About 30 steps of 100 ms cover the clip, so far fewer than its 90 frames can be shown; 60
    // leaves room for extra paints.
    EXPECT_LT(shownFrames.size(), 60u) << "frames were skipped";
    EXPECT_GE(shownFrames.back(), 80);
    // The end stops and returns to frame 0.
    EXPECT_EQ(svGet(668), 0);
    EXPECT_EQ(aviViewPlayer()->timer, 0u);
    EXPECT_EQ(win()->currentFrame, 0);
}

TEST_F(AviPlayerTest, TransportThroughItsState) {
    const std::string file = ourAvi("transport", 24, 16, 60, 1);
    ASSERT_EQ(aviViewOpen(file.c_str()), 0);
    EXPECT_EQ(aviViewOpen(file.c_str()), 0) << "a second open leaves the player";
    AviPlayer* p = aviViewPlayer();
    // The value written is a command bit: 1 play, 2 stop, 4 pause or resume, 8 first frame, 16
    // last frame, 32 close.
    stateSet(668, 16);
    EXPECT_EQ(win()->currentFrame, 59);
    stateSet(668, 8);
    EXPECT_EQ(win()->currentFrame, 0);

    stateSet(668, 1);
    headlessAdvanceClock(40);
    headlessPump();  // the first tick starts the clock
    const uint32_t start = p->startTime;
    headlessAdvanceClock(500);
    headlessPump();
    stateSet(668, 1);  // play while playing
    EXPECT_EQ(p->startTime, start);
    // Both jumps are ignored during playback. Had they been obeyed, the frame would now be 0 and
    // the check for at least 15 (500 ms at 30 a second) would fail.
    stateSet(668, 16);  // last frame while playing
    stateSet(668, 8);
    EXPECT_EQ(svGet(668), 1);
    const int32_t at = win()->currentFrame;
    EXPECT_GE(at, 15);

    stateSet(668, 4);  // pause
    // Paused reads as 5, play and pause together, which is why the buttons of both bits are
    // expected to be lit below.
    EXPECT_EQ(svGet(668), 5);
    EXPECT_EQ(p->timer, 0u);
    headlessAdvanceClock(1000);
    headlessPump();
    EXPECT_EQ(win()->currentFrame, at);
    for (AviViewButton* b = win()->buttons; b; b = b->next)
        EXPECT_EQ(b->on, (b->bit & 5) ? 1 : 0) << b->bitmapName;
    stateSet(668, 4);  // resume where it paused
    EXPECT_EQ(svGet(668), 1);
    // Playback counts on from the paused frame: 300 ms more is 9 frames. The upper bound of 30
    // leaves room for real time passing during the test.
    EXPECT_EQ(p->startFrame, at);
    headlessAdvanceClock(40);
    headlessPump();
    headlessAdvanceClock(300);
    headlessPump();
    EXPECT_GE(win()->currentFrame, at + 9);
    EXPECT_LE(win()->currentFrame, at + 30) << "from where it paused";

    stateSet(668, 2);  // stop
    EXPECT_EQ(svGet(668), 0);
    EXPECT_EQ(win()->currentFrame, 0);
    EXPECT_EQ(p->timer, 0u);
    stateSet(668, 32);
    EXPECT_EQ(aviViewPlayer(), nullptr);
    stateSet(668, 1);  // no player: nothing
    EXPECT_EQ(aviViewPlayer(), nullptr);
}

TEST_F(AviPlayerTest, TheWindowsButtonsScrollBarAndCloseBox) {
    const std::string file = ourAvi("window", 120, 40, 50, 1);
    ASSERT_EQ(aviViewOpen(file.c_str()), 0);
    AviViewWindow* w = win();
    RECT r;
    GetWindowRect(w->window, &r);
    const int ww = 120 + 2 * GetSystemMetrics(SM_CXDLGFRAME);
    EXPECT_EQ(r.right - r.left, ww);
    EXPECT_EQ(r.bottom - r.top, 40 + 52);
    // The integer divisions are part of the expected result; multiplying before dividing could
    // differ by a pixel.
    EXPECT_EQ(r.left, (kAppW - ww) / 3 * 2);
    EXPECT_EQ(r.top, (kAppH - 92) / 3);
    // A tenth of two thirds of the window's width divides the frame count. A width of 126, for
    // example, gives 84, then 8, and 50 / 8 is a step of 6.
    EXPECT_EQ(w->pageStep, std::max(2, 50 / ((ww / 3 * 2) / 10)));
    // The picture: frame row 0 is green 0, red 0 at the left.
    headlessPump();
    EXPECT_EQ(shown(10, 5), uint32_t((5 * 4) << 16 | (10 * 4) << 8));

    // The play button, then a page of the scroll bar.
    const AviViewButton* play = w->buttons;
    ASSERT_STREQ(play->bitmapName, "agplay");
    headlessClickAt(w->window, (play->rect.left + play->rect.right) / 2,
                    (play->rect.top + play->rect.bottom) / 2, 1);
    headlessPump();
    EXPECT_EQ(svGet(668), 1);
    EXPECT_EQ(play->on, 1);
    StatusTopic topic{};
    statusGetTopic(&topic);
    EXPECT_EQ(topic.state, 668);
    EXPECT_EQ(topic.bit, 1);
    ASSERT_NE(statusCurrentText(), nullptr);
    EXPECT_STREQ(statusCurrentText(), "Play the preview");
    // Stopping returns to frame 0, so the page step below is measured from a known place.
    stateSet(668, 2);
    SendMessage(w->window, WM_HSCROLL, SB_PAGERIGHT, LPARAM(w->scrollBar));
    EXPECT_EQ(w->currentFrame, w->pageStep);
    SendMessage(w->window, WM_HSCROLL, SB_PAGELEFT, LPARAM(w->scrollBar));
    SendMessage(w->window, WM_HSCROLL, SB_LINELEFT, LPARAM(w->scrollBar));
    EXPECT_EQ(w->currentFrame, 0) << "never below 0";
    // 200 lies beyond the 50 frames. The lower bound above held without a paint; this upper one is
    // applied when the pump paints.
    SendMessage(w->window, WM_HSCROLL, MAKELONG(SB_THUMBPOSITION, 200), LPARAM(w->scrollBar));
    headlessPump();
    EXPECT_EQ(w->currentFrame, 49) << "the painter keeps it to the last frame";
    EXPECT_EQ(GetScrollPos(w->scrollBar, SB_CTL), 49);

    // A press on the close box released elsewhere keeps it; over it, closes.
    SendMessage(w->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(10, 10));
    SendMessage(w->window, WM_LBUTTONUP, 0, MAKELONG(60, 30));
    ASSERT_NE(aviViewPlayer(), nullptr);
    headlessClickAt(w->window, 10, 10, 1);
    headlessPump();
    EXPECT_EQ(aviViewPlayer(), nullptr);
}

TEST_F(AviPlayerTest, ARewrittenFileAsksToReload) {
    const std::string file = ourAvi("reload", 24, 16, 10, 1);
    (void)svSet(kStatePreviewViewName, atomIntern(file.c_str()));
    ASSERT_EQ(aviViewOpen(file.c_str()), 0);
    EXPECT_FALSE(aviViewCheckReload()) << "unchanged";
    // Twice as many frames under the same name, so the count at the end tells the reloaded file
    // from the old one.
    ourAvi("reload", 24, 16, 20, 1);
    const size_t boxes = headlessMessageBoxCount();
    // Queued before the click, because the question is asked and answered while the click is being
    // handled.
    headlessQueueMessageBoxAnswer(IDYES);
    const AviViewButton* play = win()->buttons;
    headlessClickAt(win()->window, play->rect.left + 5, play->rect.top + 5, 1);
    headlessPump();
    ASSERT_EQ(headlessMessageBoxCount(), boxes + 1);
    EXPECT_EQ(headlessMessageBoxAt(boxes)->text,
              "Currently loaded AVI file was changed.\nDo you want to reload it?");
    ASSERT_NE(aviViewPlayer(), nullptr);
    EXPECT_EQ(aviViewPlayer()->frameCount, 20);
    EXPECT_EQ(svGet(668), 0) << "the reload ends the press";
}

TEST(AviPlayerFrames, EightAndSixteenBitRowsKeepTheirPadding) {
    // 5 x 2 pixels: 8-bit rows carry 3 bytes of padding, 16-bit rows 2.
    constexpr int kW = 5, kH = 2;
    PixelSurface* dib = dibCreate24(kW, kH);
    ASSERT_NE(dib, nullptr);
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        // Rounds a row up to whole 32-bit units: 5 pixels of 8 bits are 40 bits, giving 8 bytes;
        // at 16 bits they are 80, giving 12.
        const size_t stride = (size_t(kW) * bits + 31) / 32 * 4;
        const int table = bits == 8 ? 256 : 0;
        // Everything not written below, row padding included, stays 0xEE, so taking padding for
        // pixels shows up as wrong colours.
        std::vector<uint8_t> frame(40 + 4 * table + stride * kH, 0xEE);
        BITMAPINFOHEADER h{40, kW, kH, 1, WORD(bits), 0, DWORD(stride * kH), 0, 0, 0, 0};
        std::memcpy(frame.data(), &h, 40);
        for (int i = 0; i < table; ++i) {
            // Palette entries are stored blue, green, red, reserved. The three ramps differ, so
            // swapped channels would be noticed.
            uint8_t* q = &frame[40 + 4 * i];
            q[0] = uint8_t(i), q[1] = uint8_t(255 - i), q[2] = uint8_t(i / 2), q[3] = 0;
        }
        uint8_t* px = frame.data() + 40 + 4 * table;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Runs from 1 to 15, so v * 9 fits a byte and v + 2 fits five bits; no expected
                // value wraps.
                const int v = 10 * y + x + 1;
                if (bits == 8)
                    px[stride * y + x] = uint8_t(v * 9);
                else {
                    // Blue is in the low five bits, then green, then red. For v = 1 the word is
                    // 0x0C41, stored low byte first, and the expected bytes are 8, 16 and 24.
                    const uint16_t w = uint16_t(v | (v + 1) << 5 | (v + 2) << 10);
                    px[stride * y + 2 * x] = uint8_t(w);
                    px[stride * y + 2 * x + 1] = uint8_t(w >> 8);
                }
            }
        ASSERT_EQ(aviPlayerConvertFrame(reinterpret_cast<BITMAPINFOHEADER*>(frame.data()), dib), 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int v = 10 * y + x + 1;
                const uint8_t* d = dib->bits + size_t(dib->stride) * y + 3 * x;
                const uint8_t want[3] = {
                    uint8_t(bits == 8 ? v * 9 : v << 3),
                    uint8_t(bits == 8 ? 255 - v * 9 : (v + 1) << 3),
                    uint8_t(bits == 8 ? v * 9 / 2 : (v + 2) << 3),
                };
                EXPECT_EQ(d[0], want[0]) << x << "," << y;
                EXPECT_EQ(d[1], want[1]) << x << "," << y;
                EXPECT_EQ(d[2], want[2]) << x << "," << y;
            }
    }
    // A bare header with no pixels behind it: the depth has to be refused from the header alone.
    BITMAPINFOHEADER h32{40, kW, kH, 1, 32, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(aviPlayerConvertFrame(&h32, dib), errAviUnsupported);
    dibDestroy(dib);
}

}  // namespace
