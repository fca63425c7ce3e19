// The path tool in the real modeler on its own Xvfb display: a cube made
// current, the path tool chosen (state 36 = 2048), three points clicked
// into the view with xdotool, then the last point dragged in point mode.
// Drawn whole (the frame dots switched on), the curve and its key markers
// show where the clicks fell, and the drag moves the curve. Screenshots go to tests/artifacts (modeler_path_before,
// modeler_path_points, modeler_path_dragged).
#include <gtest/gtest.h>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/session.h"

namespace {
bool toolsInstalled() {
    return xvfbInstalled() && testFileExists("/usr/bin/xdotool") &&
           testFileExists("/usr/bin/xwd") && testFileExists("/usr/bin/convert");
}

bool writeScene(const std::string& path) {
    svResetAll();
    if (atomTableInit() < 0) return false;
    void* s = nullptr;
    if (sceneCreate(&s) < 0) return false;
    Polyhedron* box = primCreateCube(1, 1, 1, 1);
    if (!box || sceneInsert(s, box, 1) < 0) return false;
    const bool ok = objfileSaveScene(s, path.c_str(), 1) == 0;
    (void)nodeDeleteTree(s);
    return ok;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};
Rect onScreen(Display* d, Window w) {
    XWindowAttributes a;
    Rect r;
    if (!XGetWindowAttributes(d, w, &a)) return r;
    Window child;
    (void)XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &r.x, &r.y, &child);
    r.w = a.width;
    r.h = a.height;
    return r;
}

// Pixels of the view's inner part that differ between two shots.
long changed(const ScreenShot& a, const ScreenShot& b, const Rect& r) {
    long n = 0;
    for (int y = r.y + r.h / 8; y < r.y + 7 * r.h / 8; ++y)
        for (int x = r.x + r.w / 8; x < r.x + 7 * r.w / 8; ++x) {
            const unsigned char* p = a.at(x, y);
            const unsigned char* q = b.at(x, y);
            n += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
        }
    return n;
}
}  // namespace

TEST(PathSession, ClickedPointsMakeACurveAndADraggedPointMovesIt) {
    if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    Xvfb x;
    Probe p{makeHome()};
    const std::string scene = p.home + "/cube.scn";
    ASSERT_TRUE(writeScene(scene));
    ASSERT_TRUE(x.start());
    Modeler m;
    ASSERT_TRUE(m.start(x.display, p.home, VLX_COMMAND_PROBE, scene));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitForWindow(d, "Voxlane3", 20000)) << m.err();
    const Window view = waitForWindow(d, "Perspective", 5000);
    ASSERT_TRUE(view);
    const Rect r = onScreen(d, view);
    ASSERT_GT(r.w, 50);
    const std::string xdo = "DISPLAY=" + x.display + " /usr/bin/xdotool ";
    // The cube made current with the object tool, then the path tool. On a
    // busy machine a click that comes before the view takes input is lost,
    // so both are given again until the tool is in draw mode.
    ASSERT_TRUE(waitUntil(
        [&] {
            (void)run(xdo + "mousemove" + pt(r.x + r.w / 2, r.y + r.h / 2) + " click 1");
            (void)p.ask("36 2048\n");
            return waitUntil([&] { return p.value(314) == 512; }, 3000);
        },
        30000))
        << "draw mode";
    ScreenShot before, points, dragged;
    ASSERT_TRUE(before.take(x.display, "modeler_path_before.png"));
    const int px[3] = {r.x + r.w / 3, r.x + 2 * r.w / 3, r.x + r.w / 2};
    const int py[3] = {r.y + 2 * r.h / 3, r.y + 2 * r.h / 3, r.y + r.h / 2};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(run(xdo + "mousemove" + pt(px[i], py[i]) + " click 1"), 0);
        (void)p.value(314);  // the click has been handled
    }
    // As the clicks left it (for a look; the checks follow a whole redraw).
    ScreenShot clicked;
    (void)waitUntil([&] { return clicked.take(x.display, "modeler_path_clicked.png"); }, 5000);
    // Interpolated points shown: the whole path drawn again, the curve
    // through the three points with a dot per frame.
    (void)p.ask("57 16\n");
    EXPECT_TRUE(waitUntil(
        [&] {
            return points.take(x.display, "modeler_path_points.png") &&
                   changed(before, points, r) > 300;
        },
        10000))
        << "the curve and its keys are drawn";
    // Point mode, and the last point dragged to the right.
    (void)p.ask("57 4\n");
    ASSERT_TRUE(waitUntil([&] { return p.value(314) == 64; }, 5000)) << "point mode";
    // Pauses between the steps: a loaded machine may still be entering its
    // drag loop when the next event arrives.
    ASSERT_EQ(run(xdo + "mousemove" + pt(px[2], py[2]) + " mousedown 1 sleep 0.3 mousemove" +
                  pt(px[2] + 20, py[2]) + " sleep 0.3 mousemove" + pt(px[2] + 40, py[2] + 10) +
                  " sleep 0.3 mouseup 1"),
              0);
    (void)p.value(314);
    (void)p.ask("57 16\n57 16\n");  // drawn whole again, the frame dots shown as before
    EXPECT_TRUE(waitUntil(
        [&] {
            return dragged.take(x.display, "modeler_path_dragged.png") &&
                   changed(points, dragged, r) > 20;
        },
        10000))
        << "the curve moved with the point";
    XCloseDisplay(d);
    testStop(m.pid, SIGTERM);
    run("rm -rf '" + p.home + "'");
}
