// What the last box of msgbox.cpp showed: its caption, text and style, and
// how many boxes it has shown. The window layer keeps its own record of
// every box (headless.h); this one counts only the program's own boxes.
#pragma once

#include <cstdint>

struct MsgBoxShown {
    int32_t count;  // boxes shown since start
    char title[80];
    char text[512];
    uint32_t style;
};
const MsgBoxShown* msgBoxLastShown();
