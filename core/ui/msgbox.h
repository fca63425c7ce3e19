// Message boxes by string id. Every box is task-modal, owned by no window,
// and brackets itself with appEnableInput(0) and (1). Id-based boxes load
// the title into 80 characters and the text into 256 (id 0: empty);
// formatted boxes format into 500 characters. While a tutorial plays the
// question boxes answer Yes at once without showing; information boxes
// always show.
#pragma once

#include <cstdint>

#include "core/base/shell.h"

// Stop icon; 1 for Yes, else 0.
int32_t msgBoxStopYesNo(uint32_t titleId, uint32_t textId);
