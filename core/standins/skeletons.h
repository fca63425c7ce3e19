// Stand-ins (weak least forms) of a subsystem not built yet.
// Skeletons: no joints, nails or bones act.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

struct ModelingTool;
struct Mx34;
struct TransformRecord;
struct View;

[[nodiscard]] void* ikGetNailedObject(void* obj);
void ikRelinkAfterLoad(void* root);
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
void ikInitJointPresets();
void ikSplitHierarchyCommand(int32_t flag);
// 0 unless the joint preset, the joint tool or the bone tool applies to
// the current object; with doIt they act.
int32_t ikJointApplyPreset(int32_t doIt);
int32_t ikSelectJointTool(int32_t doIt);
// A joint turned by a matrix (the mirror); 0.
int32_t ikJointTransform(void* joint, const Mx34* m);
int32_t ikSelectBoneTool(int32_t doIt);
