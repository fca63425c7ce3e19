// The built-in procedure table, matched exactly by name. It lists the
// procedures this build contains, in the library's table order; any other
// name goes to the run-time procedure loader.
#include "core/render/procs/builtin.h"
#include "core/render/shaders/shaders.h"

namespace vlr {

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
    s->nextShadowMap = nullFuncOne;
    s->endShadowMaps = nullFuncZero;
    s->spare = nullFuncZero;
}

const ProcRecord* builtInProcs() {
    static const ProcRecord kTable[] = {
        {"errorShader", kErrorShaderSlots},     {"flat", kFlatSlots},
        {"trueFlat", kTrueFlatSlots},           {"trueGouraudR", kTrueGouraudRSlots},
        {"trueGouraudRT", kTrueGouraudRTSlots}, {nullptr, {}},
    };
    return kTable;
}

}  // namespace vlr
