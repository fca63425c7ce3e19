// Stand-ins (weak least forms) of a subsystem not built yet.
// Skeletons and eye links: no joints, nails or bones act, no eye follows an
// object.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

struct ModelingTool;
struct TransformRecord;
struct View;
struct EyeNode;

[[nodiscard]] void* ikGetNailedObject(void* obj);
void ikRelinkAfterLoad(void* root);
[[nodiscard]] int32_t eyeLinkCreate(void** out);
[[nodiscard]] int32_t ikJointCreate(void** out);
[[nodiscard]] int32_t ikNailCreate(void** out);
[[nodiscard]] int32_t ikBoneCreate(void** out);
// The root of the IK chain the node belongs to, or null.
[[nodiscard]] void* ikGetRootObject(void* node);
// The nail of the chain under a window point, or null.
[[nodiscard]] void* ikPickNail(void* node, View* view, int32_t x, int32_t y, uint32_t buttons);
// Drags a nail; the mouse handler's result.
uint32_t ikNailDrag(void* nail, ModelingTool* tool, int32_t x, int32_t y, uint32_t buttons);
void ikNailClick(void* node, View* view, int32_t x, int32_t y, uint32_t buttons);
// Removes the node's IK effector; the chain's nail, or null.
void* ikRemoveEffector(void* node);
void ikPushPoseUndo(void* node, const TransformRecord* total, void* nail);
// Makes the view look through the object; -1 for none or on failure.
int32_t eyeLinkAttach(View* view, void* object);
// Removes the eye link of the object the view looks through.
void eyeLinkDetach(View* view);
void ikInitJointPresets();
void ikSplitHierarchyCommand(int32_t flag);
// Animation: the object whose origin the eye keeps in focus (the object
// named by the path-motion link of kind 1 of the object the eye looks
// through), or null.
[[nodiscard]] void* eyeFocusObject(EyeNode* eye);
// 0 unless the joint preset, the joint tool or the bone tool applies to
// the current object; with doIt they act.
int32_t ikJointApplyPreset(int32_t doIt);
int32_t ikSelectJointTool(int32_t doIt);
int32_t ikSelectBoneTool(int32_t doIt);
