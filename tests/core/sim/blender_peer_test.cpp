// Our chain solver beside Blender's IK constraint on the same three-joint
// arm: three bones of length 1 upward from z = 0.5, each turning about one
// axis within the same limits. Blender runs headless on a script this test
// writes, and prints the pose it reaches for each target. Targets come from
// poses inside the limits through KDL's forward kinematics. Both solvers
// must reach them, each inside its limits; Blender's pose must put the arm
// where it says (the two arms are one arm); and starting from the same rest
// pose both must settle in the same pose, also for a target the limits keep
// out of reach.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/statevars.h"
#include "tests/common/spawn.h"
#include "tests/common/testtemp.h"
#include "tests/core/sim/chaintest.h"

namespace {
using namespace skeltest;

const float kAxes[3][3] = {{1, 0, 0}, {0, 1, 0}, {0.6f, 0.8f, 0}};
// Each joint turns at most this far either way from its rest value.
constexpr double kLimit = 0.7;

using Pose = std::array<double, 3>;

// Poses inside the limits (KDL's angles, which are our values counted from
// rest). The last two press joints against their limits.
const Pose kPoses[] = {
    {0.4, -0.5, 0.3},   {-0.6, 0.2, 0.5},   {0.1, 0.6, -0.65},
    {-0.3, -0.65, 0.2}, {0.69, 0.69, 0.69}, {-0.69, 0.69, -0.69},
};
// A pose outside the limits: neither solver may leave them on the way.
const Pose kBeyond = {1.3, -0.2, 1.1};

// Our rotations turn clockwise seen from the axis tip: KDL's joint turns
// about the negated axis for the same value, and Blender's bone about the
// axis itself by the negated value.
KDL::Chain kdlArm() {
    KDL::Chain ch;
    ch.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::None), KDL::Frame(KDL::Vector(0, 0, 0.5))));
    for (const auto& a : kAxes) {
        const KDL::Vector axis(-a[0], -a[1], -a[2]);
        ch.addSegment(KDL::Segment(KDL::Joint(KDL::Vector::Zero(), axis, KDL::Joint::RotAxis),
                                   KDL::Frame(KDL::Vector(0, 0, 1))));
    }
    return ch;
}

KDL::Vector tipAt(const Pose& q) {
    static const KDL::Chain ch = kdlArm();
    KDL::ChainFkSolverPos_recursive fk(ch);
    KDL::JntArray j(3);
    for (unsigned i = 0; i < 3; ++i) j(i) = q[i];
    KDL::Frame f;
    (void)fk.JntToCart(j, f);
    return f.p;
}

std::string findBlender() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');) {
        const std::string p = (d.empty() ? "." : d) + "/blender";
        if (access(p.c_str(), X_OK) == 0) return p;
    }
    return {};
}

// The arm, the IK constraint on its last bone with an empty as target, and
// for each target the last bone's tail and each bone's turn about its own
// x axis from rest, one "ARM" line each.
const char kScript[] = R"(
import bpy, math
from mathutils import Vector
for o in list(bpy.data.objects):
    bpy.data.objects.remove(o)
arm = bpy.data.armatures.new("Arm")
ob = bpy.data.objects.new("Arm", arm)
bpy.context.scene.collection.objects.link(ob)
bpy.context.view_layer.objects.active = ob
bpy.ops.object.mode_set(mode='EDIT')
prev = None
for i, a in enumerate(axes):
    b = arm.edit_bones.new("b%d" % i)
    b.head = (0, 0, 0.5 + i)
    b.tail = (0, 0, 1.5 + i)
    # The bone's x axis along the joint's axis: z = x cross y.
    b.align_roll(Vector(a).cross(Vector((0, 0, 1))))
    if prev:
        b.parent = prev
        b.use_connect = True
    prev = b
bpy.ops.object.mode_set(mode='OBJECT')
for i in range(len(axes)):
    pb = ob.pose.bones["b%d" % i]
    pb.lock_ik_y = True
    pb.lock_ik_z = True
    pb.use_ik_limit_x = True
    pb.ik_min_x = -limit
    pb.ik_max_x = limit
target = bpy.data.objects.new("Target", None)
bpy.context.scene.collection.objects.link(target)
ik = ob.pose.bones["b%d" % (len(axes) - 1)].constraints.new('IK')
ik.target = target
ik.chain_count = len(axes)
ik.use_tail = True
ik.use_stretch = False
ik.iterations = 10000
for k, t in enumerate(targets):
    target.location = t
    bpy.context.view_layer.update()
    turns = []
    for i in range(len(axes)):
        pb = ob.pose.bones["b%d" % i]
        rest = pb.bone.matrix_local
        if pb.parent:
            rest = pb.parent.matrix @ pb.parent.bone.matrix_local.inverted() @ rest
        r = (rest.inverted() @ pb.matrix).to_3x3()
        turns.append(math.atan2(r[2][1], r[1][1]))
    tail = ob.pose.bones["b%d" % (len(axes) - 1)].tail
    print("ARM", k, *("%.9g" % v for v in (*tail, *turns)))
)";

struct BlenderPose {
    double tail[3];
    Pose turn;
};

// Runs Blender on the arm for the targets; empty when it did not answer
// one line per target.
std::vector<BlenderPose> blenderSolve(const std::string& blender,
                                      const std::vector<KDL::Vector>& targets) {
    char pattern[] = "/tmp/voxlane-blender-XXXXXX";
    const char* dir = testMkdtemp(pattern);
    if (!dir) return {};
    const std::string script = std::string(dir) + "/arm.py", out = std::string(dir) + "/out.txt";
    {
        std::ofstream s(script);
        s.precision(17);
        s << "axes = [";
        for (const auto& a : kAxes) s << "(" << a[0] << ", " << a[1] << ", " << a[2] << "), ";
        s << "]\nlimit = " << kLimit << "\ntargets = [";
        for (const KDL::Vector& t : targets)
            s << "(" << t.x() << ", " << t.y() << ", " << t.z() << "), ";
        s << "]\n" << kScript;
    }
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return {};
    pid_t pid = testSpawn({blender, "-b", "--factory-startup", "--python", script},
                          {"HOME=" + std::string(dir), "PATH=/usr/bin:/bin"}, fd, -1);
    close(fd);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {};
    std::vector<BlenderPose> poses(targets.size());
    std::vector<bool> seen(targets.size());
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream l(line);
        std::string tag;
        size_t k = 0;
        BlenderPose p{};
        if (!(l >> tag >> k) || tag != "ARM" || k >= targets.size()) continue;
        if (!(l >> p.tail[0] >> p.tail[1] >> p.tail[2] >> p.turn[0] >> p.turn[1] >> p.turn[2]))
            continue;
        poses[k] = p;
        seen[k] = true;
    }
    for (bool s : seen)
        if (!s) return {};
    return poses;
}

double dist(const double* a, const KDL::Vector& b) {
    return std::hypot(a[0] - b.x(), a[1] - b.y(), a[2] - b.z());
}

using BlenderPeer = ChainTest<::testing::Test>;

TEST_F(BlenderPeer, ThreeJointArmReachesBlendersTargetsInsideTheLimits) {
    const std::string blender = findBlender();
    if (blender.empty()) GTEST_SKIP() << "blender is not installed (tools/setup.sh installs it)";
    std::vector<KDL::Vector> targets;
    for (const Pose& q : kPoses) targets.push_back(tipAt(q));
    targets.push_back(tipAt(kBeyond));
    const std::vector<BlenderPose> theirs = blenderSolve(blender, targets);
    ASSERT_EQ(theirs.size(), targets.size()) << "no answer from " << blender;

    const size_t reachable = std::size(kPoses);
    for (size_t t = 0; t < targets.size(); ++t) {
        SCOPED_TRACE(::testing::Message() << "target " << t);
        const BlenderPose& b = theirs[t];
        // Blender keeps its limits, and its pose puts our arm where it says.
        Pose q;
        for (int i = 0; i < 3; ++i) {
            EXPECT_LE(std::fabs(b.turn[size_t(i)]), kLimit + 1e-5) << "Blender's joint " << i + 1;
            q[size_t(i)] = -b.turn[size_t(i)];
        }
        EXPECT_LT(dist(b.tail, tipAt(q)), 1e-4);
        if (t < reachable) {
            EXPECT_LT(dist(b.tail, targets[t]), 1e-3) << "Blender's reach";
        }

        c = makeChain(3, kAxes);
        float rest[3];
        for (int i = 0; i < 3; ++i) {
            IkDof& d = c.joints[size_t(i)]->dofs[kIkDofRotX];
            rest[i] = d.value;
            d.low = float(d.value - kLimit);
            d.high = float(d.value + kLimit);
        }
        Joint* e = ikPlaceEffector(c.g, c.objs[3], c.tip);
        ASSERT_NE(e, nullptr);
        double left = 1e9;
        int32_t steps = 0;
        for (; steps < 20000 && left >= 1e-3; ++steps) {
            float mv[3];
            for (int a = 0; a < 3; ++a) mv[a] = float((targets[t](a) - e->head.axes[a]) / 3);
            dragStep(c.g, mv);
            for (Joint* j : c.joints) {
                const IkDof& d = j->dofs[kIkDofRotX];
                ASSERT_TRUE(std::isfinite(d.value));
                ASSERT_GE(d.value, d.low);
                ASSERT_LE(d.value, d.high);
            }
            const double at[3] = {e->head.axes[0], e->head.axes[1], e->head.axes[2]};
            left = dist(at, targets[t]);
        }
        Pose ours;
        for (int i = 0; i < 3; ++i)
            ours[size_t(i)] = c.joints[size_t(i)]->dofs[kIkDofRotX].value - rest[i];
        const KDL::Vector tip = tipAt(ours);
        const double at[3] = {e->head.axes[0], e->head.axes[1], e->head.axes[2]};
        EXPECT_LT(dist(at, tip), 1e-3) << "our member against our values";
        if (t < reachable) {
            EXPECT_LT(left, 1e-3) << steps << " steps";
            EXPECT_LT(dist(b.tail, tip), 2e-3) << "the two reached points";
        } else {
            // Held by the same limits, both stop as far from the target.
            EXPECT_NEAR(left, dist(b.tail, targets[t]), 0.01);
        }
        // From the same rest pose both find the same pose among the arm's
        // few, within what a reach of 1e-3 leaves open.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(ours[size_t(i)], q[size_t(i)], 0.02) << "joint " << i + 1;
        (void)nodeDeleteTree(c.g);
        c.g = nullptr;
    }
}

}  // namespace
