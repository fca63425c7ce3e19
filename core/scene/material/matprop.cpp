// Material properties by code; see matprop.h.
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "core/base/err.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"

namespace {
// Converts between the integers and scaled floats a material stores and the units callers work in,
// driven by a variable argument list of codes. matGetProp and matSetProp share the code numbers
// and apply opposite conversions, so a change of scale has to be made on both sides. The
// procedural records pass through one helper per kind, whose get flag picks the direction. All
// state lives in the MaterialNode that is passed in.
constexpr double kDeg = 57.29577951307855;
constexpr double kRad = 0.017453292519944444;

// The product is truncated, not rounded: 50 percent gives 127.5 at most and goes out as 127.
uint8_t alphaOut(uint8_t percent) {
    return static_cast<uint8_t>(static_cast<int32_t>(percent * 2.55));
}
// Truncates as well, so a byte of 128 (50.2) is stored as 50 percent. A value sent out and back in
// can therefore come back one lower: 50, 127, 49.
uint8_t alphaIn(uint8_t byte) {
    return static_cast<uint8_t>(static_cast<int32_t>(byte * 0.39215686274509803));
}

// Outside records: the procedural storage with alpha bytes 0-255 and real floats.
void colourOut(const uint8_t* in, uint8_t* out) {
    // Red, green and blue have the same range on both sides; only the fourth byte needs
    // converting.
    std::memcpy(out, in, 3);
    out[3] = alphaOut(in[3]);
}
void colourIn(const uint8_t* in, uint8_t* out) {
    std::memcpy(out, in, 3);
    out[3] = alphaIn(in[3]);
}

// The whole-record copy carries over what has no scale, here the seed; the lines after it
// overwrite the scaled members. They read from in and not from out, so nothing is scaled twice.
void granite(const GraniteParams& in, GraniteParams* out, bool get) {
    *out = in;
    for (int i = 0; i < 4; ++i) (get ? colourOut : colourIn)(in.color[i], out->color[i]);
    // A stored amount of 35 goes out as about 0.35, and 0.35 comes in as about 35. The members
    // stay floats, so fractions of a hundredth survive.
    const float k = get ? 0.01f : 100.0f;
    for (int i = 0; i < 4; ++i) out->amount[i] = in.amount[i] * k;
    out->sharpness = in.sharpness * k;
    for (int i = 0; i < 3; ++i) out->scale[i] = in.scale[i] * k;
}
// Turbulence, grain and seed are integers without a scale and pass through with the record copy.
void marble(const MarbleParams& in, MarbleParams* out, bool get) {
    *out = in;
    (get ? colourOut : colourIn)(in.stoneColor, out->stoneColor);
    (get ? colourOut : colourIn)(in.veinColor, out->veinColor);
    const float k = get ? 0.01f : 100.0f;
    out->sharpness = in.sharpness * k;
    for (int i = 0; i < 3; ++i) out->scale[i] = in.scale[i] * k;
}
// Grain and seed keep the values of the record copy; the four ratios and both vectors are scaled
// by a hundred.
void wood(const WoodParams& in, WoodParams* out, bool get) {
    *out = in;
    (get ? colourOut : colourIn)(in.lightColor, out->lightColor);
    (get ? colourOut : colourIn)(in.darkColor, out->darkColor);
    const float k = get ? 0.01f : 100.0f;
    out->lightDarkRatio = in.lightDarkRatio * k;
    out->ringDensity = in.ringDensity * k;
    out->ringWidthVariation = in.ringWidthVariation * k;
    out->ringShapeVariation = in.ringShapeVariation * k;
    for (int i = 0; i < 3; ++i) out->center[i] = in.center[i] * k;
    for (int i = 0; i < 3; ++i) out->scale[i] = in.scale[i] * k;
}

// Keeps the rule of one owned reference per non-zero handle: the old reference is given up and the
// one from atomIntern takes its place. A null pointer or a null text clears the field to 0. The
// map's in-use flag is left alone.
void setFile(AtomHandle* field, const char* const* text) {
    atomRelease(*field);
    *field = (text && *text) ? atomIntern(*text) : 0;
}
}  // namespace

// Each code is followed by a pointer to storage of the type that its case writes; nothing checks
// that type. Pairs are handled as they are read, so those ahead of a bad code have already been
// written when the error is returned.
int32_t matGetProp(MaterialNode* m, ...) {
    va_list args;
    va_start(args, m);
    int32_t rc = 0;
    for (;;) {
        uint32_t code = va_arg(args, uint32_t);
        if (code == 0) break;
        // The comparison is unsigned, so negative codes end here too. The loop has to stop,
        // because the argument that follows an unknown code has no known type.
        if (code >= 20) {
            rc = errBadInput;
            break;
        }
        void* p = va_arg(args, void*);
        switch (code) {
            case 1:
                *static_cast<int32_t*>(p) = m->shader;
                break;
            // Alpha goes out as 0-255 here, while matGetColor hands out the stored percent.
            case 2: {
                uint8_t* c = static_cast<uint8_t*>(p);
                c[0] = m->red, c[1] = m->green, c[2] = m->blue, c[3] = alphaOut(m->alpha);
                break;
            }
            case 3: {
                float* v = static_cast<float*>(p);
                v[0] = float(m->ka * 0.01), v[1] = float(m->ks * 0.01), v[2] = float(m->exp * 0.01);
                break;
            }
            case 4:
                *static_cast<int32_t*>(p) = m->facet;
                break;
            // A stored 75 goes out as 1.5.
            case 5:
                *static_cast<float*>(p) = float(m->ior * 0.02);
                break;
            // The result merges two fields: a procedural kind comes first, then 4 for an image
            // texture whose in-use flag is set, else 0. A texture file without that flag therefore
            // reads as 0.
            case 6:
                *static_cast<int32_t*>(p) =
                    m->procKind ? m->procKind : ((m->texFlags & kMapInUse) ? 4 : 0);
                break;
            // A null text tells the caller that no file is set.
            case 7:
                *static_cast<const char**>(p) = m->texFile ? atomGetString(m->texFile) : nullptr;
                break;
            case 8:
                *static_cast<const char**>(p) = m->envFile ? atomGetString(m->envFile) : nullptr;
                break;
            case 9:
                *static_cast<const char**>(p) = m->bumpFile ? atomGetString(m->bumpFile) : nullptr;
                break;
            // Offsets and repeats have different scales: an offset of 250 is 0.25, a repeat of 250
            // is 2.5.
            case 10: {
                MatPlacement* r = static_cast<MatPlacement*>(p);
                r->offsetU = float(m->texOffsetU * 0.001),
                r->offsetV = float(m->texOffsetV * 0.001);
                r->repeatU = float(m->texRepeatU * 0.01), r->repeatV = float(m->texRepeatV * 0.01);
                r->extra = float(m->texExtra * 0.01);
                r->flags = m->texFlags;
                break;
            }
            // Two bytes are written although the field has one, so the caller must supply a
            // uint16_t.
            case 11:
                *static_cast<uint16_t*>(p) = m->envFlags;
                break;
            case 12: {
                MatPlacement* r = static_cast<MatPlacement*>(p);
                r->offsetU = float(m->bumpOffsetU * 0.001),
                r->offsetV = float(m->bumpOffsetV * 0.001);
                r->repeatU = float(m->bumpRepeatU * 0.01),
                r->repeatV = float(m->bumpRepeatV * 0.01);
                r->extra = float(m->bumpAmp * 0.01);
                r->flags = m->bumpFlags;
                break;
            }
            case 13: {
                // acos gives NaN outside -1 to 1, so the cosine is clamped first. Adding 0.5
                // rounds to the nearest whole degree: a cosine of 0.5 gives 60.
                double c = m->facetCos > 1 ? 1 : (m->facetCos < -1 ? -1 : m->facetCos);
                *static_cast<int32_t*>(p) = static_cast<int32_t>(std::acos(c) * kDeg + 0.5);
                break;
            }
            // The three parameter records share one union and procKind is not checked here. The
            // caller has to ask for the record that matches the kind, or it reads another record's
            // bytes.
            case 14:
                granite(m->proc.granite, static_cast<GraniteParams*>(p), true);
                break;
            case 15:
                marble(m->proc.marble, static_cast<MarbleParams*>(p), true);
                break;
            case 16:
                wood(m->proc.wood, static_cast<WoodParams*>(p), true);
                break;
            case 17:
                *static_cast<float*>(p) = m->texFrame;
                break;
            case 18:
                *static_cast<float*>(p) = m->envFrame;
                break;
            case 19:
                *static_cast<float*>(p) = m->bumpFrame;
                break;
            default:
                break;
        }
    }
    va_end(args);
    return rc;
}

// Unlike matGetProp, this takes some codes by value and the rest by pointer. Pairs ahead of a bad
// code stay applied.
int32_t matSetProp(MaterialNode* m, ...) {
    va_list args;
    va_start(args, m);
    int32_t rc = 0;
    for (;;) {
        uint32_t code = va_arg(args, uint32_t);
        if (code == 0) break;
        if (code >= 20) {
            rc = errBadInput;
            break;
        }
        // These four codes carry the integer itself. The branch must end in continue, since
        // falling through would fetch a second argument and shift all later pairs.
        if (code == 1 || code == 4 || code == 6 || code == 13) {
            int32_t v = va_arg(args, int32_t);
            if (code == 1) m->shader = static_cast<uint8_t>(v);
            if (code == 4) m->facet = static_cast<uint8_t>(v);
            if (code == 6) m->procKind = static_cast<int16_t>(v);
            // The angle is kept as its cosine, the form matFacetCosine returns: 60 degrees is
            // stored as 0.5.
            if (code == 13) m->facetCos = static_cast<float>(std::cos(v * kRad));
            continue;
        }
        void* p = va_arg(args, void*);
        switch (code) {
            case 2: {
                const uint8_t* c = static_cast<const uint8_t*>(p);
                m->red = c[0], m->green = c[1], m->blue = c[2], m->alpha = alphaIn(c[3]);
                break;
            }
            case 3: {
                const float* v = static_cast<const float*>(p);
                // Fractions of a percent are cut off. Going through int32_t makes too large a
                // value wrap modulo 256: 3.0 becomes 300 and is stored as 44.
                m->ka = static_cast<uint8_t>(static_cast<int32_t>(v[0] * 100));
                m->ks = static_cast<uint8_t>(static_cast<int32_t>(v[1] * 100));
                m->exp = static_cast<uint8_t>(static_cast<int32_t>(v[2] * 100));
                break;
            }
            case 5:
                // An index of 1.5 is stored as 75; the byte reaches up to 5.1.
                m->ior =
                    static_cast<uint8_t>(static_cast<int32_t>(*static_cast<const float*>(p) * 50));
                break;
            case 7:
                setFile(&m->texFile, static_cast<const char* const*>(p));
                // The auxiliary values are cleared with the change of file, as resolveMap does
                // when it drops a texture. Setting the file does not set kMapInUse; that comes
                // from the flags of code 10 or from matResolveTextureFiles.
                std::memset(m->texAux, 0, sizeof m->texAux);
                break;
            case 8:
                setFile(&m->envFile, static_cast<const char* const*>(p));
                break;
            case 9:
                setFile(&m->bumpFile, static_cast<const char* const*>(p));
                break;
            case 10: {
                const MatPlacement* r = static_cast<const MatPlacement*>(p);
                // The int16_t fields limit offsets to about 32.7 and repeats to about 327 in
                // either direction; the caller has to stay within that.
                m->texOffsetU = static_cast<int16_t>(r->offsetU * 1000),
                m->texOffsetV = static_cast<int16_t>(r->offsetV * 1000);
                m->texRepeatU = static_cast<int16_t>(r->repeatU * 100),
                m->texRepeatV = static_cast<int16_t>(r->repeatV * 100);
                m->texExtra = static_cast<int16_t>(r->extra * 100);
                // Replaces the whole flag byte, kMapInUse included, so a caller changing one flag
                // should read the record first and pass the others back.
                m->texFlags = static_cast<uint8_t>(r->flags);
                break;
            }
            case 11:
                m->envFlags = *static_cast<const uint8_t*>(p);
                break;
            case 12: {
                const MatPlacement* r = static_cast<const MatPlacement*>(p);
                m->bumpOffsetU = static_cast<int16_t>(r->offsetU * 1000),
                m->bumpOffsetV = static_cast<int16_t>(r->offsetV * 1000);
                m->bumpRepeatU = static_cast<int16_t>(r->repeatU * 100),
                m->bumpRepeatV = static_cast<int16_t>(r->repeatV * 100);
                m->bumpAmp = static_cast<int16_t>(r->extra * 100);
                m->bumpFlags = static_cast<uint8_t>(r->flags);
                break;
            }
            case 14:
                // Fills the shared union without selecting the kind; code 6 does that. Parameters
                // stored before for another kind are overwritten.
                granite(*static_cast<const GraniteParams*>(p), &m->proc.granite, false);
                break;
            case 15:
                marble(*static_cast<const MarbleParams*>(p), &m->proc.marble, false);
                break;
            case 16:
                wood(*static_cast<const WoodParams*>(p), &m->proc.wood, false);
                break;
            case 17:
                m->texFrame = *static_cast<const float*>(p);
                break;
            case 18:
                m->envFrame = *static_cast<const float*>(p);
                break;
            case 19:
                m->bumpFrame = *static_cast<const float*>(p);
                break;
            default:
                break;
        }
    }
    va_end(args);
    return rc;
}

// The two fixed modes override the stored cosine: 1 stands for an angle of 0 degrees and -1 for
// 180. Any other mode uses the value set through code 13.
float matFacetCosine(const MaterialNode* m) {
    if (m->facet == kFacetFaceted) return 1.0f;
    if (m->facet == kFacetSmooth) return -1.0f;
    return m->facetCos;
}

void matGetColor(const MaterialNode* m, uint8_t* out) {
    out[0] = m->red, out[1] = m->green, out[2] = m->blue, out[3] = m->alpha;
}
