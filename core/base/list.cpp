// Intrusive lists; see list.h.
#include "core/base/list.h"

#include "core/base/mem.h"

// Links and unlinks nodes that carry their own link words, in doubly linked lists under a header
// and in single chains under a head cell. The inserts at the head, at the tail, before a node and
// in sorted order all end in listInsertAfter, which needs no case for an empty list because the
// header itself stands in as the neighbouring node. A header must go through listInit before any
// other call uses it. Changes to the doubly linked lists advance gListChanges; the single chains
// leave it alone.
uint64_t gListChanges = 0;

ListHeader* listInit(ListHeader* h) {
    ++gListChanges;
    h->head = listEndMarker(h);
    h->tail = nullptr;
    h->tailpred = listAsNode(h);
    return h;
}

void listInsertAfter(ListNode* n, ListNode* prev) {
    ++gListChanges;
    ListNode* next = prev->succ;
    n->succ = next;
    n->pred = prev;
    // When n goes in last, next is the end marker and its pred word is the header's tailpred, so
    // this store also keeps the tail up to date.
    next->pred = n;
    prev->succ = n;
}

void listInsertBefore(ListNode* n, ListNode* next) {
    listInsertAfter(n, next->pred);
}

void listAddHead(ListHeader* h, ListNode* n) {
    listInsertAfter(n, listAsNode(h));
}

void listAddTail(ListHeader* h, ListNode* n) {
    listInsertAfter(n, h->tailpred);
}

void listRemove(ListNode* n) {
    ++gListChanges;
    n->pred->succ = n->succ;
    n->succ->pred = n->pred;
    // Cleared only after the neighbours are joined, since those stores read both links. The null
    // succ is what listRemoveIfLinked tests.
    n->succ = nullptr;
    n->pred = nullptr;
}

void listRemoveIfLinked(ListNode* n) {
    if (n->succ) listRemove(n);
}

ListNode* listGetHead(const ListHeader* h) {
    return listIsEmpty(h) ? nullptr : h->head;
}

ListNode* listGetTail(const ListHeader* h) {
    return listIsEmpty(h) ? nullptr : h->tailpred;
}

ListNode* listRemHead(ListHeader* h) {
    ListNode* n = listGetHead(h);
    if (n) listRemove(n);
    return n;
}

void listInsertSorted(ListHeader* h, ListNode* n, int32_t (*compare)(ListNode*, ListNode*)) {
    for (ListNode* x = h->tailpred; x->pred; x = x->pred) {
        // Equal nodes are passed over on the way from the tail: 5 put into 3, 5, 8 passes 8 and 5
        // and lands after 3.
        if (compare(n, x) > 0) {
            listInsertAfter(n, x);
            return;
        }
    }
    listAddHead(h, n);
}

void listMoveAllToFront(ListHeader* src, ListHeader* dst) {
    if (listIsEmpty(src)) return;
    ++gListChanges;
    ListNode* first = src->head;
    ListNode* last = src->tailpred;
    ListNode* oldFirst = dst->head;  // the end marker when dst is empty
    last->succ = oldFirst;
    // With dst empty this writes dst's tailpred, so last becomes its tail without a case of its
    // own.
    oldFirst->pred = last;
    dst->head = first;
    first->pred = listAsNode(dst);
    listInit(src);
}

void listFreeAll(ListHeader* h) {
    ListNode* n = h->tailpred;
    while (n->pred) {
        // Read before the node is freed. The node's address is handed to memFree, so the links
        // must sit at the start of the heap block.
        ListNode* prev = n->pred;
        memFree(n);
        n = prev;
    }
    listInit(h);
}

ListHeader* slistLastLink(ListNode* n) {
    if (!n->succ) return nullptr;
    while (n->succ) n = n->succ;
    // n is the end marker, the header's tail word; the header is one word before.
    return reinterpret_cast<ListHeader*>(reinterpret_cast<ListNode**>(n) - 1);
}

ListHeader* slistLastNode(ListNode* n) {
    if (!n->succ) return nullptr;
    while (n->pred) n = n->pred;
    return reinterpret_cast<ListHeader*>(n);
}

SListNode** slistPush(SListNode** head, SListNode* n) {
    n->next = *head;
    *head = n;
    return head;
}

void slistAppend(SListNode** head, SListNode* n) {
    n->next = nullptr;
    SListNode** cell = head;
    while (*cell) cell = &(*cell)->next;
    *cell = n;
}

int32_t slistRemove(SListNode** head, SListNode* n) {
    for (SListNode** cell = head; *cell; cell = &(*cell)->next) {
        // Working on the cell that points to the node lets the first node go like any other. The
        // removed node keeps its old next.
        if (*cell == n) {
            *cell = n->next;
            return 1;
        }
    }
    return 0;
}

int32_t slistContains(SListNode* const* head, const SListNode* n) {
    for (const SListNode* x = *head; x; x = x->next)
        if (x == n) return 1;
    return 0;
}

void slistReverse(SListNode** head) {
    SListNode* done = nullptr;
    SListNode* x = *head;
    while (x) {
        SListNode* next = x->next;
        x->next = done;
        done = x;
        x = next;
    }
    *head = done;
}

int32_t slistCount(const SListNode* first) {
    int32_t n = 0;
    for (; first; first = first->next) ++n;
    return n;
}

int32_t slistCountIndirect(SListNode* const* head) {
    return slistCount(*head);
}

void slistFreeAll(SListNode* first) {
    while (first) {
        SListNode* next = first->next;
        memFree(first);
        first = next;
    }
}
