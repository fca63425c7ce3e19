// The IK options, the joint presets and the joint panel; see ikpanel.h.
#include "core/sim/ikpanel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/sceneadd.h"
#include "core/model/selection.h"
#include "core/sim/skeltools.h"
#include "core/sim/skelcreate.h"
#include "core/sim/skeleton.h"
#include "core/view/sceneview.h"

namespace {

constexpr int32_t kPresetCount = 7;
constexpr float kFullTurn = 6.28318530718f;
constexpr double kDegPerRad = 57.29577951307855;
constexpr double kRadPerDeg = 0.017453292519944444;
constexpr uint16_t kSceneAddCurrent = 35;

// Preset bit i+1 of 641: custom, 1D slide, 1D hinge, 2D slide, 2D
// spherical, shaft, fixed.
constexpr uint16_t kPresetDofs[kPresetCount] = {0x41, 0x40, 0x01, 0x30, 0x03, 0x44, 0x00};

// Joint nodes that never enter the scene, made on the first start-up.
Joint* gPresets[kPresetCount] = {};
// The joint that the panel states show and the handlers change: a preset or a joint of the scene,
// not owned here. ikReleaseEditedJoint has to run before such a joint goes away, or this pointer
// dangles.
Joint* gEdited = nullptr;

uint16_t get(uint16_t i) {
    return svGet(static_cast<int16_t>(i));
}
void store(uint16_t i, uint16_t v) {
    (void)svSet(static_cast<int16_t>(i), v);
}
// A field shown scaled, truncated toward zero.
// A limit may be unbounded: the field saturates instead of overflowing.
void storeScaled(uint16_t state, double v) {
    // NaN would pass through the clamp, since each comparison with it is false, and converting it
    // to an integer is undefined.
    if (std::isnan(v)) v = 0.0;
    v = std::clamp(v, double(INT32_MIN), double(INT32_MAX));
    // A negative value keeps its low 16 bits, so the state holds it in two's complement. A
    // translation limit of -1.5 arrives as -150 and is stored as 65386.
    store(state, static_cast<uint16_t>(static_cast<int32_t>(v)));
}
void storeDegrees(uint16_t state, float radians) {
    storeScaled(state, double(radians) * kDegPerRad);
}

// The degree of freedom that a field state 623-640 edits, and its kind:
// 0 stiffness, 1 high limit, 2 low limit. Translations come first.
int32_t fieldDof(uint16_t state) {
    // Three states in a row belong to one degree of freedom. State 630 gives k = 7 / 3 = 2, the
    // third translation, and fieldKind gives 7 % 3 = 1, its high limit. State 632 gives k = 3, the
    // first rotation.
    const int32_t k = (state - kStateIkFirstField) / 3;
    return k < 3 ? kIkDofTransX + k : kIkDofRotX + (k - 3);
}
int32_t fieldKind(uint16_t state) {
    return (state - kStateIkFirstField) % 3;
}
// The first state of a degree of freedom's three fields.
uint16_t fieldBase(int32_t dof) {
    // The inverse of fieldDof. The panel puts translations first while the joint's array puts
    // rotations first, so both functions must change together; 3 + dof also relies on rotations
    // being numbered from 0.
    const int32_t k = dof >= kIkDofTransX ? dof - kIkDofTransX : 3 + dof;
    return static_cast<uint16_t>(kStateIkFirstField + 3 * k);
}
float* fieldOf(IkDof* d, int32_t kind) {
    return kind == 0 ? &d->stiffness : kind == 1 ? &d->high : &d->low;
}

// Clearing the pointer matters as much as freeing it: a later call would otherwise free the same
// block twice.
void freeShape(IkDof* d) {
    memFree(d->limitShape);
    d->limitShape = nullptr;
}

// The scales match the steps of editField: one unit of a field is 0.1 of stiffness, 0.01 of a
// translation or one degree of a rotation.
void showField(IkDof* d, uint16_t state, int32_t kind, bool rotation) {
    if (kind == 0)
        storeScaled(state, double(d->stiffness) * 10.0);
    else if (rotation)
        storeDegrees(state, *fieldOf(d, kind));
    else
        storeScaled(state, double(*fieldOf(d, kind)) * 100.0);
}

// Runs one field edit through its edit function; an edit of a degree of
// freedom that is or would be left NaN or infinite is undone and the panel
// shows the kept values.
void editField(Joint* j, uint16_t state, int16_t change) {
    const int32_t dof = fieldDof(state);
    const int32_t kind = fieldKind(state);
    const bool rotation = dof <= kIkDofRotZ;
    IkDof* d = &j->dofs[dof];
    // The whole struct is kept, limitShape included. The edit functions leave that pointer alone,
    // so copying the struct back does not disturb who owns the shape.
    const IkDof before = *d;
    const uint16_t base = fieldBase(dof);
    auto finite = [](const IkDof* x) {
        return std::isfinite(x->stiffness) && std::isfinite(x->low) && std::isfinite(x->high) &&
               std::isfinite(x->value);
    };
    if (kind == 0) {
        ikEditStiffness(d, float(change) * 0.1f, state);
    } else if (!rotation) {
        if (kind == 1)
            ikEditTransHigh(d, float(change) * 0.01f, state);
        else
            ikEditTransLow(d, float(change) * 0.01f, state);
    } else {
        // A rotation edit may push the opposite limit to hold the span at one turn, so it also
        // gets that limit's state: base + 1 is the high field, base + 2 the low one.
        const float amount = static_cast<float>(double(change) * kRadPerDeg);
        if (kind == 1)
            ikEditRotHigh(d, amount, state, uint16_t(base + 2));
        else
            ikEditRotLow(d, amount, state, uint16_t(base + 1));
    }
    if (finite(&before) && finite(d)) return;
    *d = before;
    // All three fields are written again, because a rotation edit may already have stored both
    // limits.
    for (int32_t k = 0; k < 3; ++k) showField(d, uint16_t(base + k), k, rotation);
}

}  // namespace

void ikInitJointPresets() {
    for (int32_t i = 0; i < kPresetCount; ++i) {
        // A later call reuses the joints made before and only resets them, so pointers to presets
        // stay valid. A failed creation leaves the slot null, and ikPreset then answers null for
        // that bit.
        if (!gPresets[i]) {
            void* n = nullptr;
            if (ikJointCreate(&n) < 0) continue;
            gPresets[i] = static_cast<Joint*>(n);
        }
        Joint* p = gPresets[i];
        ikJointFreeLimitShapes(p);
        ikJointSetDefaultDofs(p);
        p->dof = kPresetDofs[i];
    }
    // Cleared first because ikSetEditedJoint keeps the old joint when it is given something that
    // is not a joint.
    gEdited = nullptr;
    ikSetEditedJoint(gPresets[0]);
}

Joint* ikPreset(uint16_t bit) {
    for (int32_t i = 0; i < kPresetCount; ++i)
        if (bit == (1u << i)) return gPresets[i];
    return nullptr;
}

// Null is never a preset, even while slots of the table are still null.
bool ikIsPreset(const Joint* j) {
    for (const Joint* p : gPresets)
        if (j && p == j) return true;
    return false;
}

void* ikEditedJoint() {
    return gEdited;
}

// Anything that is not a joint is ignored and the current one stays. gEdited has to be set before
// ikPanelShowJoint, which reads the joint from there.
void ikSetEditedJoint(void* joint) {
    Joint* j = ikAsJoint(joint);
    if (!j) return;
    gEdited = j;
    store(kStateIkDof, j->dof);
    ikPanelShowJoint();
}

// Without presets (not made yet) nothing stays edited.
void ikReleaseEditedJoint(void* joint) {
    // Only the pointers are compared, so releasing a joint that is not being edited costs nothing
    // and changes nothing.
    if (!joint || joint != gEdited) return;
    gEdited = nullptr;
    ikSetEditedJoint(gPresets[0]);
}

void ikPanelShowJoint() {
    Joint* j = gEdited;
    if (!j) return;
    uint16_t on = 0;
    // The first axis speaks for its group of three, since ikJointPanelEdit flips the flag of all
    // three axes together.
    if (j->dofs[kIkDofTransX].flags & kIkLimitsOn) on |= 0x01;
    if (j->dofs[kIkDofRotX].flags & kIkLimitsOn) on |= 0x10;
    store(kStateIkLimitsOn, on);
    for (uint16_t s = kStateIkFirstField; s <= kStateIkLastField; ++s) {
        const int32_t dof = fieldDof(s);
        showField(&j->dofs[dof], s, fieldKind(s), dof <= kIkDofRotZ);
    }
}

void ikEditStiffness(IkDof* d, float amount, uint16_t state) {
    d->stiffness += amount;
    if (d->stiffness < 0) d->stiffness = 0;
    storeScaled(state, double(d->stiffness) * 10.0);
}

void ikEditTransHigh(IkDof* d, float amount, uint16_t state) {
    d->high += amount;
    if (d->high < d->value) d->high = d->value;
    storeScaled(state, double(d->high) * 100.0);
}

void ikEditTransLow(IkDof* d, float amount, uint16_t state) {
    d->low += amount;
    if (d->low > d->value) d->low = d->value;
    storeScaled(state, double(d->low) * 100.0);
}

void ikEditRotHigh(IkDof* d, float amount, uint16_t highState, uint16_t lowState) {
    d->high += amount;
    if (d->high < d->value) {
        d->high = d->value;
    } else if (d->high - d->low > kFullTurn) {
        // The low limit is pulled along to keep the span at one turn. With value 0, low 0 and high
        // 6.28, adding 0.1 gives high 6.38 and low about 0.097. That low would pass the value, so
        // the limits settle at 0 and one full turn.
        d->low = d->high - kFullTurn;
        if (d->low > d->value) {
            d->low = d->value;
            d->high = d->value + kFullTurn;
        }
        storeDegrees(lowState, d->low);
    }
    storeDegrees(highState, d->high);
}

void ikEditRotLow(IkDof* d, float amount, uint16_t lowState, uint16_t highState) {
    d->low += amount;
    if (d->low > d->value) {
        d->low = d->value;
    } else if (d->high - d->low > kFullTurn) {
        // The mirror of ikEditRotHigh. With value 0 and high 0, moving low from -6.28 to -6.38
        // would drag high to about -0.097, so high returns to 0 and low stops one full turn
        // beneath it.
        d->high = d->low + kFullTurn;
        if (d->high < d->value) {
            d->high = d->value;
            d->low = d->value - kFullTurn;
        }
        storeDegrees(highState, d->high);
    }
    storeDegrees(lowState, d->low);
}

void ikJointPanelEdit(uint16_t state, uint16_t value, uint16_t old) {
    Joint* j = gEdited;
    if (!j) return;
    // The shapes a change makes stale: one degree of freedom, a whole
    // group of three, or none.
    int32_t first = 0, count = 0;
    if (state == kStateIkDof) {
        // The range stays empty here, so no shape is freed, but a scene joint still goes through
        // the build call and the redraw below.
        j->dof = value;
        store(state, value);
    } else if (state == kStateIkLimitsOn) {
        const uint16_t changed = value ^ old;
        if (changed & 0x01) {
            // The flags are flipped, not set, so they follow the panel only while the old state
            // agreed with them. ikPanelShowJoint brings the two into step whenever another joint
            // is edited.
            for (int32_t i = kIkDofTransX; i <= kIkDofTransZ; ++i) j->dofs[i].flags ^= kIkLimitsOn;
            first = kIkDofTransX;
            count = 3;
        } else if (changed & 0x10) {
            for (int32_t i = kIkDofRotX; i <= kIkDofRotZ; ++i) j->dofs[i].flags ^= kIkLimitsOn;
            first = kIkDofRotX;
            count = 3;
        }
        store(state, value);
    } else if (state >= kStateIkFirstField && state <= kStateIkLastField) {
        // The difference is taken modulo 65536 and read as signed, so crossing zero works: from 2
        // to 65535, which stands for -1, gives -3.
        editField(j, state, static_cast<int16_t>(value - old));
        first = fieldDof(state);
        count = 1;
    } else {
        return;
    }
    // Presets are not in the scene, so they need neither limit shapes nor a redraw. For a scene
    // joint the stale shapes must be freed before the build.
    if (ikIsPreset(j)) return;
    for (int32_t i = first; i < first + count; ++i) freeShape(&j->dofs[i]);
    (void)ikJointBuildLimitShapes(j, 0);
    viewsRedrawCurrent();
}

void ikPanelCommand(uint16_t, uint16_t bit, uint16_t old) {
    if (bit & kIkCmdPresets) {
        if (old & bit) {
            stateSet(kStateTool, kToolObject);
            return;
        }
        Joint* preset = ikPreset(bit);
        if (!preset) return;
        // The preset becomes the edited joint first, because ikJointApplyPreset copies from the
        // edited joint. When the current object is a joint the answer is 0, so the button is not
        // stored as pressed.
        ikSetEditedJoint(preset);
        if (!ikJointApplyPreset(1)) return;
        // Replaces the preset bit and keeps the bits above it: old 0x0204 with bit 0x01 becomes
        // 0x0201.
        store(kStateJointTools, static_cast<uint16_t>((old & 0xFF80) | bit));
        if (bit == kIkCmdCustom) stateSet(kStateInfogroups7, get(kStateInfogroups7) | kPanelJoint);
        return;
    }
    if (bit == kIkCmdEditJoints || bit == kIkCmdDisconnect) {
        if (old & bit) {
            stateSet(kStateTool, kToolObject);
            return;
        }
        // The two modes share one tool, so it is selected only when neither was on. Going from one
        // mode to the other just swaps the bits that 0xF9FF clears.
        if (!(old & (kIkCmdEditJoints | kIkCmdDisconnect))) (void)ikSelectJointTool(1);
        store(kStateJointTools, static_cast<uint16_t>((old & 0xF9FF) | bit));
        return;
    }
    if (bit == kIkCmdSkeletonCopy) {
        if (!selGetCurrobj()) return;
        void* copy = nullptr;
        if (ikMakeSkeletonCopy(&copy) >= 0 && copy) (void)sceneAddObject(copy, kSceneAddCurrent);
        return;
    }
    if (bit == kIkCmdBoneTool) {
        if (old & bit)
            stateSet(kStateTool, kToolObject);
        else
            (void)ikSelectBoneTool(1);
    }
}

void ikSetOptions(uint16_t state, uint16_t bit, uint16_t old) {
    switch (bit) {
        case kIkOptJointToAxes:
        case kIkOptDrawEffector:
        case kIkOptToggle10:
        case kIkOptUseTorques:
            store(state, old ^ bit);
            break;
        case kIkOptDrawJoints:
            store(state, old ^ bit);
            viewsRedrawScene();
            break;
        default:
            break;
    }
}

void ikSetDisplayMode(uint16_t state, uint16_t bit, uint16_t old) {
    if (bit != kIkConnNone && bit != kIkConnAll && bit != kIkConnSel) return;
    // The three modes exclude each other, so their bits are cleared before the new one is set: old
    // 0x21 with bit 0x40 becomes 0x41.
    store(state, static_cast<uint16_t>((old & 0xFF1F) | bit));
    viewsRedrawScene();
}

void ikSetDisplayFlags(uint16_t state, uint16_t bit, uint16_t old) {
    // Bits 0x01, 0x02 and 0x04 each pair with the bit four places higher. Both of a pair may be
    // off, but setting one clears the other: old 0x10 with bit 0x01 becomes 0x01.
    uint16_t partner = 0;
    if (bit == 0x01 || bit == 0x02 || bit == 0x04)
        partner = uint16_t(bit << 4);
    else if (bit == 0x10 || bit == 0x20 || bit == 0x40)
        partner = uint16_t(bit >> 4);
    else
        return;
    if (old & bit)
        store(state, old & ~bit);
    else
        store(state, static_cast<uint16_t>((old | bit) & ~partner));
}

void ikRegisterStateHandlers() {
    (void)stateRegisterHandler(kStateIkOptions, kStateIkOptions, ikSetOptions);
    (void)stateRegisterHandler(kStateIkDof, kStateIkLastField, ikJointPanelEdit);
    (void)stateRegisterHandler(kStateJointTools, kStateJointTools, ikPanelCommand);
    (void)stateRegisterHandler(kStateIkConnectors, kStateIkConnectors, ikSetDisplayMode);
    (void)stateRegisterHandler(kStateIkDressing, kStateIkDressing, ikSetDisplayFlags);
}

int32_t ikJointApplyPreset(int32_t doIt) {
    void* cur = selGetCurrobj();
    if (!cur) return 0;
    const uint16_t cls = nodeGetClassId(cur);
    if (cls == kClassJoint) {
        if (!doIt) return 1;
        Joint* j = static_cast<Joint*>(cur);
        Joint* from = gEdited;
        // A joint that is itself being edited has nothing to copy, and going on would free its own
        // limit shapes first.
        if (!from || from == j) return 0;
        ikJointFreeLimitShapes(j);
        j->dof = from->dof;
        for (int32_t i = 0; i < kIkDofCount; ++i) {
            j->dofs[i] = from->dofs[i];
            // The struct copy brings the source's pointer along. Kept, it would make two joints
            // own one shape, and both would free it.
            j->dofs[i].limitShape = nullptr;
        }
        ikJointUpdateRotValues(j, 1);
        ikJointUpdateTransValues(j, 1);
        (void)ikJointBuildLimitShapes(j, 1);
        // The panel now follows the scene joint, so later field edits change it and not the preset
        // it was copied from.
        ikSetEditedJoint(j);
        viewsRedrawCurrent();
        return 0;
    }
    if (cls == kClassPolyhedron && nodeGetAspectValue(cur, kAspectGluable)) {
        if (doIt) (void)mtoolActivate(ikJointCreateTool());
        return 1;
    }
    return 0;
}
