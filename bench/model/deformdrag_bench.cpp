// One step of a control-point drag on a sphere of about 100k vertices
// deformed by a lattice of 4 x 4 x 4 floors: the control point moves a
// little, the links are marked and the mesh is deformed again. The preview
// pass (the linear one a drag uses without "Real Time True Deformation")
// and the full cubic pass each have to fit in the 55 ms drag tick.
#include <benchmark/benchmark.h>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/model/deform/lattice.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"

namespace {
void BM_DeformDragStep(benchmark::State& state) {
    svResetAll();
    (void)atomTableInit();
    const bool preview = state.range(0) != 0;
    Polyhedron* p = primCreateSphere(400, 250, 1.0f);
    if (!p) return state.SkipWithError("no sphere");
    Lattice* lat = nullptr;
    if (deformAddLattice(p, &lat, 4, 4, 4) < 0) return state.SkipWithError("no lattice");
    if (deformComputeLocalCoordsTree(p, lat) < 0) return state.SkipWithError("no links");
    float* point = &lat->points[3 * (lat->pointCount / 2)];
    float step = 0.002f;
    for (auto _ : state) {
        point[0] += step;
        step = -step;
        const uint16_t saved = lat->latticeFlags;
        if (preview) lat->latticeFlags |= kLatticeLinear;
        deformMarkLinksPendingTree(p, lat);
        deformApplyTree(p, lat);
        lat->latticeFlags = saved;
        benchmark::DoNotOptimize(p->vertices[0]);
    }
    state.counters["vertices"] = double(p->vertexCount);
    (void)nodeDeleteTree(p);
}
BENCHMARK(BM_DeformDragStep)->ArgName("preview")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
