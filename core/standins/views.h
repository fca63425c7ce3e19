// Stand-ins (weak least forms) of a subsystem not built yet.
// Views and display drivers not built yet: the display settings.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

struct View;
struct DrawContext;

// The display state that the shell and the panels read (ini keys `mode` and
// `setpixel`, the palette and the program's colour cube in it).
struct DisplaySettings {
    int32_t paletteSize;  // above 0: the display uses a palette
    uint16_t cubeBase;    // index of the colour cube's first entry
    uint16_t nextFree;    // next palette entry a colour pair may take
    int32_t mode;         // 1 DDB, 2 Mixed, 3 DIB, 4 Low
    int32_t setPixel;     // non-zero: rows are drawn pixel by pixel
    int32_t d3dHardware;  // non-zero: the Direct3D driver runs on hardware
    HPALETTE palette;     // the program's logical palette, or null
};
extern DisplaySettings displaySettings;
// The redraw module's bounding-box threshold (copied from state 305).
extern uint16_t redrawBoxThreshold;
