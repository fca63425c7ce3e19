// Frames per second of the ThreeDR driver redrawing a sphere of about
// 132,000 polygons in a 1280 x 1024 view (full redraw, Gouraud shading,
// two lights, the eye orbiting a little every frame), beside the wire
// driver redrawing the same scene in the same process and a bare OpenGL
// draw of the same mesh (lit colours and positions uploaded once into a
// buffer, drawn and read back each frame). Counters: frames per second,
// the share of each ThreeDR frame spent reading the frame back, and the
// geometry and texture bytes the 3D-R layer hands to the device per frame,
// and the CPU milliseconds a frame costs on the calling thread, the layer's
// device thread and the rasteriser's threads.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/common/pairs.h"
#include "core/app/display.h"
#include "core/model/selection.h"
#include "core/scene/material/material.h"
#include "core/scene/material/matprop.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/standins/views.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/hardware/light.h"
#include "core/view/drivers/threedr/threedr.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/sceneview.h"
#include "platform/gl/glframe.h"
#include "platform/r3d/r3d.h"

// After the Windows-shaped headers, whose APIENTRY the OpenGL header keeps.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace {
constexpr int kW = 1280, kH = 1024;

// Nanoseconds of CPU the process's threads have run so far: the calling
// thread, the 3D-R layer's device thread, the rasteriser's ("llvmpipe-")
// threads and the rest.
struct ThreadCpu {
    double caller = 0, device = 0, raster = 0, other = 0;
};

ThreadCpu threadCpu() {
    ThreadCpu t;
    const std::string self = std::to_string(gettid());
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return t;
    while (const dirent* e = readdir(dir)) {
        const std::string tid = e->d_name;
        if (tid == "." || tid == "..") continue;
        std::string comm;
        double ns = 0;
        std::ifstream(std::string("/proc/self/task/") + tid + "/comm") >> comm;
        std::ifstream(std::string("/proc/self/task/") + tid + "/schedstat") >> ns;
        if (tid == self)
            t.caller += ns;
        else if (comm == "r3d")  // "r3d device"
            t.device += ns;
        else if (comm.rfind("llvmpipe-", 0) == 0)
            t.raster += ns;
        else
            t.other += ns;
    }
    closedir(dir);
    return t;
}

// The CPU milliseconds a frame cost on each kind of thread since `from`.
void cpuCounters(benchmark::State& state, const ThreadCpu& from) {
    const ThreadCpu to = threadCpu();
    const double perFrame = 1e-6 / double(state.iterations());
    state.counters["caller_cpu_ms"] = (to.caller - from.caller) * perFrame;
    state.counters["device_cpu_ms"] = (to.device - from.device) * perFrame;
    state.counters["raster_cpu_ms"] = (to.raster - from.raster) * perFrame;
    state.counters["other_cpu_ms"] = (to.other - from.other) * perFrame;
}

HWND makeWindow() {
    static const bool kClass = [] {
        WNDCLASS wc = {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "ThreeDRBench";
        return RegisterClass(&wc) != 0;
    }();
    (void)kClass;
    return CreateWindowEx(0, "ThreeDRBench", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                          nullptr, nullptr, nullptr);
}

struct Scene {
    View* threeDRView = nullptr;
    View* wireView = nullptr;
    Polyhedron* mesh = nullptr;
    float angle = 0;

    Scene() {
        displaySettings = DisplaySettings{};
        (void)appInitDisplay();
        (void)appCreatePens();
        displaySettings.mode = 3;
        MainViewSize = {kW, kH};
        (void)sceneCreate(sceneLiveHolder());
        void* scene = sceneGetCurrent();
        for (float x : {-10.0f, 10.0f}) {  // two lights
            void* l = nullptr;
            (void)lightCreate(&l, scene);
            auto* light = static_cast<LightNode*>(l);
            light->kind = 1;
            const float d[3] = {x * 0.05f, 0.6f, 0.8f};
            const float n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int k = 0; k < 3; ++k) light->head.axes[9 + k] = d[k] / n;
            light->intensity = 0.8f;
            light->color[0] = light->color[1] = light->color[2] = 255;
        }
        mesh = primCreateSphere(512, 258, 1.5f);  // 512 x 258 faces
        // Grey, with the surface the bare draw lights by (the sphere's own
        // material is black, which lights to black).
        if (mesh->materials.count > 0) {
            auto* m = static_cast<MaterialNode*>(mesh->materials.entries[0].material);
            uint8_t colour[4] = {200, 200, 200, 255};
            float surface[3] = {0.1f, 0.3f, 0.4f};
            (void)matSetProp(m, kMatPropColor, colour, kMatPropSurface, surface, kMatPropEnd);
        }
        (void)sceneInsert(scene, mesh, 1);
        for (View** v : {&threeDRView, &wireView}) {
            (void)viewCreateRecord(v, nullptr);
            (*v)->id = v == &threeDRView ? 1 : 2;
            (*v)->window = makeWindow();
            (*v)->grid.flags |= 1;
        }
        threeDRView->driver = threeDRCreate("ThreeDR", threeDRView);
        wireView->driver = wireCreate("Wire", wireView);
        viewSetMain(threeDRView);
        for (View* v : {threeDRView, wireView}) {
            drvSetScreenSize(v->driver, 1);
            if (v->driver->slots.open(v->driver) < 0) std::abort();
        }
        threeDRView->driver->smoothShading = 1;
        orbit();
    }
    // The eye a little further round the sphere.
    void orbit() {
        angle += 0.01f;
        const float eye[3] = {6 * std::cos(angle), -6 * std::sin(angle), 2}, at[3] = {0, 0, 0};
        for (View* v : {threeDRView, wireView}) {
            eyeInit(v->eye, eye, at, 1.0f);
            eyeUpdateProjection(v->driver, v->eye);
        }
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_ThreeDRRedraw(benchmark::State& state) {
    Scene& s = scene();
    viewRedrawScene(s.threeDRView);
    r3dCountersReset();
    const ThreadCpu cpu = threadCpu();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.orbit();
        viewRedrawScene(s.threeDRView);
    }
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                             .count();
    const R3dCounters c = r3dCounters();
    const double frames = double(state.iterations());
    state.counters["polygons"] = double(s.mesh->faceCount);
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["readback_share"] = total > 0 ? double(c.readbackNanos) * 1e-9 / total : 0;
    state.counters["geometry_bytes_per_frame"] = double(c.geometryBytes) / frames;
    state.counters["texture_bytes_per_frame"] = double(c.textureBytes) / frames;
    cpuCounters(state, cpu);
    state.SetLabel(glDeviceRenderer());
}
BENCHMARK(BM_ThreeDRRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WireRedraw(benchmark::State& state) {
    Scene& s = scene();
    viewRedrawScene(s.wireView);
    const ThreadCpu cpu = threadCpu();
    for (auto _ : state) {
        s.orbit();
        viewRedrawScene(s.wireView);
    }
    cpuCounters(state, cpu);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WireRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same triangles, lit once by the same routine, in one vertex buffer
// drawn with depth test into a frame of the same size and read back. The
// faces turned away are culled by the device, as ThreeDR leaves them out.
void BM_BareOpenGL(benchmark::State& state) {
    Scene& s = scene();
    Polyhedron* p = s.mesh;
    struct V {
        float x, y, z;
        uint8_t rgba[4];
    };
    std::vector<V> tris;
    (void)polyhUpdateVertexNormals(p);
    for (int32_t f = 0; f < p->faceCount; ++f) {
        const PolyFace* face = p->faces[f];
        for (int16_t k = 2; k < face->count; ++k)
            for (int16_t c : {int16_t(0), int16_t(k - 1), k}) {
                const uint32_t vi = face->corners[c].vertex;
                uint16_t colour[3] = {200, 200, 200};
                const float surface[3] = {0.1f, 0.3f, 0.4f};
                drvLightVertex(colour, s.threeDRView->eye, p->normals + 3 * vi,
                               p->vertices + 3 * vi, surface);
                const float* q = p->vertices + 3 * vi;
                tris.push_back(V{q[0], q[1], q[2],
                                 {uint8_t(colour[0] >> 8), uint8_t(colour[1] >> 8),
                                  uint8_t(colour[2] >> 8), 255}});
            }
    }
    GlFrame* frame = glFrameCreate(kW, kH);
    if (!frame || glFrameBind(frame, kW, kH) != 0) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(tris.size() * sizeof(V)), tris.data(),
                 GL_STATIC_DRAW);
    // The side the sphere's corners turn round, seen from outside (its
    // centre is the origin).
    bool anticlockwise = true;
    for (int32_t f = 0; f < p->faceCount; ++f) {
        const PolyFace* face = p->faces[f];
        if (face->count < 3) continue;
        const float* a = p->vertices + 3 * face->corners[0].vertex;
        const float* b = p->vertices + 3 * face->corners[1].vertex;
        const float* c = p->vertices + 3 * face->corners[2].vertex;
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                            u[0] * v[1] - u[1] * v[0]};
        const float outwards = n[0] * a[0] + n[1] * a[1] + n[2] * a[2];
        if (std::fabs(outwards) < 1e-12f) continue;  // corners together at a pole
        anticlockwise = outwards > 0;
        break;
    }
    std::vector<uint32_t> pixels(size_t(kW) * kH);
    auto draw = [&](float angle, bool cull, uint32_t* out) {
        (void)glFrameBind(frame, kW, kH);
        glEnable(GL_DEPTH_TEST);
        if (cull) {
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(anticlockwise ? GL_CCW : GL_CW);
        } else {
            glDisable(GL_CULL_FACE);
        }
        glShadeModel(GL_SMOOTH);
        glClearColor(0.6f, 0.6f, 0.6f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-0.1, 0.1, -0.08, 0.08, 0.2, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -6.3f);
        glRotatef(-70, 1, 0, 0);
        glRotatef(angle * 57.3f, 0, 0, 1);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(V), nullptr);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(V), reinterpret_cast<void*>(12));
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(tris.size()));
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glFrameRead(frame, out);
    };
    // Culling keeps the picture: the faces it leaves out are all hidden.
    std::vector<uint32_t> whole(pixels.size());
    draw(0, false, whole.data());
    draw(0, true, pixels.data());
    size_t differ = 0;
    for (size_t k = 0; k < pixels.size(); ++k) differ += pixels[k] != whole[k];
    if (differ > pixels.size() / 1000) {
        state.SkipWithError("culling changes the picture");
        glDeleteBuffers(1, &buffer);
        glFrameFree(frame);
        return;
    }
    float angle = 0;
    const ThreadCpu cpu = threadCpu();
    for (auto _ : state) {
        angle += 0.01f;
        draw(angle, true, pixels.data());
    }
    cpuCounters(state, cpu);
    glDeleteBuffers(1, &buffer);
    glFrameFree(frame);
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
    setenv("VOXLANE_HEADLESS", "1", 0);
    return benchMainWithPairs(argc, argv,
                              {
                                  {"ThreeDR redraw, wire driver", "BM_ThreeDRRedraw", "wire",
                                   "BM_WireRedraw"},
                                  {"ThreeDR redraw, bare OpenGL", "BM_ThreeDRRedraw",
                                   "bare OpenGL", "BM_BareOpenGL"},
                              });
}
