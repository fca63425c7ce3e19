// Our chain solver beside orocos KDL's: the same chains of revolute joints
// with limits, the same reachable targets. KDL's position solver reaches
// them; dragging our effector toward them must bring it as close, with
// every joint value inside its limits, and our first step must move each
// joint the way KDL's Jacobian says the target pulls it.
#include <gtest/gtest.h>

#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>
#include <kdl/chainjnttojacsolver.hpp>

#include <cmath>
#include <cstring>
#include <random>

#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/model/undo.h"
#include "core/sim/skelpose.h"
#include "tests/core/sim/chaintest.h"

namespace {
using namespace skeltest;

// Joint axes of the chains: turning between x, y and a slanted axis.
const float kAxes[6][3] = {{1, 0, 0}, {0, 1, 0}, {0.6f, 0.8f, 0}, {1, 0, 0}, {0, 0.8f, 0.6f}, {0, 1, 0}};

// Our rotations turn clockwise seen from the axis tip, so KDL's joint turns
// about the negated axis for the same value.
KDL::Chain kdlChain(int32_t n) {
    KDL::Chain ch;
    ch.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), KDL::Frame(KDL::Vector(0, 0, 0.5))));
    for (int32_t i = 0; i < n; ++i) {
        const KDL::Vector axis(-kAxes[i][0], -kAxes[i][1], -kAxes[i][2]);
        ch.addSegment(KDL::Segment(KDL::Joint(KDL::Vector::Zero(), axis, KDL::Joint::RotAxis),
                                   KDL::Frame(KDL::Vector(0, 0, 1))));
    }
    return ch;
}

float dist(const float* a, const KDL::Vector& b) {
    return float(std::hypot(a[0] - b.x(), a[1] - b.y(), a[2] - b.z()));
}

using KdlPeer = ChainTest<::testing::TestWithParam<int32_t>>;

TEST_P(KdlPeer, ReachesKdlsTargetsInsideTheLimitsAndAgreesWithItsJacobian) {
    const int32_t n = GetParam();
    const KDL::Chain ch = kdlChain(n);
    KDL::ChainFkSolverPos_recursive fk(ch);
    KDL::ChainJntToJacSolver jac(ch);
    Eigen::Matrix<double, 6, 1> weights;
    weights << 1, 1, 1, 0, 0, 0;
    KDL::ChainIkSolverPos_LMA lma(ch, weights, 1e-6, 2000);
    std::mt19937 rng(uint32_t(n) * 7919u);
    std::uniform_real_distribution<double> pick(-0.9, 0.9);
    const uint32_t un = uint32_t(n);
    for (int32_t trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(::testing::Message() << n << " joints, target " << trial);
        // A target that a pose inside the limits reaches.
        KDL::JntArray want(un), zero(un), got(un);
        for (int32_t i = 0; i < n; ++i) want(uint32_t(i)) = pick(rng);
        KDL::Frame target;
        ASSERT_GE(fk.JntToCart(want, target), 0);
        KDL::Frame start;
        ASSERT_GE(fk.JntToCart(zero, start), 0);
        // KDL's own solver reaches it.
        (void)lma.CartToJnt(zero, target, got);
        KDL::Frame reached;
        ASSERT_GE(fk.JntToCart(got, reached), 0);
        ASSERT_LT((reached.p - target.p).Norm(), 1e-3);

        c = makeChain(n, kAxes);
        ASSERT_LT(dist(c.tip, start.p), 1e-6f);
        Joint* e = ikPlaceEffector(c.g, c.objs[size_t(n)], c.tip);
        ASSERT_NE(e, nullptr);
        // A slanted axis starts at a value of its own; KDL's angles count
        // from there.
        float rest[6];
        for (int32_t i = 0; i < n; ++i) rest[i] = c.joints[size_t(i)]->dofs[kIkDofRotX].value;
        // The first step against KDL's Jacobian at the start pose: each of
        // our deltas is the move projected on the joint's column over d².
        KDL::Jacobian J(un);
        ASSERT_GE(jac.JntToJac(zero, J), 0);
        const KDL::Vector err = target.p - start.p;
        const double k = 1.0 / n;
        const float m[3] = {float(err.x() * k), float(err.y() * k), float(err.z() * k)};
        const double d2 = double(c.tip[2]) * c.tip[2];
        dragStep(c.g, m);
        for (int32_t i = 0; i < n; ++i) {
            const double pull = J(0, uint32_t(i)) * m[0] + J(1, uint32_t(i)) * m[1] + J(2, uint32_t(i)) * m[2];
            const float ours = c.joints[size_t(i)]->dofs[kIkDofRotX].value - rest[i];
            EXPECT_NEAR(ours, pull / d2, 1e-6) << "joint " << i + 1;
            if (std::fabs(pull) > 1e-6) {
                EXPECT_EQ(ours > 0, pull > 0) << "joint " << i + 1;
            }
        }
        // The rest of the drag: each step moves the grab point part of the
        // way to the target.
        float left = 1e9f;
        int32_t steps = 0;
        for (; steps < 20000 && left >= 1e-3f; ++steps) {
            float mv[3];
            for (int a = 0; a < 3; ++a) mv[a] = float((target.p(a) - e->head.axes[a]) * k);
            dragStep(c.g, mv);
            for (Joint* j : c.joints) {
                const IkDof& d = j->dofs[kIkDofRotX];
                ASSERT_TRUE(std::isfinite(d.value));
                ASSERT_GE(d.value, d.low);
                ASSERT_LE(d.value, d.high);
            }
            left = dist(e->head.axes, target.p);
        }
        EXPECT_LT(left, 1e-3f) << steps << " steps";
        // Our member and KDL's forward kinematics at our values agree.
        KDL::JntArray ourq(un);
        for (int32_t i = 0; i < n; ++i) ourq(uint32_t(i)) = c.joints[size_t(i)]->dofs[kIkDofRotX].value - rest[i];
        KDL::Frame ourTip;
        ASSERT_GE(fk.JntToCart(ourq, ourTip), 0);
        EXPECT_LT(dist(e->head.axes, ourTip.p), 1e-3f);
        (void)nodeDeleteTree(c.g);
        c.g = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(Chains, KdlPeer, ::testing::Values(2, 3, 4, 5, 6));

}  // namespace
