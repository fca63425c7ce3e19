// Shadow-filter arithmetic and status combination of the light family.
#include "core/render/lights/light_common.h"

#include <cmath>
#include <cstring>

namespace vlr {

void lightFilterColour(float current[4], const ShadowFilter* f, bool clearAlpha) {
    if (f->colour[3] == 1.0f) {
        current[0] = current[1] = current[2] = 0;
        if (clearAlpha) current[3] = 0;
        return;
    }
    const int32_t rep = f->repeat < 0 ? -f->repeat : f->repeat;
    const float q = rep == 0 ? 1.0f : static_cast<float>(std::pow(1.0f - f->colour[3], rep));
    for (int k = 0; k < 3; ++k) current[k] *= f->colour[k] * q;
}

RenderStatus combineStatus(RenderStatus s1, RenderStatus s2) {
    const int32_t hi = static_cast<int32_t>(s1 | 0x10000u) >> 16;
    return static_cast<RenderStatus>(hi) | (s2 & 0xFFFF0001u);
}

void fillLightColours(float* out, const float c[4], int32_t n) {
    float v[4];  // read once: out may be where c is
    std::memcpy(v, c, sizeof v);
    for (int32_t i = 0; i < n; ++i) std::memcpy(out + 4 * i, v, sizeof v);
}

}  // namespace vlr
