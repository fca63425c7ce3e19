// The object system: class records, creation, attaching in class order,
// attributes after sub-objects, searches, copies and deletion.
#include "core/base/node.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "tests/core/base/testnodes.h"

namespace {
// Compares the allocator's block count before and after each test, so one leaked block fails a
// test whose own checks all pass.
class ObjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        // Read after svResetAll, so blocks the reset itself may take or free are not charged to
        // the test.
        memGetCounts(&blocks0_, nullptr);
    }
    // Every test frees what it made.
    void TearDown() override {
        uint32_t blocks = 0;
        memGetCounts(&blocks, nullptr);
        EXPECT_EQ(blocks, blocks0_);
    }
    uint32_t blocks0_ = 0;
};

// Walks the raw list, so sub-objects and attributes both appear, in stored order. The list ends in
// a link whose succ is null and which is no node; testing n->succ stops the loop before that link
// is read as one.
std::vector<uint16_t> childIds(void* parent) {
    std::vector<uint16_t> ids;
    for (ListNode* n = static_cast<ListNode*>(nodeFirstChild(parent)); n && n->succ; n = n->succ)
        ids.push_back(nodeGetClassId(n));
    return ids;
}

TEST_F(ObjectTest, ObjNewKeepsTheClassRecordBeforeTheBody) {
    ObjClassRecord cls = {};
    void* obj = nullptr;
    // A body size of 0 is refused, and the caller's variable stays null.
    EXPECT_EQ(objNew(&obj, &cls, 0), errNoMemory);
    EXPECT_EQ(obj, nullptr);
    ASSERT_EQ(objNew(&obj, &cls, 24), 0);
    EXPECT_EQ(objClass(obj), &cls);
    // The record started zeroed, with no destroy function; objNew filled in the default one.
    EXPECT_EQ(cls.destroy, objFreeDefault);
    // Byte 23 is the last of the 24 asked for, so the body is zeroed up to its end.
    EXPECT_EQ(static_cast<uint8_t*>(obj)[23], 0);
    EXPECT_EQ(objDeleteAndClear(&obj), 0);
    EXPECT_EQ(obj, nullptr);
    // The first call cleared the variable, so a repeated delete reports a null pointer and does
    // not free twice.
    EXPECT_EQ(objDeleteAndClear(&obj), errNullPointer);
    EXPECT_EQ(objDelete(nullptr), errNullPointer);
    EXPECT_EQ(objFreeDefault(nullptr), errNullPointer);
}

TEST_F(ObjectTest, HeapOwnedClassRecordIsFreedWithItsObject) {
    ObjClassRecord* cls = static_cast<ObjClassRecord*>(memCalloc(sizeof(ObjClassRecord)));
    objClassInit(cls, 4200);
    // With this flag the record belongs to the object: cls must not be touched once objDelete has
    // run, and freeing it here as well would be a double free.
    cls->flags = kObjClassHeapOwned;
    cls->destroy = objFreeDefault;
    void* obj = nullptr;
    ASSERT_EQ(objNew(&obj, cls, 8), 0);
    EXPECT_EQ(objDelete(obj), 0);  // TearDown checks that both blocks went
}

TEST_F(ObjectTest, DeleteAndClearKeepsTheVariableOnFailure) {
    static ObjClassRecord cls = {};
    objClassInit(&cls, 4201);
    // A destroy function that refuses and frees nothing, so the object is still alive after the
    // failed delete.
    cls.destroy = [](void*) -> int32_t { return -5; };
    void* obj = nullptr;
    ASSERT_EQ(objNew(&obj, &cls, 8), 0);
    void* keep = obj;
    EXPECT_EQ(objDeleteAndClear(&obj), -5);
    EXPECT_EQ(obj, keep);
    // Frees the block directly, because going through the class would return -5 again and leave
    // the block for TearDown to count.
    EXPECT_EQ(objFreeDefault(obj), 0);
}

TEST_F(ObjectTest, ClassDefaults) {
    NodeClassRecord node = {};
    nodeClassInit(&node, 8);
    // nodeClassInit records the size of the larger node record, while objClassInit below records
    // that of the plain one.
    EXPECT_EQ(node.base.size, sizeof(NodeClassRecord));
    EXPECT_EQ(node.base.classId, 8);
    ObjClassRecord plain = {};
    objClassInit(&plain, 4096);
    EXPECT_EQ(plain.size, sizeof(ObjClassRecord));
    // Starts non-null to show that the default duplicate clears the output even though it fails.
    void* out = &plain;
    EXPECT_EQ(plain.duplicate(nullptr, &out), errNotImplemented);
    EXPECT_EQ(out, nullptr);
    // The default nameOp answers by operation: a child search finds nothing, while reading a name
    // is not implemented.
    EXPECT_EQ(plain.nameOp(nullptr, kNameOpFindChild, nullptr), errNotFound);
    EXPECT_EQ(plain.nameOp(nullptr, kNameOpGet, nullptr), errNotImplemented);
    EXPECT_EQ(plain.serialize(nullptr, nullptr), errNotImplemented);
    EXPECT_EQ(node.hitTest(nullptr, nullptr), errNotImplemented);
    EXPECT_EQ(node.reserved(nullptr), errNotImplemented);
}

TEST_F(ObjectTest, CreateSetsTheDefaults) {
    // Must come before the creation, since a new node takes its units from state variable 45.
    svSet(45, 3);
    TestNode* n = testNodeNew(4);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(listIsEmpty(&n->head.children));
    EXPECT_EQ(n->head.axes[3], 1.0f);
    EXPECT_EQ(n->head.axes[7], 1.0f);
    EXPECT_EQ(n->head.axes[11], 1.0f);
    EXPECT_EQ(n->head.xform.m[0], 1.0f);
    EXPECT_EQ(n->head.xform.m[10], 1.0f);
    EXPECT_EQ(n->head.units, 3);
    EXPECT_EQ(nodeGetClassId(n), 4);
    EXPECT_EQ(nodeGetClassId(nullptr), 0);
    EXPECT_EQ(nodeGetAspect(nullptr, 1), nullptr);
    EXPECT_EQ(testNodeClass(4)->base.addChild, nodeAddChildDefault);
    EXPECT_EQ(nodeDeleteTree(n), 0);
}

// Sub-objects are kept in ascending class order whatever the order of attaching, and the attribute
// follows them. The last case attaches 12, 8, 4, 1, 12 and then 4096, and must read back as 1, 4,
// 8, 12, 12, 4096.
TEST_F(ObjectTest, ChildrenSortByClassWithAttributesLast) {
    const struct {
        const char* what;
        std::vector<uint16_t> order;
    } kCases[] = {
        {"poly poly group", {4, 4, 8}},
        {"group poly poly", {8, 4, 4}},
        {"poly group poly", {4, 8, 4}},
        {"with lights", {12, 8, 4, 1, 12}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        TestNode* parent = testNodeNew(8);
        std::vector<TestNode*> kids;
        for (uint16_t id : c.order) {
            kids.push_back(testNodeNew(id));
            ASSERT_EQ(nodeAttachChild(parent, kids.back()), 0);
            EXPECT_EQ(kids.back()->head.parent, parent);
        }
        TestAttr* attr = testAttrNew(4096);
        ASSERT_EQ(nodeAttachChild(parent, attr), 0);
        std::vector<uint16_t> want = c.order;
        std::stable_sort(want.begin(), want.end());
        want.push_back(4096);
        EXPECT_EQ(childIds(parent), want);
        // Newer after older within a class.
        std::vector<TestNode*> polys;
        for (void* k = nodeFirstSubobject(parent); k; k = nodeNextSubobject(k))
            if (nodeGetClassId(k) == 4) polys.push_back(static_cast<TestNode*>(k));
        // Ids alone cannot tell two nodes of one class apart, so the class 4 pointers are compared
        // too: kids holds them in order of attaching, and the list must agree.
        std::vector<TestNode*> made;
        for (TestNode* k : kids)
            if (nodeGetClassId(k) == 4) made.push_back(k);
        EXPECT_EQ(polys, made);
        EXPECT_EQ(nodeGetParentRaw(attr), parent);  // the owner from the list
        EXPECT_EQ(nodeDeleteTree(parent), 0);
    }
}

TEST_F(ObjectTest, AttachingToTheSameParentChangesNothing) {
    TestNode* parent = testNodeNew(8);
    TestNode* a = testNodeNew(4, "Cube");
    TestNode* b = testNodeNew(4, "Cube");
    ASSERT_EQ(nodeAttachChild(parent, a), 0);
    ASSERT_EQ(nodeAttachChild(parent, b), 0);
    char name[32];
    nodeGetName(b, name, sizeof name);
    // The second child with the same name gets a number when it is attached, which makes it
    // "Cube,1".
    EXPECT_STREQ(name, "Cube,1");
    // Were this treated as a fresh attach, a would move behind b and might be renumbered; the name
    // and first place checked below rule out both.
    ASSERT_EQ(nodeAttachChild(parent, a), 0);
    nodeGetName(a, name, sizeof name);
    EXPECT_STREQ(name, "Cube");
    EXPECT_EQ(nodeFirstSubobject(parent), a);
    // Detach, then a class without a child list refuses children.
    ASSERT_EQ(nodeAttachChild(nullptr, b), 0);
    EXPECT_EQ(b->head.parent, nullptr);
    EXPECT_EQ(b->head.link.succ, nullptr);
    TestAttr* leaf = testAttrNew(4096);
    EXPECT_EQ(nodeAttachChild(leaf, b), errNotImplemented);
    EXPECT_EQ(b->head.parent, nullptr);
    EXPECT_EQ(objDelete(leaf), 0);
    // The refused attach left b without a parent, so deleting the parent's tree would not reach it
    // and it needs its own delete.
    EXPECT_EQ(nodeDeleteTree(b), 0);
    EXPECT_EQ(nodeDeleteTree(parent), 0);
}

TEST_F(ObjectTest, FindChildMovesTheAttributeToTheTail) {
    TestNode* n = testNodeNew(4);
    TestAttr* undo = testAttrNew(4098);
    TestAttr* pick = testAttrNew(4096);
    nodeAttachChild(n, undo);
    nodeAttachChild(n, pick);
    EXPECT_EQ(nodeFindChild(n, 4098), undo);
    // Attributes stay in order of attaching and are not sorted by class: 4098 was attached first
    // and stays ahead of 4096. A plain find does not move anything.
    EXPECT_EQ(childIds(n), (std::vector<uint16_t>{4098, 4096}));
    // The flag is combined with the class id in one argument; the attribute found is then moved
    // behind the others.
    EXPECT_EQ(nodeFindChild(n, 4098 | kFindMoveToTail), undo);
    EXPECT_EQ(childIds(n), (std::vector<uint16_t>{4096, 4098}));
    EXPECT_EQ(nodeFindChild(n, 4099), nullptr);
    EXPECT_EQ(nodeDeleteTree(n), 0);
}

TEST_F(ObjectTest, ClassSearchesInBothDirections) {
    TestNode* p = testNodeNew(8);
    TestNode* k[3];
    for (auto& x : k) {
        x = testNodeNew(4);
        nodeAttachChild(p, x);
    }
    TestNode* g = testNodeNew(8);
    nodeAttachChild(p, g);
    TestAttr* a[3];
    for (auto& x : a) {
        x = testAttrNew(4096);
        nodeAttachChild(p, x);
    }
    EXPECT_EQ(nodeFindChild(p, 4), k[0]);
    EXPECT_EQ(nodeNextOfClass(k[0], 4), k[1]);
    EXPECT_EQ(nodeNextOfClass(k[2], 4), nullptr);
    EXPECT_EQ(nodePrevOfClass(k[1], 4), k[0]);
    EXPECT_EQ(nodeFindLastOfClass(p, 4), k[2]);
    EXPECT_EQ(nodeFindChild(p, 8), g);
    // Attributes are searched from the tail back: the newest first.
    EXPECT_EQ(nodeFindChild(p, 4096), a[2]);
    // For attributes "next" runs towards the older ones. With a[0], a[1], a[2] attached in that
    // order, next of a[2] is a[1], previous of a[1] is a[2], and the "last" is a[0].
    EXPECT_EQ(nodeNextOfClass(a[2], 4096), a[1]);
    EXPECT_EQ(nodeNextOfClass(a[0], 4096), nullptr);
    EXPECT_EQ(nodePrevOfClass(a[1], 4096), a[2]);
    EXPECT_EQ(nodeFindLastOfClass(p, 4096), a[0]);
    int32_t seen = 0;
    EXPECT_EQ(nodeForEachOfClass(
                  p,
                  [](void*, void* arg) -> int32_t {
                      ++*static_cast<int32_t*>(arg);
                      return 0;
                  },
                  &seen, 4),
              0);
    // Three class 4 nodes are visited; the class 8 node g is not counted.
    EXPECT_EQ(seen, 3);
    // A non-zero answer from the callback comes back as the result of the walk. The callback gives
    // 9 only for class 4096, so this also shows that attributes reach it.
    EXPECT_EQ(nodeForEachOfClass(
                  p, [](void* c, void*) -> int32_t { return nodeGetClassId(c) == 4096 ? 9 : 0; },
                  nullptr, 4096),
              9);
    EXPECT_EQ(nodeDeleteTree(p), 0);
}

TEST_F(ObjectTest, ParentsStopAtTheSceneBoundary) {
    TestNode* scene = testNodeNew(10);
    scene->head.flags |= kNodeSceneBoundary;
    TestNode* top = testNodeNew(8);
    TestNode* mid = testNodeNew(8);
    TestNode* leaf = testNodeNew(4);
    nodeAttachChild(scene, top);
    nodeAttachChild(top, mid);
    nodeAttachChild(mid, leaf);
    // The boundary flag hides the scene from nodeGetParent, so top counts as a root;
    // nodeGetParentRaw still returns the scene.
    EXPECT_EQ(nodeGetParent(top), nullptr);
    EXPECT_EQ(nodeGetParentRaw(top), scene);
    EXPECT_EQ(nodeGetParent(leaf), mid);
    EXPECT_EQ(nodeGetRoot(leaf), top);
    EXPECT_EQ(nodeGetRoot(top), top);
    EXPECT_EQ(nodeGetRoot(nullptr), nullptr);
    EXPECT_EQ(nodeTreeContains(top, leaf), 1);
    EXPECT_EQ(nodeTreeContains(mid, top), 0);
    // A node counts as part of its own tree.
    EXPECT_EQ(nodeTreeContains(leaf, leaf), 1);
    leaf->head.flags |= kNodeHidden;
    // The flag sits on leaf, two levels below top, so the search must go through the whole depth.
    EXPECT_EQ(nodeTreeAnyFlag(top, kNodeHidden), 1);
    EXPECT_EQ(nodeTreeAnyFlag(top, kNodeSelected), 0);
    EXPECT_EQ(nodeDeleteTree(scene), 0);
}

TEST_F(ObjectTest, DeleteTreeFreesChildrenAndAttributesDeepestFirst) {
    // The list is shared by the whole program and holds whatever earlier tests destroyed.
    testDestroyed().clear();
    TestNode* root = testNodeNew(8);
    TestNode* child = testNodeNew(4, "Cube");
    TestNode* grand = testNodeNew(4);
    TestAttr* attr = testAttrNew(4098);
    TestAttr* attr2 = testAttrNew(4096);
    nodeAttachChild(root, child);
    nodeAttachChild(child, grand);
    nodeAttachChild(child, attr);
    nodeAttachChild(root, attr2);
    void* var = root;
    EXPECT_EQ(nodeDeleteAndClear(&var), 0);
    EXPECT_EQ(var, nullptr);
    // Each node goes after everything below it, and sub-objects go before attributes: grand and
    // attr, then their owner child, then attr2, and root last.
    EXPECT_EQ(testDestroyed(), (std::vector<void*>{grand, attr, child, attr2, root}));
    void* none = nullptr;
    // An empty variable is accepted here, unlike in objDeleteAndClear, while nodeDeleteTree
    // reports a null node.
    EXPECT_EQ(nodeDeleteAndClear(&none), 0);
    EXPECT_EQ(nodeDeleteTree(nullptr), errNullPointer);
}

TEST_F(ObjectTest, NotifyChangedReachesSubobjectsOnly) {
    // Static because the hook is a plain function pointer: its lambda cannot capture, and it
    // receives no user argument.
    static std::vector<void*> told;
    told.clear();
    NodeClassRecord* cls = testNodeClass(20);
    // The record is shared by all test nodes of class 20, so the hook stays in place after this
    // test.
    cls->notifyChanged = [](void* obj, uint32_t) { told.push_back(obj); };
    TestNode* a = testNodeNew(20);
    TestNode* b = testNodeNew(20);
    TestNode* c = testNodeNew(20);
    nodeAttachChild(a, b);
    nodeAttachChild(b, c);
    nodeNotifyChangedTree(a, 1);
    // A parent is told before its children.
    EXPECT_EQ(told, (std::vector<void*>{a, b, c}));
    EXPECT_EQ(nodeDeleteTree(a), 0);
}
}  // namespace
