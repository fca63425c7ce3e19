// The shading context: per-run arrays of per-sample data, capacity C, that
// every shading procedure receives. Arrays are a structure of arrays (sample
// i of an array is element i; extra variable j of sample i is element
// j * 32 + i). An array once allocated stays until the context is freed;
// widening never shrinks.
#pragma once

#include <cstdint>

#include "core/render/geom/ray.h"

namespace vlr {

struct LightRecord;
struct ShadingView;

inline constexpr uint32_t kShadingMaskKeep = 0x39dff000;
inline constexpr int32_t kExtraStride = 32;

struct SampleInfo {
    int32_t code;  // 1 left partial pixel, 2 right partial, 3 whole pixel
    int32_t first;
};

struct ShadingContext {
    int32_t sampleCount;
    SampleInfo* sampleInfo;
    int32_t sampleInfoCount;
    uint32_t varMask;
    uint32_t capacity;
    float* position;
    float* normal;
    float* reflection;
    float* facing;
    float* uv;
    float* solidCoord;
    float* bumpU;
    float* bumpV;
    float* vertexColor;
    float* extra;
    int32_t extraCount;
    LightRecord* lights;
    int16_t lightCount;
    float* result;  // 8 floats per sample
    ShadingView* viewRef;
    uint8_t* flags;
    TracedRay* lightData;
    RayHit* surfaceData;
    float* uvDerivatives[5];  // C x 2, C x 1, C x 2, C x 1, C x 2 floats
};

// Null without memory (nothing left allocated).
[[nodiscard]] ShadingContext* newShadingContext(uint32_t capacity);
// 0 or NO_MEMORY.
[[nodiscard]] RenderStatus shadingContextSetMask(ShadingContext* sc, uint32_t mask, int32_t total);
RenderStatus freeShadingContext(ShadingContext* sc);
int32_t extraVarCount(uint32_t mask, int32_t total);

}  // namespace vlr
