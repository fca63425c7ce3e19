// Visible span list: per scan row, the spans the edges deliver (in order of
// increasing left end) are kept in depth order at the current x; each
// stretch of the row that one stack of spans covers goes to the draw
// operation with its depth-ordered stack. Wholly hidden spans are dropped
// before they cost any shading; crossings inside a stretch are found
// analytically (a_X_b) and split the stretch 128/65536 pixel after the
// crossing. Coplanar keys let the adaptive anti-aliasing recognise the
// pieces of one connected surface.
#include <cmath>
#include <cstring>

#include "core/render/procs/procs.h"
#include "core/render/scan/batch_append.h"
#include "core/render/scan/scan_internal.h"

namespace vlr {

namespace {

constexpr int32_t kNoEvent = 0x7fffffff;

Skeleton* skel(Renderer* r) {
    return scanOf(r)->skeleton;
}

bool isOccluder(const Span* s) {
    const ProcInstance* p = s->instance ? s->instance->surface : nullptr;
    const uint32_t req = p ? p->requirementMask : 0;
    return !(req & 0x400) && !(s->flags2 & kSpan2Untyped);
}

float maxDepth(const Span* s) {
    const float z1 = static_cast<float>(s->z1) / 65536.0f;
    return s->start[2] > z1 ? s->start[2] : z1;
}
float minDepth(const Span* s) {
    const float z1 = static_cast<float>(s->z1) / 65536.0f;
    return s->start[2] < z1 ? s->start[2] : z1;
}

bool spanWhollyNearer(const Span* a, const Span* b) {
    return maxDepth(a) < minDepth(b);
}

void toPool(Skeleton* s, Span* sp) {
    blockPoolFree(s->spanPool, sp);
}

// a_X_b's first two tests, taken before the call: b can only come in front
// of a when its depth falls faster and its depth range reaches below a's.
[[gnu::always_inline]] inline bool mayCross(const Span* a, const Span* b) {
    if (b->depthStep >= a->depthStep) return false;
    const int32_t bmin = b->depth < b->z1 ? b->depth : b->z1;
    const int32_t amax = a->depth > a->z1 ? a->depth : a->z1;
    return bmin < amax;
}

bool before(const Span* a, const Span* b) {
    return a->depth < b->depth || (a->depth == b->depth && a->depthStep < b->depthStep);
}

void assignCoplanarKey(Skeleton* s, Span* sp) {
    if (!s->coplanarSwitch || sp->coplanarKey != 0) return;
    Primitive* p = sp->instance;
    if (p == nullptr || p->primClass->type != kPrimPolygon || p->renderData == nullptr) return;
    auto* rd = static_cast<PolygonRenderData*>(p->renderData);
    float f = rd->normal[0] * rd->vertices[0] + rd->normal[1] * rd->vertices[1] +
              rd->normal[2] * rd->vertices[2];
    if (rd->flags & kPolyRenderBack) f = -f;
    int32_t key = 0;
    for (Span* d = s->doneList; d != nullptr;) {
        Span* next = d->next;
        if (d->x1 < sp->edgeX - 100) {
            if (d->prev) {
                d->prev->next = d->next;
            } else {
                s->doneList = d->next;
            }
            if (d->next) d->next->prev = d->prev;
            toPool(s, d);
        } else if (key == 0 && d->x1 == sp->edgeX && d->z1 == sp->edgeZ &&
                   ((f > 0 && d->coplanarKey < 0) || (f < 0 && d->coplanarKey > 0))) {
            key = d->coplanarKey;
        }
        d = next;
    }
    if (key == 0) key = f >= 0 ? s->keyDown-- : s->keyUp++;
    sp->coplanarKey = key;
    rd->coplanarKey = key;
}

// Links sp into the list in depth order, marking it and the span after it
// for a recheck. With Settle, for a list with no span marked, it also does
// in the same walk what the re-sort pass would then do: those two spans are
// rechecked (unmarked) and the next event is the least of all the spans'.
template <bool Settle>
[[gnu::always_inline]] inline void visInsertBody(Skeleton* s, Span* sp) {
    assignCoplanarKey(s, sp);
    sp->depth = static_cast<int32_t>(sp->start[2] * 65536.0f);
    const float dz =
        (sp->flags & kSpanNeedDeltas) ? sp->delta[2] : sp->delta[2] * (sp->x1 - sp->x0) / 65536.0f;
    const int32_t d = static_cast<int32_t>(dz * 65536.0f);
    if (d == 0) {
        sp->depthSlope = 0.0f;
        sp->depthStep = 0;
    } else {
        sp->depthSlope = static_cast<float>(d) / static_cast<float>(sp->x1 - sp->x0);
        if (sp->depthSlope > 32767.0f || sp->depthSlope < -32767.0f) sp->depthSlope = 0.0f;
        sp->depthStep = static_cast<int32_t>(sp->depthSlope * 65536.0f);
        sp->flags &= static_cast<uint8_t>(~kSpanNoSlope);
    }
    // The depth at the current x when the span starts before it.
    if (sp->depthStep != 0 && s->curX > sp->x0)
        sp->depth = static_cast<int32_t>(static_cast<float>(s->curX - sp->x0) * sp->depthSlope +
                                         sp->start[2] * 65536.0f);
    sp->next = sp->prev = nullptr;
    sp->flags &= static_cast<uint8_t>(~kSpanRecheck);
    sp->nextEventX = sp->x1;
    Span* at = s->visList;
    Span* last = nullptr;
    int32_t next = kNoEvent;
    while (at && before(at, sp)) {
        if (Settle && at->nextEventX < next) next = at->nextEventX;
        last = at;
        at = at->next;
    }
    sp->next = at;
    sp->prev = last;
    if (last) {
        last->next = sp;
        if (!Settle) sp->flags |= kSpanRecheck;
    } else {
        s->visList = sp;
    }
    if (at) {
        at->prev = sp;
        if (!Settle) at->flags |= kSpanRecheck;
    }
    if constexpr (Settle) {
        // As visResort: a span only crosses the one before it when its depth
        // falls faster.
        if (last && mayCross(last, sp)) a_X_b(last, sp, &sp->nextEventX, s->curX);
        if (sp->nextEventX < next) next = sp->nextEventX;
        if (at) {
            at->nextEventX = at->x1;
            if (mayCross(sp, at)) a_X_b(sp, at, &at->nextEventX, s->curX);
            for (const Span* q = at; q; q = q->next)
                if (q->nextEventX < next) next = q->nextEventX;
        }
        s->nextX = next;
    }
}

// visInsertBody called: the span walk's insert of a span that settles the
// list takes the body inline.
template <bool Settle>
[[gnu::noinline]] void visInsert(Skeleton* s, Span* sp) {
    visInsertBody<Settle>(s, sp);
}

[[gnu::always_inline]] inline void visResortBody(Skeleton* s) {
    // The least event is taken in a register, without a branch a span.
    int32_t next = kNoEvent;
    for (Span* sp = s->visList; sp; sp = sp->next) {
        if (sp->flags & kSpanRecheck) {
            sp->flags &= static_cast<uint8_t>(~kSpanRecheck);
            sp->nextEventX = sp->x1;
            // Only a span whose depth falls faster than the one before it
            // can come in front of it.
            if (sp->prev && mayCross(sp->prev, sp)) a_X_b(sp->prev, sp, &sp->nextEventX, s->curX);
        }
        next = sp->nextEventX < next ? sp->nextEventX : next;
    }
    s->nextX = next;
}

void unlinkVis(Skeleton* s, Span* sp) {
    if (sp->prev) {
        sp->prev->next = sp->next;
    } else {
        s->visList = sp->next;
    }
    if (sp->next) sp->next->prev = sp->prev;
    sp->next = sp->prev = nullptr;
}

[[gnu::always_inline]] inline void visAdvanceBody(Skeleton* s, int32_t x) {
    s->curX = x;
    s->nextX = kNoEvent;
    Span* lastKept = nullptr;
    for (Span* sp = s->visList; sp;) {
        Span* follow = sp->next;
        if (sp->x1 <= x) {
            if (follow) follow->flags |= kSpanRecheck;
            unlinkVis(s, sp);
            // Finished spans are kept to the row's end only for the coplanar
            // keys of the spans that follow them.
            if (s->coplanarSwitch) {
                sp->next = s->doneList;
                if (s->doneList) s->doneList->prev = sp;
                s->doneList = sp;
            } else {
                toPool(s, sp);
            }
            sp = follow;
            continue;
        }
        if (sp->depthStep != 0)
            sp->depth = static_cast<int32_t>(static_cast<float>(x - sp->x0) * sp->depthSlope +
                                             sp->start[2] * 65536.0f);
        if (lastKept && before(sp, lastKept)) {
            Span* oldPrev = sp->prev;
            if (follow) follow->flags |= kSpanRecheck;
            unlinkVis(s, sp);
            Span* at = oldPrev;
            while (at && before(sp, at)) at = at->prev;
            // Link after `at` (or first).
            Span* nx = at ? at->next : s->visList;
            sp->prev = at;
            sp->next = nx;
            if (at) {
                at->next = sp;
                sp->flags |= kSpanRecheck;
            } else {
                s->visList = sp;
                sp->flags &= static_cast<uint8_t>(~kSpanRecheck);
                sp->nextEventX = sp->x1;
            }
            if (nx) {
                nx->prev = sp;
                nx->flags |= kSpanRecheck;
            }
            lastKept = oldPrev;
        } else {
            lastKept = sp;
            if (x == sp->nextEventX) sp->nextEventX += 256;
        }
        sp = follow;
    }
}

// The advance and the re-sort pass called; a draw step of the span walk
// takes their bodies inline.
void visAdvance(Skeleton* s, int32_t x) {
    visAdvanceBody(s, x);
}
void visResort(Skeleton* s) {
    visResortBody(s);
}

// The draw operation over [curX, to); drawSpans's common stretch inline.
[[gnu::always_inline]] inline RenderStatus drawTo(Renderer* r, OutputDesc* od, Skeleton* s,
                                                  int32_t to) {
    RenderStatus rc = 0;
    if (od->ops.draw == drawSpans && drawSpansWhole(r, od, s->visList, s->curX, to, &rc)) return rc;
    return od->ops.draw(r, od, s->visList, s->curX, to);
}

[[gnu::always_inline]] inline RenderStatus drawStep(Renderer* r, OutputDesc* od, Skeleton* s,
                                                    int32_t to) {
    if (to > s->curX)
        if (RenderStatus rc = drawTo(r, od, s, to); rc != 0) return rc;
    visAdvanceBody(s, to);
    visResortBody(s);
    return 0;
}

int32_t visClassify(Skeleton* s, const Span* sp) {
    int32_t rec = 0;
    for (const Span* l = s->visList; l && spanWhollyNearer(l, sp); l = l->next) {
        if (isOccluder(l)) {
            if (l->x1 >= sp->x1) return 2;
            rec = 1;
        }
    }
    return rec;
}

}  // namespace

int32_t a_X_b(const Span* a, const Span* b, int32_t* out, int32_t x) {
    if (b->depthStep >= a->depthStep) return 0;
    const int32_t bmin = b->depth < b->z1 ? b->depth : b->z1;
    const int32_t amax = a->depth > a->z1 ? a->depth : a->z1;
    if (!(bmin < amax)) return 0;
    int64_t e = static_cast<int64_t>(a->z1) - b->z1;
    const int64_t rr = static_cast<int64_t>(a->x1) - b->x1;
    if (rr > 0 && a->depthStep != 0) {
        e = static_cast<int64_t>(static_cast<double>(e) - static_cast<double>(rr) * a->depthSlope);
    } else if (rr < 0 && b->depthStep != 0) {
        e = static_cast<int64_t>(static_cast<double>(e) - static_cast<double>(rr) * b->depthSlope);
    }
    if (e < 1) return 0;
    const double den = static_cast<double>(b->depthSlope) - a->depthSlope;
    if (den == 0.0) return 0;
    int64_t c = x + static_cast<int64_t>(static_cast<double>(a->depth - b->depth) / den) + 128;
    if (c >= b->x1) return 0;
    if (c <= x) c = x + 128;
    *out = static_cast<int32_t>(c);
    return 1;
}

RenderStatus visBegin(Skeleton* s) {
    s->curX = 0;
    s->visList = nullptr;
    s->nextX = kNoEvent;
    return 0;
}

RenderStatus visEnd(Skeleton*) {
    return 0;
}

RenderStatus scanFrameBegin(Skeleton* s) {
    return s->od->ops.visBegin(s);
}
RenderStatus scanFrameEnd(Skeleton* s) {
    return s->od->ops.visEnd(s);
}

namespace {

// Tracker i's turn in a span walk that steps the band on to the row at y,
// then its step (or its release): see scanRow. A failed turn leaves the
// tracker as it was.
template <bool Bounded>
[[gnu::always_inline]] inline RenderStatus turnAndStep(Renderer* r, OutputDesc* od, Skeleton* s,
                                                       Tracker* band, int32_t n, int32_t i,
                                                       int32_t y, int32_t* kept,
                                                       const YBucket* ahead, int32_t* aheadSlot) {
    fetchForWalk<Bounded>(band, n, i);
    stepMarkerAhead(ahead, aheadSlot);
    const Tracker t = band[i];
    RenderStatus rc = 0;
    if (!t.line()) {
        // A polygon edge's turn without the coplanar join: a finished edge
        // goes, the right edge of a span already made steps on.
        PEN* e = static_cast<PEN*>(t.owner());
        if (t.finished()) {
            freePENAt(s, e);
            return 0;
        }
        int32_t rightAt = 0;
        if (!(t.edge & kTrackerRight) && (rc = spanFromLeft(r, od, s, i, e, &rightAt)) != 0)
            return rc;
        stepKept(s, y, band, t, kept);
        return 0;
    }
    if (!t.finished()) {
        if ((rc = t.cls()->recons(r, od, i)) != 0) return rc;
        stepKept(s, y, band, t, kept);
        return 0;
    }
    // Its last row: released after the row is drawn (see scanRow).
    Band* done = &s->doneLines;
    if (done->count == done->capacity && !bandRoom(done, done->count + 1)) return rsNoMemory;
    if ((rc = t.cls()->recons(r, od, i)) != 0) return rc;
    done->items[done->count++] = t;
    return 0;
}

// Of the trackers t[0..m) (m at most 64), bit k for t[k]: the finished
// ones, and the ones whose turn makes no span (finished, or a span's right
// edge); whether any is a line edge.
struct WordMasks {
    uint64_t finished, noSpan;
    bool lines;
};

[[gnu::always_inline]] inline WordMasks wordMasks(const Tracker* t, int32_t m) {
    // A tracker's flags are in the low word of its first eight bytes: four
    // trackers' low words in one register, each flag moved to the sign bit.
    uint64_t fin = 0, noSpan = 0;
    __m128i any = _mm_setzero_si128();
    int32_t k = 0;
    for (; k + 4 <= m; k += 4) {
        const auto* q = reinterpret_cast<const __m128i*>(t + k);
        const __m128i ab = _mm_unpacklo_epi32(_mm_loadu_si128(q), _mm_loadu_si128(q + 1));
        const __m128i cd = _mm_unpacklo_epi32(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3));
        const __m128i w = _mm_unpacklo_epi64(ab, cd);
        const __m128i skip = _mm_or_si128(w, _mm_srli_epi32(w, 2));
        fin |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(w, 31)))) << k;
        noSpan |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(skip, 31))))
                  << k;
        any = _mm_or_si128(any, w);
    }
    uintptr_t anyWord =
        static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(any, 30))))
            ? kTrackerLine
            : 0;
    for (; k < m; ++k) {
        const uintptr_t w = t[k].edge;
        fin |= static_cast<uint64_t>(w & kTrackerFinished) << k;
        noSpan |= static_cast<uint64_t>((w | w >> 2) & 1) << k;
        anyWord |= w;
    }
    return {fin, noSpan, (anyWord & kTrackerLine) != 0};
}

// The span walk that steps the band on, a word of (up to) 64 trackers from
// base at a time: the spans of the word's left edges first, in band order,
// then its finished edges go and the others step on, in band order. The
// order of the turns, the spans and the releases is the one walk's
// (a turn reads the band at and past its tracker only, and a release
// touches no edge but its own), but which edges are left, right or finished
// decides only masks: along the band they follow no pattern. A partner in
// the word leaves its list. A word with a line edge takes the turns one by
// one. Unbounded: the fetches ahead stay inside the band. A failed turn
// leaves its tracker and the ones after it as they were, *failedAt its
// place.
template <bool Bounded>
[[gnu::always_inline]] inline RenderStatus walkWord(Renderer* r, OutputDesc* od, Skeleton* s,
                                                    Tracker* band, int32_t n, int32_t base,
                                                    int32_t y, int32_t* kept, const YBucket* ahead,
                                                    int32_t* aheadSlot, int32_t* failedAt) {
    const int32_t m = n - base < 64 ? n - base : 64;
    const WordMasks w = wordMasks(band + base, m);
    RenderStatus rc = 0;
    if (w.lines) {
        for (int32_t k = 0; k < m; ++k)
            if ((rc = turnAndStep<true>(r, od, s, band, n, base + k, y, kept, ahead, aheadSlot)) !=
                0) {
                *failedAt = base + k;
                return rc;
            }
        return 0;
    }
    const uint64_t all = m == 64 ? ~uint64_t{0} : (uint64_t{1} << m) - 1;
    for (uint64_t left = all & ~w.noSpan; left != 0;) {
        const int32_t i = base + __builtin_ctzll(left);
        left &= left - 1;
        int32_t rightAt = 0;
        if ((rc = spanFromLeft(r, od, s, i, static_cast<PEN*>(band[i].owner()), &rightAt)) != 0) {
            // The trackers before it go or step on, as their turns are taken.
            for (int32_t j = base; j < i; ++j) {
                if (band[j].finished())
                    freePENAt(s, static_cast<PEN*>(band[j].owner()));
                else
                    stepKept(s, y, band, band[j], kept);
            }
            *failedAt = i;
            return rc;
        }
        const auto d = static_cast<uint32_t>(rightAt - base);
        left &= ~(static_cast<uint64_t>(d < 64) << (d & 63));
    }
    // Every tracker of a word fetches for the trackers two words and a word
    // and a half on, so each fetch finds the lines it reads in the cache;
    // none reaches the word being walked, whose finished edges go before the
    // others step. The type data the releases read is fetched once the word
    // is walked, for the next word's finished edges alone.
    constexpr int32_t kEdge = 128, kWords = 96, kData = 0;
    // The primitives whose last edges go are destroyed after the word's
    // releases, in their order.
    Primitive* gone[64];
    int32_t goneCount = 0;
    for (uint64_t f = w.finished; f != 0; f &= f - 1) {
        const int32_t j = base + __builtin_ctzll(f);
        fetchForWalk<Bounded, kEdge, kWords, kData>(band, n, j);
        stepMarkerAhead(ahead, aheadSlot);
        freePENLeavingLast(s, static_cast<PEN*>(band[j].owner()), gone, &goneCount);
    }
    for (int32_t g = 0; g < goneCount; ++g) (void)gone[g]->obj.destroy(&gone[g]->obj);
    for (uint64_t l = all & ~w.finished; l != 0; l &= l - 1) {
        const int32_t j = base + __builtin_ctzll(l);
        fetchForWalk<Bounded, kEdge, kWords, kData>(band, n, j);
        stepMarkerAhead(ahead, aheadSlot);
        stepKept(s, y, band, band[j], kept);
    }
    if (const int32_t next = base + 64; next < n) {
        const int32_t m2 = n - next < 64 ? n - next : 64;
        for (uint64_t f = wordMasks(band + next, m2).finished; f != 0; f &= f - 1)
            fetchReleasedData(band[next + __builtin_ctzll(f)]);
    }
    return 0;
}

}  // namespace

RenderStatus scanRow(Renderer* r, OutputDesc* od) {
    Skeleton* s = skel(r);
    if (s->active.count == 0) {
        if (od->rowBuffer && (s->aa.aaFlags & kAAActive))
            aaBlockFlushRow(&s->aa, static_cast<uint8_t*>(*od->rowBuffer));
        return 0;
    }
    // Its edges are fetched ahead. A turn reads the band at and past its
    // tracker only, so when the walk steps the band on to the next row, each
    // tracker steps (or goes) once the turns of its word are taken.
    Tracker* band = s->active.items;
    const int32_t n = s->active.count;
    if (!s->stepInWalk) {
        for (int32_t i = 0; i < n; ++i) {
            fetchForSpans(band, n, i);
            stepMarkerAhead(s);
            const Tracker& t = band[i];
            const RenderStatus rc = !t.line()
                                        ? reconsPENAt(r, od, s, i, static_cast<PEN*>(t.owner()))
                                        : t.cls()->recons(r, od, i);
            if (rc != 0) return rc;
        }
        return od->ops.endRow(r, od);
    }
    const int32_t y = s->currentY - s->grid.rowStep;
    int32_t kept = 0, base = 0, failedAt = 0;
    RenderStatus rc = 0;
    const YBucket* ahead = s->aheadBucket;
    int32_t aheadSlot = s->aheadSlot;
    // The first two words' edges; the walk of a word fetches further on.
    for (int32_t j = 0; j < n && j < 128; ++j) __builtin_prefetch(band[j].owner());
    // The fetches ahead need no bound tests until the last three words.
    for (; base + 192 <= n && rc == 0; base += 64)
        rc = walkWord<false>(r, od, s, band, n, base, y, &kept, ahead, &aheadSlot, &failedAt);
    for (; base < n && rc == 0; base += 64)
        rc = walkWord<true>(r, od, s, band, n, base, y, &kept, ahead, &aheadSlot, &failedAt);
    s->aheadSlot = aheadSlot;
    if (rc != 0) {
        // The trackers not stepped close up behind the stepped ones.
        const int32_t i = failedAt;
        std::memmove(band + kept, band + i, sizeof(Tracker) * static_cast<size_t>(n - i));
        s->active.count = kept + n - i;
        return rc;
    }
    s->active.count = kept;
    s->bandAhead = true;
    rc = od->ops.endRow(r, od);
    if (s->doneLines.count > 0) bandClear(s, &s->doneLines);
    return rc;
}

RenderStatus visAddSpan(Renderer* r, OutputDesc* od, Span* sp, void*) {
    Skeleton* s = skel(r);
    if (sp->x1 <= s->curX) {
        toPool(s, sp);
        return 0;
    }
    while (s->visList && sp->x0 >= s->nextX)
        if (RenderStatus rc = drawStep(r, od, s, s->nextX); rc != 0) return rc;
    if (s->visList == nullptr) {
        // Two edges that meet at a vertex can end and start a few steps of
        // rounding apart on its row. Where a pixel takes the colour over its
        // right edge (the run filter of type 1), a column edge in so narrow
        // a gap (under 1/256 column) would leave that pixel to the
        // background: the span is drawn from where the last one ended.
        const int32_t gap = sp->x0 - s->curX;
        if (gap <= 0 || gap >= 256 || s->curX <= 0 || !runFilterEdgeOnly(od)) s->curX = sp->x0;
        visInsert<false>(s, sp);
        s->nextX = sp->x1;
        return 0;
    }
    // Settled: the span goes in behind a nearer occluder, the list as it is
    // (no draw first, nothing marked).
    bool settled = false;
    if (!(s->flags & kOptDepthOnly)) {
        Span* f = s->visList;
        if (isOccluder(f) && spanWhollyNearer(f, sp)) {
            if (sp->x1 <= f->x1) {
                toPool(s, sp);
                return 0;
            }
            settled = true;
        } else {
            const int32_t c = visClassify(s, sp);
            if (c == 2) {
                toPool(s, sp);
                return 0;
            }
            settled = c == 1;
        }
    }
    if (!settled && sp->x0 > s->curX) {
        if (RenderStatus rc = od->ops.draw(r, od, s->visList, s->curX, sp->x0); rc != 0) return rc;
        // The advance may mark spans: the re-sort pass sees to them all.
        visAdvance(s, sp->x0);
        visInsert<false>(s, sp);
        visResort(s);
        return 0;
    }
    visInsertBody<true>(s, sp);
    return 0;
}

RenderStatus visEndLine(Renderer* r, OutputDesc* od) {
    Skeleton* s = skel(r);
    while (s->visList)
        if (RenderStatus rc = drawStep(r, od, s, s->nextX); rc != 0) return rc;
    while (Span* d = s->doneList) {
        s->doneList = d->next;
        toPool(s, d);
    }
    s->curX = 0;
    s->nextX = kNoEvent;
    RenderStatus rc = batchFlush(s, od);
    if (od->rowBuffer && (s->aa.aaFlags & kAAActive))
        aaBlockFlushRow(&s->aa, static_cast<uint8_t*>(*od->rowBuffer));
    return rc;
}

}  // namespace vlr
