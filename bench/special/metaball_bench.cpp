// Polygonising metaball groups of 1, 10 and 50 spheres at resolutions 20,
// 50 and 100, and 32 spheres on a 128-cell grid, field, surface, mesh and
// texture coordinates included. With --grids=FILE each case's grid and
// spheres are written out, so the peer script samples the same field on
// the same points (bench/special/run.sh puts the figures side by side).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/special/metaball.h"

namespace {
struct Sphere {
    float x, y, z;
};

std::vector<Sphere> layout(int n) {
    std::mt19937 rng(7);
    const float side = 1.6f * std::cbrt(float(n));
    std::uniform_real_distribution<float> u(-side / 2, side / 2);
    std::vector<Sphere> out;
    for (int i = 0; i < n; ++i) out.push_back({u(rng), u(rng), u(rng)});
    if (n == 1) out[0] = {0, 0, 0};
    return out;
}

void* makeGroup(const std::vector<Sphere>& s) {
    void* g = nullptr;
    if (mbGroupCreate(&g) < 0 || mbCreatePrimitiveGroup(g) < 0) return nullptr;
    for (const Sphere& p : s) {
        Polyhedron* m = primCreateSphere(16, 8, 1.0f);
        m->head.xform = kMxIdentity;
        m->head.xform.m[3] = p.x;
        m->head.xform.m[7] = p.y;
        m->head.xform.m[11] = p.z;
        m->second = 2.0f;
        (void)nodeAttachChild(mbPrimitiveGroup(g), m);
    }
    return g;
}

void polygonise(benchmark::State& state) {
    const int n = int(state.range(0)), res = int(state.range(1));
    (void)svSet(kStateMetaballsRenderRes, uint16_t(res));
    void* g = makeGroup(layout(n));
    void* out = nullptr;
    int32_t faces = 0;
    for (auto _ : state) {
        if (mbPolygonize(g, &out, kMbModeRebuild) != 1) state.SkipWithError("no surface");
        faces = out ? static_cast<Polyhedron*>(out)->faceCount : 0;
    }
    state.counters["faces"] = faces;
    (void)nodeDeleteTree(g);
}
BENCHMARK(polygonise)
    ->ArgsProduct({{1, 10, 50}, {20, 50, 100}})
    ->Args({32, 128})
    ->Unit(benchmark::kMillisecond);

// One line per case: n res nx ny nz ox oy oz dx dy dz, then n lines x y z.
void writeGrids(const char* path) {
    FILE* f = std::fopen(path, "w");
    if (!f) return;
    const int cases[][2] = {{1, 20}, {1, 50}, {1, 100}, {10, 20}, {10, 50}, {10, 100},
                            {50, 20}, {50, 50}, {50, 100}, {32, 128}};
    for (const auto& c : cases) {
        (void)svSet(kStateMetaballsRenderRes, uint16_t(c[1]));
        const auto s = layout(c[0]);
        void* g = makeGroup(s);
        void* out = nullptr;
        (void)mbPolygonize(g, &out, kMbModeRebuild);
        auto* mg = static_cast<MetaballGroup*>(g);
        float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
        for (const Sphere& p : s) {
            const float q[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], q[k] - 1);
                hi[k] = std::max(hi[k], q[k] + 1);
            }
        }
        int n[3];
        for (int k = 0; k < 3; ++k) {
            const float e = hi[k] - lo[k], margin = e <= 4 ? e : 2;
            n[k] = int(std::lround((e + 2 * margin) / mg->cellSize[k]));
        }
        std::fprintf(f, "%d %d %d %d %d %.9g %.9g %.9g %.9g %.9g %.9g\n", c[0], c[1], n[0], n[1], n[2],
                     mg->gridOrigin[0], mg->gridOrigin[1], mg->gridOrigin[2], mg->cellSize[0],
                     mg->cellSize[1], mg->cellSize[2]);
        for (const Sphere& p : s) std::fprintf(f, "%.9g %.9g %.9g\n", p.x, p.y, p.z);
        (void)nodeDeleteTree(g);
    }
    std::fclose(f);
}
}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--grids=", 8) == 0) {
            writeGrids(argv[i] + 8);
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
