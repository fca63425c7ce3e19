// Animation through the interface: time and play control, scripts, keys at
// the active time and the key-editing family on a small object.
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/ui/stateset.h"
#include "tests/core/ext/apitest.h"

namespace {

class ApiAnimTest : public ApiTest {
  protected:
    Polyhedron* obj = nullptr;
    // Makes the interface handle from the object pointer on each call, so the tests can use either
    // form.
    vlxSOBJ* o() { return h<vlxSOBJ>(obj); }
    void SetUp() override {
        // The base set-up runs first because poly() and the interface calls below depend on it.
        // The script must exist before a test can put keys on the object.
        ApiTest::SetUp();
        obj = poly(nullptr, "O");
        ASSERT_EQ(vlxSobjCreateScript(o()), 0);
    }
};

int gModeSets = 0;
// Counts the change and then stores the value itself, so the play mode still takes effect while
// this handler is registered. Its own svSet does not call the handler again.
void countMode(uint16_t, uint16_t v, uint16_t) {
    ++gModeSets;
    (void)svSet(kStatePlayMode, v);
}

TEST_F(ApiAnimTest, TimeAndPlayControl) {
    vlxAnimSetActiveFrame(0, 3.6f);
    EXPECT_FLOAT_EQ(vlxAnimGetActiveTime(), 3.6f);
    // The active time keeps its fraction, but the current frame is a whole number, so 3.6 shows as
    // frame 4.
    EXPECT_EQ(svGet(kStateCurrentFrame), 4);
    vlxAnimSetActiveFrame(0, -5);
    EXPECT_EQ(vlxAnimGetActiveTime(), 0);
    // A negative time is not an error: it is held at 0 and the call reports success.
    EXPECT_EQ(vlxAnimSetActiveTime(-2), 0);
    EXPECT_EQ(vlxAnimGetActiveTime(), 0);
    vlxAnimSetPlayRanges(2.4f, 30.4f);
    float a = 0, b = 0;
    vlxAnimGetPlayRanges(&a, &b);
    // The range ends are kept as whole frames, so 2.4 and 30.4 lose their fractions.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 30);
    vlxAnimGetPlayRanges(nullptr, nullptr);
    // Only states 1 and 4 have rates of their own. All the others tried, including the
    // out-of-range-looking 7, give 30.
    for (const auto& [state, fps] : {std::pair{1, 25.0f}, {4, 24.0f}, {2, 30.0f}, {0, 30.0f},
                                     {7, 30.0f}}) {
        (void)svSet(kStateBaseFrameRate, uint16_t(state));
        EXPECT_EQ(vlxAnimGetBaseFramerate(), fps) << state;
    }
    stateResetHandlers();
    ASSERT_EQ(stateRegisterHandler(kStatePlayMode, kStatePlayMode, countMode), 0);
    gModeSets = 0;
    (void)svSet(kStatePlayMode, 1);
    vlxAnimSetPlayMode(1);  // already the mode: no state change
    EXPECT_EQ(gModeSets, 0);
    EXPECT_EQ(vlxAnimGetPlayMode(), 1);
    vlxAnimSetPlayMode(5);  // anything else is the scene mode
    EXPECT_EQ(gModeSets, 1);
    // The scene mode is 2 in the state variable but reads back as 0 through the interface, so the
    // two numberings must not be mixed.
    EXPECT_EQ(svGet(kStatePlayMode), 2);
    EXPECT_EQ(vlxAnimGetPlayMode(), 0);
    // Drops the counting handler so that it does not carry over to later tests.
    stateResetHandlers();
}

TEST_F(ApiAnimTest, KeysAtTheActiveTimeWithRecordingOff) {
    // Starting at -1 shows that the call really writes 0 to both for a script without keys.
    float first = -1, last = -1;
    EXPECT_EQ(vlxSobjGetMinMaxTime(o(), &first, &last), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(vlxSobjEmptyScript(o()), 1);
    (void)svSet(kStateAnimOptions, 0);  // auto-key recording off
    (void)vlxAnimSetActiveTime(10);
    // Setting a key explicitly works even with recording off, and must leave that option as it
    // was.
    EXPECT_GE(vlxSobjSetFrame(o(), VLX_ATTR_MOVE), 0);
    EXPECT_EQ(svGet(kStateAnimOptions), 0);
    EXPECT_NE(vlxSobjGetFrame(o(), VLX_ATTR_MOVE, 0, 10), nullptr);
    EXPECT_EQ(vlxSobjEmptyScript(o()), 0);
    EXPECT_EQ(vlxSobjTreeEmptyScript(o()), 0);
    EXPECT_FLOAT_EQ(vlxSobjGetLastTime(o(), VLX_ATTR_MOVE), 10);
    EXPECT_FLOAT_EQ(vlxSobjGetNextTime(o(), VLX_ATTR_MOVE, 5), 10);
    EXPECT_EQ(vlxSobjGetMinMaxTime(o(), &first, &last), 0);
    EXPECT_FLOAT_EQ(last, 10);
    // Key editing: a copy of the key at 10 to 20, then shifted to 25.
    EXPECT_GE(vlxSobjCopyFrame(o(), VLX_ATTR_MOVE, 10, 20), 0);
    EXPECT_NE(vlxSobjGetFrame(o(), VLX_ATTR_MOVE, 0, 20), nullptr);
    EXPECT_GE(vlxSobjShiftFrame(o(), VLX_ATTR_MOVE, 20, 25, 0), 0);
    EXPECT_FLOAT_EQ(vlxSobjGetLastTime(o(), VLX_ATTR_MOVE), 25);
    EXPECT_GE(vlxSobjCopyFrame(o(), VLX_ATTR_MOVE, 10, 30), 0);
    vlxAnimSetActiveFrame(0, 30);
    EXPECT_GE(vlxSobjUnsetFrame(o(), VLX_ATTR_MOVE), 0);  // at the active time
    EXPECT_EQ(vlxSobjGetFrame(o(), VLX_ATTR_MOVE, 0, 30), nullptr);
    // A script copy; none from an object without one.
    Polyhedron* other = poly(nullptr, "T");
    // The first argument is the destination. The source has no script here, so the call returns 0
    // and the keys of o() survive.
    EXPECT_EQ(vlxSobjCopyScript(o(), h<vlxSOBJ>(other)), 0);
    EXPECT_NE(vlxSobjGetFrame(o(), VLX_ATTR_MOVE, 0, 25), nullptr);  // unchanged
    EXPECT_GE(vlxSobjCopyScript(h<vlxSOBJ>(other), o()), 0);
    // The last key is at 25 because the one at 30 was removed above.
    EXPECT_FLOAT_EQ(vlxSobjGetLastTime(h<vlxSOBJ>(other), VLX_ATTR_MOVE), 25);
    EXPECT_EQ(vlxSobjDeleteScript(h<vlxSOBJ>(other)), 0);
    EXPECT_EQ(vlxSobjHasAttribute(h<vlxSOBJ>(other), VLX_ATTR_MOVE), 0);
}

TEST_F(ApiAnimTest, NullObjects) {
    // The 7 shows that a failed call leaves its output arguments untouched.
    float f = 7;
    EXPECT_EQ(vlxSobjCreateScript(nullptr), -4);
    EXPECT_EQ(vlxGNodeDeleteScriptTree(nullptr), -4);
    EXPECT_EQ(vlxSobjCopyScript(o(), nullptr), -4);
    // A null object counts as having an empty script, so these two answer 1 and not an error code.
    EXPECT_EQ(vlxSobjEmptyScript(nullptr), 1);
    EXPECT_EQ(vlxSobjTreeEmptyScript(nullptr), 1);
    EXPECT_EQ(vlxSobjSetFrame(nullptr, 0), -4);
    // Time queries signal failure with -1, since 0 is a valid key time.
    EXPECT_EQ(vlxSobjGetFirstTime(nullptr, 0), -1.0f);
    EXPECT_EQ(vlxSobjTreeGetPrevTime(nullptr, 0, 3), -1.0f);
    EXPECT_EQ(vlxSobjGetMinMaxTime(nullptr, &f, &f), -4);
    EXPECT_EQ(f, 7);
    EXPECT_EQ(vlxSobjReverseAnim(nullptr, 0, 0, 10), -4);
    EXPECT_EQ(vlxSobjTreeStretchFrame(nullptr, 0, -1, 5, 8, -1), -4);
    EXPECT_EQ(vlxSobjCopyAnim(nullptr, 0, 0, 10, nullptr), -4);
    EXPECT_EQ(vlxSobjRoundTimes(nullptr, 0), -4);
}

}  // namespace
