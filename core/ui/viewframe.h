// View frame windows as the main windows see them: the procedure of the
// view frames and of the main view inside the application window. Until
// the views exist, the procedure erases its window on paint and leaves
// everything else to the default handling.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

LRESULT CALLBACK viewWinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The view-frame handling of a message for the main view's window.
LRESULT viewWinCall(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The window moved or was sized (x, y are the new position or size).
void viewWinResize(HWND window, int32_t x, int32_t y);

// Procedures of the program's other window classes, each the default
// handling until its part of the shell is built: title bar, button bar,
// menu bar and window bar, list pop-up, key-capture window; and the
// control box window of the panels.
LRESULT CALLBACK titleBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK maxMinWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK menuBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK windBarWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK listPopWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK keyDialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK cntlBoxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
