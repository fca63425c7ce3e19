// Which controls the current object leaves usable: run after every change
// of the current object and after some commands.
#pragma once

// Greys and enables the controls for the current object (or none) and
// refreshes the panels that follow the selection.
void selUpdateControls();
// False for null, or when a node of the tree with a point-edit record has
// no half-edge tables or an animated record.
[[nodiscard]] bool peditTreeAllowsDynamicDivide(void* node);
