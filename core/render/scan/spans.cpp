// Spans and pixel runs: the rule that turns a piece of a scan row into the
// whole and partial pixels it touches and where each is sampled, the
// normalisation of a span's variables to per-pixel steps, the span of a
// line edge, and the interpolation of a span's variables into the samples
// of the shading context (one sample per pixel; a span without per-sample
// colour is shaded once per run).
#include <cstddef>
#include <cstring>
#include <utility>

#include <emmintrin.h>

#include "core/render/geom/shading_context.h"
#include "core/render/scan/batch_append.h"
#include "core/render/scan/scan_internal.h"

namespace vlr {

namespace {

// Lane masks of the first 0 to 3 lanes of a group of four.
alignas(16) constexpr int32_t kLive[4][4] = {
    {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}};

// out[i] = a[i] + b[i] * t for i < n, four values at a time (each value
// takes the same multiply and add as one at a time).
// The last one to three values go as one group of four whose lanes past n
// are cleared before the arithmetic and keep out's values (so the arrays
// must hold whole groups of four: a span's hold 32).
[[gnu::always_inline]] inline void lerpValues(float* out, const float* a, const float* b, float t,
                                              int32_t n) {
    const __m128 tt = _mm_set1_ps(t);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i,
                      _mm_add_ps(_mm_loadu_ps(a + i), _mm_mul_ps(_mm_loadu_ps(b + i), tt)));
    if (i < n) {
        const __m128 live = _mm_load_ps(reinterpret_cast<const float*>(kLive[n - i]));
        const __m128 v = _mm_add_ps(_mm_and_ps(live, _mm_loadu_ps(a + i)),
                                    _mm_mul_ps(_mm_and_ps(live, _mm_loadu_ps(b + i)), tt));
        _mm_storeu_ps(out + i,
                      _mm_or_ps(_mm_and_ps(live, v), _mm_andnot_ps(live, _mm_loadu_ps(out + i))));
    }
}

// lerpValues over whole groups of four: for a span whose start and delta
// are zero past their n values up to the group's end (setDeltas sees to
// it), so the lanes past n come out zero and need no mask.
[[gnu::always_inline]] inline void lerpGroups(float* out, const float* a, const float* b, float t,
                                              int32_t n) {
    const __m128 tt = _mm_set1_ps(t);
    for (int32_t i = 0; i < n; i += 4)
        _mm_storeu_ps(out + i,
                      _mm_add_ps(_mm_loadu_ps(a + i), _mm_mul_ps(_mm_loadu_ps(b + i), tt)));
}

// v[i] *= k over whole groups of four up to n (the array holds whole
// groups: a span's hold 32).
[[gnu::always_inline]] inline void scaleGroups(float* v, float k, int32_t n) {
    const __m128 kk = _mm_set1_ps(k);
    for (int32_t i = 0; i < n; i += 4) _mm_storeu_ps(v + i, _mm_mul_ps(_mm_loadu_ps(v + i), kk));
}

}  // namespace

namespace {

// The next-row blocks of a derivative span, per pixel, from the per-pixel
// deltas (setDeltas' part for spans with kVarFilter).
[[gnu::noinline]] void setRowDeltas(Span* s) {
    s->nextRowSample[1] = s->delta[2];
    s->nextRowSample[0] = s->start[2] + s->delta[2];
    const float b = static_cast<float>(s->x1 - s->rowRightX - s->x0 + s->rowLeftX) / 65536.0f;
    if (b >= -0.001f && b <= 0.001f) {
        s->nextRowStart[0] = s->start[s->uvVar];
        s->nextRowStart[1] = s->start[s->uvVar + 1];
        s->nextRowStart[2] = s->delta[s->uvVar];
        s->nextRowStart[3] = s->delta[s->uvVar + 1];
        s->nextRowSample[5] = s->start[2];
        s->nextRowSample[6] = s->delta[2];
    } else {
        const float inv = 1.0f / b, shift = static_cast<float>(s->rowLeftX) / 65536.0f;
        s->nextRowStart[2] *= inv;
        s->nextRowStart[3] *= inv;
        s->nextRowSample[6] *= inv;
        s->nextRowStart[0] += s->nextRowStart[2] * shift;
        s->nextRowStart[1] += s->nextRowStart[3] * shift;
        s->nextRowSample[5] += s->nextRowSample[6] * shift;
    }
}

// The body of setDeltas, inline for the first interpolation of a span.
[[gnu::always_inline]] inline void setDeltasInline(Span* s) {
    // Whole groups of four: the lanes past the values are cleared below.
    const int32_t w = s->x1 - s->x0;
    if (w <= 16384) {
        for (int32_t i = 0; i < s->varCount; i += 4) _mm_storeu_ps(s->delta + i, _mm_setzero_ps());
    } else {
        const float k = 1.0f / (static_cast<float>(w) / 65536.0f);
        scaleGroups(s->delta, k, s->varCount);
    }
    // Zero past the values to the end of their last group of four, for
    // lerpGroups.
    if (const int32_t live = s->varCount & 3; live != 0 && s->varCount < 32) {
        const int32_t g = s->varCount - live;
        const __m128 keep = _mm_load_ps(reinterpret_cast<const float*>(kLive[live]));
        _mm_storeu_ps(s->start + g, _mm_and_ps(keep, _mm_loadu_ps(s->start + g)));
        _mm_storeu_ps(s->delta + g, _mm_and_ps(keep, _mm_loadu_ps(s->delta + g)));
    }
    if (s->varMask & kVarFilter) setRowDeltas(s);
    s->flags &= static_cast<uint8_t>(~(kSpanNeedDeltas | kSpanNoSlope));
}

}  // namespace

void setDeltas(Span* s) {
    setDeltasInline(s);
}

void spanVarsAdvance(Span* s, int32_t count) {
    lerpValues(s->current, s->current, s->delta, static_cast<float>(count), s->varCount);
}

void spanVarsAtRun(Span* list, const PixelRun* p) {
    for (Span* s = list; s != nullptr; s = s->next) {
        if (p->hasLeft) interpolateAt(s, p->leftSampleX);
        if (p->wholeCount > 0) spanVarsAdvance(s, p->wholeCount);
        if (p->hasRight) interpolateAt(s, p->rightSampleX);
    }
}

int32_t spanLEN(Skeleton* sk, Span* s, const LEN* e) {
    s->varMask = kVarPosition;
    s->flags = kSpanNeedDeltas | kSpanNoSlope;
    s->flags2 = 0;
    const PolygonRenderData* rd = e->prim && e->prim->primClass->type == kPrimPolygon
                                      ? static_cast<const PolygonRenderData*>(e->prim->renderData)
                                      : nullptr;
    s->coplanarKey = rd ? rd->coplanarKey : 0;
    int32_t x0 = e->px, z0 = e->pz, x1 = e->x, z1 = e->z;
    if (x1 < x0) {
        std::swap(x0, x1);
        std::swap(z0, z1);
    }
    s->x0 = x0;
    s->edgeX = x0;
    s->edgeZ = z0;
    s->z1 = z1;
    if (x1 - x0 < kFix) x1 = x0 + kFix;
    if (x1 > sk->grid.width) x1 = sk->grid.width;
    s->x1 = x1;
    s->varCount = 3;
    s->start[0] = static_cast<float>(x0) / 65536.0f;
    s->start[1] = static_cast<float>(sk->currentRow);
    s->start[2] = static_cast<float>(z0) / 65536.0f;
    s->delta[0] = static_cast<float>(x1 - x0) / 65536.0f;
    s->delta[1] = 0.0f;
    s->delta[2] = static_cast<float>(z1 - z0) / 65536.0f;
    return 1;
}

namespace {

// The body of interpolateAt, inline for the run's own samples.
[[gnu::always_inline]] inline void interpolateInline(Span* s, int32_t x) {
    if (s->flags & kSpanNeedDeltas) setDeltasInline(s);
    float t = static_cast<float>(x - s->x0) / 65536.0f;
    if (t < 0) t = 0;
    lerpGroups(s->current, s->start, s->delta, t, s->varCount);
    if (s->varMask & kVarFilter) {
        s->nextRowSample[0] = s->current[2] + s->delta[2];
        s->nextRowSample[2] = s->nextRowStart[0] + s->nextRowStart[2] * t;
        s->nextRowSample[3] = s->nextRowStart[1] + s->nextRowStart[3] * t;
        s->nextRowSample[4] = s->nextRowSample[5] + s->nextRowSample[6] * t;
    }
}

}  // namespace

void interpolateAt(Span* s, int32_t x) {
    interpolateInline(s, x);
}

namespace {

// Writes sample i from values v (value-block order) with the span's mask;
// nr holds the next-row u, v and depth at the sample (derivative spans).
// M is the span's mask under kSampleGroups when known at compile time
// (the common masks), kAnyMask otherwise.
constexpr uint32_t kAnyMask = ~0u;

template <uint32_t M = kAnyMask>
void writeSample(const Span* s, const float* v, const float* d, const float* nr, ShadingContext* sc,
                 int32_t i) {
    const uint32_t m = M == kAnyMask ? s->varMask : M;
    std::memcpy(sc->position + 3 * i, v, 3 * sizeof(float));
    int32_t k = 3;
    if (m & kVarNormal) {
        std::memcpy(sc->normal + 3 * i, v + k, 3 * sizeof(float));
        k += 3;
    }
    if (m & kVarReflect) {
        std::memcpy(sc->reflection + 3 * i, v + k, 3 * sizeof(float));
        k += 3;
    }
    if (m & kVarFacing) sc->facing[i] = v[k++];
    if (m & kVarUV) {
        sc->uv[2 * i] = v[k];
        sc->uv[2 * i + 1] = v[k + 1];
        if ((m & kVarFilter) && sc->uvDerivatives[0]) {
            sc->uvDerivatives[0][2 * i] = v[k] + d[k];
            sc->uvDerivatives[0][2 * i + 1] = v[k + 1] + d[k + 1];
            sc->uvDerivatives[1][i] = v[2] + d[2];
            sc->uvDerivatives[2][2 * i] = nr[0];
            sc->uvDerivatives[2][2 * i + 1] = nr[1];
            sc->uvDerivatives[3][i] = nr[2];
        }
        k += 2;
    }
    if (m & kVarSolid) {
        std::memcpy(sc->solidCoord + 3 * i, v + k, 3 * sizeof(float));
        k += 3;
    }
    if (m & kVarBump) {
        std::memcpy(sc->bumpU + 3 * i, v + k, 3 * sizeof(float));
        std::memcpy(sc->bumpV + 3 * i, v + k + 3, 3 * sizeof(float));
        k += 6;
    }
    if (m & kVarColor) {
        std::memcpy(sc->vertexColor + 4 * i, v + k, 4 * sizeof(float));
        k += 4;
    }
    if ((m & kVarFlags) && sc->flags) sc->flags[i] = (s->flags & kSpanBack) ? 1 : 0;
    if (sc->extra)
        for (int32_t j = 0; k < s->varCount; ++j, ++k) sc->extra[j * kExtraStride + i] = v[k];
}

// Group n-vector run of m samples from i: the first from c, each next the
// previous plus d.
void stepGroup(float* a, int32_t n, const float* c, const float* d, int32_t i, int32_t m) {
    float* p = a + static_cast<std::ptrdiff_t>(n) * i;
    for (int32_t j = 0; j < n; ++j) p[j] = c[j];
    for (int32_t q = 1; q < m; ++q) {
        p += n;
        for (int32_t j = 0; j < n; ++j) p[j] = p[j - n] + d[j];
    }
}

enum : uint32_t { kGNormal = 1, kGReflect = 2, kGFacing = 4, kGUV = 8, kGBump = 16, kGDeriv = 32 };

// A whole-pixel fast path: writes only the groups G (the flag byte, solid
// coordinates, colour and further values are left as they are).
template <uint32_t G>
void interpFast(Span* s, ShadingContext* sc, int32_t i, int32_t m) {
    const float* c = s->current;
    const float* d = s->delta;
    stepGroup(sc->position, 3, c, d, i, m);
    int32_t k = 3;
    if constexpr ((G & kGNormal) != 0) {
        stepGroup(sc->normal, 3, c + k, d + k, i, m);
        k += 3;
    }
    if constexpr ((G & kGReflect) != 0) {
        stepGroup(sc->reflection, 3, c + k, d + k, i, m);
        k += 3;
    }
    if constexpr ((G & kGFacing) != 0) {
        stepGroup(sc->facing, 1, c + k, d + k, i, m);
        k += 1;
    }
    if constexpr ((G & kGUV) != 0) {
        stepGroup(sc->uv, 2, c + k, d + k, i, m);
        if constexpr ((G & kGDeriv) != 0) {
            if (sc->uvDerivatives[0]) {
                for (int32_t q = i; q < i + m; ++q) {
                    sc->uvDerivatives[0][2 * q] = sc->uv[2 * q] + d[k];
                    sc->uvDerivatives[0][2 * q + 1] = sc->uv[2 * q + 1] + d[k + 1];
                    sc->uvDerivatives[1][q] = sc->position[3 * q + 2] + d[2];
                }
                const float nrStep[2] = {s->nextRowStart[2], s->nextRowStart[3]};
                stepGroup(sc->uvDerivatives[2], 2, s->nextRowSample + 2, nrStep, i, m);
                stepGroup(sc->uvDerivatives[3], 1, s->nextRowSample + 4, s->nextRowSample + 6, i,
                          m);
            }
        }
        k += 2;
    }
    if constexpr ((G & kGBump) != 0) {
        stepGroup(sc->bumpU, 3, c + k, d + k, i, m);
        stepGroup(sc->bumpV, 3, c + k + 3, d + k + 3, i, m);
    }
    sc->sampleCount = i + m;
}

}  // namespace

// The general path of whole pixels: one sample per pixel, each the previous
// plus the per-pixel delta (whole pixels are stepped, not re-interpolated);
// every group is written.
void interpRunGeneral(Span* s, ShadingContext* sc, int32_t i, int32_t m) {
    float v[32];
    std::memcpy(v, s->current, sizeof v);
    float nr[3] = {s->nextRowSample[2], s->nextRowSample[3], s->nextRowSample[4]};
    for (int32_t p = 0; p < m; ++p) {
        writeSample(s, v, s->delta, nr, sc, i + p);
        for (int32_t k = 0; k < s->varCount; ++k) v[k] += s->delta[k];
        nr[0] += s->nextRowStart[2];
        nr[1] += s->nextRowStart[3];
        nr[2] += s->nextRowSample[6];
    }
    sc->sampleCount = i + m;
}

namespace {

bool tracedSpan(const Span* s, int32_t rt) {
    return rt != 1 && (s->varMask & (kVarLightData | kVarSurfaceData)) != 0;
}

void addSampleInfo(ShadingContext* sc, int32_t code, int32_t index) {
    if (sc->sampleInfoCount < static_cast<int32_t>(sc->capacity))
        sc->sampleInfo[sc->sampleInfoCount++] = SampleInfo{code, index};
}

// Interpolates the span at x pixels (a float) and copies it into the next sample.
void sampleAt(Span* s, ShadingContext* sc, float x) {
    interpolateAt(s, static_cast<int32_t>(x * 65536.0f));
    copySample(s, sc, sc->sampleCount++);
}

// k sub-samples per whole pixel at the offsets (in pixels) from its centre,
// each pixel's the previous one's plus the per-pixel delta.
void interpSubSamples(Span* s, ShadingContext* sc, int32_t i, int32_t m, int32_t rt) {
    static constexpr float kOff2[2] = {0.0f, 0.5f};
    static constexpr float kOff3[4] = {-0.25f, 0.0f, 0.25f, 0.5f};
    const float* off = rt == 2 ? kOff2 : kOff3;
    const int32_t k = rt == 2 ? 2 : 4, centre = rt == 2 ? 0 : 1;
    float v[4][32];
    for (int32_t q = 0; q < k; ++q)
        for (int32_t j = 0; j < s->varCount; ++j) v[q][j] = s->current[j] + off[q] * s->delta[j];
    float nr[3] = {s->nextRowSample[2], s->nextRowSample[3], s->nextRowSample[4]};
    int32_t n = i;
    for (int32_t p = 0; p < m; ++p) {
        for (int32_t q = 0; q < k; ++q) {
            if (q == centre) addSampleInfo(sc, 3, n);
            writeSample(s, v[q], s->delta, nr, sc, n++);
            for (int32_t j = 0; j < s->varCount; ++j) v[q][j] += s->delta[j];
        }
        nr[0] += s->nextRowStart[2];
        nr[1] += s->nextRowStart[3];
        nr[2] += s->nextRowSample[6];
    }
    sc->sampleCount = n;
}

}  // namespace

void edgeSubSamplesLeft(Span* s, const PixelRun* p, ShadingContext* sc, int32_t rt) {
    addSampleInfo(sc, 1, sc->sampleCount);
    const float E = static_cast<float>((p->leftSampleX >> 16) + 1);
    const float f = E - static_cast<float>(p->leftSampleX) / 65536.0f;
    if (rt == 2) {
        if (f >= 0.5f) {
            sampleAt(s, sc, E - 0.5f);
            sampleAt(s, sc, E);
        } else {
            sampleAt(s, sc, E);
            copySample(s, sc, sc->sampleCount++);
        }
        return;
    }
    const float base = f < 0.25f ? E : (f < 0.5f ? E - 0.25f : E - 0.5f);
    for (int q = 0; q < 3; ++q) sampleAt(s, sc, base + 0.25f * static_cast<float>(q));
}

void edgeSubSamplesRight(Span* s, const PixelRun* p, ShadingContext* sc, int32_t rt) {
    addSampleInfo(sc, 2, sc->sampleCount);
    const float L = static_cast<float>(p->rightSampleX >> 16);
    const float g = static_cast<float>(p->rightSampleX) / 65536.0f - L;
    if (rt == 2) {
        if (g >= 0.5f) {
            sampleAt(s, sc, L);
            sampleAt(s, sc, L + 0.5f);
        } else {
            sampleAt(s, sc, L);
            copySample(s, sc, sc->sampleCount++);
        }
        return;
    }
    const float base = g < 0.25f ? L - 0.5f : (g < 0.5f ? L - 0.25f : L);
    for (int q = 0; q < 3; ++q) sampleAt(s, sc, base + 0.25f * static_cast<float>(q));
}

void filterSubSamples(RunSegment* list, const ShadingContext* sc, int32_t rt) {
    if (rt == 1) return;
    const float* S = sc->result;
    for (int32_t j = 0; j < sc->sampleInfoCount; ++j) {
        const int32_t i = sc->sampleInfo[j].first;
        float out[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        auto add = [&](int32_t at, float w) {
            for (int k = 0; k < 8; ++k) out[k] += w * S[8 * at + k];
        };
        switch (sc->sampleInfo[j].code) {
            case 1:
                if (rt == 2) {
                    add(i, 0.66666f), add(i + 1, 0.33333f);
                } else {
                    add(i, 0.57142857f), add(i + 1, 0.28571429f), add(i + 2, 0.14285714f);
                }
                break;
            case 2:
                if (rt == 2) {
                    add(i, 0.33333f), add(i + 1, 0.66666f);
                } else {
                    add(i, 0.14285714f), add(i + 1, 0.28571429f), add(i + 2, 0.57142857f);
                }
                break;
            default:
                if (rt == 2) {
                    add(i - 1, 0.25f), add(i, 0.5f), add(i + 1, 0.25f);
                } else {
                    add(i - 2, 0.1f), add(i - 1, 0.2f), add(i, 0.4f), add(i + 1, 0.2f),
                        add(i + 2, 0.1f);
                }
                break;
        }
        std::memcpy(list[j].colour, out, 4 * sizeof(float));
        std::memcpy(list[j].second, out + 4, 4 * sizeof(float));
    }
}

// Whole pixels: one sample each (rt 1), where the common masks take a fast
// path that writes their groups only and everything else the general path;
// or, for a traced span with rt 2 or 3, 2 or 4 sub-samples each.
void interpRun(Span* s, ShadingContext* sc, int32_t i, int32_t m, int32_t rt) {
    if (tracedSpan(s, rt)) return interpSubSamples(s, sc, i, m, rt);
    if (rt == 1) {
        switch (s->varMask & kSampleGroups) {
            case 0x2000:
                return interpFast<kGNormal>(s, sc, i, m);
            case 0x6000:
                return interpFast<kGNormal | kGReflect>(s, sc, i, m);
            case 0x12000:
                return interpFast<kGNormal | kGUV>(s, sc, i, m);
            case 0x212000:
                return interpFast<kGNormal | kGUV | kGDeriv>(s, sc, i, m);
            case 0x16000:
                return interpFast<kGNormal | kGReflect | kGUV>(s, sc, i, m);
            case 0x216000:
                return interpFast<kGNormal | kGReflect | kGUV | kGDeriv>(s, sc, i, m);
            case 0x9e000:
                return interpFast<kGNormal | kGReflect | kGFacing | kGUV | kGBump>(s, sc, i, m);
            case 0x29e000:
                return interpFast<kGNormal | kGReflect | kGFacing | kGUV | kGBump | kGDeriv>(s, sc,
                                                                                             i, m);
            default:
                break;
        }
    }
    interpRunGeneral(s, sc, i, m);
}

void copySample(const Span* s, ShadingContext* sc, int32_t i) {
    const float* v = s->current;
    const float* d = s->delta;
    const float* nr = s->nextRowSample + 2;
    switch (s->varMask & kSampleGroups) {
        case 0:
            return writeSample<0>(s, v, d, nr, sc, i);
        case 0x2000:
            return writeSample<0x2000>(s, v, d, nr, sc, i);
        case 0x6000:
            return writeSample<0x6000>(s, v, d, nr, sc, i);
        case 0x12000:
            return writeSample<0x12000>(s, v, d, nr, sc, i);
        case 0x212000:
            return writeSample<0x212000>(s, v, d, nr, sc, i);
        case 0x16000:
            return writeSample<0x16000>(s, v, d, nr, sc, i);
        case 0x216000:
            return writeSample<0x216000>(s, v, d, nr, sc, i);
        default:
            return writeSample(s, v, d, nr, sc, i);
    }
}

// Samples of run p from the context's sample count on; the segments' widths
// from g on. A traced span (rt 2 or 3) takes sub-samples, which the shading
// filters back into one colour per pixel (filterSubSamples).
void makeOneRunSample(ShadingContext* sc, Span* s, const PixelRun* p, int32_t n0, int32_t rt) {
    if (positionOnlySpan(s)) return positionRunSample(sc, s, p, n0);
    // Shaded from the run's first sample place. Every later use of the span
    // interpolates it afresh, so its other places are not visited.
    if (p->hasLeft) {
        interpolateInline(s, p->leftSampleX);
        copySample(s, sc, n0);
    } else if (p->wholeCount > 0) {
        interpolateInline(s, p->wholeSampleX);
        interpRun(s, sc, n0, 1, rt);
    } else if (p->hasRight) {
        interpolateInline(s, p->rightSampleX);
        copySample(s, sc, n0);
    }
    sc->sampleCount = n0 + 1;
}

namespace {

// The values of a span at one place, in value-block order, four to a
// register (the lanes past the span's values zero); Q is 2 or 3.
template <int32_t Q>
struct Values {
    __m128 g[Q];
};

// Values whose group q is op(q), q from 0 to Q - 1.
template <int32_t Q, typename Op>
[[gnu::always_inline]] inline Values<Q> eachGroup(Op op) {
    Values<Q> v;
    v.g[0] = op(0);
    v.g[1] = op(1);
    if constexpr (Q > 2) v.g[2] = op(2);
    return v;
}

// start + delta t of the span's first Q groups: interpolateInline's values
// (the same multiply and add), kept in registers.
template <int32_t Q>
[[gnu::always_inline]] inline Values<Q> valuesAt(const Span* s, int32_t x) {
    float t = static_cast<float>(x - s->x0) / 65536.0f;
    if (t < 0) t = 0;
    const __m128 tt = _mm_set1_ps(t);
    return eachGroup<Q>([s, tt](int32_t q) {
        return _mm_add_ps(_mm_loadu_ps(s->start + 4 * q),
                          _mm_mul_ps(_mm_loadu_ps(s->delta + 4 * q), tt));
    });
}

// Stores the three values from offset K of v at to.
template <int32_t K, int32_t Q>
[[gnu::always_inline]] inline void store3(float* to, const Values<Q>& v) {
    const __m128 a = v.g[K / 4];
    if constexpr (K % 4 == 0) {
        _mm_storel_pi(reinterpret_cast<__m64*>(to), a);
        _mm_store_ss(to + 2, _mm_movehl_ps(a, a));
    } else if constexpr (K % 4 == 1) {
        _mm_store_ss(to, _mm_shuffle_ps(a, a, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_storeh_pi(reinterpret_cast<__m64*>(to + 1), a);
    } else if constexpr (K % 4 == 2) {
        _mm_storeh_pi(reinterpret_cast<__m64*>(to), a);
        _mm_store_ss(to + 2, v.g[K / 4 + 1]);
    } else {
        _mm_store_ss(to, _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm_storel_pi(reinterpret_cast<__m64*>(to + 1), v.g[K / 4 + 1]);
    }
}

// Stores the two values from offset K of v at to.
template <int32_t K, int32_t Q>
[[gnu::always_inline]] inline void store2(float* to, const Values<Q>& v) {
    const __m128 a = v.g[K / 4];
    if constexpr (K % 4 == 0) {
        _mm_storel_pi(reinterpret_cast<__m64*>(to), a);
    } else if constexpr (K % 4 == 1) {
        _mm_storel_pi(reinterpret_cast<__m64*>(to), _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 2, 1)));
    } else if constexpr (K % 4 == 2) {
        _mm_storeh_pi(reinterpret_cast<__m64*>(to), a);
    } else {
        _mm_store_ss(to, _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm_store_ss(to + 1, v.g[K / 4 + 1]);
    }
}

// The floats a vertex of group mask M (position, normal, reflection, uv
// only) lays out.
template <uint32_t M>
constexpr int32_t kFloatsOf = vertexVarOffset(M, 0);

// Where the next sample goes in each array of group mask M.
template <uint32_t M>
struct SampleOut {
    float* position;
    float* normal;
    float* reflection;
    float* uv;

    SampleOut(ShadingContext* sc, int32_t i)
        : position(sc->position + 3 * i),
          normal((M & kVarNormal) ? sc->normal + 3 * i : nullptr),
          reflection((M & kVarReflect) ? sc->reflection + 3 * i : nullptr),
          uv((M & kVarUV) ? sc->uv + 2 * i : nullptr) {}

    // The sample from v (writeSample<M>'s stores for a span of no further
    // values); then on to the next.
    template <int32_t Q>
    [[gnu::always_inline]] void put(const Values<Q>& v) {
        constexpr int32_t kN = 3, kR = kN + ((M & kVarNormal) ? 3 : 0),
                          kT = kR + ((M & kVarReflect) ? 3 : 0);
        store3<0>(position, v);
        position += 3;
        if constexpr ((M & kVarNormal) != 0) {
            store3<kN>(normal, v);
            normal += 3;
        }
        if constexpr ((M & kVarReflect) != 0) {
            store3<kR>(reflection, v);
            reflection += 3;
        }
        if constexpr ((M & kVarUV) != 0) {
            store2<kT>(uv, v);
            uv += 2;
        }
    }
};

// makeRunSamples for an untraced span of group mask M and no further
// values: each place's values are interpolated in registers and stored
// straight into their samples, the whole pixels stepped by the per-pixel
// delta from the first; the span's current values end as the last place's,
// as interpolateAt leaves them.
template <uint32_t M>
void runSamplesOf(ShadingContext* sc, Span* s, const PixelRun* p, RunSegment* g, int16_t* made) {
    constexpr int32_t Q = (kFloatsOf<M> + 3) / 4;
    static_assert(Q == 2 || Q == 3);
    const int32_t whole = p->wholeCount;
    if ((s->flags & kSpanNeedDeltas) && (p->hasLeft || whole > 0 || p->hasRight))
        setDeltasInline(s);
    const int32_t first = sc->sampleCount;
    SampleOut<M> out(sc, first);
    RunSegment* seg = g;
    Values<Q> last;
    if (p->hasLeft) {
        last = valuesAt<Q>(s, p->leftSampleX);
        out.put(last);
        (seg++)->segWidth = p->leftCover;
    }
    if (whole > 0) {
        last = valuesAt<Q>(s, p->wholeSampleX);
        Values<Q> v = last;
        const Values<Q> d = eachGroup<Q>([s](int32_t q) { return _mm_loadu_ps(s->delta + 4 * q); });
        for (int32_t k = 0; k < whole; ++k) {
            out.put(v);
            v = eachGroup<Q>([&v, &d](int32_t q) { return _mm_add_ps(v.g[q], d.g[q]); });
            (seg++)->segWidth = kFix;
        }
    }
    if (p->hasRight) {
        last = valuesAt<Q>(s, p->rightSampleX);
        out.put(last);
        (seg++)->segWidth = p->rightCover;
    }
    const int32_t segs = static_cast<int32_t>(seg - g);
    if (segs > 0) {
        _mm_storeu_ps(s->current, last.g[0]);
        _mm_storeu_ps(s->current + 4, last.g[1]);
        if constexpr (Q > 2) _mm_storeu_ps(s->current + 8, last.g[2]);
    }
    sc->sampleCount = first + segs;
    *made = static_cast<int16_t>(segs);
}

}  // namespace

void makeRunSamples(ShadingContext* sc, Span* s, const PixelRun* p, RunSegment* g, int16_t* made,
                    int32_t n0, int32_t rt) {
    if (oneSampleRun(s, rt)) {
        makeOneRunSample(sc, s, p, n0, rt);
        g[0].segWidth = p->width;
        *made = 1;
        return;
    }
    const bool traced = tracedSpan(s, rt);
    // The common masks of untraced spans take the register path.
    if (!traced) {
        switch (s->varMask & kSampleGroups) {
            case 0x2000:
                if (s->varCount == kFloatsOf<0x2000>)
                    return runSamplesOf<0x2000>(sc, s, p, g, made);
                break;
            case 0x6000:
                if (s->varCount == kFloatsOf<0x6000>)
                    return runSamplesOf<0x6000>(sc, s, p, g, made);
                break;
            case 0x12000:
                if (s->varCount == kFloatsOf<0x12000>)
                    return runSamplesOf<0x12000>(sc, s, p, g, made);
                break;
            case 0x16000:
                if (s->varCount == kFloatsOf<0x16000>)
                    return runSamplesOf<0x16000>(sc, s, p, g, made);
                break;
            default:
                break;
        }
    }
    int16_t segs = 0;
    if (p->hasLeft) {
        if (traced) {
            edgeSubSamplesLeft(s, p, sc, rt);
        } else {
            interpolateInline(s, p->leftSampleX);
            copySample(s, sc, sc->sampleCount++);
        }
        g[segs++].segWidth = p->leftCover;
    }
    if (p->wholeCount > 0) {
        if (traced) {
            interpolateAt(s, (p->wholeSampleX >> 16) << 16);
            copySample(s, sc, sc->sampleCount++);
        }
        interpolateInline(s, p->wholeSampleX);
        const int32_t at = sc->sampleCount;
        interpRun(s, sc, at, p->wholeCount, rt);
        if (!traced) sc->sampleCount = at + p->wholeCount;
        for (int32_t k = 0; k < p->wholeCount; ++k) g[segs++].segWidth = kFix;
    }
    if (p->hasRight) {
        if (traced) {
            edgeSubSamplesRight(s, p, sc, rt);
        } else {
            interpolateInline(s, p->rightSampleX);
            copySample(s, sc, sc->sampleCount++);
        }
        g[segs++].segWidth = p->rightCover;
    }
    if (!(s->varMask & 0x200)) {
        // Colour constant across a traced run: one segment, the first sample.
        g[0].segWidth = p->width;
        segs = 1;
        sc->sampleCount = n0 + 1;
    }
    *made = segs;
}

}  // namespace vlr
