// The light panel (state 10 bit 8): shadow casting, colour as hue and
// saturation, intensity, falloff, shadow kind, shadow-map size and
// sharpness of the current light, in states 150-158.
#pragma once

#include <cstdint>

// Fills the panel from the current light (nothing for other objects).
void lightPanelFromCurrobj();
// The handler of states 150-158 (only with a current light).
void lightPanelChanged(uint16_t state, uint16_t value);
// States 151-153 from the light's colour, and the colour from 151 and 152.
void lightPanelColorToHsv(void* light);
void lightPanelHsvToColor(void* light);
void lightRegisterStateHandlers();
