// "bvec": shows one component of a bump tangent as a colour: green for a
// positive value, red for a negative one.
#include "core/render/geom/shading_context.h"
#include "core/render/procs/builtin.h"
#include "core/render/procs/proc_kit.h"
#include "core/render/shaders/shaders.h"

namespace vlr {

namespace {

// uOrV picks the tangent array, 0 for bumpU and any other value for bumpV; xyz picks the component
// within it.
struct BvecData {
    int32_t uOrV, xyz;
};

constexpr ParamSpec kParams[] = {
    {"before", 0, kLinkBefore, kNoStorage},
    {"uOrV", 3, kLinkValue, static_cast<int32_t>(offsetof(BvecData, uOrV))},
    {"xyz", 3, kLinkValue, static_cast<int32_t>(offsetof(BvecData, xyz))},
    {"after", 0, kLinkAfter, kNoStorage},
};

RenderStatus bvecCreate(ProcInstance* p) {
    return procBuild(p, sizeof(BvecData), kParams, 4);
}

// Asks for the bump tangents among its inputs, yet returns a colour array and leaves the normals
// as they are.
RenderStatus bvecDeclare(ProcInstance*, uint32_t* mask, uint16_t* type) {
    *mask |= 0x1000 | 0x10000 | 0x2000 | 0x80000 | 0x200;
    *type = kResultColourArray;
    return 0;
}

// Writes eight floats per sample, the second four repeating the first. The component is clamped at
// both ends, so xyz = -1 reads component 0 and xyz = 7 reads component 2. A value of -0.25 gives
// (0.25, 0, 0, 1) and 0.5 gives (0, 0.5, 0, 1).
RenderStatus bvecShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n) {
    const BvecData* d = procData<BvecData>(p);
    const float* tangent = d->uOrV == 0 ? sc->bumpU : sc->bumpV;
    // A component number outside 0..2 reads the last one.
    const int32_t k = d->xyz < 0 ? 0 : (d->xyz > 2 ? 2 : d->xyz);
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < n; ++i) {
        // A missing tangent array counts as zero, which comes out as opaque black.
        const float c = tangent ? tangent[3 * i + k] : 0.0f;
        float* r = o + 8 * i;
        r[0] = c >= 0 ? 0 : -c;
        r[1] = c >= 0 ? c : 0;
        r[2] = 0;
        r[3] = 1;
        for (int q = 0; q < 4; ++q) r[4 + q] = r[q];
    }
    return 0;
}

// Nothing has to be computed before shading, and the data block owns no table, so the plain
// prepare and release functions are enough.
ProcSlots makeSlots() {
    ProcSlots s;
    procDefaultSlots(&s);
    s.create = bvecCreate;
    s.declare = bvecDeclare;
    s.prepare = nullFuncZero;
    s.destroy = procRelease;
    s.shade = bvecShade;
    return s;
}

}  // namespace

const ProcSlots kBvecSlots = makeSlots();

}  // namespace vlr
