// Byte-order swapping for the file stream: files written on a machine of
// the other order are read through these.
#pragma once

#include <cstdint>

[[nodiscard]] uint16_t bswapU16(uint16_t v);
void bswapArray16(uint16_t* words, int32_t count);
// Reverses the four bytes of each word; nothing for a count below 1.
void bswapArray32(uint32_t* words, int32_t count);
