// "shadow": a procedure without shading of its own. It holds a light index,
// a back-face switch and a colour, declares nothing and answers every query
// with its colour; its prepare and shade slots are null.
#include <cstring>

#include "core/render/procs/builtin.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/shaders/shaders.h"

namespace vlr {

namespace {

struct ShadowData {
    int32_t light, backface;
    float colour[4];
};

constexpr ParamSpec kParams[] = {
    {"light", 3, kLinkValue, static_cast<int32_t>(offsetof(ShadowData, light))},
    {"backface", 3, kLinkValue, static_cast<int32_t>(offsetof(ShadowData, backface))},
    {"color", 13, kLinkValue, static_cast<int32_t>(offsetof(ShadowData, colour))},
};

RenderStatus shadowCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(ShadowData), kParams, 3); rc != 0) return rc;
    for (float& c : procData<ShadowData>(p)->colour) c = 1.0f;
    return 0;
}

RenderStatus shadowDeclare(ProcInstance*, uint32_t*, uint16_t* type) {
    *type = kResultNone;
    return 0;
}

RenderStatus shadowQuery(ProcInstance* p, float out[8], int32_t) {
    const ShadowData* d = procData<ShadowData>(p);
    std::memcpy(out, d->colour, 4 * sizeof(float));
    std::memcpy(out + 4, d->colour, 4 * sizeof(float));
    return 0;
}

RenderStatus shadowDestroy(ProcInstance* p) {
    return procRelease(p);
}

ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = shadowCreate;
    s.declare = shadowDeclare;
    s.prepare = nullptr;
    s.shade = nullptr;
    s.destroy = shadowDestroy;
    s.query = shadowQuery;
    return s;
}

}  // namespace

const ProcSlots kShadowProcSlots = makeSlots();

}  // namespace vlr
