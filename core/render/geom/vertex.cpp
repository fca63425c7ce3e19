// Vertex layouts, shading-vertex derivation and the screen mapping.
// Holds: groups always appear in the same order, so an offset is the sum of
// the groups before it; supplied groups that the input lacks are cleared
// from the mask before anything is laid out.
#include "core/render/geom/vertex.h"

#include <cmath>
#include <cstring>

#include "core/render/camera.h"
#include "core/render/image_desc.h"

namespace vlr {

namespace {

// Input vertices become shading vertices, which are then mapped to pixels and depth, and polygons
// are measured for their texture density. The mask is first reduced by vertexVarCount, preshade
// then lays the vertex out by it, and divideByWTextured maps the result in place with a Viewport
// that viewportInit has filled. The functions keep no state between calls; what they share is the
// group order, which has to agree with vertexVarOffset.
int32_t suppliedFloats(uint32_t avail) {
    return vertexSuppliedFloats(avail);
}

// Also turns -0 into +0, which negating a zero coordinate produces.
float cleanZero(float v, float eps) {
    return std::fabs(v) < eps ? 0.0f : v;
}

}  // namespace

// Walks the input and output with separate pointers, because a group may be supplied but not
// wanted, or derived and not supplied. The two buffers must not overlap.
void preshade(const float* in, float* out, uint32_t mask, int32_t total, uint32_t avail,
              int32_t projection) {
    if (!(mask & kVarLaidOut)) {  // the position and the further values only
        const int32_t supplied = suppliedFloats(avail);
        std::memcpy(out, in, 3 * sizeof(float));
        // With 10 floats of which position, normal and uv take 8, the last 2 go straight behind
        // the position.
        if (total > supplied)
            std::memcpy(out + 3, in + supplied, (total - supplied) * sizeof(float));
        return;
    }
    const float* src = in;
    float* dst = out;
    const float p0 = src[0], p1 = src[1], p2 = src[2];
    dst[0] = p0, dst[1] = p1, dst[2] = p2;
    src += 3;
    dst += 3;
    float n0 = 0, n1 = 0, n2 = 0;
    // Read even when the mask leaves the normal out, since reflection and facing are computed from
    // it. Without one it stays zero, which gives facing 0.
    if (avail & kHasNormal) {
        n0 = src[0], n1 = src[1], n2 = src[2];
        src += 3;
    }
    if (mask & kVarNormal) {
        dst[0] = n0, dst[1] = n1, dst[2] = n2;
        dst += 3;
    }
    if (mask & (kVarReflect | kVarFacing)) {
        // The unit vector from the vertex to the eye.
        float v0 = 0, v1 = 0, v2 = -1;
        // In camera space the eye is the origin, so the negated position points to it. Other
        // projections keep the constant direction 0, 0, -1.
        if (projection == kCameraPerspective) {
            const float e0 = cleanZero(-p0, 1e-15f), e1 = cleanZero(-p1, 1e-15f),
                        e2 = cleanZero(-p2, 1e-15f);
            const float len = std::sqrt(e0 * e0 + e1 * e1 + e2 * e2);
            if (len > 0) {
                v0 = e0 / len, v1 = e1 / len, v2 = e2 / len;
            } else {
                // A vertex exactly at the eye has no direction; zeros avoid dividing by a zero
                // length.
                v0 = v1 = v2 = 0.0f;
            }
        }
        const float d = n0 * v0 + n1 * v1 + n2 * v2;
        if (mask & kVarReflect) {
            // Mirrors the eye vector about the normal, which must have unit length. For v = (0.6,
            // 0, -0.8) and n = (0, 0, -1), d is 0.8 and the result (-0.6, 0, -0.8). When the
            // normal faces away, the line of sight simply continues.
            if (d > 0) {
                const float d2 = 2 * d;
                dst[0] = d2 * n0 - v0, dst[1] = d2 * n1 - v1, dst[2] = d2 * n2 - v2;
            } else {
                dst[0] = -v0, dst[1] = -v1, dst[2] = -v2;
            }
            dst += 3;
        }
        if (mask & kVarFacing) *dst++ = d;
    }
    // The input advances past every supplied group, wanted or not; the output advances only when
    // something is written. A wanted group that is absent and not zeroed writes nothing and shifts
    // all that follows, hence the need for a reduced mask.
    auto group = [&](uint16_t has, uint32_t bit, int32_t n, bool zeroWhenAbsent) {
        if (avail & has) {
            if (mask & bit) {
                std::memcpy(dst, src, n * sizeof(float));
                dst += n;
            }
            src += n;
        } else if ((mask & bit) && zeroWhenAbsent) {
            std::memset(dst, 0, n * sizeof(float));
            dst += n;
        }
    };
    group(kHasUV, kVarUV, 2, false);
    group(kHasSolid, kVarSolid, 3, false);
    // vertexVarCount keeps the bump bit for an input with uv alone, so six zeros must hold its
    // place.
    group(kHasBump, kVarBump, 6, true);
    group(kHasColor, kVarColor, 4, false);
    // src has passed every supplied group: the further values follow.
    const int32_t further = total - static_cast<int32_t>(src - in);
    if (further > 0) std::memcpy(dst, src, further * sizeof(float));
}

void divideByWTextured(float* v, uint32_t mask, const Viewport* vp) {
    int32_t off, count;
    textureRange(mask, &off, &count);
    float k;
    if (!mapPositionToScreen(v, vp, &k)) return;
    // Values divided by depth vary linearly across the screen, which plain uv do not under
    // perspective. Near 1 and z = 4 give k = 8192. Solid coordinates directly follow uv, so one
    // run covers both.
    for (int32_t i = 0; i < count; ++i) v[off + i] *= k;
}

void viewportInit(Viewport* vp, const ImageDesc* img, const RenderCamera* cam) {
    std::memset(vp, 0, sizeof *vp);
    vp->projection = cam->projection;
    float w = img->xRes, h = img->yRes;
    vp->xMax = w;
    vp->yMax = h;
    vp->nearDist = cam->nearDist;
    vp->farDist = cam->farDist;
    vp->pixelAspectX = img->pixelAspectX;
    vp->pixelAspectY = img->pixelAspectY;
    vp->scaleX = vp->offsetX = w / 2;
    vp->scaleY = vp->offsetY = h / 2;
    // An explicit fit-height flag wins over fit-width; with neither, the pixel aspects decide.
    // Aspects 1 and 2 choose height and halve scaleY.
    bool fitHeight = (img->imageFlags & kImageFitHeight) ||
                     (!(img->imageFlags & kImageFitWidth) && vp->pixelAspectX < vp->pixelAspectY);
    if (fitHeight) {
        vp->aspect = vp->pixelAspectX / vp->pixelAspectY;
        vp->scaleY *= vp->aspect;
    } else {
        vp->aspect = vp->pixelAspectY / vp->pixelAspectX;
        vp->scaleX *= vp->aspect;
    }
    float n = cam->nearDist, f = cam->farDist;
    if (cam->projection != kCameraPerspective) {
        // Half the view size lands on the image edge: width 640 and view size 4 give scale 160, so
        // x = 2 maps to 320 + 320 = 640.
        vp->scaleX /= cam->viewSize / 2;
        vp->scaleY /= cam->viewSize / 2;
        vp->scaleZ = 32766.0f / (f - n);
        vp->offsetZ = 1.0f - vp->scaleZ * n;
    } else {
        // Degrees to radians and halving in one step, so 90 degrees gives tan 45 = 1.
        float t = std::tan(cam->fieldOfView * 3.14159265358979323846f / 360.0f);
        vp->aspect = (w > h ? w : h) * (1.0f / t) * vp->aspect * 0.5f;
        vp->scaleX *= 1.0f / t;
        vp->scaleY *= 1.0f / t;
        float k = 1.0f - n / f;
        // Depth is linear in 1/z. For n = 1, f = 2, k is 0.5, the scale -65532 and the offset
        // 65533, so z = 1 gives 1 and z = 2 gives 32767.
        vp->scaleZ = -(n / k) * 32766.0f;
        vp->offsetZ = 32766.0f / k + 1.0f;
    }
    if (img->imageFlags & kImageCrop) {
        // Crop rows count from the top; screen y grows upward.
        vp->cropped = 1;
        vp->cropX0 = img->cropX;
        vp->cropX1 = static_cast<float>(img->cropX + img->cropWidth);
        // In an image 480 high, a crop at row 100 of height 50 covers y from 330 to 380.
        vp->cropY0 = h - static_cast<float>(img->cropY + img->cropHeight);
        vp->cropY1 = h - static_cast<float>(img->cropY);
    }
}

// Drops the axis with the largest normal component, so the projection cannot collapse to a line
// unless the polygon itself does. On a tie x is dropped before y, and y before z.
void dominantAxes(float nx, float ny, float nz, int32_t* a, int32_t* b) {
    float x = std::fabs(nx), y = std::fabs(ny), z = std::fabs(nz);
    if (x >= y) {
        if (z <= x) {
            *a = 1, *b = 2;
        } else {
            *a = 0, *b = 1;
        }
    } else if (z <= y) {
        *a = 0, *b = 2;
    } else {
        *a = 0, *b = 1;
    }
}

float polygonArea(const float* v, int32_t n, int32_t stride, int32_t a, int32_t b) {
    if (n <= 0) return 0.0f;
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float* p = v + i * stride;
        const float* q = v + ((i + 1) % n) * stride;
        // Summed cross products of neighbouring corners, the modulo closing the outline. The
        // triangle (0,0), (4,0), (0,3) sums to 12, area 6. The sign depends only on winding, so it
        // is removed below.
        sum += static_cast<double>(p[a]) * q[b] - static_cast<double>(q[a]) * p[b];
    }
    return static_cast<float>(std::fabs(sum) / 2);
}

void polygonTexelDensity(const float* v, int32_t n, int32_t stride, int32_t uvOffset,
                         const float normal[3], float out[2]) {
    out[0] = out[1] = 0.0f;
    if (n <= 0) return;
    int32_t a, b;
    dominantAxes(normal[0], normal[1], normal[2], &a, &b);
    float area = polygonArea(v, n, stride, a, b);
    float lo[2] = {v[uvOffset], v[uvOffset + 1]}, hi[2] = {lo[0], lo[1]};
    for (int32_t i = 1; i < n; ++i)
        for (int k = 0; k < 2; ++k) {
            float t = v[i * stride + uvOffset + k];
            lo[k] = t < lo[k] ? t : lo[k];
            hi[k] = t > hi[k] ? t : hi[k];
        }
    // A polygon without projected area keeps zeros. A uv extent of 2 over area 8 gives 0.25.
    if (area > 0)
        for (int k = 0; k < 2; ++k) out[k] = (hi[k] - lo[k]) / area;
}

float coneFootprint(int32_t isDistance, float value, float angle, const float dir[3],
                    const float normal[3]) {
    float r = isDistance ? std::tan(angle) * value : value;
    float c = std::fabs(dir[0] * normal[0] + dir[1] * normal[1] + dir[2] * normal[2]);
    // Limits the stretch at grazing angles to 1000 times the radius and avoids dividing by zero.
    // Both vectors must be of unit length for c to be the cosine; radius 1 at c = 0.5 gives s = 2
    // and an area of 4 pi.
    if (c < 0.001f) c = 0.001f;
    float s = r / c;
    return s * s * 3.14159265358979323846f;
}

}  // namespace vlr
