// "sphere": an area light, a sphere of sample points around a centre.
// Without shadow rays (flag 32) every sample gets the current colour; with
// them the colour is the mean of the light passed along rays to the sample
// points, at least minsamples of them and all maxsamples where some rays
// are blocked and some are not.
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/lights/light_common.h"
#include "core/render/lights/light_geom.h"
#include "core/render/lights/light_slots.h"
#include "core/render/lights/shadow_rays.h"
#include "core/render/matrix.h"
#include "core/render/procs/builtin.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shading_utils.h"
#include "core/render/util.h"

namespace vlr {

namespace {

// Scatters points over the sphere at each prepare and reuses them for the samples shaded until the
// next one. Transform moves the centre and those points together, so it has to follow prepare.
// Shade starts from the current colour and, when both the light's flag and the prepare flags ask
// for tracing, replaces it with a mean over shadow rays. Those rays share the occluder entry that
// prepare creates and destroy frees.
struct SphereLightData {
    float position[3];
    float colour[4], current[4];
    float intensity;
    int16_t flags;
    float radius;
    int16_t maxSamples, minSamples;
    float* points;  // maxSamples points
    int32_t pointCount;
    float givenPosition[3];  // before the state's matrix
    int32_t captured;
    Occluders occluders;  // one entry: the last blocker
    int16_t traced;
};

#define SPH(field) static_cast<int32_t>(offsetof(SphereLightData, field))
constexpr ParamSpec kParams[] = {
    {"position", 9, kLinkValue, SPH(position)},     {"color", 13, kLinkValue, SPH(colour)},
    {"intensity", 6, kLinkValue, SPH(intensity)},   {"flags", 2, kLinkValue, SPH(flags)},
    {"radius", 6, kLinkValue, SPH(radius)},         {"maxsamples", 2, kLinkValue, SPH(maxSamples)},
    {"minsamples", 2, kLinkValue, SPH(minSamples)},
};
#undef SPH
constexpr int32_t kParamCount = sizeof kParams / sizeof kParams[0];

SphereLightData* data(ProcInstance* p) {
    return procData<SphereLightData>(p);
}

RenderStatus sphCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(SphereLightData), kParams, kParamCount); rc != 0)
        return rc;
    SphereLightData* d = data(p);
    for (int k = 0; k < 4; ++k) d->colour[k] = 1.0f;
    d->intensity = 1.0f;
    d->radius = 100.0f;
    d->maxSamples = 30;
    d->minSamples = 5;
    return 0;
}

RenderStatus sphDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    *mask |= 0x1000 | 0x200;
    if (data(p)->flags & kLightTracedShadows) *mask |= 0x1000000;
    *type = kResultNone;
    return 0;
}

RenderStatus sphPrepare(ProcInstance* p, uint32_t flags) {
    SphereLightData* d = data(p);
    if (!d->captured) {
        std::memcpy(d->givenPosition, d->position, sizeof d->position);
        d->captured = 1;
    }
    std::memcpy(d->position, d->givenPosition, sizeof d->position);
    std::memcpy(d->current, d->colour, sizeof d->current);
    d->traced = (flags & 0x4000000) ? 1 : 0;
    // Prepare can run again on the same instance, so the old entry and points are released before
    // new ones are made. A null entry means that no blocker is known yet.
    occludersFree(&d->occluders);
    if (d->traced) {
        d->occluders.last = static_cast<Primitive**>(procAlloc(sizeof(Primitive*)));
        if (d->occluders.last == nullptr) return rsNoMemory;
        d->occluders.last[0] = nullptr;
        d->occluders.count = 1;
    }
    procFree(d->points);
    d->points = nullptr;
    // The count stays zero until the points are filled, so after a failed allocation, or with
    // maxSamples at 0 or less, no loop touches the null array.
    d->pointCount = 0;
    const int32_t n = d->maxSamples > 0 ? d->maxSamples : 0;
    if (n == 0) return 0;
    d->points = static_cast<float*>(procAlloc(sizeof(float) * 3 * static_cast<size_t>(n)));
    if (d->points == nullptr) return rsNoMemory;
    const ShadingView* v = procView(p);
    uint16_t local = 1;
    uint16_t* state = (v && v->context) ? &v->context->randomState : &local;
    for (int32_t i = 0; i < n; ++i) {
        float u[3];
        do {
            // A signed 16-bit value over 32768 lies from -1 up to, but not including, 1: 16384
            // becomes 0.5. A zero vector has no direction, so it is drawn again.
            for (float& c : u) c = static_cast<int16_t>(nextRandom(state)) / 32768.0f;
        } while (normalizeVector(u, u) != 0);
        // With radius 100 and u = (0.6, 0, 0.8) the point is the centre plus (60, 0, 80), on the
        // surface rather than inside.
        for (int k = 0; k < 3; ++k) d->points[3 * i + k] = d->position[k] + d->radius * u[k];
    }
    d->pointCount = n;
    return 0;
}

RenderStatus sphDestroy(ProcInstance* p) {
    if (SphereLightData* d = data(p)) {
        procFree(d->points);
        occludersFree(&d->occluders);
    }
    return procRelease(p);
}

RenderStatus sphTransform(ProcInstance* p, const float m[16], const float[16]) {
    SphereLightData* d = data(p);
    // This works in place, unlike a transform that starts from the given values, so it counts on
    // prepare having reset the position and points. The points already include the radius, so a
    // scale in m resizes the sphere too.
    shaderTransformPoint(m, d->position, d->position);
    for (int32_t i = 0; i < d->pointCount; ++i)
        shaderTransformPoint(m, d->points + 3 * i, d->points + 3 * i);
    return 0;
}

RenderStatus sphLightDirection(ProcInstance* p, ShadingContext* sc, float* dir, int32_t n) {
    // Directions lead to the centre, not to the individual sample points.
    return getLocLitDir(sc, data(p)->position, dir, n);
}

RenderStatus sphShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    SphereLightData* d = data(p);
    auto* o = static_cast<float*>(out);
    fillLightColours(o, d->current, n);
    if (!(d->flags & kLightTracedShadows) || !d->traced || (p->linkFlags & 4) || d->pointCount == 0)
        return 0;
    const int32_t least = d->minSamples < 1 ? 1 : d->minSamples;
    for (int32_t i = 0; i < n; ++i) {
        float sum[3] = {0, 0, 0};
        int32_t cast = 0, blocked = 0;
        for (int32_t k = 0; k < d->pointCount; ++k) {
            // The decision falls after the first least rays. With the defaults, 5 clear or 5
            // blocked rays end the loop, while 2 blocked out of 5 carry on to all 30 points.
            if (k == least && (blocked == 0 || blocked == cast)) break;
            float c[4] = {d->current[0], d->current[1], d->current[2], d->current[3]};
            if (RenderStatus rc =
                    shadowRay(p, sc, i, d->points + 3 * k, nullptr, &d->occluders, c, o, nullptr);
                rc != 0)
                return rc;
            ++cast;
            // Blocked means that no red, green or blue is left, so a ray filtered down to black
            // counts too.
            if (c[0] == 0 && c[1] == 0 && c[2] == 0) ++blocked;
            for (int q = 0; q < 3; ++q) sum[q] += c[q];
        }
        // cast is at least 1 here, because pointCount is above 0 and least is 1 or more. With a
        // white light, 12 blocked rays and 18 clear ones give 18 / 30 = 0.6.
        for (int q = 0; q < 3; ++q) o[4 * i + q] = sum[q] / static_cast<float>(cast);
    }
    return 0;
}

ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = sphCreate;
    s.declare = sphDeclare;
    s.prepare = sphPrepare;
    s.destroy = sphDestroy;
    s.shade = sphShade;
    s.lightDirection = sphLightDirection;
    s.transform = sphTransform;
    s.resetShadowing = lightResetShadowing<SphereLightData>;
    s.applyShadowFilter = lightApplyShadowFilter<SphereLightData, false>;
    s.lightProperties = lightProperties<SphereLightData>;
    return s;
}

}  // namespace

const ProcSlots kSphereLightSlots = makeSlots();

}  // namespace vlr
