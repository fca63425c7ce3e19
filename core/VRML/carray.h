// Chunked arrays: growable arrays of fixed-size elements in a chain of
// equal blocks, so that appending never moves a stored element and an
// array can be shared by reference counting. And listSort for the
// program's doubly linked lists.
#pragma once

#include <cstdint>

struct ListHeader;
struct ListNode;

struct ChunkedBlock {
    uint8_t* data;
    ChunkedBlock* next;
};

struct ChunkedArray {
    int32_t elementSize;
    int32_t perBlock;
    ChunkedBlock* first;
    ChunkedBlock* write;
    int32_t writeIndex;
    int32_t count;
    int32_t references;
    int32_t failed;  // 1 after an append found no memory for a new block
};

struct ChunkedArrayCursor {
    ChunkedArray* array;
    ChunkedBlock* block;
    int32_t position;  // index of the next element in the whole array
    int32_t index;     // within block
};

// 0, or -2 with nothing left allocated.
[[nodiscard]] int32_t carrCreate(ChunkedArray** out, int32_t elementSize, int32_t perBlock);
int32_t carrAddRef(ChunkedArray* a);
int32_t carrRelease(ChunkedArray** var);
void carrRewind(ChunkedArray* a);
// When no block can be had, nothing is stored and the array's failed mark
// is set (carrAppendSlot gives null).
void carrAppend(ChunkedArray* a, const void* element);
void carrAppendSlot(ChunkedArray* a, void** address);
[[nodiscard]] int32_t carrGetAt(const ChunkedArray* a, int32_t index, void* element);
[[nodiscard]] int32_t carrCursorCreate(ChunkedArray* a, ChunkedArrayCursor** out);
void carrCursorDestroy(ChunkedArrayCursor** var);
void carrCursorRewind(ChunkedArrayCursor* c);
[[nodiscard]] int32_t carrCursorNext(ChunkedArrayCursor* c, void* element);
void carrCursorGetPos(const ChunkedArrayCursor* c, intptr_t pos[3]);
void carrCursorSetPos(ChunkedArrayCursor* c, const intptr_t pos[3]);

// Ascending insertion sort; nodes that compare equal end in the reverse of
// their original order.
void listSort(ListHeader* list, int32_t (*compare)(ListNode* a, ListNode* b));
