// Vertex lighting (see light.h). Spot cones take their cosine from the
// program's table, and the specular power is a power of two reached by
// squaring, so that a redraw costs no general cosine or power.
#include "core/view/drivers/hardware/light.h"

#include <cmath>

#include "core/base/costable.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/view/view.h"

namespace {


float dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// s^k with k the largest power of two not above e (s^2 below 4).
float specularPower(float s, int32_t e) {
    if (e < 4) return s * s;
    float p = s;
    for (int32_t k = 1; k * 2 <= e && k < 64; k *= 2) p = p * p;
    return p;
}

float channel(float diffuse, float specular, float kd, float ka, float ks, uint16_t in) {
    const float out = (diffuse * kd + ka * 255.0f) * float(in) + specular * ks * 255.0f;
    if (!(out > 0.0f)) return 0.0f;
    if (out > 65535.0f) return 65535.0f;
    return std::floor(out);
}
}  // namespace

void drvHalfVector(float out[3], const EyeNode* eye, const float light[3]) {
    const float* z = eye->head.axes + 9;
    for (int k = 0; k < 3; ++k) out[k] = (z[k] + light[k]) * 0.5f;
}

bool drvLightsUsePosition() {
    auto* scene = static_cast<SceneNode*>(sceneGetCurrent());
    for (LightNode* l = scene ? scene->lightChain : nullptr; l; l = l->next)
        if (l->kind == kLightLocal || l->kind == kLightSpot) return true;
    return false;
}

void drvLightVertex(uint16_t colour[3], const EyeNode* eye, const float normal[3],
                    const float position[3], const float surface[3]) {
    const float ka = surface[0], ks = surface[1], ex = surface[2];
    const float kd = 1.0f - ks;
    float diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
    auto* scene = static_cast<SceneNode*>(sceneGetCurrent());
    for (LightNode* l = scene ? scene->lightChain : nullptr; l; l = l->next) {
        float L[3], a = 1.0f, d = 0.0f;
        if (l->kind == kLightLocal || l->kind == kLightSpot) {
            for (int k = 0; k < 3; ++k) L[k] = position[k] - l->head.axes[k];
            const float len = std::sqrt(dot(L, L));
            if (l->falloff) {
                a = 1.0f - 0.025f * len;
                if (a < 0.0f) a = 0.0f;
            }
            if (len > 0.0f)
                for (float& v : L) v /= len;
            d = dot(L, normal);
            if (l->kind == kLightSpot) {
                const float c = dot(L, l->head.axes + 9);
                if (c <= 0.0f || c <= mxCosLookup(l->cone * 0.5f))
                    a = 0.0f;
                else
                    a *= c;
            }
        } else {
            for (int k = 0; k < 3; ++k) L[k] = l->head.axes[9 + k];
            d = dot(L, normal);
        }
        if (a <= 0.01f) continue;
        if (d > 0.0f) {
            const float f = l->intensity * d * a;
            for (int k = 0; k < 3; ++k) diffuse[k] += f * float(l->color[k]);
        }
        float H[3];
        drvHalfVector(H, eye, L);
        const float s = dot(H, normal);
        if (s > 0.01f) {
            const int32_t e = int32_t(ex * 64.0f + 4.5f);
            const float g = specularPower(s, e) * l->intensity * a * 1.5f;
            for (int k = 0; k < 3; ++k) specular[k] += g * float(l->color[k]);
        }
    }
    for (int k = 0; k < 3; ++k)
        colour[k] = uint16_t(channel(diffuse[k], specular[k], kd, ka, ks, colour[k]));
}
