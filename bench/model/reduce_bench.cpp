// Level-of-detail reduction of a torus of 1M vertices (2M triangles) at the
// default settings (one level, 10 %, one cloud over the tree), beside CGAL's
// edge-collapse simplification of the same triangles to the face count our
// copy has, in one process.
#include <benchmark/benchmark.h>

#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>

#include <vector>

#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/model/reduce.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"

namespace {
using Kernel = CGAL::Simple_cartesian<double>;
using Point = Kernel::Point_3;
using Mesh = CGAL::Surface_mesh<Point>;

// Carries the face count of our last reduced copy to the CGAL benchmark, which aims for the same
// size. 0 means there is no such copy.
int gOurFaces = 0;

// The initialiser runs once, so a failure leaves a null pointer for all later calls too. State and
// scene are set up before the torus is inserted, and tessellation turns its 1,000,000 quadrangles
// into 2,000,000 triangles.
Polyhedron* torus() {
    static Polyhedron* p = [] {
        svResetAll();
        (void)sceneCreate(sceneLiveHolder());
        Polyhedron* t = primCreateTorus(1000, 1000, 0.5f);
        if (t && polyhTessellate(t) < 0) t = nullptr;
        if (t) (void)sceneInsert(sceneGetCurrent(), t, 1);
        return t;
    }();
    return p;
}

void defaults() {
    (void)svSet(512, 3);
    (void)svSet(519, 100);
    (void)svSet(520, 1);
    (void)svSet(521, 0);
}

void BM_ReduceLevelOfDetail(benchmark::State& state) {
    Polyhedron* p = torus();
    if (!p) return state.SkipWithError("no torus");
    // Must follow torus(), whose first call resets the state variables and would undo these
    // settings.
    defaults();
    for (auto _ : state) {
        if (polyopReduce(p) < 0) state.SkipWithError("reduction failed");
        state.PauseTiming();
        void* copy = selGetCurrobj();
        // The result is taken from the current object. If that is null or still the torus itself,
        // there is no copy to count and the target stays 0.
        gOurFaces = copy && copy != p ? static_cast<Polyhedron*>(copy)->faceCount : 0;
        // The selection is cleared before the copy is deleted, so it does not keep pointing at a
        // deleted node.
        selSetCurrobj(nullptr, 3, 0);
        if (copy && copy != p) (void)nodeDeleteTree(copy);
        state.ResumeTiming();
    }
    state.counters["vertices"] = p->vertexCount;
    state.counters["faces_in"] = p->faceCount;
    state.counters["faces_out"] = gOurFaces;
}

void BM_CgalEdgeCollapse(benchmark::State& state) {
    Polyhedron* p = torus();
    // A filter that runs this benchmark alone leaves the count at 0, and it is skipped for want of
    // a target.
    if (!p || gOurFaces == 0) return state.SkipWithError("run the reduction first");
    std::vector<Point> points;
    std::vector<std::vector<std::size_t>> polygons;
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        float q[3];
        mxTransformPoint3f(p->vertices + 3 * v, q, &p->head.xform);
        points.emplace_back(q[0], q[1], q[2]);
    }
    for (int32_t i = 0; i < p->faceCount; ++i) {
        std::vector<std::size_t> poly;
        // Corners are taken from last to first, so a triangle a, b, c enters as c, b, a. Every
        // face is turned alike, which keeps neighbours consistent. The index is signed so that the
        // loop can end below 0.
        for (int16_t c = p->faces[i]->count - 1; c >= 0; --c)
            poly.push_back(p->faces[i]->corners[c].vertex);
        polygons.push_back(std::move(poly));
    }
    Mesh base;
    CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(points, polygons, base);
    namespace SMS = CGAL::Surface_mesh_simplification;
    std::size_t faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // edge_collapse edits the mesh in place, so each iteration starts from a copy, made with
        // the clock stopped.
        Mesh mesh = base;
        state.ResumeTiming();
        // The predicate counts edges: 3F/2 on a closed triangle mesh.
        SMS::Count_stop_predicate<Mesh> stop(static_cast<std::size_t>(gOurFaces) * 3 / 2);
        (void)SMS::edge_collapse(mesh, stop);
        // The stop is set in edges (a target of 200,000 faces gives 300,000), so the faces really
        // left are read back for the report.
        faces = mesh.number_of_faces();
    }
    state.counters["faces_out"] = static_cast<double>(faces);
}

}  // namespace

// Has to be registered before the CGAL benchmark: they run in this order by default, and the
// second needs the face count left by the first.
BENCHMARK(BM_ReduceLevelOfDetail)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CgalEdgeCollapse)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
