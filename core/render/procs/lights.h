// Lights of a render: light records (per-sample directions and colours of a
// run), light arrays, the per-light shadow filter lists and the lighting
// loop. Constant lights are evaluated once for all 32 samples at set-up;
// lights that vary per sample (requirement bit 0x200) are sampled per run.
#pragma once

#include <cstdint>

#include "core/render/procs/procs.h"

namespace vlr {

inline constexpr uint32_t kLightBits = 0x3180F300;
inline constexpr uint16_t kLightNoDirection = 1;
inline constexpr uint16_t kLightOwnDiffuse = 2;
inline constexpr uint16_t kLightAfterIlluminate = 4;

struct ShadowFilterList {
    LibObject obj;
    ShadowFilter* entries;
    int16_t capacity;
    int16_t count;
};

struct LightRecord {
    uint16_t sampleFlags;
    float directions[32 * 3];
    float colours[32 * 4];
    float* diffuseFactors;
    ProcInstance* instance;
    ShadowFilterList* filters;
};

struct LightArray {
    LibObject obj;
    int16_t count;
    LightRecord* records;
    uint32_t mask;
};

// An empty array with room for n records, or null.
[[nodiscard]] LightArray* lightArrayCreate(int32_t n);
[[nodiscard]] ShadowFilterList* shadowFilterListCreate();
RenderStatus shadowFilterListDestroy(LibObject* obj);

[[nodiscard]] RenderStatus sampleLights(ShadingContext* sc, int32_t first, int32_t count);
// Sets up light p (mask m) of a state with matrices in the next record of
// the array. Failures are reported with LIGHT_ERROR; 0 leaves the light out.
[[nodiscard]] RenderStatus lightSetup(Renderer* r, LightArray* a, ProcInstance* p, uint32_t m,
                                      const float matrix[16], const float normal[16]);
[[nodiscard]] RenderStatus countGlobalLights(StateNode* s, ShadingView* env, int32_t* counter,
                                             int includeAll);
[[nodiscard]] RenderStatus buildGlobalLights(Renderer* r, StateNode* s, LightArray* a,
                                             int includeAll);

RenderStatus clearShadowFilters(LightArray* a);
int anyShadowFilters(const LightArray* a);
[[nodiscard]] RenderStatus addShadowFilter(LightRecord* rec, const float colour[4], int16_t repeat);
RenderStatus applyShadowFilters(LightArray* a);
RenderStatus resetLightShadowing(LightArray* a);

}  // namespace vlr
