// "errorShader": the surface the renderer shades with in place of a surface
// procedure that failed; opaque red, no parameters.
#include <cstring>

#include "core/render/procs/builtin.h"

namespace vlr {

namespace {

// Keeps one four-float colour in the instance's private data, fills it at creation and copies it
// unchanged into each sample and each query answer. The parameter list is a single zeroed entry,
// so a walk over it ends at once. Creation must succeed first, because shading and querying read
// the private data without a check.
struct ErrorData {
    float colour[4];
};

RenderStatus errCreate(ProcInstance* p) {
    auto* d = static_cast<ErrorData*>(procAlloc(sizeof(ErrorData)));
    auto* list = static_cast<ParamDescriptor*>(procAlloc(sizeof(ParamDescriptor)));
    // One allocation may have succeeded alone, so both pointers go back and the instance stays
    // untouched.
    if (d == nullptr || list == nullptr) {
        procFree(d);
        procFree(list);
        return rsNoMemory;
    }
    const float red[4] = {1, 0, 0, 1};
    std::memcpy(d->colour, red, sizeof red);
    std::memset(list, 0, sizeof *list);
    p->privateData = d;
    p->params = list;
    return 0;
}

RenderStatus errDeclare(ProcInstance*, uint32_t*, uint16_t* type) {
    *type = kResultColourArray;
    return 0;
}

RenderStatus errDestroy(ProcInstance* p) {
    procFree(p->privateData);
    procFree(p->params);
    p->privateData = nullptr;
    p->params = nullptr;
    return 0;
}

RenderStatus errShade(ProcInstance* p, ShadingContext*, void* out, int32_t count) {
    const auto* d = static_cast<const ErrorData*>(p->privateData);
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < count; ++i) {
        // A sample is eight floats, colour then transmission, so sample 2 starts at float 16; both
        // halves get the same four values.
        std::memcpy(o + 8 * i, d->colour, 4 * sizeof(float));
        std::memcpy(o + 8 * i + 4, d->colour, 4 * sizeof(float));
    }
    return 0;
}

RenderStatus errQuery(ProcInstance* p, float out[8], int32_t) {
    const auto* d = static_cast<const ErrorData*>(p->privateData);
    std::memcpy(out, d->colour, 4 * sizeof(float));
    std::memcpy(out + 4, d->colour, 4 * sizeof(float));
    return 0;
}

ProcSlots makeSlots() {
    ProcSlots s;
    // The defaults go in first; filled in later, they would overwrite the procedures set below.
    procDefaultSlots(&s);
    s.create = errCreate;
    s.declare = errDeclare;
    s.destroy = errDestroy;
    s.shade = errShade;
    s.query = errQuery;
    return s;
}

}  // namespace

const ProcSlots kErrorShaderSlots = makeSlots();

}  // namespace vlr
