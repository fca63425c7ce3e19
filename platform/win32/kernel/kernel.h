// KERNEL32 as the core uses it: modules and the program's start.
#pragma once

#include "platform/win32/types.h"

// ShowWindow codes; the launcher passes the start-up one through.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// The handle of a loaded module; null names the executable.
HMODULE GetModuleHandle(LPCSTR moduleName);

// The program's entry, called by the start-up code of platform/win32 with
// the executable's instance, no previous instance, the command line after
// the program name and SW_SHOWDEFAULT.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd);
