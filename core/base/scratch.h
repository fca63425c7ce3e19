// The shared scratch buffer: one 12,000-byte block lent to one user at a
// time, so that the common small temporary arrays need no heap block.
#pragma once

#include <cstddef>

inline constexpr size_t kScratchSize = 12000;
// The shared 12,000-byte buffer when it is free and big enough, else a heap
// block; null without memory.
[[nodiscard]] void* scratchAlloc(size_t size);
void scratchFree(void* p);
