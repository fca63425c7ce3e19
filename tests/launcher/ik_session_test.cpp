// A skeleton in the real modeler on its own Xvfb display: two boxes joined
// by a hinge, the lower one nailed, the pair's group current; the upper box
// dragged sideways with xdotool in the object tool's move mode turns about the hinge while the
// nailed box stays, and the scene saved by the program (state 1 = 1024) holds the joint's new
// angle. Screenshots go to tests/artifacts (modeler_ik_before.png, modeler_ik_turned.png).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "core/base/atom.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/sim/skeleton.h"
#include "tests/core/sim/skelfixture.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/scenefile.h"
#include "tests/launcher/session.h"

namespace {
using namespace skeltest;

// The hinge turns about world y, so that a drag along x turns it.
const float kHingeAxis[1][3] = {{0, 1, 0}};

// Group "Arm": box "Base" at the origin (nailed), box "Link" a unit above,
// the hinge between them at z = 0.5; the group is the scene's selection.
bool writeScene(const std::string& path) {
    return writeSceneFile(
        path,
        [&](void* s) {
            Chain c = makeChain(1, kHingeAxis);
            (void)nodeSetName(c.g, "Arm", 1);
            (void)nodeSetName(c.objs[0], "Base", 1);
            (void)nodeSetName(c.objs[1], "Link", 1);
            (void)nodeSetName(c.joints[0], "Hinge", 1);
            if (sceneInsert(s, c.g, 1) < 0) return false;
            return true;
        },
        "Arm");
}

// The scene as the program saved it: the hinge's angle and the two boxes'
// origins.
struct Saved {
    bool ok = false;
    float angle = 0;
    float base[3] = {}, link[3] = {};
};
Saved readBack(const std::string& path) {
    Saved out;
    svResetAll();
    void* loaded = nullptr;
    if (objfileLoadScene(path.c_str(), &loaded, 0) < 0 || !loaded) return out;
    void* arm = childNamed(loaded, "Arm");
    void* base = arm ? childNamed(arm, "Base") : nullptr;
    void* link = arm ? childNamed(arm, "Link") : nullptr;
    Joint* hinge = arm ? ikAsJoint(childNamed(arm, "Hinge")) : nullptr;
    if (base && link && hinge) {
        out.ok = true;
        out.angle = hinge->dofs[kIkDofRotX].value;
        std::memcpy(out.base, nodeHeader(base)->axes, sizeof out.base);
        std::memcpy(out.link, nodeHeader(link)->axes, sizeof out.link);
    }
    (void)nodeDeleteTree(loaded);
    return out;
}

// The current object's wire (white: no channel below 240); its lowest,
// highest and mean places in the view above the docked panels.
bool white(const unsigned char* p) {
    return p[0] >= 240 && p[1] >= 240 && p[2] >= 240;
}
Pixels whiteOf(const ScreenShot& s, const Rect& r) {
    return pixelsOf(s, aboveDock(r), white);
}
}  // namespace

TEST(IkSession, TheDraggedBoxTurnsAboutTheHingeAndTheSavedJointKeepsTheAngle) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    ModelerSession s;
    const Probe& p = s.p;
    const std::string scene = p.home + "/arm.scn";
    ASSERT_TRUE(writeScene(scene));
    const Saved start = readBack(scene);
    ASSERT_TRUE(start.ok);
    EXPECT_NEAR(start.angle, 0, 1e-5);
    ASSERT_NO_FATAL_FAILURE(s.open(scene));
    const Rect r = s.r;
    ScreenShot before, turned;
    ASSERT_TRUE(waitUntil([&] {
        return before.take(s.x.display, "modeler_ik_before.png") && whiteOf(before, r).n > 100;
    })) << "the arm is drawn current";
    const Pixels arm = whiteOf(before, r);
    // The object tool moving objects (state 314 = 8), not the eye.
    (void)p.ask("314 8\n");
    ASSERT_EQ(p.value(314), 8);
    // The link is the upper half of the arm on the screen: pressed a
    // quarter of the way down, dragged sideways by a third of the arm's
    // height in small steps.
    const long px = (arm.x0 + arm.x1) / 2, py = arm.y0 + (arm.y1 - arm.y0) / 4;
    const long by = (arm.y1 - arm.y0) / 3;
    std::string drag = "mousemove" + pt(px, py) + " mousedown 1";
    for (int k = 1; k <= 10; ++k) drag += " sleep 0.05 mousemove" + pt(px + by * k / 10, py);
    drag += " sleep 0.1 mouseup 1";
    ASSERT_EQ(s.act(drag), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            return turned.take(s.x.display, "modeler_ik_turned.png") &&
                   whiteOf(turned, r).x1 > arm.x1 + by / 4;
        },
        10000))
        << "the link swings out to the side";
    // The nailed box stays: the arm's lowest white row does not move much.
    EXPECT_NEAR(whiteOf(turned, r).y1, arm.y1, 6);

    // Saved by the program over its file.
    const off_t was = fileSize(scene);
    Saved end;
    (void)saveScene(p, scene, [&] {
        end = readBack(scene);
        return end.ok && std::fabs(end.angle) > 1e-3f;
    });
    ASSERT_TRUE(end.ok) << "the saved scene holds the arm (" << was << " bytes before)";
    EXPECT_GT(std::fabs(end.angle), 0.1f) << "the hinge turned: " << end.angle;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(end.base[k], start.base[k], 1e-4) << "the nailed box stays";
    // The link turned about the hinge: its origin keeps its distance to
    // the hinge (0.5) and lies off the vertical by the joint's angle.
    const float dx = end.link[0], dz = end.link[2] - 0.5f;
    EXPECT_NEAR(std::hypot(dx, end.link[1], dz), 0.5f, 1e-3);
    EXPECT_NEAR(std::fabs(std::atan2(dx, dz)), std::fabs(end.angle), 1e-3);
}
