// Boxes and rectangles; see bbox.h.
#include "core/base/bbox.h"

#include <algorithm>

void bboxInit(BBox6* box) {
    // The limits start inverted so that the first point added replaces both.
    for (int i = 0; i < 3; ++i) {
        box->min[i] = 8e18f;
        box->max[i] = -8e18f;
    }
}

void bboxExtendPoints(const float* points, float* min, float* max, int32_t n) {
    for (int32_t k = 0; k < n; ++k)
        for (int i = 0; i < 3; ++i) {
            float v = points[3 * k + i];
            // Two separate tests, not an else: the first point into an empty box must set both min
            // and max.
            if (v < min[i]) min[i] = v;
            if (v > max[i]) max[i] = v;
        }
}

void bboxCorners(const BBox6* box, float* corners) {
    const float* b = box->min;  // six floats: min x, y, z, max x, y, z
    // Indices 0 to 2 pick from min and 3 to 5 from max: {3, 4, 2} is max x, max y, min z.
    static const int kOrder[8][3] = {{0, 1, 2}, {0, 4, 2}, {3, 4, 2}, {3, 1, 2},
                                     {0, 1, 5}, {0, 4, 5}, {3, 4, 5}, {3, 1, 5}};
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < 3; ++i) corners[3 * c + i] = b[kOrder[c][i]];
}

void bboxTransform(const BBox6* box, BBox6* out, const Mx34* m) {
    BBox6 r;
    for (int i = 0; i < 3; ++i) {
        // Starts at the row's translation. Each product pair adds its smaller value to lo and its
        // larger to hi, so negative factors work: -2 over 1 to 3 adds -6 and -2.
        double lo = m->m[4 * i + 3], hi = lo;
        for (int j = 0; j < 3; ++j) {
            double a = double(m->m[4 * i + j]) * box->min[j];
            double b = double(m->m[4 * i + j]) * box->max[j];
            lo += std::min(a, b);
            hi += std::max(a, b);
        }
        r.min[i] = static_cast<float>(lo);
        r.max[i] = static_cast<float>(hi);
    }
    *out = r;
}

int32_t bboxIntersection(BBox6* a, BBox6* b) {
    int32_t positive = 1;
    for (int i = 0; i < 3; ++i) {
        // Widening gives boxes that only touch a positive overlap: a max of 1 against a min of 1
        // yields about 0.9999 to 1.0001.
        float lo = std::max(a->min[i] - 0.0001f, b->min[i] - 0.0001f);
        float hi = std::min(a->max[i] + 0.0001f, b->max[i] + 0.0001f);
        a->min[i] = b->min[i] = lo;
        a->max[i] = b->max[i] = hi;
        // The loop goes on after a miss, so both boxes are overwritten even when the result is 0.
        if (!(lo < hi)) positive = 0;
    }
    return positive;
}

void rectUnion(const IRect* src, IRect* dst) {
    dst->x0 = std::min(dst->x0, src->x0);
    dst->y0 = std::min(dst->y0, src->y0);
    dst->x1 = std::max(dst->x1, src->x1);
    dst->y1 = std::max(dst->y1, src->y1);
}

int32_t rectOverlaps(const IRect* a, const IRect* b) {
    // Strict tests: x ranges 0 to 10 and 10 to 20 share an edge but do not overlap.
    return b->x1 > a->x0 && a->y0 < b->y1 && a->x1 > b->x0 && b->y0 < a->y1 ? 1 : 0;
}

int32_t rectIntersect(const IRect* a, const IRect* b, IRect* out) {
    // Without an overlap, out keeps its old contents.
    if (!rectOverlaps(a, b)) return 0;
    IRect r = {std::max(a->x0, b->x0), std::max(a->y0, b->y0), std::min(a->x1, b->x1),
               std::min(a->y1, b->y1)};
    *out = r;
    return 1;
}
