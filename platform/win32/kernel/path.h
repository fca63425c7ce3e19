// Paths of the running program: the module file name, the program
// directory, the temporary folder, the current directory, and the user's
// configuration folder of the profile files.
#pragma once

#include "platform/win32/types.h"

// The full path of a module's file (null: the executable). Copies at most
// size - 1 characters and a terminator; returns the characters copied, or
// size when the name was cut (ERROR_INSUFFICIENT_BUFFER); 0 on failure.
DWORD GetModuleFileName(HMODULE module, LPSTR fileName, DWORD size);

// The temporary folder ($TMPDIR when it is absolute, else /tmp) with a trailing '/'. Returns
// its length, or the size needed (with the terminator) when size is short.
DWORD GetTempPath(DWORD size, LPSTR buffer);

// The current directory. Returns its length, or the size needed (with the
// terminator) when size is short; 0 on failure.
DWORD GetCurrentDirectory(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectory(LPCSTR path);

// Helpers of this layer (not Win32), each returning the length written
// (without terminator) or 0 when the folder does not fit in size.
// The executable's folder, with a trailing '/'.
DWORD kernelProgramDirectory(LPSTR buffer, DWORD size);
// $XDG_CONFIG_HOME/voxlane, else $HOME/.config/voxlane, with a trailing '/'.
DWORD kernelConfigDirectory(LPSTR buffer, DWORD size);

// A path of the core (either separator) as a Linux path: '\' becomes '/'.
void kernelToUnixPath(LPCSTR path, char* out, size_t size);
