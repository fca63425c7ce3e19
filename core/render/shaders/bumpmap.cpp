// "bumpmap": a bump table (made from a colour image when the file is not
// one) whose two slopes tilt the surface normals along the bump tangents.
// A table that cannot be read is reported once and the normals stay.
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/procs/builtin.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shader_table.h"
#include "core/render/shaders/lighting.h"
#include "core/render/shaders/maps.h"
#include "core/render/shaders/shaders.h"
#include "core/render/table.h"

namespace vlr {

namespace {

// The parameter list fills the fields up to properties; the rest are worked out by the instance.
// bumpDeclare sets footprint and convert, bumpPrepare opens the table and derives invScale and
// scaledOffset, and bumpShade reads the results. A load failure in either of the first two sets
// missing.
struct BumpData {
    float scale[2], offset[2];
    uint8_t repeat;
    float amp;
    char name[64];
    int32_t sampletype;
    uint8_t mappingMode, autocache;
    char properties[64];
    Table* table;
    char cacheName[kShaderTableNameSize];
    float invScale[2], scaledOffset[2];
    int32_t convert, footprint, missing;
};

#define BMP(field) static_cast<int32_t>(offsetof(BumpData, field))
constexpr ParamSpec kParams[] = {
    {"scale", 10, kLinkValue, BMP(scale)},
    {"offset", 10, kLinkValue, BMP(offset)},
    {"repeat", 1, kLinkValue, BMP(repeat)},
    {"amp", 6, kLinkValue, BMP(amp)},
    {"name", 25, kLinkValue, BMP(name)},
    {"sampletype", 3, kLinkValue, BMP(sampletype)},
    {"mappingMode", 1, kLinkValue, BMP(mappingMode)},
    {"autocache", 1, kLinkValue, BMP(autocache)},
    {"properties", 25, kLinkValue, BMP(properties)},
    {"before", 0, kLinkBefore, kNoStorage},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef BMP

BumpData* data(ProcInstance* p) {
    return procData<BumpData>(p);
}

// An empty properties string becomes a null key. The declare, open and destroy steps all take the
// key from here, so they agree on it.
const char* keyOf(const BumpData* d) {
    return d->properties[0] ? d->properties : nullptr;
}

// Defaults go in after procBuild, which sets up the data block they are written to. The value 255
// in repeat and mappingMode means "not set" and is tested for in bumpPrepare.
RenderStatus bumpCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(BumpData), kParams, 11); rc != 0) return rc;
    BumpData* d = data(p);
    d->scale[0] = d->scale[1] = 1.0f;
    d->repeat = 255;
    d->amp = 1.0f;
    d->sampletype = -1;
    d->mappingMode = 255;
    return 0;
}

// The result type is none because this shader changes the shading arrays and writes no colours.
// The table is only asked for its flags and data type here; bumpPrepare opens it.
RenderStatus bumpDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    BumpData* d = data(p);
    *type = kResultNone;
    *mask |= 0x1000 | 0x2000 | 0x4000 | 0x8000 | 0x10000 | 0x80000 | 0x200;
    // Filter widths are requested only for the two sample types that use them, and bumpShade
    // passes null for the others.
    d->footprint = d->sampletype == -1 || d->sampletype == 3;
    if (d->footprint) *mask |= 0x200000;
    uint32_t flags = 0;
    // Starting at -1 means that a data type left unreported counts as "not a bump table" and leads
    // to conversion.
    int32_t dataType = -1;
    if (RenderStatus rc = mapTableFlags(p, d->name, keyOf(d), &flags, &dataType); rc != 0) {
        d->missing = 1;
        return procReportMapLoad(p, rc, rsAttrError);
    }
    // A file's header does not say its data type: only a cached bump table
    // is taken as one; anything else is converted.
    d->convert = dataType != kDataBump;
    return 0;
}

RenderStatus bumpPrepare(ProcInstance* p, uint32_t) {
    BumpData* d = data(p);
    // An explicit mappingMode wins; otherwise repeat decides, so repeat 1 gives mode 1, while 0 or
    // the unset 255 gives mode 0.
    if (d->mappingMode == 255) d->mappingMode = (d->repeat != 255 && d->repeat != 0) ? 1 : 0;
    ShadingView* v = procView(p);
    // An open table is kept, and a failed one is not tried again, which is what limits the report
    // to one.
    if (d->table != nullptr || d->missing || d->name[0] == '\0' || v == nullptr) return 0;
    const uint32_t flags = (d->convert ? 1u : 0u) | (d->autocache ? 2u : 0u);
    const RenderStatus rc =
        getShaderTable(&d->table, d->cacheName, d->name, keyOf(d), v->tableCache, v->context,
                       kDataBump, 0, d->sampletype, flags, nullptr);
    if (rc != 0) {
        d->table = nullptr;
        d->missing = 1;
        return procReportMapLoad(p, rc, rsAttrError);
    }
    // Precomputes (uv - offset) / scale as a multiply and a subtract. With scale 2 and offset 0.5
    // the pair is 0.5 and 0.25, so u = 2.5 maps to 1.25 - 0.25 = 1.
    for (int k = 0; k < 2; ++k) {
        d->invScale[k] = 1.0f / d->scale[k];
        d->scaledOffset[k] = d->offset[k] / d->scale[k];
    }
    return 0;
}

// The data block may be absent here, so null is handed on for each part that would be read from
// it.
RenderStatus bumpDestroy(ProcInstance* p) {
    BumpData* d = data(p);
    return mapProcDestroy(p, d ? d->table : nullptr, d ? d->cacheName : nullptr,
                          d ? keyOf(d) : nullptr);
}

// Handles at most 32 samples per call, the size of the local arrays. Without a table or one of the
// tested arrays it succeeds and leaves the normals alone.
RenderStatus bumpShade(ProcInstance* p, ShadingContext* sc, void*, int32_t n) {
    BumpData* d = data(p);
    Table* t = d->table;
    if (t == nullptr || sc->uv == nullptr || sc->normal == nullptr || sc->bumpU == nullptr)
        return 0;
    // The range flags belong to the table, not to this instance, so they are set for this run and
    // put back before the result code is looked at; a failed lookup restores them too.
    const uint32_t saved = t->flags;
    setRangeFlags(t, d->mappingMode);
    const bool plain =
        d->scale[0] == 1.0f && d->scale[1] == 1.0f && d->offset[0] == 0.0f && d->offset[1] == 0.0f;
    float st[64], fp[32], g[64];
    for (int32_t i = 0; i < n; ++i) {
        const float u = sc->uv[2 * i], v = sc->uv[2 * i + 1];
        st[2 * i] = plain ? u : u * d->invScale[0] - d->scaledOffset[0];
        st[2 * i + 1] = plain ? v : v * d->invScale[1] - d->scaledOffset[1];
        fp[i] = 0;
        // The widths are scaled like the coordinates, without the offset, since a shift does not
        // change a width. The larger of the two serves both directions.
        if (d->footprint && sc->uvDerivatives[4]) {
            float wu = sc->uvDerivatives[4][2 * i], wv = sc->uvDerivatives[4][2 * i + 1];
            if (d->scale[0] != 1.0f || d->scale[1] != 1.0f) {
                wu *= d->invScale[0];
                wv *= d->invScale[1];
            }
            fp[i] = wu > wv ? wu : wv;
        }
    }
    const RenderStatus rc =
        mapSampleRun(t, d->sampletype, st, d->footprint ? fp : nullptr, g, 2, n);
    t->flags = saved;
    if (rc != 0) return rc;
    return bump(sc, g, d->amp, n);
}

ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = bumpCreate;
    s.declare = bumpDeclare;
    s.prepare = bumpPrepare;
    s.destroy = bumpDestroy;
    s.shade = bumpShade;
    return s;
}

}  // namespace

const ProcSlots kBumpMapSlots = makeSlots();

}  // namespace vlr
