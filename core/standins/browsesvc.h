// What the world browser asks of the panels that
// are not built yet. Until they are: a view looks through nothing, no
// panel has a history list, and the scene-switch flag is only a word.
#pragma once

#include <cstdint>

// The eye links (eyeLinkAttach, eyeLinkDetach) are the views' services.
#include "core/standins/view_shellsvc.h"
// -1 when no open panel has the control; else the control's handler runs
// (for a list control: a null-terminated array of texts becomes its list).
int32_t panelCallControl(int32_t controlId, void* a, void* b);
// Sends a list control the index to select.
int32_t panelSendControlMessage(int32_t controlId, int32_t message);

// While 1 the world-mode command does not rebuild the window layout.
extern int32_t appSceneSwitching;
