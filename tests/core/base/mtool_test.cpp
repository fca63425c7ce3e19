// The modelling-tool manager delivers its messages in order.
#include "core/base/mtool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Collects what the tools hear, across all of them, as one letter for the tool and the message
// number. "B2" is message 2 to the tool with id 2.
std::vector<std::string> gLog;

// The result depends on the message, so that the tests can see what the manager does with it.
// Refusing the erase gives 0, and the 7 is a value the manager does not use by itself, so it can
// be recognised when mtoolHover passes it on.
int32_t event(ModelingTool* t, int32_t message, int32_t, int32_t, intptr_t argument) {
    gLog.push_back(std::string(1, char('A' + t->id - 1)) + std::to_string(message));
    if (message == kToolKey) return argument == 'x' ? 1 : 0;  // 'x' is not consumed
    if (message == kToolMayErase) return 0;
    return 7;
}

int32_t gMouseX = 0;
int32_t mouse(ModelingTool*, int32_t x, int32_t, uint32_t) {
    gMouseX = x;
    return 0;
}

const ModelingToolDesc kA = {1, mouse, event, 16};
const ModelingToolDesc kB = {2, nullptr, event, 0};

class MtoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The manager keeps its tools between tests. They are removed before the log is cleared,
        // because removal sends messages that would otherwise stand at its start.
        mtoolRemoveAll();
        gLog.clear();
    }
    void TearDown() override { mtoolRemoveAll(); }
};

// A hears 6, 1, 2, 1 and B 6, 1, 2; B is installed before A is let go.
TEST_F(MtoolTest, SwitchingToolsDeliversTheDocumentedOrder) {
    ASSERT_EQ(mtoolActivate(&kA), 0);
    ModelingTool* a = mtoolGetActive();
    static_cast<uint8_t*>(mtoolData(a))[0] = 42;
    ASSERT_EQ(mtoolActivate(&kB), 0);
    // A is still installed, so it is found again and not made anew: there is no second A6, the
    // pointer is the same, and the byte 42 in its data is still there.
    ASSERT_EQ(mtoolActivate(&kA), 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"A6", "A1", "B6", "A2", "B1", "B2", "A1"}));
    EXPECT_EQ(mtoolGetActive(), a);
    EXPECT_EQ(static_cast<uint8_t*>(mtoolData(a))[0], 42);
    gLog.clear();
    ASSERT_EQ(mtoolActivate(&kA), 0);  // already active: nothing
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(mtoolGetActiveIf(1), a);
    EXPECT_EQ(mtoolGetActiveIf(2), nullptr);
    // A null tool lets the active one go without a successor. It hears 2 but not 7, so it stays
    // installed, and the active id becomes 0.
    EXPECT_EQ(mtoolSetActive(nullptr), 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"A2"}));
    EXPECT_EQ(mtoolGetActiveId(), 0);
}

TEST_F(MtoolTest, RemoveAllDeactivatesThenRemovesEveryTool) {
    mtoolActivate(&kA);
    mtoolActivate(&kB);
    gLog.clear();
    mtoolRemoveAll();
    // Only B is active and gets 2; A had its own when B took over. Then each tool is told 7, the
    // one installed last coming first.
    EXPECT_EQ(gLog, (std::vector<std::string>{"B2", "B7", "A7"}));
    EXPECT_EQ(mtoolFind(1), nullptr);
}

TEST_F(MtoolTest, InputGoesToTheActiveToolOnly) {
    // With no active tool a key is reported as not used, erasing is allowed, and hovering gives 1.
    EXPECT_EQ(mtoolKeyEvent('a'), -1);
    EXPECT_EQ(mtoolAllowErase(), 1);
    EXPECT_EQ(mtoolHover(1, 2, 0), 1);
    mtoolMouseEvent(5, 5, 2);  // ignored
    mtoolActivate(&kA);
    gLog.clear();
    EXPECT_EQ(mtoolKeyEvent('a'), 0);
    EXPECT_EQ(mtoolKeyEvent('x'), -1);
    EXPECT_EQ(mtoolAllowErase(), 0);
    EXPECT_EQ(mtoolHover(3, 4, 2), 7);
    mtoolNotifySelection(1);
    mtoolNotifySelection(0);
    mtoolNotifyMode(8);
    mtoolNotifyTime();
    // The two keys come as 5, the erase question as 8 and the hover as 9. Selection 1 becomes
    // message 4 and selection 0 message 3, then come mode and time. Mouse events go to the tool's
    // mouse function and leave no entry.
    EXPECT_EQ(gLog, (std::vector<std::string>{"A5", "A5", "A8", "A9", "A4", "A3", "A10", "A20"}));
    mtoolMouseEvent(17, 0, 2);
    EXPECT_EQ(gMouseX, 17);
}

TEST_F(MtoolTest, MotionAccumulatesUntilTheNextPress) {
    mtoolActivate(&kA);
    mtoolMouseEvent(0, 0, 2);
    // The calls add up to 3 - 1 = 2 and 4 + 2 = 6. Reading the sums is separate from resetting
    // them, which the mouse event below does.
    mtoolAddMotion(2, 3, 4);
    mtoolAddMotion(2, -1, 2);
    int32_t m[2];
    mtoolGetMotion(m);
    EXPECT_EQ(m[0], 2);
    EXPECT_EQ(m[1], 6);
    mtoolMouseEvent(0, 0, 0);
    mtoolGetMotion(m);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 0);
}
}  // namespace
