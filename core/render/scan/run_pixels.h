// The pixel writer behind outputRun, inline so that the run filters, which
// hand it one pixel at a time when colours vary, pay no call for it: n
// pixels of colour c (0..1 a channel) into p, four bytes each; an opaque
// colour replaces what is there, a transparent one goes over it (a pixel
// that is still all zero takes it as it is).
#pragma once

#include <cstdint>

namespace vlr {

[[gnu::always_inline]] inline void writeRunPixels(uint8_t* p, const float c[4], int32_t n) {
    auto byte = [](float v) {
        int32_t b = static_cast<int32_t>(v * 255.0f);
        return static_cast<uint8_t>(b < 0 ? 0 : (b > 255 ? 255 : b));
    };
    const uint8_t r = byte(c[0]), g = byte(c[1]), b = byte(c[2]);
    if (c[3] >= 1.0f) {
        for (int32_t i = 0; i < n; ++i, p += 4) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
        return;
    }
    int32_t a = static_cast<int32_t>(c[3] * 255.0f);
    if (a < 0) a = 0;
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
