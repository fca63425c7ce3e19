// Option dialogs bound to state variables (templates of the executable, one
// binding table each) and the key-capture window.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

// Runs the dialog of a command id: 1 OK, 0 cancelled (or an id without a
// dialog), 0xFFFF when its template cannot be loaded; 1123 and 1124 run the
// key-capture window (1 when a key was taken); 1126, 1127, 1133 and 1140
// the render-to-file save dialog (1 when a file was chosen, into state 447).
[[nodiscard]] uint16_t optDlgRun(uint16_t commandId);
// The render-file dialogs' re-extension of a file name for a file type;
// 1 when the name changed.
int32_t optDlgReextend(const char* typeText, char* name, int32_t size);
INT_PTR CALLBACK optDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Registers "BrenmoorKeyDialogClass"; non-zero on success.
[[nodiscard]] ATOM keyCaptureRegisterClass();
// The key-capture window: the next key with its Shift, Ctrl and Alt bits
// goes to state 16 (1), or Cancel (0).
int32_t keyCaptureRun(HWND parent, const char* title, const char* prompt);
