// Navigation: the drag mapping and step snapping on a context of their own,
// the mode bookkeeping through the state handlers, and every mode handler
// of the navigation tool driven through the shell's drag loop with a
// scripted mouse, on a 401 x 301 "Wire" view of a cube.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/app/display.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/model/undo.h"
#include "core/base/vector.h"
#include "core/model/selection.h"
#include "core/scene/nodes/nodemove.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/base/atom.h"
#include "core/ui/appglobals.h"
#include "core/ui/cursor.h"
#include "core/ui/dispres.h"
#include "core/ui/mouse.h"
#include "core/ui/stateset.h"
#include "core/standins/views.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/nav.h"
#include "platform/win32/backend/headless.h"
#include "core/scene/xformtree.h"

namespace {
constexpr int kW = 401, kH = 301;

class NavTest : public ::testing::Test {
  protected:
    View* view = nullptr;
    HWND window = nullptr;
    Polyhedron* cube = nullptr;

    void SetUp() override {
        svResetAll();
        stateResetHandlers();
        undoClearAll();
        displaySettings = DisplaySettings{};
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        displaySettings.mode = 3;
        MainViewSize = {kW, kH};
        ScreenSize = {300, 300};
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "NavTestView";
            wc.cbWndExtra = sizeof(LONG_PTR);  // the view, as view windows keep it
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        // The window covers the work area, so that the scripted mouse around
        // its centre (where the drag loop measures from) reaches it.
        int32_t sw = 0, sh = 0;
        appGetScreenSize(&sw, &sh);
        window = CreateWindowEx(0, "NavTestView", "", WS_POPUP | WS_VISIBLE, 0, 0, sw, sh, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        // Looking along +y from y = -10: screen x is world x, screen up world z.
        const float eye[3] = {0, -10, 0}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        DriverInstance* d = wireCreate("Wire", view);
        ASSERT_NE(d, nullptr);
        view->driver = d;
        view->window = window;
        SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(view));
        viewSetMain(view);
        ASSERT_EQ(d->slots.open(d), 0);
        (void)viewActivate(view);
        eyeUpdateProjection(d, view->eye);
        selSetCurrobj(cube, 3, 0);
        navRegisterStateHandlers();
        (void)svSet(318, 100);  // speed 1.0
        (void)svSet(536, 1);    // object tool
        (void)svSet(492, 1);    // building
        navUpdateMode(306, 1, 1);
    }
    void TearDown() override {
        selSetCurrobj(nullptr, 3, 0);
        undoClearAll();
        mtoolRemoveAll();
        if (view) view->window = nullptr;
        viewDestroyAll();
        viewSetMain(nullptr);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        displaySettings = DisplaySettings{};
        ScreenSize = {1024, 768};
        svResetAll();
        stateResetHandlers();
    }

    // A context of the view for the cube in the current mode.
    NavContext context() {
        NavContext c{};
        navSetupContext(&c, view, cube);
        c.object = cube;
        xformInitFromNode(&c.step, cube);
        return c;
    }
    void mode(uint16_t state, uint16_t value) {
        navUpdateMode(state, value, 0);
        (void)svSet(312, 7);
    }
    // One press, motion (dx, dy) from the work area's centre and release,
    // then the tool's press handler, as the view window would call it.
    int32_t drag(int32_t dx, int32_t dy, uint32_t buttons, bool throughWindow = false) {
        int32_t w = 0, h = 0;
        appGetScreenSize(&w, &h);
        const POINT c = {w / 2, h / 2};
        const int32_t button = (buttons & kMouseLeft) ? 1 : 2;
        (void)navActivateTool(1);
        (void)svSet(507, 0);
        headlessMouseButton(button, true, 100, 100);
        if ((buttons & 3) == 3) headlessMouseButton(2, true, 100, 100);
        headlessPump();
        headlessMouseMove(c.x + dx, c.y + dy);
        // With both buttons the right one goes up first: the left-only
        // event that follows leaves the zoom as it is.
        if ((buttons & 3) == 3) headlessMouseButton(2, false, c.x + dx, c.y + dy);
        headlessMouseButton(button, false, c.x + dx, c.y + dy);
        SetCursorPos(100, 100);
        if (throughWindow) {
            // As the view window hands a press to the active tool.
            viewForwardInput(window, 200, 150, static_cast<uint16_t>(buttons));
            return 1;
        }
        return navToolMouse(mtoolGetActive(), 200, 150, buttons);
    }
    const float* cubeAxes() { return cube->head.axes; }
};

float axisAngleDot(const Mx34& m, const float* expect) {
    float a[3] = {m.m[9] - m.m[6], m.m[2] - m.m[8], m.m[4] - m.m[1]};
    if (mxNormalize3f(a) == 0) return 0;
    return std::fabs(mxDProdVec3f(a, expect));
}

// The mapping of one delta: the move cases against amounts worked out by
// hand for this eye (row 0 = (1, 0, 0), row 1 = (0, 0, 1), row 2 = (0, 1, 0)
// for the world frame).
TEST_F(NavTest, MoveDragsMapToFrameAxes) {
    const struct {
        const char* what;
        uint16_t buttons;
        int32_t dx, dy;
        float x, y, z;
    } kCases[] = {
        // d_x = 400 / (2 x 200) x 1.5.
        {"left, 400 px right", kMouseLeft, 400, 0, 1.5f, 0, 0},
        // Left: no z; up on screen goes into the scene through the depth term.
        {"left, 100 px up", kMouseLeft, 0, -100, 0, 0.375f, 0},
        // Right: along frame z only.
        {"right, 100 px up", kMouseRight, 0, -100, 0, 0, 0.375f},
        {"right, 400 px right", kMouseRight, 400, 0, 0, 0, 0},
    };
    mode(314, 8);
    (void)svSet(313, 2);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        NavContext ctx = context();
        EXPECT_EQ(navApplyDrag(&ctx, c.dx, c.dy, c.buttons), 0u);
        const bool moves = c.x != 0 || c.y != 0 || c.z != 0;
        EXPECT_EQ((ctx.step.kind & kXformTranslate) != 0, moves);
        EXPECT_NEAR(ctx.step.s.m[3], c.x, 1e-5f);
        EXPECT_NEAR(ctx.step.s.m[7], c.y, 1e-5f);
        EXPECT_NEAR(ctx.step.s.m[11], c.z, 1e-5f);
    }
    // No enabled axis: no step at all.
    (void)svSet(312, 0);
    NavContext ctx = context();
    (void)navApplyDrag(&ctx, 400, 0, kMouseLeft);
    EXPECT_EQ(ctx.step.kind & kXformMoves, 0);
}

TEST_F(NavTest, ScaleFactorsAndRotationAxes) {
    // Both buttons scale uniformly by f(a): 1 / (1 - a) below 0, 1 + a above.
    mode(314, 32);
    const struct {
        int32_t dx;
        float f;
    } kScales[] = {{200, 1.5f}, {-200, 1.0f / 1.5f}};
    for (const auto& s : kScales) {
        SCOPED_TRACE(s.dx);
        NavContext ctx = context();
        (void)navApplyDrag(&ctx, s.dx, 0, kMouseLeft | kMouseRight);  // a = 200 / 300 x 0.75
        EXPECT_NE(ctx.step.kind & kXformScale, 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(ctx.step.s.m[5 * i], s.f, 1e-5f);
    }
    // Rotations in object coordinates of a tilted cube: the left button
    // turns about a screen axis, the right button about the cube's z axis.
    float axis[3] = {1, 0, 0};
    Mx34 tilt, inv;
    mxMakeRotMx3f(nullptr, axis, 0.6f, &tilt, &inv);
    TransformRecord r;
    xformInit(&r);
    xformSetMatrix(&r, &tilt);
    (void)nodeApplyXformTree(cube, &r, 3);
    mode(314, 16);
    (void)svSet(313, 1);
    NavContext left = context();
    (void)navApplyDrag(&left, 30, 0, kMouseLeft);
    ASSERT_NE(left.step.kind & kXformRotate, 0);
    const float* e = view->eye->head.axes;
    EXPECT_NEAR(std::fmax(axisAngleDot(left.step.s, e + 3), axisAngleDot(left.step.s, e + 6)), 1,
                1e-4f);
    NavContext right = context();
    (void)navApplyDrag(&right, 30, 0, kMouseRight);
    ASSERT_NE(right.step.kind & kXformRotate, 0);
    EXPECT_NEAR(axisAngleDot(right.step.s, cubeAxes() + 9), 1, 1e-4f);
}

TEST_F(NavTest, AxesAlongTheViewFallBackToTheScreenDiagonal) {
    NavContext ctx = context();
    const float* ez = view->eye->head.axes + 9;
    float along[9];
    for (int i = 0; i < 3; ++i) std::memcpy(along + 3 * i, ez, 3 * sizeof(float));
    navRotationAxes(&ctx, along);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(ctx.axisMatrix[i][0], 0.70710678f, 1e-5f);
        EXPECT_NEAR(ctx.axisMatrix[i][1], 0.70710678f, 1e-5f);
        EXPECT_NEAR(ctx.axisMatrix[i][2], 0, 1e-5f);
    }
    // A parallel eye with "Use screen space in orthogonal views".
    view->eye->eyeFlags |= kEyeParallel;
    (void)svSet(0, 0x1000);
    (void)svSet(313, 1);
    NavContext flat = context();
    EXPECT_EQ(flat.coordSystem, 4);
    EXPECT_EQ(flat.frameAxes, view->eye->head.axes + 3);
}

TEST_F(NavTest, StepSnappingKeepsTheRemainder) {
    (void)svSet(0, 0x2);
    (void)svSet(44, 2);  // metres
    mode(314, 8);
    NavContext ctx = context();
    ctx.stepValues[0] = 1.0f;
    ctx.snapAxes = 7;
    const float kExpect[5] = {0, 0, 0, 1.0f, 0};
    for (int i = 0; i < 5; ++i) {
        float a[3] = {0.25f, 0, 0};
        const int32_t left = navSnapStep(&ctx, a, 0);
        EXPECT_EQ(left, kExpect[i] != 0 ? 1 : 0) << i;
        EXPECT_FLOAT_EQ(a[0], kExpect[i]) << i;
    }
    EXPECT_FLOAT_EQ(ctx.stepRemainders[0], 0.25f);
    // Snapping off: nothing changes and the amounts stand.
    (void)svSet(0, 0);
    float a[3] = {0.3f, 0, 0};
    EXPECT_EQ(navSnapStep(&ctx, a, 0), 1);
    EXPECT_FLOAT_EQ(a[0], 0.3f);
}

// ---- modes and settings ------------------------------------------------------

TEST_F(NavTest, ModeIndexTable) {
    const struct {
        int16_t value;
        uint16_t id;
    } kCases[] = {{1, 1},    {2, 1},    {4, 1},      {3, 0},      {16, 2}, {64, 2}, {256, 3},
                  {1024, 3}, {4096, 4}, {0x2000, 4}, {0x4000, 4}, {8, 0},  {0, 0}};
    for (const auto& c : kCases) EXPECT_EQ(navModeIndex(c.value), c.id) << c.value;
}

TEST_F(NavTest, OneModeAtATimeWithItsOwnSettings) {
    // The first change of a run (forced here) selects eye move of view 1.
    navUpdateMode(314, 16, 1);
    EXPECT_EQ(svGet(306), 1);
    EXPECT_EQ(svGet(314), 0);
    (void)svSet(536, 2);
    (void)svSet(588, 4);
    mode(314, 8);
    EXPECT_EQ(svGet(314), 8);
    EXPECT_EQ(svGet(306), 0);
    EXPECT_EQ(svGet(588), 0);
    EXPECT_EQ(svGet(536), 1);
    EXPECT_EQ(svGet(308), 100);  // move step 1.0 x 100
    // Object rotate: 4500 hundredths of a degree are 45 degrees.
    mode(314, 16);
    stateSet(309, 4500);
    ASSERT_NE(navCurrentRecord(), nullptr);
    EXPECT_NEAR(navCurrentRecord()[1], 0.785398f, 1e-5f);
    navApplyModeAxes(314, 16);
    EXPECT_EQ(svGet(309), 4500);
    // Point moves start in object coordinates, deformation scales with X and Y.
    navUpdateMode(314, 64, 0);
    EXPECT_EQ(svGet(313), 1);
    navUpdateMode(314, 0x8000, 0);
    EXPECT_EQ(svGet(312), 3);
    // The locks a mode keeps come back with it.
    navUpdateMode(314, 8, 0);
    stateSet(312, 5);
    navUpdateMode(314, 16, 0);
    EXPECT_EQ(svGet(312), 7);
    navUpdateMode(314, 8, 0);
    EXPECT_EQ(svGet(312), 5);
    // The snap word toggles per mode.
    stateSet(307, 2);
    EXPECT_EQ(svGet(307), 5);
    ASSERT_NE(navCurrentLockWord(), nullptr);
    EXPECT_EQ(*navCurrentLockWord(), 5);
    // A metaball, PlastiForm or joint mode through the state setter; 256
    // turns, so the drag context's mode is 16.
    stateSet(588, 256);
    EXPECT_EQ(svGet(588), 256);
    EXPECT_EQ(svGet(314), 0);
    EXPECT_EQ(navCurrentModeIndex(), 0);  // 256 has neither 36 nor 18
    EXPECT_EQ(context().mode, 16);
    (void)svSet(588, 0);
    EXPECT_EQ(navCurrentRecord(), nullptr);
    EXPECT_EQ(navCurrentModeIndex(), 0xFFFF);
}

// ---- the tool through the shell's drag loop ------------------------------------

TEST_F(NavTest, ObjectDragsMoveRotateScaleAndUndo) {
    mode(314, 8);
    (void)svSet(313, 2);
    const float z = cubeAxes()[2];
    EXPECT_EQ(drag(40, 0, kMouseLeft), 1);
    EXPECT_NEAR(cubeAxes()[0], 40.0f / 400.0f * 1.5f, 1e-5f);
    EXPECT_NEAR(cubeAxes()[2], z, 1e-5f);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_NEAR(cubeAxes()[0], 0, 1e-5f);
    ASSERT_EQ(redoStep(1), 1);
    EXPECT_NEAR(cubeAxes()[0], 0.15f, 1e-5f);
    (void)drag(40, 0, kMouseLeft, true);
    EXPECT_NEAR(cubeAxes()[0], 0.3f, 1e-5f);

    // Right-button rotate in object coordinates: about the cube's own z.
    mode(314, 16);
    (void)svSet(313, 1);
    float z0[3];
    std::memcpy(z0, cubeAxes() + 9, sizeof z0);
    EXPECT_EQ(drag(30, 0, kMouseRight), 1);
    EXPECT_NEAR(mxDProdVec3f(z0, cubeAxes() + 9), 1, 1e-5f);
    EXPECT_LT(cubeAxes()[3], 0.999f);  // the x axis turned

    // Scale: the cube's box grows along x.
    mode(314, 32);
    auto det = [](const Mx34& m) {
        const float* a = m.m;
        return a[0] * (a[5] * a[10] - a[6] * a[9]) - a[1] * (a[4] * a[10] - a[6] * a[8]) +
               a[2] * (a[4] * a[9] - a[5] * a[8]);
    };
    const float before = det(cube->head.xform);
    EXPECT_EQ(drag(60, 0, kMouseLeft), 1);
    EXPECT_GT(det(cube->head.xform), before * 1.01f);
}

TEST_F(NavTest, ADragThatMovesNothingIsAClick) {
    mode(314, 8);
    const int32_t records = undoRecordCount();
    selSetCurrobj(cube, 3, 0);
    EXPECT_EQ(drag(0, 0, kMouseLeft), 1);
    EXPECT_EQ(undoRecordCount(), records);
    EXPECT_NEAR(cubeAxes()[0], 0, 1e-6f);
    // Without dynamic pick a press that moves a few pixels is a click too.
    (void)svSet(0, static_cast<uint16_t>(svGet(0) & ~0x1));
    EXPECT_EQ(drag(4, 2, kMouseLeft), 1);
    EXPECT_EQ(undoRecordCount(), records);
    EXPECT_NEAR(cubeAxes()[0], 0, 1e-6f);
}

TEST_F(NavTest, EyeDragsMoveTurnZoomAndUndo) {
    EyeNode* eye = view->eye;
    const float start[3] = {eye->head.axes[0], eye->head.axes[1], eye->head.axes[2]};
    // Eye move in screen coordinates: right goes along the eye's x.
    navUpdateMode(306, 1, 0);
    (void)svSet(313, 4);
    (void)svSet(312, 7);
    const uint32_t stamp = eye->projectionStamp;
    EXPECT_EQ(drag(40, 0, kMouseLeft), 1);
    EXPECT_NEAR(eye->head.axes[0], start[0] + 0.15f, 1e-5f);
    EXPECT_NE(eye->projectionStamp, stamp);  // the final full redraw ran
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_NEAR(eye->head.axes[0], start[0], 1e-5f);

    // Eye rotate about the eye: the position stays, the view turns.
    navUpdateMode(306, 2, 0);
    (void)svSet(313, 4);
    (void)svSet(312, 7);
    const float z0[3] = {eye->head.axes[9], eye->head.axes[10], eye->head.axes[11]};
    EXPECT_EQ(drag(30, 0, kMouseLeft), 1);
    EXPECT_NEAR(mxDistanceToPoint3f(eye->head.axes, start), 0, 1e-4f);
    EXPECT_LT(mxDProdVec3f(z0, eye->head.axes + 9), 0.9999f);

    // Zoom: both buttons scale the eye's z axis, which scales the zoom.
    navUpdateMode(306, 4, 0);
    (void)svSet(312, 7);
    const float zoom = eye->zoom;
    EXPECT_EQ(drag(60, 0, kMouseLeft | kMouseRight), 1);
    EXPECT_NEAR(eye->zoom, zoom * 1.15f, 1e-4f);  // a = 60 / 300 x 0.75
}

TEST_F(NavTest, WorldToolsWalkCircleAndApproach) {
    EyeNode* eye = view->eye;
    const float centre[3] = {0, 0, 0};
    navUpdateMode(306, 1, 0);
    (void)svSet(312, 3);
    // Walk: an upward drag with Z off goes forward along the view.
    (void)svSet(536, 2);
    const float d0 = mxDistanceToPoint3f(eye->head.axes, centre);
    EXPECT_EQ(drag(0, -30, kMouseLeft), 1);
    const float d1 = mxDistanceToPoint3f(eye->head.axes, centre);
    EXPECT_LT(d1, d0);
    // Encircle: the eye turns about the cube's centre at its distance.
    (void)svSet(536, 0x20);
    (void)svSet(312, 7);
    const float before[3] = {eye->head.axes[0], eye->head.axes[1], eye->head.axes[2]};
    EXPECT_EQ(drag(40, 0, kMouseLeft), 1);
    EXPECT_NEAR(mxDistanceToPoint3f(eye->head.axes, centre), d1, 1e-3f);
    EXPECT_GT(mxDistanceToPoint3f(eye->head.axes, before), 0.01f);
    // Move to: forward drags approach the object.
    (void)svSet(536, 0x40);
    EXPECT_EQ(drag(0, -30, kMouseLeft), 1);
    EXPECT_LT(mxDistanceToPoint3f(eye->head.axes, centre), d1);
}

}  // namespace

namespace {

AnimFrame* moveKeyAt(void* obj, float time) {
    AnimTrack* t = animFindTrack(obj, 3);
    AnimSegment* s = t ? animTrackCurrentSegment(t, obj) : nullptr;
    return s ? animSegFrameAtTime(s, time) : nullptr;
}

// Keys made when a drag ends go with its undo and come back with its redo,
// at the time the drag was made.
TEST_F(NavTest, UndoOfADragTakesItsKeysAndItsTime) {
    ASSERT_GE(animCreateScript(cube), 0);
    (void)svSet(48, static_cast<uint16_t>(svGet(48) | 0x8));  // auto-key
    ASSERT_GE(animSetActiveTime(10, 0), 0);
    mode(314, 8);
    (void)svSet(313, 2);
    EXPECT_EQ(drag(40, 0, kMouseLeft), 1);
    EXPECT_NE(moveKeyAt(cube, 10), nullptr);
    ASSERT_GE(animSetActiveTime(20, 0), 0);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_FLOAT_EQ(animGetActiveTime(), 10);
    EXPECT_EQ(moveKeyAt(cube, 10), nullptr);
    ASSERT_EQ(redoStep(1), 1);
    EXPECT_NE(moveKeyAt(cube, 10), nullptr);
}

TEST_F(NavTest, AnEyeDragThatChangesNothingLeavesNoTrace) {
    navUpdateMode(306, 1, 0);
    (void)svSet(312, 0);  // no axis: no step
    const uint32_t stamp = view->eye->projectionStamp;
    const int32_t records = undoRecordCount();
    (void)drag(40, 0, kMouseLeft);
    EXPECT_EQ(view->eye->projectionStamp, stamp);
    EXPECT_EQ(undoRecordCount(), records);
}

}  // namespace

namespace {

// The eye as an object: moves shift it, turns about world up keep it level,
// a scale of its view axis is a zoom and a turn about the view axis banks it.
TEST_F(NavTest, EyeTransformsKeepItsFrame) {
    EyeNode* eye = view->eye;
    const float* pos = eye->head.axes;
    const float* x = eye->head.axes + 3;
    const float* z = eye->head.axes + 9;
    const float up[3] = {0, 0, 1};
    TransformRecord r;
    xformInit(&r);
    const float move[3] = {1, 2, 3};
    xformTranslate(&r, move, nullptr);
    eye->eyeChanges = 0;
    (void)nodeApplyXformTree(eye, &r, 3);
    EXPECT_FLOAT_EQ(pos[0], 1);
    EXPECT_FLOAT_EQ(pos[1], -8);
    EXPECT_FLOAT_EQ(pos[2], 3);
    EXPECT_EQ(eye->eyeChanges & 0x1, 0x1);

    xformInit(&r);
    xformRotate(&r, pos, up, 3.14159265f / 2);
    (void)nodeApplyXformTree(eye, &r, 3);
    EXPECT_NEAR(std::fabs(z[0]), 1, 1e-5f);  // now looking along the x axis
    EXPECT_NEAR(x[2], 0, 1e-6f);
    EXPECT_EQ(eye->eyeFlags & kEyeBanked, 0);
    EXPECT_NEAR(eyeGetBank(eye), 0, 1e-5f);

    xformInit(&r);
    xformScale(&r, pos, eye->head.axes + 3, 4, 2.0f);
    (void)nodeApplyXformTree(eye, &r, 3);
    EXPECT_FLOAT_EQ(eye->zoom, 2.0f);
    EXPECT_NEAR(mxMagnitude3f(z), 1, 1e-6f);

    float view[3] = {z[0], z[1], z[2]};
    xformInit(&r);
    xformRotate(&r, pos, view, 0.3f);
    (void)nodeApplyXformTree(eye, &r, 3);
    EXPECT_NEAR(std::fabs(eyeGetBank(eye)), 0.3f, 1e-4f);
}

}  // namespace

namespace {

// Browsing: the cursor over a link tells a world (14) from a page (13).
TEST_F(NavTest, HoverOverALinkShowsWhereItLeads) {
    ASSERT_GE(atomTableInit(), 0);
    (void)svSet(492, 0);
    selSetCurrobj(nullptr, 3, 0);
    (void)navActivateTool(1);
    const struct {
        const char* url;
        int32_t cursor;
    } kCases[] = {{"http://example.org/world.wrz", 14},
                  {"http://example.org/World.WRL", 14},
                  {"http://example.org/page.html", 13}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.url);
        ASSERT_GE(urlSetTree(cube, c.url, "A link"), 0);
        viewsRedrawScene();  // the pick rectangles
        EXPECT_EQ(navToolEvent(mtoolGetActive(), kToolHover, 200, 150, 0), 0);
        EXPECT_EQ(cursorToolNumber(), c.cursor);
        EXPECT_STREQ(atomGetString(svGet(490)), c.url);
    }
    EXPECT_EQ(navToolEvent(mtoolGetActive(), kToolHover, 2, 2, 0), 1);
    EXPECT_EQ(cursorToolNumber(), 16);
    // In building mode hovering does nothing.
    (void)svSet(492, 1);
    EXPECT_EQ(navToolEvent(mtoolGetActive(), kToolHover, 200, 150, 0), 1);
}

}  // namespace
