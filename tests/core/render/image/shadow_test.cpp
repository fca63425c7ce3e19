// Shadow maps end to end: the depth renderer renders the maps of the
// shadow-casting lights of a scene (a sphere over a floor), the map reads
// back through the table layer, and the scanline renderer with shadow maps
// on darkens the floor under the sphere and nowhere else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/render/scan/scan_internal.h"
#include "core/render/table.h"
#include "core/render/table_cache.h"
#include "pov_scene.h"
#include "tests/common/testtemp.h"

namespace vlr {
namespace {

using povscene::Picture;

constexpr float kFloorY = -220;

Primitive* floorQuad(RenderContext* ctx, float half) {
    const float xs[4] = {-half, -half, half, half}, zs[4] = {-half, half, half, -half};
    PolygonDesc desc = {4, 6};
    void* data = nullptr;
    if (primNewData(ctx, kPrimPolygon, &desc, &data) != 0) return nullptr;
    auto* pd = static_cast<PolygonData*>(data);
    pd->layout = kHasNormal;
    for (int i = 0; i < 4; ++i) {
        float* v = pd->vertices + 6 * i;
        v[0] = xs[i], v[1] = kFloorY, v[2] = zs[i];
        v[3] = 0, v[4] = 1, v[5] = 0;
    }
    pd->attribute = 1;
    Primitive* p = nullptr;
    if (primCreate(ctx, &p, pd, kPrimPolygon) != 0) return nullptr;
    p->flags |= kPrimMadeByLibrary;
    return p;
}

RenderStatus addSphere(Renderer* r, RenderContext* ctx, const float c[3], float radius,
                       uint32_t flags = 0) {
    void* data = nullptr;
    if (RenderStatus rc = primNewData(ctx, kPrimSphere, nullptr, &data); rc != 0) return rc;
    auto* d = static_cast<SphereData*>(data);
    *d = SphereData{{c[0], c[1], c[2]}, radius, {0, 1, 0}, {1, 0, 0}, 0, 0, 32};
    Primitive* prim = nullptr;
    if (RenderStatus rc = primCreate(ctx, &prim, d, kPrimSphere); rc != 0) return rc;
    prim->flags |= kPrimMadeByLibrary | flags;
    const float box[6] = {c[0] - radius, c[1] - radius, c[2] - radius,
                          c[0] + radius, c[1] + radius, c[2] + radius};
    return rendererAddPrimitive(r, prim, box);
}

struct ShadowScene {
    std::string light;
    int16_t filter = 1;
    uint32_t sphereFlags = 0;
};

// Renders the scene with renderer kind `kind` (depth or scanline) sharing
// `cache`; the picture is filled by the scanline kind only.
RenderStatus renderKind(const ShadowScene& sc, int32_t kind, const char* options, TableCache* cache,
                        Picture* out) {
    RenderContext* ctx = nullptr;
    if (RenderStatus rc = createRenderContext(&ctx); rc != 0) return rc;
    povscene::Scene s;
    s.width = 320, s.height = 240;
    RenderCamera* cam = povscene::makeCamera(s);
    ImageDesc img{};
    img.xRes = 320, img.yRes = 240;
    img.pixelAspectX = 320, img.pixelAspectY = 240;
    img.filterType = sc.filter;
    img.rayTraceFilterType = 1;
    std::vector<uint8_t> row(320 * 4, 0);
    void* cell = row.data();
    img.rowBuffer = &cell;
    out->w = 320, out->h = 240;
    out->rgba.assign(320 * 240 * 4, 0);
    Renderer* r = nullptr;
    RenderStatus rc = rendererCreate(ctx, kind, &r, 0, &img, cam, cache, options);
    if (rc == 0) {
        if (kind == kRendererScanline)
            rendererSetOutputCallbacks(r, nullptr, povscene::Gather::row, nullptr);
        std::vector<std::string> texts = {"diffuse color=0.9,0.3,0.2,1 ka=0.1 kd=0.9",
                                          "diffuse color=0.8,0.8,0.8,1 ka=0.1 kd=0.9"};
        rc = povscene::setSurfaces(r, texts);
        std::string l0 = sc.light, l1 = "ambient color=1,1,1";
        char* lights[2] = {l0.data(), l1.data()};
        if (rc == 0) rc = rendererLightProcs(r, lights, 2, nullptr, 0);
        const float c[3] = {0, 0, 0};
        if (rc == 0) rc = addSphere(r, ctx, c, 150, sc.sphereFlags);
        const float box[6] = {-1500, kFloorY, -1500, 1500, kFloorY, 1500};
        if (rc == 0) rc = rendererAddPrimitive(r, floorQuad(ctx, 1500), box);
        povscene::Gather::target() = out;
        if (rc == 0) rc = rendererRun(r, 0);
        const RenderStatus d = rendererDestroy(r);
        if (rc == 0) rc = d;
    }
    libRelease(&cam->obj);
    destroyRenderContext(ctx);
    return rc;
}

int grey(const Picture& p, int x, int y) {
    const uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.w + x) * 4];
    return (px[0] + px[1] + px[2]) / 3;
}

class Shadows : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vlxshadowXXXXXX";
        ASSERT_NE(testMkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(createTableCache(&cache), 0u);
    }
    void TearDown() override {
        setDepthMapDirectory(nullptr);
        (void)destroyTableCache(cache);
        (void)std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string dir;
    TableCache* cache = nullptr;
};

// The floor straight under the sphere (image column 160, row 156) and a
// floor point well away from it (column 260, row 156), with the light above.
void expectShadowUnderSphere(const Picture& lit, const Picture& plain) {
    const int under = grey(lit, 160, 156), away = grey(lit, 262, 156);
    EXPECT_LT(under, away / 2) << "under " << under << " away " << away;
    EXPECT_GT(grey(plain, 160, 156), away / 2);  // without maps the floor there is lit
    EXPECT_NEAR(grey(plain, 262, 156), away, 3);
}

TEST_F(Shadows, SpotLightMapFileCastsShadowOnFloor) {
    const std::string map = dir + "/spot.dep";
    ShadowScene sc;
    sc.light = "spot position=0,1200,0 direction=0,-1,0 inner=70 outer=80 flags=6 sMapName=" + map;
    Picture unused, lit, plain;
    ASSERT_EQ(renderKind(sc, kRendererDepth, nullptr, cache, &unused), 0u);
    // The map reads back through the table layer, as depths and as grey.
    RenderContext* ctx = nullptr;
    ASSERT_EQ(createRenderContext(&ctx), 0u);
    Table* depth = nullptr;
    ASSERT_EQ(newTableObject(&depth, ctx, kMemResident), 0u);
    ASSERT_EQ(createTableFromFile(depth, kDataDepth, "d", nullptr, map.c_str(), nullptr), 0u);
    const auto* rec = static_cast<const DepthMapRecord*>(depth->levelInfo);
    float nearD, farD, lo, hi;
    std::memcpy(&nearD, &rec->words[0], 4);
    std::memcpy(&farD, &rec->words[1], 4);
    std::memcpy(&lo, &rec->words[2], 4);
    std::memcpy(&hi, &rec->words[3], 4);
    EXPECT_GT(nearD, 0.0f);
    EXPECT_LE(nearD, 1050.0f);  // the sphere's top is 1050 below the light
    EXPECT_GE(farD, 1420.0f);   // the floor is 1420 below it
    // The nearest depth stored is the midpoint through the sphere.
    EXPECT_GT(lo, 1050.0f);
    EXPECT_LT(lo, 1250.0f);
    EXPECT_GT(hi, 1400.0f);
    EXPECT_EQ(static_cast<int32_t>(rec->words[6]), 256);  // full view width
    Table* g = nullptr;
    ASSERT_EQ(newTableObject(&g, ctx, kMemResident), 0u);
    ASSERT_EQ(createTableFromFile(g, kDataRGBA8, "g", nullptr, map.c_str(), nullptr), 0u);
    ASSERT_EQ(g->resolution[0], depth->resolution[0]);
    const uint8_t* px = g->data;
    const size_t centre =
        (static_cast<size_t>(g->resolution[1] / 2) * g->resolution[0] + g->resolution[0] / 2) * 4;
    EXPECT_EQ(px[centre], px[centre + 1]);  // grey
    EXPECT_EQ(px[centre + 1], px[centre + 2]);
    (void)releaseTable(depth);
    (void)releaseTable(g);
    destroyRenderContext(ctx);
    ASSERT_EQ(renderKind(sc, kRendererScanline, "flags=1", cache, &lit), 0u);
    ASSERT_EQ(renderKind(sc, kRendererScanline, nullptr, cache, &plain), 0u);
    expectShadowUnderSphere(lit, plain);
}

TEST_F(Shadows, LocalAndInfiniteLightMapsThroughTheCache) {
    const struct {
        const char* what;
        std::string light;
    } kLights[] = {
        {"local, six maps",
         "local position=0,1200,0 flags=14 sMapName0=l0 sMapName1=l1 sMapName2=l2 "
         "sMapName3=l3 sMapName4=l4 sMapName5=l5"},
        {"infinite", "infinite direction=0,1,0 flags=14 sMapName=inf xRes=512 yRes=512"},
    };
    for (const auto& c : kLights) {
        SCOPED_TRACE(c.what);
        TableCache* own = nullptr;
        ASSERT_EQ(createTableCache(&own), 0u);
        ShadowScene sc;
        sc.light = c.light;
        Picture unused, lit, plain;
        ASSERT_EQ(renderKind(sc, kRendererDepth, nullptr, own, &unused), 0u);
        const int maps = tableCacheCount(own);
        EXPECT_EQ(maps, std::string(c.what) == "infinite" ? 1 : 6);
        ASSERT_EQ(renderKind(sc, kRendererScanline, "flags=1", own, &lit), 0u);
        ASSERT_EQ(renderKind(sc, kRendererScanline, nullptr, own, &plain), 0u);
        expectShadowUnderSphere(lit, plain);
        (void)destroyTableCache(own);
    }
}

// A light at a slant over the floor: the depth slopes and biases keep the
// open floor from shadowing itself.
TEST_F(Shadows, SlantedLightLeavesTheOpenFloorLit) {
    ShadowScene sc;
    sc.light =
        "spot position=1400,500,-600 direction=-1,-0.5,0.3 inner=100 outer=110 flags=14 "
        "sMapName=slant xRes=512 yRes=512";
    Picture unused, lit, plain;
    ASSERT_EQ(renderKind(sc, kRendererDepth, nullptr, cache, &unused), 0u);
    ASSERT_EQ(renderKind(sc, kRendererScanline, "flags=1", cache, &lit), 0u);
    ASSERT_EQ(renderKind(sc, kRendererScanline, nullptr, cache, &plain), 0u);
    int dark = 0, total = 0;
    for (int y = 170; y < 240; y += 3)
        for (int x = 0; x < 320; x += 3) {
            const int a = grey(plain, x, y), b = grey(lit, x, y);
            if (a < 40) continue;
            ++total;
            dark += b < a * 0.8;
        }
    EXPECT_LT(dark, total / 10);
}

// A primitive with flag 0x400 is left out of the depth maps: it casts no
// shadow.
TEST_F(Shadows, APrimitiveLeftOutOfTheMapsCastsNoShadow) {
    ShadowScene sc;
    sc.light = "spot position=0,1200,0 direction=0,-1,0 inner=70 outer=80 flags=14 sMapName=out";
    sc.sphereFlags = kPrimNoDepthMap;
    Picture unused, lit, plain;
    ASSERT_EQ(renderKind(sc, kRendererDepth, nullptr, cache, &unused), 0u);
    ASSERT_EQ(renderKind(sc, kRendererScanline, "flags=1", cache, &lit), 0u);
    ASSERT_EQ(renderKind(sc, kRendererScanline, nullptr, cache, &plain), 0u);
    EXPECT_NEAR(grey(lit, 160, 156), grey(plain, 160, 156), 3);
}

TEST_F(Shadows, DepthPassEdgeCases) {
    // No shadow-casting light: nothing rendered, no map, status 0.
    ShadowScene none;
    none.light = "spot position=0,1200,0 direction=0,-1,0 flags=4 sMapName=x";
    Picture unused;
    EXPECT_EQ(renderKind(none, kRendererDepth, nullptr, cache, &unused), 0u);
    EXPECT_EQ(tableCacheCount(cache), 0);
    // A light whose "flags" word does not read as flags=%d counts as flags 0.
    ShadowScene odd;
    odd.light = "spot position=0,1200,0 direction=0,-1,0 flagsX=14 sMapName=y";
    EXPECT_EQ(renderKind(odd, kRendererDepth, nullptr, cache, &unused), 0u);
    EXPECT_EQ(tableCacheCount(cache), 0);
    // A shadow light without a map name fails with INVALID_SHADOW_MAP_FILE_NAME.
    ShadowScene unnamed;
    unnamed.light = "spot position=0,1200,0 direction=0,-1,0 flags=14";
    EXPECT_EQ(statusCode(renderKind(unnamed, kRendererDepth, nullptr, cache, &unused)),
              rsInvalidShadowMapFileName);
    // Map sizes from the description are checked before anything is made.
    const struct {
        const char* res;
        RenderStatus code;
    } kSizes[] = {{"xRes=0", rsInvalidArgument},
                  {"yRes=-5", rsInvalidArgument},
                  {"xRes=100000", rsInvalidArgument},
                  {"xRes=30000 yRes=30000", rsNoMemory}};
    for (const auto& c : kSizes) {
        SCOPED_TRACE(c.res);
        ShadowScene big;
        big.light =
            std::string("spot position=0,1200,0 direction=0,-1,0 flags=14 sMapName=big ") + c.res;
        EXPECT_EQ(statusCode(renderKind(big, kRendererDepth, nullptr, cache, &unused)), c.code);
    }
    // A light looking away from everything writes a 0 x 0 map that keeps near
    // and far.
    ShadowScene away;
    away.light = "spot position=0,1200,0 direction=0,1,0 flags=14 sMapName=empty hither=10 yon=500";
    EXPECT_EQ(renderKind(away, kRendererDepth, nullptr, cache, &unused), 0u);
    Table* t = tableCacheFind(cache, "empty", nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->resolution[0], 0);
    EXPECT_EQ(t->resolution[1], 0);
    float nearD, farD;
    std::memcpy(&nearD, &static_cast<DepthMapRecord*>(t->levelInfo)->words[0], 4);
    std::memcpy(&farD, &static_cast<DepthMapRecord*>(t->levelInfo)->words[1], 4);
    EXPECT_EQ(nearD, 10.0f);
    EXPECT_EQ(farD, 500.0f);
}

}  // namespace
}  // namespace vlr
