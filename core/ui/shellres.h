// Shell services that the help bar and the file dialogs call and that
// belong to other parts of the shell: the control help table, the shortcut
// keys, the font slots and colour pairs, and the state setter.
#pragma once

#include <cstdint>

#include "core/ui/dispres.h"
#include "core/ui/shortcuts.h"
#include "core/ui/stateset.h"
#include "platform/win32/win32.h"

struct StateHelpEntry {
    uint16_t state;
    uint16_t bit;
    uint16_t stringId;
    uint16_t kind;
    HMODULE module;  // non-null: the module whose string table holds the text
};

// 0 with the first row of the state whose bit shares a bit with bit (0xFFFF
// matches every row of the state), errNotFound when none.
int32_t stateHelpFind(uint16_t state, uint16_t bit, StateHelpEntry* out);
// 0 with the first entry whose string id is stringId, errNotFound when none.
int32_t stateHelpFindByString(uint16_t stringId, StateHelpEntry* out);
// 0 with the last row of (state, bit 256), kept for the next call;
// errNotFound when none.
int32_t stateHelpFindButton(uint16_t state, StateHelpEntry* out);
