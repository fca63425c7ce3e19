// The magnetic tool: one object (the moving one, index 0) is turned and
// placed so that a face of it lies against a face of another (the anchor,
// index 1), and from then on moves over the anchor keeping that contact.
#pragma once

#include <cstdint>

#include "core/base/geomtypes.h"

struct AdjacencyRecord;
struct AdjFace;
struct AdjEdge;
struct ModelingTool;
struct ModelingToolDesc;
struct NavContext;
struct Polyhedron;
struct UndoRecord;

struct MagnetState {
    int16_t pickCount;
    void* root;  // the current object's root when picking began
    AdjacencyRecord* record[2];
    AdjFace* face[2];
    uint8_t contactKind;  // 0 face on face, 1 edge of the anchor, 2 edge of the moving object
    AdjEdge* edge;
    float edgeAxis[3];
    float edgePivot[3];
    float edgeNormal1[3];
    float edgeNormal2[3];
    float edgeY[3], edgeZ[3];  // the frame's other axes: z the other object's contact normal
    int32_t edgeOther;
    float edgeMid[3];
    float rollSign;
    Mx34 work[2];    // the objects' matrices without scale
    Mx34 placed[2];  // the same as placed
    float snapAngle, snapCos, snapSin;
    void* lastObject;
    int32_t lastFace;
    void* refused;
    uint16_t slide313, slide312, roll313, roll312;
    uint16_t suspended313;
    bool scaled;  // a scale step was made since the last panel command
};

extern MagnetState magnetState;
extern const ModelingToolDesc magnetPickToolDesc;  // 148
extern const ModelingToolDesc magnetMoveToolDesc;  // 154

// The handlers of the panel's states 587, 618 and 619 (the tool button,
// 551 bit 64, reaches the tool through the handler of 587).
void magnetRegisterStateHandlers();
void magnetStart();
void magnetEnd();
void magnetPanelCommand(uint16_t index, uint16_t value);
void magnetOnUiChange(uint16_t index, uint16_t value);
int32_t magnetPickEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                        intptr_t argument);
int32_t magnetPickClick(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t magnetMoveEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                        intptr_t argument);
int32_t magnetMoveDrag(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t magnetReplayPick(uint16_t message, int32_t x, int32_t y, uint16_t argument);
[[nodiscard]] Polyhedron* magnetCheckObject(void* object);
[[nodiscard]] AdjacencyRecord* magnetGetShapeData(Polyhedron* p);
// The pick of one face of a polyhedron (the click after its face is found):
// stores it under the pick count and attaches at two. 0, or -1 when the
// tool was switched off.
int32_t magnetPickPolyFace(Polyhedron* p, int32_t faceIndex);
void magnetAttach();
[[nodiscard]] int32_t magnetAutoPickFace();
void magnetFaceCentroid(const AdjFace* face, const Mx34* m, float* out);
int32_t magnetUndoHandler(UndoRecord* record, int32_t op, void* payload);
void magnetRecordKeys(void* object);
void magnetClearCaches();
void magnetRefreshShape(AdjacencyRecord* record);
// The unit outward normal of an adjacency face through a matrix.
void magnetFaceNormal(const AdjFace* face, const Mx34* m, float* out);

// ---- motions (magnetmotion.cpp) ---------------------------------------------
// The frame of the contact edge (kinds 1 and 2) from the working matrices.
void magnetEdgeFrame();
// The contact edge's midpoint (the mean of its two vertices, in its owner's
// shape coordinates).
void magnetEdgeMidpoint();
void magnetDragSetup(NavContext* ctx, void* object);
// One mouse step of a drag: the magnetic step applied to the object. 0.
int32_t magnetDragStep(void* context, int32_t dx, int32_t dy, uint32_t flags);
// Replaces the context's step by the magnetic step of one mouse step; 1
// when the step moves anything, else 0.
int32_t magnetApplyMotion(NavContext* ctx, uint32_t flags, int32_t dx, int32_t dy);
