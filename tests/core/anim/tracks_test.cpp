// Scripts and transform tracks over small trees: default tracks by class,
// keys recorded at the active time, the two-pass evaluation in its order,
// and children that follow their parent's motion without keys.
#include <cmath>
#include <string>

#include "core/anim/animdeps.h"
#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/base/xform.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/base/scenelink.h"
#include "tests/core/anim/animtest.h"

namespace {
std::vector<std::string> gCalls;
}

// Recording doubles of the extension callbacks: they show the order in
// which an evaluation visits the tracks.
int32_t extAttrOnRefresh(int32_t, void* obj) {
    char n[32] = {};
    (void)nodeGetName(obj, n, sizeof n);
    gCalls.push_back(std::string("restore ") + n);
    return 1;
}
int32_t extAttrOnApply(int32_t, void* obj, float) {
    char n[32] = {};
    (void)nodeGetName(obj, n, sizeof n);
    gCalls.push_back(std::string("apply ") + n);
    return 1;
}

namespace {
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
        ASSERT_EQ(animCreateScriptTree(scene), 0);
    }
    void TearDown() override {
        (void)nodeDeleteTree(scene);
        animAttrResetAll();
    }
    static float* axes(void* n) { return static_cast<float*>(nodeGetAspect(n, kAspectAxes)); }
    void evaluate(float t) {
        (void)animRestoreBaseTree(scene);
        (void)animEvaluate(scene, t);
    }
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
    xformRotate(&r, axes(box), z, 0.5f);
    (void)nodeApplyXformTree(box, &r, 3);
    float turned[12];
    std::memcpy(turned, axes(box), sizeof turned);
    ASSERT_GE(animAutoKey(box, kFtRotate), 0);
    evaluate(0);
    EXPECT_NEAR(axes(box)[3], 1, 1e-6);
    evaluate(10);
    for (int i = 3; i < 12; ++i) EXPECT_NEAR(axes(box)[i], turned[i], 1e-5) << i;
}

TEST_F(TrackTest, EvaluationRestoresEverythingBeforeApplying) {
    static const uint16_t kDesc[] = {9, 0, 0};
    const int32_t type = animFindAttrType("t:order");
    ASSERT_EQ(animCreateAttrType(type, "t:order", 0, kDesc, sizeof kDesc), 4);
    AnimTrack* t = nullptr;
    ASSERT_EQ(animAddTrack(group, uint16_t(type), &t), 0);
    ASSERT_EQ(animAddTrack(box, uint16_t(type), &t), 0);
    gCalls.clear();
    evaluate(3);
    const std::vector<std::string> want = {"restore G", "restore B", "apply G", "apply B"};
    EXPECT_EQ(gCalls, want);
}
}  // namespace
