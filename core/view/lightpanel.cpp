// The light panel; see lightpanel.h. Colour is shown as hue (tenths of a
// degree, 0-3599) and saturation (per mille); the value field stays 1000,
// so the brightest channel is always 255.
#include "core/view/lightpanel.h"

#include "core/anim/anim.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/light.h"
#include "core/view/view.h"

namespace {

constexpr int16_t kShadowCast = 150;
constexpr int16_t kHue = 151;
constexpr int16_t kSaturation = 152;
constexpr int16_t kValue = 153;
constexpr int16_t kFalloff = 154;
constexpr int16_t kIntensity = 155;
constexpr int16_t kMapSize = 156;
constexpr int16_t kShadowKind = 157;
constexpr int16_t kSharpness = 158;
constexpr int32_t kKeysLightColor = 16;
constexpr int16_t kMapSizeFlag = 0x1;

LightNode* currentLight() {
    void* cur = selGetCurrobj();
    return nodeGetClassId(cur) == kClassLight ? static_cast<LightNode*>(cur) : nullptr;
}

// Cuts off the fraction, so 127.9 becomes 127, and then limits the result to a byte.
uint8_t channel(float v) {
    const auto i = static_cast<int32_t>(v);
    return static_cast<uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

void handler(uint16_t state, uint16_t value, uint16_t) {
    lightPanelChanged(state, value);
}

}  // namespace

void lightPanelFromCurrobj() {
    LightNode* l = currentLight();
    if (!l) return;
    svEnable(kShadowKind, 0x8);
    svEnable(kMapSize, 0xFFFF);
    svEnable(kSharpness, 0xFFFF);
    lightPanelColorToHsv(l);
    const uint16_t mode = l->shadowMode;
    (void)svSet(kShadowKind, mode == 1 ? 4 : (mode == 2 || mode == 4) ? 8 : 1);
    // The panel uses one bit per choice: falloff 0, 1 and 2 become 1, 2 and 4. lightPanelChanged
    // maps them back. A falloff outside this range leaves the field as it was.
    if (l->falloff >= 0 && l->falloff <= 2) (void)svSet(kFalloff, static_cast<uint16_t>(1 << l->falloff));
    (void)svSet(kIntensity, static_cast<uint16_t>(static_cast<int32_t>(l->intensity * 100)));
    (void)svSet(kMapSize, static_cast<uint16_t>(l->resolution));
    // Sharpness 1, 2 and 3 become 1, 2 and 4 in the same way.
    if (l->sharpness >= 1) (void)svSet(kSharpness, static_cast<uint16_t>(1 << (l->sharpness - 1)));
    // Bits 0 and 1 are an on and off pair, so setting one clears the other. The remaining bits are
    // kept.
    const uint16_t cast = svGet(kShadowCast);
    (void)svSet(kShadowCast, (l->shadowBits & 1) ? ((cast | 1) & 0xFFFD) : ((cast | 2) & 0xFFFE));
}

void lightPanelColorToHsv(void* light) {
    const uint8_t* c = static_cast<LightNode*>(light)->color;
    const int32_t r = c[0], g = c[1], b = c[2];
    const int32_t mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int32_t mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    // Black has no largest channel to divide by and gets saturation 0.
    int32_t sat = mx == 0 ? 0 : static_cast<int32_t>(1000.0f * static_cast<float>(mx - mn) / static_cast<float>(mx));
    sat = sat < 0 ? 0 : (sat > 1000 ? 1000 : sat);
    (void)svSet(kSaturation, static_cast<uint16_t>(sat));
    // A grey has no hue, and its channel difference of 0 would be divided by. The hue field keeps
    // its last value.
    if (sat != 0) {
        const auto d = static_cast<float>(mx - mn);
        float h;
        // The largest channel picks the third of the colour circle. For (255, 128, 0) the quotient
        // is 0.502, which gives 30.1 degrees and a hue of 301.
        if (mx == r)
            h = static_cast<float>(g - b) / d;
        else if (mx == g)
            h = static_cast<float>(b - r) / d + 2;
        else
            h = static_cast<float>(r - g) / d + 4;
        h *= 60;
        if (h < 0) h += 360;
        // Keeps the hue below 3600, so that h / 600 gives a sector from 0 to 5.
        if (h >= 359.9f) h = 359.9f;
        (void)svSet(kHue, static_cast<uint16_t>(static_cast<int32_t>(h * 10)));
    }
    (void)svSet(kValue, 1000);
}

void lightPanelHsvToColor(void* light) {
    const int32_t h = svGet(kHue);
    const float s = static_cast<float>(svGet(kSaturation)) / 1000.0f;
    // A sector is 60 degrees and f is the position within it. Hue 301 at full saturation gives
    // sector 0, f = 0.502 and the colour (255, 127, 0), so a round trip may lose one step to
    // cut-off fractions.
    const int32_t sector = h / 600;
    const float f = static_cast<float>(h % 600) / 600.0f;
    const uint8_t p = channel((1 - s) * 255);
    const uint8_t q = channel((1 - f * s) * 255);
    const uint8_t t = channel((1 - (1 - f) * s) * 255);
    const uint8_t rgb[6][3] = {{255, t, p}, {q, 255, p}, {p, 255, t}, {p, q, 255}, {t, p, 255}, {255, p, q}};
    // The limit guards the table index, as the state can hold values above 3599.
    const uint8_t* c = rgb[sector < 0 ? 0 : (sector > 5 ? 5 : sector)];
    uint8_t* out = static_cast<LightNode*>(light)->color;
    for (int32_t i = 0; i < 3; ++i) out[i] = c[i];
}

void lightPanelChanged(uint16_t state, uint16_t value) {
    LightNode* l = currentLight();
    if (!l) return;
    // Comes before the switch, so each change that reaches a current light marks the scene, even
    // one that ends in the default case.
    fileMarkSceneChanged(1);
    switch (state) {
        case kShadowCast: {
            const uint16_t cast = svGet(kShadowCast);
            if (value & 1) {
                (void)svSet(kShadowCast, (cast | 1) & 0xFFFD);
                lightSetShadowMode(l, 0, 1);
            } else if (value & 2) {
                (void)svSet(kShadowCast, (cast | 2) & 0xFFFE);
                lightSetShadowMode(l, 0, 0);
            } else {
                (void)svSet(kShadowCast, value);
            }
            break;
        }
        case kHue:
        case kSaturation:
            (void)svSet(static_cast<int16_t>(state), value);
            // The state is stored first because lightPanelHsvToColor reads hue and saturation from
            // the states. The remember call must come before the colour is overwritten, and the
            // auto-key after it.
            animLightColorRemember(l);
            lightPanelHsvToColor(l);
            (void)animAutoKey(l, kKeysLightColor);
            break;
        case kValue:
            (void)svSet(kValue, value);
            break;
        case kFalloff:
            l->falloff = value == 2 ? 1 : (value == 4 ? 2 : 0);
            (void)svSet(kFalloff, value);
            break;
        case kIntensity:
            animLightColorRemember(l);
            // The value is read as signed, so a negative intensity survives: 75 gives 0.75 and -50
            // gives -0.5.
            l->intensity = static_cast<float>(static_cast<int16_t>(value)) * 0.01f;
            (void)animAutoKey(l, kKeysLightColor);
            (void)svSet(kIntensity, value);
            break;
        case kMapSize:
            // Bit 0 is a switch that each click toggles; the other bits replace the size and keep
            // the switch. From 257, a value of 1 gives 256, while 512 gives 513.
            if (value & kMapSizeFlag) l->resolution ^= kMapSizeFlag;
            if (value & ~kMapSizeFlag)
                l->resolution = static_cast<int16_t>((value & ~kMapSizeFlag) | (l->resolution & kMapSizeFlag));
            (void)svSet(kMapSize, static_cast<uint16_t>(l->resolution));
            break;
        case kShadowKind:
            // Passes the light's present cast bit on, so choosing a kind does not turn shadows on
            // or off.
            lightSetShadowMode(l, value == 8 ? 4 : 1, l->shadowBits & 1);
            (void)svSet(kShadowKind, value);
            break;
        case kSharpness:
            if (value == 1 || value == 2) l->sharpness = static_cast<int16_t>(value);
            if (value == 4) l->sharpness = 3;
            (void)svSet(kSharpness, value);
            break;
        default:
            break;
    }
    viewsNotifyLightChange();
}

// Covers the whole range from 150 to 158, so the state numbers must stay consecutive.
void lightRegisterStateHandlers() {
    (void)stateRegisterHandler(kShadowCast, kSharpness, handler);
}
