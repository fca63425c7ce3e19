// Panels and dock layout (least form); see dock.h.
#include "core/ui/dock.h"

#include "core/ui/shell_internal.h"

namespace {
ShellCallCounts gCounts = {};
int32_t gDockExists = 0;
int32_t gViewSlots = 0;
}  // namespace

const ShellCallCounts* shellCallCounts() {
    return &gCounts;
}
ShellCallCounts* shellCallCountsMutable() {
    return &gCounts;
}

void panelsSyncWithState() {
    gCounts.panelsSync += 1;
}

void dockUpdateLayout(int32_t updateNow) {
    (void)updateNow;
    gCounts.dockLayout += 1;
}

int32_t dockCreate(HWND, WindBar*) {
    gDockExists = 1;
    gViewSlots = 0;
    return 1;
}
void dockDestroy() {
    gDockExists = 0;
}
int32_t panelsOpenInitial() {
    return 1;
}
void panelsCloseAll(int32_t) {}
int32_t dockAddViewFrame(void*) {
    return ++gViewSlots;
}
void dockRemoveViewFrame(void*) {
    if (gViewSlots > 0) gViewSlots -= 1;
}
void dockRelayout() {}
void dockEnableAll(int32_t, int32_t) {}
