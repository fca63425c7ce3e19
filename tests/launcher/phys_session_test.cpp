// Physics and the magnetic tool in the real modeler on its own Xvfb
// display. A small cube over a wide block, given a physics attribute
// through the physics panel's command (state 569 = 2), falls onto the
// block when the run command (569 = 4096) is given; at the run's last key
// the view shows it resting on the block's top face. With the magnet tool on (551 = 64), a
// click on a face of the current cube and one on a face of the other cube
// put the first cube's face against the second's, as the scene the program
// saves (state 1 = 1024) shows. Screenshots go to
// tests/artifacts (modeler_phys_before.png, modeler_phys_landed.png,
// modeler_magnet_before.png, modeler_magnet_placed.png).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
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
// A cube of the given edges, its vertices about its own origin, the origin
// placed at `at`.
Polyhedron* cubeAt(float sx, float sy, float sz, const float* at) {
    Polyhedron* c = primCreateCube(1, sx, sz, sy);
    if (!c) return nullptr;
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (uint32_t v = 0; v < c->vertexCount; ++v)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], c->vertices[3 * v + i]);
            hi[i] = std::max(hi[i], c->vertices[3 * v + i]);
        }
    for (uint32_t v = 0; v < c->vertexCount; ++v)
        for (int i = 0; i < 3; ++i) c->vertices[3 * v + i] -= (lo[i] + hi[i]) / 2;
    c->head.xform = kMxIdentity;
    c->head.xform.m[3] = at[0];
    c->head.xform.m[7] = at[1];
    c->head.xform.m[11] = at[2];
    for (int i = 0; i < 3; ++i) c->head.axes[i] = at[i];
    return c;
}

// Two named cubes; the first is the scene's selection.
struct Placed {
    const char* name;
    float size[3];
    float at[3];
};
bool writeScene(const std::string& path, const Placed& first, const Placed& second) {
    return writeSceneFile(
        path,
        [&](void* s) {
            for (const Placed* c : {&first, &second}) {
                Polyhedron* p = cubeAt(c->size[0], c->size[1], c->size[2], c->at);
                if (!p) return false;
                (void)nodeSetName(p, c->name, 1);
                if (sceneInsert(s, p, 1) < 0) return false;
            }
            return true;
        },
        first.name);
}

// A cube of the saved scene: its box in world space.
struct Box {
    bool ok = false;
    float lo[3] = {}, hi[3] = {};
    float centre(int i) const { return (lo[i] + hi[i]) / 2; }
    float edge(int i) const { return hi[i] - lo[i]; }
};
Box worldBox(void* node) {
    Box b;
    if (!node || !polyhIsMesh(node)) return b;
    auto* p = static_cast<Polyhedron*>(node);
    for (int i = 0; i < 3; ++i) b.lo[i] = 1e30f, b.hi[i] = -1e30f;
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        float w[3];
        mxTransformPoint3f(p->vertices + 3 * v, w, &p->head.xform);
        for (int i = 0; i < 3; ++i)
            b.lo[i] = std::min(b.lo[i], w[i]), b.hi[i] = std::max(b.hi[i], w[i]);
    }
    b.ok = p->vertexCount > 0;
    return b;
}
struct Saved {
    Box a, b;
    bool ok() const { return a.ok && b.ok; }
};
// At a frame (below 0: as saved, keys not played).
Saved readBack(const std::string& path, const char* a, const char* b, float frame = -1) {
    Saved out;
    svResetAll();
    void* loaded = nullptr;
    if (objfileLoadScene(path.c_str(), &loaded, 0) < 0 || !loaded) return out;
    if (frame >= 0) {
        (void)svSet(kStatePlayMode, 2);
        (void)animRestoreBaseTree(loaded);
        (void)animEvaluate(loaded, frame);
    }
    out.a = worldBox(childNamed(loaded, a));
    out.b = worldBox(childNamed(loaded, b));
    (void)nodeDeleteTree(loaded);
    return out;
}
// Saved by the program over its file, read back once check holds.
template <typename F>
Saved saveAndRead(const Probe& p, const std::string& path, const char* a, const char* b, F check,
                  float frame = -1) {
    Saved s;
    (void)saveScene(p, path, [&] {
        s = readBack(path, a, b, frame);
        return s.ok() && check(s);
    });
    return s;
}

// Pixels of the view (above the docked panels) that pass the test: their
// count, box and mean place; only columns from x0 to x1 when they are given.
template <typename F>
Pixels pixelsOf(const ScreenShot& s, const Rect& r, F test, long x0 = 0, long x1 = 1 << 30) {
    Area in = aboveDock(r);
    in.x0 = std::max(in.x0, x0), in.x1 = std::min(in.x1, x1 + 1);
    return ::pixelsOf(s, in, test);
}
}  // namespace

TEST(PhysSession, TheRunDropsTheCubeOntoTheBlock) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    ModelerSession s;
    const std::string scene = s.p.home + "/drop.scn";
    // The block's top at z = 2, the cube's bottom 1.5 above it.
    ASSERT_TRUE(writeScene(scene, {"Drop", {1, 1, 1}, {0, 0, 4}}, {"Block", {3, 3, 2}, {0, 0, 1}}));
    const Saved start = readBack(scene, "Drop", "Block");
    ASSERT_TRUE(start.ok());
    ASSERT_NEAR(start.a.lo[2], 3.5f, 1e-4);
    ASSERT_NEAR(start.b.hi[2], 2.0f, 1e-4);
    ASSERT_NO_FATAL_FAILURE(s.open(scene));
    ScreenShot before, landed;
    ASSERT_TRUE(waitUntil([&] {
        return before.take(s.x.display, "modeler_phys_before.png") &&
               pixelsOf(before, s.r, whiteWire).n > 50;
    })) << "the cube is drawn current";
    const Pixels drop = pixelsOf(before, s.r, whiteWire), block = pixelsOf(before, s.r, blueWire);
    ASSERT_GT(block.n, 50) << "the block is drawn";
    ASSERT_LT(drop.y1, block.y0) << "the cube is drawn above the block";

    // The cube takes a physics attribute; ground on, earth's gravitation
    // (the scene written above holds the test's zeroed settings), ten steps
    // a frame and the run two seconds long.
    (void)s.p.ask("569 2\n");
    (void)s.p.ask("573 2\n575 981\n648 10\n656 2\n");
    ASSERT_EQ(s.p.value(573), 2);
    ASSERT_EQ(s.p.value(575), 981);
    ASSERT_EQ(s.p.value(656), 2);
    (void)s.p.ask("569 4096\n");
    EXPECT_TRUE(waitUntil([&] { return (s.p.value(569) & 0x1000) == 0; }, 60000)) << "the run ends";
    // The keys the run recorded: at the last one the cube lies on the block
    // (the animation panel's last-key command, 48 = 128).
    (void)s.p.ask("48 128\n");
    EXPECT_GE(s.p.value(47), 30) << "the last key is a second or more into the run";
    // The cube's columns only: the physics panel opens beside it.
    const long x0 = drop.x0 - 20, x1 = drop.x1 + 20;
    EXPECT_TRUE(waitUntil(
        [&] {
            if (!landed.take(s.x.display, "modeler_phys_landed.png")) return false;
            const Pixels now = pixelsOf(landed, s.r, whiteWire, x0, x1);
            return now.n > 50 && now.y1 > drop.y1 + 10;
        },
        10000))
        << "the view shows the cube lower down";
    const Pixels now = pixelsOf(landed, s.r, whiteWire, x0, x1);
    EXPECT_GT(now.y1, block.y0) << "the cube's bottom is drawn over the block's top face";
    EXPECT_LT(now.y1, block.y1) << "and not below the block";
    // The scene the program saves, played at that key: the cube over the
    // block's middle, its bottom on the block's top face or just over it
    // (it may still be settling), never sunk into it.
    const float last = float(s.p.value(47));
    const Saved end = saveAndRead(
        s.p, scene, "Drop", "Block",
        [&](const Saved& v) { return v.a.lo[2] < start.a.lo[2] - 0.5f; }, last);
    ASSERT_TRUE(end.ok()) << "the scene is saved";
    EXPECT_GT(end.a.lo[2], end.b.hi[2] - 0.02f) << "the cube does not sink into the block";
    EXPECT_LT(end.a.lo[2], end.b.hi[2] + 0.25f) << "the cube has come down onto the block";
    EXPECT_NEAR(end.a.centre(0), 0.0f, 0.05f);
    EXPECT_NEAR(end.a.centre(1), 0.0f, 0.05f);
}

TEST(MagnetSession, TwoClicksPutTheCurrentCubeAgainstTheOther) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    ModelerSession s;
    const std::string scene = s.p.home + "/magnet.scn";
    // "Mover" (1 unit) off to the side and above "Anchor" (2 units).
    ASSERT_TRUE(writeScene(scene, {"Mover", {1, 1, 1}, {2.5f, 0.5f, 2}},
                           {"Anchor", {2, 2, 2}, {-1, 0, 0}}));
    ASSERT_NO_FATAL_FAILURE(s.open(scene));
    ScreenShot before, placed;
    ASSERT_TRUE(waitUntil([&] {
        return before.take(s.x.display, "modeler_magnet_before.png") &&
               pixelsOf(before, s.r, whiteWire).n > 50 && pixelsOf(before, s.r, blueWire).n > 50;
    })) << "both cubes are drawn, the mover current";
    const Pixels mover = pixelsOf(before, s.r, whiteWire), anchor = pixelsOf(before, s.r, blueWire);

    (void)s.p.ask("551 64\n");
    ASSERT_TRUE(waitUntil([&] { return (s.p.value(551) & 0x40) != 0; })) << "the magnet tool is on";
    // Each click is the end of a short walk over the cube, so that the
    // tool sees the pointer over a face first.
    const auto clickOn = [&](const Pixels& c) {
        std::string walk;
        for (int k = 4; k >= 0; --k)
            walk += "mousemove" + pt(c.mx + 3 * k, c.my + 2 * k) + " sleep 0.1 ";
        return s.act(walk + "click 1");
    };
    ASSERT_EQ(clickOn(mover), 0);
    ASSERT_EQ(clickOn(anchor), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            return placed.take(s.x.display, "modeler_magnet_placed.png") &&
                   std::labs(pixelsOf(placed, s.r, whiteWire).mx - mover.mx) > 10;
        },
        10000))
        << "the view shows the mover in its new place";

    const Saved end = saveAndRead(s.p, scene, "Mover", "Anchor", [](const Saved& v) {
        return std::fabs(v.a.centre(0) - 2.5f) > 1e-3f || std::fabs(v.a.centre(2) - 2.0f) > 1e-3f;
    });
    ASSERT_TRUE(end.ok()) << "the saved scene holds both cubes";
    // Face against face, centre on centre: the mover's centre lies off the
    // anchor's along one axis by the two half edges, on it along the others.
    int across = -1;
    for (int i = 0; i < 3; ++i) {
        const float off = std::fabs(end.a.centre(i) - end.b.centre(i));
        EXPECT_NEAR(end.a.edge(i), 1.0f, 1e-3) << "the mover keeps its size";
        EXPECT_NEAR(end.b.edge(i), 2.0f, 1e-4) << "the anchor stays";
        if (std::fabs(off - 1.5f) < 1e-3f)
            across = i;
        else
            EXPECT_NEAR(off, 0.0f, 1e-3) << "axis " << i;
    }
    EXPECT_GE(across, 0) << "the faces touch";
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(end.b.centre(i), i == 0 ? -1.0f : 0.0f, 1e-4) << "the anchor stays";
}
