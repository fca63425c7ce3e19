// A module walking a 100,000-object scene through the interface's walk
// exports, beside the core's own walk over the same child lists, in the
// same process: the ratio is the price of the interface.
#include <benchmark/benchmark.h>

#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/ext/ext.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "platform/win32/win32.h"

namespace {

constexpr int kObjects = 100000;

// The core's walk: every sub-object below the node, attributes skipped.
int coreCount(void* obj) {
    int n = 0;
    for (void* c = nodeFirstSubobject(obj); c; c = nodeNextSubobject(c)) n += 1 + coreCount(c);
    return n;
}

struct Scene {
    int (*count)() = nullptr;
    Scene() {
        svResetAll();
        (void)atomTableInit();
        (void)sceneCreate(sceneLiveHolder());
        void* s = *sceneLiveHolder();
        // 1,000 groups of 99 polyhedra: 100,000 objects.
        for (int g = 0; g < kObjects / 100; ++g) {
            void* grp = nullptr;
            (void)groupCreate(&grp);
            (void)sceneInsert(s, grp, 1);
            for (int i = 0; i < 99; ++i) {
                Polyhedron* p = nullptr;
                (void)polyhCreate(&p);
                (void)nodeAttachChild(grp, p);
            }
        }
        if (extSlotLoad(1, VLX_WALKMOD, 0, 0) == 1)
            count = reinterpret_cast<int (*)()>(
                GetProcAddress(static_cast<HMODULE>(extButtonModule(597, 0x100)), "walkmodCount"));
    }
};
Scene& scene() {
    static Scene s;
    return s;
}

void BM_ModuleWalk(benchmark::State& state) {
    Scene& s = scene();
    if (!s.count) {
        state.SkipWithError("the walk module did not load");
        return;
    }
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = s.count());
    state.counters["objects"] = n;
}
BENCHMARK(BM_ModuleWalk)->Unit(benchmark::kMillisecond);

void BM_CoreWalk(benchmark::State& state) {
    void* root = *sceneLiveHolder() ? *sceneLiveHolder() : (scene(), *sceneLiveHolder());
    int n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = coreCount(root));
    state.counters["objects"] = n;
}
BENCHMARK(BM_CoreWalk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
