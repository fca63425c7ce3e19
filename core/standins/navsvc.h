// What navigation asks of subsystems that are not built yet: the object
// information panel (6), skeletons and physics (13), PlastiForm and 3D
// paint (14), point editing (5) and path motion (7). The
// bodies in navsvc.cpp are weak stand-ins with the least behaviour the
// drags rely on: no panel to refresh, no IK chain, no nail, no PlastiForm
// solve, no paint view, no point-edit record, no path.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

struct ModelingTool;
struct TransformRecord;
struct View;

void infoRefreshObjectIfShown();
void infoShowTransform();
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
// One relaxation step of the active PlastiForm deformation.
void plastiSolveStep(const float* frame, const Mx34* matrix, uint16_t mode);
void plastiPushUndo(void* object, int32_t flag);
void plastiRefreshMesh(void* mesh);
void paint3dRefreshView();
void paint3dEndSession();
void peditTreeBeforeTransform(void* node);
void peditTreeAfterTransform(void* node, const TransformRecord* r);
void animPathTouch(void* node);
// Refill the physics panel from a physics (class 47) or wind (55) object.
void physPanelFromObject(void* node);
void physWindPanelFromObject(void* node);
