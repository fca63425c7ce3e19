// The common file dialogs by kind: titles, filters, default extensions and
// the state variable whose path gives the initial directory and receives
// the chosen one. While a tutorial plays the dialogs take the recorded file
// names instead of asking.
#pragma once

#include <cstdint>

#include "core/base/atom.h"
#include "core/base/shell.h"
#include "platform/win32/win32.h"

UINT_PTR CALLBACK fileDlgHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void fileDlgReportError(DWORD code);
