// Interactive navigation: the record of one drag (NavContext), the mapping
// of a mouse delta to a transform step, the navigation modes with their
// per-mode settings, and the navigation tool with its object and eye drags.
#pragma once

#include <cstdint>

#include "core/base/xform.h"
#include "core/view/view.h"

struct ModelingTool;

// One interactive drag; lives on the caller's stack.
struct NavContext {
    DriverInstance* driver;
    EyeNode* eye;
    float* objectFrame;  // axes block of the object (origin, x, y, z), or null
    TransformRecord step;
    uint16_t mode;
    uint16_t axes;         // bits 1 X, 2 Y, 4 Z
    uint16_t coordSystem;  // 1 object, 2 world, 4 screen
    float axisMatrix[3][3];
    float depthX, depthY;
    float reserved;
    const float* frameAxes;  // 9 f32
    const float* pivot;
    float stepValues[3];
    float stepRemainders[3];
    uint16_t snapAxes;
    uint16_t worldTool;
    View* view;
    TransformRecord total;
    void* object;
    uint32_t eyeStamp;
    SavedEyeState savedEye;
};

// The per-mode settings that the navigation panel shows (states 312, 313).
struct NavModeSettings {
    uint16_t reserved;
    uint16_t axes[3];  // by kind: move, rotate, scale
    uint16_t axesDisabled[3];
    uint16_t coordSystem[3];
    uint16_t coordDisabled[3];
};
static_assert(sizeof(NavModeSettings) == 13 * sizeof(uint16_t));

// The world frame: identity axes.
extern const float kNavWorldFrame[9];

// ---- drag mapping ----------------------------------------------------------
void navSetupContext(NavContext* ctx, View* view, void* node);
void navSetupToolContext(NavContext* ctx, View* view, void* node);
void navSetupVertexContext(NavContext* ctx, View* view, void* node);
// Dragging a joint's centre or axes: the frame follows the joint's edit
// mode; flags are the drag's button word.
void navSetupJointContext(NavContext* ctx, View* view, void* joint, uint8_t flags);
void navSetupWorldContext(NavContext* ctx, View* view);
void navSetAxes(NavContext* ctx, const float frame[9]);
// Rotation axes from three world vectors (9 f32): each row of the axis
// matrix is the screen direction that turns about that vector.
void navRotationAxes(NavContext* ctx, const float* axes);
// Builds ctx->step from a pixel delta and the button word (1 right, 2
// left, 4 Shift, 8 Ctrl); kind 0 when there is nothing to do. Always 0.
uint32_t navApplyDrag(NavContext* ctx, int32_t dx, int32_t dy, uint16_t buttons);
// Step snapping of the three amounts; the number of axes left to apply.
int32_t navSnapStep(NavContext* ctx, float amounts[3], uint16_t angular);

// ---- modes and settings ------------------------------------------------------
// The view id whose eye a state 306 bit navigates, 0 for none.
[[nodiscard]] uint16_t navModeIndex(int16_t state306Value);
// The kind (0 move, 1 rotate, 2 scale) of the current mode, 0xFFFF for none.
[[nodiscard]] uint16_t navCurrentModeIndex();
// The step values (3 f32) of the current mode, or null.
[[nodiscard]] float* navCurrentRecord();
[[nodiscard]] uint16_t* navCurrentLockWord();
void navGetSettings(NavModeSettings* out);
void navSetSettings(const NavModeSettings* in);
void navUpdateMode(uint16_t state, uint16_t value, int32_t force);
void navApplyModeAxes(uint16_t state, uint16_t value);
void navToggleAxisLock(int32_t bits);
void navSetStepValue(uint16_t state, int32_t value);
void navStoreModeLocks();
void navHierarchyStep(int16_t bit);
// The handlers of states 307-310, 312, 313, 315 and 588.
void navRegisterStateHandlers();

// ---- the navigation tool -----------------------------------------------------
inline constexpr uint16_t kNavToolId = 110;
// Makes the navigation tool current when on is non-zero; 1.
int32_t navActivateTool(int32_t on);
int32_t navToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t buttons);
int32_t navToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t argument);
void navBeginDirect(void* node, NavContext* ctx);
int32_t navDragStep(void* ctx, int32_t dx, int32_t dy, uint32_t buttons);
void navFinishRedraw(void* node, NavContext* ctx);
// -1 when the context has no view, else 0.
[[nodiscard]] int32_t navBegin(void* node, NavContext* ctx);
int32_t navEyeDragStep(void* ctx, int32_t dx, int32_t dy, uint32_t buttons);
void navEnd(void* node, NavContext* ctx);
void navPreviewTree(View* view, const SavedEyeState* saved, const TransformRecord* total);
// Pushes the undo record of an object transform; undoPush's result.
int32_t navApplyToTree(void* node, const TransformRecord* r, uint8_t flag);
