// The AVI preview player: one small child window of the application window
// that plays an AVI file (by default the recorded preview) with VCR
// buttons and a frame scroll bar. The buttons are bits of state 668, so the
// transport commands come through the state setter; state 672 names the
// file. There is at most one player.
#pragma once

#include <cstdint>

#include "platform/win32/win32.h"

inline constexpr int32_t errAviUnsupported = -11;

// Registers the player's window class "BrenmoorAVIView"; non-zero on success.
[[nodiscard]] ATOM aviViewRegisterClass(HINSTANCE instance);
// Opens the player on the file and shows its window: 0, or nothing done (0)
// when a player is open already; -1 the file cannot be opened, -2 out of
// memory, -11 a format it cannot decode ("Unsupported AVI format." shown).
[[nodiscard]] int32_t aviViewOpen(const char* fileName);
// "Preview window": asks for an AVI file, stores it as state 672 and opens
// the player on it in place of the current one. 0 when cancelled, else the
// open's result.
int32_t aviViewChooseFile();
// Closes the program's player: the timer, the window and the file.
void aviViewClose();
// The commands of state 668 (value = one bit): 1 play, 2 stop, 4 pause and
// resume, 8 first frame, 16 last frame, 32 close. 0.
int32_t aviViewTransport(uint16_t state, int16_t bit);
// When the open file changed on disk, asks whether to reload it; on Yes
// the player reopens the file of state 672 and the result is true.
bool aviViewCheckReload();
// Installs aviViewTransport for state 668.
void aviViewRegisterStateHandlers();
