// Shared pieces of the lighting procedures: the specular highlight table
// (read instead of computing powers), metal's colour arithmetic, the normal
// perturbation of the bump procedures and the ADS accumulation loop.
#pragma once

#include <cstdint>

#include "core/render/status.h"

namespace vlr {

struct ShadingContext;

inline constexpr int32_t kHiliteEntries = 2048;
inline constexpr int32_t kHiliteUsed = 1515;  // entries that are not 0
// Entry i = floor(255 (1 - i/4096)^12).
const uint8_t* hiliteTable();
// table[trunc((1 - h) s 2048)] / 256 when h >= t, else 0.
float hiliteLookup(float h, float s, float t);
// The same with the table in hand (the light loops fetch it once a run).
inline float hiliteAt(const uint8_t* table, float h, float s, float t) {
    if (!(h >= t)) return 0.0f;
    int32_t i = static_cast<int32_t>((1.0f - h) * s * 2048.0f);
    if (i < 0) i = 0;
    if (i >= kHiliteEntries) return 0.0f;
    return table[i] / 256.0f;
}

void metalTintComplement(const float* colours, float value, float* word, float* out, int32_t n);
void metalTint(const float* s, float* out, const float* v, float* acc, int32_t n);
void metalComplement(float* out, const float* v, float* acc, int32_t n);
void metalVectorAt(float out[3], const float* v, int32_t i);
void metalSpecular(const float* h, const float* colours, const float* tints, float* sums, float ks,
                   int32_t n);
// Tilts the context's normals by the slopes (two floats per sample) times
// scale along bumpV and bumpU, normalises them and recomputes reflection and
// facing. Returns 0.
RenderStatus bump(ShadingContext* sc, const float* g, float scale, int32_t n);
void fastLight(const float* N, const float* R, const float* L, const float* colours, float* D,
               float* S, float ks, float t, int32_t p, int32_t n, float* W);

}  // namespace vlr
