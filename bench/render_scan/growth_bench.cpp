// How the scanline renderer's time grows with the polygon count: the scan
// benchmark's scene (flat, filter type 1, 1024 x 768) at about 33,000,
// 132,000, 528,000, 1,000,000 and 2,000,000 polygons (grid and sphere bands scaled
// together; the last grid 725 x 725 and spheres of 192 bands), as time per
// polygon, beside
//   - POV-Ray 3.7 with one render thread (+WT1), no anti-aliasing, given
//     each object as one indexed mesh2 (shared vertices), as a child
//     process; its own "Trace Time" and its whole run;
//   - Mesa's llvmpipe rasteriser with one thread, the calling one
//     (LP_NUM_THREADS=0, unless the environment gives another count),
//     drawing the same triangles through OSMesa in this process: flat
//     colours, depth test, the same camera and image size. Its time is one
//     frame: clear, draw every object from client vertex arrays, glFinish;
//     the triangle arrays are made before the timing, as the primitives are
//     on our side only for the spheres (ours counts building them).
// Ours is timed from building the primitives to the last row, as in the
// scan benchmark. Wall-clock times. Both ours and llvmpipe's are frames
// after a warm-up frame, averaged over a second or more, and at each size
// the two run back to back; our first render of each size is given apart
// ("first"), as it pays for fresh pages. Each side's processor time over
// its wall time ("busy") says how many threads worked at once: llvmpipe
// with LP_NUM_THREADS=1 rasterises on a thread of its own beside the
// caller's, which goes on transforming and binning, and keeps 1.5 to 1.8
// threads busy at 528,000 polygons and more.
//
// Memory: the peak resident size of the 2,000,000-polygon render, ours
// (this program again, adding the grid straight from the generator, so it
// holds no copy of the scene beside the renderer's) and POV-Ray's, each as
// a child of a small helper (bench/common/peak_rss.h).
//
// Scratch files (the POV-Ray scenes, its image) go into a private folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <time.h>
#include <unistd.h>

#ifdef VLX_HAVE_OSMESA
#include <GL/osmesa.h>
#endif

#include "bench/common/pairs.h"
#include "bench/common/peak_rss.h"
#include "bench/render_scan/scan_scene.h"

namespace {

using vlr::povscene::Picture;
using vlr::povscene::Scene;

struct Size {
    int grid, bands;
    const char* name;
};
constexpr Size kSizes[] = {
    {100, 24, "33k"}, {200, 48, "132k"}, {400, 96, "528k"}, {512, 136, "1M"}, {725, 192, "2M"}};
constexpr int kSizeCount = 5;
constexpr int kLargest = kSizeCount - 1;

const Scene& growthScene(int k) {
    static Scene scenes[kSizeCount];
    static bool made[kSizeCount] = {};
    if (!made[k]) {
        scenes[k] = scanbench::scanScene(false, kSizes[k].grid, kSizes[k].bands);
        made[k] = true;
    }
    return scenes[k];
}

size_t polygonsOf(int k) {
    return static_cast<size_t>(kSizes[k].grid) * kSizes[k].grid +
           20 * 2 * static_cast<size_t>(kSizes[k].bands) * kSizes[k].bands;
}

// The first render of each size, in milliseconds: it pays for the fresh
// pages that later renders find mapped. The timed runs come after a warm-up
// render, as llvmpipe's frames do.
double gFirstMs[kSizeCount] = {-1, -1, -1, -1, -1};

// The processor time of every thread of this process, in milliseconds.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Processor time over wall time of the timed frames, as the counter "busy".
struct Busy {
    double cpu = 0, wall = 0;
    void add(double cpuMs, std::chrono::steady_clock::time_point t0) {
        cpu += cpuMs;
        wall += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
    }
    double value() const { return wall > 0 ? cpu / wall : 0; }
};

void BM_VoxlaneGrowth(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const Scene& s = growthScene(k);
    Picture out;
    Busy busy;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processCpuMs();
        if (vlr::povscene::renderScene(s, 1, false, &out) != 0)
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(out.rgba.data());
        busy.add(processCpuMs() - c0, t0);
        if (gFirstMs[k] < 0)
            gFirstMs[k] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
    }
    state.counters["first_ms"] = gFirstMs[k];
    state.counters["busy"] = busy.value();
    state.SetLabel(std::to_string(polygonsOf(k)) + " polygons");
}

// --- scratch files -----------------------------------------------------------------

std::string& scratchDir() {
    static std::string dir;
    return dir;
}

std::string povFile(int k) {
    return scratchDir() + "/growth_" + kSizes[k].name + ".pov";
}

// The triangles of one object, as corners and as indices into its
// distinct corners (exact coordinates shared).
struct TriangleSet {
    std::vector<float> corners;  // 9 floats a triangle
    int32_t surface = 0;
};

std::vector<TriangleSet> triangleSets(const Scene& s) {
    std::vector<TriangleSet> sets;
    TriangleSet grid;
    grid.surface = 20;
    for (const vlr::povscene::Poly& p : s.polys) {
        const size_t n = p.xyz.size() / 3;
        for (size_t i = 1; i + 1 < n; ++i)
            for (size_t c : {size_t{0}, i, i + 1})
                grid.corners.insert(grid.corners.end(), &p.xyz[3 * c], &p.xyz[3 * c] + 3);
    }
    sets.push_back(std::move(grid));
    for (const vlr::povscene::Sphere& sp : s.spheres) {
        TriangleSet t;
        t.surface = sp.surface;
        vlr::povscene::sphereTriangles(sp, &t.corners);
        sets.push_back(std::move(t));
    }
    return sets;
}

struct CornerKey {
    uint32_t x, y, z;
    bool operator==(const CornerKey&) const = default;
};
struct CornerHash {
    size_t operator()(const CornerKey& k) const {
        return (size_t{k.x} * 0x9E3779B97F4A7C15ull) ^ (size_t{k.y} * 0xC2B2AE3D27D4EB4Full) ^
               (size_t{k.z} * 0x165667B19E3779F9ull);
    }
};

// The scene as one indexed mesh2 per object, emitting its colour (no
// lights), with the scan benchmark's camera.
bool writeIndexedPov(const Scene& s, const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    const double t = std::tan(s.fov * 3.14159265358979323846 / 360.0);
    std::fprintf(f, "global_settings { assumed_gamma 1.0 }\nbackground { rgb 0 }\n");
    std::fprintf(f,
                 "camera { perspective location <0,0,%.9g> direction <0,0,%.9g> up <0,1,0> right "
                 "<%.9g,0,0> }\n",
                 -s.eyeDistance, 0.5 / t, static_cast<double>(s.width) / s.height);
    for (const TriangleSet& set : triangleSets(s)) {
        std::unordered_map<CornerKey, uint32_t, CornerHash> index;
        std::vector<float> vertices;
        std::vector<uint32_t> faces;
        for (size_t i = 0; i < set.corners.size(); i += 3) {
            CornerKey key;
            std::memcpy(&key, &set.corners[i], sizeof key);
            const auto [at, fresh] = index.emplace(key, static_cast<uint32_t>(vertices.size() / 3));
            if (fresh) vertices.insert(vertices.end(), &set.corners[i], &set.corners[i] + 3);
            faces.push_back(at->second);
        }
        std::fprintf(f, "mesh2 {\n vertex_vectors { %zu", vertices.size() / 3);
        for (size_t i = 0; i < vertices.size(); i += 3)
            std::fprintf(f, ",\n<%.9g,%.9g,%.9g>", vertices[i], vertices[i + 1], vertices[i + 2]);
        std::fprintf(f, " }\n face_indices { %zu", faces.size() / 3);
        for (size_t i = 0; i < faces.size(); i += 3)
            std::fprintf(f, ",\n<%u,%u,%u>", faces[i], faces[i + 1], faces[i + 2]);
        const vlr::povscene::Colour& c = s.palette[set.surface];
        std::fprintf(f, " }\n pigment { rgb <%g,%g,%g> } finish { ambient 1 diffuse 0 }\n}\n", c.r,
                     c.g, c.b);
    }
    return std::fclose(f) == 0;
}

// --- POV-Ray ------------------------------------------------------------------------

// Seconds after "<label>:" in POV-Ray's statistics ("... (1.234 seconds)").
double povSeconds(const std::string& log, const char* label) {
    size_t at = log.find(label);
    if (at == std::string::npos) return -1;
    at = log.find('(', at);
    return at == std::string::npos ? -1 : std::atof(log.c_str() + at + 1);
}

void BM_PovRayGrowth(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const std::string cmd = "povray +WT1 -A -D +FT +W1024 +H768 '+I" + povFile(k) + "' '+O" +
                            scratchDir() + "/pov.tga'";
    double trace = 0, parse = 0, peak = 0;
    int runs = 0;
    for (auto _ : state) {
        std::string log;
        const double mib = benchPeakRssMiB(cmd, &log);
        const double tr = povSeconds(log, "Trace Time:"), pa = povSeconds(log, "Parse Time:");
        if (mib < 0 || tr < 0) {
            state.SkipWithError("povray failed");
            break;
        }
        trace += tr, parse += pa, peak = std::max(peak, mib);
        ++runs;
    }
    state.counters["pov_trace_ms"] = runs ? 1000 * trace / runs : 0;
    state.counters["pov_parse_ms"] = runs ? 1000 * parse / runs : 0;
    state.counters["peak_MiB"] = peak;
    state.SetLabel(std::to_string(polygonsOf(k)) + " polygons");
}

// --- llvmpipe through OSMesa ------------------------------------------------------

#ifdef VLX_HAVE_OSMESA
struct MesaScene {
    std::vector<TriangleSet> sets;
    std::vector<vlr::povscene::Colour> palette;
};

const MesaScene& mesaScene(int k) {
    static MesaScene scenes[kSizeCount];
    static bool made[kSizeCount] = {};
    if (!made[k]) {
        scenes[k].sets = triangleSets(growthScene(k));
        scenes[k].palette = growthScene(k).palette;
        made[k] = true;
    }
    return scenes[k];
}

struct Mesa {
    OSMesaContext ctx = nullptr;
    std::vector<uint8_t> pixels;
};

// The context, made once; null when OSMesa cannot make one.
Mesa* mesa() {
    static Mesa m;
    static bool tried = false;
    if (!tried) {
        tried = true;
        m.pixels.assign(1024 * 768 * 4, 0);
        m.ctx = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (m.ctx && !OSMesaMakeCurrent(m.ctx, m.pixels.data(), GL_UNSIGNED_BYTE, 1024, 768)) {
            OSMesaDestroyContext(m.ctx);
            m.ctx = nullptr;
        }
        if (m.ctx) OSMesaPixelStore(OSMESA_Y_UP, 0);  // top row first, as our pictures
    }
    return m.ctx ? &m : nullptr;
}

// One frame: the camera of the scene (eye at -z looking along +z, y up),
// flat colours, depth test.
void mesaDraw(const MesaScene& ms, const Scene& s) {
    const double t = std::tan(s.fov * 3.14159265358979323846 / 360.0), nearZ = 100, farZ = 10000;
    const double aspect = static_cast<double>(s.width) / s.height;
    glViewport(0, 0, s.width, s.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-t * aspect * nearZ, t * aspect * nearZ, -t * nearZ, t * nearZ, nearZ, farZ);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(1, 1, -1);  // looking along +z
    glTranslatef(0, 0, s.eyeDistance);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_FLAT);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    for (const TriangleSet& set : ms.sets) {
        const vlr::povscene::Colour& c = ms.palette[set.surface];
        glColor3f(c.r, c.g, c.b);
        glVertexPointer(3, GL_FLOAT, 0, set.corners.data());
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(set.corners.size() / 3));
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
}

void BM_MesaGrowth(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    Mesa* m = mesa();
    if (m == nullptr) {
        state.SkipWithError("OSMesa made no context");
        return;
    }
    const MesaScene& ms = mesaScene(k);
    Busy busy;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processCpuMs();
        mesaDraw(ms, growthScene(k));
        benchmark::DoNotOptimize(m->pixels.data());
        busy.add(processCpuMs() - c0, t0);
    }
    state.counters["busy"] = busy.value();
    state.SetLabel(std::to_string(polygonsOf(k)) + " polygons");
}

// How many pixels of llvmpipe's frame are within 2 steps of ours in every
// channel, for the smallest scene (a check that both draw the same).
void compareWithMesa() {
    Mesa* m = mesa();
    Picture ours;
    if (m == nullptr || vlr::povscene::renderScene(growthScene(0), 1, false, &ours) != 0) return;
    mesaDraw(mesaScene(0), growthScene(0));
    size_t same = 0;
    for (size_t i = 0; i < ours.rgba.size(); i += 4) {
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near = near && std::abs(ours.rgba[i + c] - m->pixels[i + c]) <= 2;
        same += near;
    }
    std::printf("llvmpipe agrees with ours on %.2f%% of the pixels (33k scene)\n",
                100.0 * same / (ours.rgba.size() / 4));
}
#endif

// --- our memory --------------------------------------------------------------------

// The child role: renders scene k once, the grid added quad by quad from
// the generator. Returns the exit code.
int childRender(int k) {
    using namespace vlr;
    const Scene frame = scanbench::sceneFrame(false, kSizes[k].bands);
    Picture out;
    const RenderStatus rc =
        vlr::povscene::renderWith(frame, 1, &out, [&](Renderer* r, RenderContext* ctx) {
            std::vector<std::string> texts = vlr::povscene::surfaceTexts(frame, false);
            if (RenderStatus st = vlr::povscene::setSurfaces(r, texts); st != 0) return st;
            const int n = kSizes[k].grid;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    PolygonDesc desc = {4, 3};
                    void* data = nullptr;
                    if (RenderStatus st = primNewData(ctx, kPrimPolygon, &desc, &data); st != 0)
                        return st;
                    auto* pd = static_cast<PolygonData*>(data);
                    scanbench::gridQuad(n, i, j, pd->vertices);
                    pd->attribute = 20;
                    Primitive* prim = nullptr;
                    if (RenderStatus st = primCreate(ctx, &prim, pd, kPrimPolygon); st != 0)
                        return st;
                    prim->flags |= kPrimMadeByLibrary;
                    if (RenderStatus st = rendererAddPrimitive(r, prim, nullptr); st != 0)
                        return st;
                }
            return vlr::povscene::addScene(r, ctx, frame);
        });
    return rc == 0 ? 0 : 1;
}

void removeScratch() {
    for (int k = 0; k < kSizeCount; ++k) std::remove(povFile(k).c_str());
    std::remove((scratchDir() + "/pov.tga").c_str());
    rmdir(scratchDir().c_str());
}

double figure(const BenchResults& r, const std::string& key) {
    double v = -1;
    return r.value(key, &v) ? v : -1;
}

// Time per polygon in nanoseconds, or "-".
std::string perPolygon(double ms, int k) {
    if (ms < 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", ms * 1e6 / static_cast<double>(polygonsOf(k)));
    return buf;
}

std::string ratio(double a, double b) {
    if (a < 0 || b <= 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", a / b);
    return buf;
}

void printGrowth(const BenchResults& r) {
    std::printf(
        "\ngrowth, flat, filter 1, 1024 x 768: ns per polygon; busy: processor time over wall "
        "time, ours and llvmpipe's\n");
    std::printf("%10s %8s %8s %10s %10s %10s %12s %12s %12s %6s %6s\n", "polygons", "ours", "first",
                "pov trace", "pov whole", "llvmpipe", "ours/trace", "first/trace", "ours/llvmp",
                "busy", "busy");
    for (int k = 0; k < kSizeCount; ++k) {
        const std::string arg = "/" + std::to_string(k);
        const double ours = figure(r, "BM_VoxlaneGrowth" + arg),
                     first = figure(r, "BM_VoxlaneGrowth" + arg + "@first_ms"),
                     trace = figure(r, "BM_PovRayGrowth" + arg + "@pov_trace_ms"),
                     whole = figure(r, "BM_PovRayGrowth" + arg),
                     lp = figure(r, "BM_MesaGrowth" + arg),
                     oursBusy = figure(r, "BM_VoxlaneGrowth" + arg + "@busy"),
                     lpBusy = figure(r, "BM_MesaGrowth" + arg + "@busy");
        std::printf("%10zu %8s %8s %10s %10s %10s %12s %12s %12s %6s %6s\n", polygonsOf(k),
                    perPolygon(ours, k).c_str(), perPolygon(first, k).c_str(),
                    perPolygon(trace, k).c_str(), perPolygon(whole, k).c_str(),
                    perPolygon(lp, k).c_str(), ratio(ours, trace).c_str(),
                    ratio(first, trace).c_str(), ratio(ours, lp).c_str(),
                    ratio(oursBusy, 1).c_str(), ratio(lpBusy, 1).c_str());
    }
    const double o0 = figure(r, "BM_VoxlaneGrowth/1"),
                 o3 = figure(r, "BM_VoxlaneGrowth/" + std::to_string(kLargest));
    if (o0 > 0 && o3 > 0)
        std::printf("ours, time per polygon at 2M / at 132k: %.2f\n",
                    (o3 / polygonsOf(kLargest)) / (o0 / polygonsOf(1)));
}

}  // namespace

int main(int argc, char** argv) {
    if (int rc = benchPeakRssHelper(argc, argv); rc >= 0) return rc;
    if (argc == 3 && std::strcmp(argv[1], "--vlx-child-render") == 0)
        return childRender(std::clamp(std::atoi(argv[2]), 0, kLargest));
    // One thread, as ours, unless the caller asks for llvmpipe's own threads.
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);

    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vlx_bench_growth_XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        std::perror("cannot make the scratch folder");
        return 1;
    }
    scratchDir() = dir;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // A missing peer leaves out only its own runs.
    const bool pov = std::system("command -v povray > /dev/null 2>&1") == 0;
    if (!pov) {
        std::fprintf(stderr,
                     "povray is not installed (tools/setup.sh bench): its runs are skipped\n");
    } else {
        for (int k = 0; k < kSizeCount; ++k) {
            if (!writeIndexedPov(growthScene(k), povFile(k))) {
                std::fprintf(stderr, "cannot write %s\n", povFile(k).c_str());
                removeScratch();
                return 1;
            }
        }
        // The scenes (hundreds of MB) reach the disk before any timing, so their
        // write-back does not run under the timed renders.
        sync();
    }
    [[maybe_unused]] bool withMesa = false;
#ifdef VLX_HAVE_OSMESA
    if (mesa() == nullptr) {
        std::fprintf(stderr, "OSMesa made no context: the llvmpipe runs are skipped\n");
    } else {
        withMesa = true;
        std::printf("OSMesa renderer: %s, LP_NUM_THREADS=%s\n",
                    reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                    std::getenv("LP_NUM_THREADS"));
        if (std::getenv("VLX_BENCH_DUMP")) compareWithMesa();
    }
#else
    std::fprintf(stderr,
                 "built without OSMesa (libosmesa6-dev, tools/setup.sh bench): the llvmpipe runs "
                 "are skipped\n");
#endif
    // Ours and llvmpipe at one size run back to back, so that both meet the
    // same load on the machine; POV-Ray's child runs come after.
    for (int k = 0; k < kSizeCount; ++k) {
        benchmark::RegisterBenchmark("BM_VoxlaneGrowth", BM_VoxlaneGrowth)
            ->Arg(k)
            ->Unit(benchmark::kMillisecond)
            ->MinWarmUpTime(0.1)
            ->MinTime(k < 2 ? 2.0 : 1.0)
            ->UseRealTime();
#ifdef VLX_HAVE_OSMESA
        if (withMesa)
            benchmark::RegisterBenchmark("BM_MesaGrowth", BM_MesaGrowth)
                ->Arg(k)
                ->Unit(benchmark::kMillisecond)
                ->MinWarmUpTime(0.1)
                ->MinTime(1.0)
                ->UseRealTime();
#endif
    }
    if (pov)
        for (int k = 0; k < kSizeCount; ++k)
            benchmark::RegisterBenchmark("BM_PovRayGrowth", BM_PovRayGrowth)
                ->Arg(k)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();

    const std::string lpThreads = std::getenv("LP_NUM_THREADS");
    const std::string lpName = lpThreads == "0" ? std::string("llvmpipe, 1 thread")
                                                : "llvmpipe, LP_NUM_THREADS=" + lpThreads;
    std::vector<BenchPair> pairs;
    for (int k = 0; k < kSizeCount; ++k) {
        const std::string arg = "/" + std::to_string(k);
        const std::string what = std::string("scan growth, ") + kSizes[k].name + " polygons, flat";
        pairs.push_back({what + " (trace time)", "BM_VoxlaneGrowth" + arg, "POV-Ray +WT1",
                         "BM_PovRayGrowth" + arg + "@pov_trace_ms"});
        pairs.push_back({what + ", our first render (trace time)",
                         "BM_VoxlaneGrowth" + arg + "@first_ms", "POV-Ray +WT1",
                         "BM_PovRayGrowth" + arg + "@pov_trace_ms"});
        pairs.push_back({what + " (whole run)", "BM_VoxlaneGrowth" + arg, "POV-Ray +WT1",
                         "BM_PovRayGrowth" + arg});
        pairs.push_back({what, "BM_VoxlaneGrowth" + arg, lpName, "BM_MesaGrowth" + arg});
    }
    const BenchResults results = benchRunPairs(pairs);

    // Peak resident sizes of the largest render (only when it was run).
    double ours = -1;
    const std::string largest = "/" + std::to_string(kLargest);
    if (results.value("BM_VoxlaneGrowth" + largest, &ours)) {
        std::string log;
        ours = benchPeakRssSelfMiB("--vlx-child-render " + std::to_string(kLargest), &log);
        if (ours < 0) std::fprintf(stderr, "our child render failed:\n%s\n", log.c_str());
        const double theirs = figure(results, "BM_PovRayGrowth" + largest + "@peak_MiB");
        benchPrintPair("peak resident size, 2M-polygon scan render", "MiB", ours, "POV-Ray +WT1",
                       theirs > 0 ? theirs : -1);
    }
    printGrowth(results);
    benchmark::Shutdown();
    removeScratch();
    return 0;
}
