// The object information panel over a scene of two unit cubes (one of them
// hidden as a level of detail would be), values typed through the state
// setter as the panel's fields send them, and the light panel's colour
// conversions.
#include <gtest/gtest.h>

#include <string>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/stateset.h"
#include "core/view/infopanel.h"
#include "core/view/lightpanel.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {

// Builds a scene with a visible and a hidden cube, opens the panel and drives it through state
// variables. Text fields hold atom numbers: type() interns a string and sends it through stateSet,
// so the registered handlers change the object, and text() reads back what the panel then shows.
// Tests select an object with selSetCurrobj and, where they need the fields filled first, call
// infoRefreshObject. The light test runs the same loop with plain numbers and compares them with
// the light's own fields.
class InfoPanelTest : public ::testing::Test {
  protected:
    void* scene = nullptr;
    Polyhedron* box = nullptr;
    Polyhedron* hidden = nullptr;

    void SetUp() override {
        // State variables and atoms outlive a test, so both are reset before handlers are
        // registered and anything is interned. Fields hold atom numbers, which would mean nothing
        // after a table reset.
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        infoRegisterStateHandlers();
        ASSERT_EQ(sceneCreate(&scene), 0);
        *sceneLiveHolder() = scene;
        for (Polyhedron** p : {&box, &hidden}) {
            ASSERT_EQ(polyhCreate(p), 0);
            ASSERT_EQ(primBuildCube(*p, 1, 1, 1, 1, 1, 1), 0);
            ASSERT_EQ(nodeAttachChild(scene, *p), 0);
        }
        nodeHeader(hidden)->flags |= 0x40;
        (void)nodeSetName(box, "Crate", 0);
        (void)svSet(kStateInfogroups3, 1);  // the panel is open
        (void)svSet(kStateWorldUnits, 2);   // metres
    }
    void TearDown() override {
        // The selection and the live scene holder are cleared before the tree is deleted, so
        // neither is left pointing at freed nodes.
        selSetCurrobj(nullptr, 0, 0x80);
        *sceneLiveHolder() = nullptr;
        (void)nodeDeleteTree(scene);
        stateResetHandlers();
    }
    static std::string text(int16_t state) {
        const char* t = svGet(state) ? atomGetString(svGet(state)) : nullptr;
        return t ? t : "";
    }
    static void type(int16_t state, const char* text) { stateSet(state, atomIntern(text)); }
    float* axes() { return static_cast<float*>(nodeGetAspect(box, kAspectAxes)); }
    // A count is split over two consecutive 16-bit states, high half first.
    uint32_t count(int16_t high) { return (uint32_t(svGet(high)) << 16) | svGet(high + 1); }
};

TEST_F(InfoPanelTest, WithoutAnObjectItShowsTheScene) {
    infoRefreshObject(1);
    EXPECT_EQ(text(kStateInfoName), "Scene");
    // One cube has 6 faces and 8 vertices; counting both cubes would give 12 and 16.
    EXPECT_EQ(count(288), 6u);  // the hidden level does not count
    EXPECT_EQ(count(299), 8u);
    // The loop relies on the position, rotation and size states having consecutive numbers.
    for (int16_t s = kStateInfoPositionX; s <= kStateInfoSizeZ; ++s)
        EXPECT_EQ(svIsDisabled(s, 0xFFFF), 0xFFFF) << s;

    selSetCurrobj(box, 3, 0);
    infoRefreshObject(1);
    EXPECT_EQ(text(kStateInfoName), "Crate");
    EXPECT_EQ(text(kStateInfoType), "Object");
    EXPECT_EQ(svIsDisabled(kStateInfoPositionX, 0xFFFF), 0);
    EXPECT_EQ(text(kStateInfoSizeY), "1.000");
}

TEST_F(InfoPanelTest, TypedValuesAreExpressionsInDisplayUnits) {
    selSetCurrobj(box, 3, 0);
    (void)svSet(kStateWorldUnits, 1);  // centimetres
    infoRefreshObject(1);
    EXPECT_EQ(text(kStateInfoSizeX), "100.000");
    // The expression gives 6 centimetres, stored as 0.06 because the axes are in metres, and the
    // field is rewritten from the text "2*3" to "6.000".
    type(kStateInfoPositionX, "2*3");
    EXPECT_FLOAT_EQ(axes()[0], 0.06f);
    EXPECT_EQ(text(kStateInfoPositionX), "6.000");

    // A size of 0 and a text that is no expression change nothing.
    type(kStateInfoSizeX, "0");
    EXPECT_EQ(text(kStateInfoSizeX), "100.000");
    // The answer must be queued before the text is typed, since the box comes up inside the
    // setter.
    headlessQueueMessageBoxAnswer(IDOK);  // the evaluator's syntax box
    type(kStateInfoPositionY, "2*");
    EXPECT_FLOAT_EQ(axes()[1], 0);
    // A text longer than a field holds is not evaluated.
    type(kStateInfoPositionY, (std::string(400, '1') + "+").c_str());
    EXPECT_FLOAT_EQ(axes()[1], 0);

    // Sizes are independent: stretching z by 2.5 leaves x at 100.
    type(kStateInfoSizeZ, "250");
    EXPECT_EQ(text(kStateInfoSizeZ), "250.000");
    EXPECT_EQ(text(kStateInfoSizeX), "100.000");
}

TEST_F(InfoPanelTest, NinetyDegreesAboutYTakesTheDegenerateBranch) {
    selSetCurrobj(box, 3, 0);
    infoRefreshObject(1);
    // With y at 90 degrees, turns about x and z share one axis and only their combination can be
    // recovered. The panel puts it all in x and shows z as 0, which is why the 30 typed later
    // reads back unchanged.
    type(kStateInfoRotationY, "90");
    EXPECT_EQ(text(kStateInfoRotationX), "0.00");
    EXPECT_EQ(text(kStateInfoRotationY), "90.00");
    EXPECT_EQ(text(kStateInfoRotationZ), "0.00");
    // The rows of Ry(90): x = (0, 0, 1), z = (-1, 0, 0).
    EXPECT_NEAR(axes()[5], 1, 1e-5);
    EXPECT_NEAR(axes()[9], -1, 1e-5);
    EXPECT_FLOAT_EQ(axes()[0], 0);  // the position stays
    type(kStateInfoRotationX, "30");
    EXPECT_EQ(text(kStateInfoRotationX), "30.00");
    EXPECT_EQ(text(kStateInfoRotationY), "90.00");
}

TEST_F(InfoPanelTest, RenamingGoesThroughTheField) {
    selSetCurrobj(box, 3, 0);
    type(kStateInfoName, "Barrel");
    char name[32] = "";
    (void)nodeGetName(box, name, sizeof name);
    EXPECT_STREQ(name, "Barrel");
}

TEST_F(InfoPanelTest, LightColoursAsHueAndSaturation) {
    void* light = nullptr;
    ASSERT_EQ(lightCreate(&light, scene), 0);
    ASSERT_EQ(nodeAttachChild(scene, light), 0);
    auto* l = static_cast<LightNode*>(light);
    selSetCurrobj(light, 3, 0);
    // Hue is in tenths of a degree, saturation in thousandths. For (255, 0, 128) the hue is 360 -
    // 60 x 128 / 255 = 329.88 degrees, truncated to 3298. The order of cases matters: white has no
    // hue of its own and keeps green's 1200.
    struct Case {
        uint8_t r, g, b;
        uint16_t hue, saturation;
    } cases[] = {
        {255, 0, 0, 0, 1000},
        {0, 255, 0, 1200, 1000},
        {255, 255, 255, 1200, 0},  // white keeps the hue before it
        {0, 0, 255, 2400, 1000},
        {255, 0, 128, 3298, 1000},
    };
    for (const Case& c : cases) {
        l->color[0] = c.r;
        l->color[1] = c.g;
        l->color[2] = c.b;
        lightPanelFromCurrobj();
        EXPECT_EQ(svGet(151), c.hue) << int(c.r) << " " << int(c.g) << " " << int(c.b);
        EXPECT_EQ(svGet(152), c.saturation);
        EXPECT_EQ(svGet(153), 1000);
    }
    // Full value with half saturation puts the smallest channel at 255 x 0.5 = 127.5, cut to 127.
    // Hue 180 degrees is cyan, so red is that channel.
    stateSet(152, 500);
    stateSet(151, 1800);
    EXPECT_EQ(l->color[0], 127);
    EXPECT_EQ(l->color[1], 255);
    EXPECT_EQ(l->color[2], 255);
    EXPECT_EQ(text(kStateInfoType), "Light");

    // Intensity is entered in hundredths: 250 becomes 2.5.
    stateSet(155, 250);
    EXPECT_FLOAT_EQ(l->intensity, 2.5f);
    // The same 4 is stored as 2 in falloff and as 3 in sharpness, so the two states do not share a
    // mapping.
    stateSet(154, 4);
    EXPECT_EQ(l->falloff, 2);
    stateSet(158, 4);
    EXPECT_EQ(l->sharpness, 3);
    // State value 2 clears the shadow bit and 1 sets it; the state itself keeps the number sent.
    stateSet(150, 2);
    EXPECT_EQ(l->shadowBits & 1, 0);
    EXPECT_EQ(svGet(150), 2);
    stateSet(150, 1);
    EXPECT_EQ(l->shadowBits & 1, 1);
    EXPECT_EQ(svGet(150), 1);
}

}  // namespace
