// The path editing tool through a real view with the Wire driver: points
// added where the clicks fall, closing, inserting and deleting points and
// their undo, the spline polygon made when the tool is left, and the drags
// of key times and tangent handles.
#include "core/anim/pathtool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <array>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/app/display.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/contour.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/ui/cmds.h"
#include "core/ui/dispres.h"
#include "core/ui/stateset.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/nav.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"

namespace {
class PathToolTest : public ::testing::Test {
  protected:
    static constexpr int kW = 320, kH = 240;
    View* view = nullptr;
    HWND window = nullptr;
    void* obj = nullptr;

    void SetUp() override {
        svResetAll();
        stateResetHandlers();
        stateRegisterCommandHandlers();
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        MainViewSize = {kW, kH};
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.cbWndExtra = sizeof(void*);
            wc.lpszClassName = "PathToolView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "PathToolView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        const float eye[3] = {0, -20, 20}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->driver = wireCreate("Wire", view);
        ASSERT_NE(view->driver, nullptr);
        view->window = window;
        (void)SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(view));
        viewSetMain(view);
        ASSERT_EQ(view->driver->slots.open(view->driver), 0);
        eyeUpdateProjection(view->driver, view->eye);
        ASSERT_EQ(groupCreate(&obj), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), obj, 1), 0);
        ASSERT_EQ(animCreateScript(obj), 0);
        selSetCurrobj(obj, 3, 0x80);
        (void)svSet(kStateKeyOffset, 10);
        (void)navActivateTool(1);  // the object tool, as the program starts with
    }
    void TearDown() override {
        (void)mtoolSetActive(nullptr);
        undoClearAll();
        selSetCurrobj(nullptr, 3, 0x80);
        view->window = nullptr;
        viewDestroyAll();
        viewSetMain(nullptr);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        stateResetHandlers();
        svResetAll();
    }
    AnimSegment* seg(uint16_t type = kFtMove) {
        AnimTrack* t = animFindTrack(obj, type);
        return t ? animTrackCurrentSegment(t, obj) : nullptr;
    }
    std::vector<float> times(uint16_t type = kFtMove) {
        std::vector<float> out;
        AnimSegment* s = seg(type);
        for (AnimFrame* k = s ? animSegFirstFrame(s) : nullptr; k; k = keyNext(k))
            out.push_back(k->time);
        return out;
    }
    // Screen point of a world point, by the view's own projection.
    void screenOf(const float* p, int32_t* xy) {
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &kMxIdentity, &m);
        viewProjectPoints(&lc, &m, xy, p, 1);
    }
    void enterPathMode() {
        stateSet(kStateTool, 0x800);
        ASSERT_EQ(mtoolGetActiveId(), 125);
    }
    void click(const float* world, uint32_t keys = 2) {
        int32_t xy[2];
        screenOf(world, xy);
        (void)pathToolMouse(nullptr, xy[0], xy[1], keys);
    }
};

TEST_F(PathToolTest, ClicksAddPointsWhereTheyFallAndARightClickCloses) {
    enterPathMode();
    EXPECT_EQ(svGet(kStateObjectModes), 512);  // no path yet: draw mode
    const float pts[3][3] = {{2, 1, 0}, {5, 4, 0}, {-3, 6, 0}};
    // A right click on a path of one key does nothing.
    click(pts[0]);
    EXPECT_EQ(times(), std::vector<float>{0});
    EXPECT_LT(pathCloseSpline(), 0);
    for (int i = 1; i < 3; ++i) click(pts[i]);
    EXPECT_EQ(times(), (std::vector<float>{0, 10, 20}));
    // The first point moved the object; the keys hold the clicks relative
    // to it, on the ground plane (a pixel's worth of rounding).
    const float* c = static_cast<const float*>(nodeGetAspect(obj, kAspectAxes));
    EXPECT_NEAR(c[0], 2, 0.1);
    EXPECT_NEAR(c[1], 1, 0.1);
    AnimFrame* last = animSegLastFrame(seg());
    EXPECT_NEAR(frameFloats(last)[0] + c[0], -3, 0.1);
    EXPECT_NEAR(frameFloats(last)[1] + c[1], 6, 0.1);
    EXPECT_NEAR(frameFloats(last)[2], 0, 1e-4);
    // Closing: a key state 51 frames after the last at the first key's
    // position; the Rotate and Scale segments close too.
    (void)pathToolMouse(nullptr, 10, 10, 1);
    EXPECT_EQ(times(), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_TRUE(seg()->flags & kSegClosed);
    EXPECT_EQ(std::memcmp(frameFloats(animSegLastFrame(seg())), frameFloats(animSegFirstFrame(seg())),
                          12),
              0);
    for (uint16_t type : {kFtRotate, kFtScale}) {
        EXPECT_TRUE(seg(type)->flags & kSegClosed) << type;
        EXPECT_EQ(times(type).back(), 30) << type;
    }
    // One undo reopens all three.
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(times(), (std::vector<float>{0, 10, 20}));
    EXPECT_FALSE(seg()->flags & kSegClosed);
    EXPECT_FALSE(seg(kFtRotate)->flags & kSegClosed);
}

TEST_F(PathToolTest, FrontAndLeftViewsRefuseSplinePoints) {
    stateSet(kStateTool, 0x1000);
    ASSERT_EQ(mtoolGetActiveId(), 125);
    void* spline = selGetCurrobj();
    ASSERT_NE(spline, nullptr);
    for (int16_t preset : {2, 3}) {
        view->preset = preset;
        EXPECT_LT(pathAddPointAtEnd(view, 100, 100), 0) << preset;
    }
    view->preset = 1;  // top: the point keeps the height
    AnimPathData* pd = nullptr;
    if (!pathDataOf(spline)) {
        ASSERT_EQ(pathDataCreate(spline, &pd), 0);
    }
    EXPECT_EQ(pathAddPointAtEnd(view, 100, 100), 0);
}

TEST_F(PathToolTest, DeletingAndInsertingPointsWithUndo) {
    enterPathMode();
    const float pts[4][3] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    for (const auto& p : pts) click(p);
    ASSERT_EQ(times(), (std::vector<float>{0, 10, 20, 30}));
    AnimPathData* pd = pathDataOf(obj);
    // The first key of an open path with further keys is not deleted.
    pd->selectedOffset = 0;
    EXPECT_LT(pathDeletePoint(obj), 0);
    // Deleting the key at 20 moves the later keys back by its spacing.
    pd->selectedOffset = 20;
    EXPECT_EQ(pathDeletePoint(obj), 1);
    EXPECT_EQ(times(), (std::vector<float>{0, 10, 20}));
    EXPECT_EQ(pd->selectedOffset, 10);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(times(), (std::vector<float>{0, 10, 20, 30}));
    EXPECT_NEAR(frameFloats(animSegFrameAtTime(seg(), 20))[1], 4, 0.1);
    // Inserting on the sampled curve between the keys at 10 and 20: the new
    // key takes 20, the later keys move 51 frames on; undo takes it back.
    float at[3];
    AnimFrame* hit = nullptr;
    ASSERT_GE(animSegPositionAndKeyAt(seg(), 15, at, &hit), 0);
    float world[3];
    mxTransformPoint3f(at, world, &pd->placement);
    int32_t xy[2];
    screenOf(world, xy);
    EXPECT_EQ(pathInsertPoint(view, xy[0], xy[1], 2), 1);
    EXPECT_EQ(times(), (std::vector<float>{0, 10, 20, 30, 40}));
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(times(), (std::vector<float>{0, 10, 20, 30}));
    // A spot exactly on a key's time inserts nothing.
    const float* onKey = pd->points + 3 * 10;
    mxTransformPoint3f(onKey, world, &pd->placement);
    screenOf(world, xy);
    const int32_t s = pickPathSegment(obj, view, xy[0], xy[1], 2);
    if (s == 10) {
        EXPECT_EQ(pathInsertPoint(view, xy[0], xy[1], 2), 0);
    }
    // Deleting the only key of a path switches to draw mode.
    for (float t : {30.0f, 20.0f, 10.0f}) {
        pd->selectedOffset = static_cast<int32_t>(t);
        EXPECT_EQ(pathDeletePoint(obj), 1);
    }
    pd->selectedOffset = 0;
    EXPECT_EQ(pathDeletePoint(obj), 1);
    EXPECT_EQ(svGet(kStateObjectModes), 512);
}

TEST_F(PathToolTest, DeletingAKeyOfAClosedPathOfThreeLeavesItOpen) {
    enterPathMode();
    const float pts[2][3] = {{0, 0, 0}, {4, 0, 0}};
    for (const auto& p : pts) click(p);
    ASSERT_EQ(pathCloseSpline(), 0);
    ASSERT_EQ(times(), (std::vector<float>{0, 10, 20}));
    AnimPathData* pd = pathDataOf(obj);
    pd->selectedOffset = 10;
    EXPECT_EQ(pathDeletePoint(obj), 1);
    EXPECT_FALSE(seg()->flags & kSegClosed);
}

TEST_F(PathToolTest, ASplineOfFourKeysBecomesAClockwisePolygon) {
    stateSet(kStateTool, 0x1000);
    void* spline = selGetCurrobj();
    ASSERT_NE(spline, nullptr);
    view->preset = 1;
    AnimPathData* pd = pathDataOf(spline);
    if (!pd) {
        ASSERT_EQ(pathDataCreate(spline, &pd), 0);
    }
    // Counter-clockwise clicks, seen from above.
    const float pts[3][3] = {{0, 0, 0}, {6, 0, 0}, {3, 5, 0}};
    for (const auto& p : pts) {
        int32_t xy[2];
        screenOf(p, xy);
        ASSERT_EQ(pathAddPointAtEnd(view, xy[0], xy[1]), 0);
    }
    ASSERT_EQ(pathCloseSpline(), 0);
    Contour* c = pathSplineToContour(spline);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(contourIsCounterClockwise(c), 0);
    int32_t n = 0;
    ContourPoint* p = c->first;
    do {
        ++n;
        p = p->next;
    } while (p && p != c->first);
    EXPECT_EQ(n, 30);  // frames 0 to 29: the closing frame left out
    contourListFree(c);
    // Leaving the tool makes the polygon and removes the spline object.
    (void)mtoolSetActive(nullptr);
    int32_t polys = 0, paths = 0;
    for (void* o = nodeFirstSubobject(sceneGetCurrent()); o; o = nodeNextSubobject(o)) {
        polys += nodeGetClassId(o) == kClassPolyhedron;
        paths += nodeGetClassId(o) == kClassPathNode;
    }
    EXPECT_EQ(polys, 1);
    EXPECT_EQ(paths, 0);
}

// Dragging a key in time: 100 pixels add 0.5 frame; the key moves only a
// whole frame at a time and never before its predecessor.
TEST_F(PathToolTest, KeyTimeDrags) {
    enterPathMode();
    const float pts[3][3] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}};
    for (const auto& p : pts) click(p);
    AnimPathData* pd = pathDataOf(obj);
    stateSet(kStatePath, 2);
    (void)svSet(kStateEyeModes, 0);
    (void)svSet(kStateNavTools, 1);  // the object tool of the world navigation
    (void)svSet(kStateNavSpeed, 100);
    struct Case {
        int32_t selected;
        uint32_t keys;
        std::vector<std::array<int32_t, 2>> steps;  // dx, dy
        std::vector<float> expect;
        float selectedTime;
    };
    const Case cases[] = {
        {10, 2, {{100, 0}}, {0, 10, 20}, 10.5f},                   // half a frame: no move yet
        {10, 2, {{100, 0}, {100, 0}}, {0, 11, 21}, 11},            // a whole frame: it and the later keys
        {10, 1, {{0, -200}, {0, -200}}, {0, 12, 22}, 12},          // right button: stretched from 0
        // Never before its predecessor: the time stops at it, and the shift
        // keeps the key a frame after it.
        {10, 2, {{-10000, 0}}, {0, 1, 10}, 0},
        {0, 2, {{400, 0}}, {0, 10, 20}, 0},                        // the first key stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << " " << c.keys << " " << c.steps.size());
        AnimSegment* s = seg();
        float t = 0;
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k), t += 10) k->time = t;
        pd->selectedOffset = c.selected;
        pd->selectedKeyTime = static_cast<float>(c.selected);
        pd->inHandle = pd->outHandle = 0;
        NavContext ctx;
        ASSERT_EQ(pathPointDragBegin(obj, &ctx), 0);
        for (const auto& d : c.steps) (void)pathPointDragStep(&ctx, d[0], d[1], c.keys);
        EXPECT_EQ(times(), c.expect);
        EXPECT_FLOAT_EQ(pd->selectedKeyTime, c.selectedTime);
        pathToolFlags = 0;
    }
}

// The tangent solve against the tangent equations themselves: the values
// it finds give back the dragged tangent.
TEST(PathTangent, SolvedValuesReproduceTheTangent) {
    const float p[3] = {0, 0, 0}, k[3] = {4, 1, 0}, n[3] = {8, -1, 1};
    auto tangent = [&](const float* tcb, bool incoming, float* out) {
        const float t = tcb[0], c = tcb[1], b = tcb[2];
        for (int i = 0; i < 3; ++i) {
            const float A = k[i] - p[i], B = n[i] - k[i];
            out[i] = incoming ? (1 - t) / 2 * ((1 + c) * (1 + b) * A + (1 - c) * (1 - b) * B)
                              : (1 - t) / 2 * ((1 - c) * (1 + b) * A + (1 + c) * (1 - b) * B);
        }
    };
    struct Case {
        float tcb[3];
        bool incoming;
        uint32_t keys;
        int fixed;  // the parameter that must stay
    };
    const Case cases[] = {
        {{0.2f, 0.3f, -0.1f}, true, 1, 2},   // right button: bias stays
        {{0.2f, 0.3f, -0.1f}, false, 1, 2},
        {{-0.3f, -0.2f, 0.4f}, true, 2, 1},  // left button: continuity stays
        {{-0.3f, -0.2f, 0.4f}, false, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.incoming << c.keys);
        // A tangent the solver can reach: the one of the parameters, with
        // the solver started from others that share the fixed one.
        float T[3];
        tangent(c.tcb, c.incoming, T);
        float tcb[3] = {0, 0, 0};
        tcb[c.fixed] = c.tcb[c.fixed];
        pathSolveTangent(p, k, n, T, c.incoming, c.keys, tcb);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(tcb[i], c.tcb[i], 1e-3) << i;
    }
    // Neighbours in line: only the tension changes.
    const float q[3] = {8, 2, 0};
    const float T[3] = {2, 0.5f, 0};
    float tcb[3] = {0, 0.5f, 0.25f};
    pathSolveTangent(p, k, q, T, true, 2, tcb);
    EXPECT_FLOAT_EQ(tcb[1], 0.5f);
    EXPECT_FLOAT_EQ(tcb[2], 0.25f);
    EXPECT_NE(tcb[0], 0);
    // Shift keeps the solved parameter, Ctrl the tension.
    const Case& base = cases[0];
    float T0[3];
    tangent(base.tcb, true, T0);
    float shifted[3] = {0, 0.7f, base.tcb[2]};
    pathSolveTangent(p, k, n, T0, true, 1 | 4, shifted);
    EXPECT_FLOAT_EQ(shifted[1], 0.7f);
    float ctrl[3] = {0.6f, 0, base.tcb[2]};
    pathSolveTangent(p, k, n, T0, true, 1 | 8, ctrl);
    EXPECT_FLOAT_EQ(ctrl[0], 0.6f);
}
}  // namespace
