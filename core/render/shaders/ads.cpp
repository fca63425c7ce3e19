// "ADS": ambient, diffuse and specular lighting blended with a linked
// texture colour, a linked opacity and a linked environment colour, with an
// edge-opacity term for specular surfaces; type 0 is a constant, unlit
// colour instead. The transparency field holds the opacity after prepare.
#include <cmath>
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/procs/builtin.h"
#include "core/render/procs/lights.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shaders/lighting.h"
#include "core/render/shaders/shaders.h"
#include "core/render/shaders/trace.h"
#include "core/render/shading_utils.h"

namespace vlr {

namespace {

// Shades batches of surface samples, writing eight floats for each: a lit colour, its opacity,
// then a second colour. Creation sets defaults, declaring turns the parameters into a request
// mask, and preparing derives the lighting constants and picks a shading path, so preparing must
// come before shading. Shading sums the lights into per-sample arrays, blends the colours from
// them, then adds traced refraction and reflection. Parameters, derived values and scratch arrays
// share one block per instance, so a shade call overwrites the sums of the one before.
struct AdsData {
    // First, as constantColourShade reads it: the diffuse colour, then the
    // opacity (the transparency field after prepare).
    float diffColor[4];
    float transparency;
    float ambColor[4];
    float specColor[4];
    float shininess, txtBlend, opacBlend, envBlend;
    // Entries are indexed by sample number here and in the other 32-entry arrays, so a batch may
    // hold at most 32 samples.
    float txtColor[32][8];  // also userDef
    float opacValue[32];
    float envColor[32][8];
    int16_t selfIllum, type, twosided, decal;
    float reflBlend, transBlend, ior;
    float shadowColor[8], lineColor[8];
    float specularOpacity;
    // Scratch rebuilt by lightSums on each call; weight holds the colourless highlight strength
    // that generalColour turns into extra opacity.
    float diffuse[32][3], specular[32][3], weight[32];
    // Number of squarings applied to the highlight cosine, giving an exponent of 2^e.
    int32_t e;
    float strength, cutoff;
    float userColour[8];
    int32_t lightingMode, shadePath;
    // Set once transparency holds an opacity; adsPrepare and adsQuery both test it to know how to
    // read that field.
    int32_t prepared;
};

#define ADS(field) static_cast<int32_t>(offsetof(AdsData, field))
// Offsets tie each parameter to its field. txtColor and userDef write to the same storage, and the
// link tests in adsPrepare and adsShade use these exact names.
constexpr ParamSpec kParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"ambColor", 13, kLinkValue, ADS(ambColor)},
    {"diffColor", 13, kLinkValue, ADS(diffColor)},
    {"specColor", 13, kLinkValue, ADS(specColor)},
    {"transparency", 6, kLinkValue, ADS(transparency)},
    {"shininess", 6, kLinkValue, ADS(shininess)},
    {"txtBlend", 6, kLinkValue, ADS(txtBlend)},
    {"opacBlend", 6, kLinkValue, ADS(opacBlend)},
    {"envBlend", 6, kLinkValue, ADS(envBlend)},
    {"txtColor", 34, kLinkBefore, ADS(txtColor)},
    {"opacValue", 26, kLinkBefore, ADS(opacValue)},
    {"envColor", 34, kLinkBefore, ADS(envColor)},
    {"selfIllum", 2, kLinkValue, ADS(selfIllum)},
    {"type", 2, kLinkValue, ADS(type)},
    {"twosided", 2, kLinkValue, ADS(twosided)},
    {"decal", 2, kLinkValue, ADS(decal)},
    {"reflBlend", 6, kLinkValue, ADS(reflBlend)},
    {"transBlend", 6, kLinkValue, ADS(transBlend)},
    {"ior", 6, kLinkValue, ADS(ior)},
    {"shadowColor", 14, kLinkValue, ADS(shadowColor)},
    {"lineColor", 14, kLinkValue, ADS(lineColor)},
    {"specularOpacity", 6, kLinkValue, ADS(specularOpacity)},
    {"userDef", 34, kLinkBefore, ADS(txtColor)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef ADS
// Must agree with the count given to procBuild in adsCreate; change both when adding a row.
static_assert(sizeof kParams / sizeof kParams[0] == 24);

AdsData* data(ProcInstance* p) {
    return procData<AdsData>(p);
}

RenderStatus adsCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(AdsData), kParams, 24); rc != 0) return rc;
    AdsData* d = data(p);
    const float red[4] = {1, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    std::memcpy(d->ambColor, red, sizeof red);
    std::memcpy(d->diffColor, red, sizeof red);
    std::memcpy(d->specColor, white, sizeof white);
    d->shininess = 0.32f;
    const float tex[8] = {1, 0, 0, 1, 1, 0, 0, 1};
    fillColours(&d->txtColor[0][0], tex);
    d->type = 3;
    d->twosided = 1;
    d->ior = 1.0f;
    // Marked unset so that adsQuery derives the shadow and line answers from the diffuse colour
    // until a scene supplies its own.
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    return 0;
}

// Builds the mask from raw parameter values: transparency is compared with 0 as "opaque", which
// holds only before adsPrepare turns the field into an opacity. Type 0 needs no lighting inputs
// and leaves early.
RenderStatus adsDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    AdsData* d = data(p);
    *type = kResultColourArray;
    if (d->type == 0) {
        *mask |= 16;
        if (d->transparency != 0) *mask |= 0x400;
        return 0;
    }
    if (d->specularOpacity != 0) *mask |= 0x8000;
    if (d->twosided == 0) *mask |= 0x8;
    if (d->transparency != 0 || d->opacBlend > 0) *mask |= 0x400;
    if (d->reflBlend != 0 || d->transBlend != 0) {
        *mask |= 0x1000 | 0x800000 | 0x1000000;
        if (procTracesRays(p) && d->transBlend != 0) *mask |= 0x8000000 | 0x8000 | 0x2000000;
    }
    *mask |= 0x2000;
    if (d->shininess > 0) *mask |= 0x4000;
    *mask |= 0x200 | 0x800;
    // Any nonzero type is treated as the lit one, so later code only has to tell 0 from the rest.
    d->type = 3;
    return 0;
}

// The opacity a transparency gives: 1 - t, or -1 - t for a negative t.
float opacityOf(float t) {
    // The sign survives as a marker that adsShade reads: 0.25 gives 0.75, while -0.25 gives -0.75,
    // the same magnitude but negative.
    return t < 0 ? -1.0f - t : 1.0f - t;
}

RenderStatus adsShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n);

RenderStatus adsPrepare(ProcInstance* p, uint32_t) {
    AdsData* d = data(p);
    // Converting twice would undo the result (0.25 to 0.75 and back to 0.25), so a repeated
    // prepare skips this. It precedes the type test because constantColourShade also reads the
    // opacity.
    if (!d->prepared) {
        d->transparency = opacityOf(d->transparency);
        d->prepared = 1;
    }
    if (d->type == 0) {
        p->slots.shade = constantColourShade;
        return 0;
    }
    const bool txt = paramIsLinked(p, "txtColor") || paramIsLinked(p, "userDef");
    // A linked texture is enough to keep this blend, since its alpha stands in when opacValue has
    // no link; userDef alone does not count.
    if (!paramIsLinked(p, "opacValue") && !paramIsLinked(p, "txtColor")) d->opacBlend = 0;
    if (!txt) d->txtBlend = 0;
    if (!paramIsLinked(p, "envColor")) d->envBlend = 0;
    // Keeps the first entry of the shared storage so adsShade can put it back after each batch.
    if (paramIsLinked(p, "userDef"))
        std::memcpy(d->userColour, d->txtColor[0], sizeof d->userColour);
    // The small addition keeps a product just under a whole number from truncating one too low.
    // The default 0.32 gives e = 3, an exponent of 8.
    d->e = static_cast<int32_t>(d->shininess * 10.0f + 0.005f);
    if (d->e != 0) {
        // The cosine at which c^(2^e) falls to 0.001; dimmer highlights are skipped. For e = 3 it
        // is about 0.42.
        d->cutoff = static_cast<float>(std::pow(0.001, 1.0 / std::ldexp(1.0, d->e)));
        d->strength = static_cast<float>(std::sin(d->shininess * M_PI / 2));
    } else {
        d->cutoff = d->strength = 0;
    }
    // 0 sums diffuse and specular through fastLight, 1 is diffuse only, and 2 is self-illuminated,
    // where lights add highlights alone.
    d->lightingMode = d->selfIllum ? 2 : (d->shininess > 0 ? 0 : 1);
    d->shadePath = 4;
    // The short paths give what generalColour would for an opaque surface with full texture (0, 1)
    // or none (2, 3); the even ones include highlights. This relies on the unlinked blends having
    // been zeroed above. specularOpacity needs no test, as it has no effect at opacity 1. A
    // txtBlend of 0.5 stays on path 4.
    if (d->decal == 0 && d->envBlend == 0 && d->opacBlend == 0 && d->reflBlend == 0 &&
        d->transBlend == 0 && d->transparency == 1.0f) {
        if (d->txtBlend == 1.0f) d->shadePath = d->shininess > 0 ? 0 : 1;
        if (d->txtBlend == 0.0f) d->shadePath = d->shininess > 0 ? 2 : 3;
    }
    p->slots.shade = adsShade;
    return 0;
}

// Fills diffuse, specular and weight for the first n samples, and A with the light that has no
// direction, which is one sum for the whole batch.
void lightSums(AdsData* d, const ShadingContext* sc, int32_t n, float A[3]) {
    for (int32_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k) {
            // Self-illumination starts at full diffuse light; mode 2 then adds no diffuse, so it
            // stays exactly 1.
            d->diffuse[i][k] = d->selfIllum ? 1.0f : 0.0f;
            d->specular[i][k] = 0;
        }
        d->weight[i] = 0;
    }
    A[0] = A[1] = A[2] = 0;
    for (int16_t j = 0; j < sc->lightCount; ++j) {
        const LightRecord& l = sc->lights[j];
        if (l.sampleFlags & kLightNoDirection) {
            for (int k = 0; k < 3; ++k) A[k] += l.colours[k];
            continue;
        }
        if (d->lightingMode == 0) {
            fastLight(sc->normal, sc->reflection, l.directions, l.colours, &d->diffuse[0][0],
                      &d->specular[0][0], d->strength, d->cutoff, d->e, n, d->weight);
            continue;
        }
        for (int32_t i = 0; i < n; ++i) {
            const float* L = l.directions + 3 * i;
            if (d->lightingMode == 1) {
                const float* N = sc->normal + 3 * i;
                const float c = N[0] * L[0] + N[1] * L[1] + N[2] * L[2];
                if (c > 0)
                    for (int k = 0; k < 3; ++k) d->diffuse[i][k] += l.colours[4 * i + k] * c;
            } else if (d->shininess > 0 && sc->reflection) {
                const float* R = sc->reflection + 3 * i;
                const float c = R[0] * L[0] + R[1] * L[1] + R[2] * L[2];
                if (c > d->cutoff) {
                    float h = c;
                    // Repeated squaring: with e = 3, a cosine of 0.9 becomes 0.81, 0.656, then
                    // 0.430, and a strength of 0.48 leaves about 0.21.
                    for (int32_t q = 0; q < d->e; ++q) h *= h;
                    h *= d->strength;
                    d->weight[i] += h;
                    for (int k = 0; k < 3; ++k) d->specular[i][k] += l.colours[4 * i + k] * h;
                }
            }
        }
    }
}

// Handles partial blends, decals, environment and opacity for one sample; lightSums must have run
// for the batch first.
void generalColour(AdsData* d, const ShadingContext* sc, int32_t i, const float A[3], float* r,
                   bool opacLinked) {
    const float* T = d->txtColor[i];
    const float* D = d->diffuse[i];
    const float* S = d->specular[i];
    float Cd[4], Ca[4];
    const float b = d->txtBlend;
    for (int k = 0; k < 4; ++k) {
        if (b == 0) {
            Cd[k] = d->diffColor[k];
            Ca[k] = d->ambColor[k];
        } else if (d->decal && T[3] != 1.0f) {
            // Equals 1 - b * T[3], the share of the base colour left under the decal. The texel is
            // added without its alpha, which suits colours already multiplied by it. With b = 1
            // and alpha 0.25 the base keeps 0.75.
            const float kk = 1.0f - T[3] + (1.0f - b) * T[3];
            Cd[k] = d->diffColor[k] * kk + T[k] * b;
            Ca[k] = d->ambColor[k] * kk + T[k] * b;
        } else {
            Cd[k] = d->diffColor[k] * (1.0f - b) + T[k] * b;
            Ca[k] = d->ambColor[k] * (1.0f - b) + T[k] * b;
        }
    }
    std::memcpy(r + 4, Cd, sizeof Cd);
    for (int k = 0; k < 3; ++k) {
        r[k] = Ca[k] * A[k] + D[k] * Cd[k];
        if (d->shininess > 0) {
            r[k] += S[k] * d->specColor[k];
            if (d->envBlend != 0)
                r[k] += d->envColor[i][k] * d->specColor[k] * d->envBlend * d->shininess;
        }
    }
    // A nonzero opacBlend replaces the surface opacity instead of scaling it: a value of 0.8 with
    // a blend of 0.5 gives 0.4.
    float alpha =
        d->opacBlend != 0 ? (opacLinked ? d->opacValue[i] : T[3]) * d->opacBlend : d->transparency;
    if (d->specularOpacity != 0 && alpha != 1.0f) {
        // Zero when seen face on and 1 at the silhouette, where the opacity reaches 1. Opacity 0.4
        // with facing 0.5 gives 0.6 * 0.25 + 0.4 = 0.55. Without facing data there is no edge
        // term.
        float g = sc->facing ? 1.0f - std::fabs(sc->facing[i]) : 0.0f;
        if (g > 1.0f) g = 0;
        float a2 = (1.0f - alpha) * g * g + alpha;
        const bool highlight =
            sc->lightData == nullptr || reinterpret_cast<const int8_t*>(sc->lightData + i)[27] >= 0;
        if (highlight) a2 += d->weight[i] * d->specularOpacity;
        alpha = a2 < 1.0f ? a2 : 1.0f;
    }
    r[3] = alpha;
    if (alpha != 1.0f) {
        // Fades the second colour towards white as opacity drops: 0.2 at opacity 0.5 becomes 0.6.
        for (int k = 4; k < 7; ++k) r[k] = r[k] * alpha + (1.0f - alpha);
        r[7] = (1.0f - alpha) + alpha * r[7];
    }
}

RenderStatus adsShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    AdsData* d = data(p);
    auto* o = static_cast<float*>(out);
    float A[3];
    lightSums(d, sc, n, A);
    const bool opacLinked = paramIsLinked(p, "opacValue");
    for (int32_t i = 0; i < n; ++i) {
        float* r = o + 8 * i;
        const float* T = d->txtColor[i];
        const float* D = d->diffuse[i];
        const float* S = d->specular[i];
        switch (d->shadePath) {
            case 0:
            case 1:
                std::memcpy(r + 4, T, 4 * sizeof(float));
                for (int k = 0; k < 3; ++k)
                    r[k] = (D[k] + A[k]) * T[k] + (d->shadePath == 0 ? S[k] * d->specColor[k] : 0);
                r[3] = 1.0f;
                break;
            case 2:
            case 3:
                std::memcpy(r + 4, d->diffColor, 4 * sizeof(float));
                for (int k = 0; k < 3; ++k)
                    r[k] = (d->shadePath == 2 ? S[k] * d->specColor[k] : 0) +
                           D[k] * d->diffColor[k] + d->ambColor[k] * A[k];
                r[3] = 1.0f;
                break;
            default:
                generalColour(d, sc, i, A, r, opacLinked);
                break;
        }
    }
    if (!(p->linkFlags & 4) && procTracesRays(p)) {
        const ShadingView* v = procView(p);
        CompositeFn filtered = v && v->renderer ? v->renderer->compositeFiltered : nullptr;
        for (int32_t i = 0; d->transBlend != 0 && i < n; ++i) {
            float* r = o + 8 * i;
            if (!(r[3] < 1.0f)) continue;
            float a = r[3];
            // A negative opacity blends by its magnitude but is reported as fully transparent.
            if (a < 0) {
                a = -a;
                r[3] = 0;
            }
            float traced[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            uint32_t flags = 0;
            if (RenderStatus rc =
                    traceRefraction(sc, d->ior, &flags, traced, i, (1.0f - a) * d->transBlend);
                rc != 0)
                return rc;
            // Dims the surface's own light before the traced light is composited. Reflection comes
            // in a later loop, so it is not dimmed by the opacity.
            for (int k = 0; k < 3; ++k) r[k] *= a;
            if (flags & 7) {
                for (int k = 0; k < 3; ++k) traced[k] *= d->transBlend;
                if (filtered) filtered(r, traced, r);
            }
        }
        for (int32_t i = 0; d->reflBlend != 0 && i < n; ++i) {
            float traced[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            uint32_t flags = 0;
            if (RenderStatus rc = traceReflection(sc, &flags, traced, i, d->reflBlend); rc != 0)
                return rc;
            if (flags & 7)
                for (int k = 0; k < 3; ++k) o[8 * i + k] += d->reflBlend * traced[k];
        }
    }
    // Resets the entries this batch used to the colour saved by adsPrepare.
    if (paramIsLinked(p, "userDef"))
        for (int32_t i = 0; i < n; ++i)
            std::memcpy(d->txtColor[i], d->userColour, 8 * sizeof(float));
    return 0;
}

// Answers with an explicitly set shadow or line colour when the selector asks for one, otherwise
// with the diffuse colour and opacity. It works before or after adsPrepare.
RenderStatus adsQuery(ProcInstance* p, float out[8], int32_t selector) {
    const AdsData* d = data(p);
    const float a = d->prepared ? d->transparency : opacityOf(d->transparency);
    const float* set = selector == 1 ? d->shadowColor : (selector == 2 ? d->lineColor : nullptr);
    if (set && colourIsSet(set)) {
        std::memcpy(out, set, 8 * sizeof(float));
        return 0;
    }
    std::memcpy(out, d->diffColor, 3 * sizeof(float));
    out[3] = a;
    std::memcpy(out + 4, d->diffColor, 4 * sizeof(float));
    // A see-through surface gives a paler shadow: diffuse 0.2 at opacity 0.75 becomes 0.15 + 0.25
    // = 0.4.
    if (selector == 1 && a != 1.0f)
        for (int k = 0; k < 3; ++k) out[4 + k] = a * d->diffColor[k] + 1.0f - a;
    return 0;
}

ProcSlots makeSlots() {
    ProcSlots s;
    // Defaults go in first so the assignments below override them.
    procDefaultSlots(&s);
    s.create = adsCreate;
    s.declare = adsDeclare;
    s.prepare = adsPrepare;
    s.destroy = procRelease;
    // Only the starting value; adsPrepare sets the instance's own slot, to constantColourShade for
    // type 0.
    s.shade = adsShade;
    s.query = adsQuery;
    return s;
}

}  // namespace

const ProcSlots kAdsSlots = makeSlots();

}  // namespace vlr
