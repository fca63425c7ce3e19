// The solid textures' shared pieces: the sample point and the noise table.
#include "core/render/shaders/solid.h"

#include "core/render/base/context_internal.h"
#include "core/render/geom/shading_context.h"
#include "core/render/geom/vertex.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/render/shading_utils.h"
#include "core/render/util.h"

namespace vlr {

// The result is (point + offset) * scale on each axis, with the offset added first: a coordinate
// of 2 with offset 1 and scale 3 gives 9.
void solidPoint(const ProcInstance*, const SolidCommon* c, const ShadingContext* sc, int32_t i,
                float out[3]) {
    const ShadingView* v = sc->viewRef;
    // Only the value 1 selects the position; with 1 set but no position array, the solid
    // coordinate is used, and after that the origin.
    if (c->useXYZ == 1 && sc->position) {
        if (v && v->viewToWorld)
            shaderTransformPoint(v->viewToWorld, sc->position + 3 * i, out);
        else
            for (int k = 0; k < 3; ++k) out[k] = sc->position[3 * i + k];
        if (v && v->viewport) {
            out[0] /= v->viewport->xMax;
            out[1] /= v->viewport->yMax;
            out[2] /= v->viewport->farDist;
        }
    } else if (sc->solidCoord) {
        for (int k = 0; k < 3; ++k) out[k] = sc->solidCoord[3 * i + k];
    } else {
        out[0] = out[1] = out[2] = 0;
    }
    for (int k = 0; k < 3; ++k) out[k] = (out[k] + c->offset[k]) * c->scale[k];
}

RenderStatus solidNoiseTable(ProcInstance* p, int16_t seed, float** table) {
    const ShadingView* v = p->env;
    // Without a view or context a local generator state stands in, so the table can still be made
    // from the seed.
    RenderContext* ctx = v ? v->context : nullptr;
    uint16_t spare = 0;
    uint16_t* state = ctx ? &ctx->randomState : &spare;
    const uint16_t saved = *state;
    seedRandom(state, static_cast<uint16_t>(seed));
    // The old table goes first so that a repeated call replaces it, and the pointer is cleared so
    // that a failed build can't leave it on freed memory.
    noiseTableFree(*table);
    *table = nullptr;
    const RenderStatus rc = noiseTableInit(state, table, kNoiseTableSize);
    *state = saved;
    return rc;
}

void solidDeclare(const SolidCommon* c, const float* const* first, int32_t count, uint32_t* mask,
                  uint16_t* type) {
    *mask |= c->useXYZ == 1 ? 0x1000u : 0x20000u;
    // Entry 3 of each colour is its alpha.
    for (int32_t i = 0; i < count; ++i)
        if (first[i][3] < 1.0f) *mask |= 0x400;
    *mask |= 0x200;
    *type = kResultColourArray;
}

}  // namespace vlr
