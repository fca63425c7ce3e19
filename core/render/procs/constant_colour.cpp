// The constant-colour shade: one unlit colour for every sample, used in
// place of a lit shade when a surface asks for a constant colour.
#include "core/render/procs/procs.h"
#include "core/render/shading_utils.h"

namespace vlr {

RenderStatus constantColourShade(ProcInstance* p, ShadingContext*, void* out, int32_t n) {
    const auto* c = static_cast<const ConstantColour*>(p->privateData);
    auto* o = static_cast<float*>(out);
    for (int32_t i = 0; i < n; ++i, o += 8) {
        o[0] = c->colour[0];
        o[1] = c->colour[1];
        o[2] = c->colour[2];
        if (c->opacity >= 1.0f) {
            o[3] = 1.0f;  // opaque: the transmission words are not read
            continue;
        }
        o[3] = c->opacity;
        o[4] = c->colour[0];
        o[5] = c->colour[1];
        o[6] = c->colour[2];
    }
    return 0;
}

}  // namespace vlr
