// A navigation drag in the real program: a 1,000,000-triangle sphere in a
// 1280 x 1024 wire view, the eye turned step by step through the
// navigation tool's drag step (the same request the program's mouse loop
// sends), in the display mode the program starts in (a device bitmap drawn
// through the GDI layer), headless. Beside it the same sphere redrawn by
// the wire driver's own path on a 24-bit DIB (the wire benchmark's path),
// the same edges.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/common/pairs.h"
#include "core/app/display.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/standins/views.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
constexpr int kW = 1280, kH = 1024;

struct Bench {
    View* view = nullptr;
    HWND window = nullptr;
    Polyhedron* sphere = nullptr;

    explicit Bench(int32_t displayMode) {
        setenv("VOXLANE_HEADLESS", "1", 0);
        displaySettings = DisplaySettings{};
        (void)appInitDisplay();
        (void)appCreatePens();
        displaySettings.mode = displayMode;
        MainViewSize = {kW, kH};
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "WireDragBenchView";
            return RegisterClass(&wc) != 0;
        }();
        (void)kClass;
        window = CreateWindowEx(0, "WireDragBenchView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                nullptr, nullptr, nullptr, nullptr);
        (void)sceneCreate(sceneLiveHolder());
        sphere = primCreateSphere(1000, 501, 3.0f);  // 1,000,000 faces
        (void)sceneInsert(sceneGetCurrent(), sphere, 1);
        (void)viewCreateRecord(&view, nullptr);
        const float eye[3] = {0, -40, 0}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->window = window;
        view->driver = wireCreate("Wire", view);
        viewSetMain(view);
        (void)view->driver->slots.open(view->driver);
        eyeUpdateProjection(view->driver, view->eye);
        selSetCurrobj(sphere, 3, 0);
        viewsRedrawScene();
    }
    ~Bench() {
        selSetCurrobj(nullptr, 3, 0);
        if (view->driver) view->driver->slots.close(view->driver);
        view->driver = nullptr;
        view->window = nullptr;
        viewDestroyAll();
        viewSetMain(nullptr);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        DestroyWindow(window);
        (void)appDeletePens();
        appFreeDisplay();
    }
};

void BM_WireDragInProgram(benchmark::State& state) {
    Bench b(1);
    (void)svSet(kStateEyeModes, 1);  // move the main view's eye
    (void)svSet(kStateAxes, 7);      // along every axis
    (void)svSet(kStateNavTools, 1);  // the object tool's mapping
    (void)svSet(kStateNavSpeed, 100);
    NavContext ctx{};
    ctx.view = b.view;
    if (navBegin(b.sphere, &ctx) != 0) {
        state.SkipWithError("no view to drag");
        return;
    }
    int32_t dx = 3;
    for (auto _ : state) {
        (void)navEyeDragStep(&ctx, dx, 0, 2);
        dx = -dx;
    }
    navEnd(b.sphere, &ctx);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WireDragInProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_WireRedrawDib(benchmark::State& state) {
    Bench b(3);
    for (auto _ : state) viewsRedrawCurrent();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WireRedrawDib)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
}  // namespace

int main(int argc, char** argv) {
    return benchMainWithPairs(argc, argv,
                              {
                                  {"wire drag in the program, 1M triangles", "BM_WireDragInProgram",
                                   "wire driver's DIB redraw, same edges", "BM_WireRedrawDib"},
                              });
}
