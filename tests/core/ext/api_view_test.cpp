// Lights, cameras and the scene through the interface: the code
// conversions of the light fields, the fog record, cameras numbered from
// the free numbers, and the view exports without a view.
#include <cmath>

#include "core/scene/nodes/camera.h"
#include "core/scene/nodes/light.h"
#include "tests/core/ext/apitest.h"

namespace {

// Drives the interface calls on nodes built straight from the core layer and compares what each
// call answers with what the node's fields hold. make() creates a light, stores its kind code
// directly and hangs it at the top level of the live scene. The steps of a test share their
// objects, so later expectations rest on what earlier calls stored.
class ApiViewTest : public ApiTest {
  protected:
    LightNode* make(uint16_t kind) {
        void* l = nullptr;
        EXPECT_EQ(lightCreate(&l, nullptr), 0);
        static_cast<LightNode*>(l)->kind = kind;
        return add(nullptr, static_cast<LightNode*>(l), "L");
    }
};

TEST_F(ApiViewTest, LightCodesAreConverted) {
    LightNode* spot = make(4);
    vlxLIGHT* l = h<vlxLIGHT>(spot);
    // The interface numbers the types differently from the node: kind 4 reads as 3, while kind 2
    // further down reads as 2.
    EXPECT_EQ(vlxLightGetType(l), 3);
    // The stored value is one less than the code, and 9 lands on 2 just as 3 does; the setter
    // still answers with the 9 it was given.
    const struct {
        int code;
        int16_t stored;
        int back;
    } kFalloff[] = {{1, 0, 1}, {2, 1, 2}, {3, 2, 3}, {9, 2, 9}};
    for (const auto& c : kFalloff) {
        EXPECT_EQ(vlxLightSetFalloff(l, c.code), c.back);
        EXPECT_EQ(spot->falloff, c.stored);
    }
    EXPECT_EQ(vlxLightSetFalloff(l, 0), 0);
    EXPECT_EQ(vlxLightSetShadType(l, 1), 1);
    EXPECT_EQ(spot->shadowMode & 7, 1);
    EXPECT_EQ(vlxLightGetShadType(l), 1);
    EXPECT_EQ(vlxLightSetShadType(l, 2), 2);
    EXPECT_EQ(spot->shadowMode & 7, 2);
    EXPECT_EQ(vlxLightSetShadType(l, 7), 0);
    EXPECT_EQ(spot->shadowMode & 7, 0);
    EXPECT_EQ(spot->shadowBits & 1, 0);
    // The image-dependent bit survives a size change: code 2 stores 257.
    EXPECT_EQ(vlxLightSetShadImgDep(l, 1), 1);
    EXPECT_EQ(vlxLightSetShmapSize(l, 2), 2);
    EXPECT_EQ(spot->resolution, 257);
    EXPECT_EQ(vlxLightGetShmapSize(l), 2);
    EXPECT_EQ(vlxLightSetShmapSize(l, 3), 3);
    EXPECT_EQ(vlxLightGetShmapSize(l), 3);
    EXPECT_EQ(vlxLightSetShmapSize(l, 5), 2);  // unknown: nothing stored
    // 512 for code 3 plus the image-dependent bit, as code 2 gave 256 + 1.
    EXPECT_EQ(spot->resolution, 513);
    EXPECT_EQ(vlxLightSetShmapSharpness(l, 7), 7);
    EXPECT_EQ(vlxLightGetShmapSharpness(l), 3);
    EXPECT_NEAR(vlxLightSetSpotAngle(l, 4.0f), 0.858f, 1e-3);
    EXPECT_EQ(vlxLightSetSpotRatio(l, 1.5f), -1.0f);
    EXPECT_EQ(vlxLightSetSpotRatio(l, 0.5f), 0.5f);
    // Negative zero must count as zero and not be refused with -1 like 1.5; the comparison holds
    // for either sign of zero.
    EXPECT_EQ(vlxLightSetSpotRatio(l, -0.0f), 0.0f);
    vlxLIGHT* local = h<vlxLIGHT>(make(2));
    EXPECT_EQ(vlxLightSetSpotRatio(local, 0.5f), -1.0f);
    EXPECT_EQ(vlxLightGetSpotAngle(local), -1.0f);
    EXPECT_EQ(vlxLightGetType(local), 2);
    const unsigned char rgb[3] = {1, 2, 3};
    unsigned char got[3];
    vlxLightSetColor(local, rgb);
    vlxLightGetColor(local, got);
    EXPECT_EQ(got[2], 3);
    EXPECT_EQ(vlxLightSetIntensity(local, 0.7f), 0.7f);
    EXPECT_EQ(vlxLightGetIntensity(nullptr), -1.0f);
    EXPECT_EQ(vlxLightGetType(h<vlxLIGHT>(scene)), 0);
    EXPECT_EQ(vlxLightCreateInScene(0), -4);
}

TEST_F(ApiViewTest, FogGoesBackAsItCame) {
    vlxSceneSetFogParms(10, 20, 30, 100, 200, 300);
    unsigned char r, b, g;
    uint16_t n, f, m;
    vlxSceneGetFogParms(&r, &b, &g, &n, &f, &m);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(b, 20);
    EXPECT_EQ(g, 30);
    // A setter and a getter that swapped the same two colours would still agree with each other,
    // so the node's own field is checked too.
    EXPECT_EQ(static_cast<SceneNode*>(scene)->fogColor[2], 20);  // the second byte is blue
    EXPECT_EQ(n, 100);
    EXPECT_EQ(f, 200);
    EXPECT_EQ(m, 300);
    vlxSceneSwitchFog(1);
    EXPECT_EQ(vlxSceneIsFogOn(), 1);
}

TEST_F(ApiViewTest, WithoutAViewNothingHappens) {
    // Starts at 7 so that a write by the getter would show.
    float p[3] = {7, 7, 7};
    vlxAViewGetPosition(p);
    EXPECT_EQ(p[0], 7);
    EXPECT_EQ(vlxAViewGetHwnd(), nullptr);
    EXPECT_EQ(vlxAViewSetViewMode(4), 0);  // and no current object either
    EXPECT_EQ(vlxAViewGetCameraObj(), nullptr);
    EXPECT_EQ(vlxAViewPickFace(nullptr, 1, 1, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(vlxAViewGetWorld2EyeTxmx(p), nullptr);
}

}  // namespace
