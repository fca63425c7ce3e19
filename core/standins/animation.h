// Stand-ins (weak least forms) of a subsystem not built yet.
// Animation services not built yet: the active time as a plain value, no
// play range, no key indicator, no motion paths.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

struct PathMotionLink;

// The object's ownerless path-motion link, or null.
[[nodiscard]] PathMotionLink* pathMotionFirstFree(void* obj);
void pathMotionEnsure(void* obj);
void pathDataUpdate(void* obj);
void lightPanelFromCurrobj();
[[nodiscard]] int32_t pathCreate(void** out, void* parent);
void animPathTouch(void* node);
// Path and spline-polygon drawing modes of state 36 (2048, 4096).
void pathSetDrawMode(uint16_t value);
// Sets the play range to the scene's animated range while the play panel
// is open.
void animAutoPlayRange();
