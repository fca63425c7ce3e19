// Doubly linked lists with the header as both sentinels, and singly linked
// chains.
#include "core/base/list.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/base/mem.h"

namespace {
// The link has to stay the first member, because the list functions hand out ListNode pointers and
// the tests cast them straight back to Item.
struct Item {
    ListNode link;
    int32_t key;
};

// Stops at the node without a successor. That is the end marker inside the header, not an Item, so
// its key is never read.
std::vector<int32_t> forward(ListHeader* h) {
    std::vector<int32_t> keys;
    for (ListNode* n = h->head; n->succ; n = n->succ)
        keys.push_back(reinterpret_cast<Item*>(n)->key);
    return keys;
}

// Walks the pred links from the last node until it meets the header itself, whose pred is null.
// Each key goes in at the front, so an intact list gives the same vector as forward.
std::vector<int32_t> backward(ListHeader* h) {
    std::vector<int32_t> keys;
    for (ListNode* n = h->tailpred; n->pred; n = n->pred)
        keys.insert(keys.begin(), reinterpret_cast<Item*>(n)->key);
    return keys;
}

TEST(ListTest, EmptyHeaderIsItsOwnSentinels) {
    // The header holds two overlapping nodes. Seen from its start, head and tail are succ and pred
    // of the front sentinel; seen from tail, tail and tailpred are succ and pred of the end
    // marker. The one null in tail therefore ends the walks in both directions, and it must stay
    // null.
    ListHeader h;
    listInit(&h);
    EXPECT_EQ(h.head, listEndMarker(&h));
    EXPECT_EQ(h.tail, nullptr);
    EXPECT_EQ(h.tailpred, listAsNode(&h));
    EXPECT_TRUE(listIsEmpty(&h));
    EXPECT_EQ(listGetHead(&h), nullptr);
    EXPECT_EQ(listGetTail(&h), nullptr);
    EXPECT_EQ(listRemHead(&h), nullptr);
    listFreeAll(&h);
    EXPECT_TRUE(listIsEmpty(&h));
}

TEST(ListTest, OneNodeLinksToBothSentinels) {
    ListHeader h;
    listInit(&h);
    Item a = {{}, 1};
    listAddTail(&h, &a.link);
    EXPECT_EQ(listGetHead(&h), &a.link);
    EXPECT_EQ(listGetTail(&h), &a.link);
    EXPECT_EQ(a.link.succ, reinterpret_cast<ListNode*>(&h.tail));
    EXPECT_EQ(a.link.pred, listAsNode(&h));
    // From a linked node both calls lead to the header of its list. For a node that is in no list
    // they give null, as checked after the removal.
    EXPECT_EQ(slistLastLink(&a.link), &h);
    EXPECT_EQ(slistLastNode(&a.link), &h);
    listRemove(&a.link);
    // Removal clears succ, and a null succ marks a node as being in no list. listRemoveIfLinked
    // can then be called on it without harm.
    EXPECT_EQ(a.link.succ, nullptr);
    EXPECT_TRUE(listIsEmpty(&h));
    EXPECT_EQ(slistLastLink(&a.link), nullptr);
    EXPECT_EQ(slistLastNode(&a.link), nullptr);
    listRemoveIfLinked(&a.link);  // unlinked: nothing happens
}

TEST(ListTest, LinkAndUnlinkOperations) {
    Item it[5];
    for (int i = 0; i < 5; ++i) it[i] = {{nullptr, nullptr}, i};
    // Each case builds a list from nodes whose key is their index in the array, so the expected
    // keys name the nodes in their order.
    const struct {
        const char* what;
        void (*build)(ListHeader*, Item*);
        std::vector<int32_t> keys;
    } kCases[] = {
        {"add tail",
         [](ListHeader* h, Item* x) {
             for (int i = 0; i < 3; ++i) listAddTail(h, &x[i].link);
         },
         {0, 1, 2}},
        {"add head",
         [](ListHeader* h, Item* x) {
             for (int i = 0; i < 3; ++i) listAddHead(h, &x[i].link);
         },
         {2, 1, 0}},
        {"insert before",
         [](ListHeader* h, Item* x) {
             listAddTail(h, &x[0].link);
             listAddTail(h, &x[2].link);
             listInsertBefore(&x[1].link, &x[2].link);
         },
         {0, 1, 2}},
        {"insert after header",
         [](ListHeader* h, Item* x) {
             listAddTail(h, &x[1].link);
             // The header taken as a node works as a position, so inserting after it means
             // inserting at the front, with no special case.
             listInsertAfter(&x[0].link, listAsNode(h));
             listInsertAfter(&x[2].link, &x[1].link);
         },
         {0, 1, 2}},
        {"remove middle",
         [](ListHeader* h, Item* x) {
             for (int i = 0; i < 3; ++i) listAddTail(h, &x[i].link);
             listRemove(&x[1].link);
         },
         {0, 2}},
        {"rem head",
         [](ListHeader* h, Item* x) {
             for (int i = 0; i < 3; ++i) listAddTail(h, &x[i].link);
             (void)listRemHead(h);
         },
         {1, 2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        ListHeader h;
        listInit(&h);
        // The cases share the same five nodes. After a case their links still point at each other
        // and at a header that has gone out of scope, so they are cleared first.
        for (auto& x : it) x.link = {nullptr, nullptr};
        c.build(&h, it);
        EXPECT_EQ(forward(&h), c.keys);
        // The backward walk is needed as well, because a wrong pred link does not show when the
        // list is read forward.
        EXPECT_EQ(backward(&h), c.keys);
        for (ListNode* n = h.head; n->succ; n = n->succ) {
            EXPECT_EQ(slistLastLink(n), &h);
            EXPECT_EQ(slistLastNode(n), &h);
        }
    }
}

TEST(ListTest, SortedInsertionPutsEqualsInFront) {
    ListHeader h;
    listInit(&h);
    Item it[6] = {{{}, 5}, {{}, 1}, {{}, 3}, {{}, 3}, {{}, 9}, {{}, 0}};
    auto cmp = [](ListNode* a, ListNode* b) -> int32_t {
        return reinterpret_cast<Item*>(a)->key - reinterpret_cast<Item*>(b)->key;
    };
    // The keys arrive as 5, 1, 3, 3, 9, 0. The list grows from 5 to 1 5, then 1 3 5, and the
    // second 3 stops in front of the first one, because a new node goes before the first node that
    // is not smaller.
    for (auto& x : it) listInsertSorted(&h, &x.link, cmp);
    EXPECT_EQ(forward(&h), (std::vector<int32_t>{0, 1, 3, 3, 5, 9}));
    // The second 3 went in front of the first.
    EXPECT_EQ(h.head->succ->succ, &it[3].link);

    // With a comparison that calls everything equal, every node goes to the front, so the list
    // ends in the reverse of the insertion order.
    ListHeader z;
    listInit(&z);
    Item e[3] = {{{}, 1}, {{}, 2}, {{}, 3}};
    for (auto& x : e)
        listInsertSorted(&z, &x.link, [](ListNode*, ListNode*) -> int32_t { return 0; });
    EXPECT_EQ(forward(&z), (std::vector<int32_t>{3, 2, 1}));
}

TEST(ListTest, MoveAllToFront) {
    Item it[4] = {{{}, 1}, {{}, 2}, {{}, 3}, {{}, 4}};
    ListHeader src, dst;
    listInit(&src);
    listInit(&dst);
    listMoveAllToFront(&src, &dst);  // empty source: nothing
    EXPECT_TRUE(listIsEmpty(&dst));
    listAddTail(&src, &it[0].link);
    listAddTail(&src, &it[1].link);
    // The outer nodes still point at the sentinels of the source and have to be tied to those of
    // the target. The forward and backward walks below check one end each.
    listMoveAllToFront(&src, &dst);  // into an empty list
    EXPECT_EQ(forward(&dst), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(backward(&dst), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(listIsEmpty(&src));
    // A node has one pair of links and can be in one list at a time, so both are taken out before
    // they go back to the source.
    listRemove(&it[0].link);
    listRemove(&it[1].link);
    listAddTail(&dst, &it[2].link);
    listAddTail(&src, &it[0].link);
    listAddTail(&src, &it[1].link);
    // The moved nodes keep their own order: 1 2 placed in front of 3 gives 1 2 3.
    listMoveAllToFront(&src, &dst);
    EXPECT_EQ(forward(&dst), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(backward(&dst), (std::vector<int32_t>{1, 2, 3}));
}

TEST(ListTest, FreeAllReleasesTrackedNodes) {
    // Counts are compared with a starting value, since other blocks may be live before the test
    // begins.
    uint32_t blocks0 = 0;
    memGetCounts(&blocks0, nullptr);
    ListHeader h;
    listInit(&h);
    // listFreeAll gives each node back to the tracked heap, so the nodes must come from it and
    // have the link at their start. The Items on the stack in the other tests must not be in a
    // list that is passed to it.
    for (int i = 0; i < 4; ++i) listAddTail(&h, static_cast<ListNode*>(memCalloc(sizeof(Item))));
    uint32_t blocks = 0;
    memGetCounts(&blocks, nullptr);
    EXPECT_EQ(blocks, blocks0 + 4);
    listFreeAll(&h);
    memGetCounts(&blocks, nullptr);
    EXPECT_EQ(blocks, blocks0);
    EXPECT_TRUE(listIsEmpty(&h));
}

TEST(SListTest, ChainOperations) {
    SListNode n[4] = {};
    SListNode* head = nullptr;
    EXPECT_EQ(slistCount(head), 0);
    slistAppend(&head, &n[0]);
    slistAppend(&head, &n[1]);
    // The appends give n0 n1, and the push puts n2 in front: n2 n0 n1. Reversed, this is n1 n0 n2.
    slistPush(&head, &n[2]);
    EXPECT_EQ(head, &n[2]);
    EXPECT_EQ(slistCount(head), 3);
    EXPECT_EQ(slistCountIndirect(&head), 3);
    EXPECT_EQ(slistContains(&head, &n[1]), 1);
    EXPECT_EQ(slistContains(&head, &n[3]), 0);
    slistReverse(&head);
    EXPECT_EQ(head, &n[1]);
    EXPECT_EQ(head->next, &n[0]);
    EXPECT_EQ(head->next->next, &n[2]);
    // The result says whether the node was found: 1 for n0 in the middle, and 0 for n3, which was
    // never linked and leaves the chain as it is.
    EXPECT_EQ(slistRemove(&head, &n[0]), 1);
    EXPECT_EQ(slistRemove(&head, &n[3]), 0);
    EXPECT_EQ(slistCount(head), 2);
    // Removing the first node has to move the caller's head pointer too, which is why the
    // functions that change a chain take its address.
    EXPECT_EQ(slistRemove(&head, &n[1]), 1);
    EXPECT_EQ(head, &n[2]);
}
}  // namespace
