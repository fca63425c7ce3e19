// Materials through the interface: the defaults of a new one, the property
// round trips with the core's steps, file names into short buffers, and
// copies that take their animation along.
#include <cstring>

#include "core/scene/material/material.h"
#include "tests/core/ext/apitest.h"

namespace {

class ApiMatTest : public ApiTest {
  protected:
    vlxMATERIAL* m = nullptr;
    void SetUp() override {
        ApiTest::SetUp();
        ASSERT_EQ(vlxMaterialCreate(&m), 0);
    }
    void TearDown() override {
        vlxMaterialDestroy(m);
        ApiTest::TearDown();
    }
};

TEST_F(ApiMatTest, ANewMaterial) {
    EXPECT_EQ(vlxMaterialGetShadingType(m), 1);
    EXPECT_EQ(vlxMaterialGetFacetingType(m), 1);
    EXPECT_FLOAT_EQ(vlxMaterialGetIor(m), 1.0f);
    unsigned char c[4] = {};
    vlxMaterialGetColor(m, c);
    EXPECT_EQ(c[3], 254);  // 100 percent times 2.55, truncated by the core
    vlxTEXTURE_PROPS t;
    vlxMaterialGetTextureProps(m, &t);
    EXPECT_FLOAT_EQ(t.repeatU, 1);
    vlxBUMP_PROPS b;
    vlxMaterialGetBumpProps(m, &b);
    EXPECT_FLOAT_EQ(b.amplitude, 1);
    EXPECT_EQ(vlxMaterialCreate(nullptr), -1);
    EXPECT_EQ(vlxSobjGetType(h<vlxSOBJ>(m)), VLX_TYPE_MATERIAL);
}

TEST_F(ApiMatTest, PropertiesGoThroughTheCoresSteps) {
    const unsigned char rgba[4] = {10, 20, 30, 128};
    vlxMaterialSetColor(m, rgba);
    unsigned char c[4];
    vlxMaterialGetColor(m, c);
    EXPECT_EQ(c[0], 10);
    EXPECT_NEAR(c[3], 128, 2);  // kept as a percentage
    vlxMaterialSetIor(m, 1.33f);
    EXPECT_NEAR(vlxMaterialGetIor(m), 1.32f, 0.011f);  // steps of 0.02
    const float s[3] = {0.5f, 0.25f, 0.75f};
    vlxMaterialSetSurfaceProps(m, s);
    float got[3];
    vlxMaterialGetSurfaceProps(m, got);
    EXPECT_NEAR(got[1], 0.25f, 0.01f);
    vlxMaterialSetAutofacetAngle(m, 45);
    EXPECT_EQ(vlxMaterialGetAutofacetAngle(m), 45);
    vlxMaterialSetAutofacetAngle(m, 121);  // out of range: nothing
    EXPECT_EQ(vlxMaterialGetAutofacetAngle(m), 45);
    vlxMaterialSetEnvrFlags(m, 3);
    EXPECT_EQ(vlxMaterialGetEnvrFlags(m), 3);
    const vlxTEXTURE_PROPS t = {0.5f, 0.25f, 2, 3, 0x1FF};
    vlxMaterialSetTextureProps(m, &t);
    vlxTEXTURE_PROPS back;
    vlxMaterialGetTextureProps(m, &back);
    EXPECT_FLOAT_EQ(back.offsetU, 0.5f);
    EXPECT_FLOAT_EQ(back.repeatV, 3);
    EXPECT_EQ(back.flags, 0xFFu);  // only the low byte is kept
    // Bad input reports nothing and changes nothing.
    vlxMaterialSetColor(nullptr, rgba);
    vlxMaterialSetColor(m, nullptr);
    EXPECT_EQ(vlxMaterialGetShadingType(nullptr), 0);
    EXPECT_EQ(vlxMaterialGetIor(h<vlxMATERIAL>(scene)), 0.0f);
    EXPECT_EQ(vlxMaterialGetId(nullptr), -1);
}

TEST_F(ApiMatTest, FileNamesAndTextureTypes) {
    char b[8] = "keep";
    vlxMaterialGetTextureFilename(m, b, sizeof b);
    EXPECT_STREQ(b, "keep");  // no file: the buffer stays
    vlxMaterialSetTextureFilename(m, "wood-planks.png");
    vlxMaterialGetTextureFilename(m, b, 1);
    EXPECT_STREQ(b, "keep");  // a size of 1 writes nothing
    vlxMaterialGetTextureFilename(m, b, sizeof b);
    EXPECT_STREQ(b, "wood-pl");
    reinterpret_cast<MaterialNode*>(m)->texFlags |= kMapInUse;
    EXPECT_EQ(vlxMaterialGetTextureType(m), 4);  // an image texture
    // A procedural record follows the material's own type.
    vlxPROCTEXTURE p;
    std::memset(&p, 0xAB, sizeof p);
    p.type = 2;
    vlxMaterialSetTextureType(m, 0);
    MaterialNode* n = reinterpret_cast<MaterialNode*>(m);
    n->texFlags = 0;
    const MaterialNode before = *n;
    vlxMaterialSetProcTexture(m, &p);
    EXPECT_EQ(p.type, 0);
    EXPECT_EQ(std::memcmp(&before.proc, &n->proc, sizeof n->proc), 0);
    vlxMaterialSetTextureType(m, 2);
    p.type = 9;
    vlxMaterialSetProcTexture(m, &p);
    EXPECT_EQ(p.type, 2);
    vlxPROCTEXTURE q;
    vlxMaterialGetProcTexture(m, &q);
    EXPECT_EQ(q.type, 2);
}

TEST_F(ApiMatTest, CopiesTakeTheirOwnScript) {
    ASSERT_EQ(vlxSobjCreateScript(h<vlxSOBJ>(m)), 0);
    vlxMATERIAL* c = nullptr;
    ASSERT_EQ(vlxMaterialCreateCopy(&c, m), 0);
    void* s1 = animGetScript(m);
    void* s2 = animGetScript(c);
    ASSERT_NE(s1, nullptr);
    ASSERT_NE(s2, nullptr);
    EXPECT_NE(s1, s2);
    EXPECT_EQ(vlxMaterialsAreEqual(m, c), 1);
    EXPECT_EQ(vlxMaterialsAreEqual(m, nullptr), 0);
    vlxMaterialDestroy(c);
    EXPECT_EQ(vlxMaterialCreateCopy(&c, nullptr), -1);
}

}  // namespace
