/*
 * Tests image-based shaders, compositors, user procedures and lit or fogged scenes, at two levels.
 * The bench tests fill sample arrays by hand, shade them and read the floats back, while the scene
 * tests render rectangles through the whole renderer and look at 8-bit pixels. Images are written
 * to temporary files by small helpers, and their paths are put into the procedure texts. Several
 * bench tests keep one bench throughout, so later checks depend on sample data set earlier in the
 * same test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/render/base/context_internal.h"
#include "core/render/procs/user_procs.h"
#include "core/render/shaders/shaders.h"
#include "core/render/table.h"
#include "tests/core/render/shaders/render_fixture.h"
#include "tests/core/render/shaders/shaders_fixture.h"
#include "tests/common/testtemp.h"

namespace vlr {
namespace {

std::string tempPath(const char* name) {
    const std::string path =
        ::testing::TempDir() + "/shaders_" + std::to_string(::getpid()) + "_" + name;
    testRemoveAtExit(path);
    return path;
}

// A 64 x 64 checker of 2-texel squares, black and white.
std::string checkerFile() {
    const std::string path = tempPath("checker.tga");
    std::vector<uint8_t> rgb(64 * 64 * 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Integer division groups the texels in pairs and the parity of the sum picks the
            // colour: (0,0) is black, (2,0) white and (2,2) black again. The pattern therefore
            // repeats every 4 texels in both directions.
            const uint8_t v = ((x / 2 + y / 2) & 1) ? 255 : 0;
            for (int k = 0; k < 3; ++k) rgb[(y * 64 + x) * 3 + k] = v;
        }
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used
    // in a function that returns a string.
    EXPECT_TRUE(test::writeTarga(path, 64, 64, rgb));
    return path;
}

// The spread of the green channel over the inner part of a square.
void spread(const test::Image& im, int x0, int y0, int n, int* lo, int* hi, double* mean) {
    *lo = 255, *hi = 0;
    double sum = 0;
    // Leaves out a two-pixel border, where the square's edge could mix with the background. The
    // side n must be greater than 4, or the mean divides by zero; n = 16 averages 12 x 12 pixels.
    for (int y = y0 + 2; y < y0 + n - 2; ++y)
        for (int x = x0 + 2; x < x0 + n - 2; ++x) {
            const int g = im.at(x, y)[1];
            *lo = std::min(*lo, g), *hi = std::max(*hi, g);
            sum += g;
        }
    *mean = sum / ((n - 4) * (n - 4));
}

TEST(ImageMaps, CheckerTextureTakesTheMipLevelOfItsSize) {
    const std::string file = checkerFile();
    const struct {
        const char* what;
        int size;        // pixels the 64-texel image covers
        int sampletype;  // 3 mip-mapped, 2 plain
        bool contrast;   // squares still visible
    } kCases[] = {
        {"one texel a pixel, level 0", 64, 3, true},
        {"four texels a pixel, level 2: grey", 16, 3, false},
        {"four texels a pixel without mip-maps aliases", 16, 2, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        test::ScanScene s(80, 80, 1);
        const std::string tex =
            "texture repeat=1 sampletype=" + std::to_string(c.sampletype) + " name=" + file;
        s.surfaces({"flat color@1", tex.c_str()});
        ASSERT_EQ(rendererAddPrimitive(s.r, test::texRect(s, 8, 8, 8.0f + c.size, 8.0f + c.size),
                                       nullptr),
                  0u);
        ASSERT_EQ(s.run(), 0u);
        int lo = 0, hi = 0;
        double mean = 0;
        spread(s.image, 8, 8, c.size, &lo, &hi, &mean);
        // The mean is checked only with mip-maps. The plain lookup at this size steps 64 / 16 = 4
        // texels a pixel, a full period of the checker, so it lands on one colour and its mean
        // would be near 0 or 255.
        if (c.sampletype == 3) {
            EXPECT_NEAR(mean, 127.5, 30);
        }
        if (c.contrast) {
            // Level 0 shows the squares; the plain lookup picks single texels
            // (here always one colour) instead of their average.
            EXPECT_TRUE(lo < 40 || hi > 215) << lo << ".." << hi;
            // At level 0 both colours must show; the plain lookup above passes with either of
            // them.
            if (c.sampletype == 3) {
                EXPECT_TRUE(lo < 40 && hi > 215) << lo << ".." << hi;
            }
        } else {
            // A level 2 texel averages 4 x 4 texels, 8 black and 8 white, which is 127.5; the
            // bounds leave about 27 levels on either side.
            EXPECT_GT(lo, 100);
            EXPECT_LT(hi, 155);
        }
    }
}

TEST(ImageMaps, AMissingImageIsReportedOnceAndTheSurfaceShadesWithoutIt) {
    test::ScanScene s(16, 8, 1);
    std::vector<RenderStatus> errors;
    // The callback is a lambda without captures, so it can reach the vector only through something
    // static. The pointer is set again on each run because the vector is local to the test.
    static std::vector<RenderStatus>* sink = nullptr;
    sink = &errors;
    contextSetErrorCallback(s.ctx, [](RenderStatus st, uint32_t) {
        sink->push_back(st);
        return 0;
    });
    const std::string tex = "texture name=" + tempPath("absent.tga");
    // The colour is given twice, as a plain green and as a link to the texture. The plain value is
    // what the surface falls back on when the image cannot be opened.
    s.surfaces({"flat color=0,1,0,1 color@1", tex.c_str()});
    ASSERT_EQ(rendererAddPrimitive(s.r, test::texRect(s, 0, 0, 8, 8), nullptr), 0u);
    // A second rectangle with the same surface, so that a report made for each primitive would
    // show up as two errors.
    ASSERT_EQ(rendererAddPrimitive(s.r, test::texRect(s, 8, 0, 16, 8), nullptr), 0u);
    ASSERT_EQ(s.run(), 0u);
    ASSERT_EQ(errors.size(), 1u);
    // Only the low 16 bits are compared; the status may carry further bits above them.
    EXPECT_EQ(errors[0] & 0xFFFF, rsOpenError);
    EXPECT_EQ(s.image.at(4, 4)[1], 255) << "the surface's own colour, not the error shader";
    EXPECT_EQ(s.image.at(4, 4)[0], 0);
}

TEST(ImageMaps, EnvironmentFacesGroovesAndBumpVectors) {
    // The component with the largest magnitude picks the face, and the other two, divided by it,
    // map from -1..1 to 0..1. For (1,0.5,0) the face is 3 and v = (0.5 + 1) / 2 = 0.75.
    const struct {
        float d[3];
        int face;
        float u, v;
    } kFaces[] = {
        {{0, 0, -1}, 4, 0.5f, 0.5f},    {{0, 0, 1}, 2, 0.5f, 0.5f},
        {{1, 0.5f, 0}, 3, 0.5f, 0.75f}, {{-1, 0, 0.5f}, 1, 0.75f, 0.5f},
        {{0.5f, 1, 0}, 0, 0.75f, 0.5f}, {{0, -1, 0.5f}, 5, 0.5f, 0.75f},
    };
    for (const auto& c : kFaces) {
        float u = 0, v = 0;
        EXPECT_EQ(cubeFace(c.d, &u, &v), c.face) << c.d[0] << "," << c.d[1] << "," << c.d[2];
        EXPECT_FLOAT_EQ(u, c.u);
        EXPECT_FLOAT_EQ(v, c.v);
    }
    // With a width of 0.25 the slope is 1 below 0.25, -1 above 0.75 and 0 between, separately in u
    // and v; 0.3 lies just past the band and stays flat.
    const struct {
        float su, sv, gu, gv;
    } kGrooves[] = {
        {0.1f, 0.5f, 1, 0}, {0.5f, 0.5f, 0, 0},  {0.9f, 0.5f, -1, 0},
        {0.5f, 0.1f, 0, 1}, {0.5f, 0.9f, 0, -1}, {0.3f, 0.5f, 0, 0},
    };
    for (const auto& c : kGrooves) {
        // Starts at 9, a value no row expects, so an output left unwritten fails.
        float gu = 9, gv = 9;
        grooveSlopes(c.su, c.sv, 1.0f, 0.25f, &gu, &gv);
        EXPECT_EQ(gu, c.gu) << c.su << "," << c.sv;
        EXPECT_EQ(gv, c.gv) << c.su << "," << c.sv;
    }
    // The grooves procedure tilts a normal at the u = 0 edge of a tile along
    // bumpV; in the middle it stays.
    test::Bench b;
    for (int i = 0; i < 2; ++i) {
        const float pos[3] = {0, 0, 10}, n[3] = {0, 0, -1};
        b.sample(i, pos, n);
        const float bu[3] = {1, 0, 0}, bv[3] = {0, 1, 0};
        std::memcpy(b.sc->bumpU + 3 * i, bu, sizeof bu);
        std::memcpy(b.sc->bumpV + 3 * i, bv, sizeof bv);
    }
    // Tiles repeat, so u = 2.1 counts as 0.1 and falls in the edge band, while the second sample
    // sits in the middle of its tile.
    b.sc->uv[0] = 2.1f, b.sc->uv[1] = 0.5f, b.sc->uv[2] = 0.5f, b.sc->uv[3] = 0.5f;
    ProcInstance* g = b.make("grooves");
    // Grooves changes the normals in the context and not the results, so the checks below read
    // b.sc->normal.
    ASSERT_EQ(b.shade(g, 2), 0u);
    EXPECT_NEAR(b.sc->normal[1], std::sqrt(0.5f), 1e-6);
    EXPECT_EQ(std::vector<float>(b.sc->normal + 3, b.sc->normal + 6),
              std::vector<float>({0, 0, -1}));
    // bvec shows a tangent component: (0, -0.5, 0) with xyz 1 is red 0.5.
    b.sc->bumpU[1] = -0.5f;
    ProcInstance* bv = b.make("bvec xyz=1");
    ASSERT_EQ(b.shade(bv, 1), 0u);
    EXPECT_EQ(std::vector<float>(b.result(0), b.result(0) + 4),
              std::vector<float>({0.5f, 0, 0, 1}));
    ProcInstance* env = b.make("environment type=3");
    EXPECT_EQ(b.shade(env, 1), rsInvalidProcFlag);
}

TEST(Compositors, FogAndMixes) {
    test::Bench b;
    // 16434 is the midpoint (100 + 32768) / 2, and 50 lies in front of the near distance.
    const float zs[4] = {100, 32768, 16434, 50};
    for (int i = 0; i < 4; ++i) {
        const float pos[3] = {0, 0, zs[i]}, n[3] = {0, 0, -1};
        b.sample(i, pos, n);
        float* r = b.sc->result + 8 * i;
        // Eight floats a sample: colour and opacity, then the transmission. Fog alters results
        // that are already there, so they are filled in first, and the test runs prepare and the
        // shade slot itself.
        const float c[8] = {0.2f, 0.4f, 0.6f, 1, 1, 1, 1, 1};
        std::memcpy(r, c, sizeof c);
    }
    b.sc->result[8 * 3 + 3] = -0.5f;
    ProcInstance* fog = b.make("fog nearDist=100 farDist=32768");
    ASSERT_EQ(b.prepare(fog), 0u);
    ASSERT_EQ(fog->slots.shade(fog, b.sc, nullptr, 4), 0u);
    EXPECT_FLOAT_EQ(b.result(0)[0], 0.2f) << "at the near distance: unchanged";
    EXPECT_NEAR(b.result(1)[0], 0.7f, 1e-6) << "at the far distance: the fog colour";
    EXPECT_EQ(b.result(1)[3], 1.0f);
    // 0.5 x 0.7 + 0.5 x 0.2 = 0.45.
    EXPECT_NEAR(b.result(2)[0], 0.7f * 0.5f + 0.2f * 0.5f, 1e-4) << "half way";
    EXPECT_NEAR(b.result(2)[4], 0.7f, 1e-6) << "transmission times the fog colour";
    // The near sample (f = nearPct = 0) keeps its negative opacity.
    EXPECT_EQ(b.result(3)[3], -0.5f);
    // lirp: 0.25 of the way from shader0 to shader1; select by opacity; overlay.
    ProcInstance* lirp =
        b.make({"lirp shader0@1 shader1@2 blend=0.25", "flat color=1,0,0,1", "flat color=0,0,1,1"});
    ASSERT_EQ(b.shade(lirp, 2), 0u);
    EXPECT_EQ(std::vector<float>(b.result(1), b.result(1) + 4),
              std::vector<float>({0.75f, 0, 0.25f, 1}));
    // With no link given for shader1 its constant is used, and at blend 1 the linked green must
    // not show at all.
    ProcInstance* only1 = b.make({"lirp shader0@1 blend=1", "flat color=0,1,0,1"});
    ASSERT_EQ(b.shade(only1, 1), 0u);
    EXPECT_EQ(b.result(0)[0], 1.0f) << "blend 1: shader1 (its constant white) alone";
    // The fourth component of select is the weight here: 0.5 takes half of the red and half of the
    // blue.
    ProcInstance* sel = b.make({"select shader0@1 shader1@2 select=0,0,0,0.5", "flat color=1,0,0,1",
                                "flat color=0,0,1,1"});
    ASSERT_EQ(b.shade(sel, 1), 0u);
    EXPECT_EQ(std::vector<float>(b.result(0), b.result(0) + 4),
              std::vector<float>({0.5f, 0, 0.5f, 1}));
    ProcInstance* over = b.make({"overlay background@1 foreground=0,1,0,0.5,0.5,0.5,0.5,1",
                                 "flat color=1,0,0,1,0.5,0.5,0.5,1"});
    ASSERT_EQ(b.shade(over, 1), 0u);
    EXPECT_FLOAT_EQ(b.result(0)[0], 1 * 0.5f * 0.5f) << "B.red x F.transmission x (1 - a)";
    // Foreground green 1 at opacity 0.5; the red background adds no green.
    EXPECT_FLOAT_EQ(b.result(0)[1], 0.5f);
    EXPECT_FLOAT_EQ(b.result(0)[3], 1.0f);
    // inset: hard edges without a border band; inside, outside.
    b.sc->uv[0] = 0.5f, b.sc->uv[1] = 0.5f, b.sc->uv[2] = 0, b.sc->uv[3] = 0.5f;
    ProcInstance* inset = b.make({"inset inside@1 outside@2 minUV=0.25,0.25 maxUV=0.75,0.75",
                                  "flat color=1,0,0,1", "flat color=0,0,1,1"});
    // The first sample, at (0.5,0.5), lies within 0.25..0.75 and shows the red; the second has u =
    // 0, is outside and shows the blue.
    ASSERT_EQ(b.shade(inset, 2), 0u);
    EXPECT_EQ(b.result(0)[0], 1.0f);
    EXPECT_EQ(b.result(1)[2], 1.0f);
    // ramp 100,200: extra 0.5 (index 127) gives 0.27, 1.0 gives 1.0.
    b.sc->extra[0] = 0.5f, b.sc->extra[1] = 1.0f;
    ProcInstance* ramp = b.make("ramp ramp=100,200");
    ASSERT_EQ(b.shade(ramp, 2), 0u);
    EXPECT_NEAR(b.result(0)[0], 0.27f, 1e-5);
    EXPECT_EQ(b.result(1)[0], 1.0f);
    ProcInstance* far = b.make("ramp slot=99");
    // The slot is beyond the extras the context holds, and shading must return an error before
    // reading there.
    EXPECT_EQ(b.shade(far, 1), rsInsufficientExtras);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(LitScene, EachLightShinesOnceFromWhereItStands) {
    // A diffuse quad (0.4 white, no ambient) at z 1000 facing the eye. The
    // local light at the world origin stands between the eye and the quad,
    // on its axis: N . L = 1 at the centre, 0.4 x 255 = 102. Moved twice by
    // the view it would stand behind the quad (0); held twice by the root's
    // array it would give 204.
    for (const char* light : {"local position=0,0,0", "infinite direction=0,0,-1"}) {
        SCOPED_TRACE(light);
        test::ScanScene s(16, 16, 1);
        s.surfaces({"diffuse color=0.4,0.4,0.4,1 ka=0 kd=1"});
        test::setLights(s, {light});
        ASSERT_EQ(rendererAddPrimitive(s.r, test::texRect(s, 0, 0, 16, 16), nullptr), 0u);
        ASSERT_EQ(s.run(), 0u);
        // The centre pixel is taken because N . L falls away from 1 off the axis for the local
        // light. The infinite light has no position for a view transform to move, so it isolates
        // the case of being counted twice.
        EXPECT_NEAR(s.image.at(8, 8)[0], 102, 1);
    }
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

// Writes a w x h Targa of two colours: the top half `top`, the bottom half
// `bottom`.
std::string twoTone(const char* name, int w, int h, const uint8_t top[3], const uint8_t bottom[3]) {
    const std::string path = tempPath(name);
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    // The rows with y < h / 2 take the top colour, so an odd height gives its middle row to the
    // bottom.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k) rgb[(y * w + x) * 3 + k] = (y < h / 2 ? top : bottom)[k];
    EXPECT_TRUE(test::writeTarga(path, w, h, rgb));
    return path;
}

TEST(ImageMaps, OpacityEnvironmentAndSlide) {
    const uint8_t white[3] = {255, 255, 255}, red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
    test::Bench b;
    // v grows upwards, opposite to the rows of the image. Both samples lie in the middle of a
    // half, well away from the seam where filtering would mix the colours.
    b.sc->uv[0] = 0.5f, b.sc->uv[1] = 0.25f;  // the bottom half
    b.sc->uv[2] = 0.5f, b.sc->uv[3] = 0.75f;  // the top half
    const std::string wr = twoTone("white_red.tga", 8, 8, white, red);
    const std::string op = "opacity name=" + wr;
    ProcInstance* opac = b.make(op.c_str());
    ASSERT_EQ(opac->resultType, 26);
    ASSERT_EQ(b.shade(opac, 2), 0u);
    // An opacity map writes one float a sample, so sample 1 is at result[1] and not eight floats
    // further on.
    EXPECT_NEAR(b.sc->result[0], 1.0f / 3, 1e-6) << "red: (1 + 0 + 0) / 3";
    EXPECT_NEAR(b.sc->result[1], 1.0f, 1e-6) << "white";
    // A latitude-longitude map: straight up reads the image's top, straight
    // down its bottom.
    const std::string rb = twoTone("red_blue.tga", 16, 8, red, blue);
    const float up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
    // The environment is looked up by the reflection vector, so writing it directly makes normals
    // and positions irrelevant here.
    std::memcpy(b.sc->reflection, up, sizeof up);
    std::memcpy(b.sc->reflection + 3, down, sizeof down);
    const std::string env = "environment type=1 localMap=1 name=" + rb;
    ProcInstance* e = b.make(env.c_str());
    ASSERT_EQ(b.shade(e, 2), 0u);
    EXPECT_NEAR(b.result(0)[0], 1, 0.01);
    EXPECT_NEAR(b.result(0)[2], 0, 0.01);
    EXPECT_NEAR(b.result(1)[2], 1, 0.01);
    EXPECT_EQ(b.result(1)[4], b.result(1)[0]) << "both halves";
    ProcInstance* none = b.make("environment color=0.1,0.2,0.3,1");
    ASSERT_EQ(b.shade(none, 1), 0u);
    EXPECT_EQ(std::vector<float>(b.result(0), b.result(0) + 4),
              std::vector<float>({0.1f, 0.2f, 0.3f, 1}));
    // A slide projector along +z throws its (uniform white) image on a
    // sample on its axis and nothing on one far off it.
    const std::string ww = twoTone("white.tga", 8, 8, white, white);
    // The second sample is about 71.6 degrees off the projector's axis (300 across at 100 away),
    // outside the slide.
    const float on[3] = {0, 0, 100}, off[3] = {300, 0, 100}, n[3] = {0, 0, -1};
    b.sample(0, on, n);
    b.sample(1, off, n);
    const std::string slide = "slide direction=0,0,1 up=0,1,0 dist=100 name=" + ww;
    ASSERT_EQ(b.light(slide.c_str(), 2), 0u);
    // The new light is the last in the list, and its colours take four floats a sample, so index 4
    // is the red of sample 1.
    EXPECT_NEAR(b.lights.back().colours[0], 1.0f, 1e-6);
    EXPECT_EQ(b.lights.back().colours[4], 0.0f);
    EXPECT_TRUE(test::Reports::list().empty());
}

struct UserCalls {
    // One counter for the whole process, handed out as the handle by userInit. It needs no
    // allocation or release, but a test must reset it before counting.
    static int& count() {
        static int n = 0;
        return n;
    }
};

RenderStatus userInit(const char*, void** handle) {
    *handle = &UserCalls::count();
    return 0;
}
RenderStatus userTint(void* handle, UserShadeRecord* rec) {
    ++*static_cast<int*>(handle);
    auto* f = reinterpret_cast<float*>(rec);
    f[0] = 0.1f, f[1] = 0.2f, f[2] = 0.3f, f[3] = 1;
    // The sum of the field sizes is 28 floats, where the word of change flags lies; bit 1 marks
    // the colour as changed. A field added to the record ahead of it would shift this offset, here
    // and in userMoves.
    reinterpret_cast<uint32_t*>(f + 8 + 3 + 3 + 3 + 2 + 3 + 3 + 3)[0] = 1;  // changed: colour
    return 0;
}
RenderStatus userMoves(void*, UserShadeRecord* rec) {
    // Sets only the flag and leaves the position itself alone; the claim to have changed it is
    // enough for the error tested below.
    reinterpret_cast<uint32_t*>(reinterpret_cast<float*>(rec) + 28)[0] = 2;  // the position
    return 0;
}

TEST(SurfaceShaders, UserProceduresShadeByName) {
    test::Bench b;
    auto add = [&](const char* name, RenderStatus (*shade)(void*, UserShadeRecord*)) {
        auto* rec = static_cast<UserProcRecord*>(procAlloc(sizeof(UserProcRecord)));
        // Clears the record so that the fields not set below are null or zero and not leftover
        // memory.
        std::memset(rec, 0, sizeof *rec);
        std::snprintf(rec->name, sizeof rec->name, "%s", name);
        rec->init = userInit;
        rec->shade = shade;
        rec->flags = 1 | 2;
        // The link to the old head must be stored before the head is replaced, or the procedures
        // already registered would be lost.
        rec->next = b.env.ctx->userProcs;
        b.env.ctx->userProcs = rec;
    };
    add("tint", userTint);
    add("moves", userMoves);
    ProcInstance* tint = b.make("userDef name=tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->requirementMask & (0x1000 | 0x400 | 0x200), 0x1000u | 0x400 | 0x200);
    UserCalls::count() = 0;
    ASSERT_EQ(b.shade(tint, 3), 0u);
    // Three samples give three calls: a user procedure runs once a sample, not once a run.
    EXPECT_EQ(UserCalls::count(), 3);
    EXPECT_EQ(std::vector<float>(b.result(2), b.result(2) + 4),
              std::vector<float>({0.1f, 0.2f, 0.3f, 1}));
    ProcInstance* moves = b.make("userDef name=moves");
    EXPECT_EQ(b.shade(moves, 2), rsUserDefError | rsReadOnlyField);
    RenderStatus rc = 0;
    (void)b.make({"userDef name=nobody"}, 0, &rc);
    EXPECT_EQ(rc, rsLinkFailure) << "an unknown name fails the description";
    // Fatal on purpose, since back() on an empty list is undefined. The report carries the cause,
    // while rc holds the broader link failure.
    ASSERT_FALSE(test::Reports::list().empty());
    EXPECT_EQ(test::Reports::list().back(), rsAttrError | rsNullDescriptor);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

TEST(LitScene, FogIsTheRenderersAtmosphere) {
    // The eye stands at z = -16384, the quad at z = 1000: 17384 away, half of
    // the fog's span, so the red surface goes half way to the grey fog.
    test::ScanScene s(16, 16, 1);
    s.surfaces({"flat color=1,0,0,1"});
    // A writable array and not a string literal, because the call takes char pointers.
    char fog[] = "fog nearDist=0 farDist=34768";
    char* texts[] = {fog};
    ASSERT_EQ(rendererAtmosphereProcs(s.r, texts, 1), 0u);
    ASSERT_EQ(rendererAddPrimitive(s.r, test::texRect(s, 0, 0, 16, 16), nullptr), 0u);
    ASSERT_EQ(s.run(), 0u);
    // The fog's default grey is 0.7, so red is 0.5 x 1 + 0.5 x 0.7 = 0.85 and green 0.5 x 0.7 =
    // 0.35, or about 217 and 89 as pixels.
    EXPECT_NEAR(s.image.at(8, 8)[0], 0.85 * 255, 1);
    EXPECT_NEAR(s.image.at(8, 8)[1], 0.35 * 255, 1);
    EXPECT_EQ(s.image.at(8, 8)[3], 255);
}

}  // namespace
}  // namespace vlr
