// Lit spheres on a floor under one point light, rendered by the scanline
// renderer and by POV-Ray 3.7 with the same camera (eye (0, 0, -2000)
// looking along +z, 40 degrees). With ambient and diffuse light only the
// images must agree to a PSNR of at least 30 dB; the full phong variant is
// measured and recorded (the highlight models differ, see below).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "pov_scene.h"

namespace vlr {
namespace {

using povscene::Picture;

struct LitSphere {
    float c[3], r;
    float rgb[3];
};

// The index in this table is also the surface number: renderOurs hands the renderer one text per
// sphere in this order, then the floor's.
const LitSphere kSpheres[] = {
    {{-200, 0, 0}, 220, {0.9f, 0.3f, 0.2f}},
    {{280, -70, -150}, 150, {0.2f, 0.5f, 0.9f}},
    {{60, 200, 400}, 180, {0.3f, 0.8f, 0.3f}},
};
const float kFloorY = -220;
const float kFloorRgb[3] = {0.7f, 0.7f, 0.6f};
const float kLight[3] = {-700, 900, -1200};

// Builds the floor as one polygon of four corners at kFloorY, each with 6 floats: the position and
// an upward normal. Returns null if the data or the primitive cannot be made.
Primitive* floorQuad(RenderContext* ctx) {
    const float xs[4] = {-3000, -3000, 3000, 3000}, zs[4] = {-1500, 6000, 6000, -1500};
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
    // Surface 3 is the floor's text, after those of the three spheres; another sphere in kSpheres
    // would shift it.
    pd->attribute = 3;
    Primitive* p = nullptr;
    if (primCreate(ctx, &p, pd, kPrimPolygon) != 0) return nullptr;
    p->flags |= kPrimMadeByLibrary;
    return p;
}

// Renders the spheres and the floor into out and returns the render status, 0 on success. Once the
// renderer exists, a failure skips the steps left but still reaches the release calls at the end.
RenderStatus renderOurs(bool phong, Picture* out) {
    povscene::Scene s;
    s.width = 640, s.height = 480;
    RenderContext* ctx = nullptr;
    if (RenderStatus rc = createRenderContext(&ctx); rc != 0) return rc;
    RenderCamera* cam = povscene::makeCamera(s);
    ImageDesc img{};
    img.xRes = 640, img.yRes = 480;
    img.pixelAspectX = 640, img.pixelAspectY = 480;
    img.filterType = 1;
    img.rayTraceFilterType = 1;
    std::vector<uint8_t> row(640 * 4, 0);
    // The renderer gets one row buffer through a pointer to its pointer. Gather::row copies it out
    // and clears it for the next row, so row and cell must outlive rendererRun.
    void* cell = row.data();
    img.rowBuffer = &cell;
    out->w = 640, out->h = 480;
    out->rgba.assign(640 * 480 * 4, 0);
    Renderer* r = nullptr;
    RenderStatus rc = rendererCreate(ctx, kRendererScanline, &r, 0, &img, cam, nullptr, nullptr);
    if (rc == 0) {
        rendererSetOutputCallbacks(r, nullptr, povscene::Gather::row, nullptr);
        std::vector<std::string> texts;
        auto surface = [&](const float* c) {
            char buf[160];
            std::snprintf(buf, sizeof buf,
                          phong ? "phong color=%g,%g,%g,1 ka=0.2 kd=0.7 ks=0.5 sp=0.5"
                                : "diffuse color=%g,%g,%g,1 ka=0.2 kd=0.7",
                          c[0], c[1], c[2]);
            texts.push_back(buf);
        };
        for (const LitSphere& sp : kSpheres) surface(sp.rgb);
        surface(kFloorRgb);
        // The pointers are taken after the last push_back: a growing vector moves its strings, and
        // short strings keep their characters inside themselves, so earlier pointers would dangle.
        std::vector<char*> ptrs;
        for (std::string& t : texts) ptrs.push_back(t.data());
        rc = rendererSurfaceProcs(r, ptrs.data(), static_cast<int32_t>(ptrs.size()), nullptr, 0);
        char light[96];
        std::snprintf(light, sizeof light, "local position=%g,%g,%g", kLight[0], kLight[1],
                      kLight[2]);
        std::string l0 = light, l1 = "ambient color=1,1,1";
        char* lights[2] = {l0.data(), l1.data()};
        if (rc == 0) rc = rendererLightProcs(r, lights, 2, nullptr, 0);
        for (size_t i = 0; rc == 0 && i < std::size(kSpheres); ++i) {
            const LitSphere& sp = kSpheres[i];
            void* data = nullptr;
            rc = primNewData(ctx, kPrimSphere, nullptr, &data);
            if (rc != 0) break;
            // Surface i and 64 bands. A band is 180 / 64 = 2.8 degrees, so on the sphere of radius
            // 220 the middle of a facet's edge lies about 0.07 units below the round surface that
            // POV-Ray draws.
            auto* d = static_cast<SphereData*>(data);
            *d = SphereData{{sp.c[0], sp.c[1], sp.c[2]}, sp.r, {0, 1, 0}, {1, 0, 0},
                            static_cast<uint16_t>(i),    0,    64};
            Primitive* prim = nullptr;
            rc = primCreate(ctx, &prim, d, kPrimSphere);
            if (rc != 0) break;
            prim->flags |= kPrimMadeByLibrary;
            rc = rendererAddPrimitive(r, prim, nullptr);
        }
        if (rc == 0) rc = rendererAddPrimitive(r, floorQuad(ctx), nullptr);
        // Gather::row finds its picture through this static pointer, so it must be set before the
        // run.
        povscene::Gather::target() = out;
        if (rc == 0) rc = rendererRun(r, 0);
        rendererDestroy(r);
    }
    libRelease(&cam->obj);
    destroyRenderContext(ctx);
    return rc;
}

bool writePovScene(const std::string& path, bool phong) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    // POV-Ray's up vector is 1 long, so half the image height is 0.5; at distance 0.5 / t = 1.37
    // that spans 20 degrees, half the field of view.
    const double t = std::tan(40 * M_PI / 360.0);
    std::fprintf(f, "global_settings { assumed_gamma 1.0 ambient_light rgb 1 }\n");
    std::fprintf(f, "background { rgb 0 }\n");
    std::fprintf(f,
                 "camera { perspective location <0,0,-2000> direction <0,0,%.9g> up <0,1,0> "
                 "right <%.9g,0,0> }\n",
                 0.5 / t, 640.0 / 480.0);
    // Shadowless, so the spheres do not darken the floor or each other.
    std::fprintf(f, "light_source { <%g,%g,%g> color rgb 1 shadowless }\n", kLight[0], kLight[1],
                 kLight[2]);
    // The factors mirror ka, kd and ks in renderOurs; a change on one side alone would spoil the
    // comparison.
    const char* finish = phong ? "finish { ambient 0.2 diffuse 0.7 phong 0.5 phong_size 40 }"
                               : "finish { ambient 0.2 diffuse 0.7 }";
    for (const LitSphere& s : kSpheres)
        std::fprintf(f, "sphere { <%g,%g,%g>, %g pigment { rgb <%g,%g,%g> } %s }\n", s.c[0], s.c[1],
                     s.c[2], s.r, s.rgb[0], s.rgb[1], s.rgb[2], finish);
    // POV-Ray wants the outline closed, so the first corner is given again as the fifth.
    std::fprintf(f,
                 "polygon { 5, <-3000,%g,-1500>, <-3000,%g,6000>, <3000,%g,6000>, "
                 "<3000,%g,-1500>, <-3000,%g,-1500> pigment { rgb <%g,%g,%g> } %s }\n",
                 kFloorY, kFloorY, kFloorY, kFloorY, kFloorY, kFloorRgb[0], kFloorRgb[1],
                 kFloorRgb[2], finish);
    return std::fclose(f) == 0;
}

// Peak signal-to-noise ratio over red, green and blue; alpha is left out. Both pictures must have
// the same size, as b is read at a's indices. An error of 8 levels in each value gives 10 *
// log10(65025 / 64) = 30.1 dB, about the limit for the diffuse image; equal pictures give 99
// instead of infinity.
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

TEST(LitImage, DiffuseSpheresMatchPovRay) {
    if (std::system("command -v povray > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "povray is not installed";
    const std::string dir = std::string(VLX_BINARY_DIR) + "/tests/core/render/image";
    for (bool phong : {false, true}) {
        SCOPED_TRACE(phong ? "phong" : "diffuse and ambient");
        const std::string name = phong ? "lit_phong" : "lit_diffuse";
        Picture ours;
        ASSERT_EQ(renderOurs(phong, &ours), 0u);
        ASSERT_TRUE(povscene::writeTarga(dir + "/" + name + ".tga", ours));
        ASSERT_TRUE(writePovScene(dir + "/" + name + ".pov", phong));
        // -A turns antialiasing off and File_Gamma=1.0 stores the light values without gamma
        // encoding, so the bytes can be compared directly with ours.
        const std::string cmd = "cd '" + dir +
                                "' && povray -D -A +FT +W640 +H480 File_Gamma=1.0 +I" + name +
                                ".pov +O" + name + "_pov.tga > " + name + ".log 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << dir << "/" << name << ".log";
        Picture ref;
        ASSERT_TRUE(povscene::readTarga(dir + "/" + name + "_pov.tga", &ref));
        ASSERT_EQ(ref.w, 640);
        const double db = psnr(ours, ref);
        RecordProperty(phong ? "psnr_phong_db" : "psnr_diffuse_db", std::to_string(db));
        std::printf("%s: PSNR %.2f dB\n", name.c_str(), db);
        // POV-Ray's phong highlight is (R . L)^40 scaled by 0.5; ours reads
        // the highlight table, whose fall-off and width differ: only the
        // highlights differ, so the full variant stays close but below.
        EXPECT_GE(db, phong ? 25.0 : 30.0);
    }
}

}  // namespace
}  // namespace vlr
