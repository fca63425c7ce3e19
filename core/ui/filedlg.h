// The common file dialogs by kind: titles, filters, default extensions and
// the state variable whose path gives the initial directory and receives
// the chosen one. While a tutorial plays the dialogs take the recorded file
// names instead of asking.
#pragma once

#include <cstdint>

#include "core/base/atom.h"
#include "platform/win32/win32.h"

struct FileDialogRecord {
    AtomHandle preselected;  // open dialogs; 0 = none
    AtomHandle chosen;       // result (one reference for the caller)
    char* filter;            // items and patterns separated by newlines
    int16_t dirState;        // -1 = none
    uint16_t cancelled;      // result
    uint16_t saveCheck;      // asks before overwriting
    const char* defExt;      // without the dot
    uint16_t flags;          // kFileDlgAsciiBox
    uint16_t ascii;          // result of the ASCII check box
    int16_t filterIndex;
    AtomHandle defaultName;  // save dialogs
    char title[80];
};

inline constexpr uint16_t kFileDlgAsciiBox = 0x1;
inline constexpr int32_t kFileDlgKinds = 20;

// Fills the record for a kind (0-19; 6 and unknown kinds leave it empty);
// open 0 is save mode.
void fileDlgPrepare(FileDialogRecord* rec, int32_t kind, int32_t open);
// 0 when a file was chosen, 1 when cancelled.
int32_t fileDlgOpen(FileDialogRecord* rec);
int32_t fileDlgSave(FileDialogRecord* rec);
UINT_PTR CALLBACK fileDlgHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void fileDlgReportError(DWORD code);
