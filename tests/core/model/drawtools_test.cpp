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
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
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

}  // namespace
