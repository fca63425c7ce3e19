// Stand-ins (weak least forms) of a subsystem not built yet.
// The deformation tools: no lattice is active in a tool, nothing is cut or
// selected.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// The links of the object to the lattice must be recomputed.
void deformMarkLinksDirty(void* obj, void* lattice);
// The dynamic quadrangle subdivision option applied to the deformed
// polyhedra of a tree (apply: also their subdivision); -1 on failure.
int32_t deformRefreshSubdivTree(void* root, int32_t apply);
