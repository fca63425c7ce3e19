// Chunked arrays. Holds: elements [0, count) are stored; the write
// position is block `write`, index `writeIndex`; blocks past the write
// block are kept after a rewind and refilled before new ones are made;
// an element's address never changes while the array lives.
#include "core/VRML/carray.h"

#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"

namespace {

// A block is returned only when its data was allocated too, so the rest of the code may use data
// without a null check. The memory is not cleared.
ChunkedBlock* newBlock(const ChunkedArray* a) {
    ChunkedBlock* b = static_cast<ChunkedBlock*>(memAlloc(sizeof(ChunkedBlock)));
    if (!b) return nullptr;
    b->data = static_cast<uint8_t*>(
        memAlloc(static_cast<size_t>(a->elementSize) * static_cast<size_t>(a->perBlock)));
    b->next = nullptr;
    if (!b->data) {
        memFree(b);
        return nullptr;
    }
    return b;
}

// The address of the next element, moving to (or making) the next block
// when the write block is full. Null when no block can be made.
uint8_t* reserve(ChunkedArray* a) {
    // The move is put off until an element needs the room. With perBlock 4, the fourth append
    // leaves writeIndex at 4 in the first block; the fifth moves to the second block, sets the
    // index to 0 and ends with it at 1.
    if (a->writeIndex == a->perBlock) {
        if (!a->write->next) {
            ChunkedBlock* b = newBlock(a);
            // Position and count are still untouched here, so a later append tries again from the
            // same place.
            if (!b) {
                a->failed = 1;
                return nullptr;
            }
            a->write->next = b;
        }
        a->write = a->write->next;
        a->writeIndex = 0;
    }
    uint8_t* p =
        a->write->data + static_cast<size_t>(a->writeIndex) * static_cast<size_t>(a->elementSize);
    // The slot counts as stored before its bytes are written, so the caller must fill it before
    // anything reads the array.
    a->writeIndex++;
    a->count++;
    return p;
}

}  // namespace

int32_t carrCreate(ChunkedArray** out, int32_t elementSize, int32_t perBlock) {
    *out = nullptr;
    ChunkedArray* a = static_cast<ChunkedArray*>(memCalloc(sizeof(ChunkedArray)));
    if (!a) return errNoMemory;
    a->elementSize = elementSize;
    a->perBlock = perBlock;
    // newBlock reads elementSize and perBlock from the array, so both must be set first.
    a->first = newBlock(a);
    if (!a->first) {
        memFree(a);
        return errNoMemory;
    }
    a->write = a->first;
    a->references = 1;
    *out = a;
    return 0;
}

int32_t carrAddRef(ChunkedArray* a) {
    if (a) a->references++;
    return 0;
}

// The caller's variable is cleared even while other holders remain, so a second release through
// the same variable does nothing.
int32_t carrRelease(ChunkedArray** var) {
    if (!var || !*var) return 0;
    ChunkedArray* a = *var;
    *var = nullptr;
    if (--a->references >= 1) return 0;
    for (ChunkedBlock* b = a->first; b;) {
        ChunkedBlock* next = b->next;
        memFree(b->data);
        memFree(b);
        b = next;
    }
    memFree(a);
    return 0;
}

// Every holder of a shared array sees it emptied, and later appends overwrite the old slots. The
// failed mark stays as it was.
void carrRewind(ChunkedArray* a) {
    a->write = a->first;
    a->writeIndex = 0;
    a->count = 0;
}

void carrAppend(ChunkedArray* a, const void* element) {
    uint8_t* p = reserve(a);
    if (!p) return;
    // The reader's sizes copied whole (a call to memcpy costs more than
    // these few bytes).
    switch (a->elementSize) {
        case 4:
            memcpy(p, element, 4);
            break;
        case 8:
            memcpy(p, element, 8);
            break;
        case 12:
            memcpy(p, element, 12);
            break;
        default:
            memcpy(p, element, static_cast<size_t>(a->elementSize));
            break;
    }
}

void carrAppendSlot(ChunkedArray* a, void** address) {
    *address = reserve(a);
}

int32_t carrGetAt(const ChunkedArray* a, int32_t index, void* element) {
    if (index < 0 || index >= a->count) return -1;
    const ChunkedBlock* b = a->first;
    // Blocks are linked one way, so the walk starts at the first one. With perBlock 4, index 9
    // takes 9 / 4 = 2 steps and then slot 9 % 4 = 1. A cursor avoids this walk when reading in
    // order.
    for (int32_t n = index / a->perBlock; n > 0; --n) b = b->next;
    memcpy(element,
           b->data + static_cast<size_t>(index % a->perBlock) * static_cast<size_t>(a->elementSize),
           static_cast<size_t>(a->elementSize));
    return 0;
}

int32_t carrCursorCreate(ChunkedArray* a, ChunkedArrayCursor** out) {
    *out = static_cast<ChunkedArrayCursor*>(memCalloc(sizeof(ChunkedArrayCursor)));
    if (!*out) return errNoMemory;
    (*out)->array = a;
    // The cursor holds its own reference, so the array outlives a release by its other holders
    // until the cursor is destroyed.
    carrAddRef(a);
    carrCursorRewind(*out);
    return 0;
}

void carrCursorDestroy(ChunkedArrayCursor** var) {
    if (!var || !*var) return;
    carrRelease(&(*var)->array);
    memFree(*var);
    *var = nullptr;
}

void carrCursorRewind(ChunkedArrayCursor* c) {
    c->block = c->array->first;
    c->position = 0;
    c->index = 0;
}

int32_t carrCursorNext(ChunkedArrayCursor* c, void* element) {
    const ChunkedArray* a = c->array;
    // The end is judged by count and not by the chain, because blocks kept after a rewind still
    // hold old elements.
    if (c->position >= a->count) return -1;
    size_t size = static_cast<size_t>(a->elementSize);
    memcpy(element, c->block->data + static_cast<size_t>(c->index) * size, size);
    c->position++;
    if (++c->index == a->perBlock) {
        c->index = 0;
        c->block = c->block->next;
    }
    return 0;
}

// The block's address is saved with the two indices so that going back needs no walk. A saved
// position is valid only for a cursor on the same array, while that array lives.
void carrCursorGetPos(const ChunkedArrayCursor* c, intptr_t pos[3]) {
    pos[0] = reinterpret_cast<intptr_t>(c->block);
    pos[1] = c->position;
    pos[2] = c->index;
}

void carrCursorSetPos(ChunkedArrayCursor* c, const intptr_t pos[3]) {
    c->block = reinterpret_cast<ChunkedBlock*>(pos[0]);
    c->position = static_cast<int32_t>(pos[1]);
    c->index = static_cast<int32_t>(pos[2]);
}
