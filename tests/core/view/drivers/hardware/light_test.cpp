// Vertex lighting of the hardware drivers: one vertex at the origin with
// the normal (0, 0, 1), the eye looking along +z, and the scene's lights
// made for each case.
#include "core/view/drivers/hardware/light.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/view/view.h"

namespace {

struct LightSpec {
    uint16_t kind;
    float position[3];
    float direction[3];
    float intensity;
    int16_t falloff;
    float cone;  // radians, full angle
};

struct Case {
    const char* name;
    std::vector<LightSpec> lights;
    float surface[3];  // ka, ks, exponent value
    uint16_t in;       // every channel
    double want;       // red channel; < 0: only "above 0" is checked
};

constexpr float kPi = 3.14159265f;

class Lighting : public ::testing::Test {
  protected:
    std::vector<void*> made;
    void SetUp() override { ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0); }
    void TearDown() override {
        // The lights hang on the scene's light chain only, not in its tree.
        for (void* l : made) (void)nodeDeleteTree(l);
        made.clear();
        (void)nodeDeleteAndClear(sceneLiveHolder());
    }
    void light(const LightSpec& s) {
        void* out = nullptr;
        ASSERT_EQ(lightCreate(&out, sceneGetCurrent()), 0);
        made.push_back(out);
        auto* l = static_cast<LightNode*>(out);
        l->kind = s.kind;
        for (int k = 0; k < 3; ++k) {
            l->head.axes[k] = s.position[k];
            l->head.axes[9 + k] = s.direction[k];
        }
        l->intensity = s.intensity;
        l->falloff = s.falloff;
        l->cone = s.cone;
        l->color[0] = l->color[1] = l->color[2] = 255;
    }
    uint16_t lit(const Case& c) {
        for (const LightSpec& s : c.lights) light(s);
        EyeNode eye{};
        eye.head.axes[11] = 1;
        const float normal[3] = {0, 0, 1}, position[3] = {0, 0, 0};
        uint16_t colour[3] = {c.in, c.in, c.in};
        drvLightVertex(colour, &eye, normal, position, c.surface);
        // A draw's light table lights to the same value.
        DrvLightTable table;
        drvLightTableBuild(&table, &eye);
        uint16_t fromTable[3] = {c.in, c.in, c.in};
        drvLightVertexFrom(&table, fromTable, normal, position, c.surface);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(fromTable[k], colour[k]) << c.name;
        return colour[0];
    }
};

// s^k with s = (1 + 0.6) / 2 from an infinite light 53 degrees off the
// normal, whose half vector with the eye meets the normal at 0.8.
double specular(int k) {
    return std::floor(std::pow(0.8, k) * 1.5 * 255.0 * 255.0);
}

TEST_F(Lighting, TheTableOfCases) {
    const LightSpec head = {1, {0, 0, 0}, {0, 0, 1}, 1, 0, 0};  // straight on
    const LightSpec angled = {1, {0, 0, 0}, {0.8f, 0, 0.6f}, 1, 0, 0};
    const Case cases[] = {
        {"no lights: in x ka x 255", {}, {0.5f, 0, 0}, 200, 25500},
        {"no lights, ka 0: black", {}, {0, 0, 0}, 200, 0},
        {"white light straight on", {head}, {0, 0, 0}, 255, 65025},
        {"falloff at 20: a = 0.5", {{2, {0, 0, -20}, {0, 0, 1}, 1, 1, 0}}, {0, 0, 0}, 255, 32512},
        {"falloff at 40: nothing", {{2, {0, 0, -40}, {0, 0, 1}, 1, 1, 0}}, {0, 0, 0}, 255, 0},
        {"spot aimed at the vertex",
         {{4, {0, 0, -5}, {0, 0, 1}, 1, 0, kPi / 2}},
         {0, 0, 0},
         255,
         65025},
        {"spot beyond its half angle: dark",
         {{4, {-5.5f, 0, -5}, {0, 0, 1}, 1, 0, kPi / 2}},
         {0, 0, 0},
         255,
         0},
        {"behind the spot: dark", {{4, {0, 0, 5}, {0, 0, 1}, 1, 0, kPi / 2}}, {0, 0, 0}, 255, 0},
        {"exponent 0: s^4", {angled}, {0, 1, 0}, 255, specular(4)},
        {"exponent 0.5: s^32", {angled}, {0, 1, 0.5f}, 255, specular(32)},
        {"exponent 1: s^64", {angled}, {0, 1, 1}, 255, specular(64)},
        {"a light from behind still highlights",
         {{1, {0, 0, 0}, {0.8f, 0, -0.6f}, 1, 0, 0}},
         {0, 1, 0},
         255,
         -1},
        {"negative intensity darkens to 0",
         {head, {1, {0, 0, 0}, {0, 0, 1}, -2, 0, 0}},
         {0, 0, 0},
         255,
         0},
        {"strong light saturates",
         {{1, {0, 0, 0}, {0, 0, 1}, 10, 0, 0}},
         {0.5f, 0.5f, 0},
         255,
         65535},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        const uint16_t got = lit(c);
        if (c.want < 0)
            EXPECT_GT(got, 0) << c.name;
        else
            EXPECT_NEAR(got, c.want, 2) << c.name;
    }
}

// Lights of every kind at once, over many normals, positions and surfaces:
// the light table and the walk of the scene's lights agree to the bit.
TEST_F(Lighting, ATableLightsAsTheSceneDoes) {
    light({1, {0, 0, 0}, {0.48f, 0.6f, 0.64f}, 0.8f, 0, 0});
    light({1, {0, 0, 0}, {-0.6f, 0, 0.8f}, -0.3f, 0, 0});
    light({2, {3, -2, -10}, {0, 0, 1}, 1, 1, 0});
    light({4, {0, 1, -8}, {0, -0.1f, 0.995f}, 1.2f, 0, kPi / 3});
    EyeNode eye{};
    eye.head.axes[9] = 0.1f, eye.head.axes[10] = -0.2f, eye.head.axes[11] = 0.97f;
    DrvLightTable table;
    drvLightTableBuild(&table, &eye);
    ASSERT_EQ(table.lights.size(), 4u);
    uint32_t seed = 51;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;  // -1..1
    };
    int32_t lit = 0;
    for (int round = 0; round < 20000; ++round) {
        float normal[3] = {next(), next(), next()};
        const float len =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        for (float& v : normal) v /= len;
        const float position[3] = {4 * next(), 4 * next(), 4 * next()};
        const float surface[3] = {0.5f + 0.5f * next(), 0.5f + 0.5f * next(), 0.5f + 0.5f * next()};
        const uint16_t in[3] = {uint16_t(128 + 127 * next()), uint16_t(128 + 127 * next()),
                                uint16_t(128 + 127 * next())};
        uint16_t a[3], b[3];
        std::copy(in, in + 3, a);
        std::copy(in, in + 3, b);
        drvLightVertex(a, &eye, normal, position, surface);
        drvLightVertexFrom(&table, b, normal, position, surface);
        ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << "round " << round;
        lit += a[0] > 0;
    }
    EXPECT_GT(lit, 1000);
}
}  // namespace
