// "fog" (an atmosphere) blends the run's surface colours toward a fog colour
// by depth; "grooves" (run before a surface shader) tilts the normals near
// the edges of each texture tile, so a surface looks divided into tiles.
// Both write no typed result and change the shading context in place.
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/procs/builtin.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/shaders/lighting.h"
#include "core/render/shaders/shaders.h"

namespace vlr {

namespace {

// The parameter table fills every field but slope, which fogPrepare derives so that fogShade does
// no division per sample. The struct must stay standard-layout, because the table reaches its
// fields through offsetof.
struct FogData {
    float nearDist, farDist, nearPct, farPct;
    float color[4];
    float slope;
};

#define FG(field) static_cast<int32_t>(offsetof(FogData, field))
constexpr ParamSpec kFogParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},  {"nearDist", 6, kLinkValue, FG(nearDist)},
    {"farDist", 6, kLinkValue, FG(farDist)}, {"nearPct", 6, kLinkValue, FG(nearPct)},
    {"farPct", 6, kLinkValue, FG(farPct)},   {"color", 13, kLinkValue, FG(color)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef FG

RenderStatus fogCreate(ProcInstance* p) {
    // The count must equal the entries in kFogParams, and the defaults can go in only once
    // procBuild has succeeded. color[3] gets no default because fogShade reads only red, green and
    // blue.
    if (RenderStatus rc = procBuild(p, sizeof(FogData), kFogParams, 7); rc != 0) return rc;
    auto* d = procData<FogData>(p);
    d->nearDist = 100.0f;
    d->farDist = 32768.0f;
    d->nearPct = 0.0f;
    d->farPct = 1.0f;
    d->color[0] = d->color[1] = d->color[2] = 0.7f;
    return 0;
}

RenderStatus fogDeclare(ProcInstance*, uint32_t* mask, uint16_t* type) {
    *mask |= 0x1000;
    *type = kResultNone;
    return 0;
}

RenderStatus fogPrepare(ProcInstance* p, uint32_t) {
    auto* d = procData<FogData>(p);
    const float span = d->farDist - d->nearDist;
    // A span below 0.0004, zero and negative ones included, gives slope 0 instead of a huge or
    // infinite one, so depth no longer changes f. With the defaults the slope is 1 / 32668.
    d->slope = span >= 0.0004f ? (d->farPct - d->nearPct) / span : 0.0f;
    return 0;
}

RenderStatus fogShade(ProcInstance* p, ShadingContext* sc, void*, int32_t n) {
    auto* d = procData<FogData>(p);
    if (sc->position == nullptr || sc->result == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        float* R = sc->result + 8 * i;
        const float z = sc->position[3 * i + 2];
        // With the defaults, z = 16434 gives 16334 / 32668 = 0.5, while z = 50 comes out negative
        // and is raised to nearPct, 0.
        float f = (z - d->nearDist) * d->slope + d->nearPct;
        if (f < d->nearPct) f = d->nearPct;
        if (f > d->farPct) f = d->farPct;
        // The negated test also skips a NaN f, leaving the sample as it was.
        if (!(f > 0)) continue;
        for (int k = 0; k < 3; ++k) R[k] = d->color[k] * f + R[k] * (1 - f);
        // The fog covers part of what the surface lets through: opacity 0.5 and f 0.5 give 1 - 0.5
        // x 0.5 = 0.75. A negative opacity has no such reading, so f alone is taken.
        R[3] = R[3] >= 0 ? 1 - (1 - R[3]) * (1 - f) : f;
        for (int k = 0; k < 3; ++k) R[4 + k] *= d->color[k];
    }
    return 0;
}

struct GroovesData {
    float scale[2], offset[2];
    uint8_t repeat;
    float amp, D;
    float invScale[2], scaledOffset[2], d, oneMinusD, ampCopy;
};

#define GV(field) static_cast<int32_t>(offsetof(GroovesData, field))
constexpr ParamSpec kGrooveParams[] = {
    {"before", 0, kLinkBefore, kNoStorage}, {"scale", 10, kLinkValue, GV(scale)},
    {"offset", 10, kLinkValue, GV(offset)}, {"repeat", 1, kLinkValue, GV(repeat)},
    {"amp", 6, kLinkValue, GV(amp)},        {"D", 6, kLinkValue, GV(D)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef GV

RenderStatus groovesCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(GroovesData), kGrooveParams, 7); rc != 0) return rc;
    auto* d = procData<GroovesData>(p);
    d->scale[0] = d->scale[1] = 1.0f;
    d->amp = 1.0f;
    d->D = 0.25f;
    return 0;
}

RenderStatus groovesDeclare(ProcInstance*, uint32_t* mask, uint16_t* type) {
    *mask |= 0x2000 | 0x80000 | 0x10000 | 0x8000;
    *type = kResultNone;
    return 0;
}

RenderStatus groovesPrepare(ProcInstance* p, uint32_t) {
    auto* d = procData<GroovesData>(p);
    for (int k = 0; k < 2; ++k) {
        // groovesShade computes uv x invScale - scaledOffset, which is (uv - offset) / scale: uv
        // 2.75, offset 0.5 and scale 2 give 1.375 - 0.25 = 1.125, so 0.125 inside the tile.
        d->invScale[k] = 1.0f / d->scale[k];
        d->scaledOffset[k] = d->offset[k] / d->scale[k];
    }
    d->d = d->D;
    d->oneMinusD = 1.0f - d->D;
    d->ampCopy = d->amp;
    return 0;
}

// The position inside the tile: trunc(x 65536) AND 0xFFFF over 65536.
float tileFraction(float x) {
    // The mask keeps the tiles running evenly through zero: -0.25 becomes -16384, whose low 16
    // bits are 49152, or 0.75.
    const auto fixed = static_cast<int64_t>(x * 65536.0f);
    return static_cast<float>(fixed & 0xFFFF) / 65536.0f;
}

}  // namespace

// The groove slopes (gu, gv) at a tile position (su, sv).
void grooveSlopes(float su, float sv, float amp, float D, float* gu, float* gv) {
    *gu = *gv = 0;
    // The diagonals cut the tile into four triangles, one per edge, so at most one slope is set.
    // With D = 0.25, (0.1, 0.5) gives gu = amp, (0.5, 0.9) gives gv = -amp, and the centre stays
    // flat.
    if (sv > su) {
        if (1 - sv > su) {
            if (su < D) *gu = amp;
        } else if (sv > 1 - D) {
            *gv = -amp;
        }
    } else {
        if (1 - sv > su) {
            if (sv < D) *gv = amp;
        } else if (su > 1 - D) {
            *gu = -amp;
        }
    }
}

namespace {

RenderStatus groovesShade(ProcInstance* p, ShadingContext* sc, void*, int32_t n) {
    auto* d = procData<GroovesData>(p);
    if (sc->uv == nullptr || sc->normal == nullptr || sc->bumpU == nullptr) return 0;
    for (int32_t i = 0; i < n; ++i) {
        const float su = tileFraction(sc->uv[2 * i] * d->invScale[0] - d->scaledOffset[0]);
        const float sv = tileFraction(sc->uv[2 * i + 1] * d->invScale[1] - d->scaledOffset[1]);
        float g[2];
        grooveSlopes(su, sv, d->ampCopy, d->d, &g[0], &g[1]);
        if (g[0] == 0 && g[1] == 0) continue;
        // A view of the context whose arrays start at this sample.
        ShadingContext one = *sc;
        // bump counts samples from 0, so each array is advanced by its own stride, and its writes
        // still land in the run's arrays. The optional arrays stay null when absent, because bump
        // tests them for null.
        one.normal = sc->normal + 3 * i;
        one.bumpU = sc->bumpU + 3 * i;
        one.bumpV = sc->bumpV + 3 * i;
        one.position = sc->position ? sc->position + 3 * i : nullptr;
        one.reflection = sc->reflection ? sc->reflection + 3 * i : nullptr;
        one.facing = sc->facing ? sc->facing + i : nullptr;
        if (RenderStatus rc = bump(&one, g, 1.0f, 1); rc != 0) return rc;
    }
    return 0;
}

ProcSlots slots(RenderStatus (*create)(ProcInstance*),
                RenderStatus (*declare)(ProcInstance*, uint32_t*, uint16_t*),
                RenderStatus (*prepare)(ProcInstance*, uint32_t),
                RenderStatus (*shade)(ProcInstance*, ShadingContext*, void*, int32_t)) {
    ProcSlots s;
    // The defaults go in first, or they would overwrite the slots set below.
    procDefaultSlots(&s);
    s.create = create;
    s.declare = declare;
    s.prepare = prepare;
    s.shade = shade;
    s.destroy = procRelease;
    return s;
}

}  // namespace

const ProcSlots kFogSlots = slots(fogCreate, fogDeclare, fogPrepare, fogShade);
const ProcSlots kGroovesSlots = slots(groovesCreate, groovesDeclare, groovesPrepare, groovesShade);

}  // namespace vlr
