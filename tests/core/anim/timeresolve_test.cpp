// Time edits carried out after a load, on a small scene (scene, group,
// box): the keys the commands leave, rounding of command times to frames,
// repeats up to the latest key, and the merge of a track's segments into
// one that plays the same motion.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/core/anim/animtest.h"

namespace {
class TimeResolveTest : public SceneBoxTest {
  protected:
    // Move keys on the box's current segment at the times, x = value.
    void moveKeys(std::initializer_list<float> times, std::initializer_list<float> xs) {
        AnimSegment* s = animTrackCurrentSegment(animFindTrack(box, kFtMove), box);
        ASSERT_NE(s, nullptr);
        auto x = xs.begin();
        for (float t : times) frameFloats(animSegMoveKeyAt(s, t))[0] = *x++;
    }
    std::vector<float> moveTimes() {
        return timesOf(animTrackCurrentSegment(animFindTrack(box, kFtMove), box));
    }
    // A Time track on the box with one command key per entry.
    struct Command {
        float time;
        uint32_t bits;
        float v;
    };
    void timeTrack(std::initializer_list<Command> cmds) {
        AnimTrack* t = nullptr;
        ASSERT_EQ(animAddTrack(box, kFtTime, &t), 0);
        AnimSegment* s = animTrackCurrentSegment(t, box);
        ASSERT_NE(s, nullptr);
        for (const Command& c : cmds) {
            AnimFrame* k = animSegAddFrame(s, c.time, kFtTime);
            ASSERT_NE(k, nullptr);
            std::memcpy(frameData(k), &c.bits, 4);
            std::memcpy(frameData(k) + 4, &c.v, 4);
        }
    }
    float xAt(float t) {
        (void)animRestoreBaseTree(scene);
        (void)animEvaluate(scene, t);
        return box->head.axes[0];
    }
};

// Start at 50 (v = 0) moves the keys at 0 to 50 with their followers;
// the end at 80 (v = 20) stretches 50-70 to 50-80. The track goes.
TEST_F(TimeResolveTest, StartAndEndShiftAndStretch) {
    moveKeys({0, 10}, {1, 2});
    timeTrack({{50, 1, 0}, {80, 2, 20}});
    EXPECT_EQ(animResolveTimeTracks(scene), 0);
    EXPECT_EQ(animFindTrack(box, kFtTime), nullptr);
    EXPECT_EQ(moveTimes(), (std::vector<float>{50, 65}));
    EXPECT_STREQ(animGetSegmentName(), "Global");
}

// Command times count as the nearest frame, halves upwards.
TEST_F(TimeResolveTest, CommandTimesRoundToFrames) {
    const struct {
        float at, frame;
    } kCases[] = {{12.5f, 13}, {12.49f, 12}, {7.0f, 7}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.at);
        AnimTrack* m = animFindTrack(box, kFtMove);
        while (AnimSegment* s = segFirst(m)) {
            listRemove(&s->link);
            animSegFree(s);
        }
        m->mark = nullptr;
        moveKeys({0, 5}, {1, 2});
        timeTrack({{c.at, 1, 0}});
        EXPECT_EQ(animResolveTimeTracks(box), 0);
        EXPECT_EQ(moveTimes(), (std::vector<float>{c.frame, c.frame + 5}));
    }
}

// Without a following key a repeat goes on to the latest key of the scene.
TEST_F(TimeResolveTest, RepeatRunsToTheLatestKeyOfTheScene) {
    moveKeys({0, 10}, {1, 2});
    AnimSegment* g = animTrackCurrentSegment(animFindTrack(group, kFtMove), group);
    frameFloats(animSegMoveKeyAt(g, 0))[0] = 0;
    frameFloats(animSegMoveKeyAt(g, 35))[0] = 1;
    timeTrack({{0, 1, 0}, {10, 2 | 16, 10}});
    EXPECT_EQ(animResolveTimeTracks(box), 0);
    const std::vector<float> t = moveTimes();
    ASSERT_FALSE(t.empty());
    EXPECT_GE(t.back(), 35);
    EXPECT_LT(t.back(), 45);
    // One period more for each repeat, keys every ten frames.
    for (size_t i = 1; i < t.size(); ++i) EXPECT_NEAR(t[i] - t[i - 1], 10, 0.11f) << i;
}

// A Global and a named segment become one segment that moves the box the
// same way at every key time.
TEST_F(TimeResolveTest, SegmentsMergeIntoOneWithTheSameMotion) {
    moveKeys({0, 10, 20}, {0, 2, 4});
    animSetSegmentName("Walk");
    AnimTrack* m = animFindTrack(box, kFtMove);
    AnimSegment* walk = animTrackCurrentSegment(m, box);
    ASSERT_NE(walk, nullptr);
    ASSERT_STREQ(walk->name, "Walk");
    frameFloats(animSegMoveKeyAt(walk, 0))[0] = 0;
    frameFloats(animSegMoveKeyAt(walk, 15))[0] = 3;
    animResetSegmentName();
    std::vector<float> before;
    for (float t : {0.0f, 10.0f, 15.0f, 20.0f}) before.push_back(xAt(t));
    EXPECT_EQ(animResolveTimeTracks(scene), 0);
    ASSERT_NE(segFirst(m), nullptr);
    EXPECT_EQ(segNext(segFirst(m)), nullptr);
    EXPECT_EQ(timesOf(segFirst(m)), (std::vector<float>{0, 10, 15, 20}));
    size_t i = 0;
    for (float t : {0.0f, 10.0f, 15.0f, 20.0f}) EXPECT_NEAR(xAt(t), before[i++], 1e-4f) << t;
}

TEST_F(TimeResolveTest, NextKeyAfterLooksAtEverySegment) {
    AnimTrack* t = nullptr;
    ASSERT_EQ(animTrackConstruct(kFtMove, &t), 0);
    AnimSegment* a = segOf(kFtMove, {0, 10});
    AnimSegment* b = segOf(kFtMove, {5, 30});
    std::strcpy(b->name, "Other");
    listAddTail(&t->segments, &a->link);
    listAddTail(&t->segments, &b->link);
    const struct {
        float from, next;
    } kCases[] = {{-1, 0}, {0, 5}, {5, 10}, {7, 10}, {10, 30}, {30, -1}};
    for (const auto& c : kCases) EXPECT_FLOAT_EQ(animTrackNextKeyAfter(t, nullptr, c.from), c.next) << c.from;
    (void)objDelete(t);
}
}  // namespace
