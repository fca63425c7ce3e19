// The physics panels and commands, and the physics tools with the handle
// display. The panels' controls are numbered state variables (569-582,
// 643, 644, 651, 654-657); their handlers attach attributes, switch the
// handle being edited, add pins and joints, start and rewind runs, copy
// fields between the panel and the selected attribute (each edit
// undoable), apply material presets and make winds. In the views an
// attribute shows handles (its centre of gravity, its fixation points and
// the tips of its motion and rotation vectors) that the physics tool picks
// and drags; the joint tool ties the selected fixation point to another
// object.
#pragma once

#include <cstdint>

#include "core/sim/phys.h"

struct DrawContext;
struct ModelingTool;
struct View;

inline constexpr uint16_t kPhysToolId = 144;
inline constexpr uint16_t kPhysJointToolId = 145;

// Edit modes of state 569 (the handle a translation edits) and its other
// bits.
inline constexpr uint16_t kPhysEditCentre = 0x4;
inline constexpr uint16_t kPhysEditInitMotion = 0x8;
inline constexpr uint16_t kPhysEditInitOrigin = 0x10;
inline constexpr uint16_t kPhysEditInitVector = 0x20;
inline constexpr uint16_t kPhysEditAccMotion = 0x40;
inline constexpr uint16_t kPhysEditAccOrigin = 0x80;
inline constexpr uint16_t kPhysEditAccVector = 0x100;
inline constexpr uint16_t kPhysEditJoint = 0x200;
inline constexpr uint16_t kPhysPin1 = 0x400;
inline constexpr uint16_t kPhysPin2 = 0x4000;

// Handle codes of a pick.
inline constexpr int32_t kPhysHandleCentre = 1;
inline constexpr int32_t kPhysHandlePoint = 4;
inline constexpr int32_t kPhysHandleInitMotion = 8;
inline constexpr int32_t kPhysHandleInitOrigin = 16;
inline constexpr int32_t kPhysHandleInitVector = 0x1010;
inline constexpr int32_t kPhysHandleAccMotion = 32;
inline constexpr int32_t kPhysHandleAccOrigin = 64;
inline constexpr int32_t kPhysHandleAccVector = 0x1040;
inline constexpr int32_t kPhysHandleKept = 0xFFFF;  // the handle being edited is still hit
// Squared pick radius in pixels (about 12.7).
inline constexpr int32_t kPhysPickRadius2 = 162;

// ---- panels and commands ----------------------------------------------------
void physCommand(int16_t value);
void physPanelApply(uint16_t index, uint16_t value);
void physPanelCommand(int16_t value);
void physObjectCommand(int16_t value);
void physSetAtmosphDensity(uint16_t atom);
void physWindSetStrength(uint16_t atom);
// Fills the panel from the attribute; nothing for null.
void physPanelFromObject(void* node);
void physWindPanelFromObject(void* node);
void physPanelOnSelect(void* node);
// The undo record of an edit of the attribute's fields, copied from source
// (flag 1: the record is undoable).
void physUndoPush(PhysAnim* a, const PhysAnim* source, uint8_t flag);
// The mass as the panel shows it: truncated to 1/1000 up to 1e6.
[[nodiscard]] float physRoundMass(float m);
// The handlers of states 569-574, 579-582, 643, 644, 651, 654 and 655.
void physRegisterStateHandlers();

// ---- tools, picks and drawing -----------------------------------------------
int32_t physToolActivate(int32_t on);
int32_t physJointToolActivate(int32_t on);
int32_t physToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t buttons);
int32_t physToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t argument);
int32_t physJointToolMouse(ModelingTool* tool, int32_t x, int32_t y, uint32_t buttons);
int32_t physJointToolEvent(ModelingTool* tool, int32_t message, int32_t x, int32_t y, intptr_t argument);
// The squared screen distance from (x, y) to the world point in the view.
[[nodiscard]] int32_t physHandleDistance(View* view, const float* p, int32_t x, int32_t y);
// The handle of the attribute under (x, y) by the edit mode m: 0 none,
// kPhysHandleKept, or a handle code (a fixation point hit becomes the
// selected one).
[[nodiscard]] int32_t physHitHandles(PhysAnim* a, View* view, int32_t x, int32_t y, uint16_t m);
[[nodiscard]] int32_t physPickHandle(void* obj, int32_t x, int32_t y);
void physPickAt(void** obj, int32_t x, int32_t y);
int32_t physAnimDraw(void* attr, DrawContext* req);
int32_t physWindDraw(void* wind, DrawContext* req);
// The wind glyph's box in the wind's own coordinates.
void physWindGlyphBox(const PhysWind* w, float* min, float* max);
