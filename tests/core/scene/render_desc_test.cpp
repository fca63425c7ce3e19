// The descriptions the scene model writes for the renderer, rendered: every
// material chain (plain, textured, overlaid, bumped, environment, vertex
// colours, the three solid textures, rectangle layers) under every light
// kind the light node writes, on a lit quad, without any report.
#include <cstring>
#include <string>
#include <vector>

#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/light.h"
#include "tests/core/render/shaders/render_fixture.h"
#include "tests/core/scene/scenetest.h"

namespace {

// The error callback below captures nothing, so it needs a list it can reach without being handed
// one. The list outlives a single render.
std::vector<vlr::RenderStatus>& reports() {
    static std::vector<vlr::RenderStatus> v;
    return v;
}

// Writes the two image files anew before each test. The assertions in SetUp are fatal, so the test
// body does not run if a file can't be written.
class RenderDescTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        tex = sceneTempPath("desc_wood.tga");
        bump = sceneTempPath("desc_bumps.tga");
        std::vector<uint8_t> rgb(16 * 16 * 3);
        // 37 is odd, so the bytes run through all 256 values before repeating, and the 768 bytes
        // hold that cycle three times. For example i = 7 gives 259, kept as 3.
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 37) & 0xFF);
        ASSERT_TRUE(vlr::test::writeTarga(tex, 16, 16, rgb));
        ASSERT_TRUE(vlr::test::writeTarga(bump, 16, 16, rgb));
        (void)svSet(435, 12);
    }
    // The caller owns the material and frees it with matDelete. Colour and lighting numbers are
    // the same for every shader, so chains differ only in what the test sets afterwards.
    MaterialNode* plain(uint8_t shader) {
        MaterialNode* m = matNewPlain();
        m->texFrame = m->envFrame = m->bumpFrame = -1;
        m->shader = shader;
        m->red = 200, m->green = 100, m->blue = 50;
        m->ka = 20, m->ks = 30, m->exp = 20;
        return m;
    }
    std::string tex, bump;
};

// Holds its own copies of the texts, because the buffers they are written to are used again for
// the next chain.
struct Chain {
    std::string what;
    std::vector<std::string> texts;
};

// Renders the chain (entry 0 the surface) under the light texts; returns
// the reports.
std::vector<vlr::RenderStatus> render(const Chain& c, const std::vector<std::string>& lights) {
    using namespace vlr;
    // Reports of the previous render would otherwise count against this one.
    reports().clear();
    test::ScanScene s(16, 16, 1);
    // Installed before surfaces and lights are set up, so errors raised while their texts are
    // processed are collected too, not just those of the run.
    contextSetErrorCallback(s.ctx, [](RenderStatus st, uint32_t) {
        reports().push_back(st);
        return 0;
    });
    // These arrays only borrow the characters; c and lights must stay alive and unchanged while
    // the scene reads them.
    std::vector<const char*> t;
    for (const std::string& x : c.texts) t.push_back(x.c_str());
    s.surfaces(t);
    std::vector<const char*> l;
    for (const std::string& x : lights) l.push_back(x.c_str());
    test::setLights(s, l);
    EXPECT_EQ(rendererAddPrimitive(
                  s.r, test::texRect(s, 0, 0, 16, 16, 0, 0, 1, 1, 0, 8, 1000, true), nullptr),
              0u);
    EXPECT_EQ(s.run(), 0u);
    return reports();
}

TEST_F(RenderDescTest, EveryMaterialAndLightRendersWithoutReports) {
    std::vector<Chain> chains;
    // Describes the material as it is at the moment of the call and stores the result, so the
    // caller may go on changing the same material. A failed assertion leaves just this lambda: the
    // chain is missing, but the test carries on.
    auto add = [&](const std::string& what, MaterialNode* m, MaterialNode* bumpSource,
                   int32_t vertexColours) {
        static char buffer[8192];
        char* table[16] = {};
        int32_t count = 0;
        ASSERT_NE(matToRenderDesc(m, bumpSource, buffer, table, &count, 0, 1, 0, 1, 0,
                                  vertexColours, -1, nullptr),
                  nullptr)
            << what;
        Chain c{what, {}};
        for (int32_t i = 0; i < count; ++i) c.texts.push_back(table[i]);
        chains.push_back(c);
    };
    for (uint8_t shader : {kShaderFlat, kShaderPhong, kShaderMetal}) {
        MaterialNode* m = plain(shader);
        add("plain " + std::to_string(shader), m, nullptr, 0);
        // Settings pile up on one material: the overlay chain keeps this texture, and the
        // environment chain keeps the texture, overlay and bump.
        m->texFile = atomIntern(tex.c_str());
        add("textured " + std::to_string(shader), m, nullptr, 0);
        m->texFlags = kTexOverlay;
        m->bumpFile = atomIntern(bump.c_str());
        add("overlay and bump " + std::to_string(shader), m, m, 0);
        m->envFile = atomIntern(tex.c_str());
        add("environment " + std::to_string(shader), m, m, 0);
        matDelete(m);
    }
    MaterialNode* v = plain(kShaderPhong);
    // Vertex colours are switched on by the argument, not by a field, so the solid textures below
    // can use the same material without them.
    add("vertex colours", v, nullptr, 1);
    for (int16_t kind : {1, 2, 3}) {
        v->procKind = kind;
        add("solid " + std::to_string(kind), v, nullptr, 0);
    }
    matDelete(v);
    {
        MaterialNode* rect = plain(kShaderFlat);
        MaterialNode* base = plain(kShaderPhong);
        base->bumpFile = atomIntern(bump.c_str());
        static char buffer[4096];
        char* table[16] = {};
        int32_t count = 0;
        ASSERT_NE(matToRenderDescLayers(rect, base, buffer, table, &count, 0.25f, 0.75f, 0.5f, 1.0f,
                                        nullptr),
                  nullptr);
        // The layers leave entry `count` for the base material's chain.
        Chain c{"layers", {}};
        for (int32_t i = 0; i < count; ++i) c.texts.push_back(table[i]);
        char* baseTable[16] = {};
        // The base chain continues the numbering. If the layers took entries 0 and 1, the base
        // starts at slot 2 of baseTable, and its first two slots stay null, which is why the copy
        // loop starts at count.
        int32_t next = count;
        static char baseBuffer[4096];
        ASSERT_NE(matToRenderDesc(base, base, baseBuffer, baseTable, &next, 0, 1, 0, 1, 0, 0, -1,
                                  nullptr),
                  nullptr);
        for (int32_t i = count; i < next; ++i) c.texts.push_back(baseTable[i]);
        chains.push_back(c);
        matDelete(rect);
        matDelete(base);
    }
    // Every light kind the light node writes, with and without shadows.
    std::vector<std::string> lights;
    // Three kinds, each with shadows off and on, give six lights; with the ambient one added
    // later, every chain is rendered under seven lights at once.
    for (uint16_t kind : {kLightInfinite, kLightLocal, kLightSpot}) {
        for (int32_t shadows : {0, 1}) {
            void* obj = nullptr;
            ASSERT_EQ(lightCreate(&obj, nullptr), 0);
            auto* l = static_cast<LightNode*>(obj);
            l->kind = kind;
            l->color[0] = l->color[1] = l->color[2] = 255;
            l->intensity = 1;
            const float pos[3] = {0, 0, -50}, z[3] = {0, 0, 1};
            // The first three floats of axes take the position and those from index 9 the z axis:
            // the light stands at z = -50 and points along +z.
            std::memcpy(l->head.axes, pos, sizeof pos);
            std::memcpy(l->head.axes + 9, z, sizeof z);
            l->cone = 1.0f;
            l->innerFraction = 0.8f;
            // Falloff follows the shadow switch, so the two passes cover both settings of each,
            // but not the mixed pairs.
            l->falloff = shadows;
            l->shadowBits = static_cast<uint16_t>(shadows);
            l->shadowMode = kShadowRaytraced;
            char buf[1024];
            lightFormatRenderAttrs(l, buf, shadows, 16, 16, 1);
            // Stored as a string copy, since buf ends with this pass.
            lights.push_back(buf);
            (void)nodeDeleteTree(l);
        }
    }
    lights.push_back("ambient color=0.2,0.2,0.2");
    for (const Chain& c : chains) {
        SCOPED_TRACE(c.what + ": " + c.texts[0]);
        // The message is evaluated only on failure, after render has returned, and the shared list
        // still holds that render's reports.
        EXPECT_TRUE(render(c, lights).empty())
            << reports().size() << " reports, the first " << std::hex
            << (reports().empty() ? 0 : reports()[0]);
    }
}

}  // namespace
