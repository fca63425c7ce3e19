// The Invisible track's spans (recording, deleting pairs, evaluation over
// the tree, reversing), the Sweep track's blended snapshots and its keys
// that are never written to a file.
#include <string>
#include <vector>

#include "core/base/node.h"
#include "core/base/nodename.h"
#include "core/model/pedit/pedit.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/common/testtemp.h"
#include "tests/core/anim/animtest.h"

namespace {
constexpr uint16_t kBegin = 0x1000;
constexpr uint16_t kEnd = 0x2000;

uint16_t flagsOf(AnimFrame* k) {
    return *reinterpret_cast<uint16_t*>(frameData(k));
}
std::vector<std::pair<float, uint16_t>> spans(AnimSegment* s) {
    std::vector<std::pair<float, uint16_t>> out;
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) out.emplace_back(k->time, flagsOf(k));
    return out;
}
using Spans = std::vector<std::pair<float, uint16_t>>;

class SpanTrackTest : public SceneBoxTest {
  protected:
    void SetUp() override {
        SceneBoxTest::SetUp();
        (void)svSet(48, 0x8);
    }
    void setHidden(bool hidden) {
        NodeHeader* h = static_cast<NodeHeader*>(group);
        h->flags = hidden ? h->flags | kNodeHidden : h->flags & ~kNodeHidden;
    }
    AnimSegment* invisibleSegment() {
        AnimTrack* t = animFindTrack(group, kFtInvisible);
        return t ? animTrackCurrentSegment(t, group) : nullptr;
    }
    void keyAt(float t, bool hidden) {
        (void)animSetActiveTime(t, 0);
        setHidden(hidden);
        ASSERT_GE(animAutoKey(group, kFtInvisible), 0);
    }
};

TEST_F(SpanTrackTest, HidingAndShowingRecordsASpanAndDeletesItAsAPair) {
    ASSERT_NE(animFindTrack(group, kFtInvisible), nullptr);  // a group's default track
    keyAt(10, true);
    keyAt(20, false);
    EXPECT_EQ(spans(invisibleSegment()), (Spans{{10, kBegin}, {20, kEnd}}));
    // Evaluation hides the whole tree inside the span only.
    (void)animEvaluate(scene, 15);
    EXPECT_TRUE(static_cast<NodeHeader*>(static_cast<void*>(box))->flags & kNodeHidden);
    (void)animEvaluate(scene, 25);
    EXPECT_FALSE(static_cast<NodeHeader*>(static_cast<void*>(box))->flags & kNodeHidden);
    (void)animSetActiveTime(20, 0);
    (void)animUnsetKey(group, kFtInvisible);
    EXPECT_EQ(spans(invisibleSegment()), Spans{});
}

TEST_F(SpanTrackTest, ShowingAnObjectHiddenFromTheStart) {
    struct Case {
        const char* name;
        uint16_t options;
        Spans expected;
    };
    const Case cases[] = {
        {"auto-key adds the begin at 0", 0x8, {{0, kBegin}, {10, kEnd}}},
        {"Record Key drops the lone end", 0x9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimSegment* s = invisibleSegment();
        while (AnimFrame* k = animSegFirstFrame(s)) animFrameDelete(k);
        AnimFrame* seed = animSegInvisibleKeyAt(s, 40);  // a segment with keys
        ASSERT_NE(seed, nullptr);
        *reinterpret_cast<uint16_t*>(frameData(seed)) = kBegin;
        (void)svSet(48, c.options);
        keyAt(10, false);
        Spans got = spans(s);
        got.pop_back();  // the seed
        EXPECT_EQ(got, c.expected);
    }
    // Same state again at a key: nothing changes; two begins in a row merge.
    AnimSegment* s = invisibleSegment();
    while (AnimFrame* k = animSegFirstFrame(s)) animFrameDelete(k);
    (void)svSet(48, 0x8);
    keyAt(10, true);
    keyAt(15, true);
    keyAt(5, true);
    EXPECT_EQ(spans(s), (Spans{{5, kBegin}}));
}

TEST_F(SpanTrackTest, ReversingAPartialSpanSwapsOnlyTheKeysInside) {
    AnimSegment* s = invisibleSegment();
    for (auto [t, f] : Spans{{10, kBegin}, {20, kEnd}, {40, kBegin}, {50, kEnd}}) {
        AnimFrame* k = animSegInvisibleKeyAt(s, t);
        *reinterpret_cast<uint16_t*>(frameData(k)) = f;
    }
    ASSERT_EQ(animReverse(group, kFtInvisible, 5, 25), 0);
    // The keys inside 5..25 change places and flags: the span stays a span.
    EXPECT_EQ(spans(s), (Spans{{10, kBegin}, {20, kEnd}, {40, kBegin}, {50, kEnd}}));
    ASSERT_EQ(animReverse(group, kFtInvisible, 0, 15), 0);
    // The begin at 10 turns into an end at 5, so a begin goes to 0; the
    // keys after 15 keep their flags.
    EXPECT_EQ(spans(s),
              (Spans{{0, kBegin}, {5, kEnd}, {20, kEnd}, {40, kBegin}, {50, kEnd}}));
}

// Two sweep snapshots whose Move keys differ: between them the point-edit
// record's Move keys are blended; the keys never reach a file.
TEST_F(SpanTrackTest, SweepSnapshotsBlendAndAreNotSaved) {
    PeditRecord* rec = nullptr;
    ASSERT_EQ(peditRecordEnsure(box, &rec), 0);
    VertexGroup* g = nullptr;
    ASSERT_EQ(vgroupCreate(rec, &g), 0);
    void* recScript = nullptr;
    ASSERT_EQ(animScriptCreate(rec, &recScript), 0);
    AnimTrack* sweep = nullptr;
    ASSERT_EQ(animAddTrack(box, kFtSweep, &sweep), 0);
    AnimSegment* s = animTrackCurrentSegment(sweep, box);
    for (auto [t, x] : {std::pair{0.0f, 2.0f}, {10.0f, 6.0f}}) {
        AnimFrame* k = animSegSweepKeyAt(s, t);
        ASSERT_NE(k, nullptr);
        void* holder = *reinterpret_cast<void**>(frameData(k));
        void* hs = nullptr;
        ASSERT_EQ(animScriptCreate(holder, &hs), 0);
        AnimTrack* move = nullptr;
        ASSERT_EQ(animAddTrack(holder, kFtMove, &move), 0);
        AnimSegment* ms = animTrackCurrentSegment(move, holder);
        (void)animSegMoveKeyAt(ms, 0);
        frameFloats(animSegMoveKeyAt(ms, 5))[0] = x;
    }
    EXPECT_EQ(animSegSweepKeyAt(s, 10), animSegLastFrame(s));  // found, not made again
    ASSERT_EQ(animTrackApply(sweep, box, 2.5f), 0);
    AnimTrack* recMove = animFindTrack(rec, kFtMove);
    ASSERT_NE(recMove, nullptr);
    AnimSegment* rs = animTrackCurrentSegment(recMove, rec);
    EXPECT_EQ(timesOf(rs), std::vector<float>({0, 5}));
    EXPECT_FLOAT_EQ(frameFloats(animSegLastFrame(rs))[0], 3.0f);
    // A duplicate key carries its own copy of the snapshot.
    AnimFrame* copy = nullptr;
    ASSERT_EQ(animFrameDuplicate(animSegFirstFrame(s), &copy), 0);
    void* ch = *reinterpret_cast<void**>(frameData(copy));
    ASSERT_NE(ch, *reinterpret_cast<void**>(frameData(animSegFirstFrame(s))));
    EXPECT_NE(animFindTrack(ch, kFtMove), nullptr);
    animFrameDelete(copy);

    (void)nodeDeleteTree(rec);
    char dir[] = "/tmp/vlxsweepXXXXXX";
    const std::string path = std::string(testMkdtemp(dir)) + "/sweep.scn";
    for (int32_t form : {0, 1}) {
        ASSERT_EQ(objfileSaveScene(scene, path.c_str(), form), 0);
        void* back = nullptr;
        ASSERT_EQ(objfileLoadScene(path.c_str(), &back, 0), 0);
        void* b = nullptr;
        ASSERT_GE(nodeFindByPath(back, &b, "G>B"), 0);
        AnimTrack* t = animFindTrack(b, kFtSweep);
        EXPECT_TRUE(!t || !segFirst(t) || !animSegFirstFrame(segFirst(t)));
        EXPECT_EQ(static_cast<Polyhedron*>(b)->vertexCount, box->vertexCount);
        (void)nodeDeleteTree(back);
    }
}
}  // namespace
