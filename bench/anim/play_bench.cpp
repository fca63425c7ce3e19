// The play loop over a scene of 1,000 boxes with Move and Rotate keys,
// drawn in a 640 x 480 "Wire" main view: frames per second of animPlay,
// and the shares of its time that evaluation (restore and evaluate the
// scene at the frame) and the redraw of the main view take, each measured
// alone over the same frames. The loop has no timer; it draws as fast as
// it can.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/app/display.h"
#include "core/base/atom.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/standins/views.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
constexpr int32_t kObjects = 1000;
// Inclusive: a pass covers frames 0 to 99, hence the + 1 wherever a time is divided by the frame
// count.
constexpr int16_t kLastFrame = 99;

using Clock = std::chrono::steady_clock;

// Any type other than kFtMove is filled in as a rotation, so pass only kFtMove or kFtRotate. An
// object without the track or segment is left unkeyed, with no error.
void keyTrack(void* obj, uint16_t type, int32_t seed) {
    AnimTrack* t = animFindTrack(obj, type);
    AnimSegment* s = t ? animTrackCurrentSegment(t, obj) : nullptr;
    if (!s) return;
    s->flags |= kSegSpline;
    // Keys land at 0, 25, 50, 75 and 100, so even the last played frame, 99, lies between two keys
    // and has to be interpolated.
    for (int32_t i = 0; i < 5; ++i) {
        AnimFrame* k = animSegAddFrame(s, 25.0f * float(i), type);
        if (!k) return;
        float* f = frameFloats(k);
        const float v = std::sin(float(seed + i));
        if (type == kFtMove) {
            f[0] = v, f[1] = 0.5f * v, f[2] = -v;
        } else {
            // The squares of the two values sum to 1, so the key has unit length for any v.
            f[0] = std::cos(v * 0.5f), f[3] = std::sin(v * 0.5f);
        }
    }
}

// Builds the scene, view and play range in process-wide state, so only one Stage may be alive at a
// time; each benchmark makes its own, outside the timed part.
struct Stage {
    View* view = nullptr;
    Stage() {
        svResetAll();
        (void)atomTableInit();
        displaySettings = DisplaySettings{};
        (void)appInitDisplay();
        (void)appCreatePens();
        displaySettings.mode = 3;
        MainViewSize = {640, 480};
        (void)sceneCreate(sceneLiveHolder());
        void* scene = sceneGetCurrent();
        for (int32_t i = 0; i < kObjects; ++i) {
            Polyhedron* p = nullptr;
            (void)polyhCreate(&p);
            (void)primBuildCube(p, 1, 1, 1, 0.4f, 0.4f, 0.4f);
            // Lays the boxes out as 40 columns by 25 rows: box 0 gets -20 and -12, box 999 gets 39
            // - 20 = 19 and 24 - 12 = 12.
            p->head.xform.m[3] = static_cast<float>(i % 40) - 20.0f;
            p->head.xform.m[11] = static_cast<float>(i / 40) - 12.0f;
            (void)sceneInsert(scene, p, 1);
        }
        (void)animCreateScriptTree(scene);
        int32_t seed = 0;
        for (void* c = nodeFirstSubobject(scene); c; c = nodeNextSubobject(c)) {
            if (nodeGetClassId(c) != kClassPolyhedron) continue;
            keyTrack(c, kFtMove, seed);
            // The offset keeps a box's rotation from following the same sines as its movement: the
            // first box moves on sin(0) to sin(4) and turns on sin(7) to sin(11).
            keyTrack(c, kFtRotate, seed + 7);
            seed += 3;
        }
        (void)viewCreateRecord(&view, nullptr);
        const float eye[3] = {0, -60, 0}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->driver = wireCreate("Wire", view);
        viewSetMain(view);
        (void)view->driver->slots.open(view->driver);
        // Needs both the driver and the eye, so it comes after the two are set up.
        eyeUpdateProjection(view->driver, view->eye);
        (void)svSet(kStatePlayMode, 2);
        (void)svSet(kStatePlayStart, 0);
        (void)svSet(kStatePlayEnd, static_cast<uint16_t>(kLastFrame));
    }
    // Views go before the scene they show, and the pens before the display, the reverse of the
    // setup.
    ~Stage() {
        viewDestroyAll();
        viewSetMain(nullptr);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        (void)appDeletePens();
        appFreeDisplay();
    }
};

// Zero means not measured yet. They outlive a single call because the library may call a benchmark
// function several times while it settles the iteration count.
double gPlay = 0, gEval = 0, gRedraw = 0;  // seconds per frame, best run

void BM_Play(benchmark::State& state) {
    Stage stage;
    // Must match the play range set in Stage, since animPlay is timed as a whole and divided by
    // this.
    const int32_t frames = kLastFrame + 1;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(animPlay());
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        if (gPlay == 0 || s / frames < gPlay) gPlay = s / frames;
    }
    // The rate divides by the manual time: 10 iterations in 2 s give 100 * 10 / 2 = 500 frames/s.
    state.counters["frames/s"] =
        benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Evaluate(benchmark::State& state) {
    Stage stage;
    void* scene = sceneGetCurrent();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int32_t t = 0; t <= kLastFrame; ++t) {
            (void)animRestoreBaseTree(scene);
            (void)animEvaluate(scene, float(t));
        }
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        if (gEval == 0 || s / (kLastFrame + 1) < gEval) gEval = s / (kLastFrame + 1);
    }
}

void BM_Redraw(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Here t only counts: nothing is evaluated between redraws, which keeps that cost out of
        // the figure.
        for (int32_t t = 0; t <= kLastFrame; ++t) viewRedrawCurrent(viewMain());
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(s);
        if (gRedraw == 0 || s / (kLastFrame + 1) < gRedraw) gRedraw = s / (kLastFrame + 1);
    }
}

BENCHMARK(BM_Play)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Evaluate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Redraw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Stays 0 when a filter leaves BM_Play out, and the shares divide by it. With 10 ms play, 2 ms
    // evaluation and 7 ms redraw the line reads 100 frames/s, 20%, 70% and 10%. The three bests
    // come from separate runs, so the rest can dip below zero.
    if (gPlay > 0) {
        std::printf("play loop, %d boxes, Wire 640 x 480: %.1f frames/s; evaluation %.0f%%, "
                    "redraw %.0f%%, rest %.0f%% of a frame\n",
                    kObjects, 1.0 / gPlay, 100 * gEval / gPlay, 100 * gRedraw / gPlay,
                    100 * (1 - (gEval + gRedraw) / gPlay));
    }
    benchmark::Shutdown();
    return 0;
}
