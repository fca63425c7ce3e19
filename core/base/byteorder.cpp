// Byte-order swapping; see byteorder.h.
#include "core/base/byteorder.h"

uint16_t bswapU16(uint16_t v) {
    // The shift is done in int, so the cast must drop the bits above 16: 0x1234 gives 0x3412.
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

void bswapArray16(uint16_t* words, int32_t count) {
    for (int32_t i = 0; i < count; ++i) words[i] = bswapU16(words[i]);
}

void bswapArray32(uint32_t* words, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        uint32_t v = words[i];
        // For example, 0x11223344 becomes 0x44332211.
        words[i] = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }
}
