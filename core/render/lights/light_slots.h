// Slot bodies the colour lights share, one copy for every light record.
// A light record D keeps colour[4] (the light as given), current[4] (the
// light after this point's shadow filters) and flags; the save pair also
// needs savedColour[4], and the pair that keeps a direction needs dirs (the
// run's light directions, null before the first) and savedDir[3].
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/render/lights/light_common.h"
#include "core/render/procs/proc_kit.h"

namespace vlr {

// Shadow map settings after prepare: the resolution factor is at least 1
// and the sample count becomes the side of a square grid, round(sqrt(n)),
// 1 for a count below 1.
inline void lightSettleMapSettings(float* resFactor, int32_t* numSamples) {
    if (*resFactor < 1.0f) *resFactor = 1.0f;
    *numSamples =
        *numSamples >= 1
            ? static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(*numSamples))))
            : 1;
}

// Returns 0.
template <class D>
RenderStatus lightResetShadowing(ProcInstance* p) {
    D* d = procData<D>(p);
    std::memcpy(d->current, d->colour, sizeof d->current);
    return 0;
}

// Returns 0. kClearAlpha: an opaque filter clears alpha as well.
template <class D, bool kClearAlpha>
RenderStatus lightApplyShadowFilter(ProcInstance* p, const ShadowFilter* f) {
    lightFilterColour(procData<D>(p)->current, f, kClearAlpha);
    return 0;
}

// Returns 0.
template <class D>
RenderStatus lightProperties(ProcInstance* p, uint16_t* flags) {
    *flags = static_cast<uint16_t>(procData<D>(p)->flags);
    return 0;
}

// Returns 0.
template <class D>
RenderStatus lightSaveColour(ProcInstance* p, ShadingContext*, float* colour) {
    D* d = procData<D>(p);
    std::memcpy(d->savedColour, colour, sizeof d->savedColour);
    return 0;
}

// Returns 0.
template <class D>
RenderStatus lightRestoreColour(ProcInstance* p, ShadingContext*, float* colour) {
    D* d = procData<D>(p);
    std::memcpy(colour, d->savedColour, sizeof d->savedColour);
    return 0;
}

// Returns 0. The first direction of the run is kept with the colour.
template <class D>
RenderStatus lightSaveColourDir(ProcInstance* p, ShadingContext*, float* colour) {
    D* d = procData<D>(p);
    std::memcpy(d->savedColour, colour, sizeof d->savedColour);
    if (d->dirs) std::memcpy(d->savedDir, d->dirs, sizeof d->savedDir);
    return 0;
}

// Returns 0.
template <class D>
RenderStatus lightRestoreColourDir(ProcInstance* p, ShadingContext*, float* colour) {
    D* d = procData<D>(p);
    std::memcpy(colour, d->savedColour, sizeof d->savedColour);
    if (d->dirs) std::memcpy(d->dirs, d->savedDir, sizeof d->savedDir);
    return 0;
}

}  // namespace vlr
