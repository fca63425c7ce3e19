#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/model/undo.h"
#include "core/sim/skelpose.h"
#include "tests/core/sim/chaintest.h"

namespace {
using namespace skeltest;

constexpr float kX[3] = {1, 0, 0};
constexpr float kY[3] = {0, 1, 0};
const float kAlternating[6][3] = {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}};

float dist(const float* a, const float* b) {
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

using SkeletonSolver = ChainTest<::testing::Test>;

TEST_F(SkeletonSolver, TheFirstStepIsTheMoveOverTheSquaredDistanceTimesTheGain) {
    c = makeChain(3, kAlternating);
    c.joints[1]->dofs[kIkDofRotX].stiffness = 9;
    Joint* e = ikPlaceEffector(c.g, c.objs[3], c.tip);
    ASSERT_NE(e, nullptr);
    // The chain runs nail, J1, J2, J3, effector; nothing is reversed.
    EXPECT_EQ(c.nail->chainLink, c.joints[0]);
    EXPECT_EQ(c.joints[2]->chainLink, e);
    for (Joint* j : c.joints) EXPECT_FALSE(j->dof & kIkReversed);
    ASSERT_NE(nodeFindChild(c.nail, kClassIkPoseRecord), nullptr);
    const float m[3] = {0.01f, 0.02f, 0};
    float before[3];
    std::memcpy(before, e->head.axes, sizeof before);
    const float d2 = c.tip[2] * c.tip[2];
    dragStep(c.g, m);
    for (size_t i = 0; i < c.joints.size(); ++i) {
        Joint* j = c.joints[i];
        float r[3], ra[3];
        mxSubVecInto3f(before, j->center1, r);
        mxXProdVec3f(r, kAlternating[i], ra);
        const float want = mxDProdVec3f(ra, m) / d2 / (i == 1 ? 10.0f : 1.0f);
        EXPECT_NEAR(j->dofs[kIkDofRotX].value, want, 1e-7) << "joint " << i + 1;
        EXPECT_EQ(j->dofs[kIkDofRotX].delta, 0) << "committed";
    }
    // The effector moved with its member, and every member turned about
    // the joints nearer the nail: the base box stays.
    EXPECT_GT(dist(e->head.axes, before), 0);
    EXPECT_LT(dist(nodeHeader(c.objs[0])->axes, nodeHeader(c.objs[0])->axes), 1e-9f);
    const float base[3] = {0, 0, 0};
    EXPECT_LT(dist(nodeHeader(c.objs[0])->axes, base), 1e-7f);
    // Removing the effector answers the nail and clears the chain.
    EXPECT_EQ(ikRemoveEffector(c.g), c.nail);
    EXPECT_EQ(nodeFindChild(c.g, kClassEffector), nullptr);
    for (Joint* j : c.joints) EXPECT_EQ(j->chainLink, nullptr);
    EXPECT_EQ(c.nail->chainLink, nullptr);
}

// The group keeps the effector it found between steps: once the effector
// goes, the group moves as a whole; a new one is found and solved for.
TEST_F(SkeletonSolver, AGroupMovesWholeOnceItsEffectorGoesAndSolvesForANewOne) {
    c = makeChain(3, kAlternating);
    const float m[3] = {0.01f, 0.02f, 0};
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[3], c.tip), nullptr);
    dragStep(c.g, m);
    const float turned = c.joints[2]->dofs[kIkDofRotX].value;
    EXPECT_NE(turned, 0);
    ASSERT_EQ(ikRemoveEffector(c.g), c.nail);
    float origin[3];
    std::memcpy(origin, nodeHeader(c.g)->axes, sizeof origin);
    dragStep(c.g, m);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(nodeHeader(c.g)->axes[k], origin[k] + m[k]) << k;
    EXPECT_EQ(c.joints[2]->dofs[kIkDofRotX].value, turned) << "no chain solved";
    std::memcpy(origin, nodeHeader(c.g)->axes, sizeof origin);
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[3], nodeHeader(c.objs[3])->axes), nullptr);
    dragStep(c.g, m);
    EXPECT_NE(c.joints[2]->dofs[kIkDofRotX].value, turned);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(nodeHeader(c.g)->axes[k], origin[k]) << "the group stays";
}

TEST_F(SkeletonSolver, AnEffectorOnTheNailedMemberMovesTheSkeletonRigidly) {
    c = makeChain(2, kAlternating);
    const float grab[3] = {0.3f, 0, 0.2f};
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[0], grab), nullptr);
    const float m[3] = {0.5f, -0.25f, 1};
    float was[3][3];
    for (int i = 0; i < 3; ++i) std::memcpy(was[i], nodeHeader(c.objs[size_t(i)])->axes, sizeof was[i]);
    dragStep(c.g, m);
    for (int i = 0; i < 3; ++i) {
        float want[3];
        mxAddVecInto3f(was[i], m, want);
        EXPECT_LT(dist(nodeHeader(c.objs[size_t(i)])->axes, want), 1e-6f) << i;
    }
    for (Joint* j : c.joints) EXPECT_EQ(j->dofs[kIkDofRotX].value, 0);
    EXPECT_NEAR(c.nail->centre[0], m[0], 1e-6);
}

TEST_F(SkeletonSolver, DeltasAreClampedAtTheLimits) {
    struct Case {
        float value, delta, flags;
        float want;
    };
    const Case cases[] = {
        {2.0943952f, 0.1f, 0x11, 0},           // at the high limit, pushed further
        {2.0943952f, -0.1f, 0x11, -0.1f},      // pulled back: in full
        {2.0f, 0.5f, 0x11, 0.0943952f},        // stops at the limit
        {-2.0f, -0.5f, 0x11, -0.0943952f},
        {-2.0943952f, -0.1f, 0x11, 0},
        {2.0943952f, 0.1f, 0x01, 0},           // either bit turns the limits on
    };
    for (const Case& k : cases) {
        IkDof d = {};
        d.low = -2.0943952f, d.high = 2.0943952f, d.value = k.value, d.flags = uint16_t(k.flags);
        EXPECT_NEAR(ikDofClampDelta(&d, k.delta), k.want, 1e-6) << k.value << " " << k.delta;
    }
    // Through a drag: a joint at its high limit keeps its value while the
    // others move.
    c = makeChain(2, kAlternating);
    Joint* j1 = c.joints[0];
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[2], c.tip), nullptr);
    const float m[3] = {0.03f, 0.05f, 0};
    float r[3], ra[3];
    mxSubVecInto3f(c.tip, j1->center1, r);
    mxXProdVec3f(r, kX, ra);
    const float sign = mxDProdVec3f(ra, m) > 0 ? 1.0f : -1.0f;
    IkDof& d = j1->dofs[kIkDofRotX];
    (sign > 0 ? d.high : d.low) = d.value;
    dragStep(c.g, m);
    EXPECT_EQ(d.value, sign > 0 ? d.high : d.low);
    EXPECT_NE(c.joints[1]->dofs[kIkDofRotX].value, 0);
}

TEST_F(SkeletonSolver, AReversedJointTakesTheOppositeSignAndMovesItsObject1Side) {
    // Nailed at the far end, dragged at the base: every joint is entered
    // from object1.
    c = makeChain(2, kAlternating, nullptr);
    (void)nodeDeleteTree(c.nail);
    c.nail = nail(c.g, c.objs[2], nodeHeader(c.objs[2])->axes);
    const float grab[3] = {0, 0, -0.5f};
    Joint* e = ikPlaceEffector(c.g, c.objs[0], grab);
    ASSERT_NE(e, nullptr);
    for (Joint* j : c.joints) EXPECT_TRUE(j->dof & kIkReversed);
    float far[3];
    std::memcpy(far, nodeHeader(c.objs[2])->axes, sizeof far);
    const float m[3] = {0.02f, 0, 0};
    const float d2 = 2.5f * 2.5f;
    dragStep(c.g, m);
    // J1 turns about y: its delta is minus (r x a) . m / d2.
    float r[3], ra[3];
    mxSubVecInto3f(grab, c.joints[1]->center1, r);
    mxXProdVec3f(r, kY, ra);
    EXPECT_NEAR(c.joints[1]->dofs[kIkDofRotX].value, -mxDProdVec3f(ra, m) / d2, 1e-7);
    EXPECT_LT(dist(nodeHeader(c.objs[2])->axes, far), 1e-7f);  // the nailed end stays
    EXPECT_GT(nodeHeader(c.objs[0])->axes[0], 0);                // the base follows the drag
    EXPECT_GT(e->head.axes[0], 0);
}

TEST_F(SkeletonSolver, TorquesTurnTheGrabbedMemberTowardTheMove) {
    (void)svSet(kStateIkOptions, kIkOptUseTorques);
    c = makeChain(1, kAlternating);
    const float grab[3] = {0, 0, 1.5f};
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[1], grab), nullptr);
    const float m[3] = {0, 0.01f, 0};
    dragStep(c.g, m);
    // m x (p - origin of B1) along x: the torque term adds to the delta.
    float tau[3], arm[3] = {0, 0, 0.5f}, mm[3] = {0, 0.01f / 2.25f, 0};
    mxXProdVec3f(mm, arm, tau);
    ASSERT_NE(tau[0], 0);
    float r[3] = {0, 0, 1}, ra[3];
    mxXProdVec3f(r, kX, ra);
    EXPECT_NEAR(c.joints[0]->dofs[kIkDofRotX].value, mxDProdVec3f(ra, mm) + tau[0], 1e-7);
}

TEST_F(SkeletonSolver, AGrabPointOnTheNailChangesNoJoint) {
    c = makeChain(2, kAlternating);
    const float onNail[3] = {0, 0, 0.005f};
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[0], onNail), nullptr);
    const float m[3] = {0, 0.3f, 0};
    dragStep(c.g, m);
    for (Joint* j : c.joints) EXPECT_EQ(j->dofs[kIkDofRotX].value, 0);
}

TEST_F(SkeletonSolver, PoseUndoBringsTheSkeletonBackAndRedoDoesNothing) {
    c = makeChain(3, kAlternating);
    float was[4][3];
    for (int i = 0; i < 4; ++i) std::memcpy(was[i], nodeHeader(c.objs[size_t(i)])->axes, sizeof was[i]);
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[3], c.tip), nullptr);
    TransformRecord total;
    xformInit(&total);
    const float m[3] = {0.05f, 0.05f, -0.02f};
    for (int s = 0; s < 20; ++s) {
        dragStep(c.g, m);
        xformTranslate(&total, m, nullptr);
    }
    EXPECT_GT(dist(nodeHeader(c.objs[3])->axes, was[3]), 0.01f);
    void* nailed = ikRemoveEffector(c.g);
    ASSERT_EQ(nailed, c.nail);
    ikPushPoseUndo(c.g, &total, nailed);
    EXPECT_EQ(nodeFindChild(c.nail, kClassIkPoseRecord), nullptr);  // taken over by the undo
    ASSERT_EQ(undoStep(1), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(dist(nodeHeader(c.objs[size_t(i)])->axes, was[i]), 1e-5f) << i;
    for (Joint* j : c.joints) EXPECT_NEAR(j->dofs[kIkDofRotX].value, 0, 1e-6);
    EXPECT_EQ(redoStep(1) >= 0, true);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(dist(nodeHeader(c.objs[size_t(i)])->axes, was[i]), 1e-5f) << i;
}

}  // namespace

namespace {
// Every value of the chain finite and inside its limits.
void expectSound(const Chain& c) {
    for (Joint* j : c.joints)
        for (int32_t i = 0; i < kIkDofCount; ++i) {
            const IkDof& d = j->dofs[i];
            ASSERT_TRUE(std::isfinite(d.value) && std::isfinite(d.delta));
            if (!(j->dof & ikDofBit(i))) continue;
            ASSERT_GE(d.value, d.low);
            ASSERT_LE(d.value, d.high);
        }
    for (void* o : c.objs)
        for (float v : nodeHeader(o)->axes) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(SkeletonSolver, SingularDragsStayFiniteAndInsideTheLimits) {
    struct Case {
        const char* what;
        int32_t joints;
        float grab[3];  // on the last member
        float move[3];
        int32_t steps;
        void (*prepare)(Chain& c);
    };
    const Case cases[] = {
        {"effector on the nail", 3, {0, 0, 0.001f}, {0.2f, 0.1f, 0}, 50, nullptr},
        {"a stretched chain pulled further", 4, {0, 0, 4.5f}, {0, 0, 0.5f}, 200, nullptr},
        {"every joint at a limit", 3, {0, 0, 3.5f}, {0.3f, 0.3f, 0}, 200,
         [](Chain& c) {
             for (Joint* j : c.joints) {
                 IkDof& d = j->dofs[kIkDofRotX];
                 d.low = d.high = d.value;
             }
         }},
        {"a zero-length link", 3, {0, 0, 3.5f}, {0.05f, -0.05f, 0.01f}, 200,
         [](Chain& c) {
             // J2 sits on J1: the member between them has no length.
             Joint* j1 = c.joints[0];
             Joint* j2 = c.joints[1];
             for (float* p : {j2->centre, j2->center1, j2->center2}) std::memcpy(p, j1->centre, 3 * sizeof(float));
         }},
        {"a pull through the nail", 2, {0, 0, 2.5f}, {0, 0, -10}, 20, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c = makeChain(k.joints, kAlternating);
        if (k.prepare) k.prepare(c);
        Joint* e = ikPlaceEffector(c.g, c.objs[size_t(k.joints)], k.grab);
        ASSERT_NE(e, nullptr);
        for (int32_t s = 0; s < k.steps; ++s) {
            dragStep(c.g, k.move);
            expectSound(c);
        }
        (void)nodeDeleteTree(c.g);
        c.g = nullptr;
    }
}

TEST_F(SkeletonSolver, AMillionZeroStepsLeaveThePoseExactlyAsItWas) {
    c = makeChain(3, kAlternating);
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[3], c.tip), nullptr);
    const float m[3] = {0.05f, 0.03f, 0};
    for (int s = 0; s < 10; ++s) dragStep(c.g, m);  // away from the rest pose first
    std::vector<float> before;
    auto snapshot = [&](std::vector<float>* out) {
        out->clear();
        for (void* o : c.objs) {
            const NodeHeader* h = nodeHeader(o);
            out->insert(out->end(), h->axes, h->axes + 12);
            out->insert(out->end(), h->xform.m, h->xform.m + 12);
        }
        for (Joint* j : c.joints) {
            out->push_back(j->dofs[kIkDofRotX].value);
            out->insert(out->end(), j->centre, j->centre + 3);
            out->insert(out->end(), j->z2, j->z2 + 3);
        }
    };
    snapshot(&before);
    const float zero[3] = {0, 0, 0};
    for (int s = 0; s < 1000000; ++s) dragStep(c.g, zero);
    std::vector<float> after;
    snapshot(&after);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * sizeof(float)), 0);
}

// A drag recorded as a key of the group's Kinematics track plays back: the
// Joint tracks write the pending deltas and the nail's track carries them
// outward, so the far members bend with the joints.
TEST_F(SkeletonSolver, ARecordedDragPlaysBackThroughTheNail) {
    const uint16_t playMode = svGet(kStatePlayMode);
    (void)svSet(kStatePlayMode, 2);  // the whole scene follows the time
    c = makeChain(2, kAlternating);
    ASSERT_EQ(animCreateScriptTree(c.g), 0);
    auto pose = [&] {
        std::vector<float> v;
        for (void* o : c.objs) {
            const NodeHeader* h = nodeHeader(o);
            v.insert(v.end(), h->axes, h->axes + 12);
            v.insert(v.end(), h->xform.m, h->xform.m + 12);
        }
        for (Joint* j : c.joints) v.push_back(j->dofs[kIkDofRotX].value);
        return v;
    };
    const std::vector<float> rest = pose();
    AnimTrack* kin = animFindTrack(c.g, kFtKinematics);
    ASSERT_NE(kin, nullptr);
    ASSERT_GE(animTrackSetKey(kin, c.g, 0), 0);
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[2], c.tip), nullptr);
    const float m[3] = {0.01f, 0.02f, 0};
    for (int s = 0; s < 30; ++s) dragStep(c.g, m);
    (void)ikRemoveEffector(c.g);
    const std::vector<float> bent = pose();
    ASSERT_GT(animTrackSetKey(kin, c.g, 20), 0);
    ASSERT_NE(animFindTrack(c.nail, kFtNail), nullptr);
    auto expectPose = [&](const std::vector<float>& want, const char* what) {
        const std::vector<float> got = pose();
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " value " << i;
    };
    const size_t values = bent.size() - c.joints.size();
    for (float t : {20.0f, 0.0f, 10.0f, 30.0f, 20.0f}) {
        SCOPED_TRACE(t);
        (void)animRestoreBaseTree(c.g);
        (void)animEvaluate(c.g, t);
        if (t == 0) {
            expectPose(rest, "rest");
        } else if (t >= 20) {
            expectPose(bent, "bent");
        } else {
            // Half way: each joint half bent, and its far member turned
            // about it (still 0.5 from it, where a straight blend of the
            // two placements would come nearer).
            for (size_t i = 0; i < c.joints.size(); ++i) {
                const IkDof& d = c.joints[i]->dofs[kIkDofRotX];
                EXPECT_NEAR(d.value, 0.5f * (bent[values + i] + rest[values + i]), 1e-5f) << "joint " << i + 1;
                EXPECT_EQ(d.delta, 0) << "committed";
                EXPECT_NEAR(dist(nodeHeader(c.objs[i + 1])->axes, c.joints[i]->centre), 0.5f, 1e-5f) << "member " << i + 1;
            }
        }
    }
    // The far member moved with the joints at all.
    EXPECT_GT(std::fabs(bent[24 * 2] - rest[24 * 2]) + std::fabs(bent[24 * 2 + 1] - rest[24 * 2 + 1]), 0.05f);
    (void)svSet(kStatePlayMode, playMode);
}
}  // namespace

namespace {
// Every float the step writes: the members' axes and transforms, and each
// joint's, nail's and effector's frame, points, values and limit shapes.
std::vector<float> everyValue(const Chain& c, Joint* e) {
    std::vector<float> v;
    for (void* o : c.objs) {
        const NodeHeader* h = nodeHeader(o);
        v.insert(v.end(), h->axes, h->axes + 12);
        v.insert(v.end(), h->xform.m, h->xform.m + 12);
    }
    std::vector<Joint*> nodes = c.joints;
    nodes.push_back(c.nail);
    nodes.push_back(e);
    for (Joint* j : nodes) {
        v.insert(v.end(), j->head.axes, j->head.axes + 12);
        v.insert(v.end(), j->head.xform.m, j->head.xform.m + 12);
        for (const float* p : {j->center1, j->z1, j->centre, j->x, j->y, j->z2, j->center2, j->up})
            v.insert(v.end(), p, p + 3);
        for (int32_t i = 0; i < kIkDofCount; ++i) {
            const IkDof& d = j->dofs[i];
            v.push_back(d.value);
            v.push_back(d.delta);
            if (const float* p = ikJointLimitShape(j, i)) v.insert(v.end(), p, p + 3 * (i < 3 ? kIkArcPoints : kIkBarPoints));
        }
    }
    return v;
}

// The step along a plain chain's own list against the walk through the
// links: the same drags give the same values, but for the chain's members
// and its composed moves being summed in float (the last bits).
TEST_F(SkeletonSolver, TheChainWalkGivesTheValuesOfTheLinkWalk) {
    const float kSlanted[5][3] = {{1, 0, 0}, {0, 1, 0}, {0.6f, 0.8f, 0}, {1, 0, 0}, {0, 0.8f, 0.6f}};
    struct Case {
        const char* what;
        uint16_t options;
        bool reversed;     // nailed at the far end, dragged at the base
        uint16_t dofs;     // of every joint
        float move[3];
    };
    const Case cases[] = {
        {"turns with torques", kIkOptUseTorques, false, kIkRotX, {0.03f, 0.05f, -0.02f}},
        {"gains by distance", kIkOptGainsByDistance, false, kIkRotX, {-0.04f, 0.02f, 0.03f}},
        {"every joint reversed", kIkOptUseTorques, true, kIkRotX, {0.02f, -0.03f, 0.01f}},
        {"turns and slides", kIkOptUseTorques, false, kIkRotX | kIkRotY | kIkRotZ | kIkTransX | kIkTransZ,
         {0.05f, 0.01f, 0.04f}},
        {"reversed turns and slides", 0, true, kIkRotX | kIkRotZ | kIkTransY | kIkTransZ, {0.01f, 0.04f, -0.03f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        (void)svSet(kStateIkOptions, k.options);
        Chain two[2];
        Joint* e[2];
        for (int w = 0; w < 2; ++w) {
            Chain& x = two[w];
            x = makeChain(5, kSlanted);
            for (Joint* j : x.joints) {
                j->dof = k.dofs;
                ASSERT_EQ(ikJointBuildLimitShapes(j, 1), 0);
            }
            const float base[3] = {0, 0, -0.5f};
            if (k.reversed) {
                (void)nodeDeleteTree(x.nail);
                x.nail = nail(x.g, x.objs[5], nodeHeader(x.objs[5])->axes);
            }
            e[w] = ikPlaceEffector(x.g, x.objs[k.reversed ? 0 : 5], k.reversed ? base : x.tip);
            ASSERT_NE(e[w], nullptr);
        }
        ASSERT_EQ(everyValue(two[0], e[0]), everyValue(two[1], e[1]));
        for (int32_t s = 0; s < 120; ++s) {
            // Long enough for joints to reach their limits; now and then back.
            const float f = s % 7 == 6 ? -2.0f : 1.0f;
            const float m[3] = {k.move[0] * f, k.move[1] * f, k.move[2] * f};
            for (int w = 0; w < 2; ++w) {
                ikSetChainWalk(w == 0);
                dragStep(two[w].g, m);
            }
        }
        ikSetChainWalk(1);
        const std::vector<float> chainWalk = everyValue(two[0], e[0]), linkWalk = everyValue(two[1], e[1]);
        ASSERT_EQ(chainWalk.size(), linkWalk.size());
        float worst = 0;
        for (size_t i = 0; i < chainWalk.size(); ++i) worst = std::max(worst, std::fabs(chainWalk[i] - linkWalk[i]));
        EXPECT_LE(worst, 1e-4f);
        EXPECT_GT(dist(nodeHeader(two[0].objs[k.reversed ? 0 : 5])->axes,
                       nodeHeader(two[0].objs[k.reversed ? 5 : 0])->axes),
                  0.1f);
        for (Chain& x : two) (void)nodeDeleteTree(x.g);
    }
    (void)svSet(kStateIkOptions, 0);
}
}  // namespace

namespace {
// The chain is found plain once and the finding kept while no list
// changes: an object put under a member midway through a drag makes the
// member no longer plain, and the next steps carry the new child with it.
TEST_F(SkeletonSolver, AChildPutUnderAMemberMidDragMovesWithIt) {
    c = makeChain(4, kAlternating);
    Joint* e = ikPlaceEffector(c.g, c.objs[4], c.tip);
    ASSERT_NE(e, nullptr);
    const float m[3] = {0.03f, 0.02f, -0.01f};
    for (int32_t s = 0; s < 5; ++s) dragStep(c.g, m);
    void* member = c.objs[2];
    void* child = box(0.5f, 0, 2);
    ASSERT_EQ(nodeAttachChild(member, child), 0);
    // The child's origin in the member's frame.
    auto local = [&](float* out) {
        const float* a = nodeHeader(member)->axes;
        float v[3];
        mxSubVecInto3f(nodeHeader(child)->axes, a, v);
        for (int k = 0; k < 3; ++k) out[k] = mxDProdVec3f(v, a + 3 * (k + 1));
    };
    float before[3], at[3];
    local(before);
    std::memcpy(at, nodeHeader(member)->axes, sizeof at);
    for (int32_t s = 0; s < 5; ++s) dragStep(c.g, m);
    EXPECT_GT(dist(nodeHeader(member)->axes, at), 1e-3f);
    float after[3];
    local(after);
    EXPECT_LT(dist(before, after), 1e-4f);
}

// A drag leaves the limit shapes' moves to be applied when the points are
// read: they come out where shapes built afresh from the moved joints lie.
TEST_F(SkeletonSolver, LimitShapesReadAfterADragFollowTheirJoints) {
    c = makeChain(4, kAlternating);
    for (Joint* j : c.joints) {
        j->dof = kIkRotX | kIkTransZ;
        ASSERT_EQ(ikJointBuildLimitShapes(j, 1), 0);
    }
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[4], c.tip), nullptr);
    const float m[3] = {0.04f, 0.03f, -0.01f};
    for (int32_t s = 0; s < 40; ++s) dragStep(c.g, m);
    for (Joint* j : c.joints) {
        ASSERT_NE(j->dofs[kIkDofRotX].value, 0);
        std::vector<float> moved[2];
        for (int32_t i : {kIkDofRotX, kIkDofTransZ}) {
            const float* p = ikJointLimitShape(j, i);
            ASSERT_NE(p, nullptr);
            moved[i == kIkDofRotX ? 0 : 1].assign(p, p + 3 * (i < 3 ? kIkArcPoints : kIkBarPoints));
        }
        ASSERT_EQ(ikJointBuildLimitShapes(j, 1), 0);
        for (int32_t i : {kIkDofRotX, kIkDofTransZ}) {
            const std::vector<float>& was = moved[i == kIkDofRotX ? 0 : 1];
            const float* p = ikJointLimitShape(j, i);
            for (size_t k = 0; k < was.size(); ++k) EXPECT_NEAR(was[k], p[k], 2e-5f) << "dof " << i << " value " << k;
        }
    }
}
}  // namespace

namespace {
// A joint slid off its centre builds its RotY arc again at every turn:
// into the arc's own points, so a drag allocates nothing (an allocation
// made to fail would lose the arc).
TEST_F(SkeletonSolver, SlidJointsKeepTheirArcsWithoutAllocating) {
    c = makeChain(3, kAlternating);
    for (Joint* j : c.joints) {
        j->dof = kIkRotY | kIkTransX;
        ASSERT_EQ(ikJointBuildLimitShapes(j, 1), 0);
    }
    ASSERT_NE(ikPlaceEffector(c.g, c.objs[3], c.tip), nullptr);
    const float m[3] = {0.04f, 0.03f, 0.02f};
    for (int32_t s = 0; s < 10; ++s) dragStep(c.g, m);
    for (Joint* j : c.joints) ASSERT_NE(j->dofs[kIkDofTransX].value, 0);
    for (int32_t s = 0; s < 20; ++s) {
        memFailAfter(1);
        dragStep(c.g, m);
        memFailAfter(0);
        for (Joint* j : c.joints) {
            const float* arc = ikJointLimitShape(j, kIkDofRotY);
            ASSERT_NE(arc, nullptr) << "step " << s;
            EXPECT_LT(dist(arc, j->center1), 1e-6f);  // the arc starts at center1
        }
    }
}
}  // namespace
