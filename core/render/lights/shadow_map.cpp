// Shadow views and the filtered depth-map test of the light family.
#include "core/render/lights/shadow_map.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/geom/shading_context.h"
#include "core/render/lights/light_geom.h"
#include "core/render/matrix.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shader_table.h"
#include "core/render/table.h"
#include "core/render/util.h"

namespace vlr {

namespace {

// Sets up the camera and image that render a depth map, loads finished maps and measures how much
// of a filter area they put in shadow. Before a map is read, shadowMapLoad must have reported it
// usable, because the viewport and the filter follow levelInfo and data without checking. The
// map's record links the two halves: its near, far and image size rebuild the projection it was
// drawn with, and its origin shifts screen positions onto the stored texels. Lights with a cone
// use shadowCameraSetup, which fits near and far to the scene when asked.
float recordFloat(const Table* t, int w) {
    float f;
    // Copies the bits instead of casting the pointer, as the words are stored as integers and a
    // cast would break the aliasing rules.
    std::memcpy(&f, &static_cast<const DepthMapRecord*>(t->levelInfo)->words[w], sizeof f);
    return f;
}
int32_t recordInt(const Table* t, int w) {
    return static_cast<int32_t>(static_cast<const DepthMapRecord*>(t->levelInfo)->words[w]);
}

// Laid directly over the table's bytes, so the field order and sizes must stay as they are. A
// depth of 0 marks a texel with nothing in it; dx and dy serve as the depth slopes across the map.
struct DepthTexel {
    float depth;
    int16_t dx, dy;
};

// resolution[0] is the row length. Nothing is range-checked here; the caller keeps row and col
// inside the map.
const DepthTexel* texel(const Table* t, int32_t row, int32_t col) {
    return reinterpret_cast<const DepthTexel*>(t->data) +
           static_cast<size_t>(row) * t->resolution[0] + col;
}

// The viewing matrix of the renderer's camera as the shadow set-up takes
// it: its own matrix with flag 0x800, else from eye, target and up.
RenderStatus rendererViewing(const RenderCamera* cam, float out[16]) {
    if (cam->cameraFlags & kCameraUseMatrix) {
        std::memcpy(out, cam->matrix, 16 * sizeof(float));
        return 0;
    }
    // The last argument tells whether the target is a point (1) or already a direction (0).
    return getVMatrix(out, cam->eye, cam->target, cam->up,
                      (cam->cameraFlags & kCameraTargetIsDirection) ? 0 : 1);
}

// Near and far of a shadow view chosen from the scene (step 2).
RenderStatus chooseRange(const RenderCamera* cam, const ImageDesc* img, const Bound* bound,
                         const float boundMatrix[16], const ShadowRequest* req, float* nearOut,
                         float* farOut) {
    // Works in the main camera's view space: the light's position and axes are carried there by V,
    // and Lc leads on into the light's frame. M chains the two, so it takes world points straight
    // to light depth.
    float V[16];
    if (RenderStatus rc = rendererViewing(cam, V); rc != 0) return rc;
    float Vn[16];
    // Directions go through the adjunct, not V itself, so that they stay correct under uneven
    // scaling.
    adjunct(V, Vn);
    float eye[3], dir[3], up[3];
    transformPoint(V, req->position, eye);
    transformNormal(Vn, req->direction, dir);
    transformNormal(Vn, req->up, up);
    (void)normalizeVector(dir, dir);
    (void)normalizeVector(up, up);
    float Lc[16];
    if (RenderStatus rc = getVMatrix(Lc, eye, dir, up, 0); rc != 0) return rc;
    float M[16];
    matrixMultiply(V, Lc, M);
    float corners[8][3];
    (void)lightCameraCorners(cam, img, corners);
    // Far starts as the deepest corner of the camera's visible volume, since receivers beyond it
    // are not seen.
    float farZ = -1e30f, firstZ = 0;
    for (int i = 0; i < 8; ++i) {
        float q[3];
        transformPoint(Lc, corners[i], q);
        if (i == 0) firstZ = q[2];
        if (q[2] > farZ) farZ = q[2];
    }
    float nearZ = firstZ;
    if (bound == nullptr || bound->kind == kBoundSphere || bound->kind == kBoundInfinite)
        return rsRootExtentRequired;
    if (bound->kind == kBoundBox) {
        if ((cam->cameraFlags & kCameraPremultiply) && !(cam->cameraFlags & kCameraUseMatrix)) {
            float CM[16];
            matrixMultiply(cam->matrix, M, CM);
            std::memcpy(M, CM, sizeof M);
        }
        float lo = 1e30f, hi = -1e30f;
        // The bits of i pick the low or high side per axis: i = 5 (binary 101) takes high x, low y
        // and high z, that is v[3], v[1] and v[5].
        for (int i = 0; i < 8; ++i) {
            const float c[3] = {bound->v[(i & 1) ? 3 : 0], bound->v[(i & 2) ? 4 : 1],
                                bound->v[(i & 4) ? 5 : 2]};
            float w[3], q[3];
            if (boundMatrix) {
                transformPoint(boundMatrix, c, w);
            } else {
                std::memcpy(w, c, sizeof w);
            }
            transformPoint(M, w, q);
            if (q[2] < lo) lo = q[2];
            if (q[2] > hi) hi = q[2];
        }
        // Near comes from the whole scene, because a blocker outside the camera's view can still
        // cast a shadow into it. Far is the smaller of the scene's and the view's.
        nearZ = lo;
        if (hi < farZ) farZ = hi;
    }
    // Repairs ranges a perspective view cannot use: far 8 gives near 0.08, far 40 gives near 5.
    // The next line then keeps far beyond near, so near 20 with far 10 becomes 20 and 21. The
    // negated tests also catch NaN.
    if (!(nearZ > 0)) nearZ = (!(farZ > 0) || farZ > 10.0f) ? 5.0f : farZ * 0.01f;
    if (!(farZ > 0) || farZ < nearZ) farZ = nearZ + 1.0f;
    *nearOut = nearZ;
    *farOut = farZ;
    return 0;
}

}  // namespace

RenderStatus shadowImage(const ImageDesc* img, int32_t xRes, int32_t yRes, ImageDesc* out) {
    // Tested before out is touched; a larger value would not fit the 16-bit fields below.
    if (xRes < 1 || yRes < 1 || xRes > 32767 || yRes > 32767) return rsInvalidArgument;
    std::memset(out, 0, sizeof *out);
    out->xRes = static_cast<int16_t>(xRes);
    out->yRes = static_cast<int16_t>(yRes);
    out->pixelAspectX = out->pixelAspectY = 1.0f;
    out->filterType = 1;
    out->rayTraceFilterType = 1;
    // The row buffer is shared with the main image, not copied.
    out->rowBuffer = img ? img->rowBuffer : nullptr;
    return 0;
}

RenderStatus shadowCameraSetup(const RenderCamera* cam, const ImageDesc* img, const Bound* bound,
                               const float boundMatrix[16], const ShadowRequest* req,
                               RenderCamera* out, ImageDesc* outImg) {
    const LibObject obj = out->obj;
    std::memset(out, 0, sizeof *out);
    out->obj = obj;
    out->projection = kCameraPerspective;
    out->cameraFlags = kCameraTargetIsDirection;
    std::memcpy(out->eye, req->position, sizeof out->eye);
    std::memcpy(out->target, req->direction, sizeof out->target);
    out->forward[2] = 1;
    std::memcpy(out->up, req->up, sizeof out->up);
    // The extra half degree leaves a margin around the cone's edge: a 30 degree cone is rendered
    // at 30.5.
    out->fieldOfView = req->outer + 0.5f;
    out->viewSize = 0;
    out->nearDist = req->hither;
    out->farDist = req->yon;
    // Without a camera and image there is nothing to fit to, and a -1 then passes through
    // unchanged.
    if ((req->hither == -1.0f || req->yon == -1.0f) && cam != nullptr && img != nullptr) {
        float n = 0, f = 0;
        if (RenderStatus rc = chooseRange(cam, img, bound, boundMatrix, req, &n, &f); rc != 0)
            return rc;
        if (req->hither == -1.0f) out->nearDist = n;
        if (req->yon == -1.0f) out->farDist = f;
    }
    matrixIdentity(out->matrix);
    if (cam && !(cam->cameraFlags & kCameraUseMatrix) && (cam->cameraFlags & kCameraPremultiply)) {
        out->cameraFlags |= kCameraPremultiply;
        std::memcpy(out->matrix, cam->matrix, sizeof out->matrix);
    }
    return shadowImage(img, req->xRes, req->yRes, outImg);
}

Renderer* shadowRenderer(const ProcInstance* p) {
    const ShadingView* v = procView(p);
    return v ? v->renderer : nullptr;
}

// Both results point into the live root state, so a caller that wants to transform the bound must
// copy it first.
const Bound* shadowSceneBound(const ProcInstance* p, const float** matrix) {
    Renderer* r = shadowRenderer(p);
    *matrix = nullptr;
    if (r == nullptr || r->stateRoot == nullptr) return nullptr;
    *matrix = r->stateRoot->localMatrix;
    return &r->stateRoot->bound;
}

RenderStatus shadowMapLoad(ProcInstance* p, const char* name, char cacheName[64], Table** out,
                           int32_t* unusable) {
    const ShadingView* v = procView(p);
    *out = nullptr;
    if (v == nullptr) return rsFailure;
    Table* t = nullptr;
    // cacheName is kept by the caller, as the table is later released under it.
    if (RenderStatus rc = getShaderTable(&t, cacheName, name, nullptr, v->tableCache, v->context,
                                         kDataDepth, 0, -1, 0, nullptr);
        rc != 0)
        return rc;
    // A table without a record or data also counts as unusable, yet it is still handed out so that
    // the caller can release it.
    int32_t res[3] = {};
    (void)getTableResolution(t, res);
    *unusable = (res[0] == 0 && res[1] == 0) || t->levelInfo == nullptr || t->data == nullptr;
    *out = t;
    return 0;
}

void shadowMapViewport(Table* map, float fov, Viewport* vp) {
    RenderCamera cam{};
    cam.projection = kCameraPerspective;
    cam.fieldOfView = fov;
    cam.nearDist = recordFloat(map, 0);
    cam.farDist = recordFloat(map, 1);
    ImageDesc img{};
    // The size comes from the record, not from the table's resolution, because the stored texels
    // may cover just a window of the full image.
    img.xRes = static_cast<int16_t>(recordInt(map, 6));
    img.yRes = static_cast<int16_t>(recordInt(map, 7));
    img.pixelAspectX = img.pixelAspectY = 1.0f;
    viewportInit(vp, &img, &cam);
}

uint16_t* shadowRandomState(const ProcInstance* p, uint16_t* fallback) {
    const ShadingView* v = procView(p);
    return v && v->context ? &v->context->randomState : fallback;
}

float shadowMapFraction(const ShadowTest* t, float sx, float sy, float qz) {
    const Table* m = t->map;
    const int32_t n = t->n;
    const float R = t->resFactor;
    // Points sit at the centres of n by n cells spanning R texels, so n must be at least 1. With n
    // = 10 and R = 3 the step is 0.3 and the offsets run from -1.35 to 1.35.
    const float step = R / static_cast<float>(n);
    const float o = step / 2 - R / 2;
    const int32_t x0m = recordInt(m, 4), y0m = recordInt(m, 5);
    const int32_t W = m->resolution[0], H = m->resolution[1];
    // Visits the grid points that fall on the map, row by row.
    auto walk = [&](auto&& visit) {
        for (int32_t r = 0; r < n; ++r) {
            const float ry = sy + o + static_cast<float>(r) * step - static_cast<float>(y0m);
            // Negative positions are dropped before the integer cast, which would round -0.5 up to
            // texel 0. Positions grow with r, so passing the far edge ends the loop.
            if (ry < 0) continue;
            if (ry >= static_cast<float>(H)) break;
            for (int32_t c = 0; c < n; ++c) {
                const float rx = sx + o + static_cast<float>(c) * step - static_cast<float>(x0m);
                if (rx < 0) continue;
                if (rx >= static_cast<float>(W)) break;
                const DepthTexel* e = texel(m, static_cast<int32_t>(ry), static_cast<int32_t>(rx));
                if (e->depth != 0.0f) visit(r, c, e);
            }
        }
    };
    float sumX = 0, sumY = 0;
    int32_t counted = 0;
    // The first pass only averages the slopes; the second needs that average for its depths, so
    // they cannot be merged.
    walk([&](int32_t, int32_t, const DepthTexel* e) {
        sumX += e->dx;
        sumY += e->dy;
        ++counted;
    });
    if (counted == 0) return 0.0f;
    const float gx = sumX / static_cast<float>(counted), gy = sumY / static_cast<float>(counted);
    const float h = static_cast<float>(n - 1) / 2;
    const float b0 = std::fabs(gx) + std::fabs(gy) - qz;
    int32_t inShadow = 0;
    walk([&](int32_t r, int32_t c, const DepthTexel* e) {
        // Tilts the receiver's depth along the mean slope and moves it towards the light by |gx| +
        // |gy|, so sloping surfaces shadow themselves less. With n = 3, gx = 2, gy = 0 and qz =
        // 100, the three columns get 100, 98 and 96.
        const float z = gx * (h - static_cast<float>(c)) + gy * (h - static_cast<float>(r)) - b0;
        const int16_t k = static_cast<int16_t>(nextRandom(t->random));
        // k spans the signed 16-bit range, so the bias falls between minBias and maxBias: k = 0
        // with 2 and 4 gives 3. A fresh one per point turns banding into noise.
        const float bias =
            (static_cast<float>(k) + 32768.0f) / 65536.0f * (t->maxBias - t->minBias) + t->minBias;
        if (z - bias > e->depth) ++inShadow;
    });
    // Divides by all grid points, not just the counted ones, so points off the map or on empty
    // texels count as lit: 25 hits on a 10 by 10 grid give 0.25.
    float f = static_cast<float>(inShadow) / static_cast<float>(n * n);
    // Noise is confined to partial shadow, leaving fully lit and fully dark samples exact. With
    // noise 0.2 the shift stays within 0.1 either way, then is clamped.
    if (f > 0 && f < 1) {
        const int16_t k = static_cast<int16_t>(nextRandom(t->random));
        f += static_cast<float>(k) / 65536.0f * t->noise;
        if (f > 1) f = 1;
        if (f < 0) f = 0;
    }
    return f;
}

}  // namespace vlr
