// The main-window record's holder, for the window code of the shell.
#pragma once

#include "core/ui/mainwin.h"

[[nodiscard]] MainWindowRecord** appMainRecordHolder();
void appSetResourceModule(HINSTANCE module);
void appSetScreenBits(int32_t bits);
