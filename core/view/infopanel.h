// The object information panel (open while state 10 has bit 1): the
// current object's name, polygon and vertex counts, position, rotation and
// size in display units, its type and level-of-detail value; typed values
// (numeric expressions allowed) rename, move, rotate or scale it. Text
// fields hold atoms.
#pragma once

#include <cstdint>

// Fills the panel; full 0 or no current object shows the whole scene.
void infoRefreshObject(int32_t full);
// The same (and the transform fields only) when the panel is open.
void infoRefreshObjectIfShown();
void infoRefreshTransformIfShown();
// Fields 290-298, 45, 494 and 566 for the current object's target.
void infoShowTransform();
// The handler of states 43-45 and 287-298.
void infoFieldChanged(uint16_t state, uint16_t value, uint16_t old);
// Fields 505 (type text) and 506 (level-of-detail value) for the node.
void objTypeField(void* node);
// The panel's edits, each with its auto-keys.
void infoMoveBy(void* node, float dx, float dy, float dz);
void infoRotateTo(void* node, const float* presentAxes, const float* newAxes);
void infoScaleBy(void* node, int16_t axisMask, float factor);
// Installs infoFieldChanged and the light panel's handlers.
void infoRegisterStateHandlers();
