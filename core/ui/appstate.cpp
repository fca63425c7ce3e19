// Busy and modal words; see appstate.h. The window bar and dock calls of
// the full message loop join here once those windows exist; the modal word
// is kept even before there is an application window, so that the state
// store is never flushed under a box.
#include "core/ui/appstate.h"

#include "core/ui/cursor.h"
#include "core/ui/mainwin.h"

namespace {
uint16_t gBusy = 0;
uint16_t gModal = 0;
}  // namespace

void appSetBusy(uint16_t busy) {
    gBusy = busy;
    if (!busy && cursorWaitHandle()) cursorApply();
}

int32_t appIsBusy() {
    return static_cast<int16_t>(gBusy);
}

void appEnableInput(int32_t enable) {
    HWND app = appGetMainWindow();
    if (!enable) {
        if (app) EnableWindow(app, FALSE);
        gModal = 1;
        return;
    }
    gModal = 0;
    if (app) EnableWindow(app, TRUE);
    if (cursorWaitHandle()) cursorApply();
}

uint16_t appGetModalWord() {
    return gModal;
}
