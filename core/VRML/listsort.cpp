// listSort: every node moves to a side list, then each is put back at its
// sorted place, walking from the tail; so equal nodes end reversed.
#include "core/VRML/carray.h"

#include "core/base/list.h"

void listSort(ListHeader* list, int32_t (*compare)(ListNode* a, ListNode* b)) {
    ListHeader side;
    listInit(&side);
    while (ListNode* n = listRemHead(list)) listAddTail(&side, n);
    while (ListNode* n = listRemHead(&side)) listInsertSorted(list, n, compare);
}
