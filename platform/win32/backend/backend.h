// The seam between the window code and a display. Each back end fills one
// table; the window code calls only these slots, so the same windows run
// headless in tests and as X windows on a desktop. Input that a back end
// reads is handed to the window code through the user* input entries of
// user/input.h (screen coordinates, Windows virtual-key codes).
#pragma once

#include "platform/win32/types.h"

struct DisplayBackend {
    const char* name;
    // Opens the display; 0 or a negative code when it cannot.
    int32_t (*open)(int32_t* screenWidth, int32_t* screenHeight);
    void (*close)();
    // A top-level window appears: frame is its window rectangle on screen.
    int32_t (*createWindow)(HWND hwnd, const RECT* frame, int32_t popup, int32_t topmost);
    void (*destroyWindow)(HWND hwnd);
    void (*showWindow)(HWND hwnd, int32_t visible);
    void (*moveWindow)(HWND hwnd, const RECT* frame);
    void (*raiseWindow)(HWND hwnd);
    void (*setTitle)(HWND hwnd, const char* text);
    // Shows the part of the window's pixel surface given in window coordinates.
    void (*present)(HWND hwnd, const RECT* dirty);
    // The descriptor to wait on for display events, or -1.
    int32_t (*eventFd)();
    // Reads every pending display event and feeds it to the window code.
    void (*pumpEvents)();
    void (*setCapture)(HWND hwnd, int32_t grab);
    void (*setCursorShape)(int32_t standardId);
    void (*setCursorPos)(int32_t x, int32_t y);
    void (*setFocus)(HWND hwnd);
};
static_assert(sizeof(DisplayBackend) == 16 * sizeof(void*));

const DisplayBackend* backendHeadless();
const DisplayBackend* backendX11();
// The back end in use, opened on first use: headless when VOXLANE_HEADLESS=1,
// else X11 when DISPLAY is set. Null when neither can be opened.
const DisplayBackend* backendCurrent();
// The screen size of the back end in use (1280 x 1024 without one).
void backendScreenSize(int32_t* width, int32_t* height);
// What a back end may know of a window: the pixels of its top-level
// surface (false when it has none) and its top-level window.
bool backendSurfaceOf(HWND hwnd, uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride);
HWND backendTopLevelOf(HWND hwnd);
