// "infinite": a parallel light from a direction (the direction towards the
// light). Without shadow flags it is constant: its directions and colours
// are computed once at set-up. Map shadows come from one orthographic depth
// map looking along the light, fitted to where the view volume and the
// scene box meet unless the description fixes its origin, size and range.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/render/lights/light_common.h"
#include "core/render/lights/light_geom.h"
#include "core/render/lights/light_slots.h"
#include "core/render/lights/shadow_map.h"
#include "core/render/lights/shadow_rays.h"
#include "core/render/base/context_internal.h"
#include "core/render/geom/shading_context.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shader_table.h"
#include "core/render/table.h"
#include "core/render/matrix.h"
#include "core/render/procs/builtin.h"
#include "core/render/shading_utils.h"

namespace vlr {

namespace {

// Shades every sample with one direction and colour, then darkens the result by traced rays or by
// a depth map. Prepare normalises the direction, derives an up vector and chooses the shadow
// method; the transform slot rebuilds both vectors from their kept copies. For map shadows, the
// begin and next slots describe the camera and image of a single depth map, and the first shaded
// run that needs the map loads it and rebuilds its view. The map is then reused until destroy
// releases it.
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
    // Map shadows.
    Table* map;
    float lightView[16];
    int32_t mapRequested;
    int16_t traced, mapShadows, mapUnusable, mapTried;
    char cacheName[64];
    Occluders occluders;
};

// All three components must hold FLT_MAX for the origin to count as unset; a single such component
// is taken as a given origin.
bool unsetOrigin(const float o[3]) {
    return o[0] == FLT_MAX && o[1] == FLT_MAX && o[2] == FLT_MAX;
}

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
    // Here and in projPlaneSize, -1 marks a value as not given, and infNextShadowMap replaces it
    // with a fitted one. The comparison there is exact, so other negative values are used as they
    // are.
    d->hither = d->yon = -1.0f;
    d->noise = 0.2f;
    d->projPlaneSize = -1.0f;
    return 0;
}

// Reads the flags parameter, so the mask depends on the instance. Flags of 2 add 0x3200, flags of
// 32 add 0x1003200, and with neither bit the mask is left alone.
RenderStatus infDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    const InfiniteData* d = data(p);
    if (d->flags & (kLightShadowMap | kLightTracedShadows)) *mask |= 0x1000 | 0x2000 | 0x200;
    if (d->flags & kLightTracedShadows) *mask |= 0x1000000;
    *type = kResultNone;
    return 0;
}

RenderStatus infPrepare(ProcInstance* p, uint32_t flags) {
    InfiniteData* d = data(p);
    if (!d->captured) {
        std::memcpy(d->givenDirection, d->direction, sizeof d->direction);
        // The count needs its own copy because lightSettleMapSettings replaces it with a rounded
        // square root. The default 10 becomes 3; settling that 3 again at the next prepare would
        // give 2.
        d->givenSamples = d->numSamples;
        d->captured = 1;
    }
    d->numSamples = d->givenSamples;
    if (normalizeVector(d->givenDirection, d->direction) != 0) return rsInvalidVector;
    if (RenderStatus rc = perpendicularUnit(d->direction, d->up); rc != 0) return rc;
    // The up vector is derived from the untransformed direction, so it is stored again at each
    // prepare as the starting point for infTransform.
    std::memcpy(d->givenUp, d->up, sizeof d->up);
    std::memcpy(d->current, d->colour, sizeof d->current);
    lightSettleMapSettings(&d->resFactor, &d->numSamples);
    // Traced shadows need this bit from the caller as well as the light's own flag, which infShade
    // tests. The occluder list is prepared only when the bit is set.
    d->traced = (flags & 0x4000000) ? 1 : 0;
    if (d->traced)
        if (RenderStatus rc = occludersPrepare(&d->occluders, p); rc != 0) return rc;
    // Takes precedence over tracing: when this is set, infShade goes to the depth map and casts no
    // rays.
    d->mapShadows = ((flags & 128) && (d->flags & kLightShadowMap)) ? 1 : 0;
    return 0;
}

// Works from the kept vectors, so repeated calls replace the earlier result rather than add to it.
// The point matrix is ignored because this light has no position.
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

// The record's words hold raw bits, so the float is copied out bytewise; a cast would convert the
// integer value instead.
float recordFloat(const Table* t, int w) {
    float f;
    std::memcpy(&f, &static_cast<const DepthMapRecord*>(t->levelInfo)->words[w], sizeof f);
    return f;
}

// Loads the map and rebuilds its view from the origin in its header.
RenderStatus infLoadMap(ProcInstance* p, InfiniteData* d) {
    // Set before the load, so later runs do not repeat an attempt that failed.
    d->mapTried = 1;
    int32_t unusable = 0;
    if (RenderStatus rc = shadowMapLoad(p, d->mapName, d->cacheName, &d->map, &unusable); rc != 0)
        return rc;
    d->mapUnusable = static_cast<int16_t>(unusable);
    if (unusable) return 0;
    // Words 13 to 15 hold the map camera's eye. With a renderer present it goes through the view
    // matrix before the light view is built from it.
    const float eye[3] = {recordFloat(d->map, 13), recordFloat(d->map, 14),
                          recordFloat(d->map, 15)};
    float e[3];
    const Renderer* r = shadowRenderer(p);
    if (r) {
        transformPoint(r->viewMatrix, eye, e);
    } else {
        std::memcpy(e, eye, sizeof e);
    }
    // The stored direction points towards the light, while the map looks away from it, hence the
    // sign change. The final 0 tells getVMatrix that it gets a direction, not a target point.
    const float back[3] = {-d->direction[0], -d->direction[1], -d->direction[2]};
    return getVMatrix(d->lightView, e, back, d->up, 0);
}

float infShadowFraction(ProcInstance* p, InfiniteData* d, const float P[3]) {
    float q[3];
    transformPoint(d->lightView, P, q);
    const auto* rec = static_cast<const DepthMapRecord*>(d->map->levelInfo);
    const float w = static_cast<float>(static_cast<int32_t>(rec->words[6]));
    const float h = static_cast<float>(static_cast<int32_t>(rec->words[7]));
    const float size = recordFloat(d->map, 12);
    // Maps the light's view plane to map pixels with the centre at w / 2. For w = 256 and size =
    // 10, q[0] of -5, 0 and 5 gives x of 0, 128 and 256. One size serves both axes, so the covered
    // area is square.
    const float x = q[0] * w / size + w / 2, y = q[1] * h / size + h / 2;
    uint16_t local = 1;
    const ShadowTest t = shadowTestOf(d->map, *d, shadowRandomState(p, &local));
    return shadowMapFraction(&t, x, y, q[2]);
}

RenderStatus infShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    InfiniteData* d = data(p);
    auto* o = static_cast<float*>(out);
    fillLightColours(o, d->current, n);
    if (!d->mapShadows) {
        // Without a map, the plain colours stand unless the caller and the light both ask for
        // tracing and this link flag is clear.
        if (!d->traced || !(d->flags & kLightTracedShadows) || (p->linkFlags & 4)) return 0;
        for (int32_t i = 0; i < n; ++i) {
            float* c = o + 4 * i;
            c[3] = 1.0f;
            // A surface facing away from the light, or edge on to it, goes black without a ray.
            // Without normals this shortcut is skipped and each sample is traced.
            if (sc->normal && vectorDot(sc->normal + 3 * i, d->direction) <= 0) {
                c[0] = c[1] = c[2] = 0;
                continue;
            }
            // The ray works on a copy, and the sample's colour is replaced only once the call has
            // succeeded.
            float t[4] = {c[0], c[1], c[2], c[3]};
            if (RenderStatus rc =
                    shadowRay(p, sc, i, nullptr, d->direction, &d->occluders, t, o, nullptr);
                rc != 0)
                return rc;
            std::memcpy(c, t, sizeof t);
        }
        return 0;
    }
    if (!d->mapTried)
        if (RenderStatus rc = infLoadMap(p, d); rc != 0) return rc;
    // Without a usable map the run keeps its unshadowed colours, and alpha stays as filled in
    // rather than being set to 1.
    if (d->map == nullptr || d->mapUnusable) return 0;
    for (int32_t i = 0; i < n; ++i) {
        float* c = o + 4 * i;
        c[3] = 1.0f;
        if (sc->normal && vectorDot(sc->normal + 3 * i, d->direction) <= 0) {
            c[0] = c[1] = c[2] = 0;
            continue;
        }
        const float f = infShadowFraction(p, d, sc->position + 3 * i);
        // The fraction is the shadowed part, so 0.25 leaves three quarters of the colour. Alpha
        // stays at 1.
        for (int k = 0; k < 3; ++k) c[k] *= 1.0f - f;
    }
    return 0;
}

RenderStatus infDestroy(ProcInstance* p) {
    InfiniteData* d = data(p);
    RenderStatus rc = 0;
    // The occluders and the map's cache name are part of the record, so both are dealt with before
    // procRelease.
    if (d) occludersFree(&d->occluders);
    if (d && d->map) {
        const ShadingView* v = procView(p);
        rc = releaseShaderTable(d->cacheName, nullptr, v ? v->tableCache : nullptr);
        d->map = nullptr;
    }
    procRelease(p);
    return rc;
}

// An interval that only widens through take, so it must be seeded with a value it is meant to
// contain.
struct Range {
    float lo, hi;
    void take(float v) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
};

// The fitted view: its centre, the side of its square plane, and its depth limits along the
// direction to the light, measured from that centre.
struct Fit {
    float origin[3];
    float size, dmin, dmax;
};

// Fits the orthographic view to the part of the scene box the view volume
// and the occluders between it and the light need.
RenderStatus infiniteFit(ProcInstance* p, const float D[3], const float U[3], const Bound* box,
                         const RenderCamera* cam, const ImageDesc* img, Fit* out) {
    // U, R and D form the light's axes: U and R span the map plane, D is depth. Both D and U are
    // expected to be unit and perpendicular.
    float R[3];
    vectorCross(U, D, R);
    float V[16], Vi[16];
    if (cam->cameraFlags & kCameraUseMatrix) {
        std::memcpy(V, cam->matrix, sizeof V);
    } else if (RenderStatus rc = getVMatrix(V, cam->eye, cam->target, cam->up,
                                            (cam->cameraFlags & kCameraTargetIsDirection) ? 0 : 1);
               rc != 0) {
        return rc;
    }
    // The corners come out in camera space; the inverse view matrix takes them to the space where
    // the light's direction is compared with the box.
    if (int bad = invertAffine(V, Vi); bad != 0) return static_cast<RenderStatus>(bad);
    float corners[8][3];
    (void)lightCameraCorners(cam, img, corners);
    for (auto& q : corners) {
        float w[3];
        transformPoint(Vi, q, w);
        std::memcpy(q, w, sizeof w);
    }
    float c[3] = {(corners[0][0] + corners[2][0]) / 2, (corners[0][1] + corners[1][1]) / 2,
                  (corners[0][2] + corners[4][2]) / 2};
    // Splits a point's offset from c into depth s along D and plane coordinates a and b. D must be
    // unit length for the subtraction to remove the whole depth part.
    auto project = [&](const float q[3], float* s, float* a, float* b) {
        float d[3] = {q[0] - c[0], q[1] - c[1], q[2] - c[2]};
        *s = vectorDot(D, d);
        for (int k = 0; k < 3; ++k) d[k] -= *s * D[k];
        *a = vectorDot(U, d);
        *b = vectorDot(R, d);
    };
    // Starting from zero keeps the reference point c inside these ranges. The box ranges below are
    // seeded from their first corner instead, since the box may lie wholly to one side of c.
    Range fs{0, 0}, fa{0, 0}, fb{0, 0};
    for (const auto& q : corners) {
        float s, a, b;
        project(q, &s, &a, &b);
        fs.take(s), fa.take(a), fb.take(b);
    }
    Range bs{0, 0}, ba{0, 0}, bb{0, 0};
    const Renderer* r = shadowRenderer(p);
    for (int i = 0; i < 8; ++i) {
        // The three bits of i pick the low or high bound per axis. For i = 5 the corner is v[3],
        // v[1], v[5].
        float q[3] = {box->v[(i & 1) ? 3 : 0], box->v[(i & 2) ? 4 : 1], box->v[(i & 4) ? 5 : 2]};
        if (r && (r->camera.cameraFlags & kCameraPremultiply)) {
            float t[3];
            transformPoint(r->camera.matrix, q, t);
            std::memcpy(q, t, sizeof q);
        }
        float s, a, b;
        project(q, &s, &a, &b);
        if (i == 0) {
            bs = {s, s}, ba = {a, a}, bb = {b, b};
        } else {
            bs.take(s), ba.take(a), bb.take(b);
        }
    }
    // Across the light, and at the far end, the view volume is cut down to the box.
    if (fs.lo < bs.lo) fs.lo = bs.lo;
    if (fa.lo < ba.lo) fa.lo = ba.lo;
    if (fb.lo < bb.lo) fb.lo = bb.lo;
    if (fa.hi > ba.hi) fa.hi = ba.hi;
    if (fb.hi > bb.hi) fb.hi = bb.hi;
    // The end towards the light is extended instead of cut, so casters outside the view volume
    // still enter the map. View depths -10..4 with box depths -6..9 give -6..9.
    if (fs.hi < bs.hi) fs.hi = bs.hi;
    // Moves c to the middle of a range and makes the range symmetric about it. A range 2..6 moves
    // c by 4 along the axis and becomes -2..2.
    auto centre = [&](Range* g, const float axis[3]) {
        const float mid = (g->lo + g->hi) / 2;
        for (int k = 0; k < 3; ++k) c[k] += mid * axis[k];
        g->lo -= mid;
        g->hi -= mid;
    };
    centre(&fb, R);
    centre(&fa, U);
    centre(&fs, D);
    std::memcpy(out->origin, c, sizeof c);
    float m = 0;
    // The plane is square, so the larger half extent decides: halves of 3 and 5 give a size of 10.
    for (float v : {fa.lo, fa.hi, fb.lo, fb.hi}) m = std::fabs(v) > m ? std::fabs(v) : m;
    out->size = 2 * m;
    out->dmin = fs.lo;
    out->dmax = fs.hi;
    return 0;
}

RenderStatus infBeginShadowMaps(ProcInstance* p) {
    data(p)->mapRequested = 0;
    return 0;
}

RenderStatus infNextShadowMap(ProcInstance* p, RenderCamera* camOut, ImageDesc* imgOut,
                              char name[64], const RenderCamera* cam, const ImageDesc* img) {
    InfiniteData* d = data(p);
    // There is one map per pass. Once it has been described, further calls answer 1 until
    // infBeginShadowMaps clears the mark.
    if (d->mapRequested) return 1;
    const float* m = nullptr;
    const Bound* b = shadowSceneBound(p, &m);
    // The bound must be a box, even when the description fixes every value and no fit follows.
    if (b == nullptr || b->kind == kBoundSphere || b->kind == kBoundInfinite)
        return rsRootExtentRequired;
    float D[3];
    if (normalizeVector(d->direction, D) != 0) return rsInvalidVector;
    Fit fit{};
    // One unset value is enough to need the fit, but below, each value that was given still wins
    // over its fitted counterpart.
    const bool fitNeeded = unsetOrigin(d->camOrigin) || d->projPlaneSize == -1.0f ||
                           d->hither == -1.0f || d->yon == -1.0f;
    if (fitNeeded) {
        Bound box = *b;
        if (m)
            if (RenderStatus rc = boundTransform(m, &box); rc != 0) return rc;
        if (RenderStatus rc = infiniteFit(p, D, d->up, &box, cam, img, &fit); rc != 0) return rc;
    }
    // The caller's object header has to survive the clearing of the camera.
    const LibObject obj = camOut->obj;
    std::memset(camOut, 0, sizeof *camOut);
    camOut->obj = obj;
    camOut->projection = kCameraOrthographic;
    camOut->cameraFlags = kCameraTargetIsDirection;
    for (int k = 0; k < 3; ++k) {
        // The eye stands 1.5 times dmax from the fitted centre, towards the light. With depths
        // -4..4 it is at 6, so the box spans distances 2 to 10, which are exactly the fitted near
        // and far values below.
        camOut->eye[k] =
            unsetOrigin(d->camOrigin) ? fit.origin[k] + D[k] * fit.dmax * 1.5f : d->camOrigin[k];
        camOut->target[k] = -D[k];
    }
    camOut->forward[2] = 1;
    std::memcpy(camOut->up, d->up, sizeof camOut->up);
    camOut->fieldOfView = 0;
    camOut->viewSize = d->projPlaneSize == -1.0f ? fit.size : d->projPlaneSize;
    camOut->nearDist = d->hither == -1.0f ? fit.dmax * 0.5f : d->hither;
    camOut->farDist = d->yon == -1.0f ? fit.dmax * 1.5f - fit.dmin : d->yon;
    matrixIdentity(camOut->matrix);
    if (cam && !(cam->cameraFlags & kCameraUseMatrix) && (cam->cameraFlags & kCameraPremultiply)) {
        camOut->cameraFlags |= kCameraPremultiply;
        std::memcpy(camOut->matrix, cam->matrix, sizeof camOut->matrix);
    }
    if (RenderStatus rc = shadowImage(img, d->xRes, d->yRes, imgOut); rc != 0) return rc;
    std::snprintf(name, 64, "%s", d->mapName);
    // Marked only after everything has succeeded, so a call that failed can be made again.
    d->mapRequested = 1;
    return 0;
}

RenderStatus answerZero(ProcInstance*) {
    return 0;
}

ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = infCreate;
    s.declare = infDeclare;
    s.prepare = infPrepare;
    s.destroy = infDestroy;
    s.shade = infShade;
    s.lightDirection = infLightDirection;
    s.transform = infTransform;
    s.resetShadowing = lightResetShadowing<InfiniteData>;
    // With false, an opaque filter clears red, green and blue but leaves alpha.
    s.applyShadowFilter = lightApplyShadowFilter<InfiniteData, false>;
    s.lightProperties = lightProperties<InfiniteData>;
    s.saveState = lightSaveColour<InfiniteData>;
    s.restoreState = lightRestoreColour<InfiniteData>;
    s.beginShadowMaps = infBeginShadowMaps;
    s.nextShadowMap = infNextShadowMap;
    s.endShadowMaps = answerZero;
    return s;
}

}  // namespace

const ProcSlots kInfiniteSlots = makeSlots();

}  // namespace vlr
