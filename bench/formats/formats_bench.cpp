// A torus of 1000 x 500 quads, tessellated to 1,000,000 triangles and
// written as a Wavefront file ("v" and "f" lines, as modellers write them);
// ours imports it whole (material, welding, edge strips), the peer is
// assimp reading the same file with no post-processing.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/formats/formats.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "bench/common/pairs.h"

namespace {
// Set by main before the benchmarks run, since prepare() and both benchmarks read it.
std::string kObj;  // in the private scratch folder main makes

// The file is written once per process, but the state variables are reset on every call, so each
// benchmark starts from the same settings whichever ran before it.
void prepare() {
    static bool done = [] {
        setenv("VOXLANE_HEADLESS", "1", 1);
        (void)atomTableInit();
        Polyhedron* t = primCreateTorus(1000, 500, 0.5f);
        if (!t || polyhTessellate(t) < 0 || t->faceCount != 1000000) std::abort();
        FILE* f = std::fopen(kObj.c_str(), "w");
        if (!f) std::abort();
        std::fprintf(f, "# torus\ng torus\nusemtl steel\n");
        for (uint32_t v = 0; v < t->vertexCount; ++v) {
            const float* p = t->vertices + 3 * v;
            // The second and third coordinates change places: a vertex (1, 2, 3) is written as "v
            // 1 3 2", with six decimals each.
            std::fprintf(f, "v %.6f %.6f %.6f\n", p[0], p[2], p[1]);
        }
        for (int32_t i = 0; i < t->faceCount; ++i) {
            const FaceCorner* c = t->faces[i]->corners;
            // Wavefront counts vertices from 1, so vertex 0 of the mesh is written as 1.
            std::fprintf(f, "f %u %u %u\n", c[0].vertex + 1, c[1].vertex + 1, c[2].vertex + 1);
        }
        std::fclose(f);
        (void)nodeDeleteTree(t);
        return true;
    }();
    (void)done;
    svResetAll();
    (void)svSet(144, 10);  // no scaling: the file as it is
}

void BM_ImportWavefront(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        void* tree = nullptr;
        // The tree is looked at only after the import returned 0. The face count then shows that
        // no triangle was lost on the way.
        if (fmtImportFile(&tree, kObj.c_str()) != 0 ||
            static_cast<Polyhedron*>(tree)->faceCount != 1000000)
            state.SkipWithError("import failed");
        (void)nodeDeleteTree(tree);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_AssimpReadWavefront(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        // Made anew for each iteration: the importer owns the scene and frees it at the end of the
        // body, so both sides count reading and freeing.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(kObj, 0);
        if (!scene || scene->mNumMeshes != 1 || scene->mMeshes[0]->mNumFaces != 1000000)
            state.SkipWithError("assimp failed");
        benchmark::DoNotOptimize(scene);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
}  // namespace

BENCHMARK(BM_AssimpReadWavefront)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ImportWavefront)->Unit(benchmark::kMillisecond)->MinTime(2.0);
int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vlx_bench_formats_XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("cannot make the scratch folder");
        return 1;
    }
    // The file itself appears only when a benchmark first calls prepare().
    kObj = dir + "/vlx_bench_1m.obj";
    // The result is kept rather than returned at once, so the scratch folder is also cleared away
    // when the arguments are rejected and rc is 1. In that case no file was written; remove finds
    // nothing and rmdir still succeeds.
    const int rc = benchMainWithPairs(argc, argv,
                                      {{"Wavefront import, 1M triangles", "BM_ImportWavefront",
                                        "assimp", "BM_AssimpReadWavefront"}});
    std::remove(kObj.c_str());
    rmdir(dir.c_str());
    return rc;
}
