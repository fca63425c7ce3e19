// What the scene's meshes ask of point editing and deformation. Until the
// point-edit and deformation tools exist no edit or lattice is ever active
// in a tool: there are no vertex marks and no partial edge lists.
#pragma once
#include <cstdint>

// The per-vertex byte map of the edit in progress on the object, and its
// length; null and 0 when there is none.
[[nodiscard]] const uint8_t* peditGetVertexMarks(void* obj, uint32_t* count);
[[nodiscard]] const int32_t* peditGetDrawEdges(void* obj);
[[nodiscard]] const int32_t* deformGetDrawEdges(void* obj);
[[nodiscard]] int32_t deformIsActiveOn(void* obj);
// Every deformed polyhedron of the tree puts back (suspend) or re-applies
// (resume) its lattice deformations.
void deformSuspendTree(void* tree);
void deformResumeTree(void* tree);
