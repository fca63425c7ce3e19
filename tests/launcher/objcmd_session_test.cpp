// Object commands in the real modeler on its own Xvfb display: two cubes,
// the second glued to the current one with the glue tool (state 76 = 1)
// and clicked with xdotool, the glued pair erased (state 70 = 8) and
// brought back by Undo; the text tool (state 121 = 4) typing two
// characters into the view. Screenshots go to tests/artifacts
// (modeler_glue_before.png, modeler_glue_glued.png, modeler_glue_erased.png,
// modeler_glue_undone.png, modeler_text_one.png, modeler_text_two.png).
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
// Cube "Left" (2 units, current) and cube "Right" of the same size beside
// it, a unit apart; with cubes false an empty scene.
bool writeScene(const std::string& path, bool cubes) {
    return writeSceneFile(
        path,
        [&](void* s) {
            if (cubes) {
                Polyhedron* left = primCreateCube(1, 2, 2, 2);
                Polyhedron* right = primCreateCube(1, 2, 2, 2);
                if (!left || !right) return false;
                for (uint32_t v = 0; v < left->vertexCount; ++v) {
                    left->vertices[3 * v] -= 1.5f;
                    right->vertices[3 * v] += 1.5f;
                }
                (void)nodeSetName(left, "Left", 1);
                (void)nodeSetName(right, "Right", 1);
                if (sceneInsert(s, left, 1) < 0 || sceneInsert(s, right, 1) < 0) return false;
            }
            return true;
        },
        cubes ? "Left" : "");
}

// Pixels of the view's inner part, above the panels docked along its
// bottom, that pass the test.
template <typename F>
long count(const ScreenShot& a, const Rect& r, F test) {
    long n = 0;
    for (int y = r.y + r.h / 8; y < r.y + 3 * r.h / 4; ++y)
        for (int x = r.x + r.w / 8; x < r.x + 7 * r.w / 8; ++x) n += test(x, y, a.at(x, y));
    return n;
}
long blue(const ScreenShot& s, const Rect& r) {
    return count(s, r, [](int, int, const unsigned char* c) { return blueWire(c); });
}
long white(const ScreenShot& s, const Rect& r) {
    return count(s, r, [](int, int, const unsigned char* c) { return whiteWire(c); });
}
// The mean place of the pixels of a wire (the view's corner when there are
// none).
template <typename F>
std::pair<long, long> middleOf(const ScreenShot& s, const Rect& r, F wire) {
    long n = 0, sx = 0, sy = 0;
    (void)count(s, r, [&](int x, int y, const unsigned char* c) {
        if (!wire(c)) return false;
        ++n, sx += x, sy += y;
        return true;
    });
    return n ? std::pair{sx / n, sy / n} : std::pair{long(r.x), long(r.y)};
}

// The modeler on its own display with the scene of two cubes or an empty
// one.
struct Session : ModelerSession {
    void openScene(bool cubes) {
        const std::string scene = p.home + "/scene.scn";
        ASSERT_TRUE(writeScene(scene, cubes));
        ASSERT_NO_FATAL_FAILURE(open(scene));
    }
};
}  // namespace

TEST(ObjectCommandSession, GluedCubesErasedAndBroughtBackByUndo) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.openScene(true));
    // Undo by disk on (settings bit 64): an erase keeps the object for Undo.
    const long settings = s.p.value(0);
    ASSERT_GE(settings, 0);
    (void)s.p.ask("0 " + std::to_string(settings | 64) + "\n");
    ScreenShot before, glued, erased, undone;
    ASSERT_TRUE(waitUntil([&] { return before.take(s.x.display, "modeler_glue_before.png"); }));
    EXPECT_GT(white(before, s.r), 100) << "the current cube is drawn white";
    EXPECT_GT(blue(before, s.r), 100) << "the other cube is drawn blue";

    // The glue tool, gluing as siblings; a click in the middle of the
    // other cube's wire.
    (void)s.p.ask("76 1\n");
    const auto [bx, by] = middleOf(before, s.r, blueWire);
    ASSERT_EQ(s.act("mousemove" + pt(bx, by) + " click 1"), 0);
    ASSERT_TRUE(waitUntil(
        [&] { return glued.take(s.x.display, "modeler_glue_glued.png") && blue(glued, s.r) < 10; },
        10000))
        << "the click glued the other cube: both are now the current object";
    EXPECT_GT(white(glued, s.r), white(before, s.r) + 100);

    // Erased: the view is empty; Undo brings both cubes back, current.
    (void)s.p.ask("70 8\n");
    EXPECT_TRUE(waitUntil(
        [&] {
            return erased.take(s.x.display, "modeler_glue_erased.png") && white(erased, s.r) < 10 &&
                   blue(erased, s.r) < 10;
        },
        10000))
        << "the glued cubes are erased";
    (void)s.p.ask("70 1\n");
    EXPECT_TRUE(waitUntil(
        [&] {
            return undone.take(s.x.display, "modeler_glue_undone.png") &&
                   white(undone, s.r) > white(glued, s.r) * 9 / 10 && blue(undone, s.r) < 10;
        },
        10000))
        << "Undo brings the glued cubes back: " << white(undone, s.r) << " white pixels against "
        << white(glued, s.r);
}

TEST(ObjectCommandSession, TheTextToolTypesTwoGlyphs) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.openScene(false));
    ScreenShot empty, one, two;
    ASSERT_TRUE(waitUntil([&] { return empty.take(s.x.display, "modeler_text_empty.png"); }));
    EXPECT_LT(white(empty, s.r), 10);
    (void)s.p.ask("121 4\n");
    ASSERT_EQ(s.p.value(121), 4) << "horizontal text";
    const std::string focus = "windowfocus --sync " + std::to_string(s.view) + " ";
    ASSERT_EQ(s.act(focus + "type H"), 0);
    EXPECT_TRUE(waitUntil(
        [&] { return one.take(s.x.display, "modeler_text_one.png") && white(one, s.r) > 50; },
        10000))
        << "the first glyph is drawn";
    ASSERT_EQ(s.act(focus + "type i"), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            return two.take(s.x.display, "modeler_text_two.png") &&
                   white(two, s.r) > white(one, s.r) + 20;
        },
        10000))
        << "the second glyph is drawn beside the first";
    EXPECT_GT(middleOf(two, s.r, whiteWire).first, middleOf(one, s.r, whiteWire).first)
        << "the second glyph follows the first";
}
