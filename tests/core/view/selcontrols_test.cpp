// Control availability: a table of current objects (none, a top-level
// polyhedron, a light, a group, a camera, a glued member) against the
// controls greyed or enabled for each, read back from the disable bits the
// panels draw from; the light panel opens with a light and closes after.
#include <gtest/gtest.h>

#include <string>

#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/view/selcontrols.h"

namespace {

struct Control {
    int16_t state;
    uint16_t bit;
    const char* name;
};
// Columns of the table below.
constexpr Control kControls[] = {
    {kStateEditCommands, 0x4, "Copy"},
    {kStateEditCommands, 0x8, "Erase"},
    {kStateGroupCommands, 0x1, "Glue as Sibling"},
    {kStateGroupCommands, 0x8, "Unglue"},
    {kStatePEditMode, 0x1, "point editing"},
    {kStateTool, 0x4, "Material Rectangle"},
    {kStateTool, 0x8000, "Object Tool"},
    {kStateObjectCommands, 0x8, "Decompose into objects"},
    {kStateMagnet, 0x10, "Animation tool"},
    {kStateMagnet, 0x1, "attribute command"},
    {kStateAnimOptions, 0x2, "Unset Key"},
    {kStateKeyBits, 0x4, "Move key"},
    {kStateKeyBits, 0x40, "Color key"},
    {kStateKeyBits, 0x10, "Deformation key frame"},
    {kStateViewType1, 0x10, "View From Object"},
};

class SelControlsTest : public ::testing::Test {
  protected:
    void* scene = nullptr;
    void* nodes[6] = {};  // none, polyhedron, light, group, camera, member
    void SetUp() override {
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        ASSERT_EQ(sceneCreate(&scene), 0);
        *sceneLiveHolder() = scene;
        Polyhedron* box = nullptr;
        ASSERT_EQ(polyhCreate(&box), 0);
        ASSERT_EQ(primBuildCube(box, 1, 1, 1, 1, 1, 1), 0);
        ASSERT_EQ(nodeAttachChild(scene, box), 0);
        nodes[1] = box;
        ASSERT_EQ(lightCreate(&nodes[2], nullptr), 0);
        ASSERT_EQ(nodeAttachChild(scene, nodes[2]), 0);
        ASSERT_EQ(groupCreate(&nodes[3]), 0);
        ASSERT_EQ(nodeAttachChild(scene, nodes[3]), 0);
        ASSERT_EQ(cameraCreate(&nodes[4]), 0);
        ASSERT_EQ(nodeAttachChild(scene, nodes[4]), 0);
        Polyhedron* member = nullptr;
        ASSERT_EQ(polyhCreate(&member), 0);
        ASSERT_EQ(primBuildCube(member, 1, 1, 1, 1, 1, 1), 0);
        ASSERT_EQ(nodeAttachChild(nodes[3], member), 0);
        nodeHeader(member)->flags |= kNodeMember;
        nodes[5] = member;
    }
    void TearDown() override {
        selSetCurrobj(nullptr, 0, 0x80);
        *sceneLiveHolder() = nullptr;
        (void)nodeDeleteTree(scene);
    }
    // One letter per control: 'e' enabled, '-' greyed.
    static std::string usable() {
        std::string out;
        for (const Control& c : kControls) out += svIsDisabled(c.state, c.bit) ? '-' : 'e';
        return out;
    }
};

TEST_F(SelControlsTest, EachKindOfCurrentObjectLeavesItsControls) {
    struct Row {
        const char* what;
        int32_t node;
        const char* controls;  // in the order of kControls
    } rows[] = {
        {"nothing", 0, "------e-e------"},
        {"polyhedron", 1, "eee-eeeeee-ee-e"},
        {"light", 2, "eee---e-ee-ee-e"},
        {"group", 3, "eee-e-e-ee-ee-e"},
        {"camera", 4, "-ee---e-ee-ee-e"},
        {"glued member", 5, "eeeeeeeeee-ee-e"},
    };
    for (const Row& r : rows) {
        // Start every row from the same greyed controls.
        for (const Control& c : kControls) (void)svDisable(c.state, c.bit);
        (void)svEnable(kStateKeyBits, 0x7C0);  // a material is being edited
        selSetCurrobj(static_cast<void*>(nodes[r.node]), 3, 0x80);
        selUpdateControls();
        EXPECT_EQ(usable(), r.controls) << r.what;
    }
}

TEST_F(SelControlsTest, TheLightPanelFollowsTheCurrentLight) {
    selSetCurrobj(nodes[2], 3, 0x80);
    EXPECT_TRUE(svGet(kStateInfogroups2) & 0x8000);
    auto* l = static_cast<LightNode*>(nodes[2]);
    l->color[0] = 255;
    l->color[1] = l->color[2] = 0;
    selUpdateControls();
    EXPECT_EQ(svGet(152), 1000);  // the light panel was filled
    selSetCurrobj(nodes[1], 3, 0x80);
    EXPECT_FALSE(svGet(kStateInfogroups2) & 0x8000);
}

TEST_F(SelControlsTest, HierarchyButtonsFollowUpAndDown) {
    for (int32_t n : {1, 3, 5}) {
        selSetCurrobj(nodes[n], 3, 0x80);
        EXPECT_EQ(svIsDisabled(kStateHierarchyNav, 0x1) == 0, selUp(0) != 0) << n;
        EXPECT_EQ(svIsDisabled(kStateHierarchyNav, 0x2) == 0, selDown(0) != 0) << n;
    }
}

}  // namespace
