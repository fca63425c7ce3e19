// Lattice links of deformed polyhedra: repaired after a load, and put back
// or re-applied around an edit of the tree.
#pragma once

#include <cstdint>

[[nodiscard]] int32_t deformRelinkAfterLoad(void* root);
// Every deformed polyhedron of the tree puts back (suspend) or re-applies
// (resume) its lattice deformations.
void deformSuspendTree(void* tree);
void deformResumeTree(void* tree);
// Resumes only through the links whose lattice's owner is selected.
void deformResumeSelectedTree(void* tree);
// The links of the tree's polyhedra to the lattice must be recomputed from
// their coordinates (link flag 16); a null tree or lattice does nothing.
void deformMarkLinksDirty(void* root, void* lattice);
// Dynamic quadrangle subdivision of the deformed polyhedra (those with
// deformation flags) set from state 71 bit 0x400: made, or taken back,
// when apply is non-zero. 0; -1 when the tables cannot be built.
int32_t deformSetQuadOption(void* root, int32_t apply);
// The same, as the point-edit tool asks for it.
int32_t deformRefreshSubdivTree(void* root, int32_t apply);
// State 71 bit 0x400 follows the tree's deformation flags (the last
// deformed polyhedron's).
void deformSyncQuadOption(void* root);
