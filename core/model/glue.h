// Gluing: with an object current, the glue tool picks a second object in
// the main view and combines the two by the mode of state 76: bit 1 as
// siblings, 2 as a child pair under a new group, 4 to one level (a picked
// group's members join one by one), 32 as levels of detail. Gluing cannot
// be undone and clears the whole undo history.
#pragma once

#include <cstdint>

struct ModelingTool;

// 0 when the current object cannot be glued to; with doIt activates the
// glue tool; else 1.
uint32_t glueSelectTool(int32_t doIt);
int32_t glueToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t glueToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                      intptr_t argument);
// Picks at the window point of the main view and glues by the mode.
void glueToolPick(struct View* view, int32_t x, int32_t y);

// Glue node to the current object.
void selGlueAsSibling(void* node);
void selGlueAsChild(void* node);
void selGlueOneLevel(void* node);
void lodGlueLevel(void* node);
// The same inside a metaball group, over its primitive list.
void mbGlueAsSibling(void* node);
void mbGlueAsChild(void* node);

// Adds the face counts of every polyhedron of the node's tree to count.
void nodeCountFacesTree(void* node, uint32_t* count);
