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
//
// The lit variant shades the same scene with "phong" under two lights (a
// local and an infinite one, no shadows on either side), the grid carrying
// one 256 x 256 Targa image through its texture coordinates; filter types 1
// and 3. POV-Ray gets the spheres as mesh2 with their vertex normals, the
// grid as one mesh2 with uv coordinates and the image as a uv-mapped
// image_map, phong highlights and two shadowless lights.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/render/geom/vertex.h"

#include "bench/common/capture.h"
#include "bench/common/pairs.h"
#include "bench/render_scan/lit_scene.h"
#include "bench/render_scan/scan_scene.h"

namespace {

using vlr::povscene::Picture;
using vlr::povscene::Scene;

const Scene& scene(bool gouraud) {
    static const Scene flat = scanbench::scanScene(false, 200, 48),
                       smooth = scanbench::scanScene(true, 200, 48);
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

// The private folder of this run's scratch files (scenes, images).
std::string& scratchDir() {
    static std::string dir;
    return dir;
}

std::string scratch(const std::string& name) {
    return scratchDir() + "/" + name;
}

std::string povFile(bool gouraud) {
    return scratch(std::string(gouraud ? "gouraud" : "flat") + ".pov");
}

std::string povCommand(const std::string& file) {
    return "povray +WT1 -A -D +FT +W1024 +H768 +I" + file + " +O" + scratch("pov.tga") + " 2>&1";
}

// Seconds after "<label>:" in POV-Ray's statistics ("... (1.234 seconds)").
double povSeconds(const std::string& log, const char* label) {
    size_t at = log.find(label);
    if (at == std::string::npos) return 0;
    at = log.find('(', at);
    return at == std::string::npos ? 0 : std::atof(log.c_str() + at + 1);
}

// Runs the command once a benchmark iteration and reports its own trace
// and parse times, averaged, beside the wall-clock time.
void timePovRuns(benchmark::State& state, const std::string& cmd) {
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
}

void BM_PovRay(benchmark::State& state) {
    const bool gouraud = state.range(0) != 0;
    const std::string cmd = povCommand(povFile(gouraud));
    timePovRuns(state, cmd);
    state.SetLabel(gouraud ? "gouraud" : "flat");
}

// --- the lit, textured variant ---------------------------------------------------

std::string textureFile() {
    return scratch("texture.tga");
}
using scanbench::kInfinite;
using scanbench::kLocal;

bool writeTexture() {
    return scanbench::writeLitTexture(textureFile());
}

vlr::RenderStatus renderLit(const Scene& s, int16_t filter, Picture* out) {
    return scanbench::renderLit(s, filter, textureFile(), out);
}

void BM_VoxlaneLit(benchmark::State& state) {
    const auto filter = static_cast<int16_t>(state.range(0));
    Picture out;
    for (auto _ : state) {
        const vlr::RenderStatus rc = renderLit(scene(false), filter, &out);
        if (rc != 0) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(out.rgba.data());
    }
    state.SetLabel("phong, texture, two lights, filter " + std::to_string(filter));
}
BENCHMARK(BM_VoxlaneLit)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

std::string litPovFile() {
    return scratch("lit.pov");
}

bool writeLitPov(const Scene& s) {
    FILE* f = std::fopen(litPovFile().c_str(), "w");
    if (f == nullptr) return false;
    const double t = std::tan(s.fov * 3.14159265358979323846 / 360.0);
    std::fprintf(f, "global_settings { assumed_gamma 1.0 ambient_light rgb 1 }\n");
    std::fprintf(f, "background { rgb 0 }\n");
    std::fprintf(f,
                 "camera { perspective location <0,0,%.9g> direction <0,0,%.9g> up <0,1,0> right "
                 "<%.9g,0,0> }\n",
                 -s.eyeDistance, 0.5 / t, static_cast<double>(s.width) / s.height);
    std::fprintf(f, "light_source { <%g,%g,%g> color rgb 0.7 shadowless }\n", kLocal[0], kLocal[1],
                 kLocal[2]);
    std::fprintf(f,
                 "light_source { <%g,%g,%g> color rgb 0.5 parallel point_at <0,0,0> shadowless }\n",
                 kInfinite[0] * 10000, kInfinite[1] * 10000, kInfinite[2] * 10000);
    const char* finish = "finish { ambient 0.2 diffuse 0.6 phong 0.4 phong_size 20 }";
    for (const vlr::povscene::Sphere& sp : s.spheres) {
        std::vector<float> tris;
        vlr::povscene::sphereTriangles(sp, &tris);
        const size_t n = tris.size() / 9;
        std::fprintf(f, "mesh2 {\n vertex_vectors { %zu", n * 3);
        for (size_t i = 0; i < n * 3; ++i)
            std::fprintf(f, ",<%.7g,%.7g,%.7g>", tris[3 * i], tris[3 * i + 1], tris[3 * i + 2]);
        std::fprintf(f, " }\n normal_vectors { %zu", n * 3);
        for (size_t i = 0; i < n * 3; ++i)
            std::fprintf(f, ",<%.7g,%.7g,%.7g>", tris[3 * i] - sp.centre[0],
                         tris[3 * i + 1] - sp.centre[1], tris[3 * i + 2] - sp.centre[2]);
        std::fprintf(f, " }\n face_indices { %zu", n);
        for (size_t i = 0; i < n; ++i)
            std::fprintf(f, ",<%zu,%zu,%zu>", 3 * i, 3 * i + 1, 3 * i + 2);
        const auto& c = s.palette[sp.surface];
        std::fprintf(f, " }\n pigment { rgb <%g,%g,%g> } %s\n}\n", c.r, c.g, c.b, finish);
    }
    const float gx0 = s.polys.front().xyz[0], gy0 = s.polys.front().xyz[1];
    const float gx1 = s.polys.back().xyz[6], gy1 = s.polys.back().xyz[7];
    const size_t q = s.polys.size();
    std::fprintf(f, "mesh2 {\n vertex_vectors { %zu", q * 4);
    for (const auto& p : s.polys)
        for (int i = 0; i < 4; ++i)
            std::fprintf(f, ",<%.7g,%.7g,%.7g>", p.xyz[3 * i], p.xyz[3 * i + 1], p.xyz[3 * i + 2]);
    std::fprintf(f, " }\n uv_vectors { %zu", q * 4);
    for (const auto& p : s.polys)
        for (int i = 0; i < 4; ++i)
            std::fprintf(f, ",<%.7g,%.7g>", (p.xyz[3 * i] - gx0) / (gx1 - gx0),
                         (p.xyz[3 * i + 1] - gy0) / (gy1 - gy0));
    std::fprintf(f, " }\n face_indices { %zu", q * 2);
    for (size_t i = 0; i < q; ++i)
        std::fprintf(f, ",<%zu,%zu,%zu>,<%zu,%zu,%zu>", 4 * i, 4 * i + 1, 4 * i + 2, 4 * i,
                     4 * i + 2, 4 * i + 3);
    std::fprintf(f, " }\n uv_mapping pigment { image_map { tga \"%s\" interpolate 2 } } %s\n}\n",
                 textureFile().c_str(), finish);
    return std::fclose(f) == 0;
}

void BM_PovRayLit(benchmark::State& state) {
    const std::string cmd = povCommand(litPovFile());
    timePovRuns(state, cmd);
    state.SetLabel("phong, texture, two lights");
}

}  // namespace

// Removes the scratch folder and what this run wrote into it.
void removeScratch() {
    for (const char* name : {"flat.pov", "gouraud.pov", "lit.pov", "texture.tga", "pov.tga",
                             "flat.tga", "gouraud.tga", "lit1.tga", "lit3.tga"})
        std::remove(scratch(name).c_str());
    rmdir(scratchDir().c_str());
}

int main(int argc, char** argv) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vlx_bench_scan_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("cannot make the scratch folder");
        return 1;
    }
    scratchDir() = pattern;
    const bool dump = std::getenv("VLX_BENCH_DUMP") != nullptr;
    if (!writeTexture() || !writeLitPov(scene(false))) {
        std::fprintf(stderr, "cannot write the lit scene's files\n");
        removeScratch();
        return 1;
    }
    for (bool g : {false, true}) {
        if (!vlr::povscene::writePov(scene(g), povFile(g), g)) {
            std::fprintf(stderr, "cannot write %s\n", povFile(g).c_str());
            removeScratch();
            return 1;
        }
    }
    // The scratch files (some 200 MB) reach the disk before any timing, so
    // their write-back does not run under the timed renders.
    sync();
    // Without POV-Ray only its own runs are left out.
    if (std::system("command -v povray > /dev/null 2>&1") != 0) {
        std::fprintf(stderr,
                     "povray is not installed (tools/setup.sh bench): its runs are skipped\n");
    } else {
        benchmark::RegisterBenchmark("BM_PovRay", BM_PovRay)
            ->Arg(0)
            ->Arg(1)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2)
            ->UseRealTime();
        benchmark::RegisterBenchmark("BM_PovRayLit", BM_PovRayLit)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2)
            ->UseRealTime();
    }
    if (dump) {  // the images, to look at; the folder is kept
        for (bool g : {false, true}) {
            Picture p;
            const vlr::RenderStatus rc = vlr::povscene::renderScene(scene(g), 1, g, &p);
            std::printf("%s: status %u\n", g ? "gouraud" : "flat", rc);
            vlr::povscene::writeTarga(scratch(std::string(g ? "gouraud" : "flat") + ".tga"), p);
        }
        for (int16_t filter : {1, 3}) {
            Picture lit;
            std::printf("lit, filter %d: status %u\n", filter,
                        renderLit(scene(false), filter, &lit));
            vlr::povscene::writeTarga(scratch("lit" + std::to_string(filter) + ".tga"), lit);
        }
        std::printf("images in %s\n", scratchDir().c_str());
    }
    size_t polys = scene(false).polys.size() + scene(false).spheres.size() * 4608;
    std::printf("scene: %zu polygons (flat), %zu (Gouraud)\n", polys, scene(true).polys.size());
    benchmark::Initialize(&argc, argv);
    benchRunPairs({
        {"scan 132k polygons, flat, filter 1 (whole run)", "BM_Voxlane/1/0", "POV-Ray +WT1",
         "BM_PovRay/0"},
        {"scan 132k polygons, flat, filter 1 (trace time)", "BM_Voxlane/1/0", "POV-Ray +WT1",
         "BM_PovRay/0@pov_trace_ms"},
        {"scan 132k polygons, Gouraud, filter 1 (whole run)", "BM_Voxlane/1/1", "POV-Ray +WT1",
         "BM_PovRay/1"},
        {"scan 132k polygons, Gouraud, filter 1 (trace time)", "BM_Voxlane/1/1", "POV-Ray +WT1",
         "BM_PovRay/1@pov_trace_ms"},
        {"scan lit, phong, texture, filter 1 (whole run)", "BM_VoxlaneLit/1", "POV-Ray +WT1",
         "BM_PovRayLit"},
        {"scan lit, phong, texture, filter 1 (trace time)", "BM_VoxlaneLit/1", "POV-Ray +WT1",
         "BM_PovRayLit@pov_trace_ms"},
        {"scan lit, phong, texture, filter 3 (whole run)", "BM_VoxlaneLit/3", "POV-Ray +WT1",
         "BM_PovRayLit"},
        {"scan lit, phong, texture, filter 3 (trace time)", "BM_VoxlaneLit/3", "POV-Ray +WT1",
         "BM_PovRayLit@pov_trace_ms"},
    });
    benchmark::Shutdown();
    if (!dump) removeScratch();
    return 0;
}
