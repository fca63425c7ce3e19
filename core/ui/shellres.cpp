// Least forms of the shell services the help bar and dialogs use; see
// shellres.h.
#include "core/ui/shellres.h"

#include "core/base/err.h"

int32_t stateHelpFind(uint16_t, uint16_t, StateHelpEntry* out) {
    if (out) *out = {};
    return errNotFound;
}

int32_t shortcutsKeysOf(uint16_t, uint16_t, uint16_t* keys) {
    if (keys) keys[0] = keys[1] = keys[2] = 0;
    return 0;
}

void shortcutKeyName(uint16_t, char* buffer, int32_t size) {
    if (buffer && size > 0) buffer[0] = 0;
}
