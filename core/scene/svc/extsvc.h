// What the scene's files and node kinds ask of skeletons and physics, and
// of the plug-in host. Until those exist the physics settings chunk is kept
// as it was read, links need no repair, and filter nodes are bare nodes.
#pragma once
#include <cstdint>

struct ChunkFile;

// Reads or writes the scene physics chunk "PhAS" (id 0, parent 0).
[[nodiscard]] int32_t physSceneChunkIO(ChunkFile* f);
void ikRelinkAfterLoad(void* root);
void physClearForces(void* root);
[[nodiscard]] int32_t physRelinkAfterLoad();
void physSyncCenterOfGravity();
void physSetCenterOfGravity(void* physAttr, const float* centre);
[[nodiscard]] int32_t plugCreateFilterNode(void* parent, void** out);
void plugSyncFilterState();
// Resolves the materials of every polyhedron of the tree (object tools):
// an empty table gets its default material, and the missing texture files
// are collected. 0, or the first failure (errNoMemory); every polyhedron
// is visited regardless.
int32_t polyhUpdateMaterialsTree(void* root, char** missing);
