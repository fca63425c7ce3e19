// Stand-ins (weak least forms) of a subsystem not built yet.
// The deformation tools: no lattice is active in a tool, nothing is cut or
// selected.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// Fits a surface-deformation lattice to a face of the object.
void deformFitToFace(void* object, uint32_t face, void* lattice);
// The links of the object to the lattice must be recomputed.
void deformMarkLinksDirty(void* obj, void* lattice);
// The dynamic quadrangle subdivision option applied to the deformed
// polyhedra of a tree (apply: also their subdivision); -1 on failure.
int32_t deformRefreshSubdivTree(void* root, int32_t apply);
// Bakes the surface deformations of the object into vertex keys.
void sculptBakeTree(void* object);
