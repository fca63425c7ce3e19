// Polygon scan set-up: an activated polygon becomes edges in screen space,
// each hung into the y-sort bucket of its first row. Filled polygons give
// polygon edges with every vertex variable; polygons whose surface asks for
// outlines give line edges, thickened by one row step per extra scan row of
// the vertical filters. Holds: every edge made holds its primitive once and
// counts once in its edgeCount; elements taken before a failure go back.
#include <cstring>

#include "core/render/scan/scan_internal.h"

namespace vlr {

namespace {

// What every edge of one polygon shares, worked out once for the polygon.
struct EdgeDesc {
    Primitive* prim;
    PolygonRenderData* renderData;
    uint32_t flags;
    int16_t floats;
    uint32_t mask;
    BlockPool* pool;  // the elements of edges of this many values
    // Whether an edge inside one row takes no element (without the coplanar
    // join or ray tracing, of a primitive with an id).
    bool oneRows;
    bool untyped;
    int32_t id;
    int32_t direct;  // directRowOf the scan for the polygon's set-up
};

Skeleton* skel(Renderer* r) {
    return scanOf(r)->skeleton;
}

RenderStatus report(Renderer* r, RenderStatus code) {
    return errorHandler(rsRenderError | code, r->view.context, 0);
}

RenderStatus hangMarker(Renderer* r, Skeleton* s, RenderStatus (*activate)(Renderer*, Primitive*),
                        MarkerReleaseFn release, void* node, int32_t topY, bool* taken) {
    *taken = false;
    ScanMarker* m = takeMarker(s);
    if (m == nullptr) return report(r, rsNoYsortElements);
    m->m.activate = activate;
    m->release = release;
    m->m.payload = static_cast<Primitive*>(node);
    if (RenderStatus rc = ysortListAdd(&s->ysort, &m->m, topY); rc != 0) {
        blockPoolFree(s->markerPool, m);
        return report(r, rc);
    }
    *taken = true;
    return 0;
}

// An edge between two screen vertices already in 16.16 (each vertex of a
// polygon is converted once for both its edges). Inlined into the polygon
// loops: most polygons are small, and a call per edge costs as much as a
// good part of its set-up. F: 3 for vertices of positions alone, 0 for any.
template <int32_t F>
[[gnu::always_inline]] inline RenderStatus polyEnterEdge(Renderer* r, Skeleton* s,
                                                         const EdgeDesc* d, const int32_t* fa,
                                                         const int32_t* fb) {
    const int32_t n = F ? F : d->floats;
    if (fa[1] == fb[1] && (fa[1] & 0xFFFF) == 0) return 0;
    // An edge inside one row (its ends' rows the same): its x at its top
    // end, as its set-up takes it.
    if (d->oneRows && static_cast<uint32_t>((fa[1] - 1) ^ (fb[1] - 1)) < 0x10000u) {
        const int32_t* top = fb[1] > fa[1] ? fb : fa;
        return hangOneRow(r, s, top[0], d->id, d->untyped, ysortRowOf(top[1]), d->direct);
    }
    PEN* e = static_cast<PEN*>(blockPoolAlloc(d->pool));
    if (e == nullptr) return report(r, rsNoPassiveEdges);
    // Every field is written here or by makePEN, which fills both value rows.
    e->sliverX = 0;
    e->sliverFlag = 0;
    e->prim = d->prim;
    e->renderData = d->renderData;
    e->flags = d->flags;
    e->count = static_cast<int16_t>(n);
    e->varMask = d->mask;
    libHold(&d->prim->obj);
    ++d->prim->edgeCount;
    makePEN(s, e, fa, fb);
    return hangPEN(r, s, e, d->direct);
}

// The edges of a polygon of three or four screen vertices v (16.16, f ints
// a vertex), from each vertex to the next, without a loop.
template <int32_t F>
[[gnu::always_inline]] inline RenderStatus polyEnterFour(Renderer* r, Skeleton* s,
                                                         const EdgeDesc* d, const int32_t* v,
                                                         int32_t n, int32_t f) {
    const int32_t *v1 = v + f, *v2 = v1 + f;
    if (RenderStatus rc = polyEnterEdge<F>(r, s, d, v, v1); rc != 0) return rc;
    if (RenderStatus rc = polyEnterEdge<F>(r, s, d, v1, v2); rc != 0) return rc;
    if (n == 3) return polyEnterEdge<F>(r, s, d, v2, v);
    if (RenderStatus rc = polyEnterEdge<F>(r, s, d, v2, v2 + f); rc != 0) return rc;
    return polyEnterEdge<F>(r, s, d, v2 + f, v);
}

RenderStatus polyEnterLine(Renderer* r, Skeleton* s, Primitive* prim, const float* a,
                           const float* b) {
    int32_t fa[3], fb[3];
    floatsToFixed(a, fa, 3);
    floatsToFixed(b, fb, 3);
    LEN* e = static_cast<LEN*>(blockPoolAlloc(s->lenPool));
    if (e == nullptr) return report(r, rsNoPassiveEdges);
    std::memset(e, 0, sizeof *e);
    e->prim = prim;
    libHold(&prim->obj);
    ++prim->edgeCount;
    makeLEN(s, e, fa, fb);
    bool taken = false;
    RenderStatus rc = hangMarker(r, s, enterLEN, freeLEN, e, e->topY, &taken);
    if (!taken) freeLEN(s, e);
    return rc;
}

// A screen position in 16.16, as floatsToFixed converts three floats.
inline void positionToFixed(const float* v, int32_t* out) {
    out[0] = static_cast<int32_t>(v[0] * 65536.0f);
    out[1] = static_cast<int32_t>(v[1] * 65536.0f);
    out[2] = static_cast<int32_t>(v[2] * 65536.0f);
}

// A camera-space vertex of f floats mapped to the screen and put in 16.16.
// Only the position moves unless texture floats scale with it: the further
// values are converted where they lie.
inline void screenFixed(const float* in, int32_t f, uint32_t mask, const Viewport* vp,
                        int32_t* out) {
    if (mask & (kVarUV | kVarSolid)) {
        float v[32];
        std::memcpy(v, in, f * sizeof(float));
        divideByWTextured(v, mask, vp);
        floatsToFixed(v, out, f);
        return;
    }
    float v[3] = {in[0], in[1], in[2]};
    float k;
    (void)mapPositionToScreen(v, vp, &k);
    positionToFixed(v, out);
    if (f > 3) floatsToFixed(in + 3, out + 3, f - 3);
}

// The screen vertices of a polygon of at most kStackVertices vertices are
// worked out on the stack, all before its edges.
constexpr int32_t kStackVertices = 16;

// The positions of a polygon of three or four vertices, a lane a vertex (a
// triangle's fourth lane repeats its first vertex), and once mapped the
// reciprocal depths that texture floats scale by.
struct FourPositions {
    __m128 x, y, z, w;
};

// The positions of vertices of f floats taken apart into their x, y and z;
// vertices of positions alone come as three vectors of four values.
[[gnu::always_inline]] inline FourPositions loadFour(const float* v, int32_t n, int32_t f) {
    FourPositions p;
    if (f == 3) {
        const __m128 a = _mm_loadu_ps(v);      // x0 y0 z0 x1
        const __m128 b = _mm_loadu_ps(v + 4);  // y1 z1 x2 y2
        const __m128 c = n == 4 ? _mm_loadu_ps(v + 8) : _mm_setr_ps(v[8], v[0], v[1], v[2]);
        p.x = _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)),
                             _MM_SHUFFLE(2, 0, 3, 0));
        p.y =
            _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                           _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
        p.z =
            _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                           _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
        return p;
    }
    const float* d = n == 4 ? v + 3 * f : v;
    p.x = _mm_setr_ps(v[0], v[f], v[2 * f], d[0]);
    p.y = _mm_setr_ps(v[1], v[f + 1], v[2 * f + 1], d[1]);
    p.z = _mm_setr_ps(v[2], v[f + 2], v[2 * f + 2], d[2]);
    return p;
}

// mapPositionToScreen's perspective mapping of four positions, operation
// for operation, with the viewport's values in lanes l. False, nothing
// changed, when a vertex does not lie in front of the eye
// (mapPositionToScreen leaves such a vertex as it is) or the projection is
// parallel: the vertex-by-vertex path takes those.
[[gnu::always_inline]] inline bool mapFour(FourPositions* p, const ScreenLanes* l) {
    if (l->parallel) return false;
    if (_mm_movemask_ps(_mm_cmpgt_ps(p->z, _mm_setzero_ps())) != 0xF) return false;
    const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), p->z);
    p->x = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(w, p->x), l->scaleX), l->offsetX);
    p->y = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p->y, l->scaleY), w), l->offsetY);
    p->z = _mm_add_ps(_mm_mul_ps(l->scaleZ, w), l->offsetZ);
    p->w = w;
    return true;
}

// Four screen positions in 16.16, three ints a vertex, as positionToFixed
// puts them (twelve ints written, a triangle's too).
[[gnu::always_inline]] inline void storeFixedFour(const FourPositions& p, int32_t* out) {
    const __m128 k = _mm_set1_ps(65536.0f);
    const __m128 X = _mm_castsi128_ps(_mm_cvttps_epi32(_mm_mul_ps(p.x, k)));
    const __m128 Y = _mm_castsi128_ps(_mm_cvttps_epi32(_mm_mul_ps(p.y, k)));
    const __m128 Z = _mm_castsi128_ps(_mm_cvttps_epi32(_mm_mul_ps(p.z, k)));
    const __m128 lo = _mm_unpacklo_ps(X, Y);  // x0 y0 x1 y1
    const __m128 hi = _mm_unpackhi_ps(X, Y);  // x2 y2 x3 y3
    const __m128 o0 =
        _mm_shuffle_ps(lo, _mm_shuffle_ps(Z, lo, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 o1 =
        _mm_shuffle_ps(_mm_shuffle_ps(lo, Z, _MM_SHUFFLE(1, 1, 3, 3)), hi, _MM_SHUFFLE(1, 0, 2, 0));
    const __m128 o2 =
        _mm_shuffle_ps(_mm_shuffle_ps(Z, hi, _MM_SHUFFLE(2, 2, 2, 2)),
                       _mm_shuffle_ps(hi, Z, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    _mm_storeu_ps(reinterpret_cast<float*>(out), o0);
    _mm_storeu_ps(reinterpret_cast<float*>(out + 4), o1);
    _mm_storeu_ps(reinterpret_cast<float*>(out + 8), o2);
}

// The n mapped vertices of f floats in 16.16 into out, f ints a vertex: the
// positions, then the further values of in, the texture floats among them
// scaled as divideByWTextured scales them.
[[gnu::always_inline]] inline void storeFixedVertices(const FourPositions& p, const float* in,
                                                      int32_t n, int32_t f, uint32_t mask,
                                                      const ScreenLanes* l, int32_t* out) {
    if (f == 3) {
        storeFixedFour(p, out);
        return;
    }
    int32_t pos[12];
    storeFixedFour(p, pos);
    int32_t off = 0, count = 0;
    textureRange(mask, &off, &count);
    alignas(16) float k[4];
    _mm_store_ps(k, _mm_mul_ps(l->textureScale, p.w));
    for (int32_t i = 0; i < n; ++i) {
        const float* v = in + i * f;
        int32_t* o = out + i * f;
        std::memcpy(o, pos + 3 * i, 3 * sizeof(int32_t));
        if (count == 0) {
            floatsToFixed(v + 3, o + 3, f - 3);
            continue;
        }
        float t[32];
        std::memcpy(t, v, static_cast<size_t>(f) * sizeof(float));
        for (int32_t j = 0; j < count; ++j) t[off + j] *= k[i];
        floatsToFixed(t + 3, o + 3, f - 3);
    }
}

// Whether a polygon's vertices go four at a time: three or four of them.
inline bool fourWide(const PolygonRenderData* rd) {
    return rd->vertexCount == 3 || rd->vertexCount == 4;
}

// The edges of a polygon of n screen vertices v (16.16, f ints a vertex),
// from each vertex to the next and from the last back to the first;
// triangles and quads of the four-wide layout without a loop.
template <int32_t F>
[[gnu::always_inline]] inline RenderStatus polyEnterRing(Renderer* r, Skeleton* s,
                                                         const EdgeDesc* d,
                                                         const PolygonRenderData* rd,
                                                         const int32_t* v, int32_t n, int32_t f) {
    if (fourWide(rd)) return polyEnterFour<F>(r, s, d, v, n, f);
    for (int32_t i = 0; i + 1 < n; ++i)
        if (RenderStatus rc = polyEnterEdge<F>(r, s, d, v + i * f, v + (i + 1) * f); rc != 0)
            return rc;
    return polyEnterEdge<F>(r, s, d, v + (n - 1) * f, v);
}

// The vertices of a polygon of three or four in 16.16 into out, four at a
// time: 1 when done; with Inside (screenInside's test), 0 when a vertex
// lies outside the depth slab or the screen; -1 when the vertex-by-vertex
// path must take them. F: 3 for vertices of positions alone, 0 for any.
template <int32_t F, bool Inside>
[[gnu::always_inline]] inline int32_t fixedFour(const PolygonRenderData* rd, const ScreenLanes* l,
                                                int32_t* out) {
    const int32_t n = rd->vertexCount, f = F ? F : rd->floatsPerVertex;
    FourPositions p = loadFour(rd->vertices, n, f);
    if constexpr (Inside) {
        const __m128 outside =
            _mm_or_ps(_mm_cmplt_ps(p.z, l->nearDist), _mm_cmpgt_ps(p.z, l->farDist));
        if (_mm_movemask_ps(outside) != 0) return 0;
    }
    if (!mapFour(&p, l)) return -1;
    if constexpr (Inside) {
        const __m128 off =
            _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(p.y, l->yMin), _mm_cmpgt_ps(p.y, l->yMax)),
                      _mm_or_ps(_mm_cmplt_ps(p.x, l->xMin), _mm_cmpgt_ps(p.x, l->xMax)));
        if (_mm_movemask_ps(off) != 0) return 0;
    }
    storeFixedVertices(p, rd->vertices, n, f, rd->varMask, l, out);
    return 1;
}

// The description the edges of polygon p share into d, the pool of its
// edges selected: false, with the status the set-up returns in *rc, when
// there is no pool for them. F as for polyEnterEdge.
template <int32_t F>
[[gnu::always_inline]] inline bool edgeDescOf(Renderer* r, Primitive* p, PolygonRenderData* rd,
                                              Skeleton* s, EdgeDesc* d, RenderStatus* rc) {
    d->prim = p;
    d->renderData = rd;
    d->flags = kPenPolygon | ((p->flags & kPrimUntyped) ? kPenUntyped : 0) |
               ((rd->flags & kPolyRenderBack) ? kPenBack : 0);
    d->floats = F ? F : rd->floatsPerVertex;
    d->mask = rd->varMask;
    if (RenderStatus bad = selectPENPool(s, d->floats); bad != 0) {
        *rc = (bad & rsTerminate) ? bad : errorHandler(rsRenderError | bad, r->view.context, 0);
        return false;
    }
    d->pool = s->selectedPenPool;
    d->oneRows = s->oneRowEdges && p->id >= 0;
    d->untyped = (d->flags & kPenUntyped) != 0;
    d->id = p->id;
    d->direct = directRowOf(s);
    return true;
}

// The edges of a polygon that lies inside the view (no vertex needs the
// clipper).
template <int32_t F>
RenderStatus polyFillNoClip(Renderer* r, Primitive* p, PolygonRenderData* rd, Skeleton* s) {
    EdgeDesc desc;
    if (RenderStatus rc = 0; !edgeDescOf<F>(r, p, rd, s, &desc, &rc)) return rc;
    const EdgeDesc* d = &desc;
    const int32_t n = rd->vertexCount, f = F ? F : rd->floatsPerVertex;
    const uint32_t mask = rd->varMask;
    const Viewport* vp = r->view.viewport;
    if (n <= kStackVertices) {
        // Every vertex first, so that their divisions overlap.
        int32_t all[kStackVertices * 32];
        if (!fourWide(rd) || (f == 3 ? fixedFour<3, false>(rd, &s->lanes, all)
                                     : fixedFour<F, false>(rd, &s->lanes, all)) < 0) {
            for (int32_t i = 0; i < n; ++i)
                screenFixed(rd->vertices + i * f, f, mask, vp, all + i * f);
        }
        return polyEnterRing<F>(r, s, d, rd, all, n, f);
    }
    int32_t first[32], fixed[2][32];
    screenFixed(rd->vertices, f, mask, vp, first);
    const int32_t* prev = first;
    for (int32_t i = 1; i < n; ++i) {
        int32_t* cur = fixed[i & 1];
        screenFixed(rd->vertices + i * f, f, mask, vp, cur);
        if (RenderStatus rc = polyEnterEdge<F>(r, s, d, prev, cur); rc != 0) return rc;
        prev = cur;
    }
    return polyEnterEdge<F>(r, s, d, prev, first);
}

// The screen vertices of a polygon of at most kStackVertices vertices in
// 16.16 into `out` when every vertex lies inside the depth slab and, mapped,
// inside the screen: the clipper would leave such a polygon as it is.

template <int32_t F>
[[gnu::always_inline]] inline bool screenInside(const PolygonRenderData* rd, const Viewport* vp,
                                                const ScreenLanes* l, int32_t* out) {
    const int32_t n = rd->vertexCount, f = F ? F : rd->floatsPerVertex;
    if (n > kStackVertices) return false;
    if (fourWide(rd)) {
        const int32_t done =
            f == 3 ? fixedFour<3, true>(rd, l, out) : fixedFour<F, true>(rd, l, out);
        if (done >= 0) return done == 1;
    }
    for (int32_t i = 0; i < n; ++i) {
        const float z = rd->vertices[i * f + 2];
        if (z < vp->nearDist || z > vp->farDist) return false;
    }
    const bool textured = (rd->varMask & (kVarUV | kVarSolid)) != 0;
    const float xMin = vp->xMin, xMax = vp->xMax, yMin = vp->yMin, yMax = vp->yMax;
    for (int32_t i = 0; i < n; ++i) {
        const float* in = rd->vertices + i * f;
        float v[32];
        if (textured) {
            std::memcpy(v, in, f * sizeof(float));
            divideByWTextured(v, rd->varMask, vp);
        } else {
            v[0] = in[0], v[1] = in[1], v[2] = in[2];
            float k;
            (void)mapPositionToScreen(v, vp, &k);
        }
        if (v[1] < yMin || v[1] > yMax || v[0] < xMin || v[0] > xMax) return false;
        if (textured) {
            floatsToFixed(v, out + i * f, f);
        } else {
            positionToFixed(v, out + i * f);
            if (f > 3) floatsToFixed(in + 3, out + i * f + 3, f - 3);
        }
    }
    return true;
}

// The edges of a polygon that may reach outside the view: as they are
// when every vertex lies inside it, else those of the clipped polygon.
template <int32_t F>
RenderStatus polyFillClipped(Renderer* r, Primitive* p, PolygonRenderData* rd, Skeleton* s) {
    EdgeDesc desc;
    if (RenderStatus rc = 0; !edgeDescOf<F>(r, p, rd, s, &desc, &rc)) return rc;
    const EdgeDesc* d = &desc;
    const int32_t f = F ? F : rd->floatsPerVertex;
    int32_t fixed[kStackVertices * 32];
    if (screenInside<F>(rd, r->view.viewport, &s->lanes, fixed)) {
        return polyEnterRing<F>(r, s, d, rd, fixed, rd->vertexCount, f);
    }
    int32_t count = rd->vertexCount + 1;
    auto* loop = static_cast<float*>(getBytes(static_cast<size_t>(count) * f * sizeof(float)));
    if (loop == nullptr) return rsNoMemory;
    std::memcpy(loop, rd->vertices, static_cast<size_t>(rd->vertexCount) * f * sizeof(float));
    std::memcpy(loop + rd->vertexCount * f, rd->vertices, f * sizeof(float));
    if (RenderStatus rc = clipPolygon(r->view.viewport, &loop, &count, f, rd->varMask); rc != 0) {
        freeBytes(loop);
        return rc;
    }
    RenderStatus rc = 0;
    if (loop != nullptr && count > 1) {
        int32_t ends[2][32];
        floatsToFixed(loop, ends[0], f);
        for (int32_t i = 0; i + 1 < count && rc == 0; ++i) {
            floatsToFixed(loop + (i + 1) * f, ends[(i + 1) & 1], f);
            rc = polyEnterEdge<F>(r, s, d, ends[i & 1], ends[(i + 1) & 1]);
        }
    }
    freeBytes(loop);
    return rc;
}

// Out of line: few surfaces ask for outlines.
[[gnu::noinline]] RenderStatus polyOutline(Primitive* p, PolygonRenderData* rd, Renderer* r,
                                           Skeleton* s) {
    const int32_t n = rd->vertexCount, f = rd->floatsPerVertex;
    const float step = static_cast<float>(s->grid.rowStep) / 65536.0f;
    const int32_t type = s->od->filterType;
    const int32_t copies = type > 4 ? 4 : (type > 3 ? 3 : (type > 2 ? 2 : 1));
    for (int32_t i = 0; i < n; ++i) {
        const float* pa = rd->vertices + ((i + n - 1) % n) * f;
        const float* pb = rd->vertices + i * f;
        float a[3] = {pa[0], pa[1], pa[2]}, b[3] = {pb[0], pb[1], pb[2]};
        int32_t visible = 0;
        clipLine(r->view.viewport, a, b, &visible, 3, kVarPosition);
        if (visible == 0) continue;
        for (int32_t c = 0; c < copies; ++c) {
            if (RenderStatus rc = polyEnterLine(r, s, p, a, b); rc != 0) return rc;
            a[1] -= step;
            b[1] -= step;
        }
    }
    return 0;
}

}  // namespace

// Returns 0, the handler's answer to a failure, or a TERMINATE status.
RenderStatus polySLRender(Renderer* r, Primitive* p) {
    auto* rd = static_cast<PolygonRenderData*>(p->renderData);
    Skeleton* s = skel(r);
    if (rd == nullptr || s == nullptr) return 0;
    if (rd->flags & (kPolyRenderCulled | kPolyRenderTraceOnly)) return 0;
    if (rd->varMask & 0x10) return polyOutline(p, rd, r, s);
    // Flat polygons, whose vertices hold positions alone, have a path of
    // their own.
    const bool inside = (p->flags & kPrimInside) != 0;
    if (rd->floatsPerVertex == 3)
        return inside ? polyFillNoClip<3>(r, p, rd, s) : polyFillClipped<3>(r, p, rd, s);
    return inside ? polyFillNoClip<0>(r, p, rd, s) : polyFillClipped<0>(r, p, rd, s);
}

}  // namespace vlr
