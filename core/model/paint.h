// Material painting: a face, a whole object tree, a material everywhere it
// is used ("paint over"), vertex colours; each step undoable. Tree steps
// keep snapshots (PaintState nodes, class 37) of every polyhedron's
// material assignment and swap them on undo and redo.
#pragma once

#include <cstdint>

struct FaceMaterialTable;
struct MaterialNode;
struct Polyhedron;
struct UndoRecord;

inline constexpr uint16_t kClassPaintState = 37;
inline constexpr int32_t kPaintPushUndo = 1;
inline constexpr int32_t kPaintClearColours = 2;

// One corner colour taken off a face: its vertex and the four bytes.
struct PaintCornerColour {
    uint32_t vertex;
    uint32_t colour;
};

// The undo record of one painted face. A caller's local record is reused
// from step to step; the pushed step keeps its own copy.
struct PaintFaceRecord {
    Polyhedron* poly;
    int32_t face;
    MaterialNode* oldMaterial;
    MaterialNode* newMaterial;
    int32_t colourCount;
    PaintCornerColour* colours;
};

// Paints the face with the material (flags kPaint*; kPaintPushUndo needs
// the record). 1 when the face's slot changed, else 0.
int16_t polyhPaintFace(Polyhedron* p, int32_t face, MaterialNode* m, int32_t flags,
                       PaintFaceRecord* record);
int32_t paintFaceUndoHandler(UndoRecord* rec, int32_t op, void* payload);
// Every corner of every face using the vertex gets the colour (null: no
// colour); 1 when a face changed. undo != 0 pushes one step.
int16_t polyhPaintVertex(Polyhedron* p, uint32_t vertex, const uint32_t* colour, int32_t undo);
// The corners of the face at the vertex (outline, then holes): old colour
// reported, the new one stored when given. 1 when a corner matched.
int32_t paintCornerColourAt(Polyhedron* p, int32_t face, uint32_t vertex, const uint32_t* colour,
                            uint32_t* oldColour);
int32_t paintVertexUndoHandler(UndoRecord* rec, int32_t op, void* payload);

// Snapshot, apply and push one undo step for the whole tree (hidden
// levels of detail skipped). 0, or the operation's negative result.
int32_t paintTreeUndoable(void* tree, int32_t (*operation)(Polyhedron*, void*), void* argument);
int32_t paintTreeUndoHandler(UndoRecord* rec, int32_t op, void* payload);
void paintDropUndo();
// Every polyhedron of the tree on a single copy of the material.
int32_t paintObjectTree(void* tree, MaterialNode* material);
// Every material equal to old in the tree takes the fields of fresh.
int32_t paintReplaceTree(void* tree, MaterialNode* fresh, MaterialNode* old);

// The material panel's tools; each activates its tool and returns 1.
int32_t paintSelectInspectTool(int32_t on);
int32_t paintSelectFaceTool(int32_t on);
int32_t paintSelectVertexTool(int32_t on);
int32_t paintSelectReplaceTool(int32_t on);
