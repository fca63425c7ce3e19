// Command handlers of the state setter: the tool guide's bit test, the
// world mode switch there and back, and the world navigation tools.
#include "core/ui/cmds.h"

#include <gtest/gtest.h>

#include "core/base/statevars.h"
#include "core/ui/stateset.h"

namespace {

TEST(CommandHandlers, SingleBits) {
    const struct {
        uint16_t v;
        int32_t single;
    } kCases[] = {{0, 0}, {1, 1}, {3, 0}, {16384, 1}, {0x8000, 0}, {0xFFFF, 1}};
    for (const auto& c : kCases) EXPECT_EQ(cmdIsSingleBit(c.v), c.single) << c.v;
}

TEST(CommandHandlers, BrowsingAndBackRestoresVisibleAndStrips) {
    svResetAll();
    stateResetHandlers();
    (void)svSet(35, 0x40FE);
    (void)svSet(41, 0x1234);
    cmdWorldMode(1, 2, 1);
    EXPECT_EQ(svGet(41), 0);
    EXPECT_EQ(svGet(35), 0x80 | 0xC00);
    cmdWorldMode(2, 1, 1);
    EXPECT_EQ(svGet(41), 0x1234);
    EXPECT_EQ(svGet(35), 0xFE);
    // At shut-down (apply 0) the same two come back.
    (void)svSet(35, 0x8C00);
    (void)svSet(41, 0);
    cmdWorldMode(2, 1, 0);
    EXPECT_EQ(svGet(41), 0x1234);
    EXPECT_EQ(svGet(35), 0xFE);
    svResetAll();
}

TEST(CommandHandlers, WorldToolsAndTheEyeButtons) {
    svResetAll();
    stateResetHandlers();
    stateRegisterCommandHandlers();
    (void)svSet(536, 1);
    stateSet(536, 8);  // fly: the drag timer runs
    EXPECT_EQ(svGet(536), 8);
    EXPECT_EQ(svGet(537), 8);
    EXPECT_EQ(svGet(507), 1);
    EXPECT_EQ(svGet(306), 1);
    stateSet(536, 2);  // walk
    EXPECT_EQ(svGet(507), 0);
    // An eye button of any view goes back to the object tool.
    stateSet(306, 0x20);
    EXPECT_EQ(svGet(536), 1);
    EXPECT_EQ(svGet(306), 0x20);
    EXPECT_EQ(cmdPrimitive(0x80), 0);  // no such primitive: nothing made
    stateResetHandlers();
    svResetAll();
}

}  // namespace
