// "environment": a reflection map indexed by the reflection direction (in
// world space unless the map is local): a latitude-longitude image (type 1),
// a cube of six faces (type 2), or a one-dimensional gradient by height.
// Without an open table every sample gets the colour.
#include <cmath>
#include <cstring>

#include "core/render/base/context_internal.h"
#include "core/render/geom/shading_context.h"
#include "core/render/procs/builtin.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shader_table.h"
#include "core/render/shaders/maps.h"
#include "core/render/shaders/shaders.h"
#include "core/render/shading_utils.h"
#include "core/render/table.h"
#include "core/render/util.h"

namespace vlr {

namespace {

// The parameter list fills the fields up to properties. envDeclare then sets opaque, which decides
// the pixel format that envPrepare requests, and a failure in either of them sets missing.
struct EnvData {
    char name[64];
    float color[4];
    int32_t flip;
    float shininess;
    int16_t type;
    int32_t localMap;
    float shadowColor[8], lineColor[8];
    char properties[64];
    Table* table;
    char cacheName[kShaderTableNameSize];
    int32_t opaque, missing;
};

#define ENV(field) static_cast<int32_t>(offsetof(EnvData, field))
constexpr ParamSpec kParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"name", 25, kLinkValue, ENV(name)},
    {"color", 13, kLinkValue, ENV(color)},
    {"flip", 3, kLinkValue, ENV(flip)},
    {"shininess", 6, kLinkValue, ENV(shininess)},
    {"type", 2, kLinkValue, ENV(type)},
    {"localMap", 3, kLinkValue, ENV(localMap)},
    {"shadowColor", 14, kLinkValue, ENV(shadowColor)},
    {"lineColor", 14, kLinkValue, ENV(lineColor)},
    {"properties", 25, kLinkValue, ENV(properties)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef ENV

EnvData* data(ProcInstance* p) {
    return procData<EnvData>(p);
}

// Gives a null key for an empty properties string, in the same way for declaring, opening and
// destroying.
const char* keyOf(const EnvData* d) {
    return d->properties[0] ? d->properties : nullptr;
}

// Without other settings the map is a cube (type 2) and the fallback colour is opaque white.
RenderStatus envCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(EnvData), kParams, 11); rc != 0) return rc;
    EnvData* d = data(p);
    for (float& c : d->color) c = 1.0f;
    d->shininess = 0.32f;
    d->type = 2;
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    return 0;
}

RenderStatus envDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    EnvData* d = data(p);
    *mask |= 0x4000 | 0x200;
    *type = kResultColourArray;
    uint32_t flags = 0;
    if (RenderStatus rc = mapTableFlags(p, d->name, keyOf(d), &flags, nullptr); rc != 0) {
        d->missing = 1;
        return procReportMapLoad(p, rc, rsAttrError);
    }
    // Remembered for envPrepare, which then opens the table with three channels instead of four.
    d->opaque = (flags & kTableOpaque) != 0;
    return 0;
}

RenderStatus envPrepare(ProcInstance* p, uint32_t) {
    EnvData* d = data(p);
    ShadingView* v = procView(p);
    // Returning early keeps a table that is already open and avoids a second attempt, and a second
    // report, after a failure.
    if (d->table != nullptr || d->missing || d->name[0] == '\0' || v == nullptr) return 0;
    const RenderStatus rc =
        getShaderTable(&d->table, d->cacheName, d->name, keyOf(d), v->tableCache, v->context,
                       d->opaque ? kDataRGB8 : kDataRGBA8, 0, -1, 0, nullptr);
    if (rc != 0) {
        // envShade takes a null table as the sign to use the constant colour, so the pointer is
        // cleared after a failed open.
        d->table = nullptr;
        d->missing = 1;
        return procReportMapLoad(p, rc, rsAttrError);
    }
    return 0;
}

// Also works when the data block was never built; null is then passed for the table, its cache
// name and the key.
RenderStatus envDestroy(ProcInstance* p) {
    EnvData* d = data(p);
    return mapProcDestroy(p, d ? d->table : nullptr, d ? d->cacheName : nullptr,
                          d ? keyOf(d) : nullptr);
}

void both(float* r, const float c[4]) {
    std::memcpy(r, c, 4 * sizeof(float));
    std::memcpy(r + 4, c, 4 * sizeof(float));
}

// Scales 8-bit levels to 0..1. The last argument of the table's sampler depends on the map: the
// cube branch passes the face number as an integer, the others a float zero.
RenderStatus sample255(Table* t, const float* st, const void* fp, float out[4]) {
    // The fourth value starts at 255, so a table that writes only three channels yields an opacity
    // of 1.
    float px[4] = {0, 0, 0, 255};
    if (RenderStatus rc = t->sample(t, st, fp, px); rc != 0) return rc;
    for (int k = 0; k < 4; ++k) out[k] = px[k] / 255.0f;
    return 0;
}

}  // namespace

// The cube face and its (u, v) for a direction: faces 2/4 along +z/-z, 3/1
// along +x/-x, 0/5 along +y/-y.
int32_t cubeFace(const float d[3], float* u, float* v) {
    const float ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    float s, t, m;
    int32_t face;
    // Ties are settled by order: z wins over x when they are equal, but y wins over either of
    // them.
    if (az >= ax && az > ay) {
        face = d[2] >= 0 ? 2 : 4;
        s = d[2] >= 0 ? d[0] : -d[0];
        t = d[1];
        m = az;
    } else if (ax > ay) {
        face = d[0] >= 0 ? 3 : 1;
        s = d[0] >= 0 ? -d[2] : d[2];
        t = d[1];
        m = ax;
    } else {
        face = d[1] >= 0 ? 0 : 5;
        s = d[0];
        t = d[1] >= 0 ? -d[2] : d[2];
        m = ay;
    }
    // The divided components lie in -1..1, so this only catches results that rounding pushes past
    // the edge.
    auto clamp01 = [](float x) { return x < 0 ? 0.0f : (x > 1 ? 1.0f : x); };
    *u = clamp01(s * 0.5f / m + 0.5f);
    *v = clamp01(t * 0.5f / m + 0.5f);
    return face;
}

namespace {

// Each sample turns its reflection direction into table coordinates in one of three ways and
// copies the colour to both halves of its result. The type is checked first, so an unsupported one
// is an error even without a table.
RenderStatus envShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    EnvData* d = data(p);
    auto* o = static_cast<float*>(out);
    if (d->type != 1 && d->type != 2) return rsInvalidProcFlag;
    Table* t = d->table;
    if (t == nullptr || sc->reflection == nullptr) {
        for (int32_t i = 0; i < n; ++i) both(o + 8 * i, d->color);
        return 0;
    }
    const ShadingView* view = sc->viewRef;
    RenderContext* ctx = view ? view->context : nullptr;
    // Without a context the jitter draws from a local state that starts at 1, so each such call
    // repeats the same sequence.
    uint16_t spare = 1;
    uint16_t* rnd = ctx ? &ctx->randomState : &spare;
    for (int32_t i = 0; i < n; ++i) {
        float dir[3];
        // A local map uses the reflection as stored, and so does a context that has no view or no
        // matrix to transform it with.
        if (d->localMap || view == nullptr || view->worldToViewT == nullptr)
            std::memcpy(dir, sc->reflection + 3 * i, sizeof dir);
        else
            shaderTransformNormal(view->worldToViewT, sc->reflection + 3 * i, dir);
        float c[4];
        if (t->maxDim != 1) {
            // A gradient ignores the type and uses only the height: y = -1 reads 0, y = 0 reads
            // 0.5 and y = 1 reads 1.
            float s = (1 + dir[1]) / 2;
            s = s < 0 ? 0 : (s > 1 ? 1 : s);
            const float zero = 0;
            if (RenderStatus rc = sample255(t, &s, &zero, c); rc != 0) return rc;
        } else if (d->type == 1) {
            const float W = static_cast<float>(t->resolution[0]);
            const float H = static_cast<float>(t->resolution[1]);
            // The angle around the y axis becomes 0..1: +z gives 0, +x gives 0.25 and -x gives
            // -0.25, which wraps to 0.75. Straight up or down has no angle, so 0 is used.
            float u = (dir[0] == 0 && dir[2] == 0)
                          ? 0.0f
                          : static_cast<float>(std::atan2(dir[0], dir[2]) / (2 * M_PI));
            if (u < 0) u += 1;
            // A direction slightly longer than 1 would make asin return NaN, hence the clamp.
            float dy = dir[1] < -1 ? -1 : (dir[1] > 1 ? 1 : dir[1]);
            float v = static_cast<float>(std::asin(dy) / M_PI + 0.5);
            if (d->flip) u = 1 - u;
            // Moves the point by half a texel in each direction; a u that falls below 0 here is
            // wrapped in the loop below.
            u -= 0.5f / W;
            v -= 0.5f / H;
            // A lower shininess widens the jitter and so blurs the map: 1 gives 0.0006, and the
            // default 0.32 gives about 0.001.
            const float r = 0.0006f * (1 - d->shininess) + 0.0006f;
            // Keeps the jitter equally wide in texels on both axes. For a 2048 by 1024 map the
            // factors are 1 and 2, so both reach r * 2048 texels.
            const float fu = W <= H ? H / W : 1.0f, fv = W <= H ? 1.0f : W / H;
            float sum[4] = {0, 0, 0, 0};
            // Averages four jittered lookups. The cast to a signed 16-bit value turns each random
            // number into an offset between -1 and just under 1.
            for (int q = 0; q < 4; ++q) {
                float su = u + static_cast<int16_t>(nextRandom(rnd)) / 32768.0f * fu * r;
                float sv = v + static_cast<int16_t>(nextRandom(rnd)) / 32768.0f * fv * r;
                // The map closes on itself around the horizon, so u wraps, while v is mirrored at
                // the poles: 1.01 becomes 0.99.
                if (su < 0) su += 1;
                if (su > 1) su -= 1;
                if (sv < 0) sv = -sv;
                if (sv > 1) sv = 2 - sv;
                const float st[2] = {su, sv}, zero = 0;
                float one[4];
                if (RenderStatus rc = sample255(t, st, &zero, one); rc != 0) return rc;
                for (int k = 0; k < 4; ++k) sum[k] += one[k];
            }
            for (int k = 0; k < 4; ++k) c[k] = sum[k] / 4;
        } else {
            float st[2];
            const int32_t face = cubeFace(dir, &st[0], &st[1]);
            if (RenderStatus rc = sample255(t, st, &face, c); rc != 0) return rc;
        }
        both(o + 8 * i, c);
    }
    return 0;
}

// Unless the parameters set them, both colours still hold the unset marker from envCreate.
RenderStatus envQuery(ProcInstance* p, float out[8], int32_t selector) {
    return queryPatternColour(data(p)->shadowColor, data(p)->lineColor, out, selector);
}

// Unlike the simpler shaders, this one needs its own destroy function, because the instance holds
// a table besides its data block.
ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = envCreate;
    s.declare = envDeclare;
    s.prepare = envPrepare;
    s.destroy = envDestroy;
    s.shade = envShade;
    s.query = envQuery;
    return s;
}

}  // namespace

const ProcSlots kEnvironmentSlots = makeSlots();

}  // namespace vlr
