// Stand-ins (weak least forms) of a subsystem not built yet.
// The deformation tools: no lattice is active in a tool, nothing is cut or
// selected.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

[[nodiscard]] const int32_t* deformGetDrawEdges(void* obj);
[[nodiscard]] int32_t deformIsActiveOn(void* obj);
[[nodiscard]] int32_t deformFlagsCreate(void* owner, void** out);
void deformCutLinksOutside(void* root);
// Brings the deformation vertex store of the polyhedron to its vertex count.
void deformResizeVertexStore(void* polyh);
// 0 unless the current object can be deformed; with doIt activates the
// deformation tool.
int32_t deformSelectTool(int32_t doIt);
// The lattice the deformation tool is editing, or null.
[[nodiscard]] void* deformGetActive();
