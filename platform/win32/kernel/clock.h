// Time as the core measures it: milliseconds since an arbitrary start.
#pragma once

#include "platform/win32/types.h"

// Milliseconds of a monotonic clock; wraps after 49.7 days as on Win32.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);
