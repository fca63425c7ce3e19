// What the scene's node kinds and files ask of the animation engine. Until
// the engine exists no object is animated: base values are the objects'
// own, nothing is copied or resolved, and the key-frame editor has nothing
// to reset.
#pragma once
#include <cstdint>

#include "core/base/geomtypes.h"

struct ChunkFile;
struct TransformRecord;

// The base values of an animated object's tracks; 1 written, 0 when the
// object is not animated (out untouched).
int32_t animGetPositionBase(void* obj, float* position);
int32_t animGetOrientationBase(void* obj, float* axes9);
int32_t animGetScaleBase(void* obj, Mx34* out);
// The animated cone angle of a light, 0 when none.
[[nodiscard]] float animGetConeAngle(void* obj);
int32_t animCreateScript(void* obj);
void animRuxEditorReset();
void animResolveTimeTracks(void* root);
// Hands the missing-file names the key readers gathered to the loader.
void animTakeMissingFiles(char** list);
// The object-animation copy of a hierarchy; errNotImplemented until then.
int32_t animCopyMotionTree(void* root, void** out);
void animBakeTransform(void* obj);
// Non-zero when no ancestor of the node carries a non-empty script.
[[nodiscard]] int32_t animParentsAreEmpty(void* node);
void animCaptureBase(void* obj);
