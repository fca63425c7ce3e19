// The scene node kinds as the areas above the object system reach them
// without their records: the current scene, insertion into it, groups and
// bounds nodes.
#pragma once

#include <cstdint>

// The live scene, or null.
[[nodiscard]] void* sceneGetCurrent();
// errBadInput when scene is not a scene; flag bit 0 attaches the object
// directly under the scene, else it goes into the scene store.
int32_t sceneInsert(void* scene, void* obj, uint32_t flags);
int32_t groupCreate(void** out);
// A bounds node attached to the owner.
int32_t boundsCreate(void** out, void* owner);
// Stores eight corners (owner's transformed space) in the bounds node.
int32_t boundsSet(void* bounds, const float* corners);
