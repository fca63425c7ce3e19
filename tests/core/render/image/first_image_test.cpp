// The first image: a flat-shaded scene of polygons, spheres and a triangle
// mesh rendered to a Targa file, and the same triangles rendered by
// POV-Ray 3.7 with the same camera. Both are reduced to maps of which
// surface covers each pixel; they must agree everywhere except in a band
// one pixel wide along the edges of the reference (the two sample pixels
// at different points: POV-Ray at centres, the scanline renderer at row
// and column boundaries).
#include <gtest/gtest.h>

#include <cstdlib>

#include "pov_scene.h"

namespace vlr {
namespace {

using povscene::Picture;
using povscene::Scene;

Scene firstScene() {
    Scene s;
    s.palette = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    s.polys.push_back({{-850, -550, 300, -850, 150, 300, -150, 350, 300, -250, -650, 300}, {}, 0});
    s.polys.push_back({{-300, -400, 0, 400, 600, 0, 600, -500, 0}, {}, 1});
    std::vector<float> penta;
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * 3.14159265358979323846 / 5;
        const float x = static_cast<float>(450 + 280 * std::sin(a)),
                    y = static_cast<float>(250 + 280 * std::cos(a));
        penta.insert(penta.end(), {x, y, 100 + 0.4f * x});
    }
    s.polys.push_back({penta, {}, 2});
    s.spheres.push_back({{-450, 320, -200}, 260, 24, 3});
    s.spheres.push_back({{480, -330, -400}, 210, 16, 4});
    // An octahedron as a triangle mesh.
    s.meshes.push_back({{0, -100, -800, 220, -100, -600, 0, 120, -600, -220, -100, -600, 0, -320,
                         -600, 0, -100, -400},
                        {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1, 5, 2, 1, 5, 3, 2, 5, 4, 3, 5, 1, 4},
                        5});
    return s;
}

// Surface index of each pixel (-1 background) by the nearest palette entry.
std::vector<int> surfaceMap(const Picture& p, const Scene& s, bool byAlpha) {
    std::vector<int> m(static_cast<size_t>(p.w) * p.h, -1);
    for (size_t i = 0; i < m.size(); ++i) {
        const uint8_t* c = &p.rgba[4 * i];
        if (byAlpha ? c[3] == 0 : (c[0] < 64 && c[1] < 64 && c[2] < 64)) continue;
        int best = -1;
        float bestD = 1e9f;
        for (size_t k = 0; k < s.palette.size(); ++k) {
            const float d = std::fabs(c[0] / 255.0f - s.palette[k].r) +
                            std::fabs(c[1] / 255.0f - s.palette[k].g) +
                            std::fabs(c[2] / 255.0f - s.palette[k].b);
            if (d < bestD) bestD = d, best = static_cast<int>(k);
        }
        m[i] = best;
    }
    return m;
}

TEST(FirstImage, MatchesPovRayExceptAlongEdges) {
    const Scene s = firstScene();
    const std::string dir = std::string(VLX_BINARY_DIR) + "/tests/core/render/image";
    Picture ours;
    ASSERT_EQ(povscene::renderScene(s, 1, false, &ours), 0u);
    ASSERT_TRUE(povscene::writeTarga(dir + "/first_image.tga", ours));
    Picture back;
    ASSERT_TRUE(povscene::readTarga(dir + "/first_image.tga", &back));
    ASSERT_EQ(back.rgba, ours.rgba);

    if (std::system("command -v povray > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "povray is not installed";
    ASSERT_TRUE(povscene::writePov(s, dir + "/first_image.pov", false));
    const std::string cmd = "cd '" + dir + "' && povray -D -A +FT +W" + std::to_string(s.width) +
                            " +H" + std::to_string(s.height) +
                            " +Ifirst_image.pov +Ofirst_image_pov.tga > povray.log 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "see " << dir << "/povray.log";
    Picture ref;
    ASSERT_TRUE(povscene::readTarga(dir + "/first_image_pov.tga", &ref));
    ASSERT_EQ(ref.w, s.width);
    ASSERT_EQ(ref.h, s.height);

    const std::vector<int> a = surfaceMap(ours, s, true), b = surfaceMap(ref, s, false);
    int covered = 0, outside = 0, inBand = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const int v = b[y * s.width + x];
            if (v >= 0) ++covered;
            if (a[y * s.width + x] == v) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < s.width && yy < s.height &&
                        b[yy * s.width + xx] != v)
                        edge = true;
                }
            (edge ? inBand : outside) += 1;
            if (!edge && outside <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << ": ours " << a[y * s.width + x]
                              << ", POV-Ray " << v;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(covered, s.width * s.height / 4);  // a real scene, not an empty image
    RecordProperty("edge_band_differences", inBand);
}

}  // namespace
}  // namespace vlr
