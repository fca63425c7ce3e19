// Resources of a module, found through its module handle.
//
// The contract between tools/rc, this file and the USER/GDI loaders:
// - A module with resources exports the C symbol vlxResourceDirectory
//   (kernel/resource_directory.h) written by tools/rc from a resource
//   script; the handle that dlopen gives for the module (GetModuleHandle,
//   LoadLibrary, the instance that reaches WinMain) finds it with dlsym. A
//   null module means the executable.
// - FindResource(module, name, type) takes a name string (matched without
//   regard to case), "#<number>", or MAKEINTRESOURCE(id); LoadResource and
//   LockResource give the bytes, SizeofResource their count. The bytes are
//   read-only and live as long as the module.
// - Layouts are the documented Win32 ones:
//   RT_DIALOG: DLGTEMPLATE (not the extended form), UTF-16 strings,
//     DS_SETFONT with WORD points and face, items DWORD-aligned from the
//     template's start, classes as 0xFFFF + atom (0x80 button, 0x81 edit,
//     0x82 static, 0x83 list box, 0x85 combo box) or a UTF-16 name;
//   RT_BITMAP: a packed DIB: BITMAPINFOHEADER, colour table (biClrUsed
//     entries, or 2, 16, 256 for 1, 4, 8 bits, none for 24), bottom-up
//     rows padded to 4 bytes, no compression;
//   RT_GROUP_CURSOR / RT_GROUP_ICON (named): WORD 0, WORD type (2 cursor,
//     1 icon), WORD count, then 14-byte entries ending in the WORD id of an
//     RT_CURSOR / RT_ICON image (cursor entries: WORD width, WORD height x 2,
//     WORD planes, WORD bits, DWORD bytes, WORD id; icon entries: BYTE width,
//     BYTE height, BYTE colours, BYTE 0, WORD planes, WORD bits, DWORD bytes,
//     WORD id);
//   RT_CURSOR: WORD hot-spot x, WORD hot-spot y, then a DIB of doubled
//     height (XOR mask, then 1-bit AND mask); RT_ICON: the same DIB alone;
//   RT_STRING: blocks of 16 strings, block id = string id / 16 + 1, each a
//     WORD length and that many UTF-16 units (the texts are Windows-1252).
#pragma once

#include "platform/win32/types.h"

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

// Null with ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND
// (or ERROR_RESOURCE_DATA_NOT_FOUND for a module without resources).
HRSRC FindResource(HMODULE module, LPCSTR name, LPCSTR type);
// FreeLibrary tells the look-ups that a module went: the directories they
// keep are looked up again.
void resourceModuleFreed();
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resourceData);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Resources live as long as their module; freeing is a no-op.
BOOL FreeResource(HGLOBAL resourceData);

// Copies string id of the module's table into buffer (at most size - 1
// characters and a terminator) and returns the characters copied. A
// missing id gives "" and 0.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);
