// The animation engine as the object system sees it. Until the engine
// exists no object carries animation: these calls change nothing.
#pragma once

#include <cstdint>

// Records the object's state as keys at the active time when automatic
// keying is on (state 48 bit 8); 0 or the engine's error.
int32_t animAutoKey(void* obj, int32_t frameType);
// Creates an animation script for the object and every descendant.
int32_t animCreateScriptTree(void* obj);
// Writes every track's base value back into its object over the tree.
void animRestoreBaseTree(void* obj);
// Applies the animation at a time to the object tree.
int32_t animEvaluate(void* obj, float time);
// Re-expresses the object's animation in the frame of a new parent.
void animReparent(void* obj, void* newParent);
// Makes the object's local time the active time (flags 0x4000: keep a
// later active time the object has no keys for).
void animSyncTimeToObject(void* obj, uint32_t flags);
// Keeps the key-at-time bits of state 64 in step with the current object.
void animTreeMarkKeysAtTime(void* obj);
// Tells the key-frame editor that what shows the object changed.
int32_t animRuxEditorRefresh(void* obj);
