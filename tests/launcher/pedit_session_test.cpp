// The point-edit tool in the real modeler on its own Xvfb display: a scene
// with a cube, the cube clicked, Faces chosen from the model strip's
// point-edit popup and a face of the cube clicked with xdotool; the face's
// outline is drawn over the view in the selection colour; the face swept
// twice and tipped through the same popup, and lathed through it.
// The screenshots go to tests/artifacts (modeler_pedit_before.png,
// modeler_pedit_face.png, modeler_pedit_swept.png, modeler_pedit_lathe_start.png,
// modeler_pedit_lathed.png).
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
        Polyhedron* box = primCreateCube(1, 2, 2, 2);
        if (!box || sceneInsert(s, box, 1) < 0) return false;
        return true;
    });
}

// True once the popup's list is gone. A face operation chosen before any
// face is picked says so in a box; it is closed with Return.
bool popupClosed(Display* d, const std::string& xdo, const std::vector<Window>& shown) {
    return waitUntil([&] {
        if (const Window box = waitForWindow(d, "Selection Error", 50)) {
            (void)run(xdo + "windowfocus --sync " + std::to_string(box) + " key Return");
            return false;
        }
        return topWindows(d).size() == shown.size();
    });
}

// The modeler on its own display with the cube scene, the cube clicked
// and the model strip's point-edit popups shown; with pickFace, the cube's
// face x = +1 clicked in Faces mode and the point-edit popup that set Faces.
struct FaceSession : ModelerSession {
    Probe::Control popup;
    long facesItem = -1;

    // Each item of the popup pressed and released with the mouse.
    bool choose(const Probe::Control& c, long item) {
        const std::vector<Window> shown = topWindows(d);
        if (act("mousemove" + pt(c.cx(), c.cy()) + " mousedown 1") != 0) return false;
        XWindowAttributes list;
        if (!newWindow(d, shown, &list, 10000)) return false;
        const bool row = list.width > list.height;
        const long size = ((row ? list.width : list.height) - 2) / c.count;
        const long ix = row ? list.x + 1 + item * size + size / 2 : list.x + list.width / 2;
        const long iy = row ? list.y + list.height / 2 : list.y + 1 + item * size + size / 2;
        (void)act("mousemove" + pt(ix + 1, iy + 1) + " mousemove" + pt(ix, iy) + " mouseup 1");
        return popupClosed(d, xdo, shown);
    }
    void openCube() {
        const std::string scene = p.home + "/cube.scn";
        ASSERT_TRUE(writeScene(scene));
        ASSERT_NO_FATAL_FAILURE(open(scene));
        // The model strip's point-edit popup (state 100), released on Faces (8).
        (void)p.ask("35 134\n");
        // The cube selected first with the object tool: a click on it.
        ASSERT_EQ(act("mousemove" + pt(r.x + r.w / 2, r.y + r.h / 2) + " click 1"), 0);
    }
    void pickFace() {
        ASSERT_NO_FATAL_FAILURE(openCube());
        for (const Probe::Control& c : p.controls("ModelStrip")) {
            if (c.kind != 'U' || c.state != 100 || facesItem >= 0) continue;
            for (long item = 0; item < c.count && facesItem < 0; ++item) {
                ASSERT_TRUE(choose(c, item));
                if (p.value(100) == 8) facesItem = item, popup = c;
            }
        }
        ASSERT_GE(facesItem, 0) << "a point-edit popup lists Faces";
        ASSERT_EQ(act("mousemove" + pt(r.x + r.w / 2, r.y + r.h / 2) + " click 1"), 0);
        ASSERT_TRUE(waitUntil([&] { return p.help().find("Face") != std::string::npos; }, 5000));
    }
};

}  // namespace

TEST(PeditSession, AFaceClickedWithThePointEditToolIsDrawnSelected) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    FaceSession s;
    ASSERT_NO_FATAL_FAILURE(s.openCube());
    const Probe& p = s.p;
    const Rect r = s.r;
    // Each item of each such popup until one sets Faces.
    bool chosen = false;
    for (const Probe::Control& c : p.controls("ModelStrip")) {
        if (c.kind != 'U' || c.state != 100) continue;
        for (long item = 0; item < c.count && !chosen; ++item) {
            ASSERT_TRUE(s.choose(c, item));
            chosen = p.value(100) == 8;
        }
    }
    ASSERT_TRUE(chosen) << "a point-edit popup lists Faces";
    EXPECT_EQ(p.value(36), 0) << "no other tool group is chosen";

    ScreenShot before, after;
    ASSERT_TRUE(before.take(s.x.display, "modeler_pedit_before.png"));
    // The cube's middle lies under the view's centre: a face toward the eye.
    ASSERT_EQ(s.act("mousemove" + pt(r.x + r.w / 2, r.y + r.h / 2) + " click 1"), 0);
    // The selection's outline is drawn green over the white wire (counted
    // round the cube, clear of the icons along the view's edge).
    auto green = [&](const ScreenShot& shot) {
        long n = 0;
        for (int yy = r.y + r.h / 4; yy < r.y + 3 * r.h / 4; ++yy)
            for (int xx = r.x + r.w / 4; xx < r.x + 3 * r.w / 4; ++xx) {
                const unsigned char* c = shot.at(xx, yy);
                n += c[1] > c[0] + 40 && c[1] > c[2] + 20;
            }
        return n;
    };
    EXPECT_EQ(green(before), 0);
    EXPECT_TRUE(waitUntil(
        [&] { return after.take(s.x.display, "modeler_pedit_face.png") && green(after) > 100; },
        10000))
        << "the selected face is drawn: " << green(after);
    // With a plain group of faces the help offers Shift and Ctrl.
    EXPECT_EQ(p.help(), "Pick Face and/or Move it. Use SHIFT or CTRL key to add selection.");
}

// The face clicked, then Sweep chosen twice and Tip once from the same
// popup: each operation keeps its mode only when it made its stages, and the
// view shows the swept and tipped cube (tests/artifacts/modeler_pedit_swept.png).
TEST(PeditSession, AFaceSweptTwiceAndTippedThroughThePopup) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    FaceSession s;
    ASSERT_NO_FATAL_FAILURE(s.pickFace());
    // The item after Faces is Sweep (0x20), chosen twice; the next is Tip.
    const long sweepItem = s.facesItem + 1, tipItem = s.facesItem + 2;
    ASSERT_LT(tipItem, s.popup.count);
    ASSERT_TRUE(s.choose(s.popup, sweepItem));
    ASSERT_EQ(s.p.value(100), 0x20) << "the first sweep made its stages";
    ASSERT_TRUE(s.choose(s.popup, sweepItem));
    ASSERT_EQ(s.p.value(100), 0x20) << "the second sweep made its stages";
    ASSERT_TRUE(s.choose(s.popup, tipItem));
    EXPECT_EQ(s.p.value(100), 0x40) << "the tip after the sweeps made its apex";
    ScreenShot swept;
    EXPECT_TRUE(swept.take(s.x.display, "modeler_pedit_swept.png"));
}

// The face as the profile: Lathe chosen once starts the lathe and shows its
// axis and handles (tests/artifacts/modeler_pedit_lathe_start.png); chosen
// again it carries the lathe out and goes back to Sweep, the view showing
// the lathed solid (tests/artifacts/modeler_pedit_lathed.png).
TEST(PeditSession, AFaceLathedThroughThePopup) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    FaceSession s;
    ASSERT_NO_FATAL_FAILURE(s.pickFace());
    // Lathe (0x80) is on the strip's other point-edit popup.
    Probe::Control lathe;
    long latheItem = -1;
    for (const Probe::Control& c : s.p.controls("ModelStrip")) {
        if (c.kind != 'U' || c.state != 100 || latheItem >= 0 ||
            (c.cx() == s.popup.cx() && c.cy() == s.popup.cy()))
            continue;
        for (long item = 0; item < c.count && latheItem < 0; ++item) {
            ASSERT_TRUE(s.choose(c, item));
            if (s.p.value(100) == 0x80) latheItem = item, lathe = c;
        }
    }
    ASSERT_GE(latheItem, 0) << "the lathe started on the face";
    ScreenShot started, lathed;
    EXPECT_TRUE(started.take(s.x.display, "modeler_pedit_lathe_start.png"));
    ASSERT_TRUE(s.choose(lathe, latheItem));
    EXPECT_TRUE(waitUntil([&] { return s.p.value(100) == 0x20; }, 10000))
        << "the lathe was carried out: mode " << s.p.value(100);
    EXPECT_TRUE(lathed.take(s.x.display, "modeler_pedit_lathed.png"));
}
