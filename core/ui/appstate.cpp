// Busy and modal words; see appstate.h. Both act only once the main window
// exists, except that the modal word is kept even before there is an
// application window, so that the state store is never flushed under a
// box.
#include "core/ui/appstate.h"

#include "core/ui/cursor.h"
#include "core/ui/dock.h"
#include "core/ui/mainwin.h"
#include "core/ui/windbar.h"

namespace {
uint16_t gBusy = 0;
uint16_t gModal = 0;

WindBar* appBar() {
    MainWindowRecord* r = appGetMainRecord();
    return r ? r->windowBar : nullptr;
}
}  // namespace

void uiAppSetBusy(uint16_t busy) {
    if (!appGetMainWindow()) return;
    gBusy = busy;
    if (busy) {
        dockEnableAll(0, 1);
        windBarEnable(appBar(), 0, 0);
        return;
    }
    windBarEnable(appBar(), 1, 0);
    dockEnableAll(1, 1);
    if (cursorWaitHandle()) cursorApply();
}

int32_t appIsBusy() {
    return static_cast<int16_t>(gBusy);
}

void appEnableInput(int32_t enable) {
    HWND app = appGetMainWindow();
    if (!enable) {
        if (app) {
            EnableWindow(app, FALSE);
            windBarEnable(appBar(), 0, 1);
        }
        gModal = 1;
        return;
    }
    gModal = 0;
    if (app) {
        EnableWindow(app, TRUE);
        windBarEnable(appBar(), 1, 1);
    }
    if (cursorWaitHandle()) cursorApply();
}

uint16_t appGetModalWord() {
    return gModal;
}
