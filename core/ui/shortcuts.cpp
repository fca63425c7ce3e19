// Shortcut keys (least form); see shortcuts.h.
#include "core/ui/shortcuts.h"

int32_t shortcutsLoad() {
    return 0;
}
void shortcutsFree() {}
int32_t shortcutsRun(uint16_t) {
    return 0;
}
