// Decoding a 4096 x 4096 run-length Targa, and resizing it to 1024 x 1024
// with the Lanczos filter, ours against ImageMagick on one thread
// ("-limit thread 1"). Both sides read the same file in the same process
// run; the figures at the end are ratios (ours / ImageMagick, below 1 is
// faster). ImageMagick's resize time is its run on the decoded raw pixels
// less its run that only reads them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/render/context.h"
#include "core/render/table.h"
#include "bench/common/besttime.h"
#include "bench/common/pairs.h"

namespace {

using vlr::Table;

// The ImageMagick command lines below spell these sizes out as 4096x4096 and 1024x1024, so a
// change here must be repeated there.
constexpr int kSide = 4096, kSmall = 1024;
// Set by Setup's constructor and read again by its destructor. As a global it is built before the
// static Setup and so outlives it.
std::string gDir;

const char* convertTool() {
    return access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
}

// Photograph-like content: smooth areas (long runs after quantising),
// gradients (short runs) and a noisy band (raw packets).
std::vector<uint8_t> picture() {
    std::vector<uint8_t> px(static_cast<size_t>(kSide) * kSide * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * kSide + x) * 4];
            // The bands are rows 0-1364, 1365-2729 and 2730-4095.
            if (y < kSide / 3) {
                // Red holds for 64 columns and green for 32 rows. Both wrap in the cast: at x =
                // 1024, 16 * 16 = 256 becomes 0.
                p[0] = static_cast<uint8_t>((x / 64) * 16);
                p[1] = static_cast<uint8_t>((y / 32) * 8);
                p[2] = 128;
            } else if (y < 2 * kSide / 3) {
                // Red steps about every 16 columns (x = 16 gives 0, x = 17 gives 1) and blue every
                // 32, which keeps the runs short.
                p[0] = static_cast<uint8_t>(x * 255 / kSide);
                p[1] = static_cast<uint8_t>(y * 255 / kSide);
                p[2] = static_cast<uint8_t>((x + y) / 32);
            } else {
                // Red and green come from the generator's upper bytes, which vary more than its
                // low bits, so neighbouring pixels seldom match.
                seed = seed * 1103515245u + 12345u;
                p[0] = static_cast<uint8_t>(seed >> 24);
                p[1] = static_cast<uint8_t>(seed >> 16);
                p[2] = static_cast<uint8_t>(x / 16);
            }
            p[3] = 255;
        }
    return px;
}

// Holds the render context and the two input files, which carry the same pixels: a compressed
// Targa for the decoders and for our resize, and raw RGBA for ImageMagick's resize.
struct Setup {
    vlr::RenderContext* ctx = nullptr;
    std::string tga, raw;
    Setup() {
        char tmpl[] = "/tmp/vlx_bench_XXXXXX";
        // mkdtemp fills in the template in place and returns a pointer to it, so the name is
        // copied into gDir before the local array goes away.
        gDir = mkdtemp(tmpl);
        tga = gDir + "/big.tga";
        raw = gDir + "/big.rgba";
        (void)vlr::createRenderContext(&ctx);
        const std::vector<uint8_t> px = picture();
        Table* mem = nullptr;
        (void)vlr::newTableObject(&mem, ctx, vlr::kMemResident);
        const int32_t res[2] = {kSide, kSide};
        (void)vlr::CreateTable(mem, vlr::kDataRGBA8, res, vlr::kLayout2D, "big", 0, nullptr);
        const int32_t pos[2] = {0, 0};
        int32_t n = 0;
        (void)mem->putRun(mem, pos, kSide * kSide, &n, const_cast<uint8_t*>(px.data()));
        // The Targa is produced by our own library: the memory table is copied into a
        // file-resident one, which is closed before any benchmark reads the file.
        Table* file = nullptr;
        (void)vlr::newTableObject(&file, ctx, vlr::kFileResident);
        (void)vlr::CreateTable(file, vlr::kDataRGBA8, res, vlr::kFormatTarga, tga.c_str(), 0,
                               "compress=1");
        (void)vlr::copyTable(mem, file, nullptr);
        (void)vlr::closeTable(file);
        (void)vlr::releaseTable(file);
        (void)vlr::releaseTable(mem);
        // Bare pixels with no header, 4096 * 4096 * 4 = 67,108,864 bytes, so whoever reads them
        // must be told the size and depth.
        FILE* f = std::fopen(raw.c_str(), "wb");
        std::fwrite(px.data(), 1, px.size(), f);
        std::fclose(f);
    }
    ~Setup() {
        vlr::destroyRenderContext(ctx);
        (void)std::system(("rm -rf '" + gDir + "'").c_str());
    }
};

// Built on the first call and shared by all the benchmarks. Each calls it before benchTimeBest,
// which keeps the making of the files out of the timed lambdas. The folder is removed at program
// exit.
Setup& setup() {
    static Setup s;
    return s;
}

void runImageMagick(const std::string& args) {
    benchRunQuiet(std::string(convertTool()) + " -limit thread 1 " + args);
}

void BM_TargaDecode_Ours(benchmark::State& state) {
    Setup& s = setup();
    // The string is the key under which main later looks up the best time, so the two must match.
    benchTimeBest(state, "decode/ours", [&] {
        Table* t = nullptr;
        (void)vlr::newTableObject(&t, s.ctx, vlr::kMemResident);
        if (vlr::createTableFromFile(t, vlr::kDataRGBA8, "big", nullptr, s.tga.c_str(), nullptr) !=
            0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(t->data);
        (void)vlr::releaseTable(t);
    });
}

void BM_TargaDecode_ImageMagick(benchmark::State& state) {
    Setup& s = setup();
    // "null:" discards the image, so nothing is encoded. The whole command is timed, the program's
    // start included, and main subtracts nothing from this figure.
    benchTimeBest(state, "decode/im", [&] { runImageMagick("'" + s.tga + "' null:"); });
}

void BM_ResizeLanczos_Ours(benchmark::State& state) {
    Setup& s = setup();
    Table* src = nullptr;
    (void)vlr::newTableObject(&src, s.ctx, vlr::kMemResident);
    (void)vlr::createTableFromFile(src, vlr::kDataRGBA8, "big", nullptr, s.tga.c_str(), nullptr);
    // The source was decoded above, outside the lambda. Creating and releasing the destination
    // table is part of the measured work.
    benchTimeBest(state, "resize/ours", [&] {
        Table* d = nullptr;
        (void)vlr::newTableObject(&d, s.ctx, vlr::kMemResident);
        const int32_t res[2] = {kSmall, kSmall};
        (void)vlr::CreateTable(d, vlr::kDataRGBA8, res, vlr::kLayout2D, "small", 0, nullptr);
        if (vlr::resizeTable(src, d, "type=4") != 0) state.SkipWithError("resize failed");
        (void)vlr::releaseTable(d);
    });
    (void)vlr::releaseTable(src);
}

// The baseline for the resize: the same input arguments as BM_ResizeLanczos_ImageMagick without
// the filter and resize, so the difference leaves the resize itself. Keep the two commands in
// step.
void BM_RawRead_ImageMagick(benchmark::State& state) {
    Setup& s = setup();
    benchTimeBest(state, "rawread/im",
                  [&] { runImageMagick("-size 4096x4096 -depth 8 'rgba:" + s.raw + "' null:"); });
}

void BM_ResizeLanczos_ImageMagick(benchmark::State& state) {
    Setup& s = setup();
    benchTimeBest(state, "resize+read/im", [&] {
        // The "!" forces exactly 1024x1024 instead of fitting the image within that size.
        runImageMagick("-size 4096x4096 -depth 8 'rgba:" + s.raw +
                       "' -filter Lanczos -resize 1024x1024! null:");
    });
}

// Manual time makes the library report the time handed to it for each iteration, not its own clock
// around the loop. The iteration counts are fixed, so the best is taken from a known number of
// runs.
BENCHMARK(BM_TargaDecode_Ours)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TargaDecode_ImageMagick)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeLanczos_Ours)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead_ImageMagick)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResizeLanczos_ImageMagick)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // No pairs are passed, because the resize figure has to be computed from two benchmarks first;
    // the comparisons are printed below.
    benchRunPairs({});
    benchmark::Shutdown();
    const auto get = benchBest;
    const auto ms = benchBestMs;
    // Best runs; ImageMagick's resize net of its reading the raw file.
    const double imResize = get("resize+read/im") - get("rawread/im");
    // benchBest gives seconds and benchBestMs milliseconds, hence the 1e3 factors. With 0.9 s for
    // resize and read and 0.3 s for the read alone, ImageMagick's resize would be shown as 600 ms.
    // A difference that is not positive is passed on as -1 and gets no ratio.
    benchPrintPair("Targa decode", "ms", ms("decode/ours"), "ImageMagick", ms("decode/im"));
    benchPrintPair("Lanczos resize 4096 to 1024", "ms", ms("resize/ours"), "ImageMagick, 1 thread",
                   imResize > 0 ? 1e3 * imResize : -1.0);
    if (get("decode/im") > 0)
        std::printf("ratio decode  ours/ImageMagick = %.3f (%.1f ms vs %.1f ms, best runs)\n",
                    get("decode/ours") / get("decode/im"), 1e3 * get("decode/ours"),
                    1e3 * get("decode/im"));
    if (imResize > 0)
        std::printf("ratio resize  ours/ImageMagick = %.3f (%.1f ms vs %.1f ms net of reading)\n",
                    get("resize/ours") / imResize, 1e3 * get("resize/ours"), 1e3 * imResize);
    return 0;
}
