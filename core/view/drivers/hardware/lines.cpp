// Line and point drawing of the hardware drivers, ThreeDR forms: segments
// clipped by the line context's routine, written as polylines of up to 256
// vertices in the pen's colour, 0.1 scene units nearer than their depth so
// that edges show over their faces.
#include "core/view/drivers/hardware/lines.h"

#include <algorithm>

#include "core/view/drivers/hardware/linewalk.h"
#include "core/view/drivers/threedr/threedr.h"

namespace {
// Feeds the shared line walks with sinks that write ThreeDR vertices into the driver's list. The
// walk leaves each projected and clipped segment in the line context; the sink reads the pixel
// ends and depths from there, writes them and grows the dirty rectangle. StripSink keeps a record
// open from one segment to the next, while RingSink writes a separate record for each segment.
// Both fetch the pen colour in begin, so begin has to run before a segment is written.
constexpr uint32_t kNewRecord = 48, kOneVertex = 20;

ThreeDRVertex penVertex(ThreeDRDriver* t) {
    ThreeDRVertex v{};
    threeDRPenColour(t, v.rgba);
    return v;
}

// Whole pixels go to 16.16 by a shift made on unsigned values, which keeps negative coordinates
// well defined: pixel 100 becomes 6553600.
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
}  // namespace

// Widens without ever shrinking, bounds inclusive: the point (12, 7) turns 20..30 by 5..9 into
// 12..30 by 5..9.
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

namespace {
// ThreeDR's strips: kind 6 records of up to 256 vertices, a new record
// where the strip breaks, the clip cut its start or the list was sent.
struct StripSink {
    DriverInstance* d;
    ThreeDRDriver* t;
    ThreeDRVertex pen{};
    uint8_t* record = nullptr;
    uint16_t inRecord = 0;

    void begin() {
        figureBegin(t);
        pen = penVertex(t);
    }
    void point(LineContext* lc) {
        threeDRDrawPointSquare(d, lc->i0[0], lc->i0[1], threeDRFixed(double(lc->p0[2]) - 0.1));
    }
    bool segment(LineContext* lc, bool open, int32_t* emitted) {
        // A new record needs 8 bytes of header and two vertices of 20 bytes, 48 in all; an open
        // one grows by a single vertex. A start cut by the clip (code0) is not the last vertex
        // written, so it can't extend the open record.
        const uint32_t need = (open && !lc->code0) ? kOneVertex : kNewRecord;
        const uint8_t* before = t->cursor;
        threeDRRoom(t, need);
        if (t->cursor < before) open = false;  // the list was sent
        if (!open || lc->code0) {
            record = threeDRBeginPrimitive(t, 6, 2, 1) - 8;
            (void)threeDRPutVertex(record + 8, 2, at(pen, lc->i0, lc->p0[2]));
            inRecord = 1;
            drvDirtyAddPoint(d, int16_t(lc->i0[0]), int16_t(lc->i0[1]));
            ++*emitted;
        }
        t->cursor = threeDRPutVertex(t->cursor, 2, at(pen, lc->i1, lc->p1[2]));
        ++inRecord;
        // The count is patched after each vertex, so the record is complete wherever the strip
        // happens to stop.
        put16(record + 4, inRecord);
        drvDirtyAddPoint(d, int16_t(lc->i1[0]), int16_t(lc->i1[1]));
        ++*emitted;
        // Reports the strip as broken when the clip cut this end or the record is full; the next
        // segment then writes its own start again.
        return lc->code1 == 0 && inRecord < 256;
    }
    // The clip's last end is the next segment's start even if the record was closed, so this
    // doesn't depend on open.
    static int32_t continued(bool) { return 1; }
    void end() { figureEnd(t); }
};

// ThreeDR's polylines: one kind 5 record a segment.
struct RingSink {
    DriverInstance* d;
    ThreeDRDriver* t;
    ThreeDRVertex pen{};
    bool begun = false;

    void begin() {
        threeDRState(t, 4, 3);
        pen = penVertex(t);
        begun = true;
    }
    void ring() {
        if (d->smoothShading) threeDRState(t, 2, 1);
    }
    void segment(LineContext* lc) {
        threeDRRoom(t, kNewRecord);
        uint8_t* v = threeDRBeginPrimitive(t, 5, 2, 2);
        v = threeDRPutVertex(v, 2, at(pen, lc->i0, lc->p0[2]));
        (void)threeDRPutVertex(v, 2, at(pen, lc->i1, lc->p1[2]));
        drvDirtyAddSegment(d, int16_t(lc->i0[0]), int16_t(lc->i0[1]), int16_t(lc->i1[0]),
                           int16_t(lc->i1[1]));
    }
};
}  // namespace

int32_t threeDRDrawIndexedLines(LineContext* lc, const float* vertices, uint32_t count,
                                const int32_t* strips, const Mx34* objectMatrix,
                                const Mx34* eyeMatrix) {
    StripSink sink{lc->driver, threeDR(lc->driver)};
    return drvWalkIndexedLines(lc, vertices, count, strips, objectMatrix, eyeMatrix, sink);
}

int32_t threeDRDrawPolyline3D(LineContext* lc, void* listA, void* listB, const Mx34* matrix) {
    RingSink sink{lc->driver, threeDR(lc->driver)};
    const int32_t result = drvWalkPolylines(lc, listA, listB, matrix, sink);
    // The walk returns before begin when both lists are empty, and then there are no states to put
    // back.
    if (sink.begun) {
        if (lc->driver->smoothShading) threeDRState(sink.t, 1, 1);
        threeDRState(sink.t, 4, 1);
    }
    return result;
}

int32_t threeDRDrawLine3D(LineContext* lc, const float* p0, const float* p1) {
    // When the eye is missing or the clip rejects the segment, the dirty rectangle stays as it
    // was.
    if (!drvProjectLine3D(lc, p0, p1)) return 0;
    drvDirtyAddSegment(lc->driver, int16_t(lc->i0[0]), int16_t(lc->i0[1]), int16_t(lc->i1[0]),
                       int16_t(lc->i1[1]));
    return 1;
}
