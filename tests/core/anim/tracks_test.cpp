// Scripts and transform tracks over small trees: default tracks by class,
// keys recorded at the active time, the two-pass evaluation in its order,
// and children that follow their parent's motion without keys.
#include <cmath>
#include <tuple>
#include <string>

#include "core/anim/anim.h"
#include "core/ext/ext.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/matrect.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/scene/nodes/scenelink.h"
#include "tests/core/anim/animtest.h"

namespace {
// The callbacks are plain functions without a context argument, so they share this log. A test
// clears it just before the evaluation it wants to observe.
std::vector<std::string> gCalls;

// Recording extension callbacks: they show the order in which an
// evaluation visits the tracks.
int recordRefresh(vlxSOBJ* obj, int) {
    char n[32] = {};
    (void)nodeGetName(obj, n, sizeof n);
    gCalls.push_back(std::string("restore ") + n);
    return 1;
}
int recordApply(vlxSOBJ* obj, int, float) {
    char n[32] = {};
    (void)nodeGetName(obj, n, sizeof n);
    gCalls.push_back(std::string("apply ") + n);
    return 1;
}

// Holds a scene with the group G and, below it, the box B. The tests edit a node, record the edit
// as keys, then evaluate at chosen times and read the node back.
class TrackTest : public AnimTest {
  protected:
    void* scene = nullptr;
    void* group = nullptr;
    Polyhedron* box = nullptr;
    void SetUp() override {
        AnimTest::SetUp();
        (void)svSet(59, 2);  // animate the whole scene
        ASSERT_EQ(sceneCreate(&scene), 0);
        ASSERT_EQ(groupCreate(&group), 0);
        (void)nodeSetName(group, "G", 0);
        ASSERT_EQ(polyhCreate(&box), 0);
        ASSERT_EQ(primBuildCube(box, 1, 1, 1, 1, 1, 1), 0);
        (void)nodeSetName(box, "B", 0);
        ASSERT_EQ(nodeAttachChild(scene, group), 0);
        ASSERT_EQ(nodeAttachChild(group, box), 0);
        // This comes after the nodes are joined, because it works down from the scene. A light or
        // material that a test makes later needs its own animCreateScript call.
        ASSERT_EQ(animCreateScriptTree(scene), 0);
    }
    // Deleting the scene takes the group and the box along, as well as anything a test attached.
    // The attribute types are reset after that, when no track in the tree uses them any more.
    void TearDown() override {
        (void)nodeDeleteTree(scene);
        animAttrResetAll();
    }
    // Floats 0 to 2 are the position and 3 to 11 the three axes, so [3] is 1 on an unturned box.
    static float* axes(void* n) { return static_cast<float*>(nodeGetAspect(n, kAspectAxes)); }
    // The whole tree returns to its rest values before any key is applied, so the result doesn't
    // depend on the time evaluated before or on an edit that was never recorded.
    void evaluate(float t) {
        (void)animRestoreBaseTree(scene);
        (void)animEvaluate(scene, t);
    }
    // The offset is relative and moves the node's children too: a move by 2 on a box at x = 5
    // leaves it at 7.
    static void move(void* n, float x, float y, float z) {
        const float v[3] = {x, y, z};
        TransformRecord r;
        xformInit(&r);
        xformTranslate(&r, v, nullptr);
        (void)nodeApplyXformTree(n, &r, 3);
    }
    static std::vector<uint16_t> types(void* n) {
        std::vector<uint16_t> out;
        for (AnimTrack* t = animFirstTrack(n); t; t = trackNext(t)) out.push_back(trackType(t));
        return out;
    }
    // Counts over all segments of the track, whatever their name. A missing track also gives 0, so
    // a zero alone doesn't prove that the track exists.
    static int32_t keyCount(void* n, uint16_t type) {
        AnimTrack* t = animFindTrack(n, type);
        int32_t c = 0;
        for (AnimSegment* s = t ? segFirst(t) : nullptr; s; s = segNext(s))
            for (AnimFrame* k = keyFirst(s); k; k = keyNext(k)) ++c;
        return c;
    }
};

TEST_F(TrackTest, EveryClassGetsItsDefaultTracks) {
    using T = std::vector<uint16_t>;
    EXPECT_EQ(types(scene), (T{17, 18, 19, 20}));
    EXPECT_EQ(types(group), (T{1, 2, 3, 4, 24, 27}));
    EXPECT_EQ(types(box), (T{1, 2, 3, 4, 27}));
    // This light is never attached to the scene, so TearDown would not reach it and the test
    // deletes it itself. The same holds for the material below, which is created without an owner.
    void* light = nullptr;
    ASSERT_EQ(lightCreate(&light, nullptr), 0);
    ASSERT_EQ(animCreateScript(light), 0);
    EXPECT_EQ(types(light), (T{1, 2, 3, 4, 16}));
    MaterialNode* m = nullptr;
    ASSERT_EQ(matCreate(nullptr, &m), 0);
    ASSERT_EQ(animCreateScript(m), 0);
    EXPECT_EQ(types(m), (T{9, 10, 11, 12, 13, 14, 15}));
    (void)nodeDeleteTree(light);
    matDelete(m);
    // The script is the first child, a member of its owner.
    void* script = animGetScript(box);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(nodeFirstChild(box), script);
    EXPECT_TRUE(nodeHeader(script)->flags & kNodeMember);
    AnimTrack* t1 = nullptr;
    AnimTrack* t2 = nullptr;
    // Adding a type that the script already has hands back the existing track. A type that doesn't
    // suit the node's class, such as the floor track on a box, is refused with -1.
    ASSERT_EQ(animAddTrack(box, kFtMove, &t1), 0);
    ASSERT_EQ(animAddTrack(box, kFtMove, &t2), 0);
    EXPECT_EQ(t1, t2);
    EXPECT_EQ(animAddTrack(box, kFtFloor, &t1), -1);
    EXPECT_EQ(animAddTrack(nullptr, kFtMove, &t1), -1);
    EXPECT_EQ(animCreateScript(nullptr), -1);
}

TEST_F(TrackTest, AnEditAtFrameZeroChangesTheBaseAndAtTenMakesKeys) {
    (void)svSet(48, 0x8);  // auto-key on
    move(box, 5, 0, 0);
    // With no keys on the track, recording at frame 0 stores the edit as the rest position and
    // leaves the script empty.
    EXPECT_EQ(animAutoKey(box, kFtMove), 0);
    EXPECT_EQ(keyCount(box, kFtMove), 0);
    EXPECT_TRUE(animScriptIsEmpty(box));
    evaluate(0);
    EXPECT_EQ(axes(box)[0], 5);  // the edit is the new rest position
    (void)animSetActiveTime(10, 0);
    move(box, 2, 0, 0);
    ASSERT_GE(animAutoKey(box, kFtMove), 0);
    EXPECT_EQ(keyCount(box, kFtMove), 2);  // zero at 0, the move at 10
    EXPECT_FALSE(animScriptIsEmpty(box));
    // Keys hold offsets from the rest position, not positions. With rest x = 5 and keys 0 and 2,
    // the box is at 5 + 0 at frame 0, 5 + 1 at frame 5 and 5 + 2 at frame 10.
    for (auto [t, x] : {std::pair{0.0f, 5.0f}, std::pair{10.0f, 7.0f}, std::pair{5.0f, 6.0f}}) {
        evaluate(t);
        EXPECT_NEAR(axes(box)[0], x, 1e-5) << t;
    }
    // Removing the last key takes the zero key at 0 with it.
    (void)animUnsetKey(box, kFtMove);
    EXPECT_EQ(keyCount(box, kFtMove), 0);
}

TEST_F(TrackTest, ChildrenFollowTheirParent) {
    (void)svSet(48, 0x8);
    (void)animSetActiveTime(20, 0);
    move(group, 0, 4, 0);
    ASSERT_GE(animAutoKey(group, kFtMove), 0);
    // The edit moved the box along with its group, but only the group gets keys. If the box were
    // keyed as well, it would move twice as far on playback.
    EXPECT_EQ(keyCount(box, kFtMove), 0);
    evaluate(10);
    EXPECT_NEAR(axes(group)[1], 2, 1e-5);
    EXPECT_NEAR(axes(box)[1], 2, 1e-5);
    evaluate(0);
    EXPECT_NEAR(axes(box)[1], 0, 1e-6);
}

TEST_F(TrackTest, RotationAndScaleKeysReproduceTheEdit) {
    (void)svSet(48, 0x8);
    (void)animSetActiveTime(10, 0);
    const float z[3] = {0, 0, 1};
    TransformRecord r;
    xformInit(&r);
    // The first three floats of the axes serve as the pivot, so the box turns about its own
    // position and only the axes change.
    xformRotate(&r, axes(box), z, 0.5f);
    (void)nodeApplyXformTree(box, &r, 3);
    float turned[12];
    // The copy has to be taken before evaluate(0), which puts the box back to its unturned state.
    std::memcpy(turned, axes(box), sizeof turned);
    ASSERT_GE(animAutoKey(box, kFtRotate), 0);
    evaluate(0);
    EXPECT_NEAR(axes(box)[3], 1, 1e-6);
    evaluate(10);
    for (int i = 3; i < 12; ++i) EXPECT_NEAR(axes(box)[i], turned[i], 1e-5) << i;
}

TEST_F(TrackTest, EvaluationRestoresEverythingBeforeApplying) {
    static const uint16_t kDesc[] = {9, 0, 0};
    // The lookup comes before the creation: it supplies the number under which animCreateAttrType
    // then registers the name.
    const int32_t type = animFindAttrType("t:order");
    ASSERT_EQ(animCreateAttrType(type, "t:order", 0, kDesc, sizeof kDesc), 4);
    const vlxATTR_CALLBACKS calls = {nullptr, recordRefresh, nullptr, nullptr, recordApply};
    extSetAttrCallbacks(-1, type, &calls);
    AnimTrack* t = nullptr;
    ASSERT_EQ(animAddTrack(group, uint16_t(type), &t), 0);
    ASSERT_EQ(animAddTrack(box, uint16_t(type), &t), 0);
    gCalls.clear();
    evaluate(3);
    // All restores come before the first apply, and parents come before children in both passes.
    // Restoring B after G had been applied could wipe out the motion that B takes over from its
    // parent.
    const std::vector<std::string> want = {"restore G", "restore B", "apply G", "apply B"};
    EXPECT_EQ(gCalls, want);
    // The table is a local of this test, so the registration is withdrawn before it goes out of
    // scope.
    extSetAttrCallbacks(-1, type, nullptr);
}
}  // namespace

namespace {
TEST_F(TrackTest, MaterialColourKeysStartFromTheEarlierColour) {
    MaterialNode* m = nullptr;
    // The box owns this material, so evaluating the scene reaches it and TearDown deletes it; no
    // matDelete is needed here.
    ASSERT_EQ(matCreate(box, &m), 0);
    ASSERT_EQ(animCreateScript(m), 0);
    (void)svSet(48, 0x8);
    const uint8_t red[4] = {200, 0, 0, 255}, blue[4] = {0, 0, 255, 255};
    ASSERT_EQ(matSetProp(m, 2, red, 0), 0);
    // At frame 0 an unanimated material just takes the colour.
    animMaterialKeyBegin(m);
    // The change has to fall between the begin and end calls, which bracket one edit. The blue set
    // here becomes the rest colour without a key.
    ASSERT_EQ(matSetProp(m, 2, blue, 0), 0);
    EXPECT_EQ(animAutoKey(m, kFtColor), 0);
    EXPECT_EQ(keyCount(m, kFtColor), 0);
    animMaterialKeyEnd();
    // At frame 20 the change is keyed, with the earlier colour at 0.
    (void)animSetActiveTime(20, 0);
    (void)animMaterialKeyRestart(m);
    // The restart precedes the change, while the material is still blue. That blue becomes the key
    // at 0 and the new red the key at 20, so red runs from 0 to 200 and is 100 halfway.
    ASSERT_EQ(matSetProp(m, 2, red, 0), 0);
    EXPECT_EQ(animAutoKey(m, kFtColor), 0);
    animMaterialKeyEnd();
    ASSERT_EQ(keyCount(m, kFtColor), 2);
    uint8_t c[4];
    for (auto [t, r, b] :
         {std::tuple{0.0f, 0, 255}, std::tuple{20.0f, 200, 0}, std::tuple{10.0f, 100, 127}}) {
        evaluate(t);
        ASSERT_EQ(matGetProp(m, 2, c, 0), 0);
        EXPECT_EQ(c[0], r) << t;
        EXPECT_EQ(c[2], b) << t;  // halfway between 255 and 0 truncates to 127
    }
}

TEST_F(TrackTest, FogKeysFromTheRenderSettings) {
    (void)svSet(48, 0x8);
    (void)svSet(446, 0x2);  // fog on, at frame 0: no key
    // A track without keys takes a setting at frame 0 as its rest value. The fog is switched off
    // and recorded again below for that reason: the key added at 0 later on must say off.
    EXPECT_EQ(animAutoKey(scene, kFtFog), 0);
    EXPECT_EQ(keyCount(scene, kFtFog), 0);
    (void)svSet(446, 0);
    (void)animAutoKey(scene, kFtFog);
    (void)animSetActiveTime(30, 0);
    (void)svSet(446, 0x2);
    (void)svSet(416, 40);
    ASSERT_EQ(animAutoKey(scene, kFtFog), 0);
    ASSERT_EQ(keyCount(scene, kFtFog), 2);  // off at 0, on at 30
    // Recording reads the render settings, while evaluation writes the scene node, so the result
    // is checked on the node.
    evaluate(0);
    EXPECT_EQ(static_cast<SceneNode*>(scene)->fogEnable, 0);
    evaluate(30);
    EXPECT_EQ(static_cast<SceneNode*>(scene)->fogEnable, 1);
    EXPECT_EQ(svGet(416), 40);  // the draw slot copied the scene back
}

TEST_F(TrackTest, LightColourKeysAndTheRememberedColour) {
    void* lamp = nullptr;
    ASSERT_EQ(lightCreate(&lamp, nullptr), 0);
    // Attaching the lamp lets evaluate reach it and hands its deletion to TearDown.
    ASSERT_EQ(nodeAttachChild(scene, lamp), 0);
    ASSERT_EQ(animCreateScript(lamp), 0);
    LightNode* l = static_cast<LightNode*>(lamp);
    l->color[0] = 255, l->color[1] = 255, l->color[2] = 255, l->intensity = 1;
    // The remembered colour is what a later key compares against. As nothing has changed by frame
    // 10, the first key gets no companion at 0 with an earlier colour.
    animLightColorRemember(lamp);
    (void)animSetActiveTime(10, 0);
    AnimTrack* t = animFindTrack(lamp, kFtLightColor);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(animTrackSetKey(t, lamp, 10), 0);
    EXPECT_EQ(keyCount(lamp, kFtLightColor), 1);  // unchanged since remembered
    l->color[1] = 0;
    ASSERT_EQ(animTrackSetKey(t, lamp, 20), 0);
    evaluate(15);
    // Green runs from 255 at frame 10 to 0 at frame 20; the 127.5 in the middle is truncated.
    EXPECT_EQ(l->color[1], 127);
}

TEST_F(TrackTest, NearestKeysAndTimeRanges) {
    AnimTrack* t = animFindTrack(box, kFtMove);
    AnimSegment* s = animTrackCurrentSegment(t, box);
    for (float time : {0.0f, 10.0f, 20.0f}) ASSERT_NE(animSegMoveKeyAt(s, time), nullptr);
    // A time within the tolerance of a key counts as being on it: 10.05 stands for the key at 10,
    // so the previous key is the one at 0, not 10.
    EXPECT_EQ(animTrackPrevKeyTime(t, box, 10.05f), 0);
    EXPECT_EQ(animTrackNextKeyTime(t, box, 10.05f), 20);
    EXPECT_EQ(animTrackNextKeyTime(t, box, 25), -1);
    EXPECT_EQ(animGetFirstTime(box, 0), 0);
    EXPECT_EQ(animGetLastTime(box, 0), 20);
    EXPECT_EQ(animGetFirstTime(group, 0), -1);  // no keys
    // Another segment name gets a segment of its own at the tail; the time
    // range covers every name, the key times the current one only.
    animSetSegmentName("Walk");
    AnimSegment* walk = animTrackCurrentSegment(t, box);
    ASSERT_NE(walk, s);
    EXPECT_EQ(segNext(s), walk);
    ASSERT_NE(animSegMoveKeyAt(walk, 50), nullptr);
    // The same query gave -1 under the Global segment, whose last key is at 20.
    EXPECT_EQ(animTrackNextKeyTime(t, box, 25), 50);
    animResetSegmentName();
    EXPECT_EQ(animTrackCurrentSegment(t, box), s);
    // The range grows in place from what the caller puts in, so the first slot starts at the
    // no-key value and the second at 0. The 50 comes from the Walk segment although Global is
    // current again.
    float range[3] = {kNoKeyTime, 0, 0};
    animTreeGetTimeRange(scene, range);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(range[1], 50);
}

TEST_F(TrackTest, CopyAndPasteAnimationBetweenObjects) {
    void* holder = nullptr;
    void* bare = nullptr;
    ASSERT_EQ(groupCreate(&bare), 0);
    EXPECT_EQ(animCopyAnim(bare, 0, 0, 10, &holder), -1);  // no script
    EXPECT_EQ(holder, nullptr);
    (void)nodeDeleteTree(bare);
    AnimTrack* t = animFindTrack(group, kFtMove);
    AnimSegment* s = animTrackCurrentSegment(t, group);
    // Each key carries its own time as its value, so after the paste the values still tell which
    // source key they came from.
    for (float time : {5.0f, 10.0f, 15.0f}) frameFloats(animSegMoveKeyAt(s, time))[0] = time;
    // Both bounds are included: the keys at 5 and 10 are copied and the one at 15 is left behind.
    // The holder belongs to the caller and has to be deleted.
    ASSERT_EQ(animCopyAnim(group, 0, 5, 10, &holder), 0);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(animPasteAnim(box, 0, 30, holder), 0);
    AnimSegment* pasted = animTrackCurrentSegment(animFindTrack(box, kFtMove), box);
    // The paste time applies to the earliest copied key, so everything shifts by 30 - 5 = 25.
    EXPECT_EQ(timesOf(pasted), (std::vector<float>{30, 35}));
    EXPECT_EQ(firstValues(pasted), (std::vector<float>{5, 10}));
    (void)nodeDeleteTree(holder);
}

// Turns about different axes don't commute, so a key combined with the rest orientation in the
// wrong order shows up here. With an unturned rest orientation it would go unnoticed.
TEST_F(TrackTest, RotationKeysOnATurnedObject) {
    // The rest orientation itself is turned: keys still reproduce the edit.
    const float x[3] = {1, 0, 0}, z[3] = {0, 0, 1};
    TransformRecord r;
    xformInit(&r);
    xformRotate(&r, axes(box), x, 0.7f);
    (void)nodeApplyXformTree(box, &r, 3);
    (void)animCaptureBaseTree(box);
    (void)svSet(48, 0x8);
    (void)animSetActiveTime(10, 0);
    // The record still holds the turn about x; without a fresh start that turn would be applied a
    // second time.
    xformInit(&r);
    xformRotate(&r, axes(box), z, 0.4f);
    (void)nodeApplyXformTree(box, &r, 3);
    float turned[12];
    std::memcpy(turned, axes(box), sizeof turned);
    ASSERT_GE(animAutoKey(box, kFtRotate), 0);
    evaluate(10);
    for (int i = 3; i < 12; ++i) EXPECT_NEAR(axes(box)[i], turned[i], 1e-5) << i;
}
}  // namespace

namespace {
TEST_F(TrackTest, RemovingTheFirstKeyLeavesARestKey) {
    (void)svSet(48, 0x8);
    for (float t : {10.0f, 20.0f}) {
        (void)animSetActiveTime(t, 0);
        // Evaluating first places the box where its keys put it at this time, so the move by 1
        // adds to the animated position. The first round also creates the key at 0, hence three
        // keys after two edits.
        evaluate(t);
        move(box, 1, 0, 0);
        ASSERT_GE(animAutoKey(box, kFtMove), 0);
    }
    ASSERT_EQ(keyCount(box, kFtMove), 3);  // 0, 10, 20
    (void)animSetActiveTime(0, 0);
    (void)animUnsetKey(box, kFtMove);
    ASSERT_EQ(keyCount(box, kFtMove), 3);  // the first key stays, as the rest value
    AnimSegment* s = animTrackCurrentSegment(animFindTrack(box, kFtMove), box);
    const float* first = frameFloats(animSegFirstFrame(s));
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 0);
}
}  // namespace

namespace {
// What the key undo relies on: keys at a time saved into segments of the
// same name and id, and put back one by one.
TEST_F(TrackTest, KeysSavedAtATimeComeBack) {
    AnimTrack* t = animFindTrack(box, kFtMove);
    AnimSegment* s = animTrackCurrentSegment(t, box);
    // The values 1 and 11 differ from the zero of a rest key, so a restored key can be told from
    // one newly made.
    for (float time : {0.0f, 10.0f}) frameFloats(animSegMoveKeyAt(s, time))[0] = time + 1;
    (void)animSetActiveTime(10, 0);
    ListHeader saved;
    listInit(&saved);
    ASSERT_EQ(animSaveKeysAtTime(box, 0, &saved), 0);
    ASSERT_FALSE(listIsEmpty(&saved));
    // The cast relies on the list link standing at the start of the segment.
    AnimSegment* copy = reinterpret_cast<AnimSegment*>(listGetHead(&saved));
    EXPECT_STREQ(copy->name, "Global");
    ASSERT_EQ(timesOf(copy), (std::vector<float>{10}));
    (void)animUnsetKey(box, kFtMove);
    EXPECT_EQ(timesOf(s), (std::vector<float>{0}));
    AnimFrame* k = animSegFirstFrame(copy);
    // A key can be linked into one list at a time. It leaves the saved segment before the track
    // takes it over, and from then on it is freed with the track, not with the copy.
    listRemove(&k->link);
    ASSERT_EQ(animTrackRestoreFrame(t, box, 10, copy, k), 0);
    EXPECT_EQ(timesOf(s), (std::vector<float>{0, 10}));
    EXPECT_EQ(firstValues(s), (std::vector<float>{1, 11}));
    while (ListNode* n = listRemHead(&saved)) animSegFree(n);
}
}  // namespace

namespace {
// These tracks are constructed directly and belong to no script or scene, so each test deletes its
// own.
class RectTimeTrackTest : public AnimTest {};

// A rectangle recorded first at frame 0 only moves its base; recorded
// first at 20 after a change, it gets the old bounds at 0 and the new at
// 20, and plays back between them.
TEST_F(RectTimeTrackTest, MatRectKeysKeepTheBaseAtZero) {
    void* r = nullptr;
    ASSERT_EQ(mrecCreate(&r), 0);
    (void)svSet(59, 2);
    AnimTrack* t = nullptr;
    ASSERT_EQ(animTrackConstruct(8, &t), 0);
    mrecSetRect(r, 0.1f, 0.5f, 0.2f, 0.6f);
    EXPECT_EQ(animTrackSetKey(t, r, 0), 0);
    AnimSegment* s = animTrackCurrentSegment(t, r);
    ASSERT_NE(s, nullptr);
    // The segment exists after the first recording, but it is empty: the bounds went into the
    // base.
    EXPECT_EQ(animSegFirstFrame(s), nullptr);
    mrecSetRect(r, 0.3f, 0.9f, 0.2f, 0.6f);
    EXPECT_EQ(animTrackSetKey(t, r, 20), 0);
    ASSERT_NE(animSegFrameAtTime(s, 0), nullptr);
    ASSERT_NE(animSegFrameAtTime(s, 20), nullptr);
    EXPECT_FLOAT_EQ(frameFloats(animSegFrameAtTime(s, 0))[0], 0.1f);
    EXPECT_FLOAT_EQ(frameFloats(animSegFrameAtTime(s, 20))[1], 0.9f);
    // Recording at 20 must not have moved the base, so restoring still gives 0.1, while applying
    // at 20 gives the new 0.3.
    EXPECT_EQ(animTrackRestoreBase(t, r), 0);
    float b[4];
    mrecGetRect(r, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_FLOAT_EQ(b[0], 0.1f);
    EXPECT_EQ(animTrackApply(t, r, 20), 0);
    mrecGetRect(r, &b[0], &b[1], &b[2], &b[3]);
    EXPECT_FLOAT_EQ(b[0], 0.3f);
    (void)objDelete(t);
    (void)nodeDeleteTree(r);
}

// Time keys: made once within 0.1 of a time; unset zeroes the value of a
// first key with a successor and deletes any other; an open-ended last
// command opens the range; they are no stops for key navigation.
TEST_F(RectTimeTrackTest, TimeKeysUnsetRangeAndNoStops) {
    AnimTrack* t = nullptr;
    ASSERT_EQ(animTrackConstruct(6, &t), 0);
    ASSERT_EQ(animTrackSetKey(t, nullptr, 50), 0);
    ASSERT_EQ(animTrackSetKey(t, nullptr, 50.05f), 0);
    ASSERT_EQ(animTrackSetKey(t, nullptr, 80), 0);
    AnimSegment* s = animTrackCurrentSegment(t, nullptr);
    ASSERT_NE(s, nullptr);
    AnimFrame* first = animSegFirstFrame(s);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(keyNext(first), nullptr);
    EXPECT_EQ(keyNext(keyNext(first)), nullptr);  // no second key at 50
    // The frame data holds the command bits in the first four bytes and the value in the next
    // four. The 20 is there so that the unset below has something to clear.
    const float v = 20;
    std::memcpy(frameData(first) + 4, &v, 4);
    const uint32_t repeat = 16;
    std::memcpy(frameData(animSegLastFrame(s)), &repeat, 4);
    // The first slot starts far above any key time so that the minimum can replace it. The third
    // becomes 1 because the last command repeats with no key after it.
    float range[3] = {1e9f, 0, 0};
    animTrackTimeRange(t, nullptr, range);
    EXPECT_FLOAT_EQ(range[0], 50);
    EXPECT_FLOAT_EQ(range[1], 80);
    EXPECT_FLOAT_EQ(range[2], 1.0f);
    float pair[2] = {-7, -7};
    animTrackNearestKeyTimes(t, nullptr, pair, 60);
    EXPECT_FLOAT_EQ(pair[0], -7);
    EXPECT_FLOAT_EQ(pair[1], -7);
    // The key at 50 is found from 50.02. It is the first and has 80 behind it, so it stays with
    // its value cleared. Once 80 is gone it has no successor, and the same call deletes it.
    EXPECT_EQ(animTrackUnsetKey(t, nullptr, 50.02f), 0);
    ASSERT_EQ(animSegFirstFrame(s), first);  // kept, its value zeroed
    float back = -1;
    std::memcpy(&back, frameData(first) + 4, 4);
    EXPECT_EQ(back, 0);
    EXPECT_EQ(animTrackUnsetKey(t, nullptr, 80), 0);
    EXPECT_EQ(keyNext(first), nullptr);
    EXPECT_EQ(animTrackUnsetKey(t, nullptr, 50), 0);  // the last one goes
    EXPECT_EQ(animSegFirstFrame(s), nullptr);
    (void)objDelete(t);
}
}  // namespace
