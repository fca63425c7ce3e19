// Physics runs beside Bullet on the same scenes, masses and gravity: a box
// dropped on the ground bounces as high (restitution = elasticity), two
// boxes meeting head-on bounce apart, and a box sliding to rest is
// reported side by side (the friction models differ).
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/scene.h"
#include "core/sim/physrun.h"
#include "tests/core/scene/scenetest.h"
#include "tests/core/sim/physfixture.h"

namespace {
struct Peer {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // The ground is a large static slab whose top is z = 0: Bullet's box
    // on its infinite plane loses about half the rebound it is given.
    btBoxShape slab{btVector3(50, 50, 0.5)};
    btDefaultMotionState slabState{btTransform(btQuaternion::getIdentity(), btVector3(0, 0, -0.5))};
    btBoxShape box{btVector3(0.5, 0.5, 0.5)};
    std::vector<btRigidBody*> bodies;
    std::vector<btDefaultMotionState*> states;
    Peer(bool ground) {
        world.setGravity(btVector3(0, 0, ground ? -9.81 : 0));
        if (ground) {
            btRigidBody::btRigidBodyConstructionInfo info(0, &slabState, &slab);
            info.m_restitution = 1;
            info.m_friction = 1;
            add(info);
        }
    }
    ~Peer() {
        for (btRigidBody* b : bodies) {
            world.removeRigidBody(b);
            delete b;
        }
        for (auto* s : states) delete s;
    }
    btRigidBody* add(btRigidBody::btRigidBodyConstructionInfo& info) {
        auto* b = new btRigidBody(info);
        b->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(b);
        bodies.push_back(b);
        return b;
    }
    btRigidBody* cube(double x, double z, double e, double mu, double vx) {
        auto* s = new btDefaultMotionState(btTransform(btQuaternion::getIdentity(), btVector3(x, 0, z)));
        states.push_back(s);
        btVector3 inertia;
        box.calculateLocalInertia(1, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1, s, &box, inertia);
        info.m_restitution = e;
        info.m_friction = mu;
        btRigidBody* b = add(info);
        b->setLinearVelocity(btVector3(vx, 0, 0));
        return b;
    }
};

class PhysPeerTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        physSceneDefaults();
        physSimReset();
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        scene = *sceneLiveHolder();
        (void)svSet(kStatePhysScene, kPhysSceneGround);
        (void)svSet(kStatePhysLength, 3);
    }
    void TearDown() override {
        physSimReset();
        (void)selSetCurrobj(nullptr, 3, 0);
        void** live = sceneLiveHolder();
        if (*live) (void)nodeDeleteAndClear(live);
    }
    PhysAnim* body(float x, float z, float e, float mu, float vx) {
        Polyhedron* c = physCube(x, 0, z, 0.5f);
        EXPECT_EQ(nodeAttachChild(scene, c), 0);
        PhysAnim* a = physAttach(c);
        a->mass = 1;
        a->elasticity = e;
        a->friction = mu;
        if (vx != 0) {
            a->initMotion[0] = vx;
            a->flags |= kPhysInitMotion;
        }
        return a;
    }
    // The keyed centre of each frame of the run.
    static std::vector<float> keyed(PhysAnim* a, int axis, int frames) {
        std::vector<float> v;
        for (int k = 0; k < frames; ++k) v.push_back(physReplayed(a->owner, k).m[4 * axis + 3]);
        return v;
    }
    void* scene = nullptr;
};

// The highest point after the first bounce of a falling track.
double bounceApex(const std::vector<double>& z) {
    size_t i = 1;
    while (i < z.size() && z[i] <= z[i - 1]) ++i;  // falling
    double top = z[i - 1];
    for (; i < z.size() && z[i] >= top; ++i) top = z[i];
    return top;
}

// The apex after the first bounce, read back from the keys.
TEST_F(PhysPeerTest, ADroppedBoxBouncesAsHighAsBullets) {
    for (float e : {0.5f, 0.8f}) {
        SCOPED_TRACE(e);
        physSimReset();
        (void)nodeDeleteAndClear(sceneLiveHolder());
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        scene = *sceneLiveHolder();
        (void)svSet(kStateCurrentFrame, 0);
        PhysAnim* a = body(0, 3, e, 0.5f, 0);
        ASSERT_EQ(physRun(), 0);
        std::vector<double> ours;
        for (float z : keyed(a, 2, 90)) ours.push_back(z - 0.5);
        // Bullet at 6000 steps a second (at 600 its contact recovery adds
        // some 10 % to the rebound), sampled at our 30 frames a second.
        Peer peer(true);
        btRigidBody* b = peer.cube(0, 3, e, 0.5, 0);
        std::vector<double> theirs = {2.5};
        for (int i = 0; i < 3 * 6000; ++i) {
            peer.world.stepSimulation(1.0 / 6000, 0);
            if (i % 200 == 199) theirs.push_back(b->getCenterOfMassPosition().z() - 0.5);
        }
        const double mine = bounceApex(ours), peerApex = bounceApex(theirs);
        std::printf("bounce apex, elasticity %.2f: ours %.4f, Bullet %.4f, ratio %.4f\n", e, mine, peerApex,
                    mine / peerApex);
        EXPECT_NEAR(mine / peerApex, 1.0, 0.05);
    }
}

// Sliding to rest from 3 m/s, reported side by side.
TEST_F(PhysPeerTest, SlidingBesideBullet) {
    PhysAnim* a = body(0, 0.5f, 0.2f, 0.5f, 3);
    ASSERT_EQ(physRun(), 0);
    Peer peer(true);
    btRigidBody* b = peer.cube(0, 0.5, 0.2, 0.5, 3);
    double peerRest = -1, peerX = 0;
    for (int i = 0; i < 3 * 600; ++i) {
        peer.world.stepSimulation(1.0 / 600, 0);
        if (peerRest < 0 && b->getLinearVelocity().length() < 1e-3) peerRest = (i + 1) / 600.0;
    }
    peerX = b->getCenterOfMassPosition().x();
    std::printf("sliding from 3 m/s for 3 s: ours %.4f m at %.4f m/s; Bullet rest %.3f s after %.4f m\n",
                double(a->centre[0]), double(a->velocity[0]), peerRest, peerX);
    EXPECT_TRUE(std::isfinite(a->centre[0]));
    EXPECT_GT(a->centre[0], 0.0f);
    EXPECT_GT(peerX, 0.0);
}

// Two boxes meeting squarely head-on at 1 m/s each, elastic and without
// friction, bounce back apart as Bullet's do (Bullet's contact recovery
// sends them off some 20 % faster than they came).
TEST_F(PhysPeerTest, HeadOnBoxesComeApartAgain) {
    (void)svSet(kStatePhysScene, 0);
    PhysAnim* l = body(-2, 5, 1, 0, 1);
    PhysAnim* r = body(2, 5, 1, 0, -1);
    ASSERT_EQ(physRun(), 0);
    Peer free(false);
    btRigidBody* bl = free.cube(-2, 5, 1, 0, 1);
    btRigidBody* br = free.cube(2, 5, 1, 0, -1);
    for (int i = 0; i < 3 * 600; ++i) free.world.stepSimulation(1.0 / 600, 0);
    const double peerL = bl->getLinearVelocity().x(), peerR = br->getLinearVelocity().x();
    std::printf("head-on at 1 m/s: ours %.4f and %.4f m/s, Bullet %.4f and %.4f m/s\n", double(l->velocity[0]),
                double(r->velocity[0]), peerL, peerR);
    ASSERT_LT(peerL, 0.0);
    ASSERT_GT(peerR, 0.0);
    EXPECT_LT(l->velocity[0], 0.0f) << "the left box goes back";
    EXPECT_GT(r->velocity[0], 0.0f) << "the right box goes back";
    EXPECT_NEAR(l->velocity[0], peerL, 0.25 * std::fabs(peerL));
    EXPECT_NEAR(r->velocity[0], peerR, 0.25 * std::fabs(peerR));
    EXPECT_GE(r->centre[0] - l->centre[0], 0.99f) << "and do not pass through each other";
    // Both stay on their line.
    EXPECT_NEAR(l->centre[1], 0.0f, 1e-3);
    EXPECT_NEAR(r->centre[2], 5.0f, 1e-3);
}
}  // namespace
