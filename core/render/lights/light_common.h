// Pieces the built-in lights share: the slot records of the light family,
// the shadow-filter arithmetic on a current colour, the combination of two
// failure statuses and the points and directions through a state's
// matrices.
#pragma once

#include <cstdint>

#include "core/render/procs/proc_kit.h"

namespace vlr {

extern const ProcSlots kSpotSlots;
extern const ProcSlots kLocalSlots;
extern const ProcSlots kInfiniteSlots;
extern const ProcSlots kSphereLightSlots;
extern const ProcSlots kSlideSlots;
extern const ProcSlots kDirectedSlots;
extern const ProcSlots kAmbientSlots;

// Light flags.
inline constexpr int16_t kLightShadowMap = 2;
inline constexpr int16_t kLightGlobal = 4;
inline constexpr int16_t kLightTracedShadows = 32;

// The current colour after one shadow filter: opacity exactly 1 clears red,
// green and blue (and alpha too when clearAlpha); otherwise red, green and
// blue are multiplied by the filter's colour and (1 - opacity)^|repeat|.
void lightFilterColour(float current[4], const ShadowFilter* f, bool clearAlpha);
// Two failures s1 (of an operation) and s2 (of the release after it):
// (s1 | 0x10000) >> 16 (arithmetic) | (s2 & 0xFFFF0001).
RenderStatus combineStatus(RenderStatus s1, RenderStatus s2);
// The falloff-active flag: set unless the terms are exactly (1, 0, 0).
inline int32_t falloffActive(const float f[3]) {
    return !(f[0] == 1.0f && f[1] == 0.0f && f[2] == 0.0f);
}
struct Table;
// The spot light's cone table: numEntries bytes, 255 inside the inner cone,
// a linear ramp to the outer one, 0 beyond; sample type 2.
[[nodiscard]] RenderStatus spotMakeConeTable(ProcInstance* p, Table** out, float inner, float outer,
                                             int32_t numEntries);
// Every colour of the run is c (four floats).
void fillLightColours(float* out, const float c[4], int32_t n);

}  // namespace vlr
