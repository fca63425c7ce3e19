// The main windows of the shell: the application window, the top-level
// frame and their title. Until the shell's window code exists these keep
// only the resource module and answer "no window".
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

// Keeps the instance as the resource module, then registers the program's
// window classes; non-zero when every class was registered.
int32_t appRegisterWindowClasses(HINSTANCE instance);
[[nodiscard]] HWND appGetMainWindow();
[[nodiscard]] HWND appGetTopWindow();
// Copies the title bar's text (empty while there is no title bar).
void appGetTitleText(char* buffer, int32_t size);
