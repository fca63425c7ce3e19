// The state-variable store.
#include "core/base/statevars.h"

#include <gtest/gtest.h>

#include "core/ui/shell_internal.h"

namespace {
TEST(StateVarsTest, ResetClearsEverything) {
    svSet(10, 5);
    svDisable(10, 1);
    svResetAll();
    for (int16_t i = 0; i < kStateVarCount; ++i) {
        ASSERT_EQ(svGet(i), 0);
        ASSERT_EQ(svGetDisabled(i), 0);
        ASSERT_EQ(svTestAux(i, 0xFFFF), 0);
    }
    // The reset also leaves the store unchanged in the eyes of svFlush, so the flush below must
    // not reach the panels.
    int32_t flushes = shellCallCounts()->panelsSync;
    svFlush(0);
    EXPECT_EQ(shellCallCounts()->panelsSync, flushes);
}

TEST(StateVarsTest, SetReturnsTheDisabledBitsOfTheValue) {
    svResetAll();
    EXPECT_EQ(svDisable(70, 0x0004), 0x0004);
    // 0x0006 holds bits 0x0002 and 0x0004, and only 0x0004 is disabled, so that is returned. The
    // value is still stored whole.
    EXPECT_EQ(svSet(70, 0x0006), 0x0004);
    EXPECT_EQ(svGet(70), 0x0006);
    EXPECT_EQ(svIsDisabled(70, 0x0006), 0x0004);
    svEnable(70, 0x0004);
    EXPECT_EQ(svGetDisabled(70), 0);
    // 673 is the highest valid index; 674 is refused in the range test below.
    EXPECT_EQ(svSet(673, 0xFFFF), 0);
    EXPECT_EQ(svGet(673), 0xFFFF);
}

TEST(StateVarsTest, WritesRaiseTheChangedFlagAndFlushOnce) {
    const struct {
        const char* what;
        void (*write)();
    } kWrites[] = {
        {"set", [] { svSet(3, 1); }},
        {"disable", [] { svDisable(3, 2); }},
        {"enable", [] { svEnable(3, 2); }},
    };
    for (const auto& w : kWrites) {
        SCOPED_TRACE(w.what);
        // Every case starts clean, so the flag seen after the write comes from that write alone.
        // Enabling raises it even though no bit was disabled.
        svResetAll();
        EXPECT_EQ(svIsDirty(), 0);
        w.write();
        EXPECT_EQ(svIsDirty(), 1);
        ShellCallCounts before = *shellCallCounts();
        svFlush(1);
        EXPECT_EQ(shellCallCounts()->panelsSync, before.panelsSync + 1);
        EXPECT_EQ(shellCallCounts()->dockLayout, before.dockLayout + 1);
        EXPECT_EQ(shellCallCounts()->menuDirty, before.menuDirty + 1);
        // The first flush cleared the flag, so a second one without a new write does nothing.
        svFlush(1);
        EXPECT_EQ(shellCallCounts()->panelsSync, before.panelsSync + 1);
    }
}

TEST(StateVarsTest, OutOfRangeIndicesAreRefused) {
    svResetAll();
    // The nearest index outside each end of the range, then the extremes of int16_t.
    for (int16_t i : {int16_t(-1), int16_t(674), int16_t(32767), int16_t(-32768)}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(svSet(i, 7), 0);
        EXPECT_EQ(svGet(i), 0);
        EXPECT_EQ(svDisable(i, 1), 0);
        svEnable(i, 1);
        EXPECT_EQ(svGetDisabled(i), 0);
        EXPECT_EQ(svIsDisabled(i, 1), 0);
    }
    // A refused write must not raise the changed flag either.
    EXPECT_EQ(svIsDirty(), 0);
}
}  // namespace
