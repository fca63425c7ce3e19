// Test hook of the counting allocator: after n more successful allocations
// the next one (and every later one) fails; -1 switches this off.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vlr {
void memFailAfter(int64_t n);
// Bytes of large blocks kept for reuse by freeLargeBytes.
size_t keptLargeBytes();
}  // namespace vlr
