// Three PostScript programs run by our interpreter and by Ghostscript:
// compute.ps (loops, arithmetic, procedure calls, dictionary look-ups,
// string operations), paths.ps (curves, transforms, clips, gsave and
// grestore, flattening, strokes) and text.ps (a page of text in four
// standard Type 1 fonts at ten sizes, through the font cache; our
// interpreter finds the fonts through the type-manager bridge). Ours
// paints on an A4 page at 72 dpi: every filled or stroked path goes into
// the import's line list and showpage builds each page's polyhedron (its
// output device). Ghostscript paints text.ps into a 24-bit raster device
// at 72 dpi on A4 whose pages go to /dev/null, so each of its glyphs is
// painted as each of ours is filled; compute.ps and paths.ps run on its
// null device (-dNODISPLAY). Ghostscript runs as a separate process, so
// its start-up is timed on an empty program too, on both devices; the fair
// ratio compares ours with Ghostscript's run minus its start-up. Before
// timing, both outputs are compared, so the two do the same work. All
// figures are wall-clock times (Ghostscript's work is in a child).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "core/postscript/ps_internal.h"
#include "core/postscript/psinterp.h"
#include "bench/common/capture.h"

#include <cstring>

#include "core/postscript/ps_graphics.h"
#include "core/postscript/psatm.h"
#include "core/postscript/psimport.h"
#include "core/base/node.h"
#include "bench/common/pairs.h"

namespace {
const char kNullDevice[] = "-dNODISPLAY";
const char kRasterDevice[] = "-sDEVICE=ppmraw -r72 -sPAPERSIZE=a4 -sOutputFile=/dev/null";

struct Program {
    std::string file;
    const char* gsDevice;
};
const Program kPrograms[] = {{VLX_SOURCE_DIR "/bench/postscript/compute.ps", kNullDevice},
                             {VLX_SOURCE_DIR "/bench/postscript/paths.ps", kNullDevice},
                             {VLX_SOURCE_DIR "/bench/postscript/text.ps", kRasterDevice}};

std::string gsCommand(const std::string& file, const char* device) {
    return std::string("gs ") + device + " -dBATCH -dNOPAUSE -q " + file;
}

// Our interpreter, start-up included, output into `out` (null: discarded),
// on the page Ghostscript renders (A4 at 72 dpi).
int32_t runOurs(const std::string& program, FILE* out) {
    gPsStdout = out;
    PsInitParams p{};
    PsDevice d{};
    d.width = 595;
    d.bandHeight = d.pageHeight = 842;
    d.xRes = d.yRes = 72;
    d.yDir = -1;
    std::memcpy(p.device, &d, sizeof d);
    if (psInit(&p) != -1) return -1;
    psAtmBind();
    const int32_t rc = psInterpret(program.c_str(), -1, psRunFile | psRunResetStacks);
    psAtmUnbind();
    psTerminate();
    // The objects the pages became (no import owns them here).
    if (gPsImport.result != nullptr) (void)nodeDeleteTree(gPsImport.result);
    psImportDeviceFree();
    gPsStdout = nullptr;
    return rc;
}

std::string oursOutput(const std::string& program) {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    runOurs(program, f);
    std::fclose(f);
    std::string s(buf, size);
    std::free(buf);
    return s;
}

void BM_Voxlane(benchmark::State& state, const std::string& program) {
    static FILE* devnull = std::fopen("/dev/null", "w");
    for (auto _ : state) benchmark::DoNotOptimize(runOurs(program, devnull));
}

void BM_Ghostscript(benchmark::State& state, const Program& program) {
    const std::string cmd = gsCommand(program.file, program.gsDevice) + " > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}

std::string kEmptyProgram;  // in the private scratch folder main makes

void BM_GhostscriptStartup(benchmark::State& state, const char* device) {
    const std::string cmd = gsCommand(kEmptyProgram, device) + " > /dev/null";
    for (auto _ : state) benchmark::DoNotOptimize(std::system(cmd.c_str()));
}
BENCHMARK_CAPTURE(BM_GhostscriptStartup, null, kNullDevice)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_GhostscriptStartup, raster, kRasterDevice)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

std::string baseName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}
}  // namespace

int main(int argc, char** argv) {
    // The type-manager bridge of this build; no message box may wait for a user.
    gPsAtmLibrary = VLX_PROGRAM_DIR "/breatm32.so";
    setenv("VOXLANE_HEADLESS", "1", 0);
    for (const Program& program : kPrograms) {
        const std::string ours = oursOutput(program.file);
        const std::string theirs = benchCapture(gsCommand(program.file, program.gsDevice));
        if (ours != theirs) {
            std::fprintf(stderr, "%s: outputs differ:\n--- ours\n%s--- Ghostscript\n%s",
                         program.file.c_str(), ours.c_str(), theirs.c_str());
            return 1;
        }
        const std::string name = baseName(program.file);
        std::printf("%s: outputs agree:\n%s", name.c_str(), ours.c_str());
        benchmark::RegisterBenchmark(("BM_Voxlane/" + name).c_str(), BM_Voxlane, program.file)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(3.0)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_Ghostscript/" + name).c_str(), BM_Ghostscript, program)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(3.0)
            ->UseRealTime();
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vlx_bench_ps_XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("cannot make the scratch folder");
        return 1;
    }
    kEmptyProgram = dir + "/empty.ps";
    if (FILE* f = std::fopen(kEmptyProgram.c_str(), "w")) std::fclose(f);
    benchmark::Initialize(&argc, argv);
    // Ghostscript's figure is its run less its start-up on the same device.
    const BenchResults results = benchRunPairs({});
    for (const Program& program : kPrograms) {
        const std::string name = baseName(program.file);
        const std::string startup = std::string("BM_GhostscriptStartup/") +
                                    (program.gsDevice == kNullDevice ? "null" : "raster");
        double ours = -1, run = -1, start = -1;
        if (!results.value("BM_Voxlane/" + name, &ours)) ours = -1;
        double net = -1;
        if (results.value("BM_Ghostscript/" + name, &run) && results.value(startup, &start) &&
            run > start)
            net = run - start;
        benchPrintPair("PostScript " + name, "ms", ours, "Ghostscript", net);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    std::remove(kEmptyProgram.c_str());
    rmdir(dir.c_str());
    return 0;
}
