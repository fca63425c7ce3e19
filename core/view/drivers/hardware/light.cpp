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

namespace {
// Where a local or spot light's light travels at the position (L, unit
// unless the position is the light's own) and how much of it is left there.
[[gnu::always_inline]] inline float positionedLight(const LightNode* l, const float position[3],
                                                    float L[3]) {
    float a = 1.0f;
    for (int k = 0; k < 3; ++k) L[k] = position[k] - l->head.axes[k];
    const float len = std::sqrt(dot(L, L));
    if (l->falloff) {
        a = 1.0f - 0.025f * len;
        if (a < 0.0f) a = 0.0f;
    }
    if (len > 0.0f)
        for (int k = 0; k < 3; ++k) L[k] /= len;
    if (l->kind == kLightSpot) {
        const float c = dot(L, l->head.axes + 9);
        if (c <= 0.0f || c <= mxCosLookup(l->cone * 0.5f))
            a = 0.0f;
        else
            a *= c;
    }
    return a;
}

// One light's diffuse and specular share at a vertex: L the light's
// direction there, H its half vector, a what is left of it, e the specular
// power.
[[gnu::always_inline]] inline void addLight(float diffuse[3], float specular[3],
                                            const float normal[3], const float L[3],
                                            const float H[3], float a, float intensity,
                                            const uint8_t colour[3], int32_t e) {
    if (a <= 0.01f) return;
    const float d = dot(L, normal);
    if (d > 0.0f) {
        const float f = intensity * d * a;
        for (int k = 0; k < 3; ++k) diffuse[k] += f * float(colour[k]);
    }
    const float s = dot(H, normal);
    if (s > 0.01f) {
        const float g = specularPower(s, e) * intensity * a * 1.5f;
        for (int k = 0; k < 3; ++k) specular[k] += g * float(colour[k]);
    }
}

[[gnu::always_inline]] inline void finish(uint16_t colour[3], const float diffuse[3],
                                          const float specular[3], const float surface[3]) {
    const float ka = surface[0], ks = surface[1];
    const float kd = 1.0f - ks;
    for (int k = 0; k < 3; ++k)
        colour[k] = uint16_t(channel(diffuse[k], specular[k], kd, ka, ks, colour[k]));
}

[[gnu::always_inline]] inline int32_t specularExponent(const float surface[3]) {
    return int32_t(surface[2] * 64.0f + 4.5f);
}
}  // namespace

void drvLightVertex(uint16_t colour[3], const EyeNode* eye, const float normal[3],
                    const float position[3], const float surface[3]) {
    const int32_t e = specularExponent(surface);
    float diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
    auto* scene = static_cast<SceneNode*>(sceneGetCurrent());
    for (LightNode* l = scene ? scene->lightChain : nullptr; l; l = l->next) {
        float L[3], H[3], a = 1.0f;
        if (l->kind == kLightLocal || l->kind == kLightSpot)
            a = positionedLight(l, position, L);
        else
            for (int k = 0; k < 3; ++k) L[k] = l->head.axes[9 + k];
        drvHalfVector(H, eye, L);
        addLight(diffuse, specular, normal, L, H, a, l->intensity, l->color, e);
    }
    finish(colour, diffuse, specular, surface);
}

void drvLightTableBuild(DrvLightTable* t, const EyeNode* eye) {
    t->eye = eye;
    t->lights.clear();
    auto* scene = static_cast<SceneNode*>(sceneGetCurrent());
    for (const LightNode* l = scene ? scene->lightChain : nullptr; l; l = l->next) {
        DrvLight e{};
        e.light = l;
        e.positioned = l->kind == kLightLocal || l->kind == kLightSpot;
        if (!e.positioned) {
            for (int k = 0; k < 3; ++k) e.direction[k] = l->head.axes[9 + k];
            drvHalfVector(e.half, eye, e.direction);
        }
        t->lights.push_back(e);
    }
}

void drvLightVertexFrom(const DrvLightTable* t, uint16_t colour[3], const float normal[3],
                        const float position[3], const float surface[3]) {
    const int32_t e = specularExponent(surface);
    float diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
    for (const DrvLight& d : t->lights) {
        const LightNode* l = d.light;
        if (!d.positioned) {
            addLight(diffuse, specular, normal, d.direction, d.half, 1.0f, l->intensity, l->color,
                     e);
            continue;
        }
        float L[3], H[3];
        const float a = positionedLight(l, position, L);
        drvHalfVector(H, t->eye, L);
        addLight(diffuse, specular, normal, L, H, a, l->intensity, l->color, e);
    }
    finish(colour, diffuse, specular, surface);
}
