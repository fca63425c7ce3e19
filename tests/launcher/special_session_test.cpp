// Metaballs and PlastiForm in the real modeler on its own Xvfb display,
// through the command probe and xdotool: two sphere primitives added, the
// second dragged in the perspective view while the surface is rebuilt on
// move, and the surface follows it; a PlastiForm surface made of the cube
// scene's cube, pushed by the sphere tool dragged into it. The screenshots
// go to tests/artifacts.
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

#include <cstring>
#include <string>

#include "tests/common/xvfb.h"
#include "tests/launcher/session.h"

namespace {

// The wire colours of a metaball surface and of the current object.
constexpr unsigned char kSurface[3] = {255, 204, 153};
constexpr unsigned char kCurrent[3] = {255, 255, 255};

class SpecialSession : public ::testing::Test, protected ModelerSession {
  protected:
    void open(const std::string& scene) {
        ASSERT_NO_FATAL_FAILURE(ModelerSession::open(scene, 1280, 1024));
        area = areaOf(r);
        ASSERT_GT(area.width(), 100);
    }
    // A left-button drag in the view from its centre by (dx, dy), in steps.
    void drag(long dx, long dy) {
        const long cx = (area.x0 + area.x1) / 2, cy = (area.y0 + area.y1) / 2;
        std::string cmd = xdo + "mousemove" + pt(cx, cy) + " sleep 0.3 mousedown 1";
        for (int k = 1; k <= 10; ++k)
            cmd += " sleep 0.1 mousemove" + pt(cx + dx * k / 10, cy + dy * k / 10);
        cmd += " sleep 0.3 mouseup 1";
        ASSERT_EQ(run(cmd), 0);
    }
    Area area{};
};

TEST_F(SpecialSession, TheMetaballSurfaceFollowsADraggedPrimitive) {
    if (!sessionToolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    open("");
    // Surface on move at resolution 20; two spheres side by side, the second
    // current, and the metaball move mode.
    (void)p.ask("645 32\n557 4\n555 20\n554 128\n554 128\n");
    EXPECT_EQ(p.value(588), 1);
    ScreenShot two, dragged;
    ASSERT_TRUE(waitUntil([&] {
        return two.take(x.display, "modeler_metaball_two.png") &&
               colourBox(two, area, kSurface).width() > 40;
    })) << m.err();
    const Area surface = colourBox(two, area, kSurface);
    // The current sphere's wire near the surface (the view's frame has white too).
    const Area near{surface.x0 - 100, surface.y0 - 40, surface.x1 + 200, surface.y1 + 40};
    const Area prim = colourBox(two, near, kCurrent);
    ASSERT_GT(prim.width(), 40);
    // The current sphere dragged 160 pixels to the right: it and the side
    // of the surface round it go with it.
    drag(160, 0);
    Area surfaceAfter{}, primAfter{};
    EXPECT_TRUE(waitUntil([&] {
        if (!dragged.take(x.display, "modeler_metaball_dragged.png")) return false;
        surfaceAfter = colourBox(dragged, area, kSurface);
        primAfter = colourBox(dragged, near, kCurrent);
        return primAfter.x0 > prim.x0 + 80 && surfaceAfter.x0 > surface.x0 + 60;
    })) << "sphere " << prim.x0 << " to " << primAfter.x0 << ", surface " << surface.x0 << ".."
        << surface.x1 << " to " << surfaceAfter.x0 << ".." << surfaceAfter.x1;
    // The surface still reaches round the sphere that stayed.
    EXPECT_GE(surfaceAfter.x1, surface.x1 - 10);
}

TEST_F(SpecialSession, APlastiFormPushBulgesTheSurface) {
    if (!sessionToolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    open(VLX_FIXTURES "/cube.scn");
    // The cube in the middle of the view made current by a click; on a busy
    // machine a click that comes before the view takes input is lost, so it
    // is given again until the cube shows as current.
    const long cx = (area.x0 + area.x1) / 2, cy = (area.y0 + area.y1) / 2;
    const Area middle{cx - 200, cy - 200, cx + 200, cy + 200};
    ScreenShot picked;
    ASSERT_TRUE(clickUntil(cx, cy, [&] {
        return picked.take(x.display, "modeler_plasti_picked.png") &&
               colourBox(picked, middle, kCurrent).width() > 40;
    })) << m.err();
    // All its faces into a PlastiForm surface with the sphere tool, solved
    // on move with the tool active; the tool is current in the tool move mode.
    (void)p.ask("565 2\n561 1\n559 2\n560 1\n");
    EXPECT_EQ(p.value(561), 1);
    EXPECT_EQ(p.value(560), 1);
    EXPECT_EQ(p.value(588), 8);
    ScreenShot made, pushed;
    ASSERT_TRUE(waitUntil([&] {
        return made.take(x.display, "modeler_plasti_made.png") &&
               colourBox(made, area, kSurface).width() > 40;
    })) << m.err();
    const Area before = colourBox(made, area, kSurface);
    // The tool, in the middle of the cube, dragged out through its right
    // side: the surface bulges out beyond the side, the left stays.
    drag(200, 0);
    Area after{};
    EXPECT_TRUE(waitUntil([&] {
        if (!pushed.take(x.display, "modeler_plasti_pushed.png")) return false;
        after = colourBox(pushed, area, kSurface);
        return after.x1 > before.x1 + 10;
    })) << "surface " << before.x0 << ".." << before.x1 << " to " << after.x0 << ".." << after.x1;
    EXPECT_NEAR(after.x0, before.x0, 3);
}

}  // namespace
