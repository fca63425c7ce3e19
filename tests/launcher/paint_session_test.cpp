// 3D paint in the real modeler on its own Xvfb display, through the command
// probe and xdotool: the test cube made current by a click, the paint tool
// chosen as its button does (state 589 := 2), the brush sized (594) and
// coloured (231-233), then a stroke dragged over the cube in the Wire view;
// the main view switched to the ThreeDR display (467 := 2) shows that
// stroke from its tiles, and a stroke dragged there once it has drawn paints
// too; then a stroke in another colour in the Wire view again. Each stroke
// shows on the cube in
// the screenshots and is in a tile file under the program's working folder
// ("temptex"), whose texels ImageMagick reads the same. Screenshots go to
// tests/artifacts (modeler_paint_*.png).
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "tests/common/painttiles.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/session.h"

namespace {

Area screenArea(Display* d, Window w) {
    XWindowAttributes a;
    Window child;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(d, w, &a) ||
        !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return {0, 0, 0, 0};
    return {x, y, x + a.width, y + a.height};
}

// The colours of the strokes, as the shaded view shows them: one channel
// well above the other two.
bool greenish(const unsigned char* c) {
    return c[1] > c[0] + 60 && c[1] > c[2] + 60;
}
bool reddish(const unsigned char* c) {
    return c[0] > c[1] + 60 && c[0] > c[2] + 60;
}
bool bluish(const unsigned char* c) {
    return c[2] > c[0] + 80 && c[2] > c[1] + 80;
}
bool purplish(const unsigned char* c) {
    return c[0] > c[1] + 80 && c[2] > c[1] + 80;
}
bool purpleTexel(uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    return b[0] == 200 && b[1] == 20 && b[2] == 220;
}
bool greenTexel(uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    return b[0] == 20 && b[1] == 220 && b[2] == 30;
}
bool redTexel(uint32_t v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    return b[0] == 230 && b[1] == 20 && b[2] == 40;
}

template <typename F>
long count(const ScreenShot& s, const Area& in, F test) {
    long n = 0;
    for (long y = in.y0; y < in.y1; ++y)
        for (long x = in.x0; x < in.x1; ++x) n += test(s.at(x, y));
    return n;
}

constexpr unsigned char kCurrent[3] = {255, 255, 255};

class PaintSession : public ::testing::Test {
  protected:
    void TearDown() override {
        if (d) XCloseDisplay(d);
        if (m.pid > 0) testStop(m.pid, SIGTERM);
        run("rm -rf '" + p.home + "'");
    }
    std::string xdo() const { return "DISPLAY=" + x.display + " /usr/bin/xdotool "; }
    // The probe's lines, waited for as long as a loaded machine needs (a
    // line handed over before the last ones ran would take their place).
    std::vector<std::string> ask(const std::string& lines) {
        std::vector<std::string> out;
        if (!p.send(lines)) return out;
        EXPECT_TRUE(waitUntil([&] { return testFileExists(p.home + "/commands.done"); }, 120000))
            << lines;
        std::ifstream a(p.home + "/answers");
        for (std::string l; std::getline(a, l);) out.push_back(l);
        return out;
    }
    long value(int state) {
        const std::vector<std::string> a = ask("? " + std::to_string(state) + "\n");
        return a.empty() ? -1 : std::stol(a[0]);
    }
    // Until no render runs: a press while one runs is refused, and a
    // command then runs inside it (where the user's icons are disabled).
    void idle() {
        EXPECT_TRUE(waitUntil(
            [&] {
                const std::vector<std::string> a = ask("i\n");
                return !a.empty() && a[0] == "0";
            },
            120000))
            << "the program stays busy";
    }
    // A left-button drag from (x, y) by (dx, dy) in steps. The program
    // keeps the pointer at the screen's centre while it drags and reads each
    // step from there, so the steps are relative moves, given time to be read.
    void stroke(long x, long y, long dx, long dy) {
        std::string cmd = xdo() + "mousemove" + pt(x, y) + " sleep 0.3 mousedown 1 sleep 0.8";
        for (int k = 0; k < 6; ++k)
            cmd += " mousemove_relative --" + pt(dx / 6, dy / 6) + " sleep 0.4";
        cmd += " mouseup 1";
        ASSERT_EQ(run(cmd), 0);
    }
    // Shots until the number of pixels on the cube that pass the test is
    // above least and the same in two shots in a row (the program has drawn
    // the whole stroke); that number, or -1 when it never settles.
    // With solid, only a frame the ThreeDR driver drew counts: its
    // background is the scene's blue (the Wire view's is grey) beside the cube.
    template <typename F>
    long settled(ScreenShot& shot, const char* name, const Area& cube, F test, long least,
                 bool solid = false) {
        long last = -1, n = -1;
        const Area beside{cube.x0 - 60, cube.y0, cube.x0 - 20, cube.y1};
        const bool ok = waitUntil(
            [&] {
                if (!shot.take(x.display, name)) return false;
                if (solid && count(shot, beside, bluish) < beside.width() * beside.height() / 2)
                    return false;
                n = count(shot, cube, test);
                const bool same = n > least && n == last;
                last = n;
                return same;
            },
            40000);
        return ok ? n : -1;
    }
    // The texels of every tile in the working folder that pass the test,
    // each tile through the table reader, its Targa and ImageMagick.
    template <typename F>
    long tileTexels(F test, int* tiles) {
        long n = 0;
        *tiles = 0;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(p.home + "/temptex", ec)) {
            if (e.path().extension() != ".pxt") continue;
            ++*tiles;
            for (uint32_t v : expectTileAgreesWithImageMagick(e.path().string())) n += test(v);
        }
        return n;
    }
    Xvfb x;
    Probe p{makeHome()};
    Modeler m;
    Display* d = nullptr;
};

TEST_F(PaintSession, StrokesShowOnTheCubeInAWireAndAThreeDRView) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    ASSERT_GE(atomTableInit(), 0);
    ASSERT_TRUE(x.start(1280, 1024));
    // The program's working folder, where the tiles go, is the home.
    char was[4096];
    ASSERT_NE(getcwd(was, sizeof was), nullptr);
    ASSERT_EQ(chdir(p.home.c_str()), 0);
    const bool started = m.start(x.display, p.home, VLX_COMMAND_PROBE, VLX_FIXTURES "/cube.scn",
                                 {"LIBGL_ALWAYS_SOFTWARE=1"});
    ASSERT_EQ(chdir(was), 0);
    ASSERT_TRUE(started);
    d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_NE(waitForWindow(d, "Voxlane3", 20000), 0u) << m.err();
    const Window view = waitForWindow(d, "Perspective", 5000);
    ASSERT_NE(view, 0u);
    const Area area = screenArea(d, view);
    ASSERT_GT(area.width(), 100);

    // The cube in the middle of the view made current by a click (given
    // again until it shows: a click before the view takes input is lost).
    const long cx = (area.x0 + area.x1) / 2, cy = (area.y0 + area.y1) / 2;
    const Area middle{cx - 250, cy - 250, cx + 250, cy + 250};
    ScreenShot picked;
    ASSERT_TRUE(waitUntil(
        [&] {
            (void)run(xdo() + "mousemove" + pt(cx, cy) + " click 1");
            return waitUntil(
                [&] {
                    return picked.take(x.display, "modeler_paint_picked.png") &&
                           colourBox(picked, middle, kCurrent).width() > 40;
                },
                3000);
        },
        30000))
        << m.err();
    const Area cube = colourBox(picked, middle, kCurrent);
    ASSERT_GT(cube.width(), 120);

    // The fill brush, free hand, opaque green; the paint tool's button.
    (void)ask("585 1\n595 0\n647 1\n231 20\n232 220\n233 30\n589 2\n594 160\n");
    ASSERT_EQ(value(596), 2) << "painting started on the cube";
    EXPECT_EQ(value(589) & 2, 2);
    ASSERT_EQ(count(picked, cube, greenish), 0);
    idle();
    const long mx = (cube.x0 + cube.x1) / 2, my = (cube.y0 + cube.y1) / 2;
    stroke(mx - cube.width() / 6, my, cube.width() / 3, 0);
    ScreenShot wire;
    const long wireGreen = settled(wire, "modeler_paint_wire.png", cube, greenish, 500);
    EXPECT_GT(wireGreen, 500) << "the stroke shows on the cube in the Wire view: "
                              << count(wire, cube, greenish) << " pixels";
    int tiles = 0;
    EXPECT_GT(tileTexels(greenTexel, &tiles), 1000) << "the stroke's texels";
    EXPECT_GE(tiles, 1) << "a tile file is written";
    // Outside the cube's outline nothing is painted.
    const Area left{area.x0 + 10, cy - 50, cube.x0 - 10, cy + 50};
    if (left.width() > 20) {
        EXPECT_EQ(count(wire, left, greenish), 0);
    }

    // The ThreeDR display: the cube solid, with the stroke from its tiles.
    idle();
    (void)ask("467 2\n");
    ASSERT_EQ(value(467), 2) << "the view has the ThreeDR driver";
    ScreenShot solid;
    EXPECT_GT(settled(solid, "modeler_paint_threedr.png", cube, greenish, 500, true), 500)
        << "the first stroke shows in the ThreeDR view: " << count(solid, cube, greenish)
        << " pixels";
    // A stroke in the ThreeDR view once it has drawn: purple, below the first.
    idle();
    (void)ask("231 200\n232 20\n233 220\n");
    stroke(mx - cube.width() / 6, my + cube.height() / 5, cube.width() / 3, 0);
    ScreenShot solidStroke;
    EXPECT_GT(settled(solidStroke, "modeler_paint_threedr_stroke.png", cube, purplish, 300, true),
              300)
        << "the stroke shows in the ThreeDR view: " << count(solidStroke, cube, purplish)
        << " pixels";
    EXPECT_GT(tileTexels(purpleTexel, &tiles), 1000) << "the ThreeDR stroke's texels";
    // Back in the Wire view, a second stroke, red, across the first one.
    idle();
    (void)ask("467 1\n231 230\n232 20\n233 40\n");
    ASSERT_EQ(value(467), 1);
    ASSERT_EQ(value(596), 2) << "still painting";
    ASSERT_EQ(count(solid, cube, reddish), 0);
    // The Wire view drawn again (its grey beside the cube) before the stroke:
    // the pick goes by what that drawing records.
    const Area beside{cube.x0 - 60, cube.y0, cube.x0 - 20, cube.y1};
    ScreenShot again;
    EXPECT_TRUE(waitUntil(
        [&] {
            return again.take(x.display, "modeler_paint_wire_again.png") &&
                   count(again, beside, bluish) < beside.width() * beside.height() / 10;
        },
        20000));
    idle();
    stroke(mx, my - cube.height() / 6, 0, cube.height() / 3);
    ScreenShot second;
    EXPECT_GT(settled(second, "modeler_paint_wire_second.png", cube, reddish, 500), 500)
        << "the second stroke shows in the Wire view: " << count(second, cube, reddish)
        << " pixels";
    EXPECT_GT(tileTexels(redTexel, &tiles), 1000) << "the second stroke's texels";
    EXPECT_GT(tileTexels(greenTexel, &tiles), 200) << "the first stroke's beside them";
}

}  // namespace
