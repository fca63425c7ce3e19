// Lattice links of deformed polyhedra: repaired after a load, and put back
// or re-applied around an edit of the tree.
#pragma once

#include <cstdint>

[[nodiscard]] int32_t deformRelinkAfterLoad(void* root);
// Every deformed polyhedron of the tree puts back (suspend) or re-applies
// (resume) its lattice deformations.
void deformSuspendTree(void* tree);
void deformResumeTree(void* tree);
