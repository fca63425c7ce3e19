// "slide": a projector that throws an image table along its direction. A
// sample's direction towards the light, taken into the projector's frame,
// picks the image point by its two angles; recorded shadow filters darken
// the next shade.
#include <cmath>
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/lights/light_common.h"
#include "core/render/lights/light_geom.h"
#include "core/render/lights/light_slots.h"
#include "core/render/matrix.h"
#include "core/render/procs/builtin.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shader_table.h"
#include "core/render/shading_utils.h"
#include "core/render/table.h"

namespace vlr {

namespace {

// Projects an image from a point: prepare copies the given vectors, builds the projector frame and
// loads the image once, and transform moves the vectors and rebuilds the frame. For a run of
// samples the light-direction slot has to come before shade, because it leaves in dirs the
// directions that shade projects. Shade turns them into image coordinates, reads the table and
// then applies the filters recorded since the last reset.
struct SlideData {
    float position[3], direction[3], up[3];
    char name[64];
    int16_t flags;
    int32_t dist;
    float frame[16];  // the projector's frame: columns -R, -up, -direction
    Table* table;
    char cacheName[kShaderTableNameSize];
    // Half-angles of the image in radians, worked out when the table is loaded.
    float ax, ay;
    float dirs[32 * 3];
    ShadowFilter* filters;
    int32_t filterCount, filterCapacity;
    float givenPosition[3], givenDirection[3], givenUp[3];  // before the state's matrix
    int32_t captured;
};

#define SLD(field) static_cast<int32_t>(offsetof(SlideData, field))
constexpr ParamSpec kParams[] = {
    {"position", 9, kLinkValue, SLD(position)},
    {"direction", 9, kLinkValue, SLD(direction)},
    {"up", 9, kLinkValue, SLD(up)},
    {"name", 25, kLinkValue, SLD(name)},
    {"flags", 2, kLinkValue, SLD(flags)},
    {"dist", 3, kLinkValue, SLD(dist)},
};
#undef SLD

SlideData* data(ProcInstance* p) {
    return procData<SlideData>(p);
}

RenderStatus slideCreate(ProcInstance* p) {
    // The 6 is the number of rows in kParams and has to change with them. A failed build returns
    // before data(p) is written to.
    if (RenderStatus rc = procBuild(p, sizeof(SlideData), kParams, 6); rc != 0) return rc;
    data(p)->dist = 100;
    return 0;
}

RenderStatus slideDeclare(ProcInstance*, uint32_t* mask, uint16_t* type) {
    *mask |= 0x1000 | 0x200;
    *type = kResultNone;
    return 0;
}

// The frame is built from the direction and up as they stand: after the
// transform too, so that the kept directions (in shading space) and the
// frame are in the same space.
void buildFrame(SlideData* d) {
    float R[3];
    vectorCross(d->direction, d->up, R);
    std::memset(d->frame, 0, sizeof d->frame);
    // With row vectors the columns act as axes, so transforming a direction yields its dot
    // products with -R, -up and -direction. For a sample straight ahead the direction towards the
    // light is -direction, which gives v[2] = 1 with unit vectors.
    for (int k = 0; k < 3; ++k) {
        d->frame[4 * k + 0] = -R[k];
        d->frame[4 * k + 1] = -d->up[k];
        d->frame[4 * k + 2] = -d->direction[k];
    }
    d->frame[15] = -1;
}

RenderStatus slidePrepare(ProcInstance* p, uint32_t) {
    SlideData* d = data(p);
    // The parameters are copied on the first call, before anything overwrites them. Later calls
    // start from the copies, so a matrix applied by slideTransform does not build up.
    if (!d->captured) {
        std::memcpy(d->givenPosition, d->position, sizeof d->position);
        std::memcpy(d->givenDirection, d->direction, sizeof d->direction);
        std::memcpy(d->givenUp, d->up, sizeof d->up);
        d->captured = 1;
    }
    std::memcpy(d->position, d->givenPosition, sizeof d->position);
    if (normalizeVector(d->givenDirection, d->direction) != 0) return rsInvalidVector;
    if (normalizeVector(d->givenUp, d->up) != 0) return rsInvalidVector;
    buildFrame(d);
    // A table loaded by an earlier call is kept. Without a name there is no image, and slideShade
    // then sets red, green and blue to 0.
    if (d->table != nullptr || d->name[0] == '\0') return 0;
    ShadingView* v = procView(p);
    if (v == nullptr) return 0;
    if (RenderStatus rc = getShaderTable(&d->table, d->cacheName, d->name, nullptr, v->tableCache,
                                         v->context, kDataRGBA8, 0, -1, 0, nullptr);
        rc != 0) {
        d->table = nullptr;
        return procReportMapLoad(p, rc, rsLightError);
    }
    // A table that fails this test is released at once, and the pointer is cleared so that
    // slideDestroy does not release it a second time.
    if (d->table->maxDim != 1) {
        const RenderStatus rel = releaseShaderTable(d->cacheName, nullptr, v->tableCache);
        d->table = nullptr;
        return rel == 0 ? rsInfoMissing : combineStatus(rsInfoMissing, rel);
    }
    // Half the image size over dist is the tangent of the half-angle: 200 pixels at dist 100 give
    // atan(200 / 200), or 45 degrees to either side.
    const double dist = 2.0 * d->dist;
    d->ax = static_cast<float>(std::atan(d->table->resolution[0] / dist));
    d->ay = static_cast<float>(std::atan(d->table->resolution[1] / dist));
    return 0;
}

RenderStatus slideDestroy(ProcInstance* p) {
    SlideData* d = data(p);
    RenderStatus rc = 0;
    if (d && d->table) {
        ShadingView* v = procView(p);
        rc = releaseShaderTable(d->cacheName, nullptr, v ? v->tableCache : nullptr);
    }
    if (d) procFree(d->filters);
    procRelease(p);
    return rc;
}

RenderStatus slideTransform(ProcInstance* p, const float m[16], const float n[16]) {
    SlideData* d = data(p);
    float dir[3], up[3];
    if (normalizeVector(d->givenDirection, dir) != 0 || normalizeVector(d->givenUp, up) != 0)
        return rsInvalidVector;
    shaderTransformPoint(m, d->givenPosition, d->position);
    shaderTransformNormal(n, dir, d->direction);
    shaderTransformNormal(n, up, d->up);
    buildFrame(d);
    return 0;
}

RenderStatus slideLightDirection(ProcInstance* p, ShadingContext* sc, float* dir, int32_t n) {
    SlideData* d = data(p);
    const RenderStatus rc = getLocLitDir(sc, d->position, dir, n);
    // The directions are copied because slideShade gets no direction argument. The copy stops at
    // the 32 entries dirs can hold.
    std::memcpy(d->dirs, dir, sizeof(float) * 3 * static_cast<size_t>(n < 32 ? n : 32));
    return rc;
}

RenderStatus slideShade(ProcInstance* p, ShadingContext*, void* out, int32_t n) {
    SlideData* d = data(p);
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < n; ++i) {
        float* c = o + 4 * i;
        c[0] = c[1] = c[2] = 0;
        if (d->table == nullptr) continue;
        float v[3];
        shaderTransformNormal(d->frame, d->dirs + 3 * i, v);
        // A v[2] of zero or less puts the sample beside or behind the projector. Past this test
        // both atan2 angles lie between -90 and 90 degrees.
        if (!(v[2] > 0)) continue;
        const float a = std::atan2(v[0], v[2]), b = std::atan2(v[1], v[2]);
        if (a < -d->ax || a > d->ax || b < -d->ay || b > d->ay) continue;
        // Maps -ax..ax to 0..1: the axis, a = 0, lands on 0.5, and with ax at 45 degrees an angle
        // of 22.5 degrees lands on 0.75.
        const float st[2] = {(d->ax + a) / (2 * d->ax), (d->ay + b) / (2 * d->ay)};
        float px[4] = {0, 0, 0, 0};
        if (RenderStatus rc = d->table->sample(d->table, st, nullptr, px); rc != 0) return rc;
        for (int k = 0; k < 4; ++k) c[k] = px[k] / 255.0f;
    }
    for (int32_t f = 0; f < d->filterCount; ++f) {
        const ShadowFilter& e = d->filters[f];
        for (int32_t i = 0; i < n; ++i) lightFilterColour(o + 4 * i, &e, false);
    }
    return 0;
}

RenderStatus slideReset(ProcInstance* p) {
    SlideData* d = data(p);
    procFree(d->filters);
    d->filters = nullptr;
    // Count and capacity go to zero together, so the next slideFilter allocates a fresh block.
    d->filterCount = d->filterCapacity = 0;
    return 0;
}

RenderStatus slideFilter(ProcInstance* p, const ShadowFilter* f) {
    SlideData* d = data(p);
    if (d->filterCount == d->filterCapacity) {
        // Room grows by 8: the ninth filter moves the first eight into a block of 16. The old
        // block is freed after the copy, so running out of memory leaves the recorded filters
        // intact.
        const int32_t cap = d->filterCapacity + 8;
        auto* grown = static_cast<ShadowFilter*>(procAlloc(sizeof(ShadowFilter) * cap));
        if (grown == nullptr) return rsNoMemory;
        if (d->filterCount) std::memcpy(grown, d->filters, sizeof(ShadowFilter) * d->filterCount);
        procFree(d->filters);
        d->filters = grown;
        d->filterCapacity = cap;
    }
    d->filters[d->filterCount++] = *f;
    return 0;
}

ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = slideCreate;
    s.declare = slideDeclare;
    s.prepare = slidePrepare;
    s.destroy = slideDestroy;
    s.shade = slideShade;
    s.lightDirection = slideLightDirection;
    s.transform = slideTransform;
    s.resetShadowing = slideReset;
    s.applyShadowFilter = slideFilter;
    s.lightProperties = lightProperties<SlideData>;
    return s;
}

}  // namespace

const ProcSlots kSlideSlots = makeSlots();

}  // namespace vlr
