// Pieces the solid textures share: the sample's point (solid coordinate, or
// the world position scaled by the viewport) through offset and scale, and
// the noise table made from the seed without moving the context's random
// sequence.
#pragma once

#include <cstdint>

#include "core/render/procs/procs.h"

namespace vlr {

struct SolidCommon {
    int16_t useXYZ;
    float scale[3], offset[3];
};

// Point p of sample i.
void solidPoint(const ProcInstance* p, const SolidCommon* c, const ShadingContext* sc, int32_t i,
                float out[3]);
// Makes the noise table from `seed`; the context's generator is put back.
[[nodiscard]] RenderStatus solidNoiseTable(ProcInstance* p, int16_t seed, float** table);
// 0x1000 with useXYZ 1, else 0x20000; 0x400 when any first colour entry is
// not opaque; 0x200.
void solidDeclare(const SolidCommon* c, const float* const* firstColours, int32_t count,
                  uint32_t* mask, uint16_t* type);

}  // namespace vlr
