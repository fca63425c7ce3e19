// Table samplers: a texture coordinate to a value of a memory table. s runs
// along a row, t up the image (t = 1 is the top edge of row 0). Wrapping
// (repeat or a mirror flag) tiles the image; otherwise clamp holds the edge
// and border mode gives an empty value outside. Mip-mapped members choose
// levels from the footprint with fltlog2.
//
// Holds: every texel address is inside the level it reads, whatever the
// coordinates (infinities and NaN included).
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/render/tables/table_internal.h"

namespace vlr {
namespace {

// Turns texture coordinates into texel values, one at a time or in runs, and picks the function a
// table uses for it. setTableSampleType stores a member in t->sample by data type, shape and
// sample type, plus a vector member where there is one; tableSampleRun then recognises the plain
// 2D members by address and runs them in a loop that looks the level up once. In the 2D and
// mip-mapped paths tableLevel checks that a level fits the buffer, wrapAxis or plainAxis gives an
// index, a step and a weight per axis, and the texels are blended. Colour results are floats on
// the 0 to 255 scale of the bytes.
constexpr uint32_t kWrapBits = kTableRepeat | kTableMirrorS | kTableMirrorT;

float bitsFloat(uint32_t b) {
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}
// Just under 1, so that a clamped s still lands in the last texel: 256 * 0.99999 is about 255.997,
// index 255.
const float kAlmostOne = bitsFloat(0x3F7FFF58);   // 0.99999
// Just over 0, for t: in a 256-row image (1 - t) * 256 is about 255.997, the bottom row.
const float kAlmostZero = bitsFloat(0x3727C5AC);  // 0.00001

// Truncation toward zero that stays inside int32 for any float.
int32_t truncInt(double f) {
    // Converting a NaN or an out-of-range value to an integer is undefined in C++, so those are
    // replaced by 0 or the nearer end of int32 first.
    if (!(f == f)) return 0;
    if (f >= 2147483647.0) return INT32_MAX;
    if (f <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(f);
}

// Remainder in 0 to n - 1; n must be positive. C++ gives the remainder the sign of a, so -3 % 8 is
// -3 and becomes 5.
int32_t posMod(int64_t a, int32_t n) {
    if (a >= 0 && a < n) return static_cast<int32_t>(a);  // the common case, without a divide
    const int64_t r = a % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}

// Position on one axis: texel i, the offset to its blending partner and the partner's weight q. i
// + step stays inside the axis, and step is 0 where the partner is the texel itself.
struct Axis {
    int32_t i;
    int32_t step;  // to the neighbour, in texels of this axis
    float q;
};

// Wrapping index of scaled position f on an axis of n texels; c is the
// coordinate itself for the mirror parity.
Axis wrapAxis(float f, int32_t n, float c, bool mirror, bool zeroIsNegative) {
    Axis a{};
    if (!(f == f) || std::isinf(f)) f = 0;  // no position: the first texel
    int32_t i = truncInt(f);
    float q = f - static_cast<float>(i);
    if (f < 0) {
        // For f = -2.25 and n = 8, truncation gave i = -2 and q = -0.25; 1 - i = 3 becomes 8 - 3 =
        // 5 and q becomes 0.75, three quarters of the way from texel 5 to texel 6. The 64-bit
        // value keeps 1 - i from overflowing when truncInt returned INT32_MIN.
        i = posMod(1 - static_cast<int64_t>(i), n);
        if (i != 0) i = n - i;
        q += 1;
    } else {
        i = posMod(i, n);
    }
    if (q < 0) q = 0;
    // Adding 1 to a tiny negative q can round to exactly 1, and a position beyond int32 leaves a
    // huge difference; both fall back to weight 0.
    if (q >= 1) q = 0;
    if (mirror) {
        // Finds the parity of the tile c lies in; odd tiles run backwards. c = 1.5 truncates to 1,
        // odd, and 2.5 to 2, even. A negative c is shifted by -1 first, so -0.25 becomes -1.25,
        // tile -1, odd. zeroIsNegative puts +0 into that tile as well, but not -0.
        const bool negative = c < 0 || (zeroIsNegative && c == 0 && !std::signbit(c));
        const double cc = negative ? static_cast<double>(c) - 1.0 : c;
        // Taking fmod before the cast leaves -1, 0 or 1, so the conversion can't overflow for a
        // large coordinate.
        const int64_t tc =
            std::isfinite(cc) ? static_cast<int64_t>(std::fmod(std::trunc(cc), 2.0)) : 0;
        const bool odd = tc != 0;
        if (odd) i = n - 1 - i;
        // The next tile is a mirror image and begins with the same edge texel, so at a tile's end
        // the partner is the texel itself, step 0. In an odd tile the walk goes towards lower
        // indices.
        if (!odd)
            a.step = i == n - 1 ? 0 : 1;
        else
            a.step = i == 0 ? 0 : -1;
    } else {
        // The last texel blends with texel 0: at n = 8, i = 7 gives step -7. For n = 1 the step is
        // 0.
        a.step = i == n - 1 ? 1 - n : 1;
    }
    a.i = i;
    a.q = q;
    return a;
}

// Index and weight of scaled position f on an axis of n texels without
// wrapping. f is finite and inside [0, n] (rangeNonWrapping has brought the
// coordinates inside), so it converts without truncInt's range tests.
[[gnu::always_inline]] inline Axis plainAxis(float f, int32_t n) {
    Axis a{};
    int32_t i = static_cast<int32_t>(f);
    if (i < 0) i = 0;
    // f can equal n, for instance when 1 - t rounds to 1 for a tiny t, so the index has to be cut
    // to n - 1.
    if (i > n - 1) i = n - 1;
    a.i = i;
    a.q = f - static_cast<float>(i);
    if (a.q < 0 || a.q >= 1) a.q = 0;
    a.step = 1;
    // The last texel has no partner, so the edge is held by dropping the weight: n = 8 and f = 7.6
    // give texel 7 alone.
    if (i == n - 1) {
        a.step = 0;
        a.q = 0;
    }
    return a;
}

// Range handling of the non-wrapping mode; false: border value.
[[gnu::always_inline]] inline bool rangeNonWrapping(uint32_t flags, float* s, float* t) {
    // t excludes 0 because (1 - t) * h would then be h, one row past the end. Comparisons with NaN
    // are false, so a NaN counts as outside.
    const bool inside = *s >= 0 && *s < 1 && *t > 0 && *t < 1;
    if (inside) return true;
    if (flags & kTableClamp) {
        // Written as !(*s > 0) so that NaN goes to the edge together with the negative values; t
        // is treated the same way below.
        if (!(*s > 0)) *s = 0;
        if (*s >= 1) *s = kAlmostOne;
        if (*t > 1) *t = 1.0f;
        if (!(*t > 0)) *t = kAlmostZero;
        return true;
    }
    // Border mode still accepts the exact bottom edge, by moving t just inside the last row.
    if (*t == 0 && *s >= 0 && *s < 1) {
        *t = kAlmostZero;
        return true;
    }
    return false;
}

enum class Kind { RGBA8, RGB8, Bump };

// RGB8 stores three bytes but yields four channels, the fourth being an alpha that loadTexel fills
// in.
constexpr int channels(Kind k) {
    return k == Kind::Bump ? 2 : 4;
}
constexpr int texelSize(Kind k) {
    return k == Kind::RGBA8 ? 4 : k == Kind::RGB8 ? 3 : 8;
}

// Bump writes just v[0] and v[1], so code that handles it must stop at channels(k). Its memcpy
// also copes with texels that aren't aligned for float.
template <Kind k>
void loadTexel(const uint8_t* p, float* v) {
    if constexpr (k == Kind::RGBA8) {
        for (int c = 0; c < 4; ++c) v[c] = p[c];
    } else if constexpr (k == Kind::RGB8) {
        for (int c = 0; c < 3; ++c) v[c] = p[c];
        v[3] = 255;
    } else {
        std::memcpy(v, p, 8);
    }
}

// A null base with zero size marks a level that must not be read; sampleLevel answers it with
// false.
struct Level {
    const uint8_t* base;
    int32_t w, h;
};

#if defined(__SSE2__)
// Texel (x, y) of an RGBA8 level, its four bytes as four floats.
[[gnu::always_inline]] inline __m128 texelRGBA8(const Level& lv, int32_t x, int32_t y) {
    int32_t w;
    // Copies exactly the texel's four bytes, so the last texel of a level reads nothing beyond it.
    std::memcpy(&w, lv.base + (static_cast<int64_t>(y) * lv.w + x) * 4, 4);
    const __m128i zero = _mm_setzero_si128();
    // Interleaving with zero bytes, then with zero words, widens the unsigned bytes to 32-bit
    // integers for the float conversion.
    const __m128i b = _mm_unpacklo_epi8(_mm_cvtsi32_si128(w), zero);
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(b, zero));
}

// The bilinear blend of texels x0 and x1 of rows y0 and y1 with weights qx
// and qy (ux = 1 - qx, uy = 1 - qy), in a register.
[[gnu::always_inline]] inline __m128 bilinearRGBA8Value(const Level& lv, int32_t x0, int32_t y0,
                                                        int32_t x1, int32_t y1, float qx, float ux,
                                                        float qy, float uy) {
    const __m128 wx = _mm_set1_ps(qx), vx = _mm_set1_ps(ux);
    const __m128 wy = _mm_set1_ps(qy), vy = _mm_set1_ps(uy);
    // Blends along x in both rows first, then between the rows. With qx = 0.25, texels of 100 and
    // 200 give 125.
    const __m128 top =
        _mm_add_ps(_mm_mul_ps(texelRGBA8(lv, x0, y0), vx), _mm_mul_ps(texelRGBA8(lv, x1, y0), wx));
    const __m128 bottom =
        _mm_add_ps(_mm_mul_ps(texelRGBA8(lv, x0, y1), vx), _mm_mul_ps(texelRGBA8(lv, x1, y1), wx));
    return _mm_add_ps(_mm_mul_ps(top, vy), _mm_mul_ps(bottom, wy));
}

// bilinearRGBA8Value stored at out.
[[gnu::always_inline]] inline void bilinearRGBA8(const Level& lv, int32_t x0, int32_t y0,
                                                 int32_t x1, int32_t y1, float qx, float ux,
                                                 float qy, float uy, float* out) {
    _mm_storeu_ps(out, bilinearRGBA8Value(lv, x0, y0, x1, y1, qx, ux, qy, uy));
}

// plainAxis of four positions lane by lane: the index, the neighbour's index
// and the weight (0 where the neighbour is the texel itself).
[[gnu::always_inline]] inline void plainAxes4(__m128 f, int32_t n, __m128i* i, __m128i* next,
                                              __m128* q) {
    const __m128i last = _mm_set1_epi32(n - 1);
    __m128i k = _mm_cvttps_epi32(f);
    // SSE2 has no 32-bit integer min or max, so both clamps are built from compare masks. An
    // out-of-range conversion yields INT32_MIN and is cleared to 0 here with the other negatives.
    k = _mm_andnot_si128(_mm_cmplt_epi32(k, _mm_setzero_si128()), k);
    const __m128i over = _mm_cmpgt_epi32(k, last);
    k = _mm_or_si128(_mm_and_si128(over, last), _mm_andnot_si128(over, k));
    __m128 w = _mm_sub_ps(f, _mm_cvtepi32_ps(k));
    const __m128 out =
        _mm_or_ps(_mm_cmplt_ps(w, _mm_setzero_ps()), _mm_cmpge_ps(w, _mm_set1_ps(1)));
    w = _mm_andnot_ps(out, w);
    // Lanes at the last texel keep their own index as the neighbour and lose their weight, which
    // keeps the reads inside the level.
    const __m128i atLast = _mm_cmpeq_epi32(k, last);
    *q = _mm_andnot_ps(_mm_castsi128_ps(atLast), w);
    *next = _mm_add_epi32(k, _mm_andnot_si128(atLast, _mm_set1_epi32(1)));
    *i = k;
}

// Four bilinear samples of a non-wrapping RGBA8 level from st (s, t pairs);
// false, with nothing written, when a coordinate of the four is not inside
// the image (those go one at a time through sampleLevel).
[[gnu::always_inline]] inline bool plainFourRGBA8(const Level& lv, const float* st, float* out,
                                                  int32_t width) {
    const __m128 a = _mm_loadu_ps(st), b = _mm_loadu_ps(st + 4);
    // Separates the interleaved pairs: the even elements are s, the odd ones t.
    const __m128 s = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 t = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1);
    const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(s, zero), _mm_cmplt_ps(s, one)),
                                     _mm_and_ps(_mm_cmpgt_ps(t, zero), _mm_cmplt_ps(t, one)));
    // 15 means that all four lanes passed. The limits match the inside test of rangeNonWrapping,
    // so clamping and edge handling are left to the single-sample path.
    if (_mm_movemask_ps(inside) != 15) return false;
    __m128i ix, ix1, iy, iy1;
    __m128 qx, qy;
    plainAxes4(_mm_mul_ps(_mm_set1_ps(static_cast<float>(lv.w)), s), lv.w, &ix, &ix1, &qx);
    plainAxes4(_mm_mul_ps(_mm_sub_ps(one, t), _mm_set1_ps(static_cast<float>(lv.h))), lv.h, &iy,
               &iy1, &qy);
    // Texel addresses need plain integers, so the lanes are spilled to arrays and the four samples
    // are blended in turn.
    alignas(16) int32_t x0[4], x1[4], y0[4], y1[4];
    alignas(16) float wx[4], vx[4], wy[4], vy[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(x0), ix);
    _mm_store_si128(reinterpret_cast<__m128i*>(x1), ix1);
    _mm_store_si128(reinterpret_cast<__m128i*>(y0), iy);
    _mm_store_si128(reinterpret_cast<__m128i*>(y1), iy1);
    _mm_store_ps(wx, qx);
    _mm_store_ps(vx, _mm_sub_ps(one, qx));
    _mm_store_ps(wy, qy);
    _mm_store_ps(vy, _mm_sub_ps(one, qy));
    // Alpha above 255 becomes 255 (min(cap, v) keeps v unless cap < v, so
    // a NaN stays, as the test "v > 255" leaves it).
    const __m128 cap = _mm_setr_ps(INFINITY, INFINITY, INFINITY, 255.0f);
    // Each store writes four floats, so width has to be at least 4 or later samples overwrite
    // earlier ones.
    for (int k = 0; k < 4; ++k)
        _mm_storeu_ps(out + static_cast<int64_t>(width) * k,
                      _mm_min_ps(cap, bilinearRGBA8Value(lv, x0[k], y0[k], x1[k], y1[k], wx[k],
                                                         vx[k], wy[k], vy[k])));
    return true;
}
#endif

// Bilinear (or point) sample of one level; false: border value.
template <Kind k>
[[gnu::always_inline]] inline bool sampleLevel(const Level& lv, uint32_t flags, float s, float t,
                                               bool point, bool zeroIsNegative, float* out) {
    // A false return, here or after rangeNonWrapping, leaves out unwritten, so the caller has to
    // supply a value.
    if (lv.w < 1 || lv.h < 1 || lv.base == nullptr) return false;
    Axis ax, ay;
    // Any one wrap flag sends both axes through wrapAxis, so an image with just kTableMirrorS
    // repeats plainly along t.
    if (flags & kWrapBits) {
        ax = wrapAxis(static_cast<float>(lv.w) * s, lv.w, s, (flags & kTableMirrorS) != 0,
                      zeroIsNegative);
        // t runs upwards while rows are stored from the top, hence 1 - t; the mirror parity is
        // taken from t itself.
        ay = wrapAxis((1 - t) * static_cast<float>(lv.h), lv.h, t, (flags & kTableMirrorT) != 0,
                      zeroIsNegative);
    } else {
        if (!rangeNonWrapping(flags, &s, &t)) return false;
        ax = plainAxis(static_cast<float>(lv.w) * s, lv.w);
        ay = plainAxis((1 - t) * static_cast<float>(lv.h), lv.h);
    }
    const int ts = texelSize(k);
    auto at = [&](int32_t x, int32_t y) {
        return lv.base + (static_cast<int64_t>(y) * lv.w + x) * ts;
    };
#if defined(__SSE2__)
    if constexpr (k == Kind::RGBA8) {  // four bytes to four floats in one register
        if (point) {
            _mm_storeu_ps(out, texelRGBA8(lv, ax.i, ay.i));
            return true;
        }
        // A mirrored edge has step 0 but may still carry a weight; zeroing it returns the texel
        // exactly instead of blending it with itself.
        const float qx = ax.step ? ax.q : 0, qy = ay.step ? ay.q : 0;
        bilinearRGBA8(lv, ax.i, ay.i, ax.i + ax.step, ay.i + ay.step, qx, 1 - qx, qy, 1 - qy, out);
        return true;
    }
#endif
    float t00[4];
    loadTexel<k>(at(ax.i, ay.i), t00);
    const int nc = channels(k);
    if (point) {
        std::memcpy(out, t00, sizeof(float) * nc);
        return true;
    }
    const int32_t x1 = ax.i + ax.step, y1 = ay.i + ay.step;
    float t10[4], t01[4], t11[4];
    loadTexel<k>(at(x1, ay.i), t10);
    loadTexel<k>(at(ax.i, y1), t01);
    loadTexel<k>(at(x1, y1), t11);
    const float qx = ax.step ? ax.q : 0, qy = ay.step ? ay.q : 0;
#if defined(__SSE2__)
    // Bump is left to the loop below: loadTexel fills two of its four floats, and a four-float
    // store would write past its two results.
    if constexpr (k != Kind::Bump) {  // the four channels side by side, the same arithmetic
        const __m128 wx = _mm_set1_ps(qx), ux = _mm_set1_ps(1 - qx);
        const __m128 wy = _mm_set1_ps(qy), uy = _mm_set1_ps(1 - qy);
        const __m128 top =
            _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(t00), ux), _mm_mul_ps(_mm_loadu_ps(t10), wx));
        const __m128 bottom =
            _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(t01), ux), _mm_mul_ps(_mm_loadu_ps(t11), wx));
        _mm_storeu_ps(out, _mm_add_ps(_mm_mul_ps(top, uy), _mm_mul_ps(bottom, wy)));
        return true;
    }
#endif
    for (int c = 0; c < nc; ++c)
        out[c] =
            (t00[c] * (1 - qx) + t10[c] * qx) * (1 - qy) + (t01[c] * (1 - qx) + t11[c] * qx) * qy;
    return true;
}

void border(Kind k, float* out) {
    for (int c = 0; c < channels(k); ++c) out[c] = 0;
}

// level isn't range-checked: with a directory it has to be below levelCount, which chooseLevels
// ensures. Without one the table is a single image and level is ignored. The size test uses
// elementSize while samplers step by texelSize(k), so a member has to match the table's data type,
// as setTableSampleType arranges.
Level tableLevel(Table* tb, int level) {
    const TableLevelDirectory* d = tableLevels(tb);
    if ((tb->flags & kTableMipMapped) && d != nullptr && d->levelCount > 0) {
        const TableLevel& l = d->levels[level];
        // 16 by 16 texels of 4 bytes at offset 1024 need 2048 bytes. The 64-bit arithmetic keeps
        // large sizes from wrapping past the test.
        const int64_t need = static_cast<int64_t>(l.offset) +
                             static_cast<int64_t>(l.width) * l.height * tb->elementSize;
        if (need > static_cast<int64_t>(tb->dataBytes)) return Level{nullptr, 0, 0};
        return Level{tb->data + l.offset, l.width, l.height};
    }
    const int64_t need =
        static_cast<int64_t>(tb->resolution[0]) * tb->resolution[1] * tb->elementSize;
    if (need > static_cast<int64_t>(tb->dataBytes)) return Level{nullptr, 0, 0};
    return Level{tb->data, tb->resolution[0], tb->resolution[1]};
}

// The level pair and weight for a footprint.
void chooseLevels(const TableLevelDirectory* d, const float* footprint, int* k, int* k2,
                  float* weight) {
    *k = *k2 = 0;
    *weight = 0;
    // No directory, a single level or no footprint leaves level 0 with weight 0.
    if (d == nullptr || d->levelCount <= 1 || footprint == nullptr) return;
    // If *footprint * minSide is 3, L is log2(3) = 1.585: levels 1 and 2 with weight 0.585. A bias
    // of 1 lowers that to levels 0 and 1 with the same weight.
    float L = fltlog2(*footprint * static_cast<float>(d->minSide));
    if (d->bias != 0) {
        L -= d->bias;
        if (L < 0) L = 0;
    }
    // Strictly below the last level, so that *k + 1 still exists; from there on the last level is
    // used alone.
    if (L < static_cast<float>(d->levelCount - 1)) {
        *k = truncInt(L);
        *k2 = *k + 1;
        *weight = L - static_cast<float>(*k);
    } else {
        *k = *k2 = d->levelCount - 1;
    }
}

// Ignores the footprint and samples level 0. A coordinate in the border isn't an error: the result
// is zeros and the status 0.
template <Kind K, bool Point>
RenderStatus sample2DMember(Table* tb, const float* st, const void*, void* result) {
    float* out = static_cast<float*>(result);
    if (!sampleLevel<K>(tableLevel(tb, 0), tb->flags, st[0], st[1], Point, false, out)) {
        border(K, out);
        return 0;
    }
    // Keeps rounding in the blend from taking alpha above 255.
    if (K == Kind::RGBA8 && out[3] > 255) out[3] = 255;
    return 0;
}

// A run of samples through one 2D member: the level is found once.
template <Kind K, bool Point>
void sample2DRun(Table* tb, const float* st, float* out, int32_t width, int32_t n) {
    // tableSampleRun uses this in place of calls to sample2DMember, so the two have to give the
    // same values. width is the distance in floats from one result to the next.
    const Level lv = tableLevel(tb, 0);
    const uint32_t flags = tb->flags;
    auto one = [&](int32_t i) {
        float* o = out + static_cast<int64_t>(width) * i;
        if (!sampleLevel<K>(lv, flags, st[2 * i], st[2 * i + 1], Point, false, o)) {
            border(K, o);
            return;
        }
        if (K == Kind::RGBA8 && o[3] > 255) o[3] = 255;
    };
    int32_t i = 0;
#if defined(__SSE2__)
    // Four at a time in a non-wrapping image; a four with a coordinate
    // outside the image goes one by one.
    if constexpr (K == Kind::RGBA8 && !Point) {
        // The level is tested here because plainFourRGBA8 reads it unchecked. With n = 10, eight
        // samples go as two fours and the loop below does the last two; for a wrapping image i
        // stays 0 and that loop does them all.
        if (!(flags & kWrapBits) && lv.w >= 1 && lv.h >= 1 && lv.base != nullptr)
            for (; i + 4 <= n; i += 4)
                if (!plainFourRGBA8(lv, st + 2 * i, out + static_cast<int64_t>(width) * i, width))
                    for (int32_t k = i; k < i + 4; ++k) one(k);
    }
#endif
    for (; i < n; ++i) one(i);
}

template <Kind K>
RenderStatus sampleMipMember(Table* tb, const float* st, const void* fp, void* result) {
    float* out = static_cast<float*>(result);
    int k, k2;
    float wgt;
    chooseLevels(tableLevels(tb), static_cast<const float*>(fp), &k, &k2, &wgt);
    // Passes zeroIsNegative as true, unlike the plain 2D members; it matters just for mirrored
    // tables at a coordinate of +0.
    if (!sampleLevel<K>(tableLevel(tb, k), tb->flags, st[0], st[1], false, true, out)) {
        border(K, out);
        return 0;
    }
    if (wgt != 0) {
        float v2[4];
        // If the second level can't be read, the value of the first stands alone.
        if (sampleLevel<K>(tableLevel(tb, k2), tb->flags, st[0], st[1], false, true, v2))
            for (int c = 0; c < channels(K); ++c) out[c] = out[c] * (1 - wgt) + v2[c] * wgt;
    }
    // Restores the alpha that blending may have rounded away from 255.
    if (K == Kind::RGB8) out[3] = 255;
    if (K == Kind::RGBA8 && out[3] > 255) out[3] = 255;
    return 0;
}

// One-dimensional members: fx = (length - 1) s.
template <Kind K>
RenderStatus sample1DMember(Table* tb, const float* sp, const void*, void* result) {
    float* out = static_cast<float*>(result);
    const int32_t n = tb->resolution[0];
    float s = sp[0];
    if (n < 1 || static_cast<int64_t>(n) * tb->elementSize > static_cast<int64_t>(tb->dataBytes)) {
        border(K, out);
        return 0;
    }
    // Clamp and mirror flags aren't consulted: without repeat, NaN and values outside 0 to 1 give
    // the border value.
    if (!(tb->flags & kTableRepeat)) {
        if (!(s >= 0 && s <= 1)) {
            border(K, out);
            return 0;
        }
    } else if (!(s >= 0 && s <= 1)) {
        // 1.25 becomes 0.25 and -0.25 becomes 0.75. s = 1 doesn't get here and stays on the last
        // texel.
        s = std::isfinite(s) ? s - std::floor(s) : 0;  // repeat tiles the ramp
    }
    // Both ends of the range fall exactly on texels, unlike width * s in 2D: with n = 256, s = 1
    // gives 255 and s = 0.5 gives 127.5, halfway between texels 127 and 128.
    const float fx = static_cast<float>(n - 1) * s;
    int32_t i = truncInt(fx);
    if (i > n - 1) i = n - 1;
    if (i < 0) i = 0;
    const float q = fx - static_cast<float>(i);
    const int ts = texelSize(K);
    float a[4];
    loadTexel<K>(tb->data + static_cast<int64_t>(i) * ts, a);
    // The last texel has no right neighbour to load, so it is returned as it is.
    if (i >= n - 1) {
        std::memcpy(out, a, sizeof(float) * channels(K));
        return 0;
    }
    float b[4];
    loadTexel<K>(tb->data + static_cast<int64_t>(i + 1) * ts, b);
    for (int c = 0; c < channels(K); ++c) out[c] = a[c] * (1 - q) + b[c] * q;
    return 0;
}

// Holds the end values outside 0 to 1, with NaN going to the first entry. Callers must have
// checked that the table has at least one entry and that its entries fit the buffer.
float byteAt(const Table* tb, float s) {
    const int32_t n = tb->resolution[0];
    const uint8_t* d = tb->data;
    if (!(s >= 0)) return d[0];
    if (s > 1) return d[n - 1];
    const float fx = static_cast<float>(n - 1) * s;
    int32_t i = truncInt(fx);
    if (i >= n - 1) return d[n - 1];
    const float q = fx - static_cast<float>(i);
    return d[i] * (1 - q) + d[i + 1] * q;
}

// Writes a single byte, not floats, and drops the fraction: 127.5 is stored as 127.
RenderStatus s1DByteTbl(Table* tb, const float* sp, const void*, void* result) {
    auto* out = static_cast<uint8_t*>(result);
    if (tb->resolution[0] < 1 || static_cast<size_t>(tb->resolution[0]) > tb->dataBytes) {
        *out = 0;
        return 0;
    }
    float s = sp[0];
    if ((tb->flags & kTableRepeat) && std::isfinite(s) && (s < 0 || s > 1)) s -= std::floor(s);
    *out = static_cast<uint8_t>(byteAt(tb, s));
    return 0;
}

// Writes a float per sample, so the fraction that s1DByteTbl drops is kept here.
RenderStatus vs1DByteTbl(Table* tb, const float* s, const float*, void* results, int32_t n) {
    auto* out = static_cast<float*>(results);
    if (tb->resolution[0] < 1 || static_cast<size_t>(tb->resolution[0]) > tb->dataBytes) {
        for (int32_t i = 0; i < n; ++i) out[i] = 0;
        return 0;
    }
    for (int32_t i = 0; i < n; ++i) out[i] = byteAt(tb, s[i]);
    return 0;
}

// Can be installed for a depth table, but a sample taken through it is refused.
RenderStatus smplDepth(Table*, const float*, const void*, void*) {
    return tableErr(rsSampletypeNotSupported);
}

// Vector mip-mapped samplers: repeat addressing only.
template <Kind K>
RenderStatus vectorMip(Table* tb, const float* st, const float* fps, void* results, int32_t n) {
    // Without repeat it returns 1 before touching results, so a caller has to check the status.
    if (!(tb->flags & kTableRepeat)) return 1;
    auto* out = static_cast<float*>(results);
    const TableLevelDirectory* d = tableLevels(tb);
    const int nc = channels(K);
    const bool opaque = (tb->flags & kTableOpaque) != 0;
    for (int32_t i = 0; i < n; ++i) {
        int k, k2;
        float wgt;
        chooseLevels(d, fps ? &fps[i] : nullptr, &k, &k2, &wgt);
        // Zeroed so that a level skipped for not fitting the buffer contributes zeros.
        float v[2][4] = {};
        const int levelsUsed = wgt != 0 ? 2 : 1;
        for (int li = 0; li < levelsUsed; ++li) {
            const Level lv = tableLevel(tb, li == 0 ? k : k2);
            if (lv.base == nullptr) continue;
            const float s = st[2 * i], t = st[2 * i + 1];
            const float fx = static_cast<float>(lv.w) * s,
                        fy = static_cast<float>(lv.h) - t * static_cast<float>(lv.h);
            const Axis ax = wrapAxis(fx, lv.w, s, false, false);
            const Axis ay = wrapAxis(fy, lv.h, t, false, false);
            const int ts = texelSize(K);
            auto at = [&](int32_t x, int32_t y) {
                return lv.base + (static_cast<int64_t>(y) * lv.w + x) * ts;
            };
            float a[4], b[4], c[4], e[4];
            loadTexel<K>(at(ax.i, ay.i), a);
            loadTexel<K>(at(ax.i + ax.step, ay.i), b);
            loadTexel<K>(at(ax.i, ay.i + ay.step), c);
            loadTexel<K>(at(ax.i + ax.step, ay.i + ay.step), e);
            for (int ch = 0; ch < nc; ++ch)
                v[li][ch] = (a[ch] * (1 - ax.q) + b[ch] * ax.q) * (1 - ay.q) +
                            (c[ch] * (1 - ax.q) + e[ch] * ax.q) * ay.q;
            // Done per level before the blend, so an opaque table ends at 255 whatever alpha it
            // stores.
            if (K != Kind::Bump && (K == Kind::RGB8 || opaque)) v[li][3] = 255;
        }
        // Results are packed nc floats apart, two for Bump and four otherwise; unlike in
        // sample2DRun there is no width from the caller.
        float* o = out + static_cast<size_t>(i) * nc;
        for (int ch = 0; ch < nc; ++ch)
            o[ch] = levelsUsed == 2 ? v[0][ch] * (1 - wgt) + v[1][ch] * wgt : v[0][ch];
        if (K != Kind::Bump && o[3] > 254.5f) o[3] = 255;
    }
    return 0;
}

// Chooses the layout from the data type at call time, so one pointer serves both colour formats.
RenderStatus vsmplRGBA8MM(Table* tb, const float* st, const float* fps, void* results, int32_t n) {
    return tb->dataType == kDataRGB8 ? vectorMip<Kind::RGB8>(tb, st, fps, results, n)
                                     : vectorMip<Kind::RGBA8>(tb, st, fps, results, n);
}

// Cube environments: six square faces side by side, sampled per face.
template <Kind K>
RenderStatus cubeMember(Table* tb, const float* st, const void* facep, void* result) {
    float* out = static_cast<float*>(result);
    const Level lv = tableLevel(tb, 0);
    // If W isn't a multiple of 6, the leftover columns on the right are not used.
    const int32_t W = lv.w, H = lv.h, F = W / 6;
    // The third argument, a footprint for the mip-mapped members, points to an int face number
    // here; null means face 0.
    int face = facep ? *static_cast<const int*>(facep) : 0;
    if (face < 0 || face > 5 || F < 1 || H < 1 || lv.base == nullptr) {
        border(K, out);
        return 0;
    }
    float s = st[0], t = st[1];
    // Coordinates are clamped whatever the table's flags are, and the negated tests send NaN to
    // the low edge as well.
    if (!(s >= 0)) s = 0;
    if (s >= 1) s = kAlmostOne;
    if (!(t > 0)) t = kAlmostZero;
    if (t > 1) t = 1.0f;
    const float x = static_cast<float>(F) * s, y = (1 - t) * static_cast<float>(H);
    int32_t ix = truncInt(x), iy = truncInt(y);
    if (ix > F - 1) ix = F - 1;
    if (iy > H - 1) iy = H - 1;
    // Blending stops at the edge of the face, because the next column in the buffer belongs to
    // another face.
    const float fx = ix < F - 1 ? x - static_cast<float>(ix) : 0;
    const float fy = iy < H - 1 ? y - static_cast<float>(iy) : 0;
    const int ts = texelSize(K);
    auto at = [&](int32_t cx, int32_t cy) {
        // With W = 768 a face is 128 wide, so column 5 of face 2 is buffer column 261.
        return lv.base + (static_cast<int64_t>(cy) * W + static_cast<int64_t>(face) * F + cx) * ts;
    };
    const int32_t x1 = ix < F - 1 ? ix + 1 : ix, y1 = iy < H - 1 ? iy + 1 : iy;
    float p00[4], p10[4], p01[4], p11[4];
    loadTexel<K>(at(ix, iy), p00);
    loadTexel<K>(at(x1, iy), p10);
    loadTexel<K>(at(ix, y1), p01);
    loadTexel<K>(at(x1, y1), p11);
    // Four channels suit the kinds this is instantiated for, RGBA8 and RGB8; Bump would leave two
    // of them unset.
    for (int c = 0; c < 4; ++c)
        out[c] =
            (1 - fy) * ((1 - fx) * p00[c] + fx * p10[c]) + fy * ((1 - fx) * p01[c] + fx * p11[c]);
    if (K == Kind::RGB8) out[3] = 255;
    if (out[3] > 255) out[3] = 255;
    return 0;
}

}  // namespace

// Exported names of the members.
RenderStatus smplRGBA8Pt(Table* t, const float* c, const void* f, void* r) {
    // tableSampleRun recognises the point and bilinear 2D members by the addresses of these
    // functions. A new member without a branch there still works, through the slower loop that
    // calls it once per sample.
    return sample2DMember<Kind::RGBA8, true>(t, c, f, r);
}
RenderStatus smplRGB8Pt(Table* t, const float* c, const void* f, void* r) {
    return sample2DMember<Kind::RGB8, true>(t, c, f, r);
}
RenderStatus smplBumpPt(Table* t, const float* c, const void* f, void* r) {
    return sample2DMember<Kind::Bump, true>(t, c, f, r);
}
RenderStatus s2DRGBA8Tbl(Table* t, const float* c, const void* f, void* r) {
    return sample2DMember<Kind::RGBA8, false>(t, c, f, r);
}
RenderStatus s2DRGB8Tbl(Table* t, const float* c, const void* f, void* r) {
    return sample2DMember<Kind::RGB8, false>(t, c, f, r);
}
RenderStatus s2DBumpTbl(Table* t, const float* c, const void* f, void* r) {
    return sample2DMember<Kind::Bump, false>(t, c, f, r);
}
RenderStatus s1DRGBA8Tbl(Table* t, const float* c, const void* f, void* r) {
    return sample1DMember<Kind::RGBA8>(t, c, f, r);
}
RenderStatus s1DRGB8Tbl(Table* t, const float* c, const void* f, void* r) {
    return sample1DMember<Kind::RGB8>(t, c, f, r);
}
RenderStatus smplRGBA8MM(Table* t, const float* c, const void* f, void* r) {
    return sampleMipMember<Kind::RGBA8>(t, c, f, r);
}
RenderStatus smplRGB8MM(Table* t, const float* c, const void* f, void* r) {
    return sampleMipMember<Kind::RGB8>(t, c, f, r);
}
RenderStatus smplBumpMM(Table* t, const float* c, const void* f, void* r) {
    return sampleMipMember<Kind::Bump>(t, c, f, r);
}
RenderStatus s2DCubeEnv(Table* t, const float* c, const void* f, void* r) {
    return cubeMember<Kind::RGBA8>(t, c, f, r);
}
RenderStatus s2DRGB8CbEnv(Table* t, const float* c, const void* f, void* r) {
    return cubeMember<Kind::RGB8>(t, c, f, r);
}
RenderStatus vsmplBumpMM(Table* t, const float* c, const float* f, void* r, int32_t n) {
    return vectorMip<Kind::Bump>(t, c, f, r, n);
}

// The six 2D members go to sample2DRun, which takes no footprints, so fp is ignored for them. st
// advances two floats a sample whichever function is installed.
RenderStatus tableSampleRun(Table* t, const float* st, const float* fp, float* out, int32_t width,
                            int32_t n) {
    const TableSampleFn s = t->sample;
    if (s == s2DRGBA8Tbl) {
        sample2DRun<Kind::RGBA8, false>(t, st, out, width, n);
    } else if (s == s2DRGB8Tbl) {
        sample2DRun<Kind::RGB8, false>(t, st, out, width, n);
    } else if (s == s2DBumpTbl) {
        sample2DRun<Kind::Bump, false>(t, st, out, width, n);
    } else if (s == smplRGBA8Pt) {
        sample2DRun<Kind::RGBA8, true>(t, st, out, width, n);
    } else if (s == smplRGB8Pt) {
        sample2DRun<Kind::RGB8, true>(t, st, out, width, n);
    } else if (s == smplBumpPt) {
        sample2DRun<Kind::Bump, true>(t, st, out, width, n);
    } else {
        RenderStatus rc = 0;
        // Stops at the first non-zero status and returns it; results written before that stay in
        // out.
        for (int32_t i = 0; i < n && rc == 0; ++i)
            rc = s(t, st + 2 * i, fp ? fp + i : nullptr, out + static_cast<int64_t>(width) * i);
        return rc;
    }
    return 0;
}

// Approximates log2 with straight lines between whole numbers, held to 0 to 10. For x = 2.5, y is
// 1.5 and k is 1, giving 1 + 0.5 * (1.585 - 1) = 1.29 against a true 1.32.
float fltlog2(float x) {
    static float table[1024];
    static bool ready = false;
    if (!ready) {
        for (int k = 0; k < 1024; ++k)
            table[k] = static_cast<float>(std::log2(static_cast<double>(k + 1)));
        ready = true;
    }
    // Catches NaN as well as values up to 1, so the index below can't be negative.
    if (!(x > 1)) return 0;
    const float y = x - 1;
    // Keeps k at 1022 or less, so that table[k + 1] exists; 10 is log2(1024).
    if (y >= 1023) return 10;
    const int k = static_cast<int>(y);
    return table[k] + (y - static_cast<float>(k)) * (table[k + 1] - table[k]);
}

RenderStatus setTableSampleType(Table* t, int32_t sampleType, uint32_t, TableSampleFn user) {
    if (t->memOrg != kMemResident) {
        // Replaces a member chosen earlier, so that a table outside memory isn't sampled through
        // it.
        t->sample = sampleNeedsMemResident;
        return tableErr(rsNeedsMemResident);
    }
    // Type 0 and a user function go together; either one without the other is refused.
    if ((sampleType == 0) != (user != nullptr)) return tableErr(rsInvalidArgument);
    if (sampleType == 0) {
        t->sample = user;
        t->sampleType = 0;
        return 0;
    }
    // -1 asks for the default: mip-mapped sampling if the table has levels, bilinear otherwise.
    if (sampleType == -1) sampleType = (t->flags & kTableMipMapped) ? 3 : 2;
    if (sampleType == 3 && !(t->flags & kTableMipMapped)) return tableErr(rsTableNotMipped);
    const int dims = t->maxDim + 1;
    const bool cube = (t->flags & kTableCube) != 0;
    const int dt = t->dataType;
    TableSampleFn s = nullptr;
    // Starts from the current pointer, so a member without a vector form leaves sampleFiltered as
    // it was and clears kTableHasVector instead.
    TableVectorSampleFn v = t->sampleFiltered;
    bool vector = false;
    switch (sampleType) {
        case 1:
            s = dt == kDataRGBA8  ? smplRGBA8Pt
                : dt == kDataBump ? smplBumpPt
                : dt == kDataRGB8 ? smplRGB8Pt
                                  : nullptr;
            break;
        case 2:
            if (dims == 1) {
                if (dt == kDataRGBA8) s = s1DRGBA8Tbl;
                if (dt == kDataRGB8) s = s1DRGB8Tbl;
                if (dt == kDataByte) {
                    s = s1DByteTbl;
                    v = vs1DByteTbl;
                    vector = true;
                }
            } else if (dims == 2) {
                if (dt == kDataRGBA8) s = cube ? s2DCubeEnv : s2DRGBA8Tbl;
                if (dt == kDataBump) s = s2DBumpTbl;
                if (dt == kDataDepth) s = smplDepth;
                if (dt == kDataRGB8) s = cube ? s2DRGB8CbEnv : s2DRGB8Tbl;
            }
            break;
        case 3:
            if (dt == kDataRGBA8 || dt == kDataRGB8) {
                // Cube tables get the plain cube member even for type 3; it reads level 0 and has
                // no vector form.
                s = cube ? (dt == kDataRGBA8 ? s2DCubeEnv : s2DRGB8CbEnv)
                         : (dt == kDataRGBA8 ? smplRGBA8MM : smplRGB8MM);
                if (!cube) {
                    v = vsmplRGBA8MM;
                    vector = true;
                }
            } else if (dt == kDataBump) {
                s = smplBumpMM;
                v = vsmplBumpMM;
                vector = true;
            }
            break;
        default:
            break;
    }
    // Combinations that no case matched arrive here with s null. The table hasn't been changed
    // yet, so it keeps its previous member.
    if (s == nullptr) return tableErr(rsSampletypeNotSupported);
    t->sample = s;
    t->sampleFiltered = v;
    if (vector)
        t->flags |= kTableHasVector;
    else
        t->flags &= ~kTableHasVector;
    t->sampleType = sampleType;
    return 0;
}

}  // namespace vlr
