// "trueFlat", "trueGouraudR" and "trueGouraudRT": surfaces whose colour is
// carried by the vertices as further values (the shading context's extra
// variables, value k of sample i at element k x 32 + i). They have no
// parameters and need only per-sample colour (0x200).
#include <cstring>

#include "core/render/geom/shading_context.h"
#include "core/render/procs/builtin.h"
#include "core/render/shaders/shaders.h"

namespace vlr {

namespace {

// Copies interpolated or constant vertex values straight into the result records, eight floats per
// sample, without any lighting. The three shade functions share one create, declare and destroy,
// and make ties them into slot tables that differ in the shade entry alone. Creation gives the
// instance a single zeroed descriptor as its parameter list and no private data, so shading
// depends entirely on the context's extra values. Each shade function first checks that enough
// extras exist and returns rsInsufficientExtras before writing anything.
RenderStatus trueCreate(ProcInstance* p) {
    auto* list = static_cast<ParamDescriptor*>(procAlloc(sizeof(ParamDescriptor)));
    if (list == nullptr) return rsNoMemory;
    std::memset(list, 0, sizeof *list);
    p->params = list;
    p->privateData = nullptr;
    return 0;
}

RenderStatus trueDeclare(ProcInstance*, uint32_t* mask, uint16_t* type) {
    *mask |= 0x200;
    *type = kResultColourArray;
    return 0;
}

RenderStatus trueDestroy(ProcInstance* p) {
    procFree(p->params);
    p->params = nullptr;
    return 0;
}

RenderStatus gouraudR(ProcInstance*, ShadingContext* sc, void* out, int32_t count) {
    if (sc->extraCount < 3 || sc->extra == nullptr) return rsInsufficientExtras;
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < count; ++i) {
        // For sample 5, value 2 comes from element 2 x 32 + 5 = 69 and lands in o[42].
        for (int k = 0; k < 3; ++k) o[8 * i + k] = sc->extra[k * kExtraStride + i];
        // Three extras carry no opacity, so the fourth float is set to 1; floats 4 to 7 of the
        // record are left as they were.
        o[8 * i + 3] = 1.0f;
    }
    return 0;
}

RenderStatus gouraudRT(ProcInstance*, ShadingContext* sc, void* out, int32_t count) {
    if (sc->extraCount < 7 || sc->extra == nullptr) return rsInsufficientExtras;
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < count; ++i)
        for (int k = 0; k < 7; ++k) o[8 * i + k] = sc->extra[k * kExtraStride + i];
    return 0;
}

RenderStatus trueFlat(ProcInstance*, ShadingContext* sc, void* out, int32_t count) {
    if (sc->extraCount < 1 || sc->extra == nullptr) return rsInsufficientExtras;
    float e[7] = {0, 0, 0, 0, 0, 0, 0};
    // Extras beyond the seventh are ignored, and values the vertices do not supply stay 0 in e.
    const int32_t have = sc->extraCount < 7 ? sc->extraCount : 7;
    // Element k x 32 is sample 0 of value k, so the whole run takes the first sample's colour.
    for (int32_t k = 0; k < have; ++k) e[k] = sc->extra[k * kExtraStride];
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < count; ++i) {
        // From 1 upwards the fourth value is written as exactly 1 and floats 4 to 6 are not
        // touched; below 1 all seven values are copied.
        if (e[3] >= 1.0f) {
            o[8 * i] = e[0];
            o[8 * i + 1] = e[1];
            o[8 * i + 2] = e[2];
            o[8 * i + 3] = 1.0f;
        } else {
            std::memcpy(o + 8 * i, e, sizeof e);
        }
    }
    return 0;
}

ProcSlots make(RenderStatus (*shade)(ProcInstance*, ShadingContext*, void*, int32_t)) {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = trueCreate;
    s.declare = trueDeclare;
    s.prepare = nullFuncZero;
    s.destroy = trueDestroy;
    s.shade = shade;
    return s;
}

}  // namespace

const ProcSlots kTrueFlatSlots = make(trueFlat);
const ProcSlots kTrueGouraudRSlots = make(gouraudR);
const ProcSlots kTrueGouraudRTSlots = make(gouraudRT);

}  // namespace vlr
