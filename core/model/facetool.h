// The face tools of point editing: Flip Face(s) (tool 157) reverses every
// face the pointer passes over during one drag, Delete Face (tool 120)
// removes the face clicked, or every selected face when the object carries
// a face selection. Picks are made in the main view. Both tools' undo
// records go when the tool is left.
#pragma once
#include <cstdint>

struct ModelingTool;
struct Polyhedron;
struct UndoRecord;

// Make the flip or the delete tool current; 1.
int32_t facetoolSelectFlip();
int32_t facetoolSelectDelete(int32_t flag);

// The face under (x, y) of the main view within the tree: 0 with the face
// index and its polyhedron, negative when nothing is hit.
int32_t facetoolPickFace(void* tree, int32_t x, int32_t y, uint32_t flags, int32_t* face,
                         void** object);
int32_t facetoolDeletePick(void* tree, int32_t x, int32_t y, uint32_t flags, int32_t* face,
                           void** object);

int32_t facetoolFlipMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t facetoolFlipEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                          intptr_t argument);
int32_t facetoolDeleteMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t facetoolDeleteEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                            intptr_t argument);

// Removes one face with an undo record that owns it (undo appends it at
// the end of the face array); 0, or negative for a face that is not there.
int32_t facetoolDeleteFace(Polyhedron* poly, int32_t face);
// The selected faces of every polyhedron of the tree go, without undo.
int32_t facetoolDeleteSelected(void* tree);

int32_t facetoolFlipUndo(UndoRecord* record, int32_t op, void* payload);
int32_t facetoolDeleteUndo(UndoRecord* record, int32_t op, void* payload);
