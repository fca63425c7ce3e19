// The built-in procedure table, matched exactly by name, in the library's
// table order; any other name goes to the run-time procedure loader.
#include "core/render/procs/builtin.h"
#include "core/render/lights/light_common.h"
#include "core/render/shaders/shaders.h"

namespace vlr {

// Supplies a slot set filled with placeholder functions and the static list of named built-in
// procedures. procDefaultSlots leaves no slot null, so a procedure can start from it and replace
// the slots it needs. findBuiltInProc walks the list from builtInProcs in order and copies the
// slots of the matching row into the instance.
void procDefaultSlots(ProcSlots* s) {
    s->create = nullFuncZero;
    s->declare = nullFuncZero;
    s->prepare = nullFuncZero;
    s->destroy = nullFuncZero;
    s->shade = nullFuncZero;
    s->lightDirection = nullFuncZero;
    s->afterIlluminate = nullFuncZero;
    s->transform = nullFuncZero;
    s->resetShadowing = nullFuncZero;
    s->applyShadowFilter = nullFuncZero;
    s->lightProperties = nullFuncZero;
    s->query = nullFuncZero;
    s->saveState = nullFuncZero;
    s->restoreState = nullFuncZero;
    s->beginShadowMaps = nullFuncZero;
    // This slot alone gets nullFuncOne; the others all get nullFuncZero.
    s->nextShadowMap = nullFuncOne;
    s->endShadowMaps = nullFuncZero;
    s->spare = nullFuncZero;
}

const ProcRecord* builtInProcs() {
    // Being static, the rows outlive the call and are shared by all callers. Case counts in the
    // lookup: `ads` does not find `ADS`.
    static const ProcRecord kTable[] = {
        {"ADS", kAdsSlots},
        {"ambient", kAmbientSlots},
        {"bumpmap", kBumpMapSlots},
        {"bvec", kBvecSlots},
        {"cinterp", kCinterpSlots},
        {"diffuse", kDiffuseSlots},
        {"directed", kDirectedSlots},
        {"environment", kEnvironmentSlots},
        {"errorShader", kErrorShaderSlots},
        {"flat", kFlatSlots},
        {"fog", kFogSlots},
        {"granite", kGraniteSlots},
        {"grooves", kGroovesSlots},
        {"infinite", kInfiniteSlots},
        {"inset", kInsetSlots},
        {"lirp", kLirpSlots},
        {"local", kLocalSlots},
        {"marble", kMarbleSlots},
        {"metal", kMetalSlots},
        {"opacity", kOpacitySlots},
        {"overlay", kOverlaySlots},
        {"phong", kPhongSlots},
        {"ramp", kRampSlots},
        {"shadow", kShadowProcSlots},
        {"select", kSelectSlots},
        {"slide", kSlideSlots},
        {"sphere", kSphereLightSlots},
        {"spot", kSpotSlots},
        {"texture", kTextureSlots},
        {"trueFlat", kTrueFlatSlots},
        {"trueGouraudR", kTrueGouraudRSlots},
        {"trueGouraudRT", kTrueGouraudRTSlots},
        {"wood", kWoodSlots},
        {"userDef", kUserDefSlots},
        {nullptr, {}},
    };
    // Counts the 34 named rows plus the null-name row that ends the search, so adding or removing
    // a row means changing this number too.
    static_assert(sizeof kTable / sizeof kTable[0] == 35);
    return kTable;
}

}  // namespace vlr
