// Redraw timing and detail control: per view and object a render record
// predicts the draw time at the object's level of detail and weighs how
// much the object matters to the picture; before each interactive frame
// the levels are balanced against the frame budget. The predictions come
// from a cost model corrected by measured redraw times.
#pragma once

#include <cstdint>

#include "core/base/list.h"
#include "core/base/node.h"
#include "core/view/view.h"

// Attribute class 4101: one per view and object the model looked at.
struct ViewRenderRecord {
    AttrHeader head;
    ListNode rankLink;
    uint16_t controlFlags;  // 1 fixed, 2 skip when unchanged, 8 may not drop to the box
    View* view;
    void* object;  // null for the whole-view record
    uint16_t level;
    void* cursor;  // level-of-detail groups: the child shown
    float priority;
    float time;
    float importance;
    float position[3];
    float prevPosition[3];
    uint16_t prevLevel;
    void* prevCursor;
    uint16_t minLevel;
    float box[6];  // normalised screen min x, y, z, max x, y, z
    IRect screenRect;
    float screenSize;
    float area;
};

// The clock of every measurement (GetTickCount unless a test sets one);
// null restores GetTickCount.
void viewTimingSetClock(uint32_t (*clock)());
[[nodiscard]] uint32_t viewTimingNow();

void viewMeasureLoopSpeed();
void viewResetSpeedSums();
void viewAddSpeedSample(View* view, float predicted, int32_t measuredMs);
void viewUpdateSpeedFactors();
void viewMeasureDrawSpeed(View* view);
[[nodiscard]] float viewEstimateNode(View* view, void* node, uint16_t flags);
[[nodiscard]] float viewsEstimateRedrawTime(void* object, uint16_t flags);
float viewsBalanceDetail();
float renderRecordsStartFrame();
void viewsDropRenderRecords();
[[nodiscard]] int32_t viewRecordsChangedArea(View* view, uint32_t unused, IRect* out);
[[nodiscard]] ViewRenderRecord* viewFindRenderRecord(View* view, void* node, uint16_t* level);
void lodShowCursor(void* group, ViewRenderRecord* record);
// Waits out the rest of the frame with a counting loop; the steps run.
int32_t viewFrameDelay(int32_t elapsedMs);

// What the model holds, for the tests and the drivers.
struct ViewTimingState {
    float loopUnit;
    float wireFactor;
    float solidFactor;
    float pixelCost;  // ms per pixel of the 3-D drivers; 0 while unknown
    float lightFactor;
    float sums[4];  // predicted and measured, "Wire" then "ThreeDR"/"D3D"
    int32_t drawSpeedMeasured;
    int32_t balanceRounds;  // rounds of gaining and degrading of the last balance
};
[[nodiscard]] ViewTimingState* viewTimingState();
// The ranking list, highest priority first.
[[nodiscard]] ViewRenderRecord* viewRankFirst();
[[nodiscard]] ViewRenderRecord* viewRankNext(ViewRenderRecord* r);
