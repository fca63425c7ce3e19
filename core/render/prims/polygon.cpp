// Polygon primitive: type data, activation (transform, culling, vertex
// conversion, facet plane), ray intersection and hit shading, the screen
// tests and the depth slopes.
// Holds: render data exists only between activate and deactivate; an
// activated polygon has at least 3 distinct vertices in the renderer's
// layout, positions in camera space, normals facing the viewer.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/camera.h"
#include "core/render/geom/clip.h"
#include "core/render/geom/vertex.h"
#include "core/render/matrix.h"
#include "core/render/prims/four_points.h"
#include "core/render/prims/prim_data.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/stubs.h"

namespace vlr {

namespace {

PolygonData* pdata(const Primitive* p) {
    return static_cast<PolygonData*>(p->typeData);
}
PolygonRenderData* rdata(const Primitive* p) {
    return static_cast<PolygonRenderData*>(p->renderData);
}

void copy3(const float in[3], float out[3]) {
    const float x = in[0], y = in[1], z = in[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

// A position through t; `identity` is whether t leaves it as it is, worked
// out once by loops over many vertices.
[[gnu::always_inline]] inline void pointBy(bool identity, const PrimTransform* t, const float in[3],
                                           float out[3]) {
    if (identity) {
        copy3(in, out);
    } else {
        transformPoint(t->point, in, out);
    }
}

void point(const PrimTransform* t, const float in[3], float out[3]) {
    pointBy(t == nullptr || (t->flags & kTransformIdentity), t, in, out);
}

void normalBy(const PrimTransform* t, const float in[3], float out[3], bool renormalise) {
    if (t == nullptr || (t->flags & kTransformIdentity)) {
        copy3(in, out);
    } else if (renormalise) {
        transformNormal(t->normal, in, out);
    } else {
        transformDirection(t->normal, in, out);
    }
}

// A render record with room for `bytes` of vertices behind it: one block
// from the renderer's pool of its size class, or a record from the record
// pool and the vertices from the heap when they are longer than the largest
// class (rd->vertexPool 0). The record comes cleared but for its vertices.
PolygonRenderData* renderDataAlloc(Renderer* r, size_t bytes) {
    static_assert(sizeof(PolygonRenderData) % alignof(float) == 0);
    const size_t k = (bytes + kVertexPoolStep - 1) / kVertexPoolStep;
    PolygonRenderData* rd = nullptr;
    if (k == 0 || k > kVertexPoolCount) {
        auto* v = static_cast<float*>(getBytes(bytes + 1));
        if (v == nullptr) return nullptr;
        rd = static_cast<PolygonRenderData*>(blockPoolAlloc(r->recordPool));
        if (rd == nullptr) {
            freeBytes(v);
            return nullptr;
        }
        std::memset(rd, 0, sizeof *rd);
        rd->vertices = v;
        return rd;
    }
    BlockPool*& pool = r->vertexPools[k - 1];
    if (pool == nullptr) {
        pool = blockPoolCreate(
            static_cast<uint32_t>(sizeof(PolygonRenderData) + k * kVertexPoolStep), 64, 256);
        if (pool == nullptr) return nullptr;
    }
    rd = static_cast<PolygonRenderData*>(blockPoolAlloc(pool));
    if (rd == nullptr) return nullptr;
    std::memset(rd, 0, sizeof *rd);
    rd->vertices = reinterpret_cast<float*>(rd + 1);
    rd->vertexPool = static_cast<uint8_t>(k);
    return rd;
}

// Notes where p's new render record goes back, when p's type data is its own.
void notePool(Primitive* p, uint8_t pool) {
    if (p->flags & kPrimMadeByLibrary) pdata(p)->renderPool = pool;
}

// Inline: every polygon gives its record back through the class slot.
[[gnu::always_inline]] inline void giveBack(Renderer* r, Primitive* p) {
    PolygonRenderData* rd = rdata(p);
    if (rd == nullptr) return;
    // A library-made polygon is mostly freed with its last edge, long after
    // its record was last read: the record's pool is known without it.
    uint8_t pool = (p->flags & kPrimMadeByLibrary) ? pdata(p)->renderPool : kRenderPoolAsked;
    if (pool == kRenderPoolAsked) {
        pool = rd->vertexPool;
        if (pool == 0) {
            if (!(rd->flags & kPolyRenderSharedVertices)) freeBytes(rd->vertices);
            pool = kRenderPoolRecord;
        }
    }
    blockPoolFree(pool == kRenderPoolRecord ? r->recordPool : r->vertexPools[pool - 1], rd);
    p->renderData = nullptr;
}

// Newell's sums of n vertices of `stride` floats, previous starting at the
// last; each vertex is widened once and kept for the next pair.
void newell(const float* v, int32_t n, int32_t stride, double out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (n < 1) return;
    const float* last = v + (n - 1) * stride;
    double px = last[0], py = last[1], pz = last[2];
    double s0 = 0, s1 = 0, s2 = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float* c = v + i * stride;
        const double cx = c[0], cy = c[1], cz = c[2];
        s0 += (pz + cz) * (py - cy);
        s1 += (px + cx) * (pz - cz);
        s2 += (py + cy) * (px - cx);
        px = cx, py = cy, pz = cz;
    }
    out[0] = s0, out[1] = s1, out[2] = s2;
}

bool same3(const float* a, const float* b) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Whether activation keeps every one of n positions (three floats each): none
// equals the one before it, nor the last the first.
[[gnu::always_inline]] inline bool keepsEvery(const float* v, int32_t n) {
    if (n == 3 || n == 4) return neighboursDiffer(loadPoints(v, n, 3), n);
    for (int32_t i = 1; i < n; ++i)
        if (same3(v + 3 * (i - 1), v + 3 * i)) return false;
    return n < 2 || !same3(v, v + 3 * (n - 1));
}

uint8_t dominantAxis(const float n[3]) {
    float x = std::fabs(n[0]), y = std::fabs(n[1]), z = std::fabs(n[2]);
    if (x >= y && x >= z) return 3;
    if (y >= z) return 4;
    return 5;
}

void depthSlopes(Renderer* r, PolygonRenderData* rd) {
    rd->slopeX = rd->slopeY = 0;
    int32_t n = rd->vertexCount, f = rd->floatsPerVertex;
    float small[3 * 32];
    auto* s =
        n <= 32 ? small : static_cast<float*>(getBytes(static_cast<size_t>(n) * 3 * sizeof(float)));
    if (s == nullptr) return;
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy(s + 3 * i, rd->vertices + i * f, 3 * sizeof(float));
        divideByW(s + 3 * i, 0, r->view.viewport);
    }
    double sums[3];
    newell(s, n, 3, sums);
    if (s != small) freeBytes(s);
    if (std::fabs(sums[2]) < 1.5e-154) return;
    rd->slopeX = static_cast<float>(sums[0] / sums[2]);
    rd->slopeY = static_cast<float>(sums[1] / sums[2]);
}

RenderStatus polyGetBound(Primitive* p, int32_t kind, Bound* out) {
    if (kind == kBoundSphere) return rsNotSupported;
    if (kind != kBoundBox && kind != kBoundOwnKind) return rsUnknownBoundType;
    const PolygonData* d = pdata(p);
    out->kind = kBoundBox;
    const float* v = d->vertices;
    for (int k = 0; k < 3; ++k) out->v[k] = out->v[k + 3] = v[k];
    for (int32_t i = 1; i < d->vertexCount; ++i)
        for (int k = 0; k < 3; ++k) {
            float c = v[i * d->floatsPerVertex + k];
            if (c < out->v[k]) out->v[k] = c;
            if (c > out->v[k + 3]) out->v[k + 3] = c;
        }
    return 0;
}

RenderStatus polyFreeRenderData(Renderer* r, Primitive* p) {
    giveBack(r, p);
    return 0;
}

static_assert(offsetof(PolygonData, layout) == 2 && offsetof(PolygonData, floatsPerVertex) == 4 &&
              offsetof(PolygonData, attribute) == 6);
static_assert(std::endian::native == std::endian::little);

// p's layout, float count and attribute read as one word, the vertex
// count's place holding the untyped flag (bit 0) and the filled mark (bit 1).
uint64_t memoKey(const Primitive* p, const PolygonData* d) {
    uint64_t k;
    std::memcpy(&k, d, sizeof k);
    return (k & ~uint64_t{0xffff}) | ((p->flags & kPrimUntyped) ? 1u : 0u) | 2u;
}

// The memo slot of p's attribute when p, still without a surface, meets
// every input the slot was filled from (its entry then in `entry`), else
// null. Only without atmosphere procedures, whose needs are asked each time.
SurfaceMemo* memoMatch(Renderer* r, const Primitive* p, const PolygonData* d,
                       ProcDirEntry** entry) {
    if (p->surface != nullptr || p->state == nullptr || r->atmosphereProcs != nullptr)
        return nullptr;
    SurfaceMemo& m = r->surfaceMemo[d->attribute & (kSurfaceMemoCount - 1)];
    ProcDirectory* list = p->state->surfaceProcs;
    if (m.key != memoKey(p, d) || m.list != list || m.stateNeeds != p->state->needs) return nullptr;
    ProcDirEntry* e = nullptr;
    if (list == nullptr || getEntByIdx(list, d->attribute, -1, &e) != 0 || e != m.entry)
        return nullptr;
    const ProcInstance* inst = e->instance;
    if (!e->hasValue || inst == nullptr || inst != m.instance || (inst->stateFlags & kProcFailed) ||
        e->value != m.value || inst->requirementMask != m.value || inst->resultType != m.resultType)
        return nullptr;
    *entry = e;
    return &m;
}

// Fills p's memo slot from an activation that summed its needs R from the
// directory entry e and took e's instance, its check keeping it: vertex
// mask M, F floats; plain when it lays out positions alone, with no
// further values and no bump vectors to make (see activatePlain).
void memoFill(Renderer* r, const Primitive* p, const PolygonData* d, const ProcDirEntry* e,
              uint32_t R, uint32_t M, int32_t F, bool plain) {
    SurfaceMemo& m = r->surfaceMemo[d->attribute & (kSurfaceMemoCount - 1)];
    m.list = p->state->surfaceProcs;
    m.entry = e;
    m.instance = e->instance;
    m.value = e->value;
    m.stateNeeds = p->state->needs;
    m.key = memoKey(p, d);
    m.resultType = e->instance->resultType;
    m.needs = R;
    m.mask = M;
    m.floatsOut = F;
    m.plain = plain;
}

// A position widened to double, once for both pairs it is in, laid out as
// Newell's terms take it: z and x side by side, y and z side by side, and
// x and y (the low lanes of the last two give y and x alone).
struct WidePoint {
    __m128d zx, yz, xy;
};

[[gnu::always_inline]] inline WidePoint widen(const float* v) {
    const __m128d xy =
        _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v))));
    const __m128d z = _mm_cvtps_pd(_mm_load_ss(v + 2));
    return {_mm_unpacklo_pd(z, xy), _mm_shuffle_pd(xy, z, 1), xy};
}

// Newell's sums: x and y side by side, z in the low lane of its own.
struct NewellSums {
    __m128d xy, z;
};

// The terms of Newell's sums for the pair p, c, each as the loop in
// newell works it out: x (pz + cz)(py - cy), y (px + cx)(pz - cz) and z
// (py + cy)(px - cx).
[[gnu::always_inline]] inline NewellSums newellTerms(const WidePoint& p, const WidePoint& c) {
    return {_mm_mul_pd(_mm_add_pd(p.zx, c.zx), _mm_sub_pd(p.yz, c.yz)),
            _mm_mul_sd(_mm_add_sd(p.yz, c.yz), _mm_sub_sd(p.xy, c.xy))};
}

[[gnu::always_inline]] inline void addTerms(NewellSums* s, const NewellSums& t) {
    s->xy = _mm_add_pd(s->xy, t.xy);
    s->z = _mm_add_sd(s->z, t.z);
}

// newell for a triangle or a quad (nearly every polygon), the same sums in
// the same order without the loop. The sums start at the first pair's
// terms rather than at 0 plus them: only the sign of a zero sum can differ,
// and facetNormalOf makes every sum that small a plain 0.
[[gnu::always_inline]] inline NewellSums newellThreeOrFour(const float* v, int32_t n,
                                                           int32_t stride) {
    const WidePoint a = widen(v), b = widen(v + stride), c = widen(v + 2 * stride);
    if (n == 3) {
        NewellSums s = newellTerms(c, a);
        addTerms(&s, newellTerms(a, b));
        addTerms(&s, newellTerms(b, c));
        return s;
    }
    const WidePoint e = widen(v + 3 * stride);
    NewellSums s = newellTerms(e, a);
    addTerms(&s, newellTerms(a, b));
    addTerms(&s, newellTerms(b, c));
    addTerms(&s, newellTerms(c, e));
    return s;
}

// facetNormal inline, for the short activation path: a sum below 1.5e-154
// counts as 0, and the normal is the sums over their length.
[[gnu::always_inline]] inline RenderStatus facetNormalOf(const PolygonData* d, float out[3]) {
    const int32_t n = d->vertexCount;
    if (n < 3) return rsDegenerateGeometry;
    NewellSums w;
    if (n <= 4) {
        w = newellThreeOrFour(d->vertices, n, d->floatsPerVertex);
    } else {
        double s[3];
        newell(d->vertices, n, d->floatsPerVertex, s);
        w = {_mm_setr_pd(s[0], s[1]), _mm_set_sd(s[2])};
    }
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d tiny = _mm_set1_pd(1.5e-154);
    const __m128d xy = _mm_andnot_pd(_mm_cmplt_pd(_mm_and_pd(w.xy, magnitude), tiny), w.xy);
    const __m128d z = _mm_andnot_pd(_mm_cmplt_pd(_mm_and_pd(w.z, magnitude), tiny), w.z);
    const __m128d zero = _mm_setzero_pd();
    if (_mm_movemask_pd(_mm_cmpeq_pd(xy, zero)) == 3 &&
        (_mm_movemask_pd(_mm_cmpeq_sd(z, zero)) & 1))
        return rsDegenerateGeometry;
    const __m128d squares = _mm_mul_pd(xy, xy);
    const __m128d sum =
        _mm_add_sd(_mm_add_sd(squares, _mm_unpackhi_pd(squares, squares)), _mm_mul_sd(z, z));
    const __m128d len = _mm_sqrt_sd(sum, sum);
    _mm_storel_pi(reinterpret_cast<__m64*>(out),
                  _mm_cvtpd_ps(_mm_div_pd(xy, _mm_unpacklo_pd(len, len))));
    _mm_store_ss(out + 2, _mm_cvtsd_ss(_mm_setzero_ps(), _mm_div_sd(z, len)));
    return 0;
}

// The record of a culled polygon: its flags and normal only.
RenderStatus cullRecord(Renderer* r, Primitive* p, uint32_t flags, const float normal[3]) {
    auto* rd = static_cast<PolygonRenderData*>(blockPoolAlloc(r->recordPool));
    if (rd == nullptr) return rsNoMemory;
    std::memset(rd, 0, sizeof *rd);
    rd->flags = flags | kPolyRenderCulled;
    copy3(normal, rd->normal);
    p->renderData = rd;
    notePool(p, kRenderPoolRecord);
    return 0;
}

// p's render record, noted on p: on the polygon's own vertex array when
// shared (the flag added to *flags), else with room for its vertices of
// floats each. Null without memory.
[[gnu::always_inline]] inline PolygonRenderData* takeRecord(Renderer* r, Primitive* p,
                                                            const PolygonData* d, bool shared,
                                                            int32_t floats, uint32_t* flags) {
    PolygonRenderData* rd = nullptr;
    if (shared) {
        rd = static_cast<PolygonRenderData*>(blockPoolAlloc(r->recordPool));
        if (rd == nullptr) return nullptr;
        std::memset(rd, 0, sizeof *rd);
        rd->vertices = d->vertices;
        *flags |= kPolyRenderSharedVertices;
    } else {
        rd = renderDataAlloc(
            r, static_cast<size_t>(d->vertexCount) * static_cast<size_t>(floats) * sizeof(float));
        if (rd == nullptr) return nullptr;
    }
    rd->flags = *flags;
    p->renderData = rd;
    notePool(p, shared ? kRenderPoolRecord : rd->vertexPool);
    return rd;
}

// The scan's facing test, run in the space of the primitive's state: whether
// p faces away, with kPolyRenderBack added to *flags when it does. A culled
// polygon a pass still traces gets kPolyRenderTraceOnly; one nothing traces
// sets *cull, for the caller to give it the culled record.
// `mapped`, when given, is the first vertex through the state's own
// transform as the test would map it: x, y and z four floats apart.
[[gnu::always_inline]] inline bool facingBack(const Renderer* r, const Primitive* p,
                                              const PolygonData* d, const float normal[3],
                                              uint32_t R, uint32_t* flags, bool* cull,
                                              const float* mapped = nullptr) {
    float v0[3], n[3];
    if ((p->flags & kPrimIdentity) || p->state == nullptr) {
        copy3(d->vertices, v0);
        copy3(normal, n);
    } else {
        if (mapped != nullptr) {
            v0[0] = mapped[0];
            v0[1] = mapped[4];
            v0[2] = mapped[8];
        } else {
            transformPoint(p->state->transform.point, d->vertices, v0);
        }
        transformNormal(p->state->transform.normal, normal, n);
    }
    float dd = r->view.perspective ? n[0] * v0[0] + n[1] * v0[1] + n[2] * v0[2] : n[2];
    bool back = !(dd < 0);
    if (p->flags & kPrimReversed) back = !back;
    uint32_t C = p->flags | ((R & 0x8) ? kPrimCullBack : 0);
    if (back) *flags |= kPolyRenderBack;
    if ((back && (C & kPrimCullBack)) || (!back && (C & kPrimCullFront))) {
        if (!(r->optionFlags & (kOptStubPass | kOptRayTrace)))
            *cull = true;
        else
            *flags |= kPolyRenderTraceOnly;
    }
    return back;
}

// polyActivate for a polygon whose memo slot matched and lays out positions
// alone: the same steps and results as the general path without its layout
// work. Untransformed and keeping every vertex, the record renders from the
// polygon's own vertex array. Made once for untransformed polygons and once
// for transformed ones (Identity: whether t leaves positions as they are).
template <bool Identity>
[[gnu::always_inline]] inline RenderStatus activatePlainAs(Renderer* r, Primitive* p,
                                                           const PrimTransform* t,
                                                           const PolygonData* d,
                                                           const SurfaceMemo* memo,
                                                           ProcDirEntry* entry) {
    float normal[3];
    if (RenderStatus rc = facetNormalOf(d, normal); rc != 0) return rc;
    const uint32_t R = memo->needs;
    constexpr bool identity = Identity;
    // A triangle's or a quad's positions go through the transform together,
    // and the facing test takes the first from them when t is the state's.
    const bool four = !identity && (d->vertexCount == 3 || d->vertexCount == 4);
    // Their x, y and z lanes, kept here across the calls below.
    alignas(16) float mapped[3][4];
    if (four) {
        FourPoints q = loadPoints(d->vertices, d->vertexCount, 3);
        transformPoints(t->point, &q);
        _mm_store_ps(mapped[0], q.x);
        _mm_store_ps(mapped[1], q.y);
        _mm_store_ps(mapped[2], q.z);
    }
    uint32_t flags = 0;
    bool back = false;
    if (r->kind == kRendererScanline) {
        bool cull = false;
        const bool stateOwn =
            four && !(p->flags & kPrimIdentity) && p->state != nullptr && t == &p->state->transform;
        back = facingBack(r, p, d, normal, R, &flags, &cull, stateOwn ? mapped[0] : nullptr);
        if (cull) return cullRecord(r, p, flags, normal);
    }
    libHold(&entry->instance->obj);
    p->surface = entry->instance;
    p->needs = R;
    const bool shared = identity && keepsEvery(d->vertices, d->vertexCount);
    PolygonRenderData* rd = takeRecord(r, p, d, shared, 3, &flags);
    if (rd == nullptr) return rsNoMemory;
    int32_t n = 0;
    float first[3] = {0, 0, 0}, last[3] = {0, 0, 0};
    if (shared) {
        n = d->vertexCount;
        copy3(d->vertices, first);
    } else {
        // Each vertex against the one written before it, kept here. A
        // triangle's or a quad's go straight into the record when no two
        // neighbours are equal.
        const float *X = mapped[0], *Y = mapped[1], *Z = mapped[2];
        bool stored = false;
        if (four) {
            const FourPoints q = {_mm_load_ps(X), _mm_load_ps(Y), _mm_load_ps(Z)};
            if (neighboursDiffer(q, d->vertexCount)) {
                storePoints(q, d->vertexCount, rd->vertices);
                n = d->vertexCount;
                stored = true;
                first[0] = X[0], first[1] = Y[0], first[2] = Z[0];
            }
        }
        float* out = rd->vertices;
        for (int32_t i = 0; !stored && i < d->vertexCount; ++i) {
            float pos[3];
            if (four) {
                pos[0] = X[i], pos[1] = Y[i], pos[2] = Z[i];
            } else {
                pointBy(identity, t, d->vertices + 3 * i, pos);
            }
            if (n > 0 && last[0] == pos[0] && last[1] == pos[1] && last[2] == pos[2]) continue;
            copy3(pos, out);
            copy3(pos, last);
            if (n == 0) copy3(pos, first);
            out += 3;
            ++n;
        }
        if (!stored && n > 1 && first[0] == last[0] && first[1] == last[1] && first[2] == last[2])
            --n;
        if (n < 3) {
            giveBack(r, p);
            return rsDegenerateGeometry;
        }
    }
    // A reversed polygon's normal turned, and a back one's turned again.
    float rn[3];
    copy3(normal, rn);
    if (p->flags & kPrimReversed)
        for (float& c : rn) c = -c;
    if (back)
        for (float& c : rn) c = -c;
    if constexpr (!Identity) transformDirection(t->normal, rn, rn);
    rd->vertexCount = static_cast<int16_t>(n);
    rd->floatsPerVertex = 3;
    rd->varMask = memo->mask | R;
    copy3(rn, rd->normal);
    if (r->kind == kRendererDepth) depthSlopes(r, rd);
    rd->planeD = rn[0] * first[0] + rn[1] * first[1] + rn[2] * first[2];
    rd->axis = dominantAxis(rn);
    rd->axisU = rd->axis == 3 ? 1 : 0;
    rd->axisV = rd->axis == 5 ? 1 : 2;
    return 0;
}

RenderStatus activatePlain(Renderer* r, Primitive* p, const PrimTransform* t, const PolygonData* d,
                           const SurfaceMemo* memo, ProcDirEntry* entry) {
    if (t == nullptr || (t->flags & kTransformIdentity))
        return activatePlainAs<true>(r, p, t, d, memo, entry);
    return activatePlainAs<false>(r, p, t, d, memo, entry);
}

RenderStatus polyActivate(Renderer* r, Primitive* p, const PrimTransform* t) {
    if (p->renderData != nullptr) return rsPrimMultipleCallsToActivate;
    const PolygonData* d = pdata(p);
    ProcDirEntry* entry = nullptr;
    // A polygon like the last of its attribute's slot (a sphere's, a mesh's)
    // takes what that one worked out; its layout passed the test below.
    const SurfaceMemo* memo = memoMatch(r, p, d, &entry);
    // A layout naming more groups than the vertex holds would read past it.
    if (memo == nullptr && vertexSuppliedFloats(d->layout) > d->floatsPerVertex)
        return rsPrimBadPrimitive;
    if (memo != nullptr && memo->plain) return activatePlain(r, p, t, d, memo, entry);
    uint32_t R = 0;
    if (memo != nullptr) {
        R = memo->needs;
    } else if (RenderStatus rc = primSurfaceNeedsAt(r, p, d->attribute, &R, &entry); rc != 0) {
        return rc;
    }
    float normal[3];
    if (RenderStatus rc = facetNormal(p, normal); rc != 0) return rc;
    uint32_t flags = 0;
    bool back = false;
    if (r->kind == kRendererScanline) {
        bool cull = false;
        back = facingBack(r, p, d, normal, R, &flags, &cull);
        if (cull) return cullRecord(r, p, flags, normal);
    }
    const bool hasNormal = (d->layout & kHasNormal) != 0;
    const uint32_t avail = d->layout | kHasNormal;
    const int32_t total = d->floatsPerVertex + (hasNormal ? 0 : 3);
    uint32_t N = 0, M = 0;
    int32_t F = 0;
    bool memoize = false;  // fill the attribute's memo slot from this one
    if (memo != nullptr) {
        libHold(&entry->instance->obj);
        p->surface = entry->instance;
        p->needs = R;
        N = R;
        M = memo->mask;
        F = memo->floatsOut;
    } else {
        // Whether the resolution takes the entry's instance as it stands.
        const bool direct = entry != nullptr && r->atmosphereProcs == nullptr &&
                            p->surface == nullptr && entry->instance != nullptr &&
                            !(entry->instance->stateFlags & kProcFailed) &&
                            entry->value == entry->instance->requirementMask;
        if (RenderStatus rc = primResolveSurfaceAt(r, p, d->attribute, entry, R, &N); rc != 0)
            return rc;
        M = N;
        F = vertexVarCount(avail, total, &M);
        if (RenderStatus rc = primCheckSurface(r, p, &N, &M, &F); rc != 0) return rc;
        memoize = direct && p->surface == entry->instance && N == R;
    }
    // After a fallback to the error shader the vertex is the position only:
    // the further values are not carried either.
    const int32_t outTotal = (F == 3 && M == 0) ? vertexSuppliedFloats(avail) : total;
    const bool identity = t == nullptr || (t->flags & kTransformIdentity);
    // A vertex laying out nothing past its position keeps only that and the
    // further values, which follow the supplied groups.
    const bool positionOnly = !(M & kVarLaidOut);
    const int32_t supplied = vertexSuppliedFloats(avail);
    const int32_t further = outTotal - supplied;
    if (memoize)
        memoFill(
            r, p, d, entry, R, M, F,
            positionOnly && !(M & kVarBump) && F == 3 && d->floatsPerVertex == 3 && further == 0);
    // Positions alone, untransformed, every one kept: the record renders
    // from the polygon's own vertex array and holds no copy.
    const bool shared = positionOnly && identity && F == 3 && d->floatsPerVertex == 3 &&
                        further == 0 && keepsEvery(d->vertices, d->vertexCount);
    PolygonRenderData* rd = takeRecord(r, p, d, shared, F, &flags);
    if (rd == nullptr) return rsNoMemory;
    // The record's normal, plane and vertices are worked out here and each
    // stored once: values read back from the fresh record would wait on its
    // stores.
    float rn[3];
    copy3(normal, rn);
    // One vertex at a time on its way to preshade: on the stack unless the
    // vertex is unusually long.
    float small[64];
    float* tmp =
        total <= 64 ? small
                    : static_cast<float*>(getBytes(static_cast<size_t>(total) * sizeof(float) + 1));
    if (tmp == nullptr) {
        giveBack(r, p);
        return rsNoMemory;
    }
    if (p->flags & kPrimReversed)
        for (float& c : rn) c = -c;
    const int32_t projection = r->view.perspective ? 2 : 1;
    const int32_t rest = d->floatsPerVertex - 3;
    // Without vertex normals every laid-out vertex carries the facet normal:
    // turned and transformed once.
    float facet[3] = {0, 0, 0};
    if (!hasNormal && !positionOnly) {
        copy3(rn, facet);
        if (back)
            for (float& c : facet) c = -c;
        if (!identity) transformNormal(t->normal, facet, facet);
    }
    const float* furtherSrc = d->vertices + supplied - (hasNormal ? 0 : 3);
    int32_t n = 0;
    float first[3] = {0, 0, 0}, last[3] = {0, 0, 0};
    if (shared) {
        n = d->vertexCount;
        copy3(d->vertices, first);
        copy3(d->vertices + 3 * (n - 1), last);
    } else if (positionOnly) {
        // Straight into the record, each vertex against the one written
        // before it (kept here: reading it back from the record would wait
        // on the stores just made).
        const int32_t stride = d->floatsPerVertex;
        float* out = rd->vertices;
        for (int32_t i = 0; i < d->vertexCount; ++i) {
            const float* src = d->vertices + i * stride;
            float pos[3];
            pointBy(identity, t, src, pos);
            if (n > 0 && last[0] == pos[0] && last[1] == pos[1] && last[2] == pos[2]) continue;
            copy3(pos, out);
            copy3(pos, last);
            if (n == 0) copy3(pos, first);
            if (further > 0) std::memcpy(out + 3, furtherSrc + i * stride, further * sizeof(float));
            out += F;
            ++n;
        }
    } else {
        for (int32_t i = 0; i < d->vertexCount; ++i) {
            const float* src = d->vertices + i * d->floatsPerVertex;
            float pos[3];
            pointBy(identity, t, src, pos);
            // A vertex equal to the one before adds nothing.
            if (n > 0 && last[0] == pos[0] && last[1] == pos[1] && last[2] == pos[2]) continue;
            copy3(pos, last);
            if (n == 0) copy3(pos, first);
            copy3(pos, tmp);
            if (hasNormal) {
                std::memcpy(tmp + 3, src + 3, rest * sizeof(float));
                if (back)
                    for (int k = 3; k < 6; ++k) tmp[k] = -tmp[k];
                if (!identity) transformNormal(t->normal, tmp + 3, tmp + 3);
            } else {
                copy3(facet, tmp + 3);
                if (rest > 0) std::memcpy(tmp + 6, src + 3, rest * sizeof(float));
            }
            preshade(tmp, rd->vertices + n * F, M, outTotal, avail, projection);
            ++n;
        }
    }
    if (tmp != small) freeBytes(tmp);
    if (n > 1 && first[0] == last[0] && first[1] == last[1] && first[2] == last[2]) --n;
    if (n < 3) {
        giveBack(r, p);
        return rsDegenerateGeometry;
    }
    if ((M & kVarBump) && !(d->layout & kHasBump))
        for (int32_t i = 0; i < n; ++i)
            bumpVectors(rd->vertices + ((i + n - 1) % n) * F, rd->vertices + i * F,
                        rd->vertices + ((i + 1) % n) * F, M);
    rd->vertexCount = static_cast<int16_t>(n);
    rd->floatsPerVertex = static_cast<int16_t>(F);
    rd->varMask = M | N;
    if (back)
        for (float& c : rn) c = -c;
    normalBy(t, rn, rn, false);
    copy3(rn, rd->normal);
    if (r->kind == kRendererDepth) depthSlopes(r, rd);
    const float* v0 = positionOnly ? first : rd->vertices;
    rd->planeD = rn[0] * v0[0] + rn[1] * v0[1] + rn[2] * v0[2];
    rd->axis = dominantAxis(rn);
    rd->axisU = rd->axis == 3 ? 1 : 0;
    rd->axisV = rd->axis == 5 ? 1 : 2;
    return 0;
}

RenderStatus polyIntersectRay(TraceInstance* ti, Primitive* p, int32_t element, const Ray* ray,
                              float scale, float nearest, uint32_t, RayHit** hit, int32_t* flag) {
    *flag = 0;
    const PolygonRenderData* rd = rdata(p);
    if (ray->start == p || (pdata(p)->flags & kPolyNoRays) || rd == nullptr) return 0;
    if (rd->flags & kPolyRenderCulled) return 0;
    float plane[4] = {rd->normal[0], rd->normal[1], rd->normal[2], rd->planeD};
    return rayPolygonHit(p, element, rd->vertexCount, rd->vertices, rd->floatsPerVertex, plane,
                         rd->axisU, rd->axisV, ti, ray, scale, nearest, hit, flag);
}

float dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void interp(const float* v, int32_t f, int32_t off, int32_t k, float a, float b, int32_t n,
            float* out) {
    const float* p0 = v + off;
    const float* p1 = v + (k - 1) * f + off;
    const float* p2 = v + k * f + off;
    float w0 = 1.0f - a - b;
    for (int32_t i = 0; i < n; ++i) out[i] = w0 * p0[i] + a * p1[i] + b * p2[i];
}

RenderStatus polyShadeHit(Primitive* p, RayHit* hit, const Ray* ray, HitShading* hs) {
    PolygonRenderData* rd = rdata(p);
    if (rd == nullptr) return 1;
    const uint32_t N = p->needs, M = rd->varMask;
    const int32_t f = rd->floatsPerVertex, k = hit->k;
    const float a = hit->w[0], b = hit->w[1];
    const float* dir = ray->dir;
    if (hs->position) std::memcpy(hs->position, hit->point, 3 * sizeof(float));
    float n[3] = {0, 0, 1};
    bool flipped = false;
    if (N & (kVarNormal | kVarReflect | kVarFacing)) {
        if (M & kVarNormal) {
            interp(rd->vertices, f, vertexVarOffset(M, kVarNormal), k, a, b, 3, n);
        } else {
            std::memcpy(n, rd->normal, sizeof n);
        }
        if (RenderStatus rc = normalizeVector(n, n); rc != 0) return rc;
        if (dot3(n, dir) >= 0) {
            for (float& c : n) c = -c;
            flipped = true;
        }
        if (hs->normal && (N & kVarNormal)) std::memcpy(hs->normal, n, sizeof n);
    }
    if ((N & kVarUV) && (M & kVarUV) && hs->uv) {
        interp(rd->vertices, f, vertexVarOffset(M, kVarUV), k, a, b, 2, hs->uv);
        if (N & kVarFilter) {
            float terms[2] = {0, 0};
            Renderer* r = p->primClass->renderer;
            if (r != nullptr && (r->optionFlags & kOptMapFilter)) {
                if (!(rd->flags & kPolyRenderDensity)) {
                    polygonTexelDensity(rd->vertices, rd->vertexCount, f,
                                        vertexVarOffset(M, kVarUV), rd->normal, rd->texelDensity);
                    rd->flags |= kPolyRenderDensity;
                }
                const auto* tr = reinterpret_cast<const TracedRay*>(ray);
                float fp = coneFootprint(r->view.perspective, tr->travelled, r->mapFilterWidth,
                                         rd->normal, dir);
                terms[0] = rd->texelDensity[0] * fp;
                terms[1] = rd->texelDensity[1] * fp;
            }
            for (int i = 0; i < 2; ++i) {
                if (hs->lookupUV[i]) std::memcpy(hs->lookupUV[i], hs->uv, 2 * sizeof(float));
                if (hs->filterTerm[i]) *hs->filterTerm[i] = terms[i];
            }
            if (hs->depth) *hs->depth = hit->point[2];
        }
    }
    float dn = dot3(dir, n);
    if ((N & kVarReflect) && hs->reflection)
        for (int i = 0; i < 3; ++i) hs->reflection[i] = dir[i] - 2 * dn * n[i];
    if ((N & kVarFacing) && hs->facing) *hs->facing = std::fabs(dn);
    if ((N & kVarSolid) && (M & kVarSolid) && hs->solidCoord)
        interp(rd->vertices, f, vertexVarOffset(M, kVarSolid), k, a, b, 3, hs->solidCoord);
    if ((N & kVarBump) && (M & kVarBump) && hs->bumpU && hs->bumpV) {
        int32_t off = vertexVarOffset(M, kVarBump);
        interp(rd->vertices, f, off, k, a, b, 3, hs->bumpU);
        interp(rd->vertices, f, off + 3, k, a, b, 3, hs->bumpV);
        (void)normalizeVector(hs->bumpU, hs->bumpU);
        (void)normalizeVector(hs->bumpV, hs->bumpV);
    }
    if ((N & kVarColor) && (M & kVarColor) && hs->colour)
        interp(rd->vertices, f, vertexVarOffset(M, kVarColor), k, a, b, 4, hs->colour);
    if ((N & kVarFlags) && hs->backFace) {
        bool backFace = (rd->flags & kPolyRenderBack) != 0;
        *hs->backFace = (backFace != flipped) ? 1 : 0;
    }
    return (N & 0x100000) ? 2 : 0;
}

RenderStatus getYMax(Primitive* p, const Viewport* vp, const PrimTransform* t, float* out) {
    const PolygonData* d = pdata(p);
    float ym = -1e30f;
    for (int32_t i = 0; i < d->vertexCount; ++i) {
        float v[3];
        point(t, d->vertices + i * d->floatsPerVertex, v);
        divideByW(v, 0, vp);
        if (v[1] > ym) ym = v[1];
    }
    *out = ym;
    return 0;
}

RenderStatus polyClassifyView(Renderer*, Primitive* p, const Viewport* vp, const PrimTransform* t,
                              float* yMax, int32_t* cls) {
    const PolygonData* d = pdata(p);
    int32_t xc = 0, yc = 0, zc = 0;
    float ym = -1e30f;
    const bool identity = t == nullptr || (t->flags & kTransformIdentity);
    bool known = false;  // whether the class is known without clipping
    if ((d->vertexCount == 3 || d->vertexCount == 4) && vp->projection != 1) {
        // Triangles and quads in perspective, four vertices at a time.
        FourPoints q = loadPoints(d->vertices, d->vertexCount, d->floatsPerVertex);
        if (!identity) transformPoints(t->point, &q);
        const bool inside = (p->flags & kPrimInside) != 0;
        LaneSides z = {0, 0};
        if (!inside) z = laneSides(q.z, vp->nearDist, vp->farDist);
        mapPoints(&q, vp);
        ym = highest(q.y);
        if (inside) {
            *yMax = ym;
            *cls = 1;
            return 0;
        }
        known = viewClassOfLanes(laneSides(q.x, vp->xMin, vp->xMax),
                                 laneSides(q.y, vp->yMin, vp->yMax), z, cls);
    } else if (p->flags & kPrimInside) {
        // Part of a primitive wholly in view, so in view itself (its edges
        // are made without clipping): only its top is wanted.
        for (int32_t i = 0; i < d->vertexCount; ++i) {
            const float* src = d->vertices + i * d->floatsPerVertex;
            float v[3];
            pointBy(identity, t, src, v);
            divideByW(v, 0, vp);
            if (v[1] > ym) ym = v[1];
        }
        *yMax = ym;
        *cls = 1;
        return 0;
    } else {
        for (int32_t i = 0; i < d->vertexCount; ++i) {
            const float* src = d->vertices + i * d->floatsPerVertex;
            float v[3];
            pointBy(identity, t, src, v);
            zc |= viewCode(v[2], vp->nearDist, vp->farDist);
            divideByW(v, 0, vp);
            xc |= viewCode(v[0], vp->xMin, vp->xMax);
            yc |= viewCode(v[1], vp->yMin, vp->yMax);
            if (v[1] > ym) ym = v[1];
        }
        known = viewClassOf(xc, yc, zc, cls);
    }
    *yMax = ym;
    if (known) return 0;
    *yMax = vp->yMax;
    int32_t n = d->vertexCount + 1;
    auto* loop = static_cast<float*>(getBytes(static_cast<size_t>(n) * 3 * sizeof(float)));
    if (loop == nullptr) return rsNoMemory;
    for (int32_t i = 0; i < d->vertexCount; ++i)
        point(t, d->vertices + i * d->floatsPerVertex, loop + 3 * i);
    std::memcpy(loop + 3 * (n - 1), loop, 3 * sizeof(float));
    if (RenderStatus rc = clipPolygonSlab(vp, &loop, &n, 3, 0, 2, vp->nearDist, vp->farDist);
        rc != 0) {
        freeBytes(loop);
        return rc;
    }
    if (loop == nullptr) {
        *cls = -1;
        return 0;
    }
    xc = yc = 0;
    ym = -1e30f;
    for (int32_t i = 0; i < n; ++i) {
        float* v = loop + 3 * i;
        divideByW(v, 0, vp);
        xc |= viewCode(v[0], vp->xMin, vp->xMax);
        yc |= viewCode(v[1], vp->yMin, vp->yMax);
        if (v[1] > ym) ym = v[1];
    }
    freeBytes(loop);
    *yMax = ym;
    *cls = ((xc == 2 && yc == 2) || (!oneSide(xc) && !oneSide(yc))) ? 0 : -1;
    return 0;
}

RenderStatus polyDepthGradients(Primitive* p, float* slopeY, float* slopeX) {
    const PolygonRenderData* rd = rdata(p);
    *slopeY = rd ? rd->slopeY : 0.0f;
    *slopeX = rd ? rd->slopeX : 0.0f;
    return 0;
}

RenderStatus polyCheckShading(Renderer* r, Primitive* p) {
    const PolygonData* d = pdata(p);
    uint32_t N = 0;
    if (RenderStatus rc = primSurfaceNeeds(r, p, d->attribute, &N); rc != 0) return rc;
    if (RenderStatus rc = primResolveSurface(r, p, d->attribute, &N); rc != 0) return rc;
    uint32_t M = N;
    int32_t F = vertexVarCount(d->layout | kHasNormal,
                               d->floatsPerVertex + ((d->layout & kHasNormal) ? 0 : 3), &M);
    return primCheckSurface(r, p, &N, &M, &F);
}

RenderStatus polyPrint(Primitive* p) {
    const PolygonData* d = pdata(p);
    primPrintf("polygon: #verts %d #vars %d flags %d attr %d\n", d->vertexCount, d->floatsPerVertex,
               static_cast<int>(d->flags), d->attribute);
    return 0;
}

}  // namespace

RenderStatus polyNewData(RenderContext* ctx, const void* desc, void** out) {
    const auto* pd = static_cast<const PolygonDesc*>(desc);
    if (pd->vertexCount < 0 || pd->floatsPerVertex < 3) return rsInvalidArgument;
    // One block: room for the primitive that will be made of the data, the
    // type data, then its vertices (never resized). A short one comes from
    // the context's pools.
    const size_t bytes =
        sizeof(PolygonBlock) + static_cast<size_t>(pd->vertexCount) * pd->floatsPerVertex * 4;
    auto* b = ctx ? static_cast<PolygonBlock*>(contextAllocPolyBlock(ctx, bytes)) : nullptr;
    const uint8_t fromPool = b != nullptr;
    if (b == nullptr) b = static_cast<PolygonBlock*>(getBytes(bytes + 1));
    if (b == nullptr) return rsNoMemory;
    PolygonData* d = &b->data;
    d->vertices = reinterpret_cast<float*>(b + 1);
    d->vertexCount = pd->vertexCount;
    d->floatsPerVertex = pd->floatsPerVertex;
    d->layout = 0;
    d->attribute = 0;
    d->flags = 0;
    d->renderPool = kRenderPoolAsked;
    d->primRoom = kPolyRoomFree;
    d->fromPool = fromPool;
    *out = d;
    return 0;
}

void polyFreeBlock(PolygonBlock* b) {
    if (b->data.fromPool) {
        contextFreePolyBlock(b);
    } else {
        freeBytes(b);
    }
}

namespace {

PolygonBlock* blockOf(PolygonData* d) {
    return reinterpret_cast<PolygonBlock*>(reinterpret_cast<uint8_t*>(d) -
                                           offsetof(PolygonBlock, data));
}

}  // namespace

RenderStatus polyFreeData(RenderContext*, void* data) {
    auto* d = static_cast<PolygonData*>(data);
    if (d == nullptr) return 0;
    // A primitive still in the room keeps the block until it goes.
    if (d->primRoom == kPolyRoomTaken) {
        d->primRoom = kPolyRoomLeft;
        return 0;
    }
    polyFreeBlock(blockOf(d));
    return 0;
}

Primitive* polyTakeRoom(PolygonData* d) {
    if (d->primRoom != kPolyRoomFree) return nullptr;
    d->primRoom = kPolyRoomTaken;
    return &blockOf(d)->prim;
}

void polyLeaveRoom(Primitive* p) {
    auto* b = reinterpret_cast<PolygonBlock*>(p);
    if (b->data.primRoom == kPolyRoomLeft) {
        polyFreeBlock(b);
        return;
    }
    b->data.primRoom = kPolyRoomFree;
}

RenderStatus facetNormal(Primitive* p, float out[3]) {
    return facetNormalOf(pdata(p), out);
}

void bumpVectors(const float* prev, float* v, const float* next, uint32_t mask) {
    const float* P[3] = {prev, v, next};
    int32_t uvOff = vertexVarOffset(mask, kVarUV), nOff = vertexVarOffset(mask, kVarNormal);
    int32_t bOff = vertexVarOffset(mask, kVarBump);
    float e1[3], e2[3];
    vectorSub(P[0], P[1], e1);
    vectorSub(P[2], P[1], e2);
    float du1 = 0, dv1 = 0, du2 = 0, dv2 = 0;
    if (mask & kVarUV) {
        du1 = P[0][uvOff] - P[1][uvOff], dv1 = P[0][uvOff + 1] - P[1][uvOff + 1];
        du2 = P[2][uvOff] - P[1][uvOff], dv2 = P[2][uvOff + 1] - P[1][uvOff + 1];
    }
    float N[3] = {0, 0, 1};
    if (mask & kVarNormal) std::memcpy(N, v + nOff, sizeof N);
    float T[3], B[3];
    bool tOk = true, bOk = true;
    float det = du2 * dv1 - du1 * dv2;
    if (det != 0) {
        for (int i = 0; i < 3; ++i) {
            T[i] = (e2[i] * dv1 - e1[i] * dv2) / det;
            B[i] = (e1[i] * du2 - e2[i] * du1) / det;
        }
    } else {
        if (du1 != 0) {
            vectorScale(e1, 1 / du1, T);
        } else if (du2 != 0) {
            vectorScale(e2, 1 / du2, T);
        } else {
            tOk = false;
        }
        if (dv1 != 0) {
            vectorScale(e1, 1 / dv1, B);
        } else if (dv2 != 0) {
            vectorScale(e2, 1 / dv2, B);
        } else {
            bOk = false;
        }
    }
    if (!tOk && bOk) {
        vectorCross(B, N, T);
    } else if (tOk && !bOk) {
        vectorCross(T, N, B);
    } else if (!tOk && !bOk) {
        if (N[1] >= N[0]) {
            T[0] = 1 - N[0] * N[0], T[1] = -N[0] * N[1], T[2] = -N[0] * N[2];
        } else {
            T[0] = -N[1] * N[0], T[1] = 1 - N[1] * N[1], T[2] = -N[1] * N[2];
        }
        vectorCross(T, N, B);
    }
    float Tn[3], Bn[3];
    vectorNormalize(T, Tn);
    vectorNormalize(B, Bn);
    float* out = v + bOff;
    vectorCross(N, Tn, out);
    vectorCross(Bn, N, out + 3);
    vectorNormalize(out, out);
    vectorNormalize(out + 3, out + 3);
}

void polyFillClass(PrimClass* c) {
    c->intersectRay = polyIntersectRay;
    c->getBound = polyGetBound;
    c->shadeHit = polyShadeHit;
    c->expand = nullptr;
    c->newData = polyNewData;
    c->freeData = polyFreeData;
    c->freeRenderData = polyFreeRenderData;
    c->scanConvert = polySLRender;
    c->hardwareDraw = PrimOGL;
    c->lineDraw = PrimLineDraw;
    c->checkShading = polyCheckShading;
    c->print = polyPrint;
    c->activate = polyActivate;
    c->screenYMax = getYMax;
    c->classifyView = polyClassifyView;
    c->deactivate = polyFreeRenderData;
    c->depthGradients = polyDepthGradients;
}

}  // namespace vlr
