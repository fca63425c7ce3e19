// One deformation pass of a mesh of N scattered vertices by a lattice of
// 4 x 4 x 4 floors (cubic along every axis, 2197 control points) with one
// control point moved: the pass a control-point drag with "Real Time True
// Deformation" runs per frame. Three sizes show the growth is linear.
#include <benchmark/benchmark.h>

#include <random>

#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/model/deform/lattice.h"
#include "core/scene/poly/polyh.h"

namespace {
void BM_LatticeDeform(benchmark::State& state) {
    svResetAll();
    (void)atomTableInit();
    const uint32_t n = uint32_t(state.range(0));
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return state.SkipWithError("no polyhedron");
    p->vertexCount = n;
    p->vertices = static_cast<float*>(memAlloc(size_t(n) * 3 * sizeof(float)));
    std::mt19937 g(3);
    std::uniform_real_distribution<float> d(-1, 1);
    for (uint32_t i = 0; i < 3 * n; ++i) p->vertices[i] = d(g);
    Lattice* lat = nullptr;
    if (deformAddLattice(p, &lat, 4, 4, 4) < 0) return state.SkipWithError("no lattice");
    lat->points[3 * (lat->pointCount / 2)] += 0.3f;
    for (auto _ : state) {
        deformMarkLinksPendingTree(p, lat);
        deformApplyTree(p, lat);
        benchmark::DoNotOptimize(p->vertices[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    (void)nodeDeleteTree(p);
}
BENCHMARK(BM_LatticeDeform)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
