// A torus of 1000 x 500 quads, tessellated to 1,000,000 triangles, saved
// and loaded as a binary and a text object file; the peer is assimp
// reading the same triangles from a binary STL file (no post-processing).
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/prim.h"
#include "tests/core/scene/poly/polyload.h"

namespace {
const std::string kDir = "/tmp";
const std::string kBinary = kDir + "/vlx_bench_1m.qob";
const std::string kText = kDir + "/vlx_bench_1m_text.qob";
const std::string kStl = kDir + "/vlx_bench_1m.stl";

Polyhedron* mesh() {
    static Polyhedron* p = [] {
        Polyhedron* t = primCreateTorus(1000, 500, 0.5f);
        if (!t || polyhTessellate(t) < 0) std::abort();
        return t;
    }();
    return p;
}

void writeStl(const Polyhedron* p, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    char header[80] = {};
    std::fwrite(header, 1, 80, f);
    uint32_t n = uint32_t(p->faceCount);
    std::fwrite(&n, 4, 1, f);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        float rec[12];
        faceNormal(p->vertices, p->faces[i], rec);
        for (int c = 0; c < 3; ++c) {
            const float* v = p->vertices + 3 * p->faces[i]->corners[2 - c].vertex;
            rec[3 + 3 * c] = v[0];
            rec[4 + 3 * c] = v[1];
            rec[5 + 3 * c] = v[2];
        }
        uint16_t attr = 0;
        std::fwrite(rec, 4, 12, f);
        std::fwrite(&attr, 2, 1, f);
    }
    std::fclose(f);
}

void prepare() {
    static bool done = [] {
        Polyhedron* p = mesh();
        if (p->faceCount != 1000000) std::abort();
        if (polySaveFile(p, kBinary.c_str(), kChunkFormBinary) < 0) std::abort();
        if (polySaveFile(p, kText.c_str(), kChunkFormText) < 0) std::abort();
        writeStl(p, kStl);
        return true;
    }();
    (void)done;
}

void load(benchmark::State& state, const std::string& path) {
    prepare();
    for (auto _ : state) {
        Polyhedron* q = nullptr;
        if (polyLoadFile(path.c_str(), &q) < 0 || !q || q->faceCount != 1000000)
            state.SkipWithError("load failed");
        nodeDeleteTree(q);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void save(benchmark::State& state, uint16_t form) {
    prepare();
    std::string path = kDir + "/vlx_bench_save.qob";
    for (auto _ : state) {
        if (polySaveFile(mesh(), path.c_str(), form) < 0) state.SkipWithError("save failed");
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void BM_LoadBinary(benchmark::State& state) {
    load(state, kBinary);
}
void BM_LoadText(benchmark::State& state) {
    load(state, kText);
}
void BM_SaveBinary(benchmark::State& state) {
    save(state, kChunkFormBinary);
}
void BM_SaveText(benchmark::State& state) {
    save(state, kChunkFormText);
}

void BM_AssimpLoadStl(benchmark::State& state) {
    prepare();
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(kStl, 0);
        if (!scene || scene->mNumMeshes != 1 || scene->mMeshes[0]->mNumFaces != 1000000) {
            state.SkipWithError("assimp failed");
        }
        benchmark::DoNotOptimize(scene);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
}  // namespace

BENCHMARK(BM_AssimpLoadStl)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
