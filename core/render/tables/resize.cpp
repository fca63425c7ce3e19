// Table resize: two-pass separable filtered resampling. Each destination
// column has a list of (source column, weight) pairs computed once; each
// destination row gets a list over the source rows as it is made. Source
// rows are read once each, filtered horizontally into a ring of R rows, and
// combined vertically. Memory is the destination width times the filter
// footprint, never the whole image. Everything is freed on every path.
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "core/render/options.h"
#include "core/render/tables/table_internal.h"

namespace vlr {
namespace {

// Resamples a two-dimensional table to the size of another with a chosen filter. filterOf supplies
// the kernel, capacity sizes the contribution lists and buildList fills them for both axes. In
// resizeTable a source row goes from inRow, through the column lists, into a ring slot as floats,
// and the slots named by the row list are then summed into outRow and stored. Four-channel rows
// use filterRow4 and combineRows4, and three-channel rows use plain loops. Source rows must be
// read in ascending order, because a row's slot is its number modulo R.
constexpr double kPi = 3.14159265358979323846;

double sinc(double u) {
    if (u == 0) return 1.0;
    u *= kPi;
    return std::sin(u) / u;
}

// The kernel f is zero beyond support on either side of its centre. The support is measured in
// source samples when enlarging.
struct Filter {
    double support;
    double (*f)(double);
};

// Open on one side and closed on the other, so a position midway between two samples takes only
// one of them: -0.5 gives 0 and 0.5 gives 1.
double boxF(double x) {
    return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
}
double triangleF(double x) {
    x = std::fabs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}
// The two pieces meet at 0.5, where both give 0.5.
double bellF(double x) {
    x = std::fabs(x);
    if (x < 0.5) return 0.75 - x * x;
    if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
    return 0.0;
}
// The centre weight is 2/3 and the neighbours at distance 1 get 1/6, so this filter softens the
// image even when the size does not change.
double bsplineF(double x) {
    x = std::fabs(x);
    if (x < 1) return 0.5 * x * x * x - x * x + 2.0 / 3.0;
    if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6.0;
    return 0.0;
}
double lanczos3F(double x) {
    if (std::fabs(x) >= 3.0) return 0.0;
    return sinc(x) * sinc(x / 3.0);
}
// Weights between 1 and 2 can be negative, about -0.035 at 1.5, so a sum can leave the range 0 to
// 255. The final clamp takes care of that.
double mitchellF(double x) {
    x = std::fabs(x);
    if (x < 1) return (7 * x * x * x - 12 * x * x + 16.0 / 3.0) / 6.0;
    if (x < 2) return (-7.0 / 3.0 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3.0) / 6.0;
    return 0.0;
}
double hermiteF(double x) {
    x = std::fabs(x);
    return x < 1.0 ? (2 * x - 3) * x * x + 1 : 0.0;
}

Filter filterOf(int type) {
    switch (type) {
        case 0:
            return {0.5, boxF};
        case 1:
            return {1.0, triangleF};
        case 2:
            return {1.5, bellF};
        case 3:
            return {2.0, bsplineF};
        case 4:
            return {3.0, lanczos3F};
        case 5:
            return {2.0, mitchellF};
        // Covers type 6, the default of resizeTable, and any other number outside 0 to 5.
        default:
            return {1.0, hermiteF};
    }
}

// The index is already folded into the source axis, so one list can name the same sample more than
// once near an edge.
struct Contrib {
    int32_t index;
    double weight;
};

// The list for destination position i over a source axis of n samples.
int32_t buildList(const Filter& fl, double scale, int32_t i, int32_t n, Contrib* out) {
    const double c = static_cast<double>(i) / scale;
    int32_t k = 0;
    // Reflects positions beyond the ends without repeating the edge sample: with n 5, -2 becomes 2
    // and 6 becomes 2. On very short axes one reflection is not enough, and the last two tests
    // then clamp the result to 0 to n - 1.
    auto source = [n](int64_t j) {
        if (j < 0) j = -j;
        if (j >= n) j = 2 * static_cast<int64_t>(n) - 2 - j;
        if (j < 0) j = 0;
        if (j > n - 1) j = n - 1;
        return static_cast<int32_t>(j);
    };
    // When enlarging, the filter keeps its own width and the weights are used as they come. Zero
    // weights are left out.
    if (scale >= 1.0) {
        const int64_t lo = static_cast<int64_t>(std::ceil(c - fl.support));
        const int64_t hi = static_cast<int64_t>(std::floor(c + fl.support));
        for (int64_t j = lo; j <= hi; ++j) {
            const double w = fl.f(c - static_cast<double>(j));
            if (w != 0) out[k++] = Contrib{source(j), w};
        }
        return k;
    }
    // When shrinking, the filter is stretched to cover the source samples that fall on one
    // destination sample. For the triangle at scale 0.5 and i 1, the centre is 2 and samples 0 to
    // 4 weigh 0, 0.5, 1, 0.5, 0; divided by their sum they become 0, 0.25, 0.5, 0.25, 0.
    const double width = fl.support / scale;
    const int64_t lo = static_cast<int64_t>(std::ceil(c - width));
    const int64_t hi = static_cast<int64_t>(std::floor(c + width));
    double sum = 0;
    for (int64_t j = lo; j <= hi; ++j) {
        const double w = fl.f((c - static_cast<double>(j)) * scale);
        out[k++] = Contrib{source(j), w};
        sum += w;
    }
    const double norm = sum != 0 ? 1.0 / sum : scale;
    for (int32_t m = 0; m < k; ++m) out[m].weight *= norm;
    return k;
}

// Four-channel rows, two channels to a register. Each sum is made in the
// same order and precision as the general loops below, so the results are
// the same to the bit.
void filterRow4(const uint8_t* in, int32_t W, const Contrib* lists, const int32_t* counts,
                int32_t cap, int32_t W2, double* wide, float* out) {
    // Bytes are widened once per row, because neighbouring destination columns read the same
    // samples again.
    for (int32_t x = 0; x < 4 * W; ++x) wide[x] = in[x];
    for (int32_t i = 0; i < W2; ++i) {
        const Contrib* list = lists + static_cast<size_t>(i) * cap;
        __m128d a = _mm_setzero_pd(), b = _mm_setzero_pd();
        for (int32_t m = 0; m < counts[i]; ++m) {
            const double* p = wide + static_cast<size_t>(list[m].index) * 4;
            const __m128d w = _mm_set1_pd(list[m].weight);
            a = _mm_add_pd(a, _mm_mul_pd(w, _mm_loadu_pd(p)));
            b = _mm_add_pd(b, _mm_mul_pd(w, _mm_loadu_pd(p + 2)));
        }
        _mm_storeu_ps(out + static_cast<size_t>(i) * 4,
                      _mm_movelh_ps(_mm_cvtpd_ps(a), _mm_cvtpd_ps(b)));
    }
}

void combineRows4(const float* const* slots, const Contrib* list, int32_t n, int32_t W2,
                  uint8_t* out) {
    // The zero must stay the second operand of _mm_max_pd below: that operation returns its second
    // operand when one is NaN, which is how NaN becomes 0.
    const __m128d lo = _mm_setzero_pd(), hi = _mm_set1_pd(255.0);
    for (int32_t i = 0; i < W2; ++i) {
        __m128d a = _mm_setzero_pd(), b = _mm_setzero_pd();
        for (int32_t m = 0; m < n; ++m) {
            const __m128 v = _mm_loadu_ps(slots[m] + static_cast<size_t>(i) * 4);
            const __m128d w = _mm_set1_pd(list[m].weight);
            a = _mm_add_pd(a, _mm_mul_pd(w, _mm_cvtps_pd(v)));
            b = _mm_add_pd(b, _mm_mul_pd(w, _mm_cvtps_pd(_mm_movehl_ps(v, v))));
        }
        // Clamped to 0 .. 255 (NaN to 0), then truncated.
        a = _mm_min_pd(_mm_max_pd(a, lo), hi);
        b = _mm_min_pd(_mm_max_pd(b, lo), hi);
        const __m128i ia = _mm_cvttpd_epi32(a), ib = _mm_cvttpd_epi32(b);
        const __m128i v = _mm_unpacklo_epi64(ia, ib);
        // The values are already within 0 to 255, so the saturating packs only narrow them. The
        // low 32 bits then hold the four channel bytes in order.
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());
        const int32_t word = _mm_cvtsi128_si32(packed);
        std::memcpy(out + static_cast<size_t>(i) * 4, &word, 4);
    }
}

// Upper bound for the entries buildList writes, which does no check of its own. The triangle at
// scale 0.5 has half width 2, giving 6 places for at most 5 entries.
int32_t capacity(const Filter& fl, double scale) {
    const double width = scale < 1.0 ? fl.support / scale : fl.support;
    return static_cast<int32_t>(width * 2 + 1) + 1;
}

}  // namespace

RenderStatus resizeTable(Table* src, Table* dst, const char* options) {
    if (src->maxDim != 1 || dst->maxDim != 1) return tableErr(rsNumDimensionsNotSupported);
    if (src->dataType != kDataRGBA8 && src->dataType != kDataRGB8)
        return tableErr(rsDatatypeNotSupported);
    if (dst->dataType != src->dataType) return tableErr(rsCantConvertData);
    int8_t type = 6;
    if (options != nullptr && *options != '\0') {
        const OptionDesc desc[] = {{"type", &type, optByte, 1, 0}, {nullptr, nullptr, 0, 0, 0}};
        if (RenderStatus rc = parseOptions(desc, options); rc != 0) return rc;
    }
    const Filter fl = filterOf(type);
    int32_t W, H, W2, H2;
    tableCurrentLevelSize(src, &W, &H);
    tableCurrentLevelSize(dst, &W2, &H2);
    if (W < 1 || H < 1 || W2 < 1 || H2 < 1) return tableErr(rsInvalidArgument);
    const double sx = static_cast<double>(W2) / W, sy = static_cast<double>(H2) / H;
    const int nc = src->dataType == kDataRGB8 ? 3 : 4;
    const int32_t colCap = capacity(fl, sx), rowCap = capacity(fl, sy);
    // The ring must hold the rows one destination row can reach. With half width 2 those are 5
    // rows, so row 5 takes the slot of row 0.
    const int32_t R = static_cast<int32_t>((sy < 1.0 ? fl.support / sy : fl.support) * 2 + 1);

    auto* colLists =
        static_cast<Contrib*>(getBytes(sizeof(Contrib) * static_cast<size_t>(colCap) * W2));
    auto* colCount = static_cast<int32_t*>(getBytes(sizeof(int32_t) * static_cast<size_t>(W2)));
    auto* rowList = static_cast<Contrib*>(getBytes(sizeof(Contrib) * static_cast<size_t>(rowCap)));
    auto* ring = static_cast<float*>(getBytes(sizeof(float) * static_cast<size_t>(R) * W2 * nc));
    auto* inRow = static_cast<uint8_t*>(getBytes(static_cast<size_t>(W) * nc));
    auto* outRow = static_cast<uint8_t*>(getBytes(static_cast<size_t>(W2) * nc));
    auto* rowSlots = static_cast<const float**>(getBytes(sizeof(float*) * size_t(rowCap)));
    auto* wide = static_cast<double*>(getBytes(sizeof(double) * static_cast<size_t>(W) * 4));
    // One test after all allocations is enough, because the loops below run only while rc is 0 and
    // control then reaches the frees at the end.
    RenderStatus rc =
        (colLists && colCount && rowList && ring && inRow && outRow && rowSlots && wide)
            ? 0
            : tableErr(rsNoMemory);
    for (int32_t i = 0; rc == 0 && i < W2; ++i)
        colCount[i] = buildList(fl, sx, i, W, colLists + static_cast<size_t>(i) * colCap);

    int32_t rowsRead = 0;  // source rows 0 .. rowsRead - 1 are filtered
    const double rowWidth = sy < 1.0 ? fl.support / sy : fl.support;
    for (int32_t r = 0; rc == 0 && r < H2; ++r) {
        const int32_t n = buildList(fl, sy, r, H, rowList);
        const double c = static_cast<double>(r) / sy;
        // Last source row that destination row r reaches. Halving 4 rows with the triangle, r 0
        // needs rows 0 to 2; r 1 would reach row 4, is cut to 3, and so reads only row 3.
        int64_t need = static_cast<int64_t>(std::floor(c + rowWidth));
        if (need > H - 1) need = H - 1;
        while (rc == 0 && rowsRead <= need) {
            const int32_t pos[2] = {0, rowsRead};
            int32_t got = 0;
            rc = src->getRun(src, pos, W, &got, inRow);
            if (rc != 0) break;
            float* slot = ring + static_cast<size_t>(rowsRead % R) * W2 * nc;
            if (nc == 4) {
                filterRow4(inRow, W, colLists, colCount, colCap, W2, wide, slot);
                ++rowsRead;
                continue;
            }
            for (int32_t i = 0; i < W2; ++i) {
                double acc[4] = {0, 0, 0, 0};
                const Contrib* list = colLists + static_cast<size_t>(i) * colCap;
                for (int32_t m = 0; m < colCount[i]; ++m) {
                    const uint8_t* p = inRow + static_cast<size_t>(list[m].index) * nc;
                    for (int ch = 0; ch < nc; ++ch) acc[ch] += list[m].weight * p[ch];
                }
                for (int ch = 0; ch < nc; ++ch)
                    slot[static_cast<size_t>(i) * nc + ch] = static_cast<float>(acc[ch]);
            }
            ++rowsRead;
        }
        if (rc != 0) break;
        for (int32_t m = 0; m < n; ++m)
            rowSlots[m] = ring + static_cast<size_t>(rowList[m].index % R) * W2 * nc;
        if (nc == 4) combineRows4(rowSlots, rowList, n, W2, outRow);
        for (int32_t i = 0; nc != 4 && i < W2; ++i) {
            double acc[4] = {0, 0, 0, 0};
            for (int32_t m = 0; m < n; ++m) {
                const float* slot = rowSlots[m];
                for (int ch = 0; ch < nc; ++ch)
                    acc[ch] += rowList[m].weight * slot[static_cast<size_t>(i) * nc + ch];
            }
            for (int ch = 0; ch < nc; ++ch) {
                double v = acc[ch];
                // Written as a negated test so that NaN also becomes 0. The conversion after the
                // clamp truncates, so 99.9 is stored as 99, the same as in combineRows4.
                if (!(v > 0)) v = 0;
                if (v > 255) v = 255;
                outRow[static_cast<size_t>(i) * nc + ch] = static_cast<uint8_t>(v);
            }
        }
        const int32_t pos[2] = {0, r};
        int32_t put = 0;
        rc = dst->putRun(dst, pos, W2, &put, outRow);
    }
    freeBytes(colLists);
    freeBytes(colCount);
    freeBytes(rowList);
    freeBytes(ring);
    freeBytes(inRow);
    freeBytes(outRow);
    freeBytes(rowSlots);
    freeBytes(wide);
    return rc == 0 ? 0 : statusAddCategory(rc, rsTableError);
}

}  // namespace vlr
