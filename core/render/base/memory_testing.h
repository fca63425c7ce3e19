// Test hook of the counting allocator: after n more successful allocations
// the next one (and every later one) fails; -1 switches this off.
#pragma once

#include <cstdint>

namespace vlr {
void memFailAfter(int64_t n);
}
