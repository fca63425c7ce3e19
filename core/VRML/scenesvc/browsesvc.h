// What the world browser asks of the animation engine and the panels that
// are not built yet. Until they are: a view looks through nothing, no
// panel has a history list, and the scene-switch flag is only a word.
#pragma once

#include <cstdint>

struct View;

// Makes a view look through an object; removes the view's link.
int32_t eyeLinkAttach(View* view, void* object);
void eyeLinkDetach(View* view);
// -1 when no open panel has the control; else the control's handler runs
// (for a list control: a null-terminated array of texts becomes its list).
int32_t panelCallControl(int32_t controlId, void* a, void* b);
// Sends a list control the index to select.
int32_t panelSendControlMessage(int32_t controlId, int32_t message);

// While 1 the world-mode command does not rebuild the window layout.
extern int32_t appSceneSwitching;
