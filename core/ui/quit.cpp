// Quitting: refused while busy, then the save-changes steps may cancel it.
#include "core/ui/appstate.h"
#include "core/ui/filecmd.h"
#include "core/ui/msgbox.h"
#include "core/ui/msgloop.h"
#include "core/ui/quit.h"

namespace {
constexpr uint32_t kTitleCannotQuit = 5007;
constexpr uint32_t kTextBusy = 5053;

// The libraries are replaced and dropped without asking.
int32_t matLibConfirmChange() {
    return 0;
}
int32_t pathLibConfirmChange() {
    return 0;
}
}  // namespace

int32_t appConfirmQuit() {
    if (fileConfirmSceneChange() < 0) return 0;
    if (matLibConfirmChange() < 0) return 0;
    if (pathLibConfirmChange() < 0) return 0;
    return 1;
}

int32_t appQuit() {
    if (appIsBusy()) {
        (void)msgBoxInfo(kTitleCannotQuit, kTextBusy);
        return 0;
    }
    if (!appConfirmQuit()) return 0;
    PostQuitMessage(0);
    return 1;
}
