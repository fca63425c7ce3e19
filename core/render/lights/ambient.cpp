// "ambient": light without a direction, the same colour everywhere. Its
// mask has only 0x100, so its direction slot is never called.
#include <cstring>

#include "core/render/lights/light_common.h"
#include "core/render/procs/builtin.h"

namespace vlr {

namespace {

// Gives each sample of a run the same four-float colour, copied from the instance's record without
// looking at the shading context. The slot table at the end ties the functions together: create
// writes the defaults, declare adds the mask bit, shade copies the colour out. Nothing computed in
// one run is kept for the next, so the prepare slot needs no body of its own.
struct AmbientData {
    float colour[4];
    float intensity;
    int16_t flags;
};

constexpr ParamSpec kParams[] = {
    {"color", 13, kLinkValue, static_cast<int32_t>(offsetof(AmbientData, colour))},
    {"intensity", 6, kLinkValue, static_cast<int32_t>(offsetof(AmbientData, intensity))},
    {"flags", 2, kLinkValue, static_cast<int32_t>(offsetof(AmbientData, flags))},
};

AmbientData* data(ProcInstance* p) {
    return procData<AmbientData>(p);
}

RenderStatus ambCreate(ProcInstance* p) {
    if (RenderStatus rc = procBuild(p, sizeof(AmbientData), kParams, 3); rc != 0) return rc;
    for (int k = 0; k < 4; ++k) data(p)->colour[k] = 1.0f;
    data(p)->intensity = 1.0f;
    return 0;
}

// The bit is ORed in, so bits already in the mask survive, while the type is overwritten.
RenderStatus ambDeclare(ProcInstance*, uint32_t* mask, uint16_t* type) {
    *mask |= 0x100;
    *type = kResultNone;
    return 0;
}

RenderStatus ambDirection(ProcInstance*, ShadingContext*, float*, int32_t) {
    return rsLightHasNoDirection;
}

RenderStatus ambShade(ProcInstance* p, ShadingContext*, void* out, int32_t n) {
    fillLightColours(static_cast<float*>(out), data(p)->colour, n);
    return 0;
}

RenderStatus ambProperties(ProcInstance* p, uint16_t* flags) {
    *flags = static_cast<uint16_t>(data(p)->flags);
    return 0;
}

ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = ambCreate;
    s.declare = ambDeclare;
    s.prepare = nullFuncZero;
    s.destroy = procRelease;
    s.shade = ambShade;
    s.lightDirection = ambDirection;
    s.lightProperties = ambProperties;
    return s;
}

}  // namespace

const ProcSlots kAmbientSlots = makeSlots();

}  // namespace vlr
