// Line and point drawing of the hardware drivers, ThreeDR forms: segments
// clipped by the line context's routine, written as polylines of up to 256
// vertices in the pen's colour, 0.1 scene units nearer than their depth so
// that edges show over their faces.
#include "core/view/drivers/hardware/lines.h"

#include <algorithm>
#include <cstring>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/scratch.h"
#include "core/view/drivers/threedr/threedr.h"

namespace {
constexpr uint32_t kNewRecord = 48, kOneVertex = 20;

ThreeDRVertex penVertex(ThreeDRDriver* t) {
    ThreeDRVertex v{};
    threeDRPenColour(t, v.rgba);
    return v;
}

ThreeDRVertex at(ThreeDRVertex v, const int32_t* i, float z) {
    v.x = int32_t(uint32_t(i[0]) << 16);
    v.y = int32_t(uint32_t(i[1]) << 16);
    v.z = threeDRFixed(double(z) - 0.1);
    return v;
}

void figureBegin(ThreeDRDriver* t) {
    threeDRState(t, 4, 3);
    if (t->base.smoothShading) threeDRState(t, 2, 1);
}

void figureEnd(ThreeDRDriver* t) {
    if (t->base.smoothShading) threeDRState(t, 1, 1);
    threeDRState(t, 4, 1);
}

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

struct PointNode {
    PointNode* next;
    float x, y;
};
}  // namespace

void drvDirtyAddPoint(DriverInstance* d, int16_t x, int16_t y) {
    IRect& r = d->dirtyRect;
    r.x0 = std::min(r.x0, x);
    r.x1 = std::max(r.x1, x);
    r.y0 = std::min(r.y0, y);
    r.y1 = std::max(r.y1, y);
}

void drvDirtyAddSegment(DriverInstance* d, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
    drvDirtyAddPoint(d, x0, y0);
    drvDirtyAddPoint(d, x1, y1);
}

int32_t threeDRDrawIndexedLines(LineContext* lc, const float* vertices, uint32_t count,
                                const int32_t* strips, const Mx34* objectMatrix,
                                const Mx34* eyeMatrix) {
    if (!strips) return 0;
    DriverInstance* d = lc->driver;
    ThreeDRDriver* t = threeDR(d);
    const size_t bytes = size_t(std::max<uint32_t>(count, 1)) * 3 * sizeof(float);
    bool scratch = true;
    auto* eye = static_cast<float*>(scratchAlloc(bytes));
    if (!eye) {
        scratch = false;
        eye = static_cast<float*>(memAlloc(bytes));
    }
    if (!eye) return 0;
    figureBegin(t);
    Mx34 m;
    if (objectMatrix)
        mxCompose3f(objectMatrix, eyeMatrix, &m);
    else
        m = *eyeMatrix;
    if (count) mxTransformVecs3f(vertices, eye, &m, int32_t(count));
    const ThreeDRVertex pen = penVertex(t);
    lc->outcodeUnion = 0;
    int32_t emitted = 0;
    const int32_t* p = strips;
    for (;;) {
        const int32_t first = *p;
        if (first < 0) {
            if (first == -2 || first == -3) {
                ++p;
                continue;
            }
            break;
        }
        lc->continued = 0;
        if (p[1] < 0) {
            if (uint32_t(first) < count) {
                std::memcpy(lc->p0, eye + 3 * first, sizeof lc->p0);
                if (lc->projectPoint(lc)) {
                    threeDRDrawPointSquare(d, lc->i0[0], lc->i0[1],
                                           threeDRFixed(double(lc->p0[2]) - 0.1));
                    ++emitted;
                }
            }
            ++p;
        } else {
            bool open = false;
            uint8_t* record = nullptr;
            uint16_t inRecord = 0;
            for (; p[1] >= 0; ++p) {
                if (uint32_t(p[0]) >= count || uint32_t(p[1]) >= count) {
                    open = false;
                    lc->continued = 1;
                    continue;
                }
                std::memcpy(lc->p0, eye + 3 * p[0], sizeof lc->p0);
                std::memcpy(lc->p1, eye + 3 * p[1], sizeof lc->p1);
                if (!lc->clipSegment(lc)) {
                    open = false;
                } else {
                    const uint32_t need = (open && !lc->code0) ? kOneVertex : kNewRecord;
                    const uint8_t* before = t->cursor;
                    threeDRRoom(t, need);
                    if (t->cursor < before) open = false;  // the list was sent
                    if (!open || lc->code0) {
                        record = threeDRBeginPrimitive(t, 6, 2, 1) - 8;
                        (void)threeDRPutVertex(record + 8, 2, at(pen, lc->i0, lc->p0[2]));
                        inRecord = 1;
                        drvDirtyAddPoint(d, int16_t(lc->i0[0]), int16_t(lc->i0[1]));
                        ++emitted;
                    }
                    t->cursor = threeDRPutVertex(t->cursor, 2, at(pen, lc->i1, lc->p1[2]));
                    ++inRecord;
                    put16(record + 4, inRecord);
                    drvDirtyAddPoint(d, int16_t(lc->i1[0]), int16_t(lc->i1[1]));
                    ++emitted;
                    open = lc->code1 == 0 && inRecord < 256;
                }
                lc->continued = 1;
            }
            ++p;
        }
        const int32_t end = *p;
        if (end == -2 || end == -3) {
            ++p;
            continue;
        }
        break;
    }
    figureEnd(t);
    if (scratch)
        scratchFree(eye);
    else
        memFree(eye);
    return 4 * emitted;
}

int32_t threeDRDrawPolyline3D(LineContext* lc, void* listA, void* listB, const Mx34* matrix) {
    auto firstOf = [](void* list) { return list ? *static_cast<PointNode**>(list) : nullptr; };
    PointNode* lists[2] = {firstOf(listA), firstOf(listB)};
    if (!lists[0]) std::swap(lists[0], lists[1]);
    if (!lists[0]) return 0;
    DriverInstance* d = lc->driver;
    ThreeDRDriver* t = threeDR(d);
    threeDRState(t, 4, 3);
    const ThreeDRVertex pen = penVertex(t);
    int32_t result = 0;
    for (PointNode* first : lists) {
        if (!first) continue;
        if (d->smoothShading) threeDRState(t, 2, 1);
        result = 0;
        lc->continued = 0;
        for (PointNode* n = first; n->next;) {
            const float a[2] = {n->x, n->y}, b[2] = {n->next->x, n->next->y};
            mxTransformPointXY3f(a, lc->p0, matrix);
            mxTransformPointXY3f(b, lc->p1, matrix);
            if (lc->clipSegment(lc)) {
                threeDRRoom(t, kNewRecord);
                uint8_t* v = threeDRBeginPrimitive(t, 5, 2, 2);
                v = threeDRPutVertex(v, 2, at(pen, lc->i0, lc->p0[2]));
                (void)threeDRPutVertex(v, 2, at(pen, lc->i1, lc->p1[2]));
                drvDirtyAddSegment(d, int16_t(lc->i0[0]), int16_t(lc->i0[1]), int16_t(lc->i1[0]),
                                   int16_t(lc->i1[1]));
                result = 1;
            }
            lc->continued = 1;
            n = n->next;
            if (n == first) break;
        }
    }
    if (d->smoothShading) threeDRState(t, 1, 1);
    threeDRState(t, 4, 1);
    return result;
}

int32_t threeDRDrawLine3D(LineContext* lc, const float* p0, const float* p1) {
    if (!lc->eye) return 0;
    lc->outcodeUnion = 0;
    lc->continued = 0;
    mxTransformPoint3f(p0, lc->p0, &lc->eye->projection);
    mxTransformPoint3f(p1, lc->p1, &lc->eye->projection);
    if (!lc->clipSegment(lc)) return 0;
    drvDirtyAddSegment(lc->driver, int16_t(lc->i0[0]), int16_t(lc->i0[1]), int16_t(lc->i1[0]),
                       int16_t(lc->i1[1]));
    return 1;
}
