// Colour compositors: "lirp" (mix two linked procedures by a per-sample
// factor), "select" (mix by the opacity of a third colour array), "overlay"
// (a foreground over a background) and "inset" (one procedure inside a
// rectangle of texture space, another outside, with a soft border). The two
// inputs are evaluated by the compositor itself, only when a sample needs
// them; a missing link leaves the array with its constant value.
#include <cmath>
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/procs/builtin.h"
#include "core/render/procs/params.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/shaders/shaders.h"

namespace vlr {

namespace {

using Colours = float[32][8];

// Copying the bytes is the defined way to view a float as an integer; a pointer cast would break
// the aliasing rules.
int32_t asBits(float f) {
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i;
}

constexpr int32_t kOneBits = 0x3F800000;  // 1.0f

// The shading arrays a bumping input may change, saved for the capacity.
struct SavedArrays {
    // A null pointer means that the context had no such array or that nothing was saved;
    // restoreArrays then skips it.
    float* normal = nullptr;
    float* reflection = nullptr;
    float* facing = nullptr;
};

// Clearing the pointers afterwards lets the struct be freed again or reused without releasing the
// same block twice.
void freeSaved(SavedArrays* s) {
    procFree(s->normal);
    procFree(s->reflection);
    procFree(s->facing);
    *s = SavedArrays{};
}

// Copies the whole capacity and not just the n samples being shaded, because restoreArrays writes
// back the same length. The copies belong to the caller until freeSaved. If one allocation fails,
// those already made are freed and nothing stays behind.
RenderStatus saveArrays(const ShadingContext* sc, SavedArrays* s) {
    const size_t c = sc->capacity;
    auto copy = [&](const float* src, size_t per, float** dst) {
        // An absent array is not an error: the saved pointer stays null and the copy counts as
        // done.
        if (src == nullptr) return true;
        *dst = static_cast<float*>(procAlloc(c * per * sizeof(float)));
        if (*dst == nullptr) return false;
        std::memcpy(*dst, src, c * per * sizeof(float));
        return true;
    };
    if (!copy(sc->normal, 3, &s->normal) || !copy(sc->reflection, 3, &s->reflection) ||
        !copy(sc->facing, 1, &s->facing)) {
        freeSaved(s);
        return rsNoMemory;
    }
    return 0;
}

// Leaves the saved copies in place, so one save can serve several restores: evalBoth uses it
// between the inputs and the shade function after them.
void restoreArrays(ShadingContext* sc, const SavedArrays* s) {
    const size_t c = sc->capacity;
    if (s->normal) std::memcpy(sc->normal, s->normal, c * 3 * sizeof(float));
    if (s->reflection) std::memcpy(sc->reflection, s->reflection, c * 3 * sizeof(float));
    if (s->facing) std::memcpy(sc->facing, s->facing, c * sizeof(float));
}

// Runs the procedure linked to the named parameter, which leaves its colours in that parameter's
// array in the instance data. A name that is not in the parameter list counts as success and
// evaluates nothing.
RenderStatus evalInput(ProcInstance* p, ShadingContext* sc, const char* name, int32_t n) {
    const int32_t i = paramIndex(p, name);
    return i < 0 ? 0 : execLink(p, sc, i, n);
}

// Rows of Colours lie next to each other and out has the same layout, so n samples can go in one
// copy of 8 * n floats.
void copyOut(void* out, const Colours c, int32_t n) {
    std::memcpy(out, c, sizeof(float) * 8 * static_cast<size_t>(n));
}

// Both inputs, the second after the first, with the shading arrays put back
// between and after them when the instance bumps normals.
RenderStatus evalBoth(ProcInstance* p, ShadingContext* sc, const char* first, const char* second,
                      int32_t n, bool save, SavedArrays* saved) {
    // The save has to come before the first input runs, since that input may already change the
    // arrays.
    if (save)
        if (RenderStatus rc = saveArrays(sc, saved); rc != 0) return rc;
    RenderStatus rc = evalInput(p, sc, first, n);
    if (rc == 0) {
        // Gives the second input the same normals, reflections and facing values as the first one
        // received, instead of those the first left behind.
        if (save) restoreArrays(sc, saved);
        rc = evalInput(p, sc, second, n);
    }
    // On failure the copies are released here. On success they stay with the caller, which does
    // the last restore and then frees them.
    if (rc != 0) freeSaved(saved);
    return rc;
}

// --- lirp and select -----------------------------------------------------------

struct MixData {
    // One layout serves both lirp and select: lirp takes its factor from blend, select from the
    // fourth float of each row of select. The arrays hold 32 samples, which bounds n in the shade
    // functions.
    Colours shader0, shader1, select;
    float blend[32];
    float shadowColor[8], lineColor[8];
};

#define MX(field) static_cast<int32_t>(offsetof(MixData, field))
// The two shaders are linked on demand, so they run only when evalInput asks for them. The blend
// factor is linked to run beforehand, which is why lirpShade can read it without evaluating
// anything.
constexpr ParamSpec kLirpParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"shader0", 34, kLinkOnDemand, MX(shader0)},
    {"shader1", 34, kLinkOnDemand, MX(shader1)},
    {"blend", 26, kLinkBefore, MX(blend)},
    {"shadowColor", 14, kLinkValue, MX(shadowColor)},
    {"lineColor", 14, kLinkValue, MX(lineColor)},
    {"after", 0, kLinkAfter, kNoStorage},
};
// Differs from the lirp list only in its factor. Both lists have seven entries, the count that
// mixCreate passes to procBuild.
constexpr ParamSpec kSelectParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"shader0", 34, kLinkOnDemand, MX(shader0)},
    {"shader1", 34, kLinkOnDemand, MX(shader1)},
    {"select", 34, kLinkBefore, MX(select)},
    {"shadowColor", 14, kLinkValue, MX(shadowColor)},
    {"lineColor", 14, kLinkValue, MX(lineColor)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef MX

// With nothing linked the factors are 1, so the result is the constant colour of shader1, all
// ones; shader0 starts as all zeros. The defaults must follow procBuild, which provides the data
// block.
RenderStatus mixCreate(ProcInstance* p, const ParamSpec* specs) {
    if (RenderStatus rc = procBuild(p, sizeof(MixData), specs, 7); rc != 0) return rc;
    auto* d = procData<MixData>(p);
    const float zero[8] = {0, 0, 0, 0, 0, 0, 0, 0}, one[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    fillColours(&d->shader0[0][0], zero);
    fillColours(&d->shader1[0][0], one);
    // Only the opacity is set, as it is the one float of each row that selectShade reads.
    for (auto& s : d->select) s[3] = 1.0f;
    for (float& b : d->blend) b = 1.0f;
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    return 0;
}

RenderStatus lirpCreate(ProcInstance* p) {
    return mixCreate(p, kLirpParams);
}
RenderStatus selectCreate(ProcInstance* p) {
    return mixCreate(p, kSelectParams);
}

// Adds nothing to the requirement mask, since the compositors that use it read no shading array
// directly.
RenderStatus typeOnlyDeclare(ProcInstance*, uint32_t*, uint16_t* type) {
    *type = kResultColourArray;
    return 0;
}

// Every factor at least 1.0 (bit patterns as signed integers) / every
// factor at or below 0 (the first as a float).
bool allOne(const float* f, int32_t n, int32_t stride) {
    // The stride is 1 for a plain array of factors and 8 when the factor is the opacity inside
    // rows of colours. Anything above 1 also passes, so 1.5 counts as full.
    for (int32_t i = 0; i < n; ++i)
        if (asBits(f[i * stride]) < kOneBits) return false;
    return true;
}
bool allZero(const float* f, int32_t n, int32_t stride) {
    // Written as a negated test so that a NaN in the first factor gives false. The first element
    // is read before the loop, so n must be at least 1.
    if (!(f[0] <= 0)) return false;
    for (int32_t i = 1; i < n; ++i)
        if (asBits(f[i * stride]) > 0) return false;
    return true;
}

// A linear mix of all eight floats, with w the share of b. For a = 0.2, b = 0.6 and w = 0.25 it
// gives 0.15 + 0.15 = 0.3.
void mixInto(float* out, const float* a, const float* b, float w) {
    for (int k = 0; k < 8; ++k) out[k] = a[k] * (1 - w) + b[k] * w;
}

// Tests the factors of the whole run first: if all are at least 1, or all at or below 0, one input
// is enough and the other is never evaluated. Only a run with mixed factors pays for both inputs.
RenderStatus lirpShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    auto* d = procData<MixData>(p);
    if (allOne(d->blend, n, 1)) {
        if (RenderStatus rc = evalInput(p, sc, "shader1", n); rc != 0) return rc;
        copyOut(out, d->shader1, n);
        return 0;
    }
    if (allZero(d->blend, n, 1)) {
        if (RenderStatus rc = evalInput(p, sc, "shader0", n); rc != 0) return rc;
        copyOut(out, d->shader0, n);
        return 0;
    }
    SavedArrays saved;
    // The same mask bit that bumpmap requests tells whether an input may change the normals;
    // without it the copies would be wasted work.
    const bool save = (p->requirementMask & 0x80000) != 0;
    if (RenderStatus rc = evalBoth(p, sc, "shader0", "shader1", n, save, &saved); rc != 0)
        return rc;
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < n; ++i) {
        // Factors outside 0..1 select one input whole, so mixInto never extrapolates: 1.3 copies
        // shader1 and -0.2 copies shader0.
        const float b = d->blend[i];
        if (b >= 1.0f)
            std::memcpy(o + 8 * i, d->shader1[i], 8 * sizeof(float));
        else if (b <= 0)
            std::memcpy(o + 8 * i, d->shader0[i], 8 * sizeof(float));
        else
            mixInto(o + 8 * i, d->shader0[i], d->shader1[i], b);
    }
    // The restore comes after mixing and before the free, so that later users of the context find
    // the arrays as they were. When nothing was saved, freeSaved only sees null pointers.
    if (save) restoreArrays(sc, &saved);
    freeSaved(&saved);
    return 0;
}

// Follows the same three cases as lirpShade, with the opacity of the select colours as the factor;
// the colour part of select plays no role.
RenderStatus selectShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    auto* d = procData<MixData>(p);
    // Points at the opacity of the first row, so a stride of 8 steps from one sample's opacity to
    // the next.
    const float* s = &d->select[0][3];
    if (allOne(s, n, 8)) {
        if (RenderStatus rc = evalInput(p, sc, "shader1", n); rc != 0) return rc;
        copyOut(out, d->shader1, n);
        return 0;
    }
    if (allZero(s, n, 8)) {
        if (RenderStatus rc = evalInput(p, sc, "shader0", n); rc != 0) return rc;
        copyOut(out, d->shader0, n);
        return 0;
    }
    if (RenderStatus rc = evalInput(p, sc, "shader1", n); rc != 0) return rc;
    if (RenderStatus rc = evalInput(p, sc, "shader0", n); rc != 0) return rc;
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < n; ++i) {
        const float w = d->select[i][3];
        if (w >= 1.0f)
            std::memcpy(o + 8 * i, d->shader1[i], 8 * sizeof(float));
        else if (w <= 0)
            std::memcpy(o + 8 * i, d->shader0[i], 8 * sizeof(float));
        else
            mixInto(o + 8 * i, d->shader0[i], d->shader1[i], w);
    }
    return 0;
}

// Serves lirp and select alike, as both keep these two colours in MixData.
RenderStatus mixQuery(ProcInstance* p, float out[8], int32_t selector) {
    auto* d = procData<MixData>(p);
    return queryPatternColour(d->shadowColor, d->lineColor, out, selector);
}

// --- overlay -------------------------------------------------------------------

struct OverlayData {
    // The foreground is evaluated before shading, because its opacity decides whether the
    // background is needed at all.
    Colours background, foreground;
    float shadowColor[8], lineColor[8];
};

#define OV(field) static_cast<int32_t>(offsetof(OverlayData, field))
constexpr ParamSpec kOverlayParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"background", 34, kLinkOnDemand, OV(background)},
    {"foreground", 34, kLinkBefore, OV(foreground)},
    {"shadowColor", 14, kLinkValue, OV(shadowColor)},
    {"lineColor", 14, kLinkValue, OV(lineColor)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef OV

// The unlinked foreground is opaque red. Its opacity of 1 takes the early exit in overlayShade, so
// the result is red whatever the background is.
RenderStatus overlayCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(OverlayData), kOverlayParams, 6); rc != 0) return rc;
    auto* d = procData<OverlayData>(p);
    const float red[8] = {1, 0, 0, 1, 1, 0, 0, 1};
    fillColours(&d->foreground[0][0], red);
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    return 0;
}

RenderStatus overlayShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    auto* d = procData<OverlayData>(p);
    // A fully opaque foreground hides everything behind it, so the background is not evaluated.
    if (allOne(&d->foreground[0][3], n, 8)) {
        copyOut(out, d->foreground, n);
        return 0;
    }
    if (RenderStatus rc = evalInput(p, sc, "background", n); rc != 0) return rc;
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < n; ++i) {
        const float* F = d->foreground[i];
        const float* B = d->background[i];
        float* r = o + 8 * i;
        const float a = F[3];
        if (a >= 1.0f) {
            std::memcpy(r, F, 8 * sizeof(float));
        } else if (a <= 0) {
            std::memcpy(r, B, 8 * sizeof(float));
        } else {
            // The foreground is weighted by its opacity, and the background by the rest, filtered
            // by the foreground's second colour. With F = 0.8, a = 0.25, B = 0.4 and a filter of 1
            // this is 0.2 + 0.3 = 0.5.
            for (int k = 0; k < 3; ++k) r[k] = F[k] * a + B[k] * F[4 + k] * (1 - a);
            // The uncovered parts multiply: opacities 0.25 and 0.5 leave 0.75 * 0.5 = 0.375 open,
            // so the combined opacity is 0.625.
            r[3] = 1 - (1 - a) * (1 - B[3]);
            // Light passing both layers is filtered by each in turn, hence the product of the
            // second colours.
            for (int k = 0; k < 3; ++k) r[4 + k] = F[4 + k] * B[4 + k];
            r[7] = 0;
        }
    }
    return 0;
}

RenderStatus overlayQuery(ProcInstance* p, float out[8], int32_t selector) {
    auto* d = procData<OverlayData>(p);
    return queryPatternColour(d->shadowColor, d->lineColor, out, selector);
}

// --- inset ---------------------------------------------------------------------

struct InsetData {
    // The fields from outerMin on are derived by insetPrepare. The values c, s, tx and ty are
    // filled only when degrees is not zero, and insetShade reads them under the same condition.
    Colours inside, outside;
    float minUV[2], maxUV[2];
    float blendRegionSize;
    float shadowColor[8], lineColor[8];
    float origin[2];
    float degrees;
    float outerMin[2], outerMax[2];
    float k, c, s, tx, ty;
};

#define IN(field) static_cast<int32_t>(offsetof(InsetData, field))
constexpr ParamSpec kInsetParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"inside", 34, kLinkOnDemand, IN(inside)},
    {"outside", 34, kLinkOnDemand, IN(outside)},
    {"minUV", 10, kLinkValue, IN(minUV)},
    {"maxUV", 10, kLinkValue, IN(maxUV)},
    {"blendRegionSize", 6, kLinkValue, IN(blendRegionSize)},
    {"shadowColor", 14, kLinkValue, IN(shadowColor)},
    {"lineColor", 14, kLinkValue, IN(lineColor)},
    {"origin", 10, kLinkValue, IN(origin)},
    {"degrees", 6, kLinkValue, IN(degrees)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef IN

// The defaults are zeros inside, ones outside and an upper corner at (1, 1).
RenderStatus insetCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(InsetData), kInsetParams, 11); rc != 0) return rc;
    auto* d = procData<InsetData>(p);
    const float zero[8] = {0, 0, 0, 0, 0, 0, 0, 0}, one[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    fillColours(&d->inside[0][0], zero);
    fillColours(&d->outside[0][0], one);
    d->maxUV[0] = d->maxUV[1] = 1.0f;
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    return 0;
}

RenderStatus insetDeclare(ProcInstance*, uint32_t* mask, uint16_t* type) {
    *mask |= 0x10000 | 0x200;
    *type = kResultColourArray;
    return 0;
}

// Derives the rectangle that encloses the border, the slope of the border and the rotation, so
// that the work per sample is only additions and multiplications plus a root in the corners.
RenderStatus insetPrepare(ProcInstance* p, uint32_t) {
    auto* d = procData<InsetData>(p);
    for (int k = 0; k < 2; ++k) {
        d->outerMin[k] = d->minUV[k] - d->blendRegionSize;
        d->outerMax[k] = d->maxUV[k] + d->blendRegionSize;
    }
    // The slope turns a distance into a weight, so a border of 0.2 gives 5. A border of zero gets
    // slope 0 to avoid the division.
    d->k = d->blendRegionSize != 0 ? 1.0f / d->blendRegionSize : 0.0f;
    // The sample point is turned by minus the angle, which has the effect of turning the rectangle
    // by plus the angle.
    if (d->degrees != 0) {
        const double A = -d->degrees * M_PI / 180.0;
        d->c = static_cast<float>(std::cos(A));
        d->s = static_cast<float>(std::sin(A));
        // These offsets keep the origin fixed under the rotation. With 90 degrees about (0.5,
        // 0.5), c is 0, s is -1, tx is 0 and ty is 1, so the point (1, 0.5) moves to (0.5, 0).
        d->tx = (1 - d->c) * d->origin[0] + d->s * d->origin[1];
        d->ty = (1 - d->c) * d->origin[1] - d->s * d->origin[0];
    }
    return 0;
}

// The share of `inside` at (u, v); *kind 1 inside, 2 outside, 0 border.
float insetWeight(const InsetData* d, float u, float v, int* kind) {
    const float *mn = d->minUV, *mx = d->maxUV, *omn = d->outerMin, *omx = d->outerMax;
    *kind = 0;
    // The comparisons are strict, so a point exactly on the edge of the rectangle is handled as
    // border.
    if (mn[0] < u && u < mx[0] && mn[1] < v && v < mx[1]) {
        *kind = 1;
        return 1.0f;
    }
    if (u < omn[0] || u > omx[0] || v < omn[1] || v > omx[1]) {
        *kind = 2;
        return 0.0f;
    }
    float w;
    // Beside a straight edge the weight falls linearly to 0 at the outer rectangle. With an upper
    // edge of 1 and a border of 0.2, v = 1.1 gives (1.2 - 1.1) * 5 = 0.5.
    if (mn[0] < u && u < mx[0]) {
        w = v >= mx[1] ? (omx[1] - v) * d->k : (v - omn[1]) * d->k;
    } else if (mn[1] < v && v < mx[1]) {
        w = u >= mx[0] ? (omx[0] - u) * d->k : (u - omn[0]) * d->k;
    } else {
        // In a corner the weight follows the distance from the corner point, which rounds the
        // border. With the same numbers, (1.06, 1.08) lies 0.1 away and gets 0.5.
        const float du = u >= mx[0] ? u - mx[0] : u - mn[0];
        const float dv = v >= mx[1] ? v - mx[1] : v - mn[1];
        w = 1 - std::sqrt(du * du + dv * dv) * d->k;
    }
    // The clamp matters in the corners: (1.2, 1.2) is about 0.28 from the corner, which would give
    // roughly -0.41. It also produces the exact 0 and 1 that insetShade compares against.
    return w < 0 ? 0.0f : (w > 1 ? 1.0f : w);
}

// Works out all weights first, then evaluates one input if the whole run lies on one side and both
// otherwise.
RenderStatus insetShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    auto* d = procData<InsetData>(p);
    float w[32];
    bool allIn = true, allOut = true;
    for (int32_t i = 0; i < n; ++i) {
        // Without texture coordinates each sample is placed at (0, 0) before the rotation.
        float u = sc->uv ? sc->uv[2 * i] : 0, v = sc->uv ? sc->uv[2 * i + 1] : 0;
        if (d->degrees != 0) {
            const float ru = d->c * u - d->s * v + d->tx, rv = d->s * u + d->c * v + d->ty;
            u = ru;
            v = rv;
        }
        int kind = 0;
        w[i] = insetWeight(d, u, v, &kind);
        // Uses the kind and not the weight, so a border sample whose weight happens to be 0 or 1
        // still sends the run down the general path, where it is copied whole.
        allIn = allIn && kind == 1;
        allOut = allOut && kind == 2;
    }
    if (allIn || allOut) {
        const char* which = allIn ? "inside" : "outside";
        if (RenderStatus rc = evalInput(p, sc, which, n); rc != 0) return rc;
        copyOut(out, allIn ? d->inside : d->outside, n);
        return 0;
    }
    SavedArrays saved;
    const bool save = (p->requirementMask & 0x80000) != 0;
    if (RenderStatus rc = evalBoth(p, sc, "inside", "outside", n, save, &saved); rc != 0) return rc;
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < n; ++i) {
        if (w[i] == 1.0f)
            std::memcpy(o + 8 * i, d->inside[i], 8 * sizeof(float));
        else if (w[i] == 0.0f)
            std::memcpy(o + 8 * i, d->outside[i], 8 * sizeof(float));
        else
            mixInto(o + 8 * i, d->outside[i], d->inside[i], w[i]);
    }
    if (save) restoreArrays(sc, &saved);
    freeSaved(&saved);
    return 0;
}

RenderStatus insetQuery(ProcInstance* p, float out[8], int32_t selector) {
    auto* d = procData<InsetData>(p);
    return queryPatternColour(d->shadowColor, d->lineColor, out, selector);
}

// --- ramp and cinterp ------------------------------------------------------------

struct RampData {
    // The table is built from the two ramp limits by rampPrepare; rampShade looks it up with the
    // extra value chosen by slot.
    char name[64];
    int32_t ramp[2];
    int32_t slot;
    float shadowColor[8], lineColor[8];
    float table[256][4];
};

#define RP(field) static_cast<int32_t>(offsetof(RampData, field))
constexpr ParamSpec kRampParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"name", 25, kLinkValue, RP(name)},
    {"ramp", 15, kLinkValue, RP(ramp)},
    {"slot", 3, kLinkValue, RP(slot)},
    {"shadowColor", 14, kLinkValue, RP(shadowColor)},
    {"lineColor", 14, kLinkValue, RP(lineColor)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef RP

// The upper limit starts at 255, the last table index, so the ramp runs to the end of the table
// unless a limit is given.
RenderStatus rampCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(RampData), kRampParams, 7); rc != 0) return rc;
    auto* d = procData<RampData>(p);
    d->ramp[1] = 255;
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    return 0;
}

RenderStatus rampDeclare(ProcInstance*, uint32_t* mask, uint16_t* type) {
    *mask |= 0x100000 | 0x200 | 0x400;
    *type = kResultColourArray;
    return 0;
}

// Fills all 256 entries: 0 below the first limit, a straight rise between the limits and 1 from
// the last limit on. Limits of 100 and 104 give 0, 0.25, 0.5, 0.75 and 1 at entries 100 to 104.
RenderStatus rampPrepare(ProcInstance* p, uint32_t) {
    auto* d = procData<RampData>(p);
    if (d->ramp[0] < 0) d->ramp[0] = 0;
    if (d->ramp[1] > 255) d->ramp[1] = 255;
    // Indices beyond the table are kept within it.
    const int32_t first = d->ramp[0] > 256 ? 256 : d->ramp[0];
    // After this, last lies in 0..255 and first in 0..256, so equal or crossed limits are caught
    // by the comparison below and the division never sees a zero.
    const int32_t last = d->ramp[1] < 0 ? 0 : d->ramp[1];
    float v = 0;
    for (int32_t i = 0; i < 256; ++i) {
        float x;
        // Equal or crossed limits turn the ramp into a hard step at last: 128 and 128 give 0 up to
        // entry 127 and 1 from 128.
        if (first >= last) {
            x = i < last ? 0.0f : 1.0f;
        } else if (i < first) {
            x = 0;
        } else if (i < last) {
            // The first entry of the rise stays at 0; each later one adds one step to the running
            // sum.
            if (i > first) v += 1.0f / static_cast<float>(last - first);
            x = v;
        } else {
            x = 1.0f;
        }
        // Repeated addition can round to slightly above 1, so the sum is capped.
        if (x >= 1.0f) x = 1.0f;
        // All four floats get the same value, so the opacity follows the ramp together with the
        // grey level.
        for (float& c : d->table[i]) c = x;
    }
    return 0;
}

RenderStatus rampShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    auto* d = procData<RampData>(p);
    // Valid slots are 0 to extraCount - 1: with two extras, slot 1 passes and slot 2 is refused
    // before anything is read.
    if (d->slot < 0 || sc->extraCount - 1 < d->slot || sc->extra == nullptr)
        return rsInsufficientExtras;
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < n; ++i) {
        float x = sc->extra[d->slot * kExtraStride + i];
        // The negated test sends NaN to 0 along with negative values. This must precede the index
        // below, as converting an out-of-range float to an integer is undefined.
        x = !(x > 0) ? 0.0f : (x > 1 ? 1.0f : x);
        // The index is truncated, not rounded: 0.5 gives 127, and 1 gives the last entry, 255.
        const float* c = d->table[static_cast<int32_t>(x * 255.0f)];
        std::memcpy(o + 8 * i, c, 4 * sizeof(float));
        std::memcpy(o + 8 * i + 4, c, 4 * sizeof(float));
    }
    return 0;
}

RenderStatus rampQuery(ProcInstance* p, float out[8], int32_t selector) {
    auto* d = procData<RampData>(p);
    return queryPatternColour(d->shadowColor, d->lineColor, out, selector);
}

// Holds only the two query colours; the shaded colour comes straight from the context.
struct CinterpData {
    float shadowColor[8], lineColor[8];
};

constexpr ParamSpec kCinterpParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"shadowColor", 14, kLinkValue, static_cast<int32_t>(offsetof(CinterpData, shadowColor))},
    {"lineColor", 14, kLinkValue, static_cast<int32_t>(offsetof(CinterpData, lineColor))},
    {"after", 0, kLinkAfter, kNoStorage},
};

RenderStatus cinterpCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(CinterpData), kCinterpParams, 4); rc != 0) return rc;
    auto* d = procData<CinterpData>(p);
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    return 0;
}

RenderStatus cinterpDeclare(ProcInstance*, uint32_t* mask, uint16_t* type) {
    *mask |= 0x40000 | 0x200 | 0x400;
    *type = kResultColourArray;
    return 0;
}

// Copies the four floats of each sample's vertex colour into both halves of the result. Without
// vertex colours all eight are zero, opacity included.
RenderStatus cinterpShade(ProcInstance*, ShadingContext* sc, void* out, int32_t n) {
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < n; ++i) {
        const float zero[4] = {0, 0, 0, 0};
        const float* c = sc->vertexColor ? sc->vertexColor + 4 * i : zero;
        std::memcpy(o + 8 * i, c, 4 * sizeof(float));
        std::memcpy(o + 8 * i + 4, c, 4 * sizeof(float));
    }
    return 0;
}

RenderStatus cinterpQuery(ProcInstance* p, float out[8], int32_t selector) {
    auto* d = procData<CinterpData>(p);
    return queryPatternColour(d->shadowColor, d->lineColor, out, selector);
}

// Starts from the default slots, so an entry not set here keeps its default. All six procedures
// share procRelease, since their data blocks hold no further resources.
ProcSlots slots(RenderStatus (*create)(ProcInstance*),
                RenderStatus (*declare)(ProcInstance*, uint32_t*, uint16_t*),
                RenderStatus (*prepare)(ProcInstance*, uint32_t),
                RenderStatus (*shade)(ProcInstance*, ShadingContext*, void*, int32_t),
                RenderStatus (*query)(ProcInstance*, float*, int32_t)) {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = create;
    s.declare = declare;
    s.prepare = prepare;
    s.shade = shade;
    s.destroy = procRelease;
    s.query = query;
    return s;
}

}  // namespace

// This and the tables below are filled by function calls at start-up, so a static initialiser in
// another source file must not rely on them being ready.
const ProcSlots kLirpSlots = slots(lirpCreate, typeOnlyDeclare, nullFuncZero, lirpShade, mixQuery);
const ProcSlots kSelectSlots =
    slots(selectCreate, typeOnlyDeclare, nullFuncZero, selectShade, mixQuery);
const ProcSlots kOverlaySlots =
    slots(overlayCreate, typeOnlyDeclare, nullFuncZero, overlayShade, overlayQuery);
const ProcSlots kInsetSlots =
    slots(insetCreate, insetDeclare, insetPrepare, insetShade, insetQuery);
const ProcSlots kRampSlots = slots(rampCreate, rampDeclare, rampPrepare, rampShade, rampQuery);
const ProcSlots kCinterpSlots =
    slots(cinterpCreate, cinterpDeclare, nullFuncZero, cinterpShade, cinterpQuery);

}  // namespace vlr
