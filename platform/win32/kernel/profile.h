// Profile (ini) files with the Win32 profile semantics. A bare file name
// ("BRENMOOR.INI") lives in the user's configuration folder
// (kernelConfigDirectory) and is found there without regard to case; a
// name with a folder is used as it stands. WIN.INI is the file of the
// Get/WriteProfile calls.
//
// Semantics: sections and keys match without regard to case; values are
// trimmed of blanks, and one pair of enclosing quotes (" or ') is removed;
// a missing key or file gives the default (trailing blanks removed). A
// write creates the folder and the file, appends a new section at the end
// and a new key at the end of its section, and keeps every other line; a
// null value deletes the key, a null key the whole section. Writes go to a
// new file that then replaces the old one.
#pragma once

#include "platform/win32/types.h"

// Copies the value (at most size - 1 characters and a terminator) and
// returns its length, size - 1 when cut. A null key lists the keys of the
// section and a null section the sections, each ended by '\0' and the list
// by another; a cut list returns size - 2.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName);
// The value's leading decimal number (optional sign); the default when the
// key is missing; 0 when the value is not a number or below zero.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

DWORD GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, INT defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
