// "phong", "diffuse" and "metal": the lit surface shaders. Light sums run
// over the run's light records; an ambient light (sample flag 1) adds its
// colour of sample 0 to the ambient sum. Highlights come from the highlight
// table: h = reflection . light direction, strength table[(1 - h) s 2048] /
// 256 at or above the threshold t.
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/render/geom/shading_context.h"
#include "core/render/procs/builtin.h"
#include "core/render/procs/lights.h"
#include "core/render/procs/params.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shaders/lighting.h"
#include "core/render/shaders/shaders.h"
#include "core/render/shaders/trace.h"
#include "core/render/vec3x4.h"

namespace vlr {

namespace {

// Eight floats make one colour value: red, green, blue and opacity, then a second colour that the
// shaders copy to the output unlit. Both halves are opaque red here.
constexpr float kDefaultColour[8] = {1, 0, 0, 1, 1, 0, 0, 1};

// The fields every lit member shares, first in its private data.
struct LitData {
    float color[32][8];  // also userDef
    float hilite[32];
    float reflectance[32][8];
    float envColor[32][8];
    float ka, kd, ks, kr, kt, sp, ior;
    int16_t twosided;
    float shadowColor[8], lineColor[8];
    float constant[8];
    float scale, threshold;
    float diffuse[32][3], specular[32][3];
    // Where the linkable parameters sit in this member's list (-1: none),
    // found once at create so a run does not look names up.
    int32_t hiliteParam, reflectanceParam, envColorParam, userDefParam;
};

// offsetof needs LitData to stay standard-layout. All three tables share the one struct, so a
// field that one shader lacks in its table, such as reflectance in phong, still exists but is not
// filled from a parameter. "color" and "userDef" name the same storage, which is why restoreColour
// is needed after a run.
#define LIT(field) static_cast<int32_t>(offsetof(LitData, field))
constexpr ParamSpec kPhongParams[] = {
    {"color", 34, kLinkBefore, LIT(color)},
    {"hilite", 26, kLinkOnDemand, LIT(hilite)},
    {"ka", 6, kLinkValue, LIT(ka)},
    {"kd", 6, kLinkValue, LIT(kd)},
    {"ks", 6, kLinkValue, LIT(ks)},
    {"kr", 6, kLinkValue, LIT(kr)},
    {"kt", 6, kLinkValue, LIT(kt)},
    {"sp", 6, kLinkValue, LIT(sp)},
    {"twosided", 2, kLinkValue, LIT(twosided)},
    {"envColor", 34, kLinkBefore, LIT(envColor)},
    {"ior", 6, kLinkValue, LIT(ior)},
    {"shadowColor", 14, kLinkValue, LIT(shadowColor)},
    {"lineColor", 14, kLinkValue, LIT(lineColor)},
    {"userDef", 34, kLinkBefore, LIT(color)},
    {"before", 0, kLinkBefore, kNoStorage},
    {"after", 0, kLinkAfter, kNoStorage},
};
constexpr ParamSpec kMetalParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"color", 34, kLinkBefore, LIT(color)},
    {"hilite", 26, kLinkOnDemand, LIT(hilite)},
    {"reflectance", 34, kLinkOnDemand, LIT(reflectance)},
    {"ka", 6, kLinkValue, LIT(ka)},
    {"ks", 6, kLinkValue, LIT(ks)},
    {"kr", 6, kLinkValue, LIT(kr)},
    {"kt", 6, kLinkValue, LIT(kt)},
    {"sp", 6, kLinkValue, LIT(sp)},
    {"twosided", 2, kLinkValue, LIT(twosided)},
    {"envColor", 34, kLinkBefore, LIT(envColor)},
    {"ior", 6, kLinkValue, LIT(ior)},
    {"shadowColor", 14, kLinkValue, LIT(shadowColor)},
    {"lineColor", 14, kLinkValue, LIT(lineColor)},
    {"userDef", 34, kLinkBefore, LIT(color)},
    {"after", 0, kLinkAfter, kNoStorage},
};
constexpr ParamSpec kDiffuseParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"color", 34, kLinkBefore, LIT(color)},
    {"ka", 6, kLinkValue, LIT(ka)},
    {"kd", 6, kLinkValue, LIT(kd)},
    {"twosided", 2, kLinkValue, LIT(twosided)},
    {"shadowColor", 14, kLinkValue, LIT(shadowColor)},
    {"lineColor", 14, kLinkValue, LIT(lineColor)},
    {"userDef", 34, kLinkBefore, LIT(color)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef LIT

enum class Kind { Phong, Metal, Diffuse };

LitData* data(ProcInstance* p) {
    return procData<LitData>(p);
}

RenderStatus litCreate(ProcInstance* p, const ParamSpec* specs, int32_t n, float ka, float kd,
                       float ks) {
    // Nothing below may run before procBuild succeeds, since both the private data and the
    // parameter list come from it. n must be the number of entries in specs.
    if (RenderStatus rc = procBuild(p, sizeof(LitData), specs, n); rc != 0) return rc;
    LitData* d = data(p);
    // A name that is not in this shader's list leaves -1, which linkedAt reads as not linked.
    // Diffuse, for example, has neither "hilite" nor "envColor".
    d->hiliteParam = paramIndex(p, "hilite");
    d->reflectanceParam = paramIndex(p, "reflectance");
    d->envColorParam = paramIndex(p, "envColor");
    d->userDefParam = paramIndex(p, "userDef");
    // All of the colour array starts from the default, not only its first entry, because the
    // output loops read color[i] for every sample.
    fillColours(&d->color[0][0], kDefaultColour);
    d->ka = ka;
    d->kd = kd;
    d->ks = ks;
    d->sp = 0.2f;
    d->ior = 1.0f;
    d->twosided = 1;
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    return 0;
}

RenderStatus phongCreate(ProcInstance* p) {
    return litCreate(p, kPhongParams, 16, 0.3f, 0.4f, 0.3f);
}
RenderStatus metalCreate(ProcInstance* p) {
    return litCreate(p, kMetalParams, 16, 0.4f, 0.0f, 0.6f);
}
RenderStatus diffuseCreate(ProcInstance* p) {
    return litCreate(p, kDiffuseParams, 9, 0.3f, 0.4f, 0.0f);
}

void commonDeclare(ProcInstance* p, uint32_t* mask) {
    const LitData* d = data(p);
    // Declaring only ever adds bits to the mask, so requests already in it survive. The opacity
    // tested is that of sample 0, the constant value as it stands before a run.
    if (d->color[0][3] < 1.0f) *mask |= 0x400;
    if (d->twosided == 0) *mask |= 0x8;
}

RenderStatus phongDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    const LitData* d = data(p);
    commonDeclare(p, mask);
    // These inputs are asked for under the same conditions that let traceSamples do work: either
    // coefficient for tracing at all, and kt together with ray tracing for refraction. A change to
    // one set of conditions needs the same change in the other.
    if (d->kr != 0 || d->kt != 0) {
        *mask |= 0x1000 | 0x800000 | 0x1000000;
        if (procTracesRays(p) && d->kt != 0) *mask |= 0x8000000 | 0x8000 | 0x2000000;
    }
    *mask |= 0x2000 | 0x4000 | 0x200 | 0x800;
    *type = kResultColourArray;
    return 0;
}

RenderStatus metalDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    const LitData* d = data(p);
    commonDeclare(p, mask);
    if (d->kr != 0 || d->kt != 0) {
        *mask |= 0x1000 | 0x1000000 | 0x800000;
        if (procTracesRays(p) && d->kt != 0) *mask |= 0x8000000 | 0x2000000;
    }
    *mask |= 0x2000 | 0x4000 | 0x8000 | 0x200 | 0x800;
    *type = kResultColourArray;
    return 0;
}

RenderStatus diffuseDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    commonDeclare(p, mask);
    *mask |= 0x2000 | 0x200 | 0x800;
    *type = kResultColourArray;
    return 0;
}

// Highlight scale s = 8 sp + 0.5 and threshold t = 1 - (1515 / 2048) / s.
void highlightSetUp(LitData* d) {
    // Going through stored rounds away low bits of a small sp, so the result can differ in its
    // last bits from 8 sp + 0.5 computed directly.
    const float stored = d->sp * 128.0f + 4.0f;
    d->scale = (stored - 4.0f) * 0.0625f + 0.5f;
    // At h = t the table index (1 - t) s 2048 is 1515, the first entry that is 0, so a highlight
    // fades out with no visible step. For sp = 0.2, s is 2.1 and t about 0.648; h = 0.9 then reads
    // entry 430, which is 67, for a strength of about 0.26.
    d->threshold = 1.0f - (static_cast<float>(kHiliteUsed) / 2048.0f) / d->scale;
}

RenderStatus phongPrepare(ProcInstance* p, uint32_t) {
    LitData* d = data(p);
    highlightSetUp(d);
    // The constant colour is saved before any run, because a linked "userDef" writes its
    // per-sample results over color. restoreColour puts this copy back.
    std::memcpy(d->constant, d->color[0], sizeof d->constant);
    // With an environment colour linked, the ambient term is also scaled by kd: the defaults 0.3
    // and 0.4 leave ka at 0.12. The product replaces ka itself, so ambientSum needs no special
    // case.
    if (paramIsLinked(p, "envColor")) d->ka *= d->kd;
    return 0;
}

RenderStatus metalPrepare(ProcInstance* p, uint32_t) {
    LitData* d = data(p);
    highlightSetUp(d);
    std::memcpy(d->constant, d->color[0], sizeof d->constant);
    return 0;
}

RenderStatus diffusePrepare(ProcInstance* p, uint32_t) {
    LitData* d = data(p);
    // There is no highlight set-up here, since diffuseShade never reads scale or threshold.
    std::memcpy(d->constant, d->color[0], sizeof d->constant);
    return 0;
}

bool linkedAt(const ProcInstance* p, int32_t at) {
    // The range test must come first, because an index of -1 would otherwise reach in front of the
    // array.
    return at >= 0 && p->params[at].linked != nullptr;
}

bool isAmbient(const LightRecord& l) {
    // The loops that use light directions call this first and skip such a light, so its directions
    // are not read.
    return (l.sampleFlags & kLightNoDirection) != 0;
}

void ambientSum(const ShadingContext* sc, float ka, float out[3]) {
    out[0] = out[1] = out[2] = 0;
    // The output is cleared before this return, so callers can add it without testing ka. The
    // result already includes ka, and the output loops multiply it only by the surface colour.
    if (ka == 0) return;
    for (int16_t j = 0; j < sc->lightCount; ++j) {
        const LightRecord& l = sc->lights[j];
        if (!isAmbient(l)) continue;
        // Reading colours[k] without a sample offset takes sample 0, so one ambient value serves
        // the whole run.
        for (int k = 0; k < 3; ++k) out[k] += l.colours[k];
    }
    for (int k = 0; k < 3; ++k) out[k] *= ka;
}

// The diffuse sums before kd: the output loops scale them (the same
// product, so the same bits as scaling them here).
void diffuseSums(ProcInstance* p, const ShadingContext* sc, int32_t n, bool ownFactors) {
    LitData* d = data(p);
    // The clearing comes before the kd test, so that sums left by an earlier run cannot remain
    // when the diffuse term is off.
    std::memset(d->diffuse, 0, sizeof(float) * 3 * static_cast<size_t>(n));
    if (d->kd == 0) return;
    for (int16_t j = 0; j < sc->lightCount; ++j) {
        const LightRecord& l = sc->lights[j];
        if (isAmbient(l)) continue;
        // A light may bring its own factor per sample in place of the N . L cosine. It is used
        // only when the caller allows it, the flag is set and the array exists; diffuseShade
        // allows it and phongShade does not.
        const bool own = ownFactors && (l.sampleFlags & kLightOwnDiffuse) && l.diffuseFactors;
        for (int32_t i = 0; i < n; ++i) {
            float c;
            if (own) {
                c = l.diffuseFactors[i];
            } else {
                const float* N = sc->normal + 3 * i;
                const float* L = l.directions + 3 * i;
                c = N[0] * L[0] + N[1] * L[1] + N[2] * L[2];
            }
            // A light behind the surface must add nothing; a negative cosine would take away what
            // other lights gave. Factors supplied by the light are clamped in the same way.
            if (c < 0) c = 0;
            for (int k = 0; k < 3; ++k) d->diffuse[i][k] += c * l.colours[4 * i + k];
        }
    }
}

void reflectionDots(const ShadingContext* sc, const LightRecord& l, float* h, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const float* R = sc->reflection + 3 * i;
        const float* L = l.directions + 3 * i;
        // No clamping is needed here, as the threshold test in hiliteAt deals with low cosines.
        // Both callers skip ambient lights first, so directions is valid to read.
        h[i] = R[0] * L[0] + R[1] * L[1] + R[2] * L[2];
    }
}

// The specular sums before ks (scaled by the output loop, as the diffuse).
RenderStatus phongSpecular(ProcInstance* p, ShadingContext* sc, int32_t n) {
    LitData* d = data(p);
    std::memset(d->specular, 0, sizeof(float) * 3 * static_cast<size_t>(n));
    if (d->ks == 0) return 0;
    const int32_t hiliteIndex = d->hiliteParam;
    const bool linked = linkedAt(p, hiliteIndex);
    const uint8_t* table = hiliteTable();
    for (int16_t j = 0; j < sc->lightCount; ++j) {
        const LightRecord& l = sc->lights[j];
        if (isAmbient(l)) continue;
        // The hilite array serves two purposes in turn: it holds the cosines here, and the
        // strengths after the link or the table has run. It must therefore be refilled for each
        // light.
        reflectionDots(sc, l, d->hilite, n);
        if (linked) {
            // The linked procedure runs once per light over the whole run, which is why a linked
            // "hilite" cannot use the single-pass loops. A failure stops the shader with the sums
            // only partly added.
            if (RenderStatus rc = execLink(p, sc, hiliteIndex, n); rc != 0) return rc;
        } else {
            for (int32_t i = 0; i < n; ++i)
                d->hilite[i] = hiliteAt(table, d->hilite[i], d->scale, d->threshold);
        }
        for (int32_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) d->specular[i][k] += d->hilite[i] * l.colours[4 * i + k];
    }
    return 0;
}

// Refraction with kt and ior, then reflection with kr (only when the
// renderer traces rays and the instance is not inside a nested evaluation).
RenderStatus traceSamples(ProcInstance* p, ShadingContext* sc, float* o, int32_t n) {
    LitData* d = data(p);
    if (!procTracesRays(p) || (p->linkFlags & 4)) return 0;
    const ShadingView* v = procView(p);
    // The compositing function stays null when there is no view or renderer, and the refracted
    // colour is then not blended in.
    CompositeFn filtered = v && v->renderer ? v->renderer->compositeFiltered : nullptr;
    // Refraction goes before reflection: it scales the surface colour by opacity and composites
    // behind it, while the reflection is added on top and must not be scaled. A kt of 0 ends the
    // loop before its first pass.
    for (int32_t i = 0; d->kt != 0 && i < n; ++i) {
        float* out = o + 8 * i;
        // Opaque samples have nothing to show through, so no ray is spent on them. For the others
        // the ray's weight is the transparent share times kt: opacity 0.25 and kt 0.8 give 0.6.
        if (!(out[3] < 1.0f)) continue;
        float traced[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        uint32_t flags = 0;
        if (RenderStatus rc =
                traceRefraction(sc, d->ior, &flags, traced, i, (1.0f - out[3]) * d->kt);
            rc != 0)
            return rc;
        float a = out[3];
        // A negative opacity scales the colour by its size and is then stored as 0: -0.25 keeps a
        // quarter of the colour. The ray above was already weighted with the signed value, here
        // 1.25 kt.
        if (a < 0) {
            a = -a;
            out[3] = 0;
        }
        // The colour is multiplied by opacity before compositing, and this happens even when the
        // ray returns nothing usable.
        for (int k = 0; k < 3; ++k) out[k] *= a;
        if (flags & 7) {
            for (int k = 0; k < 3; ++k) traced[k] *= d->kt;
            if (filtered) filtered(out, traced, out);
        }
    }
    for (int32_t i = 0; d->kr != 0 && i < n; ++i) {
        float traced[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        uint32_t flags = 0;
        if (RenderStatus rc = traceReflection(sc, &flags, traced, i, d->kr); rc != 0) return rc;
        // The traced colour counts only when one of the low three flag bits is set; otherwise the
        // sample keeps its colour.
        if (flags & 7)
            for (int k = 0; k < 3; ++k) o[8 * i + k] += d->kr * traced[k];
    }
    return 0;
}

void restoreColour(ProcInstance* p, int32_t n) {
    LitData* d = data(p);
    // Only a linked "userDef" calls for the copy. With it, the first n entries go back to the
    // constant, so that later reads of color, such as the one in litQuery, do not see this run's
    // results.
    if (!linkedAt(p, d->userDefParam)) return;
    for (int32_t i = 0; i < n; ++i) std::memcpy(d->color[i], d->constant, sizeof d->constant);
}

// The directed lights of the run, gathered once for the sample loop.
struct DirectedLights {
    const float* directions[32];
    const float* colours[32];
    int32_t count;
};

void directedLights(const ShadingContext* sc, DirectedLights* out) {
    out->count = 0;
    // Gathering stops at 32 entries, so a count of 32 can mean that lights were left out.
    // phongShade therefore accepts the list only when the count is below 32.
    for (int16_t j = 0; j < sc->lightCount && out->count < 32; ++j) {
        const LightRecord& l = sc->lights[j];
        if (isAmbient(l)) continue;
        out->directions[out->count] = l.directions;
        out->colours[out->count++] = l.colours;
    }
}

// Diffuse and specular sums (before kd and ks) of every sample in one pass:
// for each sample the lights in their order, so every sum adds the same
// terms in the same order as a pass per light would.
void phongSumsTogether(LitData* d, const ShadingContext* sc, const DirectedLights& dl, int32_t n) {
    const bool diffuse = d->kd != 0, specular = d->ks != 0;
    const uint8_t* table = hiliteTable();
    const float scale = d->scale, threshold = d->threshold;
    for (int32_t i = 0; i < n; ++i) {
        float D[3] = {0, 0, 0}, S[3] = {0, 0, 0};
        const float* N = sc->normal + 3 * i;
        const float* R = sc->reflection + 3 * i;
        for (int32_t j = 0; j < dl.count; ++j) {
            const float* L = dl.directions[j] + 3 * i;
            const float* col = dl.colours[j] + 4 * i;
            if (diffuse) {
                float c = N[0] * L[0] + N[1] * L[1] + N[2] * L[2];
                if (c < 0) c = 0;
                for (int k = 0; k < 3; ++k) D[k] += c * col[k];
            }
            if (specular) {
                const float h =
                    hiliteAt(table, R[0] * L[0] + R[1] * L[1] + R[2] * L[2], scale, threshold);
                for (int k = 0; k < 3; ++k) S[k] += h * col[k];
            }
        }
        // Both sums are written even when a term is off, so no value from an earlier run is left
        // in the arrays.
        for (int k = 0; k < 3; ++k) {
            d->diffuse[i][k] = D[k];
            d->specular[i][k] = S[k];
        }
    }
}

#if defined(__SSE2__)
// a . b of four samples, summed x, y, z in that order as the scalar dots.
__m128 dots4(__m128 ax, __m128 ay, __m128 az, __m128 bx, __m128 by, __m128 bz) {
    // Floating-point addition is not associative, so another grouping could change the last bit
    // and make blocks of four differ from the samples done singly.
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, bx), _mm_mul_ps(ay, by)), _mm_mul_ps(az, bz));
}

template <int s>
__m128 lane(__m128 v) {
    // The chosen lane is copied into all four, so that one sample's cosine or strength multiplies
    // its red, green and blue together.
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(s, s, s, s));
}

// Highlight strengths of four cosines: hiliteAt lane by lane (the index is
// truncated as static_cast truncates; the table read one lane at a time).
// The indices are taken from the register and the strengths put back into
// one, so that nothing is stored in parts and read back whole.
[[gnu::always_inline]] inline __m128 hilites4(const uint8_t* table, __m128 h, __m128 scale,
                                              __m128 threshold) {
    const __m128 on = _mm_cmpge_ps(h, threshold);  // false for NaN
    const int live = _mm_movemask_ps(on);
    // When all four samples lie outside the highlight, the arithmetic and the table reads are
    // skipped.
    if (live == 0) return _mm_setzero_ps();
    const __m128 f =
        _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), h), scale), _mm_set1_ps(2048.0f));
    const __m128i index = _mm_cvttps_epi32(f);
    auto strength = [table, live](int k, int32_t i) {
        // A cosine slightly above 1 gives a negative index, which reads entry 0 as in hiliteAt. An
        // unlit lane may carry a meaningless index, so the live bit is tested before the table is
        // touched.
        if (i < 0) i = 0;
        return (live >> k & 1) && i < kHiliteEntries ? table[i] / 256.0f : 0.0f;
    };
    const float s0 = strength(0, _mm_cvtsi128_si32(index));
    const float s1 = strength(1, _mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0x55)));
    const float s2 = strength(2, _mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0xAA)));
    const float s3 = strength(3, _mm_cvtsi128_si32(_mm_shuffle_epi32(index, 0xFF)));
    return _mm_setr_ps(s0, s1, s2, s3);
}

// The sums and the output of phongSumsTogether and the output loop of
// phongShade with red, green and blue side by side in one register, and the
// cosines of four samples at a time: the same products and sums, each
// rounded as the scalar ones are. A block of four keeps its sums in
// registers and writes its four outputs straight from them.
// diffuse and specular are kd != 0 and ks != 0, as template arguments so
// that the light loop has no test of them.
template <bool diffuse, bool specular>
void phongRunTogether(const LitData* d, const ShadingContext* sc, const DirectedLights& dl,
                      const float amb[3], bool env, float* o, int32_t n) {
    const uint8_t* table = hiliteTable();
    const float scale = d->scale, threshold = d->threshold;
    const __m128 scale4 = _mm_set1_ps(scale), threshold4 = _mm_set1_ps(threshold);
    const __m128 kd = _mm_set1_ps(diffuse ? d->kd : 0.0f),
                 ks = _mm_set1_ps(specular ? d->ks : 0.0f);
    const __m128 ksEnv = _mm_set1_ps(d->ks);
    const __m128 ambient = _mm_setr_ps(amb[0], amb[1], amb[2], 0.0f);
    // The mask is set in the three colour lanes and clear in the fourth. The fourth lane of the
    // sums holds products of whatever follows blue in the light colours, and emit must keep that
    // out of the opacity.
    const __m128 rgb = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 zero = _mm_setzero_ps();
    // ((D kd + ambient) colour + S ks [+ ks env]) in red, green and blue, the
    // colour's own alpha and second colour.
    auto emit = [&](int32_t i, __m128 D, __m128 S) __attribute__((always_inline)) {
        const float* c = d->color[i];
        const __m128 colour = _mm_loadu_ps(c);
        __m128 r = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(D, kd), ambient), colour),
                              _mm_mul_ps(S, ks));
        if (env) r = _mm_add_ps(r, _mm_mul_ps(ksEnv, _mm_loadu_ps(d->envColor[i])));
        float* out = o + 8 * i;
        _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(rgb, r), _mm_andnot_ps(rgb, colour)));
        _mm_storeu_ps(out + 4, _mm_loadu_ps(c + 4));
    };
    int32_t i = 0;
    // Only full blocks are taken here, since each one reads and writes samples i to i + 3. With n
    // = 10 the blocks cover samples 0 to 7, and the loop after them does 8 and 9.
    for (; i + 4 <= n; i += 4) {
        __m128 D0 = zero, D1 = zero, D2 = zero, D3 = zero;
        __m128 S0 = zero, S1 = zero, S2 = zero, S3 = zero;
        __m128 nx, ny, nz, rx, ry, rz;
        // The vectors are stored as x, y, z per sample; this regroups four of them into one
        // register per axis, the form dots4 needs.
        componentsOf4(sc->normal + 3 * i, &nx, &ny, &nz);
        componentsOf4(sc->reflection + 3 * i, &rx, &ry, &rz);
        for (int32_t j = 0; j < dl.count; ++j) {
            __m128 lx, ly, lz;
            componentsOf4(dl.directions[j] + 3 * i, &lx, &ly, &lz);
            const float* col = dl.colours[j] + 4 * i;
            const __m128 c0 = _mm_loadu_ps(col), c1 = _mm_loadu_ps(col + 4),
                         c2 = _mm_loadu_ps(col + 8), c3 = _mm_loadu_ps(col + 12);
            if (diffuse) {
                // max(0, c) keeps c when it is NaN or -0, as "c < 0: 0" does.
                const __m128 c = _mm_max_ps(zero, dots4(nx, ny, nz, lx, ly, lz));
                // Each sample has its own sum register, and the lights are added in list order, so
                // the rounding matches the scalar path. D0 belongs to sample i and D3 to sample i
                // + 3.
                D0 = _mm_add_ps(D0, _mm_mul_ps(lane<0>(c), c0));
                D1 = _mm_add_ps(D1, _mm_mul_ps(lane<1>(c), c1));
                D2 = _mm_add_ps(D2, _mm_mul_ps(lane<2>(c), c2));
                D3 = _mm_add_ps(D3, _mm_mul_ps(lane<3>(c), c3));
            }
            if (specular) {
                const __m128 h = hilites4(table, dots4(rx, ry, rz, lx, ly, lz), scale4, threshold4);
                S0 = _mm_add_ps(S0, _mm_mul_ps(lane<0>(h), c0));
                S1 = _mm_add_ps(S1, _mm_mul_ps(lane<1>(h), c1));
                S2 = _mm_add_ps(S2, _mm_mul_ps(lane<2>(h), c2));
                S3 = _mm_add_ps(S3, _mm_mul_ps(lane<3>(h), c3));
            }
        }
        emit(i, D0, S0);
        emit(i + 1, D1, S1);
        emit(i + 2, D2, S2);
        emit(i + 3, D3, S3);
    }
    for (; i < n; ++i) {  // the last samples, one at a time
        __m128 D = zero, S = zero;
        const float* N = sc->normal + 3 * i;
        const float* R = sc->reflection + 3 * i;
        for (int32_t j = 0; j < dl.count; ++j) {
            const float* L = dl.directions[j] + 3 * i;
            const __m128 col = _mm_loadu_ps(dl.colours[j] + 4 * i);
            if (diffuse) {
                float c = N[0] * L[0] + N[1] * L[1] + N[2] * L[2];
                // The clamp is written as a comparison so that NaN and -0 pass through, matching
                // the block loop above.
                if (c < 0) c = 0;
                D = _mm_add_ps(D, _mm_mul_ps(_mm_set1_ps(c), col));
            }
            if (specular) {
                const float h =
                    hiliteAt(table, R[0] * L[0] + R[1] * L[1] + R[2] * L[2], scale, threshold);
                S = _mm_add_ps(S, _mm_mul_ps(_mm_set1_ps(h), col));
            }
        }
        emit(i, D, S);
    }
}
#endif

RenderStatus phongShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    LitData* d = data(p);
    auto* o = static_cast<float*>(out);
    float amb[3];
    ambientSum(sc, d->ka, amb);
    DirectedLights dl;
    directedLights(sc, &dl);
    // The single-pass loops need the table highlight and a complete light list. A linked "hilite"
    // or a full list goes to the pass-per-light functions, which walk the light records themselves
    // and so have no limit of 32.
    const bool together = !linkedAt(p, d->hiliteParam) && dl.count < 32;
#if defined(__SSE2__)
    if (together) {
        const bool env = linkedAt(p, d->envColorParam);
        // kd and ks hold for the whole run, so they are tested once here to choose among four
        // instances of the loop.
        if (d->kd != 0) {
            if (d->ks != 0)
                phongRunTogether<true, true>(d, sc, dl, amb, env, o, n);
            else
                phongRunTogether<true, false>(d, sc, dl, amb, env, o, n);
        } else {
            if (d->ks != 0)
                phongRunTogether<false, true>(d, sc, dl, amb, env, o, n);
            else
                phongRunTogether<false, false>(d, sc, dl, amb, env, o, n);
        }
        // Tracing needs the finished output, since it reads the opacity and blends into the
        // colour. The constant colour is restored last, once nothing more reads this run's
        // colours.
        if (RenderStatus rc = traceSamples(p, sc, o, n); rc != 0) return rc;
        restoreColour(p, n);
        return 0;
    }
#endif
    if (together) {
        phongSumsTogether(d, sc, dl, n);
    } else {
        diffuseSums(p, sc, n, false);
        if (RenderStatus rc = phongSpecular(p, sc, n); rc != 0) return rc;
    }
    const bool env = linkedAt(p, d->envColorParam);
    const float kd = d->kd, ks = d->ks;
    for (int32_t i = 0; i < n; ++i) {
        float* r = o + 8 * i;
        const float* c = d->color[i];
        std::memcpy(r + 4, c + 4, 4 * sizeof(float));
        r[3] = c[3];
        for (int k = 0; k < 3; ++k) {
            const float diffuse = kd != 0 ? d->diffuse[i][k] * kd : 0.0f;
            const float specular = ks != 0 ? d->specular[i][k] * ks : 0.0f;
            // The surface colour tints the diffuse and ambient light but not the highlight. Sums
            // of 0.5 with kd 0.4, ambient 0.3, colour 0.5 and a specular part of 0.1 give (0.2 +
            // 0.3) x 0.5 + 0.1 = 0.35.
            r[k] = (diffuse + amb[k]) * c[k] + specular;
            if (env) r[k] += ks * d->envColor[i][k];
        }
    }
    if (RenderStatus rc = traceSamples(p, sc, o, n); rc != 0) return rc;
    restoreColour(p, n);
    return 0;
}

RenderStatus diffuseShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    LitData* d = data(p);
    auto* o = static_cast<float*>(out);
    float amb[3];
    ambientSum(sc, d->ka, amb);
    // This is the one caller that lets a light's own diffuse factors replace the cosine.
    diffuseSums(p, sc, n, true);
    const float kd = d->kd;
    for (int32_t i = 0; i < n; ++i) {
        float* r = o + 8 * i;
        const float* c = d->color[i];
        std::memcpy(r + 4, c + 4, 4 * sizeof(float));
        r[3] = c[3];
        for (int k = 0; k < 3; ++k) {
            const float diffuse = kd != 0 ? d->diffuse[i][k] * kd : 0.0f;
            r[k] = (diffuse + amb[k]) * c[k];
        }
    }
    restoreColour(p, n);
    return 0;
}

RenderStatus metalShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    LitData* d = data(p);
    auto* o = static_cast<float*>(out);
    float cosv[32], L[32], tint[32][3];
    for (int32_t i = 0; i < n; ++i) {
        // The sign is dropped so that both sides of a surface are treated alike. Without facing
        // data the surface counts as seen head on, which gives the plain colour as tint and no
        // edge opacity.
        cosv[i] = sc->facing ? std::fabs(sc->facing[i]) : 1.0f;
        L[i] = 0;
    }
    std::memset(d->specular, 0, sizeof(float) * 3 * static_cast<size_t>(n));
    // tint is filled only inside this block, so any later use must be under the same ks test, as
    // in the output loop.
    if (d->ks != 0) {
        const int32_t ri = d->reflectanceParam;
        if (linkedAt(p, ri)) {
            if (RenderStatus rc = execLink(p, sc, ri, n); rc != 0) return rc;
            for (int32_t i = 0; i < n; ++i)
                for (int k = 0; k < 3; ++k) tint[i][k] = d->reflectance[i][k];
        } else {
            for (int32_t i = 0; i < n; ++i)
                for (int k = 0; k < 3; ++k) tint[i][k] = 1.0f - cosv[i] * (1.0f - d->color[i][k]);
        }
        float h[32];
        const uint8_t* table = hiliteTable();
        for (int16_t j = 0; j < sc->lightCount; ++j) {
            const LightRecord& l = sc->lights[j];
            if (isAmbient(l)) continue;
            reflectionDots(sc, l, h, n);
            for (int32_t i = 0; i < n; ++i) h[i] = hiliteAt(table, h[i], d->scale, d->threshold);
            // Unlike phong's sums, these already include ks, so the output loop adds them
            // unscaled. L gathers the plain strengths, without ks or light colour, for the opacity
            // below.
            metalSpecular(h, l.colours, &tint[0][0], &d->specular[0][0], d->ks, n);
            for (int32_t i = 0; i < n; ++i) L[i] += h[i];
        }
    }
    float amb[3];
    ambientSum(sc, d->ka, amb);
    const bool env = linkedAt(p, d->envColorParam);
    for (int32_t i = 0; i < n; ++i) {
        float* r = o + 8 * i;
        const float* c = d->color[i];
        std::memcpy(r + 4, c + 4, 4 * sizeof(float));
        for (int k = 0; k < 3; ++k) {
            r[k] = c[k] * amb[k];
            if (d->ks != 0) {
                r[k] += d->specular[i][k];
                if (env) r[k] += d->ks * d->envColor[i][k] * tint[i][k];
            }
        }
        const float a = c[3];
        if (a == 1.0f) {
            r[3] = a;
        } else {
            // A cosine that rounds to just above 1 must not add opacity, as its square would hide
            // the sign.
            const float g = cosv[i] <= 1.0f ? 1.0f - cosv[i] : 0.0f;
            // Transparent metal grows more opaque towards its edges and under highlights. With a =
            // 0.25, cosine 0.5, L = 0.5 and ks = 0.6 this is 0.1875 + 0.3 + 0.25 = 0.7375; larger
            // sums are capped at 1.
            const float op = (1.0f - a) * g * g + L[i] * d->ks + a;
            r[3] = op < 1.0f ? op : 1.0f;
        }
    }
    if (RenderStatus rc = traceSamples(p, sc, o, n); rc != 0) return rc;
    restoreColour(p, n);
    return 0;
}

RenderStatus litQuery(ProcInstance* p, float out[8], int32_t selector) {
    const LitData* d = data(p);
    // Sample 0 stands for the surface colour, and the flag tells the shared function whether that
    // value is only a constant or comes from a link.
    return querySurfaceColour(d->shadowColor, d->lineColor, d->color[0], paramIsLinked(p, "color"),
                              out, selector);
}

ProcSlots makeSlots(Kind k) {
    ProcSlots s;
    // The default slots are set first so that the assignments below replace them, and any slot not
    // named here keeps its default.
    procDefaultSlots(&s);
    s.create = k == Kind::Phong ? phongCreate : k == Kind::Metal ? metalCreate : diffuseCreate;
    s.declare = k == Kind::Phong ? phongDeclare : k == Kind::Metal ? metalDeclare : diffuseDeclare;
    s.prepare = k == Kind::Phong ? phongPrepare : k == Kind::Metal ? metalPrepare : diffusePrepare;
    s.shade = k == Kind::Phong ? phongShade : k == Kind::Metal ? metalShade : diffuseShade;
    s.destroy = procRelease;
    s.query = litQuery;
    return s;
}

}  // namespace

// The tables are filled by a function call during static initialisation, so initialisers in other
// source files cannot count on them being ready.
const ProcSlots kPhongSlots = makeSlots(Kind::Phong);
const ProcSlots kMetalSlots = makeSlots(Kind::Metal);
const ProcSlots kDiffuseSlots = makeSlots(Kind::Diffuse);

}  // namespace vlr
