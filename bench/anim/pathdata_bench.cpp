// Rebuilding the path data of a long motion path, as every step of a point
// or handle drag does: a Move segment of 1,000 spline keys ten frames apart
// (10,000 sample points), without handles and with every handle shown. The
// drag timer ticks every 55 ms; a step must fit well inside it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/scenelink.h"

namespace {
void BM_PathDataRebuild(benchmark::State& state) {
    svResetAll();
    (void)atomTableInit();
    (void)svSet(kStatePathHandles, state.range(1) ? 0x40 : 0x80);
    void* obj = nullptr;
    if (groupCreate(&obj) < 0 || animCreateScript(obj) < 0) {
        state.SkipWithError("no object");
        return;
    }
    AnimTrack* t = animFindTrack(obj, kFtMove);
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    s->flags |= kSegSpline;
    const int32_t keys = static_cast<int32_t>(state.range(0));
    for (int32_t i = 0; i < keys; ++i) {
        AnimFrame* k = animSegMoveKeyAt(s, 10.0f * float(i));
        float* f = frameFloats(k);
        f[0] = 20 * std::cos(0.05f * float(i));
        f[1] = 20 * std::sin(0.05f * float(i));
        f[2] = std::sin(0.3f * float(i));
    }
    AnimPathData* pd = nullptr;
    if (pathDataCreate(obj, &pd) < 0 || !pd) {
        state.SkipWithError("no path data");
        return;
    }
    for (auto _ : state) {
        // The dragged key moves a little, as in a drag step.
        frameFloats(animSegFirstFrame(s))[0] += 0.001f;
        benchmark::DoNotOptimize(pathDataUpdate(obj));
    }
    state.counters["points"] = double(pd->pointCount);
    (void)nodeDeleteTree(obj);
}
BENCHMARK(BM_PathDataRebuild)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
