// Scene insertion onto the ground with selection, moving a tree, and the
// copy command of the current object.
#include "core/model/sceneadd.h"

#include <gtest/gtest.h>

#include "core/base/err.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/selection.h"
#include "core/ui/filecmd.h"
#include "tests/core/base/testnodes.h"

namespace {
// Drives sceneAddObject, nodeTranslateTree and sceneCopyCurrentObject on small trees of test nodes
// and checks both the return codes and what is left in the node headers. The insertion test
// replaces the bounding-box callback of node class 4, so the expected lift can be worked out by
// hand. State variables and the current object are global, so the insertion and copy tests reset
// the former first and clear the latter before they delete the nodes it could refer to.
TEST(SceneAddTest, OntoTheGroundAndSelected) {
    svResetAll();
    fileMarkSceneChanged(0);
    NodeClassRecord* c = testNodeClass(4);
    c->applyXform = nodeApplyXformDefault;
    c->getBBox = [](void*, const Mx34*, BBox6* box) -> int32_t {
        box->min[0] = box->min[1] = 0;
        // The box reaches 2 below the node's origin, so resting it on z = 0 takes a lift of 2. The
        // axes and the z translation m[11] must both show it.
        box->min[2] = -2;
        box->max[0] = box->max[1] = box->max[2] = 1;
        return 0;
    };
    TestNode* scene = testNodeNew(10);
    scene->head.flags |= kNodeSceneBoundary;
    TestNode* obj = testNodeNew(4);
    ASSERT_EQ(nodeAttachChild(scene, obj), 0);
    EXPECT_EQ(sceneAddObject(obj, kAddAttached | kAddOnGround | kAddSelect), 0);
    EXPECT_EQ(obj->head.axes[2], 2);
    EXPECT_EQ(obj->head.xform.m[11], 2);
    // An object already attached is selected as after gluing: its tree
    // gets the selected flag and the current object stays.
    EXPECT_EQ(selGetCurrobj(), nullptr);
    EXPECT_TRUE(obj->head.flags & kNodeSelected);
    EXPECT_EQ(fileGetSceneFlags() & kSceneChanged, kSceneChanged);
    // This node stays outside the scene tree, so it needs its own delete below. A null object, in
    // contrast, is answered with 0 and not with an error.
    TestNode* tooHigh = testNodeNew(59);
    EXPECT_EQ(sceneAddObject(tooHigh, 0), errBadInput);
    EXPECT_EQ(sceneAddObject(nullptr, 0), 0);
    selSetCurrobj(nullptr, kWalkAll, 0);
    c->getBBox = [](void*, const Mx34*, BBox6*) -> int32_t { return 0; };
    nodeDeleteTree(tooHigh);
    nodeDeleteTree(scene);
}

TEST(XformTest, TranslateTreeMovesAxesAndTransform) {
    MovingTree t;
    float up[3] = {0, 0, 3};
    nodeTranslateTree(t.root, up, kWalkAll);
    // The walk has to reach the child as well as the root.
    for (TestNode* n : {t.root, t.child}) {
        EXPECT_EQ(n->head.axes[2], 3);
        EXPECT_EQ(n->head.xform.m[11], 3);
    }
}

TEST(SceneCopyTest, CopiesTheSelectedPartAndMakesItCurrent) {
    svResetAll();
    EXPECT_EQ(sceneCopyCurrentObject(), 0);  // nothing current
    TestNode* group = testNodeNew(8, "Group");
    TestNode* a = testNodeNew(4, "A");
    TestNode* b = testNodeNew(4, "B");
    nodeAttachChild(group, a);
    nodeAttachChild(group, b);
    selSetCurrobj(group, kWalkAll, 0);
    b->head.flags &= ~kNodeSelected;  // only part of the hierarchy is selected
    ASSERT_EQ(sceneCopyCurrentObject(), 0);
    TestNode* copy = static_cast<TestNode*>(selGetCurrobj());
    ASSERT_NE(copy, group);
    ASSERT_NE(copy, nullptr);
    char name[32];
    nodeGetName(copy, name, sizeof name);
    EXPECT_STREQ(name, "Group");
    void* child = nodeFindChild(copy, 4);
    ASSERT_NE(child, nullptr);
    nodeGetName(child, name, sizeof name);
    EXPECT_STREQ(name, "A");
    EXPECT_EQ(nodeNextOfClass(child, 4), nullptr);  // B was not selected
    // The selection moves to the copy, so the original must lose its flag.
    EXPECT_FALSE(group->head.flags & kNodeSelected);
    selSetCurrobj(nullptr, kWalkAll, 0);
    nodeDeleteTree(copy);
    nodeDeleteTree(group);
}
}  // namespace
