// Shared helpers of the animation tests: a fresh state store and atom
// table, segments built from a list of key times and values.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/atom.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"

class AnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        animResetSegmentName();
        (void)animSetActiveTime(0, 0);
    }
};

// A scene holding group "G" holding box "B", all scripted, the whole
// scene animated.
class SceneBoxTest : public AnimTest {
  protected:
    void* scene = nullptr;
    void* group = nullptr;
    Polyhedron* box = nullptr;
    void SetUp() override {
        AnimTest::SetUp();
        (void)svSet(59, 2);
        ASSERT_EQ(sceneCreate(&scene), 0);
        ASSERT_EQ(groupCreate(&group), 0);
        (void)nodeSetName(group, "G", 0);
        ASSERT_EQ(polyhCreate(&box), 0);
        ASSERT_EQ(primBuildCube(box, 1, 1, 1, 1, 1, 1), 0);
        (void)nodeSetName(box, "B", 0);
        ASSERT_EQ(nodeAttachChild(scene, group), 0);
        ASSERT_EQ(nodeAttachChild(group, box), 0);
        ASSERT_EQ(animCreateScriptTree(scene), 0);
    }
    void TearDown() override { (void)nodeDeleteTree(scene); }
};

inline AnimSegment* newSeg() {
    void* p = nullptr;
    EXPECT_EQ(animSegCreate(&p), 0);
    return static_cast<AnimSegment*>(p);
}

// A segment of keys of the type at the times, the first float of each key
// set to its value.
inline AnimSegment* segOf(uint16_t type, std::initializer_list<float> times,
                          std::initializer_list<float> values = {}) {
    AnimSegment* s = newSeg();
    auto v = values.begin();
    for (float t : times) {
        AnimFrame* k = nullptr;
        EXPECT_EQ(animFrameCreate(type, &k), 0);
        if (v != values.end()) frameFloats(k)[0] = *v++;
        animSegInsertFrame(s, k, t);
    }
    return s;
}

inline std::vector<float> timesOf(AnimSegment* s) {
    std::vector<float> out;
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) out.push_back(k->time);
    return out;
}
inline std::vector<float> firstValues(AnimSegment* s) {
    std::vector<float> out;
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) out.push_back(frameFloats(k)[0]);
    return out;
}
