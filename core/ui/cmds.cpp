// The world mode switch and the tool guide's bit test; see cmds.h.
#include "core/ui/cmds.h"

#include "core/base/statevars.h"
#include "core/ui/cursor.h"
#include "core/ui/mainwin.h"
#include "core/ui/panels.h"
#include "core/ui/stateset.h"
#include "core/ui/statusbar.h"

namespace {
// State 35 (Strips) as it was before browsing hid the modelling strips.
int32_t gSavedStrips = 0;

void restoreStrips() {
    if (gSavedStrips)
        (void)svSet(35, static_cast<uint16_t>(gSavedStrips & ~0xFF00));
    else
        (void)svSet(35, static_cast<uint16_t>((svGet(35) & 0x80) | 0x7F));
}
}  // namespace

int32_t cmdIsSingleBit(uint16_t v) {
    if (v == 0xFFFF) return 1;
    return v != 0 && v <= 16384 && (v & (v - 1)) == 0 ? 1 : 0;
}

void cmdWorldMode(uint16_t oldMode, uint16_t newMode, int32_t apply) {
    if (!apply) {
        stateSet(41, svGet(493));
        restoreStrips();
        return;
    }
    if (newMode == 2) {
        gSavedStrips = svGet(35);
        appEnterBrowseLayout(0);
        if (oldMode == 1) {
            (void)svSet(35, static_cast<uint16_t>((svGet(35) & 0x80) | 0xC00));
            (void)svSet(493, svGet(41));
            stateSet(41, 0);
            dockTidyPanels();
            if (svGet(536) == 1) stateSet(536, svGet(537));
        }
        return;
    }
    if (newMode == 1) {
        appLeaveBrowseLayout();
        if (oldMode != 1) {
            stateSet(41, svGet(493));
            restoreStrips();
            cursorSetNamed(0);
            statusSetHelp(0);
        }
    }
}

int32_t cmdFindAnchorTree(void*, uint16_t* url, uint16_t* description) {
    *url = 0;
    *description = 0;
    return 0;
}
