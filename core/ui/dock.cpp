// Panels and dock layout (least form); see dock.h.
#include "core/ui/dock.h"

#include "core/ui/shell_internal.h"

namespace {
ShellCallCounts gCounts = {};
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
