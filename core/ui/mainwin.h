// The main windows: one top-level frame that carries the caption, system
// menu and sizing border, and exactly over it the application window, a
// pop-up owned by the frame that is both the main 3D view's window and the
// parent of the dock, the view frames and the menu bar. The main-window
// record exists from appCreateWindows to appDestroyWindows; every accessor
// gives 0 or null without it.
#pragma once

#include <cstdint>

#include "core/base/shell.h"
#include "platform/win32/win32.h"

struct WindBar;

// Its first six fields have the layout of a view frame's record, so that
// the dock treats the application window as the frame of view 1.
struct MainWindowRecord {
    HWND appWindow;
    int32_t clientWidth, clientHeight;  // view frames only
    WindBar* windowBar;
    int32_t frameWord;  // view frames only
    int32_t hasTitle;   // 0 here
    HWND topWindow;
    HWND divider;
    HWND viewFrames[5];
    uint32_t maximized;
    RECT appRect;
};

[[nodiscard]] MainWindowRecord* appGetMainRecord();
[[nodiscard]] HWND appGetMenuBarWindow();
[[nodiscard]] int32_t appGetScreenBits();
// Copies the text of the application window bar's title bar.
void appGetTitleText(char* buffer, int32_t size);
void appSetTitleText(const char* text);
// The frame's caption, shown on the task bar; reset gives "Voxlane3".
void appSetFrameTitle(const char* text);
void appResetFrameTitle();
void appBeepIfIconic();

// Keeps the instance as the resource module, then registers the program's
// window classes; non-zero when every class was registered, 0 at the first
// that could not be.
int32_t appRegisterWindowClasses(HINSTANCE instance);
[[nodiscard]] int32_t appRegisterMainClasses();
void appDestroyWindows();
void appReadWindowPlacement(MainWindowRecord* record);
void appEnterBrowseLayout(int32_t force);
void appLeaveBrowseLayout();
void appLayoutFullScreen();
void appLayoutBrowseScreen();
void appNudgeThreeDRViews();
void appUpdateSystemMenu(HWND window);
void appBuildMenus();
void appShowHelp();
void appShowTutorialHelp();
LRESULT CALLBACK appFrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK appWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Layout flags that the world loaders and the view painting use.
void appSetLayoutSuspended(int32_t suspended);
void appSetAfterWindowCommand();
