// Byte-order swaps in place.
#include <cstdint>
#include <utility>

#include "core/render/stream.h"

namespace vlr {

// Reverses the bytes of 16-bit and 32-bit values in place, bytewise, so the pointer needs no
// particular alignment.
void swapShort(void* p) {
    auto* b = static_cast<uint8_t*>(p);
    std::swap(b[0], b[1]);
}

void swapLong(void* p) {
    auto* b = static_cast<uint8_t*>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}

void swapFloat(void* p) {
    swapLong(p);
}

}  // namespace vlr
