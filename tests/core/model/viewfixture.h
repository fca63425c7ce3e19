// A headless main view with the Wire driver over a fresh scene, for the
// tools that pick and place through the main view; drags follow a
// scripted pointer path instead of the mouse.
#pragma once
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/app/display.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

// The pointer path a scripted drag walks (absolute points after the press).
inline std::vector<std::pair<int32_t, int32_t>> gDragPath;

// Each step gets the movement since the previous point, not since the press: from a press at (10,
// 10) the path (13, 10), (13, 15) yields the steps (3, 0) and (0, 5). A nonzero result of the step
// ends the walk and is returned; an empty path returns 0 without a step.
inline int32_t scriptedDrag(int32_t x, int32_t y, uint32_t keys, DragStepFn step, void* context,
                            int32_t) {
    for (const auto& [px, py] : gDragPath) {
        if (int32_t rc = step(context, px - x, py - y, keys)) return rc;
        x = px;
        y = py;
    }
    return 0;
}

class WireViewTest : public ::testing::Test {
  protected:
    static constexpr int kW = 320, kH = 240;
    View* view = nullptr;
    HWND window = nullptr;

    // The eye, looking at the target.
    virtual void eyePlace(float* eye, float* at) {
        const float e[3] = {7, -12, 6}, a[3] = {0, 0, 1};
        for (int k = 0; k < 3; ++k) eye[k] = e[k], at[k] = a[k];
    }
    void SetUp() override {
        svResetAll();
        undoClearAll();
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        MainViewSize = {kW, kH};
        // RegisterClass fails for a name that is already registered, so the static runs it once
        // per process and later tests reuse its result.
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            // Room for one pointer at offset 0, where SetUp stores the view.
            wc.cbWndExtra = sizeof(void*);
            wc.lpszClassName = "WireToolView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "WireToolView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        float eye[3], at[3];
        // The virtual call lets a derived fixture move the camera without repeating the setup.
        eyePlace(eye, at);
        eyeInit(view->eye, eye, at, 1.0f);
        DriverInstance* d = wireCreate("Wire", view);
        ASSERT_NE(d, nullptr);
        view->driver = d;
        view->window = window;
        (void)SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(view));
        viewSetMain(view);
        ASSERT_EQ(d->slots.open(d), 0);
        // Starting from the installed services keeps the others as they are; the mouse drag alone
        // is replaced.
        ShellServices s = *shellCurrent();
        s.mouseTrackDrag = scriptedDrag;
        shellInstall(&s);
        // The path is global, so points left by an earlier test would be walked again.
        gDragPath.clear();
    }
    void TearDown() override {
        shellInstall(shellDefaults());
        mtoolRemoveAll();
        undoClearAll();
        selSetCurrobj(nullptr, 3, 0);
        // TearDown also runs after an assertion in SetUp has failed, when there may be no view
        // yet. The view lets go of the window here because the fixture destroys the window itself
        // further down.
        if (view) view->window = nullptr;
        viewDestroyAll();
        viewSetMain(nullptr);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        svResetAll();
    }
    // Where the view puts a point of an object with the transform m.
    std::pair<int32_t, int32_t> screenOf(const Mx34* m, const float* p) {
        LineContext lc = {};
        // The projection needs the line routines chosen for this driver and eye as well as the
        // matrix that joins m with the eye, so both are set up before the single point is
        // projected.
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 e;
        viewEyeMatrix(view, m, &e);
        int32_t xy[2];
        viewProjectPoints(&lc, &e, xy, p, 1);
        return {xy[0], xy[1]};
    }
};
