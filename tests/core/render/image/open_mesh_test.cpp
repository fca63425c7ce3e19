// An open mesh, nothing behind it: every pixel its triangles cover takes
// their colour. Small triangles meeting at a vertex just above a row make
// runs of slivers on that row, each narrower than the span a pair of edges
// must give; a sample inside them shows the background unless the slivers'
// left ends are handed on to the span that follows.
#include <gtest/gtest.h>

#include <random>

#include "tests/core/render/image/pov_scene.h"

namespace vlr {
namespace {

using povscene::Picture;
using povscene::Scene;

// A plane tilted away from the eye, n x n cells of two triangles each over
// [-500, 500] in x and y, the inner vertices moved by up to 0.15 of a cell
// (no triangle turns over), the diagonal of each cell chosen from its place.
Scene jitteredPlane(int n, unsigned seed) {
    Scene s;
    s.width = s.height = 512;
    s.eyeDistance = 2000;
    s.fov = 40;
    s.palette.push_back({0.8f, 0.5f, 0.3f});
    povscene::Mesh m;
    m.surface = 0;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> jitter(-0.15f, 0.15f);
    const float step = 1000.0f / n;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const bool rim = i == 0 || j == 0 || i == n || j == n;
            const float x = -500 + step * (i + (rim ? 0 : jitter(rng)));
            const float y = -500 + step * (j + (rim ? 0 : jitter(rng)));
            m.xyz.insert(m.xyz.end(), {x, y, 0.4f * x + 0.25f * y});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            if ((i * 7 + j * 3 + seed) % 2)
                m.tri.insert(m.tri.end(), {a, b, d, a, d, c});
            else
                m.tri.insert(m.tri.end(), {a, b, c, b, d, c});
        }
    s.meshes.push_back(std::move(m));
    return s;
}

TEST(OpenMesh, SmallTrianglesLeaveNoPinholes) {
    // Before the hand-over of slivers to an edge ahead of their partner,
    // each of these showed one to three background pixels.
    const struct {
        int cells;
        unsigned seed;
    } cases[] = {{150, 1}, {400, 2}, {400, 5}, {700, 1}, {700, 4}};
    for (const auto& c : cases) {
        Picture out;
        ASSERT_EQ(povscene::renderScene(jitteredPlane(c.cells, c.seed), 1, false, &out), 0u);
        // The plane covers about 80..432 of the view both ways.
        int background = 0;
        for (int y = 120; y < 392; ++y)
            for (int x = 120; x < 392; ++x) {
                const uint8_t* p = &out.rgba[(static_cast<size_t>(y) * out.w + x) * 4];
                background += p[0] == 0 && p[1] == 0 && p[2] == 0;
            }
        EXPECT_EQ(background, 0) << c.cells << " cells, seed " << c.seed;
    }
}

}  // namespace
}  // namespace vlr
