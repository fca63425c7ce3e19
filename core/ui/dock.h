// Panels and the dock layout as the state store sees them. Until the panel
// manager exists there are no panels: both calls only count.
#pragma once

#include <cstdint>

// Opens every panel whose (state, mask) pair is set and closes every open
// panel whose pair is clear.
void panelsSyncWithState();
// Lays the docked panels and strips out again; controls refreshed on the
// way are repainted at once when updateNow is non-zero.
void dockUpdateLayout(int32_t updateNow);
