// The state setter's catalogue: its own rules, atom-valued indices, the
// tool guide, refusals, and handlers registered by other subsystems.
#include "core/ui/stateset.h"

#include <gtest/gtest.h>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/statevars.h"
#include "core/ui/cursor.h"
#include "core/ui/mainwin.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {

class StateSetter : public ::testing::Test {
  protected:
    void SetUp() override {
        appRegisterWindowClasses(GetModuleHandle(nullptr));
        ASSERT_EQ(atomTableInit(), 0);
        svResetAll();
        stateResetHandlers();
        headlessClearMessageBoxes();
    }
    void TearDown() override {
        stateResetHandlers();
        cursorSetNamed(0);
    }
};

TEST_F(StateSetter, OwnRulesOfSingleIndices) {
    const struct {
        const char* what;
        uint16_t index, value, before;
        uint16_t stored;
    } kCases[] = {
        {"polygon sides below 3 ignored", 109, 2, 6, 6},
        {"polygon sides 3 stored", 109, 3, 6, 3},
        {"threshold clamped high", 305, 20000, 0, 10000},
        {"threshold negative", 305, 0xFFFB, 7, 0},
        {"threshold 40000 counts as negative", 305, 40000, 7, 0},
        {"threshold in range", 305, 1234, 0, 1234},
        {"bits of 311 toggled", 311, 0x5, 0x4, 0x1},
        {"bits of 650 toggled", 650, 0x3, 0x1, 0x2},
        {"recording start stores nothing", 32, 1, 0x200, 0x200},
        {"plain store", 104, 24, 16, 24},
        {"command index not stored", 70, 8, 0, 0},
        {"setting without its handler stored", 235, 2, 0, 2},
        {"world URL ignored while building", 490, 9, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        svSet(492, 1);
        svSet(static_cast<int16_t>(c.index), c.before);
        stateSet(c.index, c.value);
        EXPECT_EQ(svGet(static_cast<int16_t>(c.index)), c.stored);
    }
}

TEST_F(StateSetter, PanelGroupsAndSettings) {
    stateSet(2, 0x80);  // the menu's Preferences
    EXPECT_EQ(svGet(5), 0x80);
    EXPECT_EQ(svGet(2), 0);
    stateSet(4, 0x10);
    EXPECT_EQ(svGet(8), 0x10);
    svSet(243, 0);
    stateSet(0, 0x0100);
    EXPECT_EQ(svGet(243), 0);
    stateSet(0, 0x8100);  // bit 0x8000 changes
    EXPECT_EQ(svGet(243), 1);
    EXPECT_EQ(svGet(0), 0x8100);
    stateSet(319, 1);  // the plug-in group opens its panel
    EXPECT_EQ(svGet(5) & 0x20, 0x20);
}

// Setting state 34 hands the caller's reference over and releases the old
// file name; state 508 is a plain store and keeps the old atom alive.
TEST_F(StateSetter, AtomValuedIndicesReleaseTheOldAtom) {
    AtomHandle a = atomIntern("a.scn"), b = atomIntern("b.scn");
    stateSet(34, a);
    stateSet(34, b);
    EXPECT_EQ(atomRefCount(a), 0);
    EXPECT_EQ(svGet(34), b);
    AtomHandle u = atomIntern("http://x"), v = atomIntern("http://y");
    stateSet(508, u);
    stateSet(508, v);
    EXPECT_EQ(atomRefCount(u), 1);
}

TEST_F(StateSetter, ToolGuideExplainsInsteadOfRunning) {
    stateSet(32, 0x40);
    EXPECT_EQ(stateToolGuideArmed(), 1);
    EXPECT_EQ(cursorToolNumber(), 15);
    stateSet(104, 8);  // a single bit: explained, not run
    EXPECT_EQ(svGet(104), 0);
    EXPECT_EQ(stateToolGuideArmed(), 0);
    EXPECT_EQ(cursorToolNumber(), 0);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);  // the guide has no index file here
    EXPECT_EQ(headlessMessageBoxAt(0)->text.rfind("Demo help file not found!", 0), 0u);
    stateSet(32, 0x40);
    stateSet(104, 24);  // several bits: no help for it
    EXPECT_EQ(svGet(104), 0);
    ASSERT_EQ(headlessMessageBoxCount(), 2u);
    EXPECT_EQ(headlessMessageBoxAt(1)->text, "Sorry, no help can be connected to this tool!");
    EXPECT_EQ(headlessMessageBoxAt(1)->caption, "");
    stateSet(32, 0x40);
    EXPECT_EQ(stateSetFromControl(104, 4), 0);  // the control's press is explained
    EXPECT_EQ(stateSetFromControl(104, 4), 1);
    EXPECT_EQ(svGet(104), 4);
}

TEST_F(StateSetter, IndicesOutsideTheStoreAreRefused) {
    stateSet(673, 5);  // the last two are only stored
    EXPECT_EQ(svGet(673), 5);
    stateSet(674, 5);
    stateSet(0xFFFF, 5);
    EXPECT_EQ(stateSetDepth(), 0);
    EXPECT_EQ(stateRegisterHandler(670, 672, nullptr), errBadInput);
    EXPECT_EQ(stateRegisterHandler(5, 4, nullptr), errBadInput);
}

struct Seen {
    int calls = 0;
    uint16_t index = 0, value = 0, old = 0;
    int depth = 0;
};
Seen gSeen;
void recordHandler(uint16_t i, uint16_t v, uint16_t old) {
    gSeen.calls += 1;
    gSeen.index = i;
    gSeen.value = v;
    gSeen.old = old;
    gSeen.depth = stateSetDepth();
    if (i == 70) stateSet(36, 0x8000);  // a follow-up command runs nested
}

// Handlers of other subsystems fill in their indices; the kind decides
// whether the setter stores around them.
TEST_F(StateSetter, RegisteredHandlersRunByKind) {
    ASSERT_EQ(stateRegisterHandler(70, 70, recordHandler), 0);    // edit commands
    ASSERT_EQ(stateRegisterHandler(117, 119, recordHandler), 0);  // stored, then the handler
    ASSERT_EQ(stateRegisterHandler(231, 233, recordHandler), 0);  // the handler stores
    gSeen = {};
    stateSet(70, 8);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.depth, 1);
    EXPECT_EQ(svGet(70), 0);
    EXPECT_EQ(svGet(36), 0x8000);  // the nested follow-up with no handler: stored
    svSet(118, 3);
    stateSet(118, 7);
    EXPECT_EQ(gSeen.index, 118);
    EXPECT_EQ(gSeen.old, 3);
    EXPECT_EQ(svGet(118), 7);
    stateSet(232, 210);
    EXPECT_EQ(gSeen.value, 210);
    EXPECT_EQ(svGet(232), 0);  // the handler did not store it
    EXPECT_EQ(stateKindOf(232), StateKind::selfStore);
    EXPECT_EQ(stateKindOf(5), StateKind::plain);
    EXPECT_EQ(stateKindOf(34), StateKind::atom);
    EXPECT_EQ(stateRunHandler(1, 1, 8), errNotFound);
    // The physics rule: 1 sets bit 0x4 of 617; anything else is the
    // handler's.
    ASSERT_EQ(stateRegisterHandler(569, 569, recordHandler), 0);
    gSeen = {};
    stateSet(569, 1);
    EXPECT_EQ(svGet(617) & 0x4, 0x4);
    EXPECT_EQ(gSeen.calls, 0);
    stateSet(569, 2);
    EXPECT_EQ(gSeen.calls, 1);
}

}  // namespace
