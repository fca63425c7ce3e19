// Intrusive lists. A doubly linked list's header {head, tail, tailpred}
// serves as both sentinels: seen as a node at its own address its succ is
// the first node; seen as a node at the address of its tail word (always 0)
// it is the end marker, whose succ is 0 and whose pred is the last node.
// So a node X is real walking forward while X->succ != 0, and walking
// backward while X->pred != 0. Empty: head = &tail, tailpred = header.
// A node's succ is 0 exactly while it is not linked.
// Singly linked chains are reached through a head cell, a word holding the
// first node; the cell is handled like a node whose first word is the link.
// These primitives never allocate and never check their arguments.
// Every change of any list (a node linked or unlinked, a header emptied)
// advances one count, so a look-up may keep a place in a list and trust it
// while the count stands (the core's lists are kept on one thread).
#pragma once

#include <cstdint>

struct ListNode {
    ListNode* succ;
    ListNode* pred;
};

struct ListHeader {
    ListNode* head;
    ListNode* tail;  // always 0
    ListNode* tailpred;
};
static_assert(sizeof(ListHeader) == 3 * sizeof(void*));

struct SListNode {
    SListNode* next;
};

extern uint64_t gListChanges;
inline uint64_t listChangeCount() {
    return gListChanges;
}

ListHeader* listInit(ListHeader* h);
void listAddHead(ListHeader* h, ListNode* n);
void listAddTail(ListHeader* h, ListNode* n);
void listInsertBefore(ListNode* n, ListNode* next);
// prev may be the header (cast to a node): insertion at the front.
void listInsertAfter(ListNode* n, ListNode* prev);
void listRemove(ListNode* n);
void listRemoveIfLinked(ListNode* n);
ListNode* listRemHead(ListHeader* h);
ListNode* listGetHead(const ListHeader* h);
ListNode* listGetTail(const ListHeader* h);
// Ascending order; a node equal to others goes in front of all of them.
void listInsertSorted(ListHeader* h, ListNode* n, int32_t (*compare)(ListNode* a, ListNode* b));
void listMoveAllToFront(ListHeader* src, ListHeader* dst);
// memFrees every node, last to first, then empties the header.
void listFreeAll(ListHeader* h);
// The header of the list holding a linked node, by succ or by pred links;
// null for an unlinked node.
ListHeader* slistLastLink(ListNode* n);
ListHeader* slistLastNode(ListNode* n);

inline bool listIsEmpty(const ListHeader* h) {
    return h->tailpred == reinterpret_cast<const ListNode*>(h);
}
// The header seen as the node in front of the first node.
inline ListNode* listAsNode(ListHeader* h) {
    return reinterpret_cast<ListNode*>(h);
}
// The end marker: the header's tail word seen as a node.
inline ListNode* listEndMarker(ListHeader* h) {
    return reinterpret_cast<ListNode*>(&h->tail);
}

SListNode** slistPush(SListNode** head, SListNode* n);
void slistAppend(SListNode** head, SListNode* n);
int32_t slistRemove(SListNode** head, SListNode* n);
int32_t slistContains(SListNode* const* head, const SListNode* n);
void slistReverse(SListNode** head);
int32_t slistCount(const SListNode* first);
int32_t slistCountIndirect(SListNode* const* head);
void slistFreeAll(SListNode* first);
