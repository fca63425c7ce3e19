// Animated point edits: keys of the record's stage path (closed paths keep
// their ends equal), unkeying, the rebuild's frames, the stage path
// following a scale of the object, vertex tracks over a tree and their
// renumbering, and the end of animated edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/model/deform/lattice.h"
#include "core/model/pedit/peditanim.h"
#include "core/base/mem.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scenelink.h"
#include "tests/core/model/pedit/peditfixture.h"

namespace {
class PeditAnimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        animResetSegmentName();
    }
    // A record script with a Move segment keyed at the times with x values.
    static AnimSegment* movePath(PeditRecord* rec, std::vector<std::pair<float, float>> keys,
                                 uint16_t flags) {
        void* script = nullptr;
        EXPECT_EQ(animScriptCreate(rec, &script), 0);
        AnimTrack* t = nullptr;
        EXPECT_EQ(animAddTrack(rec, kFtMove, &t), 0);
        AnimSegment* s = animTrackCurrentSegment(t, rec);
        s->flags = flags;
        for (auto [time, x] : keys) frameFloats(animSegMoveKeyAt(s, time))[0] = x;
        return s;
    }
    static std::vector<float> timesOf(AnimSegment* s) {
        std::vector<float> out;
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) out.push_back(k->time);
        return out;
    }
    static std::vector<float> ys(AnimSegment* s) {
        std::vector<float> out;
        for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) out.push_back(frameFloats(k)[1]);
        return out;
    }
};

TEST_F(PeditAnimTest, KeyingAClosedPathKeepsItsEndsEqual) {
    struct Case {
        const char* name;
        uint16_t flags;
        float at;
        std::vector<float> expected;  // y of the keys at 0, 5, 10 after a lift by 2
    };
    const Case cases[] = {
        {"closed, edited at 0", kSegClosed, 0, {2, 0, 2}},
        {"closed, edited at the last key", kSegClosed, 10, {2, 0, 2}},
        {"open, edited at 0", 0, 0, {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditedMesh m(testCube());
        AnimSegment* s = movePath(m.rec, {{0, 0}, {5, 1}, {10, 0}}, c.flags);
        (void)animRestoreBaseTree(m.rec);
        (void)animEvaluate(m.rec, c.at);
        m.rec->head.axes[1] += 2;
        m.rec->stepTime = c.at;
        peditKeyGroupTracks(m.rec, kFtMove);
        EXPECT_EQ(ys(s), c.expected);
        EXPECT_EQ(s->flags & 0x101, 0x101);
    }
}

TEST_F(PeditAnimTest, UnkeyingMovesTheKeyTimeBackAndOpensThePath) {
    EditedMesh m(testCube());
    AnimSegment* s = movePath(m.rec, {{0, 0}, {4, 1}, {8, 2}}, kSegClosed | 0x40);
    m.rec->stepTime = 8;
    m.rec->flags = 0x30;
    peditUnkeyGroupTracks(m.rec, 0);
    EXPECT_EQ(timesOf(s), std::vector<float>({0, 4}));
    EXPECT_EQ(m.rec->stepTime, 4);
    EXPECT_EQ(s->flags & 0x60, 0);
    EXPECT_EQ(m.rec->flags & 0x30, 0);
}

// The rebuild steps through the record's range and ends at its key time;
// an empty range is frame 0 only.
TEST_F(PeditAnimTest, RebuildEndsAtTheKeyTime) {
    struct Case {
        std::vector<std::pair<float, float>> keys;
        float keyTime;
    };
    for (const Case& c : {Case{{}, 0}, Case{{{0, 0}, {3, 1}}, 3}, Case{{{0, 0}, {3, 1}}, 1}}) {
        EditedMesh m(testCube());
        VertexGroup* g = m.group(kVgroupFace);
        vgroupResetKeys(m.rec);
        (void)movePath(m.rec, c.keys, 0);
        m.rec->stepTime = c.keyTime;
        m.rec->appliedKeyTime = -7;
        m.p->head.flags |= kNodeBoxValid;
        peditRebuildAnimatedTree(m.p);
        EXPECT_EQ(m.rec->appliedKeyTime, c.keyTime);
        EXPECT_FALSE(m.p->head.flags & kNodeBoxValid);
        ASSERT_NE(g->keys, nullptr);
    }
}

TEST_F(PeditAnimTest, AScaleOfTheObjectScalesTheStagePath) {
    EditedMesh m(testCube());
    AnimSegment* s = movePath(m.rec, {{0, 0}, {5, 1.5f}}, 0);
    TransformRecord r;
    xformInit(&r);
    const float* a = static_cast<float*>(nodeGetAspect(m.p, kAspectAxes));
    xformScale(&r, a, a + 3, 1, 2.0f);
    peditTreeBeforeTransform(m.p, &r);
    (void)nodeApplyXformTree(m.p, &r, kWalkAll);
    peditTreeAfterTransform(m.p, &r);
    EXPECT_FLOAT_EQ(frameFloats(animSegLastFrame(s))[0], 3.0f);
    // The record takes the object's new matrix.
    EXPECT_EQ(std::memcmp(&m.rec->objectMatrix, &m.p->head.xform, sizeof(Mx34)), 0);
}

TEST_F(PeditAnimTest, VertexTracksOverATreeAndRenumbering) {
    void* group = nullptr;
    ASSERT_EQ(groupCreate(&group), 0);
    Polyhedron* a = testCube();
    Polyhedron* b = testCube();
    ASSERT_EQ(nodeAttachChild(group, a), 0);
    ASSERT_EQ(nodeAttachChild(group, b), 0);
    EXPECT_EQ(peditTreeHasVertexTrack(group), 0);
    peditTreeAddVertexTracks(group);
    EXPECT_EQ(peditTreeHasVertexTrack(group), 1);
    AnimTrack* t = animFindTrack(a, kFtVertex);
    ASSERT_NE(t, nullptr);
    ASSERT_NE(animFindTrack(b, kFtVertex), nullptr);
    for (uint32_t id : {0u, 3u, 5u}) {
        AnimSegment* s = animTrackGetSegment(t, a, id);
        AnimFrame* k = nullptr;
        ASSERT_EQ(animFrameCreate(kFtVertex, &k), 0);
        frameFloats(k)[0] = float(id);
        animSegInsertFrame(s, k, 2);
    }
    // Vertex 3 goes, the others move down.
    std::vector<uint32_t> map(a->vertexCount);
    for (uint32_t v = 0; v < a->vertexCount; ++v) map[v] = v < 3 ? v : v - 1;
    map[3] = kMeshNone;
    peditRemapVertexTrack(a, map.data());
    std::vector<std::pair<uint32_t, float>> left;
    for (AnimSegment* s = segFirst(t); s; s = segNext(s))
        left.emplace_back(s->id, frameFloats(animSegFirstFrame(s))[0]);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::pair<uint32_t, float>>{{0, 0}, {4, 5}}));
    peditTreeDropVertexTracks(group);
    EXPECT_EQ(peditTreeHasVertexTrack(group), 0);
    (void)nodeDeleteTree(group);
}

TEST_F(PeditAnimTest, EndingAnimatedEditsFreesTheStagesAndTheScript) {
    EditedMesh m(testCube());
    VertexGroup* g = m.group(kVgroupFace);
    vgroupResetKeys(m.rec);
    (void)movePath(m.rec, {{0, 0}, {2, 1}}, 0);
    ASSERT_NE(g->keys, nullptr);
    EXPECT_EQ(peditFindAnimatedRecord(m.p), m.rec);
    m.rec->stepTime = 1;
    m.rec->flags |= 0x20;  // ends in a tip
    peditEndAnimatedEditTree(m.p);
    EXPECT_EQ(animGetScript(m.rec), nullptr);  // no macro path to take it
    EXPECT_EQ(peditFindAnimatedRecord(m.p), nullptr);
    EXPECT_EQ(g->keys, nullptr);
    EXPECT_EQ(g->savedPositions, nullptr);
    EXPECT_EQ(g->kind, kVgroupVertex);
    EXPECT_EQ(m.rec->stepTime, 0);
}

// A stage path in the plane z = 0: the reference frame is X = (1, 0, 0),
// Y = (0, 1, 0), so a stage is turned about z by the angle between its
// heading and +y; the first stage of an open path is not turned.
// Unaligning puts every turn back.
TEST_F(PeditAnimTest, AligningStagesToAPathInAPlaneAcrossZ) {
    EditedMesh m(testCube());
    (void)m.group(kVgroupFace);
    vgroupResetKeys(m.rec);
    AnimSegment* ms = movePath(m.rec, {}, 0);
    const float pts[3][3] = {{0, 0, 0}, {0, 5, 0}, {5, 10, 0}};
    for (int i = 0; i < 3; ++i) std::memcpy(frameFloats(animSegMoveKeyAt(ms, 5.0f * i)), pts[i], 12);
    AnimTrack* rt = nullptr;
    ASSERT_EQ(animAddTrack(m.rec, kFtRotate, &rt), 0);
    (void)svSet(100, 0x20);  // Sweep mode
    selSetCurrobj(m.p, 3, 0);
    peditAlignCommand(4);
    EXPECT_EQ(svGet(82) & 4, 4);
    AnimSegment* rs = animTrackCurrentSegment(rt, m.rec);
    ASSERT_EQ(timesOf(rs), std::vector<float>({0, 5, 10}));
    auto key = [&](float t) { return frameFloats(animSegFrameAtTime(rs, t)); };
    EXPECT_EQ(key(0)[0], 1.0f);
    // At the end the path heads along (1, 1, 0)/sqrt 2: an eighth of a turn about z.
    EXPECT_NEAR(std::fabs(key(10)[0]), std::cos(M_PI / 8), 1e-5);
    EXPECT_NEAR(std::fabs(key(10)[3]), std::sin(M_PI / 8), 1e-5);
    EXPECT_NEAR(key(10)[1], 0, 1e-6);
    EXPECT_NEAR(key(10)[2], 0, 1e-6);
    peditAlignCommand(4);
    EXPECT_EQ(svGet(82) & 4, 0);
    for (float t : {0.0f, 5.0f, 10.0f}) EXPECT_EQ(key(t)[0], 1.0f);
    selSetCurrobj(nullptr, 3, 0);
}

// A lattice placed 2 along x, scaled by 2 about the world origin: in its own
// frame a point p goes to 2p + 2x; its edge vectors and Deform offsets
// only double.
TEST_F(PeditAnimTest, ALatticeTransformTakesTheStepInTheLatticesFrame) {
    Lattice* lat = nullptr;
    ASSERT_EQ(deformLatticeCreate(&lat), 0);
    lat->head.xform = kMxIdentity;
    lat->head.xform.m[3] = 2;
    memFree(lat->points);
    lat->points = static_cast<float*>(memCalloc(2 * 12));
    lat->pointCount = 2;
    lat->points[3] = 1;  // the second point at (1, 0, 0)
    const float s[3] = {1, 0, 0};
    std::memcpy(lat->s, s, sizeof s);
    std::memset(lat->x0, 0, sizeof lat->x0);
    void* script = nullptr;
    ASSERT_EQ(animScriptCreate(lat, &script), 0);
    AnimTrack* t = nullptr;
    ASSERT_EQ(animAddTrack(lat, kFtDeform, &t), 0);
    AnimSegment* seg = animTrackGetSegment(t, lat, 1);
    AnimFrame* k = nullptr;
    ASSERT_EQ(animFrameCreate(kFtDeform, &k), 0);
    frameFloats(k)[1] = 1;
    animSegInsertFrame(seg, k, 5);
    Mx34 step = kMxIdentity;
    for (int i = 0; i < 3; ++i) step.m[5 * i] = 2;
    lat->head.flags |= kNodeBoxValid;
    EXPECT_EQ(deformLatticeTransform(lat, &step), 0);
    EXPECT_FLOAT_EQ(lat->points[0], 2);
    EXPECT_FLOAT_EQ(lat->points[3], 4);
    EXPECT_FLOAT_EQ(lat->x0[0], 2);
    EXPECT_FLOAT_EQ(lat->s[0], 2);
    EXPECT_FLOAT_EQ(frameFloats(k)[1], 2);
    EXPECT_FALSE(lat->head.flags & kNodeBoxValid);
    (void)nodeDeleteTree(lat);
}
}  // namespace
