// Undo records of point editing and lattices, and the tree walks that take
// back a subdivision, a face operation or a vertex weld. Each push returns
// undoPush's result; the handlers answer the query as the undo stack
// expects (2: never redone; 4: redone only after it was undone).
#pragma once
#include <cstdint>

#include "core/base/xform.h"

struct Lattice;
struct MeshEditRecord;
struct PeditRecord;
struct UndoRecord;

// Payload of a point-edit move: the step and the active time.
struct PeditXformPayload {
    TransformRecord step;
    float time;
};

// Payload of a lattice move.
struct LatticeXformPayload {
    TransformRecord step;
    uint16_t editMode;
    uint32_t point;  // selected point, or the face a surface deformation sits on
    uint8_t sectionAxis;
    uint32_t partner;
    uint16_t sections[3];
    float time;
};

// Payload of the lattice floors: before (all 0 for a new lattice), after.
struct LatticeFloorsPayload {
    uint16_t before[3];
    uint16_t after[3];
};

// Vertex-group step bits of a MeshEditRecord.
inline constexpr uint32_t kEditSelectionStep = 1;
inline constexpr uint32_t kEditFaceStage = 2;

int32_t peditPushXformUndo(void* owner, const TransformRecord* step);
int32_t peditPushSelectionUndo(void* owner, const MeshEditRecord* rec);
int32_t peditPushGroupUndo(PeditRecord* rec, const MeshEditRecord* editRecord);
int32_t deformPushFloorsUndo(Lattice* lattice, const uint16_t* sourceFloors);
int32_t deformPushLatticeXformUndo(Lattice* lattice, const TransformRecord* step,
                                   const uint32_t* source);
// A surface patch moved as a whole on the face it now sits on.
int32_t deformPushPatchMoveUndo(Lattice* lattice, const TransformRecord* step, uint32_t face);
void peditDropXformUndo();

int32_t peditXformUndoHandler(UndoRecord* r, int32_t op, void* payload);
int32_t peditSelectionUndoHandler(UndoRecord* r, int32_t op, void* payload);
int32_t peditGroupUndoHandler(UndoRecord* r, int32_t op, void* payload);
int32_t deformFloorsUndoHandler(UndoRecord* r, int32_t op, void* payload);
int32_t deformLatticeXformUndoHandler(UndoRecord* r, int32_t op, void* payload);

int32_t subdivUndivideTree(void* root, uint32_t bits, int32_t show);
int32_t subdivForgetTree(void* root, uint32_t bits);
int32_t peditUndoPointStep(void* root, TransformRecord* step);
int32_t peditUndoFaceOperation(void* root, const MeshEditRecord* rec);
// The stages of a face operation taken back without choosing a mode: the
// rollback of an operation that failed part-way.
int32_t peditRollbackFaceOperation(void* root, const MeshEditRecord* rec);
int32_t peditUndoTopoLogTree(void* root);
int32_t subdivUndoTree(void* root);
// Take back the last selection step or face stage of the record's last
// group from the polyhedron's newest snapshot, which is then freed.
int32_t peditUndoSelectionStep(PeditRecord* rec);
int32_t peditUndoGroupStage(PeditRecord* rec);
