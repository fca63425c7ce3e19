// Tree walks: orders, selection and flag filters, stopping, depth.
#include "core/base/treewalk.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/node.h"
#include "core/base/statevars.h"
#include "tests/core/base/testnodes.h"

namespace {
// root(group) -> a(group: a1, a2 member), b(poly), and an attribute.
struct Tree {
    // The fixture mixes node kinds on purpose: a2 gets the member flag below, and attr hangs off
    // root without being a child object, so walks that differ in how they treat members or
    // attributes give different lists.
    TestNode *root, *a, *a1, *a2, *b;
    TestAttr* attr;
    Tree() {
        root = testNodeNew(8);
        a = testNodeNew(8);
        a1 = testNodeNew(4);
        a2 = testNodeNew(7);
        b = testNodeNew(12);
        attr = testAttrNew(4096);
        nodeAttachChild(root, a);
        nodeAttachChild(root, b);
        nodeAttachChild(a, a1);
        nodeAttachChild(a, a2);
        nodeAttachChild(root, attr);
        // The member flag is set after attaching. It makes a2 follow the selection of its parent
        // a, while a1 stays a plain child with a selection of its own.
        a2->head.flags |= kNodeMember;
    }
    // Deleting root takes everything still attached with it. A test that unlinks a node must
    // delete that node itself.
    ~Tree() { (void)nodeDeleteTree(root); }
};

struct Visit {
    std::vector<void*> nodes;
    std::vector<int32_t> depths;
    // Lets the callback read the depth that the walk keeps in its request. It points at a local of
    // walk(), so use it only while the walk runs.
    TreeWalkRequest* req;
    void* stopAt = nullptr;
};

// The node is recorded before the stop check, so the node that stops the walk is still in the
// list. The 7 is an arbitrary nonzero value that the tests look for as the walk's own result.
int32_t record(void* n, void* arg) {
    Visit* v = static_cast<Visit*>(arg);
    v->nodes.push_back(n);
    v->depths.push_back(v->req->depth);
    return n == v->stopAt ? 7 : 0;
}

// Runs one walk and returns what the callback saw. The request is initialised before its fields
// are set, and mode is read back afterwards because the walk reports through it as well.
Visit walk(void* root, uint32_t mode, void* stopAt = nullptr, int32_t* rc = nullptr,
           uint32_t* modeOut = nullptr) {
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    req.callback = record;
    req.mode = mode;
    Visit v;
    v.req = &req;
    v.stopAt = stopAt;
    req.argument = &v;
    int32_t r = treeWalk(root, &req);
    if (rc) *rc = r;
    if (modeOut) *modeOut = req.mode;
    // The depth must be back at 0 after each walk, including one that the callback stopped
    // halfway.
    EXPECT_EQ(req.depth, 0);
    return v;
}

TEST(TreeWalkTest, OrdersAndDepths) {
    Tree t;
    Visit pre = walk(t.root, kWalkAll);
    EXPECT_EQ(pre.nodes, (std::vector<void*>{t.root, t.a, t.a1, t.a2, t.b}));
    EXPECT_EQ(pre.depths, (std::vector<int32_t>{0, 1, 2, 2, 1}));
    // Reverse order flips the siblings only: a parent still comes before its children, so root
    // stays first and a precedes a2 and a1.
    Visit rev = walk(t.root, kWalkReverse | kWalkAll);
    EXPECT_EQ(rev.nodes, (std::vector<void*>{t.root, t.b, t.a, t.a2, t.a1}));
    EXPECT_EQ(walk(nullptr, kWalkAll).nodes.size(), 0u);
}

TEST(TreeWalkTest, SelectionFilters) {
    Tree t;
    t.a1->head.flags |= kNodeSelected;
    t.a2->head.flags |= kNodeSelected;  // the member of a selected object
    const struct {
        const char* what;
        uint32_t mode;
        std::vector<void*> want;
        bool skipped;
    } kCases[] = {
        {"selected", kWalkSelected, {t.a1, t.a2}, true},
        {"selected reverse", kWalkReverse | kWalkSelected, {t.a2, t.a1}, true},
        {"unselected", kWalkUnselected, {t.root, t.a, t.b}, true},
        {"hidden flag filter", kNodeHidden, {}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        uint32_t mode = 0;
        Visit v = walk(t.root, c.mode, nullptr, nullptr, &mode);
        EXPECT_EQ(v.nodes, c.want);
        // The walk sets kWalkSkipped in the request's mode when the filter passed over at least
        // one node.
        EXPECT_EQ((mode & kWalkSkipped) != 0, c.skipped);
    }
    // A node flag used as the mode keeps only nodes carrying it: nothing matched while no node was
    // hidden, and now b alone does.
    t.b->head.flags |= kNodeHidden;
    EXPECT_EQ(walk(t.root, kNodeHidden).nodes, (std::vector<void*>{t.b}));
}

TEST(TreeWalkTest, SelectedNodeBringsItsMembers) {
    Tree t;
    t.a->head.flags |= kNodeSelected;  // a2 is its member, a1 a plain child
    EXPECT_EQ(walk(t.root, kWalkSelected).nodes, (std::vector<void*>{t.a, t.a2}));
    // Mode 2 passes over the selected group and its member, not its plain child.
    EXPECT_EQ(walk(t.root, kWalkUnselected).nodes, (std::vector<void*>{t.root, t.a1, t.b}));
}

TEST(TreeWalkTest, CallbackResultStopsTheWalk) {
    Tree t;
    int32_t rc = 0;
    Visit v = walk(t.root, kWalkAll, t.a, &rc);
    EXPECT_EQ(rc, 7);
    EXPECT_EQ(v.nodes, (std::vector<void*>{t.root, t.a}));
    // With both selection bits set, the unselected a1 is still reached, so its stop value comes
    // back.
    Visit f = walk(t.root, kWalkSelected | kWalkUnselected | 0, t.a1, &rc);
    EXPECT_EQ(rc, 7);
}

TEST(TreeWalkTest, ChildLoopsAndSimpleWalk) {
    Tree t;
    std::vector<void*> seen;
    auto push = [](void* n, void* arg) -> int32_t {
        static_cast<std::vector<void*>*>(arg)->push_back(n);
        return 0;
    };
    nodeForEachChild(t.root, push, &seen);
    // The child loops leave out the attribute, while the simple walk below also reports it, after
    // the child objects.
    EXPECT_EQ(seen, (std::vector<void*>{t.a, t.b}));
    seen.clear();
    nodeForEachChildReverse(t.root, push, &seen);
    EXPECT_EQ(seen, (std::vector<void*>{t.b, t.a}));
    seen.clear();
    nodeWalkSimple(t.root, push, &seen);
    EXPECT_EQ(seen, (std::vector<void*>{t.root, t.a, t.a1, t.a2, t.b, t.attr}));
    // The child loop may unlink the child it is given.
    nodeForEachChild(
        t.a, [](void* n, void*) -> int32_t { return nodeAttachChild(nullptr, n); }, nullptr);
    // Both children are now roots of their own, outside the tree that the fixture deletes, so each
    // is deleted separately.
    EXPECT_EQ(nodeFirstSubobject(t.a), nullptr);
    (void)nodeDeleteTree(t.a1);
    (void)nodeDeleteTree(t.a2);
}

TEST(TreeWalkTest, SetFlagsOverATree) {
    Tree t;
    // The third argument holds the new bit values and the fourth the bits to change: hidden with
    // hidden sets the flag, 0 with hidden clears it.
    EXPECT_EQ(nodeSetFlagsTree(t.root, kWalkAll, kNodeHidden, kNodeHidden), 0);
    for (TestNode* n : {t.root, t.a, t.a1, t.a2, t.b}) EXPECT_TRUE(n->head.flags & kNodeHidden);
    EXPECT_EQ(nodeSetFlagsTree(t.root, kWalkAll, 0, kNodeHidden), 0);
    for (TestNode* n : {t.root, t.a, t.a1, t.a2, t.b}) EXPECT_FALSE(n->head.flags & kNodeHidden);
    // With a mask of 0 no bit may change, even though every value bit is set.
    EXPECT_EQ(nodeSetFlagsTree(t.root, kWalkAll, 0xFFFFFFFF, 0), 0);
    EXPECT_EQ(t.root->head.flags, 0u);
    // A null root gives 8, not the 0 of a completed walk.
    EXPECT_EQ(nodeSetFlagsTree(nullptr, kWalkAll, 1, 8), 8);
}
}  // namespace
