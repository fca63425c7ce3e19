// Play control in the real modeler: a scene whose box moves over frames 0
// to 30, the animation, spline and information panels open; Play from the
// animation panel plays to the last frame (the frame field shows it), and
// Escape stops a looping play. The screenshots go to tests/artifacts.
#include <gtest/gtest.h>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/base/xform.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/scene/xformtree.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/scenefile.h"
#include "tests/launcher/session.h"

namespace {

// A box with Move keys at 0 and 30, saved as a scene file.
bool writeScene(const std::string& path) {
    return writeSceneFile(path, [&](void* s) {
        Polyhedron* box = primCreateCube(1, 2, 2, 2);
        if (!box || sceneInsert(s, box, 1) < 0 || animCreateScriptTree(s) < 0) return false;
        (void)svSet(48, 0x8);  // auto-key
        for (float t : {0.0f, 30.0f}) {
            (void)animSetActiveTime(t, 0);
            const float v[3] = {t == 0 ? 0.0f : 6.0f, 0, 0};
            TransformRecord r;
            xformInit(&r);
            xformTranslate(&r, v, nullptr);
            (void)nodeApplyXformTree(box, &r, 3);
            if (animAutoKey(box, 3) < 0) return false;
        }
        (void)animSetActiveTime(0, 0);
        return true;
    });
}

}  // namespace

TEST(PlaySession, PlayReachesTheLastFrameAndEscapeStopsALoop) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    ModelerSession s;
    const Probe& p = s.p;
    const std::string scene = p.home + "/moving.scn";
    ASSERT_TRUE(writeScene(scene));
    ASSERT_NO_FATAL_FAILURE(s.open(scene));

    // The panels, scene mode and the play range 0 to 40 (past the last key).
    (void)p.ask("5 256\n8 16\n10 1\n59 2\n62 0\n50 40\n");
    EXPECT_NE(p.dock("AnimPanel"), 1);
    EXPECT_NE(p.dock("SplinePanel"), 1);
    EXPECT_NE(p.dock("NavInfoPanel"), 1);
    (void)p.ask("48 4\n");
    EXPECT_EQ(p.value(47), 30);  // play stops at the last key
    EXPECT_EQ(p.value(48) & 0x4, 0);
    EXPECT_EQ((p.value(288) << 16) | p.value(289), 6);  // the scene's polygons
    ScreenShot shot;
    EXPECT_TRUE(shot.take(s.x.display, "modeler_play_panels.png"));

    // A looping play runs until Escape.
    (void)p.ask("48 512\n");
    ASSERT_TRUE(p.send("48 4\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(testFileExists(p.home + "/commands.done")) << "the loop keeps playing";
    EXPECT_TRUE(waitUntil(
        [&] {
            (void)s.act("key Escape");
            return testFileExists(p.home + "/commands.done");
        },
        20000))
        << "Escape ends the loop";
    EXPECT_EQ(p.value(48) & 0x4, 0);
    screenshot(s.x.display, "modeler_play_stopped.png");
}
