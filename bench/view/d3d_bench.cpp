// The hardware display drivers side by side in one process: a redraw of a
// 132,000-polygon sphere in a 640 x 480 view by the "D3D", "ThreeDR" and
// "Wire" drivers (frames per second, and each driver's rate against D3D's);
// and one object dragged in a scene of 10,000 small objects on D3D, with
// the scene layer standing in for the rest of the scene and without it
// (frame time). Both hardware drivers draw through Mesa's llvmpipe here.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/common/besttime.h"
#include "core/app/display.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/standins/views.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/drivers/threedr/threedr.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {

// Kept at namespace scope because gD3dBridgeLibrary is given its c_str(), and that pointer has to
// outlive each Bench.
const std::string kBridge = std::string(VLX_PROGRAM_DIR) + "/BreDDraw.so";

// The scene, main view, window and drivers for one benchmark run. The constructor fills
// process-wide state (displaySettings, the live scene, the main view) and the destructor tears it
// down, so two of these must not be alive at once.
struct Bench {
    View* view = nullptr;
    HWND window = nullptr;
    Polyhedron* moved = nullptr;

    explicit Bench(int32_t objects) {
        // The final 0 keeps a value already set in the environment, so the caller can override
        // either variable.
        setenv("VOXLANE_HEADLESS", "1", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        displaySettings = DisplaySettings{};
        (void)appInitDisplay();
        (void)appCreatePens();
        displaySettings.mode = 3;
        MainViewSize = {640, 480};
        // A function-local static registers the class once per process. Google Benchmark may call
        // a benchmark function several times, and registering the same name again would fail.
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "D3DBenchView";
            return RegisterClass(&wc) != 0;
        }();
        (void)kClass;
        window = CreateWindowEx(0, "D3DBenchView", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                nullptr, nullptr, nullptr);
        (void)sceneCreate(sceneLiveHolder());
        (void)sceneCreateDefaultLights(sceneGetCurrent());
        if (objects == 1) {
            moved = primCreateSphere(363, 182, 3.0f);  // 132,000 faces
            (void)sceneInsert(sceneGetCurrent(), moved, 1);
        } else {
            for (int32_t i = 0; i < objects; ++i) {
                Polyhedron* p = primCreateCube(1, 0.2f, 0.2f, 0.2f);
                // Objects fill rows of 100, spaced 0.3 apart. With 10,000 of them the dragged one
                // is i = 5000: column 0, row 50, so x = -15 and z = 50 * 0.3 - 15 = 0.
                p->head.xform.m[3] = float(i % 100) * 0.3f - 15.0f;
                p->head.xform.m[11] = float(i / 100) * 0.3f - 15.0f;
                (void)sceneInsert(sceneGetCurrent(), p, 1);
                if (i == objects / 2) moved = p;
            }
        }
        (void)viewCreateRecord(&view, nullptr);
        view->grid.flags = 0x23;
        const float eye[3] = {0, -40, 0}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->window = window;
        viewSetMain(view);
        gD3dBridgeLibrary = kBridge.c_str();
        (void)d3dStartup();
    }
    // Closes the driver in place, then installs and opens d. A null d or a failed open returns
    // false. The pointer is stored before the open, so the destructor also closes a driver whose
    // open failed.
    bool use(DriverInstance* d) {
        if (view->driver) view->driver->slots.close(view->driver);
        view->driver = d;
        if (!d || d->slots.open(d) != 0) return false;
        eyeUpdateProjection(d, view->eye);
        return true;
    }
    // The driver closes first, while its view, window and scene still exist. Both pointers are
    // then cleared, so viewDestroyAll meets a view that refers to neither, and the window is
    // destroyed here, after d3dShutdown.
    ~Bench() {
        if (view->driver) view->driver->slots.close(view->driver);
        view->driver = nullptr;
        view->window = nullptr;
        viewDestroyAll();
        viewSetMain(nullptr);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        d3dShutdown();
        DestroyWindow(window);
        (void)appDeletePens();
        appFreeDisplay();
    }
};

void BM_Redraw(benchmark::State& state, const char* driver) {
    Bench b(1);
    // The std::string wrapper makes == compare text instead of pointers. Any name but the first
    // two selects the wire driver.
    DriverInstance* d = std::string(driver) == "D3D"       ? d3dCreate("D3D", b.view)
                        : std::string(driver) == "ThreeDR" ? threeDRCreate("ThreeDR", b.view)
                                                           : wireCreate("Wire", b.view);
    if (!b.use(d)) {
        state.SkipWithError("the driver did not open");
        return;
    }
    // The driver name is also the key under which main looks up the best time, so the two
    // spellings must agree.
    benchTimeBest(state, driver, [&] { viewRedrawScene(b.view); });
}

void BM_Drag(benchmark::State& state, bool layer) {
    Bench b(10000);
    if (!b.use(d3dCreate("D3D", b.view))) {
        state.SkipWithError("the driver did not open");
        return;
    }
    // One full redraw before timing keeps first-frame work out of the measured drags.
    viewRedrawScene(b.view);
    D3DDriver* t = d3dOf(b.view->driver);
    benchTimeBest(state, layer ? "drag with layer" : "drag without layer", [&] {
        // The redraw of the rest counts as slow, or never.
        t->sceneTime = 1000;
        // The sceneTime of 1000 lies above a threshold of 1 and below 100000, which is what
        // switches between the two cases. Both fields are written again on every pass, so each
        // redraw starts from the same figures.
        t->layerThreshold = layer ? 1 : 100000;
        // The step accumulates, so every redraw sees the object at a new position.
        b.moved->head.xform.m[3] += 0.01f;
        viewsRedrawObject(b.moved);
    });
}

// UseManualTime makes the library report the times handed to it by the benchmark, not its own
// clock around the loop.
BENCHMARK_CAPTURE(BM_Redraw, d3d, "D3D")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Redraw, threedr, "ThreeDR")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Redraw, wire, "Wire")->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Drag, with_layer, true)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_Drag, without_layer, false)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Read after the run, since the benchmarks supply these times. They are seconds per frame:
    // 0.02 gives 50 frames/s.
    const double d3d = benchBest("D3D"), r3d = benchBest("ThreeDR"), wire = benchBest("Wire");
    // A time that is not positive prints as 0 frames/s, and the ratios below test d3d likewise to
    // avoid dividing by zero.
    auto fps = [](double s) { return s > 0 ? 1.0 / s : 0.0; };
    std::printf("132,000 polygons, 640 x 480: D3D %.1f frames/s, ThreeDR %.1f, Wire %.1f; "
                "ThreeDR / D3D %.2f, Wire / D3D %.2f\n",
                fps(d3d), fps(r3d), fps(wire), d3d > 0 ? fps(r3d) / fps(d3d) : 0.0,
                d3d > 0 ? fps(wire) / fps(d3d) : 0.0);
    // These labels must match the ones BM_Drag passes to benchTimeBest.
    std::printf("dragging one of 10,000 objects on D3D: %.2f ms with the scene layer, %.2f ms without\n",
                benchBestMs("drag with layer"), benchBestMs("drag without layer"));
    benchmark::Shutdown();
    return 0;
}
