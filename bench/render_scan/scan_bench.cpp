// The scanline renderer against POV-Ray 3.7 on one scene: 1024 x 768, 20
// spheres of 48 bands (4,608 polygons each) in front of a 200 x 200 grid of
// quads, about 132,000 polygons. Ours is timed from building the
// primitives to the last row (a renderer renders its scene once), flat and
// Gouraud, filter types 1, 3 and 6. POV-Ray gets the same triangles as
// mesh2 objects (vertex colours through a texture list for Gouraud) and
// runs as a child process with one render thread (+WT1) and no
// anti-aliasing; its parse and start-up are part of its time, and its own
// "Trace Time" is reported beside, so both ratios can be read. Wall-clock
// times.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/core/render/image/pov_scene.h"
#include "bench/common/capture.h"

namespace {

using vlr::povscene::Picture;
using vlr::povscene::Scene;

// A colour that varies smoothly over space (the Gouraud vertex colours).
void colourAt(const float* p, float* c) {
    c[0] = 0.5f + 0.5f * std::sin(p[0] * 0.004f);
    c[1] = 0.5f + 0.5f * std::sin(p[1] * 0.005f + 1.0f);
    c[2] = 0.5f + 0.5f * std::cos(p[2] * 0.003f + p[0] * 0.001f);
}

// Sphere polygons as the sphere primitive makes them, as plain polygons
// with vertex colours (the primitive's vertices carry no colour).
void spherePolygons(const vlr::povscene::Sphere& s, Scene* out) {
    const float step = 180.0f / s.bands;
    auto vtx = [&](float lat, float lon, float* o) {
        const double p = lat * 3.14159265358979323846 / 180, q = lon * 3.14159265358979323846 / 180;
        const float c1 = vlr::povscene::cleanF(std::cos(p)),
                    s1 = vlr::povscene::cleanF(std::sin(p));
        const float c2 = vlr::povscene::cleanF(std::cos(q)),
                    s2 = vlr::povscene::cleanF(std::sin(q));
        const float d[3] = {vlr::povscene::cleanF(c2 * c1), s1, vlr::povscene::cleanF(-s2 * c1)};
        for (int k = 0; k < 3; ++k) o[k] = s.radius * d[k] + s.centre[k];
    };
    auto poly = [&](const float* lat, const float* lon, int n) {
        vlr::povscene::Poly p;
        p.surface = s.surface;
        for (int i = 0; i < n; ++i) {
            float v[3], c[3];
            vtx(lat[i], lon[i], v);
            colourAt(v, c);
            p.xyz.insert(p.xyz.end(), v, v + 3);
            p.colour.insert(p.colour.end(), c, c + 3);
        }
        out->polys.push_back(std::move(p));
    };
    for (float a = 0; a < 360.0f; a += step) {
        const float lat[3] = {90, 90 - step, 90 - step}, lon[3] = {a, a, a + step};
        poly(lat, lon, 3);
    }
    for (float u = 90 - step; u > -90 + step; u -= step) {
        const float l = u - step;
        for (float a = 0; a < 360.0f; a += step) {
            const float lat[4] = {u, u, l, l}, lon[4] = {a + step, a, a, a + step};
            poly(lat, lon, 4);
        }
    }
    for (float a = 0; a < 360.0f; a += step) {
        const float lat[3] = {-90 + step, -90 + step, -90}, lon[3] = {a + step, a, a};
        poly(lat, lon, 3);
    }
}

Scene benchScene(bool gouraud) {
    Scene s;
    s.width = 1024;
    s.height = 768;
    s.eyeDistance = 3000;
    s.fov = 45;
    for (int i = 0; i < 21; ++i)
        s.palette.push_back({0.3f + 0.7f * ((i * 37) % 11) / 10.0f,
                             0.2f + 0.8f * ((i * 17) % 7) / 6.0f,
                             0.1f + 0.9f * ((i * 5) % 13) / 12.0f});
    // The grid fills the view behind the spheres.
    const int n = 200;
    const float half = 1400, z = 600;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x0 = -half * 4 / 3 + 2 * half * 4 / 3 * i / n,
                        x1 = -half * 4 / 3 + 2 * half * 4 / 3 * (i + 1) / n;
            const float y0 = -half + 2 * half * j / n, y1 = -half + 2 * half * (j + 1) / n;
            vlr::povscene::Poly p;
            p.surface = 20;
            p.xyz = {x0, y0, z, x0, y1, z, x1, y1, z, x1, y0, z};
            if (gouraud)
                for (int k = 0; k < 4; ++k) {
                    float c[3];
                    colourAt(&p.xyz[3 * k], c);
                    p.colour.insert(p.colour.end(), c, c + 3);
                }
            s.polys.push_back(std::move(p));
        }
    for (int k = 0; k < 20; ++k) {
        const int cx = k % 5, cy = k / 5;
        vlr::povscene::Sphere sp{
            {-1000 + 500.0f * cx, -750 + 500.0f * cy, 100.0f - 40 * k}, 210, 48, k};
        if (gouraud) {
            spherePolygons(sp, &s);
        } else {
            s.spheres.push_back(sp);
        }
    }
    return s;
}

const Scene& scene(bool gouraud) {
    static const Scene flat = benchScene(false), smooth = benchScene(true);
    return gouraud ? smooth : flat;
}

void BM_Voxlane(benchmark::State& state) {
    const bool gouraud = state.range(1) != 0;
    const auto filter = static_cast<int16_t>(state.range(0));
    Picture out;
    for (auto _ : state) {
        const vlr::RenderStatus rc =
            vlr::povscene::renderScene(scene(gouraud), filter, gouraud, &out);
        if (rc != 0) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(out.rgba.data());
    }
    state.SetLabel(std::string(gouraud ? "gouraud" : "flat") + " filter " + std::to_string(filter));
}
BENCHMARK(BM_Voxlane)
    ->ArgsProduct({{1, 3, 6}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

std::string povFile(bool gouraud) {
    return std::string("/tmp/vlx_bench_scan_") + (gouraud ? "gouraud" : "flat") + ".pov";
}

std::string povCommand(const std::string& file) {
    return "povray +WT1 -A -D +FT +W1024 +H768 +I" + file + " +O/tmp/vlx_bench_scan_pov.tga 2>&1";
}

// Seconds after "<label>:" in POV-Ray's statistics ("... (1.234 seconds)").
double povSeconds(const std::string& log, const char* label) {
    size_t at = log.find(label);
    if (at == std::string::npos) return 0;
    at = log.find('(', at);
    return at == std::string::npos ? 0 : std::atof(log.c_str() + at + 1);
}

void BM_PovRay(benchmark::State& state) {
    const bool gouraud = state.range(0) != 0;
    const std::string cmd = povCommand(povFile(gouraud));
    double trace = 0, parse = 0;
    int runs = 0;
    for (auto _ : state) {
        const std::string log = benchCapture(cmd);
        trace += povSeconds(log, "Trace Time:");
        parse += povSeconds(log, "Parse Time:");
        ++runs;
    }
    state.counters["pov_trace_ms"] = runs ? 1000 * trace / runs : 0;
    state.counters["pov_parse_ms"] = runs ? 1000 * parse / runs : 0;
    state.SetLabel(gouraud ? "gouraud" : "flat");
}
BENCHMARK(BM_PovRay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    for (bool g : {false, true}) {
        if (!vlr::povscene::writePov(scene(g), povFile(g), g)) {
            std::fprintf(stderr, "cannot write %s\n", povFile(g).c_str());
            return 1;
        }
    }
    if (std::system("command -v povray > /dev/null 2>&1") != 0) {
        std::fprintf(stderr, "povray is not installed (tools/setup.sh bench)\n");
        return 1;
    }
    if (std::getenv("VLX_BENCH_DUMP")) {  // the images, to look at
        for (bool g : {false, true}) {
            Picture p;
            const vlr::RenderStatus rc = vlr::povscene::renderScene(scene(g), 1, g, &p);
            std::printf("%s: status %u\n", g ? "gouraud" : "flat", rc);
            vlr::povscene::writeTarga(
                std::string("/tmp/vlx_bench_scan_") + (g ? "gouraud" : "flat") + ".tga", p);
        }
    }
    size_t polys = scene(false).polys.size() + scene(false).spheres.size() * 4608;
    std::printf("scene: %zu polygons (flat), %zu (Gouraud)\n", polys, scene(true).polys.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
