// Polygon and line clipping against slabs, the clip interpolation and the
// clip information of a render.
// Holds: every variable of a new vertex is interpolated, so a clipped edge
// carries what the true crossing would; a failed allocation leaves the
// caller's polygon as it was.
#include "core/render/geom/clip.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/render/camera.h"
#include "core/render/geom/vertex.h"
#include "core/render/matrix.h"
#include "core/render/vec3x4.h"

namespace vlr {

namespace {

// Sizes up to which the work stays on the stack: 512 vertex codes per polygon, and 64 floats per
// vertex, for which the temporaries hold two vertices. Beyond either size getBytes supplies the
// room, and the function that took it must free it.
constexpr int32_t kStackCodes = 512;
constexpr int32_t kStackFloats = 64;
constexpr int32_t kGrowVertices = 6;

// Both ends of the range count as inside, so a vertex placed exactly on a slab plane is not
// clipped again. A NaN fails both comparisons and also gets 2.
int32_t code(float v, float lo, float hi) {
    return v < lo ? 1 : (v > hi ? 4 : 2);
}

// Screen-space slabs of a perspective view need the perspective-correct
// interpolation; depth slabs are clipped in camera space, where it is linear.
int perspectiveFor(const Viewport* vp, int32_t axis) {
    return (vp->projection != 1 && axis != 2) ? 1 : 0;
}

// Appends one vertex, growing the array 6 vertices at a time.
bool append(float** arr, int32_t* n, int32_t* cap, const float* v, int32_t stride) {
    // v must not point into *arr, because growth may move the array before the copy. On failure
    // *arr still holds the old block, and the caller frees it.
    if (*n == *cap) {
        int32_t nc = *cap + kGrowVertices;
        float* g = static_cast<float*>(
            resizeBytes(*arr, static_cast<size_t>(nc) * stride * sizeof(float)));
        if (g == nullptr) return false;
        *arr = g;
        *cap = nc;
    }
    std::memcpy(*arr + static_cast<size_t>(*n) * stride, v, stride * sizeof(float));
    ++*n;
    return true;
}

// Appends a copy of the first vertex (the copy is taken after any growth).
bool closeList(float** arr, int32_t* n, int32_t* cap, int32_t stride) {
    if (*n == *cap) {
        int32_t nc = *cap + 1;
        float* g = static_cast<float*>(
            resizeBytes(*arr, static_cast<size_t>(nc) * stride * sizeof(float)));
        if (g == nullptr) return false;
        *arr = g;
        *cap = nc;
    }
    std::memcpy(*arr + static_cast<size_t>(*n) * stride, *arr, stride * sizeof(float));
    ++*n;
    return true;
}

}  // namespace

// Walks the closed list edge by edge into a new array and swaps that in only once it is complete.
// The input is freed on success, so callers must reread *verts and *count and keep no pointer into
// the old array.
RenderStatus clipPolygonSlab(const Viewport* vp, float** verts, int32_t* count, int32_t stride,
                             uint32_t mask, int32_t axis, float low, float high) {
    int32_t n = *count;
    float* in = *verts;
    if (in == nullptr || n <= 0) return 0;
    uint8_t stackCodes[kStackCodes];
    uint8_t* codes = stackCodes;
    if (n > kStackCodes) {
        codes = static_cast<uint8_t*>(getBytes(n));
        if (codes == nullptr) return rsNoMemory;
    }
    int32_t all = 0;
    for (int32_t i = 0; i < n; ++i) {
        codes[i] = static_cast<uint8_t>(code(in[i * stride + axis], low, high));
        all |= codes[i];
    }
    RenderStatus rc = 0;
    // A union of exactly 2 means no vertex lies outside, so the array is kept as it is. A union of
    // 1 or 4 puts the whole polygon beyond one plane. Mixed unions, such as 3 or 5, go through the
    // edge walk.
    if (all == 2) {
        // nothing to clip
    } else if (all == 1 || all == 4) {
        freeBytes(in);
        *verts = nullptr;
        *count = 0;
    } else {
        ClipInterp ci;
        clipInterpInit(&ci, stride, axis, low, high, mask, perspectiveFor(vp, axis));
        float stackTmp[2 * kStackFloats];
        float* tmp = stackTmp;
        // Room for two vertices, since an edge that runs from below the slab to above it makes
        // both an entry and an exit vertex.
        if (stride > kStackFloats) tmp = static_cast<float*>(getBytes(2 * stride * sizeof(float)));
        float* out = static_cast<float*>(getBytes(kGrowVertices * stride * sizeof(float)));
        int32_t on = 0, cap = kGrowVertices;
        bool ok = tmp != nullptr && out != nullptr;
        // The list is closed, so edges run from vertex i-1 to i for i >= 1.
        for (int32_t i = 1; ok && i < n; ++i) {
            const float* a = in + (i - 1) * stride;
            const float* b = in + i * stride;
            int32_t ca = codes[i - 1], cb = codes[i];
            // Each later step appends only the end of its edge, so the very first vertex has to be
            // added here when it is inside.
            if (i == 1 && ca == 2) ok = append(&out, &on, &cap, a, stride);
            if (!ok) break;
            if (ca != cb) {
                if (ca != 2 && cb != 2) {
                    // Through the whole slab: the entry and the exit vertex.
                    clipInterpVertex(vp, &ci, ca, cb, a, b, tmp);
                    clipInterpVertex(vp, &ci, cb, ca, b, a, tmp + stride);
                    // Order them along the edge: the one nearer a first.
                    const float* first = (ca == 1) ? (tmp[axis] == low ? tmp : tmp + stride)
                                                   : (tmp[axis] == high ? tmp : tmp + stride);
                    const float* second = first == tmp ? tmp + stride : tmp;
                    ok = append(&out, &on, &cap, first, stride) &&
                         append(&out, &on, &cap, second, stride);
                } else {
                    clipInterpVertex(vp, &ci, ca, cb, a, b, tmp);
                    ok = append(&out, &on, &cap, tmp, stride);
                }
            }
            // The last input vertex repeats the first, so it is left out here. closeList repeats
            // whatever vertex the output really starts with, which may be a new crossing.
            if (ok && cb == 2 && i < n - 1) ok = append(&out, &on, &cap, b, stride);
        }
        if (tmp != stackTmp) freeBytes(tmp);
        if (!ok) {
            freeBytes(out);
            rc = rsNoMemory;
        } else if (on >= 3 && closeList(&out, &on, &cap, stride)) {
            freeBytes(in);
            *verts = out;
            *count = on;
        } else if (on >= 3) {
            freeBytes(out);
            rc = rsNoMemory;
        } else {
            freeBytes(out);
            freeBytes(in);
            *verts = nullptr;
            *count = 0;
        }
    }
    if (codes != stackCodes) freeBytes(codes);
    return rc;
}

RenderStatus clipPolygon(const Viewport* vp, float** verts, int32_t* count, int32_t stride,
                         uint32_t mask) {
    // Depth goes first because it is clipped in camera space, and because it removes what lies
    // nearer than nearDist before divideByW runs. The y and x limits are viewport values, so those
    // two slabs have to wait for the division.
    RenderStatus rc = clipPolygonSlab(vp, verts, count, stride, mask, 2, vp->nearDist, vp->farDist);
    // A polygon that is clipped away ends here with code 0, so callers must test *verts as well as
    // the return code.
    if (rc != 0 || *verts == nullptr) return rc;
    // The count includes the closing vertex, so the repeated copy is divided too and stays equal
    // to the first.
    for (int32_t i = 0; i < *count; ++i) divideByW(*verts + i * stride, mask, vp);
    rc = clipPolygonSlab(vp, verts, count, stride, mask, 1, vp->yMin, vp->yMax);
    if (rc != 0 || *verts == nullptr) return rc;
    return clipPolygonSlab(vp, verts, count, stride, mask, 0, vp->xMin, vp->xMax);
}

void clipLineSlab(const Viewport* vp, float* a, float* b, int32_t* result, int32_t stride,
                  uint32_t mask, int32_t axis, float low, float high) {
    int32_t ca = code(a[axis], low, high), cb = code(b[axis], low, high);
    if (ca == 2 && cb == 2) {
        *result = 2;
        return;
    }
    // Both ends lie beyond the same plane, as the case with both inside has already returned.
    // Codes 1 and 4 differ, so a line that spans the whole slab goes on and has both ends
    // replaced.
    if (ca == cb) {
        *result = 0;
        return;
    }
    ClipInterp ci;
    clipInterpInit(&ci, stride, axis, low, high, mask, perspectiveFor(vp, axis));
    float stackTmp[2 * kStackFloats];
    float* tmp = stride > kStackFloats ? static_cast<float*>(getBytes(2 * stride * sizeof(float)))
                                       : stackTmp;
    if (tmp == nullptr) {  // keep the line whole rather than lose it
        *result = 2;
        return;
    }
    // Both crossings are computed from the untouched ends before either end is overwritten, since
    // the second call reads a as well as b. With slab 0..4 and ends at -2 and 6, a moves to 0 and
    // b to 4.
    if (ca != 2) clipInterpVertex(vp, &ci, ca, cb, a, b, tmp);
    if (cb != 2) clipInterpVertex(vp, &ci, cb, ca, b, a, tmp + stride);
    if (ca != 2) std::memcpy(a, tmp, stride * sizeof(float));
    if (cb != 2) std::memcpy(b, tmp + stride, stride * sizeof(float));
    if (tmp != stackTmp) freeBytes(tmp);
    *result = 2;
}

// Uses the order of clipPolygon: depth, division, y, x. When the depth slab rejects the line, a
// and b are left undivided.
void clipLine(const Viewport* vp, float* a, float* b, int32_t* result, int32_t stride,
              uint32_t mask) {
    clipLineSlab(vp, a, b, result, stride, mask, 2, vp->nearDist, vp->farDist);
    if (*result == 0) return;
    divideByW(a, mask, vp);
    divideByW(b, mask, vp);
    clipLineSlab(vp, a, b, result, stride, mask, 1, vp->yMin, vp->yMax);
    if (*result == 0) return;
    clipLineSlab(vp, a, b, result, stride, mask, 0, vp->xMin, vp->xMax);
}

// --- clip interpolation ---------------------------------------------------

void clipInterpInit(ClipInterp* r, uint32_t floats, int32_t axis, float minimum, float maximum,
                    uint32_t mask, int perspective) {
    r->floats = floats;
    r->axis = axis;
    r->minimum = minimum;
    r->maximum = maximum;
    r->mask = mask;
    r->perspective = static_cast<uint8_t>(perspective ? 1 : 0);
    r->texOffset = 0;
    r->texCount = 0;
    // The texture range covers floats that clipInterpVertex interpolates without perspective
    // correction. With both bits set it starts at the UV offset and spans 2 + 3 = 5 floats, which
    // counts on the solid triple directly following the UV pair.
    if (mask & kVarSolid) {
        r->texOffset = vertexVarOffset(mask, kVarSolid);
        r->texCount = 3;
    }
    if (mask & kVarUV) {
        r->texOffset = vertexVarOffset(mask, kVarUV);
        r->texCount += 2;
    }
}

// Finds the crossing on the plane that A lies beyond, or, when A is inside, on the plane that B
// lies beyond. To get both crossings of an edge that spans the slab, callers call it twice with
// the ends swapped. The codes must differ, or the division for t has no meaning.
int32_t clipInterpVertex(const Viewport* vp, const ClipInterp* r, int32_t codeA, int32_t codeB,
                         const float* a, const float* b, float* out) {
    const int32_t n = static_cast<int32_t>(r->floats & 0x3fffffffu);
    float stackBuf[2 * kStackFloats];
    float* buf = n > kStackFloats ? static_cast<float*>(getBytes(2 * n * sizeof(float))) : stackBuf;
    if (buf == nullptr) {  // no room for copies: the end inside stands in
        std::memcpy(out, codeA == 2 ? a : b, n * sizeof(float));
        return codeA == 2 ? codeA : codeB;
    }
    // The correction scales values in place, so it works on copies. The caller's vertices stay
    // intact, and corrected() can still compare the original values after the scaling.
    float* A = buf;
    float* B = buf + n;
    std::memcpy(A, a, n * sizeof(float));
    std::memcpy(B, b, n * sizeof(float));
    float p;
    const float *S, *E;
    int32_t result;
    // In all four cases S is the end with the larger axis value. An edge shared by two polygons
    // and walked in opposite directions is therefore interpolated from the same end with the same
    // arithmetic, which keeps the two crossing vertices identical.
    if (codeA == 4) {
        p = r->maximum, S = A, E = B, result = 2;
    } else if (codeA == 1) {
        p = r->minimum, S = B, E = A, result = 2;
    } else if (codeB == 4) {
        p = r->maximum, S = B, E = A, result = 4;
    } else {
        p = r->minimum, S = A, E = B, result = 1;
    }
    // Floats 0 to 4 and the texture range are interpolated as they stand. A value equal at both
    // ends is skipped as well, so a constant comes through without rounding from the scaling.
    auto corrected = [&](int32_t k) {
        if (!r->perspective || k < 5) return false;
        if (r->texCount > 0 && k >= r->texOffset && k < r->texOffset + r->texCount) return false;
        return a[k] != b[k];
    };
    // wa and wb are the reciprocals of the camera depths, and a value times 1/z is linear on the
    // screen. For depths 1 and 4 with values 10 and 20, the halfway point gives (10 + 5) / 2 = 7.5
    // at 1/z = 0.625, so the result is 7.5 * 1.6 = 12, where plain interpolation would give 15.
    if (r->perspective) {
        float wa = (A[2] - vp->offsetZ) / vp->scaleZ, wb = (B[2] - vp->offsetZ) / vp->scaleZ;
        for (int32_t k = 5; k < n; ++k)
            if (corrected(k)) A[k] *= wa, B[k] *= wb;
    }
    // With p = 0, S at 6 and E at -2, t is -6 / -8 = 0.75. As the ends have different codes, they
    // differ on this axis.
    float t = (p - S[r->axis]) / (E[r->axis] - S[r->axis]);
    for (int32_t k = 0; k < n; ++k) out[k] = (S[k] == E[k]) ? S[k] : S[k] + (E[k] - S[k]) * t;
    out[r->axis] = p;
    if (r->perspective) {
        // Uses the interpolated screen depth of the new vertex, so it has to follow the loop that
        // fills out.
        float w = vp->scaleZ / (out[2] - vp->offsetZ);
        for (int32_t k = 5; k < n; ++k)
            if (corrected(k)) out[k] *= w;
    }
    if (buf != stackBuf) freeBytes(buf);
    return result;
}

// --- clip information -------------------------------------------------------

RenderStatus clipInfoDestroy(LibObject* obj) {
    // The cast relies on obj being the first member of ClipInfo.
    ClipInfo* ci = reinterpret_cast<ClipInfo*>(obj);
    freeBytes(ci->scratch);
    freeBytes(ci);
    return 0;
}

// Prepares the constants that the unproject functions apply per sample, so that none of them needs
// the viewport again. The caller owns the result, whose obj.destroy releases it together with
// scratch.
ClipInfo* clipInfoCreate(const Viewport* vp, const RenderCamera* cam) {
    ClipInfo* ci = reinterpret_cast<ClipInfo*>(newLibObject(sizeof(ClipInfo)));
    if (ci == nullptr) return nullptr;
    ci->obj.destroy = clipInfoDestroy;
    ci->scratch = static_cast<float*>(getBytes(32 * sizeof(float)));
    if (ci->scratch == nullptr) {
        freeBytes(ci);
        return nullptr;
    }
    std::memset(ci->scratch, 0, 32 * sizeof(float));
    ci->perspective = vp->projection == kCameraPerspective ? 1 : 0;
    ci->scaleX = vp->scaleX, ci->scaleY = vp->scaleY, ci->scaleZ = vp->scaleZ;
    ci->offsetX = vp->offsetX, ci->offsetY = vp->offsetY, ci->offsetZ = vp->offsetZ;
    ci->nearDist = cam->nearDist;
    ci->depthScaled = 0;
    float view[16];
    if (cameraViewMatrix(cam, view) != 0 || invertAffine(view, ci->viewToWorld) != 0) {
        clipInfoDestroy(&ci->obj);
        return nullptr;
    }
    if (ci->perspective) {
        // Perspective constants: camera z is u[2] / (zs - u[5]), then x is (xs - u[3]) * u[0] * z,
        // and y likewise. u[6] turns z into the rescale factor z / (nearDist * 128), so nearDist 1
        // and z 256 give 2.
        float u[7] = {1 / ci->scaleX, 1 / ci->scaleY,          ci->scaleZ, ci->offsetX, ci->offsetY,
                      ci->offsetZ,    1 / (ci->nearDist * 128)};
        std::memcpy(ci->unmap, u, sizeof u);
    } else {
        // A parallel view maps each axis by itself, as value * scale + offset. With scaleX 100 and
        // offsetX 50, screen x 250 becomes 250 / 100 - 50 / 100 = 2.
        float u[7] = {1 / ci->scaleX,
                      1 / ci->scaleY,
                      1 / ci->scaleZ,
                      -ci->offsetX / ci->scaleX,
                      -ci->offsetY / ci->scaleY,
                      -ci->offsetZ / ci->scaleZ,
                      0};
        std::memcpy(ci->unmap, u, sizeof u);
    }
    matrixTranspose(view, ci->worldToViewT);
    // Resetting the last row to 0, 0, 0, 1 drops whatever the transpose brought there from
    // elements 3, 7 and 11 of the view matrix.
    ci->worldToViewT[12] = ci->worldToViewT[13] = ci->worldToViewT[14] = 0;
    ci->worldToViewT[15] = 1;
    return ci;
}

// In a perspective view this also leaves the factors of the first 32 points in scratch, where
// rescaleUV and rescaleVectors find them by the same index. A parallel view leaves scratch as it
// was.
void unprojectPoints(ClipInfo* ci, float* pts, int32_t n) {
    const float* u = ci->unmap;
    int32_t i = 0;
#if defined(__SSE2__)
    // A perspective view four points at a time: each lane takes the
    // division and the products of the loop below in the same order, so the
    // results are the same bits.
    if (ci->perspective) {
        const __m128 u0 = _mm_set1_ps(u[0]), u1 = _mm_set1_ps(u[1]), u2 = _mm_set1_ps(u[2]),
                     u3 = _mm_set1_ps(u[3]), u4 = _mm_set1_ps(u[4]), u5 = _mm_set1_ps(u[5]),
                     u6 = _mm_set1_ps(u[6]);
        for (; i + 4 <= n; i += 4) {
            float* p = pts + 3 * i;
            __m128 x, y, z;
            componentsOf4(p, &x, &y, &z);
            // Depth comes first because x and y are both multiplied by the camera z.
            z = _mm_div_ps(u2, _mm_sub_ps(z, u5));
            x = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(x, u3), u0), z);
            y = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(y, u4), u1), z);
            storeComponents4(p, x, y, z);
            const __m128 f = _mm_mul_ps(z, u6);
            // scratch has 32 entries. Points past that are still converted, but their factors are
            // dropped.
            if (i + 4 <= 32) {
                _mm_storeu_ps(ci->scratch + i, f);
            } else if (i < 32) {
                alignas(16) float q[4];
                _mm_store_ps(q, f);
                for (int32_t k = 0; i + k < 32; ++k) ci->scratch[i + k] = q[k];
            }
        }
    }
#endif
    // Takes the one to three points left over from the groups of four, or the whole run when the
    // view is parallel or SSE2 is absent.
    for (; i < n; ++i) {
        float* p = pts + 3 * i;
        if (ci->perspective) {
            float z = u[2] / (p[2] - u[5]);
            p[0] = (p[0] - u[3]) * u[0] * z;
            p[1] = (p[1] - u[4]) * u[1] * z;
            p[2] = z;
            if (i < 32) ci->scratch[i] = z * u[6];
        } else {
            p[0] = p[0] * u[0] + u[3];
            p[1] = p[1] * u[1] + u[4];
            p[2] = p[2] * u[2] + u[5];
        }
    }
}

// The single point form keeps its factor in depthScaled instead of scratch, so it does not disturb
// the factors of a run.
void unprojectPoint(ClipInfo* ci, float p[3]) {
    const float* u = ci->unmap;
    if (ci->perspective) {
        float z = u[2] / (p[2] - u[5]);
        p[0] = (p[0] - u[3]) * u[0] * z;
        p[1] = (p[1] - u[4]) * u[1] * z;
        p[2] = z;
        ci->depthScaled = z * u[6];
    } else {
        p[0] = p[0] * u[0] + u[3];
        p[1] = p[1] * u[1] + u[4];
        p[2] = p[2] * u[2] + u[5];
    }
}

void unprojectDepths(ClipInfo* ci, float* z, int32_t n) {
    const float* u = ci->unmap;
    for (int32_t i = 0; i < n; ++i) {
        if (ci->perspective) {
            // z[i] is overwritten with camera depth first, and the factor on the next line is
            // taken from that new value.
            z[i] = u[2] / (z[i] - u[5]);
            if (i < 32) ci->scratch[i] = z[i] * u[6];
        } else {
            z[i] = z[i] * u[2] + u[5];
        }
    }
}

float unprojectDepth(ClipInfo* ci, float zs) {
    const float* u = ci->unmap;
    if (!ci->perspective) return zs * u[2] + u[5];
    float z = u[2] / (zs - u[5]);
    ci->depthScaled = z * u[6];
    return z;
}

// Applies the factors of the latest perspective unprojectPoints or unprojectDepths call, so pair i
// must belong to sample i of that run. Pairs from index 32 on stay unchanged.
void rescaleUV(const ClipInfo* ci, float* pairs, int32_t n) {
    const int32_t m = n < 32 ? n : 32;
    int32_t i = 0;
#if defined(__SSE2__)
    // Four pairs at a time, each value by its point's factor.
    for (; i + 4 <= m; i += 4) {
        const __m128 f = _mm_loadu_ps(ci->scratch + i);
        float* p = pairs + 2 * i;
        // Unpacking f with itself gives f0, f0, f1, f1, which lines up with u0, v0, u1, v1. The
        // high half does the same for pairs 2 and 3.
        _mm_storeu_ps(p, _mm_mul_ps(_mm_loadu_ps(p), _mm_unpacklo_ps(f, f)));
        _mm_storeu_ps(p + 4, _mm_mul_ps(_mm_loadu_ps(p + 4), _mm_unpackhi_ps(f, f)));
    }
#endif
    for (; i < m; ++i) pairs[2 * i] *= ci->scratch[i], pairs[2 * i + 1] *= ci->scratch[i];
}

void rescaleVectors(const ClipInfo* ci, float* triples, int32_t n) {
    for (int32_t i = 0; i < n && i < 32; ++i)
        for (int k = 0; k < 3; ++k) triples[3 * i + k] *= ci->scratch[i];
}

void rescaleFootprint(const ClipInfo* ci, float pair[2]) {
    pair[0] *= ci->depthScaled * pair[0];
    pair[1] *= ci->depthScaled * pair[1];
}

}  // namespace vlr
