// Edge nodes: a polygon edge (PEN) carries every vertex variable of its two
// ends in 16.16 and steps them one row at a time; a line edge (LEN) carries
// positions only. Holds: an edge lives in the active band from its first
// row to one row past its bottom; a finished edge builds no span and serves
// as no partner; a span exists only when a pair of same-id edges of
// opposite direction is at least 1/256 column wide.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/render/scan/scan_internal.h"

namespace vlr {

namespace {

void bumpPEN(Skeleton* s, void* node, int32_t y, uintptr_t* tflags, int32_t* key);
void bumpLEN(Skeleton* s, void* node, int32_t y, uintptr_t* tflags, int32_t* key);
RenderStatus reconsPEN(Renderer* r, OutputDesc* od, int32_t at);
RenderStatus reconsLEN(Renderer* r, OutputDesc* od, int32_t at);

int32_t trunc32(double v) {
    return static_cast<int32_t>(v);
}

Skeleton* skel(Renderer* r) {
    return scanOf(r)->skeleton;
}

}  // namespace

const EdgeClass kPenClass = {0, bumpPEN, freePEN, reconsPEN};
const EdgeClass kLenClass = {1, bumpLEN, freeLEN, reconsLEN};

void makeLEN(Skeleton* s, LEN* e, const int32_t* a, const int32_t* b) {
    const int32_t* top = a;
    const int32_t* bot = b;
    if (b[1] > a[1]) std::swap(top, bot);
    e->px = top[0];
    e->py = top[1];
    e->pz = top[2];
    e->topY = top[1];
    e->bottomY = bot[1];
    const int32_t r = (e->topY - 1) & ~0xFFFF;
    if (((e->bottomY - 1) & ~0xFFFF) != r && e->topY - e->bottomY > 16384) {
        const int32_t d = e->topY - e->bottomY, h = e->topY - r;
        const float inv = -1.0f / static_cast<float>(d);
        edgeSlope(top[0], bot[0], inv, h, false, &e->x, &e->dx);
        e->y = r;
        e->dy = -s->grid.rowStep;
        edgeSlope(top[2], bot[2], inv, h, true, &e->z, &e->dz);
        return;
    }
    e->x = bot[0];
    e->y = bot[1];
    e->z = bot[2];
    if (e->topY - e->bottomY <= 16384) {
        const double mid = (bot[1] / 65536.0 + top[1] / 65536.0) * 0.5;
        e->y = e->py = trunc32(mid * 65536.0);
    }
    e->dx = e->dy = e->dz = 0;
    e->flags |= kPenFinished;
}

void interpEdgeAtY(const int32_t* top, const int32_t* bottom, int32_t topY, int32_t bottomY,
                   int32_t y, int32_t count, int32_t* out) {
    if (static_cast<uint32_t>((topY - 1) ^ (bottomY - 1)) < 65536u || topY == bottomY) {
        std::memcpy(out, top, count * sizeof(int32_t));
        return;
    }
    const double inv = -1.0 / static_cast<double>(topY - bottomY);
    for (int32_t i = 0; i < count; ++i)
        out[i] = trunc32(top[i] + static_cast<double>(top[i] - bottom[i]) * inv * (topY - y));
    if (count > 1) out[1] = y;
}

RenderStatus enterPEN(Renderer* r, Primitive* node) {
    return enterPENAt(r, skel(r), reinterpret_cast<PEN*>(node));
}

RenderStatus enterOneRow(Renderer* r, Primitive* payload) {
    if (enterOneRowAt(skel(r), payload)) return 0;
    return errorHandler(rsRenderError | rsNoEdgeTrackers, r->view.context, 0);
}

RenderStatus enterLEN(Renderer* r, Primitive* node) {
    Skeleton* s = skel(r);
    LEN* e = reinterpret_cast<LEN*>(node);
    const Tracker t =
        makeTracker(e, kTrackerLine | ((e->flags & kPenFinished) ? kTrackerFinished : 0),
                    e->px < e->x ? e->px : e->x, 0);
    if (!freshPush(s, t)) {
        freeLEN(s, e);
        return errorHandler(rsRenderError | rsNoEdgeTrackers, r->view.context, 0);
    }
    return 0;
}

RenderStatus freePEN(Skeleton* s, void* node) {
    freePENAt(s, static_cast<PEN*>(node));
    return 0;
}

RenderStatus freeLEN(Skeleton* s, void* node) {
    LEN* e = static_cast<LEN*>(node);
    dropEdge(s, e->prim);
    e->prim = nullptr;
    blockPoolFree(s->lenPool, e);
    return 0;
}

namespace {

void bumpPEN(Skeleton* s, void* node, int32_t y, uintptr_t* tflags, int32_t* key) {
    stepPEN(s, static_cast<PEN*>(node), y, tflags, key);
}

void bumpLEN(Skeleton* s, void* node, int32_t y, uintptr_t* tflags, int32_t* key) {
    LEN* e = static_cast<LEN*>(node);
    e->px = e->x;
    e->py = e->y;
    e->pz = e->z;
    if (e->bottomY > y) {
        e->flags |= kPenFinished;
        *tflags |= kTrackerFinished;
        const int32_t f = fixMul(s->grid.rowStep - e->bottomY + y, s->grid.scale[1]);
        e->x += fixMul(e->dx, f);
        e->z += fixMul(e->dz, f);
        e->y = e->bottomY;
    } else {
        e->x += e->dx;
        e->z += e->dz;
    }
    *key = e->px < e->x ? e->px : e->x;
}

// Values of an edge at the current y: its current values, or for an edge
// held as its two ends, the ones worked out into buf.
const int32_t* valuesAt(const Skeleton* s, const PEN* e, int32_t* buf) {
    if (!(e->flags & kPenEndpoints)) return e->cur();
    interpEdgeAtY(e->cur(), e->inc(), e->topY, e->bottomY, s->currentY, e->count, buf);
    return buf;
}

// The next-row blocks of a derivative span with an endpoint edge, from the
// plane through three endpoints: the endpoint edge's two ends and, of the
// other edge, whichever of its ends (or its point on this row, when it
// steps) spans the larger triangle. Values are in pixels, rows and 1/65536
// units; the texture group is scaled down by 256 like the span's own.
// "One row on" is the row above (the values the edge had a row earlier), as
// for stepping edges; the blocks are per span, as setDeltas expects with
// rowLeftX = rowRightX = 0.
void spanPlaneGradients(Span* span, const PEN* left, const PEN* right, const int32_t* l,
                        const int32_t* r) {
    const PEN* e = (left->flags & kPenEndpoints) ? left : right;
    const PEN* o = e == left ? right : left;
    const int32_t* p0 = e->cur();
    const int32_t* p1 = e->inc();
    // The stepping edge's point on this row, before any sliver replacement.
    int32_t row[32];
    std::memcpy(row, o == left ? l : r, o->count * sizeof(int32_t));
    if (o == left) row[0] = span->edgeX;
    const int32_t* cand[2] = {row, nullptr};
    if (o->flags & kPenEndpoints) {
        cand[0] = o->cur();
        cand[1] = o->inc();
    }
    constexpr double k = 1.0 / 65536.0;
    const double x0 = p0[0] * k, y0 = p0[1] * k;
    const double x1 = p1[0] * k - x0, y1 = p1[1] * k - y0;
    const int32_t* p2 = cand[0];
    double det = 0;
    for (const int32_t* c : cand) {
        if (c == nullptr) continue;
        const double d = x1 * (c[1] * k - y0) - (c[0] * k - x0) * y1;
        if (c == cand[0] || std::fabs(d) > std::fabs(det)) {
            det = d;
            p2 = c;
        }
    }
    const double x2 = p2[0] * k - x0, y2 = p2[1] * k - y0;
    if (det >= -1e-6 && det <= 1e-6) det = 1e-6;  // degenerate: no division by zero
    // Gradient (per pixel in x, per row in y) of value index i.
    auto grad = [&](int32_t i, double* gx, double* gy) {
        const double f1 = (p1[i] - p0[i]) * k, f2 = (p2[i] - p0[i]) * k;
        *gx = (f1 * y2 - f2 * y1) / det;
        *gy = (x1 * f2 - x2 * f1) / det;
    };
    const double w = (span->x1 - span->x0) * k;
    const int32_t uv = span->uvVar;
    double gx = 0, gy = 0;
    for (int32_t j = 0; j < 2; ++j) {
        grad(uv + j, &gx, &gy);
        span->nextRowStart[j] = span->start[uv + j] + static_cast<float>(gy * 0.00390625);
        span->nextRowStart[2 + j] = static_cast<float>(gx * w * 0.00390625);
    }
    grad(2, &gx, &gy);
    span->nextRowSample[5] = span->start[2] + static_cast<float>(gy);
    span->nextRowSample[6] = static_cast<float>(gx * w);
    span->rowLeftX = span->rowRightX = 0;
}

PolygonRenderData* polyData(const PEN* e) {
    return e->prim && e->prim->primClass->type == kPrimPolygon
               ? static_cast<PolygonRenderData*>(e->prim->renderData)
               : nullptr;
}

void facingNormal(const PolygonRenderData* rd, float n[3]) {
    const float sign = (rd->flags & kPolyRenderBack) ? -1.0f : 1.0f;
    for (int k = 0; k < 3; ++k) n[k] = sign * rd->normal[k];
}

}  // namespace

// A new upward edge of a polygon without a coplanar key takes the key of
// the polygon whose finished edge ended where this one starts, when the
// two face the same way (the best aligned normal wins).
void joinAdjacentPolygon(Skeleton* s, int32_t at, PEN* e) {
    if (!s->coplanarSwitch || s->clipInfo == nullptr) return;  // before touching the primitive
    PolygonRenderData* rd = polyData(e);
    if (rd == nullptr || rd->coplanarKey != 0) return;
    int32_t x = e->cur()[0], z = e->count > 2 ? e->cur()[2] : 0;
    if (!(e->flags & kPenEndpoints)) {
        const int32_t h = e->topY - e->cur()[1];
        x -= fixMul(e->inc()[0], fixMul(h, s->grid.scale[1]));
        if (e->count > 2) z -= fixMul(e->inc()[2], fixMul(h, s->grid.scale[1]));
    }
    const int32_t y = e->topY;
    float p[3] = {x / 65536.0f, y / 65536.0f, z / 65536.0f};
    unprojectPoint(s->clipInfo, p);
    float n[3];
    facingNormal(rd, n);
    const float side = p[0] * n[0] + p[1] * n[1] + p[2] * n[2];
    float best = -1.0f;
    int32_t key = 0;
    auto consider = [&](const Tracker& q) -> bool {
        if (q.line()) return true;
        const PEN* c = static_cast<const PEN*>(q.owner());
        if (std::abs(c->cur()[0] - x) > 100) return false;
        if ((c->flags & (kPenFinished | kPenUpward)) != (kPenFinished | kPenUpward)) return true;
        const PolygonRenderData* cd = polyData(c);
        if (cd == nullptr || cd->coplanarKey == 0) return true;
        if (std::abs(c->cur()[1] - y) > 100 || (c->count > 2 && std::abs(c->cur()[2] - z) > 100))
            return true;
        float m[3];
        facingNormal(cd, m);
        const float other = p[0] * m[0] + p[1] * m[1] + p[2] * m[2];
        if (!((side > 0 && other > 0) || (side < 0 && other < 0))) return true;
        const float d = std::fabs(n[0] * m[0] + n[1] * m[1] + n[2] * m[2]);
        if (d > best) {
            best = d;
            key = cd->coplanarKey;
        }
        return true;
    };
    const Band& band = s->active;
    for (int32_t i = at + 1; i < band.count && consider(band.items[i]); ++i) {
    }
    for (int32_t i = at - 1; i >= 0 && consider(band.items[i]); --i) {
    }
    if (key != 0) rd->coplanarKey = key;
}

namespace {

// A span's values from its left and right edges at the current row: 0 when
// it is empty. Inlined into the span walk's span set-up.
[[gnu::always_inline]] inline int32_t spanFromEdges(Skeleton* s, Span* span, PEN* left,
                                                    PEN* right) {
    int32_t lbuf[32], rbuf[32];
    const int32_t* l = valuesAt(s, left, lbuf);
    const int32_t* rv = valuesAt(s, right, rbuf);
    const int32_t n = left->count;
    span->next = span->prev = nullptr;
    span->flags = 0;
    span->flags2 = 0;
    span->varMask = left->varMask;
    // Keys are given and read only with the coplanar join; without it every
    // record's key stays 0, and its line is not fetched for the span.
    span->coplanarKey = s->coplanarSwitch && left->renderData ? left->renderData->coplanarKey : 0;
    span->edgeX = l[0];
    span->edgeZ = l[2];
    const int32_t x0 = left->sliverFlag ? left->sliverX : l[0];
    span->x0 = x0;
    span->x1 = rv[0];
    span->z1 = rv[2];
    span->varCount = static_cast<int16_t>(n);
    span->rowLeftX = span->rowRightX = 0;
    left->sliverFlag = right->sliverFlag = 0;
    if (span->x1 <= span->x0 || n < 3) return 0;
    span->flags = kSpanNeedDeltas | kSpanNoSlope;
    constexpr float k = 1.0f / 65536.0f;
    span->start[0] = static_cast<float>(x0) * k;
    span->start[1] = static_cast<float>(s->currentRow);
    span->start[2] = static_cast<float>(l[2]) * k;
    span->delta[0] = static_cast<float>(span->x1 - span->x0) * k;
    span->delta[1] = 0.0f;
    span->delta[2] = static_cast<float>(rv[2] - l[2]) * k;
    int32_t i = 3;
    const __m128 k4 = _mm_set1_ps(k);
    auto four = [&](int32_t j) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rv + j));
        _mm_storeu_ps(span->start + j, _mm_mul_ps(_mm_cvtepi32_ps(a), k4));
        _mm_storeu_ps(span->delta + j, _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(b, a)), k4));
    };
    for (; i + 4 <= n; i += 4) four(i);
    if (i < n && n >= 7) {
        four(n - 4);  // the last four again, over the ones just set: nothing left over
    } else {
        for (; i < n; ++i) {
            span->start[i] = static_cast<float>(l[i]) * k;
            span->delta[i] = static_cast<float>(rv[i] - l[i]) * k;
        }
    }
    span->uvVar = 0;
    if (span->varMask & (kVarUV | kVarSolid)) {
        const int32_t uv = vertexVarOffset(span->varMask, kVarUV);
        if (span->varMask & kVarUV) {
            span->uvVar = static_cast<int16_t>(uv);
            for (int j = 0; j < 2; ++j) {
                span->start[uv + j] *= 0.00390625f;
                span->delta[uv + j] *= 0.00390625f;
            }
        }
        if (span->varMask & kVarSolid) {
            const int32_t so = vertexVarOffset(span->varMask, kVarSolid);
            for (int j = 0; j < 3; ++j) {
                span->start[so + j] *= 0.00390625f;
                span->delta[so + j] *= 0.00390625f;
            }
        }
    }
    if (span->varMask & kVarFilter) {
        // Next-row texture blocks from the edges' steps (derivative spans).
        const bool plain = !(left->flags & kPenEndpoints) && !(right->flags & kPenEndpoints);
        span->rowLeftX = plain ? left->inc()[0] : 0;
        span->rowRightX = plain ? right->inc()[0] : 0;
        const int32_t uv = span->uvVar;
        if (plain) {
            const float lu = static_cast<float>(left->inc()[uv]) * k * 0.00390625f;
            const float lv = static_cast<float>(left->inc()[uv + 1]) * k * 0.00390625f;
            const float ru = static_cast<float>(right->inc()[uv]) * k * 0.00390625f;
            const float rvv = static_cast<float>(right->inc()[uv + 1]) * k * 0.00390625f;
            span->nextRowStart[0] = span->start[uv] - lu;
            span->nextRowStart[1] = span->start[uv + 1] - lv;
            span->nextRowStart[2] = span->delta[uv] - (ru - lu);
            span->nextRowStart[3] = span->delta[uv + 1] - (rvv - lv);
            span->nextRowSample[5] = span->start[2];
            span->nextRowSample[6] = span->delta[2];
        } else {
            spanPlaneGradients(span, left, right, l, rv);
        }
    }
    return 1;
}

}  // namespace

int32_t spanPEN(Skeleton* s, OutputDesc*, Span* span, PEN* left, PEN* right) {
    return spanFromEdges(s, span, left, right);
}

namespace {

// Where the left end x0 of a sliver ending at x1 goes: to the first edge
// after its partner (band place pt) that is at x1 and untyped as the
// partner is, in band order; an edge past x1 ends the search. The row's
// one-row edges take part in the places the row's sort and the merge into
// the band give them (the fresh ones before the stepped ones of the same
// key), and one that takes the end takes it to no effect. True when an
// edge took it.
[[gnu::noinline]] bool handSliver(Skeleton* s, int32_t pt, int32_t x0, int32_t x1,
                                  uint32_t untyped) {
    const Tracker* band = s->active.items;
    const int32_t count = s->active.count;
    const Tracker* f = s->rowFresh;
    const int32_t nf = s->rowFreshCount;
    // The first place among the row's sorted fresh trackers whose key is
    // not below key (above, with past).
    auto firstFrom = [&](int32_t key, bool past) {
        int32_t lo = 0, hi = nf;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (f[mid].key < key || (past && f[mid].key == key))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    // A band tracker's place among them, or -1 for one stepped on from
    // the row before.
    auto freshPlace = [&](const Tracker& t) {
        for (int32_t k = firstFrom(t.key, false); k < nf && f[k].key == t.key; ++k)
            if (f[k].owner() == t.owner()) return k;
        return -1;
    };
    auto nextOneRow = [&](int32_t k) {
        while (k < nf && !oneRowTracker(s, f[k])) ++k;
        return k;
    };
    const int32_t pp = freshPlace(band[pt]);
    int32_t j = nextOneRow(pp >= 0 ? pp + 1 : firstFrom(band[pt].key, true));
    int32_t i = pt + 1;
    while (i < count || j < nf) {
        bool inBand = j >= nf;
        if (i < count && j < nf) {
            const Tracker& a = band[i];
            if (a.key != f[j].key) {
                inBand = a.key < f[j].key;
            } else {
                const int32_t pa = freshPlace(a);
                inBand = pa >= 0 && pa < j;
            }
        }
        if (!inBand) {
            const Tracker& o = f[j];
            if (o.key > x1) return false;
            if (o.key == x1 && (static_cast<const PEN*>(o.owner())->flags & kPenUntyped) == untyped)
                return false;
            j = nextOneRow(j + 1);
            continue;
        }
        const Tracker& a = band[i++];
        if (a.line()) continue;
        PEN* c = static_cast<PEN*>(a.owner());
        if (c->cur()[0] > x1) return false;
        if (c->cur()[0] == x1 && (c->flags & kPenUntyped) == untyped) {
            c->sliverX = x0;
            c->sliverFlag = 1;
            return true;
        }
    }
    return false;
}

// A sliver's left end x0 that no edge after its partner took: to the first
// polygon edge between its left edge (band place at) and its partner (pt)
// that is at x1, untyped as the partner is, and still to take its turn as a
// left edge (not finished, no span's right edge yet). Several edges that
// meet at a vertex just above the row give equal keys, and the edge that
// starts the next span there can come before the partner; without the
// hand-over the slivers of such a fan drop out of the row, and a pixel
// whose sample falls in them shows what lies behind.
void handSliverBefore(Skeleton* s, int32_t at, int32_t pt, int32_t x0, int32_t x1,
                      uint32_t untyped) {
    const Tracker* band = s->active.items;
    for (int32_t i = at + 1; i < pt; ++i) {
        const Tracker& a = band[i];
        if (a.edge & (kTrackerLine | kTrackerFinished | kTrackerRight)) continue;
        PEN* c = static_cast<PEN*>(a.owner());
        if (c->cur()[0] == x1 && (c->flags & kPenUntyped) == untyped) {
            c->sliverX = x0;
            c->sliverFlag = 1;
            return;
        }
    }
}

}  // namespace

// The span of a left edge e at band place at, with the first partner to
// its right. The search for it tests only ids: the place past the band's
// last tracker (the band keeps room for it) takes e's id and stops it.
RenderStatus spanFromLeft(Renderer* r, OutputDesc* od, Skeleton* s, int32_t at, PEN* e,
                          int32_t* rightAt) {
    Tracker* const band = s->active.items;
    const int32_t count = s->active.count;
    const int32_t id = band[at].primId;
    Tracker* const end = band + count;
    end->primId = id;
    Tracker* p = band + at;
    PEN* partner = nullptr;
    for (;;) {
        do ++p;
        while (p->primId != id);
        if (p == end) break;
        if (p->edge & (kTrackerLine | kTrackerFinished | kTrackerRight)) continue;
        PEN* q = static_cast<PEN*>(p->owner());
        if ((q->flags & kPenUpward) == (e->flags & kPenUpward)) continue;
        partner = q;
        break;
    }
    if (partner == nullptr) return errorHandler(rsRenderError | rsEdgeMismatch, r->view.context, 0);
    const int32_t pt = static_cast<int32_t>(p - band);
    p->edge |= kTrackerRight;
    *rightAt = pt;
    Span* span = static_cast<Span*>(blockPoolAlloc(s->spanPool));
    if (span == nullptr) return errorHandler(rsRenderError | rsNoSpans, r->view.context, 0);
    span->instance = e->prim;
    if (spanFromEdges(s, span, e, partner) == 0) {
        blockPoolFree(s->spanPool, span);
        return 0;
    }
    if (span->x1 - span->x0 >= 256) {
        // Set without branches: back and front faces come in no order.
        span->flags |= static_cast<uint8_t>(kSpanBack * ((e->flags & kPenBack) != 0));
        span->flags2 |= static_cast<uint8_t>(kSpan2Untyped * ((e->flags & kPenUntyped) != 0));
        return od->ops.addSpan(r, od, span, e);
    }
    const uint32_t untyped = partner->flags & kPenUntyped;
    if (!handSliver(s, pt, span->x0, span->x1, untyped))
        handSliverBefore(s, at, pt, span->x0, span->x1, untyped);
    blockPoolFree(s->spanPool, span);
    return 0;
}

namespace {

RenderStatus reconsPEN(Renderer* r, OutputDesc* od, int32_t at) {
    Skeleton* s = skel(r);
    return reconsPENAt(r, od, s, at, static_cast<PEN*>(s->active.items[at].owner()));
}

RenderStatus reconsLEN(Renderer* r, OutputDesc* od, int32_t at) {
    Skeleton* s = skel(r);
    LEN* e = static_cast<LEN*>(s->active.items[at].owner());
    Span* span = static_cast<Span*>(blockPoolAlloc(s->spanPool));
    if (span == nullptr) return errorHandler(rsRenderError | rsNoSpans, r->view.context, 0);
    span->instance = e->prim;
    span->next = span->prev = nullptr;
    if (spanLEN(s, span, e) == 0) {
        blockPoolFree(s->spanPool, span);
        return 0;
    }
    return od->ops.addSpan(r, od, span, nullptr);
}

}  // namespace

}  // namespace vlr
