// Point-edit steps over large meshes: a region grown across a plane group
// (every vertex tested against the plane, the region's wire collected from
// the edge strips) and a plane cut across the whole mesh (trace, count,
// insertion, then the rollback to the snapshot so that each iteration cuts
// the same mesh). Subdivided cubes of about 25k, 50k and 100k faces show
// how the time of a step grows with the mesh.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/model/meshgrow/meshgrow.h"
#include "core/model/pedit/cutpath.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/prim.h"

namespace {
// A cube split n x n per face (6 n^2 faces) with tables and a record.
struct Mesh {
    Polyhedron* p = nullptr;
    PeditRecord* rec = nullptr;
    float mid = 0;
    explicit Mesh(int32_t n) {
        svResetAll();
        (void)atomTableInit();
        p = primCreateCube(n, 2, 2, 2);
        if (!p || meshBuild(p, 0) != 0) return;
        if (!p->edgeStrips) polyhBuildEdges(p);
        if (peditRecordEnsure(p, &rec) != 0) rec = nullptr;
        for (uint32_t v = 0; v < p->vertexCount; ++v) mid += p->vertices[3 * v + 2];
        mid /= static_cast<float>(p->vertexCount);
    }
    ~Mesh() {
        if (p) (void)nodeDeleteTree(p);
    }
};

int32_t sideFor(int64_t faces) {
    int32_t n = 1;
    while (6LL * n * n < faces) ++n;
    return n;
}

void BM_RegionGrow(benchmark::State& state) {
    Mesh m(sideFor(state.range(0)));
    if (!m.rec) return state.SkipWithError("no mesh");
    VertexGroup* g = nullptr;
    if (vgroupCreate(m.rec, &g) < 0) return state.SkipWithError("no group");
    // A plane group through the middle, held by one vertex on the plane.
    uint32_t on = 0, below = 0;
    for (uint32_t v = 0; v < m.p->vertexCount; ++v) {
        const float z = m.p->vertices[3 * v + 2];
        if (std::abs(z - m.mid) < std::abs(m.p->vertices[3 * on + 2] - m.mid)) on = v;
        if (z < m.p->vertices[3 * below + 2]) below = v;
    }
    PeditOpContext ctx{};
    ctx.record = m.rec;
    for (auto _ : state) {
        state.PauseTiming();
        vgroupClearLists(g);
        std::memset(m.rec->marks, kMarkFree, m.rec->vertexArrayLength);
        g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
        g->vertices[0] = on;
        g->vertexCount = 1;
        m.rec->marks[on] = kMarkHeld;
        m.rec->owners[on] = g;
        g->kind = kVgroupPlane;
        g->planeNormal[0] = g->planeNormal[1] = 0;
        g->planeNormal[2] = 1;
        state.ResumeTiming();
        if (vgroupGrowRegion(&ctx, below, -1) != 0) return state.SkipWithError("no region");
        benchmark::DoNotOptimize(g->vertexCount);
    }
    state.counters["faces"] = static_cast<double>(m.p->faceCount);
}

void BM_PlaneCut(benchmark::State& state) {
    Mesh m(sideFor(state.range(0)));
    if (!m.rec) return state.SkipWithError("no mesh");
    VertexGroup* g = nullptr;
    if (vgroupCreate(m.rec, &g) < 0) return state.SkipWithError("no group");
    const float n[3] = {0.1f, 0.2f, 1};  // tilted, so that it crosses edges, not vertices
    for (auto _ : state) {
        MeshEditRecord* snap = nullptr;
        if (meshEditRecAdd(m.p, &snap) < 0) return state.SkipWithError("no snapshot");
        snap->vertexCount = m.p->vertexCount;
        snap->edgeCount = snap->passEdgeCount[0] = m.p->mesh.edgeCount;
        snap->loopCount = m.p->mesh.loopCount;
        snap->stripCount = m.p->edgeStripLength;
        snap->uvCount = m.p->uvCount;
        g->kind = kVgroupPlane;
        PeditOpContext ctx{};
        if (cutContextAlloc(&ctx, m.rec, 1) < 0) return state.SkipWithError("no memory");
        if (cutTracePlane(&ctx, 0, n, m.mid) == 0 || !cutCountPath(&ctx, kVgroupPlane) ||
            cutInsertPath(&ctx) != 0)
            return state.SkipWithError("no cut");
        cutContextFree(&ctx);
        state.PauseTiming();
        meshRollback(m.p);
        listNodeFree(snap);
        vgroupClearLists(g);
        std::memset(m.rec->marks, kMarkFree, m.rec->vertexArrayLength);
        state.ResumeTiming();
    }
    state.counters["faces"] = static_cast<double>(m.p->faceCount);
}

BENCHMARK(BM_RegionGrow)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaneCut)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
