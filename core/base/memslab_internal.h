// Slabs of small blocks under the tracked heap (mem.cpp is the only user).
// A slab is an aligned run of equal blocks of one size class (8 to 256
// bytes in steps of 8); freed blocks go on their slab's free list, and a
// slab with no live block is kept for reuse up to a small cap, the rest go
// back to the system. The tracked heap keeps all counting and failure
// injection; these calls only place blocks.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr size_t kSlabLargestBlock = 256;

// A block of at least size bytes (1..kSlabLargestBlock), or null when no
// new slab could be had. *blockSize gets the block's own size.
[[nodiscard]] void* slabAlloc(size_t size, uint32_t* blockSize);
// The block's size when it lies in a slab, else 0 (a C heap block).
[[nodiscard]] uint32_t slabBlockSize(const void* block);
// Frees a block for which slabBlockSize was non-zero.
void slabFree(void* block);
// Returns the kept empty slabs to the system, but for a small reserve.
void slabReleaseKept();
