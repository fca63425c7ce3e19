// Triangles and quads four vertices at a time, a lane a vertex: their view
// test and the transform of their positions, each lane with the operations
// of the vertex-by-vertex path, so that both give the same bits.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "core/render/geom/vertex.h"

namespace vlr {

// The positions of a triangle or a quad of `stride` floats a vertex, a lane
// a vertex. A triangle's fourth lane repeats its first, which changes
// neither an or of view codes nor the highest of the values.
struct FourPoints {
    __m128 x, y, z;
};

[[gnu::always_inline]] inline FourPoints loadPoints(const float* v, int32_t n, int32_t stride) {
    if (stride == 3) {
        // Three loads taken apart: x0 y0 z0 x1, y1 z1 x2 y2, z2 x3 y3 z3 (a
        // triangle's third made of z2 and its first vertex).
        const __m128 a = _mm_loadu_ps(v);
        const __m128 b = _mm_loadu_ps(v + 4);
        const __m128 c = n == 4 ? _mm_loadu_ps(v + 8) : _mm_setr_ps(v[8], v[0], v[1], v[2]);
        return {
            _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)),
                           _MM_SHUFFLE(2, 0, 3, 0)),
            _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                           _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0)),
            _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                           _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0))};
    }
    const float* d = n == 4 ? v + 3 * stride : v;
    return {_mm_setr_ps(v[0], v[stride], v[2 * stride], d[0]),
            _mm_setr_ps(v[1], v[stride + 1], v[2 * stride + 1], d[1]),
            _mm_setr_ps(v[2], v[stride + 2], v[2 * stride + 2], d[2])};
}

[[gnu::always_inline]] inline __m128 selectLanes(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

template <int C>
[[gnu::always_inline]] inline __m128 laneOf(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(C, C, C, C));
}

// Column C of (x, y, z, 1) x m, rows r0..r3 of m: ((x m0C + y m1C) + z m2C) + m3C.
template <int C>
[[gnu::always_inline]] inline __m128 columnOf(__m128 x, __m128 y, __m128 z, __m128 r0, __m128 r1,
                                              __m128 r2, __m128 r3) {
    const __m128 xy = _mm_add_ps(_mm_mul_ps(x, laneOf<C>(r0)), _mm_mul_ps(y, laneOf<C>(r1)));
    return _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(z, laneOf<C>(r2))), laneOf<C>(r3));
}

// transformPoint of four positions, its operations lane by lane: w is
// ((m33 + x m03) + y m13) + z m23, and divides a lane unless it is 0 or 1.
[[gnu::always_inline]] inline void transformPoints(const float m[16], FourPoints* p) {
    const __m128 x = p->x, y = p->y, z = p->z;
    const __m128 r0 = _mm_loadu_ps(m), r1 = _mm_loadu_ps(m + 4), r2 = _mm_loadu_ps(m + 8),
                 r3 = _mm_loadu_ps(m + 12);
    const __m128 ox = columnOf<0>(x, y, z, r0, r1, r2, r3);
    const __m128 oy = columnOf<1>(x, y, z, r0, r1, r2, r3);
    const __m128 oz = columnOf<2>(x, y, z, r0, r1, r2, r3);
    const __m128 w = _mm_add_ps(_mm_add_ps(_mm_add_ps(laneOf<3>(r3), _mm_mul_ps(x, laneOf<3>(r0))),
                                           _mm_mul_ps(y, laneOf<3>(r1))),
                                _mm_mul_ps(z, laneOf<3>(r2)));
    const __m128 divide =
        _mm_and_ps(_mm_cmpneq_ps(w, _mm_setzero_ps()), _mm_cmpneq_ps(w, _mm_set1_ps(1.0f)));
    if (_mm_movemask_ps(divide) == 0) {
        p->x = ox, p->y = oy, p->z = oz;
        return;
    }
    p->x = selectLanes(divide, _mm_div_ps(ox, w), ox);
    p->y = selectLanes(divide, _mm_div_ps(oy, w), oy);
    p->z = selectLanes(divide, _mm_div_ps(oz, w), oz);
}

// Whether none of the first n lanes equals the next one (the last the
// first) in all of x, y and z, compared as floats.
[[gnu::always_inline]] inline bool neighboursDiffer(const FourPoints& q, int32_t n) {
    const auto next = [](__m128 v) { return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 3, 2, 1)); };
    const __m128 same =
        _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(q.x, next(q.x)), _mm_cmpeq_ps(q.y, next(q.y))),
                   _mm_cmpeq_ps(q.z, next(q.z)));
    return (_mm_movemask_ps(same) & (n == 4 ? 0xF : 0x7)) == 0;
}

// The first n positions as x, y, z triples into out (3n floats).
[[gnu::always_inline]] inline void storePoints(const FourPoints& q, int32_t n, float* out) {
    const __m128 lo = _mm_unpacklo_ps(q.x, q.y);  // x0 y0 x1 y1
    const __m128 hi = _mm_unpackhi_ps(q.x, q.y);  // x2 y2 x3 y3
    _mm_storeu_ps(out, _mm_shuffle_ps(lo, _mm_shuffle_ps(q.z, lo, _MM_SHUFFLE(2, 2, 0, 0)),
                                      _MM_SHUFFLE(2, 0, 1, 0)));
    _mm_storeu_ps(out + 4, _mm_shuffle_ps(_mm_shuffle_ps(lo, q.z, _MM_SHUFFLE(1, 1, 3, 3)), hi,
                                          _MM_SHUFFLE(1, 0, 2, 0)));
    if (n == 3) {
        _mm_store_ss(out + 8, _mm_movehl_ps(q.z, q.z));
        return;
    }
    _mm_storeu_ps(out + 8, _mm_shuffle_ps(_mm_shuffle_ps(q.z, hi, _MM_SHUFFLE(2, 2, 2, 2)),
                                          _mm_shuffle_ps(hi, q.z, _MM_SHUFFLE(3, 3, 3, 3)),
                                          _MM_SHUFFLE(2, 0, 2, 0)));
}

// mapPositionToScreen's perspective mapping of x and y, lane by lane: a lane
// whose z is not above 0 keeps its values, as there.
[[gnu::always_inline]] inline void mapPoints(FourPoints* p, const Viewport* vp) {
    const __m128 front = _mm_cmpgt_ps(p->z, _mm_setzero_ps());
    const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), p->z);
    const __m128 x = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(w, p->x), _mm_set1_ps(vp->scaleX)),
                                _mm_set1_ps(vp->offsetX));
    const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p->y, _mm_set1_ps(vp->scaleY)), w),
                                _mm_set1_ps(vp->offsetY));
    p->x = selectLanes(front, x, p->x);
    p->y = selectLanes(front, y, p->y);
}

// The lanes of v below lo and the lanes above hi, a bit a lane.
struct LaneSides {
    uint32_t below, above;
};

[[gnu::always_inline]] inline LaneSides laneSides(__m128 v, float lo, float hi) {
    return {static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(v, _mm_set1_ps(lo)))),
            static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(v, _mm_set1_ps(hi))))};
}

// Whether the lanes' viewCode or-ed is 1 or 4 (oneSide): every lane below,
// or none below and every one above.
[[gnu::always_inline]] inline bool allOneSide(LaneSides s) {
    return s.below == 0xF || (s.below == 0 && s.above == 0xF);
}

// viewClassOf of the lanes' viewCode or-ed on each axis, from their sides:
// a code is 2 where no lane is below or above, and has its 1 where some lane
// is below.
[[gnu::always_inline]] inline bool viewClassOfLanes(LaneSides x, LaneSides y, LaneSides z,
                                                    int32_t* cls) {
    if ((x.below | x.above | y.below | y.above | z.below | z.above) == 0) {
        *cls = 1;
    } else if (allOneSide(z)) {
        *cls = -1;
    } else if (z.below == 0) {
        *cls = (allOneSide(x) || allOneSide(y)) ? -1 : 0;
    } else {
        return false;
    }
    return true;
}

// The highest lane, as a walk of the vertices from -1e30 that keeps a value
// above the one kept finds it (a triangle's fourth lane repeats its first):
// a lane that is not a number gives way, and of equal values only the sign
// of a zero may differ from the walk's.
[[gnu::always_inline]] inline float highest(__m128 v) {
    const __m128 h = _mm_max_ps(v, _mm_set1_ps(-1e30f));
    const __m128 pairs = _mm_max_ps(h, _mm_shuffle_ps(h, h, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_cvtss_f32(_mm_max_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(0, 0, 0, 1))));
}

}  // namespace vlr
