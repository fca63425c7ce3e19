// Glyph outlines: the native outline records of a character turned into
// contours and a flat two-sided polyhedron.
#include <cmath>
#include <cstring>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/model/contour.h"
#include "core/model/texttool.h"
#include "core/scene/poly/polyh.h"

namespace {

// A character's outline is read from GDI, flattened into closed loops of points and handed on to
// become a polyhedron. drawtoolGlyphOutline fetches the bytes, and glyphOutlineToContours walks
// their records and builds one contour per polygon header. Lines and flattened curves go through
// append, which extends the builder's current contour. Its failed flag stops further points after
// a failed allocation, and the whole list is then freed. Points are scaled as they are read, so
// the flatness is measured in scaled units.
constexpr float kFlatness = 0.005f;
// Bounds the recursion: one piece gives at most 2^16 points.
constexpr int32_t kMaxHalvings = 16;
constexpr float kFixedUnit = 1.52587890625e-5f;  // 1 / 65536

// A contour being built: its points in order from first to last.
struct Builder {
    // Already linked into the output list, which owns it; the builder only points to it.
    Contour* contour;
    ContourPoint* last;
    bool failed;
};

void append(Builder* b, float x, float y) {
    if (b->failed) return;
    auto* p = static_cast<ContourPoint*>(memCalloc(sizeof(ContourPoint)));
    if (!p) {
        b->failed = true;
        return;
    }
    p->x = x;
    p->y = y;
    if (b->last)
        b->last->next = p;
    else
        b->contour->first = p;
    b->last = p;
}

float fixedValue(const FIXED& f) {
    // Joins the halves as 16.16 fixed point: value 1 with fraction 0x8000 gives 1.5, and value -1
    // with the same fraction gives -0.5. The unsigned casts keep the sign bits from spreading over
    // the fraction.
    const int32_t raw = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(f.value)) << 16 | f.fract);
    return static_cast<float>(raw) * kFixedUnit;
}

void pointAt(const uint8_t* at, float scale, float* out) {
    POINTFX q;
    // Copied because a byte buffer gives no alignment for the structure.
    std::memcpy(&q, at, sizeof q);
    out[0] = fixedValue(q.x) * scale;
    out[1] = fixedValue(q.y) * scale;
}

// The quadratic piece from A with control C to E, halved until C lies
// within the flatness of the chord.
void glyphSubdivideQuad(Builder* b, const float* a, const float* c, const float* e, int32_t depth) {
    const float ex = e[0] - a[0], ey = e[1] - a[1];
    const float chord = std::sqrt(ex * ex + ey * ey);
    // The numerator is twice the area of triangle A C E. Divided by twice the chord it gives half
    // the height of C, which is how far the curve bulges. For (0, 0), (1, 1), (2, 0) that is 2 / 4
    // = 0.5. A zero chord counts as flat.
    const float d = chord > 0 ? std::fabs((a[1] - c[1]) * e[0] + (c[1] - e[1]) * a[0] + c[0] * (e[1] - a[1])) /
                                    (2 * chord)
                              : 0;
    if (d > kFlatness && depth < kMaxHalvings) {
        const float l[2] = {(a[0] + c[0]) / 2, (a[1] + c[1]) / 2};
        // The curve's midpoint, where both halves meet. The first half is done first to keep the
        // points in order.
        const float m[2] = {(a[0] + 2 * c[0] + e[0]) / 4, (a[1] + 2 * c[1] + e[1]) / 4};
        const float r[2] = {(c[0] + e[0]) / 2, (c[1] + e[1]) / 2};
        glyphSubdivideQuad(b, a, l, m, depth + 1);
        glyphSubdivideQuad(b, m, r, e, depth + 1);
        return;
    }
    // Only the end is added, since the start is already the last point of the contour.
    append(b, e[0], e[1]);
}

// One curve record: lines append their points, a quadratic B-spline is
// split into pieces ending midway between its control points.
void glyphCurveToPoints(Builder* b, uint16_t type, uint16_t n, const uint8_t* pts, float scale) {
    if (type == TT_PRIM_LINE) {
        for (uint16_t i = 0; i < n; ++i) {
            float v[2];
            pointAt(pts + i * sizeof(POINTFX), scale, v);
            append(b, v[0], v[1]);
        }
        return;
    }
    if (type != TT_PRIM_QSPLINE || n < 2) return;
    // Three points P0, P1, P2 make two pieces: control P0 ending midway between P0 and P1, then
    // control P1 ending at P2.
    for (uint16_t i = 1; i < n && !b->failed; ++i) {
        float c[2], next[2], e[2];
        pointAt(pts + (i - 1) * sizeof(POINTFX), scale, c);
        pointAt(pts + i * sizeof(POINTFX), scale, next);
        if (i == n - 1) {
            e[0] = next[0], e[1] = next[1];
        } else {
            e[0] = (c[0] + next[0]) / 2, e[1] = (c[1] + next[1]) / 2;
        }
        // Copied because b->last moves on while the piece is divided. The contour's start point is
        // already in place, so last is not null here.
        const float a[2] = {b->last->x, b->last->y};
        glyphSubdivideQuad(b, a, c, e, 0);
    }
}

// The loop closes on itself; a last point equal to the first takes its
// place.
void closeContour(Builder* b) {
    Contour* c = b->contour;
    ContourPoint* first = c->first;
    // The first point is dropped and the equal last one kept, so the ring has no edge of zero
    // length there. A lone point is linked to itself.
    if (b->last != first && b->last->x == first->x && b->last->y == first->y) {
        c->first = first->next;
        memFree(first);
    }
    b->last->next = c->first;
}

}  // namespace

int32_t glyphOutlineToContours(const uint8_t* buf, uint32_t size, float scale, Contour** out) {
    *out = nullptr;
    uint32_t at = 0;
    while (at + sizeof(TTPOLYGONHEADER) <= size) {
        TTPOLYGONHEADER h;
        std::memcpy(&h, buf + at, sizeof h);
        // A length below the header size could stop the walk from advancing, and one beyond the
        // rest would read past the buffer. The contours finished so far are kept.
        if (h.cb < sizeof h || h.cb > size - at) break;
        auto* c = static_cast<Contour*>(memCalloc(sizeof(Contour)));
        if (!c) {
            contourListFree(*out);
            *out = nullptr;
            return errNoMemory;
        }
        // Linked at the head, so the list runs in reverse order, and before any point is added, so
        // a failure frees this contour too.
        c->next = *out;
        *out = c;
        Builder b = {c, nullptr, false};
        append(&b, fixedValue(h.pfxStart.x) * scale, fixedValue(h.pfxStart.y) * scale);
        const uint32_t end = at + h.cb;
        for (uint32_t p = at + sizeof h; h.dwType == TT_POLYGON_TYPE && p + 4 <= end && !b.failed;) {
            uint16_t type, n;
            std::memcpy(&type, buf + p, 2);
            std::memcpy(&n, buf + p + 2, 2);
            // A record is 4 bytes plus 8 per point, so 3 points take 28. One that would overrun
            // its polygon ends the contour, which is still closed.
            if (p + 4 + n * sizeof(POINTFX) > end) break;
            glyphCurveToPoints(&b, type, n, buf + p + 4, scale);
            p += 4 + n * static_cast<uint32_t>(sizeof(POINTFX));
        }
        if (b.failed) {
            if (b.last) b.last->next = nullptr;
            contourListFree(*out);
            *out = nullptr;
            return errNoMemory;
        }
        closeContour(&b);
        at = end;
    }
    return 0;
}

int32_t drawtoolGlyphOutline(Polyhedron** out, HDC dc, uint8_t ch, float scale, float* advanceX,
                             float* advanceY) {
    *out = nullptr;
    // FIXED stores the fraction first, so {0, 1} is 1.0.
    const MAT2 identity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm = {};
    // Without a buffer the call returns the size needed and also fills in the metrics.
    const DWORD size = GetGlyphOutline(dc, ch, GGO_NATIVE, &gm, 0, nullptr, &identity);
    if (size == GDI_ERROR) return -1;
    int32_t rc = 0;
    // A polygon header alone takes 16 bytes, so nothing is built up to that size: out stays null,
    // the result is 0 and the advances are still set.
    if (size > 16) {
        auto* buf = static_cast<uint8_t*>(memAlloc(size));
        if (!buf) return errNoMemory;
        if (GetGlyphOutline(dc, ch, GGO_NATIVE, &gm, size, buf, &identity) != size) {
            memFree(buf);
            return -1;
        }
        Contour* list = nullptr;
        rc = glyphOutlineToContours(buf, size, scale, &list);
        memFree(buf);
        if (rc >= 0) {
            const float origin[2] = {0, 0};
            rc = contourListToPolyh(out, &list, origin, nullptr);
        }
        // Freed whether or not the conversion worked.
        contourListFree(list);
    }
    if (advanceX) *advanceX = gm.gmCellIncX * scale;
    if (advanceY) *advanceY = gm.gmCellIncY * scale;
    return rc;
}

