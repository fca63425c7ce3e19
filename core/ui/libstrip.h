// The library strips of the material and path library panels: the button
// behaviours 16 (material strip), 17 (its scroll bar), 19 (path list) and
// 20 (its scroll bar).
#pragma once

#include <cstdint>

struct CtlButton;

// Installs the behaviour's paint, mouse, notification and destroy
// routines and its data in the button (whose box exists); 0, or -1 for
// another behaviour number or when its data or scroll bar cannot be made.
int32_t libStripInstall(CtlButton* button, uint16_t behaviour);
// The path library's redraw request: a negative index redraws the whole
// list, another the row that shows it (when it is visible).
void pathListInvalidate(int32_t index);
