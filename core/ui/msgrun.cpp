// The main loop itself; see msgloop.h. Kept apart from the dispatcher so
// that what only pumps messages does not link the main windows.
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/ui/mainwin.h"
#include "core/ui/msgloop.h"
#include "core/anim/anim.h"
#include "ruxeditor/ruxexports.h"
#include "core/ui/tutorial.h"

DeferredCall* appDeferredHead();

int16_t appRunMessageLoop() {
    bool fetched = false;
    WPARAM lastCode = 0;
    // A tutorial named at start-up plays instead of the loop.
    if (svGet(kStateTutorialFile)) {
        while (tutorialPlay(nullptr) >= 0) {
        }
        appEndLoop();
    }
    while (appLoopRunning()) {
        RUXIdle();
        MSG m;
        if (!appDeferredHead()) {
            BOOL got = GetMessage(&m, nullptr, 0, 0);
            if (got < 0) break;
            fetched = true;
            lastCode = m.wParam;
            (void)appDispatchMessage(&m);
        } else if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            fetched = true;
            lastCode = m.wParam;
            (void)appDispatchMessage(&m);
        } else {
            appRunDeferredCall();
        }
    }
    animRuxEditorClose();
    appDestroyWindows();
    return fetched ? static_cast<int16_t>(lastCode & 0xFFFF) : 0;
}
