// View frame windows: the up to four extra windows that hold further 3D
// views inside the application window, and the procedure they share with
// the main view (which lives in the application window itself and reaches
// it through viewWinCall). A frame's first window word holds its view, the
// second its record; the record is freed when the window is destroyed.
#pragma once

#include <cstdint>

#include "core/base/shell.h"
#include "platform/win32/win32.h"

struct WindBar;

// Begins with the fields of the main-window record, so that the dock treats
// the application window as the frame of view 1.
struct ViewFrameRecord {
    HWND window;
    int32_t clientWidth, clientHeight;
    WindBar* windowBar;
    int32_t active;    // 1 while the frame shows as active
    int32_t hasTitle;  // 1: the window bar takes part in the height
};

// Left edge of a frame: at most this far left of the client origin and at
// least this far inside the inner width.
inline constexpr int32_t kViewFrameMargin = 50;

// Registers "BrenmoorBreviewClass"; non-zero on success.
[[nodiscard]] ATOM viewWinRegisterClass();
void viewFrameDestroy(ViewFrameRecord* record);
[[nodiscard]] HWND viewWinCreate(ViewFrameRecord* record, int32_t left, int32_t top, int32_t right,
                                 int32_t bottom);
void viewWinSetSize(ViewFrameRecord* record);
// The record of a frame window (the main record for the application window).
[[nodiscard]] ViewFrameRecord* viewWinRecord(HWND window);

LRESULT CALLBACK viewWinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The view-frame handling of a message for the main view's window.
LRESULT viewWinCall(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window was sized: the view's driver redraws for the new size, and the
// window takes the size the driver gives back.
void viewWinResize(HWND window, int32_t width, int32_t height);
// Height of the frame's title strip when its window bar is at the top,
// else 0 (the bar's own height: viewWinBarHeight, a shell service).
[[nodiscard]] int32_t viewWinTitleHeight(HWND window);
// WM_CLOSE to the window of view id; 0 when there is no such view.
int32_t viewWinClose(uint16_t viewId);
// Moves the window of view id to the packed position (x low, y high 16
// bits) and tells the frame; 0 when there is no such view.
int32_t viewWinMove(uint16_t viewId, uint32_t position);

// Procedures of the program's other window classes: title bar, button bar,
// menu bar and window bar, list pop-up, key-capture window; and the control
// box window of the panels.
LRESULT CALLBACK titleBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK maxMinWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK menuBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK windBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK listPopWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK keyDialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK cntlBoxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
