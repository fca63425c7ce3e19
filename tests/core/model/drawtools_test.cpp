// The polygon tools through a headless Wire view looking down on the
// ground, with grid snapping on so that clicked points land exactly.
#include "core/model/drawtools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/contour.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/core/model/viewfixture.h"

namespace {

constexpr int16_t kStatePolyMode = 101;

class DrawToolTest : public WireViewTest {
  protected:
    void eyePlace(float* eye, float* at) override {
        const float e[3] = {0, -4, 12}, a[3] = {1, 1, 0};
        for (int k = 0; k < 3; ++k) eye[k] = e[k], at[k] = a[k];
    }
    void SetUp() override {
        WireViewTest::SetUp();
        (void)svSet(kStateSettings, 2);  // grid snapping
        viewsRedrawScene();
    }
    void clickGround(float x, float y, uint32_t button = 2) {
        const float p[3] = {x, y, 0};
        const auto xy = screenOf(&kMxIdentity, p);
        mtoolCallMouse(mtoolGetActive(), xy.first, xy.second, button);
    }
    // The polyhedra directly under the scene.
    std::vector<Polyhedron*> objects() {
        std::vector<Polyhedron*> out;
        for (void* c = nodeFirstSubobject(sceneGetCurrent()); c; c = nodeNextSubobject(c))
            if (polyhIsMesh(c)) out.push_back(static_cast<Polyhedron*>(c));
        return out;
    }
};

TEST(PolyToolSnap, HalfUnitGridWhenTheGridOptionIsOn) {
    svResetAll();
    const struct {
        float in, gridOn, gridOff;
    } cases[] = {{1.26f, 1.5f, 1.26f}, {1.24f, 1.0f, 1.24f}, {-0.76f, -1.0f, -0.76f}};
    for (const auto& c : cases) {
        for (uint16_t settings : {0, 2}) {
            float p[3] = {c.in, c.in, 7};
            (void)svSet(kStateSettings, settings);
            polytoolSnap(p);
            const float want = settings ? c.gridOn : c.gridOff;
            EXPECT_EQ(p[0], want);
            EXPECT_EQ(p[1], want);
            EXPECT_EQ(p[2], 7);
        }
    }
    svResetAll();
}

// Three sides: an equilateral triangle whose first corner is the corner
// point.
TEST(RegularPolygon, ThreeSidesMakeAnEquilateralTriangle) {
    const float centre[3] = {1, 1, 0}, corner[3] = {3, 1, 0};
    Contour* c = rpolytoolBuild(centre, corner, 3);
    ASSERT_NE(c, nullptr);
    std::vector<std::pair<float, float>> pts;
    const ContourPoint* p = c->first;
    do {
        pts.push_back({p->x, p->y});
        p = p->next;
    } while (p != c->first);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0].first, 3);
    EXPECT_EQ(pts[0].second, 1);
    for (size_t i = 0; i < 3; ++i) {
        const auto& a = pts[i];
        const auto& b = pts[(i + 1) % 3];
        EXPECT_NEAR(std::hypot(a.first - b.first, a.second - b.second), 2 * std::sqrt(3.0f), 1e-5);
    }
    EXPECT_EQ(contourIsCounterClockwise(c), 1);  // turned clockwise by the tool
    contourListFree(c);
    Contour* one = rpolytoolBuild(centre, corner, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->first->next, one->first);
    contourListFree(one);
}

// Clicked corners, refusals and closing; each case draws anew.
TEST_F(DrawToolTest, PolygonPointsRefusalsAndClosing) {
    const struct {
        const char* name;
        std::vector<std::pair<float, float>> clicks;
        int32_t corners;  // of the object the right click makes; 0: none
    } cases[] = {
        {"two points cannot be closed", {{0, 0}, {2, 0}}, 0},
        {"a triangle", {{0, 0}, {2, 0}, {2, 2}}, 3},
        {"an edge across an earlier edge is refused", {{0, 0}, {2, 0}, {2, 2}, {1, -1}}, 3},
        {"a point on an earlier edge is refused", {{0, 0}, {2, 0}, {2, 2}, {1, 0}}, 3},
        {"a crossing closing edge waits for another point", {{0, 0}, {4, 0}, {4, 4}, {5, 2}}, 0},
        {"the next point makes it closable", {{0, 0}, {4, 0}, {4, 4}, {5, 2}, {5, 6}}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(polytoolSelect(1), 1);
        ASSERT_EQ(mtoolGetActiveId(), 111);
        EXPECT_TRUE(svGet(121) & 0x10);
        const size_t before = objects().size();
        for (const auto& [x, y] : c.clicks) clickGround(x, y);
        clickGround(0, 0, 1);
        const auto now = objects();
        if (c.corners == 0) {
            EXPECT_EQ(now.size(), before);
        } else {
            ASSERT_EQ(now.size(), before + 1);
            const Polyhedron* p = now.back();
            ASSERT_EQ(p->faceCount, 2);  // front and back
            EXPECT_EQ(p->faces[0]->count, c.corners);
            EXPECT_EQ(selGetCurrobj(), p);
        }
        (void)mtoolSetActive(nullptr);  // leaving drops an unfinished chain
        EXPECT_FALSE(svGet(121) & 0x10);
        (void)selSetCurrobj(nullptr, 3, 0);
    }
}

// Undo takes the newest point away: the triangle is closed after a
// fourth point is clicked and undone.
TEST_F(DrawToolTest, PointUndoRemovesTheNewestPoint) {
    ASSERT_EQ(polytoolSelect(1), 1);
    for (const auto& [x, y] : {std::pair{0.f, 0.f}, {2.f, 0.f}, {2.f, 2.f}, {0.f, 3.f}}) clickGround(x, y);
    EXPECT_EQ(undoStep(1), 1);
    clickGround(0, 0, 1);
    const auto now = objects();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0]->faces[0]->count, 3);
    EXPECT_EQ(undoStep(0), 0);  // the points' records went with the finished polygon
}

// Without a flat current object only "Draw new polygon" is available;
// subtracting a polygon inside the selected one leaves a face with a hole,
// front and back, in its place, and undo swaps the old object back.
TEST_F(DrawToolTest, SubtractingInsideLeavesAHole) {
    ASSERT_EQ(polytoolSelect(1), 1);
    EXPECT_EQ(svGetDisabled(kStatePolyMode) & 0xF, 0xE);
    EXPECT_EQ(svGet(kStatePolyMode), 1);
    for (const auto& [x, y] : {std::pair{-1.f, -1.f}, {3.f, -1.f}, {3.f, 3.f}, {-1.f, 3.f}}) clickGround(x, y);
    clickGround(0, 0, 1);
    ASSERT_EQ(objects().size(), 1u);
    Polyhedron* outer = objects()[0];
    ASSERT_EQ(selGetCurrobj(), outer);
    // The tool now holds the selected polygon: every mode is open.
    EXPECT_EQ(svGetDisabled(kStatePolyMode) & 0xF, 0);
    (void)svSet(kStatePolyMode, 4);
    for (const auto& [x, y] : {std::pair{0.f, 0.f}, {2.f, 0.f}, {2.f, 2.f}, {0.f, 2.f}}) clickGround(x, y);
    clickGround(0, 0, 1);
    auto* cur = static_cast<Polyhedron*>(selGetCurrobj());
    ASSERT_NE(cur, nullptr);
    ASSERT_NE(cur, outer);
    ASSERT_EQ(cur->faceCount, 2);
    for (int32_t f = 0; f < 2; ++f) {
        EXPECT_EQ(cur->faces[f]->count, 4);
        EXPECT_EQ(cur->faces[f]->holeCount, 1);
    }
    EXPECT_EQ(undoStep(1), 1);
    EXPECT_EQ(selGetCurrobj(), outer);
    EXPECT_EQ(outer->faces[0]->holeCount, 0);
    EXPECT_EQ(redoStep(1), 1);
    EXPECT_EQ(selGetCurrobj(), cur);
}

// A regular polygon dragged from its centre: three sides give a
// triangle whose first corner is the release point.
TEST_F(DrawToolTest, RegularPolygonToolDragsFromTheCentre) {
    (void)svSet(kStateRegpolySides, 3);
    ASSERT_EQ(rpolytoolSelect(1), 1);
    ASSERT_EQ(mtoolGetActiveId(), 112);
    const float corner[3] = {2, 0, 0};
    gDragPath = {screenOf(&kMxIdentity, corner)};
    clickGround(0, 0);
    const auto now = objects();
    ASSERT_EQ(now.size(), 1u);
    ASSERT_EQ(now[0]->faceCount, 2);
    EXPECT_EQ(now[0]->faces[0]->count, 3);
    bool cornerFound = false;
    for (uint32_t v = 0; v < now[0]->vertexCount; ++v) {
        float q[3];
        mxTransformPoint3f(now[0]->vertices + 3 * v, q, &now[0]->head.xform);
        cornerFound |= std::fabs(q[0] - 2) < 1e-5f && std::fabs(q[1]) < 1e-5f;
    }
    EXPECT_TRUE(cornerFound);
}

// The combine tool: two flat squares drawn with the polygon tool, then
// picked one after the other; the first one picked is held and the second
// combined with it in the chosen mode.
class CombineToolTest : public DrawToolTest {
  protected:
    // A square drawn as a new polygon; it is left current.
    Polyhedron* square(float x0, float y0, float x1, float y1) {
        (void)selSetCurrobj(nullptr, 3, 0);
        (void)svSet(kStatePolyMode, 1);
        EXPECT_EQ(polytoolSelect(1), 1);
        for (const auto& [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) clickGround(x, y);
        clickGround(x0, y0, 1);
        (void)mtoolSetActive(nullptr);
        return static_cast<Polyhedron*>(selGetCurrobj());
    }
    // The combine tool made current with nothing selected.
    void startCombining() {
        (void)selSetCurrobj(nullptr, 3, 0);
        ASSERT_EQ(polycombSelectTool(1), 1);
        ASSERT_EQ(mtoolGetActiveId(), 134);
    }
};

// The net area of an object's outlines (holes taken away) and whether they
// cover a point.
double outlineArea(void* object) {
    Contour* list = contoursFromTree(object);
    double sum = 0;
    for (const Contour* c = list; c; c = c->next) {
        const ContourPoint* p = c->first;
        do {
            sum += double(p->x) * p->next->y - double(p->next->x) * p->y;
            p = p->next;
        } while (p != c->first);
    }
    contourListFree(list);
    return std::fabs(sum / 2);
}
bool covers(void* object, float x, float y) {
    Contour* list = contoursFromTree(object);
    contourListNest(&list);
    const float xy[2] = {x, y};
    const bool in = list && contourListCoversPoint(list, xy, 0);
    contourListFree(list);
    return in;
}

// Each mode on two overlapping squares, and an intersection of squares
// apart: the result replaces both operands, the first one picked first in
// the operation; an empty result leaves both.
TEST_F(CombineToolTest, ModesOnTwoSquares) {
    const struct {
        const char* name;
        uint16_t mode;
        float second[4];  // the second square's corners
        double area;      // of the result; 0: no result
        std::pair<float, float> inside, outside;
    } cases[] = {
        {"union", 2, {0, 0, 2, 2}, 7, {1.5f, 1.5f}, {1.5f, -0.5f}},
        {"subtraction: the second from the first", 4, {0, 0, 2, 2}, 3, {-0.5f, -0.5f}, {0.5f, 0.5f}},
        {"intersection", 8, {0, 0, 2, 2}, 1, {0.5f, 0.5f}, {-0.5f, -0.5f}},
        {"intersection of squares apart", 8, {2, -1, 3, 1}, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Polyhedron* first = square(-1, -1, 1, 1);
        Polyhedron* second = square(c.second[0], c.second[1], c.second[2], c.second[3]);
        ASSERT_TRUE(first && second && first != second);
        ASSERT_NO_FATAL_FAILURE(startCombining());
        EXPECT_EQ(svGetDisabled(kStatePolyMode) & 0xF, 0xF) << "nothing held: every mode greyed";
        clickGround(-0.5f, -0.5f);
        EXPECT_EQ(selGetCurrobj(), first);
        EXPECT_EQ(svGetDisabled(kStatePolyMode) & 0xF, 1) << "held: all but Draw new";
        EXPECT_EQ(svGet(kStatePolyMode), 4) << "Draw new becomes subtraction";
        (void)svSet(kStatePolyMode, c.mode);
        clickGround((c.second[0] + c.second[2]) / 2 + 0.25f, (c.second[1] + c.second[3]) / 2 + 0.25f);
        const auto now = objects();
        if (c.area == 0) {
            EXPECT_EQ(now.size(), 2u);
            EXPECT_EQ(selGetCurrobj(), second);
        } else {
            ASSERT_EQ(now.size(), 1u) << "both operands are gone";
            Polyhedron* result = now[0];
            EXPECT_NE(result, first);
            EXPECT_NE(result, second);
            EXPECT_EQ(selGetCurrobj(), result);
            EXPECT_NEAR(outlineArea(result), c.area, 1e-4);
            EXPECT_TRUE(covers(result, c.inside.first, c.inside.second));
            EXPECT_FALSE(covers(result, c.outside.first, c.outside.second));
        }
        (void)mtoolSetActive(nullptr);
        EXPECT_EQ(svGet(kStateTool) & 8, 0);
        EXPECT_EQ(svGetDisabled(kStatePolyMode) & 0xF, 0xF);
        for (Polyhedron* p : objects()) {
            (void)selSetCurrobj(nullptr, 3, 0);
            (void)nodeAttachChild(nullptr, p);
            (void)nodeDeleteTree(p);
        }
    }
}

// The result is held in place of the operands, so the next object picked
// is combined with it; a click on the held object or on nothing, or a
// solid picked, combines nothing.
TEST_F(CombineToolTest, HoldsTheResultAndRefusesWhatItCannotCombine) {
    Polyhedron* a = square(-1, -1, 1, 1);
    Polyhedron* b = square(0, 0, 2, 2);
    Polyhedron* c = square(-3, -1, -2, 1);
    ASSERT_TRUE(a && b && c);
    // With a flat current object the tool holds it at once.
    (void)selSetCurrobj(a, 3, 0);
    ASSERT_EQ(polycombSelectTool(1), 1);
    EXPECT_EQ(svGet(kStateTool) & 8, 8);
    EXPECT_EQ(svGetDisabled(kStatePolyMode) & 0xF, 1);
    EXPECT_EQ(svGet(kStatePolyMode), 4);
    // The held object clicked again, or nothing clicked: nothing happens.
    clickGround(-0.5f, -0.5f);
    clickGround(6, 6);
    EXPECT_EQ(objects().size(), 3u);
    EXPECT_EQ(svGetDisabled(kStatePolyMode) & 0xF, 1) << "still held";
    // a united with b, then c with the union (held in their place).
    (void)svSet(kStatePolyMode, 2);
    clickGround(1.5f, 1.5f);
    ASSERT_EQ(objects().size(), 2u);
    EXPECT_NEAR(outlineArea(selGetCurrobj()), 7, 1e-4);
    clickGround(-2.5f, 0);
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_NEAR(outlineArea(objects()[0]), 9, 1e-4) << "two outlines: the union and c";
    // A solid has no outlines: picked, it is not combined, and it is held
    // in nobody's place.
    Polyhedron* cube = primCreateCube(1, 1, 1, 1);
    ASSERT_NE(cube, nullptr);
    for (uint32_t v = 0; v < cube->vertexCount; ++v) cube->vertices[3 * v] += 5;
    ASSERT_GE(sceneAddObject(cube, 0), 0);
    viewsRedrawScene();
    const float cubeTop[3] = {5, 0, 0.5f};
    const auto xy = screenOf(&kMxIdentity, cubeTop);
    mtoolCallMouse(mtoolGetActive(), xy.first, xy.second, 2);
    EXPECT_EQ(selGetCurrobj(), cube);
    EXPECT_EQ(svGetDisabled(kStatePolyMode) & 0xF, 0xF) << "nothing held";
    clickGround(-0.5f, -0.5f);
    (void)svSet(kStatePolyMode, 2);
    mtoolCallMouse(mtoolGetActive(), xy.first, xy.second, 2);
    EXPECT_EQ(objects().size(), 2u) << "the outline and the cube are both kept";
}

}  // namespace
