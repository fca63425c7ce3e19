// The key-frame editor's item model over a real scene: rebuilding it for
// 100, 1,000 and 10,000 animated objects, over the model there and from
// nothing (its own existence checks use one index of the scene a rebuild,
// so the time should grow linearly), and in a
// scene of 500 objects whose ten tracks hold 200 keys each, what one key
// edit costs: the editor's own update of the edited object's rows, the
// core's refresh naming that object, a key recorded and a key deleted in
// the editor, and a key set by the engine (whose refresh names the object).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/atom.h"
#include "core/base/nodename.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "ruxeditor/ruxapp.h"
#include "ruxeditor/ruxcmds.h"
#include "ruxeditor/ruxexports.h"
#include "vlxapi.h"

namespace {

// The attribute types keyed on every object: ten tracks.
constexpr int kTypes[] = {VLX_ATTR_ROTATE,  VLX_ATTR_MOVE,    VLX_ATTR_SCALE,    VLX_ATTR_COLOR,
                          VLX_ATTR_SURFACE, VLX_ATTR_BUMP,    VLX_ATTR_TEXTURE,  VLX_ATTR_PROCTEXTURE,
                          VLX_ATTR_ENVIRONMENT, VLX_ATTR_AUTOFACETANGLE};

vlxSOBJ* handle(void* o) {
    return reinterpret_cast<vlxSOBJ*>(o);
}

// A fresh live scene of n animated boxes with `keys` keys on each track,
// and the editor opened over it.
struct Scene {
    std::vector<Polyhedron*> objects;
    int tracks = 0;
    Scene(int n, int keys) {
        setenv("VOXLANE_HEADLESS", "1", 1);
        (void)RuxEditor(2);
        (void)animRuxEditorReset();
        if (*sceneLiveHolder()) (void)nodeDeleteAndClear(sceneLiveHolder());
        svResetAll();
        atomTableFree();
        (void)atomTableInit();
        animResetSegmentName();
        (void)sceneCreate(sceneLiveHolder());
        void* scene = *sceneLiveHolder();
        for (int i = 0; i < n; ++i) {
            Polyhedron* p = nullptr;
            if (polyhCreate(&p) < 0) break;
            (void)nodeSetName(p, "Box", 0);
            (void)sceneInsert(scene, p, 1);
            (void)vlxSobjCreateScript(handle(p));
            objects.push_back(p);
        }
        // The selection's controls are brought up to date once a time, not
        // after every key (each walks the whole scene).
        for (int k = 0; k < keys; ++k) {
            (void)vlxAnimSetActiveTime(float(5 * k));
            animAutoKeyBatchBegin();
            for (Polyhedron* p : objects)
                for (int type : kTypes) (void)vlxSobjSetFrame(handle(p), type);
            animAutoKeyBatchEnd();
        }
        (void)vlxAnimSetActiveTime(0);
        (void)RuxEditor(1);
    }
    static CRuxEditDoc* doc() { return ruxApp()->document(); }
};

void BM_RebuildItemModel(benchmark::State& state) {
    Scene s(int(state.range(0)), 2);
    for (auto _ : state) Scene::doc()->rebuild();
    state.counters["objects"] = double(s.objects.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RebuildItemModel)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The same, built from nothing (every item and row made again), as the
// first open and a rebuild after a reset build it.
void BM_BuildItemModel(benchmark::State& state) {
    Scene s(int(state.range(0)), 2);
    CRuxEditDoc* d = Scene::doc();
    for (auto _ : state) {
        state.PauseTiming();
        d->deleteModel();
        state.ResumeTiming();
        d->rebuild();
    }
    state.counters["objects"] = double(s.objects.size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildItemModel)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

Scene& millionKeys() {
    static Scene s(500, 200);
    return s;
}

// The whole rebuild of that scene's model, as a refresh naming no object
// (a change of the selection) makes it.
void BM_RebuildMillionKeys(benchmark::State& state) {
    (void)millionKeys();
    for (auto _ : state) Scene::doc()->rebuild();
}
BENCHMARK(BM_RebuildMillionKeys)->Unit(benchmark::kMillisecond);

// One key added to one object at a new time (through the key-editing
// export, which tells the editor nothing), and the editor's own update of
// that object's rows and spans, as after a key edit made in the editor.
void BM_KeyEditUpdate(benchmark::State& state) {
    Scene& s = millionKeys();
    CRuxEditDoc* d = Scene::doc();
    CRuxItem* scene = d->sceneItem();
    Polyhedron* p = s.objects[s.objects.size() / 2];
    CRuxItem* item = scene ? scene->child(handle(p), kRuxObject) : nullptr;
    if (!item) {
        state.SkipWithError("the object has no row");
        return;
    }
    const float t = 1001;
    for (auto _ : state) {
        (void)vlxSobjAddFrame(handle(p), VLX_ATTR_MOVE, t);
        d->refreshSpans(item, 7);
        d->updateObjectOf(item, 2);
        state.PauseTiming();
        (void)vlxSobjCutAnim(handle(p), VLX_ATTR_MOVE, t, t, nullptr);
        d->refreshSpans(item, 7);
        d->updateObjectOf(item, 2);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeyEditUpdate)->Unit(benchmark::kMillisecond);

// The same edit followed by the core's refresh naming the object.
void BM_KeyEditCoreRefresh(benchmark::State& state) {
    Scene& s = millionKeys();
    Polyhedron* p = s.objects[s.objects.size() / 2];
    for (auto _ : state) {
        (void)vlxSobjAddFrame(handle(p), VLX_ATTR_MOVE, 1001);
        (void)RuxEditorRefresh(p);
        state.PauseTiming();
        (void)vlxSobjCutAnim(handle(p), VLX_ATTR_MOVE, 1001, 1001, nullptr);
        (void)RuxEditorRefresh(p);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeyEditCoreRefresh)->Unit(benchmark::kMillisecond);

// A key set at the active time through the engine's own key setting: the
// core's refresh that follows names the keyed object.
void BM_EngineKeySet(benchmark::State& state) {
    Scene& s = millionKeys();
    Polyhedron* p = s.objects[s.objects.size() / 2];
    for (auto _ : state) {
        (void)vlxAnimSetActiveTime(1001);
        (void)vlxSobjSetFrame(handle(p), VLX_ATTR_MOVE);
        state.PauseTiming();
        (void)vlxSobjCutAnim(handle(p), VLX_ATTR_MOVE, 1001, 1001, nullptr);
        (void)RuxEditorRefresh(p);
        state.ResumeTiming();
    }
    (void)vlxAnimSetActiveTime(0);
}
BENCHMARK(BM_EngineKeySet)->Unit(benchmark::kMillisecond);

// The middle object's Move track row of the million-key scene.
CRuxItem* moveRow(Scene& s) {
    CRuxItem* scene = Scene::doc()->sceneItem();
    CRuxItem* item = scene ? scene->child(handle(s.objects[s.objects.size() / 2]), kRuxObject) : nullptr;
    return item && item->folder() ? item->folder()->track(VLX_ATTR_MOVE) : nullptr;
}

// A key recorded on that track row through the editor's Record key frame
// command: the key, the core's refresh it causes, and the editor's update.
void BM_RecordKeyInEditor(benchmark::State& state) {
    Scene& s = millionKeys();
    CRuxEditDoc* d = Scene::doc();
    CRuxItem* row = moveRow(s);
    if (!row) {
        state.SkipWithError("the track has no row");
        return;
    }
    Polyhedron* p = s.objects[s.objects.size() / 2];
    (void)d->tree->SelectItem(row->row);
    for (auto _ : state) {
        (void)vlxAnimSetActiveTime(1001);
        ruxApp()->frame()->onCommand(kCmdRecordKey);
        state.PauseTiming();
        (void)vlxSobjCutAnim(handle(p), VLX_ATTR_MOVE, 1001, 1001, nullptr);
        if ((row = moveRow(s))) d->refreshSpans(row, 5);
        state.ResumeTiming();
    }
    (void)vlxAnimSetActiveTime(0);
}
BENCHMARK(BM_RecordKeyInEditor)->Unit(benchmark::kMillisecond);

// One key of that track selected in the track view and deleted there.
void BM_DeleteKeyInEditor(benchmark::State& state) {
    Scene& s = millionKeys();
    CRuxEditDoc* d = Scene::doc();
    CTrackView* view = ruxApp()->frame()->m_trackView.get();
    Polyhedron* p = s.objects[s.objects.size() / 2];
    for (auto _ : state) {
        state.PauseTiming();
        CRuxItem* row = moveRow(s);
        if (!row || row->keys.empty()) {
            state.SkipWithError("the track has no keys");
            break;
        }
        const float t = row->keys.back()->time;
        view->select(row->keys.back().get());
        state.ResumeTiming();
        view->deleteSelected();
        state.PauseTiming();
        (void)vlxSobjAddFrame(handle(p), VLX_ATTR_MOVE, t);
        if ((row = moveRow(s))) d->refreshSpans(row, 5);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteKeyInEditor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
