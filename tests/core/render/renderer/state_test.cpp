/*
 * Tests the tree of state nodes that a renderer builds and the sources that feed it. Push, pop,
 * concat and object calls shape the tree directly, and the walkers visit it; with a scene source
 * installed, rendererRun builds the nodes by asking the AppScene callbacks instead. Further down,
 * Source hands out batches of proc descriptions that getAttrs joins into one directory, and the
 * last test covers the pools of shading blocks. AppScene and Source keep their answers in statics
 * that outlive a test, so each test sets them before use.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/render/geom/shading_context.h"
#include "core/render/prims/prims.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/state.h"
#include "renderer_fixture.h"

namespace vlr {
namespace {

using test::Log;

// Boxes are stored as the three minima followed by the three maxima.
const float kBoxA[6] = {0, 0, 0, 1, 1, 1};
const float kBoxB[6] = {-2, 0, 0, 0, 3, 1};

TEST(SceneState, BoundsOfItems) {
    test::Scene s;
    StateNode* root = s.r->currentState;
    ASSERT_EQ(rendererAddAppObject(s.r, 1, kBoxA), 0u);
    ASSERT_EQ(rendererAddAppObject(s.r, 2, kBoxB), 0u);
    EXPECT_TRUE(root->stateFlags & kStateBoundValid);
    // The union of the two boxes: x runs from min(0, -2) = -2 to max(1, 0) = 1, and y reaches 3
    // from the second box.
    const float want[6] = {-2, 0, 0, 1, 3, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(root->bound.v[i], want[i]);
    EXPECT_FALSE(root->stateFlags & kStateNothingAdded);
    ASSERT_EQ(rendererPush(s.r), 0u);
    StateNode* child = s.r->currentState;
    EXPECT_EQ(child->parent, root);
    EXPECT_TRUE(child->stateFlags & kStateNothingAdded);
    // A null box means the extent is unknown. That makes the whole node unbounded, and the bounded
    // object added next cannot undo it.
    ASSERT_EQ(rendererAddAppObject(s.r, 3, nullptr), 0u);
    ASSERT_EQ(rendererAddAppObject(s.r, 4, kBoxA), 0u);
    EXPECT_TRUE(child->stateFlags & kStateUnbounded);
    EXPECT_FALSE(child->stateFlags & kStateBoundValid);  // stays unbounded
    ASSERT_EQ(rendererPop(s.r), 0u);
    ASSERT_EQ(rendererPop(s.r), 0u);  // at the root: nothing happens
    EXPECT_EQ(s.r->currentState, root);
}

TEST(SceneState, TransformsCompose) {
    test::Scene s;
    // Points are row vectors, so the translation of 5 along x sits in element 12.
    float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    float before[16];
    std::memcpy(before, s.r->currentState->transform.point, sizeof before);
    ASSERT_EQ(rendererConcat(s.r, t), 0u);
    // m applied first: the translation is carried through the view matrix.
    const float* m = s.r->currentState->transform.point;
    // The new translation row is 5 times the old first row plus the old translation row. Had the
    // matrices been multiplied the other way round, the 5 would simply have been added to element
    // 12.
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(m[12 + c], 5 * before[c] + before[12 + c]);
    // The local matrix leaves the view out, so it keeps the plain 5.
    EXPECT_EQ(s.r->currentState->localMatrix[12], 5);
}

TEST(SceneState, PushDepthIsCapped) {
    test::Scene s;
    RenderStatus rc = 0;
    // The bound of 5000 in the loop only stops the test from running on if the cap were missing.
    int pushes = 0;
    while ((rc = rendererPush(s.r)) == 0 && pushes < 5000) ++pushes;
    EXPECT_EQ(pushes, kMaxStateDepth);
    EXPECT_EQ(rc, rsRenderError | rsInvalidArgument);
    // The walkers cope with the deepest tree.
    int visited = 0;
    auto count = [](Renderer*, StateNode*, void* arg) -> RenderStatus {
        ++*static_cast<int*>(arg);
        return 0;
    };
    EXPECT_EQ(preorderWalk(s.r, s.r->stateRoot, count, &visited), 0u);
    EXPECT_EQ(postorderWalk(s.r, s.r->stateRoot, count, &visited), 0u);
    // The root comes on top of the kMaxStateDepth pushed nodes, and both walks add to the same
    // counter.
    EXPECT_EQ(visited, 2 * (kMaxStateDepth + 1));
}

TEST(SceneState, WalkOrder) {
    test::Scene s;
    // root -> a -> (c), root -> b ; children newest first: b, a.
    ASSERT_EQ(rendererPush(s.r), 0u);
    // The nodes are named by letters so that a walk can be read as a string.
    s.r->currentState->appNode = 'a';
    ASSERT_EQ(rendererPush(s.r), 0u);
    s.r->currentState->appNode = 'c';
    rendererPop(s.r);
    rendererPop(s.r);
    ASSERT_EQ(rendererPush(s.r), 0u);
    s.r->currentState->appNode = 'b';
    rendererPop(s.r);
    s.r->stateRoot->appNode = 'r';
    std::string pre, post;
    auto rec = [](Renderer*, StateNode* n, void* arg) -> RenderStatus {
        *static_cast<std::string*>(arg) += static_cast<char>(n->appNode);
        return 0;
    };
    preorderWalk(s.r, s.r->stateRoot, rec, &pre);
    postorderWalk(s.r, s.r->stateRoot, rec, &post);
    // Node b was pushed last and so heads the child list of the root. Preorder names a node before
    // its children, giving r, b, a, c; postorder names it after them, giving b, c, a, r.
    EXPECT_EQ(pre, "rbac");
    EXPECT_EQ(post, "bcar");
}

// --- application scene ------------------------------------------------------

struct AppScene {
    // A value of -1 makes the child callback ask for a stop; with any other value it answers
    // normally.
    static int& childAnswer() {
        static int a = 0;
        return a;
    }
    static int& cyclic() {
        static int c = 0;
        return c;
    }
    static int root(AppWord, AppWord* node) {
        *node = 1;
        return 0;
    }
    // The answer 0 means the node has children and 1 that it has none, so outside cyclic mode only
    // the root, node 1, is expanded.
    static int has(AppWord, AppWord node) { return (cyclic() || node == 1) ? 0 : 1; }
    // Answers 0 with a child in out, 1 when index i is past the last child, and -1 to stop the
    // run. The normal scene gives node 10 for i = 0 and node 11 for i = 1.
    static int child(AppWord, AppWord node, int32_t i, AppWord* out) {
        if (childAnswer() == -1) return -1;
        if (cyclic()) {
            if (i > 0) return 1;
            *out = node;  // the node is its own child
            return 0;
        }
        if (i >= 2) return 1;
        *out = 10 + i;
        return 0;
    }
    // The answer 1 means there is no box to give, and nothing is written. The transform callback
    // below does the same for the matrix.
    static int bound(AppWord, AppWord, float*) { return 1; }
    static int transform(AppWord, AppWord, float*) { return 1; }
};

TEST(SceneState, ApplicationTraversal) {
    test::Scene s;
    ASSERT_EQ(rendererSetSceneSource(s.r, AppScene::root, AppScene::has, AppScene::child,
                                     AppScene::bound, AppScene::transform),
              0u);
    rendererSetOutputCallbacks(s.r, Log::begin, nullptr, Log::end);
    AppScene::childAnswer() = 0;
    AppScene::cyclic() = 0;
    StateNode* root = s.r->stateRoot;
    ASSERT_EQ(rendererRun(s.r, 0), 0u);
    int children = 0;
    for (StateNode* c = root->firstChild; c; c = c->nextSibling) ++children;
    EXPECT_EQ(children, 2);
    EXPECT_EQ(root->appNode, 1u);
    // Children are linked in at the front, so node 11, delivered second, comes first.
    EXPECT_EQ(root->firstChild->appNode, 11u);  // newest first
    EXPECT_EQ(Log::calls().size(), 2u);
}

// Gives a box to node 10 alone. Its nearest face, at z = -19000, is still 2616 units behind the
// eye, so the node lies wholly outside the view.
int boundBehindFor10(AppWord, AppWord node, float* box) {
    if (node != 10) return 1;
    const float behind[6] = {-1, -1, -20000, 1, 1, -19000};  // the eye is at z = -16384
    std::memcpy(box, behind, sizeof behind);
    return 0;
}

TEST(SceneState, EarlyLightsSkipNodesOutsideTheView) {
    for (const char* options : {"flags=0", "flags=4"}) {
        SCOPED_TRACE(options);
        test::Scene s(options);
        ASSERT_EQ(rendererSetSceneSource(s.r, AppScene::root, AppScene::has, AppScene::child,
                                         boundBehindFor10, AppScene::transform),
                  0u);
        AppScene::childAnswer() = 0;
        AppScene::cyclic() = 0;
        ASSERT_EQ(rendererRun(s.r, 0), 0u);
        int children = 0;
        for (StateNode* c = s.r->stateRoot->firstChild; c; c = c->nextSibling) ++children;
        // With flags=4 node 10 is dropped while the tree is built and only node 11 remains. With
        // flags=0 the same box does not keep the node out of the tree.
        EXPECT_EQ(children, std::strcmp(options, "flags=4") == 0 ? 1 : 2);
    }
}

TEST(SceneState, StopAndCyclesInTheApplicationScene) {
    {
        test::Scene s;
        ASSERT_EQ(0u, rendererSetSceneSource(s.r, AppScene::root, AppScene::has, AppScene::child,
                                             AppScene::bound, AppScene::transform));
        AppScene::childAnswer() = -1;
        AppScene::cyclic() = 0;
        // A stop asked for by the application comes back as rsTerminate alone, without an error
        // class.
        EXPECT_EQ(rendererRun(s.r, 0), rsTerminate);
    }
    {
        test::Scene s;
        ASSERT_EQ(0u, rendererSetSceneSource(s.r, AppScene::root, AppScene::has, AppScene::child,
                                             AppScene::bound, AppScene::transform));
        AppScene::childAnswer() = 0;
        AppScene::cyclic() = 1;
        // Each level has one child, so the descent would never end by itself. It ends with the
        // same status as a push beyond kMaxStateDepth.
        EXPECT_EQ(rendererRun(s.r, 0), rsRenderError | rsInvalidArgument);
        AppScene::cyclic() = 0;
    }
}

// --- description sources ------------------------------------------------------

struct Source {
    // One inner vector is what a single fetch delivers.
    static std::vector<std::vector<const char*>>& batches() {
        static std::vector<std::vector<const char*>> b;
        return b;
    }
    // Group start indices for the batch at the same position, counted from the start of that
    // batch.
    static std::vector<std::vector<int16_t>>& groups() {
        static std::vector<std::vector<int16_t>> g;
        return g;
    }
    static size_t& next() {
        static size_t n = 0;
        return n;
    }
    static int& queryAnswer() {
        static int a = 0;
        return a;
    }
    static int& releases() {
        static int r = 0;
        return r;
    }
    // The group list is stretched to the number of batches because fetch indexes both with the
    // same counter. A batch without groups gets an empty vector, which fetch passes on as a null
    // pointer.
    static void set(std::vector<std::vector<const char*>> b,
                    std::vector<std::vector<int16_t>> g = {}) {
        batches() = std::move(b);
        groups() = std::move(g);
        groups().resize(batches().size());
        next() = 0;
        queryAnswer() = 0;
        releases() = 0;
    }
    static int query(AppWord, AppWord) { return queryAnswer(); }
    // Hands out one batch per call and answers 1 once they are used up. The pointers lead into the
    // static vectors and stay valid until the next set, which is why release has nothing to free.
    static int fetch(AppWord, AppWord, char*** texts, int32_t* count, int16_t** g, int32_t* gc,
                     int16_t*) {
        if (next() >= batches().size()) return 1;
        auto& b = batches()[next()];
        auto& gr = groups()[next()];
        ++next();
        *texts = const_cast<char**>(b.data());
        *count = static_cast<int32_t>(b.size());
        *g = gr.empty() ? nullptr : gr.data();
        *gc = static_cast<int32_t>(gr.size());
        return 0;
    }
    static int release(AppWord, AppWord, char**, int32_t, int16_t*, int32_t) {
        ++releases();
        return 0;
    }
};

TEST(DescriptionSources, Batches) {
    test::Scene s;
    ASSERT_EQ(rendererSetSurfaceSource(s.r, Source::query, Source::fetch, Source::release), 0u);
    StateNode* st = s.r->currentState;
    // Group starts are shifted by the number of texts already read. Two batches of two without
    // groups become groups starting at 0 and 2. In the third case the first batch forms a group at
    // 0, and the second batch's {0, 1} becomes 3 and 4 after its three texts. A single batch
    // without groups needs no table.
    const struct {
        const char* what;
        std::vector<std::vector<const char*>> batches;
        std::vector<std::vector<int16_t>> groups;
        int16_t entries;
        std::vector<int16_t> table;  // empty: no group table
    } kCases[] = {
        {"one batch, no groups", {{"flat", "flat", "flat"}}, {}, 3, {}},
        {"two batches", {{"flat", "flat"}, {"flat", "flat"}}, {}, 4, {0, 2}},
        {"a group table after three texts",
         {{"flat", "flat", "flat"}, {"flat", "flat"}},
         {{}, {0, 1}},
         5,
         {0, 3, 4}},
        {"nothing at once", {}, {}, 0, {0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Source::set(c.batches, c.groups);
        ASSERT_EQ(getAttrs(s.r, st), 0u);
        ProcDirectory* d = st->surfaceProcs;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->count, c.entries);
        // Each delivered batch is released once; the final fetch that answers 1 delivers nothing
        // and gets no release.
        EXPECT_EQ(Source::releases(), static_cast<int>(c.batches.size()));
        if (c.table.size() == 1 && c.entries == 0) {
            EXPECT_EQ(d->count, 0);
        } else if (c.table.empty()) {
            EXPECT_EQ(d->groups, nullptr);
            ProcDirEntry* e = nullptr;
            // Without a group table the index leads straight to the entry.
            ASSERT_EQ(getEntByIdx(d, 2, -1, &e), 0u);
            EXPECT_EQ(e, &d->entries[2]);
        } else {
            ASSERT_EQ(d->groupCount, static_cast<int32_t>(c.table.size()));
            for (size_t i = 0; i < c.table.size(); ++i) EXPECT_EQ(d->groups[i], c.table[i]);
        }
    }
    // A query that answers 1 keeps the directory and fetches nothing.
    ProcDirectory* kept = st->surfaceProcs;
    Source::set({{"flat"}});
    // This has to follow set, which puts the query answer back to 0.
    Source::queryAnswer() = 1;
    ASSERT_EQ(getAttrs(s.r, st), 0u);
    EXPECT_EQ(st->surfaceProcs, kept);
    EXPECT_EQ(Source::next(), 0u);
    Source::queryAnswer() = -1;
    EXPECT_EQ(getAttrs(s.r, st), rsTerminate);
}

TEST(VarPools, Selection) {
    test::Scene s;
    EXPECT_EQ(selectVarPool(s.r, 30), rsBadNumVars);
    EXPECT_EQ(selectVarPool(s.r, -1), rsBadNumVars);
    // A new block comes from the pool selected last, so a belongs to pool 0 and b to pool 5.
    ASSERT_EQ(selectVarPool(s.r, 0), 0u);
    ShadingContext* a = newVarBlock(s.r);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(selectVarPool(s.r, 5), 0u);
    ShadingContext* b = newVarBlock(s.r);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->extraCount, 5);
    EXPECT_EQ(b->capacity, 1u);
    // Index 4 is the last of the five extra values that pool 5 provides.
    b->extra[4] = 1.0f;  // within the element
    b->result[7] = 2.0f;
    // Each block must go back to the pool it was taken from.
    blockPoolFree(s.r->varPools[5], b);
    blockPoolFree(s.r->varPools[0], a);
}

}  // namespace
}  // namespace vlr
