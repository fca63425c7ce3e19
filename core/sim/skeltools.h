// The tools that reshape skeletons after they exist.
//
// The joint-edit tool (151) drags the handles that a joint's draw slot
// makes pickable: the centre moves the joint, a connector tip turns a
// connector axis, a limit or stiffness segment changes that limit or
// stiffness; clicking a connector with "Disconnect object from joint" or
// Ctrl takes that side off. The joint-connect tool (152) picks a new
// object for a connector without one. Each edit pushes a joint-edit undo
// record on the joint.
//
// The skeleton copy replaces every polyhedron of an IK chain by a bone
// with its name, axes and transform; the bone tool (156) drags objects
// onto empty bones as skin.
#pragma once

#include <cstdint>

struct Joint;
struct ModelingTool;
struct NavContext;
struct View;

// ---- joint edit and connect ------------------------------------------------
// The first joint of the subtree (pre-order over sub-objects) that passes
// the test (null: any).
[[nodiscard]] Joint* ikFindJointInTree(void* node, bool (*test)(Joint*));
[[nodiscard]] bool ikJointHasFreeSide(Joint* j);
// 0 unless the current object holds a joint and is not a metaball group;
// with doIt the joint-edit tool becomes active.
int32_t ikSelectJointTool(int32_t doIt);
// The edit mode of the handle under the cursor (the joint hit gets it and
// becomes current when it was not), or 0.
uint16_t ikPickHandle(View* view, int32_t x, int32_t y, uint32_t flags);
uint16_t ikPickHandleInTree(void* node, View* view, int32_t x, int32_t y, uint32_t flags);
int32_t ikEditToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t ikEditToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                        intptr_t argument);
void ikEditDragBegin(Joint* j, NavContext* ctx, uint32_t flags);
// One mouse step; the context is a NavContext followed by the joint.
int32_t ikEditDragStep(void* context, int32_t dx, int32_t dy, uint32_t flags);
void ikEditDragEnd(Joint* j, NavContext* ctx);
// Takes the side of the current joint's edit mode (3 or 4) off, or starts
// the joint-connect tool for a side without object; 0 without a current
// joint.
int32_t ikDisconnectObject(int32_t doIt);
int32_t ikConnectToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t ikConnectToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                           intptr_t argument);
void ikPushJointEditUndo(Joint* j, void* object);
void ikDropJointEditUndo();

// ---- skeleton copy and bone tool ------------------------------------------
// A copy of the current object's tree with bones in place of the IK-held
// polyhedra; 0 or the tree copy's error.
int32_t ikMakeSkeletonCopy(void** out);
int32_t ikSkeletonCopyNode(void* node, void** out);
// 0 unless the current object is a group or roots an IK chain; with doIt
// the bone tool becomes active.
int32_t ikSelectBoneTool(int32_t doIt);
int32_t ikBoneToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                        intptr_t argument);
int32_t ikBoneToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
// The empty bone of the skeleton nearest to the object's origin (within
// 1.0) gets the object as its skin; null when none is near enough.
void* ikAttachSkinToBone(void* skeleton, void* object);
void ikFindNearestBone(void* node, const float* point, float* best, void** bone);
// Moves the bone's joints onto the skin's surface; 1 when one moved.
int32_t ikFitBoneToSkin(void* bone, void* object);
