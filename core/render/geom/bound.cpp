// Bound operations and the view-volume classification of boxes.
// Holds: a box's minimum never exceeds its maximum after any operation
// here; an infinite bound absorbs every union and classifies as partly in.
#include "core/render/geom/bound.h"

#include <cfloat>
#include <cstring>
#include <utility>

#include "core/render/geom/clip.h"
#include "core/render/geom/vertex.h"
#include "core/render/matrix.h"
#include "core/render/memory.h"

namespace vlr {

namespace {

// Converts, joins, transforms and tests bounds that are boxes, spheres or infinite. A box keeps
// its minimum in the first three floats and its maximum in the next three; a sphere keeps its
// centre and then its radius. Many operations walk the eight corners by number, where bits 1, 2
// and 4 select the maximum x, y and z, so corner 5 is maximum x, minimum y, maximum z.
// Classification runs from boundClassify through boundClassifyYRange to classifyBox, and on to
// classifyFaces for a box crossing the near plane. It answers 1 for inside, 0 for partly in and -1
// for outside.
void corner(const float* box, int i, float out[3]) {
    out[0] = box[(i & 1) ? 3 : 0];
    out[1] = box[(i & 2) ? 4 : 1];
    out[2] = box[(i & 4) ? 5 : 2];
}

void sphereToBox(const float* s, float out[6]) {
    for (int i = 0; i < 3; ++i) {
        out[i] = s[i] - s[3];
        out[i + 3] = s[i] + s[3];
    }
}

// Below is 1, within is 2, above is 4, with both limits counted as within. Callers OR the codes of
// many points, so 2 means all within and 3 means some below and some within.
int outcode(float v, float lo, float hi) {
    return v < lo ? 1 : (v > hi ? 4 : 2);
}

// True when every point lies beyond the same limit. A code of 5 has points beyond both, so the
// shape may still cross the range.
bool oneSide(int code) {
    return code == 1 || code == 4;
}

// Classifies the six faces of a box that straddles the near plane.
RenderStatus classifyFaces(const Viewport* vp, const float pts[8][3], float xLo, float xHi,
                           float yLo, float yHi, float* yMax, int32_t* cls) {
    // Each row walks around the face's edge in corner numbering. The order 0, 1, 2, 3 would cross
    // over itself and clip wrongly.
    static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    int xc = 0, yc = 0;
    float ym = -1000000.0f;
    for (const auto& face : kFaces) {
        int32_t count = 5;
        float* v = static_cast<float*>(getBytes(5 * 3 * sizeof(float)));
        if (v == nullptr) return rsNoMemory;
        // The fifth point repeats the first, closing the loop for the clipper.
        for (int k = 0; k < 5; ++k) std::memcpy(v + 3 * k, pts[face[k % 4]], 3 * sizeof(float));
        // Takes the addresses of v and count, so afterwards only the values it leaves there may be
        // used and freed.
        RenderStatus rc = clipPolygonSlab(vp, &v, &count, 3, 0, 2, vp->nearDist, vp->farDist);
        if (rc != 0) {
            freeBytes(v);
            return rc;
        }
        for (int32_t k = 0; k < count; ++k) {
            float* p = v + 3 * k;
            // Projecting waits until after clipping, because points in front of the near plane
            // give no usable screen position.
            divideByW(p, 0, vp);
            xc |= outcode(p[0], xLo, xHi);
            yc |= outcode(p[1], yLo, yHi);
            if (p[1] > ym) ym = p[1];
        }
        freeBytes(v);
    }
    *yMax = ym;
    // A box that crosses the near plane is never wholly inside, so even faces that fit the window
    // give 0.
    if (xc == 2 && yc == 2) {
        *cls = 0;
    } else if (oneSide(xc) || oneSide(yc) || yc == 4) {
        *cls = -1;
    } else {
        *cls = 0;
    }
    return 0;
}

RenderStatus classifyBox(const Viewport* vp, const float* m, const float* box, float* yMax,
                         float* yMin, int32_t* cls) {
    float xLo = vp->xMin, xHi = vp->xMax, yLo = vp->yMin, yHi = vp->yMax;
    // With cropping on, the crop rectangle replaces the full window for the x and y tests.
    if (vp->cropped) xLo = vp->cropX0, yLo = vp->cropY0, xHi = vp->cropX1, yHi = vp->cropY1;
    int xc = 0, yc = 0, zc = 0;
    float pts[8][3];
    float ymax = -FLT_MAX, ymin = FLT_MAX;
    for (int i = 0; i < 8; ++i) {
        corner(box, i, pts[i]);
        if (m != nullptr) transformPoint(m, pts[i], pts[i]);
        // Depth is tested before the perspective divide, against nearDist and farDist.
        zc |= outcode(pts[i][2], vp->nearDist, vp->farDist);
        // Projects a copy, since classifyFaces needs the undivided points in pts.
        float s[3] = {pts[i][0], pts[i][1], pts[i][2]};
        divideByW(s, 0, vp);
        xc |= outcode(s[0], xLo, xHi);
        yc |= outcode(s[1], yLo, yHi);
        if (s[1] > ymax) ymax = s[1];
        if (s[1] < ymin) ymin = s[1];
    }
    *yMax = ymax;
    if (yMin) *yMin = ymin;
    // The x and y codes are trusted to reject a box only if no corner is nearer than the near
    // plane. Depth code 2 with x code 4 gives -1, and depth code 1 gives -1 whatever x and y say.
    // Depth code 3 crosses the near plane and goes to classifyFaces, which also replaces yMax with
    // the value from the clipped faces.
    if (xc == 2 && yc == 2 && zc == 2) {
        *cls = 1;
    } else if (!(zc & 1) && (oneSide(xc) || oneSide(yc) || oneSide(zc))) {
        *cls = -1;
    } else if (oneSide(zc)) {
        *cls = -1;
    } else if (!(zc & 1)) {
        *cls = 0;
    } else {
        return classifyFaces(vp, pts, xLo, xHi, yLo, yHi, yMax, cls);
    }
    return 0;
}

}  // namespace

// Any bound can become infinite, but an infinite one has no finite form and gives rsFailure.
// Sphere to box yields the enclosing box; box to sphere is not supported.
RenderStatus boundConvert(const Bound* src, Bound* dst, int32_t kind) {
    if (kind == kBoundInfinite) {
        std::memset(dst, 0, sizeof *dst);
        dst->kind = kBoundInfinite;
        return 0;
    }
    if (src->kind == kBoundInfinite) return rsFailure;
    if (src->kind == kind && (kind == kBoundBox || kind == kBoundSphere)) {
        *dst = *src;
        return 0;
    }
    if (src->kind == kBoundSphere && kind == kBoundBox) {
        // Goes through a local array so that src and dst may be the same bound.
        float box[6];
        sphereToBox(src->v, box);
        dst->kind = kBoundBox;
        std::memcpy(dst->v, box, sizeof box);
        return 0;
    }
    if (src->kind == kBoundBox && kind == kBoundSphere) {
        dst->kind = kBoundSphere;
        return rsNotSupported;
    }
    return rsUnknownBoundType;
}

// kind is the wanted result type. An infinite input or an infinite kind settles the result before
// the other kinds are even checked.
RenderStatus boundUnion(const Bound* a, const Bound* b, Bound* out, int32_t kind) {
    if (a->kind == kBoundInfinite || b->kind == kBoundInfinite || kind == kBoundInfinite) {
        std::memset(out, 0, sizeof *out);
        out->kind = kBoundInfinite;
        return 0;
    }
    if (kind == kBoundSphere) return rsNotSupported;
    if (kind != kBoundBox) return rsUnknownBoundType;
    if (a->kind == kBoundSphere || b->kind == kBoundSphere) return rsNotSupported;
    if (a->kind != kBoundBox || b->kind != kBoundBox) return rsUnknownBoundType;
    // Built aside and copied at the end, so out may be a or b.
    Bound r;
    r.kind = kBoundBox;
    for (int i = 0; i < 3; ++i) {
        r.v[i] = a->v[i] < b->v[i] ? a->v[i] : b->v[i];
        r.v[i + 3] = a->v[i + 3] > b->v[i + 3] ? a->v[i + 3] : b->v[i + 3];
    }
    *out = r;
    return 0;
}

// Moves the eight corners and takes the box around them, so a rotation can enlarge it. A box of
// side 1 turned 45 degrees about z becomes 1.41 wide in x and y, and turning it back gives 2, not
// 1. Repeated transforms should therefore start from the untransformed box.
RenderStatus boundTransform(const float m[16], Bound* b) {
    if (b->kind == kBoundInfinite) return 0;
    if (b->kind == kBoundSphere) return rsNotSupported;
    if (b->kind != kBoundBox) return rsUnknownBoundType;
    float r[6] = {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < 8; ++i) {
        float p[3];
        corner(b->v, i, p);
        transformPoint(m, p, p);
        for (int k = 0; k < 3; ++k) {
            if (p[k] < r[k]) r[k] = p[k];
            if (p[k] > r[k + 3]) r[k + 3] = p[k];
        }
    }
    std::memcpy(b->v, r, sizeof r);
    return 0;
}

// The longest side of a box. An infinite bound reports 1.0, so the result alone does not reveal
// that it is unbounded.
RenderStatus boundMaxExtent(const Bound* b, float* out) {
    if (b->kind == kBoundInfinite) {
        *out = 1.0f;
        return 0;
    }
    if (b->kind == kBoundSphere) return rsNotSupported;
    if (b->kind != kBoundBox) return rsUnknownBoundType;
    float e = 0;
    for (int i = 0; i < 3; ++i)
        if (b->v[i + 3] - b->v[i] > e) e = b->v[i + 3] - b->v[i];
    *out = e;
    return 0;
}

// An infinite bound fails and leaves out untouched.
RenderStatus boundToBox(const Bound* b, float out[6]) {
    switch (b->kind) {
        case kBoundBox:
            std::memcpy(out, b->v, 6 * sizeof(float));
            return 0;
        case kBoundSphere:
            sphereToBox(b->v, out);
            return 0;
        case kBoundInfinite:
            return rsFailure;
        default:
            return rsUnknownBoundType;
    }
}

// Tells whether a holds all of b, with touching counted as inside. b is first converted to a's
// kind, so a box a tests a sphere by its enclosing box, while a sphere a with a box b returns
// rsNotSupported. A failed conversion leaves the flag at 0.
RenderStatus boundContains(const Bound* a, const Bound* b, int32_t* flag) {
    *flag = 0;
    if (a->kind == kBoundInfinite) {
        *flag = 1;
        return 0;
    }
    Bound c;
    if (RenderStatus rc = boundConvert(b, &c, a->kind); rc != 0) return rc;
    if (a->kind == kBoundBox) {
        int in = 1;
        for (int i = 0; i < 3; ++i)
            if (c.v[i] < a->v[i] || c.v[i + 3] > a->v[i + 3]) in = 0;
        *flag = in;
        return 0;
    }
    if (a->kind == kBoundSphere) {
        // The farthest point of the inner sphere must lie within the outer radius: centres 2 apart
        // and an inner radius of 1 just fit a radius of 3.
        float d[3] = {c.v[0] - a->v[0], c.v[1] - a->v[1], c.v[2] - a->v[2]};
        *flag = vectorLength(d) + c.v[3] <= a->v[3] ? 1 : 0;
        return 0;
    }
    return rsUnknownBoundType;
}

// ray is an origin followed by a direction. The result is 0 for a miss, 1 for an origin inside or
// on the box, and otherwise the entry distance in multiples of the direction's length. For a box
// from 0 to 1 on each axis, origin (-2, 0.5, 0.5) and direction (1, 0, 0) give 2.
RenderStatus boundRayHit(const Bound* b, const float ray[6], float* out) {
    if (b->kind == kBoundInfinite) {
        *out = 1.0f;
        return 0;
    }
    if (b->kind == kBoundSphere) return rsNotSupported;
    if (b->kind != kBoundBox) return rsUnknownBoundType;
    const float* o = ray;
    const float* d = ray + 3;
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        if (o[i] < b->v[i] || o[i] > b->v[i + 3]) inside = false;
    if (inside) {
        *out = 1.0f;
        return 0;
    }
    double tNear = -1e300, tFar = 1e300;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces would divide by zero. It either misses outright or
        // is not limited by this axis.
        if (d[i] == 0.0f) {
            if (o[i] < b->v[i] || o[i] > b->v[i + 3]) {
                *out = 0.0f;
                return 0;
            }
            continue;
        }
        double t1 = (b->v[i] - o[i]) / static_cast<double>(d[i]);
        double t2 = (b->v[i + 3] - o[i]) / static_cast<double>(d[i]);
        // A negative direction meets the maximum face first, so the pair is put in order.
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tNear) tNear = t1;
        if (t2 < tFar) tFar = t2;
    }
    // The ray misses if it leaves one pair of faces before entering another, or if the whole box
    // lies behind the origin.
    if (tNear > tFar || tFar < 0) {
        *out = 0.0f;
        return 0;
    }
    *out = tNear > 1e30 ? 1e30f : static_cast<float>(tNear);
    return 0;
}

// Projects all eight corners with no near-plane clipping. An infinite bound is refused here with
// rsUnknownBoundType; yMin may be null.
RenderStatus boundScreenYRange(const Viewport* vp, const float* m, const Bound* b, float* yMax,
                               float* yMin) {
    if (b->kind == kBoundSphere) return rsNotSupported;
    if (b->kind != kBoundBox) return rsUnknownBoundType;
    float hi = -FLT_MAX, lo = FLT_MAX;
    for (int i = 0; i < 8; ++i) {
        float p[3];
        corner(b->v, i, p);
        if (m != nullptr) transformPoint(m, p, p);
        divideByW(p, 0, vp);
        if (p[1] > hi) hi = p[1];
        if (p[1] < lo) lo = p[1];
    }
    *yMax = hi;
    if (yMin) *yMin = lo;
    return 0;
}

RenderStatus boundScreenYMax(const Viewport* vp, const float* m, const Bound* b, float* out) {
    return boundScreenYRange(vp, m, b, out, nullptr);
}

// Fills out with minimum x, minimum y, maximum x, maximum y, and only on success.
RenderStatus boundScreenRect(const Viewport* vp, const float* m, const Bound* b, float out[4]) {
    if (b->kind == kBoundSphere) return rsNotSupported;
    if (b->kind != kBoundBox) return rsUnknownBoundType;
    float r[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int i = 0; i < 8; ++i) {
        float p[3];
        corner(b->v, i, p);
        if (m != nullptr) transformPoint(m, p, p);
        divideByW(p, 0, vp);
        for (int k = 0; k < 2; ++k) {
            if (p[k] < r[k]) r[k] = p[k];
            if (p[k] > r[k + 2]) r[k + 2] = p[k];
        }
    }
    std::memcpy(out, r, sizeof r);
    return 0;
}

// rows matters only for an infinite bound, which counts as partly in and spans -1 to rows.
RenderStatus boundClassifyYRange(const Viewport* vp, float rows, const float* m, const Bound* b,
                                 float* yMax, float* yMin, int32_t* cls) {
    if (b->kind == kBoundInfinite) {
        *cls = 0;
        *yMax = rows;
        if (yMin) *yMin = -1.0f;
        return 0;
    }
    if (b->kind == kBoundSphere) return rsNotSupported;
    if (b->kind != kBoundBox) return rsUnknownBoundType;
    return classifyBox(vp, m, b->v, yMax, yMin, cls);
}

RenderStatus boundClassifyYMax(const Viewport* vp, float rows, const float* m, const Bound* b,
                               float* yMax, int32_t* cls) {
    return boundClassifyYRange(vp, rows, m, b, yMax, nullptr, cls);
}

// For callers that need only the class; the computed yMax is discarded.
RenderStatus boundClassify(const Viewport* vp, const float* m, const Bound* b, int32_t* cls) {
    float ymax;
    return boundClassifyYRange(vp, vp->yMax, m, b, &ymax, nullptr, cls);
}

}  // namespace vlr
