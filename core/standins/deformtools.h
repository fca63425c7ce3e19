// Stand-ins (weak least forms) of a subsystem not built yet.
// The deformation tools: no lattice is active in a tool, nothing is cut or
// selected.
// The change that builds the subsystem deletes this file and its body file.
#pragma once

#include <cstdint>

// The links of the object to the lattice must be recomputed.
void deformMarkLinksDirty(void* obj, void* lattice);
