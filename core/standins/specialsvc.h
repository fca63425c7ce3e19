// What the scene's files and picks ask of metaballs, PlastiForm and 3D
// paint. Until those modules exist there is no painting session, no
// PlastiForm object and nothing to rebuild after a load.
#pragma once
#include <cstdint>

void paint3dAbortSession();
void plastiFreeAll();
[[nodiscard]] void* plastiFindObject(void* node);
// The PlastiForm object's working shape (the savers skip it), or null.
[[nodiscard]] void* plastiWorkingShape(void* plasti);
// Non-zero when node is the object's particle body or working shape.
[[nodiscard]] int32_t plastiIsBodyOrShape(void* plasti, void* node);
// 0 when the user declines to turn the object back into a polyhedron.
int32_t plastiRemove(void* obj);
void paint3dRelinkAfterLoad(void* root);
void mbRebuildAfterLoad(void* root);
int32_t plastiRebuildAfterLoad(void* root);
// Sets the PlastiForm panel's mode from the node's PlastiForm object.
void plastiPanelFromObject(void* node);
