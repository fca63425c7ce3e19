// Stand-ins (weak least forms) of a subsystem not built yet.
// The video preview player: nothing to preview; its window class is
// registered so the shell finds it.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

// Lets the user pick an AVI file and opens it in the preview player.
void aviViewChooseFile();
// Registers "BrenmoorAVIView"; non-zero on success.
[[nodiscard]] ATOM aviViewRegisterClass(HINSTANCE instance);
// Closes the video preview player.
void aviViewClose();
