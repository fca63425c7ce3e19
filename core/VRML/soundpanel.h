// The 3D sound panel: attaching, removing and adjusting the sound emitter
// of the current object (states 522-529), and copying an emitter's
// settings back into the panel.
#pragma once

#include <cstdint>

// The state setter's handler of states 522-529.
void soundPanelCommand(uint16_t state, uint16_t value);
// Fills the panel from the current object's emitter (defaults without one).
void soundPanelFromObject();
void soundPanelRegisterStateHandlers();
