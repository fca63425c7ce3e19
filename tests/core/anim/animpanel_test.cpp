// The animation panel's commands on the current box (Move keys at 0, 10
// and 20 putting it at x = 0, 10, 20), the undo of recorded and deleted
// keys, and the spline panel's tension, continuity and bias.
#include <vector>

#include "core/anim/anim.h"
#include "core/base/stateids.h"
#include "core/base/xform.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/scene/xformtree.h"
#include "tests/core/anim/animtest.h"

namespace {

class PanelTest : public AnimTest {
  protected:
    void* scene = nullptr;
    Polyhedron* box = nullptr;

    void SetUp() override {
        AnimTest::SetUp();
        undoClearAll();
        (void)svSet(kStatePlayMode, 1);
        (void)svSet(kStateObjectModes, 0x8);  // Object Move
        ASSERT_EQ(sceneCreate(&scene), 0);
        *sceneLiveHolder() = scene;
        ASSERT_EQ(polyhCreate(&box), 0);
        ASSERT_EQ(primBuildCube(box, 1, 1, 1, 1, 1, 1), 0);
        ASSERT_EQ(nodeAttachChild(scene, box), 0);
        ASSERT_EQ(animCreateScriptTree(scene), 0);
        selSetCurrobj(box, 3, 0);
        for (float t : {0.0f, 10.0f, 20.0f}) {
            (void)animSetActiveTime(t, 0);
            moveTo(t);
            record();
        }
        (void)animSetActiveTime(0, 0);
        undoClearAll();
    }
    void TearDown() override {
        undoClearAll();
        selSetCurrobj(nullptr, 0, 0x80);
        *sceneLiveHolder() = nullptr;
        (void)nodeDeleteTree(scene);
    }
    float boxX() { return static_cast<float*>(nodeGetAspect(box, kAspectAxes))[0]; }
    void moveTo(float x) {
        const float v[3] = {x - boxX(), 0, 0};
        TransformRecord r;
        xformInit(&r);
        xformTranslate(&r, v, nullptr);
        (void)nodeApplyXformTree(box, &r, 3);
    }
    void record() { animPanelCommand(1); }
    AnimSegment* seg(uint16_t type) {
        AnimTrack* t = animFindTrack(box, type);
        return t ? animTrackCurrentSegment(t, box) : nullptr;
    }
    std::vector<float> keys(uint16_t type = 3) {
        AnimSegment* s = seg(type);
        return s ? timesOf(s) : std::vector<float>{};
    }
    // The x of the Move key at the time (the first float of its data).
    float keyX(float time) {
        AnimFrame* k = animSegFrameAtTime(seg(3), time);
        return k ? frameFloats(k)[0] : -1;
    }
};

using Times = std::vector<float>;

TEST_F(PanelTest, RecordKeyFollowsTheTool) {
    EXPECT_EQ(keys(), (Times{0, 10, 20}));
    EXPECT_EQ(svGet(kStateAnimOptions) & 0x9, 0);  // recording bits put back
    struct Row {
        uint16_t objectMode, blobMode;
        int32_t type;
    } rows[] = {
        {0x8, 0, 3},      {0x10, 0, 2},  {0x20, 0, 4},  {0x100, 0, 25}, {0x200, 0, 3},
        {0x1000, 0, 8},   {0x2000, 0, 5}, {0x4000, 0, 5}, {0x8000, 0, 5}, {0x400, 0, 0},
        {0, 0x80, 3},     {0, 0x400, 2}, {0, 0x4, 4},   {0, 0x8, 0},
    };
    for (const Row& r : rows) {
        (void)svSet(kStateObjectModes, r.objectMode);
        (void)svSet(kStateBlobModes, r.blobMode);
        EXPECT_EQ(animToolFrameType(), r.type) << r.objectMode << " " << r.blobMode;
    }
    // With the Stretch tool the panel works on the Deform keys, not Move.
    AnimTrack* deform = nullptr;
    ASSERT_EQ(animAddTrack(box, 5, &deform), 0);
    ASSERT_NE(animSegAddFrame(animTrackGetSegment(deform, box, 0), 10, 5), nullptr);
    (void)svSet(kStateObjectModes, 0x8000);
    (void)svSet(kStateBlobModes, 0);
    (void)animSetActiveTime(10, 0);
    moveTo(3);
    record();
    EXPECT_EQ(keyX(10), 10);
    animPanelCommand(2);
    EXPECT_EQ(keys(5), (Times{}));
    EXPECT_EQ(keys(3), (Times{0, 10, 20}));
}

TEST_F(PanelTest, UnsetKeyDeletesAndStepsBack) {
    (void)animSetActiveTime(20, 0);
    animPanelCommand(2);
    EXPECT_EQ(keys(), (Times{0, 10}));
    EXPECT_EQ(animGetActiveTime(), 10);
    // The first Move key is the rest position: unset, it returns to it.
    (void)animSetActiveTime(0, 0);
    animPanelCommand(2);  // nothing earlier: the last key
    EXPECT_EQ(keys(), (Times{0, 10}));
    EXPECT_EQ(animGetActiveTime(), 10);
}

TEST_F(PanelTest, KeyAndFrameSteppingWraps) {
    struct Step {
        uint16_t code;
        float from, to;
    } steps[] = {
        {64, 0, 10},  {64, 10, 20}, {64, 20, 0},   // next key wraps to the first
        {32, 10, 0},  {32, 0, 20},                  // previous key wraps to the last
        {16, 15, 0},  {128, 5, 20},                 // first and last key
        {256, 7, 6},  {256, 0, 0},  {1024, 7, 8},   // frames, never below 0
    };
    for (const Step& s : steps) {
        (void)animSetActiveTime(s.from, 0);
        animPanelCommand(s.code);
        EXPECT_EQ(animGetActiveTime(), s.to) << s.code << " from " << s.from;
    }
    animPanelCommand(0x800);
    EXPECT_EQ(svGet(kStateAnimOptions) & 0x800, 0x800);
    animPanelCommand(0x800);
    EXPECT_EQ(svGet(kStateAnimOptions) & 0x800, 0);
}

// Undo of Record Key made at another time returns to the recorded time,
// removes the keys it made and puts back the keys that were there.
TEST_F(PanelTest, UndoOfRecordKeyRestoresTheKeysBefore) {
    (void)animSetActiveTime(10, 0);
    moveTo(15);
    record();
    EXPECT_FLOAT_EQ(keyX(10), 15);
    (void)animSetActiveTime(25, 0);
    moveTo(40);
    record();
    EXPECT_EQ(keys(), (Times{0, 10, 20, 25}));

    (void)animSetActiveTime(3, 0);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(animGetActiveTime(), 25);
    EXPECT_EQ(keys(), (Times{0, 10, 20}));
    (void)animSetActiveTime(3, 0);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(animGetActiveTime(), 10);
    EXPECT_EQ(keys(), (Times{0, 10, 20}));
    EXPECT_FLOAT_EQ(keyX(10), 10);
}

TEST_F(PanelTest, UndoOfUnsetKeyBringsTheKeysBack) {
    (void)animSetActiveTime(10, 0);
    animPanelCommand(2);
    EXPECT_EQ(keys(), (Times{0, 20}));
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(keys(), (Times{0, 10, 20}));
    EXPECT_FLOAT_EQ(keyX(10), 10);
    EXPECT_EQ(animGetActiveTime(), 10);
}

// A track that went away between the edit and its undo is not touched:
// its saved keys are dropped.
TEST_F(PanelTest, UndoSkipsATrackDeletedMeanwhile) {
    (void)animSetActiveTime(10, 0);
    animPanelCommand(2);
    ASSERT_EQ(objDelete(animFindTrack(box, 3)), 0);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(animFindTrack(box, 3), nullptr);
    // The saved keys went with the step's record.
    EXPECT_EQ(nodeFindChild(box, 4104), nullptr);
}

TEST_F(PanelTest, TheKeyIndicatorGreysUnsetKey) {
    (void)animSetActiveTime(10, 0);
    EXPECT_FALSE(svIsDisabled(kStateAnimOptions, 0x2));
    (void)animSetActiveTime(5, 0);
    EXPECT_TRUE(svIsDisabled(kStateAnimOptions, 0x2));
    selSetCurrobj(nullptr, 0, 0x80);
    (void)animSetActiveTime(10, 0);
    EXPECT_TRUE(svIsDisabled(kStateAnimOptions, 0x2));
}

TEST_F(PanelTest, VerySmoothCornerForAllPointsSetsTheTension) {
    (void)svSet(kStateSplineKeys, 0x100);
    animSplinePanelCommand(32);  // all keys
    animSplinePanelCommand(16);  // "Very smooth corner"
    for (AnimFrame* k = animSegFirstFrame(seg(3)); k; k = keyNext(k)) {
        EXPECT_FLOAT_EQ(k->tension, -0.67f) << k->time;
        EXPECT_EQ(k->continuity, 0);
        EXPECT_EQ(k->bias, 0);
    }
    EXPECT_EQ(svGet(kStateKeyTension), static_cast<uint16_t>(-67));
    // "Sharp corner" on the key at the active time only.
    animSplinePanelCommand(1);
    (void)animSetActiveTime(10, 0);
    animSplinePanelCommand(2);
    EXPECT_FLOAT_EQ(animSegFrameAtTime(seg(3), 10)->continuity, -1);
    EXPECT_FLOAT_EQ(animSegFrameAtTime(seg(3), 20)->continuity, 0);
    // The panel shows the key at the time.
    (void)animSetActiveTime(20, 0);
    EXPECT_EQ(svGet(kStateKeyContinuity), 0);
    (void)animSetActiveTime(10, 0);
    EXPECT_EQ(svGet(kStateKeyContinuity), static_cast<uint16_t>(-100));
}

TEST_F(PanelTest, AClosedPathEditsItsFirstAndLastKeyTogether) {
    seg(3)->flags |= 0x20;
    (void)svSet(kStateSplineKeys, 0x101);
    (void)animSetActiveTime(0, 0);
    animSplineSetTension(50, 1);
    EXPECT_FLOAT_EQ(animSegFrameAtTime(seg(3), 0)->tension, 0.5f);
    EXPECT_FLOAT_EQ(animSegFrameAtTime(seg(3), 10)->tension, 0);
    EXPECT_FLOAT_EQ(animSegFrameAtTime(seg(3), 20)->tension, 0.5f);
    (void)animSetActiveTime(20, 0);
    animSplineSetBias(static_cast<uint16_t>(-30), 1);
    EXPECT_FLOAT_EQ(animSegFrameAtTime(seg(3), 0)->bias, -0.3f);
}

}  // namespace
