// Four three-float vectors (x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3) as
// their x, y and z components, and back: the shuffles of the four-lane
// loops over vertex and sample arrays; and the normalisation of four.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>

namespace vlr {

inline void componentsOf4(const float* p, __m128* x, __m128* y, __m128* z) {
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
    const __m128 t1 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 1, 3, 2));  // x2 y2 x3 y3
    const __m128 t2 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 0, 2, 1));  // y0 z0 y1 z1
    *x = _mm_shuffle_ps(a, t1, _MM_SHUFFLE(2, 0, 3, 0));
    *y = _mm_shuffle_ps(t2, t1, _MM_SHUFFLE(3, 1, 2, 0));
    *z = _mm_shuffle_ps(t2, c, _MM_SHUFFLE(3, 0, 3, 1));
}

inline void storeComponents4(float* p, __m128 x, __m128 y, __m128 z) {
    const __m128 lo = _mm_unpacklo_ps(x, y), hi = _mm_unpackhi_ps(x, y);  // x0 y0 x1 y1
    const __m128 zx0 = _mm_shuffle_ps(z, lo, _MM_SHUFFLE(0, 2, 0, 0));    // z0 . x1 .
    const __m128 yz1 = _mm_shuffle_ps(lo, z, _MM_SHUFFLE(1, 1, 3, 3));    // y1 . z1 .
    const __m128 zx2 = _mm_shuffle_ps(z, hi, _MM_SHUFFLE(2, 2, 2, 2));    // z2 . x3 .
    const __m128 yz3 = _mm_shuffle_ps(hi, z, _MM_SHUFFLE(3, 3, 3, 3));    // y3 . z3 .
    _mm_storeu_ps(p, _mm_shuffle_ps(lo, zx0, _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(p + 4, _mm_shuffle_ps(yz1, hi, _MM_SHUFFLE(1, 0, 2, 0)));
    _mm_storeu_ps(p + 8, _mm_shuffle_ps(zx2, yz3, _MM_SHUFFLE(2, 0, 2, 0)));
}

// Each of the four vectors by its length, the square root and the divisions
// correctly rounded (the same bits as one vector at a time: sum x x + y y,
// then + z z); a vector of length 0 or NaN becomes 0.
inline void normalizeComponents4(__m128* x, __m128* y, __m128* z) {
    const __m128 sq =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(*x, *x), _mm_mul_ps(*y, *y)), _mm_mul_ps(*z, *z));
    const __m128 len = _mm_sqrt_ps(sq);
    const __m128 live = _mm_cmpgt_ps(sq, _mm_setzero_ps());  // false for NaN too
    *x = _mm_and_ps(live, _mm_div_ps(*x, len));
    *y = _mm_and_ps(live, _mm_div_ps(*y, len));
    *z = _mm_and_ps(live, _mm_div_ps(*z, len));
}

}  // namespace vlr
#endif
