// Stand-in for the tracked heap of the core runtime, which has not landed
// yet. Same names and meaning; internal linkage so the real ones can replace
// this header without a clash. Swap the include for core/base's header when
// it exists.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace {
[[maybe_unused]] void* memCalloc(uint32_t size) { return std::calloc(1, size ? size : 1); }
[[maybe_unused]] void memFree(void* block) { std::free(block); }
}  // namespace
