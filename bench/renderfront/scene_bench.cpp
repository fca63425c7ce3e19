// The render front end's own cost on a scene of 132,160 polygons at
// 1024 x 768: four 100 x 100 quad grids (one faceted wall) and 20 smooth
// lat-long spheres of 48 bands (4,608 faces each) under a local and an
// infinite light, phong materials, filter type 2. Three figures, wall
// clock:
//   BM_FrontEnd   renderScene from the scene tree to the last row written
//                 into a view (walk, descriptions, expansion, rendering,
//                 view output);
//   BM_Library    the same polygons, descriptions and camera built straight
//                 into the rendering library and rendered (the front end's
//                 output taken once beforehand);
//   BM_LibraryLazy the same, each object an application object whose
//                 polygons are made when the renderer asks (the library's
//                 side of the front end's lazy objects);
//   BM_Expansion  the front end's part alone: descriptions and expansion of
//                 every polyhedron, no rendering.
// The front end's share is BM_FrontEnd / BM_Library - 1.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/renderfront/litscene.h"
#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/render/camera.h"
#include "core/render/context.h"
#include "core/render/image_desc.h"
#include "core/render/prims/prim_data.h"
#include "core/render/procs/procs.h"
#include "core/render/renderer/renderer_internal.h"
#include "core/renderfront/expand.h"
#include "core/renderfront/imgsession.h"
#include "core/renderfront/render.h"
#include "core/renderfront/walkctx.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/ui/msgloop.h"
#include "core/view/view.h"

namespace {

constexpr int32_t kWidth = 1024, kHeight = 768;

// A driver head that keeps nothing: the view output's cost without a screen.
struct NullDriver {
    DriverInstance base;
    void reset() {
        std::memset(static_cast<void*>(&base), 0, sizeof base);
        base.width = kWidth;
        base.height = kHeight;
        base.mirror = 1;
        base.halfWidth = base.centreX = float(kWidth - 1) * 0.5f;
        base.halfHeight = base.centreY = float(kHeight - 1) * 0.5f;
        base.aspect = base.halfWidth / base.halfHeight;
        drvResetViewport(&base);
        base.slots.putPixelRow = [](DriverInstance*, uint16_t, uint16_t, uint16_t, const uint8_t*) {
            return int32_t{0};
        };
        base.slots.fillRect = [](DriverInstance*, int16_t, int16_t, uint16_t, uint16_t) {
            return int32_t{0};
        };
        base.slots.releaseObject = [](DriverInstance*, void*) {};
    }
};

using litscene::grid;
using litscene::sphere;

struct World {
    View* view = nullptr;
    NullDriver driver;
    std::vector<Polyhedron*> objects;
    int32_t polygons = 0;

    World() {
        setenv("VOXLANE_HEADLESS", "1", 0);
        (void)atomTableInit();
        svResetAll();
        (void)sceneCreate(sceneLiveHolder());
        (void)renderLibraryInit();
        (void)viewCreateRecord(&view, nullptr);
        view->id = 4;
        driver.reset();
        view->driver = &driver.base;
        const float eye[3] = {0, -30, 0}, target[3] = {0, 0, 0};
        eyeInit(view->eye, eye, target, 1.0f);
        void* scene = *sceneLiveHolder();
        for (int q = 0; q < 4; ++q)
            add(scene, grid(100, -19.0f + 19.0f * (q % 2), -14.5f + 14.5f * (q / 2), 6, 0.19f));
        for (int k = 0; k < 20; ++k)
            add(scene, sphere(-8 + 4.0f * (k % 5), -2 + 0.3f * k, -6 + 4.0f * (k / 5), 1.6f, k));
        void* l = nullptr;
        (void)lightCreate(&l, scene);
        (void)nodeAttachChild(scene, l);
        static_cast<LightNode*>(l)->kind = kLightLocal;
        const float at[3] = {-10, -20, 10};
        std::memcpy(static_cast<LightNode*>(l)->head.axes, at, sizeof at);
        (void)lightCreate(&l, scene);
        (void)nodeAttachChild(scene, l);
        static_cast<LightNode*>(l)->kind = kLightInfinite;
        const float down[3] = {0.3f, 0.5f, -0.81f};
        std::memcpy(static_cast<LightNode*>(l)->head.axes + 9, down, sizeof down);
    }
    void add(void* scene, Polyhedron* p) {
        (void)nodeAttachChild(scene, p);
        objects.push_back(p);
        polygons += p->faceCount;
    }
};

World& world() {
    static World w;
    return w;
}

// What the front end hands the library for one render, captured once.
struct Capture {
    struct Object {
        std::vector<std::string> surfaces;
        std::vector<int16_t> slots;
        float bound[6];
        std::vector<vlr::PolygonData> polygons;  // vertices point into `floats`
        std::vector<std::vector<float>> floats;
    };
    std::vector<std::string> lights;
    std::vector<int16_t> lightSlots;
    vlr::RenderCamera camera{};
    float scale = 0;
    std::vector<Object> objects;
};

// The walk context of a render of the world, as renderScene sets it up.
void setUp(RenderWalkContext* c, ImageSession* s, vlr::RenderCamera* cam) {
    World& w = world();
    *c = RenderWalkContext{};
    c->session = s;
    c->view = w.view;
    c->sceneRoot = *sceneLiveHolder();
    c->subject = c->sceneRoot;
    c->camera = cam;
    eyeUpdateProjection(w.view->driver, w.view->eye);
    c->cameraScale = renderCameraFromEye(w.view->eye, cam, 0, -1, 1, 1);
}

vlr::Primitive* newList(ImageSession* s) {
    void* data = nullptr;
    (void)vlr::primNewData(s->context, vlr::kPrimList, nullptr, &data);
    vlr::Primitive* list = nullptr;
    (void)vlr::primCreate(s->context, &list, data, vlr::kPrimList);
    list->flags |= vlr::kPrimMadeByLibrary;
    vlr::libHold(&list->obj);
    return list;
}

const Capture& capture() {
    static Capture cap = [] {
        Capture k;
        World& w = world();
        ImageSession* s = nullptr;
        (void)imgSessionOpen(&s);
        vlr::ImageDesc img{};
        img.xRes = kWidth, img.yRes = kHeight;
        img.pixelAspectX = kWidth, img.pixelAspectY = kHeight;
        img.filterType = 2, img.rayTraceFilterType = 1;
        RenderWalkContext c;
        setUp(&c, s, &k.camera);
        k.scale = c.cameraScale;
        vlr::Renderer* r = nullptr;
        (void)vlr::rendererCreate(s->context, vlr::kRendererScanline, &r,
                                  reinterpret_cast<vlr::AppWord>(&c), &img, &k.camera, nullptr,
                                  nullptr);
        (void)renderLightDescs(c.sceneRoot, r, &c, kWidth, kHeight);
        const int32_t n = r->currentState->lightProcs->count;
        for (int32_t i = 0; i < n; ++i) {
            k.lights.push_back(c.descs[i]);
            k.lightSlots.push_back(c.slots[i]);
        }
        for (Polyhedron* p : w.objects) {
            Capture::Object o;
            (void)renderSurfaceDescs(p, r, &c, nullptr);
            const int32_t slots = r->currentState->surfaceProcs->groupCount;
            const int32_t count = r->currentState->surfaceProcs->count;
            for (int32_t i = 0; i < count; ++i) o.surfaces.push_back(c.descs[i]);
            for (int32_t i = 0; i < slots; ++i) o.slots.push_back(c.slots[i]);
            (void)renderObjectBound(p, o.bound);
            vlr::Primitive* list = newList(s);
            (void)primExpandPolyhedron(r, &c, p, list, 0);
            for (auto* e = static_cast<vlr::ListData*>(list->typeData)->entries; e; e = e->next) {
                auto* d = static_cast<vlr::PolygonData*>(e->child->typeData);
                o.polygons.push_back(*d);
                o.floats.emplace_back(d->vertices,
                                      d->vertices + d->vertexCount * d->floatsPerVertex);
            }
            (void)vlr::libRelease(&list->obj);
            k.objects.push_back(std::move(o));
        }
        (void)vlr::rendererDestroy(r);
        renderDescPoolsFree(&c);
        imgSessionClose(s);
        return k;
    }();
    return cap;
}

int keepRow(vlr::ImageDesc* img, int32_t, int32_t) {
    std::memset(*img->rowBuffer, 0, static_cast<size_t>(img->xRes) * 4);
    return 0;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (std::string& t : texts) p.push_back(t.data());
    return p;
}

void BM_FrontEnd(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const int32_t rc =
            renderScene(w.view, nullptr, *sceneLiveHolder(), nullptr, nullptr, 0, nullptr);
        if (rc != 0) state.SkipWithError("render failed");
    }
    state.counters["polygons"] = w.polygons;
}

// Makes the captured polygons of one object on the context and hands them
// to add (the renderer's add-primitive method).
void addPolygons(vlr::RenderContext* ctx, vlr::Renderer* r, Capture::Object& o) {
    for (size_t i = 0; i < o.polygons.size(); ++i) {
        const vlr::PolygonData& d = o.polygons[i];
        vlr::PolygonDesc desc = {d.vertexCount, d.floatsPerVertex};
        void* data = nullptr;
        (void)vlr::primNewData(ctx, vlr::kPrimPolygon, &desc, &data);
        auto* pd = static_cast<vlr::PolygonData*>(data);
        pd->layout = d.layout;
        pd->attribute = d.attribute;
        pd->flags = d.flags;
        std::memcpy(pd->vertices, o.floats[i].data(), o.floats[i].size() * sizeof(float));
        vlr::Primitive* prim = nullptr;
        (void)vlr::primCreate(ctx, &prim, pd, vlr::kPrimPolygon);
        prim->flags |= vlr::kPrimMadeByLibrary;
        (void)vlr::rendererAddPrimitive(r, prim, nullptr);
    }
}

vlr::RenderContext* gLazyContext = nullptr;

int expandCaptured(vlr::Renderer* r, vlr::AppWord object) {
    addPolygons(gLazyContext, r, *reinterpret_cast<Capture::Object*>(object));
    return 0;
}

// The captured scene rendered by the library alone: its polygons added
// before the run, or (lazy) each object as an application object with its
// bound whose polygons are made when the renderer asks, as the front end
// hands them over.
void libraryRender(benchmark::State& state, bool lazy) {
    Capture cap = capture();
    for (auto _ : state) {
        vlr::RenderContext* ctx = nullptr;
        (void)vlr::createRenderContext(&ctx);
        gLazyContext = ctx;
        vlr::ImageDesc img{};
        img.xRes = kWidth, img.yRes = kHeight;
        img.pixelAspectX = kWidth, img.pixelAspectY = kHeight;
        img.filterType = 2, img.rayTraceFilterType = 1;
        std::vector<uint8_t> row(static_cast<size_t>(kWidth) * 4);
        void* cell = row.data();
        img.rowBuffer = &cell;
        vlr::Renderer* r = nullptr;
        (void)vlr::rendererCreate(ctx, vlr::kRendererScanline, &r, 0, &img, &cap.camera,
                                  renderTableCache(), "flags=16384");
        (void)vlr::rendererSetOutputCallbacks(r, nullptr, keepRow, nullptr);
        if (lazy) (void)vlr::rendererSetPrimCallbacks(r, expandCaptured, vlr::primReleaseCallback);
        float scale[16];
        mxUniformScale44(cap.scale, scale);
        (void)vlr::rendererConcat(r, scale);
        std::vector<char*> lights = pointers(cap.lights);
        (void)vlr::rendererLightProcs(r, lights.data(), static_cast<int32_t>(lights.size()),
                                      cap.lightSlots.data(),
                                      static_cast<int32_t>(cap.lightSlots.size()));
        for (Capture::Object& o : cap.objects) {
            (void)vlr::rendererPush(r);
            std::vector<char*> texts = pointers(o.surfaces);
            (void)vlr::rendererSurfaceProcs(r, texts.data(), static_cast<int32_t>(texts.size()),
                                            o.slots.data(), static_cast<int32_t>(o.slots.size()));
            if (lazy)
                (void)vlr::rendererAddAppObject(r, reinterpret_cast<vlr::AppWord>(&o), o.bound);
            else
                addPolygons(ctx, r, o);
            (void)vlr::rendererPop(r);
        }
        if (vlr::rendererRun(r, 0) != 0) state.SkipWithError("render failed");
        (void)vlr::rendererDestroy(r);
        vlr::destroyRenderContext(ctx);
    }
    state.counters["polygons"] = world().polygons;
}

void BM_Library(benchmark::State& state) {
    libraryRender(state, false);
}

void BM_LibraryLazy(benchmark::State& state) {
    libraryRender(state, true);
}

void BM_Expansion(benchmark::State& state) {
    World& w = world();
    ImageSession* s = nullptr;
    (void)imgSessionOpen(&s);
    vlr::RenderCamera cam{};
    RenderWalkContext c;
    vlr::ImageDesc img{};
    img.xRes = kWidth, img.yRes = kHeight;
    img.pixelAspectX = kWidth, img.pixelAspectY = kHeight;
    img.filterType = 2, img.rayTraceFilterType = 1;
    for (auto _ : state) {
        setUp(&c, s, &cam);
        vlr::Renderer* r = nullptr;
        (void)vlr::rendererCreate(s->context, vlr::kRendererScanline, &r,
                                  reinterpret_cast<vlr::AppWord>(&c), &img, &cam, nullptr, nullptr);
        (void)renderLightDescs(c.sceneRoot, r, &c, kWidth, kHeight);
        for (Polyhedron* p : w.objects) {
            (void)renderSurfaceDescs(p, r, &c, nullptr);
            vlr::Primitive* list = newList(s);
            (void)primExpandPolyhedron(r, &c, p, list, 0);
            (void)vlr::libRelease(&list->obj);
        }
        (void)vlr::rendererDestroy(r);
        renderDescPoolsFree(&c);
    }
    imgSessionClose(s);
    state.counters["polygons"] = w.polygons;
}

// The message pump a render runs twice a row (the abort poll and the view
// output's stop test), for 768 rows.
void BM_AbortPolls(benchmark::State& state) {
    (void)world();
    for (auto _ : state)
        for (int i = 0; i < 2 * kHeight; ++i) benchmark::DoNotOptimize(appCheckAbort(0));
}

// A shared machine's load comes and goes: each figure is the best of ten
// runs of at least a second.
double fastest(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
#define VLX_RENDER_BENCH(fn)                \
    BENCHMARK(fn)                           \
        ->Unit(benchmark::kMillisecond)     \
        ->UseRealTime()                     \
        ->MinTime(1)                        \
        ->Repetitions(10)                   \
        ->ComputeStatistics("min", fastest) \
        ->ReportAggregatesOnly(true)
VLX_RENDER_BENCH(BM_FrontEnd);
VLX_RENDER_BENCH(BM_Library);
VLX_RENDER_BENCH(BM_LibraryLazy);
VLX_RENDER_BENCH(BM_Expansion);
BENCHMARK(BM_AbortPolls)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
