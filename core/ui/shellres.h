// Shell services that the help bar and the file dialogs call and that
// belong to other parts of the shell: the control help table and shortcut
// keys (least forms until those parts exist: no help entries, no
// shortcuts), the font slots and colour pairs, and the state setter.
#pragma once

#include <cstdint>

#include "core/ui/dispres.h"
#include "core/ui/stateset.h"
#include "platform/win32/win32.h"

struct StateHelpEntry {
    uint16_t state;
    uint16_t bit;
    uint16_t stringId;
    uint16_t kind;
    HMODULE module;  // non-null: the module whose string table holds the text
};

// 0 with the entry of (state, bit), errNotFound when none.
int32_t stateHelpFind(uint16_t state, uint16_t bit, StateHelpEntry* out);
// Up to three key codes bound to (state, bit); their number.
int32_t shortcutsKeysOf(uint16_t state, uint16_t bit, uint16_t* keys);
// The display name of a key code ("Ctrl+S"), at most size - 1 characters.
void shortcutKeyName(uint16_t key, char* buffer, int32_t size);
