// A fixed version: NT 4.0, so the core takes its non-Win32s paths.
#include "platform/win32/kernel/version.h"

#include <cstring>

#include "platform/win32/kernel/error.h"

namespace {
constexpr DWORD kMajor = 4, kMinor = 0, kBuild = 1381;
}

BOOL GetVersionEx(LPOSVERSIONINFO info) {
    // The caller has to set the size field before the call; a null pointer fails with the same
    // error as a wrong size.
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    info->dwMajorVersion = kMajor;
    info->dwMinorVersion = kMinor;
    info->dwBuildNumber = kBuild;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

DWORD GetVersion() {
    // The values pack to 0x05650004: 1381 is 0x565 in the high word, 4 in the low byte.
    return kMajor | (kMinor << 8) | (kBuild << 16);
}
