// Tracked heap. Every block of the core comes from here, so that the live
// block and byte counts are exact: sizes are the heap's own block sizes
// (malloc_usable_size, or a slab's block size for the small blocks the
// pool serves), never the requested ones, so freeing needs no size.
// A failed allocation shows "The system has run out of memory." once and
// returns null; callers turn null into errNoMemory. There is one attempt,
// no retry.
#pragma once

#include <cstddef>
#include <cstdint>

[[nodiscard]] void* memAlloc(size_t size);
[[nodiscard]] void* memCalloc(size_t size);
// The old block's size leaves the counters and the new one's enters them;
// on failure the old block stays valid and the counters are as before. A
// new size of 0 frees the block and returns null.
[[nodiscard]] void* memRealloc(void* block, size_t size);
void memFree(void* block);  // null is ignored
[[nodiscard]] size_t memBlockSize(const void* block);
// Gives unused heap memory back to the system.
void memCompact();
// For work repeated on tables of about the same sizes: blocks of up to
// 32 MB (the C heap's largest threshold) come from the heap rather than
// from mappings of their own, and every block does once `bytes` is larger;
// freed memory goes back to the system only past `kept` bytes (taken
// between 64 MB and 1 GB), so that the next round finds its pages still
// mapped. The figures only rise; memCompact still gives everything back.
void memKeepFreedPages(size_t bytes, size_t kept);
void memFill16(uint16_t value, uint16_t* dest, int32_t count);
// *out = tracked copy of size bytes; returns 0. A null source stores null
// and returns 0; errNoMemory (-2) with *out null when allocation fails.
[[nodiscard]] int32_t memDup(const void* src, void** out, size_t size);

// Frees the block a pointer variable holds and clears the variable.
template <class T>
void memFreeAndClear(T** var) {
    if (var && *var) {
        memFree(*var);
        *var = nullptr;
    }
}

// The live counts, for diagnosis and tests.
void memGetCounts(uint32_t* blocks, uint32_t* bytes);
// Test hook: the n-th allocation from now (1 = the next) fails as if the
// heap were exhausted; 0 turns it off.
void memFailAfter(int32_t n);
// Test hook: blocks of up to 256 bytes come from the slab pool (on, the
// default except under AddressSanitizer) or from the C heap (off). Blocks
// made either way may be freed or resized in either state.
void memUseSmallBlockPool(int32_t on);
