// The polygon tools on the ground plane (z = 0): the polygon tool (111)
// places corners one by one, the regular polygon tool (112) drags one from
// its centre, the combine tool (134) combines two flat objects picked one
// after the other. The panel's mode (state 101) says what a new polygon
// does: 1 it becomes a new object, 2 union, 4 subtract from, 8 intersect
// with the selected flat object, whose outlines the tools hold while they
// are active.
#pragma once
#include <cstdint>

struct Contour;
struct ModelingTool;
struct UndoRecord;

// Puts the object in the current object's place with an undo record that
// swaps them back; the failure of the replacement, else 0.
int32_t drawtoolReplaceCurrobj(void* object);
int32_t drawtoolReplaceUndo(UndoRecord* record, int32_t op, void* payload);

int32_t polytoolSelect(int32_t flag);
int32_t rpolytoolSelect(int32_t flag);
int32_t polycombSelectTool(int32_t flag);

int32_t polytoolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t polytoolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t argument);
int32_t rpolytoolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t rpolytoolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                       intptr_t argument);
int32_t polycombToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t flags);
int32_t polycombToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y,
                          intptr_t argument);
int32_t polytoolPointUndo(UndoRecord* record, int32_t op, void* payload);

// x and y to the nearest multiple of 0.5 when the grid option (state 0
// bit 2) is on.
void polytoolSnap(float* point);
// The regular polygon of n corners about the centre, the first at the
// corner point, each next turned by 2 pi / n counter-clockwise; one point
// for n below 2. Null without memory.
[[nodiscard]] Contour* rpolytoolBuild(const float* centre, const float* corner, int32_t n);
