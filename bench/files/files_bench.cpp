// A torus of 1000 x 500 quads, tessellated to 1,000,000 triangles, saved
// and loaded as a binary and a text object file; the peer is assimp
// reading the same triangles from a binary STL file (no post-processing).
// Also the peak resident size of one binary load beside one assimp load,
// each this program again in a child role under a small helper
// (bench/common/peak_rss.h), so both carry the same program around them.
// The files go into a private scratch folder.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/prim.h"
#include "tests/core/scene/poly/polyload.h"
#include "bench/common/pairs.h"
#include "bench/common/peak_rss.h"

namespace {
std::string kDir;  // the private scratch folder, made by main
// Empty until nameFiles() runs, which both main and the child role do before they touch a file.
std::string kBinary, kText, kStl;

// The file names are fixed within the folder, so a child process that is told only the folder
// finds what its parent wrote.
void nameFiles(const std::string& dir) {
    kDir = dir;
    kBinary = kDir + "/vlx_bench_1m.qob";
    kText = kDir + "/vlx_bench_1m_text.qob";
    kStl = kDir + "/vlx_bench_1m.stl";
}

// Built on the first call and then shared by all callers, who must not delete it. 1000 x 500 quads
// split in two give the 1,000,000 triangles that the checks below expect.
Polyhedron* mesh() {
    static Polyhedron* p = [] {
        Polyhedron* t = primCreateTorus(1000, 500, 0.5f);
        if (!t || polyhTessellate(t) < 0) std::abort();
        return t;
    }();
    return p;
}

// Binary STL has an 80-byte header, a 32-bit count and 50 bytes per triangle, so this mesh makes a
// file of 84 + 50 x 1,000,000 = 50,000,084 bytes.
void writeStl(const Polyhedron* p, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    char header[80] = {};
    std::fwrite(header, 1, 80, f);
    uint32_t n = uint32_t(p->faceCount);
    std::fwrite(&n, 4, 1, f);
    for (int32_t i = 0; i < p->faceCount; ++i) {
        // Floats 0 to 2 hold the normal, 3 to 11 the three corners.
        float rec[12];
        faceNormal(p->vertices, p->faces[i], rec);
        for (int c = 0; c < 3; ++c) {
            // The corners are written in reverse order, which flips the winding: c = 0 takes
            // corner 2 into rec[3..5], c = 2 takes corner 0 into rec[9..11].
            const float* v = p->vertices + 3 * p->faces[i]->corners[2 - c].vertex;
            rec[3 + 3 * c] = v[0];
            rec[4 + 3 * c] = v[1];
            rec[5 + 3 * c] = v[2];
        }
        // Written apart from rec to keep the record at 48 + 2 bytes; a struct of both would be
        // padded to 52.
        uint16_t attr = 0;
        std::fwrite(rec, 4, 12, f);
        std::fwrite(&attr, 2, 1, f);
    }
    std::fclose(f);
}

// The static's initialiser runs once per process, so every benchmark can call this ahead of its
// timed loop and only the first call pays for writing the files.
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
        // A run marked with an error is left out of BenchResults, so its side of the pair prints
        // as "-".
        if (polyLoadFile(path.c_str(), &q) < 0 || !q || q->faceCount != 1000000)
            state.SkipWithError("load failed");
        // Freeing the mesh is part of the timed loop, as it is on the assimp side, where the
        // importer's destructor frees the scene.
        nodeDeleteTree(q);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

void save(benchmark::State& state, uint16_t form) {
    prepare();
    // A name of its own, so that saving never overwrites the files the load benchmarks read.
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
// The child roles: one load of the scratch folder's file, nothing else.
int childLoad(const char* dir, bool assimp) {
    // Only the names are set. Calling prepare() or mesh() here would build the torus in this
    // process and raise the very peak being measured.
    nameFiles(dir);
    if (assimp) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(kStl, 0);
        return scene && scene->mNumMeshes == 1 && scene->mMeshes[0]->mNumFaces == 1000000 ? 0 : 1;
    }
    Polyhedron* q = nullptr;
    const bool ok = polyLoadFile(kBinary.c_str(), &q) >= 0 && q && q->faceCount == 1000000;
    nodeDeleteTree(q);
    // The helper reports a size only for exit code 0; for 1 it prints -1, which reaches main as a
    // negative figure.
    return ok ? 0 : 1;
}
}  // namespace

BENCHMARK(BM_AssimpLoadStl)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveBinary)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SaveText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    // Must stay ahead of everything else: in the helper role the process runs its command and
    // leaves here, before it makes a scratch folder or starts the benchmark library. An ordinary
    // run gets -1 and goes on.
    if (int rc = benchPeakRssHelper(argc, argv); rc >= 0) return rc;
    if (argc == 3 && std::strcmp(argv[1], "--vlx-child-load") == 0)
        return childLoad(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--vlx-child-assimp") == 0)
        return childLoad(argv[2], true);
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vlx_bench_files_XXXXXX";
    // mkdtemp replaces the X's inside dir itself, so the file names can be formed only after it.
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("cannot make the scratch folder");
        return 1;
    }
    nameFiles(dir);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchRunPairs({{"binary load, 1M triangles (assimp: binary STL)", "BM_LoadBinary", "assimp",
                    "BM_AssimpLoadStl"}});
    // Peak resident sizes of one load each, ours and assimp's.
    prepare();
    // The prepare() call just above matters when the command line selected no benchmark: the
    // children would otherwise find no files.
    std::string log;
    // Two processes are started in a chain: this program as the helper, which then runs this
    // program as the loading child. The quotes keep a folder name with spaces in one argument.
    const double ours = benchPeakRssSelfMiB("--vlx-child-load '" + dir + "'", &log);
    // Printed before the next measurement, which reuses log for its own output.
    if (ours < 0) std::fprintf(stderr, "our child load failed:\n%s\n", log.c_str());
    const double theirs = benchPeakRssSelfMiB("--vlx-child-assimp '" + dir + "'", &log);
    if (theirs < 0) std::fprintf(stderr, "the assimp child load failed:\n%s\n", log.c_str());
    benchPrintPair("peak resident size, binary load of 1M triangles", "MiB", ours, "assimp",
                   theirs);
    benchmark::Shutdown();
    // rmdir removes only an empty folder, so each file that may have been made goes first;
    // removing one that is absent does nothing.
    for (const std::string& f : {kBinary, kText, kStl, kDir + "/vlx_bench_save.qob"})
        std::remove(f.c_str());
    rmdir(kDir.c_str());
    return 0;
}
