// "infinite": a parallel light from a direction (the direction towards the
// light). Without shadow flags it is constant: its directions and colours
// are computed once at set-up. This build lights without shadow maps or
// shadow rays: the map settings are parsed and kept.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/render/lights/light_common.h"
#include "core/render/lights/light_geom.h"
#include "core/render/lights/light_slots.h"
#include "core/render/matrix.h"
#include "core/render/procs/builtin.h"
#include "core/render/shading_utils.h"

namespace vlr {

namespace {

struct InfiniteData {
    float direction[3], up[3];
    float colour[4], current[4];
    float intensity;
    int16_t flags;
    float minBias, maxBias;
    char mapName[64];
    int32_t xRes, yRes;
    float resFactor;
    int32_t numSamples;
    float hither, yon, noise;
    float camOrigin[3];
    float projPlaneSize;
    float savedColour[4];
    float givenDirection[3], givenUp[3];  // before the state's matrix
    int32_t givenSamples, captured;
};

#define INF(field) static_cast<int32_t>(offsetof(InfiniteData, field))
constexpr ParamSpec kParams[] = {
    {"direction", 9, kLinkValue, INF(direction)},
    {"color", 13, kLinkValue, INF(colour)},
    {"intensity", 6, kLinkValue, INF(intensity)},
    {"flags", 2, kLinkValue, INF(flags)},
    {"minBias", 6, kLinkValue, INF(minBias)},
    {"maxBias", 6, kLinkValue, INF(maxBias)},
    {"sMapName", 25, kLinkValue, INF(mapName)},
    {"xRes", 3, kLinkValue, INF(xRes)},
    {"yRes", 3, kLinkValue, INF(yRes)},
    {"resFactor", 6, kLinkValue, INF(resFactor)},
    {"numSamples", 3, kLinkValue, INF(numSamples)},
    {"hither", 6, kLinkValue, INF(hither)},
    {"yon", 6, kLinkValue, INF(yon)},
    {"noise", 6, kLinkValue, INF(noise)},
    {"camOrigin", 9, kLinkValue, INF(camOrigin)},
    {"projPlaneSize", 6, kLinkValue, INF(projPlaneSize)},
};
#undef INF
constexpr int32_t kParamCount = sizeof kParams / sizeof kParams[0];

InfiniteData* data(ProcInstance* p) {
    return procData<InfiniteData>(p);
}

RenderStatus infCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(InfiniteData), kParams, kParamCount); rc != 0)
        return rc;
    InfiniteData* d = data(p);
    for (int k = 0; k < 3; ++k) {
        d->direction[k] = -1.0f;
        d->camOrigin[k] = FLT_MAX;
    }
    for (int k = 0; k < 4; ++k) d->colour[k] = 1.0f;
    d->intensity = 1.0f;
    d->minBias = 2.0f;
    d->maxBias = 4.0f;
    d->xRes = d->yRes = 256;
    d->resFactor = 3.0f;
    d->numSamples = 10;
    d->hither = d->yon = -1.0f;
    d->noise = 0.2f;
    d->projPlaneSize = -1.0f;
    return 0;
}

RenderStatus infDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    const InfiniteData* d = data(p);
    if (d->flags & (kLightShadowMap | kLightTracedShadows)) *mask |= 0x1000 | 0x2000 | 0x200;
    if (d->flags & kLightTracedShadows) *mask |= 0x1000000;
    *type = kResultNone;
    return 0;
}

RenderStatus infPrepare(ProcInstance* p, uint32_t) {
    InfiniteData* d = data(p);
    if (!d->captured) {
        std::memcpy(d->givenDirection, d->direction, sizeof d->direction);
        d->givenSamples = d->numSamples;
        d->captured = 1;
    }
    d->numSamples = d->givenSamples;
    if (normalizeVector(d->givenDirection, d->direction) != 0) return rsInvalidVector;
    if (RenderStatus rc = perpendicularUnit(d->direction, d->up); rc != 0) return rc;
    std::memcpy(d->givenUp, d->up, sizeof d->up);
    std::memcpy(d->current, d->colour, sizeof d->current);
    lightSettleMapSettings(&d->resFactor, &d->numSamples);
    return 0;
}

RenderStatus infTransform(ProcInstance* p, const float[16], const float n[16]) {
    InfiniteData* d = data(p);
    float dir[3];
    if (normalizeVector(d->givenDirection, dir) != 0) return rsInvalidVector;
    shaderTransformNormal(n, dir, d->direction);
    shaderTransformNormal(n, d->givenUp, d->up);
    return 0;
}

RenderStatus infLightDirection(ProcInstance* p, ShadingContext*, float* dir, int32_t n) {
    for (int32_t i = 0; i < n; ++i) std::memcpy(dir + 3 * i, data(p)->direction, 3 * sizeof(float));
    return 0;
}

RenderStatus infShade(ProcInstance* p, ShadingContext*, void* out, int32_t n) {
    fillLightColours(static_cast<float*>(out), data(p)->current, n);
    return 0;
}

ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = infCreate;
    s.declare = infDeclare;
    s.prepare = infPrepare;
    s.destroy = procRelease;
    s.shade = infShade;
    s.lightDirection = infLightDirection;
    s.transform = infTransform;
    s.resetShadowing = lightResetShadowing<InfiniteData>;
    s.applyShadowFilter = lightApplyShadowFilter<InfiniteData, false>;
    s.lightProperties = lightProperties<InfiniteData>;
    s.saveState = lightSaveColour<InfiniteData>;
    s.restoreState = lightRestoreColour<InfiniteData>;
    return s;
}

}  // namespace

const ProcSlots kInfiniteSlots = makeSlots();

}  // namespace vlr
