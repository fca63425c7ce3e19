// The extension panel in the real modeler on its own Xvfb display, through
// xdotool and the command probe: a button shows the blank picture, a click
// on it opens the file dialog, the test module chosen there shows its
// bitmap on the button, and a click on that bitmap turns the module on: it
// adds a cube, the view changes and the button looks pressed; the blank
// picture picked from the button's list binds another module. Pixels are
// compared with the picture files as ImageMagick reads them; the
// screenshots are kept as tests/artifacts/modeler_extension_*.png.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/common/spawn.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/session.h"

namespace {

constexpr int kW = 30, kH = 22;  // a button's picture

// A picture file's pixels as ImageMagick reads them, red, green and blue
// bytes row by row from the top.
std::vector<unsigned char> magickPixels(const std::string& file) {
    std::vector<unsigned char> px(size_t(kW * kH * 3));
    FILE* p = popen(("/usr/bin/convert '" + file + "' -depth 8 rgb:- 2>/dev/null").c_str(), "r");
    if (!p) return {};
    const size_t got = std::fread(px.data(), 1, px.size(), p);
    pclose(p);
    if (got != px.size()) px.clear();
    return px;
}

// Whether the screenshot shows the picture on the button whose screen
// rectangle starts at (x0, y0), one pixel inside its frame; the corners,
// where the button's marks go, are left out. darken: the pressed look.
bool showsPicture(const ScreenShot& s, long x0, long y0, const std::vector<unsigned char>& px,
                  bool darken) {
    if (px.empty()) return false;
    for (int y = 3; y < kH - 3; ++y)
        for (int x = 3; x < kW - 3; ++x) {
            const unsigned char* want = &px[size_t(y * kW + x) * 3];
            int r = want[0], g = want[1], b = want[2];
            if (darken) r = r * 5 / 6 * 6 / 7, g = g * 5 / 6, b = b * 5 / 6;
            const unsigned char* got = s.at(x0 + 1 + x, y0 + 1 + y);
            if (got[0] != r || got[1] != g || got[2] != b) return false;
        }
    return true;
}

TEST(ExtensionsSession, AModuleChosenFromItsButtonShowsItsPictureAndRuns) {
    if (!sessionToolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    const std::vector<unsigned char> blank =
        magickPixels(std::string(VLX_SOURCE_DIR) + "/launcher/resources/bitmaps/up_blank.bmp");
    const std::vector<unsigned char> cube =
        magickPixels(std::string(VLX_SOURCE_DIR) + "/tests/core/ext/vlxmod/cubemaker.bmp");
    const std::vector<unsigned char> pictured =
        magickPixels(std::string(VLX_SOURCE_DIR) + "/tests/core/ext/vlxmod/pictured.bmp");
    ASSERT_FALSE(blank.empty() || cube.empty() || pictured.empty());
    ModelerSession s;
    s.stopSignal = SIGKILL;
    ASSERT_NO_FATAL_FAILURE(s.open("", 1280, 1024));
    const Probe& p = s.p;
    Display* const d = s.d;
    const Window view = s.view;

    // The extension panel open: slot 1's button is the topmost, blank.
    const long panels = p.value(6);
    ASSERT_GE(panels, 0);
    (void)p.ask("6 " + std::to_string(panels | 0x100) + "\n");
    Probe::Control button;
    auto findButton = [&] {
        button = Probe::Control{};
        for (const Probe::Control& c : p.controls("UsrplugPanel"))
            if (c.kind == 'U' && c.state == 597 && (button.kind == 0 || c.y0 < button.y0))
                button = c;
        return button.kind == 'U';
    };
    ASSERT_TRUE(waitUntil(findButton)) << s.m.err();
    EXPECT_EQ(button.count, 1);
    ScreenShot shot;
    ASSERT_TRUE(waitUntil([&] {
        return shot.take(s.x.display, "modeler_extension_blank.png") &&
               showsPicture(shot, button.x0, button.y0, blank, false);
    })) << "the blank picture";

    // A click on the blank button asks for the module.
    ASSERT_EQ(s.act("mousemove" + pt(button.cx(), button.cy()) + " sleep 0.3 click 1"), 0);
    ASSERT_NE(waitForWindow(d, "Open Voxlane Xtension", 10000), 0u) << s.m.err();
    ASSERT_EQ(s.act("type '" + std::string(VLX_MOD_DIR) + "/cubemaker.vlx'"), 0);
    ASSERT_EQ(s.act("key Return"), 0);
    ASSERT_TRUE(waitUntil([&] { return findButton() && button.count == 2; })) << s.m.err();
    ASSERT_TRUE(waitUntil([&] {
        return shot.take(s.x.display, "modeler_extension_bound.png") &&
               showsPicture(shot, button.x0, button.y0, cube, false);
    })) << "the module's picture";
    // The view before the module runs.
    XWindowAttributes va = {};
    ASSERT_TRUE(XGetWindowAttributes(d, view, &va));
    const std::vector<unsigned char> before = shot.rgb;

    // A click on the module's picture turns it on: a cube in the scene, the
    // view redrawn with it, and the button pressed.
    ASSERT_EQ(s.act("mousemove" + pt(button.cx(), button.cy()) + " sleep 0.3 click 1"), 0);
    ASSERT_TRUE(waitUntil([&] { return p.value(597) == 0x100; })) << s.m.err();
    long changed = 0;
    ASSERT_TRUE(waitUntil([&] {
        if (!shot.take(s.x.display, "modeler_extension_on.png")) return false;
        changed = 0;
        for (long y = va.y + 24; y < va.y + va.height; ++y)
            for (long x0 = va.x; x0 < va.x + va.width; ++x0) {
                const size_t o = (size_t(y) * size_t(shot.width) + size_t(x0)) * 3;
                if (o + 2 < before.size() && (before[o] != shot.rgb[o] ||
                                              before[o + 1] != shot.rgb[o + 1] ||
                                              before[o + 2] != shot.rgb[o + 2]))
                    ++changed;
            }
        return changed > 200 && showsPicture(shot, button.x0, button.y0, cube, true);
    }, 20000)) << changed << " pixels of the view changed\n" << s.m.err();

    // The button's list holds the blank picture above the module's: picked,
    // it turns the extension off and asks for another module, whose
    // picture the button then shows.
    const long up = button.y1 - button.y0;
    ASSERT_EQ(s.act("mousemove" + pt(button.cx(), button.cy()) + " sleep 0.3 mousedown 1" +
                  " sleep 0.5 mousemove" + pt(button.cx(), button.cy() - up) +
                  " sleep 0.5 mouseup 1"),
              0);
    ASSERT_NE(waitForWindow(d, "Open Voxlane Xtension", 10000), 0u) << s.m.err();
    ASSERT_EQ(s.act("type '" + std::string(VLX_MOD_DIR) + "/pictured.vlx'"), 0);
    ASSERT_EQ(s.act("key Return"), 0);
    ASSERT_TRUE(waitUntil([&] {
        return shot.take(s.x.display, "modeler_extension_rebound.png") &&
               showsPicture(shot, button.x0, button.y0, pictured, false);
    })) << "the other module's picture\n" << s.m.err();
    EXPECT_NE(p.value(597), 0x100) << "turned off";
}

}  // namespace
