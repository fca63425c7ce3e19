// The 16-bit pseudo-random generator, fast remainder, 16.16 products and a
// case-blind name comparison.
#include <cstdint>

#include "core/render/util.h"

namespace vlr {

void seedRandom(uint16_t* state, uint16_t seed) {
    *state = seed;
}

uint16_t nextRandom(uint16_t* state) {
    // (397 x (65535 - state)) mod 65537 without a division: 65536 = -1 mod
    // 65537, so p mod 65537 = lo - hi (+ 65537 when negative).
    const uint32_t x = 65535u - *state;
    const uint32_t p = 397u * x;
    const uint32_t lo = p & 0xFFFFu, hi = p >> 16;
    const uint32_t r = hi <= lo ? lo - hi : lo - hi + 65537u;
    *state = static_cast<uint16_t>(r & 0xFFFFu);  // 65536 becomes 0
    return *state;
}

int32_t fastMod(int32_t a, int32_t b) {
    if (a < 3 * static_cast<int64_t>(b)) {
        while (a >= b) a -= b;
        return a;
    }
    if (a < 9 * static_cast<int64_t>(b)) {
        const int32_t b3 = 3 * b;
        while (a >= b3) a -= b3;
        while (a >= b) a -= b;
        return a;
    }
    return a % b;
}

int32_t mulFix1616(int32_t a, int32_t b) {
    const double p = static_cast<double>(a) * static_cast<double>(b) / 65536.0;
    if (p >= 2147483647.0) return INT32_MAX;
    if (p <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(p);
}

int nameCmp(const char* a, const char* b) {
    auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (;; ++a, ++b) {
        if (lower(*a) != lower(*b)) return 1;
        if (*a == '\0') return 0;
    }
}

}  // namespace vlr
