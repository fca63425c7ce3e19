// The line pipeline of the drawing passes: point projection, segment
// clipping for parallel and perspective eyes, and box classification.
#include <cmath>
#include <cstring>

#include "core/base/bbox.h"
#include "core/base/matrix.h"
#include "core/view/view.h"

// Projects points and segments in eye coordinates to whole screen coordinates, and cuts or drops
// what lies outside the view. viewSelectLineRoutines comes first: it stores driver and eye in the
// LineContext and picks the point and segment routines, which then read p0 and p1 and leave screen
// points and outcodes in the same context. The end point of a segment can stay there as the start
// of a continued one. Sides that cause a rejection are mostly gathered in outcodeUnion. Apart from
// that, viewClipScreenSegment cuts against viewClipMaxX and viewClipMaxY, and viewClassifyBox
// tells whether a box is outside, crossing or inside.
float viewClipMaxX = 0;
float viewClipMaxY = 0;

namespace {
// Ends nearer than this are not divided by their depth straight away, since the quotient would
// grow without useful limit.
constexpr float kNearZ = 0.001f;
// Returned by planeT for a segment that runs parallel to the plane, and compared exactly by its
// caller.
constexpr float kParallelT = 8e18f;

// Bits 8 and 4 mean beyond the lower and upper x bound, 2 and 1 the same for y; a point on a bound
// is inside. With bounds 0, 0, 640, 480 the point (700, -5) gives 4 + 2 = 6.
uint16_t outcode(const DriverInstance* d, float x, float y) {
    uint16_t c = 0;
    if (x < d->clipBounds[0])
        c = 8;
    else if (x > d->clipBounds[2])
        c = 4;
    if (y < d->clipBounds[1])
        c |= 2;
    else if (y > d->clipBounds[3])
        c |= 1;
    return c;
}

// The same four bits, taken in eye space against the planes x = ±z and y = ±z. The point (3, 0, 2)
// gives 4. A negative depth always sets some bit, but the eye point itself gives 0, so callers
// still test the depth before dividing.
uint16_t pyramidCode(const float* p) {
    uint16_t c = 0;
    if (p[0] < -p[2])
        c = 8;
    else if (p[0] > p[2])
        c = 4;
    if (p[1] < -p[2])
        c |= 2;
    else if (p[1] > p[2])
        c |= 1;
    return c;
}

void toScreenParallel(const DriverInstance* d, const float* p, float* s) {
    s[0] = d->halfWidth * p[0] + d->centreX;
    s[1] = d->halfHeight * p[1] + d->centreY;
}

void toScreenPerspective(const DriverInstance* d, const float* p, float* s) {
    s[0] = d->halfWidth * (p[0] / p[2]) + d->centreX;
    s[1] = d->halfHeight * (p[1] / p[2]) + d->centreY;
}

// Gives 1 for a visible point; i0 is written only then, and otherwise the sides it missed go into
// outcodeUnion.
uint32_t pointParallel(LineContext* lc) {
    toScreenParallel(lc->driver, lc->p0, lc->s0);
    lc->code0 = outcode(lc->driver, lc->s0[0], lc->s0[1]);
    if (lc->code0) {
        lc->outcodeUnion |= lc->code0;
        return 0;
    }
    lc->i0[0] = screenToInt(lc->s0[0]);
    lc->i0[1] = screenToInt(lc->s0[1]);
    return 1;
}

uint32_t pointPerspective(LineContext* lc) {
    // Written as a negation so that a depth that is not a number is rejected too. Code 15 marks
    // all four sides.
    if (!(lc->p0[2] > 0)) {
        lc->code0 = 15;
        lc->outcodeUnion |= lc->code0;
        return 0;
    }
    toScreenPerspective(lc->driver, lc->p0, lc->s0);
    lc->code0 = outcode(lc->driver, lc->s0[0], lc->s0[1]);
    if (lc->code0) {
        lc->outcodeUnion |= lc->code0;
        return 0;
    }
    lc->i0[0] = screenToInt(lc->s0[0]);
    lc->i0[1] = screenToInt(lc->s0[1]);
    return 1;
}

// Cohen-Sutherland on s0-s1 with code0 and code1 set; truncates into i0
// and i1 on acceptance.
uint32_t clipScreen(LineContext* lc) {
    const DriverInstance* d = lc->driver;
    // Works on copies, so s1 and code1 keep the uncut end, which segmentParallel may reuse as the
    // next start.
    float a[2] = {lc->s0[0], lc->s0[1]};
    float b[2] = {lc->s1[0], lc->s1[1]};
    uint16_t ca = lc->code0, cb = lc->code1;
    // Each pass moves one end onto one bound. The limit ends the loop if rounding keeps an end
    // outside.
    for (int guard = 0; guard < 8; ++guard) {
        if (!(ca | cb)) {
            lc->i0[0] = screenToInt(a[0]);
            lc->i0[1] = screenToInt(a[1]);
            lc->i1[0] = screenToInt(b[0]);
            lc->i1[1] = screenToInt(b[1]);
            return 1;
        }
        // Both ends lie beyond the same bound, so no part of the segment can be visible.
        if (ca & cb) {
            lc->outcodeUnion |= ca & cb;
            return 0;
        }
        float* p = ca ? a : b;
        const uint16_t c = ca ? ca : cb;
        const float dx = b[0] - a[0], dy = b[1] - a[1];
        if (c & 8) {
            // The other end lacks this bit, so dx is not zero. The y value must be worked out
            // first, because p may be a and the next line overwrites the x it needs. From (-10, 0)
            // to (10, 20) with a lower bound of 0, the cut is at (0, 10).
            p[1] = a[1] + dy * (d->clipBounds[0] - a[0]) / dx;
            p[0] = d->clipBounds[0];
        } else if (c & 4) {
            p[1] = a[1] + dy * (d->clipBounds[2] - a[0]) / dx;
            p[0] = d->clipBounds[2];
        } else if (c & 2) {
            p[0] = a[0] + dx * (d->clipBounds[1] - a[1]) / dy;
            p[1] = d->clipBounds[1];
        } else {
            p[0] = a[0] + dx * (d->clipBounds[3] - a[1]) / dy;
            p[1] = d->clipBounds[3];
        }
        if (ca)
            ca = outcode(d, a[0], a[1]);
        else
            cb = outcode(d, b[0], b[1]);
    }
    lc->outcodeUnion |= ca | cb;
    return 0;
}

uint32_t segmentParallel(LineContext* lc) {
    const DriverInstance* d = lc->driver;
    // The old end is reused only if it was visible; otherwise the start is projected again from
    // p0.
    const bool reuse = lc->continued && lc->code1 == 0;
    if (reuse) {
        lc->s0[0] = lc->s1[0];
        lc->s0[1] = lc->s1[1];
        lc->code0 = 0;
    } else {
        toScreenParallel(d, lc->p0, lc->s0);
        lc->code0 = outcode(d, lc->s0[0], lc->s0[1]);
    }
    toScreenParallel(d, lc->p1, lc->s1);
    lc->code1 = outcode(d, lc->s1[0], lc->s1[1]);
    return clipScreen(lc);
}

uint32_t segmentD3D(LineContext* lc) {
    const DriverInstance* d = lc->driver;
    // This routine does not cut in depth: one end that is too near drops the whole segment. Code
    // 16 lies outside the four side bits, and outcodeUnion stays unchanged.
    if (!(lc->p0[2] >= kNearZ) || !(lc->p1[2] >= kNearZ)) {
        lc->code0 = lc->code1 = 16;
        return 0;
    }
    toScreenPerspective(d, lc->p0, lc->s0);
    toScreenPerspective(d, lc->p1, lc->s1);
    lc->code0 = outcode(d, lc->s0[0], lc->s0[1]);
    lc->code1 = outcode(d, lc->s1[0], lc->s1[1]);
    return clipScreen(lc);
}

// The crossing parameter of a-b with the side plane of code bit c.
float planeT(const float* a, const float* b, uint16_t c) {
    // These measure how far each end is from the plane, with opposite signs on its two sides. For
    // bit 8 with a (-3, 0, 2) and b (1, 0, 2) they are -1 and 3, so t is 0.25 and the crossing has
    // x -2, which is -z.
    float fa, fb;
    if (c & 8) {
        fa = a[0] + a[2], fb = b[0] + b[2];
    } else if (c & 4) {
        fa = a[0] - a[2], fb = b[0] - b[2];
    } else if (c & 2) {
        fa = a[1] + a[2], fb = b[1] + b[2];
    } else {
        fa = a[1] - a[2], fb = b[1] - b[2];
    }
    const float den = fa - fb;
    if (den == 0) return kParallelT;
    return fa / den;
}

uint32_t segmentPerspective(LineContext* lc) {
    const DriverInstance* d = lc->driver;
    const bool reuse = lc->continued;
    // Must be read before code1 is overwritten below; for a continued segment it describes the
    // start point.
    const uint16_t prevCode = lc->code1;
    lc->code0 = reuse ? prevCode : pyramidCode(lc->p0);
    lc->code1 = pyramidCode(lc->p1);
    if (!(lc->code0 | lc->code1)) {
        // The start needs no new projection when it is the visible end of the segment before.
        if (reuse && prevCode == 0 && lc->p0[2] > 0) {
            lc->s0[0] = lc->s1[0];
            lc->s0[1] = lc->s1[1];
        } else {
            toScreenPerspective(d, lc->p0, lc->s0);
        }
        // Being inside the pyramid does not replace the test against the driver's clip bounds, so
        // clipScreen still runs.
        toScreenPerspective(d, lc->p1, lc->s1);
        lc->code0 = outcode(d, lc->s0[0], lc->s0[1]);
        lc->code1 = outcode(d, lc->s1[0], lc->s1[1]);
        return clipScreen(lc);
    }
    if (lc->code0 & lc->code1) {
        lc->outcodeUnion |= lc->code0 & lc->code1;
        return 0;
    }
    // Dividing by a tiny or negative depth would give a false screen point, so such a segment is
    // cut in eye space first. When both ends are far enough away, the cheaper cut on the screen
    // will do.
    if (lc->p0[2] < kNearZ || lc->p1[2] < kNearZ) {
        float a[3], b[3];
        std::memcpy(a, lc->p0, sizeof a);
        std::memcpy(b, lc->p1, sizeof b);
        uint16_t ca = lc->code0, cb = lc->code1;
        for (int guard = 0; guard < 8 && (ca | cb); ++guard) {
            if (ca & cb) {
                lc->outcodeUnion |= ca & cb;
                return 0;
            }
            float* p = ca ? a : b;
            const uint16_t c = ca ? ca : cb;
            // Takes one side at a time in the order 8, 4, 2, 1: a code of 6 is cut at side 4
            // first.
            const uint16_t bit = (c & 8) ? 8 : (c & 4) ? 4 : (c & 2) ? 2 : 1;
            const float t = planeT(a, b, bit);
            if (t == kParallelT) {
                lc->outcodeUnion |= c;
                return 0;
            }
            float q[3];
            // Built in q because p is a or b itself, and all three coordinates need the old ends.
            for (int i = 0; i < 3; ++i) q[i] = a[i] + (b[i] - a[i]) * t;
            std::memcpy(p, q, sizeof q);
            // The point lies on the plane: drop that bit against rounding.
            if (ca)
                ca = pyramidCode(a) & static_cast<uint16_t>(~bit);
            else
                cb = pyramidCode(b) & static_cast<uint16_t>(~bit);
        }
        // Both ends must be in front of the eye before the divisions that follow.
        if (ca | cb || !(a[2] > 0) || !(b[2] > 0)) {
            lc->outcodeUnion |= ca | cb;
            return 0;
        }
        toScreenPerspective(d, a, lc->s0);
        toScreenPerspective(d, b, lc->s1);
        lc->code0 = outcode(d, lc->s0[0], lc->s0[1]);
        lc->code1 = outcode(d, lc->s1[0], lc->s1[1]);
        const uint32_t r = clipScreen(lc);
        // s1 now holds the cut end, so a nonzero code keeps a continued segment from copying it as
        // its start.
        lc->code1 = 0x10;  // the next segment's start is not this end
        return r;
    }
    toScreenPerspective(d, lc->p0, lc->s0);
    toScreenPerspective(d, lc->p1, lc->s1);
    lc->code0 = outcode(d, lc->s0[0], lc->s0[1]);
    lc->code1 = outcode(d, lc->s1[0], lc->s1[1]);
    return clipScreen(lc);
}

// Without an eye the view counts as perspective.
bool isParallel(const LineContext* lc) {
    return lc->eye && (lc->eye->eyeFlags & kEyeParallel);
}
}  // namespace

// Must run before the context is used, and again when the driver or eye changes. The parallel test
// comes first, so a parallel eye uses segmentParallel on the "D3D" driver too.
void viewSelectLineRoutines(LineContext* lc, DriverInstance* driver, EyeNode* eye) {
    lc->driver = driver;
    lc->eye = eye;
    if (eye && (eye->eyeFlags & kEyeParallel)) {
        lc->projectPoint = pointParallel;
        lc->clipSegment = segmentParallel;
        return;
    }
    lc->projectPoint = pointPerspective;
    lc->clipSegment =
        std::strcmp(driver ? driver->name : "", "D3D") == 0 ? segmentD3D : segmentPerspective;
}

// Reads three floats and writes two integers for each point, with no clipping. Under a perspective
// eye the depth after the matrix is divided by, so it must not be zero.
void viewProjectPoints(LineContext* lc, const Mx34* matrix, int32_t* out, const float* points,
                       int32_t count) {
    const DriverInstance* d = lc->driver;
    const bool parallel = isParallel(lc);
    for (int32_t i = 0; i < count; ++i) {
        float p[3], s[2];
        mxApplyPoint3f(points + 3 * i, p, matrix);
        if (parallel)
            toScreenParallel(d, p, s);
        else
            toScreenPerspective(d, p, s);
        out[2 * i] = screenToInt(s[0]);
        out[2 * i + 1] = screenToInt(s[1]);
    }
}

// Cuts seg in place, with a depth value for each end, and sets t0 and t1 to the share of the old
// length removed at the start and the end. With viewClipMaxX at 100, a segment from (-50, 10) to
// (50, 10) starts at (0, 10) afterwards, with t0 about 0.5 and t1 0. On a result of 0, seg may
// already be partly changed.
uint32_t viewClipScreenSegment(float seg[6], float* t0, float* t1) {
    float* a = seg;
    float* b = seg + 3;
    const float maxX = viewClipMaxX, maxY = viewClipMaxY;
    auto code = [&](const float* p) {
        uint32_t c = 0;
        if (p[0] < 0)
            c = 8;
        else if (p[0] > maxX)
            c = 4;
        if (p[1] < 0)
            c |= 2;
        else if (p[1] > maxY)
            c |= 1;
        return c;
    };
    const float ox0 = a[0], oy0 = a[1], ox1 = b[0], oy1 = b[1];
    // The small addend keeps the divisions below defined for a segment of no length.
    const float len = std::sqrt((ox1 - ox0) * (ox1 - ox0) + (oy1 - oy0) * (oy1 - oy0)) + 1e-7f;
    uint32_t ca = code(a), cb = code(b);
    *t0 = 0;
    *t1 = 0;
    for (int guard = 0; guard < 8; ++guard) {
        if (!(ca | cb)) break;
        if (ca & cb) return 0;
        float* p = ca ? a : b;
        const uint32_t c = ca ? ca : cb;
        const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
        float t;
        if (c & 8)
            t = (0 - a[0]) / dx;
        else if (c & 4)
            t = (maxX - a[0]) / dx;
        else if (c & 2)
            t = (0 - a[1]) / dy;
        else
            t = (maxY - a[1]) / dy;
        const float nx = a[0] + dx * t, ny = a[1] + dy * t, nz = a[2] + dz * t;
        // The cut coordinate is set to the bound itself, so rounding cannot leave the end just
        // outside.
        p[0] = (c & 8) ? 0 : (c & 4) ? maxX : nx;
        p[1] = (c & 12) ? ny : (c & 2) ? 0 : maxY;
        p[2] = nz;
        if (ca)
            ca = code(a);
        else
            cb = code(b);
    }
    if (ca | cb) return 0;
    *t0 = std::sqrt((a[0] - ox0) * (a[0] - ox0) + (a[1] - oy0) * (a[1] - oy0)) / len;
    *t1 = std::sqrt((b[0] - ox1) * (b[0] - ox1) + (b[1] - oy1) * (b[1] - oy1)) / len;
    return 1;
}

// Gives 0 for a box outside the view, 1 for one that may cross its border and 2 for one wholly
// inside, which needs no further clipping.
uint32_t viewClassifyBox(LineContext* lc, const Mx34* matrix, const BBox6* given) {
    BBox6 box = *given;
    if (matrix) bboxTransform(given, &box, matrix);
    const DriverInstance* d = lc->driver;
    if (isParallel(lc)) {
        const float sx0 = d->halfWidth * box.min[0] + d->centreX;
        const float sx1 = d->halfWidth * box.max[0] + d->centreX;
        const float sy0 = d->halfHeight * box.min[1] + d->centreY;
        const float sy1 = d->halfHeight * box.max[1] + d->centreY;
        // A negative half width or height turns the order round, so the ends are sorted before the
        // comparison.
        const float xs[2] = {std::fmin(sx0, sx1), std::fmax(sx0, sx1)};
        const float ys[2] = {std::fmin(sy0, sy1), std::fmax(sy0, sy1)};
        uint32_t result = 2;
        const float* lo = xs;
        for (int axis = 0; axis < 2; ++axis, lo = ys) {
            const float lower = d->clipBounds[axis], upper = d->clipBounds[axis + 2];
            if (lo[1] < lower || lo[0] > upper) return 0;
            // Goes on to the other axis, which can still place the box outside and turn the 1 into
            // 0.
            if (lo[0] < lower || lo[1] > upper) result = 1;
        }
        return result;
    }
    uint32_t result = 2;
    // A box wholly behind the eye is outside; one that reaches the eye's plane can be at best a
    // crossing one.
    if (box.min[2] < 0.0005f) {
        if (box.max[2] < 0) return 0;
        result = 1;
    }
    // Uses the far depth, where the pyramid is widest: a box that starts at x 5 and ends at depth
    // 4 is outside at every depth it has.
    if (box.max[0] < -box.max[2] || box.min[0] > box.max[2] || box.max[1] < -box.max[2] ||
        box.min[1] > box.max[2])
        return 0;
    // Uses the near depth, where the pyramid is narrowest: x up to 3 with depths 2 to 4 passes the
    // test above but crosses here, as 3 is greater than 2.
    if (box.min[0] < -box.min[2] || box.max[0] > box.min[2] || box.min[1] < -box.min[2] ||
        box.max[1] > box.min[2])
        return 1;
    return result;
}

uint32_t viewClassifyBoxD3D(LineContext* lc, const Mx34* matrix, const BBox6* box) {
    return viewClassifyBox(lc, matrix, box);
}
