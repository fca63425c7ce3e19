// Ray tracing against POV-Ray 3.7 on one scene: 1024 x 768, 20 mirror and
// glass spheres (and a few matte ones among them) over a 16 x 16 checker
// floor under one point light, ray depth 5, one sample per pixel. The
// checker squares sit in one spatial-subdivision object on our side; rays
// meet our spheres as spheres, the scan as polygons of 32 bands. Ours
// is timed from building the primitives to the last row (a renderer
// renders its scene once); POV-Ray runs as a child process with one render
// thread (+WT1), no anti-aliasing, and its own "Trace Time" is reported
// beside its wall-clock time, so the ratio to its trace alone can be read.
// Wall-clock times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "bench/common/capture.h"
#include "tests/core/render/image/trace_scene.h"
#include "bench/common/pairs.h"

namespace {

using vlr::povscene::Picture;
using vlr::tracescene::Ball;
using vlr::tracescene::Scene;

Scene benchScene() {
    Scene s;
    s.width = 1024, s.height = 768;
    s.squares = 16;
    s.squareSize = 400;
    s.floorZ0 = -1800;
    s.rayDepth = 5;
    // The scan sees the spheres as polygons: 32 bands keep their outline
    // within half a pixel of POV-Ray's true spheres at this size.
    s.bands = 32;
    s.floorInGrid = std::getenv("VLX_PLAIN_FLOOR") == nullptr;
    for (int i = 0; i < 20; ++i) {
        const int col = i % 5, row = i / 5;
        Ball b{};
        b.c[0] = -900.0f + 450.0f * col + (row % 2) * 120.0f;
        b.c[2] = -300.0f + 700.0f * row;
        b.r = 150.0f + 25.0f * ((i * 7) % 4);
        b.c[1] = s.floorY + b.r + 5;
        b.kind = (i % 3 == 0) ? vlr::tracescene::kGlass : vlr::tracescene::kMirror;
        if (i % 7 == 3) {
            b.kind = vlr::tracescene::kMatte;
            b.rgb[0] = 0.9f, b.rgb[1] = 0.3f + 0.1f * (i % 3), b.rgb[2] = 0.2f;
        }
        s.balls.push_back(b);
    }
    return s;
}

std::string& scratchDir() {
    static std::string dir;
    return dir;
}

void BM_VoxlaneTrace(benchmark::State& state) {
    const Scene s = benchScene();
    Picture out;
    for (auto _ : state) {
        const vlr::RenderStatus rc = vlr::tracescene::render(s, &out);
        if (rc != 0) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(out.rgba.data());
    }
}
BENCHMARK(BM_VoxlaneTrace)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Seconds after "<label>:" in POV-Ray's statistics ("... (1.234 seconds)").
double povSeconds(const std::string& log, const char* label) {
    size_t at = log.find(label);
    if (at == std::string::npos) return 0;
    at = log.find('(', at);
    return at == std::string::npos ? 0 : std::atof(log.c_str() + at + 1);
}

void BM_PovRayTrace(benchmark::State& state) {
    const std::string dir = scratchDir();
    const std::string cmd = "cd '" + dir + "' && povray +WT1 -A -D +FT +W1024 +H768 " +
                            "File_Gamma=1.0 +Itrace.pov +Opov.tga 2>&1";
    double trace = 0;
    int runs = 0;
    for (auto _ : state) {
        trace += povSeconds(benchCapture(cmd), "Trace Time:");
        ++runs;
    }
    state.counters["pov_trace_ms"] = runs ? 1000 * trace / runs : 0;
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/vlxtracebenchXXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    scratchDir() = pattern;
    const Scene s = benchScene();
    if (!vlr::tracescene::writePov(s, scratchDir() + "/trace.pov")) return 1;
    if (std::system("command -v povray > /dev/null 2>&1") != 0) {
        std::fprintf(stderr,
                     "povray is not installed (tools/setup.sh bench): its runs are skipped\n");
    } else {
        benchmark::RegisterBenchmark("BM_PovRayTrace", BM_PovRayTrace)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2)
            ->UseRealTime();
    }
    if (std::getenv("VLX_BENCH_DUMP") != nullptr) {
        Picture p;
        std::printf("ours: status %u\n", vlr::tracescene::render(s, &p));
        vlr::povscene::writeTarga(scratchDir() + "/ours.tga", p);
        std::printf("images in %s\n", scratchDir().c_str());
    }
    benchmark::Initialize(&argc, argv);
    benchRunPairs({
        {"ray trace 1024 x 768, depth 5 (whole run)", "BM_VoxlaneTrace", "POV-Ray +WT1",
         "BM_PovRayTrace"},
        {"ray trace 1024 x 768, depth 5 (trace time)", "BM_VoxlaneTrace", "POV-Ray +WT1",
         "BM_PovRayTrace@pov_trace_ms"},
    });
    benchmark::Shutdown();
    if (std::getenv("VLX_BENCH_DUMP") == nullptr)
        (void)std::system(("rm -rf '" + scratchDir() + "'").c_str());
    return 0;
}
