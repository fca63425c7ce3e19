// The one place where the boxes reach the window layer, and what the last
// box showed (tests read it).
#pragma once

#include <cstdint>

#include "core/ui/winshim.h"

// Shows a box and gives the button pressed (IDOK, IDYES, ...).
int32_t msgBoxShow(HWND owner, const char* text, const char* title, uint32_t style);

struct MsgBoxShown {
    int32_t count;  // boxes shown since start
    char title[80];
    char text[512];
    uint32_t style;
};
const MsgBoxShown* msgBoxLastShown();
// Headless answer for the boxes that follow (IDOK, IDYES, IDNO, IDCANCEL),
// until the window layer's own boxes run; 0 = the default button.
void msgBoxSetAnswer(int32_t button);
