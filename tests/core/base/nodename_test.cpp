// Names, paths, numbering of siblings, tree copies and source files.
#include "core/base/nodename.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/nodename_internal.h"
#include "core/base/node.h"
#include "core/base/treewalk.h"
#include "tests/core/base/testnodes.h"

namespace {
std::string nameOf(void* n) {
    char buf[64];
    nodeGetName(n, buf, sizeof buf);
    return buf;
}

// The size includes the terminator. "Cube,12" needs 8 bytes; with 6 the number is left out whole,
// since a cut one would name another node. The text itself may be cut, as "Cu" in 3 bytes shows.
// An empty text is written as NoName.
TEST(NodeNameTest, FormatForms) {
    const struct {
        const char* text;
        uint16_t number, second;
        int32_t size;
        const char* want;
    } kCases[] = {
        {"Cube", 0, 0, 64, "Cube"},    {"Cube", 2, 0, 64, "Cube,2"},   {"", 0, 0, 64, "NoName"},
        {"", 3, 0, 64, "NoName,3"},    {"Cube", 2, 5, 64, "Cube,2#5"}, {"Cube", 12, 0, 6, "Cube"},
        {"Cube", 12, 0, 8, "Cube,12"}, {"Cube", 0, 0, 3, "Cu"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.want);
        // The cast hands string literals to the reference, so nameFormat must not write to the
        // text.
        NodeNameRef ref = {const_cast<char*>(c.text), c.number, c.second, nullptr};
        char buf[64];
        EXPECT_EQ(nameFormat(&ref, buf, c.size), static_cast<int32_t>(std::strlen(c.want)));
        EXPECT_STREQ(buf, c.want);
    }
}

// A successful parse returns the characters used, including a path separator: "A,1>B,2" gives 4,
// and parsing can go on at "B,2". The text may have 20 letters and the number may go up to 32767.
// "noname" in any case of letters means the empty text.
TEST(NodeNameTest, Parse) {
    const struct {
        const char* in;
        int32_t rc;
        const char* text;
        uint16_t number;
    } kCases[] = {
        {"noname,3", 8, "", 3},
        {"Cube,abc", errBadName, "", 0},
        {"Cube,0", 6, "Cube", 0},
        {"Cube,40000", errBadName, "", 0},
        {"Cube,32767", 10, "Cube", 32767},
        {"Cube,-1", errBadName, "", 0},
        {"abcdefghijklmnopqrstu", errNameTooLong, "", 0},
        {"abcdefghijklmnopqrst", 20, "abcdefghijklmnopqrst", 0},
        {"A,1>B,2", 4, "A", 1},
        {"", 0, "", 0},
        {"Cube", 4, "Cube", 0},
        {"NONAME", 6, "", 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.in);
        char text[kNameTextBuffer];
        NodeNameRef ref = {text, 0, 0, nullptr};
        int32_t rc = nameParse(c.in, &ref);
        EXPECT_EQ(rc, c.rc);
        // After a refusal only the error code is compared in this table; the state of the text is
        // checked at the end of the test.
        if (rc >= 0) {
            EXPECT_STREQ(text, c.text);
            EXPECT_EQ(ref.number, c.number);
        }
    }
    char text[kNameTextBuffer];
    NodeNameRef ref = {text, 0, 0, nullptr};
    EXPECT_EQ(nameParse("B,2", &ref), 3);
    EXPECT_EQ(ref.number, 2);
    // A refused name leaves an empty, terminated text (found by fuzzing:
    // formatting the text after a refusal read past the buffer).
    std::memset(text, 'x', sizeof text);
    // This input breaks two rules, and the length error wins over the number error. The buffer is
    // filled with x beforehand, so a missing terminator could not pass unseen.
    EXPECT_EQ(nameParse("abcdefghijklmnopqrstuvwxyz,40000", &ref), errNameTooLong);
    EXPECT_STREQ(text, "");
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(nameParse("Cube,abc", &ref), errBadName);
    EXPECT_STREQ(text, "");
}

TEST(NodeNameTest, SetGetAndTheNameWord) {
    ASSERT_EQ(atomTableInit(), 0);
    TestNode* n = testNodeNew(4);
    EXPECT_EQ(nameOf(n), "NoName");
    // With no text the name word holds the number itself, here 7. With a text it holds the address
    // of a block, which is why the check below expects at least 0x10000, more than any 16-bit
    // number. Code that reads the word has to tell the two apart by this limit.
    EXPECT_EQ(nodeSetName(n, nullptr, 7), 0);
    EXPECT_EQ(n->head.name, 7u);
    EXPECT_EQ(nameOf(n), "NoName,7");
    EXPECT_EQ(nodeSetName(n, "Cube", 2), 0);
    EXPECT_GE(n->head.name, 0x10000u);
    uintptr_t block = n->head.name;
    EXPECT_EQ(nodeSetName(n, "Cube", 5), 0);
    EXPECT_EQ(n->head.name, block);  // same text: only the number changes
    EXPECT_EQ(nameOf(n), "Cube,5");
    AtomHandle a = atomIntern("Sphere,3");
    EXPECT_EQ(nodeSetNameText(n, a), 0);
    EXPECT_EQ(nameOf(n), "Sphere,3");
    atomRelease(a);
    TestNode* m = testNodeNew(4);
    // The atom was released just before, so the name being copied has to live in the node and not
    // hang on the handle held here.
    EXPECT_EQ(nodeCopyName(n, m), 0);
    EXPECT_EQ(nameOf(m), "Sphere,3");
    // An empty text with number 0 brings the word back to 0, the state of a node that was never
    // named.
    EXPECT_EQ(nodeSetName(n, "", 0), 0);
    EXPECT_EQ(n->head.name, 0u);
    nodeDeleteTree(n);
    nodeDeleteTree(m);
    atomTableFree();
}

// The steps build on each other under one parent. A free number is kept, as with "Cube,5". A taken
// one is replaced by one more than the highest in use: asking for 1 gives 6, although 3 and 4 are
// free. Each text is numbered apart, and nodes without a text form a group too.
TEST(NodeNameTest, SiblingsAreNumbered) {
    TestNode* p = testNodeNew(8);
    const struct {
        const char* text;
        uint16_t number;
        const char* want;
    } kSteps[] = {
        {"Cube", 0, "Cube"},    {"Cube", 0, "Cube,1"},    {"Cube", 0, "Cube,2"},
        {"Cube", 5, "Cube,5"},  {"Cube", 1, "Cube,6"},    {"Sphere", 0, "Sphere"},
        {nullptr, 0, "NoName"}, {nullptr, 0, "NoName,1"},
    };
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.want);
        TestNode* c = testNodeNew(4, s.text, s.number);
        // Numbers are settled at the attach, not when the node is made, so the name is read only
        // after it.
        ASSERT_EQ(nodeAttachChild(p, c), 0);
        EXPECT_EQ(nameOf(c), s.want);
    }
    nodeDeleteTree(p);
}

TEST(NodeNameTest, PathsRoundTrip) {
    TestNode* top = testNodeNew(8, "Group", 1);
    TestNode* mid = testNodeNew(8, "Inner");
    TestNode* leaf = testNodeNew(4, "Cube", 2);
    TestNode* other = testNodeNew(8, "Other");
    nodeAttachChild(top, mid);
    nodeAttachChild(mid, leaf);
    char buf[256];
    // The path starts below the given root: 5 letters, the separator and 6 letters make 12. With a
    // null root it starts at the topmost node, and "Group,1>" adds 8 to make 20.
    EXPECT_EQ(nodeGetPathName(top, leaf, buf, sizeof buf), 12);
    EXPECT_STREQ(buf, "Inner>Cube,2");
    EXPECT_EQ(nodeGetPathName(nullptr, leaf, buf, sizeof buf), 20);
    EXPECT_STREQ(buf, "Group,1>Inner>Cube,2");
    // The leaf does not lie below this root, so there is no path, and the buffer is left empty
    // instead of holding part of one.
    EXPECT_EQ(nodeGetPathName(other, leaf, buf, sizeof buf), errNotSubobject);
    EXPECT_STREQ(buf, "");
    // A buffer of 64 bytes or less gets nothing written, but the length counts.
    EXPECT_EQ(nodeGetPathName(top, leaf, buf, 64), 12);
    EXPECT_STREQ(buf, "");
    void* found = nullptr;
    EXPECT_EQ(nodeFindByPath(top, &found, "Inner>Cube,2"), 0);
    EXPECT_EQ(found, leaf);
    EXPECT_EQ(nodeFindByPath(top, &found, "Inner>Cube,3"), errNotFound);
    EXPECT_EQ(nodeFindByPath(top, &found, ""), errNotFound);
    // A part that cannot be parsed gives the parser's error, so a caller can tell a malformed path
    // from a missing node.
    EXPECT_EQ(nodeFindByPath(top, &found, "Inner>Cube,x"), errBadName);
    nodeDeleteTree(top);
    nodeDeleteTree(other);
}

// U cannot be copied, and its child goes with it, since the child would have no parent in the
// copy. The copying does not fail because of this and carries on with the next sibling, B, and
// what lies under it.
TEST(NodeNameTest, CopyTreeLeavesOutWhatCannotBeCopied) {
    TestNode* root = testNodeNew(8, "Root");
    TestNode* a = testNodeNew(4, "A");
    TestNode* u = testNodeNew(kTestUncopyable, "U");
    TestNode* uChild = testNodeNew(4, "UnderU");
    TestNode* b = testNodeNew(8, "B");
    TestNode* bChild = testNodeNew(4, "UnderB");
    nodeAttachChild(root, a);
    nodeAttachChild(root, u);
    nodeAttachChild(u, uChild);
    nodeAttachChild(root, b);
    nodeAttachChild(b, bChild);
    void* copy = nullptr;
    ASSERT_EQ(nodeCopyTree(root, &copy, nullptr, kWalkAll), 0);
    ASSERT_NE(copy, nullptr);
    char buf[256];
    std::string paths;
    TreeWalkRequest req = {};
    treeWalkInit(&req);
    struct Ctx {
        void* root;
        std::string* out;
    } ctx = {copy, &paths};
    req.argument = &ctx;
    req.mode = kWalkAll;
    // The lambda captures nothing; the copied root and the output string reach it through the
    // request's argument. Paths are taken relative to the copy, so its root shows as the empty
    // pair of brackets.
    req.callback = [](void* n, void* arg) -> int32_t {
        Ctx* c = static_cast<Ctx*>(arg);
        char path[256];
        nodeGetPathName(c->root, n, path, sizeof path);
        *c->out += std::string("[") + path + "]";
        return 0;
    };
    treeWalk(copy, &req);
    EXPECT_EQ(paths, "[][A][B][B>UnderB]");
    (void)buf;
    nodeDeleteTree(copy);
    nodeDeleteTree(root);
}

TEST(NodeNameTest, CopyTreeFailureDeletesThePartialCopy) {
    uint32_t blocks0 = 0;
    memGetCounts(&blocks0, nullptr);
    TestNode* root = testNodeNew(8);
    // The nodes have no text, so their names are bare numbers in the name word and take no blocks.
    // The allocations of the copy can then be counted by nodes.
    for (int i = 0; i < 3; ++i) nodeAttachChild(root, testNodeNew(4));
    uint32_t blocks1 = 0;
    memGetCounts(&blocks1, nullptr);
    memFailAfter(3);  // the third copy cannot be made
    // Starts out not null, so that the check below shows the failed copy clearing it.
    void* copy = reinterpret_cast<void*>(1);
    EXPECT_EQ(nodeCopyTree(root, &copy, nullptr, kWalkAll), errNoMemory);
    memFailAfter(0);
    EXPECT_EQ(copy, nullptr);
    uint32_t blocks2 = 0;
    memGetCounts(&blocks2, nullptr);
    // The root and the first child had been copied when the third allocation failed. The same
    // count as before means that both have been deleted again.
    EXPECT_EQ(blocks2, blocks1);
    nodeDeleteTree(root);
}

TEST(NodeNameTest, SourceFileAttribute) {
    TestNode* scene = testNodeNew(8);
    TestNode* a = testNodeNew(4);
    TestNode* b = testNodeNew(4);
    nodeAttachChild(scene, a);
    nodeAttachChild(scene, b);
    // The path is stored in lower case and a search ignores the case of what it is given, so the
    // spellings here name the same file.
    EXPECT_EQ(nodeSetFileName(a, "/Tmp/Models/Cube.QOB"), 0);
    EXPECT_STREQ(nodeGetFileName(a), "/tmp/models/cube.qob");
    EXPECT_EQ(nodeFindByFileName(scene, "/TMP/models/cube.qob"), a);
    // Claiming gives the file to b and takes it from the node under the scene that had it, so a
    // search finds just the new owner. Claiming it again for the same node succeeds and changes
    // nothing.
    EXPECT_EQ(nodeClaimFileName(scene, b, "/tmp/models/cube.qob"), 0);
    EXPECT_EQ(nodeGetFileName(a), nullptr);
    EXPECT_EQ(nodeFindByFileName(scene, "/tmp/models/cube.qob"), b);
    EXPECT_EQ(nodeClaimFileName(scene, b, "/tmp/models/cube.qob"), 0);
    // An empty name takes the attribute away, and the file is then found nowhere in the tree.
    EXPECT_EQ(nodeSetFileName(b, ""), 0);
    EXPECT_EQ(nodeFindByFileName(scene, "/tmp/models/cube.qob"), nullptr);
    nodeDeleteTree(scene);
}
}  // namespace

namespace {
// The sibling index gives what the plain scan gives, through attaches,
// renames, detaches, deletions and a list change behind its back: with
// numbers 0-4, and with one number in three anywhere up to 40,000 (the
// index keeps the numbers of a text in an array while they are dense, the
// others in a tree, and moves them into the array as it grows).
class NodeNameIndexAgreement : public ::testing::TestWithParam<bool> {};

TEST_P(NodeNameIndexAgreement, AgreesWithThePlainScan) {
    // False keeps the numbers at 0 to 4, which gives many clashes. True mixes in numbers up to
    // 39999, which lie far apart.
    const bool spread = GetParam();
    std::mt19937 rng(21);
    TestNode* p = testNodeNew(8);
    std::vector<TestNode*> kids;
    const char* texts[] = {"Cube", "Sphere", "", "Cone"};
    // Asks the same question of the index and of the plain scan. Each gets its own copy of the
    // text and its own reference, so neither sees what the other wrote. The node is compared only
    // when the scan returns something other than 0. An ASSERT in here leaves the lambda, not the
    // test.
    auto check = [&](const char* text, uint16_t number) {
        char a[kNameTextBuffer], b[kNameTextBuffer];
        std::strcpy(a, text);
        std::strcpy(b, text);
        NodeNameRef ri = {a, number, 0, nullptr}, rp = {b, number, 0, nullptr};
        int32_t gotIndexed = nodeNameOp(p, kNameOpNextFree, &ri);
        int32_t gotPlain = nameNextFreePlain(p, &rp);
        ASSERT_EQ(gotIndexed, gotPlain) << text << "," << number;
        ASSERT_EQ(ri.number, rp.number) << text << "," << number;
        if (gotPlain) {
            ASSERT_EQ(ri.node, rp.node) << text << "," << number;
        }
    };
    // Of ten draws, 0 to 4 attach, 5 and 6 rename, 7 detaches and deletes, 8 deletes a child in
    // place, and 9 changes the list directly. While there are no children every draw attaches,
    // since the other actions pick one from the list. Attaches outnumber deletions, so the family
    // grows.
    for (int step = 0; step < 3000; ++step) {
        int what = static_cast<int>(rng() % 10);
        const char* text = texts[rng() % 4];
        uint16_t number = static_cast<uint16_t>(rng() % 5);
        if (spread && rng() % 3 == 0) number = static_cast<uint16_t>(rng() % 40000);
        if (what < 5 || kids.empty()) {
            // The attach gives the number the plain scan finds free.
            char t[kNameTextBuffer];
            // The plain scan has to run before the attach. Afterwards the new child would itself
            // hold the number and the scan would give another one.
            std::strcpy(t, text);
            NodeNameRef free = {t, number, 0, nullptr};
            (void)nameNextFreePlain(p, &free);
            TestNode* c = testNodeNew(rng() % 2 ? 4 : 12, text, number);
            ASSERT_EQ(nodeAttachChild(p, c), 0);
            NodeNameRef got = {};
            nodeNameOp(c, kNameOpGet, &got);
            ASSERT_EQ(got.number, free.number) << text << "," << number;
            kids.push_back(c);
        } else if (what < 7) {
            ASSERT_EQ(nodeSetName(kids[rng() % kids.size()], text, number), 0);
        } else if (what < 8) {
            size_t k = rng() % kids.size();
            // Attaching to null takes the child out of the family first, so the deletion that
            // follows is of a node without a parent. The next branch deletes a child while it is
            // still linked.
            nodeAttachChild(nullptr, kids[k]);
            nodeDeleteTree(kids[k]);
            kids.erase(kids.begin() + static_cast<long>(k));
        } else if (what < 9) {
            size_t k = rng() % kids.size();
            nodeDeleteTree(kids[k]);  // destroy unlinks it
            kids.erase(kids.begin() + static_cast<long>(k));
        } else {
            // Behind the object system's back: an end of the list moves.
            ListNode* last = p->head.children.tailpred;
            // In an empty list tailpred is the header itself, whose pred is null, so there is
            // nothing to move.
            if (last->pred) {
                // The children stay the same and only their order changes, with no call that could
                // tell the index. It has to notice by itself and still agree with the scan in the
                // check below.
                listRemove(last);
                listAddHead(&p->head.children, last);
            }
        }
        check(text, number);
    }
    // The run must have used an index, or the comparison would have set the plain scan against
    // itself. After the deletion the address serves only as a key, and no entry may be left under
    // it.
    EXPECT_TRUE(nameIndexActive(p));
    nodeDeleteTree(p);
    EXPECT_FALSE(nameIndexActive(p));
}
INSTANTIATE_TEST_SUITE_P(Numbers, NodeNameIndexAgreement, ::testing::Values(false, true));

TEST(NodeNameIndexTest, ManySiblingsAreNumberedInOrder) {
    TestNode* p = testNodeNew(8);
    // All ask for number 0. The first keeps it and each later one gets the next number, so child i
    // ends up with i, up to 1999.
    for (int i = 0; i < 2000; ++i) {
        TestNode* c = testNodeNew(4, "Cube");
        ASSERT_EQ(nodeAttachChild(p, c), 0);
        NodeNameRef ref = {};
        nodeNameOp(c, kNameOpGet, &ref);
        ASSERT_EQ(ref.number, i);
    }
    nodeDeleteTree(p);
}
}  // namespace

namespace {
// A node that names the parent in its header but sits in another list
// takes no name out of the parent's index when it goes.
TEST(NodeNameIndexTest, AStrayNodeLeavesTheIndexAlone) {
    // The forty cubes take 0 to 39, and the probe, asking for 5, gets 40. If deleting the stray
    // "Cube,5" dropped the 5 from the parent's index, the last node would be given 5, a name that
    // a child still has.
    TestNode* p = testNodeNew(8);
    for (int i = 0; i < 40; ++i) ASSERT_EQ(nodeAttachChild(p, testNodeNew(4, "Cube")), 0);
    TestNode* probe = testNodeNew(4, "Cube", 5);
    ASSERT_EQ(nodeAttachChild(p, probe), 0);  // builds the index if needed
    ASSERT_TRUE(nameIndexActive(p));
    ListHeader other;
    listInit(&other);
    TestNode* stray = testNodeNew(4, "Cube", 5);
    listAddTail(&other, &stray->head.link);
    // The parent is set by hand. nodeAttachChild would link the node into the parent's list and
    // give it a number of its own, and it would no longer be a stray.
    stray->head.parent = p;
    nodeDeleteTree(stray);
    TestNode* next = testNodeNew(4, "Cube", 5);
    ASSERT_EQ(nodeAttachChild(p, next), 0);
    char name[32];
    nodeGetName(next, name, sizeof name);
    EXPECT_STREQ(name, "Cube,41");  // 0-39, the probe took 40
    nodeDeleteTree(p);
}
}  // namespace
