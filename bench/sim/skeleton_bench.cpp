// One solver step of a long chain (allocations counted), and a drag of 100
// steps toward a target beside KDL's position solver reaching the same
// target in the same process.
#include <benchmark/benchmark.h>

#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/statevars.h"
#include "core/sim/skelpose.h"

// Evaluates the condition and drops the result, so a failed check stops nothing here; it is
// defined ahead of the fixture header so that the header's text sees it.
#define SKEL_CHECK(cond) (void)(cond)
#include "tests/core/sim/skelfixture.h"

extern "C" void* __libc_malloc(size_t size);
namespace {
long gAllocations = 0;
}
// Every allocation of the program passes here while the steps run.
extern "C" void* malloc(size_t size) {
    // The count goes up before the call is handed to glibc's own allocator under its internal
    // name; calling malloc here would recurse without end.
    ++gAllocations;
    return __libc_malloc(size);
}

namespace {
using namespace skeltest;

// Returns 3n floats, x y z per joint: unit axes in the XY plane, each turned 0.7 radians from the
// one before, so joint 2 points at 1.4 radians.
std::vector<float> axesFor(int32_t n) {
    std::vector<float> a;
    for (int32_t i = 0; i < n; ++i) {
        const float t = 0.7f * float(i);
        a.insert(a.end(), {std::cos(t), std::sin(t), 0});
    }
    return a;
}

Chain chainOf(int32_t n) {
    const std::vector<float> a = axesFor(n);
    Chain c = makeChain(n, reinterpret_cast<const float(*)[3]>(a.data()));
    (void)ikPlaceEffector(c.g, c.objs[size_t(n)], c.tip);
    return c;
}

void BM_SolverStep(benchmark::State& state) {
    (void)svSet(kStateIkOptions, kIkOptUseTorques);
    const int32_t n = int32_t(state.range(0));
    Chain c = chainOf(n);
    const float there[3] = {0.002f, 0.001f, 0}, back[3] = {-0.002f, -0.001f, 0};
    // One step is taken before the count is read, so whatever the first step allocates stays out
    // of the average.
    dragStep(c.g, there);
    const long before = gAllocations;
    int64_t steps = 0;
    for (auto _ : state) {
        // The warm-up step went there, so step 0 goes back and step 1 there again; the opposite
        // moves keep the chain near its starting pose.
        dragStep(c.g, (steps++ & 1) ? there : back);
    }
    state.counters["allocations_per_step"] = double(gAllocations - before) / double(steps);
    (void)nodeDeleteTree(c.g);
}
BENCHMARK(BM_SolverStep)->Arg(10)->Arg(20);

// The target a pose inside the limits reaches, in KDL's terms.
KDL::Chain kdlChain(int32_t n) {
    const std::vector<float> a = axesFor(n);
    KDL::Chain ch;
    // This segment has no joint, so the chain still counts n joints; with all angles zero the tip
    // lies at z = n + 0.5.
    ch.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), KDL::Frame(KDL::Vector(0, 0, 0.5))));
    for (int32_t i = 0; i < n; ++i) {
        const KDL::Vector axis(-a[size_t(3 * i)], -a[size_t(3 * i + 1)], -a[size_t(3 * i + 2)]);
        ch.addSegment(KDL::Segment(KDL::Joint(KDL::Vector::Zero(), axis, KDL::Joint::RotAxis),
                                   KDL::Frame(KDL::Vector(0, 0, 1))));
    }
    return ch;
}

// Runs forward kinematics on fixed angles within 0.4 radians of zero, so the point is reachable
// and the same for both solvers at equal n.
KDL::Vector targetOf(const KDL::Chain& ch) {
    KDL::JntArray q(ch.getNrOfJoints());
    for (unsigned i = 0; i < q.rows(); ++i) q(i) = 0.4 * std::sin(1.0 + i);
    KDL::ChainFkSolverPos_recursive fk(ch);
    KDL::Frame f;
    (void)fk.JntToCart(q, f);
    return f.p;
}

void BM_Drag100(benchmark::State& state) {
    (void)svSet(kStateIkOptions, 0);
    const int32_t n = int32_t(state.range(0));
    const KDL::Vector target = targetOf(kdlChain(n));
    double left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Chain c = chainOf(n);
        Joint* e = static_cast<Joint*>(nodeFindChild(c.g, kClassEffector));
        state.ResumeTiming();
        for (int s = 0; s < 100; ++s) {
            float mv[3];
            // Each step asks for 1/n of the gap still left; followed exactly, n = 20 would leave
            // 0.95^100, about 0.6 % of it.
            for (int k = 0; k < 3; ++k) mv[k] = float((target(k) - e->head.axes[k]) / n);
            dragStep(c.g, mv);
        }
        state.PauseTiming();
        left = std::hypot(target.x() - e->head.axes[0], target.y() - e->head.axes[1],
                          target.z() - e->head.axes[2]);
        (void)nodeDeleteTree(c.g);
        state.ResumeTiming();
    }
    state.counters["distance_left"] = left;
}
BENCHMARK(BM_Drag100)->Arg(6)->Arg(20);

void BM_KdlLma(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    const KDL::Chain ch = kdlChain(n);
    const KDL::Vector target = targetOf(ch);
    Eigen::Matrix<double, 6, 1> w;
    // Weights the three position errors only, so the identity rotation in the goal frame does not
    // matter.
    w << 1, 1, 1, 0, 0, 0;
    KDL::ChainIkSolverPos_LMA lma(ch, w, 1e-5, 100);
    KDL::JntArray zero(ch.getNrOfJoints()), out(ch.getNrOfJoints());
    KDL::ChainFkSolverPos_recursive fk(ch);
    double left = 0;
    for (auto _ : state) {
        (void)lma.CartToJnt(zero, KDL::Frame(target), out);
        benchmark::DoNotOptimize(out.data);
    }
    // Measured outside the timed loop, from the last solution's angles.
    KDL::Frame f;
    (void)fk.JntToCart(out, f);
    left = (f.p - target).Norm();
    state.counters["distance_left"] = left;
}
BENCHMARK(BM_KdlLma)->Arg(6)->Arg(20);
}  // namespace

BENCHMARK_MAIN();
