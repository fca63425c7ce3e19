// Light geometry: view-volume corners, perpendicular units, distance
// falloff and directions to a local light.
#include "core/render/lights/light_geom.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/render/camera.h"
#include "core/render/geom/shading_context.h"
#include "core/render/image_desc.h"
#include "core/render/procs/procs.h"
#include "core/render/vec3x4.h"

namespace vlr {

// Supplies the geometry that lights use: the corners of the camera's view volume, a unit vector
// perpendicular to a direction, attenuation by distance, and unit directions from samples to a
// light. The functions share no state and write only to the caller's arrays. Corners are in camera
// space with z as depth, so a caller wanting another space must transform them. Directions and
// attenuation both read the positions of the shading context, three floats per sample.
RenderStatus lightCameraCorners(const RenderCamera* cam, const ImageDesc* img, float out[8][3]) {
    const float W = img->xRes, H = img->yRes;
    if (img->xRes < 0) return 0;
    float hx = W * 0.5f, hy = H * 0.5f;
    const float a = img->pixelAspectX, b = img->pixelAspectY;
    if (img->imageFlags & kImageFitHeight) {
        hy *= a / b;
    } else if (img->imageFlags & kImageFitWidth) {
        hx *= b / a;
    } else if (a > b) {
        // Without a fit flag, the axis is chosen so that the factor never exceeds 1 for positive
        // aspects. Aspects 2 and 1 halve hx, which doubles the horizontal extent of the corners.
        hx *= b / a;
    } else {
        hy *= a / b;
    }
    const float hx0 = W * 0.5f, hy0 = H * 0.5f;
    const float xs[4] = {0, 0, W, W}, ys[4] = {0, H, 0, H};
    for (int i = 0; i < 4; ++i) {
        const float x = xs[i], y = ys[i];
        if (cam->projection == kCameraPerspective) {
            // The field of view is in degrees and spans the full angle. At 90 t is 1, so with
            // square pixels the right edge lies at x = zn on the near plane.
            const float t =
                static_cast<float>(std::tan(cam->fieldOfView * 0.5 * (1.0 / 180.0) * M_PI));
            const float ax = hx / t, ay = hy / t;
            const float zn = cam->nearDist, zf = cam->farDist;
            out[i][0] = zn / ax * (x - hx0);
            out[i][1] = zn / ay * (y - hy0);
            out[i][2] = zn;
            out[4 + i][0] = zf / ax * (x - hx0);
            out[4 + i][1] = zf / ay * (y - hy0);
            out[4 + i][2] = zf;
        } else {
            const float s = cam->viewSize * 0.5f;
            out[i][0] = out[4 + i][0] = (x - hx0) * s / hx;
            out[i][1] = out[4 + i][1] = (y - hy0) * s / hy;
            out[i][2] = cam->nearDist;
            out[4 + i][2] = cam->farDist;
        }
    }
    return 0;
}

RenderStatus perpendicularUnit(const float d[3], float out[3]) {
    // Starts from the y axis, or from x when d is mostly along y, and removes the part along d.
    // The input must be a unit vector: (0, 1, 0) gives (1, 0, 0).
    float a[3] = {0, 1, 0}, c = d[1];
    if (std::fabs(d[0]) <= std::fabs(d[1]) && std::fabs(d[2]) < std::fabs(d[1])) {
        a[0] = 1;
        a[1] = 0;
        c = d[0];
    }
    for (int k = 0; k < 3; ++k) out[k] = a[k] - c * d[k];
    const float len2 = out[0] * out[0] + out[1] * out[1] + out[2] * out[2];
    const float inv = 1.0f / std::sqrt(len2);
    for (int k = 0; k < 3; ++k) out[k] *= inv;
    return 0;
}

void falloff(const float L[3], const ShadingContext* sc, int32_t n, float* colours,
             const float c[3]) {
    for (int32_t i = 0; i < n; ++i) {
        const float* P = sc->position + 3 * i;
        const float dx = L[0] - P[0], dy = L[1] - P[1], dz = L[2] - P[2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        float f = 1.0f;
        // The linear term shuts out the quadratic one. Terms (1, 2, 3) at distance 2 give a
        // divisor of 5, and the 3 is not used.
        if (c[1] != 0) {
            f = c[1] * std::sqrt(d2) + c[0];
        } else if (c[2] != 0) {
            f = c[2] * d2 + c[0];
        }
        // A zero divisor counts as no attenuation, and a divisor of 0.5 is capped so the light is
        // not brightened.
        float att = f == 0 ? 1.0f : 1.0f / f;
        if (att > 1.0f || att < 0) att = att > 1.0f ? 1.0f : 1.0f;
        for (int k = 0; k < 4; ++k) colours[4 * i + k] *= att;
    }
}

RenderStatus getLocLitDir(const ShadingContext* sc, const float L[3], float* out, int32_t n) {
    int32_t i = 0;
#if defined(__SSE2__)
    // Four samples at a time, L - P normalised in registers: the
    // subtractions and normalizeVectors' four-lane steps, so the same bits.
    const __m128 lx = _mm_set1_ps(L[0]), ly = _mm_set1_ps(L[1]), lz = _mm_set1_ps(L[2]);
    for (; i + 4 <= n; i += 4) {
        __m128 x, y, z;
        componentsOf4(sc->position + 3 * i, &x, &y, &z);
        x = _mm_sub_ps(lx, x);
        y = _mm_sub_ps(ly, y);
        z = _mm_sub_ps(lz, z);
        normalizeComponents4(&x, &y, &z);
        storeComponents4(out + 3 * i, x, y, z);
    }
#endif
    // Handles what the four-lane loop left: for n = 10 the last two samples, or all ten without
    // SSE2.
    for (int32_t j = i; j < n; ++j)
        for (int k = 0; k < 3; ++k) out[3 * j + k] = L[k] - sc->position[3 * j + k];
    normalizeVectors(out + 3 * i, n - i);
    return 0;
}

}  // namespace vlr
