// Post-render filtering: four passes of the 3 x 3 box blur plug-in over a
// 1920 x 1080 picture, beside ImageMagick convolving the same picture with
// the same kernel four times on one thread. ImageMagick's figure is net of
// its reading the raw picture (timed on its own).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/besttime.h"
#include "bench/common/pairs.h"
#include "core/base/atom.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/ext/plug_internal.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"

namespace {

// Both ImageMagick command lines spell this size out as 1920x1080, so a change here must be made
// there too, or the two sides filter different pictures.
constexpr int32_t kW = 1920, kH = 1080;

// Built once by setup(). The raw file is written before the first early return, so the ImageMagick
// runs have their input even when ok stays false; ok turns true only after the plug-in has been
// found and put in its slot.
struct Setup {
    std::vector<uint8_t> picture;
    std::string raw;
    // A member of a static object, so the pointer taken with host.c_str() stays valid after the
    // constructor returns.
    std::string host = std::string(VLX_PROGRAM_DIR) + "/filtbay32.so";
    bool ok = false;
    Setup() {
        picture.resize(size_t(kW) * kH * 3);
        uint32_t seed = 12345;
        for (size_t i = 0; i < picture.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // A ramp along each row plus noise of 0 to 31 from the seed's top five bits; the cast
            // keeps the sum modulo 256. At i = 2400 with noise 5 the sum is 300 + 5 = 305, stored
            // as 49.
            picture[i] = uint8_t((i % (kW * 3)) / 8 + (seed >> 27));
        }
        char dir[] = "/tmp/vlx-plugbenchXXXXXX";
        raw = std::string(mkdtemp(dir)) + "/picture.rgb";
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
        svResetAll();
        if (atomTableInit() != 0 || sceneCreate(sceneLiveHolder()) != 0) return;
        gPlugHostLibrary = host.c_str();
        if (plugInit() != 0) return;
        const std::string path = std::string(VLX_PLUGIN_DIR) + "/blur.8bf";
        (void)svSet(kStateFilterPluginPath, atomIntern(path.c_str()));
        (void)svSet(kStateSettings, kStatePlugUse);
        (void)svSet(kStatePluginDisplay, 0);
        (void)svSet(kStatePlugMaskKind1, 1);
        (void)svSet(kStatePlugArea1, 1);
        (void)svSet(kStatePlugPasses1, 4);
        if (plugScanFolder(-2) != 0) return;
        PluginRecord* r = plugFindByName("Box Blur");
        if (!r) return;
        plugSetSlotPlugin(r, 0);
        ok = true;
    }
};
Setup& setup() {
    static Setup s;
    return s;
}

// Drops the rows it is handed, so no work on the output is counted with the filtering.
int32_t sink(void*, uint8_t* row, int32_t, int32_t) {
    benchmark::DoNotOptimize(row);
    return 0;
}

void BM_BoxBlur4_Ours(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("the plug-in host or the blur plug-in did not load");
        return;
    }
    std::vector<uint8_t> image;
    benchTimeBest(state, "blur/ours", [&] {
        // The filter run gets a writable pointer, so each call starts again from the untouched
        // picture rather than from an earlier result.
        image = s.picture;
        if (plugRunPostFilters(sink, nullptr, nullptr, nullptr, image.data(), 3, kW, kH) != 0)
            state.SkipWithError("the filter run failed");
    });
}

void BM_Read_ImageMagick(benchmark::State& state) {
    Setup& s = setup();
    benchTimeBest(state, "read/im", [&] {
        benchRunQuiet("convert -limit thread 1 -size 1920x1080 -depth 8 'rgb:" + s.raw + "' null:");
    });
}

void BM_BoxBlur4_ImageMagick(benchmark::State& state) {
    Setup& s = setup();
    benchTimeBest(state, "blur+read/im", [&] {
        // Convolve:4 matches the pass count of 4 set in Setup. The kernel's nine ones add up to 9,
        // and the scale '!' normalises them so that brightness is kept.
        benchRunQuiet("convert -limit thread 1 -size 1920x1080 -depth 8 'rgb:" + s.raw +
                      "' -define convolve:scale='!' -morphology Convolve:4 '3x3:1,1,1 1,1,1 1,1,1' null:");
    });
}

BENCHMARK(BM_BoxBlur4_Ours)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_ImageMagick)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxBlur4_ImageMagick)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // No pairs are given because the peer's figure is a difference of two timings, which a
    // BenchPair cannot name; main prints the pair itself below.
    benchRunPairs({});
    benchmark::Shutdown();
    // With best times of 0.5 s for blur and read and 0.1 s for the read alone, 0.4 s is left and
    // prints as 400 ms. A difference of zero or less is passed on as -1 and prints as "-".
    const double im = benchBest("blur+read/im") - benchBest("read/im");
    benchPrintPair("four 3 x 3 box blur passes, 1920 x 1080", "ms", benchBestMs("blur/ours"),
                   "ImageMagick, 1 thread", im > 0 ? 1e3 * im : -1.0);
    if (im > 0 && benchBest("blur/ours") > 0)
        std::printf("ratio four box blur passes ours/ImageMagick = %.3f (%.1f ms vs %.1f ms, best runs)\n",
                    benchBest("blur/ours") / im, 1e3 * benchBest("blur/ours"), 1e3 * im);
    plugShutdown();
    return 0;
}
