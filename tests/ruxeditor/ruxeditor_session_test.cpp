// The key-frame editor in the real modeler on its own Xvfb display: a
// scene of three objects with Move keys at 0 and 30, the editor opened
// from the animation panel's state (48 = 4096), its rows expanded with
// the tool bar's button and a key of the first object dragged with
// xdotool from frame 30 to frame 50. The engine's last key is then at 50,
// and the screenshot (tests/artifacts/ruxeditor_session.png) shows the
// key's diamond at its new frame. Then the editor's pictures (tool bar,
// row icons, ruler markers) and a tool tip are looked for on the screen.
#include <gtest/gtest.h>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/session.h"
#include "vlxapi.h"

namespace {

bool toolsInstalled() {
    return xvfbInstalled() && testFileExists("/usr/bin/xdotool") &&
           testFileExists("/usr/bin/xwd") && testFileExists("/usr/bin/convert");
}

// Three cubes, each with Move keys at frames 0 and 30, saved as a scene.
bool writeScene(const std::string& path) {
    svResetAll();
    if (atomTableInit() < 0) return false;
    animResetSegmentName();
    animAttrResetAll();
    if (sceneCreate(sceneLiveHolder()) < 0) return false;
    void* s = *sceneLiveHolder();
    (void)svSet(kStateAnimOptions, 0);
    for (int i = 0; i < 3; ++i) {
        Polyhedron* box = primCreateCube(1, 1, 1, 1);
        if (!box || sceneInsert(s, box, 1) < 0) return false;
        auto* o = reinterpret_cast<vlxSOBJ*>(box);
        if (vlxSobjCreateScript(o) < 0) return false;
        for (float t : {0.0f, 30.0f}) {
            (void)vlxAnimSetActiveTime(t);
            if (vlxSobjSetFrame(o, VLX_ATTR_MOVE) < 0) return false;
        }
    }
    (void)vlxAnimSetActiveTime(0);
    const bool ok = objfileSaveScene(s, path.c_str(), 1) == 0;
    (void)nodeDeleteTree(s);
    *sceneLiveHolder() = nullptr;
    return ok;
}

// The screen position of a window's top left corner.
bool windowOrigin(Display* d, Window w, int* x, int* y) {
    Window child;
    return XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, x, y, &child) != 0;
}

bool same(const unsigned char* p, int r, int g, int b) {
    return p[0] == r && p[1] == g && p[2] == b;
}

}  // namespace

TEST(RuxEditorSession, AKeyDraggedInTheTrackViewMovesInTheEngine) {
    if (!toolsInstalled()) GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    Xvfb x;
    Probe p{makeHome()};
    const std::string scene = p.home + "/three.scn";
    ASSERT_TRUE(writeScene(scene));
    ASSERT_TRUE(x.start());
    Modeler m;
    ASSERT_TRUE(m.start(x.display, p.home, VLX_COMMAND_PROBE, scene));
    Display* d = XOpenDisplay(x.display.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(waitForWindow(d, "Voxlane3", 20000)) << m.err();
    ASSERT_TRUE(waitForWindow(d, "Perspective", 5000));
    // The animation panel; its last-key command (48 = 128) makes the
    // current object's last key the current frame (state 47).
    (void)p.ask("5 256\n8 16\n10 1\n");
    EXPECT_NE(p.dock("AnimPanel"), 1);
    ASSERT_EQ(p.value(47), 0) << m.err();

    // The editor from the panel's button.
    (void)p.ask("48 4096\n");
    const Window editor = waitForWindow(d, "Keyframe Editor", 10000);
    ASSERT_NE(editor, 0u) << m.err();
    int ex = 0, ey = 0;
    ASSERT_TRUE(windowOrigin(d, editor, &ex, &ey));
    // The client area lies inside the sizing border and the caption; the
    // tool bar (28 high) and the ruler (17) stand above the tree and the
    // track view, which begins right of the tree (180) and the divider (4).
    const int cx = ex + 4, cy = ey + 4 + 19;
    const int trackX = cx + 184, trackY = cy + 28 + 17;
    const std::string xdo = "DISPLAY=" + x.display + " /usr/bin/xdotool ";
    // Expand/collapse all (the ninth button, 156 to 179 along the bar).
    ASSERT_EQ(run(xdo + "mousemove" + pt(cx + 167, cy + 14) + " click 1"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The first object's row (row 1) clicked: it becomes the core's
    // current object, whose last key is at 30.
    ASSERT_EQ(run(xdo + "mousemove" + pt(cx + 56, trackY + 16 + 8) + " click 1"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    (void)p.ask("48 128\n");
    ASSERT_EQ(p.value(47), 30) << m.err();
    (void)p.ask("48 16\n");
    // Rows: the scene, then the first object, its "Animation" folder and
    // its Move track (row 3). At zoom 3 frame f lies at 8 + 3 f.
    const int rowY = trackY + 3 * 16 + 8;
    const int from = trackX + 8 + 3 * 30, to = trackX + 8 + 3 * 50;
    ASSERT_EQ(run(xdo + "mousemove" + pt(from, rowY) + " mousedown 1"), 0);
    for (int step = 1; step <= 4; ++step) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ASSERT_EQ(run(xdo + "mousemove" + pt(from + (to - from) * step / 4, rowY)), 0);
    }
    ASSERT_EQ(run(xdo + "mouseup 1"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ScreenShot shot;
    ASSERT_TRUE(shot.take(x.display, "ruxeditor_session.png"));
    // The dragged key is selected (drawn in the window colour) at 50; its
    // old place shows the row's band.
    EXPECT_TRUE(same(shot.at(to, rowY), 255, 255, 255));
    EXPECT_FALSE(same(shot.at(from, rowY), 255, 255, 255));
    EXPECT_FALSE(same(shot.at(from, rowY), 128, 128, 128));

    // The engine moved the key: the object's last key is now at 50.
    (void)p.ask("48 128\n");
    EXPECT_EQ(p.value(47), 50);

    // The editor's own pictures, and the play button's tool tip after the
    // mouse rests on it (tests/artifacts/ruxeditor_pictures.png). Buttons
    // are 23 wide, separators 8, the frame box 50: record key frame lies at
    // 318, play at 460; a picture stands 3 right of and 6 below its
    // button's corner.
    ASSERT_EQ(run(xdo + "mousemove" + pt(cx + 471, cy + 14)), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ScreenShot pictures;
    ASSERT_TRUE(pictures.take(x.display, "ruxeditor_pictures.png"));
    EXPECT_TRUE(same(pictures.at(cx + 321 + 7, cy + 6 + 7), 205, 30, 30));  // the red disc
    EXPECT_TRUE(same(pictures.at(cx + 463 + 6, cy + 6 + 7), 30, 140, 60));  // the green arrow
    // The tip below the button, on the tip colour.
    EXPECT_TRUE(same(pictures.at(cx + 466, cy + 31), 255, 255, 225));
    // The scene row's icon: its sky beside the sun.
    EXPECT_TRUE(same(pictures.at(cx + 17 + 13, trackY + 8), 150, 200, 245));
    // The ruler's markers: the current frame's red pin below the band, the
    // start's green flag and the end's navy one above it.
    auto found = [&](int y, int r, int g, int b) {
        for (int px = trackX; px < trackX + 330; ++px)
            if (same(pictures.at(px, y), r, g, b)) return true;
        return false;
    };
    EXPECT_TRUE(found(cy + 28 + 10, 205, 30, 30));
    EXPECT_TRUE(found(cy + 28 + 1, 30, 140, 60));
    EXPECT_TRUE(found(cy + 28 + 1, 0, 0, 128));
    XCloseDisplay(d);
    testStop(m.pid, SIGTERM);
    run("rm -rf '" + p.home + "'");
}
