// Animation output against peers, wall clock, in one run:
//   BM_RenderFrames   100 frames of the lit scene (four 100 x 100 quad grids
//                     and 20 smooth spheres of 48 bands, 132,160 polygons,
//                     phong, a local and an infinite light) rendered at
//                     640 x 480 to numbered Targa files through the frame
//                     loop of the render-to-file command;
//   BM_PovRayFrames   POV-Ray rendering the same scene's 100 frames
//                     (+KFI1 +KFF100, one thread, no anti-aliasing) to its
//                     numbered Targa files;
//   BM_PreviewAvi     preview to AVI of 100 frames from a Wire view of
//                     640 x 480 (the view redrawn and captured each frame,
//                     Motion JPEG frames);
//   BM_FfmpegMjpeg    ffmpeg encoding the same 100 frames (read back from
//                     our file beforehand) as Motion JPEG.
// Seconds per frame and frames per second are printed beside the ratios.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/capture.h"
#include "bench/common/pairs.h"
#include "core/app/display.h"
#include "bench/renderfront/litscene.h"
#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/renderfront/avipreview.h"
#include "core/renderfront/outopts.h"
#include "core/renderfront/render.h"
#include "core/renderfront/vfwbind.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/standins/views.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/view.h"
#include "platform/win32/win32.h"
#include "tests/core/renderfront/povwrite.h"

namespace {

// Times the program's frame rendering and AVI preview against two outside programs on one shared
// scene. main creates a scratch directory and fills scratch() before the first call of world(),
// because building the scene, view, window and driver reads that path. It then writes the same
// scene and eye out for POV-Ray, registers the benchmarks and turns their totals into per-frame
// figures. The four runs exchange data through files in the scratch directory: lit.pov feeds the
// POV-Ray run, and preview.avi, left by the preview run, feeds the ffmpeg run. That makes
// registration order matter.
constexpr int32_t kWidth = 640, kHeight = 480;

// Reads the count from the environment on each call, so every benchmark and the final figures
// agree. Unset, non-numeric, zero and negative values fall back to 100: "25" gives 25, "abc"
// parses as 0 and gives 100.
int frames() {
    const char* n = std::getenv("VLX_BENCH_FRAMES");
    return n && std::atoi(n) > 0 ? std::atoi(n) : 100;
}

// Empty until main assigns it; anything that builds a path from it must run after that assignment.
std::string& scratch() {
    static std::string dir;
    return dir;
}

using litscene::grid;
using litscene::sphere;

// The lit scene in the live scene, a view of kWidth x kHeight on a window
// of the headless back end with a Wire driver.
struct World {
    View* view = nullptr;
    HWND window = nullptr;
    // Becomes true only on the constructor's last line, so each early return leaves it false and
    // callers must test it before using the view.
    bool ok = false;

    World() {
        (void)atomTableInit();
        // The state variables are cleared before the program directory and render depth are set;
        // clearing them later would drop both settings.
        svResetAll();
        (void)svSet(kStateProgramDir, atomIntern(scratch().c_str()));
        (void)svSet(kStateRenderDepth, 1);  // 32-bit Targa files
        (void)sceneCreate(sceneLiveHolder());
        (void)renderLibraryInit();
        void* scene = *sceneLiveHolder();
        // Each grid spans 100 x 0.19 = 19 units in the plane y = 6. q = 0..3 gives x0 = -19 or 0
        // and z0 = -14.5 or 0, so the pairs meet at x = 0 and overlap between z = 0 and z = 4.5.
        for (int q = 0; q < 4; ++q)
            (void)nodeAttachChild(
                scene, grid(100, -19.0f + 19.0f * (q % 2), -14.5f + 14.5f * (q / 2), 6, 0.19f));
        // Five columns by four rows. The last sphere, k = 19, is centred at (8, 3.7, 6); with
        // radius 1.6 it reaches y = 5.3, still in front of the wall at y = 6 as seen from the eye
        // at y = -30.
        for (int k = 0; k < 20; ++k)
            (void)nodeAttachChild(
                scene, sphere(-8 + 4.0f * (k % 5), -2 + 0.3f * k, -6 + 4.0f * (k / 5), 1.6f, k));
        void* l = nullptr;
        (void)lightCreate(&l, scene);
        (void)nodeAttachChild(scene, l);
        static_cast<LightNode*>(l)->kind = kLightLocal;
        const float at[3] = {-10, -20, 10};
        // The local light's position goes into the first three floats of axes, while the infinite
        // light below has its direction written at offset 9.
        std::memcpy(static_cast<LightNode*>(l)->head.axes, at, sizeof at);
        (void)lightCreate(&l, scene);
        (void)nodeAttachChild(scene, l);
        static_cast<LightNode*>(l)->kind = kLightInfinite;
        const float down[3] = {0.3f, 0.5f, -0.81f};
        std::memcpy(static_cast<LightNode*>(l)->head.axes + 9, down, sizeof down);

        displaySettings = DisplaySettings{};
        displaySettings.mode = 3;
        if (appInitDisplay() != 0 || appCreatePens() != 0) return;
        WNDCLASS wc = {};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "AnimationBenchView";
        (void)RegisterClass(&wc);
        // The preview's frame: the client width less one, the height less a
        // caption.
        window = CreateWindowEx(0, "AnimationBenchView", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                kWidth + 1, kHeight + GetSystemMetrics(SM_CYCAPTION), nullptr,
                                nullptr, nullptr, nullptr);
        // Repeats the size the window was created with; change the two together.
        MainViewSize = {kWidth + 1, kHeight + GetSystemMetrics(SM_CYCAPTION)};
        if (!window || viewCreateRecord(&view, nullptr) != 0) return;
        view->id = 1;
        view->window = window;
        const float eye[3] = {0, -30, 0}, target[3] = {0, 0, 0};
        eyeInit(view->eye, eye, target, 1.0f);
        DriverInstance* d = wireCreate("Wire", view);
        if (!d) return;
        view->driver = d;
        // The projection is computed from the driver and the eye, so the driver is attached and
        // opened first.
        if (d->slots.open(d) != 0) return;
        eyeUpdateProjection(d, view->eye);
        ok = true;
    }
};

World& world() {
    // Built on the first call and shared by every benchmark, so the scene is set up once and
    // outside the timed loops.
    static World w;
    return w;
}

void BM_RenderFrames(benchmark::State& state) {
    World& w = world();
    if (!w.ok) {
        state.SkipWithError("no view");
        return;
    }
    const int n = frames();
    for (auto _ : state) {
        RenderOutputOptions* o = renderOptionsCreate();
        o->view = w.view;
        o->width = kWidth, o->height = kHeight;
        o->antiAlias = 1;
        o->pixelAspect = 1.0f;
        o->file = atomIntern((scratch() + "/ours.tga").c_str());
        if (renderOutputOpen(o) != 0) state.SkipWithError("the output does not open");
        // Both ends of the range count: with n = 100 the frames are 0 to 99. The check on
        // framesDone below makes a short run an error instead of a flattering time.
        o->frameRange = 1, o->firstFrame = 0, o->lastFrame = n - 1, o->frameStep16 = 1;
        (void)renderAnimation(o);
        if (o->framesDone != n) state.SkipWithError("frames missing");
        (void)renderOutputClose(o);
        // Gives back the atom interned for this iteration's file name, after the output that used
        // it is closed.
        atomRelease(o->file);
        renderOptionsFree(o);
    }
}

void BM_PovRayFrames(benchmark::State& state) {
    const int n = frames();
    // The shell changes into the scratch directory first, so the relative names lit.pov and
    // pov.tga resolve there. POV-Ray counts its frames from 1 to n where ours run from 0 to n - 1;
    // both make n.
    const std::string cmd = "cd '" + scratch() + "' && povray +WT1 -A -D +FT +W" +
                            std::to_string(kWidth) + " +H" + std::to_string(kHeight) +
                            " +KFI1 +KFF" + std::to_string(n) +
                            " File_Gamma=1.0 +Ilit.pov +Opov.tga 2>&1";
    for (auto _ : state) (void)benchCapture(cmd);
}

// Preview to AVI with Motion JPEG frames: the compressor the next choice takes.
bool queueMotionJpeg() {
    // Same path as gVfwVideoLibrary in main, so the choice is queued in the library that the
    // preview is pointed at.
    static const std::string video = VLX_PROGRAM_DIR "/msvfw32.so";
    HMODULE m = LoadLibrary(video.c_str());
    if (!m) return false;
    using QueueFn = BOOL (*)(DWORD, LONG);
    auto queue = reinterpret_cast<QueueFn>(GetProcAddress(m, "vfwQueueCompressorChoice"));
    // False if the export is missing, as it is above if the library does not load; the caller then
    // reports the run as an error.
    return queue && queue(kHandlerMJPG, 7500);
}

void BM_PreviewAvi(benchmark::State& state) {
    World& w = world();
    if (!w.ok) {
        state.SkipWithError("no view");
        return;
    }
    // The last frame number, n - 1, is narrowed to 16 bits when stored below, so n must not exceed
    // 65,536.
    const int n = frames();
    const std::string file = scratch() + "/preview.avi";
    (void)svSet(kStatePreviewSel, 2);
    (void)svSet(kStatePreviewFrom, 0);
    (void)svSet(kStatePreviewTo, uint16_t(n - 1));
    (void)svSet(kStatePreviewStep, 1);
    (void)svSet(kStatePreviewOpt, 1);
    for (auto _ : state) {
        // Removing the previous file and queueing the compressor are kept off the clock. Both are
        // repeated per iteration: each run starts without an old file, and a queued choice serves
        // the next preview only.
        state.PauseTiming();
        (void)unlink(file.c_str());
        (void)svSet(kStatePreviewName, atomIntern(file.c_str()));
        if (!queueMotionJpeg()) state.SkipWithError("no compressor choice");
        state.ResumeTiming();
        if (aviPreviewCommand(w.view) != 0) state.SkipWithError("the preview failed");
    }
}

void BM_FfmpegMjpeg(benchmark::State& state) {
    // The decoding below stands outside the timed loop, so ffmpeg is charged for reading raw
    // pixels and encoding, not for unpacking our AVI. A raw frame takes 640 x 480 x 3 = 921,600
    // bytes, about 92 MB for 100 frames.
    const int n = frames();
    // Its input: our preview's frames, decoded once before the runs.
    (void)benchCapture("ffmpeg -v error -y -i '" + scratch() +
                       "/preview.avi' -f rawvideo -pix_fmt bgr24 '" + scratch() +
                       "/frames.bgr' 2>&1");
    const std::string cmd = "ffmpeg -v error -y -f rawvideo -pix_fmt bgr24 -s " +
                            std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -r 30 -i '" +
                            scratch() + "/frames.bgr' -frames:v " + std::to_string(n) +
                            " -c:v mjpeg -q:v 3 '" + scratch() + "/ffmpeg.avi' 2>&1";
    for (auto _ : state) (void)benchCapture(cmd);
}

bool have(const char* program) {
    // The shell's "command -v" exits with 0 only when it finds the name. The name goes into the
    // command unquoted, so pass plain program names.
    return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value already present in the environment.
    setenv("VOXLANE_HEADLESS", "1", 0);
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/vlxanimbenchXXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    scratch() = pattern;
    // Static, because the globals below keep bare pointers into these strings and must stay valid
    // for the whole run.
    static const std::string video = VLX_PROGRAM_DIR "/msvfw32.so";
    static const std::string avifile = VLX_PROGRAM_DIR "/avifil32.so";
    gVfwVideoLibrary = video.c_str();
    gVfwAviFileLibrary = avifile.c_str();
    // The settings dialogs answer OK, nothing is stopped.
    ShellServices shell = *shellCurrent();
    // Only these two hooks differ from the current services, which were copied just above. Without
    // an answer from the first, a settings dialog would have nobody to close it.
    shell.optDlgRun = [](uint16_t) { return uint16_t(1); };
    shell.appCheckAbort = [](uint32_t) { return int32_t(0); };
    shellInstall(&shell);
    World& w = world();
    if (!w.ok) {
        std::fprintf(stderr, "the view could not be set up\n");
        return 1;
    }
    // Needs the finished world, since it takes both the live scene and the view's eye from it, and
    // must precede the POV-Ray run that reads the file.
    if (!povwrite::writeScene(scratch() + "/lit.pov", static_cast<SceneNode*>(*sceneLiveHolder()),
                              w.view->eye, kWidth, kHeight))
        return 1;
    // One iteration already covers all the frames. Real time is used because the peers work in
    // child processes, whose CPU time this process's own CPU clock would not show.
    benchmark::RegisterBenchmark("BM_RenderFrames", BM_RenderFrames)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    // A peer that is not installed is left unregistered; it then has no result, and -1 is passed
    // in its place at the end.
    if (have("povray"))
        benchmark::RegisterBenchmark("BM_PovRayFrames", BM_PovRayFrames)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    else
        std::fprintf(stderr, "povray is not installed: its run is skipped\n");
    // Registered ahead of the ffmpeg benchmark, which decodes the preview.avi this one leaves
    // behind.
    benchmark::RegisterBenchmark("BM_PreviewAvi", BM_PreviewAvi)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseRealTime();
    if (have("ffmpeg"))
        benchmark::RegisterBenchmark("BM_FfmpegMjpeg", BM_FfmpegMjpeg)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
    else
        std::fprintf(stderr, "ffmpeg is not installed: its run is skipped\n");
    benchmark::Initialize(&argc, argv);
    const std::string n = std::to_string(frames());
    // The benchmark names here and in the value calls below must match the registered ones.
    const BenchResults r = benchRunPairs({
        {n + " frames of the lit scene at 640 x 480 to Targa files", "BM_RenderFrames",
         "POV-Ray +WT1 +KFI/+KFF", "BM_PovRayFrames"},
        {"preview to AVI of " + n + " frames at 640 x 480", "BM_PreviewAvi", "ffmpeg MJPEG",
         "BM_FfmpegMjpeg"},
    });
    // The same figures per frame.
    double a = -1, b = -1;
    const double k = frames();
    // Results are in milliseconds for the whole run: 5,000 ms over 100 frames prints as 0.05 s per
    // frame. The rate below inverts this, so 2,000 ms for 100 frames gives 50 frames per second.
    benchPrintPair("seconds per frame, render to Targa", "s",
                   r.value("BM_RenderFrames", &a) ? a / 1000 / k : -1, "POV-Ray",
                   r.value("BM_PovRayFrames", &b) ? b / 1000 / k : -1);
    benchPrintPair("frames per second, preview to AVI", "frames/s",
                   r.value("BM_PreviewAvi", &a) ? k * 1000 / a : -1, "ffmpeg MJPEG",
                   r.value("BM_FfmpegMjpeg", &b) ? k * 1000 / b : -1);
    benchmark::Shutdown();
    // Any value of the variable, even an empty one, keeps the files for inspection.
    if (std::getenv("VLX_BENCH_DUMP") == nullptr)
        (void)std::system(("rm -rf '" + scratch() + "'").c_str());
    else
        std::printf("files in %s\n", scratch().c_str());
    return 0;
}
