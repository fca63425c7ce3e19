// The pixel writer behind outputRun, inline so that the run filters, which
// hand it one pixel at a time when colours vary, pay no call for it: n
// pixels of colour c (0..1 a channel) into p, four bytes each; an opaque
// colour replaces what is there, a transparent one goes over it (a pixel
// that is still all zero takes it as it is).
#pragma once

#include <cstdint>
#include <cstring>

#include <emmintrin.h>

namespace vlr {

[[gnu::always_inline]] inline void writeRunPixels(uint8_t* p, const float c[4], int32_t n) {
    // Each channel x 255 truncated and held to 0..255, the four side by side
    // (the saturating packs hold a truncated value as the comparisons would).
    const __m128i q = _mm_cvttps_epi32(_mm_mul_ps(_mm_loadu_ps(c), _mm_set1_ps(255.0f)));
    const __m128i w16 = _mm_packs_epi32(q, q);
    const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w16, w16)));
    if (c[3] >= 1.0f) {
        const uint32_t word = (bytes & 0x00FFFFFFu) | 0xFF000000u;
        if (n >= 4) {
            // Four pixels a store; the last store ends on the run's last
            // pixel, overlapping the one before it when n is not a multiple.
            const __m128i four = _mm_set1_epi32(static_cast<int32_t>(word));
            for (int32_t i = 0; i + 4 <= n; i += 4)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i), four);
            if (n & 3) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * (n - 4)), four);
            return;
        }
        for (int32_t i = 0; i < n; ++i, p += 4) std::memcpy(p, &word, 4);
        return;
    }
    const uint8_t r = static_cast<uint8_t>(bytes), g = static_cast<uint8_t>(bytes >> 8),
                  b = static_cast<uint8_t>(bytes >> 16);
    int32_t a = static_cast<int32_t>(c[3] * 255.0f);
    if (a < 0) a = 0;
    // No colour and no cover (an empty piece of the row) leaves every pixel
    // as it is: a clear pixel takes zeros, any other keeps its bytes.
    if (a == 0 && (bytes & 0x00FFFFFFu) == 0) return;
    const int32_t t = 256 - a;
    for (int32_t i = 0; i < n; ++i, p += 4) {
        if ((p[0] | p[1] | p[2] | p[3]) == 0) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = static_cast<uint8_t>(a);
            continue;
        }
        auto over = [t](int32_t old, int32_t add) {
            const int32_t v = ((old * t) >> 8) + add;
            return static_cast<uint8_t>(v > 255 ? 255 : v);
        };
        p[3] = over(p[3], a);
        p[0] = over(p[0], r);
        p[1] = over(p[1], g);
        p[2] = over(p[2], b);
    }
}

}  // namespace vlr
