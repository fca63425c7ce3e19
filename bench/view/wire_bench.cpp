// Frames per second of the wire driver redrawing a 100,000-edge mesh in a
// 1280 x 1024 view (the active-object redraw: restore the old area, draw,
// flush), beside cairo stroking the same projected segments as 1-pixel
// lines without antialiasing on an image surface of the same size.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "core/app/display.h"
#include "core/base/matrix.h"
#include "core/scene/nodes/scenelink.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/dispres.h"
#include "core/standins/views.h"
#include "core/view/sceneview.h"
#include "core/view/drivers/wire/wire.h"
#include "bench/common/pairs.h"

namespace {
constexpr int kW = 1280, kH = 1024;

// Holds one lit-up setup for both benchmarks: the view and mesh that the wire driver redraws, and
// the mesh's edges as integer pixel coordinates, projected once in the constructor so that cairo's
// loop pays nothing for projection.
struct Scene {
    View* view = nullptr;
    Polyhedron* mesh = nullptr;
    std::vector<int32_t> segments;  // x0, y0, x1, y1 of every edge
    size_t edges = 0;

    Scene() {
        displaySettings = DisplaySettings{};
        (void)appInitDisplay();
        (void)appCreatePens();
        displaySettings.mode = 3;
        MainViewSize = {kW, kH};
        (void)sceneCreate(sceneLiveHolder());
        Polyhedron* p = nullptr;
        (void)polyhCreate(&p);
        (void)primBuildPlane(p, 158, 158);  // about 100,000 edges
        mesh = p;
        (void)sceneInsert(sceneGetCurrent(), p, 1);
        (void)viewCreateRecord(&view, nullptr);
        const float eye[3] = {0, -1.2f, 1.6f}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->driver = wireCreate("Wire", view);
        viewSetMain(view);
        (void)view->driver->slots.open(view->driver);
        // The projection has to be current before it is composed with the mesh's transform below,
        // or the segments would not match the eye set above.
        eyeUpdateProjection(view->driver, view->eye);
        selSetCurrobj(p, 3, 0);
        // The projected segments, as the driver's unclipped path takes them.
        LineContext lc{};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        // Two integers per vertex: vertex v lands in pts[2v] and pts[2v + 1].
        std::vector<int32_t> pts(2 * p->vertexCount);
        Mx34 m;
        mxCompose3f(&p->head.xform, &view->eye->projection, &m);
        viewProjectPoints(&lc, &m, pts.data(), p->vertices, int32_t(p->vertexCount));
        // Strips are runs of vertex indices, each run ended by a negative value, and -1 also ends
        // the whole list. For example 4, 7, 9, -2, 5, 6, -1 gives the edges 4-7, 7-9 and 5-6.
        const int32_t* s = p->edgeStrips;
        while (*s != -1) {
            if (*s < 0) {
                ++s;
                continue;
            }
            for (; s[1] >= 0; ++s) {
                segments.insert(segments.end(), {pts[2 * s[0]], pts[2 * s[0] + 1], pts[2 * s[1]],
                                                 pts[2 * s[1] + 1]});
                ++edges;
            }
            // The inner loop stops on the run's last vertex; this step lands on the negative value
            // after it, which the outer test must still see in case it is -1.
            ++s;
        }
    }
};

// Built on the first call, before either timed loop starts, and shared by both benchmarks
// afterwards.
Scene& scene() {
    static Scene s;
    return s;
}

void BM_WireRedrawActive(benchmark::State& state) {
    Scene& s = scene();
    // One full redraw goes ahead of the timing, so the loop measures only the repeated redraw of
    // the current object.
    viewsRedrawScene();
    for (auto _ : state) viewsRedrawCurrent();
    state.counters["edges"] = double(s.edges);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WireRedrawActive)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CairoSameSegments(benchmark::State& state) {
    Scene& s = scene();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    for (auto _ : state) {
        // Repainting the background is cairo's counterpart to the driver restoring the old area,
        // so it belongs inside the timed loop.
        cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (size_t i = 0; i < s.segments.size(); i += 4) {
            // The half moves a point to its pixel's centre: column 10 spans 10.0 to 11.0, so its
            // centre is 10.5.
            cairo_move_to(cr, s.segments[i] + 0.5, s.segments[i + 1] + 0.5);
            cairo_line_to(cr, s.segments[i + 2] + 0.5, s.segments[i + 3] + 0.5);
        }
        // All segments go out in a single stroke, which also clears the path, so the next
        // iteration starts empty.
        cairo_stroke(cr);
        cairo_surface_flush(surface);
    }
    state.counters["edges"] = double(s.edges);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoSameSegments)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
    // The pair finds its runs by name, so these strings must match the registered functions.
    return benchMainWithPairs(
        argc, argv,
        {
            {"wire redraw, same segments", "BM_WireRedrawActive", "cairo", "BM_CairoSameSegments"},
        });
}
