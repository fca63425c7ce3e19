// The active time and the play loop over a scene whose box moves from x = 0
// at frame 0 to x = 30 at frame 30: which changes of time evaluate and
// redraw, which frames a play draws in each mode, and what an abort keeps.
// The frames drawn are read from the status line ("Drawing frame %g") and
// the abort polls of the shell.
#include <vector>

#include "core/anim/anim.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/base/xform.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/scene/xformtree.h"
#include "core/ui/stateset.h"
#include "tests/core/anim/animtest.h"

namespace {

std::vector<float> gDrawn;  // frame numbers of the status line, in order
int32_t gPolls = 0;
int32_t gAbortAtPoll = 0;  // 0: never

void recordStatus(uint32_t id, float a, float) {
    if (id == kStrDrawingFrame) gDrawn.push_back(a);
}
int32_t pollAbort(uint32_t) {
    gPolls += 1;
    return gAbortAtPoll && gPolls >= gAbortAtPoll;
}

class PlayTest : public AnimTest {
  protected:
    ShellServices saved_{};
    void* scene = nullptr;
    Polyhedron* box = nullptr;

    void SetUp() override {
        AnimTest::SetUp();
        saved_ = *shellCurrent();
        ShellServices t = saved_;
        t.statusShowMessageFloats = recordStatus;
        t.appCheckAbort = pollAbort;
        shellInstall(&t);
        animRegisterStateHandlers();
        gDrawn.clear();
        gPolls = 0;
        gAbortAtPoll = 0;
        (void)svSet(kStatePlayMode, 2);
        ASSERT_EQ(sceneCreate(&scene), 0);
        *sceneLiveHolder() = scene;
        ASSERT_EQ(polyhCreate(&box), 0);
        ASSERT_EQ(primBuildCube(box, 1, 1, 1, 1, 1, 1), 0);
        ASSERT_EQ(nodeAttachChild(scene, box), 0);
        ASSERT_EQ(animCreateScriptTree(scene), 0);
        keyMoveAt(0, 0);
        keyMoveAt(30, 30);
        (void)animSetActiveTime(0, 0);
        gDrawn.clear();
    }
    void TearDown() override {
        *sceneLiveHolder() = nullptr;
        (void)nodeDeleteTree(scene);
        stateResetHandlers();
        shellInstall(&saved_);
    }
    float boxX() { return static_cast<float*>(nodeGetAspect(box, kAspectAxes))[0]; }
    // Records a Move key that puts the box at x at the time.
    void keyMoveAt(float time, float x) {
        (void)svSet(kStateAnimOptions, 0x8);
        (void)animSetActiveTime(time, 0);
        const float v[3] = {x - boxX(), 0, 0};
        TransformRecord r;
        xformInit(&r);
        xformTranslate(&r, v, nullptr);
        (void)nodeApplyXformTree(box, &r, 3);
        ASSERT_GE(animAutoKey(box, 3), 0);
        (void)svSet(kStateAnimOptions, 0);
    }
    std::vector<float> play(int16_t start, int16_t end, uint16_t options) {
        (void)svSet(kStatePlayStart, static_cast<uint16_t>(start));
        (void)svSet(kStatePlayEnd, static_cast<uint16_t>(end));
        (void)svSet(kStateAnimOptions, options);
        gDrawn.clear();
        EXPECT_EQ(animPlay(), 0);
        return gDrawn;
    }
};

using Frames = std::vector<float>;

TEST_F(PlayTest, TheFrameFieldNeverGoesBelowZero) {
    (void)animSetActiveTime(12, 0);
    stateSet(kStateCurrentFrame, static_cast<uint16_t>(-3));
    EXPECT_EQ(animGetActiveTime(), 0);
    EXPECT_EQ(svGet(kStateCurrentFrame), 0);
    stateSet(kStateCurrentFrame, 15);
    EXPECT_EQ(animGetActiveTime(), 15);
    EXPECT_FLOAT_EQ(boxX(), 15);
}

// Past the last key nothing on screen can change: the time moves, nothing
// is evaluated or drawn and the key-at-time bits go; from before the last
// key the scene is evaluated at the new time.
TEST_F(PlayTest, SteppingPastTheLastKeyRedrawsNothing) {
    (void)animSetActiveTime(50, 0);
    (void)svSet(kStateKeyBits, 0x4);
    gDrawn.clear();
    (void)animSetActiveTime(60, 0);
    EXPECT_EQ(gDrawn, Frames{});
    EXPECT_EQ(svGet(kStateKeyBits), 0);
    EXPECT_EQ(animGetActiveTime(), 60);
    EXPECT_EQ(svGet(kStateCurrentFrame), 60);

    (void)animSetActiveTime(20, 0);
    gDrawn.clear();
    (void)animSetActiveTime(60, 0);
    EXPECT_EQ(gDrawn, Frames{60});
    EXPECT_FLOAT_EQ(boxX(), 30);
}

TEST_F(PlayTest, PlayDrawsTheFramesOfItsMode) {
    struct Case {
        const char* what;
        int16_t start, end;
        uint16_t options;
        Frames drawn;
    } cases[] = {
        {"forward", 2, 5, 0, {2, 3, 4, 5}},
        {"backwards", 2, 5, 0x800, {5, 4, 3, 2}},
        {"there and back draws the end twice", 0, 3, 0x2000, {0, 1, 2, 3, 3, 2, 1, 0}},
        {"a range past the keys stops at the last key", 28, 100, 0, {28, 29, 30}},
        {"start after end draws nothing", 10, 5, 0, {}},
        {"a loop over an empty range ends", 10, 5, 0x200, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play(c.start, c.end, c.options), c.drawn) << c.what;
        EXPECT_EQ(svGet(kStateAnimOptions) & 0x4, 0) << c.what;
        EXPECT_EQ(svGet(kStateAnimOptions), c.options) << c.what;
    }
}

TEST_F(PlayTest, AStartBeforeTheFirstKeyStartsAtIt) {
    keyMoveAt(10, 5);
    // Without the rest key at 0 the earliest key is at 10.
    AnimTrack* move = animFindTrack(box, 3);
    animFrameDelete(animSegFrameAtTime(animTrackCurrentSegment(move, box), 0));
    EXPECT_EQ(play(0, 12, 0), (Frames{10, 11, 12}));
}

TEST_F(PlayTest, AnAbortKeepsTheLastDrawnFrame) {
    gAbortAtPoll = 6;
    EXPECT_EQ(play(0, 20, 0), (Frames{0, 1, 2, 3, 4}));
    EXPECT_EQ(animGetActiveTime(), 4);
    EXPECT_EQ(svGet(kStateCurrentFrame), 4);

    // Loop with there and back alternates until the abort.
    gPolls = 0;
    gAbortAtPoll = 10;
    EXPECT_EQ(play(0, 2, 0x2200), (Frames{0, 1, 2, 2, 1, 0, 0, 1, 2}));
}

// The first and last keys of the current object, and of nothing: with no
// current object the active time goes to 0.
TEST_F(PlayTest, FirstAndLastKey) {
    selSetCurrobj(box, 3, 0);
    animGoLastKey();
    EXPECT_EQ(animGetActiveTime(), 30);
    EXPECT_FLOAT_EQ(boxX(), 30);
    animGoFirstKey();
    EXPECT_EQ(animGetActiveTime(), 0);
    selSetCurrobj(nullptr, 3, 0);
    (void)animSetActiveTime(12, 0);
    animGoLastKey();
    EXPECT_EQ(animGetActiveTime(), 0);
    (void)animSetActiveTime(12, 0);
    animGoFirstKey();
    EXPECT_EQ(animGetActiveTime(), 0);
}

TEST_F(PlayTest, ObjectModeWithoutACurrentObjectPlaysNothing) {
    (void)svSet(kStatePlayMode, 1);
    (void)svSet(kStateAnimOptions, 0);
    EXPECT_EQ(animPlay(), -1);
    EXPECT_EQ(gDrawn, Frames{});
    EXPECT_EQ(svGet(kStateAnimOptions), 0);
}

// The play range: the bound fields clamp at 0, extending moves only the
// bound that the time lies beyond, and a new current object brings its
// own time and range.
TEST_F(PlayTest, ThePlayRangeFollowsEditsAndObjects) {
    stateSet(kStatePlayStart, static_cast<uint16_t>(-4));
    stateSet(kStatePlayEnd, 40);
    EXPECT_EQ(svGet(kStatePlayStart), 0);
    EXPECT_EQ(svGet(kStatePlayEnd), 40);
    stateSet(kStatePlayStart, 5);
    animExtendPlayRange(50.7f);
    EXPECT_EQ(svGet(kStatePlayEnd), 50);
    animExtendPlayRange(2);
    EXPECT_EQ(svGet(kStatePlayStart), 2);
    EXPECT_EQ(svGet(kStatePlayEnd), 50);

    (void)animSetActiveTime(12, 0);
    (void)svSet(kStatePlayMode, 1);
    selSetCurrobj(box, 3, 0);
    EXPECT_EQ(animGetActiveTime(), animGetLocalTime(box));
    EXPECT_EQ(svGet(kStatePlayStart), 0);
    EXPECT_EQ(svGet(kStatePlayEnd), 30);
    selSetCurrobj(nullptr, 0, 0x80);
}

}  // namespace
