// Option dialogs bound to state variables (templates of the executable, one
// binding table each) and the key-capture window.
#pragma once

#include <cstdint>

#include "core/base/shell.h"
#include "platform/win32/win32.h"

// The render-file dialogs' re-extension of a file name for a file type;
// 1 when the name changed.
int32_t optDlgReextend(const char* typeText, char* name, int32_t size);
INT_PTR CALLBACK optDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Registers "BrenmoorKeyDialogClass"; non-zero on success.
[[nodiscard]] ATOM keyCaptureRegisterClass();
// The key-capture window: the next key with its Shift, Ctrl and Alt bits
// goes to state 16 (1), or Cancel (0).
int32_t keyCaptureRun(HWND parent, const char* title, const char* prompt);
