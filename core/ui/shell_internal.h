// How often the shell calls that have no windows behind them yet were
// made, so that tests can see that the store and the boxes reached them.
#pragma once

#include <cstdint>

struct ShellCallCounts {
    int32_t panelsSync;
    int32_t dockLayout;
    int32_t menuDirty;
};
const ShellCallCounts* shellCallCounts();
ShellCallCounts* shellCallCountsMutable();
