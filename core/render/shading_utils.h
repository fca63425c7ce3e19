// Numeric services of the shading procedures: batch vector operations over
// a shading run, lattice value noise for the solid textures, and point and
// normal transforms that skip the zero entries of sparse matrices.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct ProcInstance;
struct ShadingContext;

inline constexpr int kNoiseTableSize = 727;

void dotProducts(const float* a, const float* b, float* out, int32_t n);
void accumulateScaled(const float* s, const float* colours, float* sums, int32_t n);
void clampNegative(float* v, int32_t n);
double powerOfTwo(int32_t n);

// The highlight state specularPower works on.
struct SpecularState {
    float exponent;   // e: the highlight is raised to 2^trunc(10 e + 0.005)
    float scale;      // k
    float threshold;  // t: values at or below it give no highlight
    float* values;    // one per sample, replaced in place
};
void specularPower(SpecularState* s, int32_t n);

// What constantColourShade reads: the private data of a procedure that
// installs it as its shade slot begins with this record.
struct ConstantColour {
    float colour[4];  // red, green, blue; the fourth word is not read
    float opacity;
};
// The shade slot of a constant colour: per entry of 8 floats, opacity 1.0 or
// more gives (r, g, b, 1) in words 0-3 and leaves 4-7; a lower opacity gives
// (r, g, b, opacity, r, g, b) in words 0-6. Returns 0.
RenderStatus constantColourShade(ProcInstance* p, ShadingContext* sc, void* out, int32_t n);
// Fills a new table of count floats from the 16-bit generator; NO_MEMORY.
[[nodiscard]] RenderStatus noiseTableInit(uint16_t* state, float** out, int32_t count);
void noiseTableFree(float* table);
float solidNoise(const float* table, float x, float y, float z);
void shaderTransformPoint(const float m[16], const float p[3], float out[3]);
void shaderTransformNormal(const float m[16], const float v[3], float out[3]);

}  // namespace vlr
