// Writes dialog templates in the packed resource layout, for the dialogs
// that the system itself shows (message boxes, the file and font dialogs).
#pragma once

#include "platform/win32/types.h"

#include <string>
#include <vector>

struct DlgBuilder {
    std::vector<uint8_t> bytes;
    size_t countAt = 0;
    uint16_t count = 0;
};

void dlgBuildBegin(DlgBuilder* b, uint32_t style, uint32_t exStyle, int16_t x, int16_t y,
                   int16_t cx, int16_t cy, const char* title, uint16_t points, const char* face);
// classAtom: 0x80 button ... 0x85 combo box; or className when atom is 0.
void dlgBuildItem(DlgBuilder* b, uint32_t style, uint32_t exStyle, int16_t x, int16_t y, int16_t cx,
                  int16_t cy, uint16_t id, uint16_t classAtom, const char* className,
                  const char* text);
