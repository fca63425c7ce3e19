// The chunk registry and the live scene's let-go: handlers looked up by
// tag, unknown tags answered as today, steps and hooks run in rank order
// whatever the order they were registered in, and a start-up run twice.
#include "core/scene/files/chunkreg.h"

#include <string>
#include <vector>

#include "core/app/seams.h"
#include "core/base/err.h"
#include "core/base/io/chunkfile.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/scenelive.h"
#include "tests/core/scene/scenetest.h"

namespace {
// The handlers, steps and hooks registered here are stubs that append a short text to one shared
// list, so a test checks what ran, and in what order, by comparing that list with a literal one.
// The registries are tables shared by the whole program, which is why the fixture empties them and
// the list around its tests. The last test uses no fixture: it fills the tables with the program's
// own entries and reads the step names instead of running them.
std::vector<std::string> gRan;

// Each test starts from empty tables and leaves the program's behind.
class ChunkRegistry : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        chunkRegistryReset();
        sceneLetGoReset();
        gRan.clear();
    }
    // The reset has to come before appRegisterChunks, or the test's entries, which point at the
    // stubs below, would stay among the program's.
    void TearDown() override {
        chunkRegistryReset();
        sceneLetGoReset();
        appRegisterChunks();
    }
};

// The number is a template argument so that each stub is a plain function of its own, as the
// tables hold bare function pointers. step<3> run in the scene-load phase logs "s3/2".
template <int N>
void step(AfterLoadContext* c) {
    gRan.push_back("s" + std::to_string(N) + "/" + std::to_string(c->phase));
}
template <int N>
int32_t writer(ChunkFile*, void*) {
    gRan.push_back("w" + std::to_string(N));
    // Only writer 3 fails, and it logs itself first, so the list shows that it was reached.
    return N == 3 ? errWrite : 0;
}
template <int N>
void hook(uint16_t flags) {
    gRan.push_back("h" + std::to_string(N) + "/" + std::to_string(flags));
}
int32_t readOne(ChunkFile*) {
    gRan.push_back("read");
    // 7 lets the reader test see that the handler's own result comes back unchanged.
    return 7;
}

TEST_F(ChunkRegistry, StepsRunInRankOrderOfTheirPhaseOnly) {
    // The entries are out of rank order on purpose, and b and c each belong to two phases through
    // or-ed bits.
    const AfterLoadStep steps[] = {
        {"c", 300, kAfterObjectLoad | kAfterSceneLoad, step<3>},
        {"a", 100, kAfterSceneLoad, step<1>},
        {"d", 100, kAfterObjectLoad, step<4>},  // one rank, two phases: two steps
        {"b", 200, kAfterObjectLoad | kAfterSceneLoad, step<2>},
    };
    for (const AfterLoadStep& s : steps) EXPECT_EQ(chunkRegisterAfterLoad(&s), 0);
    // A second registration still returns 0, and the expected list below holds each step once per
    // phase, so it added nothing.
    for (const AfterLoadStep& s : steps) EXPECT_EQ(chunkRegisterAfterLoad(&s), 0);  // again: no-op
    // The context starts zeroed, so the phase numbers in the log must have been filled in by
    // chunkRunAfterLoad.
    AfterLoadContext c = {};
    chunkRunAfterLoad(kAfterSceneLoad, &c);
    chunkRunAfterLoad(kAfterObjectLoad, &c);
    // No step names this phase, so the run adds nothing to the list.
    chunkRunAfterLoad(kAfterSceneInstalled, &c);
    // The scene load runs a, b, c by ranks 100, 200, 300; the object load runs d, b, c, where d
    // takes rank 100.
    EXPECT_EQ(gRan, (std::vector<std::string>{"s1/2", "s2/2", "s3/2", "s4/1", "s2/1", "s3/1"}));
}

TEST_F(ChunkRegistry, WritersRunInRankOrderAndStopAtTheFirstFailure) {
    // Ranks count within one write position: the tail pair is registered in reverse, and the other
    // pair has the failing writer at the lower rank.
    const ChunkHandler hs[] = {
        {chunkTag("Wrt2"), nullptr, nullptr, writer<2>, kChunkWriteSceneTail, 200, 0},
        {chunkTag("Wrt1"), nullptr, nullptr, writer<1>, kChunkWriteSceneTail, 100, 0},
        {chunkTag("Wrt3"), nullptr, nullptr, writer<3>, kChunkWriteBeforeScene, 100, 0},
        {chunkTag("Wrt4"), nullptr, nullptr, writer<4>, kChunkWriteBeforeScene, 200, 0},
    };
    for (const ChunkHandler& h : hs) EXPECT_EQ(chunkRegister(&h), 0);
    EXPECT_EQ(chunkWriteAt(kChunkWriteSceneTail, nullptr, nullptr), 0);
    // Writer 3 at rank 100 returns errWrite, which becomes the result, and writer 4 at rank 200 is
    // not called, so "w4" is missing below.
    EXPECT_EQ(chunkWriteAt(kChunkWriteBeforeScene, nullptr, nullptr), errWrite);
    EXPECT_EQ(gRan, (std::vector<std::string>{"w1", "w2", "w3"}));
}

// The reader hands a chunk to its tag's handler; a tag nobody registered,
// and a file-level tag met inside the tree, get the "Header type" box.
TEST_F(ChunkRegistry, ReaderDispatchesByTagAndAnswersUnknownTagsAsBefore) {
    const ChunkHandler known = {chunkTag("Knwn"), nullptr, readOne, nullptr, kChunkWriteNone, 0, 0};
    const ChunkHandler live = {chunkTag("Live"), nullptr, readOne, nullptr, kChunkWriteNone, 0,
                               kChunkLiveOnly};
    const ChunkHandler pre = {chunkTag("PreS"), nullptr, readOne, nullptr, kChunkWriteNone, 0,
                              kChunkPreScene};
    for (const ChunkHandler* h : {&known, &live, &pre}) EXPECT_EQ(chunkRegister(h), 0);
    // A live-only tag is read in load mode 0 and skipped in mode 1 with result 0 and no box. The
    // pre-scene tag is refused like an unknown one although it is registered.
    const struct {
        const char tag[5];
        int16_t loadMode;
        int32_t rc;
        bool read, box;
    } kCases[] = {
        {"Knwn", 1, 7, true, false},   {"Live", 0, 7, true, false}, {"Live", 1, 0, false, false},
        {"PreS", 0, errRead, false, true}, {"Nope", 0, errRead, false, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.tag);
        // The list and the boxes are cleared for each case, because the counts below are per case.
        gRan.clear();
        headlessClearMessageBoxes();
        ChunkFile f;
        f.tag = chunkTag(c.tag);
        f.loadMode = c.loadMode;
        EXPECT_EQ(objfileReadChunk(&f), c.rc);
        EXPECT_EQ(gRan.size(), c.read ? 1u : 0u);
        // This must be an ASSERT: lastBox() is dereferenced next, and without a box the test has
        // to stop here.
        ASSERT_EQ(boxesShown(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(lastBox()->caption, "Header type");
            EXPECT_EQ(lastBox()->text, c.tag);
        }
    }
}

TEST_F(ChunkRegistry, LetGoRunsHooksInRankOrderThenDeletesTheTree) {
    const SceneLetGoHook hooks[] = {{"b", 500, hook<2>}, {"a", 100, hook<1>}};
    for (const SceneLetGoHook& h : hooks) EXPECT_EQ(sceneRegisterLetGo(&h), 0);
    // Had this added a second entry, "h2" would appear twice for each let-go below.
    EXPECT_EQ(sceneRegisterLetGo(&hooks[0]), 0);  // again: no-op
    void* tree = nullptr;
    ASSERT_EQ(groupCreate(&tree), 0);
    sceneLetLiveGo(&tree, 128);
    EXPECT_EQ(tree, nullptr);
    // With no tree to delete the hooks still run, which gives the "h1/0" and "h2/0" at the end of
    // the list.
    void* none = nullptr;
    sceneLetLiveGo(&none, 0);
    EXPECT_EQ(gRan, (std::vector<std::string>{"h1/128", "h2/128", "h1/0", "h2/0"}));
}
}  // namespace

namespace {
std::vector<std::string> stepsOf(uint16_t phase) {
    const char* names[64];
    int32_t n = chunkListAfterLoad(phase, names, 64);
    // An EXPECT is used since an ASSERT cannot return from a function with a result; it does not
    // stop, so the copy below is cut to 64 names to stay inside the array.
    EXPECT_LE(n, 64);
    return std::vector<std::string>(names, names + (n < 64 ? n : 64));
}

// The program's own registrations run the steps of each load in the order
// the loaders always ran them; object and scene loads differ.
TEST(ChunkRegistryOfTheProgram, AfterLoadOrdersOfObjectAndSceneLoads) {
    // The fixture's tear-down may have made this call already in the same run. The exact lists
    // below would show any step registered twice.
    appRegisterChunks();
    EXPECT_EQ(stepsOf(kAfterRead), (std::vector<std::string>{"key files"}));
    EXPECT_EQ(stepsOf(kAfterObjectLoad),
              (std::vector<std::string>{"3D paint relink", "materials", "materials done",
                                        "textures free", "scripts", "skeleton relink",
                                        "deform relink", "time tracks", "base tree",
                                        "physics forces", "metaballs (object)",
                                        "PlastiForm (object)", "missing report"}));
    // Unlike the object load, this one begins with the environment files, frees no textures and
    // handles metaballs before the base tree, not after it.
    EXPECT_EQ(stepsOf(kAfterSceneLoad),
              (std::vector<std::string>{"environment files", "3D paint relink", "materials",
                                        "materials done", "scripts", "skeleton relink",
                                        "deform relink", "time tracks", "metaballs (scene)",
                                        "selected path", "base tree", "evaluate",
                                        "current object", "missing report"}));
    // Physics and PlastiForm steps belong to this later phase for a scene, while an object load
    // runs its own in the list above.
    EXPECT_EQ(stepsOf(kAfterSceneInstalled),
              (std::vector<std::string>{"physics relink", "PlastiForm (scene)", "filter state"}));
}
}  // namespace
