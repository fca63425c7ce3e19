// Putting objects into the scene, and the shared scratch buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// sceneAddObject flags.
inline constexpr uint16_t kAddSelect = 1;        // make the new object current
inline constexpr uint16_t kAddKeepMarks = 2;     // no 0x80 in the selection mode
inline constexpr uint16_t kAddOnGround = 4;      // move it up onto z = 0
inline constexpr uint16_t kAddAttached = 16;     // already attached
inline constexpr uint16_t kAddNoAnimation = 32;  // no animation evaluation

void sceneAttachObject(void* obj);  // directly under the current scene
void sceneStashObject(void* obj);   // into the scene store
// 0, or errBadInput for a class id of 59 or more and for a lattice
// without a parent.
int32_t sceneAddObject(void* obj, uint16_t flags);
// *var becomes a group holding the held object and the second object (the
// held object itself when it is a group).
int32_t nodeWrapInGroup(void** var, void* second);

inline constexpr size_t kScratchSize = 12000;
// The shared 12,000-byte buffer when it is free and big enough, else a heap
// block; null without memory.
[[nodiscard]] void* scratchAlloc(size_t size);
void scratchFree(void* p);
