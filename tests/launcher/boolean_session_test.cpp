// The Boolean tool in the real modeler on its own Xvfb display: a scene
// of two overlapping cubes, the first one current; subtraction chosen
// (state 110 = 4, the tool 0x89) and the second cube clicked with xdotool.
// The first cube keeps a notch where the second one was, the second one is
// gone, and Undo brings both back as they were. Screenshots go to
// tests/artifacts (modeler_boolean_before.png, modeler_boolean_notch.png,
// modeler_boolean_undone.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/base/atom.h"
#include "core/base/nodename.h"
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
// Cube "Block" (2 units, under the view's centre) and cube "Drill" of the
// same size moved by one unit along each axis, so that they share a
// corner's worth of space; the block is the scene's current object.
bool writeScene(const std::string& path) {
    // The block named as the scene's selection.
    return writeSceneFile(
        path,
        [&](void* s) {
            Polyhedron* block = primCreateCube(1, 2, 2, 2);
            Polyhedron* drill = primCreateCube(1, 2, 2, 2);
            if (!block || !drill) return false;
            for (uint32_t v = 0; v < drill->vertexCount; ++v)
                for (int i = 0; i < 3; ++i) drill->vertices[3 * v + i] += 1;
            (void)nodeSetName(block, "Block", 1);
            (void)nodeSetName(drill, "Drill", 1);
            if (sceneInsert(s, block, 1) < 0 || sceneInsert(s, drill, 1) < 0) return false;
            return true;
        },
        "Block");
}

// Pixels of the view's inner part that pass the test.
template <typename F>
long count(const ScreenShot& a, const Rect& r, F test) {
    long n = 0;
    for (int y = r.y + r.h / 8; y < r.y + 7 * r.h / 8; ++y)
        for (int x = r.x + r.w / 8; x < r.x + 7 * r.w / 8; ++x) n += test(x, y, a.at(x, y));
    return n;
}

// Points of the view's inner part, nearest to its centre first.
std::vector<std::pair<int, int>> candidates(const Rect& r) {
    std::vector<std::pair<int, int>> out;
    const int step = std::max(4, r.w / 24);
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -8; dx <= 8; ++dx) out.push_back({dx, dy});
    std::sort(out.begin(), out.end(), [](auto a, auto b) {
        return a.first * a.first + a.second * a.second < b.first * b.first + b.second * b.second;
    });
    for (auto& p : out) p = {r.x + r.w / 2 + p.first * step, r.y + r.h / 2 + p.second * step};
    return out;
}
}  // namespace

TEST(BooleanSession, SubtractionNotchesTheCurrentCubeAndUndoBringsBothBack) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    ModelerSession s;
    const Probe& p = s.p;
    const std::string scene = p.home + "/cubes.scn";
    ASSERT_TRUE(writeScene(scene));
    ASSERT_NO_FATAL_FAILURE(s.open(scene));
    const Rect r = s.r;
    // Undo by disk on (settings bit 64): the Boolean keeps its operands for Undo.
    const long settings = p.value(0);
    ASSERT_GE(settings, 0);
    (void)p.ask("0 " + std::to_string(settings | 64) + "\n");
    ScreenShot before, notched, undone;
    ASSERT_TRUE(waitUntil([&] { return before.take(s.x.display, "modeler_boolean_before.png"); }));

    // Subtraction: the tool waits for the second operand.
    (void)p.ask("110 4\n");
    ASSERT_EQ(p.value(110), 4) << "the block is current, so the tool starts";
    // Clicks over the view until one lands on the drill (a click on the
    // block, the current object, or on nothing leaves the tool waiting).
    bool done = false;
    for (const auto& [cx, cy] : candidates(r)) {
        ASSERT_EQ(s.act("mousemove" + pt(cx, cy) + " click 1"), 0);
        if (p.value(110) == 0) {
            done = true;
            break;
        }
    }
    ASSERT_TRUE(done) << "a click fell on the drill";
    EXPECT_TRUE(waitUntil(
        [&] {
            return notched.take(s.x.display, "modeler_boolean_notch.png") &&
                   changedPixels(before, notched, innerPart(r)) > 200;
        },
        10000))
        << "the view shows the result";
    const auto blue = [](int, int, const unsigned char* c) { return blueWire(c); };
    EXPECT_GT(count(before, r, blue), 100) << "the drill is drawn at first";
    EXPECT_LT(count(notched, r, blue), 10) << "the drill is gone";
    // The notch: new white edges, all within the block's own outline on
    // the screen (a union would add edges out where the drill was).
    int lo[2] = {1 << 30, 1 << 30}, hi[2] = {-1, -1};
    (void)count(before, r, [&](int px, int py, const unsigned char* c) {
        if (!whiteWire(c)) return false;
        lo[0] = std::min(lo[0], px), lo[1] = std::min(lo[1], py);
        hi[0] = std::max(hi[0], px), hi[1] = std::max(hi[1], py);
        return true;
    });
    const auto fresh = [&](bool inside) {
        return count(notched, r, [&](int px, int py, const unsigned char* c) {
            const bool in = px >= lo[0] && px <= hi[0] && py >= lo[1] && py <= hi[1];
            return in == inside && whiteWire(c) && !whiteWire(before.at(px, py));
        });
    };
    EXPECT_GT(fresh(true), 100) << "the block shows the notch's edges";
    EXPECT_LT(fresh(false), 10) << "nothing of the drill is added";

    // Undo: both cubes as they were.
    (void)p.ask("70 1\n");
    EXPECT_TRUE(waitUntil(
        [&] {
            return undone.take(s.x.display, "modeler_boolean_undone.png") &&
                   changedPixels(before, undone, innerPart(r)) < 20;
        },
        10000))
        << "Undo brings both cubes back";
    EXPECT_GT(count(undone, r, blue), 100) << "the drill is back";
}
