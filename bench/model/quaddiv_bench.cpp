// Plain and smooth quad divide of tori of 10k and 100k quadrangles, beside
// CGAL's Catmull-Clark subdivision (one step) of the same mesh; the paired
// runs take both in every iteration.
#include <benchmark/benchmark.h>

#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Subdivision_method_3/subdivision_methods_3.h>
#include <CGAL/Surface_mesh.h>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <vector>

#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/quaddiv.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/prim.h"

namespace {
using Kernel = CGAL::Simple_cartesian<double>;
using Point = Kernel::Point_3;
using Mesh = CGAL::Surface_mesh<Point>;

// Tori of about n quadrangles (side x side).
Polyhedron* torus(int64_t n) {
    static std::map<int64_t, Polyhedron*> made;
    Polyhedron*& p = made[n];
    if (!p) {
        const int32_t side = n >= 100000 ? 317 : 100;
        p = primCreateTorus(side, side, 0.5f);
        if (meshBuild(p, 0) < 0) p = nullptr;
    }
    return p;
}

void divide(benchmark::State& state, uint16_t smooth) {
    Polyhedron* p = torus(state.range(0));
    if (!p) {
        state.SkipWithError("no torus");
        return;
    }
    (void)svSet(kStateQDiv, smooth);
    (void)svSet(kStateSmoothAngle, 80);
    for (auto _ : state) {
        if (quadDivideObject(p, nullptr) < 0) state.SkipWithError("divide failed");
        state.PauseTiming();
        meshRollback(p);
        listNodeFree(meshEditRecFirst(p));
        state.ResumeTiming();
    }
    (void)svSet(kStateQDiv, 0);
    state.counters["faces"] = p->faceCount;
}

void BM_QuadDivide(benchmark::State& state) {
    divide(state, 0);
}
void BM_SmoothQuadDivide(benchmark::State& state) {
    divide(state, 1);
}

// The same torus as a CGAL surface mesh.
Mesh cgalMesh(const Polyhedron* p) {
    std::vector<Point> points;
    std::vector<std::vector<std::size_t>> polygons;
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        points.emplace_back(p->vertices[3 * v], p->vertices[3 * v + 1], p->vertices[3 * v + 2]);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        std::vector<std::size_t> poly;
        for (int16_t c = 0; c < p->faces[i]->count; ++c) poly.push_back(p->faces[i]->corners[c].vertex);
        polygons.push_back(std::move(poly));
    }
    Mesh base;
    CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(points, polygons, base);
    return base;
}

void BM_CgalCatmullClark(benchmark::State& state) {
    Polyhedron* p = torus(state.range(0));
    const Mesh base = cgalMesh(p);
    for (auto _ : state) {
        state.PauseTiming();
        Mesh mesh = base;
        state.ResumeTiming();
        CGAL::Subdivision_method_3::CatmullClark_subdivision(
            mesh, CGAL::parameters::number_of_iterations(1));
        benchmark::DoNotOptimize(mesh.number_of_faces());
    }
    state.counters["faces"] = p->faceCount;
}

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The thread's page faults so far: fresh pages cost each side as much as
// its arithmetic on the large meshes.
int64_t faults() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_minflt;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Ours and CGAL's Catmull-Clark one after the other in every iteration, so
// that both meet the same load: the iteration time is ours (thread CPU),
// the counters the medians of both, of their ratio and of the page faults
// each took.
void paired(benchmark::State& state, uint16_t smooth) {
    Polyhedron* p = torus(state.range(0));
    if (!p) {
        state.SkipWithError("no torus");
        return;
    }
    const Mesh base = cgalMesh(p);
    std::vector<double> ours, theirs, ratio, ourFaults, theirFaults;
    bool divided = false;
    auto rollBack = [&] {
        if (!divided) return;
        meshRollback(p);
        listNodeFree(meshEditRecFirst(p));
        divided = false;
    };
    // Each side's set-up (CGAL's copy of the mesh, our rollback of the last
    // divide) comes just before its own run, so both start warm.
    for (auto _ : state) {
        Mesh mesh = base;
        const int64_t f0 = faults();
        const double t0 = threadMs();
        CGAL::Subdivision_method_3::CatmullClark_subdivision(
            mesh, CGAL::parameters::number_of_iterations(1));
        benchmark::DoNotOptimize(mesh.number_of_faces());
        const double t1 = threadMs();
        const int64_t f1 = faults();
        rollBack();
        (void)svSet(kStateQDiv, smooth);
        (void)svSet(kStateSmoothAngle, 80);
        const int64_t f2 = faults();
        const double t2 = threadMs();
        if (quadDivideObject(p, nullptr) < 0) state.SkipWithError("divide failed");
        const double t3 = threadMs();
        const int64_t f3 = faults();
        ourFaults.push_back(static_cast<double>(f3 - f2));
        theirFaults.push_back(static_cast<double>(f1 - f0));
        divided = true;
        (void)svSet(kStateQDiv, 0);
        theirs.push_back(t1 - t0);
        ours.push_back(t3 - t2);
        ratio.push_back((t3 - t2) / (t1 - t0));
        state.SetIterationTime((t3 - t2) * 1e-3);
    }
    rollBack();
    state.counters["ours_ms"] = median(ours);
    state.counters["cgal_ms"] = median(theirs);
    state.counters["ratio"] = median(ratio);
    state.counters["ours_faults"] = median(ourFaults);
    state.counters["cgal_faults"] = median(theirFaults);
}

void BM_PairedQuadDivide(benchmark::State& state) {
    paired(state, 0);
}
void BM_PairedSmoothQuadDivide(benchmark::State& state) {
    paired(state, 1);
}

}  // namespace

BENCHMARK(BM_QuadDivide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothQuadDivide)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalCatmullClark)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedQuadDivide)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedSmoothQuadDivide)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
