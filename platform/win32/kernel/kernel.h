// KERNEL32 as the core uses it: modules and the program's start. The other
// kernel concerns have a header each, all included by platform/win32/win32.h.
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

// The handle of a module already loaded (looked up by the names
// LoadLibrary takes); null names the executable.
HMODULE GetModuleHandle(LPCSTR moduleName);

// Loads a module by name. A name with a folder is loaded from there; a bare
// name (an extension ".dll" is dropped) is looked up in the program
// directory as "<name>.so", then "lib<name>.so", then the same names
// without regard to case. Null with ERROR_MOD_NOT_FOUND when none loads.
HMODULE LoadLibrary(LPCSTR fileName);
// Looks a symbol up by its name, then by the name with stdcall decoration
// removed ("_breATMGetVersion@0" is found as "breATMGetVersion"). Null with
// ERROR_PROC_NOT_FOUND when missing; ordinals are not supported.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// The program's entry, called by the start-up code of platform/win32 with
// the executable's instance, no previous instance, the command line after
// the program name and SW_SHOWDEFAULT.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE prevInstance, LPSTR cmdLine, int showCmd);

// Starts a program with one argument, never through a shell: argv is
// exactly {program, argument}, so nothing in the argument can become a
// command or another option of a shell. The program runs on its own (it is
// not waited for). Returns 32 or more when it was started, else 2 (not
// found), as WinExec answers.
UINT WinExecArgument(LPCSTR program, LPCSTR argument, UINT show);
