// One compute-heavy PostScript program (compute.ps: loops, arithmetic,
// procedure calls, dictionary look-ups, string operations) run by our
// interpreter and by Ghostscript with -dNODISPLAY. Ghostscript runs as a
// separate process, so its start-up is timed on an empty program too; the
// fair ratio compares ours with Ghostscript's run minus its start-up.
// Before timing, both outputs are compared, so the two do the same work.
// All figures are wall-clock times (Ghostscript's work is in a child).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/postscript/ps_internal.h"
#include "core/postscript/psinterp.h"
#include "bench/common/capture.h"

namespace {
const std::string kProgram = VLX_SOURCE_DIR "/bench/postscript/compute.ps";

std::string gsCommand(const std::string& file) {
    return "gs -dNODISPLAY -dBATCH -dNOPAUSE -q " + file;
}

// Our interpreter, start-up included, output into `out` (null: discarded).
int32_t runOurs(FILE* out) {
    gPsStdout = out;
    PsInitParams p{};
    if (psInit(&p) != -1) return -1;
    const int32_t rc = psInterpret(kProgram.c_str(), -1, psRunFile | psRunResetStacks);
    psTerminate();
    gPsStdout = nullptr;
    return rc;
}

std::string oursOutput() {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    runOurs(f);
    std::fclose(f);
    std::string s(buf, size);
    std::free(buf);
    return s;
}

void BM_Voxlane(benchmark::State& state) {
    static FILE* devnull = std::fopen("/dev/null", "w");
    for (auto _ : state) benchmark::DoNotOptimize(runOurs(devnull));
}
BENCHMARK(BM_Voxlane)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_Ghostscript(benchmark::State& state) {
    const std::string cmd = gsCommand(kProgram) + " > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK(BM_Ghostscript)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

const std::string kEmptyProgram = "/tmp/vlx_bench_empty.ps";

void BM_GhostscriptStartup(benchmark::State& state) {
    const std::string cmd = gsCommand(kEmptyProgram) + " > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK(BM_GhostscriptStartup)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
    const std::string ours = oursOutput();
    const std::string theirs = benchCapture(gsCommand(kProgram));
    if (ours != theirs) {
        std::fprintf(stderr, "outputs differ:\n--- ours\n%s--- Ghostscript\n%s", ours.c_str(),
                     theirs.c_str());
        return 1;
    }
    std::printf("outputs agree:\n%s", ours.c_str());
    if (FILE* f = std::fopen(kEmptyProgram.c_str(), "w")) std::fclose(f);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
