// What the scene's node kinds and files ask of point editing and
// deformation, and of the object tools. Until those modules exist there
// are no lattice links to repair or cut and the controls stay as they
// are. Materials are attached to a polyhedron by their table index alone,
// and face orientation is not repaired yet.
#pragma once
#include <cstdint>

#include "core/base/geomtypes.h"

#include "core/model/pick.h"

[[nodiscard]] int32_t deformRelinkAfterLoad(void* root);
void deformCutLinksOutside(void* root);

void selEraseCurrobj(int32_t a, int32_t b);

struct Polyhedron;
struct MaterialNode;

// Makes the material a child of the polyhedron at the face-material table
// index its faces name.
void polyhAttachMaterial(Polyhedron* p, MaterialNode* m, uint16_t index);
// Makes the faces of every polyhedron of the tree agree across shared
// edges (flag 1: and face outward).
void polyhOrientFacesTree(void* root, int32_t flags);
// Greys and enables the controls for the current object (and tells the
// active extension, the key-frame editor and the filter slots).
void selUpdateControls();
// 0 unless the current object can be deformed; with doIt activates the
// deformation tool.
int32_t deformSelectTool(int32_t doIt);
