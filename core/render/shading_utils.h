// Numeric services of the shading procedures: batch vector operations over
// a shading run, lattice value noise for the solid textures, and point and
// normal transforms that skip the zero entries of sparse matrices.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

inline constexpr int kNoiseTableSize = 727;

void dotProducts(const float* a, const float* b, float* out, int32_t n);
void accumulateScaled(const float* s, const float* colours, float* sums, int32_t n);
void clampNegative(float* v, int32_t n);
double powerOfTwo(int32_t n);
// Fills a new table of count floats from the 16-bit generator; NO_MEMORY.
[[nodiscard]] RenderStatus noiseTableInit(uint16_t* state, float** out, int32_t count);
void noiseTableFree(float* table);
float solidNoise(const float* table, float x, float y, float z);
void shaderTransformPoint(const float m[16], const float p[3], float out[3]);
void shaderTransformNormal(const float m[16], const float v[3], float out[3]);

}  // namespace vlr
