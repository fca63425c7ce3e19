// Evaluating a scene of animated objects at one frame after another: each
// object is a group with Move, Rotate and Scale keys and a material with
// Color and Surface keys; every tenth object is a light with LightColor and
// Move keys. The time per frame grows linearly with the objects; the keys
// add the walk to the key at or before the time, linear in the keys.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/atom.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"

namespace {
constexpr float kFrames = 1000;

void keys(void* obj, uint16_t type, int32_t count, int32_t seed) {
    AnimTrack* t = animFindTrack(obj, type);
    if (!t) return;
    AnimSegment* s = animTrackCurrentSegment(t, obj);
    s->flags |= type <= kFtScale ? kSegSpline : 0;
    for (int32_t i = 0; i < count; ++i) {
        AnimFrame* k = animSegAddFrame(s, kFrames * float(i) / float(count - 1), type);
        if (!k) return;
        float* f = frameFloats(k);
        const float v = std::sin(float(seed + i));
        switch (type) {
            case kFtMove:
                f[0] = v, f[1] = 2 * v, f[2] = -v;
                break;
            case kFtRotate:
                f[0] = std::cos(v * 0.5f), f[3] = std::sin(v * 0.5f);
                break;
            case kFtScale:
                f[0] = 1 + 0.5f * v, f[5] = 1, f[10] = 1 - 0.25f * v;
                break;
            case kFtColor:
                frameData(k)[0] = uint8_t(i * 37), frameData(k)[1] = uint8_t(seed);
                break;
            case kFtSurface:
                f[0] = 0.5f + 0.25f * v, f[1] = 0.5f, f[2] = 0.25f, f[3] = 1;
                break;
            case kFtLightColor:
                frameData(k)[0] = uint8_t(i * 11), frameData(k)[1] = 255;
                f[1] = 1 + v;
                break;
            default:
                break;
        }
    }
}

void* buildScene(int32_t objects, int32_t keyCount) {
    void* scene = nullptr;
    if (sceneCreate(&scene) < 0) return nullptr;
    for (int32_t i = 0; i < objects; ++i) {
        void* obj = nullptr;
        if (i % 10 == 9) {
            if (lightCreate(&obj, nullptr) < 0) break;
        } else if (groupCreate(&obj) < 0) {
            break;
        }
        (void)nodeAttachChild(scene, obj);
        if (i % 10 != 9) {
            MaterialNode* m = nullptr;
            (void)matCreate(obj, &m);
        }
    }
    (void)animCreateScriptTree(scene);
    int32_t seed = 0;
    for (void* c = nodeFirstSubobject(scene); c; c = nodeNextSubobject(c), ++seed) {
        keys(c, kFtMove, keyCount, seed);
        if (nodeGetClassId(c) == kClassLight) {
            keys(c, kFtLightColor, keyCount, seed);
            continue;
        }
        keys(c, kFtRotate, keyCount, seed);
        keys(c, kFtScale, keyCount, seed);
        if (void* m = nodeFindChild(c, kClassMaterial)) {
            keys(m, kFtColor, keyCount, seed);
            keys(m, kFtSurface, keyCount, seed);
        }
    }
    return scene;
}

void BM_EvaluateFrame(benchmark::State& state) {
    svResetAll();
    (void)atomTableInit();
    (void)svSet(59, 2);  // animate the whole scene
    void* scene = buildScene(int32_t(state.range(0)), int32_t(state.range(1)));
    if (!scene) {
        state.SkipWithError("no scene");
        return;
    }
    float t = 0;
    for (auto _ : state) {
        (void)animRestoreBaseTree(scene);
        (void)animEvaluate(scene, t);
        t += 1;
        if (t > kFrames) t = 0;
    }
    state.counters["objects"] = double(state.range(0));
    state.counters["keys"] = double(state.range(1));
    (void)nodeDeleteTree(scene);
}
// Objects at 8 keys a track; then keys a track at 2,500 objects.
BENCHMARK(BM_EvaluateFrame)
    ->Args({2500, 8})
    ->Args({5000, 8})
    ->Args({10000, 8})
    ->Args({2500, 64})
    ->Args({2500, 256})
    ->Args({2500, 1024})
    ->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
