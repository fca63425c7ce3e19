// Worlds opened the way a user opens them, in the running program
// (headless): VRMLOpenURL on a local file, through the reader stack, the
// download cache, the parse, the build, the scene install with its lights
// and camera, the eye fit and the redraws of the views, to the installed
// scene. Beside it Coin3D reads the same file from disk, makes every
// triangle with SoCallbackAction and frees its graph (as our next open
// frees the world before). The worlds: a one-cube world (what an open
// costs whatever the world), Debian's Inventor models of over 100 KB
// converted by our iv2vrml converter, and the 25 MB world of bench_vrml.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include "bench/common/pairs.h"
#include "core/VRML/VRMLFILE.h"
#include "core/VRML/VRMLLOAD.h"
#include "core/app/appmain.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/view/drivers/d3d/d3dprobe.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/ui/appstate.h"
#include "core/ui/mainwin.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tools/iv2vrml/convert.h"

namespace {

struct World {
    std::string name;  // the row's name
    std::string path;
    long triangles = 0;  // Coin's count, checked against ours before the timing
};

std::vector<World> gWorlds;
std::string gDir;
std::string gFilter;  // --benchmark_filter's pattern, when given

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void countTriangle(void* data, SoCallbackAction*, const SoPrimitiveVertex*,
                   const SoPrimitiveVertex*, const SoPrimitiveVertex*) {
    ++*static_cast<long*>(data);
}

// Coin's side: the file read into a scene graph, its triangles made and
// counted, the graph freed. -1 when Coin cannot read it.
long coinOpen(const std::string& path) {
    SoInput in;
    if (!in.openFile(path.c_str(), TRUE)) return -1;
    SoSeparator* root = SoDB::readAll(&in);
    if (!root) return -1;
    root->ref();
    long triangles = 0;
    SoCallbackAction action;
    action.addTriangleCallback(SoShape::getClassTypeId(), countTriangle, &triangles);
    action.apply(root);
    root->unref();
    return triangles;
}

// The triangles of the installed scene's polyhedra (a face of n corners
// and h holes is n - 2 + 2h triangles).
long ourTriangles(void* node) {
    long n = 0;
    if (nodeGetClassId(node) == kClassPolyhedron) {
        const auto* p = static_cast<const Polyhedron*>(node);
        for (int32_t i = 0; i < p->faceCount; ++i) {
            const PolyFace* f = p->faces[i];
            int32_t corners = f->count;
            for (int32_t h = 0; h < f->holeCount; ++h) corners += f->holes[h]->count;
            n += corners - 2 + 2 * f->holeCount;
        }
    }
    for (void* c = nodeFirstSubobject(node); c; c = nodeNextSubobject(c)) n += ourTriangles(c);
    return n;
}

bool ourOpen(const World& w) {
    if (VRMLOpenURL(w.path.c_str()) != 1) return false;
    return gVRMLReaderStack.top < 0 && !VRMLBrowse()->loading && sceneGetCurrent();
}

void BM_OpenOurs(benchmark::State& state, const World* w) {
    for (auto _ : state)
        if (!ourOpen(*w)) state.SkipWithError("the open failed");
}

void BM_OpenCoin(benchmark::State& state, const World* w) {
    for (auto _ : state)
        if (coinOpen(w->path) < 0) state.SkipWithError("Coin failed");
}

void makeWorlds() {
    char t[] = "/tmp/vlx_bench_open_XXXXXX";
    gDir = mkdtemp(t) ? t : "/tmp";
    writeFile(gDir + "/cube.wrl", "#VRML V1.0 ascii\nSeparator { Cube { } }\n");
    gWorlds.push_back({"cube", gDir + "/cube.wrl"});
    std::vector<std::string> models;
    for (const auto& e :
         std::filesystem::recursive_directory_iterator("/usr/share/inventor/data/models"))
        if (e.path().extension() == ".iv") models.push_back(e.path().string());
    std::sort(models.begin(), models.end());
    for (const std::string& m : models) {
        // Coin makes NURBS triangles only through a GL context.
        std::ifstream in(m, std::ios::binary);
        const std::string iv((std::istreambuf_iterator<char>(in)), {});
        if (iv.find("Nurbs") != std::string::npos) continue;
        std::vector<iv2vrml::Shape> shapes;
        if (!iv2vrml::collect(m.c_str(), &shapes) || shapes.empty()) continue;
        const std::string text = iv2vrml::write(shapes, 1);
        if (text.size() < 100 * 1000) continue;
        const std::string name = std::filesystem::path(m).stem().string();
        const std::string path = gDir + "/" + name + ".wrl";
        writeFile(path, text);
        gWorlds.push_back({name + " " + std::to_string(text.size() / 1000) + " KB", path});
    }
    // bench_vrml's world: its models repeated to 25 MB.
    std::vector<iv2vrml::Shape> shapes, more;
    for (const char* m : {"chair.iv", "engine.iv", "wheel.iv", "star.iv", "shell.iv"})
        if (iv2vrml::collect((std::string("/usr/share/inventor/data/models/") + m).c_str(), &more))
            shapes.insert(shapes.end(), more.begin(), more.end());
    const size_t one = iv2vrml::write(shapes, 1).size();
    const int repeat = static_cast<int>(25u * 1000 * 1000 / (one ? one : 1)) + 1;
    writeFile(gDir + "/big.wrl", iv2vrml::write(shapes, repeat));
    gWorlds.push_back({"25 MB", gDir + "/big.wrl"});
}

// A world is checked and timed only when the filter names one of its two
// runs (a filter of runs to leave out checks every world).
bool wanted(const World& w) {
    if (gFilter.empty() || gFilter[0] == '-') return true;
    const std::regex re(gFilter);
    return std::regex_search("BM_OpenOurs/" + w.name, re) ||
           std::regex_search("BM_OpenCoin/" + w.name, re);
}

struct Program {
    int status = 0;
    bool ran = false;
};

// Runs on the program's first idle turn: the worlds are checked against
// Coin, the benchmarks run, and the main window is closed.
void idle(void* context) {
    auto* prog = static_cast<Program*>(context);
    if (appGetModalWord()) {
        // A box of the start-up: the user reads it and presses OK.
        if (HWND box = GetActiveWindow()) PostMessage(box, WM_COMMAND, IDOK, 0);
        return;
    }
    if (prog->ran || !appGetTopWindow()) return;
    prog->ran = true;
    (void)svSet(kStateVRMLLoadInlines, 1);
    std::vector<BenchPair> pairs;
    for (World& w : gWorlds) {
        if (!wanted(w)) continue;
        w.triangles = coinOpen(w.path);
        if (!ourOpen(w) || w.triangles < 0 || ourTriangles(sceneGetCurrent()) != w.triangles) {
            std::fprintf(stderr, "%s: ours and Coin's triangles differ (Coin %ld)\n",
                         w.name.c_str(), w.triangles);
            prog->status = 1;
            break;
        }
        std::printf("%s: %ld triangles on both sides\n", w.name.c_str(), w.triangles);
        const double seconds = w.name == "25 MB" ? 5.0 : 2.0;
        benchmark::RegisterBenchmark(("BM_OpenOurs/" + w.name).c_str(), BM_OpenOurs, &w)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(seconds)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("BM_OpenCoin/" + w.name).c_str(), BM_OpenCoin, &w)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(seconds)
            ->UseRealTime();
        pairs.push_back(
            {"VRML open " + w.name, "BM_OpenOurs/" + w.name, "Coin", "BM_OpenCoin/" + w.name});
    }
    if (prog->status == 0) benchRunPairs(pairs);
    if (HWND top = appGetTopWindow()) PostMessage(top, WM_CLOSE, 0, 0);
}

// The scratch folder goes at the very end: the key-frame editor writes its
// settings there as the program's statics are torn down.
void removeScratch() {
    if (!gDir.empty() && gDir != "/tmp") std::filesystem::remove_all(gDir);
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit(removeScratch);
    setenv("VOXLANE_HEADLESS", "1", 0);
    // The bridges of this build, as the program finds them beside itself.
    gD3dBridgeLibrary = VLX_PROGRAM_DIR "/BreDDraw.so";
    // The program's settings and its cache in the scratch folder.
    SoDB::init();
    makeWorlds();
    setenv("XDG_CONFIG_HOME", gDir.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", gDir.c_str(), 1);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0) gFilter = argv[i] + 19;
    benchmark::Initialize(&argc, argv);
    Program prog;
    headlessSetIdleHook(idle, &prog);
    char line[] = "";
    HINSTANCE self = GetModuleHandle(nullptr);
    (void)appMain(self, nullptr, line, SW_SHOW);
    headlessSetIdleHook(nullptr, nullptr);
    benchmark::Shutdown();
    return prog.status;
}
