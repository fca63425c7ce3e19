// The path tool in the real modeler on its own Xvfb display: a cube made
// current, the path tool chosen (state 36 = 2048), three points clicked
// into the view with xdotool, then the last point dragged in point mode.
// Drawn whole (the frame dots switched on), the curve and its key markers
// show where the clicks fell, and the drag moves the curve. Screenshots go to tests/artifacts
// (modeler_path_before, modeler_path_points, modeler_path_dragged).
#include <gtest/gtest.h>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/scenefile.h"
#include "tests/launcher/session.h"

namespace {
bool writeScene(const std::string& path) {
    return writeSceneFile(path, [&](void* s) {
        Polyhedron* box = primCreateCube(1, 1, 1, 1);
        if (!box || sceneInsert(s, box, 1) < 0) return false;
        return true;
    });
}

}  // namespace

TEST(PathSession, ClickedPointsMakeACurveAndADraggedPointMovesIt) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    ModelerSession s;
    const Probe& p = s.p;
    const std::string scene = p.home + "/cube.scn";
    ASSERT_TRUE(writeScene(scene));
    ASSERT_NO_FATAL_FAILURE(s.open(scene));
    const Rect r = s.r;
    // The cube made current with the object tool, then the path tool. On a
    // busy machine a click that comes before the view takes input is lost,
    // so both are given again until the tool is in draw mode.
    ASSERT_TRUE(waitUntil(
        [&] {
            (void)s.act("mousemove" + pt(r.x + r.w / 2, r.y + r.h / 2) + " click 1");
            (void)p.ask("36 2048\n");
            return waitUntil([&] { return p.value(314) == 512; }, 3000);
        },
        30000))
        << "draw mode";
    ScreenShot before, points, dragged;
    ASSERT_TRUE(before.take(s.x.display, "modeler_path_before.png"));
    const int px[3] = {r.x + r.w / 3, r.x + 2 * r.w / 3, r.x + r.w / 2};
    const int py[3] = {r.y + 2 * r.h / 3, r.y + 2 * r.h / 3, r.y + r.h / 2};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(s.act("mousemove" + pt(px[i], py[i]) + " click 1"), 0);
        (void)p.value(314);  // the click has been handled
    }
    // As the clicks left it (for a look; the checks follow a whole redraw).
    ScreenShot clicked;
    (void)waitUntil([&] { return clicked.take(s.x.display, "modeler_path_clicked.png"); }, 5000);
    // Interpolated points shown: the whole path drawn again, the curve
    // through the three points with a dot per frame.
    (void)p.ask("57 16\n");
    EXPECT_TRUE(waitUntil(
        [&] {
            return points.take(s.x.display, "modeler_path_points.png") &&
                   changedPixels(before, points, innerPart(r)) > 300;
        },
        10000))
        << "the curve and its keys are drawn";
    // Point mode, and the last point dragged to the right.
    (void)p.ask("57 4\n");
    ASSERT_TRUE(waitUntil([&] { return p.value(314) == 64; }, 5000)) << "point mode";
    // Pauses between the steps: a loaded machine may still be entering its
    // drag loop when the next event arrives.
    ASSERT_EQ(s.act("mousemove" + pt(px[2], py[2]) + " mousedown 1 sleep 0.3 mousemove" +
                    pt(px[2] + 20, py[2]) + " sleep 0.3 mousemove" + pt(px[2] + 40, py[2] + 10) +
                    " sleep 0.3 mouseup 1"),
              0);
    (void)p.value(314);
    (void)p.ask("57 16\n57 16\n");  // drawn whole again, the frame dots shown as before
    EXPECT_TRUE(waitUntil(
        [&] {
            return dragged.take(s.x.display, "modeler_path_dragged.png") &&
                   changedPixels(points, dragged, innerPart(r)) > 20;
        },
        10000))
        << "the curve moved with the point";
}
