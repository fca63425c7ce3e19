/*
 * Checks the built-in procedure table, the light geometry helpers and the light procedures against
 * values worked out by hand or by an independent model. The light tests place samples in a Bench
 * first, then call its light(), which makes an instance from a description text, prepares and
 * transforms it, and at once stores direction and colour per sample in a new LightRecord. Samples
 * set after that call do not change the record. Tests then read the records, or call the
 * instance's slots directly to see how state such as a shadow filter alters later shading.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/render/camera.h"
#include "core/render/image_desc.h"
#include "core/render/lights/light_common.h"
#include "core/render/lights/light_geom.h"
#include "core/render/procs/builtin.h"
#include "core/render/table.h"
#include "tests/core/render/shaders/shaders_fixture.h"

namespace vlr {
namespace {

// Pins both the order and the number of the table entries: names run alphabetically regardless of
// case, except userDef, which comes last. Each name must also create an instance with a parameter
// list and declare itself without raising a report.
TEST(ProcTable, EveryNameResolvesInTableOrder) {
    const char* kNames[] = {
        "ADS",          "ambient",       "bumpmap",     "bvec",   "cinterp", "diffuse",
        "directed",     "environment",   "errorShader", "flat",   "fog",     "granite",
        "grooves",      "infinite",      "inset",       "lirp",   "local",   "marble",
        "metal",        "opacity",       "overlay",     "phong",  "ramp",    "shadow",
        "select",       "slide",         "sphere",      "spot",   "texture", "trueFlat",
        "trueGouraudR", "trueGouraudRT", "wood",        "userDef"};
    const ProcRecord* t = builtInProcs();
    int n = 0;
    for (; t[n].name != nullptr; ++n) ASSERT_STREQ(t[n].name, kNames[n]) << n;
    EXPECT_EQ(n, 34);
    test::ProcEnv env;
    for (const char* name : kNames) {
        SCOPED_TRACE(name);
        ProcInstance* p = procNewInstance(&env.view);
        ASSERT_EQ(procCreateByName(env.ctx, name, p), 0u);
        ASSERT_NE(p->params, nullptr);
        uint32_t mask = 0;
        uint16_t type = 99;
        const RenderStatus rc = p->slots.declare(p, &mask, &type);
        // userDef needs a name; the others declare with their defaults.
        EXPECT_EQ(rc, std::string(name) == "userDef" ? rsInfoMissing : 0u);
        // These instances belong to no directory, so the test destroys each one itself.
        p->obj.destroy(&p->obj);
    }
    EXPECT_TRUE(env.ctx != nullptr && test::Reports::list().empty());
}

// The falloff rows fix three rules: a constant term alone leaves the colour unchanged (2 at
// distance 3 still gives 1), a linear term hides the quadratic one (0,1,5 at distance 4 gives 1/4,
// not 1/84), and the factor never exceeds 1 (1/0.5 is held at 1).
TEST(LightGeometry, FalloffPerpendicularsAndCorners) {
    test::Bench b;
    const float L[3] = {0, 0, 0};
    const struct {
        float c[3];
        float dist, want;
    } kFalloff[] = {
        {{2, 0, 0}, 3, 1.0f},  {{0, 1, 0}, 0.5f, 1.0f}, {{0, 1, 0}, 4, 0.25f},
        {{0, 1, 5}, 4, 0.25f}, {{0, 0, 1}, 2, 0.25f},   {{1, 0, 0}, 9, 1.0f},
    };
    for (const auto& c : kFalloff) {
        // With the light at the origin, the x coordinate is the distance itself.
        b.sc->position[0] = c.dist, b.sc->position[1] = 0, b.sc->position[2] = 0;
        float col[4] = {0.8f, 0.4f, 0.2f, 1};
        falloff(L, b.sc, 1, col, c.c);
        EXPECT_FLOAT_EQ(col[0], 0.8f * c.want) << c.c[0] << c.c[1] << c.c[2] << " at " << c.dist;
        // Alpha starts at 1, so it ends up holding the bare factor.
        EXPECT_FLOAT_EQ(col[3], c.want);
    }
    float out[3];
    const float y[3] = {0, 1, 0}, x[3] = {1, 0, 0};
    perpendicularUnit(y, out);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>({1, 0, 0}));
    perpendicularUnit(x, out);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>({0, 1, 0}));
    // A 90 degree field of view gives a half width of tan 45 = 1 at the near plane and 10 at the
    // far plane.
    RenderCamera cam{};
    cam.projection = kCameraPerspective;
    cam.fieldOfView = 90;
    cam.nearDist = 1;
    cam.farDist = 10;
    ImageDesc img{};
    img.xRes = img.yRes = 2;
    img.pixelAspectX = img.pixelAspectY = 1;
    float corners[8][3];
    lightCameraCorners(&cam, &img, corners);
    // Near corners come first, then the far ones in the same order, with x changing slowest.
    const float want[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i][0], want[i][0], 1e-6);
        EXPECT_NEAR(corners[i][1], want[i][1], 1e-6);
        EXPECT_EQ(corners[i][2], 1);
        EXPECT_NEAR(corners[4 + i][0], 10 * want[i][0], 1e-5);
        EXPECT_EQ(corners[4 + i][2], 10);
    }
}

TEST(SpotLight, ConeAndClamps) {
    // A spot at the origin shining along +z; samples at distance 100 at
    // several angles off the axis, and one behind the light.
    const float kDeg[] = {0, 10, 17, 22, 26, 29, 35, 180};
    test::Bench b;
    for (int i = 0; i < 8; ++i) {
        const double a = kDeg[i] * M_PI / 180;
        const float pos[3] = {static_cast<float>(100 * std::sin(a)), 0,
                              static_cast<float>(100 * std::cos(a))};
        const float n[3] = {0, 0, -1};
        b.sample(i, pos, n);
    }
    ASSERT_EQ(b.light("spot direction=0,0,1 inner=30 outer=60 color=1,0.5,0.25,1", 8), 0u);
    const LightRecord& rec = b.lights[0];
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(kDeg[i]);
        // The angles in the text are full cone angles, so the soft edge runs from 15 to 30 degrees
        // off the axis. The model returns table units from 0 to 255, hence the factor 255 on the
        // shaded colour.
        const float a = test::coneFactor(30, 60, 1024, kDeg[i]);
        EXPECT_NEAR(rec.colours[4 * i] * 255, a, 0.01);
        EXPECT_NEAR(rec.colours[4 * i + 1] * 255, 0.5f * a, 0.01);
        // Directions point from the sample to the light, opposite to the way the spot shines, so
        // the on-axis sample has z = -1.
        EXPECT_NEAR(rec.directions[3 * i + 2], -std::cos(kDeg[i] * M_PI / 180), 1e-5);
    }
    EXPECT_EQ(rec.colours[0], 1.0f) << "on the axis: the first element, 255";
    EXPECT_EQ(rec.colours[4 * 7], 0.0f) << "behind the light: 0";
    EXPECT_GT(rec.colours[4 * 4], 0.05f) << "26 degrees lies in the soft edge";
    EXPECT_LT(rec.colours[4 * 4], 0.95f);
    // Clamps and the filter grid, read back from the parameters.
    const struct {
        const char* text;
        float inner, outer;
        int32_t side;
    } kClamps[] = {
        {"spot direction=0,0,1 inner=50 outer=30", 50, 50, 3},
        {"spot direction=0,0,1 inner=200 outer=10 numSamples=16", 160, 160, 4},
        {"spot direction=0,0,1 inner=-5 outer=300 numSamples=0", 0, 160, 1},
    };
    // Preparing writes the limited values back into the parameters. Angles are kept within 0 to
    // 160 and outer is raised to at least inner, so 200 and 10 both become 160. numSamples is
    // replaced by the side of the grid: 16 becomes 4, 0 becomes 1, and 3 results when it is not
    // given.
    for (const auto& c : kClamps) {
        SCOPED_TRACE(c.text);
        ProcInstance* p = b.make(c.text);
        ASSERT_EQ(p->slots.prepare(p, 0), 0u);
        // Finds a parameter's storage by name; the list ends at a null name.
        auto value = [&](const char* key) {
            for (ParamDescriptor* d = p->params; d->name; ++d)
                if (std::strcmp(d->name, key) == 0) return d->cell->storage;
            return static_cast<void*>(nullptr);
        };
        EXPECT_EQ(*static_cast<float*>(value("inner")), c.inner);
        EXPECT_EQ(*static_cast<float*>(value("outer")), c.outer);
        EXPECT_EQ(*static_cast<int32_t*>(value("numSamples")), c.side);
    }
    ProcInstance* zero = b.make("spot");
    EXPECT_EQ(zero->slots.prepare(zero, 0), rsInvalidVector) << "the direction must be given";
}

TEST(SpotLight, FalloffAndShadowFilters) {
    test::Bench b;
    const float pos[3] = {0, 0, 4}, n[3] = {0, 0, -1};
    b.sample(0, pos, n);
    // The sample is 4 away, so linear falloff scales 0.8 by 1/4.
    ASSERT_EQ(b.light("spot direction=0,0,1 falloff=0,1,0 color=0.8,0.8,0.8,1", 1), 0u);
    EXPECT_FLOAT_EQ(b.lights[0].colours[0], 0.8f * 0.25f);
    ProcInstance* p = b.lights[0].instance;
    // Red 0.5 dims only the red channel, while alpha 0.5 with the count 2 scales red, green and
    // blue alike by 0.25. The 0.25 left in alpha comes from the falloff.
    const ShadowFilter f{{0.5f, 1.0f, 1.0f, 0.5f}, 2};
    ASSERT_EQ(p->slots.applyShadowFilter(p, &f), 0u);
    float c[4];
    ASSERT_EQ(p->slots.shade(p, b.sc, c, 1), 0u);
    EXPECT_FLOAT_EQ(c[0], 0.8f * 0.25f * 0.5f * 0.25f);
    EXPECT_FLOAT_EQ(c[1], 0.8f * 0.25f * 0.25f);
    EXPECT_FLOAT_EQ(c[3], 0.25f) << "alpha keeps its value";
    // A fully opaque filter clears alpha as well as the colour.
    const ShadowFilter opaque{{1, 1, 1, 1.0f}, 1};
    ASSERT_EQ(p->slots.applyShadowFilter(p, &opaque), 0u);
    ASSERT_EQ(p->slots.shade(p, b.sc, c, 1), 0u);
    EXPECT_EQ(std::vector<float>(c, c + 4), std::vector<float>({0, 0, 0, 0}));
    // The filter stays on the instance between shade calls until this reset, after which the
    // unshadowed 0.2 returns.
    ASSERT_EQ(p->slots.resetShadowing(p), 0u);
    ASSERT_EQ(p->slots.shade(p, b.sc, c, 1), 0u);
    EXPECT_FLOAT_EQ(c[0], 0.8f * 0.25f);
}

TEST(Lights, EachKindGivesItsDirectionAndColour) {
    test::Bench b;
    // A 3-4-5 triangle: the distance to the origin is 50 and the unit direction back to it is
    // (-0.6, -0.8, 0). The sample also lies exactly on the axis of the directed light below.
    const float pos[3] = {30, 40, 0}, n[3] = {0, 0, -1};
    b.sample(0, pos, n);
    // Local light at the origin: direction towards it, colour as given, and
    // linear falloff at distance 50.
    ASSERT_EQ(b.light("local color=0.5,0.6,0.7,1", 1), 0u);
    ASSERT_EQ(b.light("local falloff=0,0.1,0 color=1,1,1,1", 1), 0u);
    // The length 2 checks normalization. Unlike the spot's, this direction is reported with its
    // sign unchanged.
    ASSERT_EQ(b.light("infinite direction=0,0,-2 color=0.3,0.3,0.3,1", 1), 0u);
    ASSERT_EQ(b.light("ambient color=0.1,0.2,0.3,1", 1), 0u);
    ASSERT_EQ(b.light("sphere position=0,0,0 radius=5 color=0.9,0.9,0.9,1", 1), 0u);
    ASSERT_EQ(b.light("directed position=0,0,0 direction=0.6,0.8,0 color=0.4,0.4,0.4,1", 1), 0u);
    const auto& l = b.lights;
    EXPECT_NEAR(l[0].directions[0], -0.6f, 1e-6);
    EXPECT_NEAR(l[0].directions[1], -0.8f, 1e-6);
    EXPECT_FLOAT_EQ(l[0].colours[1], 0.6f);
    EXPECT_FLOAT_EQ(l[1].colours[0], 1.0f / 5.0f) << "1 / (0.1 x 50)";
    EXPECT_EQ(std::vector<float>(l[2].directions, l[2].directions + 3),
              std::vector<float>({0, 0, -1}));
    EXPECT_FLOAT_EQ(l[2].colours[0], 0.3f);
    // Bit 0x100 of the requirement mask marks a light without direction; Bench::light then skips
    // lightDirection, which would fail as shown below.
    EXPECT_EQ(l[3].sampleFlags, kLightNoDirection);
    EXPECT_EQ(l[3].instance->requirementMask, 0x100u);
    EXPECT_FLOAT_EQ(l[3].colours[2], 0.3f);
    float dir[3];
    EXPECT_EQ(l[3].instance->slots.lightDirection(l[3].instance, b.sc, dir, 1),
              rsLightHasNoDirection);
    EXPECT_FLOAT_EQ(l[4].colours[0], 0.9f) << "without shadow rays: the current colour";
    EXPECT_NEAR(l[4].directions[0], -0.6f, 1e-6);
    EXPECT_FLOAT_EQ(l[5].colours[0], 0.4f) << "without a profile table: the current colour";
    EXPECT_EQ(l[2].instance->requirementMask, 0u) << "a constant light";
}

}  // namespace
}  // namespace vlr
