// Memory of the rendering library: one counting allocator, the library
// object convention and block pools.
//
// Every block the library allocates comes from getBytes, which keeps the
// bytes in use now and the most ever in use. A library object begins with a
// reference count and a destroy function: a new object has count 0, a holder
// adds 1, a release subtracts 1 and destroys at a count below 1. A block pool
// hands out fixed-size elements carved from chunks and reuses freed elements
// only once the newest chunk is used up; its memory goes back only when the
// pool is destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/render/status.h"

namespace vlr {

// --- counting allocator -------------------------------------------------

// An uninitialised block of n bytes (n may be 0), or null.
[[nodiscard]] void* getBytes(size_t n);
// The same, the entry point used for buffers and arrays.
[[nodiscard]] void* allocBytes(size_t n);
// A getBytes block for large arrays walked at random: from 2 MiB on it is
// aligned to 2 MiB and offered to the kernel for 2 MiB pages, so that a
// walk over it needs few page-table entries; a block of the same whole
// size kept by freeLargeBytes is handed out first. Freed with freeBytes or
// freeLargeBytes. Each block has kBlockHeaderBytes in front of it: a count
// n for which n + kBlockHeaderBytes is a multiple of kLargePageBytes fills
// its pages.
[[nodiscard]] void* getLargeBytes(size_t n);
constexpr size_t kLargePageBytes = size_t{2} << 20;
// Gives back a getLargeBytes block; null is ignored; returns 0. One of
// 2 MiB and more is kept, no longer counted, for a later getLargeBytes of
// its size, as long as all kept blocks stay within 256 MiB; the rest are
// freed.
RenderStatus freeLargeBytes(void* block);
// Frees the kept blocks that came back before the previous trim: called as
// each renderer ends, so a block that no request of a whole render took
// goes back, and two trims in a row free every kept block.
void trimLargeBytes();
constexpr size_t kBlockHeaderBytes = 16;
// Resizes a getBytes block keeping its contents; null on failure (the old
// block and the totals unchanged) and for a null block.
[[nodiscard]] void* resizeBytes(void* block, size_t n);
// Frees a getBytes block; null is ignored; returns 0.
RenderStatus freeBytes(void* block);
// Copies a string into a getBytes block; null for a null string or no memory.
[[nodiscard]] char* copyString(const char* s);

// Bytes handed out and not freed, and the most that ever were.
int64_t getBytesCurrent();
int64_t getBytesHigh();

// --- library objects ----------------------------------------------------

struct LibObject;
using DestroyFn = RenderStatus (*)(LibObject* obj);

struct LibObject {
    int32_t refCount;
    DestroyFn destroy;
};

// A block of n bytes (n counts the header) with count 0 and destroy
// destroyObjectBase; the body is uninitialised; null without memory.
[[nodiscard]] LibObject* newLibObject(size_t n);
// newLibObject(base + (count - 1) * element): objects ending in an array whose
// first element is part of the base size.
[[nodiscard]] LibObject* newLibObjectArray(size_t base, size_t element, size_t count);
// Frees the object's block; returns 0.
RenderStatus destroyObjectBase(LibObject* obj);

inline void libHold(LibObject* obj) {
    ++obj->refCount;
}
// Drops one hold; destroys the object when the count falls below 1 and
// returns the destroy function's status.
inline RenderStatus libRelease(LibObject* obj) {
    if (obj == nullptr) return 0;
    if (--obj->refCount < 1) return obj->destroy(obj);
    return 0;
}

// --- default functions for slot tables ----------------------------------
// Each ignores its arguments. Assigning one to a slot deduces its signature:
//     ops->getBound = nullFuncZero;
template <typename R = RenderStatus, typename... A>
R nullFuncZero(A...) {
    return R(0);
}
template <typename R = RenderStatus, typename... A>
R nullFuncOne(A...) {
    return R(1);
}
template <typename R = RenderStatus, typename... A>
R nullFuncStubbed(A...) {
    return R(rsStubbedOut);
}
template <typename... A>
void nullFuncVoid(A...) {}

// --- block pools --------------------------------------------------------

struct BlockChunk;

struct BlockPool {
    LibObject obj;          // destroy = blockPoolDestroy
    int32_t totalElements;  // created in all chunks so far
    int32_t freeCount;      // on the free list
    uint32_t elementSize;   // at least one pointer: a freed element links the list
    int32_t firstCount;     // elements in the first chunk
    int32_t growCount;      // elements in every later chunk
    int32_t remaining;      // untouched elements left in the newest chunk
    uint32_t fetchTail;     // blockPoolFetchElement's last byte of an element
    uint8_t* nextFree;      // next untouched element of the newest chunk
    void* freeList;         // most recently freed element when the stack could not grow
    // Chunks are carved from slabs: blocks that double in size up to a
    // bound, so that a pool that keeps growing lives in a few large blocks.
    BlockChunk* chunks;  // slabs, newest first
    uint8_t* slabNext;   // the newest slab's bytes not yet carved
    size_t slabLeft;
    size_t slabBytes;  // the newest slab's size
    // Freed elements, most recent last: handed out again without reading
    // the elements themselves (a linked list would load each one, cold,
    // before the next could be found).
    void** freeStack;
    int32_t stackCount, stackCapacity;
};

// A pool with no chunk yet; null without memory.
[[nodiscard]] BlockPool* blockPoolCreate(uint32_t elementSize, int32_t firstCount,
                                         int32_t growCount);
// The hand-out's and the give-back's rarer paths: a new chunk, the linked
// list, the stack's growth (blockpool.cpp).
[[nodiscard]] void* blockPoolAllocSlow(BlockPool* pool);
void blockPoolFreeSlow(BlockPool* pool, void* element);

inline constexpr uint32_t kBlockPoolLine = 64;
// How many allocations ahead the free stack's elements are fetched, and
// how many of an element's first bytes.
inline constexpr int32_t kBlockPoolFetchAhead = 4;
inline constexpr uint32_t kBlockPoolFetchBytes = 4 * kBlockPoolLine;

// The lines of an element's first kBlockPoolFetchBytes, for writing: its
// first and last byte's and, of one longer than two lines, the two after
// the first (an element of a whole number of lines starts on one, so that
// is all of them). Always inlined: the compiler takes a function that only
// fetches for one without effects and drops its calls.
[[gnu::always_inline]] inline void blockPoolFetchElement(const BlockPool* pool,
                                                         const void* element) {
    const auto* first = static_cast<const uint8_t*>(element);
    // min(elementSize, kBlockPoolFetchBytes) - 1, set when the pool is made.
    const uint32_t tail = pool->fetchTail;
    __builtin_prefetch(first, 1);
    __builtin_prefetch(first + tail, 1);
    if (tail >= 2 * kBlockPoolLine) {
        __builtin_prefetch(first + kBlockPoolLine, 1);
        __builtin_prefetch(first + 2 * kBlockPoolLine, 1);
    }
}

// One uninitialised element, or null (no memory, or a chunk count below 1).
// Inline: edges, records and markers take millions a render, and the
// common paths (the newest chunk's next element, the free stack's top) are
// a few instructions.
[[nodiscard]] inline void* blockPoolAlloc(BlockPool* pool) {
    if (pool->remaining > 0) {
        void* e = pool->nextFree;
        pool->nextFree += pool->elementSize;
        --pool->remaining;
        return e;
    }
    if (pool->freeCount > 0 && pool->freeList == nullptr) {
        --pool->freeCount;
        // An element handed out is about to be written: fetch the one a few
        // allocations on, which may have left the cache since it was freed.
        const int32_t top = --pool->stackCount;
        if (top >= kBlockPoolFetchAhead)
            blockPoolFetchElement(pool, pool->freeStack[top - kBlockPoolFetchAhead]);
        return pool->freeStack[top];
    }
    return blockPoolAllocSlow(pool);
}

// Puts an element back on the pool's free list (most recently freed is
// handed out first).
inline void blockPoolFree(BlockPool* pool, void* element) {
    if (pool->freeList == nullptr && pool->stackCount < pool->stackCapacity) {
        ++pool->freeCount;
        pool->freeStack[pool->stackCount++] = element;
        return;
    }
    blockPoolFreeSlow(pool, element);
}
// Frees every chunk and the pool; null is ignored; returns 0.
RenderStatus blockPoolDestroy(BlockPool* pool);

}  // namespace vlr
