// One frame of the detail control on a "Wire" view: the render records of
// a scene of n spheres started again and balanced against the 200-unit
// budget, with a loop unit that makes the full-detail scene four times too
// slow, so every frame degrades and regains detail.
#include <benchmark/benchmark.h>

#include "core/app/display.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/dispres.h"
#include "core/standins/views.h"
#include "core/view/view.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/timing.h"

namespace {
void BM_BalanceFrame(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    displaySettings = DisplaySettings{};
    (void)appInitDisplay();
    (void)appCreatePens();
    displaySettings.mode = 3;
    MainViewSize = {640, 480};
    (void)sceneCreate(sceneLiveHolder());
    for (int32_t i = 0; i < n; ++i) {
        Polyhedron* p = primCreateSphere(12, 8, 0.4f);
        p->head.xform.m[3] = static_cast<float>(i % 32) - 16.0f;
        p->head.xform.m[11] = static_cast<float>(i / 32) - 8.0f;
        (void)sceneInsert(sceneGetCurrent(), p, 1);
    }
    View* view = nullptr;
    (void)viewCreateRecord(&view, nullptr);
    const float eye[3] = {0, -40, 0}, at[3] = {0, 0, 0};
    eyeInit(view->eye, eye, at, 1.0f);
    view->driver = wireCreate("Wire", view);
    viewSetMain(view);
    (void)view->driver->slots.open(view->driver);
    eyeUpdateProjection(view->driver, view->eye);
    const struct {
        int16_t state;
        uint16_t value;
    } kDefaults[] = {{473, 1},  {540, 5}, {541, 10}, {542, 10}, {543, 10},
                     {544, 10}, {545, 0}, {546, 15}, {547, 5},  {548, 50}};
    for (const auto& d : kDefaults) (void)svSet(d.state, d.value);
    viewTimingState()->loopUnit = 1.0f;
    const float full = viewEstimateNode(view, sceneGetCurrent(), 0);
    viewTimingState()->loopUnit = 800.0f / full;
    int64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(viewsBalanceDetail());
        ++frames;
    }
    state.counters["objects"] = n;
    state.SetItemsProcessed(frames * n);
    viewsDropRenderRecords();
    viewDestroyAll();
    viewSetMain(nullptr);
    (void)nodeDeleteAndClear(sceneLiveHolder());
    (void)appDeletePens();
    appFreeDisplay();
}
BENCHMARK(BM_BalanceFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
