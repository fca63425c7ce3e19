// Putting objects into the scene: attaching, adding with selection and
// animation, wrapping in a group, moving a tree and the copy command.
#pragma once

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
// Moves a tree by v through the nodes' applyXform slots and keys the move
// when auto-key is on; the key call's result.
int32_t nodeTranslateTree(void* root, const float* v, uint32_t mode);
// The copy command of the current object.
int32_t sceneCopyCurrentObject();
