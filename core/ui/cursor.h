// The mouse cursor: the tool cursor (numbers 0-18), the lock that the
// help-demonstration cursor (15) sets against 13, 14 and 16, and the wait
// cursor of long operations, which wins while it is on.
#pragma once

#include <cstdint>

#include "core/base/shell.h"
#include "platform/win32/win32.h"

void cursorRestore();
// For WM_SETCURSOR and message 1078: 1 when the locked tool cursor was set.
int32_t cursorOnSetCursor();
void cursorApply();
void cursorShowDemo();
// The tool cursor's number and handle, and the wait cursor (null when off).
[[nodiscard]] int32_t cursorToolNumber();
[[nodiscard]] HCURSOR cursorToolHandle();
[[nodiscard]] HCURSOR cursorWaitHandle();
