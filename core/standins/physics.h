// Stand-ins (weak least forms) of a subsystem not built yet.
// Physics and the magnet tool: nothing is simulated; the scene's physics
// chunk is kept and written back.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

struct ChunkFile;

[[nodiscard]] int32_t physIsSimulated(void* obj);
// Reads or writes the scene physics chunk "PhAS" (id 0, parent 0).
[[nodiscard]] int32_t physSceneChunkIO(ChunkFile* f);
void physClearForces(void* root);
[[nodiscard]] int32_t physRelinkAfterLoad();
void physSyncCenterOfGravity();
void physSetCenterOfGravity(void* physAttr, const float* centre);
[[nodiscard]] int32_t physAnimCreate(void** out);
[[nodiscard]] int32_t physWindCreate(void** out);
// Refill the physics panel from a physics (class 47) or wind (55) object.
void physPanelFromObject(void* node);
void physWindPanelFromObject(void* node);
void physSceneDefaults();
void magnetOnUiChange(uint16_t index, uint16_t value);
// One event to the magnet tool as if from its own input; 1.
int32_t magnetToolEvent(uint16_t message, int32_t x, int32_t y, uint16_t keys);
// The physics panel follows the selected object (null: none).
void physPanelOnSelect(void* node);
