// The joint presets, the joint panel's fields and the IK option states,
// run through the state setter as the panels run them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/sim/ikpanel.h"
#include "core/ui/stateset.h"
#include "tests/core/sim/skelfixture.h"

namespace {
using namespace skeltest;

int16_t sv(uint16_t i) {
    return static_cast<int16_t>(svGet(static_cast<int16_t>(i)));
}
// A panel control: the value typed or the bit clicked.
void set(uint16_t i, int32_t v) {
    stateSet(i, static_cast<uint16_t>(v));
}
constexpr double kRad = 0.017453292519944444;

class IkPanel : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        stateResetHandlers();
        ikRegisterStateHandlers();
        (void)svSet(kStateIkOptions, 0x1808);
        (void)svSet(kStateIkConnectors, 0x80);
        (void)svSet(kStateIkDressing, 0x34);
        ikInitJointPresets();
    }
    void TearDown() override {
        (void)mtoolSetActive(nullptr);
        selSetCurrobj(nullptr, 3, 0x80);
        if (root) (void)nodeDeleteTree(root);
        stateResetHandlers();
        svResetAll();
    }
    // Two boxes under a group with a joint between them whose RotX angle
    // is not 0 (the second box sits off the first one's axis).
    Joint* makeJoint() {
        root = group();
        a = box(0, 0, 0);
        b = box(2, 0, 1);
        EXPECT_EQ(nodeAttachChild(root, a), 0);
        EXPECT_EQ(nodeAttachChild(root, b), 0);
        const float c[3] = {1, 0, 0};
        return joint(root, a, b, c, kIkRotX | kIkTransZ);
    }
    void* root = nullptr;
    void* a = nullptr;
    void* b = nullptr;
};

TEST_F(IkPanel, PresetsAndTheCustomOneShown) {
    struct Case {
        uint16_t bit, dof;
    };
    for (Case c : {Case{0x1, 0x41}, Case{0x2, 0x40}, Case{0x4, 0x01}, Case{0x8, 0x30},
                   Case{0x10, 0x03}, Case{0x20, 0x44}, Case{0x40, 0x00}}) {
        Joint* p = ikPreset(c.bit);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->dof, c.dof) << c.bit;
        EXPECT_FLOAT_EQ(p->dofs[kIkDofRotY].high, 2.0943952f);
        EXPECT_FLOAT_EQ(p->dofs[kIkDofTransY].low, -0.5f);
        EXPECT_EQ(p->dofs[kIkDofRotZ].flags, kIkLimitsOn);
    }
    EXPECT_EQ(ikPreset(0x80), nullptr);
    EXPECT_EQ(ikEditedJoint(), ikPreset(0x1));
    EXPECT_EQ(sv(kStateIkDof), 0x41);
    EXPECT_EQ(sv(kStateIkLimitsOn), 0x11);
    // Fields: TransX stiffness, high, low ... RotZ low (degrees, hundredths).
    EXPECT_EQ(sv(623), 0);
    EXPECT_EQ(sv(624), 50);
    EXPECT_EQ(sv(625), -50);
    EXPECT_EQ(sv(633), 120);
    EXPECT_EQ(sv(640), -120);
    EXPECT_EQ(sv(632), 0);
}

TEST_F(IkPanel, HingePresetOnACurrentJointShiftsItsLimits) {
    Joint* j = makeJoint();
    ikJointUpdateRotValues(j, 0);
    const float angle = j->dofs[kIkDofRotX].value;
    ASSERT_GT(std::fabs(angle), 0.1f);
    selSetCurrobj(j, 3, 0x80);
    const uint16_t before = svGet(kStateJointTools);
    set(kStateJointTools, 0x4);
    EXPECT_EQ(j->dof, 0x01);
    EXPECT_NEAR(j->dofs[kIkDofRotX].high, angle + 2.0943952f, 1e-5);
    EXPECT_NEAR(j->dofs[kIkDofRotX].low, angle - 2.0943952f, 1e-5);
    EXPECT_NE(j->dofs[kIkDofRotX].limitShape, nullptr);
    EXPECT_EQ(j->dofs[kIkDofTransZ].limitShape, nullptr);
    EXPECT_EQ(ikEditedJoint(), j);
    EXPECT_EQ(svGet(kStateJointTools), before);
    EXPECT_EQ(mtoolGetActive(), nullptr);
    // The preset itself is untouched by the joint it shaped.
    EXPECT_FLOAT_EQ(ikPreset(0x4)->dofs[kIkDofRotX].high, 2.0943952f);
}

TEST_F(IkPanel, HingePresetTwiceWithAPolyhedronCurrent) {
    makeJoint();
    selSetCurrobj(a, 3, 0x80);
    ASSERT_EQ(ikJointApplyPreset(0), 1);
    set(kStateJointTools, 0x4);
    EXPECT_EQ(mtoolGetActiveId(), 149);
    EXPECT_EQ(svGet(kStateJointTools) & 0x7F, 0x4);
    EXPECT_EQ(ikEditedJoint(), ikPreset(0x4));
    // The second press asks for the object tool and changes nothing else.
    int32_t toolAsked = 0;
    static int32_t* asked = nullptr;
    asked = &toolAsked;
    (void)stateRegisterHandler(kStateTool, kStateTool, [](uint16_t, uint16_t v, uint16_t) {
        if (v == kToolObject) ++*asked;
    });
    set(kStateJointTools, 0x4);
    EXPECT_EQ(toolAsked, 1);
    EXPECT_EQ(svGet(kStateJointTools) & 0x7F, 0x4);
    // Nothing current: no preset applies.
    selSetCurrobj(nullptr, 3, 0x80);
    EXPECT_EQ(ikJointApplyPreset(0), 0);
}

TEST_F(IkPanel, FieldEditsKeepLimitsAroundTheValueAndWithinATurn) {
    Joint* j = makeJoint();
    j->dof = kIkRotX | kIkTransZ;
    IkDof& rx = j->dofs[kIkDofRotX];
    rx.value = 0.5f;
    rx.low = -1.0f;
    rx.high = 1.0f;
    ikSetEditedJoint(j);
    ASSERT_EQ(sv(633), 57);
    // A high limit typed below the angle becomes the angle, shown in whole
    // degrees.
    set(633, 10);
    EXPECT_FLOAT_EQ(rx.high, 0.5f);
    EXPECT_EQ(sv(633), 28);
    // Widening past a full turn pulls the low limit along.
    set(633, 340);
    EXPECT_NEAR(rx.high, 0.5 + (340 - 28) * kRad, 1e-5);
    EXPECT_NEAR(rx.high - rx.low, 6.28318530718, 1e-5);
    EXPECT_EQ(sv(634), static_cast<int16_t>(double(rx.low) * 57.29577951307855)) << rx.low;
    // So far that the low limit would pass the value: the span starts at it.
    set(633, 400);
    EXPECT_FLOAT_EQ(rx.low, 0.5f);
    EXPECT_NEAR(rx.high, 0.5 + 6.28318530718, 1e-5);
    // The low limit never passes the value either.
    set(634, sv(634) + 300);
    EXPECT_FLOAT_EQ(rx.low, 0.5f);
    // Stiffness goes down to 0 and no further.
    set(632, 30);
    EXPECT_FLOAT_EQ(rx.stiffness, 3.0f);
    set(632, -50);
    EXPECT_FLOAT_EQ(rx.stiffness, 0.0f);
    EXPECT_EQ(sv(632), 0);
    // Translation limits in hundredths, clamped at the value.
    IkDof& tz = j->dofs[kIkDofTransZ];
    tz.value = 0.2f;
    ikSetEditedJoint(j);
    set(631, 40);
    EXPECT_FLOAT_EQ(tz.low, 0.2f);
    EXPECT_EQ(sv(631), 20);
    set(630, 75);
    EXPECT_NEAR(tz.high, 0.75, 1e-6);
    // A field edit of a real joint rebuilds the shape of that degree of
    // freedom.
    EXPECT_NE(tz.limitShape, nullptr);
}

TEST_F(IkPanel, LimitToggleFlipsAGroupAndDofWordIsTaken) {
    Joint* j = static_cast<Joint*>(ikEditedJoint());
    // The translation "Min" and "Max" controls are one bit: all three
    // translation records change together, the rotations stay.
    set(kStateIkLimitsOn, 0x10);
    for (int32_t i = kIkDofTransX; i <= kIkDofTransZ; ++i) EXPECT_EQ(j->dofs[i].flags, 0);
    for (int32_t i = kIkDofRotX; i <= kIkDofRotZ; ++i) EXPECT_EQ(j->dofs[i].flags, kIkLimitsOn);
    EXPECT_EQ(svGet(kStateIkLimitsOn), 0x10);
    set(kStateIkLimitsOn, 0x00);
    for (int32_t i = kIkDofRotX; i <= kIkDofRotZ; ++i) EXPECT_EQ(j->dofs[i].flags, 0);
    // Unchecking Pitch and checking Roll: later custom joints roll.
    set(kStateIkDof, 0x44);
    EXPECT_EQ(ikPreset(0x1)->dof, 0x44);
}

TEST_F(IkPanel, NonFiniteFieldsAreRefused) {
    Joint* j = makeJoint();
    IkDof& ry = j->dofs[kIkDofRotY];
    ry.low = -1.0f;
    ry.high = 1.0f;
    ry.value = std::numeric_limits<float>::quiet_NaN();
    ikSetEditedJoint(j);
    const int16_t shown = sv(636);
    set(636, shown + 20);
    EXPECT_FLOAT_EQ(ry.high, 1.0f);
    EXPECT_EQ(sv(636), shown);
    ry.value = 0;
    ry.stiffness = std::numeric_limits<float>::infinity();
    set(635, 5);
    EXPECT_TRUE(std::isinf(ry.stiffness));  // kept, not made worse
    EXPECT_FLOAT_EQ(ry.high, 1.0f);
}

TEST_F(IkPanel, OptionConnectorAndDressingBits) {
    set(kStateIkOptions, kIkOptUseTorques);
    EXPECT_EQ(svGet(kStateIkOptions), 0x0808);
    set(kStateIkOptions, kIkOptDrawJoints);
    EXPECT_EQ(svGet(kStateIkOptions), 0x0008);
    set(kStateIkOptions, 0x0100);  // a transient bit: no control sets it
    EXPECT_EQ(svGet(kStateIkOptions), 0x0008);
    set(kStateIkConnectors, kIkConnAll);
    EXPECT_EQ(svGet(kStateIkConnectors), kIkConnAll);
    set(kStateIkConnectors, 0x1);
    EXPECT_EQ(svGet(kStateIkConnectors), kIkConnAll);
    struct Case {
        uint16_t before, bit, after;
    };
    for (Case c : {Case{0x34, 0x01, 0x25}, Case{0x01, 0x10, 0x10}, Case{0x34, 0x20, 0x14},
                   Case{0x34, 0x40, 0x70}, Case{0x34, 0x08, 0x34}}) {
        (void)svSet(kStateIkDressing, c.before);
        set(kStateIkDressing, c.bit);
        EXPECT_EQ(svGet(kStateIkDressing), c.after) << std::hex << c.before << " " << c.bit;
    }
}

}  // namespace
