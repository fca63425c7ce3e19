// Segment, plane and box primitives; see geoseg.h.
#include "core/base/geoseg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/bbox.h"

// Classifies points against lines and intersects two segments in the plane of two axes i and j,
// which must differ. geoSegIntersectAxes first drops pairs whose boxes, built over all three axes,
// fail the overlap test. It then takes the orientation of each end point to the other segment and
// sorts the pair into collinear, crossing or touching. Products are formed in double from the
// float coordinates.
double geoPlaneEval(const float* plane, const float* p) {
    return double(plane[0]) * p[0] + double(plane[1]) * p[1] + double(plane[2]) * p[2] + plane[3];
}

// The value is twice the signed area of the triangle: a (0,0), b (1,0), p (0,1) gives 1. It grows
// with the length of a-b, so the 1e-5 limit is not a distance.
int8_t geoOrientAxes(const float* p, const float* a, const float* b, int i, int j) {
    double s = (double(a[j]) - b[j]) * p[i] - (double(a[i]) - b[i]) * p[j] + double(a[i]) * b[j] -
               double(b[i]) * a[j];
    if (std::fabs(s) < 1e-5) return 0;
    return s > 0 ? 1 : -1;
}

int8_t geoOrient2D(const float* p, const float* a, const float* b) {
    return geoOrientAxes(p, a, b, 0, 1);
}

int32_t geoBetweenAxes(const float* a, const float* b, const float* p, int i, int j) {
    // One axis is enough for a point already known to be on the line; j serves when a and b agree
    // in i.
    int k = a[i] == b[i] ? j : i;
    float lo = std::min(a[k], b[k]), hi = std::max(a[k], b[k]);
    return p[k] >= lo && p[k] <= hi ? 1 : 0;
}

int32_t geoBetween2D(const float* a, const float* b, const float* p) {
    return geoBetweenAxes(a, b, p, 0, 1);
}

int32_t geoSegBoxesOverlap(const float* a0, const float* a1, const float* b0, const float* b1, int,
                           int) {
    BBox6 a, b;
    for (int k = 0; k < 3; ++k) {
        a.min[k] = std::min(a0[k], a1[k]);
        a.max[k] = std::max(a0[k], a1[k]);
        b.min[k] = std::min(b0[k], b1[k]);
        b.max[k] = std::max(b0[k], b1[k]);
    }
    return bboxIntersection(&a, &b);
}

int16_t geoSegIntersectAxes(const float* a0, const float* a1, const float* b0, const float* b1,
                            float* out1, float* out2, int i, int j) {
    auto copy = [](float* d, const float* s) { std::memcpy(d, s, 3 * sizeof(float)); };
    if (!geoSegBoxesOverlap(a0, a1, b0, b1, i, j)) return 0;
    int8_t s1 = geoOrientAxes(b0, a0, a1, i, j);
    int8_t s2 = geoOrientAxes(b1, a0, a1, i, j);
    int8_t s3 = geoOrientAxes(a0, b0, b1, i, j);
    int8_t s4 = geoOrientAxes(a1, b0, b1, i, j);
    auto between = [&](const float* p, const float* q, const float* x) {
        return geoBetweenAxes(p, q, x, i, j);
    };
    if (s1 == 0 && s2 == 0) {
        if (between(a0, a1, b0) && between(a0, a1, b1)) {
            copy(out1, b0);
            copy(out2, b1);
            return 2;
        }
        if (between(b0, b1, a0) && between(b0, b1, a1)) {
            copy(out1, a0);
            copy(out2, a1);
            return 2;
        }
        // Partial overlap: a from 0 to 4 and b from 2 to 6 give 2 and 4. Segments that only meet
        // end to end also return 2, with the same point twice.
        for (const float* bx : {b0, b1}) {
            if (between(a0, a1, bx)) {
                copy(out1, bx);
                copy(out2, between(b0, b1, a1) ? a1 : a0);
                return 2;
            }
        }
        return 0;
    }
    if (s1 == 0 && between(a0, a1, b0)) {
        copy(out1, b0);
        return 1;
    }
    if (s1 != 0 && s2 != 0 && s3 != 0 && s4 != 0) {
        if (!(s1 != s2 && s3 != s4)) return 0;
        // Crossing of the two lines by determinants. For a (0,0)-(2,2) and b (0,2)-(2,0), A is 0,
        // B is 4 and D is -8, which gives (1,1). The strictly opposite signs above rule out
        // parallel lines, where D would be 0.
        double A = double(a1[i]) * a0[j] - double(a1[j]) * a0[i];
        double B = double(b1[i]) * b0[j] - double(b1[j]) * b0[i];
        double D = (double(b1[j]) - b0[j]) * (double(a1[i]) - a0[i]) -
                   (double(b1[i]) - b0[i]) * (double(a1[j]) - a0[j]);
        double P[3];
        P[i] = ((double(b1[i]) - b0[i]) * A - B * (double(a1[i]) - a0[i])) / D;
        P[j] = (A * (double(b1[j]) - b0[j]) - B * (double(a1[j]) - a0[j])) / D;
        int k = 3 - i - j;
        // The third coordinate is interpolated along segment a, over its longer axis so that the
        // divisor is not 0.
        int m = std::fabs(double(a1[i]) - a0[i]) > std::fabs(double(a1[j]) - a0[j]) ? i : j;
        P[k] = a0[k] + (P[m] - a0[m]) / (double(a1[m]) - a0[m]) * (double(a1[k]) - a0[k]);
        for (int c = 0; c < 3; ++c) out1[c] = static_cast<float>(P[c]);
        return 1;
    }
    // From here at least one orientation is 0, so only an end point lying on the other segment can
    // still count.
    if (s2 == 0 && between(a0, a1, b1)) {
        copy(out1, b1);
        return 1;
    }
    if (s3 == 0 && between(b0, b1, a0)) {
        copy(out1, a0);
        return 1;
    }
    if (s4 != 0) return 0;
    if (between(b0, b1, a1)) {
        copy(out1, a1);
        return 1;
    }
    return 0;
}
