// Clicks of an IK drag through a real view with the Wire driver, headless:
// the member under a projected point gets the effector at a point of its
// surface, and a nail's marker is picked at its projected place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/scene/nodes/scene.h"
#include "core/sim/skelcreate.h"
#include "core/sim/skelpick.h"
#include "core/sim/skelpose.h"
#include "core/sim/skeltools.h"
#include "tests/core/model/viewfixture.h"
#include "tests/core/sim/skelfixture.h"

namespace {
using namespace skeltest;

const float kAlternating[3][3] = {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}};

class SkeletonPick : public WireViewTest {
protected:
    void SetUp() override {
        WireViewTest::SetUp();
        (void)svSet(kStateIkOptions, 0);
        c = makeChain(2, kAlternating);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), c.g, 1), 0);
        viewsRedrawScene();
    }
    Chain c;
};

TEST_F(SkeletonPick, AClickOnAMemberPlacesTheEffectorOnItsSurface) {
    const float centre[3] = {0, 0, 2};
    const auto [x, y] = screenOf(&kMxIdentity, centre);
    ASSERT_EQ(ikNailClick(c.g, view, x, y, 0), 0);
    Joint* e = static_cast<Joint*>(nodeFindChild(c.g, kClassEffector));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->object1, c.objs[2]);
    // On the box's surface: within half a unit of its centre on every axis,
    // and on one face.
    float most = 0;
    for (int k = 0; k < 3; ++k) {
        EXPECT_LE(std::fabs(e->centre[k] - centre[k]), 0.5f + 1e-4f) << k;
        most = std::fmax(most, std::fabs(e->centre[k] - centre[k]));
    }
    EXPECT_NEAR(most, 0.5f, 1e-3);
    EXPECT_TRUE(nodeHeader(c.g)->flags & kNodeSelected);
    // The chain is built: a step moves the joints.
    const float m[3] = {0.1f, 0.1f, 0};
    dragStep(c.g, m);
    EXPECT_NE(c.joints[0]->dofs[kIkDofRotX].value, 0);
    // Nothing under the cursor: no effector is placed.
    (void)ikRemoveEffector(c.g);
    EXPECT_EQ(ikNailClick(c.g, view, 2, 2, 0), -1);
    EXPECT_EQ(nodeFindChild(c.g, kClassEffector), nullptr);
}

TEST_F(SkeletonPick, ANailsMarkerIsPickedWhereItIsProjected) {
    // The marker hangs below the nail along z1 (B0's z axis here).
    const float inMarker[3] = {0, 0, -0.35f};
    const auto [x, y] = screenOf(&kMxIdentity, inMarker);
    EXPECT_EQ(ikPickNail(c.g, view, x, y, 0), c.nail);
    EXPECT_EQ(c.nail->editMode, 1) << "the pick highlights the nail";
    const float away[3] = {0, 0, 2.5f};
    const auto [ax, ay] = screenOf(&kMxIdentity, away);
    EXPECT_EQ(ikPickNail(c.g, view, ax, ay, 0), nullptr);
}

}  // namespace

namespace {
using JointCreation = WireViewTest;

int32_t countBelow(void* node, uint16_t id) {
    int32_t n = nodeGetClassId(node) == id;
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) n += countBelow(c, id);
    return n;
}

TEST_F(JointCreation, AClickOnAnotherObjectJoinsBothUnderOneGroupWithOneNailOnIt) {
    (void)svSet(kStateIkOptions, 0);
    void* a = box(0, 0, 0);
    void* b = box(0, 0, 1.5f);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), a, 1), 0);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), b, 1), 0);
    selSetCurrobj(a, 3, 0);
    viewsRedrawScene();
    const float on[3] = {0, 0, 1.5f};
    const auto [x, y] = screenOf(&kMxIdentity, on);
    ikCreateJointAt(view, x, y, 0);
    void* g = nodeGetRoot(a);
    ASSERT_NE(g, a);
    EXPECT_EQ(nodeGetClassId(g), kClassGroup);
    EXPECT_EQ(nodeGetRoot(b), g);
    Joint* j = static_cast<Joint*>(nodeFindChild(g, kClassJoint));
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->object1, b);
    EXPECT_EQ(j->object2, a);
    // The centre: A's top face, where A meets B along the line of origins.
    EXPECT_NEAR(j->centre[2], 0.5f, 1e-5);
    EXPECT_EQ(countBelow(g, kClassNail), 1);
    Joint* n = ikFindNail(nullptr, a);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->object1, b);
    EXPECT_LE(std::fabs(n->centre[0]), 0.5f + 1e-4f);  // on B's surface
    EXPECT_EQ(selGetCurrobj(), g);
    // A click on a member of the same chain does nothing.
    selSetCurrobj(a, 3, 0);
    viewsRedrawScene();
    ikCreateJointAt(view, x, y, 0);
    EXPECT_EQ(countBelow(nodeGetRoot(a), kClassJoint), 1);
}
}  // namespace

namespace {
TEST_F(SkeletonPick, ANailDraggedOntoAnotherMemberOfItsChainPinsThatMember) {
    selSetCurrobj(c.g, 3, 0);
    const float start[3] = {0, 0, -0.35f}, onTop[3] = {0, 0, 2};
    const auto [x0, y0] = screenOf(&kMxIdentity, start);
    const auto [x1, y1] = screenOf(&kMxIdentity, onTop);
    gDragPath = {{(x0 + x1) / 2, (y0 + y1) / 2}, {x1, y1}};
    EXPECT_EQ(ikNailDrag(c.nail, nullptr, x0, y0, 0), 1u);
    EXPECT_EQ(c.nail->object1, c.objs[2]);
    EXPECT_EQ(ikFindLink(c.objs[0], c.nail), nullptr);
    EXPECT_NE(ikFindLink(c.objs[2], c.nail), nullptr);
    EXPECT_FALSE(c.nail->dof & kIkNailFloating);
    EXPECT_EQ(ikFindNail(nullptr, c.objs[0]), c.nail);
    EXPECT_EQ(selGetCurrobj(), c.g);
    // The chain now drags from the other end: B2 stays put.
    float b2[3];
    std::memcpy(b2, nodeHeader(c.objs[2])->axes, sizeof b2);
    const float grab[3] = {0, 0, -0.5f};
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[0], grab), nullptr);
    const float m[3] = {0.1f, 0, 0};
    dragStep(c.g, m);
    EXPECT_NEAR(nodeHeader(c.objs[2])->axes[0], b2[0], 1e-6);
    EXPECT_NE(c.joints[1]->dofs[kIkDofRotX].value, 0);
}
}  // namespace

namespace {
// A skeleton copy of the chain has bones without faces: a bone is picked by
// a line from it to one of its joints, with the point of the line hit.
TEST_F(SkeletonPick, ABoneIsPickedByTheLinesToItsJoints) {
    selSetCurrobj(c.g, 3, 0);
    void* copy = nullptr;
    ASSERT_EQ(ikMakeSkeletonCopy(&copy), 0);
    ASSERT_NE(copy, nullptr);
    selSetCurrobj(nullptr, 3, 0);
    std::vector<void*> bones;
    for (void* n = nodeFirstSubobject(copy); n; n = nodeNextSubobject(n))
        if (nodeGetClassId(n) == kClassBone) bones.push_back(n);
    ASSERT_EQ(bones.size(), 3u);
    // Bone i lies at z = i, its joints at z = i - 0.5 and i + 0.5.
    const struct {
        float z;
        int bone;  // -1: none
    } cases[] = {{0.2f, 0}, {0.85f, 1}, {1.15f, 1}, {1.8f, 2}, {3.5f, -1}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.z);
        const float at[3] = {0, 0, k.z};
        const auto [x, y] = screenOf(&kMxIdentity, at);
        float hit[3] = {9, 9, 9};
        void* p = ikPickChainObject(copy, view, x, y, 0, hit);
        if (k.bone < 0) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        EXPECT_EQ(p, bones[size_t(k.bone)]);
        EXPECT_NEAR(hit[0], 0, 0.05f);
        EXPECT_NEAR(hit[1], 0, 0.05f);
        EXPECT_NEAR(hit[2], k.z, 0.15f);
    }
    (void)nodeDeleteTree(copy);
}
}  // namespace
