// Wrapping an object in a group: a group of the scene node module around
// the test's own nodes.
#include <gtest/gtest.h>

#include <vector>

#include "core/base/err.h"
#include "core/model/sceneadd.h"
#include "core/scene/nodes/scenelink.h"
#include "tests/core/base/testnodes.h"

namespace {
TEST(WrapGroupTest, HeldObjectAndSecondGoIntoANewGroup) {
    TestNode* parent = testNodeNew(8, "Outer");
    TestNode* held = testNodeNew(4, "Held");
    TestNode* second = testNodeNew(4, "Second");
    nodeAttachChild(parent, held);
    held->head.axes[0] = 3;
    void* var = held;
    ASSERT_EQ(nodeWrapInGroup(&var, second), 0);
    ASSERT_NE(var, held);
    TestNode* group = static_cast<TestNode*>(var);
    EXPECT_EQ(nodeGetClassId(group), 8);
    EXPECT_EQ(group->head.axes[0], 3);  // a copy of the held object's axes
    EXPECT_EQ(group->head.parent, parent);
    EXPECT_EQ(held->head.parent, group);
    EXPECT_EQ(second->head.parent, group);
    EXPECT_EQ(nodeFindChild(group, 4), held);  // behind the group's script
    EXPECT_EQ(nodeNextOfClass(held, 4), second);
    // A group held already takes the second object itself.
    TestNode* third = testNodeNew(4, "Third");
    ASSERT_EQ(nodeWrapInGroup(&var, third), 0);
    EXPECT_EQ(var, group);
    EXPECT_EQ(third->head.parent, group);
    void* none = nullptr;
    EXPECT_EQ(nodeWrapInGroup(&none, third), errNullPointer);
    EXPECT_EQ(nodeWrapInGroup(&var, nullptr), errNullPointer);
    nodeDeleteTree(parent);
}
}  // namespace
