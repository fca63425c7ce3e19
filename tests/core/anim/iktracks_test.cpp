// The Joint and Nail tracks on small skeletons: which object a nail pins
// over time, reversing nail keys, the zero key before a first joint key,
// and the base frame taking a joint edit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/matrix.h"
#include "core/base/nodename.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "tests/core/sim/skelfixture.h"

namespace {
using namespace skeltest;

class IkTracks : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        animResetSegmentName();
        (void)svSet(kStatePlayMode, 2);  // the whole scene plays
        root = group();
        for (int i = 0; i < 3; ++i) {
            obj[i] = box(float(2 * i), 0, 0);
            ASSERT_EQ(nodeAttachChild(root, obj[i]), 0);
        }
        const float c[3] = {1, 0, 0};
        j = joint(root, obj[0], obj[1], c, kIkRotX | kIkTransZ);
        const float p[3] = {0, 0, 0.5f};
        n = nail(root, obj[0], p);
        ASSERT_EQ(animCreateScript(j), 0);
        ASSERT_EQ(animCreateScript(n), 0);
    }
    void TearDown() override {
        (void)nodeDeleteTree(root);
        svResetAll();
    }
    AnimTrack* track(void* node, uint16_t type) {
        AnimTrack* t = nullptr;
        EXPECT_EQ(animAddTrack(node, type, &t), 0);
        return t;
    }
    // Pins the nail on an object, as the nail drag does, and keys it.
    void keyNailOn(AnimTrack* t, void* o, float time) {
        if (JointLink* l = ikFindLink(n->object1, n)) (void)nodeDeleteTree(l);
        n->object1 = o;
        (void)nodeAttachChild(root, n);
        (void)animTrackSetKey(t, n, time);
    }
    std::vector<void*> keyObjects(AnimTrack* t) {
        std::vector<void*> out;
        for (AnimFrame* k = animSegFirstFrame(animTrackCurrentSegment(t, n)); k; k = keyNext(k)) {
            void* o = nullptr;
            std::memcpy(&o, frameData(k) + 16, sizeof o);
            out.push_back(o);
        }
        return out;
    }
    void* root = nullptr;
    void* obj[3] = {};
    Joint* j = nullptr;
    Joint* n = nullptr;
};

TEST_F(IkTracks, NailKeyRulesTheIntervalThatEndsAtIt) {
    AnimTrack* t = track(n, kFtNail);
    keyNailOn(t, obj[0], 0);
    keyNailOn(t, obj[1], 20);
    for (float time : {0.0f, 0.05f, 10.0f, 20.0f, 35.0f}) {
        ASSERT_EQ(animTrackApply(t, n, time), 0);
        EXPECT_EQ(n->object1, time == 0 ? obj[0] : obj[1]) << time;
        // The nail carries its links with it, and sits where it was keyed.
        EXPECT_NE(ikFindLink(n->object1, n), nullptr);
        EXPECT_EQ(ikFindLink(time == 0 ? obj[1] : obj[0], n), nullptr);
    }
    EXPECT_NEAR(n->centre[2], 0.5f, 1e-5);
    // Restoring the base puts the nail back on the object it was made on.
    ASSERT_EQ(animTrackRestoreBase(t, n), 0);
    EXPECT_EQ(n->object1, obj[0]);
    EXPECT_NEAR(n->center1[0], 0.0f, 1e-5);
    EXPECT_NEAR(n->center1[2], 0.5f, 1e-5);
}

TEST_F(IkTracks, ReversingNailKeys) {
    AnimTrack* t = track(n, kFtNail);
    keyNailOn(t, obj[0], 0);
    keyNailOn(t, obj[1], 10);
    keyNailOn(t, obj[2], 20);
    ASSERT_EQ(animTrackReverse(t, n, 0, 20), 0);
    EXPECT_EQ(keyObjects(t), (std::vector<void*>{obj[0], obj[2], obj[1]}));
    std::vector<float> times;
    for (AnimFrame* k = animSegFirstFrame(animTrackCurrentSegment(t, n)); k; k = keyNext(k))
        times.push_back(k->time);
    EXPECT_EQ(times, (std::vector<float>{0, 10, 20}));
    // The reversed repeat appends the same order after the last key.
    ASSERT_EQ(animTrackReverseRepeat(t, n, 0, 20), 0);
    EXPECT_EQ(keyObjects(t), (std::vector<void*>{obj[0], obj[2], obj[1], obj[1], obj[2]}));
}

TEST_F(IkTracks, FirstJointKeyAfterZeroGetsAZeroKey) {
    AnimTrack* t = track(j, kFtJoint);
    auto keys = [&] {
        std::vector<std::vector<float>> out;
        for (AnimFrame* k = animSegFirstFrame(animTrackCurrentSegment(t, j)); k; k = keyNext(k)) {
            std::vector<float> v{k->time};
            for (int i = 0; i < kIkDofCount; ++i) v.push_back(frameFloats(k)[i]);
            out.push_back(v);
        }
        return out;
    };
    // Unchanged values: one all-zero key and none at 0.
    EXPECT_EQ(animTrackSetKey(t, j, 15), 1);
    EXPECT_EQ(keys(), (std::vector<std::vector<float>>{{15, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(animTrackSetKey(t, j, 15), 0);
    ASSERT_EQ(animTrackUnsetKey(t, j, 15), 0);
    EXPECT_TRUE(keys().empty());
    // A change at 15: a zero key at 0 and the change at 15.
    j->dofs[kIkDofRotX].value += 0.25f;
    j->dofs[kIkDofTransZ].value -= 0.125f;
    EXPECT_EQ(animTrackSetKey(t, j, 15), 1);
    EXPECT_EQ(keys(), (std::vector<std::vector<float>>{{0, 0, 0, 0, 0, 0, 0},
                                                      {15, 0.25f, 0, 0, 0, 0, -0.125f}}));
    // Applying writes the pending deltas.
    ASSERT_EQ(animTrackApply(t, j, 15), 0);
    EXPECT_FLOAT_EQ(j->dofs[kIkDofRotX].delta, 0.25f);
    EXPECT_FLOAT_EQ(j->dofs[kIkDofTransZ].delta, -0.125f);
    ASSERT_EQ(animTrackApply(t, j, 0), 0);
    EXPECT_FLOAT_EQ(j->dofs[kIkDofRotX].delta, 0);
    // Taking the key at 15 away takes the zero key with it.
    ASSERT_EQ(animTrackUnsetKey(t, j, 15), 0);
    EXPECT_TRUE(keys().empty());
}

TEST_F(IkTracks, JointTrackUpdateCarriesTheFrameBack) {
    AnimTrack* t = track(j, kFtJoint);
    // Same transform: a plain re-capture of the edited frame.
    const float moved[3] = {1, 0.5f, 0};
    std::memcpy(j->centre, moved, sizeof moved);
    ASSERT_EQ(animJointTrackUpdate(j), 0);
    ASSERT_EQ(animTrackRestoreBase(t, j), 0);
    EXPECT_FLOAT_EQ(j->centre[1], 0.5f);
    // Displaced by the animation by a translation of (0, 0, 3): the present
    // frame is stored carried back to the base placement.
    const Mx34 base = j->head.xform;
    j->head.xform.m[11] += 3;
    for (float* p : {j->centre, j->center1, j->center2, j->head.axes}) p[2] += 3;
    ASSERT_EQ(animJointTrackUpdate(j), 0);
    j->head.xform.m[11] = 99;
    ASSERT_EQ(animTrackRestoreBase(t, j), 0);
    EXPECT_FLOAT_EQ(j->head.xform.m[11], base.m[11]);
    EXPECT_NEAR(j->centre[2], 0.0f, 1e-5);
    EXPECT_NEAR(j->centre[1], 0.5f, 1e-5);
    EXPECT_NEAR(j->head.axes[2], 0.0f, 1e-5);
    // Without a Joint track there is nothing to update.
    EXPECT_LT(animJointTrackUpdate(n), 0);
}

TEST_F(IkTracks, NailTrackCopyFindsItsObjectInTheCopiedTree) {
    AnimTrack* t = track(n, kFtNail);
    keyNailOn(t, obj[1], 0);
    // Without the copy named first the track is not copied.
    AnimTrack* c = nullptr;
    EXPECT_LT(animTrackDuplicate(t, &c), 0);
    EXPECT_EQ(c, nullptr);
    // A tree copy names it: the copied track and its key pin the copy of
    // the second box.
    void* tree = nullptr;
    ASSERT_EQ(nodeCopyTree(root, &tree, nullptr, 3), 0);
    void* copy = nodeFindChild(tree, kClassNail);
    ASSERT_NE(copy, nullptr);
    void* second = nodeNextOfClass(nodeFindChild(tree, kClassPolyhedron), kClassPolyhedron);
    ASSERT_NE(second, obj[1]);
    AnimTrack* ct = animFindTrack(copy, kFtNail);
    ASSERT_NE(ct, nullptr);
    AnimFrame* k = animSegFirstFrame(animTrackCurrentSegment(ct, copy));
    ASSERT_NE(k, nullptr);
    void* pinned = nullptr;
    std::memcpy(&pinned, frameData(k) + 16, sizeof pinned);
    EXPECT_EQ(pinned, second);
    // Its base is the copy of the box the nail was made on.
    (void)animTrackRestoreBase(ct, copy);
    EXPECT_EQ(static_cast<Joint*>(copy)->object1, nodeFindChild(tree, kClassPolyhedron));
    (void)nodeDeleteTree(tree);
}

}  // namespace
