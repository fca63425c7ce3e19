// Colour: the current colour is kept in gray, RGB and complemented CMYK at
// once, so the current... operators answer without converting; setting a
// colour in any model converts it into all three (RGB to CMYK through the
// undercolour-removal and black-generation procedures, run in a restricted
// context). Transfer procedures and screens are stored and reported, never
// applied; the device-colour hooks keep only their flags, since the import
// takes its colour from the RGB form.
#include <algorithm>
#include <cmath>

#include "core/postscript/ps_graphics.h"

namespace {
// Tolerated overshoot of a component before rangecheck.
constexpr float kSlack = 0.0001f;

// Clamps in place after the test, so callers get values strictly within the limits. With the
// slack, 1.00005 is accepted and becomes 1, while 1.001 raises rangecheck. A signed range starts
// at -1 instead of 0.
void psColorCheckRange(int32_t count, float* v, bool isSigned) {
    const float low = isSigned ? -1.0f : 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        // The condition is a negated "inside" test because NaN fails both comparisons and so lands
        // in rangecheck too.
        if (!(v[i] >= low - kSlack && v[i] <= 1.0f + kSlack)) psError(psErrRangeCheck);
        if (v[i] < low) v[i] = low;
        if (v[i] > 1.0f) v[i] = 1.0f;
    }
}

// Runs a black-generation or undercolour-removal procedure on one value.
float psCallColorProc(const PsObject& proc, float value, bool isSigned) {
    // A zero-length procedure acts as the identity, without touching the stacks or the context.
    // psGraphicsStartup installs both procedures in this form.
    if (proc.len == 0) return value;
    psPush(psMakeReal(value));
    // Counted after the operand is pushed, so the procedure has to replace its operand with
    // exactly one number; a surplus or a shortfall is an error below.
    const int32_t count = gPs.osCount;
    psPushContext();
    // While this bit is set, psPreparePaint and psErasePage raise undefined, so the procedure
    // cannot paint. The bit is set in the new context and goes away with psPopContext.
    gPs.ctx.flags |= 1;
    psExecute(&proc);
    psPopContext();
    if (gPs.osCount > count) psError(psErrStackOverflow);
    if (gPs.osCount < count) psError(psErrStackUnderflow);
    if (!psIsNumber(psTop(0))) psError(psErrTypeCheck);
    float r = static_cast<float>(psNumValue(psTop(0)));
    psColorCheckRange(1, &r, isSigned);
    --gPs.osCount;
    return r;
}

// One conversion: gray (1), RGB (3) or CMYK (4) into gray, RGB or the
// complemented CMYK form. RGB to CMYK runs the undercolour-removal
// procedure, then the black-generation procedure.
void psColorConvert(int32_t fromModel, const float* c, int32_t toModel, float* out) {
    // The three weights add up to 1, so white stays 1 and an RGB gray keeps its level.
    if (toModel == 1) {
        if (fromModel == 1) *out = c[0];
        if (fromModel == 3) *out = 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
        // Black lowers the white level first, then the weighted inks are taken off: inks of 0.5
        // each with black 0.2 give 0.8 - 0.5 = 0.3. Heavy ink would go below zero, hence the
        // clamp.
        if (fromModel == 4)
            *out = std::max(0.0f, (1 - c[3]) - (0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]));
        return;
    }
    if (toModel == 3) {
        for (int32_t i = 0; i < 3; ++i) {
            if (fromModel == 1) out[i] = c[0];
            if (fromModel == 3) out[i] = c[i];
            if (fromModel == 4) out[i] = std::max(0.0f, 1 - c[3] - c[i]);
        }
        return;
    }
    const PsGState& g = gPsG.gs;
    // Gray uses black ink alone. In complemented form a 1 means no ink, and the black slot holds
    // the gray level itself: gray 0.25 is later reported as 0 0 0 0.75.
    if (fromModel == 1) {
        out[0] = out[1] = out[2] = 1;
        out[3] = c[0];
        return;
    }
    if (fromModel == 4) {
        for (int32_t i = 0; i < 4; ++i) out[i] = 1 - c[i];
        return;
    }
    // With empty procedures, RGB 0.2 0.5 0.7 gives inks 0.8 0.5 0.3 and k = 0.3. Removing 0.3
    // leaves 0.5 0.2 0 with black 0.3, stored complemented as 0.5 0.8 1 0.7.
    const float c0 = 1 - c[0], m0 = 1 - c[1], y0 = 1 - c[2];
    const float k = std::min(c0, std::min(m0, y0));
    const float u = psCallColorProc(g.undercolorRemoval, k, true);
    const float bg = psCallColorProc(g.blackGeneration, k, false);
    const float v[3] = {c0 - u, m0 - u, y0 - u};
    // Undercolour removal may be negative and add ink, so the result is clamped at both ends.
    for (int32_t i = 0; i < 3; ++i) out[i] = 1 - std::min(1.0f, std::max(0.0f, v[i]));
    out[3] = 1 - bg;
}

void psRgbToHsb(float out[3]) {
    const float* c = gPsG.gs.rgb;
    const float mx = std::max(c[0], std::max(c[1], c[2]));
    const float mn = std::min(c[0], std::min(c[1], c[2]));
    const float d = mx - mn;
    out[2] = mx;
    // Black has no maximum to divide by, so its saturation is set to 0. That also skips the hue
    // block, as it does for grays, where d is 0.
    out[1] = mx == 0 ? 0 : d / mx;
    float h = 0;
    if (out[1] != 0) {
        // Each term is a component's distance from the maximum, scaled by the spread. For 0.2 0.8
        // 0.4 they are 1, 0 and 0.667; green is largest, so h = 2 + 1 - 0.667 = 2.333, or 0.389
        // after the division by 6.
        const float rc = (mx - c[0]) / d, gc = (mx - c[1]) / d, bc = (mx - c[2]) / d;
        if (c[0] == mx)
            h = bc - gc;
        else if (c[1] == mx)
            h = 2 + rc - bc;
        else
            h = 4 + gc - rc;
        h /= 6;
        // Red with more blue than green comes out negative: 1 0 0.5 gives -0.083, which wraps to
        // 0.917.
        if (h < 0) h += 1;
        if (h > 1) h -= 1;
    }
    out[0] = h;
}

void psSetHsb(float hue, float saturation, float brightness) {
    float hsb[3] = {hue, saturation, brightness};
    psColorCheckRange(3, hsb, false);
    const float h = hsb[0], s = hsb[1], b = hsb[2];
    // Hue 1 gives sector 6 with f = 0, which falls to the default case and yields the same red as
    // hue 0.
    const int32_t i = static_cast<int32_t>(std::floor(6 * h));
    const float f = 6 * h - i, p = 1 - s, q = 1 - s * f, t = 1 - s * (1 - f);
    float rgb[3];
    switch (i) {
        case 1:
            rgb[0] = q, rgb[1] = 1, rgb[2] = p;
            break;
        case 2:
            rgb[0] = p, rgb[1] = 1, rgb[2] = t;
            break;
        case 3:
            rgb[0] = p, rgb[1] = q, rgb[2] = 1;
            break;
        case 4:
            rgb[0] = t, rgb[1] = p, rgb[2] = 1;
            break;
        case 5:
            rgb[0] = 1, rgb[1] = p, rgb[2] = q;
            break;
        default:
            rgb[0] = 1, rgb[1] = t, rgb[2] = p;
            break;
    }
    // The sectors are built at full brightness and scaled here. Hue 0.5, saturation 1, brightness
    // 0.8 falls in sector 3 as 0 1 1 and becomes 0 0.8 0.8.
    for (float& v : rgb) v *= b;
    psSetColor(3, rgb);
}

// Callers run this before they change the graphics state and while their operands are still on the
// stack.
void notCaching() {
    if (gPsG.gs.cacheDevice) psError(psErrUndefined);
}

// Reads n numbers from the top of the stack, deepest first.
void numbers(int32_t n, float* out) {
    psNeed(n);
    for (int32_t i = 0; i < n; ++i) out[i] = psNumArg(n - 1 - i);
}

void pushReals(int32_t n, const float* v) {
    psRoom(n);
    for (int32_t i = 0; i < n; ++i) gPs.os[gPs.osCount++] = psMakeReal(v[i]);
}

// The model code doubles as the operand count. Operands are dropped last, so a type or range error
// leaves them on the stack.
void setColorOp(int32_t model) {
    float c[4] = {0, 0, 0, 0};
    numbers(model, c);
    notCaching();
    psSetColor(model, c);
    gPs.osCount -= model;
}

// The result refers to the operand slot itself, so callers copy the object before they lower
// osCount.
const PsObject& procArg() {
    psNeed(1);
    const PsObject* p = psTop(0);
    if (!psIsProc(p) || !(p->attr & psAttrExec)) psError(psErrTypeCheck);
    return *p;
}

void pushObjects(int32_t n, const PsObject* objs) {
    psRoom(n);
    for (int32_t i = 0; i < n; ++i) gPs.os[gPs.osCount++] = objs[i];
}
}  // namespace

void psColorStartup() {
    PsGState& g = gPsG.gs;
    for (int32_t i = 0; i < 4; ++i) {
        g.spot[i] = PsObject{};
        g.screenFreq[i] = 0;
        g.screenAngle[i] = 0;
        // Slot 0 is left alone because psGraphicsStartup has already put the initial procedure
        // there.
        if (i > 0) g.transfer[i] = PsObject{};
    }
    g.screenCount = 0;
    g.deviceColorCurrent = 0;
}

void psSetColor(int32_t model, const float* components) {
    float c[4] = {0, 0, 0, 0};
    for (int32_t i = 0; i < model; ++i) c[i] = components[i];
    // Works on the local copy, since the caller's array is const, and comes before the first write
    // so that a rejected colour changes nothing.
    psColorCheckRange(model, c, false);
    PsGState& g = gPsG.gs;
    psColorConvert(model, c, 1, &g.gray);
    psColorConvert(model, c, 3, g.rgb);
    float cmyk[4];
    psColorConvert(model, c, 4, cmyk);
    for (int32_t i = 0; i < 4; ++i) g.cmyk[i] = cmyk[i];
    g.deviceColorCurrent = 0;
    psDeviceColorUpdate();
}

// Moves the mark down to the present depth. The painting routines call this when gDepth has
// dropped below the mark, and the same test then stays false until the depth drops further.
void psColorStateRefresh() {
    gPsG.colorMark = gPs.gDepth;
    gPsG.halftoneDone = 0;
}

void psDeviceColorUpdate() {
    PsGState& g = gPsG.gs;
    g.deviceColor = psToDeviceColor(g.rgb, g.deviceColor);
    g.deviceColorCurrent = 1;
    // Forces psHalftonePrepare to be called again at the next psPreparePaint.
    gPsG.halftoneDone = 0;
}

// The import takes its colour from the RGB form: the device colour slot is
// never computed, and no halftone is built.
uint32_t psToDeviceColor(const float*, uint32_t deviceColor) {
    return deviceColor;
}

uint32_t psHalftonePrepare(uint32_t deviceColor) {
    return deviceColor;
}

void opSetgray() {
    setColorOp(1);
}
void opSetrgbcolor() {
    setColorOp(3);
}
void opSetcmykcolor() {
    setColorOp(4);
}

void opSethsbcolor() {
    float hsb[3];
    numbers(3, hsb);
    notCaching();
    psSetHsb(hsb[0], hsb[1], hsb[2]);
    gPs.osCount -= 3;
}

void opCurrentgray() {
    pushReals(1, &gPsG.gs.gray);
}
void opCurrentrgbcolor() {
    pushReals(3, gPsG.gs.rgb);
}

void opCurrenthsbcolor() {
    float hsb[3];
    psRgbToHsb(hsb);
    pushReals(3, hsb);
}

void opCurrentcmykcolor() {
    float c[4];
    for (int32_t i = 0; i < 4; ++i) c[i] = 1 - gPsG.gs.cmyk[i];
    pushReals(4, c);
}

void opSetblackgeneration() {
    // Affects later colour settings alone; the CMYK form already stored is not recomputed.
    gPsG.gs.blackGeneration = procArg();
    --gPs.osCount;
}
void opCurrentblackgeneration() {
    pushObjects(1, &gPsG.gs.blackGeneration);
}
void opSetundercolorremoval() {
    gPsG.gs.undercolorRemoval = procArg();
    --gPs.osCount;
}
void opCurrentundercolorremoval() {
    pushObjects(1, &gPsG.gs.undercolorRemoval);
}

void opSettransfer() {
    const PsObject& p = procArg();
    notCaching();
    gPsG.gs.transfer[0] = p;
    gPsG.gs.transferCount = 1;
    --gPs.osCount;
    gPsG.gs.deviceColorCurrent = 0;
    psDeviceColorUpdate();
}

void opCurrenttransfer() {
    const PsGState& g = gPsG.gs;
    // With four procedures set, the one reported is slot 3, which opSetcolortransfer filled from
    // the top operand.
    pushObjects(1, &g.transfer[g.transferCount == 4 ? 3 : 0]);
}

void opSetcolortransfer() {
    psNeed(4);
    // The four operands are checked before the first is stored, so a type error leaves the old set
    // whole.
    for (int32_t i = 0; i < 4; ++i) {
        const PsObject* p = psTop(i);
        if (!psIsProc(p) || !(p->attr & psAttrExec)) psError(psErrTypeCheck);
    }
    notCaching();
    for (int32_t i = 0; i < 4; ++i) gPsG.gs.transfer[i] = *psTop(3 - i);
    gPsG.gs.transferCount = 4;
    gPs.osCount -= 4;
    gPsG.gs.deviceColorCurrent = 0;
    psDeviceColorUpdate();
}

void opCurrentcolortransfer() {
    const PsGState& g = gPsG.gs;
    PsObject t[4];
    // After settransfer, slot 0 stands for all four components and is reported four times.
    for (int32_t i = 0; i < 4; ++i) t[i] = g.transfer[g.transferCount == 4 ? i : 0];
    pushObjects(4, t);
}

void opSetscreen() {
    psNeed(3);
    gPs.osCount -= 3;
}

void opSetcolorscreen() {
    psNeed(12);
    gPs.osCount -= 12;
}

namespace {
// Writes three objects without a room check; callers reserve the space beforehand, 3 for one
// screen and 12 for four.
void pushScreen(int32_t i) {
    const PsGState& g = gPsG.gs;
    gPs.os[gPs.osCount++] = psMakeReal(g.screenFreq[i]);
    gPs.os[gPs.osCount++] = psMakeReal(g.screenAngle[i]);
    gPs.os[gPs.osCount++] = g.spot[i];
}
}  // namespace

void opCurrentscreen() {
    psRoom(3);
    pushScreen(gPsG.gs.screenCount == 1 ? 0 : 3);
}

void opCurrentcolorscreen() {
    psRoom(12);
    for (int32_t i = 0; i < 4; ++i) pushScreen(gPsG.gs.screenCount == 1 ? 0 : i);
}
