// The object system with nothing above it: this program links core/base and
// the platform layer only, so a call from base into a higher area fails its
// link. What runs here reaches the shell through the defaults.
#include <gtest/gtest.h>

#include "core/base/err.h"
#include "core/base/node.h"
#include "core/base/nodegeom.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"

namespace {
TEST(BaseAloneTest, NodesStatesAndReportsWithoutTheShell) {
    ASSERT_TRUE(shellIsInstalled());
    EXPECT_EQ(shellCurrent()->msgBoxInfo, shellDefaults()->msgBoxInfo);
    EXPECT_EQ(errReport(errWrongFileType), errReported);

    svResetAll();
    stateSet(40, 3);  // the default setter only stores
    EXPECT_EQ(svGet(40), 3);

    NodeClassRecord cls = {};
    nodeClassInit(&cls, 4);
    void* n = nullptr;
    ASSERT_EQ(nodeCreate(&n, &cls, sizeof(NodeHeader)), 0);
    BBox6 box;
    EXPECT_EQ(nodeGetExtent(n, nullptr, nullptr, &box), 0);
    EXPECT_EQ(box.max[0], 0);  // no geometry: 0..0
    EXPECT_EQ(nodeDeleteTree(n), 0);
}
}  // namespace
