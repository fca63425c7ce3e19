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
    s->nextX = kNoEvent;
    for (Span* sp = s->visList; sp; sp = sp->next) {
        if (sp->flags & kSpanRecheck) {
            sp->flags &= static_cast<uint8_t>(~kSpanRecheck);
            sp->nextEventX = sp->x1;
            // Only a span whose depth falls faster than the one before it
            // can come in front of it.
            if (sp->prev && mayCross(sp->prev, sp)) a_X_b(sp->prev, sp, &sp->nextEventX, s->curX);
        }
        if (sp->nextEventX < s->nextX) s->nextX = sp->nextEventX;
    }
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
        if (e->flags & kPenUsedRight)
            e->flags &= ~kPenUsedRight;
        else if ((rc = spanFromLeft(r, od, s, i, e)) != 0)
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
    // tracker steps (or goes) right after its turn.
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
    int32_t kept = 0, i = 0;
    RenderStatus rc = 0;
    const YBucket* ahead = s->aheadBucket;
    int32_t aheadSlot = s->aheadSlot;
    // The fetches ahead need no bound tests until the last trackers.
    for (; i + kFetchEdgeAhead < n && rc == 0; ++i)
        rc = turnAndStep<false>(r, od, s, band, n, i, y, &kept, ahead, &aheadSlot);
    for (; i < n && rc == 0; ++i)
        rc = turnAndStep<true>(r, od, s, band, n, i, y, &kept, ahead, &aheadSlot);
    s->aheadSlot = aheadSlot;
    if (rc != 0) {
        // The trackers not stepped close up behind the stepped ones.
        --i;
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
        s->curX = sp->x0;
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
