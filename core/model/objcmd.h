// Object commands on the current object's tree: the mirror and its undo,
// face flips, the orientation repair the importers run, and the tree
// listing. Faces run clockwise seen from outside (core/scene/poly/polyh.h),
// so a repaired closed solid has its face normals pointing into it.
#pragma once
#include <cstdint>

struct PolyFace;
struct Polyhedron;
struct TransformRecord;
struct UndoRecord;

// Mirrors the current object along the world y axis about its axes
// position; faces are flipped back so that they keep facing out.
void objcmdMirror();
void objcmdMirrorApply(void* object, const TransformRecord* record);
// The undo step of a mirror on node (no payload): undo mirrors again.
int32_t objcmdPushMirrorUndo(void* node);
int32_t objcmdMirrorUndoHandler(UndoRecord* record, int32_t op, void* payload);

// Reverses the outer loop and every hole; the normal corners follow.
void polyhFlipFace(PolyFace* face);
// Every face of every polyhedron of the tree; vertex normals go stale.
int32_t polyhFlipNormalsTree(void* node);
// Makes faces that share an edge run it in opposite directions; flags bit
// 1 also turns each connected part to face out. 0, or -2 without memory
// (the faces unchanged).
int32_t polyhOrientFaces(Polyhedron* poly, int32_t flags);
// polyhOrientFaces on every polyhedron of the tree; stops at the first -2.
int32_t polyhOrientFacesTree(void* node, int32_t flags);

// The axes row (state 316): 2 Normalize Rotation, 4 Normalize Location,
// 8 Normalize Scale, 0x10 axes to the object's centre, 0x20 the Axes
// object command, 0x40 Toggle Grid mode.
void objcmdAxesCommand(uint16_t bit);
void objcmdAxesApply(TransformRecord* record);
void objcmdRegisterStateHandlers();

// The tree listing, one line per node and attribute. Lines go to the sink
// when one is set, else nowhere.
void objcmdPrintTree(void* node, int32_t depth, uint8_t* continuation);
void objcmdSetTraceSink(void (*sink)(const char* line, void* argument), void* argument);
