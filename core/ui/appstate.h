// The busy and modal words of the message loop. The busy word is set during
// long operations and makes quitting and view input refuse; the modal word
// is set while a message box or file dialog runs and keeps the state store
// from being flushed.
#pragma once

#include <cstdint>

#include "core/base/shell.h"

// The busy word, sign-extended.
[[nodiscard]] int32_t appIsBusy();
// 0 disables the program's windows for a modal box (modal word 1); non-zero
// enables them again (modal word 0).
void appEnableInput(int32_t enable);
[[nodiscard]] uint16_t appGetModalWord();
