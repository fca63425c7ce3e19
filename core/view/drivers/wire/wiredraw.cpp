// The "Wire" driver's drawing slots: polyhedron edge strips, index lists,
// single segments, point lists and the construction grid or ruler. They
// clip and project through the line context and record moves and lines in
// the draw list.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/scene/nodes/group.h"
#include "core/scene/poly/polyh.h"
#include "core/view/drivers/hardware/linewalk.h"
#include "core/view/drivers/wire/wire.h"

namespace {

// The wire's strips: a move where the strip breaks or the clip cut its start,
// a line to every end.
struct StripSink {
    DriverInstance* d;
    void point(LineContext* lc) { wirePointMarker(d, int16_t(lc->i0[0]), int16_t(lc->i0[1])); }
    // Joins a segment to the pen's place only when the strip is open and the clip left its start
    // alone. emitted grows by one for each record, so a fresh segment counts 2 and a joined one 1.
    // The result is true when the end was not cut; after a cut end the pen stands at the clip
    // edge, not at the vertex, and the next segment needs a move of its own.
    bool segment(LineContext* lc, bool open, int32_t* emitted) {
        if (!open || lc->code0) {
            wireMoveTo(d, int16_t(lc->i0[0]), int16_t(lc->i0[1]));
            ++*emitted;
        }
        wireLineTo(d, int16_t(lc->i1[0]), int16_t(lc->i1[1]));
        ++*emitted;
        return lc->code1 == 0;
    }
    static int32_t continued(bool) { return 1; }
};

// Stands in for the strips in display mode 7. The corners go in with no object matrix, so they
// pass through viewMatrix alone and the polyhedron's own xform is not applied to them. Without a
// bounds child nothing is drawn and the result is 0.
int32_t drawBox(DrawContext* ctx, void* polyhedron) {
    auto* b = static_cast<BoundsNode*>(nodeFindChild(polyhedron, kClassBounds));
    if (!b) return 0;
    return wireDrawIndexedLines(&ctx->line, b->corners, 8, kDrvBoxEdgeStrips, nullptr,
                                &ctx->viewMatrix);
}

// Moves and lines written straight into the driver's draw list, as
// wireMoveTo and wireLineTo write them, the dirty rectangle grown by every
// end and kept in the driver when the writer goes (or before anything else
// grows it). Where a line of no length draws nothing, a line to the point
// the pen stands at is left out (on a fine mesh half the edges end in the
// pixel they start from).
class ListWriter {
  public:
    // Copies the dirty rectangle and asks the list about still lines once, so the loops that
    // follow work on members. While the writer lives, its copy is the current rectangle and the
    // driver's own may lag behind.
    explicit ListWriter(DriverInstance* d)
        : d_(d),
          list_(reinterpret_cast<WireDriver*>(d)->drawList),
          r_(d->dirtyRect),
          skipStill_(drawListStillLinesDrawNothing(list_)) {}
    ~ListWriter() { sync(); }
    ListWriter(const ListWriter&) = delete;
    ListWriter& operator=(const ListWriter&) = delete;
    void moveTo(int16_t x, int16_t y) { put(1, x, y); }
    void lineTo(int16_t x, int16_t y) {
        // The test compares coordinates already cut to 16 bits, the same values put stores. It
        // needs placed_, because after reload x_ and y_ may no longer be where the pen stands.
        if (skipStill_ && placed_ && x == x_ && y == y_) return;
        put(2, x, y);
    }
    // The rectangle handed back to the driver, before other calls draw.
    void sync() { d_->dirtyRect = r_; }
    // After other calls drew: their rectangle, and the pen's place unknown.
    void reload() {
        // Call this after sync and the foreign drawing, in that order. Without the earlier sync
        // this line would replace the writer's growth with the driver's older rectangle.
        r_ = d_->dirtyRect;
        placed_ = false;
    }

  private:
    // Appends one record of three words: the operation (1 for a move, 2 for a line), then x and y.
    // Negative coordinates are stored as their 16-bit pattern.
    void put(uint16_t op, int16_t x, int16_t y) {
        r_.x0 = std::min(r_.x0, x);
        r_.y0 = std::min(r_.y0, y);
        r_.x1 = std::max(r_.x1, x);
        r_.y1 = std::max(r_.y1, y);
        uint16_t* w = list_->writePos;
        w[0] = op;
        w[1] = uint16_t(x);
        w[2] = uint16_t(y);
        list_->writePos = w + 3;
        x_ = x;
        y_ = y;
        placed_ = true;
        // The test comes after the write, so the buffer needs room for the record that crosses the
        // limit. From an empty list, 39 records take 117 words and stay; the 40th brings it to 120
        // and flushes.
        if (list_->writePos - list_->buffer > 119) drawListFlush(list_);
    }
    DriverInstance* d_;
    DrawList* list_;
    IRect r_;
    bool skipStill_;
    bool placed_ = false;  // the pen stands at (x_, y_)
    int16_t x_ = 0, y_ = 0;
};
}  // namespace

// Transforms the whole vertex array into a scratch buffer, then lets drvWalkStrips go through the
// strips and hand the results to a StripSink. A null objectMatrix means the vertices are already
// in the space eyeMatrix starts from. Missing strips, vertices, a zero count or a failed
// allocation give 0; otherwise the walker's result is passed on.
int32_t wireDrawIndexedLines(LineContext* lc, const float* vertices, uint32_t count,
                             const int32_t* strips, const Mx34* objectMatrix,
                             const Mx34* eyeMatrix) {
    if (!strips || !vertices || !count) return 0;
    Mx34 m;
    if (objectMatrix)
        mxCompose3f(objectMatrix, eyeMatrix, &m);
    else
        m = *eyeMatrix;
    auto* eye = static_cast<float*>(memAlloc(size_t(count) * 3 * sizeof(float)));
    if (!eye) return 0;
    mxTransformVecs3f(vertices, eye, &m, int32_t(count));
    StripSink sink{lc->driver};
    const int32_t r = drvWalkStrips(lc, eye, count, strips, sink);
    memFree(eye);
    return r;
}

int32_t wireDrawPolyhedron(DrawContext* ctx, const int32_t* strips, void* polyhedron) {
    if (!strips) return 0;
    if (ctx->displayMode == 7) return drawBox(ctx, polyhedron);
    auto* p = static_cast<Polyhedron*>(polyhedron);
    return wireDrawIndexedLines(&ctx->line, p->vertices, p->vertexCount, strips, &p->head.xform,
                                &ctx->viewMatrix);
}

// Projects the vertices to screen pairs in one go and follows the strips over them, with no clip
// step. The casts to int16_t keep just the low 16 bits, so callers should use this for shapes
// whose projected points fit that range. The result is four times the vertex count, whatever
// number of records was written.
int32_t wireDrawPolyhedronUnclipped(DrawContext* ctx, const int32_t* strips, void* polyhedron) {
    if (!strips) return 0;
    if (ctx->displayMode == 7) return drawBox(ctx, polyhedron);
    auto* p = static_cast<Polyhedron*>(polyhedron);
    if (!p->vertexCount) return 0;
    auto* pts = static_cast<int32_t*>(memAlloc(size_t(p->vertexCount) * 2 * sizeof(int32_t)));
    if (!pts) return 0;
    Mx34 m;
    mxCompose3f(&p->head.xform, &ctx->viewMatrix, &m);
    viewProjectPoints(&ctx->line, &m, pts, p->vertices, int32_t(p->vertexCount));
    DriverInstance* d = ctx->driver;
    const uint32_t n = p->vertexCount;
    ListWriter out(d);
    // In the index list -1 ends everything and other negative values separate strips. For example
    // 0 1 2 -2 5 -1 gives a move to vertex 0, lines to 1 and 2, skips the -2, then sets a marker
    // at vertex 5 because a negative value follows it directly.
    for (const int32_t* s = strips; *s != -1;) {
        if (*s < 0) {
            ++s;
            continue;
        }
        const int32_t first = *s;
        if (s[1] < 0) {
            // Indices at or above the vertex count are passed over, here and below, since pts
            // holds just n pairs.
            if (uint32_t(first) < n) {
                // The marker is drawn through the driver, not through this writer, so the
                // rectangle is handed over before the call and fetched again after it.
                out.sync();
                wirePointMarker(d, int16_t(pts[2 * first]), int16_t(pts[2 * first + 1]));
                out.reload();
            }
            ++s;
            continue;
        }
        if (uint32_t(first) < n) out.moveTo(int16_t(pts[2 * first]), int16_t(pts[2 * first + 1]));
        for (++s; *s >= 0; ++s)
            if (uint32_t(*s) < n) out.lineTo(int16_t(pts[2 * *s]), int16_t(pts[2 * *s + 1]));
    }
    out.sync();
    memFree(pts);
    return int32_t(4 * p->vertexCount);
}

// Brings both ends through the eye's projection into the line context, where clipSegment works on
// them and leaves the screen ends in i0 and i1. Gives 0 when there is no eye or the clip rejects
// the segment.
int32_t wireDrawLine3D(LineContext* lc, const float* p0, const float* p1) {
    if (!lc->eye) return 0;
    lc->continued = 0;
    mxTransformPoint3f(p0, lc->p0, &lc->eye->projection);
    mxTransformPoint3f(p1, lc->p1, &lc->eye->projection);
    if (!lc->clipSegment(lc)) return 0;
    wireLine(lc->driver, int16_t(lc->i0[0]), int16_t(lc->i0[1]), int16_t(lc->i1[0]),
             int16_t(lc->i1[1]));
    return 1;
}

// Walks linked points lying in the plane z = 0 of matrix, which must lead straight into the space
// clipSegment expects. The list may end in null or close on itself: A, B, C, null draws AB and BC,
// while a ring of A, B, C also draws CA. The result is 1 if at least one segment survived the
// clip.
int32_t wireDrawPolyline3D(LineContext* lc, void*, void* list, const Mx34* matrix) {
    struct PointNode {
        PointNode* next;
        float x, y;
    };
    auto* first = list ? *static_cast<PointNode**>(list) : nullptr;
    if (!first) return 0;
    int32_t drawn = 0;
    for (PointNode* n = first; n->next;) {
        const float a[2] = {n->x, n->y}, b[2] = {n->next->x, n->next->y};
        mxTransformPointXY3f(a, lc->p0, matrix);
        mxTransformPointXY3f(b, lc->p1, matrix);
        lc->continued = 0;
        if (lc->clipSegment(lc)) {
            wireLine(lc->driver, int16_t(lc->i0[0]), int16_t(lc->i0[1]), int16_t(lc->i1[0]),
                     int16_t(lc->i1[1]));
            drawn = 1;
        }
        n = n->next;
        // Tested after the step, so the closing segment of a ring is drawn before the walk stops.
        if (n == first) break;
    }
    return drawn;
}

namespace {
// Takes ends that are already projected; that is how it differs from wireDrawLine3D.
bool clippedLine(LineContext* lc, const float* a, const float* b) {
    std::memcpy(lc->p0, a, sizeof lc->p0);
    std::memcpy(lc->p1, b, sizeof lc->p1);
    lc->continued = 0;
    if (!lc->clipSegment(lc)) return false;
    wireLine(lc->driver, int16_t(lc->i0[0]), int16_t(lc->i0[1]), int16_t(lc->i1[0]),
             int16_t(lc->i1[1]));
    return true;
}

// Projects three corners and steps between them instead of projecting both ends of each line. This
// holds because the 3x4 matrix is affine: even steps in the world stay even before the perspective
// division.
int32_t perspectiveGrid(LineContext* lc, EyeNode* eye, const GridSettings* g) {
    const float hx = g->halfSizeX, hy = g->halfSizeY;
    const float wa[3] = {hx, hy, 0}, wb[3] = {hx, -hy, 0}, wc[3] = {-hx, hy, 0};
    float A[3], B[3], C[3];
    mxTransformPoint3f(wa, A, &eye->projection);
    mxTransformPoint3f(wb, B, &eye->projection);
    mxTransformPoint3f(wc, C, &eye->projection);
    int32_t drawn = 0;
    if (g->cellsX)
        for (uint32_t i = 0; i <= g->cellsX; ++i) {
            // The loop includes both borders, so 4 cells give 5 lines; with hx = 10 they stand at
            // world x = 10, 5, 0, -5 and -10. The test for zero cells above also guards this
            // division.
            const float f = float(i) / float(g->cellsX);
            float a[3], b[3];
            for (int k = 0; k < 3; ++k) {
                a[k] = A[k] + f * (C[k] - A[k]);
                b[k] = B[k] + f * (C[k] - A[k]);
            }
            drawn |= clippedLine(lc, a, b);
        }
    if (g->cellsY)
        for (uint32_t j = 0; j <= g->cellsY; ++j) {
            const float f = float(j) / float(g->cellsY);
            float a[3], c[3];
            for (int k = 0; k < 3; ++k) {
                a[k] = A[k] + f * (B[k] - A[k]);
                c[k] = C[k] + f * (B[k] - A[k]);
            }
            drawn |= clippedLine(lc, a, c);
        }
    return drawn;
}

// Grid or ruler of an axis-aligned parallel view.
int32_t parallelGrid(DriverInstance* d, EyeNode* eye, const GridSettings* g) {
    const float* x = eye->head.axes + 3;
    const float* z = eye->head.axes + 9;
    uint16_t bit = 0;
    // Exact comparison is workable here because the axis rebuilds in the eye code write plain 0, 1
    // and -1 for such views. A view that matches none of the three cases gets no grid and returns
    // 0.
    if (z[0] == 0 && z[1] == 0 && z[2] == -1 && x[0] == -1 && x[1] == 0 && x[2] == 0)
        bit = 2;
    else if (z[0] == 0 && z[1] == -1 && z[2] == 0 && x[0] == -1 && x[1] == 0 && x[2] == 0)
        bit = 8;
    else if (z[0] == -1 && z[1] == 0 && z[2] == 0 && x[0] == 0 && x[1] == 1 && x[2] == 0)
        bit = 4;
    if (!bit) return 0;
    // The world origin on the screen and the pixels per world unit.
    const float ox = d->centreX + d->halfWidth * eye->projection.m[3];
    const float oy = d->centreY + d->halfHeight * eye->projection.m[7];
    // The scales can be negative in a mirrored driver, while spacing has to be positive for the
    // tests and the range of k.
    const float ppuX = std::fabs(d->halfWidth * eye->scaleX);
    const float ppuY = std::fabs(d->halfHeight * eye->scaleY);
    const float spaceX = g->stepX * ppuX, spaceY = g->stepY * ppuY;
    const IRect& vp = d->viewport;
    if (g->flags & bit) {
        if (g->stepX > 0 && spaceX >= 5.0f) {
            // k counts steps from the world origin, so lines stay on multiples of the step as the
            // view pans. With ox = 100, spaceX = 30 and a viewport from 0 to 319, k runs from -3
            // to 7 and the lines fall at 10 to 310. Spacing under 5 pixels draws none.
            const float k0 = std::ceil((vp.x0 - ox) / spaceX),
                        k1 = std::floor((vp.x1 - ox) / spaceX);
            for (float k = k0; k <= k1; ++k) {
                const int16_t px = int16_t(screenToInt(ox + k * spaceX));
                wireLine(d, px, vp.y0, px, vp.y1);
            }
        }
        if (g->stepY > 0 && spaceY >= 5.0f) {
            const float k0 = std::ceil((vp.y0 - oy) / spaceY),
                        k1 = std::floor((vp.y1 - oy) / spaceY);
            for (float k = k0; k <= k1; ++k) {
                const int16_t py = int16_t(screenToInt(oy + k * spaceY));
                wireLine(d, vp.x0, py, vp.x1, py);
            }
        }
        return 1;
    }
    // Without the grid bit for this view a ruler is drawn: one horizontal line through the world
    // origin with ticks. If that line lies outside the viewport nothing is drawn, yet the view
    // counts as handled.
    if (oy < vp.y0 || oy > vp.y1) return 1;
    const int16_t py = int16_t(screenToInt(oy));
    wireLine(d, vp.x0, py, vp.x1, py);
    if (g->stepX > 0 && spaceX >= 5.0f) {
        const int32_t t = (vp.y1 - vp.y0) / 100;
        const float k0 = std::ceil((vp.x0 - ox) / spaceX), k1 = std::floor((vp.x1 - ox) / spaceX);
        for (float k = k0; k <= k1; ++k) {
            const int16_t px = int16_t(screenToInt(ox + k * spaceX));
            // A viewport 400 pixels high gives t = 4, so ticks reach 4 pixels to either side and
            // every fifth, counted from the origin, reaches 8. The ends are then held inside the
            // viewport.
            const int32_t len = (int32_t(k) % 5 == 0) ? 2 * t : t;
            const int32_t top = std::max<int32_t>(vp.y0, py - len),
                          bottom = std::min<int32_t>(vp.y1, py + len);
            wireLine(d, px, int16_t(top), px, int16_t(bottom));
        }
    }
    return 1;
}
}  // namespace

// Bit 0 of the flags turns the grid off. The line context is local and starts zeroed, so its
// routines must be chosen before perspectiveGrid calls clipSegment through it.
int32_t wireDrawGrid(DriverInstance* d, EyeNode* eye, GridSettings* g, IRect*) {
    if (!g || !eye || (g->flags & 0x1)) return 0;
    LineContext lc{};
    viewSelectLineRoutines(&lc, d, eye);
    if (eye->eyeFlags & kEyeParallel) return parallelGrid(d, eye, g);
    return perspectiveGrid(&lc, eye, g);
}
