// Scan state and scan loop. The Skeleton holds the y-sort list (one bucket
// of markers per grid row), the active band of edge trackers in ascending
// key order, the band of trackers entered on the current row, and the pools
// of every per-render record. The loop walks the grid rows from the top
// down: edges advance, the row's bucket is activated, the output
// description turns the row into spans and pixels, and the caller's row
// and abort callbacks run. Holds: nothing can be added to a row already
// scanned (the highest open bucket falls by one per row); every marker goes
// back to its pool and every edge is released, at the latest at clean-up.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <emmintrin.h>

#include "core/render/scan/scan_internal.h"
#include "core/render/table.h"
#include "core/render/util.h"

namespace vlr {

namespace {

RenderStatus skeletonDestroyObj(LibObject* obj) {
    destroySkeleton(reinterpret_cast<Skeleton*>(obj));
    return 0;
}

Skeleton* newSkeleton(RenderContext*, const RenderCamera*, OutputDesc* od, const ImageDesc* img,
                      uint16_t flags) {
    auto* s = static_cast<Skeleton*>(getBytes(sizeof(Skeleton)));
    if (s == nullptr) return nullptr;
    std::memset(s, 0, sizeof *s);
    s->obj.destroy = skeletonDestroyObj;
    s->flags = flags;
    s->keyUp = 1;
    s->keyDown = -1;
    const int32_t rows = od->gridRows, cols = od->gridColumns;
    s->grid = ScanGrid{0, 0, cols * kFix, rows * kFix, kFix, {kFix, kFix, kFix}};
    s->ysort.buckets = static_cast<YBucket*>(getBytes(sizeof(YBucket) * (rows > 0 ? rows : 1)));
    if (s->ysort.buckets == nullptr) {
        freeBytes(s);
        return nullptr;
    }
    std::memset(s->ysort.buckets, 0, sizeof(YBucket) * (rows > 0 ? rows : 1));
    s->ysort.highest = rows - 1;
    s->currentRow = rows - 1;
    if (aaBlockCreate(&s->aa, img, flags) != 0) {
        freeBytes(s->ysort.buckets);
        freeBytes(s);
        return nullptr;
    }
    s->coplanarSwitch = (s->aa.aaFlags & kAAReuse) ? 1 : 0;
    s->oneRowEdges = !s->coplanarSwitch && !(flags & kOptRayTrace);
    for (int k = 0; k < 2; ++k) s->oneRowPens[k].flags = kPenPolygon | kPenFinished;
    s->oneRowPens[1].flags |= kPenUntyped;
    s->edgeMarker.m.activate = enterPEN;
    s->edgeMarker.release = freePEN;
    s->primitiveMarker.release = releasePrimitiveMarker;
    return s;
}

// A tracker lets go of its edge.
void releaseTracker(Skeleton* s, const Tracker& t) {
    t.cls()->release(s, t.owner());
}

void releaseBucket(Skeleton* s, YBucket* b) {
    while (b->used > 0) {
        const YSlot e = b->items[--b->used];
        if (e.marker == 0) continue;
        --b->count;
        auto* sm = reinterpret_cast<ScanMarker*>(ySlotMarker(e));
        // A polygon edge's slot carries the edge; its marker is shared.
        if (isEdgeMarker(sm)) {
            freePENAt(s, reinterpret_cast<PEN*>(e.payload));
            continue;
        }
        // A primitive's slot on the shared marker carries the primitive.
        if (sm == &s->primitiveMarker) {
            (void)releasePrimitiveMarker(s, e.payload);
            continue;
        }
        if (sm->release) sm->release(s, sm->m.payload);
        if (sm != &s->oneRowMarker) blockPoolFree(s->markerPool, sm);
    }
    ysortBucketFree(b);
}

}  // namespace

// Returns 0 or NO_MEMORY (the renderer's field is then cleared).
RenderStatus initRender(Skeleton** out, OutputDesc* od, RenderContext* ctx, uint16_t flags,
                        Viewport* vp, const RenderCamera* cam, ImageDesc* img) {
    *out = nullptr;
    Skeleton* s = newSkeleton(ctx, cam, od, img, flags);
    if (s == nullptr) return rsNoMemory;
    timerReport("newSkeleton");
    s->od = od;
    libHold(&od->obj);
    s->clipInfo = clipInfoCreate(vp, cam);
    if (vp != nullptr) setScreenLanes(&s->lanes, vp);
    if (s->clipInfo) libHold(&s->clipInfo->obj);
    s->trackerPool = blockPoolCreate(sizeof(Tracker), 20, 20);
    timerReport("ET");
    s->markerPool = blockPoolCreate(sizeof(ScanMarker), 20, 80);
    timerReport("YSE");
    timerReport("PE");
    s->lenPool = blockPoolCreate(sizeof(LEN), 20, 20);
    timerReport("LE");
    s->spanPool = blockPoolCreate(sizeof(Span), 20, 20);
    timerReport("Span");
    if (s->clipInfo == nullptr || s->trackerPool == nullptr || s->markerPool == nullptr ||
        s->lenPool == nullptr || s->spanPool == nullptr) {
        destroySkeleton(s);
        return rsNoMemory;
    }
    *out = s;
    return 0;
}

void bandClear(Skeleton* s, Band* b) {
    for (int32_t i = 0; i < b->count; ++i) releaseTracker(s, b->items[i]);
    b->count = 0;
}

void cleanSkeleton(Skeleton* s) {
    if (s->od) {
        cleanOutput(s->od);
        timerReport("cleanOutput");
        libRelease(&s->od->obj);
        s->od = nullptr;
        timerReport("OD");
    }
    for (Band* b : {&s->active, &s->fresh, &s->spare, &s->doneLines}) {
        bandClear(s, b);
        freeBytes(b->items);
        *b = Band{};
    }
    if (s->ysort.buckets && s->markerPool) {
        const int32_t rows = s->grid.height / kFix;
        for (int32_t i = 0; i < rows; ++i) releaseBucket(s, &s->ysort.buckets[i]);
        releaseBucket(s, &s->ysort.rtOnly);
    }
    freeBytes(s->ysort.buckets);
    s->ysort.buckets = nullptr;
    if (s->atmosphere) libRelease(&s->atmosphere->obj);
    s->atmosphere = nullptr;
    if (s->atmosphereProcs) libRelease(&s->atmosphereProcs->obj);
    s->atmosphereProcs = nullptr;
    if (s->clipInfo) libRelease(&s->clipInfo->obj);
    s->clipInfo = nullptr;
    if (s->errorShader) libRelease(&s->errorShader->obj);
    s->errorShader = nullptr;
    freeBytes(s->mapName);
    s->mapName = nullptr;
    if (s->depthTable) (void)releaseTable(s->depthTable);
    s->depthTable = nullptr;
    aaBlockDestroy(&s->aa);
    while (Span* d = s->doneList) {
        s->doneList = d->next;
        blockPoolFree(s->spanPool, d);
    }
    while (Span* d = s->visList) {
        s->visList = d->next;
        blockPoolFree(s->spanPool, d);
    }
}

void destroySkeleton(Skeleton* s) {
    if (s == nullptr) return;
    cleanSkeleton(s);
    for (BlockPool*& p : s->penPools) {
        blockPoolDestroy(p);
        p = nullptr;
    }
    timerReport("PE");
    blockPoolDestroy(s->lenPool);
    timerReport("LE");
    blockPoolDestroy(s->trackerPool);
    timerReport("ET");
    blockPoolDestroy(s->markerPool);
    timerReport("YSE");
    blockPoolDestroy(s->spanPool);
    timerReport("Span");
    freeBytes(s);
    timerReport("GP");
}

// --- bands ------------------------------------------------------------------------

bool bandRoom(Band* b, int32_t n) {
    if (b->capacity >= n) return true;
    int32_t cap = b->capacity < 64 ? 64 : b->capacity;
    while (cap < n) cap *= 2;
    auto* a = static_cast<Tracker*>(getBytes(sizeof(Tracker) * static_cast<size_t>(cap)));
    if (a == nullptr) return false;
    if (b->count > 0) std::memcpy(a, b->items, sizeof(Tracker) * static_cast<size_t>(b->count));
    freeBytes(b->items);
    b->items = a;
    b->capacity = cap;
    return true;
}

// Every tracker steps to the current row, in band order; a tracker that
// finished on the row before leaves the band (and goes back) instead. The
// kept ones close up in the same pass, each moved down past the kept ones
// before it whose keys are greater (an insertion sort, equal keys keep
// their order). The fetches ahead need no bound tests until the last
// trackers.
void bandBump(Band* b, Skeleton* s) {
    Tracker* items = b->items;
    const int32_t n = b->count;
    int32_t kept = 0, i = 0;
    for (; i + kFetchEdgeAhead < n; ++i) {
        __builtin_prefetch(items[i + kFetchEdgeAhead].owner());
        fetchReleased(items[i + kFetchEdge]);
        fetchReleasedData(items[i + kFetchEdge / 2]);
        stepMarkerAhead(s);
        bumpTracker(s, s->currentY, items, i, &kept);
    }
    for (; i < n; ++i) {
        if (i + kFetchEdge < n) fetchReleased(items[i + kFetchEdge]);
        if (i + kFetchEdge / 2 < n) fetchReleasedData(items[i + kFetchEdge / 2]);
        stepMarkerAhead(s);
        bumpTracker(s, s->currentY, items, i, &kept);
    }
    b->count = kept;
}

namespace {

// Keys compare by their wrapped difference.
struct KeyBefore {
    bool operator()(const Tracker& x, const Tracker& y) const {
        return static_cast<int32_t>(static_cast<uint32_t>(x.key) - static_cast<uint32_t>(y.key)) <
               0;
    }
};

// Distances from the smallest key up to this bound order as the wrapped
// differences do.
constexpr uint32_t kRadixRange = 0x80000000u;

// The widest digit the sorts take, and the most count words the radix
// sort's passes take together.
constexpr int32_t kRadixMaxBits = 13;
constexpr int32_t kRadixCountWords = 1 << 14;

// What a pass costs for each entry (counting its digit and moving it) and
// for each count (turning it into a start), in like units.
constexpr uint64_t kRadixEntryCost = 11;
constexpr uint64_t kRadixCountCost = 3;

// The count tables of the sorts, back to zero once their starts are taken,
// so a sort needs no clearing pass of its own.
uint32_t sortCounts[kRadixCountWords];

// The counts of digits digits (a multiple of four) turned into where each
// digit's entries start, in bytes from the array's start; the counts go
// back to zero. Four at a time.
void takeStarts(uint32_t* count, uint32_t digits, uint32_t* start) {
    __m128i sum = _mm_setzero_si128();
    for (uint32_t d = 0; d < digits; d += 4) {
        auto* c = reinterpret_cast<__m128i*>(count + d);
        const __m128i k = _mm_slli_epi32(_mm_loadu_si128(c), 4);
        _mm_storeu_si128(c, _mm_setzero_si128());
        __m128i upTo = _mm_add_epi32(k, _mm_slli_si128(k, 4));
        upTo = _mm_add_epi32(upTo, _mm_slli_si128(upTo, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(start + d),
                         _mm_add_epi32(sum, _mm_slli_si128(upTo, 4)));
        sum = _mm_add_epi32(sum, _mm_shuffle_epi32(upTo, 0xFF));
    }
}

// The entry at from[i] moved to out by its digit (dist >> shift & mask),
// at its digit's next place (in bytes, stepped on); in one 16-byte load
// and store. Without Shifted the shift is 0, without Masked the digit is
// below the mask (the top digit).
template <bool Shifted, bool Masked>
[[gnu::always_inline]] inline void placeByDigit(const Tracker* from, int32_t i, char* out,
                                                uint32_t base, int32_t shift, uint32_t mask,
                                                uint32_t* start) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    uint32_t d = static_cast<uint32_t>(from[i].key) - base;
    if (Shifted) d >>= shift;
    if (Masked) d &= mask;
    const uint32_t at = start[d];
    start[d] = at + sizeof(Tracker);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), t);
}

// The entries of from moved to to by digit, each digit's from its start,
// in their order; four at a time.
template <bool Shifted, bool Masked>
void scatterDigits(const Tracker* from, Tracker* to, int32_t n, uint32_t base, int32_t shift,
                   uint32_t mask, uint32_t* start) {
    char* const out = reinterpret_cast<char*>(to);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        placeByDigit<Shifted, Masked>(from, i, out, base, shift, mask, start);
        placeByDigit<Shifted, Masked>(from, i + 1, out, base, shift, mask, start);
        placeByDigit<Shifted, Masked>(from, i + 2, out, base, shift, mask, start);
        placeByDigit<Shifted, Masked>(from, i + 3, out, base, shift, mask, start);
    }
    for (; i < n; ++i) placeByDigit<Shifted, Masked>(from, i, out, base, shift, mask, start);
}

// scatterDigits for a pass of the given shift; top: the pass of the top
// digit, which needs no mask.
void scatterByDigit(const Tracker* from, Tracker* to, int32_t n, uint32_t base, int32_t shift,
                    uint32_t mask, bool top, uint32_t* start) {
    if (shift == 0) {
        if (top)
            scatterDigits<false, false>(from, to, n, base, shift, mask, start);
        else
            scatterDigits<false, true>(from, to, n, base, shift, mask, start);
    } else {
        if (top)
            scatterDigits<true, false>(from, to, n, base, shift, mask, start);
        else
            scatterDigits<true, true>(from, to, n, base, shift, mask, start);
    }
}

// The bits a distance below range may take, at least one.
int32_t rangeWidth(uint32_t range) {
    return std::max(1, static_cast<int32_t>(std::bit_width(range)));
}

// The digit width that sorts n keys of width bits with the least work:
// every pass costs a walk of the entries and one of its count table, so
// few entries over a wide spread take more passes of narrower digits. At
// least two bits (the starts are taken four counts at a time).
int32_t radixBits(int32_t n, int32_t width) {
    int32_t best = kRadixMaxBits;
    uint64_t bestCost = ~uint64_t{0};
    for (int32_t passes = (width + kRadixMaxBits - 1) / kRadixMaxBits; passes <= width; ++passes) {
        const int32_t bits = std::max(2, (width + passes - 1) / passes);
        if (static_cast<int64_t>(passes) << bits > kRadixCountWords) continue;
        const uint64_t cost =
            static_cast<uint64_t>(passes) *
            (kRadixEntryCost * static_cast<uint64_t>(n) + kRadixCountCost * (uint64_t{1} << bits));
        if (cost < bestCost) {
            bestCost = cost;
            best = bits;
        }
        if (bits == 2) break;
    }
    return best;
}

// Every pass's digit of the distance d counted, pass p's in the table at
// p * digits.
[[gnu::always_inline]] inline void countDistance(uint32_t d, int32_t bits, uint32_t mask,
                                                 int32_t passes) {
    uint32_t* c = sortCounts;
    for (int32_t p = 1; p < passes; ++p, c += mask + 1, d >>= bits) ++c[d & mask];
    ++c[d];  // the top digit is below digits
}

// Every pass's digit of the distances from base counted in one walk, two
// entries at a time.
template <int32_t Passes>
void countDigits(const Tracker* a, int32_t n, uint32_t base, int32_t bits, int32_t passes) {
    const uint32_t mask = (1u << bits) - 1;
    const int32_t np = Passes > 0 ? Passes : passes;
    int32_t i = 0;
    for (; i + 2 <= n; i += 2) {
        countDistance(static_cast<uint32_t>(a[i].key) - base, bits, mask, np);
        countDistance(static_cast<uint32_t>(a[i + 1].key) - base, bits, mask, np);
    }
    if (i < n) countDistance(static_cast<uint32_t>(a[i].key) - base, bits, mask, np);
}

// A radix sort of the keys' distances from lo, all within range, through
// tmp; stable. The digits of every pass are counted in one walk, and a
// pass whose entries all share a digit is left out. Returns the array that
// holds the sorted entries, a or tmp.
Tracker* radixByKey(Tracker* a, Tracker* tmp, int32_t n, int32_t lo, uint32_t range) {
    const int32_t width = rangeWidth(range);
    const int32_t bits = radixBits(n, width);
    const int32_t passes = (width + bits - 1) / bits;
    const uint32_t digits = 1u << bits, mask = digits - 1;
    const uint32_t base = static_cast<uint32_t>(lo);
    switch (passes) {
        case 1:
            countDigits<1>(a, n, base, bits, passes);
            break;
        case 2:
            countDigits<2>(a, n, base, bits, passes);
            break;
        case 3:
            countDigits<3>(a, n, base, bits, passes);
            break;
        default:
            countDigits<0>(a, n, base, bits, passes);
            break;
    }
    uint32_t start[1u << kRadixMaxBits];
    Tracker* from = a;
    Tracker* to = tmp;
    for (int32_t p = 0; p < passes; ++p) {
        uint32_t* count = sortCounts + p * digits;
        const int32_t shift = p * bits;
        const uint32_t first = ((static_cast<uint32_t>(from[0].key) - base) >> shift) & mask;
        if (count[first] == static_cast<uint32_t>(n)) {
            count[first] = 0;
            continue;
        }
        // The top digit's count table is taken only as far as the range
        // reaches.
        const bool top = p == passes - 1;
        takeStarts(count, top ? ((range >> shift) + 4) & ~3u : digits, start);
        scatterByDigit(from, to, n, base, shift, mask, top, start);
        std::swap(from, to);
    }
    return from;
}

// How many moves per entry the insertion pass after the bucket pass may
// make before the radix sort takes over.
constexpr int64_t kBucketMoves = 4;

// The keys' distances from lo, all within range, in order through tmp;
// stable. One counting pass by the top digit of the distances, one to two
// buckets per entry (a table that costs little to sum), leaves few entries
// sharing a bucket, and an insertion pass puts those in order. Keys
// crowded into few buckets make the insertion pass long: past its budget
// the radix sort finishes from where it stopped (its order keeps equal
// keys in their entry order).
// Returns the array that holds the sorted entries, a or tmp.
Tracker* bucketByKey(Tracker* a, Tracker* tmp, int32_t n, int32_t lo, uint32_t range) {
    const int32_t width = rangeWidth(range);
    int32_t bits = 2;
    while (bits < kRadixMaxBits && (int64_t{1} << bits) < static_cast<int64_t>(n)) ++bits;
    if (bits > width) bits = width;
    const int32_t shift = width - bits;
    const uint32_t base = static_cast<uint32_t>(lo);
    auto dist = [base](const Tracker& t) { return static_cast<uint32_t>(t.key) - base; };
    // At least four buckets, for the starts.
    const uint32_t digits = std::max(4u, 1u << bits);
    for (int32_t i = 0; i < n; ++i) ++sortCounts[dist(a[i]) >> shift];
    uint32_t start[1u << kRadixMaxBits];
    takeStarts(sortCounts, digits, start);
    scatterByDigit(a, tmp, n, base, shift, digits - 1, true, start);
    if (shift == 0) return tmp;
    int64_t budget = kBucketMoves * n;
    for (int32_t i = 1; i < n; ++i) {
        const uint32_t d = dist(tmp[i]);
        if (dist(tmp[i - 1]) <= d) continue;
        const Tracker t = tmp[i];
        int32_t j = i;
        for (; j > 0 && dist(tmp[j - 1]) > d; --j) tmp[j] = tmp[j - 1];
        tmp[j] = t;
        budget -= i - j;
        if (budget < 0) return radixByKey(tmp, a, n, lo, range);
    }
    return tmp;
}

// The keys of a[i..i+4) in the four lanes.
[[gnu::always_inline]] inline __m128i keysOfFour(const Tracker* a, int32_t i) {
    const auto* v = reinterpret_cast<const __m128i*>(a + i);
    // A tracker's key is its third lane.
    const __m128i k01 = _mm_unpackhi_epi32(_mm_loadu_si128(v), _mm_loadu_si128(v + 1));
    const __m128i k23 = _mm_unpackhi_epi32(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3));
    return _mm_unpacklo_epi64(k01, k23);
}

// The smallest and the largest key of a[0..n), n at least four; four keys
// a step.
void keyBounds(const Tracker* a, int32_t n, int32_t* lo, int32_t* hi) {
    __m128i low = keysOfFour(a, 0), high = low;
    int32_t i = 4;
    for (; i + 4 <= n; i += 4) {
        const __m128i k = keysOfFour(a, i);
        const __m128i below = _mm_cmplt_epi32(k, low);
        low = _mm_or_si128(_mm_and_si128(below, k), _mm_andnot_si128(below, low));
        const __m128i above = _mm_cmpgt_epi32(k, high);
        high = _mm_or_si128(_mm_and_si128(above, k), _mm_andnot_si128(above, high));
    }
    alignas(16) int32_t l[4], h[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(l), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(h), high);
    int32_t mn = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
    int32_t mx = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
    for (; i < n; ++i) {
        mn = std::min(mn, a[i].key);
        mx = std::max(mx, a[i].key);
    }
    *lo = mn;
    *hi = mx;
}

}  // namespace

// Below this many entries a merge sort costs less than the bucket pass.
constexpr int32_t kBucketFrom = 128;
// From this many entries the radix sort costs less than the bucket pass
// and its insertion pass.
constexpr int32_t kRadixFrom = 2048;

// A stable sort by key: entries of equal keys keep their entry order.
// Short rows take an insertion sort. Longer ones, when every distance of
// the keys from the smallest is below 2^31 (then the wrapped order is the
// order of the distances), sort the distances through `tmp`: a bucket pass
// and an insertion pass, or from kRadixFrom entries the radix sort; the
// others take a merge sort. Returns the array that holds the sorted
// entries, a or tmp.
Tracker* sortByKey(Tracker* a, Tracker* tmp, int32_t n) {
    if (n <= 32) {
        for (int32_t i = 1; i < n; ++i) {
            const Tracker t = a[i];
            int32_t j = i;
            for (; j > 0 && KeyBefore{}(t, a[j - 1]); --j) a[j] = a[j - 1];
            a[j] = t;
        }
        return a;
    }
    if (n < kBucketFrom) {
        std::stable_sort(a, a + n, KeyBefore{});
        return a;
    }
    int32_t lo, hi;
    keyBounds(a, n, &lo, &hi);
    const uint32_t range = static_cast<uint32_t>(hi) - static_cast<uint32_t>(lo);
    if (static_cast<int64_t>(hi) - lo >= kRadixRange) {
        std::stable_sort(a, a + n, KeyBefore{});
        return a;
    }
    return n < kRadixFrom ? bucketByKey(a, tmp, n, lo, range) : radixByKey(a, tmp, n, lo, range);
}

namespace {

// The sorted fresh entries merged into the active band in place, from the
// back: each goes before the first active entry, from where the one before
// it went, whose key is not below its own. The active entries before the
// first fresh one stay where they are; the others move up once, into lines
// the walk has just read. The band keeps room for one more, where the
// partner search puts the id it looks for.
bool mergeFresh(Skeleton* s) {
    Band* active = &s->active;
    const Band* fresh = &s->fresh;
    const int32_t na = active->count, nf = fresh->count, nb = nf - s->freshOneRows;
    if (!bandRoom(active, na + nb + 1)) return false;
    Tracker* a = active->items;
    const Tracker* f = fresh->items;
    Tracker* ea = a + na;       // past the last active entry not yet moved
    Tracker* wp = a + na + nb;  // past the next place to fill
    if (nb == nf) {
        for (const Tracker* fk = f + nf; fk != f;) {
            --fk;
            const int32_t key = fk->key;
            while (ea != a && ea[-1].key >= key) *--wp = *--ea;
            *--wp = *fk;
        }
    } else {
        // One-row edges stay out.
        for (const Tracker* fk = f + nf; fk != f;) {
            --fk;
            if (oneRowTracker(s, *fk)) continue;
            const int32_t key = fk->key;
            while (ea != a && ea[-1].key >= key) *--wp = *--ea;
            *--wp = *fk;
        }
    }
    active->count = na + nb;
    return true;
}

}  // namespace

RenderStatus directBackToBucket(Skeleton* s) {
    s->ysort.direct = nullptr;
    Band* f = &s->fresh;
    int32_t i = s->directFrom;
    for (; i < f->count; ++i) {
        const Tracker& t = f->items[i];
        if (oneRowTracker(s, t)) {
            --s->freshOneRows;
            const bool untyped = t.owner() == &s->oneRowPens[1];
            if (ysortSlotAdd(&s->ysort, s->currentRow,
                             YSlot{enterOneRow, oneRowPayload(t.key, t.primId, untyped),
                                   reinterpret_cast<uintptr_t>(&s->oneRowMarker)}) != 0)
                break;
            continue;
        }
        if (ysortSlotAdd(&s->ysort, s->currentRow, penSlot(s, static_cast<PEN*>(t.owner()))) != 0)
            break;
    }
    // Without room for all, the rest stay on the band.
    const int32_t left = f->count - i;
    if (left > 0)  // an empty band may have no items yet
        std::memmove(f->items + s->directFrom, f->items + i,
                     sizeof(Tracker) * static_cast<size_t>(left));
    f->count = s->directFrom + left;
    return left == 0 ? 0 : rsNoMemory;
}

namespace {

// How many rows below a walked bucket the one is that takes its array: a
// bucket that far below holds few of its entries yet (most come while the
// walk is a few rows above it), so moving them costs little, and rows
// near each other need buckets of about one size.
constexpr int32_t kHandOnRows = 192;

// The walked, empty bucket b hands its array to the bucket kHandOnRows
// below when that one's is smaller (its entries move across in their
// order), so that one seldom grows; otherwise b's array goes.
void handOnBucket(Skeleton* s, YBucket* b) {
    if (b - s->ysort.buckets >= kHandOnRows) {
        YBucket* to = b - kHandOnRows;
        if (to->capacity < b->capacity) {
            if (to->used > 0)
                std::memcpy(b->items, to->items, sizeof(YSlot) * static_cast<size_t>(to->used));
            freeBytes(to->items);
            to->items = b->items;
            to->capacity = b->capacity;
            *b = YBucket{};
            return;
        }
    }
    ysortBucketFree(b);
}

}  // namespace

RenderStatus processYSortBucket(Renderer* r, YBucket* bucket, Skeleton* s) {
    s->fresh.count = 0;
    s->freshOneRows = 0;
    s->rowFresh = nullptr;
    s->rowFreshCount = 0;
    s->aheadBucket = nullptr;
    s->aheadSlot = 0;
    // Edges go straight onto the fresh band only while this is the current
    // row's walk.
    Skeleton* const direct = bucket == s->ysort.buckets + s->currentRow ? s : nullptr;
    // The trackers the last activation entered straight onto the fresh
    // band, still to be put in reverse order. They were stored field by
    // field: read back wider right away, they would wait for the stores to
    // reach the cache, so they are turned round after the next activation.
    int32_t backFrom = 0, backTo = 0;
    while (bucket->used > 0) {
        // Slots pop from the top of the array down (an activation may push
        // more on top, and the array may move). Fetch the payload of the
        // slot four below and the type data of the next one's primitive
        // (its payload fetched three pops ago). Slots an activation has
        // just pushed meet fetches of what is in the cache already.
        const YSlot* items = bucket->items;
        const int32_t top = bucket->used - 1;
        if (top >= 4) {
            // Two lines, whatever the payload: a test of which slots need
            // the second would cost more than the fetch.
            __builtin_prefetch(items[top - 4].payload);
            __builtin_prefetch(reinterpret_cast<const char*>(items[top - 4].payload) + 64);
            // A polygon edge's entry reads its primitive's id.
            if (items[top - 2].activate == enterPEN && items[top - 2].marker != 0)
                __builtin_prefetch(&reinterpret_cast<const PEN*>(items[top - 2].payload)->prim->id);
            if (items[top - 1].marker & kSlotPrimitive)
                if (const auto* d = static_cast<const char*>(items[top - 1].payload->typeData)) {
                    __builtin_prefetch(d);
                    __builtin_prefetch(d + 64);
                }
        }
        const YSlot e = items[top];
        bucket->used = top;
        if (e.marker == 0) continue;  // taken out before its row
        --bucket->count;
        RenderStatus rc = 0;
        if (e.activate == enterPEN) {
            rc = enterPENAt(r, s, reinterpret_cast<PEN*>(e.payload));
        } else if (e.activate == enterOneRow) {
            if (!enterOneRowAt(s, e.payload))
                return errorHandler(rsRenderError | rsNoEdgeTrackers, r->view.context, 0);
        } else {
            // The polygon edges the activation makes on this row go onto
            // the fresh band as they come; the walk would have taken them
            // from the bucket right after it, the last one first.
            const int32_t from = s->fresh.count;
            s->directFrom = from;
            s->ysort.direct = direct;
            rc = e.activate(r, e.payload);
            s->ysort.direct = nullptr;
            if (backTo - backFrom > 1)
                std::reverse(s->fresh.items + backFrom, s->fresh.items + backTo);
            backFrom = from;
            backTo = s->fresh.count;
        }
        if (e.marker & kSlotOwnMarker) blockPoolFree(s->markerPool, ySlotMarker(e));
        if (rc != 0) return rc;
    }
    if (backTo - backFrom > 1) std::reverse(s->fresh.items + backFrom, s->fresh.items + backTo);
    // This row is done with its bucket; the one below is the next row's.
    handOnBucket(s, bucket);
    if (bucket > s->ysort.buckets) {
        s->aheadBucket = bucket - 1;
        s->aheadSlot = bucket[-1].used;
    }
    const int32_t n = s->fresh.count;
    if (n == 0) return 0;
    if (!bandRoom(&s->spare, n)) return rsNoMemory;
    if (sortByKey(s->fresh.items, s->spare.items, n) != s->fresh.items) {
        std::swap(s->fresh, s->spare);
        s->fresh.count = n;
        s->spare.count = 0;
    }
    if (!mergeFresh(s)) return rsNoMemory;
    s->rowFresh = s->fresh.items;
    s->rowFreshCount = n;
    s->fresh.count = 0;
    s->freshOneRows = 0;
    return 0;
}

// --- the scan loop -------------------------------------------------------------------

namespace {

int32_t outputRowOf(int32_t f, int32_t R, int32_t row) {
    switch (f) {
        case 1:
            return R - row;
        case 2:
            return (R - row - 1) >> 1;
        case 3:
            return (R - row - 1) / 3;
        default:
            return (R - row - 1) >> 2;
    }
}

}  // namespace

RenderStatus aascan(Renderer* r) {
    ScanRenderer* sr = scanOf(r);
    Skeleton* s = sr->skeleton;
    OutputDesc* od = s->od;
    ImageDesc* img = r->imageDesc;
    int32_t f = 1, e = 0;
    outputGridFactor(od->filterType, &f, &e);
    const int32_t R = od->gridRows;
    const int32_t N = (R - e) / f;
    const uint16_t iflags = img ? img->imageFlags : 0;
    const bool fields =
        (iflags & (kImageOddRows | kImageEvenRows)) != 0 &&
        (iflags & (kImageOddRows | kImageEvenRows)) != (kImageOddRows | kImageEvenRows);
    const bool crop = (iflags & kImageCrop) != 0;
    bandClear(s, &s->active);
    bandClear(s, &s->fresh);
    s->freshOneRows = 0;
    s->rowFresh = nullptr;
    s->rowFreshCount = 0;
    s->aheadBucket = nullptr;
    s->aheadSlot = 0;
    s->bandAhead = false;
    s->currentY = s->grid.height - s->grid.yOrigin;
    s->currentRow = R;
    if (r->beginImage)
        if (int a = r->beginImage(img); a != 0) return static_cast<RenderStatus>(a);
    if (RenderStatus rc = od->ops.frameBegin(s); rc != 0) return rc;
    RenderStatus rc = 0;
    for (int32_t row = R - 1; row >= 0 && rc == 0; --row) {
        s->currentRow = row;
        s->currentY -= s->grid.rowStep;
        if (!s->bandAhead) bandBump(&s->active, s);
        s->bandAhead = false;
        s->stepInWalk = row > 0 && !s->coplanarSwitch;
        if ((rc = processYSortBucket(r, &s->ysort.buckets[row], s)) != 0) break;
        bool shaded = true, reported = true;
        if (fields) {
            const int32_t t = N - row / f - 1;
            const bool on = ((iflags & kImageEvenRows) && t % 2 == 0) ||
                            ((iflags & kImageOddRows) && t % 2 == 1);
            shaded = reported = on;
            if (row >= R - e) shaded = true;
        }
        bool skipToAbort = false;
        if (shaded) {
            const bool inCrop = !crop || (row >= R - sr->cropFirstRow - sr->cropHeight &&
                                          row < R - sr->cropFirstRow);
            if (inCrop) {
                if ((rc = od->ops.row(r, od)) != 0) break;
                if (!(s->flags & kOptDepthOnly)) scanRowEnd(s, od);
            }
            if (crop) {
                const int32_t n = outputRowOf(f, R, row);
                if (!(n > img->cropY && n <= img->cropY + img->cropHeight) &&
                    !(iflags & kImageReportAllRows))
                    skipToAbort = true;
            }
        }
        if (!skipToAbort) {
            --s->ysort.highest;
            if (reported && r->progress) {
                int32_t n = 0, total = 0;
                bool call = false;
                switch (f) {
                    case 1:
                        n = R - row;
                        total = R;
                        call = true;
                        break;
                    case 2:
                        n = (R - row - 1) >> 1;
                        total = (R - 1) >> 1;
                        call = (row % 2 == 0) && n > 0;
                        break;
                    case 3:
                        n = (R - row - 1) / 3;
                        total = (R - 1) / 3;
                        call = (row % 3 == 0) && n > 0;
                        break;
                    default:
                        n = (R - row - 1) >> 2;
                        total = (R - 1) >> 2;
                        call = (row % 4 == 0) && n > 0;
                        break;
                }
                if (call)
                    if (int a = r->progress(img, n, total); a != 0) {
                        rc = static_cast<RenderStatus>(a) | rsTerminate;
                        break;
                    }
            }
        }
        if (r->abortCallback)
            if (int a = r->abortCallback(); a != 0) rc = static_cast<RenderStatus>(a) | rsTerminate;
    }
    (void)od->ops.frameEnd(s);
    if (r->endImage) r->endImage(img);
    return rc;
}

}  // namespace vlr
