// Least forms of the shell services the help bar and dialogs use; see
// shellres.h.
#include "core/ui/shellres.h"

#include "core/base/err.h"

int32_t stateHelpFind(uint16_t, uint16_t, StateHelpEntry* out) {
    if (out) *out = {};
    return errNotFound;
}

int32_t stateHelpFindByString(uint16_t, StateHelpEntry* out) {
    if (out) *out = {};
    return errNotFound;
}
