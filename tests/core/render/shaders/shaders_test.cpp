/*
 * Shades short runs of samples on a test bench and compares the output with values worked out here
 * independently. The main flow is samples first, then lights for that many samples, then a
 * procedure made from its text, then shading, since a light leaves per-sample directions and
 * colours that the shader reads afterwards. A table of light descriptions is crossed with a table
 * of shader formulas, so a new row in either is tested against the whole of the other. Further
 * tests compare sums to the bit, check requirement bits and colour queries, and call the lighting
 * helpers directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/render/shaders/lighting.h"
#include "core/render/shaders/shaders.h"
#include "tests/core/render/shaders/shaders_fixture.h"

namespace vlr {
namespace {

struct Vec {
    float x, y, z;
};

// Divides by the length without a check, so a zero vector comes out as NaN; the callers here pass
// non-zero vectors.
Vec unit(Vec v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}
float dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The reflected view vector of the orthographic view (view vector (0,0,-1)).
Vec reflect(Vec n) {
    // The view vector E is (0,0,-1), so N . E is just -n.z and 2 (N . E) N - E adds 1 to z. For n
    // = (0,0,-1), d is 1 and the result is (0,0,-1): a surface facing the eye reflects straight
    // back.
    const float d = -n.z;
    return {2 * d * n.x, 2 * d * n.y, 2 * d * n.z + 1};
}

// The light arriving at a sample: the unit direction towards the light and
// its colour (grey level), worked out from the light's description.
struct Arrival {
    Vec L;
    float lc;
};

// A light description, how its light arrives at a sample position, and an
// ambient level added beside it.
struct Lighting {
    // The text goes to the bench and the function to the expected value, so both must describe the
    // same light. A number changed in one without the other fails every shader row.
    const char* what;
    std::string text;
    std::function<Arrival(Vec pos)> arrive;
    float amb;
};

Vec towards(Vec from, Vec to) {
    return unit({to.x - from.x, to.y - from.y, to.z - from.z});
}
float distance(Vec a, Vec b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                     (a.z - b.z) * (a.z - b.z));
}

std::vector<Lighting> lightings() {
    // This repeats the position written in the local, directed and sphere texts below. The lambdas
    // that use it capture by value, because they are called after this function has returned.
    const Vec lp = {50, 80, -100};
    return {
        {"infinite along the view", "infinite direction=0,0,-1 color=1,1,1,1",
         [](Vec) {
             return Arrival{{0, 0, -1}, 1.0f};
         },
         0.0f},
        {"infinite from the side", "infinite direction=0.4,0.3,-1 color=0.8,0.8,0.8,1",
         [](Vec) {
             return Arrival{unit({0.4f, 0.3f, -1}), 0.8f};
         },
         0.2f},
        {"infinite from behind", "infinite direction=0,0,1 color=1,1,1,1",
         [](Vec) {
             return Arrival{{0, 0, 1}, 1.0f};
         },
         0.25f},
        {"local", "local position=50,80,-100 color=0.9,0.9,0.9,1",
         [=](Vec p) {
             return Arrival{towards(p, lp), 0.9f};
         },
         0.1f},
        {"local with linear falloff", "local position=50,80,-100 falloff=0,0.005,0",
         [=](Vec p) {
             // The falloff is 1 / (0.005 x distance), capped at 1. For the sample at (0,0,100) the
             // distance is about 221.1, which gives about 0.904; the cap would act only nearer
             // than 200.
             return Arrival{towards(p, lp), std::min(1.0f, 1 / (0.005f * distance(p, lp)))};
         },
         0.0f},
        {"spot, samples in its soft edge",
         "spot position=150,0,-100 direction=0,0,1 inner=60 outer=90 color=1,1,1,1",
         [](Vec p) {
             const Vec L = towards(p, {150, 0, -100});
             // The spot's axis is +z and -L runs from the light to the sample, so the cosine of
             // the angle off the axis is -L.z. The sample at (0,0,100) has L = (0.6,0,-0.8) and
             // lies about 36.9 degrees off the axis.
             const float deg = static_cast<float>(std::acos(-L.z) * 180 / M_PI);
             return Arrival{L, test::coneFactor(60, 90, 1024, deg) / 255.0f};
         },
         0.0f},
        {"directed without a profile",
         "directed position=50,80,-100 direction=0,0,1 color=0.7,0.7,0.7,1",
         [=](Vec p) {
             return Arrival{towards(p, lp), 0.7f};
         },
         0.0f},
        {"sphere", "sphere position=50,80,-100 radius=10 color=0.6,0.6,0.6,1",
         [=](Vec p) {
             return Arrival{towards(p, lp), 0.6f};
         },
         0.3f},
        {"ambient alone", "ambient color=0.5,0.5,0.5,1",
         [](Vec) {
             // A zero direction and zero colour cancel the diffuse and highlight terms. The level
             // 0.5 is supplied by the test through ambientOnly; putting it in amb instead would
             // make the test add a second ambient light.
             return Arrival{{0, 0, 0}, 0};
         },
         0.0f},
    };
}

using Expect = std::function<void(Vec N, Arrival a, float amb, float out[3])>;

TEST(SurfaceShaders, LitSurfacesMatchTheirFormulas) {
    // Given unnormalised for readability and passed through unit() at both uses. All have a
    // negative z, so they face the eye and turn away from the light from behind, whose diffuse
    // term must then clamp to zero.
    const Vec kNormals[] = {{0, 0, -1}, {0.3f, 0.2f, -1}, {-0.7f, 0.1f, -0.5f}, {0.9f, 0, -0.2f}};
    const struct {
        const char* text;
        Expect want;
    } kShaders[] = {
        {"phong",
         [](Vec N, Arrival a, float amb, float o[3]) {
             const float d = std::max(0.0f, dot(N, a.L)) * a.lc;
             const float h = test::hilite(dot(reflect(N), a.L), 0.2f) * a.lc;
             // Diffuse and ambient reach red alone, as the default colour is red, while the
             // highlight is added equally to all three channels.
             o[0] = 0.4f * d + 0.3f * amb + 0.3f * h;
             o[1] = o[2] = 0.3f * h;
         }},
        {"phong color=0.2,0.6,1,1 ka=0.5 kd=0.5 ks=0.8 sp=0.5",
         [](Vec N, Arrival a, float amb, float o[3]) {
             const float d = std::max(0.0f, dot(N, a.L)) * a.lc;
             const float h = test::hilite(dot(reflect(N), a.L), 0.5f) * a.lc;
             const float c[3] = {0.2f, 0.6f, 1};
             for (int k = 0; k < 3; ++k) o[k] = (0.5f * d + 0.5f * amb) * c[k] + 0.8f * h;
         }},
        {"diffuse color=0.5,1,0.25,1",
         [](Vec N, Arrival a, float amb, float o[3]) {
             const float d = std::max(0.0f, dot(N, a.L)) * a.lc;
             const float c[3] = {0.5f, 1, 0.25f};
             for (int k = 0; k < 3; ++k) o[k] = (0.4f * d + 0.3f * amb) * c[k];
         }},
        {"metal color=0.9,0.6,0.2,1",
         [](Vec N, Arrival a, float amb, float o[3]) {
             const float c = std::fabs(N.z);
             const float h = test::hilite(dot(reflect(N), a.L), 0.2f);
             const float col[3] = {0.9f, 0.6f, 0.2f};
             for (int k = 0; k < 3; ++k) {
                 // The highlight's tint runs from the metal's own colour when seen head on (c = 1)
                 // to white at a grazing angle (c = 0). With col 0.2 and c 0.5 it is 1 - 0.5 x 0.8
                 // = 0.6. The ambient part keeps the plain colour.
                 const float tint = 1 - c * (1 - col[k]);
                 o[k] =
                     col[k] * 0.4f * amb + (a.lc > 0 ? tint * std::min(a.lc, 1.0f) * h * 0.6f : 0);
             }
         }},
        {"ADS diffColor=0.2,0.4,0.8,1 ambColor=0.1,0.1,0.1,1",
         [](Vec N, Arrival a, float amb, float o[3]) {
             const float d = std::max(0.0f, dot(N, a.L)) * a.lc;
             float s = dot(reflect(N), a.L);
             const float cut = static_cast<float>(std::pow(0.001, 1.0 / 8));
             const float strength = static_cast<float>(std::sin(0.32 * M_PI / 2));
             // The cut also drops negative cosines, which the even power 8 would otherwise turn
             // into a highlight from a light behind. Above it, s = 0.8 gives 0.8^8 = 0.168, times
             // 0.4818 is about 0.081 under a full light.
             s = s > cut ? static_cast<float>(std::pow(s, 8)) * strength * a.lc : 0.0f;
             const float dc[3] = {0.2f, 0.4f, 0.8f};
             for (int k = 0; k < 3; ++k) o[k] = s + d * dc[k] + 0.1f * amb;
         }},
        {"ADS shininess=0 diffColor=0.2,0.4,0.8,1 ambColor=0.5,0.5,0.5,1",
         [](Vec N, Arrival a, float amb, float o[3]) {
             const float d = std::max(0.0f, dot(N, a.L)) * a.lc;
             const float dc[3] = {0.2f, 0.4f, 0.8f};
             for (int k = 0; k < 3; ++k) o[k] = d * dc[k] + 0.5f * amb;
         }},
    };
    for (const auto& s : kShaders) {
        for (const Lighting& l : lightings()) {
            SCOPED_TRACE(std::string(s.text) + " / " + l.what);
            // A fresh bench for each pair, because lights add up on a bench and those of the
            // previous pair would still shine.
            test::Bench b;
            const int n = 4;
            Vec pos[n];
            for (int i = 0; i < n; ++i) {
                const Vec N = unit(kNormals[i]);
                // Spacing the samples 20 apart along x gives a positional light a different
                // direction at each, so a shader that used one sample's direction for the whole
                // run would be caught.
                pos[i] = {static_cast<float>(20 * i), 0, 100};
                const float p[3] = {pos[i].x, pos[i].y, pos[i].z}, nn[3] = {N.x, N.y, N.z};
                b.sample(i, p, nn);
            }
            ASSERT_EQ(b.light(l.text.c_str(), n), 0u);
            // rfind with start 0 can match only at the beginning, so this tests for a prefix: a
            // text that merely contains the word later does not count.
            const bool ambientOnly = l.text.rfind("ambient", 0) == 0;
            if (l.amb > 0) {
                char light[96];
                std::snprintf(light, sizeof light, "ambient color=%g,%g,%g,1", l.amb, l.amb, l.amb);
                ASSERT_EQ(b.light(light, n), 0u);
            }
            ProcInstance* p = b.make(s.text);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(b.shade(p, n), 0u);
            for (int i = 0; i < n; ++i) {
                float want[3];
                s.want(unit(kNormals[i]), l.arrive(pos[i]), ambientOnly ? 0.5f : l.amb, want);
                // The difference is scaled to 8-bit levels, so the tolerance is one step of a 0 to
                // 255 channel.
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(b.result(i)[k] * 255, want[k] * 255, 1.0)
                        << "sample " << i << " channel " << k;
                EXPECT_EQ(b.result(i)[3], 1.0f);
            }
        }
    }
}

TEST(SurfaceShaders, HandWorkedValues) {
    // Phong with its defaults under a white light along the normal: red 0.4
    // plus the highlight 0.3 x 255/256, green and blue the highlight alone.
    test::Bench b;
    const float pos[3] = {0, 0, 100}, n[3] = {0, 0, -1};
    // This one sample and its light serve the phong, ADS, glass and flat procedures in turn. Each
    // shade call overwrites the result, so the checks have to stay directly after their own call.
    b.sample(0, pos, n);
    ASSERT_EQ(b.light("infinite direction=0,0,-1", 1), 0u);
    ProcInstance* phong = b.make("phong");
    ASSERT_EQ(b.shade(phong, 1), 0u);
    EXPECT_NEAR(b.result(0)[0], 0.4f + 0.3f * 255 / 256, 1e-6);
    EXPECT_NEAR(b.result(0)[1], 0.3f * 255 / 256, 1e-6);
    // ADS with its defaults: e = 3, cut-off 0.001^(1/8) = 0.4217; the
    // highlight along the normal is sin(0.16 pi) = 0.4818 on white.
    ProcInstance* ads = b.make("ADS");
    ASSERT_EQ(b.shade(ads, 1), 0u);
    EXPECT_NEAR(b.result(0)[0], 1 + 0.48175f, 1e-4);
    EXPECT_NEAR(b.result(0)[1], 0.48175f, 1e-4);
    // Transparency 0.25: opacity 0.75, transmission 0.75 x colour + 0.25.
    ProcInstance* glass = b.make("ADS transparency=0.25 diffColor=0.2,0.4,0.8,1 shininess=0");
    float q[8];
    // The opacity is asked for before shading and again after it: a query must give the same
    // answer whether or not the instance has been prepared.
    ASSERT_EQ(glass->slots.query(glass, q, 3), 0u);
    EXPECT_FLOAT_EQ(q[3], 0.75f) << "before prepare";
    ASSERT_EQ(b.shade(glass, 1), 0u);
    EXPECT_FLOAT_EQ(b.result(0)[3], 0.75f);
    // Worked out, 0.75 x 0.2 + 0.25 = 0.4 for red.
    EXPECT_FLOAT_EQ(b.result(0)[4], 0.75f * 0.2f + 0.25f);
    ASSERT_EQ(glass->slots.query(glass, q, 3), 0u);
    EXPECT_FLOAT_EQ(q[3], 0.75f) << "after prepare";
    // type=0: the constant diffuse colour, whatever the lights.
    ProcInstance* flat = b.make("ADS type=0 diffColor=0.2,0.4,0.8,1");
    ASSERT_EQ(b.shade(flat, 1), 0u);
    EXPECT_EQ(std::vector<float>(b.result(0), b.result(0) + 4),
              std::vector<float>({0.2f, 0.4f, 0.8f, 1}));
    // Metal at opacity 0.99 seen at a grazing angle grows opaque, never past 1.
    test::Bench g;
    const float graze[3] = {1, 0, -0.05f};
    g.sample(0, pos, graze);
    ASSERT_EQ(g.light("infinite direction=0,0,-1", 1), 0u);
    ProcInstance* metal = g.make("metal color=0.5,0.5,0.5,0.99");
    ASSERT_EQ(g.shade(metal, 1), 0u);
    EXPECT_GT(g.result(0)[3], 0.99f);
    EXPECT_LE(g.result(0)[3], 1.0f);
}

// Phong under two directed lights and an ambient one, for runs of every
// length up to 11: each output is, to the bit, the steps of the shader one
// light at a time: D = sum of max(0, N . L) x light, S = sum of highlight x
// light, out = (kd D + ka ambient) x colour + ks S. Among the samples a
// highlight cosine exactly at the threshold, one just below it, a normal
// facing away from a light and a NaN normal.
TEST(SurfaceShaders, PhongRunsOfEveryLengthAddLightsInOrder) {
    const float ka = 0.2f, kd = 0.6f, ks = 0.4f, sp = 0.4f, colour[3] = {0.3f, 0.7f, 0.9f};
    // With sp = 0.4 the scale is 3.7 and the threshold about 0.80007. At that cosine (1 - cosine)
    // x scale x 2048 comes to 1515, the first of the zero entries that HighlightTableAndBump
    // checks.
    const float scale = 8 * sp + 0.5f, threshold = 1 - (1515.0f / 2048.0f) / scale;
    for (int32_t n = 1; n <= 11; ++n) {
        SCOPED_TRACE(testing::Message() << "run of " << n);
        test::Bench b;
        for (int32_t i = 0; i < n; ++i) {
            const float pos[3] = {10.0f * i, 5, 100}, nrm[3] = {0.1f * i - 0.4f, 0.3f, -1};
            b.sample(i, pos, nrm);
        }
        ASSERT_EQ(b.light("infinite direction=0,0,-1 color=0.7,0.6,0.5,1", n), 0u);
        ASSERT_EQ(b.light("infinite direction=1,0,0 color=0.5,0.5,0.5,1", n), 0u);
        ASSERT_EQ(b.light("ambient color=0.3,0.4,0.5,1", n), 0u);
        // These writes replace what light() stored, so they must come after the light calls and
        // before shade. The vectors are not unit length; that is harmless here because the
        // expected sums read the same arrays.
        for (int32_t i = 0; i < n; ++i) {  // directions of their own, per sample
            float* L0 = b.lights[0].directions + 3 * i;
            float* L1 = b.lights[1].directions + 3 * i;
            const float a = 0.37f * static_cast<float>(i);
            L0[0] = std::sin(a), L0[1] = 0.2f, L0[2] = std::cos(a);
            L1[0] = -0.6f, L1[1] = std::cos(a), L1[2] = 0.5f;
        }
        float* R = b.sc->reflection;
        float* L = b.lights[1].directions;
        if (n > 1) {  // R . L1 = t exactly at sample 1, a step below t at sample 2
            // With the other two products zero, the dot product is 1 x threshold with no rounding,
            // so the comparison is hit exactly. This has to follow the loop above, which would
            // overwrite the directions.
            R[3] = 0, R[4] = 0, R[5] = 1, L[3] = 0, L[4] = 0, L[5] = threshold;
        }
        if (n > 2) {
            R[6] = 0, R[7] = 0, R[8] = 1, L[6] = 0, L[7] = 0;
            L[8] = std::nextafter(threshold, 0.0f);
        }
        // Index 15 is the x component of sample 5, so the run must be at least six long.
        if (n > 5) b.sc->normal[15] = std::numeric_limits<float>::quiet_NaN();
        ProcInstance* p = b.make("phong color=0.3,0.7,0.9,1 ka=0.2 kd=0.6 ks=0.4 sp=0.4");
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(b.shade(p, n), 0u);
        // Only the first sample's ambient colour is read and used for the whole run, since an
        // ambient light does not vary with position.
        const float* amb = b.lights[2].colours;
        for (int32_t i = 0; i < n; ++i) {
            float D[3] = {0, 0, 0}, S[3] = {0, 0, 0};
            for (int j = 0; j < 2; ++j) {
                const float* Lj = b.lights[j].directions + 3 * i;
                const float* c = b.lights[j].colours + 4 * i;
                const float* N = b.sc->normal + 3 * i;
                const float* Ri = b.sc->reflection + 3 * i;
                float d = N[0] * Lj[0] + N[1] * Lj[1] + N[2] * Lj[2];
                // Written as a comparison so that NaN survives: NaN < 0 is false and d stays NaN,
                // whereas std::max(0.0f, d) would return 0 and the expected value would no longer
                // be NaN.
                if (d < 0) d = 0;
                const float h =
                    hiliteLookup(Ri[0] * Lj[0] + Ri[1] * Lj[1] + Ri[2] * Lj[2], scale, threshold);
                for (int k = 0; k < 3; ++k) {
                    D[k] += d * c[k];
                    S[k] += h * c[k];
                }
            }
            for (int k = 0; k < 3; ++k) {
                // The order of the operations is part of the test. Float addition and
                // multiplication round at each step, so regrouping this line, or adding the lights
                // in another order above, can change the last bit and fail the exact comparison.
                const float want = (D[k] * kd + amb[k] * ka) * colour[k] + S[k] * ks;
                const float got = b.result(i)[k];
                if (std::isnan(want)) {
                    EXPECT_TRUE(std::isnan(got)) << "sample " << i << " channel " << k;
                } else {
                    EXPECT_EQ(got, want) << "sample " << i << " channel " << k;
                }
            }
            EXPECT_EQ(b.result(i)[3], 1.0f);
        }
    }
}

TEST(SurfaceShaders, DeclaredNeedsAndQueries) {
    test::Bench b;
    const struct {
        const char* text;
        // Every bit in has must be set and every bit in lacks clear; a bit in neither is not
        // checked. In these rows 0x400 comes with an opacity below 1, and useXYZ=1 swaps 0x20000
        // for 0x1000.
        uint32_t has, lacks;
    } kCases[] = {
        {"phong", 0x2000 | 0x4000 | 0x200 | 0x800, 0x400 | 0x8},
        {"phong color=1,0,0,0.5 twosided=0", 0x400 | 0x8, 0},
        {"diffuse", 0x2000 | 0x200 | 0x800, 0x4000},
        {"metal", 0x2000 | 0x4000 | 0x8000 | 0x200 | 0x800, 0x400},
        {"ADS", 0x2000 | 0x4000 | 0x200 | 0x800, 0x400},
        {"ADS type=0 transparency=0.5", 16 | 0x400, 0x2000},
        {"wood", 0x20000 | 0x200, 0x1000 | 0x400},
        {"granite useXYZ=1 color4=1,1,1,0.5", 0x1000 | 0x400 | 0x200, 0x20000},
        {"fog", 0x1000, 0},
        {"grooves", 0x2000 | 0x80000 | 0x10000 | 0x8000, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        ProcInstance* p = b.make(c.text);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->requirementMask & c.has, c.has);
        EXPECT_EQ(p->requirementMask & c.lacks, 0u);
    }
    float q[8];
    // The @1 links the colour to the text at index 1 of the list, the wood. A linked colour has no
    // single value to report, hence the status expected from query 3.
    ProcInstance* linked = b.make({"phong color@1", "wood"});
    ASSERT_EQ(linked->slots.query(linked, q, 1), 0u);
    EXPECT_EQ(q[0], 1.0f) << "shadow colour unset and colour linked: white";
    EXPECT_EQ(linked->slots.query(linked, q, 3), rsNoIntrinsicColor);
    ProcInstance* shadow = b.make("shadow color=0.2,0.2,0.2");
    for (int sel : {1, 2, 3}) {
        ASSERT_EQ(shadow->slots.query(shadow, q, sel), 0u);
        EXPECT_EQ(std::vector<float>(q, q + 8),
                  std::vector<float>({0.2f, 0.2f, 0.2f, 1, 0.2f, 0.2f, 0.2f, 1}));
    }
    // A shadow procedure answers colour queries but has no shade function, so its slot must not be
    // called.
    EXPECT_EQ(shadow->slots.shade, nullptr);
}

TEST(LightingBatch, HighlightTableAndBump) {
    const uint8_t* t = hiliteTable();
    const struct {
        int i, v;
    } kEntries[] = {{0, 255}, {1, 254}, {100, 189}, {512, 51}, {1024, 8}, {1514, 1}, {1515, 0}};
    for (const auto& e : kEntries) EXPECT_EQ(t[e.i], e.v) << e.i;
    for (int i = 1515; i < kHiliteEntries; ++i) ASSERT_EQ(t[i], 0) << i;
    // fastLight: s exactly t adds nothing; p = 3 raises s to the 8th.
    const float N[3] = {0, 0, -1}, R[3] = {0, 0, -1}, L[3] = {0, 0.6f, -0.8f};
    const float col[4] = {1, 1, 1, 1};
    float D[3] = {0, 0, 0}, S[3] = {0, 0, 0}, W[1] = {0};
    // R . L is 0.8, equal to the threshold passed, and the highlight needs a cosine strictly above
    // it. The diffuse sum still grows by N . L = 0.8.
    fastLight(N, R, L, col, D, S, 2.0f, 0.8f, 3, 1, W);
    EXPECT_FLOAT_EQ(D[0], 0.8f);
    EXPECT_EQ(S[0], 0.0f);
    fastLight(N, R, L, col, D, S, 2.0f, 0.5f, 3, 1, W);
    // The first call left S at zero, so this is the second call's share alone: 2 x 0.168 = 0.336.
    // D now holds both calls' sums and is not checked again.
    EXPECT_NEAR(S[0], 2.0f * std::pow(0.8f, 8), 1e-6);
    // metalSpecular: 2.0 uses the tint as it is, 0.5 half of it, 0 skips.
    const float h[1] = {0.5f}, light[4] = {2.0f, 0.5f, 0.0f, 1}, tint[3] = {0.4f, 0.4f, 0.4f};
    float sums[3] = {0, 0, 0};
    // The three channels act as three separate cases of one sample: 0.5 x 0.4 = 0.2 with the light
    // capped at 1, 0.5 x 0.5 x 0.4 = 0.1, and nothing.
    metalSpecular(h, light, tint, sums, 1.0f, 1);
    EXPECT_FLOAT_EQ(sums[0], 0.2f);
    EXPECT_FLOAT_EQ(sums[1], 0.1f);
    EXPECT_EQ(sums[2], 0.0f);
    // bump with zero gradients only renormalises and recomputes the view
    // vectors; a slope along u tilts the normal along bumpV.
    test::Bench b;
    const float pos[3] = {0, 0, 10}, n[3] = {0, 0, -2};
    b.sample(0, pos, n);
    // Writes a normal of length 2 straight into the context, so that the first bump call has
    // something to renormalise.
    b.sc->normal[2] = -2;
    const float bu[3] = {1, 0, 0}, bv[3] = {0, 1, 0};
    std::memcpy(b.sc->bumpU, bu, sizeof bu);
    std::memcpy(b.sc->bumpV, bv, sizeof bv);
    const float zero[2] = {0, 0};
    bump(b.sc, zero, 1.0f, 1);
    EXPECT_EQ(std::vector<float>(b.sc->normal, b.sc->normal + 3), std::vector<float>({0, 0, -1}));
    EXPECT_EQ(b.sc->facing[0], 1.0f);
    const float g[2] = {1, 0};
    // Works on the normal the first call left, (0,0,-1). Adding bumpV gives (0,1,-1), which
    // normalises to y = 0.7071 and z = -0.7071.
    bump(b.sc, g, 1.0f, 1);
    EXPECT_NEAR(b.sc->normal[1], std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(b.sc->normal[2], -std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(b.sc->facing[0], std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(b.sc->reflection[1], 1.0f, 1e-6) << "E - 2 (N.E) N with E = (0, 0, 1)";
}

}  // namespace
}  // namespace vlr
