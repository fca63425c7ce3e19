// The paths of point-edit records dragged in a real view with the Wire
// driver: a press on a record's path switches to the point move mode, and
// the drag moves the Move keys of the records that show their path only.
#include "core/model/pedit/peditpaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/app/display.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/pedit/pedit.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/nav.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"

namespace {
// Both records hold the same two Move keys, x = -4 at time 0 and x = 4 at time 20. Only `shown` is
// given path data, so when a drag treats the two records differently, the path data is the reason.
class PeditPathsTest : public ::testing::Test {
  protected:
    static constexpr int kW = 320, kH = 240;
    View* view = nullptr;
    HWND window = nullptr;
    void* group = nullptr;
    PeditRecord* shown = nullptr;
    PeditRecord* hidden = nullptr;

    void SetUp() override {
        svResetAll();
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        MainViewSize = {kW, kH};
        // SetUp runs once per test, but a window class name can be registered only once per
        // process. The static keeps the first result for later tests.
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            // Room for the one pointer that SetWindowLongPtr stores at offset 0 below.
            wc.cbWndExtra = sizeof(void*);
            wc.lpszClassName = "PeditPathsView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "PeditPathsView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        // The eye is 25 units from the origin (20 back, 15 up) and looks straight at it, so the
        // path along x runs across the view and a sideways drag follows it.
        const float eye[3] = {0, -20, 15}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->driver = wireCreate("Wire", view);
        view->window = window;
        (void)SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(view));
        viewSetMain(view);
        ASSERT_EQ(view->driver->slots.open(view->driver), 0);
        eyeUpdateProjection(view->driver, view->eye);
        ASSERT_EQ(groupCreate(&group), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), group, 1), 0);
        ASSERT_EQ(peditRecordCreate(group, &shown), 0);
        ASSERT_EQ(peditRecordCreate(group, &hidden), 0);
        for (PeditRecord* r : {shown, hidden}) {
            ASSERT_EQ(animCreateScript(r), 0);
            AnimTrack* t = nullptr;
            ASSERT_GE(animAddTrack(r, kFtMove, &t), 0);
            AnimSegment* s = animTrackCurrentSegment(t, r);
            // The loop index gives the times 20 * 0 = 0 and 20 * 1 = 20; the 12 bytes copied are
            // one x, y, z triple.
            const float at2[2][3] = {{-4, 0, 0}, {4, 0, 0}};
            for (int i = 0; i < 2; ++i)
                std::memcpy(frameFloats(animSegMoveKeyAt(s, 20.0f * i)), at2[i], 12);
        }
        // Made after the keys, and for `shown` alone.
        AnimPathData* pd = nullptr;
        ASSERT_EQ(pathDataCreate(shown, &pd), 0);
        selSetCurrobj(group, 3, 0x80);
        (void)svSet(kStateAxes, 7);
        (void)svSet(kStateCoords, 2);
        (void)svSet(kStateNavTools, 1);
        (void)svSet(kStateNavSpeed, 100);
    }
    void TearDown() override {
        selSetCurrobj(nullptr, 3, 0x80);
        // The view lets go of the window before the views are destroyed; the fixture destroys the
        // window itself further down.
        view->window = nullptr;
        viewDestroyAll();
        viewSetMain(nullptr);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        svResetAll();
    }
    // The x of each Move key in time order, {-4, 4} before any drag.
    static std::vector<float> xs(PeditRecord* r) {
        AnimSegment* s = animTrackCurrentSegment(animFindTrack(r, kFtMove), r);
        std::vector<float> out;
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) out.push_back(frameFloats(k)[0]);
        return out;
    }
    // Gives the pixel where sample i of the path appears, through the path's own placement and the
    // current eye. Samples are three floats each, hence 3 * i; i is not checked against the sample
    // count.
    void screenOfSample(int32_t i, int32_t* xy) {
        AnimPathData* pd = pathDataOf(shown);
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &pd->placement, &m);
        viewProjectPoints(&lc, &m, xy, pd->points + 3 * i, 1);
    }
};

TEST_F(PeditPathsTest, APressOnThePathSwitchesToPointMoveAndABesideOneDoesNot) {
    (void)svSet(kStateObjectModes, 8);
    // A point near the window's corner, far from the path: nothing is picked, the drag reports 0
    // and the mode stays 8.
    EXPECT_FALSE(peditPickPathTree(view, 3, 3, 2));
    EXPECT_EQ(peditDragPaths(3, 3, 2), 0);
    EXPECT_EQ(svGet(kStateObjectModes), 8);
    int32_t xy[2];
    screenOfSample(10, xy);
    EXPECT_TRUE(peditPickPathTree(view, xy[0], xy[1], 2));
    headlessMouseButton(1, false, xy[0], xy[1]);  // a press already let go: a click
    EXPECT_EQ(peditDragPaths(xy[0], xy[1], 2), 1);
    // Pending messages are handled before the mode is read. 64 is the mode the next test sets by
    // hand before it drags.
    headlessPump();
    EXPECT_EQ(svGet(kStateObjectModes), 64);
}

TEST_F(PeditPathsTest, TheDragMovesOnlyTheKeysOfRecordsThatShowTheirPath) {
    (void)svSet(kStateObjectModes, 64);
    // Setup, step and end are called directly, without mouse messages, so exactly one step of 40
    // pixels to the side is applied.
    NavContext nav;
    peditDragSetup(group, &nav);
    ASSERT_EQ(peditDragStep(&nav, 40, 0, 2), 0);
    const std::vector<float> moved = xs(shown);
    // How far 40 pixels reach depends on the projection, so only the direction is checked here;
    // the spacing 4 - (-4) = 8 then shows that both keys moved alike.
    EXPECT_GT(moved[0], -4);
    EXPECT_NEAR(moved[1] - moved[0], 8, 1e-4);  // both keys by the same step
    EXPECT_EQ(xs(hidden), (std::vector<float>{-4, 4}));
    // The path data follows the keys.
    AnimPathData* pd = pathDataOf(shown);
    // Checked before peditDragEnd, so the step itself must have refreshed the path. The first
    // sample lies on the first key.
    EXPECT_NEAR(pd->points[0], moved[0], 1e-4);
    EXPECT_TRUE(nav.total.kind & kXformTranslate);
    peditDragEnd(group, &nav);
}
}  // namespace
