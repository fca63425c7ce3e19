// "texture" and "opacity": a colour image mapped by the texture coordinates,
// and the same image reduced to one grey value per sample. The table is
// opened once in prepare through the shader texture lookup and released in
// destroy; every shade sets the table's range flags and sample type and
// restores both, so instances can share one cached table. A table that
// cannot be read is reported once and the surface shades without it.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/render/geom/shading_context.h"
#include "core/render/procs/builtin.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shader_table.h"
#include "core/render/shaders/maps.h"
#include "core/render/shaders/shaders.h"
#include "core/render/table.h"
#include "core/render/table_cache.h"
#include "core/render/table_format.h"

namespace vlr {

// Samples n points with the table switched to sampleType for the length of the call. The value -1
// keeps the table's own type, and an equal type skips both switches. The table may be shared
// between instances, so its old type has to be back in place on return.
RenderStatus mapSampleRun(Table* t, int32_t sampleType, const float* st, const float* fp,
                          float* out, int32_t width, int32_t n) {
    const int32_t oldType = t->sampleType;
    const bool retype = sampleType != -1 && oldType != sampleType;
    RenderStatus rc = retype ? setTableSampleType(t, sampleType, 0, nullptr) : 0;
    if (rc == 0) {
        // The table's own filtered sampler runs only when the repeat flag, the vector flag and the
        // callback are all present; it takes no width, unlike the general path.
        if ((t->flags & kTableRepeat) && (t->flags & kTableHasVector) && t->sampleFiltered) {
            rc = t->sampleFiltered(t, st, fp, out, n);
        } else {
            rc = tableSampleRun(t, st, fp, out, width, n);
        }
    }
    if (retype) {
        // The type is put back even when switching or sampling failed. The first failure is the
        // one returned; an error from the restore shows only if all before it went well.
        const RenderStatus back = setTableSampleType(t, oldType, 0, nullptr);
        if (rc == 0) rc = back;
    }
    return rc;
}

// Modes 3 and 4 mirror one axis each and 5 mirrors both. Mode 0 and any unlisted value set no
// range flag.
uint32_t mappingRangeFlags(int32_t mode) {
    switch (mode) {
        case 1:
            return kTableRepeat;
        case 2:
            return kTableClamp;
        case 3:
            return kTableMirrorS;
        case 4:
            return kTableMirrorT;
        case 5:
            return kTableMirrorS | kTableMirrorT;
        default:
            return 0;
    }
}

// All four range bits are cleared before the new ones go in, so a mode left by another user of the
// table can't mix with this one. The other flag bits stay, and the caller saves and restores the
// whole word.
void setRangeFlags(Table* t, int32_t mode) {
    t->flags &= ~(kTableRepeat | kTableClamp | kTableMirrorS | kTableMirrorT);
    t->flags |= mappingRangeFlags(mode);
}

// Finds a table's flags without opening it for sampling: a cached table answers directly,
// otherwise the file's header information is read. With no view or an empty name it succeeds with
// flags 0 and data type -1.
RenderStatus mapTableFlags(ProcInstance* p, const char* name, const char* key, uint32_t* flags,
                           int32_t* dataType) {
    *flags = 0;
    if (dataType) *dataType = -1;
    const ShadingView* v = procView(p);
    if (v == nullptr || name[0] == '\0') return 0;
    if (Table* t = tableCacheFind(v->tableCache, name, key)) {
        *flags = t->flags;
        // The data type is known only from a cached table; when the answer comes from the file it
        // stays -1.
        if (dataType) *dataType = t->dataType;
        return 0;
    }
    TableFileInfo info{};
    const char* path = v->context ? getTableSearchPath(v->context) : nullptr;
    if (RenderStatus rc = statTableFile(path, name, v->context, &info, nullptr, 0, nullptr);
        rc != 0)
        return rc;
    *flags = info.flags;
    return 0;
}

// The table is released before the instance, because cacheName and key may point into the
// instance's own data, as they do when texDestroy calls. The instance is released even if giving
// back the table fails, and that failure is what the caller gets.
RenderStatus mapProcDestroy(ProcInstance* p, Table* table, const char* cacheName, const char* key) {
    RenderStatus rc = 0;
    if (table) {
        ShadingView* v = procView(p);
        rc = releaseShaderTable(cacheName, key, v ? v->tableCache : nullptr);
    }
    procRelease(p);
    return rc;
}

namespace {

// The fields up to matrix are parameters, written through the offsets in kParams. Those after it
// are working state: texDeclare sets opaque, texPrepare opens the table and derives the mapping
// values, and both can set missing.
struct TextureData {
    uint8_t repeat;
    float scale[2], offset[2];
    char name[64];
    int32_t sampletype;
    float color[4];
    // 0 gives the sample with a second colour of ones, 2 repeats the sample as the second colour,
    // and other values mix the sample over color by its alpha.
    uint8_t blend;
    int16_t opacity;
    float shadowColor[8], lineColor[8];
    uint8_t mappingMode;
    uint8_t autocache;
    char properties[64];
    float matrix[9];
    Table* table;
    // Filled by getShaderTable and handed back on release, so it must stay unchanged while the
    // table is held.
    char cacheName[kShaderTableNameSize];
    float invScale[2], scaledOffset[2];
    int32_t opaque, scaled, offsetSet, matrixSet;
    int32_t missing;  // the table could not be read: reported, shade without it
    // Scratch colours for opacShade, eight floats a sample; its size limits a run to 32 samples.
    float run[32][8];
};

#define TEX(field) static_cast<int32_t>(offsetof(TextureData, field))
// The number of rows here must match the count of 16 that texCreate passes to procBuild.
constexpr ParamSpec kParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"scale", 10, kLinkValue, TEX(scale)},
    {"offset", 10, kLinkValue, TEX(offset)},
    {"repeat", 1, kLinkValue, TEX(repeat)},
    {"name", 25, kLinkValue, TEX(name)},
    {"sampletype", 3, kLinkValue, TEX(sampletype)},
    {"color", 13, kLinkValue, TEX(color)},
    {"blend", 1, kLinkValue, TEX(blend)},
    {"opacity", 2, kLinkValue, TEX(opacity)},
    {"shadowColor", 14, kLinkValue, TEX(shadowColor)},
    {"lineColor", 14, kLinkValue, TEX(lineColor)},
    {"mappingMode", 1, kLinkValue, TEX(mappingMode)},
    {"autocache", 1, kLinkValue, TEX(autocache)},
    {"properties", 25, kLinkValue, TEX(properties)},
    {"matrix", 40, kLinkValue, TEX(matrix)},
    {"after", 0, kLinkAfter, kNoStorage},
};
#undef TEX

TextureData* data(ProcInstance* p) {
    return procData<TextureData>(p);
}

RenderStatus texCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(TextureData), kParams, 16); rc != 0) return rc;
    TextureData* d = data(p);
    d->scale[0] = d->scale[1] = 1.0f;
    // 255 marks repeat and mappingMode as not set, which lets texDeclare tell a chosen mode 0 from
    // a missing one. A sampletype of -1 likewise means the table's own type.
    d->repeat = 255;
    d->sampletype = -1;
    d->color[0] = d->color[1] = d->color[2] = 1.0f;
    d->blend = 1;
    std::memcpy(d->shadowColor, kUnsetColour, sizeof d->shadowColor);
    std::memcpy(d->lineColor, kUnsetColour, sizeof d->lineColor);
    d->mappingMode = 255;
    d->matrix[0] = d->matrix[4] = d->matrix[8] = 1.0f;
    return 0;
}

RenderStatus opacCreate(ProcInstance* p) {
    if (RenderStatus rc = texCreate(p); rc != 0) return rc;
    // With blend 0 the sample's colour reaches opacShade without being mixed with color.
    data(p)->blend = 0;
    return 0;
}

// Empty properties become a null key. Lookup, opening and release all take the key from here, so
// they agree on which cached table is meant.
const char* keyOf(const TextureData* d) {
    return d->properties[0] ? d->properties : nullptr;
}

RenderStatus texDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    TextureData* d = data(p);
    *type = kResultColourArray;
    // An unset mode is derived from repeat: repeat 1 gives mode 1, while 0 or the unset 255 gives
    // mode 0. The result is stored, so a later call keeps it.
    if (d->mappingMode == 255) d->mappingMode = (d->repeat != 255 && d->repeat != 0) ? 1 : 0;
    uint32_t flags = 0;
    // A failed lookup leaves flags at 0, so the texture counts as not opaque. If the error handler
    // answers 0, declaring goes on and missing keeps texPrepare from trying again.
    if (RenderStatus rc = mapTableFlags(p, d->name, keyOf(d), &flags, nullptr); rc != 0) {
        d->missing = 1;
        if (RenderStatus a = procReportMapLoad(p, rc, rsAttrError); a != 0) return a;
    }
    d->opaque = (flags & kTableOpaque) != 0;
    // The 0x400 bit is left out only for an opaque table that either repeats or is mixed by blend
    // 1 over a base colour with alpha 1.
    if (!(d->opaque && (d->mappingMode == 1 || (d->blend == 1 && d->color[3] == 1.0f))))
        *mask |= 0x400;
    // This asks for the uv derivatives under the same condition that makes sampleRun build
    // footprints; the two tests must stay in step.
    if (d->sampletype == 3 || (d->sampletype == -1 && (flags & kTableMipMapped))) *mask |= 0x200000;
    *mask |= 0x10000 | 0x200;
    return 0;
}

RenderStatus opacDeclare(ProcInstance* p, uint32_t* mask, uint16_t* type) {
    if (RenderStatus rc = texDeclare(p, mask, type); rc != 0) return rc;
    *mask |= 0x400;
    *type = kResultFloatArray;
    return 0;
}

RenderStatus texPrepare(ProcInstance* p, uint32_t) {
    TextureData* d = data(p);
    ShadingView* v = procView(p);
    // An open table ends a repeated call here, so the instance holds one reference for texDestroy
    // to release.
    if (d->table != nullptr || d->missing || d->name[0] == '\0' || v == nullptr) return 0;
    // An opaque table is requested without an alpha channel, so opaque must have been set by
    // texDeclare before this runs.
    const RenderStatus rc = getShaderTable(
        &d->table, d->cacheName, d->name, keyOf(d), v->tableCache, v->context,
        d->opaque ? kDataRGB8 : kDataRGBA8, 0, d->sampletype, d->autocache ? 2 : 0, nullptr);
    if (rc != 0) {
        d->table = nullptr;
        d->missing = 1;
        return procReportMapLoad(p, rc, rsAttrError);
    }
    for (int k = 0; k < 2; ++k) {
        // The mapping (uv - offset) / scale is split into a multiply and a subtract. With scale 2
        // and offset 0.5, invScale is 0.5 and scaledOffset 0.25, so uv 1.5 becomes 0.75 - 0.25 =
        // 0.5.
        d->invScale[k] = 1.0f / d->scale[k];
        d->scaledOffset[k] = d->offset[k] / d->scale[k];
    }
    d->scaled = d->scale[0] != 1.0f || d->scale[1] != 1.0f;
    d->offsetSet = d->offset[0] != 0.0f || d->offset[1] != 0.0f;
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The comparison is by bytes, so a negative zero counts as a set matrix; the result is then
    // merely computed instead of passed through.
    d->matrixSet = std::memcmp(d->matrix, id, sizeof id) != 0;
    return 0;
}

RenderStatus texDestroy(ProcInstance* p) {
    TextureData* d = data(p);
    // The data can be null here if the instance was never fully built, so each argument falls back
    // to null.
    return mapProcDestroy(p, d ? d->table : nullptr, d ? d->cacheName : nullptr,
                          d ? keyOf(d) : nullptr);
}

// Samples the run into c (four floats per sample, 0..255).
RenderStatus sampleRun(TextureData* d, ShadingContext* sc, float c[32][4], int32_t n) {
    Table* t = d->table;
    // The table may be shared, so its flags are saved before this instance's range mode goes in
    // and are put back after sampling, whether or not that succeeded.
    const uint32_t saved = t->flags;
    setRangeFlags(t, d->mappingMode);
    // Room for 32 samples, two coordinates and one footprint each; n must not exceed that.
    float st[64], fp[32];
    // The mapping is the same for the whole run: one loop for each.
    const float* uv = sc->uv;
    const bool mapped = d->scaled || d->offsetSet || d->matrixSet;  // else the uv as they are
    // Scale and offset take precedence: the matrix is applied only while both hold their defaults.
    if (d->scaled || d->offsetSet) {
        for (int32_t i = 0; i < n; ++i) {
            st[2 * i] = uv[2 * i] * d->invScale[0] - d->scaledOffset[0];
            st[2 * i + 1] = uv[2 * i + 1] * d->invScale[1] - d->scaledOffset[1];
        }
    } else if (d->matrixSet) {
        const float* m = d->matrix;
        for (int32_t i = 0; i < n; ++i) {
            const float u = uv[2 * i], v = uv[2 * i + 1];
            // The point is a row vector (u, v, 1), so m[6] and m[7] are the translation. The third
            // column is not used and there is no perspective divide.
            st[2 * i] = u * m[0] + v * m[3] + m[6];
            st[2 * i + 1] = u * m[1] + v * m[4] + m[7];
        }
    }
    const bool footprint = ((saved & kTableMipMapped) && d->sampletype == -1) || d->sampletype == 3;
    const float* widths = sc->uvDerivatives[4];
    if (footprint) {
        for (int32_t i = 0; i < n; ++i) {
            // Without derivatives every footprint is 0.
            fp[i] = 0;
            if (widths == nullptr) continue;
            float wu = widths[2 * i], wv = widths[2 * i + 1];
            if (d->scaled) {
                // Widths shrink by the same factor as the coordinates: scale 2 turns a width of
                // 0.1 into 0.05. An offset doesn't change them, and the larger of the two axes
                // becomes the footprint.
                wu *= d->invScale[0];
                wv *= d->invScale[1];
            }
            fp[i] = wu > wv ? wu : wv;
        }
    }
    const RenderStatus rc =
        mapSampleRun(t, d->sampletype, mapped ? st : uv, footprint ? fp : nullptr, &c[0][0], 4, n);
    t->flags = saved;
    return rc;
}

RenderStatus texShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    TextureData* d = data(p);
    // Success without writing anything: the caller's output keeps the values it had, which is how
    // a surface goes on without its texture.
    if (d->table == nullptr || sc->uv == nullptr) return 0;
    float c[32][4];
    if (RenderStatus rc = sampleRun(d, sc, c, n); rc != 0) return rc;
    auto* o = static_cast<float*>(out);
    // Mode 0 sets no range flag, so even an opaque table takes the general path there, which looks
    // at each sample's alpha.
    const bool opaque = d->opaque && d->mappingMode != 0;
    // The colour of sample i, 0..1 a channel.
    auto scaled = [&c](int32_t i, float s[4]) {
#if defined(__SSE2__)
        // The unaligned load and store are needed because neither array is declared with 16-byte
        // alignment.
        _mm_storeu_ps(s, _mm_div_ps(_mm_loadu_ps(c[i]), _mm_set1_ps(255.0f)));
#else
        for (int k = 0; k < 4; ++k) s[k] = c[i][k] / 255.0f;
#endif
    };
    // The blend is the same for the whole run: one loop for each.
    if (opaque) {
        if (d->blend == 0) {
            for (int32_t i = 0; i < n; ++i) {
                float* r = o + 8 * i;
                float s[4];
                scaled(i, s);
                r[0] = s[0], r[1] = s[1], r[2] = s[2], r[3] = 1;
                r[4] = r[5] = r[6] = 1;
            }
        } else if (d->blend == 1 || d->blend == 2) {
            // With an alpha of 1 nothing of the base colour would show, so blends 1 and 2 give the
            // same result here.
            for (int32_t i = 0; i < n; ++i) {
                float* r = o + 8 * i;
                float s[4];
                scaled(i, s);
                r[0] = r[4] = s[0], r[1] = r[5] = s[1], r[2] = r[6] = s[2];
                r[3] = r[7] = 1;
            }
        }
        return 0;
    }
    const auto blend = d->blend;  // read once: the copies below may write anywhere
    for (int32_t i = 0; i < n; ++i) {
        float* r = o + 8 * i;
        float s[4];
        scaled(i, s);
        if (blend == 0) {
            std::memcpy(r, s, sizeof s);
            r[4] = r[5] = r[6] = 1;
        } else if (blend == 2) {
            std::memcpy(r, s, sizeof s);
            // A sample with alpha 0 gets ones in the second colour instead of its own values.
            if (s[3] != 0) {
                std::memcpy(r + 4, s, sizeof s);
            } else {
                r[4] = r[5] = r[6] = 1;
            }
        } else {
            // The two end cases are copied whole. At alpha 0 the result takes color's own alpha,
            // which the mix below would not give.
            if (s[3] == 1.0f) {
                std::memcpy(r, s, sizeof s);
            } else if (s[3] == 0) {
                std::memcpy(r, d->color, sizeof s);
            } else {
                // With base 1, sample 0.2 and alpha 0.25 a channel becomes 0.75 + 0.05 = 0.8,
                // while the alpha stays 0.25.
                for (int k = 0; k < 3; ++k) r[k] = d->color[k] * (1 - s[3]) + s[k] * s[3];
                r[3] = s[3];
            }
            std::memcpy(r + 4, r, 4 * sizeof(float));
        }
    }
    return 0;
}

RenderStatus opacShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    TextureData* d = data(p);
    // The colours go to run and not to out, since out has room for one float a sample and texShade
    // writes eight.
    if (RenderStatus rc = texShade(p, sc, d->run, n); rc != 0) return rc;
    auto* o = static_cast<float*>(out);
    if (d->table == nullptr) return 0;
    // The grey is the plain mean of the first colour: 0.9, 0.6 and 0.3 give 0.6. Alpha plays no
    // part.
    for (int32_t i = 0; i < n; ++i) o[i] = (d->run[i][0] + d->run[i][1] + d->run[i][2]) / 3.0f;
    return 0;
}

RenderStatus texQuery(ProcInstance* p, float out[8], int32_t selector) {
    return queryPatternColour(data(p)->shadowColor, data(p)->lineColor, out, selector);
}

ProcSlots makeSlots(bool opacity) {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = opacity ? opacCreate : texCreate;
    s.declare = opacity ? opacDeclare : texDeclare;
    s.prepare = texPrepare;
    s.destroy = texDestroy;
    s.shade = opacity ? opacShade : texShade;
    // Opacity keeps the default query slot, as it yields a float and not a colour.
    if (!opacity) s.query = texQuery;
    return s;
}

}  // namespace

const ProcSlots kTextureSlots = makeSlots(false);
const ProcSlots kOpacitySlots = makeSlots(true);

}  // namespace vlr
