// A headless application window with the dock and the program's window
// classes and fonts, for tests that open the catalogue's panels. The fonts
// are made once for a suite and given back at its end.
#pragma once

#include <gtest/gtest.h>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/ui/dispres.h"
#include "core/ui/dock.h"
#include "core/ui/mainwin.h"
#include "core/ui/panels.h"
#include "core/ui/shellres.h"
#include "core/ui/stateset.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

class PanelDesktopTest : public ::testing::Test {
  protected:
    static void TearDownTestSuite() { (void)appDeleteFonts(); }
    void SetUp() override {
        static const bool kReady = [] {
            WNDCLASS wc;
            if (!GetClassInfo(GetModuleHandle(nullptr), "BrenmoorCntlBoxClass", &wc) &&
                !appRegisterWindowClasses(GetModuleHandle(nullptr)))
                return false;
            wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "PanelDesktopTestApp";
            return RegisterClass(&wc) != 0 && appCreateFonts() >= 0;
        }();
        ASSERT_TRUE(kReady);
        svResetAll();
        stateResetHandlers();
        panelTableReset();
        if (atomTableInit() < 0) GTEST_SKIP();
        app_ = CreateWindowEx(0, "PanelDesktopTestApp", "", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 900,
                              nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(app_, nullptr);
        ASSERT_EQ(dockCreate(app_, nullptr), 1);
    }
    void TearDown() override {
        headlessSetIdleHook(nullptr, nullptr);
        panelsCloseAll(1);
        dockDestroy();
        DestroyWindow(app_);
        headlessPump();
        svResetAll();
        panelTableReset();
    }
    HWND app_ = nullptr;
};
