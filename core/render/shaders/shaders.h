// Slot records of the built-in surface, texture, solid-texture, compositing
// and atmosphere procedures, for the procedure table.
#pragma once

#include "core/render/procs/procs.h"

namespace vlr {

extern const ProcSlots kTrueFlatSlots;
extern const ProcSlots kTrueGouraudRSlots;
extern const ProcSlots kTrueGouraudRTSlots;
extern const ProcSlots kPhongSlots;
extern const ProcSlots kMetalSlots;
extern const ProcSlots kDiffuseSlots;
extern const ProcSlots kAdsSlots;
extern const ProcSlots kUserDefSlots;
extern const ProcSlots kShadowProcSlots;
extern const ProcSlots kTextureSlots;
extern const ProcSlots kOpacitySlots;
extern const ProcSlots kBumpMapSlots;
extern const ProcSlots kEnvironmentSlots;
extern const ProcSlots kBvecSlots;
extern const ProcSlots kWoodSlots;
extern const ProcSlots kMarbleSlots;
extern const ProcSlots kGraniteSlots;
extern const ProcSlots kLirpSlots;
extern const ProcSlots kSelectSlots;
extern const ProcSlots kOverlaySlots;
extern const ProcSlots kInsetSlots;
extern const ProcSlots kRampSlots;
extern const ProcSlots kCinterpSlots;
extern const ProcSlots kFogSlots;
extern const ProcSlots kGroovesSlots;

// The cube face (0..5) a direction reads and its (u, v), each in [0, 1].
int32_t cubeFace(const float d[3], float* u, float* v);
// The groove slopes at a position (su, sv) inside a tile.
void grooveSlopes(float su, float sv, float amp, float D, float* gu, float* gv);

}  // namespace vlr
