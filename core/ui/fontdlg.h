// The font dialog of the text tool: the system dialog over the main
// window, TrueType screen fonts only, starting from the given font. The
// program's windows are disabled while it shows.
#pragma once

#include "platform/win32/win32.h"

// The LOGFONT holds the chosen font when the user confirms and is
// unchanged when he cancels.
void dlgChooseFont(LOGFONT* font);
