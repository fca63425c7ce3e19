// Decoding a 4096 x 4096 JPEG through our table driver beside djpeg, and
// quantising a 1024 x 1024 photograph-like picture to 255 colours (palette
// and mapping) beside ImageMagick's "-dither None -colors 256" on one
// thread. Both sides work on the same file in the same run; the figures at
// the end are ratios (ours / peer, below 1 is faster). ImageMagick's time is
// its run less its run that only reads the raw pixels.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/render/context.h"
#include "core/render/table.h"
#include "core/render/table_format.h"
#include "core/renderfront/imgdrivers.h"
#include "core/renderfront/quant.h"
#include "bench/common/besttime.h"
#include "bench/common/pairs.h"

namespace {

using vlr::Table;

// Measures JPEG decoding and palette quantising against command-line peers, using synthetic
// pictures made once. The shared Setup writes a large JPEG through our own table driver and a
// smaller raw RGBA file, and keeps the smaller picture in memory too. Each benchmark hands a
// lambda to benchTimeBest under a text key, and main looks the best times up by the same keys
// after the run, so a key changed in one place must be changed in both. The ImageMagick commands
// spell out 1024x1024, which has to follow kPhoto.
constexpr int kSide = 4096, kPhoto = 1024;

// Smooth shading with texture: what a rendered or photographed scene holds.
std::vector<uint8_t> picture(int side) {
    // Four bytes per pixel, rows packed without padding; the larger picture takes 67,108,864
    // bytes.
    std::vector<uint8_t> px(static_cast<size_t>(side) * side * 4);
    // A fixed seed makes the noise, and so the whole picture, identical from run to run.
    uint32_t seed = 99;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * side + x) * 4];
            seed = seed * 1103515245u + 12345u;
            // The top four bits of the generator's state give noise from 0 to 15; the low bits of
            // such a generator repeat with short periods.
            const int n = static_cast<int>(seed >> 28);
            // A ramp across the width plus noise. Near the right edge the sum can pass 255 and
            // wrap: 254 + 15 = 269 is stored as 13, leaving dark specks among bright pixels.
            p[0] = static_cast<uint8_t>((x * 255 / side + n) & 255);
            // A vertical ramp plus steps 37 pixels wide: x = 370 adds 10, and the steps start
            // again after 40 x 37 = 1,480 pixels. The sum peaks at 199 + 39 = 238, so green does
            // not wrap.
            p[1] = static_cast<uint8_t>((y * 200 / side + (x / 37) % 40) & 255);
            // A diagonal ramp with doubled noise, which can also wrap past 255 towards the bottom
            // right corner.
            p[2] = static_cast<uint8_t>(((x + y) * 128 / side + n * 2) & 255);
            p[3] = 255;
        }
    return px;
}

struct Setup {
    vlr::RenderContext* ctx = nullptr;
    int32_t jpg = -1;
    std::string dir, jpeg, raw;
    std::vector<uint8_t> photo;
    Setup() {
        char tmpl[] = "/tmp/vlx_bench_XXXXXX";
        // mkdtemp fills in the X characters of the local array; the finished path is copied into
        // dir, which outlives it.
        dir = mkdtemp(tmpl);
        jpeg = dir + "/big.jpg";
        raw = dir + "/photo.rgba";
        (void)vlr::createRenderContext(&ctx);
        (void)vlr::registerTableFormat(ctx, jpegIdentify, jpegTableSetup, 2, &jpg);
        // Needed only to write the JPEG, so these 64 MiB are freed when the constructor ends,
        // unlike photo, which the quantiser reads later.
        const std::vector<uint8_t> px = picture(kSide);
        Table* f = nullptr;
        (void)vlr::newTableObject(&f, ctx, vlr::kFileResident);
        const int32_t res[2] = {kSide, kSide};
        (void)vlr::CreateTable(f, vlr::kDataRGBA8, res, jpg, jpeg.c_str(), 0, "quality=85");
        (void)f->close(f);
        int32_t n = 0;
        const int32_t pos[2] = {0, 0};
        (void)f->write(f, pos, kSide * kSide, &n, const_cast<uint8_t*>(px.data()));
        (void)vlr::releaseTable(f);
        // The same bytes stay in memory for our quantiser and go to disk for ImageMagick, so both
        // sides reduce one picture. The file has no header, which is why the commands must state
        // size and depth.
        photo = picture(kPhoto);
        FILE* out = std::fopen(raw.c_str(), "wb");
        std::fwrite(photo.data(), 1, photo.size(), out);
        std::fclose(out);
    }
    // Runs at program exit, as the only instance is a function static; the generated files are
    // gone after that.
    ~Setup() {
        vlr::destroyRenderContext(ctx);
        (void)std::system(("rm -rf '" + dir + "'").c_str());
    }
};

Setup& setup() {
    // Built by whichever benchmark runs first, before its timed lambda starts, so making the
    // pictures is not charged to it.
    static Setup s;
    return s;
}

void BM_JpegDecode_Ours(benchmark::State& state) {
    Setup& s = setup();
    benchTimeBest(state, "jpeg/ours", [&] {
        // A fresh table for each run, so the decode is repeated in full and the cost of the
        // table's memory is part of the figure.
        Table* t = nullptr;
        (void)vlr::newTableObject(&t, s.ctx, vlr::kMemResident);
        if (vlr::createTableFromFile(t, vlr::kDataRGB8, "big", nullptr, s.jpeg.c_str(), nullptr) !=
            0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(t->data);
        (void)vlr::releaseTable(t);
    });
}

// The driver alone: a file table read whole into a buffer made once, as
// djpeg streams its rows out.
void BM_JpegDecode_Driver(benchmark::State& state) {
    Setup& s = setup();
    // Allocated outside the lambda, 4096 x 4096 x 3 = 50,331,648 bytes, so obtaining the memory is
    // not timed.
    std::vector<uint8_t> buf(static_cast<size_t>(kSide) * kSide * 3);
    benchTimeBest(state, "jpeg/driver", [&] {
        Table* t = nullptr;
        (void)vlr::newTableObject(&t, s.ctx, vlr::kFileResident);
        const int32_t pos[2] = {0, 0};
        int32_t n = 0;
        // The read is attempted only if the open succeeded; either failure marks the benchmark as
        // an error.
        if (vlr::openTable(t, vlr::kDataRGB8, nullptr, s.jpeg.c_str(), vlr::kAccessRead, nullptr) !=
                0 ||
            t->read(t, pos, kSide * kSide, &n, buf.data()) != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(buf.data());
        (void)vlr::releaseTable(t);
    });
}

void BM_JpegDecode_Djpeg(benchmark::State& state) {
    Setup& s = setup();
    // The time includes starting the process, and the decoded rows are discarded through
    // /dev/null.
    benchTimeBest(state, "jpeg/djpeg",
                  [&] { benchRunQuiet("djpeg -outfile /dev/null '" + s.jpeg + "'"); });
}

void BM_Quantise_Ours(benchmark::State& state) {
    Setup& s = setup();
    benchTimeBest(state, "quant/ours", [&] {
        QuantFrame* f = nullptr;
        (void)quantFrameCreate(&f, kPhoto, kPhoto, 255, 0);
        // Splits the interleaved RGBA into the frame's three colour planes and drops alpha. This
        // copy lies inside the timed lambda and counts towards our figure.
        for (size_t i = 0; i < static_cast<size_t>(kPhoto) * kPhoto; ++i) {
            f->red[i] = s.photo[4 * i];
            f->green[i] = s.photo[4 * i + 1];
            f->blue[i] = s.photo[4 * i + 2];
        }
        (void)quantBuildPalette(f);
        // The cache starts with every entry marked empty and is shared by all rows, so colours met
        // in one row can serve the next. It belongs to this palette and is made anew for each run;
        // row is overwritten line by line.
        std::vector<uint8_t> cache(kQuantCacheSize, kQuantCacheEmpty), row(kPhoto);
        for (int y = 0; y < kPhoto; ++y) quantMapRow(f, y, row.data(), cache.data(), 0);
        benchmark::DoNotOptimize(row.data());
        quantFrameFree(f);
    });
}

void BM_RawRead_ImageMagick(benchmark::State& state) {
    Setup& s = setup();
    // The baseline: the same command as the quantising run without its colour options, so
    // subtracting it removes process start and file reading.
    benchTimeBest(state, "read/im", [&] {
        benchRunQuiet("convert -limit thread 1 -size 1024x1024 -depth 8 'rgba:" + s.raw +
                      "' null:");
    });
}

void BM_Quantise_ImageMagick(benchmark::State& state) {
    Setup& s = setup();
    benchTimeBest(state, "quant+read/im", [&] {
        benchRunQuiet("convert -limit thread 1 -size 1024x1024 -depth 8 'rgba:" + s.raw +
                      "' -dither None -colors 256 null:");
    });
}

// Manual time means the reported figure is the one set by the benchmark body, not the library's
// own clock.
BENCHMARK(BM_JpegDecode_Ours)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_Driver)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_Djpeg)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quantise_Ours)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawRead_ImageMagick)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quantise_ImageMagick)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // No pairs are given: this only runs the benchmarks, and the comparisons are printed below
    // from the best times.
    benchRunPairs({});
    benchmark::Shutdown();
    const auto get = benchBest;
    const auto ms = benchBestMs;
    // Best runs; ImageMagick's quantising net of its reading the raw file.
    const double imQuant = get("quant+read/im") - get("read/im");
    benchPrintPair("JPEG load into memory", "ms", ms("jpeg/ours"), "djpeg", ms("jpeg/djpeg"));
    benchPrintPair("JPEG through the image driver", "ms", ms("jpeg/driver"), "djpeg",
                   ms("jpeg/djpeg"));
    // A net time of zero or less, which noise or a missing run can produce, is replaced by -1
    // instead of being printed as a time.
    benchPrintPair("palette quantise 1024 x 1024", "ms", ms("quant/ours"), "ImageMagick, 1 thread",
                   imQuant > 0 ? 1e3 * imQuant : -1.0);
    // The guard avoids dividing by zero when the peer has no time, for instance when a filter left
    // it out.
    if (get("jpeg/djpeg") > 0)
        std::printf(
            "ratio jpeg load into memory ours/djpeg = %.3f (%.1f ms vs %.1f ms, best runs)\n",
            get("jpeg/ours") / get("jpeg/djpeg"), 1e3 * get("jpeg/ours"), 1e3 * get("jpeg/djpeg"));
    if (get("jpeg/djpeg") > 0)
        std::printf("ratio jpeg driver ours/djpeg = %.3f (%.1f ms vs %.1f ms, best runs)\n",
                    get("jpeg/driver") / get("jpeg/djpeg"), 1e3 * get("jpeg/driver"),
                    1e3 * get("jpeg/djpeg"));
    const double im = get("quant+read/im") - get("read/im");
    // Times are in seconds: 0.300 with quantising less 0.050 for reading leaves 0.250, and 0.025
    // of ours then prints a ratio of 0.100.
    if (im > 0)
        std::printf("ratio quantise ours/ImageMagick = %.3f (%.1f ms vs %.1f ms net of reading)\n",
                    get("quant/ours") / im, 1e3 * get("quant/ours"), 1e3 * im);
    return 0;
}
