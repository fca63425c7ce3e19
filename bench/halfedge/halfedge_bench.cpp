// Half-edge tables of a 1000 x 1000 torus (1,000,000 quadrangles) against
// CGAL's Surface_mesh built from the same polygon soup.
#include <benchmark/benchmark.h>

#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <vector>

#include "core/base/node.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/prim.h"
#include "bench/common/pairs.h"

namespace {
using Kernel = CGAL::Simple_cartesian<double>;
using Point = Kernel::Point_3;
using Mesh = CGAL::Surface_mesh<Point>;

// The static is set on the first call and then kept for the whole run, so both benchmarks read the
// same torus. Each calls this before its loop, which keeps the creation out of the measured time.
Polyhedron* torus() {
    static Polyhedron* p = primCreateTorus(1000, 1000, 0.5f);
    return p;
}

void BM_MeshBuild(benchmark::State& state) {
    Polyhedron* p = torus();
    for (auto _ : state) {
        if (meshBuild(p, 0) < 0) state.SkipWithError("build failed");
        benchmark::DoNotOptimize(p->mesh.halfEdges);
        state.PauseTiming();
        // Freed while the clock is stopped, so every iteration builds its tables anew and the
        // release is not measured.
        meshFree(p);
        state.ResumeTiming();
    }
    state.counters["faces"] = p->faceCount;
}

void BM_CgalSurfaceMesh(benchmark::State& state) {
    Polyhedron* p = torus();
    std::vector<Point> points;
    std::vector<std::vector<std::size_t>> polygons;
    // Coordinates lie packed in threes: vertex 2 takes floats 6, 7 and 8.
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        points.emplace_back(p->vertices[3 * v], p->vertices[3 * v + 1], p->vertices[3 * v + 2]);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        std::vector<std::size_t> poly;
        for (int16_t c = 0; c < p->faces[i]->count; ++c)
            poly.push_back(p->faces[i]->corners[c].vertex);
        polygons.push_back(std::move(poly));
    }
    for (auto _ : state) {
        Mesh mesh;
        CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(points, polygons, mesh);
        benchmark::DoNotOptimize(mesh.number_of_halfedges());
        state.PauseTiming();
        if (mesh.number_of_faces() != polygons.size()) state.SkipWithError("CGAL dropped faces");
        // The mesh goes out of scope after the clock has resumed, so it is emptied here to keep
        // that work out of the timing.
        mesh.clear();
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(polygons.size());
}
}  // namespace

BENCHMARK(BM_MeshBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalSurfaceMesh)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
    // The second and fourth strings repeat the names of the registered functions; renaming a
    // benchmark means changing its string here too.
    return benchMainWithPairs(argc, argv,
                              {
                                  {"half-edge tables, 1M faces", "BM_MeshBuild",
                                   "CGAL Surface_mesh", "BM_CgalSurfaceMesh"},
                              });
}
