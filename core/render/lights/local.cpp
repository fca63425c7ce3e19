// "local": a point light at a position, with distance falloff. Map shadows
// come from six depth maps, one per cube face around the light (each a
// 100-degree view, so neighbouring faces overlap); the face a sample falls
// in is chosen from its largest axis in the light's frame.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/lights/light_common.h"
#include "core/render/lights/light_geom.h"
#include "core/render/lights/light_slots.h"
#include "core/render/lights/shadow_map.h"
#include "core/render/lights/shadow_rays.h"
#include "core/render/base/context_internal.h"
#include "core/render/matrix.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shader_table.h"
#include "core/render/table.h"
#include "core/render/procs/builtin.h"
#include "core/render/shading_utils.h"

namespace vlr {

namespace {

// Lights samples from a point and darkens them by depth maps or traced rays. LocalData carries the
// state between the slots: localPrepare settles it and picks the kinds of shadow in force,
// localTransform then places the light and, for map shadows, the six face views, and
// localLightDirection leaves behind the direction array that localShade reads. The depth pass runs
// apart from this: localBeginShadowMaps fixes near and far, then localNextShadowMap hands out one
// camera per call until it returns 1. Faces 0 to 5 mean +X, -X, +Y, -Y, +Z, -Z throughout, so
// tables, map names and faceOf must keep that order.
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
    // A -1 in hither or yon means "not given"; localBeginShadowMaps replaces it with a distance
    // fitted to the scene.
    float hither, yon, noise;
    // Borrowed from the caller of localLightDirection: it is not freed here and must still be
    // valid when localShade reads it.
    float* dirs;
    float savedColour[4], savedDir[3];
    float givenPosition[3];  // before the state's matrix
    int32_t givenSamples, captured;
    // Map shadows: the light's axes, one view per face, the loaded maps.
    float axes[3][3];
    float faceView[6][16];
    // Filled on first use by faceTest. A null entry has nothing to release; for the others
    // cacheNames holds the name localDestroy releases them by.
    Table* maps[6];
    Viewport viewports[6];
    char cacheNames[6][64];
    // tried is set before the load, whatever its outcome, so a missing map is not looked up again
    // for each sample.
    int16_t tried[6], unusable[6];
    int16_t traced, mapShadows;
    int32_t face;  // the next face of the depth pass
    Occluders occluders;
};

// Shared by the depth cameras and the viewports that read the maps back; if the two differed,
// samples would land on the wrong texels. A cube face needs 90 degrees, so 5 spare degrees on each
// side keep filter points near a face edge on the map.
constexpr float kFaceFov = 100.0f;

// Parameters are written by byte offset into LocalData, so a field's type and size must agree with
// its entry in the table.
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

// Bits are only added to the mask. The traced request already contains the map request's 0x2000,
// so the else loses nothing when both shadow flags are set.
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

RenderStatus localPrepare(ProcInstance* p, uint32_t flags) {
    LocalData* d = data(p);
    // The first call keeps the position and sample count as given. Later calls start again from
    // these copies, because localTransform overwrites position and the settling below may change
    // numSamples.
    if (!d->captured) {
        std::memcpy(d->givenPosition, d->position, sizeof d->position);
        d->givenSamples = d->numSamples;
        d->captured = 1;
    }
    std::memcpy(d->position, d->givenPosition, sizeof d->position);
    d->numSamples = d->givenSamples;
    std::memcpy(d->current, d->colour, sizeof d->current);
    lightSettleMapSettings(&d->resFactor, &d->numSamples);
    d->traced = (flags & 0x4000000) ? 1 : 0;
    // The blocker cache is rebuilt on each traced prepare, which also drops primitives remembered
    // from before.
    if (d->traced)
        if (RenderStatus rc = occludersPrepare(&d->occluders, p); rc != 0) return rc;
    // Maps are used only if both the caller's flags and the light's own flag ask for them;
    // localTransform and localShade rely on this result, so prepare has to run first.
    d->mapShadows = ((flags & 128) && (d->flags & kLightShadowMap)) ? 1 : 0;
    d->falloffOn = falloffActive(d->falloff);
    return 0;
}

// The world axis and up of each face.
constexpr float kFaceAxis[6][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                   {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
constexpr float kFaceUp[6][3] = {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}};

RenderStatus localTransform(ProcInstance* p, const float m[16], const float n[16]) {
    LocalData* d = data(p);
    // Starts from givenPosition rather than position, so calling this twice does not apply the
    // matrix twice.
    shaderTransformPoint(m, d->givenPosition, d->position);
    if (!d->mapShadows) return 0;
    for (int k = 0; k < 3; ++k) {
        float unit[3] = {0, 0, 0};
        unit[k] = 1;
        shaderTransformNormal(n, unit, d->axes[k]);
    }
    // Faces in the light's frame: +-X (up Y), +-Y (up X), +-Z (up Y).
    const int axis[6] = {0, 0, 1, 1, 2, 2}, up[6] = {1, 1, 0, 0, 1, 1};
    for (int f = 0; f < 6; ++f) {
        float t[3];
        // Odd faces look along the negated axis. Face 3, for example, takes axis[3] = 1 and is
        // odd, so it looks along -Y with up[3] = 0, the X axis. The up axis differs from the
        // viewing axis on each face, as a viewing matrix needs.
        for (int k = 0; k < 3; ++k) t[k] = (f & 1) ? -d->axes[axis[f]][k] : d->axes[axis[f]][k];
        if (RenderStatus rc = getVMatrix(d->faceView[f], d->position, t, d->axes[up[f]], 0);
            rc != 0)
            return rc;
    }
    return 0;
}

// The cube face a sample at offset (x, y, z) in the light's frame falls in.
int32_t faceOf(float x, float y, float z) {
    // Ties go to Z first, then Y, and a zero offset gives face 5. For (1, -3, 2) the Y size is
    // largest and y is negative, so the result is 3.
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    if (ax <= ay) {
        if (az >= ay) return z <= 0 ? 5 : 4;
        return y <= 0 ? 3 : 2;
    }
    if (ax <= az) return z <= 0 ? 5 : 4;
    return x <= 0 ? 1 : 0;
}

// The fraction of sample i in shadow by the map of its face.
RenderStatus faceTest(ProcInstance* p, ShadingContext* sc, int32_t i, float* out) {
    // Expects the axes and face views from localTransform. The offset from the light is projected
    // on the three axes to choose the face, and that face's map is loaded on demand.
    LocalData* d = data(p);
    const float* P = sc->position + 3 * i;
    const float dv[3] = {P[0] - d->position[0], P[1] - d->position[1], P[2] - d->position[2]};
    const int32_t f =
        faceOf(vectorDot(d->axes[0], dv), vectorDot(d->axes[1], dv), vectorDot(d->axes[2], dv));
    *out = 0;
    if (!d->tried[f]) {
        d->tried[f] = 1;
        int32_t unusable = 0;
        if (RenderStatus rc =
                shadowMapLoad(p, d->mapNames[f], d->cacheNames[f], &d->maps[f], &unusable);
            rc != 0)
            return rc;
        d->unusable[f] = static_cast<int16_t>(unusable);
        if (!unusable) shadowMapViewport(d->maps[f], kFaceFov, &d->viewports[f]);
    }
    // Without a usable map the sample counts as fully lit. This also covers a face whose load
    // failed earlier: the error is returned once, and later samples go on without shadow.
    if (d->maps[f] == nullptr || d->unusable[f]) return 0;
    float q[3];
    transformPoint(d->faceView[f], P, q);
    if (q[2] < 0) {
        *out = 1;
        return 0;
    }
    // The depth along the face's axis is kept before the projection changes q, since the map test
    // compares unprojected depths.
    const float qz = q[2];
    divideByW(q, 0, &d->viewports[f]);
    // Stands in for the random state when the instance has no view; it lives until the test below
    // has finished.
    uint16_t local = 1;
    const ShadowTest t = shadowTestOf(d->maps[f], *d, shadowRandomState(p, &local));
    *out = shadowMapFraction(&t, q[0], q[1], qz);
    return 0;
}

RenderStatus localDestroy(ProcInstance* p) {
    LocalData* d = data(p);
    RenderStatus rc = 0;
    const ShadingView* v = procView(p);
    if (d) occludersFree(&d->occluders);
    // A failed release does not stop the loop: the remaining maps are still released and the
    // failures are merged into one status.
    for (int f = 0; d && f < 6; ++f) {
        if (d->maps[f] == nullptr) continue;
        const RenderStatus rel =
            releaseShaderTable(d->cacheNames[f], nullptr, v ? v->tableCache : nullptr);
        if (rel != 0) rc = rc == 0 ? rel : combineStatus(rc, rel);
        d->maps[f] = nullptr;
    }
    // Comes last because the loop above still reads the instance's data and view.
    procRelease(p);
    return rc;
}

RenderStatus localLightDirection(ProcInstance* p, ShadingContext* sc, float* dir, int32_t n) {
    // localShade has no direction argument of its own, so the array is remembered here; without
    // this call it skips both kinds of shadow.
    data(p)->dirs = dir;
    return getLocLitDir(sc, data(p)->position, dir, n);
}

RenderStatus localShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    LocalData* d = data(p);
    auto* o = static_cast<float*>(out);
    fillLightColours(o, d->current, n);
    // Map shadows win when both kinds are enabled. Samples facing away from the light turn black
    // without a test, which saves the map lookup or the ray.
    if (d->mapShadows && d->dirs) {
        for (int32_t i = 0; i < n; ++i) {
            float* c = o + 4 * i;
            c[3] = 1.0f;
            if (sc->normal && vectorDot(sc->normal + 3 * i, d->dirs + 3 * i) <= 0) {
                c[0] = c[1] = c[2] = 0;
                continue;
            }
            float f = 0;
            if (RenderStatus rc = faceTest(p, sc, i, &f); rc != 0) return rc;
            // A fraction of 0.3 in shadow leaves 0.7 of the colour; alpha stays 1.
            for (int k = 0; k < 3; ++k) c[k] *= 1.0f - f;
        }
    } else if (d->traced && (d->flags & kLightTracedShadows) && !(p->linkFlags & 4) && d->dirs) {
        for (int32_t i = 0; i < n; ++i) {
            float* c = o + 4 * i;
            c[3] = 1.0f;
            if (sc->normal && vectorDot(sc->normal + 3 * i, d->dirs + 3 * i) <= 0) {
                c[0] = c[1] = c[2] = 0;
                continue;
            }
            // The ray works on a copy because shadowRay puts back the first colour of o before it
            // returns. For i = 0, c is that very colour, and a result written straight into it
            // would be undone.
            float t[4] = {c[0], c[1], c[2], c[3]};
            if (RenderStatus rc =
                    shadowRay(p, sc, i, d->position, nullptr, &d->occluders, t, o, d->dirs);
                rc != 0)
                return rc;
            std::memcpy(c, t, sizeof t);
        }
    }
    // Applied after the shadows, to whichever colours they left.
    if (d->falloffOn) falloff(d->position, sc, n, o, d->falloff);
    return 0;
}

// Near and far of the faces from the scene box around the light.
RenderStatus localRange(ProcInstance* p, float* nearOut, float* farOut) {
    // Face depths are measured along the axes, so the axis distances from the light to the box
    // sides are enough, with no need for corner distances.
    const float* m = nullptr;
    const Bound* b = shadowSceneBound(p, &m);
    if (b == nullptr || b->kind == kBoundSphere || b->kind == kBoundInfinite)
        return rsRootExtentRequired;
    // Copied because the bound belongs to the scene's root state and the transforms below change
    // it in place.
    Bound box = *b;
    if (m)
        if (RenderStatus rc = boundTransform(m, &box); rc != 0) return rc;
    Renderer* r = shadowRenderer(p);
    if (r && (r->camera.cameraFlags & kCameraPremultiply))
        if (RenderStatus rc = boundTransform(r->camera.matrix, &box); rc != 0) return rc;
    const float* P = data(p)->position;
    const float* mn = box.v;
    const float* mx = box.v + 3;
    // Starts with the -X side and widens by the other five, skipping a direction in which the box
    // lies wholly behind. With the light at (10, 0, 0) and a box of 0..2 in x and -1..1 in y and
    // z, this gives 8 and 10; the Y sides then pull near to -1, so it ends as 10 * 0.01 = 0.1,
    // with far 10.
    float nearD = P[0] - mx[0], farD = P[0] - mn[0];
    auto widen = [&](float a, float b2) {
        if (a > 0 || b2 > 0) {
            if (a < nearD) nearD = a;
            if (b2 > farD) farD = b2;
        }
    };
    widen(mn[0] - P[0], mx[0] - P[0]);
    widen(P[1] - mx[1], P[1] - mn[1]);
    widen(mn[1] - P[1], mx[1] - P[1]);
    widen(P[2] - mx[2], P[2] - mn[2]);
    widen(mn[2] - P[2], mx[2] - P[2]);
    if (nearD <= 0) nearD = farD * 0.01f;
    *nearOut = nearD;
    *farOut = farD;
    return 0;
}

RenderStatus localBeginShadowMaps(ProcInstance* p) {
    LocalData* d = data(p);
    d->face = 0;
    // Each side is filled in on its own, so a given near can go with a computed far. The scene is
    // not consulted when both are given.
    if (d->hither == -1.0f || d->yon == -1.0f) {
        float n = 0, f = 0;
        if (RenderStatus rc = localRange(p, &n, &f); rc != 0) return rc;
        if (d->hither == -1.0f) d->hither = n;
        if (d->yon == -1.0f) d->yon = f;
    }
    return 0;
}

RenderStatus localNextShadowMap(ProcInstance* p, RenderCamera* camOut, ImageDesc* imgOut,
                                char name[64], const RenderCamera* cam, const ImageDesc* img) {
    LocalData* d = data(p);
    // The status 1 ends the sequence after six faces; localBeginShadowMaps must rewind the counter
    // before another pass.
    if (d->face > 5) return 1;
    const int32_t f = d->face++;
    // The object header belongs to the caller's camera and has to survive the clearing.
    const LibObject obj = camOut->obj;
    std::memset(camOut, 0, sizeof *camOut);
    camOut->obj = obj;
    camOut->projection = kCameraPerspective;
    camOut->cameraFlags = kCameraTargetIsDirection;
    std::memcpy(camOut->eye, d->position, sizeof camOut->eye);
    std::memcpy(camOut->target, kFaceAxis[f], sizeof camOut->target);
    camOut->forward[2] = 1;
    std::memcpy(camOut->up, kFaceUp[f], sizeof camOut->up);
    camOut->fieldOfView = kFaceFov;
    camOut->nearDist = d->hither;
    camOut->farDist = d->yon;
    matrixIdentity(camOut->matrix);
    // The main camera's extra matrix is carried over so that the depth pass sees the scene in the
    // same space as the light's position.
    if (cam && !(cam->cameraFlags & kCameraUseMatrix) && (cam->cameraFlags & kCameraPremultiply)) {
        camOut->cameraFlags |= kCameraPremultiply;
        std::memcpy(camOut->matrix, cam->matrix, sizeof camOut->matrix);
    }
    if (RenderStatus rc = shadowImage(img, d->xRes, d->yRes, imgOut); rc != 0) return rc;
    std::snprintf(name, 64, "%s", d->mapNames[f]);
    return 0;
}

// Nothing has to be undone after a depth pass, as the face counter is rewound at the start of the
// next one.
RenderStatus answerZero(ProcInstance*) {
    return 0;
}

// Defaults go in first so that slots not named below are still defined. The shared templates take
// LocalData as their type, and shadowTestOf reads its filter fields by name, so renaming a field
// can break them.
ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = localCreate;
    s.declare = localDeclare;
    s.prepare = localPrepare;
    s.destroy = localDestroy;
    s.shade = localShade;
    s.lightDirection = localLightDirection;
    s.transform = localTransform;
    s.resetShadowing = lightResetShadowing<LocalData>;
    s.applyShadowFilter = lightApplyShadowFilter<LocalData, false>;
    s.lightProperties = lightProperties<LocalData>;
    s.saveState = lightSaveColourDir<LocalData>;
    s.restoreState = lightRestoreColourDir<LocalData>;
    s.beginShadowMaps = localBeginShadowMaps;
    s.nextShadowMap = localNextShadowMap;
    s.endShadowMaps = answerZero;
    return s;
}

}  // namespace

const ProcSlots kLocalSlots = makeSlots();

}  // namespace vlr
