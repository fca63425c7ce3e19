// The version query. The core reads only the platform id (0 would mean
// Win32s); this layer reports itself as a Windows NT 4.0 platform.
#pragma once

#include "platform/win32/types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFO {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFO) == 148);
using LPOSVERSIONINFO = OSVERSIONINFO*;

// Fails (FALSE, ERROR_INSUFFICIENT_BUFFER) unless the size field is 148.
BOOL GetVersionEx(LPOSVERSIONINFO info);
// Low byte major, next byte minor, high word the build (bit 31 clear: NT).
DWORD GetVersion();
