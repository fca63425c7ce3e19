// Ray-traced reflection and refraction against POV-Ray 3.7: a mirror and a
// glass sphere over a checker floor beside a red and a green sphere. The
// reflected red sphere and the refracted green one must appear where
// POV-Ray puts them: inside each traced sphere's disk, the pixels of the
// object's colour in both images overlap (intersection over union), and the
// whole images agree to a PSNR of at least 25 dB.
#include <gtest/gtest.h>

#include <cstdlib>

#include "trace_scene.h"

namespace vlr {
namespace {

using povscene::Picture;

tracescene::Scene mirrorAndGlass() {
    tracescene::Scene s;
    s.balls = {
        {{-330, 0, 300}, 210, tracescene::kMirror, {0, 0, 0}},
        {{280, -20, 0}, 190, tracescene::kGlass, {0, 0, 0}},
        {{-40, -60, -100}, 130, tracescene::kMatte, {0.9f, 0.15f, 0.1f}},
        {{330, 40, 900}, 230, tracescene::kMatte, {0.1f, 0.8f, 0.2f}},
    };
    return s;
}

double psnr(const Picture& a, const Picture& b) {
    double se = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (int k = 0; k < 3; ++k, ++n) {
            const double d = static_cast<double>(a.rgba[i + k]) - b.rgba[i + k];
            se += d * d;
        }
    const double mse = se / static_cast<double>(n);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Pixel (x, y) lies inside the screen disk of ball b (camera of the scene).
bool inDisk(const tracescene::Scene& s, const tracescene::Ball& b, int x, int y) {
    const double f = s.height / 2.0 / std::tan(s.fov * M_PI / 360.0);
    const double z = b.c[2] + s.eye;
    const double cx = s.width / 2.0 + b.c[0] / z * f, cy = s.height / 2.0 - b.c[1] / z * f;
    const double r = b.r / z * f * 0.97;  // a little inside the rim
    return (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) < r * r;
}

// Intersection over union of the pixels of a dominant colour channel
// (0 red, 1 green) inside ball b's disk.
double overlap(const tracescene::Scene& s, const tracescene::Ball& b, const Picture& p,
               const Picture& q, int channel) {
    auto hue = [&](const Picture& img, int x, int y) {
        const uint8_t* px = &img.rgba[(static_cast<size_t>(y) * img.w + x) * 4];
        const int c = px[channel], o1 = px[(channel + 1) % 3], o2 = px[(channel + 2) % 3];
        return c > 40 && c > 2 * o1 && c > 2 * o2;
    };
    int both = 0, either = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            if (!inDisk(s, b, x, y)) continue;
            const bool a = hue(p, x, y), c = hue(q, x, y);
            both += a && c;
            either += a || c;
        }
    return either == 0 ? 0.0 : static_cast<double>(both) / either;
}

TEST(TraceImage, MirrorAndGlassMatchPovRay) {
    if (std::system("command -v povray > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "povray is not installed";
    const tracescene::Scene s = mirrorAndGlass();
    const std::string dir = std::string(VLX_BINARY_DIR) + "/tests/core/render/image";
    Picture ours;
    ASSERT_EQ(tracescene::render(s, &ours), 0u);
    for (size_t i = 3; i < ours.rgba.size(); i += 4) ours.rgba[i] = 255;
    ASSERT_TRUE(povscene::writeTarga(dir + "/trace.tga", ours));
    ASSERT_TRUE(tracescene::writePov(s, dir + "/trace.pov"));
    const std::string cmd = "cd '" + dir +
                            "' && povray -D -A +FT +W320 +H240 File_Gamma=1.0 +Itrace.pov "
                            "+Otrace_pov.tga > trace.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << dir << "/trace.log";
    Picture ref;
    ASSERT_TRUE(povscene::readTarga(dir + "/trace_pov.tga", &ref));
    const double db = psnr(ours, ref);
    const double reflected = overlap(s, s.balls[0], ours, ref, 0);
    const double refracted = overlap(s, s.balls[1], ours, ref, 1);
    RecordProperty("psnr_db", std::to_string(db));
    RecordProperty("reflected_iou", std::to_string(reflected));
    RecordProperty("refracted_iou", std::to_string(refracted));
    std::printf("trace: PSNR %.2f dB, reflected red IoU %.3f, refracted green IoU %.3f\n", db,
                reflected, refracted);
    EXPECT_GE(db, 25.0);
    EXPECT_GE(reflected, 0.8);
    EXPECT_GE(refracted, 0.8);
}

// Two and four sub-samples per pixel of the traced spheres (ray-trace
// filter types 2 and 3) give the picture of one sample per pixel, filtered.
TEST(TraceImage, SubSamplesOfTracedSurfacesStayCloseToOneSample) {
    const tracescene::Scene s = mirrorAndGlass();
    Picture one;
    ASSERT_EQ(tracescene::render(s, &one), 0u);
    for (int16_t rt : {2, 3}) {
        SCOPED_TRACE(rt);
        Picture sub;
        ASSERT_EQ(tracescene::render(s, &sub, "", rt), 0u);
        EXPECT_GE(psnr(one, sub), 30.0);
        EXPECT_NE(one.rgba, sub.rgba);  // the traced pixels are filtered
    }
}

// The floor's squares in one spatial-subdivision object (scanned through
// its expansion, traced through its grid) give the same picture.
TEST(TraceImage, FloorInAGridRendersTheSame) {
    tracescene::Scene s = mirrorAndGlass();
    Picture plain, grid;
    ASSERT_EQ(tracescene::render(s, &plain), 0u);
    s.floorInGrid = true;
    ASSERT_EQ(tracescene::render(s, &grid), 0u);
    size_t differ = 0;
    for (size_t i = 0; i < plain.rgba.size(); ++i)
        differ += std::abs(plain.rgba[i] - grid.rgba[i]) > 2;
    EXPECT_LT(differ, plain.rgba.size() / 1000);
}

}  // namespace
}  // namespace vlr

namespace vlr {
namespace {

Primitive* quad(RenderContext* ctx, const float (&v)[4][3], const float n[3], uint16_t attribute) {
    PolygonDesc desc = {4, 6};
    void* data = nullptr;
    if (primNewData(ctx, kPrimPolygon, &desc, &data) != 0) return nullptr;
    auto* pd = static_cast<PolygonData*>(data);
    pd->layout = kHasNormal;
    for (int i = 0; i < 4; ++i) {
        float* w = pd->vertices + 6 * i;
        w[0] = v[i][0], w[1] = v[i][1], w[2] = v[i][2];
        w[3] = n[0], w[4] = n[1], w[5] = n[2];
    }
    pd->attribute = attribute;
    Primitive* p = nullptr;
    if (primCreate(ctx, &p, pd, kPrimPolygon) != 0) return nullptr;
    p->flags |= kPrimMadeByLibrary;
    return p;
}

// A horizontal square of half side h centred at (x, y, z).
RenderStatus addSquare(Renderer* r, RenderContext* ctx, float x, float y, float z, float h,
                       uint16_t attribute) {
    const float v[4][3] = {
        {x - h, y, z - h}, {x - h, y, z + h}, {x + h, y, z + h}, {x + h, y, z - h}};
    const float up[3] = {0, 1, 0};
    const float box[6] = {x - h, y, z - h, x + h, y, z + h};
    return rendererAddPrimitive(r, quad(ctx, v, up, attribute), box);
}

// The floor under one light with, between them, an opaque square, one red
// filter of opacity 0.5 and two such filters one above the other.
RenderStatus renderFilters(bool occluders, const char* light, Picture* out) {
    povscene::Scene frame;
    frame.width = 320, frame.height = 240;
    return povscene::renderWith(
        frame, 1, out,
        [&](Renderer* r, RenderContext* ctx) {
            std::vector<std::string> texts = {"diffuse color=1,1,1,1 ka=0 kd=1",
                                              "diffuse color=0.5,0.5,0.5,1 ka=0 kd=1",
                                              "phong color=1,0,0,0.5 ka=0 kd=0 ks=0"};
            RenderStatus rc = povscene::setSurfaces(r, texts);
            std::string l0 = light;
            char* lights[1] = {l0.data()};
            if (rc == 0) rc = rendererLightProcs(r, lights, 1, nullptr, 0);
            if (rc == 0) rc = addSquare(r, ctx, 0, -220, 500, 2000, 0);
            if (occluders) {
                if (rc == 0) rc = addSquare(r, ctx, -450, 0, 0, 100, 1);
                if (rc == 0) rc = addSquare(r, ctx, 0, 0, 0, 100, 2);
                if (rc == 0) rc = addSquare(r, ctx, 400, 0, 0, 100, 2);
                if (rc == 0) rc = addSquare(r, ctx, 400, 100, 0, 100, 2);
            }
            return rc;
        },
        "flags=24");
}

const uint8_t* pixel(const Picture& p, int x, int y) {
    return &p.rgba[(static_cast<size_t>(y) * p.w + x) * 4];
}

TEST(TraceShadows, TransparentFiltersGiveTheirValues) {
    // Under the light the shadows of the squares fall 1.22 times wider than
    // the squares: the opaque one around x -549, the single filter around
    // x 0, the double one around x 488 (image columns 69, 160, 240; row 156).
    const char* kLights[] = {"local position=0,1000,0 flags=32",
                             "spot position=0,1000,0 direction=0,-1,0 inner=120 outer=130 flags=32",
                             "sphere position=0,1000,0 radius=1 flags=32"};
    for (const char* light : kLights) {
        SCOPED_TRACE(light);
        Picture lit, filtered;
        ASSERT_EQ(renderFilters(false, light, &lit), 0u);
        ASSERT_EQ(renderFilters(true, light, &filtered), 0u);
        const struct {
            int x;
            double red, green;
        } kAt[] = {{69, 0.0, 0.0}, {160, 0.5, 0.0}, {240, 0.25, 0.0}};
        for (const auto& c : kAt) {
            SCOPED_TRACE(c.x);
            const uint8_t* a = pixel(lit, c.x, 156);
            const uint8_t* b = pixel(filtered, c.x, 156);
            ASSERT_GT(a[0], 60);
            EXPECT_NEAR(b[0] / static_cast<double>(a[0]), c.red, 0.03);
            EXPECT_NEAR(b[1] / static_cast<double>(a[1]), c.green, 0.03);
        }
        // Beside the shadows the floor is lit as without the squares.
        EXPECT_NEAR(pixel(filtered, 120, 200)[1], pixel(lit, 120, 200)[1], 1);
    }
}

// Two mirrors facing each other with the eye between them: the centre ray
// bounces to the depth limit, each bounce adding a little red of the
// mirrors' own, so deep trees read bright; a depth asked beyond 64 is held
// at 64 (the same image), and the deepest tree does not exhaust the stack.
TEST(TraceImage, FacingMirrorsAtTheDeepestRayTree) {
    std::vector<int> reds;
    for (int depth : {4, 64, 100000}) {
        SCOPED_TRACE(depth);
        povscene::Scene frame;
        frame.width = 64, frame.height = 48;
        Picture out;
        char options[64];
        std::snprintf(options, sizeof options, "flags=16 rayTreeDepth=%d", depth);
        const RenderStatus rc = povscene::renderWith(
            frame, 1, &out,
            [&](Renderer* r, RenderContext* ctx) {
                std::vector<std::string> texts = {"phong color=0.02,0,0,1 ka=1 kd=0 ks=0 kr=0.98"};
                RenderStatus st = povscene::setSurfaces(r, texts);
                std::string l0 = "ambient color=1,1,1";
                char* lights[1] = {l0.data()};
                if (st == 0) st = rendererLightProcs(r, lights, 1, nullptr, 0);
                const float back[4][3] = {{-5000, -5000, -2500},
                                          {-5000, 5000, -2500},
                                          {5000, 5000, -2500},
                                          {5000, -5000, -2500}};
                const float front[4][3] = {{-5000, -5000, 3000},
                                           {-5000, 5000, 3000},
                                           {5000, 5000, 3000},
                                           {5000, -5000, 3000}};
                const float toward[3] = {0, 0, -1}, away[3] = {0, 0, 1};
                const float bb[6] = {-5000, -5000, -2500, 5000, 5000, -2500};
                const float fb[6] = {-5000, -5000, 3000, 5000, 5000, 3000};
                if (st == 0) st = rendererAddPrimitive(r, quad(ctx, back, away, 0), bb);
                if (st == 0) st = rendererAddPrimitive(r, quad(ctx, front, toward, 0), fb);
                return st;
            },
            options);
        ASSERT_EQ(rc, 0u);
        reds.push_back(pixel(out, 32, 24)[0]);
    }
    // 0.02 x (1 + 0.98 + ... + 0.98^depth) of full red: the surface the eye
    // sees and one per reflection depth 1 .. depth. (The pixel centre lies
    // half a pixel off the axis, so the deepest bounces drift toward the
    // mirrors' edge and come back a little darker.)
    EXPECT_NEAR(reds[0], 255 * (1 - std::pow(0.98, 5)), 2);
    EXPECT_NEAR(reds[1], 255 * (1 - std::pow(0.98, 65)), 10);
    EXPECT_EQ(reds[2], reds[1]);
}

}  // namespace
}  // namespace vlr
