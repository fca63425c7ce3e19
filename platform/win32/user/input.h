// Entries through which a back end hands display input to the window code.
// Coordinates are screen coordinates; keys are Windows virtual-key codes.
#pragma once

#include "platform/win32/types.h"

void inputScreenSize(int32_t* width, int32_t* height);
void userInputMouseMove(int32_t x, int32_t y);
// The pointer was put somewhere else (SetCursorPos): moves still waiting in
// the queue happened before, and a drag reading them would take the jump
// for motion. As on the original system, the next move reports where the
// pointer is now.
void userInputDropQueuedMoves();
// button: 1 left, 2 right, 3 middle.
void userInputMouseButton(int32_t button, bool down, int32_t x, int32_t y);
void userInputWheel(int32_t delta, int32_t x, int32_t y);
void userInputKey(uint32_t vk, bool down);
// The window manager moved, activated, exposed or asked to close a window.
void userInputActivate(HWND top);
void userInputClose(HWND top);
void userInputExpose(HWND top, const RECT* dirty);
void userInputMoved(HWND top, int32_t x, int32_t y);
// A window manager gave the window another size.
void userInputResized(HWND top, int32_t width, int32_t height);
