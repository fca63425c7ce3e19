// The panel manager and dock layout as the main windows and the state store
// see them (panels.h has the rest). The refresh calls also count, so that
// tests can see that the store reached them.
#pragma once

#include <cstdint>

#include "core/base/shell.h"
#include "platform/win32/win32.h"

struct WindBar;

// Opens every panel whose (state, mask) pair is set and closes every open
// panel whose pair is clear.
void panelsSyncWithState();
// Lays the docked panels and strips out again; controls refreshed on the
// way are repainted at once when updateNow is non-zero.
void dockUpdateLayout(int32_t updateNow);
// 1, or 0 when out of memory (start-up then fails).
[[nodiscard]] int32_t dockCreate(HWND appWindow, WindBar* windowBar);
void dockDestroy();
// Opens the title page; 1.
int32_t panelsOpenInitial();
void panelsCloseAll(int32_t defer);
// The id of the new view slot (the main view gets 1).
[[nodiscard]] int32_t dockAddViewFrame(void* frame);
void dockRemoveViewFrame(void* frame);
void dockRelayout();
// Enables or disables the windows of every placed box when apply is set.
void dockEnableAll(int32_t enable, int32_t apply);
