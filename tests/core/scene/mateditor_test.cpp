// The material editor's states: the handler's toggles, exclusive texture
// kinds and colour triples, the per-shader memory, and the round trip
// between a material and the states.
#include "core/scene/material/mateditor.h"

#include <cmath>
#include <cstring>

#include "core/scene/material/material.h"
#include "core/ui/stateset.h"
#include "tests/core/scene/scenetest.h"

namespace {
class MatEditorTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        stateResetHandlers();
        matEditorReset();
        matEditorRegister();
    }
    void TearDown() override { stateResetHandlers(); }
    static void rgb(uint16_t first, uint16_t r, uint16_t g, uint16_t b) {
        stateSet(first, r);
        stateSet(uint16_t(first + 1), g);
        stateSet(uint16_t(first + 2), b);
    }
    static uint16_t sv(int16_t i) { return svGet(i); }
};

TEST_F(MatEditorTest, RgbAndHsvTriplesFollowEachOther) {
    const struct {
        uint16_t r, g, b;
        uint16_t h, s, v;
    } kCases[] = {
        {255, 0, 0, 0, 1000, 1000},
        {0, 255, 0, 1200, 1000, 1000},
        {0, 0, 255, 2400, 1000, 1000},
        {255, 255, 0, 600, 1000, 1000},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.h);
        rgb(231, c.r, c.g, c.b);
        EXPECT_EQ(sv(239), c.h);
        EXPECT_EQ(sv(240), c.s);
        EXPECT_EQ(sv(241), c.v);
    }
    // Grey keeps the hue (yellow's, from the last case).
    rgb(231, 128, 128, 128);
    EXPECT_EQ(sv(239), 600);
    EXPECT_EQ(sv(240), 0);
    EXPECT_EQ(sv(241), 502);
    // HSV into RGB for every triple pair: granite colour 2 and summer wood.
    rgb(173, 1800, 500, 1000);
    EXPECT_EQ(sv(187), 127);
    EXPECT_EQ(sv(188), 255);
    EXPECT_EQ(sv(189), 255);
    rgb(268, 0, 1000, 1000);
    EXPECT_EQ(sv(271), 255);
    EXPECT_EQ(sv(272), 0);
    EXPECT_EQ(sv(273), 0);
}

TEST_F(MatEditorTest, TogglesTextureKindsAndEnvironmentFiles) {
    stateSet(159, 0x2);
    stateSet(159, 0x4);
    EXPECT_EQ(sv(159), 0x6);
    stateSet(159, 0x2);
    EXPECT_EQ(sv(159), 0x4);
    // The kinds exclude each other; choosing the active one switches it off.
    stateSet(252, 0x1000);
    EXPECT_EQ(sv(252), 0x1000);
    stateSet(252, 0x400);
    EXPECT_EQ(sv(252), 0x400);
    stateSet(252, 0x400);
    EXPECT_EQ(sv(252), 0);
    const struct {
        const char* name;
        uint16_t e2d;
    } kFiles[] = {{"/tmp/sky.e2d", 1}, {"/tmp/sky.E2D", 1},      {"/tmp/sky.tga", 0},
                  {"/tmp/sky", 0},     {"/tmp/d.ir/sky.e2d", 0}, {"/tmp/sky.e2d.gz", 0}};
    for (const auto& f : kFiles) {
        SCOPED_TRACE(f.name);
        const AtomHandle a = atomIntern(f.name);
        EXPECT_EQ(texIsE2dFile(a), f.e2d);
        stateSet(168, a);
        EXPECT_EQ(sv(167) & 0x1, f.e2d);
        EXPECT_EQ(sv(168), a);
    }
    // The state holds one reference and drops it when replaced.
    const AtomHandle last = sv(168);
    stateSet(168, atomIntern("/tmp/other.tga"));
    EXPECT_EQ(atomRefCount(last), 0);
}

TEST_F(MatEditorTest, ShaderMemoryRestoresAndGreys) {
    stateSet(235, 2);  // phong: its start values
    EXPECT_EQ(sv(236), 10);
    EXPECT_EQ(sv(237), 20);
    stateSet(236, 33);
    stateSet(237, 44);
    stateSet(234, 70);
    stateSet(235, 1);  // flat
    EXPECT_EQ(sv(234), 100);
    for (int16_t i : {236, 237, 238, 242}) EXPECT_TRUE(svIsDisabled(i, 0xFFFF)) << i;
    stateSet(235, 4);  // metal
    EXPECT_EQ(sv(236), 15);
    EXPECT_EQ(sv(237), 90);
    EXPECT_EQ(sv(238), 40);
    EXPECT_FALSE(svIsDisabled(236, 0xFFFF));
    stateSet(235, 2);  // back to phong: what it had
    EXPECT_EQ(sv(236), 33);
    EXPECT_EQ(sv(237), 44);
    EXPECT_EQ(sv(234), 70);
}

TEST_F(MatEditorTest, MaterialRoundTripReportsOnlyRealChanges) {
    stateSet(235, 2);
    rgb(231, 200, 100, 50);
    (void)svSet(230, kFacetAuto);
    (void)svSet(229, 40);
    (void)svSet(257, 300);
    (void)svSet(258, 200);
    const AtomHandle tex = atomIntern("/tmp/wood.tga");
    stateSet(253, tex);
    stateSet(252, 0x2);
    MaterialNode* m = matNewFromEditor();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->red, 200);
    EXPECT_EQ(m->shader, kShaderPhong);
    EXPECT_EQ(m->texFile, tex);
    EXPECT_EQ(m->texRepeatU, 300);
    EXPECT_NEAR(m->facetCos, std::cos(40 * 0.017453292519944444), 1e-6);
    EXPECT_EQ(atomRefCount(tex), 2);  // the state's and the material's
    EXPECT_EQ(matFromEditor(m), 0);
    (void)svSet(243, 1);
    EXPECT_EQ(matFromEditor(m), 1);
    EXPECT_EQ(sv(243), 0);

    // Another editor content, then the material back into the editor.
    rgb(231, 1, 2, 3);
    stateSet(252, 0x2);  // texture off
    EXPECT_EQ(matFromEditor(m), 1);
    EXPECT_EQ(m->texFile, 0);
    EXPECT_EQ(atomRefCount(tex), 1);
    m->texFile = atomAddRef(tex);
    m->texFlags = kMapInUse;
    m->red = 200, m->green = 100, m->blue = 50;
    matToEditor(m);
    EXPECT_EQ(sv(231), 200);
    EXPECT_EQ(sv(239), 200);  // the hue followed (20 degrees)
    EXPECT_EQ(sv(252), 0x2);
    EXPECT_EQ(sv(253), tex);
    EXPECT_EQ(sv(229), 40);
    EXPECT_EQ(matFromEditor(m), 0);
    matToEditor(m);  // the same file again takes no second reference
    EXPECT_EQ(atomRefCount(tex), 2);

    // A flat material leaves the surface values and faceting alone.
    (void)svSet(236, 77);
    (void)svSet(230, kFacetSmooth);
    m->shader = kShaderFlat;
    m->ka = 5;
    m->facet = kFacetFaceted;
    matToEditor(m);
    EXPECT_EQ(sv(236), 77);
    EXPECT_EQ(sv(230), kFacetSmooth);
    matDelete(m);
}

TEST_F(MatEditorTest, ProceduralParametersGoBothWays) {
    stateSet(252, 0x800);  // wood
    rgb(264, 10, 20, 30);
    (void)svSet(275, uint16_t(-50));  // signed
    (void)svSet(286, 7);
    MaterialNode* m = matNewFromEditor();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->procKind, 3);
    EXPECT_EQ(m->proc.wood.lightColor[1], 20);
    EXPECT_EQ(m->proc.wood.lightDarkRatio, -50.0f);
    EXPECT_EQ(m->proc.wood.seed, 7);
    // Another choice and other values, then the wood material back.
    stateSet(252, 0x1000);
    rgb(264, 0, 0, 0);
    (void)svSet(275, 0);
    matToEditor(m);
    EXPECT_EQ(sv(252), 0x800);
    EXPECT_EQ(sv(264), 10);
    EXPECT_EQ(sv(275), uint16_t(-50));
    EXPECT_EQ(sv(261), 2100);  // the spring wood hue followed its colour
    stateSet(252, 0x1000);     // granite instead
    EXPECT_EQ(matFromEditor(m), 1);
    EXPECT_EQ(m->procKind, 1);
    matDelete(m);
}

TEST_F(MatEditorTest, EditedMaterialIsClearedWhenItDies) {
    MaterialNode* m = matNewFromEditor();
    ASSERT_NE(m, nullptr);
    (void)svDisable(64, 0x7C0);
    matEditedSet(m);
    EXPECT_EQ(matEditedGet(), m);
    EXPECT_FALSE(svIsDisabled(64, 0x7C0));
    matDelete(m);
    EXPECT_EQ(matEditedGet(), nullptr);
    EXPECT_TRUE(svIsDisabled(64, 0x7C0));
}

}  // namespace
