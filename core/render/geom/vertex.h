// Vertex layouts and screen mapping. A shading vertex is laid out by a
// vertex-variable mask: position, then normal (0x2000), reflection (0x4000),
// facing (0x8000), uv (0x10000), solid coordinates (0x20000), bump vectors
// (0x80000), colour (0x40000), then the further values. Input vertices say
// what they carry by availability bits (1 normal, 2 uv, 4 solid, 8 bump,
// 32 colour) in the same group order. The Viewport maps camera space to the
// screen: x, y in pixels of the grid, depth 1 at near to 32767 at far.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct ImageDesc;
struct RenderCamera;

inline constexpr uint32_t kVarPosition = 0x1000;
inline constexpr uint32_t kVarNormal = 0x2000;
inline constexpr uint32_t kVarReflect = 0x4000;
inline constexpr uint32_t kVarFacing = 0x8000;
inline constexpr uint32_t kVarUV = 0x10000;
inline constexpr uint32_t kVarSolid = 0x20000;
inline constexpr uint32_t kVarColor = 0x40000;
inline constexpr uint32_t kVarBump = 0x80000;
inline constexpr uint32_t kVarFilter = 0x200000;
inline constexpr uint32_t kVarResult = 0x400000;
inline constexpr uint32_t kVarLightData = 0x800000;
inline constexpr uint32_t kVarSurfaceData = 0x1000000;
inline constexpr uint32_t kVarFlags = 0x8000000;
// The variables a shading vertex lays out after its position.
inline constexpr uint32_t kVarLaidOut =
    kVarNormal | kVarReflect | kVarFacing | kVarUV | kVarSolid | kVarBump | kVarColor;

inline constexpr uint16_t kHasNormal = 1;
inline constexpr uint16_t kHasUV = 2;
inline constexpr uint16_t kHasSolid = 4;
inline constexpr uint16_t kHasBump = 8;
inline constexpr uint16_t kHasColor = 32;

struct Viewport {
    int32_t projection;  // 1 orthographic, 2 perspective
    float xMin, yMin, nearDist;
    float xMax, yMax, farDist;
    float reserved;
    float aspect;
    float pixelAspectX, pixelAspectY;
    float scaleX, scaleY, scaleZ;
    float offsetX, offsetY, offsetZ;
    float cropX0, cropY0, cropX1, cropY1;
    int32_t cropped;
};
static_assert(sizeof(Viewport) == 88);

// Floats of an input vertex's position and the groups avail names.
inline int32_t vertexSuppliedFloats(uint32_t avail) {
    int32_t n = 3;
    if (avail & kHasNormal) n += 3;
    if (avail & kHasUV) n += 2;
    if (avail & kHasSolid) n += 3;
    if (avail & kHasBump) n += 6;
    if (avail & kHasColor) n += 4;
    return n;
}
// Clears from *mask the supplied groups the input lacks; returns the floats
// of a vertex laid out by the resulting mask.
inline int32_t vertexVarCount(uint32_t avail, int32_t total, uint32_t* mask) {
    if (!(avail & kHasUV)) *mask &= ~kVarUV;
    if (!(avail & kHasSolid)) *mask &= ~kVarSolid;
    if (!(avail & (kHasBump | kHasUV))) *mask &= ~kVarBump;
    if (!(avail & kHasColor)) *mask &= ~kVarColor;
    const uint32_t m = *mask;
    int32_t n = 3;
    if (m & kVarLaidOut) {
        if (m & kVarNormal) n += 3;
        if (m & kVarReflect) n += 3;
        if (m & kVarFacing) n += 1;
        if (m & kVarUV) n += 2;
        if (m & kVarSolid) n += 3;
        if (m & kVarBump) n += 6;
        if (m & kVarColor) n += 4;
    }
    const int32_t further = total - vertexSuppliedFloats(avail);
    if (further > 0) n += further;
    return n;
}
// Offset in floats of group `bit` in a vertex laid out by mask: the floats
// of the groups before it in layout order (inline, so that a constant bit
// leaves only the groups before it to test). A bit of no group gives the
// floats the mask lays out.
constexpr int32_t vertexVarOffset(uint32_t mask, uint32_t bit) {
    int32_t off = 3;
    if (bit == kVarNormal) return off;
    if (mask & kVarNormal) off += 3;
    if (bit == kVarReflect) return off;
    if (mask & kVarReflect) off += 3;
    if (bit == kVarFacing) return off;
    if (mask & kVarFacing) off += 1;
    if (bit == kVarUV) return off;
    if (mask & kVarUV) off += 2;
    if (bit == kVarSolid) return off;
    if (mask & kVarSolid) off += 3;
    if (bit == kVarBump) return off;
    if (mask & kVarBump) off += 6;
    if (bit == kVarColor) return off;
    if (mask & kVarColor) off += 4;
    return off;  // the further values
}
// Writes the shading vertex for mask from an input vertex of `total` floats.
void preshade(const float* in, float* out, uint32_t mask, int32_t total, uint32_t avail,
              int32_t projection);
// Maps the position v[0..2] to the screen in place and sets *k to the factor
// texture floats scale by; false (v unchanged) for a perspective vertex with
// z <= 0.
inline bool mapPositionToScreen(float* v, const Viewport* vp, float* k) {
    if (vp->projection != 1) {
        if (!(v[2] > 0.0f)) return false;
        const float w = 1.0f / v[2];
        v[0] = w * v[0] * vp->scaleX + vp->offsetX;
        v[1] = v[1] * vp->scaleY * w + vp->offsetY;
        v[2] = vp->scaleZ * w + vp->offsetZ;
        *k = vp->nearDist * 32768.0f * w;
    } else {
        v[0] = v[0] * vp->scaleX + vp->offsetX;
        v[1] = v[1] * vp->scaleY + vp->offsetY;
        v[2] = v[2] * vp->scaleZ + vp->offsetZ;
        *k = 256.0f;
    }
    return true;
}
// Maps a camera-space vertex to the screen in place; a perspective vertex
// with z <= 0 is left unchanged.
void divideByWTextured(float* v, uint32_t mask, const Viewport* vp);
// The texture floats that the mapping premultiplies: uv, solid or both.
inline void textureRange(uint32_t mask, int32_t* offset, int32_t* count) {
    *count = 0;
    *offset = 0;
    if (mask & kVarUV) {
        *offset = vertexVarOffset(mask, kVarUV);
        *count = (mask & kVarSolid) ? 5 : 2;
    } else if (mask & kVarSolid) {
        *offset = vertexVarOffset(mask, kVarSolid);
        *count = 3;
    }
}
inline void divideByW(float* v, uint32_t mask, const Viewport* vp) {
    if (mask & (kVarUV | kVarSolid)) {  // texture floats scale too
        divideByWTextured(v, mask, vp);
        return;
    }
    float k;
    (void)mapPositionToScreen(v, vp, &k);
}
void viewportInit(Viewport* vp, const ImageDesc* img, const RenderCamera* cam);
// dst[i] = src[i] x 65536 truncated, four at a time while four remain (the
// vector truncation answers as the scalar one, also out of range).
inline void floatsToFixed(const float* src, int32_t* dst, int32_t n) {
    const __m128 scale = _mm_set1_ps(65536.0f);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_cvttps_epi32(_mm_mul_ps(_mm_loadu_ps(src + i), scale)));
    switch (n - i) {
        case 3:
            dst[i + 2] = static_cast<int32_t>(src[i + 2] * 65536.0f);
            [[fallthrough]];
        case 2:
            dst[i + 1] = static_cast<int32_t>(src[i + 1] * 65536.0f);
            [[fallthrough]];
        case 1:
            dst[i] = static_cast<int32_t>(src[i] * 65536.0f);
            break;
        default:
            break;
    }
}
// The two axes of the plane a polygon with this normal projects best onto.
void dominantAxes(float nx, float ny, float nz, int32_t* a, int32_t* b);
// Area of a polygon projected on axes a, b (no closing repeat).
float polygonArea(const float* v, int32_t n, int32_t stride, int32_t a, int32_t b);
// Extents of the two floats at uvOffset divided by the projected area.
void polygonTexelDensity(const float* v, int32_t n, int32_t stride, int32_t uvOffset,
                         const float normal[3], float out[2]);
float coneFootprint(int32_t isDistance, float value, float angle, const float dir[3],
                    const float normal[3]);

}  // namespace vlr
