// The Vertex track: point edits keyed per vertex (through the point
// editor's marks or the change map), their evaluation, segments of files
// that name no vertex of the mesh, and a scene with Vertex and Invisible
// tracks that evaluates the same after a save and load in both forms.
#include <cmath>
#include <cstring>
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
// The folder is made on the first call and shared by every later one, so files are told apart by
// name alone; each test that saves needs names no other test uses.
std::string tempPath(const char* name) {
    static std::string dir = [] {
        char t[] = "/tmp/vlxvtrackXXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return dir + "/" + name;
}

// Each test starts with a cube named "B" under a fresh scene, with an empty Vertex track on it.
// The box is attached before the script tree and the track are made, and TearDown deletes from the
// scene down, so a test frees only the nodes it makes itself.
class VertexTrackTest : public AnimTest {
  protected:
    void* scene = nullptr;
    Polyhedron* box = nullptr;
    AnimTrack* track = nullptr;
    void SetUp() override {
        AnimTest::SetUp();
        (void)svSet(59, 2);     // animate the whole scene
        (void)svSet(48, 0x8);   // auto-key
        ASSERT_EQ(sceneCreate(&scene), 0);
        ASSERT_EQ(polyhCreate(&box), 0);
        ASSERT_EQ(primBuildCube(box, 1, 1, 1, 1, 1, 1), 0);
        (void)nodeSetName(box, "B", 0);
        ASSERT_EQ(nodeAttachChild(scene, box), 0);
        ASSERT_EQ(animCreateScriptTree(scene), 0);
        ASSERT_EQ(animAddTrack(box, kFtVertex, &track), 0);
        ASSERT_NE(track, nullptr);
    }
    void TearDown() override { (void)nodeDeleteTree(scene); }
    // Points into the flat x, y, z array: vertex(2)[0] is float 6. The index is not checked.
    float* vertex(uint32_t i) const { return box->vertices + 3 * i; }
    // The key times of each vertex's segment (empty for none).
    std::vector<std::vector<float>> keyTimes() const {
        // One list per vertex of the mesh; a vertex without a segment keeps its empty list, and
        // segments whose id lies outside the mesh are passed over.
        std::vector<std::vector<float>> out(box->vertexCount);
        for (AnimSegment* s = segFirst(track); s; s = segNext(s))
            if (s->id < box->vertexCount) out[s->id] = timesOf(s);
        return out;
    }
};

TEST_F(VertexTrackTest, AutoKeyRecordsOnlyTheEditedVertices) {
    PeditRecord* rec = nullptr;
    ASSERT_EQ(peditRecordEnsure(box, &rec), 0);
    // The marks, not the movement, choose what is keyed, so they must be set before animAutoKey
    // runs.
    for (uint32_t i : {1u, 4u, 6u}) rec->marks[i] = kMarkHeld;
    (void)animSetActiveTime(10, 0);
    for (uint32_t i : {1u, 4u, 6u}) vertex(i)[2] += 2;
    // Copied before keying, so the later comparison would also catch a change made by animAutoKey
    // itself.
    const std::vector<float> moved(box->vertices, box->vertices + 3 * box->vertexCount);
    ASSERT_GE(animAutoKey(box, kFtVertex), 0);
    const auto times = keyTimes();
    for (uint32_t i = 0; i < box->vertexCount; ++i) {
        SCOPED_TRACE(i);
        const bool edited = i == 1 || i == 4 || i == 6;
        // One call at time 10 gives two keys: a vertex's first key at a later time also brings one
        // at 0.
        EXPECT_EQ(times[i], edited ? std::vector<float>({0, 10}) : std::vector<float>{});
    }
    // Both keys hold the moved position; evaluating anywhere leaves it.
    (void)nodeDeleteTree(rec);
    (void)animRestoreBaseTree(scene);
    (void)animEvaluate(scene, 5);
    EXPECT_EQ(std::memcmp(box->vertices, moved.data(), moved.size() * 4), 0);
}

TEST_F(VertexTrackTest, ChangeMapStandsInForThePointEditor) {
    // Errors first: no polyhedron, an index outside the mesh.
    EXPECT_EQ(animMarkVertexChange(scene, 0), -1);
    EXPECT_EQ(animMarkVertexChange(box, -1), -1);
    // The cube has eight vertices, 0 to 7, so 8 is the first index outside.
    EXPECT_EQ(animMarkVertexChange(box, 8), -1);
    Polyhedron* other = nullptr;
    ASSERT_EQ(polyhCreate(&other), 0);
    ASSERT_EQ(primBuildCube(other, 1, 1, 1, 1, 1, 1), 0);
    EXPECT_EQ(animMarkVertexChange(other, 2), 0);  // no Vertex track: nothing to mark
    (void)nodeDeleteTree(other);

    (void)animSetActiveTime(20, 0);
    vertex(2)[0] = 5;
    vertex(3)[0] = 7;  // moved but not marked: not recorded
    ASSERT_EQ(animMarkVertexChange(box, 2), 0);
    (void)svSet(48, 0x8 | 0x1);  // Record Key
    ASSERT_GE(animAutoKey(box, kFtVertex), 0);
    const auto times = keyTimes();
    for (uint32_t i = 0; i < box->vertexCount; ++i)
        EXPECT_EQ(times[i], i == 2 ? std::vector<float>({0, 20}) : std::vector<float>{}) << i;
    // The change map went with the key: a second key records nothing new.
    (void)animSetActiveTime(30, 0);
    ASSERT_GE(animAutoKey(box, kFtVertex), 0);
    EXPECT_EQ(keyTimes()[2], std::vector<float>({0, 20}));
}

TEST_F(VertexTrackTest, EvaluationInterpolatesAndUnsetKeyRemoves) {
    PeditRecord* rec = nullptr;
    ASSERT_EQ(peditRecordEnsure(box, &rec), 0);
    rec->marks[0] = kMarkHeld;
    const float start[3] = {vertex(0)[0], vertex(0)[1], vertex(0)[2]};
    // Keyed before the move, so the key at 0 holds the start position. Without this call both keys
    // would hold the moved one, as in the first test, and there would be nothing to interpolate.
    ASSERT_GE(animAutoKey(box, kFtVertex), 0);  // at 0: the unmoved position
    (void)animSetActiveTime(10, 0);
    vertex(0)[1] += 4;
    ASSERT_GE(animAutoKey(box, kFtVertex), 0);
    // Set by hand so that the check below proves evaluation clears it; a flag that was already
    // clear would prove nothing.
    box->head.flags |= kNodeBoxValid;
    (void)animEvaluate(scene, 5);
    // Time 5 is halfway between the keys at 0 and 10, so half of the move by 4 is applied.
    EXPECT_FLOAT_EQ(vertex(0)[1], start[1] + 2);
    EXPECT_FALSE(box->head.flags & kNodeBoxValid);
    (void)animUnsetKey(box, kFtVertex);
    // The key at the active time, 10, is the one removed, although the scene was last evaluated at
    // 5.
    EXPECT_EQ(keyTimes()[0], std::vector<float>({0}));
    (void)animEvaluate(scene, 10);
    EXPECT_FLOAT_EQ(vertex(0)[1], start[1]);
}

// A segment that names a vertex the mesh does not have is refused when
// read; the others are kept.
TEST_F(VertexTrackTest, FileSegmentsOutsideTheMeshAreRefused) {
    // One id inside the mesh, the first one past its end, and one above the signed 32-bit range,
    // which a signed comparison would take for a negative number.
    for (uint32_t id : {3u, 8u, 4000000000u}) {
        // The live track accepts any of these ids; the refusal is expected only when the file is
        // read.
        AnimSegment* s = animTrackGetSegment(track, box, id);
        ASSERT_NE(s, nullptr);
        AnimFrame* k = nullptr;
        ASSERT_EQ(animFrameCreate(kFtVertex, &k), 0);
        animSegInsertFrame(s, k, 4);
    }
    for (int32_t form : {0, 1}) {
        SCOPED_TRACE(form);
        const std::string path = tempPath(form ? "range.scn" : "rangeb.scn");
        ASSERT_EQ(objfileSaveScene(scene, path.c_str(), form), 0);
        void* back = nullptr;
        ASSERT_EQ(objfileLoadScene(path.c_str(), &back, 0), 0);
        void* b = nullptr;
        ASSERT_GE(nodeFindByPath(back, &b, "B"), 0);
        AnimTrack* t = animFindTrack(b, kFtVertex);
        ASSERT_NE(t, nullptr);
        std::vector<uint32_t> ids;
        // Only segments that hold a key are counted, so an empty one left by the reader would not
        // fail the test.
        for (AnimSegment* s = segFirst(t); s; s = segNext(s))
            if (animSegFirstFrame(s)) ids.push_back(s->id);
        EXPECT_EQ(ids, std::vector<uint32_t>({3}));
        (void)nodeDeleteTree(back);
    }
}

TEST_F(VertexTrackTest, VertexAndInvisibleTracksEvaluateTheSameAfterALoad) {
    PeditRecord* rec = nullptr;
    ASSERT_EQ(peditRecordEnsure(box, &rec), 0);
    for (uint32_t i = 0; i < box->vertexCount; i += 2) rec->marks[i] = kMarkHeld;
    for (float t : {10.0f, 25.0f, 40.0f}) {
        (void)animSetActiveTime(t, 0);
        for (uint32_t i = 0; i < box->vertexCount; i += 2) {
            // The steps in x are 1, 2.5 and 4, so the track changes speed between its keys.
            vertex(i)[0] += 0.1f * t;
            vertex(i)[2] -= 0.37f;
        }
        ASSERT_GE(animAutoKey(box, kFtVertex), 0);
    }
    (void)nodeDeleteTree(rec);
    AnimTrack* inv = nullptr;
    ASSERT_EQ(animAddTrack(box, kFtInvisible, &inv), 0);
    AnimSegment* s = animTrackCurrentSegment(inv, box);
    for (auto [t, f] : {std::pair{12.0f, 0x1000}, {30.0f, 0x2000}}) {
        AnimFrame* k = animSegInvisibleKeyAt(s, t);
        ASSERT_NE(k, nullptr);
        *reinterpret_cast<uint16_t*>(frameData(k)) = static_cast<uint16_t>(f);
    }
    // Takes 51 samples, at times 0 to 50, each of 24 coordinates and a hidden flag. The base is
    // restored before each evaluation so that no sample depends on the one before it.
    auto sample = [](void* root) {
        void* b = nullptr;
        (void)nodeFindByPath(root, &b, "B");
        Polyhedron* p = static_cast<Polyhedron*>(b);
        std::vector<float> out;
        for (float t = 0; t <= 50; t += 1) {
            (void)animRestoreBaseTree(root);
            (void)animEvaluate(root, t);
            out.insert(out.end(), p->vertices, p->vertices + 3 * p->vertexCount);
            out.push_back((p->head.flags & kNodeHidden) ? 1.0f : 0.0f);
        }
        return out;
    };
    const std::vector<float> before = sample(scene);
    // A sample is 25 floats, so 12 * 25 + 24 is the last float of the sample at time 12: its
    // hidden flag.
    EXPECT_EQ(before[12 * 25 + 24], 1.0f);  // hidden from 12 on
    for (int32_t form : {0, 1}) {
        SCOPED_TRACE(form ? "text" : "binary");
        const std::string path = tempPath(form ? "vt.scn" : "vtb.scn");
        ASSERT_EQ(objfileSaveScene(scene, path.c_str(), form), 0);
        void* back = nullptr;
        ASSERT_EQ(objfileLoadScene(path.c_str(), &back, 0), 0);
        const std::vector<float> after = sample(back);
        // Must hold before the comparisons below, which read both lists over the length of the
        // first.
        ASSERT_EQ(after.size(), before.size());
        // The binary form must bring back every float bit for bit; the text form may lose a little
        // in the decimal digits, so it gets a tolerance.
        if (form == 0) {
            EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * 4), 0);
        } else {
            for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-4) << i;
        }
        (void)nodeDeleteTree(back);
    }
}
}  // namespace
