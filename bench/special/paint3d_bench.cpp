// One brush sample of 3D paint on a plane in a Wire main view of 800 x 600
// (VLX_PAINT_GRID cells a side, two faces a cell, 100 unless set; 224 a side
// gives about 100,000 faces, whose start of painting, the adjacency record
// built once, takes about 1.3 s): the pick under the pointer, the seed face looked
// up in the adjacency record and the colour step over the faces the brush
// reaches, as a drag runs it at every pointer move. The figure to hold it
// against is the drag's tick of 55 ms. Beside it: the pick alone, the
// colour step alone, and the reading of one tile file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app/display.h"
#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/special/paint3d.h"
#include "core/standins/views.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
constexpr int kW = 800, kH = 600;

struct Scene {
    View* view = nullptr;
    Polyhedron* plane = nullptr;
    bool ok = false;
    std::string work;
    double startSeconds = 0;

    Scene() {
        char dir[] = "/tmp/vlx-paintbench-XXXXXX";
        if (!mkdtemp(dir)) return;
        work = dir;
        (void)atomTableInit();
        (void)svSet(kStateCurrentDir, atomIntern(work.c_str()));
        (void)svSet(kStateTempDir, atomIntern(work.c_str()));
        displaySettings = DisplaySettings{};
        (void)appInitDisplay();
        (void)appCreatePens();
        MainViewSize = {kW, kH};
        (void)sceneCreate(sceneLiveHolder());
        const char* grid = std::getenv("VLX_PAINT_GRID");
        const int32_t side = grid ? std::atoi(grid) : 100;
        if (polyhCreate(&plane) < 0 || primBuildPlane(plane, side, side) < 0) return;
        (void)polyhInitMaterialsTree(plane);
        (void)sceneInsert(sceneGetCurrent(), plane, 1);
        (void)viewCreateRecord(&view, nullptr);
        // Straight above the plane's middle, which fills the view.
        const float eye[3] = {0, -0.001f, 1.4f}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->driver = wireCreate("Wire", view);
        viewSetMain(view);
        if (!view->driver || view->driver->slots.open(view->driver) != 0) return;
        eyeUpdateProjection(view->driver, view->eye);
        selSetCurrobj(plane, 3, 0);
        viewsRedrawScene();
        (void)svSet(kStatePaint3d, 2);
        (void)svSet(kStatePaintBrushSize, 12);  // a sphere of 0.03
        (void)svSet(kStateMatRed, 200);
        (void)svSet(kStateMatAlpha, 100);
        const auto t0 = std::chrono::steady_clock::now();
        ok = paint3dBeginSession() == 1;
        startSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        (void)svSet(kStatePaintConnect, 0);  // one sample a pointer move
        (void)svSet(kStatePaintFlush, 1);
    }
    ~Scene() {
        if (ok) paint3dEndSession();
        if (!work.empty()) (void)std::system(("rm -rf '" + work + "'").c_str());
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

// The pointer walks a circle round the view's middle, a pixel and a half a
// move.
void pointer(int64_t i, int32_t* x, int32_t* y) {
    const double t = double(i % 400) / 400.0 * 2 * M_PI;
    *x = kW / 2 + int32_t(std::lround(95 * std::cos(t)));
    *y = kH / 2 + int32_t(std::lround(95 * std::sin(t)));
}

// Faces the brush reaches at its last position: each gets its tile
// rewritten by the step.
int32_t reached() {
    Polyhedron* p = scene().plane;
    PaintOrientation flags{};
    int16_t order[3] = {0, 1, 2};
    int32_t n = 0;
    PaintFaceGroup* g = paint3dCollectFaceGroups(p, 0, 0, &flags, order);
    for (PaintFaceGroup* q = g; q; q = q->next) ++n;
    paint3dFreeFaceGroups(g);
    return n;
}

void BM_BrushSample(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("painting did not start");
        return;
    }
    int32_t x, y;
    pointer(0, &x, &y);
    if (paint3dMouse(nullptr, x, y, 0) != 1) {
        state.SkipWithError("the first press missed the plane");
        return;
    }
    int64_t i = 1, faces = 0;
    for (auto _ : state) {
        pointer(i++, &x, &y);
        (void)paint3dStrokeSegment(nullptr, x, y, 0);
        state.PauseTiming();
        faces += reached();
        state.ResumeTiming();
    }
    paint3dEndStroke();
    state.counters["faces"] = double(s.plane->faceCount);
    state.counters["start_s"] = s.startSeconds;
    state.counters["tiles_per_step"] = double(faces) / double(state.iterations());
    state.counters["tiles"] = double(paint3dFindAttr(s.plane)->nextTile);
}
BENCHMARK(BM_BrushSample)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_PickAlone(benchmark::State& state) {
    Scene& s = scene();
    int64_t i = 0;
    for (auto _ : state) {
        int32_t x, y, face = -1;
        float hit[3];
        pointer(i++, &x, &y);
        benchmark::DoNotOptimize(paint3dPick(s.plane, s.view, x, y, 0, hit, &face));
    }
}
BENCHMARK(BM_PickAlone)->Unit(benchmark::kMillisecond);

// The colour step from the seed face the last sample left.
void BM_ColourStepAlone(benchmark::State& state) {
    Scene& s = scene();
    if (!s.ok) {
        state.SkipWithError("painting did not start");
        return;
    }
    (void)svSet(kStatePaintFlush, 2);
    for (auto _ : state) benchmark::DoNotOptimize(paint3dBuildTilesOnRender(nullptr, s.plane));
    paint3dEndStroke();
    (void)svSet(kStatePaintFlush, 1);
}
BENCHMARK(BM_ColourStepAlone)->Unit(benchmark::kMillisecond);

void BM_ReadTile(benchmark::State& state) {
    Scene& s = scene();
    char path[4096];
    if (!s.ok || paint3dTilePath(paint3dFindAttr(s.plane)->baseName, 0, path) != 0 || access(path, R_OK) != 0) {
        state.SkipWithError("no tile painted");
        return;
    }
    for (auto _ : state) {
        PaintTileSize size{};
        uint32_t* px = paint3dReadTileFile(path, &size, nullptr);
        benchmark::DoNotOptimize(px);
        memFree(px);
    }
}
BENCHMARK(BM_ReadTile)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
