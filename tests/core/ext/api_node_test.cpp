// Nodes through the interface: names, axes, moves, turns and sizes with
// the keys they record, visibility, and the current object.
#include <cmath>

#include "core/anim/anim.h"
#include "core/base/stateids.h"
#include "core/model/selection.h"
#include "core/scene/poly/prim.h"
#include "tests/core/ext/apitest.h"

namespace {

// The fixture puts one cube with a script into the scene, switches key recording on and makes 10
// the active time. A test then changes the cube through the interface, reads the new state back
// and asks keyAt whether the change left a key at 10. Other tests cover names, copies, visibility
// and selection on the same cube. Tests that select it rely on TearDown to drop the current object
// before the base class cleans up.
class ApiNodeTest : public ApiTest {
  protected:
    Polyhedron* box = nullptr;
    vlxGNODE* g() { return h<vlxGNODE>(box); }
    void SetUp() override {
        ApiTest::SetUp();
        box = add(nullptr, primCreateCube(1, 2, 2, 2), "Box");
        ASSERT_EQ(animCreateScript(box), 0);
        (void)svSet(kStateAnimOptions, 9);  // auto-key recording on
        vlxAnimSetActiveFrame(0, 10);
    }
    void TearDown() override {
        selSetCurrobj(nullptr, 0, 0x80);
        ApiTest::TearDown();
    }
    // Looks in segment 0 alone, so a key recorded in another segment would count as missing.
    bool keyAt(int type, float t) {
        return vlxSobjGetFrame(h<vlxSOBJ>(box), type, 0, t) != nullptr;
    }
};

TEST_F(ApiNodeTest, NamesAndCopies) {
    char b[40];
    // The result is the length of the name without its closing zero, so "Box" gives 3.
    EXPECT_EQ(vlxGNodeGetName(g(), b, sizeof b), 3);
    EXPECT_STREQ(b, "Box");
    EXPECT_EQ(vlxGNodeSetName(g(), "Crate"), 0);
    EXPECT_GT(vlxGNodeGetName(g(), b, sizeof b), 0);
    EXPECT_STREQ(b, "Crate");
    EXPECT_EQ(vlxGNodeGetName(g(), nullptr, 10), 0);
    // The scene is an interface object but not a GNode, so naming it is refused with an error,
    // whereas the null buffer above merely gives a length of 0.
    EXPECT_EQ(vlxGNodeSetName(h<vlxGNODE>(scene), "S"), -4);
    vlxGNODE* copy = nullptr;
    EXPECT_EQ(vlxGNodeCopy(g(), &copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(vlxPolyhGetNbrVxs(h<vlxPOLYHEDRON>(copy)), vlxPolyhGetNbrVxs(h<vlxPOLYHEDRON>(box)));
    vlxSobjDelete(h<vlxSOBJ>(copy));
    EXPECT_EQ(vlxGNodeCopy(nullptr, &copy), -4);
}

TEST_F(ApiNodeTest, MovesRecordKeysOnlyWhenSomethingMoves) {
    float p[3];
    const float zero[3] = {0, 0, 0};
    ASSERT_NE(vlxGNodeGetLocation(g(), p), nullptr);
    vlxGNodeTranslate(g(), zero, 0);
    EXPECT_FALSE(keyAt(VLX_ATTR_MOVE, 10));
    // Factors of one change nothing, so no key may be recorded. In the next call the single zero
    // stops the whole scaling, including the factors of 2 beside it.
    EXPECT_EQ(vlxGNodeScale(g(), 1, 1, 1, 1), 0);
    EXPECT_EQ(vlxGNodeScale(g(), 2, 0, 2, 1), 0);  // a zero factor does nothing
    EXPECT_FALSE(keyAt(VLX_ATTR_SCALE, 10));
    const float to[3] = {5, 6, 7};
    vlxGNodeSetLocation(g(), to);
    float now[3];
    vlxGNodeGetAxesPosition(g(), now);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(now[i], to[i], 1e-5);
    EXPECT_TRUE(keyAt(VLX_ATTR_MOVE, 10));
    const float by[3] = {1, 0, 0};
    vlxGNodeTranslate(g(), by, 1);
    vlxGNodeGetLocation(g(), now);
    EXPECT_NEAR(now[0], 6, 1e-5);
    // Sizes along the node's own axes.
    float size[3];
    vlxGNodeGetSize(g(), size);
    // Still the edge of 2 from SetUp, which also shows that the refused scaling above left the
    // cube alone.
    EXPECT_NEAR(size[0], 2, 1e-4);
    // The arguments are target sizes and not factors: from 2, 2, 2 the cube is scaled by 2, 1 and
    // 0.5 to reach 4, 2, 1.
    vlxGNodeSetSize(g(), 4, 2, 1);
    vlxGNodeGetSize(g(), size);
    EXPECT_NEAR(size[0], 4, 1e-4);
    EXPECT_NEAR(size[1], 2, 1e-4);
    EXPECT_NEAR(size[2], 1, 1e-4);
    EXPECT_TRUE(keyAt(VLX_ATTR_SCALE, 10));
    float box6[6];
    EXPECT_GE(vlxGNodeGetBBox(g(), box6), 0);
    EXPECT_EQ(vlxGNodeGetBBox(g(), nullptr), -4);
}

TEST_F(ApiNodeTest, RotationsInDegrees) {
    // Any result from 0 up counts as success here; only a negative one is an error.
    EXPECT_GE(vlxGNodeSetRotation(g(), 30, 20, 10), 0);
    float r[3];
    ASSERT_NE(vlxGNodeGetRotation(g(), r), nullptr);
    EXPECT_NEAR(r[0], 30, 1e-3);
    EXPECT_NEAR(r[1], 20, 1e-3);
    EXPECT_NEAR(r[2], 10, 1e-3);
    EXPECT_TRUE(keyAt(VLX_ATTR_ROTATE, 10));
    // Z along the negative world X axis: 90 degrees about y, no z.
    const float o[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    EXPECT_EQ(vlxMNodeSetAxesOrientation(h<vlxMNODE>(box), o), 0);
    vlxGNodeGetRotation(g(), r);
    EXPECT_NEAR(r[1], 90, 1e-3);
    // With y at 90 degrees the x and z turns act about the same line, so many pairs describe the
    // same orientation. The interface has to settle on the one with z exactly 0.
    EXPECT_EQ(r[2], 0);
    // A quarter turn about the world Z axis through the origin.
    EXPECT_GE(vlxGNodeSetRotation(g(), 0, 0, 0), 0);
    const float at[3] = {0, 0, 0}, z[3] = {0, 0, 1};
    const float from[3] = {1, 0, 0};
    // The node starts at distance 1 from the axis of the turn, because a node lying on the axis
    // would keep its location and show nothing.
    vlxGNodeSetLocation(g(), from);
    EXPECT_EQ(vlxGNodeRotate(g(), at, z, 0, 0), 0);
    vlxGNodeRotate(g(), at, z, float(M_PI / 2), 0);
    float p[3];
    vlxGNodeGetLocation(g(), p);
    // The absolute value accepts a turn in either direction: (1, 0, 0) may end at (0, 1, 0) or at
    // (0, -1, 0).
    EXPECT_NEAR(std::fabs(p[1]), 1, 1e-5);
    EXPECT_NEAR(p[0], 0, 1e-5);
}

TEST_F(ApiNodeTest, VisibilityAndTheCurrentObject) {
    EXPECT_EQ(vlxMNodeIsVisible(h<vlxMNODE>(box)), 1);
    vlxMNodeSetInvisible(h<vlxMNODE>(box));
    EXPECT_EQ(vlxMNodeIsVisible(h<vlxMNODE>(box)), 0);
    // Hiding sets two bits, 0x40 and 0x08, and showing has to clear both. Comparing with the whole
    // mask catches a change that touches only one of them.
    EXPECT_EQ(box->head.flags & 0x48u, 0x48u);
    EXPECT_TRUE(keyAt(VLX_ATTR_INVISIBLE, 10));
    vlxMNodeSetVisible(h<vlxMNODE>(box));
    EXPECT_EQ(box->head.flags & 0x48u, 0u);
    EXPECT_EQ(vlxMNodeIsVisible(h<vlxMNODE>(scene)), 0);
    EXPECT_EQ(vlxMNodeAreAxesVisible(h<vlxMNODE>(box)), 0);
    // Selection: mode 5 acts as mode 0.
    vlxSelectSobj(h<vlxSOBJ>(box), 5, 0);
    EXPECT_EQ(static_cast<void*>(vlxGetCurrentSelection()), static_cast<void*>(box));
    EXPECT_EQ(vlxIsSelected(h<vlxSOBJ>(box)), 1);
    // A top-level current object is not in a group.
    EXPECT_EQ(vlxGroupRemoveCurrobj(), nullptr);
    EXPECT_EQ(vlxGroupNewWithCurrobj(g()), nullptr);  // not with itself
    // Deleting the current object goes through the erase command.
    vlxSobjDelete(h<vlxSOBJ>(box));
    // The selection must be cleared along with the node, or it would still point at an object that
    // has left the scene.
    EXPECT_EQ(vlxGetCurrentSelection(), nullptr);
    EXPECT_EQ(vlxSceneGetFirstNode(vlxGetScene()), nullptr);
}

}  // namespace
