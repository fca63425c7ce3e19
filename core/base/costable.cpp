// The cosine table; see costable.h.
#include "core/base/costable.h"

#include <cmath>
#include <numbers>

#include "core/base/err.h"
#include "core/base/mem.h"

namespace {
float* gTable = nullptr;
}  // namespace

int32_t mxCosTableInit() {
    if (gTable) return 0;
    gTable = static_cast<float*>(memAlloc(kCosTableSize * sizeof(float)));
    if (!gTable) return errNoMemory;
    for (int32_t i = 0; i < kCosTableSize; ++i)
        gTable[i] = static_cast<float>(std::cos(i * 0.1 * std::numbers::pi / 180.0));
    return 0;
}

void mxCosTableFree() {
    memFreeAndClear(&gTable);
}

float mxCosLookup(float angle) {
    // Radians become tenths of a degree, and 0.5 rounds to the nearest entry: pi / 2 gives about
    // 900.5, hence entry 900.
    double x = double(angle) * 1800.0 / std::numbers::pi + 0.5;
    // The range is tested on the double, so a NaN or huge angle is never cast to an index.
    if (gTable && x >= 0 && x < kCosTableSize) return gTable[static_cast<int32_t>(x)];
    return static_cast<float>(std::cos(double(angle)));
}
