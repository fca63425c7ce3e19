// Shell services that the help bar and the file dialogs call and that
// belong to other parts of the shell: the control help table, shortcut
// keys, the font slots and colour pairs, and the state setter. Until those
// parts exist these are their least forms: no help entries, no shortcuts,
// stock font and pen, and a setter that only stores.
#pragma once

#include <cstdint>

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
// Font slots 0-9 and the pens of colour pairs 0-21.
[[nodiscard]] HFONT appGetFont(int32_t slot);
[[nodiscard]] HPEN appGetColourPairPen(int32_t slot);
// Runs the command of a state index with a value (the command bus).
int32_t stateSet(int16_t index, uint16_t value);
