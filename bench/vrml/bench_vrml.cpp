// Our VRML reader against Coin3D on the same 25 MB world, made from
// Debian's Inventor models by the iv2vrml converter: ours parses and builds
// the program's objects (polyhedra with their materials, edges and
// adjacency); Coin reads its scene graph and makes every triangle with
// SoCallbackAction. Parsing alone, beside Coin reading alone, stays too.
#include <benchmark/benchmark.h>

#include <string>

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include "tests/core/VRML/vrmldrive.h"
#include "tools/iv2vrml/convert.h"
#include "bench/common/pairs.h"

namespace {

const std::string& world() {
    static std::string text = [] {
        SoDB::init();
        std::vector<iv2vrml::Shape> shapes, more;
        const char* models[] = {"chair.iv", "engine.iv", "wheel.iv", "star.iv", "shell.iv"};
        for (const char* m : models)
            if (iv2vrml::collect((std::string("/usr/share/inventor/data/models/") + m).c_str(),
                                 &more))
                shapes.insert(shapes.end(), more.begin(), more.end());
        size_t one = iv2vrml::write(shapes, 1).size();
        int repeat = static_cast<int>(25u * 1000 * 1000 / (one ? one : 1)) + 1;
        return iv2vrml::write(shapes, repeat);
    }();
    return text;
}

// Every run reads the whole text: the rate is its bytes an iteration.
void countBytes(benchmark::State& state, const std::string& text) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

// The comparison's reader on the whole text; null when it fails.
SoSeparator* readWithCoin(const std::string& text) {
    SoInput in;
    in.setBuffer(text.data(), text.size());
    return SoDB::readAll(&in);
}

void BM_VrmlOurs(benchmark::State& state) {
    const std::string& text = world();
    for (auto _ : state) {
        VrmlRun run;
        vrmlParseText(text, &run, false);
        if (run.rc < 0) state.SkipWithError("parse failed");
    }
    countBytes(state, text);
}

void BM_VrmlCoin(benchmark::State& state) {
    const std::string& text = world();
    for (auto _ : state) {
        SoSeparator* root = readWithCoin(text);
        if (!root) {
            state.SkipWithError("Coin failed");
            continue;
        }
        root->ref();
        root->unref();
    }
    countBytes(state, text);
}

void countTriangle(void* data, SoCallbackAction*, const SoPrimitiveVertex*,
                   const SoPrimitiveVertex*, const SoPrimitiveVertex*) {
    ++*static_cast<long*>(data);
}

void BM_VrmlBuildOurs(benchmark::State& state) {
    const std::string& text = world();
    for (auto _ : state) {
        VrmlRun* run = new VrmlRun;
        vrmlBuildText(text, run);
        if (run->rc < 0) state.SkipWithError("build failed");
        state.PauseTiming();
        delete run;  // the scene tree goes with it
        state.ResumeTiming();
    }
    countBytes(state, text);
}

void BM_VrmlBuildCoin(benchmark::State& state) {
    const std::string& text = world();
    for (auto _ : state) {
        SoSeparator* root = readWithCoin(text);
        if (!root) {
            state.SkipWithError("Coin failed");
            continue;
        }
        root->ref();
        long triangles = 0;
        SoCallbackAction action;
        action.addTriangleCallback(SoShape::getClassTypeId(), countTriangle, &triangles);
        action.apply(root);
        benchmark::DoNotOptimize(triangles);
        state.PauseTiming();
        root->unref();
        state.ResumeTiming();
    }
    countBytes(state, text);
}

}  // namespace

BENCHMARK(BM_VrmlCoin)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_VrmlOurs)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_VrmlBuildCoin)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_VrmlBuildOurs)->Unit(benchmark::kMillisecond)->MinTime(3.0);
int main(int argc, char** argv) {
    return benchMainWithPairs(
        argc, argv,
        {
            {"VRML parse", "BM_VrmlOurs", "Coin", "BM_VrmlCoin"},
            {"VRML parse and build", "BM_VrmlBuildOurs", "Coin", "BM_VrmlBuildCoin"},
        });
}
