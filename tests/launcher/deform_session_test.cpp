// Deformation and measuring in the real modeler on its own Xvfb display, a
// scene of one cube, current. The Deform Object tool chosen through its
// command (state 75 = 0x1000) fits a lattice to the cube; a press on the
// cube near a corner picks that corner's control point and the drag pulls
// it with xdotool: the scene the program saves has that corner moved and
// the other seven where they were. The measure tool (state 67 = 0x800)
// clicked on two corners makes a complete dimension that the saved scene
// holds, and its label is drawn beside the dimension line. Screenshots go
// to tests/artifacts (modeler_deform_*.png, modeler_dims_*.png).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/dims.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/common/xvfb.h"
#include "tests/launcher/scenefile.h"
#include "tests/launcher/session.h"

namespace {
// Cube "Box" (2 units, under the view's centre), the scene's current object.
bool writeScene(const std::string& path) {
    // The box named as the scene's selection.
    return writeSceneFile(
        path,
        [&](void* s) {
            Polyhedron* box = primCreateCube(1, 2, 2, 2);
            if (!box) return false;
            (void)nodeSetName(box, "Box", 1);
            if (sceneInsert(s, box, 1) < 0) return false;
            return true;
        },
        "Box");
}

// The box as a saved scene holds it: its vertices and its dimensions'
// ends.
struct Saved {
    bool ok = false;
    std::vector<float> vertices;
    struct Dim {
        uint16_t flags;
        int32_t vertex[2];
        float position[2][3];
    };
    std::vector<Dim> dims;
};
Saved readBack(const std::string& path) {
    Saved out;
    svResetAll();
    void* loaded = nullptr;
    if (objfileLoadScene(path.c_str(), &loaded, 0) < 0 || !loaded) return out;
    // Frame 0 played, as the program shows a scene it opens: a drag keys
    // the lattice's points.
    (void)svSet(kStatePlayMode, 2);
    (void)animRestoreBaseTree(loaded);
    (void)animEvaluate(loaded, 0);
    for (void* n = nodeFirstSubobject(loaded); n; n = nodeNextSubobject(n)) {
        char got[64] = "";
        (void)nodeGetName(n, got, sizeof got);
        if (std::string(got).substr(0, 3) != "Box" || !polyhIsMesh(n)) continue;
        const auto* p = static_cast<const Polyhedron*>(n);
        out.ok = true;
        out.vertices.assign(p->vertices, p->vertices + 3 * p->vertexCount);
        for (void* c = nodeFindChild(n, kClassDimension); c;
             c = nodeNextOfClass(c, kClassDimension)) {
            const auto* d = static_cast<const DimensionNode*>(c);
            Saved::Dim e{d->flags, {d->vertex[0], d->vertex[1]}, {}};
            std::memcpy(e.position, d->position, sizeof e.position);
            out.dims.push_back(e);
        }
    }
    (void)nodeDeleteTree(loaded);
    return out;
}
// The current object's wire in the view above the docked panels: how many
// pixels, the box round them.
Pixels whiteOf(const ScreenShot& s, const Rect& r) {
    return pixelsOf(s, aboveDock(r), whiteWire);
}

// The modeler on its own display with the box scene open.
struct Session : ModelerSession {
    std::string scene;
    void openBox() {
        scene = p.home + "/box.scn";
        ASSERT_TRUE(writeScene(scene));
        ASSERT_NO_FATAL_FAILURE(open(scene));
    }
    // The scene saved by the program over its file, read back once it
    // passes the check.
    template <typename F>
    Saved save(F check) {
        remove(scene.c_str());
        Saved s;
        (void)saveScene(p, scene, [&] {
            s = readBack(scene);
            return s.ok && check(s);
        });
        return s;
    }
};
}  // namespace

TEST(DeformSession, ADraggedControlPointMovesItsCornerOfTheCube) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.openBox());
    const Saved rest = readBack(s.scene);
    ASSERT_TRUE(rest.ok);
    ScreenShot before, lattice, dragged;
    ASSERT_TRUE(waitUntil([&] {
        return before.take(s.x.display, "modeler_deform_before.png") &&
               whiteOf(before, s.r).n > 100;
    })) << "the box is drawn current";
    const Pixels box = whiteOf(before, s.r);

    // The Deform Object tool: a lattice fitted to the box, Pull / Push.
    (void)s.p.ask("75 4096\n");
    ASSERT_EQ(s.p.value(75) & 0x1000, 0x1000) << "the tool is on";
    EXPECT_EQ(s.p.value(314), 0x2000) << "Pull / Push";
    // The box's wire while its lattice is edited, and how much of it lies
    // outside the box's first outline.
    const auto edited = [](const unsigned char* p) {
        return p[0] > 240 && p[1] > 190 && p[1] < 220 && p[2] > 140 && p[2] < 170;
    };
    const auto count = [&](const ScreenShot& shot, bool beyond) {
        long n = 0;
        for (int y = s.r.y + s.r.h / 16; y < s.r.y + 3 * s.r.h / 4; ++y)
            for (int x = s.r.x + s.r.w / 16; x < s.r.x + 15 * s.r.w / 16; ++x)
                n += edited(shot.at(x, y)) && (!beyond || x < box.x0 - 3 || x > box.x1 + 3 ||
                                               y < box.y0 - 3 || y > box.y1 + 3);
        return n;
    };
    const auto outside = [&](const ScreenShot& shot) { return count(shot, true); };
    EXPECT_TRUE(waitUntil([&] {
        return lattice.take(s.x.display, "modeler_deform_lattice.png") &&
               count(lattice, false) > 100;
    })) << "the box is drawn as edited";
    EXPECT_LT(outside(lattice), 10);

    // Pressed on the box a little way in from the upper left of its outline
    // (the nearest corner of the face there is the control point taken),
    // dragged further up and left in small steps.
    const long cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
    const long px = cx - (cx - box.x0) * 6 / 10, py = cy - (cy - box.y0) * 6 / 10;
    const long by = (box.y1 - box.y0) / 3;
    std::string drag = "mousemove" + pt(px, py) + " mousedown 1";
    for (int k = 1; k <= 10; ++k)
        drag += " sleep 0.05 mousemove" + pt(px - by * k / 10, py - by * k / 10);
    drag += " sleep 0.1 mouseup 1";
    ASSERT_EQ(s.act(drag), 0);
    EXPECT_TRUE(waitUntil([&] {
        return dragged.take(s.x.display, "modeler_deform_dragged.png") && outside(dragged) > 50;
    })) << "the wire reaches out where the corner went: "
        << outside(dragged);

    // Saved by the program: one corner of the box moved, the other seven
    // where they were.
    const Saved end = s.save([&](const Saved& v) { return v.vertices != rest.vertices; });
    ASSERT_TRUE(end.ok);
    ASSERT_EQ(end.vertices.size(), rest.vertices.size());
    long moved = 0;
    for (size_t i = 0; i < end.vertices.size(); i += 3) {
        const float d = std::hypot(end.vertices[i] - rest.vertices[i],
                                   end.vertices[i + 1] - rest.vertices[i + 1],
                                   end.vertices[i + 2] - rest.vertices[i + 2]);
        if (d > 0.5f)
            ++moved;
        else
            EXPECT_LT(d, 1e-4f) << "vertex " << i / 3 << " stays";
    }
    EXPECT_EQ(moved, 1) << "the dragged corner moved";
}

namespace {
// Corners of the wire's outline on the screen: for each of many directions
// the white pixel farthest along it; points within a few pixels of one
// another are one corner.
std::vector<std::pair<long, long>> outlineCorners(const ScreenShot& s, const Rect& r) {
    std::vector<std::pair<long, long>> px;
    for (int y = r.y + r.h / 16; y < r.y + 3 * r.h / 4; ++y)
        for (int x = r.x + r.w / 16; x < r.x + 15 * r.w / 16; ++x)
            if (whiteWire(s.at(x, y))) px.push_back({x, y});
    std::vector<std::pair<long, long>> corners;
    for (int k = 0; k < 72 && !px.empty(); ++k) {
        const double a = k * M_PI / 36, cx = std::cos(a), cy = std::sin(a);
        const auto best = *std::max_element(px.begin(), px.end(), [&](auto p, auto q) {
            return cx * double(p.first) + cy * double(p.second) <
                   cx * double(q.first) + cy * double(q.second);
        });
        bool known = false;
        for (const auto& c : corners)
            known = known ||
                    (std::abs(c.first - best.first) <= 3 && std::abs(c.second - best.second) <= 3);
        if (!known) corners.push_back(best);
    }
    return corners;
}
}  // namespace

TEST(DeformSession, ADimensionBetweenTwoCornersShowsItsLabel) {
    if (!sessionToolsInstalled())
        GTEST_SKIP() << "Xvfb, xdotool, xwd or ImageMagick is not installed";
    Session s;
    ASSERT_NO_FATAL_FAILURE(s.openBox());
    ScreenShot before, started, measured, relabelled;
    ASSERT_TRUE(waitUntil([&] {
        return before.take(s.x.display, "modeler_dims_before.png") && whiteOf(before, s.r).n > 100;
    })) << "the box is drawn current";
    const Pixels box = whiteOf(before, s.r);
    // Corners of the box's outline; the first click on the first of them,
    // the second on the next one well apart from it that is a vertex (a
    // click beside the vertices changes nothing): the dimension between
    // neighbouring corners of the outline lies outside it.
    const std::vector<std::pair<long, long>> corners = outlineCorners(before, s.r);
    ASSERT_GE(corners.size(), 4u);
    const auto first = corners[0];

    // The measure tool; its panel shows.
    (void)s.p.ask("67 2048\n");
    EXPECT_TRUE(waitUntil([&] { return (s.p.value(9) & 8) != 0; }, 5000))
        << "the Dimension panel shows";
    ASSERT_EQ(s.act("mousemove" + pt(first.first, first.second) + " click 1"), 0);
    EXPECT_TRUE(waitUntil(
        [&] {
            return started.take(s.x.display, "modeler_dims_started.png") &&
                   changedPixels(before, started, aboveDock(s.r)) > 0;
        },
        5000))
        << "the first end is drawn";
    bool complete = false;
    for (const auto& c : corners) {
        if (complete ||
            std::hypot(double(c.first - first.first), double(c.second - first.second)) < 40)
            continue;
        ASSERT_EQ(s.act("mousemove" + pt(c.first, c.second) + " click 1"), 0);
        complete = waitUntil(
            [&] {
                return measured.take(s.x.display, "modeler_dims_measured.png") &&
                       changedPixels(started, measured, aboveDock(s.r)) > 100;
            },
            3000);
    }
    ASSERT_TRUE(complete) << "the figure and its label are drawn";

    // The label changes with the length unit (metres instead of the
    // millimetres the program starts with). A third click on the first
    // corner draws the box again with the new unit and starts the next
    // dimension there; the first is drawn in the pen of one not active.
    // Away from that corner the pixels that change lie beside the box's
    // outline, where the dimension is.
    // World units (state 43 bit 1 off) in metres.
    const long unitFlags = s.p.value(43);
    ASSERT_GE(unitFlags, 0);
    (void)s.p.ask("43 " + std::to_string(unitFlags & ~1L) + "\n44 2\n");
    ASSERT_EQ(s.p.value(44), 2);
    ASSERT_EQ(s.act("mousemove" + pt(first.first, first.second) + " click 1"), 0);
    long inside = 0, beside = 0;
    const auto relabel = [&] {
        inside = beside = 0;
        for (int y = s.r.y + s.r.h / 16; y < s.r.y + 3 * s.r.h / 4; ++y)
            for (int x = s.r.x + s.r.w / 16; x < s.r.x + 15 * s.r.w / 16; ++x) {
                const unsigned char* p = measured.at(x, y);
                const unsigned char* q = relabelled.at(x, y);
                if ((p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) ||
                    std::hypot(double(x - first.first), double(y - first.second)) < 60)
                    continue;
                // The extension lines leave the corners a little inside
                // the outline's box.
                (x < box.x0 + 12 || x > box.x1 - 12 || y < box.y0 + 12 || y > box.y1 - 12
                     ? beside
                     : inside) += 1;
            }
        return beside > 30;
    };
    EXPECT_TRUE(waitUntil(
        [&] { return relabelled.take(s.x.display, "modeler_dims_metres.png") && relabel(); }, 5000))
        << "the label is drawn and follows the unit: " << beside;
    EXPECT_LT(inside, 5) << "the box itself stays as it was";

    // Saved by the program: a complete dimension between two corners of
    // the box, and the next one started.
    const Saved end = s.save([&](const Saved& v) { return v.dims.size() == 2; });
    ASSERT_TRUE(end.ok);
    ASSERT_EQ(end.dims.size(), 2u);
    EXPECT_EQ(end.dims[1].flags, 0x20);
    const Saved::Dim& d = end.dims[0];
    EXPECT_EQ(d.flags, 1);
    EXPECT_NE(d.vertex[0], d.vertex[1]);
    EXPECT_EQ(end.dims[1].vertex[0], d.vertex[0]);
    for (int e = 0; e < 2; ++e) {
        ASSERT_GE(d.vertex[e], 0);
        ASSERT_LT(size_t(3 * d.vertex[e] + 2), end.vertices.size());
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(d.position[e][k], end.vertices[size_t(3 * d.vertex[e] + k)]);
            EXPECT_FLOAT_EQ(std::fabs(d.position[e][k]), 1.0f) << "a corner";
        }
    }
}
