// Rectangle helpers and the quadrilateral convexity test; see rectutil.h.
#include "core/base/rectutil.h"

#include <cmath>

void rectToSized(const IRect* r, SizedRect* out) {
    // r may be the rectangle inside out; then there is nothing to copy and just the sizes are
    // filled in.
    if (r != &out->rect) out->rect = *r;
    out->width = static_cast<int16_t>(out->rect.x1 - out->rect.x0);
    out->height = static_cast<int16_t>(out->rect.y1 - out->rect.y0);
}

// Cuts a into full-width strips above and below b, then side pieces between them, so the pieces do
// not overlap. For a = (0,0)-(10,10) and b = (3,3)-(6,6) the callback gets 0,0,10,3, then
// 0,6,10,4, then 0,3,3,3 and 6,3,4,3: 91 units, which is 100 minus 9.
void rectSubtract(const IRect* a, const IRect* b,
                  void (*cb)(int32_t, int32_t, int32_t, int32_t, void*), void* arg) {
    // Rectangles that merely share an edge count as apart, and a is reported whole.
    if (a->y1 <= b->y0 || a->y0 >= b->y1 || b->x0 >= a->x1 || a->x0 >= b->x1) {
        cb(a->x0, a->y0, a->x1 - a->x0, a->y1 - a->y0, arg);
        return;
    }
    int32_t top = a->y0, bottom = a->y1;
    if (a->y0 < b->y0) {
        cb(a->x0, a->y0, a->x1 - a->x0, b->y0 - a->y0, arg);
        top = b->y0;
    }
    // When the lower edges coincide this reports a strip of height 0, so the callback must accept
    // empty rectangles; the right side below behaves alike.
    if (a->y1 >= b->y1) {
        cb(a->x0, b->y1, a->x1 - a->x0, a->y1 - b->y1, arg);
        bottom = b->y1;
    }
    if (b->x0 > a->x0) cb(a->x0, top, b->x0 - a->x0, bottom - top, arg);
    if (a->x1 >= b->x1) cb(b->x1, top, a->x1 - b->x1, bottom - top, arg);
}

int32_t geoQuadIsConvexCorners(const uint32_t* corners, const uint8_t* normalCorners,
                               const float* vertices) {
    auto v = [&](int k) { return vertices + 3 * corners[k]; };
    const float* p0 = v(normalCorners[0]);
    const float* p1 = v(normalCorners[1]);
    const float* p2 = v(normalCorners[2]);
    double u[3], w[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = double(p0[i]) - p1[i];
        w[i] = double(p2[i]) - p1[i];
    }
    double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
    // Dropping the axis where the normal is largest keeps the flattened face from collapsing to a
    // line.
    int drop = (ax > ay && ax > az) ? 0 : (ay >= ax && ay >= az) ? 1 : 2;
    // The remaining axes in cyclic order, so that a triple's orientation has
    // the sign of the normal's dropped component when it turns the same way.
    int i = (drop + 1) % 3;
    int j = (drop + 2) % 3;
    // For the unit square (0,0), (1,0), (1,1), (0,1) at z = 0 with normal corners 0, 1, 2, n is
    // (0,0,-1): z is dropped, negative is wanted, and all four areas are -1, so the result is 1.
    bool wantNegative = n[drop] <= 0;
    for (int k = 0; k < 4; ++k) {
        const float* a = v(k);
        const float* b = v((k + 1) % 4);
        const float* c = v((k + 2) % 4);
        double area = (double(a[i]) - b[i]) * (double(c[j]) - b[j]) -
                      (double(a[j]) - b[j]) * (double(c[i]) - b[i]);
        if ((area < 0) != wantNegative) return 0;
    }
    return 1;
}
