// "local": a point light at a position, with distance falloff. This build
// lights without shadow maps or shadow rays: the six map names and the map
// settings are parsed and kept, and the light shines unshadowed.
#include <cmath>
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/lights/light_common.h"
#include "core/render/lights/light_geom.h"
#include "core/render/lights/light_slots.h"
#include "core/render/procs/builtin.h"
#include "core/render/shading_utils.h"

namespace vlr {

namespace {

struct LocalData {
    float position[3];
    float colour[4], current[4];
    float intensity;
    int16_t flags;
    float falloff[3];
    int32_t falloffOn;
    float minBias, maxBias;
    char mapNames[6][64];
    int32_t xRes, yRes;
    float resFactor;
    int32_t numSamples;
    float hither, yon, noise;
    float* dirs;
    float savedColour[4], savedDir[3];
    float givenPosition[3];  // before the state's matrix
    int32_t givenSamples, captured;
};

#define LOC(field) static_cast<int32_t>(offsetof(LocalData, field))
constexpr ParamSpec kParams[] = {
    {"position", 9, kLinkValue, LOC(position)},
    {"color", 13, kLinkValue, LOC(colour)},
    {"intensity", 6, kLinkValue, LOC(intensity)},
    {"flags", 2, kLinkValue, LOC(flags)},
    {"falloff", 9, kLinkValue, LOC(falloff)},
    {"minBias", 6, kLinkValue, LOC(minBias)},
    {"maxBias", 6, kLinkValue, LOC(maxBias)},
    {"sMapName0", 25, kLinkValue, LOC(mapNames[0])},
    {"sMapName1", 25, kLinkValue, LOC(mapNames[1])},
    {"sMapName2", 25, kLinkValue, LOC(mapNames[2])},
    {"sMapName3", 25, kLinkValue, LOC(mapNames[3])},
    {"sMapName4", 25, kLinkValue, LOC(mapNames[4])},
    {"sMapName5", 25, kLinkValue, LOC(mapNames[5])},
    {"xRes", 3, kLinkValue, LOC(xRes)},
    {"yRes", 3, kLinkValue, LOC(yRes)},
    {"resFactor", 6, kLinkValue, LOC(resFactor)},
    {"numSamples", 3, kLinkValue, LOC(numSamples)},
    {"hither", 6, kLinkValue, LOC(hither)},
    {"yon", 6, kLinkValue, LOC(yon)},
    {"noise", 6, kLinkValue, LOC(noise)},
};
#undef LOC
constexpr int32_t kParamCount = sizeof kParams / sizeof kParams[0];

LocalData* data(ProcInstance* p) {
    return procData<LocalData>(p);
}

RenderStatus localCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(LocalData), kParams, kParamCount); rc != 0) return rc;
    LocalData* d = data(p);
    for (int k = 0; k < 4; ++k) d->colour[k] = 1.0f;
    d->intensity = 1.0f;
    d->falloff[0] = 1.0f;
    d->minBias = 2.0f;
    d->maxBias = 4.0f;
    d->xRes = d->yRes = 256;
    d->resFactor = 3.0f;
    d->numSamples = 10;
    d->hither = d->yon = -1.0f;
    d->noise = 0.2f;
    return 0;
}

RenderStatus localDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    const LocalData* d = data(p);
    if (d->flags & kLightTracedShadows)
        *mask |= 0x2000 | 0x1000000 | 0x800000;
    else if (d->flags & kLightShadowMap)
        *mask |= 0x2000;
    *mask |= 0x1000 | 0x200;
    *type = kResultNone;
    return 0;
}

RenderStatus localPrepare(ProcInstance* p, uint32_t) {
    LocalData* d = data(p);
    if (!d->captured) {
        std::memcpy(d->givenPosition, d->position, sizeof d->position);
        d->givenSamples = d->numSamples;
        d->captured = 1;
    }
    std::memcpy(d->position, d->givenPosition, sizeof d->position);
    d->numSamples = d->givenSamples;
    std::memcpy(d->current, d->colour, sizeof d->current);
    lightSettleMapSettings(&d->resFactor, &d->numSamples);
    d->falloffOn = falloffActive(d->falloff);
    return 0;
}

RenderStatus localTransform(ProcInstance* p, const float m[16], const float[16]) {
    shaderTransformPoint(m, data(p)->givenPosition, data(p)->position);
    return 0;
}

RenderStatus localLightDirection(ProcInstance* p, ShadingContext* sc, float* dir, int32_t n) {
    data(p)->dirs = dir;
    return getLocLitDir(sc, data(p)->position, dir, n);
}

RenderStatus localShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    LocalData* d = data(p);
    auto* o = static_cast<float*>(out);
    fillLightColours(o, d->current, n);
    if (d->falloffOn) falloff(d->position, sc, n, o, d->falloff);
    return 0;
}

ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = localCreate;
    s.declare = localDeclare;
    s.prepare = localPrepare;
    s.destroy = procRelease;
    s.shade = localShade;
    s.lightDirection = localLightDirection;
    s.transform = localTransform;
    s.resetShadowing = lightResetShadowing<LocalData>;
    s.applyShadowFilter = lightApplyShadowFilter<LocalData, false>;
    s.lightProperties = lightProperties<LocalData>;
    s.saveState = lightSaveColourDir<LocalData>;
    s.restoreState = lightRestoreColourDir<LocalData>;
    return s;
}

}  // namespace

const ProcSlots kLocalSlots = makeSlots();

}  // namespace vlr
