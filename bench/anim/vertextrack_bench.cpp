// Applying a Vertex track to a mesh per frame at 1k, 10k and 100k
// vertices: every vertex has a segment with keys at 0 and 100, and each
// frame interpolates all of them. The track finds segment i through an
// index by id kept beside the segment list during the pass, so the time per
// vertex stays flat. For comparison, the same pass with the segment found
// by walking the list (the lookup the list alone gives) grows with the
// square of the vertices.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/scene/poly/polyh.h"

namespace {
struct Mesh {
    Polyhedron* p = nullptr;
    AnimTrack* t = nullptr;
    explicit Mesh(uint32_t n) {
        svResetAll();
        atomTableFree();
        (void)atomTableInit();
        animResetSegmentName();
        (void)polyhCreate(&p);
        p->vertices = static_cast<float*>(memCalloc(size_t{n} * 12));
        p->vertexCount = n;
        void* script = nullptr;
        (void)animScriptCreate(p, &script);
        (void)animAddTrack(p, kFtVertex, &t);
        for (uint32_t i = 0; i < n; ++i) {
            AnimSegment* s = animTrackGetSegment(t, p, i);
            for (float at : {0.0f, 100.0f}) {
                AnimFrame* k = nullptr;
                (void)animFrameCreate(kFtVertex, &k);
                frameFloats(k)[0] = float(i) + at;
                animSegInsertFrame(s, k, at);
            }
        }
    }
    ~Mesh() { (void)nodeDeleteTree(p); }
};

void BM_VertexTrackApply(benchmark::State& state) {
    Mesh m(static_cast<uint32_t>(state.range(0)));
    float time = 0;
    for (auto _ : state) {
        (void)animTrackApply(m.t, m.p, time);
        time = time >= 99 ? 0 : time + 1;
        benchmark::DoNotOptimize(m.p->vertices[0]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VertexTrackApply)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same interpolation with each segment found by a walk of the list.
void BM_VertexTrackApplyListWalk(benchmark::State& state) {
    Mesh m(static_cast<uint32_t>(state.range(0)));
    float time = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < m.p->vertexCount; ++i) {
            AnimSegment* s = segFirst(m.t);
            while (s && s->id != i) s = segNext(s);
            AnimFrame* a = s ? animSegFrameAtOrBefore(s, time) : nullptr;
            AnimFrame* b = a ? keyNext(a) : nullptr;
            if (!a || !b) continue;
            const float f = static_cast<float>(animFrameBlend(a, b, time));
            for (int k = 0; k < 3; ++k)
                m.p->vertices[3 * i + k] =
                    frameFloats(a)[k] + (frameFloats(b)[k] - frameFloats(a)[k]) * f;
        }
        time = time >= 99 ? 0 : time + 1;
        benchmark::DoNotOptimize(m.p->vertices[0]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VertexTrackApplyListWalk)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
