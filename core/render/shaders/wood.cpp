// "wood", "marble" and "granite": solid textures that colour a surface by
// where the sample lies in space, from lattice noise around the point.
#include <cmath>
#include <cstring>

#include "core/render/procs/builtin.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/shaders/shaders.h"
#include "core/render/shaders/solid.h"
#include "core/render/shading_utils.h"

namespace vlr {

namespace {

// Computes a pattern value from noise at each sample's point and uses it to blend or pick between
// per-sample colours. All three textures follow the same path: create fills in defaults, declare
// passes the colour arrays to solidDeclare, prepare builds the noise table from the seed and
// derives constants, and shade reads both. Prepare therefore has to run before shade, and again
// after a parameter it reads has changed. Default colours are repeated over 32 records of eight
// floats, with the first four floats set, because shading picks the record by sample index. Each
// shader writes its four result floats twice, filling both halves of the output record.
void setColours(float* records, const float c[4]) {
    for (int i = 0; i < 32; ++i) std::memcpy(records + 8 * i, c, 4 * sizeof(float));
}

// --- wood --------------------------------------------------------------------

struct WoodData {
    SolidCommon common;
    float center[3];
    // One record per sample of a run, so a run may hold at most 32 samples.
    float darkColor[32][8], lightColor[32][8];
    int16_t grain;
    float lightDarkRatio, ringDensity, ringShapeVariation, ringWidthVariation;
    int16_t seed, flag;
    float shadowColor[8], lineColor[8];
    float* noise;
    // Derived by woodPrepare: the scaled centre, the end of the light part of a ring, and the
    // exponent of the blend.
    float c[3], k, e;
};

#define WD(field) static_cast<int32_t>(offsetof(WoodData, field))
constexpr ParamSpec kWoodParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"useXYZ", 2, kLinkValue, WD(common.useXYZ)},
    {"scale", 9, kLinkValue, WD(common.scale)},
    {"offset", 9, kLinkValue, WD(common.offset)},
    {"center", 9, kLinkValue, WD(center)},
    {"darkColor", 34, kLinkBefore, WD(darkColor)},
    {"lightColor", 34, kLinkBefore, WD(lightColor)},
    {"grain", 2, kLinkValue, WD(grain)},
    {"lightDarkRatio", 6, kLinkValue, WD(lightDarkRatio)},
    {"ringDensity", 6, kLinkValue, WD(ringDensity)},
    {"ringShapeVariation", 6, kLinkValue, WD(ringShapeVariation)},
    {"ringWidthVariation", 6, kLinkValue, WD(ringWidthVariation)},
    {"seed", 2, kLinkValue, WD(seed)},
    {"flag", 2, kLinkValue, WD(flag)},
    {"shadowColor", 14, kLinkValue, WD(shadowColor)},
    {"lineColor", 14, kLinkValue, WD(lineColor)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef WD

void commonDefaults(SolidCommon* c) {
    for (int k = 0; k < 3; ++k) c->scale[k] = 1.0f;
}

RenderStatus woodCreate(ProcInstance* p) {
    // The count must match the number of entries in kWoodParams; the same holds for marble and
    // granite with their own tables.
    if (RenderStatus rc = procBuild(p, sizeof(WoodData), kWoodParams, 17); rc != 0) return rc;
    auto* d = procData<WoodData>(p);
    // Defaults go in after procBuild, since the record they are written to is reached through the
    // instance it sets up.
    commonDefaults(&d->common);
    const float dark[4] = {0.3f, 0.2f, 0.0f, 1.0f}, light[4] = {0.8f, 0.6f, 0.2f, 1.0f};
    setColours(&d->darkColor[0][0], dark);
    setColours(&d->lightColor[0][0], light);
    d->grain = 1;
    d->lightDarkRatio = 0.5f;
    d->ringDensity = 6.0f;
    d->ringShapeVariation = 0.2f;
    d->ringWidthVariation = 0.4f;
    d->seed = 1;
    // The unset colour lets woodQuery pass on whether a shadow or line colour was given, with the
    // decision left to queryPatternColour.
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    return 0;
}

RenderStatus woodDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    auto* d = procData<WoodData>(p);
    const float* first[2] = {d->darkColor[0], d->lightColor[0]};
    solidDeclare(&d->common, first, 2, mask, type);
    return 0;
}

RenderStatus woodPrepare(ProcInstance* p, uint32_t) {
    auto* d = procData<WoodData>(p);
    if (RenderStatus rc = solidNoiseTable(p, d->seed, &d->noise); rc != 0) return rc;
    // The centre is multiplied by the texture scale so that woodShade can subtract it from the
    // point solidPoint returns.
    for (int k = 0; k < 3; ++k) d->c[k] = d->center[k] * d->common.scale[k];
    float r = d->lightDarkRatio;
    // Clamping to 0..1 keeps k at or below 0.55, so the divisor 0.75 - k in woodShade stays at 0.2
    // or more, and keeps the exponent at 0.1 or more. The default ratio 0.5 gives e = 1.6 and k =
    // 0.1375. The parameter itself is not altered, so preparing again gives the same values.
    r = r < 0 ? 0 : (r > 1 ? 1 : r);
    d->e = (1 - r) * -3.0f + 3.1f;
    d->k = r * r * 0.55f;
    return 0;
}

RenderStatus woodShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    auto* d = procData<WoodData>(p);
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < n; ++i) {
        float q[3];
        solidPoint(p, &d->common, sc, i, q);
        const float nn = solidNoise(d->noise, q[0], q[1], q[2]) * d->ringShapeVariation;
        // The same noise amount shifts all three coordinates, which bends the rings out of perfect
        // circles.
        for (float& x : q) x += nn;
        float a, b;
        // The two coordinates used are those across the trunk: grain 0 runs along x, grain 2 along
        // z, and any other value, including the default 1, along y.
        if (d->grain == 0) {
            a = q[1] - d->c[1], b = q[2] - d->c[2];
        } else if (d->grain == 2) {
            a = q[1] - d->c[1], b = q[0] - d->c[0];
        } else {
            a = q[2] - d->c[2], b = q[0] - d->c[0];
        }
        // Distance from the axis in rings: with density 6, a radius of 0.5 lies 3 rings out.
        const float dist = std::sqrt(a * a + b * b) * d->ringDensity;
        // Noise taken along the distance alone varies the ring widths while keeping each ring the
        // same all the way round. The absolute value means rings are pushed one way.
        const float v = std::fabs(solidNoise(d->noise, dist, 0, 0)) * d->ringWidthVariation + dist;
        // Position within the ring, from 0 up to but not including 1.
        const float f = v - std::floor(v);
        float w1;
        if (f < d->k) {
            w1 = 0;
        } else if (f > 0.75f) {
            w1 = 1;
        } else {
            // Smooth step from light to dark between k and 0.75. With the defaults, f = 0.44375
            // gives t = 0.5 and w1 = 0.5.
            const float t = (f - d->k) / (0.75f - d->k);
            w1 = t * t * (3 - 2 * t);
        }
        float w2;
        if (f < 0.85f) {
            w2 = 0;
        } else if (f > 0.95f) {
            w2 = 1;
        } else {
            // Second smooth step, from 0.85 to 0.95, that takes the dark away again. At f = 0.9 it
            // is 0.5.
            const float u = 10 * (f - 0.85f);
            w2 = u * u * (3 - 2 * u);
        }
        // The weight of the dark colour is 0 at both ends of a ring, so neighbouring rings meet
        // without a jump. The exponent then shifts the balance: 0.5 to the power 1.6 is about
        // 0.33, so a larger lightDarkRatio gives a lighter surface.
        float m = (1 - w2) * w1;
        if (d->e != 1.0f) m = std::pow(m, d->e);
        float* r = o + 8 * i;
        for (int k = 0; k < 4; ++k)
            r[k] = d->lightColor[i][k] + (d->darkColor[i][k] - d->lightColor[i][k]) * m;
        std::memcpy(r + 4, r, 4 * sizeof(float));
    }
    return 0;
}

RenderStatus woodDestroy(ProcInstance* p) {
    // The table goes first because its address is read from the instance's data, which must still
    // be there.
    if (auto* d = procData<WoodData>(p)) noiseTableFree(d->noise);
    return procRelease(p);
}

RenderStatus woodQuery(ProcInstance* p, float out[8], int32_t selector) {
    auto* d = procData<WoodData>(p);
    return queryPatternColour(d->shadowColor, d->lineColor, out, selector);
}

// --- marble ------------------------------------------------------------------

struct MarbleData {
    SolidCommon common;
    float veinColor[32][8], stoneColor[32][8];
    // turbulence is the number of noise octaves, grain the axis across which the veins repeat.
    int16_t turbulence, grain;
    float sharpness;
    int16_t seed, flag;
    float shadowColor[8], lineColor[8];
    float* noise;
    // Exponent derived from sharpness by marblePrepare.
    float e;
};

#define MB(field) static_cast<int32_t>(offsetof(MarbleData, field))
constexpr ParamSpec kMarbleParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"useXYZ", 2, kLinkValue, MB(common.useXYZ)},
    {"scale", 9, kLinkValue, MB(common.scale)},
    {"offset", 9, kLinkValue, MB(common.offset)},
    {"veinColor", 34, kLinkBefore, MB(veinColor)},
    {"stoneColor", 34, kLinkBefore, MB(stoneColor)},
    {"turbulence", 2, kLinkValue, MB(turbulence)},
    {"grain", 2, kLinkValue, MB(grain)},
    {"sharpness", 6, kLinkValue, MB(sharpness)},
    {"seed", 2, kLinkValue, MB(seed)},
    {"flag", 2, kLinkValue, MB(flag)},
    {"shadowColor", 14, kLinkValue, MB(shadowColor)},
    {"lineColor", 14, kLinkValue, MB(lineColor)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef MB

RenderStatus marbleCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(MarbleData), kMarbleParams, 14); rc != 0) return rc;
    auto* d = procData<MarbleData>(p);
    commonDefaults(&d->common);
    const float vein[4] = {0, 0, 0, 1}, stone[4] = {1, 1, 1, 1};
    setColours(&d->veinColor[0][0], vein);
    setColours(&d->stoneColor[0][0], stone);
    d->turbulence = 3;
    d->grain = 1;
    d->sharpness = 0.5f;
    d->seed = 1;
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    return 0;
}

RenderStatus marbleDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    auto* d = procData<MarbleData>(p);
    const float* first[2] = {d->veinColor[0], d->stoneColor[0]};
    solidDeclare(&d->common, first, 2, mask, type);
    return 0;
}

RenderStatus marblePrepare(ProcInstance* p, uint32_t) {
    auto* d = procData<MarbleData>(p);
    if (RenderStatus rc = solidNoiseTable(p, d->seed, &d->noise); rc != 0) return rc;
    float r = d->sharpness;
    r = r < 0 ? 0 : (r > 1 ? 1 : r);
    // Sharpness 0 gives 3.1, 0.5 gives 1.6 and 1 gives 0.1. The clamp above keeps the exponent
    // positive, so a weight of 0 stays 0 and the vein centre keeps its pure colour.
    d->e = r * -3.0f + 3.1f;
    // The cap is written back to the parameter and bounds the work per sample at ten noise
    // lookups. Zero or a negative count means no octaves, which leaves straight bands.
    if (d->turbulence > 10) d->turbulence = 10;
    return 0;
}

RenderStatus marbleShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    auto* d = procData<MarbleData>(p);
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < n; ++i) {
        float q[3];
        solidPoint(p, &d->common, sc, i, q);
        float s = 0, f = 1;
        for (int16_t oct = 0; oct < d->turbulence; ++oct) {
            // Each octave doubles the frequency and halves the strength: the default 3 samples the
            // noise at q, 2q and 4q with weights 1, 0.5 and 0.25.
            s += std::fabs(solidNoise(d->noise, q[0] / f, q[1] / f, q[2] / f) * f);
            f *= 0.5f;
        }
        // Grain 0 picks y, 2 picks z and any other value x. This numbering differs from wood,
        // where 0 is the x axis.
        const float g = d->grain == 0 ? q[1] : (d->grain == 2 ? q[2] : q[0]);
        // The weight is 0 in a vein and 1 in plain stone. Because of the absolute value, the
        // undisturbed veins lie pi apart along the chosen axis.
        float m = std::fabs(std::sin(g + s));
        // A small exponent lifts values towards 1 and leaves thin veins: 0.5 becomes about 0.93
        // with exponent 0.1, but about 0.12 with 3.1.
        if (d->e != 1.0f) m = std::pow(m, d->e);
        float* r = o + 8 * i;
        for (int k = 0; k < 4; ++k)
            r[k] = d->veinColor[i][k] + (d->stoneColor[i][k] - d->veinColor[i][k]) * m;
        std::memcpy(r + 4, r, 4 * sizeof(float));
    }
    return 0;
}

RenderStatus marbleDestroy(ProcInstance* p) {
    if (auto* d = procData<MarbleData>(p)) noiseTableFree(d->noise);
    return procRelease(p);
}

RenderStatus marbleQuery(ProcInstance* p, float out[8], int32_t selector) {
    auto* d = procData<MarbleData>(p);
    return queryPatternColour(d->shadowColor, d->lineColor, out, selector);
}

// --- granite -----------------------------------------------------------------

struct GraniteData {
    SolidCommon common;
    // Four colours, each with one record per sample, indexed as colour, sample, component.
    float color[4][32][8];
    // Relative shares of the four colours; granitePrepare rescales them in place.
    float amount[4];
    float sharpness;
    int16_t seed, flag;
    float shadowColor[8], lineColor[8];
    float* noise;
};

#define GR(field) static_cast<int32_t>(offsetof(GraniteData, field))
constexpr ParamSpec kGraniteParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"useXYZ", 2, kLinkValue, GR(common.useXYZ)},
    {"scale", 9, kLinkValue, GR(common.scale)},
    {"offset", 9, kLinkValue, GR(common.offset)},
    {"color1", 34, kLinkBefore, GR(color[0])},
    {"color2", 34, kLinkBefore, GR(color[1])},
    {"color3", 34, kLinkBefore, GR(color[2])},
    {"color4", 34, kLinkBefore, GR(color[3])},
    {"amount1", 6, kLinkValue, GR(amount[0])},
    {"amount2", 6, kLinkValue, GR(amount[1])},
    {"amount3", 6, kLinkValue, GR(amount[2])},
    {"amount4", 6, kLinkValue, GR(amount[3])},
    {"sharpness", 6, kLinkValue, GR(sharpness)},
    {"seed", 2, kLinkValue, GR(seed)},
    {"flag", 2, kLinkValue, GR(flag)},
    {"shadowColor", 14, kLinkValue, GR(shadowColor)},
    {"lineColor", 14, kLinkValue, GR(lineColor)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef GR

RenderStatus graniteCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(GraniteData), kGraniteParams, 18); rc != 0) return rc;
    auto* d = procData<GraniteData>(p);
    commonDefaults(&d->common);
    const float c[4][4] = {
        {1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}, {0.7f, 0.7f, 0.7f, 1}};
    for (int k = 0; k < 4; ++k) {
        setColours(&d->color[k][0][0], c[k]);
        d->amount[k] = 1.0f;
    }
    d->sharpness = 1.0f;
    d->seed = 1;
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    return 0;
}

RenderStatus graniteDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    auto* d = procData<GraniteData>(p);
    const float* first[4] = {d->color[0][0], d->color[1][0], d->color[2][0], d->color[3][0]};
    solidDeclare(&d->common, first, 4, mask, type);
    return 0;
}

RenderStatus granitePrepare(ProcInstance* p, uint32_t) {
    auto* d = procData<GraniteData>(p);
    if (RenderStatus rc = solidNoiseTable(p, d->seed, &d->noise); rc != 0) return rc;
    float top = d->amount[0];
    for (float a : d->amount) top = a > top ? a : top;
    // Scales the largest amount to 1, so 2, 1, 1, 0 become 1, 0.5, 0.5, 0. A second prepare finds
    // a largest amount of 1 and changes nothing. When no amount is above 0 they are left alone,
    // which avoids dividing by zero.
    if (top > 0)
        for (float& a : d->amount) a /= top;
    return 0;
}

RenderStatus graniteShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    auto* d = procData<GraniteData>(p);
    auto* o = static_cast<float*>(out);
    // The finer second layer contributes from sharpness 0.5 upwards, so below that it is not
    // computed.
    const int layers = d->sharpness >= 0.5f ? 2 : 1;
    for (int32_t i = 0; i < n; ++i) {
        float q0[3];
        solidPoint(p, &d->common, sc, i, q0);
        float* r = o + 8 * i;
        float C[4] = {0, 0, 0, 0};
        // Scale of the grains: 10 for the first layer, then 40 for the second, whose grains are a
        // quarter of the size.
        float F = 10.0f;
        for (int L = 0; L < layers; ++L) {
            const float q[3] = {q0[0] * F, q0[1] * F, q0[2] * F};
            // Four values from one table: the coordinates are rotated for the first three and
            // averaged in pairs for the fourth, so each colour gets its own pattern.
            const float N[4] = {
                solidNoise(d->noise, q[0], q[1], q[2]), solidNoise(d->noise, q[2], q[0], q[1]),
                solidNoise(d->noise, q[1], q[2], q[0]),
                solidNoise(d->noise, (q[0] + q[1]) / 2, (q[0] + q[2]) / 2, (q[1] + q[2]) / 2)};
            // The limit is 6 for the first layer and 1.5 for the second. A second layer that
            // misses it keeps the first layer's pick in C, so the result for that sample does not
            // change.
            if (N[0] + N[1] + N[2] < 60 / F) {
                float w[4];
                for (int k = 0; k < 4; ++k) w[k] = d->amount[k] * N[k];
                // The colour with the strictly largest amount times noise wins. Index 3 stands
                // when none of the first three does, which includes a tie for the top among them.
                int pick = 3;
                if (w[1] < w[0] && w[2] < w[0] && w[3] < w[0])
                    pick = 0;
                else if (w[1] > w[0] && w[2] < w[1] && w[3] < w[1])
                    pick = 1;
                else if (w[2] > w[0] && w[2] > w[1] && w[3] < w[2])
                    pick = 2;
                std::memcpy(C, d->color[pick][i], sizeof C);
            }
            if (L == 0 || d->sharpness == 1.0f) {
                std::memcpy(r, C, sizeof C);
            } else {
                // Moves from the coarse layer to the fine one as sharpness goes from 0.5 to 1:
                // 0.75 gives a factor of 0.5. At exactly 1 the branch above replaces the colour
                // outright.
                for (int k = 0; k < 4; ++k) r[k] += (C[k] - r[k]) * 2 * (d->sharpness - 0.5f);
            }
            F *= 4;
        }
        // Below 0.5 the grains fade into the average of the four colours, weighted by amount.
        // Sharpness 0.25 keeps half of the contrast, and 0 leaves the plain average.
        if (d->sharpness < 0.5f) {
            const float total = d->amount[0] + d->amount[1] + d->amount[2] + d->amount[3];
            for (int k = 0; k < 4; ++k) {
                float A = 0;
                for (int c = 0; c < 4; ++c) A += d->amount[c] * d->color[c][i][k];
                // All four amounts 0: the cell colour stays as it is.
                if (total == 0) continue;
                A /= total;
                r[k] = A + (r[k] - A) * 2 * d->sharpness;
            }
        }
        std::memcpy(r + 4, r, 4 * sizeof(float));
    }
    return 0;
}

RenderStatus graniteDestroy(ProcInstance* p) {
    if (auto* d = procData<GraniteData>(p)) noiseTableFree(d->noise);
    return procRelease(p);
}

RenderStatus graniteQuery(ProcInstance* p, float out[8], int32_t selector) {
    auto* d = procData<GraniteData>(p);
    return queryPatternColour(d->shadowColor, d->lineColor, out, selector);
}

ProcSlots makeSlots(RenderStatus (*create)(ProcInstance*),
                    RenderStatus (*declare)(ProcInstance*, uint32_t*, uint16_t*),
                    RenderStatus (*prepare)(ProcInstance*, uint32_t),
                    RenderStatus (*shade)(ProcInstance*, ShadingContext*, void*, int32_t),
                    RenderStatus (*destroy)(ProcInstance*),
                    RenderStatus (*query)(ProcInstance*, float*, int32_t)) {
    ProcSlots s;
    // Defaults are filled in first so that the six assignments below override them and the
    // remaining slots stay usable.
    procDefaultSlots(&s);
    s.create = create;
    s.declare = declare;
    s.prepare = prepare;
    s.shade = shade;
    s.destroy = destroy;
    s.query = query;
    return s;
}

}  // namespace

const ProcSlots kWoodSlots =
    makeSlots(woodCreate, woodDeclare, woodPrepare, woodShade, woodDestroy, woodQuery);
const ProcSlots kMarbleSlots =
    makeSlots(marbleCreate, marbleDeclare, marblePrepare, marbleShade, marbleDestroy, marbleQuery);
const ProcSlots kGraniteSlots = makeSlots(graniteCreate, graniteDeclare, granitePrepare,
                                          graniteShade, graniteDestroy, graniteQuery);

}  // namespace vlr
