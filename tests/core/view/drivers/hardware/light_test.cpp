// Vertex lighting of the hardware drivers: one vertex at the origin with
// the normal (0, 0, 1), the eye looking along +z, and the scene's lights
// made for each case.
#include "core/view/drivers/hardware/light.h"

#include <gtest/gtest.h>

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
        {"spot aimed at the vertex", {{4, {0, 0, -5}, {0, 0, 1}, 1, 0, kPi / 2}}, {0, 0, 0}, 255,
         65025},
        {"spot beyond its half angle: dark",
         {{4, {-5.5f, 0, -5}, {0, 0, 1}, 1, 0, kPi / 2}}, {0, 0, 0}, 255, 0},
        {"behind the spot: dark", {{4, {0, 0, 5}, {0, 0, 1}, 1, 0, kPi / 2}}, {0, 0, 0}, 255, 0},
        {"exponent 0: s^4", {angled}, {0, 1, 0}, 255, specular(4)},
        {"exponent 0.5: s^32", {angled}, {0, 1, 0.5f}, 255, specular(32)},
        {"exponent 1: s^64", {angled}, {0, 1, 1}, 255, specular(64)},
        {"a light from behind still highlights",
         {{1, {0, 0, 0}, {0.8f, 0, -0.6f}, 1, 0, 0}}, {0, 1, 0}, 255, -1},
        {"negative intensity darkens to 0",
         {head, {1, {0, 0, 0}, {0, 0, 1}, -2, 0, 0}}, {0, 0, 0}, 255, 0},
        {"strong light saturates", {{1, {0, 0, 0}, {0, 0, 1}, 10, 0, 0}}, {0.5f, 0.5f, 0}, 255,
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

}  // namespace
