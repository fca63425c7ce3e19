// Stand-ins (weak least forms) of a subsystem not built yet.
// Skeletons: the drags, panels, tools and drawing not built yet.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

struct ModelingTool;
struct DrawContext;
struct TransformRecord;
struct View;

void ikInitJointPresets();
// 0 unless the joint preset, the joint tool or the bone tool applies to
// the current object; with doIt they act.
int32_t ikJointApplyPreset(int32_t doIt);
int32_t ikSelectJointTool(int32_t doIt);
int32_t ikSelectBoneTool(int32_t doIt);
// The joint the IK panels show: a joint, nail or effector selected
// becomes it; released, the custom preset is shown again.
void ikSetEditedJoint(void* joint);
void ikReleaseEditedJoint(void* joint);
// The edited joint whose degrees of freedom a new joint copies, or null.
[[nodiscard]] void* ikEditedJoint();
// The draw slots of joints, nails, effectors and bones; 0.
int32_t ikJointDraw(void* joint, DrawContext* req);
int32_t ikNailDraw(void* nail, DrawContext* req);
int32_t ikEffectorDraw(void* effector, DrawContext* req);
int32_t ikBoneDraw(void* bone, DrawContext* req);
