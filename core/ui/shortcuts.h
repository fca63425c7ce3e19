// Shortcut keys as the message loop and the main windows see them. Until
// the shortcut table exists no key is bound: nothing runs, nothing is read.
#pragma once

#include <cstdint>

// 0 or -2 (no memory).
[[nodiscard]] int32_t shortcutsLoad();
void shortcutsFree();
// 1 when a command ran for the key code, else 0.
[[nodiscard]] int32_t shortcutsRun(uint16_t keyCode);
