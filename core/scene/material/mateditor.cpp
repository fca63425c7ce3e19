// The material editor's state-variable model; see mateditor.h.
//
// Holds: the editor's states are the only copy of the values being edited;
// a file state holds one atom reference; each RGB triple and its HSV triple
// agree after every store through the handler; the edited material is
// cleared before it dies (the material's destroy slot asks).
#include "core/base/stateids.h"
#include "core/scene/material/mateditor.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/material/material.h"

namespace {

constexpr double kRad = 0.017453292519944444;
constexpr double kDeg = 57.29577951307855;
// Key bits that matEditedSet enables and matEditedClear disables, so they are available only while
// a material is being edited.
constexpr uint16_t kMaterialKeyBits = 0x7C0;
// These bits lie in the choice state 252, above the low byte, so masking that state with 0xFF for
// the texture flags drops them.
constexpr uint16_t kProcGranite = 0x1000, kProcMarble = 0x400, kProcWood = 0x800;
constexpr uint16_t kProcBits = kProcGranite | kProcMarble | kProcWood;

MaterialNode* gEdited = nullptr;

// The surface values each shader keeps: index of refraction, opacity,
// ambient, shininess, roughness (flat keeps only its opacity).
struct ShaderMemory {
    uint16_t flatOpacity;
    uint16_t phong[5];
    uint16_t metal[5];
};
constexpr ShaderMemory kShaderStart = {100, {50, 100, 10, 20, 0}, {50, 100, 15, 90, 40}};
ShaderMemory gMemory = kShaderStart;
// The order is that of the phong and metal arrays in ShaderMemory; the two are copied by position
// and must change together.
constexpr uint16_t kSurfaceStates[5] = {242, 234, 236, 237, 238};

// RGB triple and the HSV triple that follows it.
struct Triple {
    // Each member is the number of the first of three consecutive states.
    uint16_t rgb, hsv;
};
// The ranges do not overlap, so a state belongs to at most one triple. The fourth component of a
// colour, such as state 185 after 182 to 184, has no HSV partner and is not covered.
constexpr Triple kTriples[] = {{182, 170}, {187, 173}, {192, 176}, {197, 179}, {210, 207},
                               {217, 214}, {231, 239}, {264, 261}, {271, 268}};

uint16_t get(uint16_t i) {
    return svGet(static_cast<int16_t>(i));
}
void store(uint16_t i, uint16_t v) {
    (void)svSet(static_cast<int16_t>(i), v);
}
// States are unsigned 16-bit values; negative parameters are kept in two's complement, so 65535
// reads as -1.
float signedF(uint16_t i) {
    return static_cast<float>(static_cast<int16_t>(get(i)));
}
// The counterpart of signedF, dropping fractions: -1.5 becomes 65535, which reads back as -1.
// Values from 32768 to 65535 also pass, for states read as unsigned.
uint16_t truncF(float v) {
    if (!(v > -32768.0f && v < 65536.0f)) return 0;  // NaN and values no state holds
    return static_cast<uint16_t>(static_cast<int32_t>(v));
}

// Writes the field only when it differs; a write counts as a change.
template <typename T, typename V>
void put(T& field, V value, bool& changed) {
    // The value is converted to the field's type first, so the comparison sees what would really
    // be stored. Comparing bytes lets a NaN equal itself and not count as a change on each call.
    const T v = static_cast<T>(value);
    if (std::memcmp(&field, &v, sizeof(T)) == 0) return;
    field = v;
    changed = true;
}

// The file of a map follows the state: the old reference goes, the new
// one is taken.
void putFile(AtomHandle& field, AtomHandle file, bool& changed) {
    // Equal handles return before the release, so the reference already held is not given up.
    if (field == file) return;
    atomRelease(field);
    field = atomAddRef(file);
    changed = true;
}

// An atom state takes a new reference only when the atom differs, so
// loading the same file twice keeps one reference.
void setFileState(uint16_t i, AtomHandle file) {
    // The reference added here passes to the state; the handler for state 168 releases the one it
    // replaces.
    if (get(i) != file) stateSet(i, atomAddRef(file));
}

// Reads four consecutive states: red, green, blue and the percentage. Only the low byte of each is
// kept.
void colourFromStates(uint8_t* c, uint16_t first, bool& changed) {
    for (int32_t k = 0; k < 4; ++k) put(c[k], get(uint16_t(first + k)) & 0xFF, changed);
}
void colourToStates(const uint8_t* c, uint16_t first) {
    for (int32_t k = 0; k < 4; ++k) stateSet(uint16_t(first + k), c[k]);
}

// Each of the four colours takes a block of five states, the colour and then its amount: for k = 2
// the colour is in 192 to 195 and the amount in 196. graniteTo uses the same layout and has to
// stay in step.
void graniteFrom(GraniteParams& g, bool& changed) {
    for (int32_t k = 0; k < 4; ++k) {
        colourFromStates(g.color[k], uint16_t(182 + 5 * k), changed);
        put(g.amount[k], signedF(uint16_t(186 + 5 * k)), changed);
    }
    put(g.sharpness, signedF(202), changed);
    for (int32_t k = 0; k < 3; ++k) put(g.scale[k], signedF(uint16_t(203 + k)), changed);
    put(g.seed, get(206), changed);
}
// The states between the two colours, 214 to 216, hold the HSV triple of the vein colour, so the
// blocks are not contiguous. marbleTo mirrors this layout.
void marbleFrom(MarbleParams& m, bool& changed) {
    colourFromStates(m.stoneColor, 210, changed);
    colourFromStates(m.veinColor, 217, changed);
    put(m.turbulence, get(221), changed);
    put(m.sharpness, signedF(222), changed);
    put(m.grain, get(223), changed);
    for (int32_t k = 0; k < 3; ++k) put(m.scale[k], signedF(uint16_t(224 + k)), changed);
    put(m.seed, get(227), changed);
}
// As with marble, the gap between the colours (268 to 270) is the HSV triple of the second one.
// woodTo mirrors this layout.
void woodFrom(WoodParams& w, bool& changed) {
    colourFromStates(w.lightColor, 264, changed);
    colourFromStates(w.darkColor, 271, changed);
    put(w.lightDarkRatio, signedF(275), changed);
    put(w.ringDensity, signedF(276), changed);
    put(w.ringWidthVariation, signedF(277), changed);
    put(w.ringShapeVariation, signedF(278), changed);
    for (int32_t k = 0; k < 3; ++k) put(w.center[k], signedF(uint16_t(279 + k)), changed);
    put(w.grain, get(282), changed);
    for (int32_t k = 0; k < 3; ++k) put(w.scale[k], signedF(uint16_t(283 + k)), changed);
    put(w.seed, get(286), changed);
}

// The floats lose their fractions on the way to the states, so loading an amount of 12.7 and
// storing it back gives 12 and counts as a change.
void graniteTo(const GraniteParams& g) {
    for (int32_t k = 0; k < 4; ++k) {
        colourToStates(g.color[k], uint16_t(182 + 5 * k));
        stateSet(uint16_t(186 + 5 * k), truncF(g.amount[k]));
    }
    stateSet(kStateGraniteSharpness, truncF(g.sharpness));
    for (int32_t k = 0; k < 3; ++k) stateSet(uint16_t(203 + k), truncF(g.scale[k]));
    stateSet(kStateGraniteSeed, g.seed);
}
void marbleTo(const MarbleParams& m) {
    colourToStates(m.stoneColor, 210);
    colourToStates(m.veinColor, 217);
    stateSet(kStateMarbleTurbulence, m.turbulence);
    stateSet(kStateMarbleSharpness, truncF(m.sharpness));
    stateSet(kStateMarbleGrain, m.grain);
    for (int32_t k = 0; k < 3; ++k) stateSet(uint16_t(224 + k), truncF(m.scale[k]));
    stateSet(kStateMarbleSeed, m.seed);
}
void woodTo(const WoodParams& w) {
    colourToStates(w.lightColor, 264);
    colourToStates(w.darkColor, 271);
    stateSet(kStateWoodLightDarkRatio, truncF(w.lightDarkRatio));
    stateSet(kStateWoodRingDensity, truncF(w.ringDensity));
    stateSet(kStateWoodRingWidthVariation, truncF(w.ringWidthVariation));
    stateSet(kStateWoodRingShapeVariation, truncF(w.ringShapeVariation));
    for (int32_t k = 0; k < 3; ++k) stateSet(uint16_t(279 + k), truncF(w.center[k]));
    stateSet(kStateWoodGrain, w.grain);
    for (int32_t k = 0; k < 3; ++k) stateSet(uint16_t(283 + k), truncF(w.scale[k]));
    stateSet(kStateWoodSeed, w.seed);
}

void recomputeKeys() {
    animTreeMarkKeysAtTime(selGetCurrobj());
    animUpdateKeyIndicator();
}

// The triple whose first state is at most i and which holds i.
const Triple* tripleOf(uint16_t i, bool* rgb) {
    // On a null result *rgb is left as it was, so the caller must test the pointer before using
    // the flag.
    for (const Triple& t : kTriples) {
        if (i >= t.rgb && i < t.rgb + 3) {
            *rgb = true;
            return &t;
        }
        if (i >= t.hsv && i < t.hsv + 3) {
            *rgb = false;
            return &t;
        }
    }
    return nullptr;
}

// Cuts the fraction before limiting, so 149.9 gives 149.
uint8_t clampByte(double v) {
    const auto i = static_cast<int32_t>(v);
    return static_cast<uint8_t>(std::clamp(i, 0, 255));
}

}  // namespace

// Copies the editor's states into the material and returns 1 if a field changed, else 0. Fields of
// a map or procedural kind that is not in use keep their old values, apart from the file, the
// flags and the kind.
int16_t matFromEditor(MaterialNode* m) {
    bool changed = false;
    put(m->shader, get(235) & 0xFF, changed);
    put(m->red, get(231) & 0xFF, changed);
    put(m->green, get(232) & 0xFF, changed);
    put(m->blue, get(233) & 0xFF, changed);
    put(m->alpha, get(234) & 0xFF, changed);
    put(m->ka, get(236) & 0xFF, changed);
    put(m->ks, get(237) & 0xFF, changed);
    put(m->exp, get(238) & 0xFF, changed);
    put(m->ior, get(242) & 0xFF, changed);
    put(m->facet, get(230) & 0xFF, changed);
    // The angle state is in degrees and the material keeps its cosine. The tolerance stops
    // rounding in the conversion from counting as an edit.
    if (m->facet & kFacetAuto) {
        const auto c = static_cast<float>(std::cos(get(229) * kRad));
        if (std::fabs(m->facetCos - c) > 0.00001f) {
            m->facetCos = c;
            changed = true;
        }
    }
    // A map that is not in use counts as file 0, which makes putFile release the material's
    // reference even though the state still names a file.
    const AtomHandle env = (get(167) & kMapInUse) ? get(168) : 0;
    putFile(m->envFile, env, changed);
    if (env) {
        put(m->envFlags, get(167) & 0xFF, changed);
        put(m->envFrame, static_cast<float>(get(169)), changed);
    } else {
        put(m->envFlags, 0, changed);
    }
    const AtomHandle tex = (get(252) & kMapInUse) ? get(253) : 0;
    putFile(m->texFile, tex, changed);
    if (tex) {
        // The texture flags are spread over two states: 252 holds the choice and 259 the options.
        // matToEditor splits them again.
        put(m->texFlags, (get(252) | get(259)) & 0xFF, changed);
        put(m->texOffsetU, get(254), changed);
        put(m->texOffsetV, get(255), changed);
        put(m->texExtra, get(256), changed);
        put(m->texRepeatU, get(257), changed);
        put(m->texRepeatV, get(258), changed);
        // A texture file and a procedural kind exclude each other.
        put(m->procKind, 0, changed);
        put(m->texFrame, static_cast<float>(get(260)), changed);
    } else {
        // The options from 259 are kept without a file too.
        put(m->texFlags, get(259) & 0xFF, changed);
    }
    const AtomHandle bump = (get(159) & kMapInUse) ? get(160) : 0;
    putFile(m->bumpFile, bump, changed);
    if (bump) {
        put(m->bumpFlags, get(159) & 0xFF, changed);
        put(m->bumpOffsetU, get(162), changed);
        put(m->bumpOffsetV, get(163), changed);
        put(m->bumpRepeatU, get(165), changed);
        put(m->bumpRepeatV, get(166), changed);
        put(m->bumpAmp, get(164), changed);
        put(m->bumpFrame, static_cast<float>(get(161)), changed);
    } else {
        put(m->bumpFlags, 0, changed);
    }
    // The kind is decided after the texture block. Without a procedural bit the kind becomes 0;
    // with several, granite comes before marble and marble before wood.
    const uint16_t choice = get(252);
    if (!(choice & kProcBits)) put(m->procKind, 0, changed);
    if (choice & kProcGranite) {
        put(m->procKind, 1, changed);
        graniteFrom(m->proc.granite, changed);
    } else if (choice & kProcMarble) {
        put(m->procKind, 2, changed);
        marbleFrom(m->proc.marble, changed);
    } else if (choice & kProcWood) {
        put(m->procKind, 3, changed);
        woodFrom(m->proc.wood, changed);
    }
    // A one-shot request: a nonzero state 243 makes the call report a change even when no field
    // differs, and is reset so that the next call does not.
    if (get(243)) {
        store(243, 0);
        changed = true;
    }
    return changed ? 1 : 0;
}

MaterialNode* matNewFromEditor() {
    MaterialNode* m = nullptr;
    // A negative result is a failed creation and gives null. Otherwise the new material takes the
    // editor's current values, and whether they differed from the defaults does not matter.
    if (matCreate(nullptr, &m) < 0) return nullptr;
    (void)matFromEditor(m);
    return m;
}

// Loads a material into the editor's states; null changes nothing. States whose handler toggles
// bits (159, 167, 252 and 259) are written with store, because going through that handler would
// combine the value with the old one.
void matToEditor(MaterialNode* m) {
    if (!m) return;
    // The shader goes first: its handler brings back the remembered surface values, and the
    // material's own values have to overwrite them.
    stateSet(kStateMatShader, m->shader);
    stateSet(kStateMatRed, m->red);
    stateSet(kStateMatGreen, m->green);
    stateSet(kStateMatBlue, m->blue);
    stateSet(kStateMatAlpha, m->alpha);
    // A flat material leaves these states alone; they are disabled for that shader.
    if (m->shader != kShaderFlat) {
        stateSet(kStateMatKa, m->ka);
        stateSet(kStateMatKs, m->ks);
        stateSet(kStateMatExp, m->exp);
        stateSet(kStateMatFacet, m->facet);
        stateSet(kStateMatIor, m->ior);
    }
    if (m->facet & kFacetAuto) {
        // Rounding may leave the cosine just outside -1..1, where acos gives NaN. Adding 0.5
        // rounds to the nearest degree: a cosine of 0.866 gives 30.
        const double c = std::clamp<double>(m->facetCos, -1.0, 1.0);
        stateSet(kStateMatFacetAngle,
                 static_cast<uint16_t>(static_cast<int32_t>(std::acos(c) * kDeg + 0.5)));
    }
    if (m->envFile) {
        // The flags are stored before the file, because the handler for 168 reads state 167 and
        // sets its E2D bit from the file name.
        store(167, uint16_t(m->envFlags | kMapInUse));
        setFileState(168, m->envFile);
        stateSet(kStateEnvFrame, truncF(m->envFrame));
    } else {
        // Only the in-use bit goes; the file and the other flags stay in the editor.
        store(167, uint16_t(get(167) & ~kMapInUse));
    }
    if (m->texFile) {
        setFileState(253, m->texFile);
        stateSet(kStateTexOffsetU, uint16_t(m->texOffsetU));
        stateSet(kStateTexOffsetV, uint16_t(m->texOffsetV));
        stateSet(kStateTexRepeatU, uint16_t(m->texRepeatU));
        stateSet(kStateTexRepeatV, uint16_t(m->texRepeatV));
        stateSet(kStateTexExtra, uint16_t(m->texExtra));
        stateSet(kStateTexFrame, truncF(m->texFrame));
    } else {
        // Clears the choice for now; a procedural kind sets it again below.
        store(252, 0);
    }
    if (m->bumpFile) {
        setFileState(160, m->bumpFile);
        store(159, uint16_t(m->bumpFlags | kMapInUse));
        stateSet(kStateBumpOffsetU, uint16_t(m->bumpOffsetU));
        stateSet(kStateBumpOffsetV, uint16_t(m->bumpOffsetV));
        stateSet(kStateBumpRepeatU, uint16_t(m->bumpRepeatU));
        stateSet(kStateBumpRepeatV, uint16_t(m->bumpRepeatV));
        stateSet(kStateBumpAmp, uint16_t(m->bumpAmp));
        stateSet(kStateBumpFrame, truncF(m->bumpFrame));
    } else {
        store(159, uint16_t(get(159) & ~kMapInUse));
    }
    // Indexed by procKind, where 0 stands for a texture file.
    static constexpr uint16_t kChoice[] = {kMapInUse, kProcGranite, kProcMarble, kProcWood};
    const int16_t kind = m->procKind;
    // With neither a file nor a procedural kind the choice stays 0, as stored above. The range
    // test also protects the index into kChoice.
    if (kind < 0 || kind > 3 || (kind == 0 && !m->texFile)) return;
    store(252, kChoice[kind]);
    // The in-use bit belongs to state 252 and is kept out of the options, since matFromEditor
    // joins the two states again.
    store(259, uint16_t(m->texFlags & ~kMapInUse));
    if (kind == 1) graniteTo(m->proc.granite);
    if (kind == 2) marbleTo(m->proc.marble);
    if (kind == 3) woodTo(m->proc.wood);
}

// Setting the material that is already edited does nothing, so its key is not restarted. The
// pointer is changed before the animation calls, so code they reach that asks matEditedGet sees
// the new material. No reference is taken.
void matEditedSet(MaterialNode* m) {
    if (m == gEdited) return;
    gEdited = m;
    (void)animMaterialKeyRestart(m);
    recomputeKeys();
    svEnable(kStateKeyBits, kMaterialKeyBits);
}

// Undoes matEditedSet. It may be called when nothing is edited and then leaves the key bits alone.
// The pointer is cleared first, so nothing called from here still finds the old material.
void matEditedClear() {
    if (!gEdited) return;
    gEdited = nullptr;
    animMaterialKeyEnd();
    recomputeKeys();
    (void)svDisable(kStateKeyBits, kMaterialKeyBits);
}

MaterialNode* matEditedGet() {
    return gEdited;
}

// The handler for the ranges given in matEditorRegister. It must write with store, as going back
// through the setter would enter it again.
void matEditorStateSet(uint16_t state, uint16_t value, uint16_t old) {
    switch (state) {
        case 159:
        case 167:
        case 259:
            // The value names the bits to flip: state 5 with value 4 becomes 1, and the same value
            // again restores 5.
            store(state, uint16_t(get(state) ^ value));
            return;
        case 168:
            if (value) {
                const uint16_t flags = get(167);
                store(167,
                      texIsE2dFile(value) ? uint16_t(flags | kEnvE2d) : uint16_t(flags & ~kEnvE2d));
            }
            // The state holds one reference, so the replaced one is released here and the new one,
            // which arrives with the value, is taken over.
            if (old && old != value) atomRelease(old);
            store(168, value);
            return;
        case 235:
            // The surface states still belong to the old shader at this point, so they are saved
            // before the shader changes.
            matEditorSaveStates(old, value);
            store(235, value);
            return;
        case 252:
            store(252, 0);
            // Choosing the active entry again switches it off: old 0x400 with value 0x400 leaves
            // 0, while value 0x800 selects 0x800.
            if (!(old & value)) store(252, value);
            return;
        default:
            break;
    }
    bool rgb = false;
    const Triple* t = tripleOf(state, &rgb);
    // Stored before the conversion, which reads all three components from the states.
    store(state, value);
    if (!t) return;
    if (rgb)
        matRgbToHsvStates(t->hsv, t->rgb);
    else
        matHsvToRgbStates(t->rgb, t->hsv);
}

// Both ends of a range are included. Besides the RGB and HSV triples, the ranges cover the flag
// states, the environment file, the shader and the texture choice. Opacity (234) is left out
// because it takes a plain store.
void matEditorRegister() {
    static constexpr struct {
        uint16_t first, last;
    } kRanges[] = {{159, 159}, {167, 168}, {170, 184}, {187, 189}, {192, 194},
                   {197, 199}, {207, 212}, {214, 219}, {231, 233}, {235, 235},
                   {239, 241}, {252, 252}, {259, 259}, {261, 266}, {268, 273}};
    for (const auto& r : kRanges) (void)stateRegisterHandler(r.first, r.last, matEditorStateSet);
}

// Swaps the surface values when the shader changes: the states go into the old shader's memory,
// then the new shader's memory goes into the states. Saving has to come first. An unknown shader
// on either side skips its half.
void matEditorSaveStates(uint16_t oldShader, uint16_t newShader) {
    if (oldShader == kShaderFlat) {
        gMemory.flatOpacity = get(234);
    } else if (oldShader == kShaderPhong || oldShader == kShaderMetal) {
        uint16_t* keep = oldShader == kShaderPhong ? gMemory.phong : gMemory.metal;
        for (int32_t k = 0; k < 5; ++k) keep[k] = get(kSurfaceStates[k]);
    }
    // The surface states that flat does not use. Opacity (234) is not among them, as each of the
    // shaders keeps one.
    static constexpr int16_t kGreyed[] = {236, 237, 238, 242};
    if (newShader == kShaderFlat) {
        stateSet(kStateMatAlpha, gMemory.flatOpacity);
        for (int16_t i : kGreyed) (void)svDisable(i, 0xFFFF);
    } else if (newShader == kShaderPhong || newShader == kShaderMetal) {
        for (int16_t i : kGreyed) svEnable(i, 0xFFFF);
        // A copy: setting the states may come back here through the setter.
        uint16_t values[5];
        std::memcpy(values, newShader == kShaderPhong ? gMemory.phong : gMemory.metal,
                    sizeof values);
        for (int32_t k = 0; k < 5; ++k) stateSet(kSurfaceStates[k], values[k]);
    }
}

// Hue is stored in tenths of a degree, saturation and value in thousandths. RGB 200, 150, 100
// gives hue 300, saturation 500 and value 784.
void matRgbToHsvStates(uint16_t hsv, uint16_t rgbFirst) {
    const double r = static_cast<int16_t>(get(rgbFirst));
    const double g = static_cast<int16_t>(get(uint16_t(rgbFirst + 1)));
    const double b = static_cast<int16_t>(get(uint16_t(rgbFirst + 2)));
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const auto v = static_cast<uint16_t>(std::clamp(int32_t(mx * 3.9215686 + 0.5), 0, 1000));
    int32_t s = 0;
    // Black has no saturation, and the test also avoids dividing by zero.
    if (mx > 0) s = std::clamp(int32_t(1000.0 / mx * (mx - mn)), 0, 1000);
    // A grey has no hue of its own, so the hue state keeps its last value and the user's hue
    // survives a pass through grey. The test also keeps d above zero.
    if (s != 0) {
        const double d = mx - mn;
        double h;
        if (r == mx)
            h = (g - b) / d;
        else if (g == mx)
            h = 2 + (b - r) / d;
        else
            h = 4 + (r - g) / d;
        h *= 60;
        // Hues between magenta and red come out negative: 200, 100, 150 gives -30 and so 330. The
        // cap below keeps the stored hue under a full turn.
        if (h < 0) h += 360;
        h = std::min(h, 359.9);
        store(hsv, static_cast<uint16_t>(int32_t(h * 10)));
    }
    store(uint16_t(hsv + 1), static_cast<uint16_t>(s));
    store(uint16_t(hsv + 2), v);
}

// The inverse of matRgbToHsvStates. Hue 300, saturation 500 and value 784 give v = 200, sector 0
// and f = 0.5, hence 200, 150, 100. Inputs above their range are limited first, which also keeps
// sector within 0 to 5.
void matHsvToRgbStates(uint16_t rgb, uint16_t hsvFirst) {
    const int32_t h = std::min<int32_t>(get(hsvFirst), 3599);
    const double s = std::min<int32_t>(get(uint16_t(hsvFirst + 1)), 1000) * 0.001;
    const int32_t v = std::clamp(
        int32_t(std::min<int32_t>(get(uint16_t(hsvFirst + 2)), 1000) * 0.255 + 0.5), 0, 255);
    const int32_t sector = h / 600;
    const double f = (h % 600) / 600.0;
    // p is the lowest component, q falls and t rises across the sector. With saturation 0 all of
    // them equal v, so the hue has no effect on a grey.
    const uint8_t p = clampByte((1 - s) * v), q = clampByte((1 - f * s) * v),
                  t = clampByte((1 - (1 - f) * s) * v), V = static_cast<uint8_t>(v);
    uint8_t out[3];
    switch (sector) {
        case 0:
            out[0] = V, out[1] = t, out[2] = p;
            break;
        case 1:
            out[0] = q, out[1] = V, out[2] = p;
            break;
        case 2:
            out[0] = p, out[1] = V, out[2] = t;
            break;
        case 3:
            out[0] = p, out[1] = q, out[2] = V;
            break;
        case 4:
            out[0] = t, out[1] = p, out[2] = V;
            break;
        default:
            out[0] = V, out[1] = p, out[2] = q;
            break;
    }
    // Written with store, so the RGB handler does not run and recompute the HSV values just
    // entered.
    for (int32_t k = 0; k < 3; ++k) store(uint16_t(rgb + k), out[k]);
}

// Returns 1 for the extension e2d in either case, and 0 for no file, no text or no dot. The length
// is tested first, so the three characters read below exist.
int32_t texIsE2dFile(AtomHandle file) {
    const char* path = file ? atomGetString(file) : nullptr;
    const char* dot = path ? std::strchr(path, '.') : nullptr;
    if (!dot) return 0;
    const char* ext = dot + 1;
    if (std::strlen(ext) != 3) return 0;
    // tolower is defined for unsigned char values and EOF only, hence the casts for bytes above
    // 127.
    return std::tolower(static_cast<unsigned char>(ext[0])) == 'e' && ext[1] == '2' &&
                   std::tolower(static_cast<unsigned char>(ext[2])) == 'd'
               ? 1
               : 0;
}

// Returns the shader memory to its starting values and forgets the edited material. Unlike
// matEditedClear it neither ends the material key nor touches the states.
void matEditorReset() {
    gMemory = kShaderStart;
    gEdited = nullptr;
}
