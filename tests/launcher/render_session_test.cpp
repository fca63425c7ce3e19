// Rendering in the real modeler on its own Xvfb display, through the
// command probe and xdotool: the render-to-file command through its dialog
// writes a file ImageMagick reads as the view shows it; a band dragged with
// the render-region tool renders into the view; the AVI player opens a file
// ffmpeg made through its file dialog and plays it to the end. Screenshots
// go to tests/artifacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/spawn.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/session.h"

namespace {

bool toolsInstalled() {
    return sessionToolsInstalled() && testFileExists("/usr/bin/ffmpeg");
}

struct Session : ModelerSession {
    Session() { stopSignal = SIGKILL; }
    // Runs a command that opens a dialog of its own loop; true once the
    // dialog is up.
    bool openDialog(const std::string& lines) const {
        const std::vector<Window> before = topWindows(d);
        if (!p.send(lines)) return false;
        XWindowAttributes a;
        return newWindow(d, before, &a, 10000) != 0;
    }
    bool commandDone() const {
        return waitUntil([&] { return testFileExists(p.home + "/commands.done"); }, 20000);
    }
};

std::string identify(const std::string& file) {
    FILE* f = popen(("identify -format '%wx%h' '" + file + "' 2>/dev/null").c_str(), "r");
    if (!f) return {};
    char buf[64] = "";
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    pclose(f);
    return std::string(buf, n);
}

// ImageMagick's pixels of a w x h picture file, rows from the top (Targa
// files are turned by the origin their header names); empty when it cannot.
std::vector<unsigned char> upright(const std::string& file, int w, int h) {
    std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
    FILE* f = popen(
        ("convert '" + file + "' -auto-orient -alpha off -depth 8 rgb:- 2>/dev/null").c_str(), "r");
    if (!f) return {};
    const size_t n = fread(rgb.data(), 1, rgb.size(), f);
    pclose(f);
    rgb.resize(n);
    return rgb;
}

}  // namespace

TEST(RenderSession, RenderToFileThroughItsDialogAndARegionDraggedIntoTheView) {
    if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool, xwd, ImageMagick or ffmpeg is missing";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    const Probe& p = s.p;
    (void)p.ask("102 1\n");  // a sphere in the middle of the view

    // The file name typed into the dialog, Render, then the Targa settings.
    const std::string file = p.home + "/shot.tga";
    ASSERT_TRUE(s.openDialog("437 4\n")) << "the render-to-file dialog opens";
    EXPECT_EQ(s.act("type '" + file + "'"), 0);
    screenshot(s.x.display, "modeler_render_to_file_dialog.png");
    const std::vector<Window> withDialog = topWindows(s.d);
    EXPECT_EQ(s.act("key Return"), 0);
    XWindowAttributes a;
    ASSERT_NE(newWindow(s.d, withDialog, &a, 10000), 0u) << "the Targa settings open";
    EXPECT_EQ(s.act("key Return"), 0);
    ASSERT_TRUE(s.commandDone());
    EXPECT_TRUE(waitUntil([&] { return !identify(file).empty(); }, 20000));
    EXPECT_EQ(identify(file), "1024x768") << "the view's size";
    // The file holds the view's pixels the right way up: around the lit
    // sphere (the warm pixels above the bars) the file and the screen agree
    // (a flipped file has the sphere below the middle, the screen above it).
    ScreenShot view;
    ASSERT_TRUE(view.take(s.x.display, "modeler_render_to_file.png"));
    ASSERT_EQ(view.width, 1024);
    const std::vector<unsigned char> rendered = upright(file, 1024, 768);
    ASSERT_EQ(rendered.size(), size_t(1024 * 768 * 3));
    long top = 768, bottom = -1, left = 1024, right = -1;
    for (long y = 0; y < 600; ++y)
        for (long x = 0; x < 1024; ++x)
            if (const unsigned char* c = view.at(x, y); c[0] > c[2] + 40) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    EXPECT_GT(bottom - top, 50) << "the sphere is on the screen";
    EXPECT_LT(bottom, 384) << "above the middle of the view";
    int differ = 0;
    for (long y = std::max(0L, top - 10); y <= bottom + 10 && y < 768; ++y)
        for (long x = std::max(0L, left - 10); x <= right + 10 && x < 1024; ++x) {
            const unsigned char* c = view.at(x, y);
            const unsigned char* f = &rendered[size_t(3 * (y * 1024 + x))];
            differ +=
                std::abs(c[0] - f[0]) > 8 || std::abs(c[1] - f[1]) > 8 || std::abs(c[2] - f[2]) > 8;
        }
    EXPECT_EQ(differ, 0);

    // The region tool: a band around the top of the sphere renders into the
    // view: the shaded sphere, and a flat background where the grid was;
    // beside the band the grid is left.
    (void)p.ask("102 1\n437 4096\n");
    EXPECT_EQ(p.value(437) & 0x1000, 0x1000);
    EXPECT_EQ(s.act("mousemove 380 180 mousedown 1 mousemove 450 250 mousemove 560 330 mouseup 1"),
              0);
    ScreenShot shot;
    // The colours in a box of the screen: how many pixels are warm (the lit
    // sphere) and how many differ from the box's first pixel.
    auto count = [&](long x0, long y0, long x1, long y1, int* warm, int* varied) {
        *warm = *varied = 0;
        const unsigned char* first = shot.at(x0, y0);
        for (long y = y0; y < y1; ++y)
            for (long x = x0; x < x1; ++x) {
                const unsigned char* c = shot.at(x, y);
                *warm += c[0] > c[2] + 40;
                *varied += c[0] != first[0] || c[1] != first[1] || c[2] != first[2];
            }
    };
    int warm = 0, varied = 0;
    (void)waitUntil(
        [&] {
            if (!shot.take(s.x.display, "modeler_render_region.png")) return false;
            count(385, 185, 555, 325, &warm, &varied);
            int cornerWarm = 0, corner = 0;
            count(385, 185, 415, 210, &cornerWarm, &corner);
            return warm > 2000 && corner == 0;
        },
        20000);
    EXPECT_GT(warm, 2000) << "the band shows the shaded sphere";
    int beside = 0;
    count(330, 185, 370, 210, &warm, &beside);
    EXPECT_GT(beside, 20) << "the grid is left beside the band";
    count(385, 185, 415, 210, &warm, &varied);
    EXPECT_EQ(varied, 0) << "no grid inside the band";
}

TEST(RenderSession, ThePlayerOpensAFileThroughItsDialogAndPlaysIt) {
    if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool, xwd, ImageMagick or ffmpeg is missing";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    const Probe& p = s.p;
    const std::string clip = p.home + "/clip.avi";
    ASSERT_EQ(run("ffmpeg -v error -y -f lavfi -i testsrc=size=320x240:rate=30 -frames:v 90 "
                  "-c:v mjpeg '" +
                  clip + "' 2>/dev/null"),
              0);
    // "Preview window": the open-file dialog, the name typed, Return.
    ASSERT_TRUE(s.openDialog("20 32\n")) << "the file dialog opens";
    EXPECT_EQ(s.act("type '" + clip + "'"), 0);
    EXPECT_EQ(s.act("key Return"), 0);
    ASSERT_TRUE(s.commandDone());
    // The test pattern's colour bars in the player's window.
    ScreenShot shot;
    int yellow = 0;
    (void)waitUntil(
        [&] {
            if (!shot.take(s.x.display, "modeler_avi_player.png")) return false;
            yellow = 0;
            for (long y = 0; y < shot.height; y += 2)
                for (long x = 0; x < shot.width; x += 2) {
                    const unsigned char* c = shot.at(x, y);
                    yellow += c[0] > 200 && c[1] > 200 && c[2] < 60;
                }
            return yellow > 500;
        },
        10000);
    EXPECT_GT(yellow, 500) << "the picture is shown";
    (void)p.ask("668 1\n");
    EXPECT_EQ(p.value(668), 1) << "playing";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    screenshot(s.x.display, "modeler_avi_player_playing.png");
    // Three seconds of frames: the end returns it to frame 0, stopped.
    EXPECT_TRUE(waitUntil([&] { return p.value(668) == 0; }, 10000));
    (void)p.ask("668 32\n");
}
