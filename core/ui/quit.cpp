// Quitting: refused while busy, then the save-changes steps may cancel it.
#include "core/base/stringids.h"
#include "core/ui/appstate.h"
#include "core/ui/filecmd.h"
#include "core/ui/matlib.h"
#include "core/ui/msgbox.h"
#include "core/ui/msgloop.h"
#include "core/ui/pathlib.h"
#include "core/ui/quit.h"

// Checks the scene, then the material library, then the path library, stopping at the first
// negative answer; appQuit posts the quit message only when all three agree and the program is not
// busy.
int32_t appConfirmQuit() {
    if (fileConfirmSceneChange() < 0) return 0;
    if (matLibConfirmDrop() < 0) return 0;
    if (pathLibConfirmDrop() < 0) return 0;
    return 1;
}

int32_t appQuit() {
    if (appIsBusy()) {
        (void)msgBoxInfo(kStrCannotQuit, kStrBusy);
        return 0;
    }
    if (!appConfirmQuit()) return 0;
    PostQuitMessage(0);
    return 1;
}
