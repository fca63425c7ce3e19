// A live scene seen by one main view with the Wire driver, for the tools
// that pick in the main view and the commands that redraw it; and the
// bytes of an object saved to a native file, to compare trees exactly.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "core/app/display.h"
#include "core/base/io/privtemp.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"

inline std::string fileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The object's tree as a binary native object file.
inline std::string savedBytes(void* obj, const char* name) {
    char path[1024];
    EXPECT_EQ(privtempPath(name, path, sizeof path), 0);
    EXPECT_EQ(objfileSaveObject(obj, path, 0), 0);
    std::string bytes = fileBytes(path);
    std::remove(path);
    return bytes;
}

class WireSceneTest : public ::testing::Test {
  protected:
    static constexpr int kW = 320, kH = 240;
    View* view = nullptr;
    HWND window = nullptr;

    void SetUp() override {
        svResetAll();
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        MainViewSize = {kW, kH};
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.cbWndExtra = sizeof(void*);
            wc.lpszClassName = "WireSceneView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "WireSceneView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        const float eye[3] = {0, -0.001f, 14}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        DriverInstance* d = wireCreate("Wire", view);
        ASSERT_NE(d, nullptr);
        view->driver = d;
        view->window = window;
        (void)SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(view));
        viewSetMain(view);
        ASSERT_EQ(d->slots.open(d), 0);
    }
    void TearDown() override {
        mtoolRemoveAll();
        undoClearAll();
        selSetCurrobj(nullptr, 3, 0);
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
    // The screen point of a place in the scene.
    void screenOf(const float* p, int32_t* xy) {
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &kMxIdentity, &m);
        viewProjectPoints(&lc, &m, xy, p, 1);
    }
};
