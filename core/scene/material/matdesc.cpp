// Shader descriptions of materials for the renderer; see matprop.h. Each
// description is one zero-terminated text in the caller's buffer; table[n]
// points at description n. The surface comes first, then its colour source
// (procedural, texture with an optional overlay, or vertex-colour
// interpolation), then the environment map, then the bump map.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/io/fsutil.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/material/texfind.h"

namespace {
// Prints at *p and moves *p on to the terminating zero, so the next call writes over it and
// successive calls build one text. On a failed print *p stays put.
template <class... A>
void put(char** p, const char* format, A... args) {
    int n = std::sprintf(*p, format, args...);
    if (n > 0) *p += n;
}
void putText(char** p, const char* t) {
    put(p, "%s", t);
}
// Ends the current text and starts the next one.
void endText(char** p) {
    *(*p)++ = 0;
}

// Names of files already reported missing in this run.
std::vector<std::string> gReported;

// The file when it can be opened, else 0. A missing file is left out of the
// description only: the material keeps its name (a later save still holds
// it, and the file may come back), and each name is reported once a run.
AtomHandle usable(AtomHandle file) {
    // A map that was never set is not a missing file, so it returns without a report.
    if (!file) return 0;
    const char* t = atomGetString(file);
    // A result of zero or more means the file exists; a negative one sends it on to the report.
    if (t && fsExists(t) >= 0) return file;
    // A handle without text gets the empty name, so such handles share one report.
    const std::string name = t ? t : "";
    for (const std::string& r : gReported) {
        if (r == name) return 0;
    }
    // Recorded before the box is shown, so a further call made while it is open finds the name and
    // stays quiet.
    gReported.push_back(name);
    char title[64];
    (void)resLoadString(kStrWarning, title, sizeof title);
    (void)msgBoxInfoFmt(title,
                        "The image file %s cannot be opened.\nIt is left out of the rendering.",
                        name.c_str());
    return 0;
}

// The frame file of an image sequence (names have no short form here).
void frameName(AtomHandle file, float frame, char* out) {
    // The frame is cut to a whole number, so 7.9 selects frame 7.
    const char* t = atomGetString(file);
    (void)seqFrameFileName(static_cast<int32_t>(frame), t ? t : "", out);
}

// A negative frame gives an empty text, so the caller can append the result without a test. The
// longest result takes 30 bytes with its zero (18 of text, 11 of number), which fits the caller's
// 40.
void properties(float frame, char* out) {
    if (frame >= 0)
        std::sprintf(out, " properties=frame=%d", static_cast<int32_t>(frame));
    else
        out[0] = 0;
}

// Maps a colour byte to 0..1: 255 gives 1 and 51 gives 0.2.
double c255(uint8_t v) {
    return v / 255.0;
}

// The fourth component is a percentage, unlike the three colour bytes: {255, 0, 51, 100} is
// written as 1,0,0.2,1.
void putColour(char** p, const char* key, const uint8_t* c) {
    put(p, " %s=%g,%g,%g,%g", key, c255(c[0]), c255(c[1]), c255(c[2]), c[3] * 0.01);
}

// A null offset leaves the key out altogether.
void putOffset(char** p, const float* offset) {
    if (offset) put(p, " offset=%g,%g,%g", double(offset[0]), double(offset[1]), double(offset[2]));
}

// Writes the one description for procKind 1 (granite), 2 (marble) or any other value (wood). The
// caller must rule out 0 first, since 0 would be written as wood. Only the parameter block
// belonging to the kind is read.
void procedural(char** p, const MaterialNode* m, const float* offset) {
    // Parameters are stored in hundredths. A scale is multiplied by 200 afterwards, so a stored 50
    // becomes 0.5 and is written as 100.
    auto r = [](float stored) { return stored * 0.01; };
    // The stored grain is one of 1, 2 and 4, the description wants 0, 1 and 2. The callers test
    // for these three values first, so another value writes no grain key.
    auto grainOut = [](uint16_t g) { return g == 1 ? 0 : (g == 2 ? 1 : 2); };
    if (m->procKind == 1) {
        const GraniteParams& g = m->proc.granite;
        put(p, "granite color1=%g,%g,%g,%g", c255(g.color[0][0]), c255(g.color[0][1]),
            c255(g.color[0][2]), g.color[0][3] * 0.01);
        putColour(p, "color2", g.color[1]);
        putColour(p, "color3", g.color[2]);
        putColour(p, "color4", g.color[3]);
        put(p, " amount1=%g amount2=%g amount3=%g amount4=%g", r(g.amount[0]), r(g.amount[1]),
            r(g.amount[2]), r(g.amount[3]));
        put(p, " sharpness=%g scale=%g,%g,%g seed=%d", r(g.sharpness), r(g.scale[0]) * 200,
            r(g.scale[1]) * 200, r(g.scale[2]) * 200, int(g.seed));
    } else if (m->procKind == 2) {
        const MarbleParams& k = m->proc.marble;
        put(p, "marble stoneColor=%g,%g,%g,%g", c255(k.stoneColor[0]), c255(k.stoneColor[1]),
            c255(k.stoneColor[2]), k.stoneColor[3] * 0.01);
        putColour(p, "veinColor", k.veinColor);
        put(p, " turbulence=%d sharpness=%g", int(k.turbulence), r(k.sharpness));
        if (k.grain == 1 || k.grain == 2 || k.grain == 4) put(p, " grain=%d", grainOut(k.grain));
        put(p, " scale=%g,%g,%g seed=%d", r(k.scale[0]) * 200, r(k.scale[1]) * 200,
            r(k.scale[2]) * 200, int(k.seed));
    } else {
        const WoodParams& d = m->proc.wood;
        put(p, "wood lightColor=%g,%g,%g,%g", c255(d.lightColor[0]), c255(d.lightColor[1]),
            c255(d.lightColor[2]), d.lightColor[3] * 0.01);
        putColour(p, "darkColor", d.darkColor);
        put(p, " lightDarkRatio=%g ringDensity=%g", r(d.lightDarkRatio), r(d.ringDensity));
        put(p, " ringWidthVariation=%g ringShapeVariation=%g", r(d.ringWidthVariation),
            r(d.ringShapeVariation));
        // Moves a centre from -100..100 to 0..1: a stored -10000 gives 0, 0 gives 0.5 and 10000
        // gives 1.
        put(p, " center=%g,%g,%g", (r(d.center[0]) + 100) * 0.005, (r(d.center[1]) + 100) * 0.005,
            (r(d.center[2]) + 100) * 0.005);
        if (d.grain == 1 || d.grain == 2 || d.grain == 4) put(p, " grain=%d", grainOut(d.grain));
        put(p, " scale=%g,%g,%g seed=%d", r(d.scale[0]) * 200, r(d.scale[1]) * 200,
            r(d.scale[2]) * 200, int(d.seed));
    }
    putOffset(p, offset);
}

// A map description; a file text beginning with '@' is the whole description.
bool wholeDescription(char** p, AtomHandle file) {
    // When this returns false nothing has been written, and the caller goes on to build the usual
    // description. When it returns true, the frame, scale and offset of the map are not used.
    const char* t = atomGetString(file);
    if (!t || t[0] != '@') return false;
    putText(p, t + 1);
    return true;
}
}  // namespace

// Appends the texts of one material from table[*count] on and moves *count past them. Texts refer
// to each other by table index, and the surface text names indices that are filled only later, so
// the order of the blocks below must match the numbers handed out here. With *count 4, an overlaid
// texture, an environment and a bump map: surface 4, overlay 5, texture 6, environment 7, bump 8,
// and *count ends at 9.
char* matToRenderDesc(MaterialNode* m, MaterialNode* bumpSource, char* buffer, char** table,
                      int32_t* count, float minU, float maxU, float minV, float maxV,
                      int32_t noTransmission, int32_t vertexColours, int16_t mode,
                      const float* offset) {
    // The files are checked before the shader and the mode, so a missing one is reported even when
    // the result does not use it.
    const AtomHandle texFile = usable(m->texFile), bumpFile = usable(m->bumpFile),
                     envFile = usable(m->envFile);
    // An unknown shader returns before buffer, table and count are touched.
    if (m->shader != kShaderFlat && m->shader != kShaderPhong && m->shader != kShaderMetal)
        return nullptr;
    char* p = buffer;
    table[*count] = p;
    int32_t next = *count + 1;
    // A mode of 0 or more replaces the whole material with a single flat text: opaque red above 0,
    // blue with the material's own opacity at 0.
    if (mode >= 0) {
        if (mode > 0)
            put(&p, "flat color=%d,0,%d,%f", 1, 0, 1.0);  // opaque red
        else
            put(&p, "flat color=%d,0,%d,%f", 0, 1, m->alpha * 0.01);
        endText(&p);
        *count = next;
        // The result is the first free byte after the last zero, where the caller can start
        // another text.
        return p;
    }
    const bool procTex = m->procKind != 0;
    // A procedural kind takes precedence over a texture file.
    const bool texture = texFile != 0 && !procTex;
    const bool overlay = texture && (m->texFlags & kTexOverlay);
    const bool flat = m->shader == kShaderFlat;
    const bool env = !flat && envFile != 0;
    // The file comes from the material itself, while bumpSource supplies the placement and
    // strength, so both are needed.
    const bool bump = bumpSource && bumpFile;
    // ref is the index of the first text after the colour source: next without a source, one more
    // with a single text, two more with an overlay.
    int32_t ref = next;
    putText(&p, flat ? "flat" : (m->shader == kShaderPhong ? "phong" : "metal"));
    putText(&p, " color");
    if (texture || procTex) {
        put(&p, "@%d", next);
        ref = overlay ? next + 2 : next + 1;
    } else if (vertexColours) {
        put(&p, "@%d", next);
        ref = next + 1;
    } else {
        put(&p, "=%g,%g,%g,%g", c255(m->red), c255(m->green), c255(m->blue), m->alpha * 0.01);
    }
    if (!flat) {
        put(&p, " ka=%g", m->ka * 0.01);
        // Diffuse and specular shares add up to 1: a ks of 20 gives kd=0.8 and ks=0.2.
        if (m->shader == kShaderPhong) put(&p, " kd=%g", (100 - m->ks) * 0.01);
        put(&p, " ks=%g sp=%g", m->ks * 0.01, (m->exp + 25) * m->exp * 0.0001);
        // Phong reflection falls to nothing with the opacity, while metal keeps half: opacity 0
        // gives 50 and 100 gives 100. For metal with opacity 100, ks 90 and exp 40, kr is 0.684.
        double a = m->shader == kShaderPhong ? m->alpha : 50 * std::sqrt(m->alpha * 0.03 + 1);
        double kr = a * ((m->exp + 150) * 0.00004 * m->ks) * 0.01;
        // The threshold state is in hundredths; a weaker reflection is left out of the text.
        if (kr >= static_cast<int16_t>(svGet(kStateRaytraceThreshold)) * 0.01)
            put(&p, " kr=%g", kr);
        // A stored 50 means an index of 1, which does not bend light. The stored byte is inverse
        // to the index, so 25 gives 2.
        if (!noTransmission && m->ior != 50) putText(&p, " kt=1.0");
        // An index byte of 0 cannot be inverted; it stands for the index 1.
        put(&p, " ior=%g", 50.0 / (m->ior ? m->ior : 50));
        if (env) put(&p, " envColor@%d", ref++);
    }
    // ref has moved past the environment text if there is one, so it now names the bump map.
    if (bump) put(&p, " before@%d", ref);
    endText(&p);
    int32_t idx = next;
    char name[kFsPathMax + 8], props[40];
    if (procTex) {
        table[idx++] = p;
        procedural(&p, m, offset);
        endText(&p);
    } else if (texture) {
        if (overlay) {
            table[idx++] = p;
            // idx has already been advanced, so the foreground is the texture text written next.
            // The material's colour forms the background.
            put(&p, "overlay background=%g,%g,%g,%g foreground@%d", c255(m->red), c255(m->green),
                c255(m->blue), m->alpha * 0.01, idx);
            endText(&p);
        }
        table[idx++] = p;
        if (!wholeDescription(&p, texFile)) {
            frameName(texFile, m->texFrame, name);
            properties(m->texFrame, props);
            // The repeat is a percentage of the UV extent: over 0..1 a repeat of 200 gives scale
            // 0.5. Offsets are relative to the repeat, so offset 500 with repeat 100 moves the map
            // by 0.5 from the minimum.
            put(&p, "texture name=%s scale=%g,%g offset=%g,%g repeat=1%s", name,
                (maxU - minU) * 100.0 / m->texRepeatU, (maxV - minV) * 100.0 / m->texRepeatV,
                double(m->texOffsetU) / m->texRepeatU * 0.1 + minU,
                double(m->texOffsetV) / m->texRepeatV * 0.1 + minV, props);
        }
        endText(&p);
    } else if (vertexColours) {
        table[idx++] = p;
        putText(&p, "cinterp");
        endText(&p);
    }
    if (env) {
        table[idx++] = p;
        frameName(envFile, m->envFrame, name);
        properties(m->envFrame, props);
        put(&p, "environment name=%s shininess=%g type=%d%s", name, m->exp * 0.01,
            (m->envFlags & kEnvE2d) ? 2 : 1, props);
        endText(&p);
    }
    if (bump) {
        table[idx++] = p;
        properties(m->bumpFrame, props);
        if (!wholeDescription(&p, bumpFile)) {
            frameName(bumpFile, m->bumpFrame, name);
            const MaterialNode* b = bumpSource;
            // The frame belongs to the material, but repeat, offset and strength are read from
            // bumpSource.
            put(&p, "bumpmap name=%s scale=%g,%g offset=%g,%g amp=%g repeat=1%s", name,
                (maxU - minU) * 100.0 / b->bumpRepeatU, (maxV - minV) * 100.0 / b->bumpRepeatV,
                double(b->bumpOffsetU) / b->bumpRepeatU * 0.1 + minU,
                double(b->bumpOffsetV) / b->bumpRepeatV * 0.1 + minV, b->bumpAmp * 0.01, props);
        }
        endText(&p);
    }
    *count = idx;
    return p;
}

// Describes rect's material lying over a base, limited to the given UV rectangle. The base surface
// itself is not written here: the overlay's background refers to the index in *count on return, so
// the caller has to append the base there. With *count 3 and a base bump map: overlay 3, bump 4,
// inset 5, rect from 6 on.
char* matToRenderDescLayers(MaterialNode* rect, MaterialNode* base, char* buffer, char** table,
                            int32_t* count, float minU, float maxU, float minV, float maxV,
                            const float* offset) {
    char* p = buffer;
    int32_t idx = *count;
    table[idx] = p;
    const AtomHandle baseBump = base ? usable(base->bumpFile) : 0;
    const bool bump = baseBump != 0;
    putText(&p, "overlay");
    if (bump) put(&p, " before@%d", idx + 1);
    putText(&p, " background@");
    // The background index is known only once rect has been described, because the number of its
    // texts varies. Two blanks hold the place until then.
    char* slot = p;
    putText(&p, "  ");
    const int32_t inset = bump ? idx + 2 : idx + 1;
    put(&p, " foreground@%d", inset);
    endText(&p);
    if (bump) {
        table[idx + 1] = p;
        char name[kFsPathMax + 8];
        frameName(baseBump, base->bumpFrame, name);
        // The base's bump map is placed over the full 0..1 range, not over the rectangle.
        put(&p, "bumpmap name=%s scale=%g,%g offset=%g,%g amp=%g repeat=1", name,
            100.0 / base->bumpRepeatU, 100.0 / base->bumpRepeatV,
            double(base->bumpOffsetU) / base->bumpRepeatU * 0.1,
            double(base->bumpOffsetV) / base->bumpRepeatV * 0.1, base->bumpAmp * 0.01);
        endText(&p);
    }
    table[inset] = p;
    // Outside the rectangle the inset has opacity 0, so the background shows through. The index
    // inset + 1 is where the call below starts writing.
    put(&p, "inset outside=1.0,1.0,1.0,0.0 inside@%d minUV=%g,%g maxUV=%g,%g", inset + 1,
        double(minU), double(minV), double(maxU), double(maxV));
    endText(&p);
    *count = inset + 1;
    const int32_t before = *count;
    char* end =
        matToRenderDesc(rect, rect, p, table, count, minU, maxU, minV, maxV, 1, 0, -1, offset);
    // A null result means that no text was added, so p stays behind the inset text.
    if (end) p = end;
    if (*count > before) {
        char digits[16];
        if (*count >= 10)
            std::snprintf(digits, sizeof digits, "%02d", *count % 100);
        else
            std::snprintf(digits, sizeof digits, "%d ", *count);
        // The digits are copied one by one to keep the terminating zero of snprintf out of the
        // overlay text. A single digit is followed by a blank, which fills the slot.
        slot[0] = digits[0];
        slot[1] = digits[1];
    }
    return p;
}
