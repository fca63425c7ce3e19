// Busy and modal words; see appstate.h. The window bar, dock and cursor
// calls of the full message loop join here once those windows exist.
#include "core/ui/appstate.h"

namespace {
uint16_t gBusy = 0;
uint16_t gModal = 0;
}  // namespace

void appSetBusy(uint16_t busy) { gBusy = busy; }

int32_t appIsBusy() { return static_cast<int16_t>(gBusy); }

void appEnableInput(int32_t enable) { gModal = enable ? 0 : 1; }

uint16_t appGetModalWord() { return gModal; }
