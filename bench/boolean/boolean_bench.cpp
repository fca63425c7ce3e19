// Subtraction of two crossing spheres (about 1k, 10k, 100k and 1M faces
// each, and 25k four-corner faces, that is 50k triangles, each for the
// drag-tick goal of 20 ms) by the engine, beside CGAL's corefinement with
// the Epick kernel on the same faces cut into triangles. The first result
// of each size is checked outside the timing: closed, and its volume
// beside CGAL's (counter vol_rel_diff).
#include <benchmark/benchmark.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/triangulate_faces.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <vector>

#include "core/base/node.h"
#include "core/scene/boolean/boolengine.h"
#include "core/scene/boolean/boolstate.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/prim.h"
#include "bench/common/pairs.h"

namespace {
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// Segments and rings of a sphere of about `faces` faces.
void grid(int32_t faces, int32_t* n, int32_t* m) {
    *n = 8;
    while ((*n) * (*n) * 2 / 3 < faces) *n += 2;
    *m = *n * 2 / 3;
}

Polyhedron* sphere(int32_t faces, float dx) {
    int32_t n = 0, m = 0;
    grid(faces, &n, &m);
    Polyhedron* p = primCreateSphere(n, m, 1.0f);
    for (uint32_t v = 0; v < p->vertexCount; ++v) {
        p->vertices[3 * v] += dx;
        p->vertices[3 * v + 1] += dx * 0.37f;
        p->vertices[3 * v + 2] += dx * 0.21f;
    }
    if (meshBuild(p, 0) != 0) return nullptr;
    return p;
}

Mesh toCgal(const Polyhedron* p) {
    Mesh m;
    std::vector<Mesh::Vertex_index> vs;
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        vs.push_back(m.add_vertex(K::Point_3(p->vertices[3 * v], p->vertices[3 * v + 1], p->vertices[3 * v + 2])));
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        std::vector<Mesh::Vertex_index> c;
        for (int16_t k = f->count; k-- > 0;) c.push_back(vs[f->corners[k].vertex]);
        m.add_face(c);
    }
    PMP::triangulate_faces(m);
    return m;
}

// The result's faces as triangles, outward (ours run clockwise seen from
// outside); false when the faces cannot be rebuilt.
bool resultToCgal(Polyhedron* p, Mesh* m) {
    if (meshRebuildFaces(p) != 0) return false;
    std::vector<Mesh::Vertex_index> vs;
    for (uint32_t v = 0; v < p->vertexCount; ++v)
        vs.push_back(m->add_vertex(K::Point_3(p->vertices[3 * v], p->vertices[3 * v + 1], p->vertices[3 * v + 2])));
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        std::vector<uint32_t> corners;
        for (int16_t c = 0; c < f->count; ++c) corners.push_back(f->corners[c].vertex);
        for (uint8_t h = 0; h < f->holeCount; ++h)
            for (int16_t c = 0; c < f->holes[h]->count; ++c) corners.push_back(f->holes[h]->corners[c].vertex);
        std::vector<int32_t> tri(3 * static_cast<size_t>(faceTriangleCount(f)) + 3);
        int16_t n = faceTriangulate(f, p->vertices, tri.data(), static_cast<int32_t>(tri.size()));
        for (int16_t t = 0; t < n; ++t)
            if (m->add_face(vs[corners[tri[3 * t + 2]]], vs[corners[tri[3 * t + 1]]], vs[corners[tri[3 * t]]]) ==
                Mesh::null_face())
                return false;
    }
    return true;
}

// Closed, and the volume beside CGAL's difference of the same operands:
// the relative difference, or -1 when the result is not closed.
double checkResult(Polyhedron* result, int32_t faces) {
    Mesh got;
    if (!resultToCgal(result, &got) || !CGAL::is_closed(got)) return -1;
    Polyhedron* pa = sphere(faces, 0);
    Polyhedron* pb = sphere(faces, 0.6f);
    Mesh a = toCgal(pa), b = toCgal(pb), out;
    (void)nodeDeleteTree(pa);
    (void)nodeDeleteTree(pb);
    if (!PMP::corefine_and_compute_difference(a, b, out)) return -1;
    const double want = PMP::volume(out);
    return std::fabs(PMP::volume(got) - want) / want;
}

void BM_Engine(benchmark::State& state) {
    // The smallest identity distance the panel offers: near-coincidences
    // between the two tessellations stay rare at 100k faces.
    BoolPrecision = 0.00001f;
    auto faces = static_cast<int32_t>(state.range(0));
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        Polyhedron* a = sphere(faces, 0);
        Polyhedron* b = sphere(faces, 0.6f);
        state.ResumeTiming();
        int32_t rc = boolEngineRun(a, &b, 2);
        state.PauseTiming();
        if (rc == 0 && !checked) {
            checked = true;
            const double diff = checkResult(a, faces);
            state.counters["vol_rel_diff"] = diff;
            if (diff < 0 || diff > 1e-6) rc = -9;
        }
        if (b) (void)nodeDeleteTree(b);
        (void)nodeDeleteTree(a);
        if (rc != 0) {
            state.SkipWithError(rc == -9 ? "result open or volume off" : "engine failed");
            break;
        }
        state.ResumeTiming();
    }
}

void BM_CgalCorefine(benchmark::State& state) {
    auto faces = static_cast<int32_t>(state.range(0));
    Polyhedron* pa = sphere(faces, 0);
    Polyhedron* pb = sphere(faces, 0.6f);
    for (auto _ : state) {
        state.PauseTiming();
        Mesh a = toCgal(pa), b = toCgal(pb), out;
        state.ResumeTiming();
        if (!PMP::corefine_and_compute_difference(a, b, out)) {
            state.SkipWithError("CGAL failed");
            break;
        }
        benchmark::DoNotOptimize(out.number_of_faces());
    }
    (void)nodeDeleteTree(pa);
    (void)nodeDeleteTree(pb);
}
}  // namespace

BENCHMARK(BM_Engine)->Arg(1000)->Arg(10000)->Arg(25000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalCorefine)->Arg(1000)->Arg(10000)->Arg(25000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
    return benchMainWithPairs(argc, argv,
                              {
                                  {"sphere minus sphere, 1k faces", "BM_Engine/1000", "CGAL corefinement (Epick)",
                                   "BM_CgalCorefine/1000"},
                                  {"sphere minus sphere, 10k faces", "BM_Engine/10000", "CGAL corefinement (Epick)",
                                   "BM_CgalCorefine/10000"},
                                  {"sphere minus sphere, 25k faces (50k triangles)", "BM_Engine/25000",
                                   "CGAL corefinement (Epick)", "BM_CgalCorefine/25000"},
                                  {"sphere minus sphere, 100k faces", "BM_Engine/100000",
                                   "CGAL corefinement (Epick)", "BM_CgalCorefine/100000"},
                                  {"sphere minus sphere, 1M faces", "BM_Engine/1000000",
                                   "CGAL corefinement (Epick)", "BM_CgalCorefine/1000000"},
                              });
}
