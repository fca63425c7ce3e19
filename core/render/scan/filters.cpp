// Run filters of filter types 1 to 5: the shaded runs of each scan row, in
// x order and without gaps, become image pixels. Type 1 takes the colour
// over a pixel's left edge; types 2 to 5 weight colours by the part of the
// pixel they cover at 1/16-pixel resolution; types 3, 4 and 5 blend 2, 3 or
// 4 scan rows per image row with fixed weights, sharing boundary rows. The
// vertical stages keep each row run-length coded in the output
// description's line buffers, so a long run of one colour stays one entry.
#include <cstring>

#include <emmintrin.h>

#include "core/render/scan/run_pixels.h"
#include "core/render/scan/scan_internal.h"

namespace vlr {

namespace {

uint8_t* rowPixels(const OutputDesc* od, int32_t pixel) {
    if (od->rowBuffer == nullptr || *od->rowBuffer == nullptr) return nullptr;
    return static_cast<uint8_t*>(*od->rowBuffer) + 4 * static_cast<size_t>(pixel);
}

[[gnu::always_inline]] inline void put(const OutputDesc* od, int32_t pixel, const float c[4],
                                       int32_t n) {
    if (n <= 0 || pixel < 0 || pixel + n > od->window[2] + 1) {
        // Runs never leave the row; a run past the end is cut to it.
        if (n <= 0 || pixel > od->window[2]) return;
        if (pixel + n > od->window[2] + 1) n = od->window[2] + 1 - pixel;
    }
    if (uint8_t* p = rowPixels(od, pixel)) writeRunPixels(p, c, n);
}

RenderStatus filterBeginCommon(FilterState* f) {
    std::memset(f, 0, sizeof *f);
    f->row = 0xFFFF;
    f->lastRow = -1;
    for (int i = 0; i <= 16; ++i) f->coverage[i] = static_cast<float>(i) / 16.0f;
    return 0;
}

RenderStatus filterEndNone(FilterState*) {
    return 0;
}

void startRow(FilterState* f, int32_t row) {
    if (row != f->row) {
        f->pixel = 0;
        f->row = static_cast<uint16_t>(row);
    }
}

[[gnu::always_inline]] inline void bldRunNHNV(OutputDesc* od, Skeleton* s, const float c[4],
                                              int32_t row, int32_t x0, int32_t x1) {
    FilterState* f = &s->filter;
    startRow(f, row);
    const int32_t n = (x1 >> 16) - (x0 >> 16);
    if (n > 0) {
        put(od, f->pixel, c, n);
        f->pixel = static_cast<uint16_t>(f->pixel + n);
    }
}

// --- vertical stages -----------------------------------------------------------

// A row set: the four channels of each pixel side by side (16 bytes a
// pixel), and the 16-bit run lengths.
struct RowSet {
    float* px;
    int16_t* len;
};

RowSet setOf(OutputDesc* od, int32_t which) {
    RowSet r;
    r.px = static_cast<float*>(od->lineBuffers[which * 5]);
    r.len = static_cast<int16_t*>(od->lineBuffers[which * 5 + 4]);
    return r;
}

// Adds w x c over n pixels from i, splitting runs where they end inside.
// With scale > 0 each finished run is also written to the image row.
[[gnu::always_inline]] inline void setAdd(OutputDesc* od, RowSet s, int32_t i, int32_t n,
                                          const float c[4], float w, float scale) {
    const __m128 add = _mm_mul_ps(_mm_set1_ps(w), _mm_loadu_ps(c));
    while (n > 0) {
        int32_t len = s.len[i];
        if (len <= 0) len = n;  // never restarted: treat as one run
        float* at = s.px + 4 * static_cast<size_t>(i);
        const __m128 old = _mm_loadu_ps(at);
        if (len > n) {
            s.len[i + n] = static_cast<int16_t>(len - n);
            _mm_storeu_ps(at + 4 * static_cast<size_t>(n), old);
            len = n;
        }
        s.len[i] = static_cast<int16_t>(len);
        const __m128 sum = _mm_add_ps(old, add);
        _mm_storeu_ps(at, sum);
        if (scale > 0) {
            alignas(16) float out[4];
            _mm_store_ps(out, _mm_mul_ps(sum, _mm_set1_ps(scale)));
            put(od, i, out, len);
        }
        n -= len;
        i += len;
    }
}

[[gnu::always_inline]] inline void setStore(RowSet s, int32_t i, int32_t n, const float c[4]) {
    _mm_storeu_ps(s.px + 4 * static_cast<size_t>(i), _mm_loadu_ps(c));
    s.len[i] = static_cast<int16_t>(n);
}

int32_t gridRowsOf(const Skeleton* s, const OutputDesc* od) {
    const ScanRenderer* r = reinterpret_cast<const ScanRenderer*>(s->renderer);
    const ImageDesc* img = s->renderer->imageDesc;
    if (img && (img->imageFlags & kImageCrop)) return od->gridRows - r->cropFirstRow;
    return od->gridRows;
}

// A new scan row returns the accumulation indices to 0 and notes whether the
// row's boundary runs are written out (all but the grid's first row).
void newRowIndices(const OutputDesc* od, const Skeleton* s, FilterState* f, int32_t y) {
    if (y != f->lastRow) {
        f->lastRow = y;
        f->index1 = 0;
        f->index2 = 0;
        f->emitRow = gridRowsOf(s, od) - y != 1;
    }
}

[[gnu::always_inline]] inline void stageAHSV(OutputDesc* od, Skeleton* s, const float c[4],
                                             int32_t n) {
    FilterState* f = &s->filter;
    const int32_t y = f->row;
    const int32_t i = f->pixel;
    RowSet set = setOf(od, 0);
    if (y & 1) {
        setAdd(od, set, i, n, c, 2.0f, 0);
    } else {
        if (f->emitRow) setAdd(od, set, i, n, c, 1.0f, 0.25f);
        setStore(set, i, n, c);
    }
}

[[gnu::always_inline]] inline void stage3(OutputDesc* od, Skeleton* s, const float c[4],
                                          int32_t n) {
    FilterState* f = &s->filter;
    const int32_t y = f->row;
    const int32_t i = f->pixel;
    RowSet set = setOf(od, 0);
    if (y % 3 != 0) {
        setAdd(od, set, i, n, c, 3.0f, 0);
    } else {
        if (f->emitRow) setAdd(od, set, i, n, c, 1.0f, 0.125f);
        setStore(set, i, n, c);
    }
}

void stage4(OutputDesc* od, Skeleton* s, const float c[4], int32_t n) {
    FilterState* f = &s->filter;
    const int32_t y = f->row;
    const int32_t i = f->pixel;
    const int32_t p = (y + 1) % 4;
    if (y != f->lastRow) {
        f->lastRow = y;
        f->skipSecond = y < 3;
        f->skipFirst = gridRowsOf(s, od) - 4 < y;
        if (p == 0) f->toggle ^= 1;
    }
    RowSet first = setOf(od, f->toggle), second = setOf(od, f->toggle ^ 1);
    if (!f->skipFirst) {
        switch (p) {
            case 0:
                setAdd(od, first, i, n, c, 4.0f, 0);
                break;
            case 1:
                setAdd(od, first, i, n, c, 1.0f, 0.0625f);
                break;
            case 2:
                setAdd(od, first, i, n, c, 2.0f, 0);
                break;
            default:
                setAdd(od, first, i, n, c, 3.0f, 0);
                break;
        }
    }
    if (!f->skipSecond) {
        switch (p) {
            case 1:
                setAdd(od, second, i, n, c, 3.0f, 0);
                break;
            case 2:
                setAdd(od, second, i, n, c, 2.0f, 0);
                break;
            case 3:
                setStore(second, i, n, c);
                break;
            default:
                break;
        }
    }
}

using StageFn = void (*)(OutputDesc* od, Skeleton* s, const float c[4], int32_t n);

// Hands n finished pixels to the stage, or with no stage to the image row.
template <StageFn stage>
[[gnu::always_inline]] inline void handOn(OutputDesc* od, Skeleton* s, const float* col,
                                          int32_t n) {
    if constexpr (stage != nullptr) {
        stage(od, s, col, n);
    } else {
        put(od, s->filter.pixel, col, n);
    }
}

// acc += c x w, four channels at once (the same multiply and add per channel).
[[gnu::always_inline]] inline void accumulate(float* acc, const float* c, float w) {
    _mm_storeu_ps(acc, _mm_add_ps(_mm_loadu_ps(acc), _mm_mul_ps(_mm_loadu_ps(c), _mm_set1_ps(w))));
}

// Types 2 to 5 horizontally; `stage` null writes the image row (type 2).
// The stage is a template argument so that each filter type's pass is one
// function with its stage inlined (a run filter is called once a segment).
template <StageFn stage>
[[gnu::always_inline]] inline void coverageSpan(OutputDesc* od, Skeleton* s, const float c[4],
                                                int32_t row, int32_t x0, int32_t x1) {
    FilterState* f = &s->filter;
    startRow(f, row);
    if constexpr (stage == stageAHSV || stage == stage3) newRowIndices(od, s, f, row);
    const int32_t i0 = x0 >> 16, i1 = x1 >> 16;
    const int32_t f0 = (x0 >> 12) & 15, f1 = (x1 >> 12) & 15;
    if (i0 == i1) {
        accumulate(f->acc, c, f->coverage[f1 - f0 < 0 ? 0 : f1 - f0]);
        return;
    }
    int32_t count = i1 - i0;
    if (f0 >= 1) {
        accumulate(f->acc, c, f->coverage[16 - f0]);
        std::memcpy(f->carry, f->acc, sizeof f->carry);
        std::memset(f->acc, 0, sizeof f->acc);
        handOn<stage>(od, s, f->carry, 1);
        f->pixel = static_cast<uint16_t>(f->pixel + 1);
        --count;
    }
    if (count > 0) {
        handOn<stage>(od, s, c, count);
        f->pixel = static_cast<uint16_t>(f->pixel + count);
    }
    if (f1 >= 1) _mm_storeu_ps(f->acc, _mm_mul_ps(_mm_loadu_ps(c), _mm_set1_ps(f->coverage[f1])));
}

void bldRunAHNV(OutputDesc* od, Skeleton* s, const float c[4], int32_t row, int32_t x0,
                int32_t x1) {
    coverageSpan<nullptr>(od, s, c, row, x0, x1);
}
[[gnu::always_inline]] inline void bldRunAHSV(OutputDesc* od, Skeleton* s, const float c[4],
                                              int32_t row, int32_t x0, int32_t x1) {
    coverageSpan<stageAHSV>(od, s, c, row, x0, x1);
}
void bldRun3(OutputDesc* od, Skeleton* s, const float c[4], int32_t row, int32_t x0, int32_t x1) {
    coverageSpan<stage3>(od, s, c, row, x0, x1);
}
void bldRun4(OutputDesc* od, Skeleton* s, const float c[4], int32_t row, int32_t x0, int32_t x1) {
    coverageSpan<stage4>(od, s, c, row, x0, x1);
}

using SpanFn = void (*)(OutputDesc* od, Skeleton* s, const float c[4], int32_t row, int32_t x0,
                        int32_t x1);

// The segments one after another through `span`, inlined into the loop.
template <SpanFn span>
int32_t segmentsThrough(OutputDesc* od, Skeleton* s, int32_t row, int32_t x, int32_t n,
                        const RunSegment* list) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t b = x + list[i].segWidth;
        span(od, s, list[i].colour, row, x, b);
        x = b;
    }
    return x;
}

// What a type-3 row does with its pixels: an odd row adds twice its colour
// to the row set; an even row stores its colour there, after writing the
// image row from the set plus its colour (all but the grid's first row).
enum class RowKind { kOdd, kEvenEmit, kEvenStore };

// stageAHSV at *pixel for a row of the kind; moves *pixel on by count.
template <RowKind kind>
[[gnu::always_inline]] inline void stageAHSVAt(OutputDesc* od, RowSet set, int32_t* pixel,
                                               const float* c, int32_t count) {
    if constexpr (kind == RowKind::kOdd) {
        setAdd(od, set, *pixel, count, c, 2.0f, 0);
    } else {
        if constexpr (kind == RowKind::kEvenEmit) setAdd(od, set, *pixel, count, c, 1.0f, 0.25f);
        setStore(set, *pixel, count, c);
    }
    *pixel = static_cast<uint16_t>(*pixel + count);
}

// The row's kind once its row and boundary note are set (newRowIndices).
RowKind rowKindOf(const FilterState* f) {
    if (f->row & 1) return RowKind::kOdd;
    return f->emitRow ? RowKind::kEvenEmit : RowKind::kEvenStore;
}

// The type-3 filter over the pieces of one row as coverageSpan<stageAHSV>
// takes them one at a time, with what they share worked out once: the row's
// kind, the row set, and the pixel index and the partial pixel's sum (kept
// in a register and stored back by end).
template <RowKind kind>
struct PassAHSV {
    OutputDesc* od;
    FilterState* f;
    RowSet set;
    int32_t pixel;
    __m128 acc;
    uint8_t* image;     // the image row (null: none), the same for the whole pass
    int32_t lastPixel;  // the row's last pixel written (-1 without an image row)

    // The row's indices are set (startRow, newRowIndices) before the pass.
    PassAHSV(OutputDesc* o, Skeleton* s) : od(o), f(&s->filter) {
        set = setOf(od, 0);
        pixel = f->pixel;
        acc = _mm_loadu_ps(f->acc);
        image = rowPixels(od, 0);
        lastPixel = image ? od->window[2] : -1;
    }

    [[gnu::always_inline]] void piece(const float* c, int32_t x0, int32_t x1) {
        const float* coverage = f->coverage;
        const int32_t i0 = x0 >> 16, i1 = x1 >> 16;
        const int32_t f0 = (x0 >> 12) & 15, f1 = (x1 >> 12) & 15;
        const __m128 cc = _mm_loadu_ps(c);
        if (i0 == i1) {
            acc = _mm_add_ps(acc, _mm_mul_ps(cc, _mm_set1_ps(coverage[f1 - f0 < 0 ? 0 : f1 - f0])));
            return;
        }
        int32_t count = i1 - i0;
        if (f0 >= 1) {
            onePixel(_mm_add_ps(acc, _mm_mul_ps(cc, _mm_set1_ps(coverage[16 - f0]))));
            acc = _mm_setzero_ps();
            --count;
        }
        if (count > 0) stageAHSVAt<kind>(od, set, &pixel, c, count);
        if (f1 >= 1) acc = _mm_mul_ps(cc, _mm_set1_ps(coverage[f1]));
    }

    // stageAHSVAt of one pixel of colour cc at the pixel index, with the
    // row set's run there split after it as setAdd splits it (a row that
    // only stores, setStore, splits nothing) and the pixel written as put
    // writes one.
    [[gnu::always_inline]] void onePixel(__m128 cc) {
        const int32_t i = pixel;
        float* at = set.px + 4 * static_cast<size_t>(i);
        const __m128 old = _mm_loadu_ps(at);
        if constexpr (kind != RowKind::kEvenStore) {
            const int32_t len = set.len[i];
            if (len > 1) {
                set.len[i + 1] = static_cast<int16_t>(len - 1);
                _mm_storeu_ps(at + 4, old);
            }
        }
        set.len[i] = 1;
        if constexpr (kind == RowKind::kOdd) {
            _mm_storeu_ps(at, _mm_add_ps(old, _mm_mul_ps(_mm_set1_ps(2.0f), cc)));
        } else {
            if constexpr (kind == RowKind::kEvenEmit) {
                alignas(16) float out[4];
                const __m128 sum = _mm_add_ps(old, _mm_mul_ps(_mm_set1_ps(1.0f), cc));
                _mm_store_ps(out, _mm_mul_ps(sum, _mm_set1_ps(0.25f)));
                if (i <= lastPixel) writeRunPixels(image + 4 * static_cast<size_t>(i), out, 1);
            }
            _mm_storeu_ps(at, cc);
        }
        pixel = static_cast<uint16_t>(i + 1);
    }

    [[gnu::always_inline]] int32_t segments(int32_t x, int32_t n, const RunSegment* list) {
        for (int32_t k = 0; k < n; ++k) {
            const int32_t w = list[k].segWidth;
            if (w == kFix && (x & 0xF000) == 0) {  // a whole pixel
                onePixel(_mm_loadu_ps(list[k].colour));
            } else {
                piece(list[k].colour, x, x + w);
            }
            x += w;
        }
        return x;
    }

    void end() {
        f->pixel = static_cast<uint16_t>(pixel);
        _mm_storeu_ps(f->acc, acc);
    }
};

constexpr float kNoColour[4] = {0, 0, 0, 0};

// The type-1 filter over the pieces of one row as bldRunNHNV takes them one
// at a time, with the row's image row, its end and the pixel index worked
// out once (the index stored back by finish).
struct PassNHNV {
    FilterState* f;
    uint8_t* image;  // the image row (null: none)
    int32_t end;     // one past the row's last pixel
    int32_t pixel;

    PassNHNV(OutputDesc* od, Skeleton* s, int32_t row) : f(&s->filter) {
        startRow(f, row);
        image = rowPixels(od, 0);
        end = od->window[2] + 1;
        pixel = f->pixel;
    }

    // As put: a piece past the row's end is cut to it.
    [[gnu::always_inline]] void piece(const float* c, int32_t x0, int32_t x1) {
        int32_t n = (x1 >> 16) - (x0 >> 16);
        if (n <= 0) return;
        const int32_t at = pixel;
        pixel = static_cast<uint16_t>(at + n);
        if (at + n > end) {
            if (at >= end) return;
            n = end - at;
        }
        if (image) writeRunPixels(image + 4 * static_cast<size_t>(at), c, n);
    }

    // A gap between runs: an empty piece writes nothing (writeRunPixels
    // leaves every pixel of a piece with no colour and no cover as it is).
    [[gnu::always_inline]] void gap(int32_t x0, int32_t x1) {
        const int32_t n = (x1 >> 16) - (x0 >> 16);
        if (n > 0) pixel = static_cast<uint16_t>(pixel + n);
    }

    void finish() { f->pixel = static_cast<uint16_t>(pixel); }
};

template <RowKind kind>
int32_t segmentsAHSV(OutputDesc* od, Skeleton* s, int32_t x, int32_t n, const RunSegment* list) {
    PassAHSV<kind> pass(od, s);
    x = pass.segments(x, n, list);
    pass.end();
    return x;
}

// The runs of a batch through one type-3 pass (a gap between runs goes
// through as an empty piece).
template <RowKind kind>
int32_t runsAHSV(OutputDesc* od, Skeleton* s, int32_t x, const BatchRun* runs, int32_t n,
                 const RunSegment* segs) {
    PassAHSV<kind> pass(od, s);
    for (int32_t i = 0; i < n; ++i) {
        const BatchRun& r = runs[i];
        if (r.x != x) pass.piece(kNoColour, x, r.x);
        x = r.count > 0 ? pass.segments(r.x, r.count, segs + r.firstSegment) : r.x;
    }
    pass.end();
    return x;
}

// Sets the row's indices for a type-3 pass and tells its kind.
RowKind beginAHSV(OutputDesc* od, Skeleton* s, int32_t row) {
    FilterState* f = &s->filter;
    startRow(f, row);
    newRowIndices(od, s, f, row);
    return rowKindOf(f);
}

}  // namespace

int32_t filterSegments(OutputDesc* od, Skeleton* s, int32_t row, int32_t x, int32_t n,
                       const RunSegment* list) {
    const SpanFn span = od->ops.filterSpan;
    if (span == bldRunNHNV) return segmentsThrough<bldRunNHNV>(od, s, row, x, n, list);
    if (span == bldRunAHSV) {
        if (n <= 0) return x;
        switch (beginAHSV(od, s, row)) {
            case RowKind::kOdd:
                return segmentsAHSV<RowKind::kOdd>(od, s, x, n, list);
            case RowKind::kEvenEmit:
                return segmentsAHSV<RowKind::kEvenEmit>(od, s, x, n, list);
            default:
                return segmentsAHSV<RowKind::kEvenStore>(od, s, x, n, list);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t b = x + list[i].segWidth;
        span(od, s, list[i].colour, row, x, b);
        x = b;
    }
    return x;
}

int32_t filterRuns(OutputDesc* od, Skeleton* s, int32_t row, int32_t x, const BatchRun* runs,
                   int32_t n, const RunSegment* segs) {
    const SpanFn span = od->ops.filterSpan;
    if (span == bldRunNHNV) {
        PassNHNV pass(od, s, row);
        for (int32_t i = 0; i < n; ++i) {
            const BatchRun& r = runs[i];
            if (r.x != x) pass.gap(x, r.x);
            x = r.x;
            const RunSegment* list = segs + r.firstSegment;
            for (int32_t k = 0; k < r.count; ++k) {
                const int32_t b = x + list[k].segWidth;
                pass.piece(list[k].colour, x, b);
                x = b;
            }
        }
        pass.finish();
        return x;
    }
    if (span == bldRunAHSV) {
        switch (beginAHSV(od, s, row)) {
            case RowKind::kOdd:
                return runsAHSV<RowKind::kOdd>(od, s, x, runs, n, segs);
            case RowKind::kEvenEmit:
                return runsAHSV<RowKind::kEvenEmit>(od, s, x, runs, n, segs);
            default:
                return runsAHSV<RowKind::kEvenStore>(od, s, x, runs, n, segs);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const BatchRun& r = runs[i];
        if (r.x != x) span(od, s, kNoColour, row, x, r.x);
        x = filterSegments(od, s, row, r.x, r.count, segs + r.firstSegment);
    }
    return x;
}

bool runFilterEdgeOnly(const OutputDesc* od) {
    return od->ops.filterSpan == bldRunNHNV;
}

void installRunFilter(OutputDesc* od, int32_t type) {
    od->ops.filterBegin = filterBeginCommon;
    od->ops.filterEnd = filterEndNone;
    switch (type) {
        case 1:
            od->ops.filterSpan = bldRunNHNV;
            break;
        case 2:
            od->ops.filterSpan = bldRunAHNV;
            break;
        case 3:
            od->ops.filterSpan = bldRunAHSV;
            break;
        case 4:
            od->ops.filterSpan = bldRun3;
            break;
        case 5:
            od->ops.filterSpan = bldRun4;
            break;
        default:
            od->ops.filterSpan = bldRunNHNV;
            break;
    }
}

}  // namespace vlr
