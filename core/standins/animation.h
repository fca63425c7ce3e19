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
[[nodiscard]] int32_t pathCreate(void** out, void* parent);
void animPathTouch(void* node);
// Path and spline-polygon drawing modes of state 36 (2048, 4096).
void pathSetDrawMode(uint16_t value);
// Reloads the path panel from the object.
void pathPanelLoad(void* obj);
// The key selected in the object's path data (its absolute frame): 1 when
// the object shows its path, else 0.
[[nodiscard]] int32_t pathDataSelectedKeyTime(void* obj, float* time);
