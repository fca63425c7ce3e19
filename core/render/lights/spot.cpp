// "spot": a light at a position shining along a direction inside a cone,
// with a soft edge between the inner and the outer full angle read from a
// one-dimensional cone table, and optional distance falloff. Shadows come
// from a depth map the depth pass rendered from the light (one view per
// pass, fitted to the cone) or from shadow rays.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/lights/light_common.h"
#include "core/render/lights/light_geom.h"
#include "core/render/lights/light_slots.h"
#include "core/render/lights/shadow_map.h"
#include "core/render/lights/shadow_rays.h"
#include "core/render/shader_table.h"
#include "core/render/util.h"
#include "core/render/base/context_internal.h"
#include "core/render/matrix.h"
#include "core/render/procs/builtin.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shading_utils.h"
#include "core/render/table.h"

namespace vlr {

namespace {

// Shines a cone whose strength comes from a byte table indexed by the cosine of the angle to the
// axis, not by the angle itself. Prepare restores the given values, limits the cone angles and
// builds that table; transform moves the light and, for map shadows, makes the view matrix. The
// light-direction slot then leaves a pointer to its directions, which shade turns into cone
// factors, shadowed colours and finally falloff. Separately, the shadow-map slots hand the depth
// pass one camera request per round.
struct SpotData {
    float position[3], direction[3], up[3];
    float colour[4], current[4];
    float intensity;
    float falloff[3];
    int32_t falloffOn;
    float inner, outer, minBias, maxBias;
    char mapName[64];
    int32_t xRes, yRes;
    float resFactor;
    int32_t numSamples, numEntries;
    Table* cone;
    int16_t flags;
    // Borrowed, not copied: the caller's array has to stay valid until shade has run.
    float* dirs;  // the direction array lightDirection wrote last
    float hither, yon, noise;
    float savedColour[4], savedDir[3];
    // The values as given, before the state's matrices: every set-up starts
    // from them, so setting a light up again does not move it twice.
    float givenPosition[3], givenDirection[3], givenUp[3];
    int32_t givenSamples, captured;
    // Shadows.
    Table* map;
    int32_t mapRequested;
    Viewport mapViewport;
    // Set by spotTransform only when mapShadows is on; spotShadowMapLookup depends on it.
    float lightView[16];
    int16_t traced, mapShadows, mapUnusable, mapTried;
    char cacheName[64];
    Occluders occluders;
};

#define SPOT(field) static_cast<int32_t>(offsetof(SpotData, field))
constexpr ParamSpec kParams[] = {
    {"position", 9, kLinkValue, SPOT(position)},
    {"direction", 9, kLinkValue, SPOT(direction)},
    {"color", 13, kLinkValue, SPOT(colour)},
    {"intensity", 6, kLinkValue, SPOT(intensity)},
    {"inner", 6, kLinkValue, SPOT(inner)},
    {"outer", 6, kLinkValue, SPOT(outer)},
    {"minBias", 6, kLinkValue, SPOT(minBias)},
    {"maxBias", 6, kLinkValue, SPOT(maxBias)},
    {"sMapName", 25, kLinkValue, SPOT(mapName)},
    {"xRes", 3, kLinkValue, SPOT(xRes)},
    {"yRes", 3, kLinkValue, SPOT(yRes)},
    {"resFactor", 6, kLinkValue, SPOT(resFactor)},
    {"numSamples", 3, kLinkValue, SPOT(numSamples)},
    {"numEntries", 3, kLinkValue, SPOT(numEntries)},
    {"hither", 6, kLinkValue, SPOT(hither)},
    {"yon", 6, kLinkValue, SPOT(yon)},
    {"noise", 6, kLinkValue, SPOT(noise)},
    {"flags", 2, kLinkValue, SPOT(flags)},
    {"falloff", 9, kLinkValue, SPOT(falloff)},
};
#undef SPOT
// spotCreate passes the same 19 to procBuild, so a new row has to change both.
static_assert(sizeof kParams / sizeof kParams[0] == 19);

SpotData* data(ProcInstance* p) {
    return procData<SpotData>(p);
}

RenderStatus spotCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(SpotData), kParams, 19); rc != 0) return rc;
    SpotData* d = data(p);
    for (int k = 0; k < 4; ++k) d->colour[k] = 1.0f;
    d->intensity = 1.0f;
    d->inner = d->outer = 45.0f;
    d->minBias = 2.0f;
    d->maxBias = 4.0f;
    d->xRes = d->yRes = 256;
    d->resFactor = 3.0f;
    d->numSamples = 10;
    d->numEntries = 1024;
    d->hither = d->yon = -1.0f;
    d->noise = 0.2f;
    d->falloff[0] = 1.0f;
    return 0;
}

RenderStatus spotDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    const SpotData* d = data(p);
    // With both flags set the tracing branch wins; it includes the bit that the shadow-map branch
    // would add.
    if (d->flags & kLightTracedShadows)
        *mask |= 0x2000 | 0x1000000 | 0x800000;
    else if (d->flags & kLightShadowMap)
        *mask |= 0x2000;
    *mask |= 0x1000 | 0x200;
    *type = kResultNone;
    return 0;
}

}  // namespace

// Fills numEntries bytes over t = (1 - cos angle) / 2, which runs from 0 on the axis to 1 directly
// behind the light. *out stays null unless the table is complete; on success the caller has to
// release it.
RenderStatus spotMakeConeTable(ProcInstance* p, Table** out, float inner, float outer,
                               int32_t numEntries) {
    *out = nullptr;
    const ShadingView* v = procView(p);
    Table* t = nullptr;
    if (RenderStatus rc = newTableObject(&t, v ? v->context : nullptr, 0); rc != 0) return rc;
    const int32_t N = numEntries;
    const int32_t res[1] = {N};
    RenderStatus rc = CreateTable(t, kDataByte, res, kLayout1D, nullptr, 0, nullptr);
    if (rc == 0) {
        const double rad = M_PI / 180.0;
        // N - (cos + 1) * N / 2 equals N * (1 - cos) / 2, the table position of the half-angle.
        // For N = 1024, inner 30 and outer 60 give s = 17.45 and e = 68.59.
        const float s = static_cast<float>(N - (std::cos(inner / 2 * rad) + 1) * N / 2);
        const float e = static_cast<float>(N - (std::cos(outer / 2 * rad) + 1) * N / 2);
        uint8_t* el = tableElementAddress1D(t, 0);
        int32_t i = 0;
        // Full strength up to and including the first i + 1 not below s.
        if (s >= 1)
            for (; i < N; ++i) {
                el[i] = 255;
                if (static_cast<float>(i + 1) >= s) {
                    ++i;
                    break;
                }
            }
        // In that example entries 0 to 17 are 255, the ramp falls from 252 at entry 18 to 7 at
        // entry 67, and the rest are 0. Equal angles make s == e, which skips the ramp and leaves
        // a hard edge.
        if (s < e)
            for (; i < N && static_cast<float>(i + 1) < e; ++i)
                el[i] =
                    static_cast<uint8_t>(255.0f - (static_cast<float>(i) - s) * 255.0f / (e - s));
        for (; i < N; ++i) el[i] = 0;
        rc = setTableSampleType(t, 2, 0, nullptr);
    }
    if (rc != 0) {
        RenderStatus rel = releaseTable(t);
        return rel == 0 ? rc : combineStatus(rc, rel);
    }
    *out = t;
    return 0;
}

namespace {

RenderStatus spotPrepare(ProcInstance* p, uint32_t flags) {
    SpotData* d = data(p);
    if (!d->captured) {
        std::memcpy(d->givenPosition, d->position, sizeof d->position);
        std::memcpy(d->givenDirection, d->direction, sizeof d->direction);
        d->givenSamples = d->numSamples;
        d->captured = 1;
    }
    std::memcpy(d->position, d->givenPosition, sizeof d->position);
    // lightSettleMapSettings gets this field by address, so it goes back to the given count first;
    // otherwise a repeated prepare would start from an already settled value.
    d->numSamples = d->givenSamples;
    if (normalizeVector(d->givenDirection, d->direction) != 0) return rsInvalidVector;
    // The cone is round and has no up parameter, so a perpendicular is derived for the shadow
    // camera and the view matrix.
    if (RenderStatus rc = perpendicularUnit(d->direction, d->up); rc != 0) return rc;
    std::memcpy(d->givenUp, d->up, sizeof d->up);
    std::memcpy(d->current, d->colour, sizeof d->current);
    // Inner is limited to 0..160 first and outer is then raised to it, so outer ends in
    // inner..160. Inner 50 with outer 45 gives 50 and 50; inner 200 gives 160 for both.
    d->inner = d->inner < 0 ? 0 : (d->inner > 160 ? 160 : d->inner);
    if (d->outer < d->inner) d->outer = d->inner;
    if (d->outer > 160) d->outer = 160;
    lightSettleMapSettings(&d->resFactor, &d->numSamples);
    if (d->numEntries < 1) d->numEntries = 1;
    if (d->cone) {
        (void)releaseTable(d->cone);
        d->cone = nullptr;
    }
    if (RenderStatus rc = spotMakeConeTable(p, &d->cone, d->inner, d->outer, d->numEntries);
        rc != 0)
        return rc;
    // Both shadow modes are decided anew at each prepare. Tracing follows the render flags alone
    // here; spotShadowed checks the light's own flag later.
    d->traced = d->mapShadows = 0;
    if (flags & 0x4000000) {
        d->traced = 1;
        if (RenderStatus rc = occludersPrepare(&d->occluders, p); rc != 0) return rc;
    }
    if ((flags & 128) && (d->flags & kLightShadowMap)) d->mapShadows = 1;
    d->falloffOn = falloffActive(d->falloff);
    return 0;
}

RenderStatus spotDestroy(ProcInstance* p) {
    SpotData* d = data(p);
    RenderStatus rc = 0;
    if (d) {
        occludersFree(&d->occluders);
        // A failed release of the cone does not stop the map from being released; if both fail,
        // the two statuses are combined.
        if (d->cone) rc = releaseTable(d->cone);
        if (d->map) {
            const ShadingView* v = procView(p);
            const RenderStatus rel =
                releaseShaderTable(d->cacheName, nullptr, v ? v->tableCache : nullptr);
            if (rel != 0) rc = rc == 0 ? rel : combineStatus(rc, rel);
            d->map = nullptr;
        }
    }
    procRelease(p);
    return rc;
}

RenderStatus spotTransform(ProcInstance* p, const float m[16], const float n[16]) {
    SpotData* d = data(p);
    float dir[3];
    if (normalizeVector(d->givenDirection, dir) != 0) return rsInvalidVector;
    shaderTransformPoint(m, d->givenPosition, d->position);
    shaderTransformNormal(n, dir, d->direction);
    shaderTransformNormal(n, d->givenUp, d->up);
    // The last argument 0 marks the direction as a vector, not a target point. The matrix uses the
    // moved position, direction and up, so it has to come after them.
    if (d->mapShadows) return getVMatrix(d->lightView, d->position, d->direction, d->up, 0);
    return 0;
}

RenderStatus spotLightDirection(ProcInstance* p, ShadingContext* sc, float* dir, int32_t n) {
    SpotData* d = data(p);
    d->dirs = dir;
    return getLocLitDir(sc, d->position, dir, n);
}

// Loads the map on first use and sets up its viewport.
RenderStatus spotLoadMap(ProcInstance* p, SpotData* d) {
    // Marked before loading, so a failed load is reported once and later runs shade without the
    // map.
    d->mapTried = 1;
    int32_t unusable = 0;
    if (RenderStatus rc = shadowMapLoad(p, d->mapName, d->cacheName, &d->map, &unusable); rc != 0)
        return rc;
    d->mapUnusable = static_cast<int16_t>(unusable);
    // The viewport is set half a degree wider than the cone: 45.5 for an outer angle of 45.
    if (!unusable) shadowMapViewport(d->map, d->outer + 0.5f, &d->mapViewport);
    return 0;
}

}  // namespace

float spotShadowMapLookup(ProcInstance* p, ShadingContext* sc, int32_t i) {
    SpotData* d = data(p);
    float q[3];
    transformPoint(d->lightView, sc->position + 3 * i, q);
    // The result is the shadowed share, which the caller subtracts from 1. A point behind the
    // light counts as fully shadowed and is not projected.
    if (q[2] < 0) return 1.0f;
    // The depth is saved before divideByW works on q, so that the shadow test gets the undivided
    // value.
    const float qz = q[2];
    divideByW(q, 0, &d->mapViewport);
    uint16_t local = 1;
    const ShadowTest t = shadowTestOf(d->map, *d, shadowRandomState(p, &local));
    return shadowMapFraction(&t, q[0], q[1], qz);
}

namespace {

// Colours of the run from the cone factors a, with the light's shadows.
RenderStatus spotShadowed(ProcInstance* p, ShadingContext* sc, float* o, const float* a,
                          int32_t n) {
    SpotData* d = data(p);
    float c[4];
    // Cone factors run from 0 to 255, so the colour is divided once here: a factor of 255 gives
    // back the full colour and 128 about half.
    for (int k = 0; k < 4; ++k) c[k] = d->current[k] / 255.0f;
    if (d->mapShadows && !d->mapTried)
        if (RenderStatus rc = spotLoadMap(p, d); rc != 0) return rc;
    // A usable map takes precedence over rays; with neither, the cone is applied unshadowed.
    const bool map = d->mapShadows && d->map && !d->mapUnusable;
    const bool rays = !map && d->traced && (d->flags & kLightTracedShadows) && !(p->linkFlags & 4);
    for (int32_t i = 0; i < n; ++i) {
        float* col = o + 4 * i;
        // Outside the cone all four components are zero, and no lookup or ray is spent.
        if (a[i] == 0) {
            col[0] = col[1] = col[2] = col[3] = 0;
            continue;
        }
        // A surface facing away from the light gets none of it, so the lookup or ray is skipped.
        // The fourth component is 1 here, unlike outside the cone.
        if ((map || rays) && sc->normal && vectorDot(sc->normal + 3 * i, d->dirs + 3 * i) <= 0) {
            col[0] = col[1] = col[2] = 0;
            col[3] = 1;
            continue;
        }
        if (map) {
            const float f = (1.0f - spotShadowMapLookup(p, sc, i)) * a[i];
            for (int k = 0; k < 4; ++k) col[k] = c[k] * f;
        } else if (rays) {
            // The ray filters a copy, because c is shared by the whole run.
            float t[4] = {c[0], c[1], c[2], c[3]};
            if (RenderStatus rc =
                    shadowRay(p, sc, i, d->position, nullptr, &d->occluders, t, o, d->dirs);
                rc != 0)
                return rc;
            for (int k = 0; k < 4; ++k) col[k] = t[k] * a[i];
        } else {
            for (int k = 0; k < 4; ++k) col[k] = c[k] * a[i];
        }
    }
    return 0;
}

RenderStatus spotShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    SpotData* d = data(p);
    auto* o = static_cast<float*>(out);
    if (d->cone == nullptr || d->dirs == nullptr) {
        fillLightColours(o, d->current, n);
    } else {
        // Both arrays hold 32 entries, so a run must not be longer than that.
        float t[32] = {}, a[32] = {};
        // The directions point to the light and d->direction points away from it, so on the axis
        // the dot product is -1 and t is 0, the start of the table. At 60 degrees off the axis it
        // is -0.5 and t is 0.25.
        for (int32_t i = 0; i < n; ++i)
            t[i] = 0.5f + 0.5f * vectorDot(d->dirs + 3 * i, d->direction);
        if ((d->cone->flags & kTableHasVector) && d->cone->sampleFiltered) {
            if (RenderStatus rc = d->cone->sampleFiltered(d->cone, t, nullptr, a, n); rc != 0)
                return rc;
        } else {
            for (int32_t i = 0; i < n; ++i) {
                uint8_t b = 0;
                if (RenderStatus rc = d->cone->sample(d->cone, t + i, nullptr, &b); rc != 0)
                    return rc;
                a[i] = b;
            }
        }
        if (RenderStatus rc = spotShadowed(p, sc, o, a, n); rc != 0) return rc;
    }
    if (d->falloffOn) falloff(d->position, sc, n, o, d->falloff);
    return 0;
}

RenderStatus spotBeginShadowMaps(ProcInstance* p) {
    data(p)->mapRequested = 0;
    return 0;
}

RenderStatus spotNextShadowMap(ProcInstance* p, RenderCamera* camOut, ImageDesc* imgOut,
                               char name[64], const RenderCamera* cam, const ImageDesc* img) {
    SpotData* d = data(p);
    // A return of 1 means that this round has no more views; spotBeginShadowMaps opens a new
    // round.
    if (d->mapRequested) return 1;
    ShadowRequest req{};
    req.outer = d->outer;
    std::memcpy(req.position, d->position, sizeof req.position);
    std::memcpy(req.direction, d->direction, sizeof req.direction);
    std::memcpy(req.up, d->up, sizeof req.up);
    req.hither = d->hither;
    req.yon = d->yon;
    req.xRes = d->xRes;
    req.yRes = d->yRes;
    std::snprintf(name, 64, "%s", d->mapName);
    const float* m = nullptr;
    const Bound* b = shadowSceneBound(p, &m);
    if (RenderStatus rc = shadowCameraSetup(cam, img, b, m, &req, camOut, imgOut); rc != 0)
        return rc;
    // Set only after the camera is ready, so a failed setup leaves the request open.
    d->mapRequested = 1;
    return 0;
}

RenderStatus answerZero(ProcInstance*) {
    return 0;
}

ProcSlots makeSlots() {
    ProcSlots s;
    // The defaults go in first, since filling them in later would overwrite the slots set below.
    procDefaultSlots(&s);
    s.create = spotCreate;
    s.declare = spotDeclare;
    s.prepare = spotPrepare;
    s.destroy = spotDestroy;
    s.shade = spotShade;
    s.lightDirection = spotLightDirection;
    s.transform = spotTransform;
    s.resetShadowing = lightResetShadowing<SpotData>;
    s.applyShadowFilter = lightApplyShadowFilter<SpotData, true>;
    s.lightProperties = lightProperties<SpotData>;
    s.saveState = lightSaveColourDir<SpotData>;
    s.restoreState = lightRestoreColourDir<SpotData>;
    s.beginShadowMaps = spotBeginShadowMaps;
    s.nextShadowMap = spotNextShadowMap;
    s.endShadowMaps = answerZero;
    s.spare = answerZero;
    return s;
}

}  // namespace

const ProcSlots kSpotSlots = makeSlots();

}  // namespace vlr
