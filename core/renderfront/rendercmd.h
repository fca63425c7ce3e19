// The render commands of state 437 that render into a view: the current
// object (bits 1, 8, 0x40, 0x200 for views 1-4) or the scene (bits 2, 0x10,
// 0x80, 0x400); the setter does not store the value. States 467-470 choose
// the display driver of views 1-4 (1 "Wire", 2 "ThreeDR", 16 "D3D"): the
// view redraws and the state keeps the kind the view really has.
#pragma once

#include <cstdint>

struct View;

void renderStateCommand(uint16_t index, uint16_t value, uint16_t old);
// The render settings a panel edits (background colour 408-411, fog colour,
// distances and maximum 413-418, global environment colour 420-422, the
// ray-trace minimum 435): stored, and written into the live scene, whose
// fields the render reads; a background change redraws the views.
void renderSettingsStateSet(uint16_t index, uint16_t value, uint16_t old);
// Per-view display settings: the background image shown (459, one bit per
// view), shading (461-464, 4 smooth), shaded grid (466) and textures (471),
// texture resolution (475-478): stored, handed to the view's driver, and
// the view redraws. 1.
int32_t viewDisplayStateSet(uint16_t index, uint16_t value, uint16_t old);
// The render-to-file command: the settings dialog, then one frame or the
// frame range of the settings into the file they name, from the view (a
// portion of it with cropRect x0, y0, x1, y1). Failures are shown here.
void renderToFileCommand(View* view, int16_t* cropRect);
// Installs renderStateCommand for states 437 and 467-470 and
// renderSettingsStateSet for its states in the state setter.
void renderRegisterStateHandlers();
