// The control help table (helptable.cpp): the help text and command id of
// every (state, bit) pair a panel control stands for.
#pragma once

#include <cstdint>

struct HelpRow {
    uint16_t state;
    uint16_t bit;       // 0xFFFF: the whole value
    uint16_t stringId;  // low 13 bits: the text; all 16: the command id
    uint16_t kind;      // 0 value, 2 choice among bits, 6 on-off toggle
};

inline constexpr int32_t kHelpRowCount = 701;

[[nodiscard]] const HelpRow* helpTableRows();
