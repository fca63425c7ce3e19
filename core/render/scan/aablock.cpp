// Adaptive anti-aliasing block (filter types 6 to 8): the grid of 2X+1,
// 3X+1 or 4X+1 columns is sampled into a ring of k grid rows and reduced to
// the image with a k x k kernel whose boundary samples are shared between
// neighbouring pixels. A sample whose four shaded neighbours differ by no
// more than the contrast tolerance, and which lies on the same surface
// piece (procedure instance and coplanar key) as the last sample shaded for
// its image pixel, takes that sample's result instead of being shaded.
// All fields are zero for other filter types, which makes every operation
// here do nothing.
#include <cmath>
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/procs/procs.h"
#include "core/render/scan/scan_internal.h"

namespace vlr {

namespace {

// Kernels are stored row by row, entry i * k + j for ring row i and column j. Their sums (10, 24
// and 35) need not be one, because aaBlockFlushRow divides by the weights it really used.
constexpr float kKernel3[9] = {1, 1, 1, 1, 2, 1, 1, 1, 1};
constexpr float kKernel4[16] = {1, 1, 1, 1, 1, 3, 3, 1, 1, 3, 3, 1, 1, 1, 1, 1};
constexpr float kKernel5[25] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 3,
                                2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1};

// Indexed by the number of results stored for a pixel; the last colour stands for six or more, so
// the clamp in aaBlockFlushRow must match this table's length.
constexpr float kCountColours[7][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 1},
                                       {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};

// The extra byte keeps the request above zero bytes when n is 0. Returns null when getBytes fails,
// which the caller has to test.
float* zeroFloats(size_t n) {
    auto* p = static_cast<float*>(getBytes(n * sizeof(float) + 1));
    if (p) std::memset(p, 0, n * sizeof(float));
    return p;
}

// Empties a ring row for new samples. With firstCol beyond the row and lastCol at 0, an unused row
// cannot widen the column range that aaBlockFlushRow gathers over the ring.
void clearRing(AABlock* b, int32_t i) {
    AARing& g = b->ring[i];
    g.firstCol = b->rowLength + 1;
    g.lastCol = 0;
    std::memset(g.colour, 0, sizeof(float) * 4 * b->rowLength);
    std::memset(g.coverage, 0, sizeof(float) * b->rowLength);
    std::memset(g.weight, 0, sizeof(float) * b->rowLength);
}

Skeleton* skel(Renderer* r) {
    return scanOf(r)->skeleton;
}

bool traced(const Span* sp) {
    return (sp->varMask & (kVarLightData | kVarSurfaceData)) != 0;
}

// Reuse test for column c; true gives the cached result in `out`. Both
// the surface identity and the contrast must pass; the identity, the
// cheaper, is looked at first.
bool reuse(const AABlock* b, const Span* sp, int32_t c, float out[8]) {
    const int32_t o = b->overlap, s = b->step;
    // Maps a grid column to its pixel's cache entry, giving a shared column to the pixel on its
    // left. With step 2, columns 0 to 2 give entry 0 and columns 3 and 4 give entry 1.
    const int32_t p = (c - o > 0 ? c - o : 0) / s;
    const AACacheEntry& e = b->cacheCur[p];
    // A null surface marks an entry that was cleared or stored without an instance, so it never
    // matches, not even for a span that has no surface itself.
    if (e.surface == nullptr || e.surface != (sp->instance ? sp->instance->surface : nullptr) ||
        e.key != sp->coplanarKey)
        return false;
    // kAANoContrast lets identity alone decide, but not for spans carrying light or surface data:
    // those still have to pass the contrast test.
    if (!((b->aaFlags & kAANoContrast) && !traced(sp))) {
        // The test reads columns c - 1 to c + 1 of the row above, so the first ring row and both
        // edge columns are always shaded.
        if (b->ringIndex < 1 || c < 1 || c >= b->rowLength - 1) return false;
        const AARing& prev = b->ring[b->ringIndex - 1];
        const AARing& cur = b->ring[b->ringIndex];
        // Zero coverage means that no sample was taken there, so there is no colour to compare
        // with and the sample must be shaded.
        if (prev.coverage[c - 1] == 0 || prev.coverage[c] == 0 || prev.coverage[c + 1] == 0 ||
            cur.coverage[c - 1] == 0)
            return false;
        const float lc = cur.coverage[c - 1];
        for (int k = 0; k < 3; ++k) {
            float left = cur.colour[4 * (c - 1) + k];
            // The current row still holds colour multiplied by coverage, while aaBlockFlushRow has
            // already normalised the row above. A left neighbour of 0.25 at coverage 0.5 therefore
            // compares as 0.5.
            if (lc > 0 && lc < 1) left /= lc;
            const float v[4] = {prev.colour[4 * (c - 1) + k], prev.colour[4 * c + k],
                                prev.colour[4 * (c + 1) + k], left};
            float lo = v[0], hi = v[0];
            for (float x : v) {
                lo = x < lo ? x : lo;
                hi = x > hi ? x : hi;
            }
            const float sum = hi + lo;
            // Contrast is relative to brightness: 0.50 against 0.51 gives about 0.0099 and passes
            // a tolerance of 0.01, while 0.50 against 0.52 gives about 0.0196 and fails. Near
            // black the quotient is taken as 0 to avoid dividing by almost nothing.
            const float contrast = sum < 1e-5f ? 0.0f : (hi - lo) / sum;
            if (contrast > b->contrastTolerance) return false;
        }
    }
    std::memcpy(out, e.result, 8 * sizeof(float));
    return true;
}

// Records a freshly shaded result for every pixel whose kernel includes this sample: up to two
// across, and two down on the ring's last row. The result is that of the single span, before any
// compositing.
void store(AABlock* b, const Span* sp, int32_t c, const float res[8]) {
    const int32_t o = b->overlap, s = b->step;
    const int32_t p = (c - o > 0 ? c - o : 0) / s, r = (c - o > 0 ? c - o : 0) % s;
    auto put = [&](AACacheEntry* row, int32_t i) {
        // Entry W is one past the last pixel and is reached from the final shared column; the
        // cache is allocated with W + 2 entries, so it fits.
        if (i > b->W) return;
        AACacheEntry& e = row[i];
        e.surface = sp->instance ? sp->instance->surface : nullptr;
        e.key = sp->coplanarKey;
        std::memcpy(e.result, res, 8 * sizeof(float));
        e.zero = 0;
        e.rowCounter = b->rowsDone;
        ++e.storeCount;
    };
    put(b->cacheCur, p);
    // The last column of a pixel is also the first of the next one, so the right neighbour can
    // reuse the result too. With step 2, column 2 has r = 1 and fills entries 0 and 1.
    if (r >= s - o) put(b->cacheCur, p + 1);
    // This is the ring row that becomes row 0 of the next pixel row. Its results go into cachePrev
    // as well, which aaBlockFlushRow then makes the current cache.
    if (b->ringIndex >= s) {
        put(b->cachePrev, p);
        if (r >= s - o) put(b->cachePrev, p + 1);
    }
}

// One grid sample through the span stack.
RenderStatus sampleShade(Renderer* r, AABlock* b, Span* front, float x, int32_t column,
                         float out[8]) {
    Skeleton* s = skel(r);
    ShadingContext* sc = r->shadingContext;
    // A keeps the result of the spans composited so far, because L is overwritten by each span's
    // own result, whether cached or shaded. If every span is skipped, L stays zero and the sample
    // counts as empty.
    float A[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float L[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const bool tracing = (r->optionFlags & kOptRayTrace) != 0;
    bool first = true;
    for (Span* sp = front; sp; sp = sp->next) {
        if (sp->flags2 & kSpan2Untyped) continue;
        const StateNode* st = sp->instance ? sp->instance->state : nullptr;
        const LightArray* la = st ? st->activeLights : nullptr;
        // Lights belong to the span's state, so they are set again for each span; otherwise a span
        // would be shaded with the lights of the one before it.
        sc->lights = la ? la->records : nullptr;
        sc->lightCount = la ? la->count : 0;
        if (RenderStatus rc = prepareSpanShading(s, sp); rc != 0) return rc;
        if (RenderStatus rc = shadingContextSetMask(sc, sp->varMask, sp->varCount); rc != 0)
            return rc;
        if (!((b->aaFlags & kAAReuse) && reuse(b, sp, column, L))) {
            // Span interpolation takes x in 16.16 fixed point, so column 2's centre, 2.5, is
            // passed as 163840.
            interpolateAt(sp, static_cast<int32_t>(x * 65536.0f));
            copySample(sp, sc, 0);
            sc->sampleCount = 1;
            RunSegment seg;
            Primitive* one = sp->instance;
            ProcInstance* surface = sp->instance ? sp->instance->surface : nullptr;
            if (RenderStatus rc = shadeSamples(s, surface, &one, sp->varMask, &seg, 1, 1); rc != 0)
                return rc;
            sc->sampleCount = 0;
            std::memcpy(L, seg.colour, 4 * sizeof(float));
            std::memcpy(L + 4, seg.second, 4 * sizeof(float));
            if (b->aaFlags & kAAReuse) store(b, sp, column, L);
        }
        const uint32_t req =
            sp->instance && sp->instance->surface ? sp->instance->surface->requirementMask : 0;
        if (first) {
            first = false;
            // Without bit 0x400 in its surface's mask the first span's result stands alone and
            // later spans are not shaded. An instance without a surface has mask 0 and also ends
            // here.
            if (!(req & 0x400) || ((req & 0x2000000) && tracing)) break;
            if (L[3] >= 1.0f) break;
            float a = L[3];
            // A negative alpha scales the colour by its magnitude but leaves no opacity: (1, 1, 1,
            // -0.5) becomes (0.5, 0.5, 0.5, 0).
            if (a < 0) {
                a = -a;
                L[3] = 0;
            }
            for (int k = 0; k < 3; ++k) L[k] *= a;
        } else {
            if (s->od->composite) s->od->composite(A, L, L);
            if (L[3] >= 1.0f || ((req & 0x2000000) && tracing)) break;
        }
        std::memcpy(A, L, sizeof A);
    }
    std::memcpy(out, L, sizeof L);
    return 0;
}

}  // namespace

// Leaves the block zeroed and returns 0 for a null image or another filter type, so the other
// calls find kAAActive unset. The initial memset also means that pointers not yet allocated are
// null if a failure leads to aaBlockDestroy.
RenderStatus aaBlockCreate(AABlock* b, const ImageDesc* img, uint16_t flags) {
    std::memset(b, 0, sizeof *b);
    if (img == nullptr || img->filterType < 6 || img->filterType > 8) return 0;
    const int32_t type = img->filterType;
    // Types 6, 7 and 8 give kernels of 3, 4 and 5 samples a side and steps of 2, 3 and 4, as
    // neighbouring pixels share one row or column.
    b->size = type - 3;
    b->overlap = 1;
    b->step = b->size - b->overlap;
    b->kernel = type == 6 ? kKernel3 : (type == 7 ? kKernel4 : kKernel5);
    b->aaFlags = kAAActive | kAAReuse;
    if (flags & kOptShowSamples) b->aaFlags |= kAAShowCounts;
    if (flags & kOptReuseNoContrast) b->aaFlags |= kAANoContrast;
    b->W = img->xRes;
    b->H = img->yRes;
    if (img->imageFlags & kImageCrop) {
        b->aaFlags |= kAACrop;
        b->cropPix0 = img->cropX;
        b->cropPix1 = img->cropX + img->cropWidth;
        // The column range is half open and includes the shared column at the right edge. With
        // step 2, cropX 10 and width 5 it is 20 to 31, which is 11 columns.
        b->cropCol0 = b->step * img->cropX;
        b->cropCol1 = b->step * (img->cropX + img->cropWidth) + b->overlap;
    }
    b->rowLength = b->W * b->step + b->overlap;
    b->gridRows = b->H * b->step + b->overlap;
    b->firstOfRow = 1;
    b->contrastTolerance = 0.01f;
    for (int32_t i = 0; i < b->size; ++i) {
        AARing& g = b->ring[i];
        g.colour = zeroFloats(4 * static_cast<size_t>(b->rowLength));
        g.coverage = zeroFloats(b->rowLength);
        g.weight = zeroFloats(b->rowLength);
        if (!g.colour || !g.coverage || !g.weight) {
            aaBlockDestroy(b);
            return rsNoMemory;
        }
        g.firstCol = b->rowLength + 1;
    }
    b->outColour = zeroFloats(4 * static_cast<size_t>(b->W));
    b->outCoverage = zeroFloats(b->W);
    const size_t cache = sizeof(AACacheEntry) * (static_cast<size_t>(b->W) + 2);
    b->cacheCur = static_cast<AACacheEntry*>(getBytes(cache));
    b->cachePrev = static_cast<AACacheEntry*>(getBytes(cache));
    if (!b->outColour || !b->outCoverage || !b->cacheCur || !b->cachePrev) {
        aaBlockDestroy(b);
        return rsNoMemory;
    }
    std::memset(b->cacheCur, 0, cache);
    std::memset(b->cachePrev, 0, cache);
    return 0;
}

// Clearing the block afterwards drops the freed pointers and kAAActive, so later sampling and
// flush calls return at once.
void aaBlockDestroy(AABlock* b) {
    for (AARing& g : b->ring) {
        freeBytes(g.colour);
        freeBytes(g.coverage);
        freeBytes(g.weight);
    }
    freeBytes(b->outColour);
    freeBytes(b->outCoverage);
    freeBytes(b->cacheCur);
    freeBytes(b->cachePrev);
    std::memset(b, 0, sizeof *b);
}

RenderStatus sampleOutputBegin(Skeleton* s) {
    s->outX = 0;
    // Replaces the 0.01 set by aaBlockCreate with the renderer's tolerance; creating the block
    // again after this call would bring the default back.
    s->aa.contrastTolerance = scanOf(s->renderer)->contrastTolerance;
    if (ShadingContext* sc = s->renderer->shadingContext) sc->sampleCount = sc->sampleInfoCount = 0;
    return s->od->ops.filterBegin(&s->filter);
}

// Adds one stretch, in 16.16 grid columns, to the current ring row. Stretches of a row must come
// from left to right: firstCol is taken from the first sample only, and whole columns set lastCol
// without comparing.
RenderStatus sampleSpans(Renderer* r, OutputDesc*, Span* front, int32_t x0, int32_t x1) {
    Skeleton* s = skel(r);
    AABlock* b = &s->aa;
    if (!(b->aaFlags & kAAActive) || front == nullptr) return 0;
    // A stretch that starts before the crop window begins at its first
    // column with no partial part (fl = 0): that column is a whole one.
    bool clippedLeft = false;
    if (b->aaFlags & kAACrop) {
        const int32_t lo = b->cropCol0 * kFix, hi = b->cropCol1 * kFix;
        if (x1 <= lo || x0 >= hi) return 0;
        if (x0 < lo) {
            x0 = lo;
            clippedLeft = true;
        }
        if (x1 > hi) x1 = hi;
    }
    AARing& g = b->ring[b->ringIndex];
    const float a = static_cast<float>(x0) / 65536.0f, e = static_cast<float>(x1) / 65536.0f;
    // Splits the stretch into a left part, whole columns and a right part. From 2.25 to 5.5,
    // column 2 gets weight 0.75, columns 3 and 4 are whole, and column 5 gets 0.5. A start exactly
    // on 2.0 gives column 2 as a left part of weight 1.
    const int32_t i0 = clippedLeft ? b->cropCol0 : static_cast<int32_t>(a) + 1;
    const int32_t i1 = static_cast<int32_t>(e);
    const float fl = clippedLeft ? 0.0f : static_cast<float>(i0) - a;
    const float fr = e - static_cast<float>(i1);
    float res[8];
    auto partial = [&](int32_t col, float x, float w) -> RenderStatus {
        if (col < 0 || col >= b->rowLength) return 0;
        if (RenderStatus rc = sampleShade(r, b, front, x, col, res); rc != 0) return rc;
        // Coverage and weighted colour add up because several stretches can meet in one column;
        // aaBlockFlushRow later divides the sum by the coverage.
        g.coverage[col] += w;
        g.weight[col] = w;
        for (int k = 0; k < 4; ++k) g.colour[4 * col + k] += w * res[k];
        if (b->firstOfRow) {
            g.firstCol = col;
            b->firstOfRow = 0;
        }
        if (col > g.lastCol || g.lastCol == 0) g.lastCol = col;
        return 0;
    };
    if (i1 < i0) {
        // The stretch lies inside a single column. It is sampled at the column centre if it
        // reaches it, else at its nearer end: 2.1 to 2.3 samples at 2.3, and 2.6 to 2.9 at 2.6.
        const int32_t n = i0 - 1;
        const float c = static_cast<float>(n) + 0.5f;
        const float x = (a < c && c <= e) ? c : (a >= c ? a : e);
        return partial(n, x, e - a);
    }
    if (fl > 0)
        if (RenderStatus rc =
                partial(i0 - 1, fl > 0.5f ? static_cast<float>(i0 - 1) + 0.5f : a, fl);
            rc != 0)
            return rc;
    for (int32_t col = i0; col < i1; ++col) {
        if (col < 0 || col >= b->rowLength) continue;
        if (RenderStatus rc = sampleShade(r, b, front, static_cast<float>(col) + 0.5f, col, res);
            rc != 0)
            return rc;
        // A wholly covered column is assigned, not added to, so its coverage is exactly 1 and the
        // later division skips it.
        g.coverage[col] = 1.0f;
        g.weight[col] = 1.0f;
        for (int k = 0; k < 4; ++k) g.colour[4 * col + k] = res[k];
        if (b->firstOfRow) {
            g.firstCol = col;
            b->firstOfRow = 0;
        }
        g.lastCol = col;
    }
    if (fr > 0 && i1 < b->rowLength)
        if (RenderStatus rc = partial(i1, fr >= 0.5f ? static_cast<float>(i1) + 0.5f : e, fr);
            rc != 0)
            return rc;
    return 0;
}

namespace {

// Blends pixels p0 to p1, both included, into the 8-bit row already there. Coverage v mixes old
// and new: with opaque colour, 100 under 200 at v = 0.25 gives 125.
void aaWriteRow(const float* colours, const float* coverages, uint8_t* row, int32_t p0,
                int32_t p1) {
    for (int32_t p = p0; p <= p1; ++p) {
        const float* c = colours + 4 * p;
        const float v = coverages[p];
        uint8_t* o = row + 4 * p;
        float rgb[3];
        for (int k = 0; k < 3; ++k)
            rgb[k] = c[k] > 1.0f ? 255.0f : (c[k] < 0 ? 0.0f : c[k] * 255.0f);
        float a = c[3] < 0 ? 0.0f : (c[3] > 1.0f ? 1.0f : c[3]);
        if (a >= 1.0f && v >= 1.0f) {
            for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(rgb[k]);
            o[3] = 255;
        } else if (a >= 1.0f) {
            for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(o[k] * (1 - v) + rgb[k] * v);
            // The conversion truncates, so the small addition keeps a sum that rounds to just
            // below 255 from becoming 254.
            o[3] = static_cast<uint8_t>((1 - v) * o[3] + v * 255.0f + 0.0001f);
        } else {
            for (int k = 0; k < 3; ++k) {
                const float S = rgb[k] * a;
                o[k] = static_cast<uint8_t>(o[k] * (1 - v) + (S + (1 - a) * o[k]) * v);
            }
            const float oa = o[3];
            // Alpha moves towards 255 by the share a, then is mixed by coverage: an old value of
            // 55 with a = 0.5 and full coverage gives 155. An opaque destination stays at 255.
            o[3] = oa == 255
                       ? 255
                       : static_cast<uint8_t>(((1 - a) * (oa - 255) + 255) * v + (1 - v) * oa);
        }
    }
}

}  // namespace

// Ends one grid row and must be called for each of them, even empty ones, to keep the ring in
// step. The first pixel row comes out after k calls, each later one after step more, since the
// shared row is already in the ring.
void aaBlockFlushRow(AABlock* b, uint8_t* row) {
    if (!(b->aaFlags & kAAActive)) return;
    const int32_t k = b->size, o = b->overlap, s = b->step;
    AARing& cur = b->ring[b->ringIndex];
    for (int32_t c = 0; c < b->rowLength; ++c) {
        const float v = cur.coverage[c];
        // Turns summed partial colours into plain ones. This happens once per row, before
        // ringIndex moves on, so the shared row is not divided again when it is used for the next
        // pixel row.
        if (v > 0 && v < 1.0f)
            for (int j = 0; j < 4; ++j) cur.colour[4 * c + j] /= v;
    }
    ++b->ringIndex;
    ++b->rowsDone;
    b->firstOfRow = 1;
    if (b->ringIndex % k != 0) return;
    int32_t first = b->rowLength + 1, last = 0;
    for (int32_t i = 0; i < k; ++i) {
        if (b->ring[i].firstCol < first) first = b->ring[i].firstCol;
        if (b->ring[i].lastCol > last) last = b->ring[i].lastCol;
    }
    // With no samples in the ring, or no destination row, only the output is skipped; the ring and
    // caches below still have to advance.
    if (first <= last && row != nullptr) {
        // A first column shared by two pixels starts the range at the left one: with step 2,
        // column 2 gives pixel 0.
        int32_t p0 = (first - o > 0 ? first - o : 0) / s, p1 = (last - o > 0 ? last - o : 0) / s;
        if (p1 > b->W - 1) p1 = b->W - 1;
        if (b->aaFlags & kAACrop) {
            if (p0 < b->cropPix0) p0 = b->cropPix0;
            if (p1 > b->cropPix1 - 1) p1 = b->cropPix1 - 1;
        }
        std::memset(b->outColour, 0, sizeof(float) * 4 * b->W);
        std::memset(b->outCoverage, 0, sizeof(float) * b->W);
        for (int32_t p = p0; p <= p1; ++p) {
            float col[4] = {0, 0, 0, 0}, wsum = 0, cov = 0;
            for (int32_t i = 0; i < k; ++i)
                for (int32_t j = 0; j < k; ++j) {
                    // An all-zero sample (nothing there, or a clear surface)
                    // adds neither colour nor coverage; it still counts in
                    // the k x k the coverage is divided by.
                    const int32_t c = p * s + j;
                    const float* sc = b->ring[i].colour + 4 * c;
                    if (sc[0] == 0 && sc[1] == 0 && sc[2] == 0 && sc[3] == 0) continue;
                    cov += b->ring[i].coverage[c];
                    const float w = b->kernel[i * k + j];
                    for (int q = 0; q < 4; ++q) col[q] += w * sc[q];
                    wsum += w;
                }
            if (wsum != 0)
                for (float& q : col) q /= wsum;
            std::memcpy(b->outColour + 4 * p, col, sizeof col);
            // Colour is averaged over the non-empty samples but coverage over the whole grid. Six
            // fully covered samples out of nine keep their full colour with coverage 0.67, so gaps
            // do not darken the pixel.
            b->outCoverage[p] = cov / static_cast<float>(k * k);
            if (b->aaFlags & kAAShowCounts) {
                // Counts stored shading results, including those shared from neighbouring pixels
                // and the row above; reused samples do not add to it.
                int32_t n = b->cacheCur[p].storeCount;
                if (n > 6) n = 6;
                std::memcpy(b->outColour + 4 * p, kCountColours[n], sizeof col);
            }
        }
        if (p0 <= p1) aaWriteRow(b->outColour, b->outCoverage, row, p0, p1);
    }
    // Moves the shared last row to the front by swapping the row structures, so no samples are
    // copied and each buffer keeps exactly one owner. The rows behind it are then cleared, and
    // sampling resumes at index o.
    for (int32_t i = 0; i < o; ++i) {
        AARing tmp = b->ring[i];
        b->ring[i] = b->ring[k - o + i];
        b->ring[k - o + i] = tmp;
    }
    for (int32_t i = o; i < k; ++i) clearRing(b, i);
    b->ringIndex = o;
    // The previous cache row holds what the shared grid row stored for the
    // next pixel row: it becomes the current one as it is, and the row just
    // finished is cleared to collect the next shared row.
    AACacheEntry* t = b->cacheCur;
    b->cacheCur = b->cachePrev;
    b->cachePrev = t;
    // Clearing nulls the surfaces and resets the store counts, so no stale result can match; the
    // size must equal the one allocated in aaBlockCreate.
    std::memset(b->cachePrev, 0, sizeof(AACacheEntry) * (static_cast<size_t>(b->W) + 2));
}

}  // namespace vlr
