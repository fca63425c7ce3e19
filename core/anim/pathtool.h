// The path editing tool and the drags of path points, tangent handles, key
// times and whole paths (see pathtool.cpp and pathdrag.cpp).
#pragma once

#include <cstdint>

#include "core/anim/path.h"
#include "core/base/xform.h"

struct Contour;
struct ModelingTool;
struct NavContext;
struct UndoRecord;
struct View;

// Tool flags: a spline is being turned into a polygon, an erase runs, the
// next conversion is skipped, a point drag has taken its first step.
inline constexpr uint8_t kPathToolConverting = 1;
inline constexpr uint8_t kPathToolErasing = 2;
inline constexpr uint8_t kPathToolSkipConversion = 4;
inline constexpr uint8_t kPathToolDragging = 8;
extern uint8_t pathToolFlags;

// The payload of the tool's undo records.
struct PathEditUndo {
    uint16_t kind;  // 1 added, 2 closed, 4/8 moved, 16 whole path, 32 inserted, 64 deleted (+128 opened)
    uint16_t selected;
    float position[3];
    float tension, continuity, bias;
    TransformRecord whole;
    uint16_t spanStart;
    uint16_t spanEnd;
};

int32_t pathToolActivate(int32_t on);
void pathSetDrawMode(uint16_t mode);
int32_t pathToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t argument);
int32_t pathToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t keys);
void pathCommand(uint16_t code);
void pathSetDisplayMode(uint16_t value);
void pathRefreshDisplay();
int32_t pathSelectPoint(View* view, int32_t x, int32_t y, uint32_t keys);
void pathSnapToGrid(float* point);
int32_t pathAddPointAtEnd(View* view, int32_t x, int32_t y);
int32_t pathCloseSpline();
int32_t pathInsertPoint(View* view, int32_t x, int32_t y, uint32_t keys);
int32_t pathDeletePoint(void* obj);
[[nodiscard]] Contour* pathSplineToContour(void* obj);
int32_t pathEditUndoPush(AnimPathData* pd, const PathEditUndo* payload);
int32_t pathEditUndoOp(UndoRecord* rec, int32_t op, void* payload);

// Drags.
int32_t pathPointDragBegin(void* obj, NavContext* ctx);
int32_t pathPointDragStep(void* ctx, int32_t dx, int32_t dy, uint32_t keys);
int32_t pathPointDragEnd(void* obj, NavContext* ctx);
int32_t pathWholeDragBegin(void* obj, NavContext* ctx);
int32_t pathWholeDragStep(void* ctx, int32_t dx, int32_t dy, uint32_t keys);
int32_t pathWholeDragEnd(void* obj, NavContext* ctx);
// The spline parameters that make the key's tangent T (incoming or
// outgoing) given its neighbours' positions; keys: the drag's key bits.
void pathSolveTangent(const float* p, const float* k, const float* n, const float* T, bool incoming,
                      uint32_t keys, float* tcb);
