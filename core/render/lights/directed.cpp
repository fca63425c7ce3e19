// "directed": a light at a position whose strength along its direction
// follows a tabulated angular profile (a one-byte table), with distance
// falloff.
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

// Lights a run of samples from one position, optionally weighting the colour by a byte table
// indexed by the angle between the light's direction and each sample. Prepare keeps the
// untransformed position and direction, resets the current colour and loads the table; the
// transform slot then rebuilds the working vectors from the kept ones. The direction slot must run
// before shade, because it leaves the pointer to the run's directions that the table lookup reads.
struct DirectedData {
    float position[3], direction[3];
    float colour[4], current[4];
    float intensity;
    char tableName[64];
    int16_t flags;
    float falloff[3];
    int32_t falloffOn;
    Table* table;
    char cacheName[kShaderTableNameSize];
    float* dirs;
    float givenPosition[3], givenDirection[3];  // before the state's matrix
    int32_t captured;
};

#define DIR(field) static_cast<int32_t>(offsetof(DirectedData, field))
constexpr ParamSpec kParams[] = {
    {"position", 9, kLinkValue, DIR(position)},    {"direction", 9, kLinkValue, DIR(direction)},
    {"color", 13, kLinkValue, DIR(colour)},        {"intensity", 6, kLinkValue, DIR(intensity)},
    {"tableName", 25, kLinkValue, DIR(tableName)}, {"flags", 2, kLinkValue, DIR(flags)},
    {"falloff", 9, kLinkValue, DIR(falloff)},
};
#undef DIR

DirectedData* data(ProcInstance* p) {
    return procData<DirectedData>(p);
}

RenderStatus dirCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(DirectedData), kParams, 7); rc != 0) return rc;
    DirectedData* d = data(p);
    for (int k = 0; k < 4; ++k) d->colour[k] = 1.0f;
    d->intensity = 1.0f;
    // With the other two terms at zero this is (1, 0, 0), which falloffActive reads as no falloff.
    d->falloff[0] = 1.0f;
    return 0;
}

RenderStatus dirDeclare(ProcInstance*, uint32_t* mask, uint16_t* type) {
    *mask |= 0x1000 | 0x200;
    *type = kResultNone;
    return 0;
}

RenderStatus dirPrepare(ProcInstance* p, uint32_t) {
    DirectedData* d = data(p);
    // Only the first prepare copies the parameters. Later ones start again from these copies, so a
    // position already moved by dirTransform is not moved twice.
    if (!d->captured) {
        std::memcpy(d->givenPosition, d->position, sizeof d->position);
        std::memcpy(d->givenDirection, d->direction, sizeof d->direction);
        d->captured = 1;
    }
    std::memcpy(d->position, d->givenPosition, sizeof d->position);
    (void)normalizeVector(d->givenDirection, d->direction);
    std::memcpy(d->current, d->colour, sizeof d->current);
    d->falloffOn = falloffActive(d->falloff);
    // A table that is already loaded is kept. An empty name means no angular profile, and dirShade
    // then uses the flat colour.
    if (d->table != nullptr || d->tableName[0] == '\0') return 0;
    ShadingView* v = procView(p);
    if (v == nullptr) return 0;
    const RenderStatus rc = getShaderTable(&d->table, d->cacheName, d->tableName, nullptr,
                                           v->tableCache, v->context, kDataByte, 0, 2, 0, nullptr);
    // Null makes dirShade fall back to the flat colour and keeps dirDestroy from releasing a table
    // that was never obtained.
    if (rc != 0) d->table = nullptr;
    return procReportMapLoad(p, rc, rsLightError);
}

RenderStatus dirDestroy(ProcInstance* p) {
    DirectedData* d = data(p);
    RenderStatus rc = 0;
    if (d && d->table) {
        ShadingView* v = procView(p);
        // The cache name lives in the record, so the table has to be released before procRelease.
        rc = releaseShaderTable(d->cacheName, nullptr, v ? v->tableCache : nullptr);
    }
    procRelease(p);
    return rc;
}

RenderStatus dirTransform(ProcInstance* p, const float m[16], const float n[16]) {
    DirectedData* d = data(p);
    float dir[3] = {0, 0, 0};
    (void)normalizeVector(d->givenDirection, dir);
    shaderTransformPoint(m, d->givenPosition, d->position);
    shaderTransformNormal(n, dir, d->direction);
    return 0;
}

RenderStatus dirLightDirection(ProcInstance* p, ShadingContext* sc, float* dir, int32_t n) {
    // Only the pointer is kept, so the caller's buffer must stay valid until dirShade has read it.
    data(p)->dirs = dir;
    return getLocLitDir(sc, data(p)->position, dir, n);
}

RenderStatus dirShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    DirectedData* d = data(p);
    auto* o = static_cast<float*>(out);
    if (d->table == nullptr || d->dirs == nullptr) {
        fillLightColours(o, d->current, n);
    } else {
        for (int32_t i = 0; i < n; ++i) {
            // The stored directions run from sample to light. For unit vectors, a sample straight
            // ahead of the light has dot -1 and t = 1, one at right angles has t = 0.5, and one
            // straight behind has t = 0.
            const float t = 1.0f - (vectorDot(d->dirs + 3 * i, d->direction) + 1.0f) * 0.5f;
            uint8_t b = 0;
            if (RenderStatus rc = d->table->sample(d->table, &t, nullptr, &b); rc != 0) return rc;
            // Division by 256 means a byte of 128 halves the colour and 255 gives just under full
            // strength. Alpha is scaled too.
            for (int k = 0; k < 4; ++k) o[4 * i + k] = d->current[k] * b / 256.0f;
        }
    }
    if (d->falloffOn) falloff(d->position, sc, n, o, d->falloff);
    // Forgets the finished run's buffer, so a shade call without a new direction call takes the
    // flat colour instead of reading old directions.
    d->dirs = nullptr;
    return 0;
}

ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = dirCreate;
    s.declare = dirDeclare;
    s.prepare = dirPrepare;
    s.destroy = dirDestroy;
    s.shade = dirShade;
    s.lightDirection = dirLightDirection;
    s.transform = dirTransform;
    s.resetShadowing = lightResetShadowing<DirectedData>;
    s.applyShadowFilter = lightApplyShadowFilter<DirectedData, true>;
    s.lightProperties = lightProperties<DirectedData>;
    return s;
}

}  // namespace

const ProcSlots kDirectedSlots = makeSlots();

}  // namespace vlr
