// 10, 50 and 100 bodies of 100 vertices (spheres of 14 x 8 facets) falling
// from a loose stack into a pile on the ground for one simulated second:
// our run (keys recorded each frame) beside Bullet with convex hull shapes
// of the same vertices, at 240 steps a second, in the same process.
// The goal case: 50 bodies of 498 vertices (31 x 17 facets) over ten
// simulated seconds at 30 frames a second, to be done in 1.5 s at most.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "core/base/atom.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/sim/physrun.h"
#include "tests/core/sim/physfixture.h"

namespace {
// The place of body i: five by five a layer, each layer higher.
void placeOf(int32_t i, float* p) {
    p[0] = 1.05f * float(i % 5);
    p[1] = 1.05f * float((i / 5) % 5);
    p[2] = 0.6f + 1.1f * float(i / 25) + 0.05f * float(i % 3);
}

Polyhedron* sphereAt(const float* p, int32_t around = 14, int32_t up = 8) {
    Polyhedron* s = nullptr;
    if (polyhCreate(&s) < 0 || primBuildSphere(s, around, up, 0.5f) < 0) return nullptr;
    s->head.xform = kMxIdentity;
    s->head.xform.m[3] = p[0];
    s->head.xform.m[7] = p[1];
    s->head.xform.m[11] = p[2];
    for (int k = 0; k < 3; ++k) s->head.axes[k] = p[k];
    return s;
}

void freshScene() {
    physSimReset();
    selSetCurrobj(nullptr, 3, 0x80);
    void** live = sceneLiveHolder();
    if (*live) (void)nodeDeleteAndClear(live);
    (void)sceneCreate(live);
}

// n bodies of spheres of around x up facets for seconds of simulated time.
void runPile(benchmark::State& state, int32_t n, int32_t around, int32_t up, uint16_t seconds) {
    svResetAll();
    atomTableFree();
    (void)atomTableInit();
    int64_t vertices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshScene();
        physSceneDefaults();
        (void)svSet(kStatePhysScene, kPhysSceneGround);
        (void)svSet(kStatePhysLength, seconds);
        (void)svSet(kStateCurrentFrame, 0);
        vertices = 0;
        for (int32_t i = 0; i < n; ++i) {
            float p[3];
            placeOf(i, p);
            Polyhedron* s = sphereAt(p, around, up);
            (void)nodeAttachChild(*sceneLiveHolder(), s);
            PhysAnim* a = physAttach(s);
            a->mass = 1;
            vertices += s->vertexCount;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(physRun());
    }
    // The pile's mean height, to compare runs of different builds.
    double height = 0;
    for (ListNode* b = physSimState()->bodies.head; b->succ; b = b->succ)
        height += reinterpret_cast<PhysBody*>(b)->attr->centre[2];
    state.counters["vertices"] = double(vertices);
    state.counters["mean_z"] = height / n;
    freshScene();
}

void BM_OurPile(benchmark::State& state) {
    runPile(state, int32_t(state.range(0)), 14, 8, 1);
}
BENCHMARK(BM_OurPile)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_OurGoal(benchmark::State& state) {
    runPile(state, 50, 31, 17, 10);
}
BENCHMARK(BM_OurGoal)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BulletPile(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    Polyhedron* model = nullptr;
    (void)polyhCreate(&model);
    (void)primBuildSphere(model, 14, 8, 0.5f);
    btConvexHullShape hull;
    for (uint32_t i = 0; i < model->vertexCount; ++i)
        hull.addPoint(btVector3(model->vertices[3 * i], model->vertices[3 * i + 1], model->vertices[3 * i + 2]),
                      false);
    hull.recalcLocalAabb();
    (void)nodeDeleteTree(model);
    btBoxShape slab(btVector3(50, 50, 0.5));
    for (auto _ : state) {
        state.PauseTiming();
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
        world.setGravity(btVector3(0, 0, -9.81));
        btDefaultMotionState groundState(btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -0.5)));
        btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, &groundState, &slab));
        world.addRigidBody(&ground);
        std::vector<std::unique_ptr<btDefaultMotionState>> states;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        btVector3 inertia;
        hull.calculateLocalInertia(1, inertia);
        for (int32_t i = 0; i < n; ++i) {
            float p[3];
            placeOf(i, p);
            states.push_back(std::make_unique<btDefaultMotionState>(
                btTransform(btQuaternion::getIdentity(), btVector3(p[0], p[1], p[2]))));
            btRigidBody::btRigidBodyConstructionInfo info(1, states.back().get(), &hull, inertia);
            info.m_restitution = 0.65;
            info.m_friction = 0.5;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
        }
        state.ResumeTiming();
        for (int frame = 0; frame < 30; ++frame) world.stepSimulation(1.0 / 30, 8, 1.0 / 240);
        state.PauseTiming();
        for (auto& b : bodies) world.removeRigidBody(b.get());
        world.removeRigidBody(&ground);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulletPile)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
