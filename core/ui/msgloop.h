// The message loop: one thread, blocking in GetMessage while nothing is
// queued, so an idle program uses no processor time. Every message goes
// first to the key-frame editor, then to its window; a key-down that no
// window used becomes a shortcut, and the state store is flushed after
// each message unless a modal box is up. Calls deferred to idle time run
// one per idle turn, in the order they were queued. Long operations stay
// responsive with appPumpMessages and appCheckAbort.
#pragma once

#include <cstdint>

#include "core/base/shell.h"
#include "platform/win32/win32.h"

// The exit code: the low 16 bits of the quit message's code, or 0 when no
// message was fetched (a tutorial played instead).
[[nodiscard]] int16_t appRunMessageLoop();
LRESULT appDispatchMessage(MSG* message);
// Runs the shortcut of a key-down (code with Shift 0x200, Ctrl 0x400 and
// Alt 0x800); non-zero when a command ran.
int32_t appTranslateShortcut(uint32_t virtualKey, LPARAM lParam);
void appRunDeferredCall();
// 1 when the quit message was posted; 0 when busy ("Cannot Quit") or the
// save-changes step cancelled.
int32_t appQuit();
// Non-zero while the loop runs (cleared by the quit message).
[[nodiscard]] int32_t appLoopRunning();
// Ends the loop without a quit message (a tutorial played instead).
void appEndLoop();
// Before another run in the same process (tests): loop flag 1, queue empty.
void appResetMessageLoop();
