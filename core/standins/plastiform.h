// Stand-ins (weak least forms) of a subsystem not built yet.
// PlastiForm: no bodies, no shapes, nothing to solve.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

[[nodiscard]] int32_t plastiCreate(void** out);
[[nodiscard]] int32_t plastiBodyTagCreate(void** out);
[[nodiscard]] int32_t plastiToolTagCreate(void** out);
// One relaxation step of the active PlastiForm deformation.
void plastiSolveStep(const float* frame, const Mx34* matrix, uint16_t mode);
void plastiPushUndo(void* object, int32_t flag);
void plastiRefreshMesh(void* mesh);
void plastiFreeAll();
[[nodiscard]] void* plastiFindObject(void* node);
// The PlastiForm object's working shape (the savers skip it), or null.
[[nodiscard]] void* plastiWorkingShape(void* plasti);
// Non-zero when node is the object's particle body or working shape.
[[nodiscard]] int32_t plastiIsBodyOrShape(void* plasti, void* node);
// 0 when the user declines to turn the object back into a polyhedron.
int32_t plastiRemove(void* obj);
int32_t plastiRebuildAfterLoad(void* root);
// Sets the PlastiForm panel's mode from the node's PlastiForm object.
void plastiPanelFromObject(void* node);
// The PlastiForm panel follows the selection, or is reset without one.
void plastiPanelRefresh();
void plastiPanelReset();
