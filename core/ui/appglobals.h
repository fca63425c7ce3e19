// Start-up globals of the shell: the instance and command line the
// launcher passed, the screen (work area and view area, first the screen
// size and then kept by the view layout), the default view-window size,
// the OS version record, the new-metrics flag and the starting flag (1
// while the start-up sequence runs). One instance; start-up fills it and
// the other parts of the shell read it.
#pragma once

#include <cstdint>

#include "core/base/shell.h"
#include "platform/win32/win32.h"

struct AppGlobals {
    HINSTANCE instance;
    const char* commandLine;
    uint16_t workWidth, workHeight;
    uint16_t viewWidth, viewHeight;
    uint16_t defaultViewWidth, defaultViewHeight;
    OSVERSIONINFO version;
    uint32_t newMetrics;
    uint32_t starting;
    int16_t gamma;  // tenths: 10 means 1.0
    // Made before the windows: the shared one-row bitmap header (palette
    // displays: palette-index colours), its row buffer (a screen row) and
    // the grey pattern brush for greyed drawing.
    BITMAPINFO* dibHeader;
    uint8_t* scanLine;
    int32_t scanLineBytes;
    HBRUSH greyBrush;
};

[[nodiscard]] AppGlobals* appGlobals();
// Keeps a screen size as work area and view area and derives the default
// view-window size from it.
void appSetScreenSize(int32_t width, int32_t height);
