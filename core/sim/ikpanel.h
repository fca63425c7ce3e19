// The IK options, the joint presets and the joint panel. Seven preset
// joints live outside the scene for the whole run; one of them, or a real
// joint, is the edited joint whose degrees of freedom, limits and
// stiffness states 621-640 show. A new joint copies the edited joint.
// The handlers of states 620 (options), 621-640 (joint fields), 641 (IK
// commands), 652 (connector display) and 661 (skeleton dressing) are
// registered by ikRegisterStateHandlers.
//
// Holds: after every panel edit the state shows the field's actual value
// (scaled and truncated toward zero); a rotation's limits contain its
// value and never span more than one full turn; a field is never made
// NaN or infinite (such an edit is refused and the field keeps its value).
#pragma once

#include <cstdint>

#include "core/base/stateids.h"
#include "core/sim/skelpose.h"

struct IkDof;
struct Joint;

// 620 bits (the solver's own in skelpose.h).
inline constexpr uint16_t kIkOptJointToAxes = 0x0004;
inline constexpr uint16_t kIkOptToggle10 = 0x0010;
inline constexpr uint16_t kIkOptReselectNails = 0x0100;
inline constexpr uint16_t kIkOptReselectJoints = 0x0200;
inline constexpr uint16_t kIkOptEditTool = 0x0400;
inline constexpr uint16_t kIkOptDrawJoints = 0x0800;

// 641 bits.
inline constexpr uint16_t kIkCmdPresets = 0x007F;
inline constexpr uint16_t kIkCmdCustom = 0x0001;
inline constexpr uint16_t kIkCmdEditJoints = 0x0200;
inline constexpr uint16_t kIkCmdDisconnect = 0x0400;
inline constexpr uint16_t kIkCmdSkeletonCopy = 0x1000;
inline constexpr uint16_t kIkCmdBoneTool = 0x2000;

// 652 bits.
inline constexpr uint16_t kIkConnNone = 0x20;
inline constexpr uint16_t kIkConnAll = 0x40;
inline constexpr uint16_t kIkConnSel = 0x80;

// 617 bits.
inline constexpr uint16_t kPanelJoint = 0x2;
inline constexpr uint16_t kPanelDressSkeleton = 0x200;

// Makes the seven presets and shows the custom one.
void ikInitJointPresets();
// The preset of a 641 bit (0x1 to 0x40), or null.
[[nodiscard]] Joint* ikPreset(uint16_t bit);
[[nodiscard]] bool ikIsPreset(const Joint* j);
// The edited joint whose degrees of freedom a new joint copies.
[[nodiscard]] void* ikEditedJoint();
void ikSetEditedJoint(void* joint);
// The custom preset takes the place of a joint that goes away.
void ikReleaseEditedJoint(void* joint);
// States 622-640 from the edited joint.
void ikPanelShowJoint();

// The edits shared with the joint-edit tool: the amount is added, the
// result clamped, and the state (or states) written with the new value.
void ikEditStiffness(IkDof* dof, float amount, uint16_t state);
void ikEditTransHigh(IkDof* dof, float amount, uint16_t state);
void ikEditTransLow(IkDof* dof, float amount, uint16_t state);
void ikEditRotHigh(IkDof* dof, float amount, uint16_t highState, uint16_t lowState);
void ikEditRotLow(IkDof* dof, float amount, uint16_t lowState, uint16_t highState);

// The state handlers (index, the control's value, the old value).
void ikJointPanelEdit(uint16_t state, uint16_t value, uint16_t old);
void ikPanelCommand(uint16_t state, uint16_t bit, uint16_t old);
void ikSetOptions(uint16_t state, uint16_t bit, uint16_t old);
void ikSetDisplayMode(uint16_t state, uint16_t bit, uint16_t old);
void ikSetDisplayFlags(uint16_t state, uint16_t bit, uint16_t old);
void ikRegisterStateHandlers();

// 0 unless a preset can be applied to the current object: a joint takes
// the preset's degrees of freedom (answer 0, so no tool starts); a
// gluable polyhedron starts the joint-creation tool (answer 1).
int32_t ikJointApplyPreset(int32_t doIt);
