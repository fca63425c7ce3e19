// Physics runs against their analytic anchors: free fall by the midpoint
// rule, the keys that replay it, pins that swing, turn or hold, a body in
// an obstacle that still ends its run, pausing, continuing and rewinding;
// the contacts and keys of runs with the box and face pre-tests against
// runs through the full test.
#include <array>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "core/anim/anim.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/prim.h"
#include "core/scene/xformtree.h"
#include "core/sim/physrun.h"
#include "tests/core/scene/scenetest.h"
#include "tests/core/sim/physfixture.h"

namespace {
// Watches a run through its once-a-step abort poll: with a constant step
// no step is ever taken back, so the owner's placement at a poll that
// finds a frame due is the one that frame records. It can also press Esc
// at a given poll.
struct RunProbe {
    static inline PhysAnim* watched = nullptr;
    static inline std::vector<Mx34> frames;
    static inline int escAt = -1;
    static inline int polls = 0;
    static int32_t poll(uint32_t) {
        if (escAt >= 0 && polls++ >= escAt) return 1;
        if (watched && physSimState()->frameLeft <= 0.0f)
            frames.push_back(static_cast<Polyhedron*>(watched->owner)->head.xform);
        return 0;
    }
    static void install(PhysAnim* a, int esc = -1) {
        watched = a;
        frames.clear();
        escAt = esc;
        polls = 0;
        static ShellServices table;
        table = *shellCurrent();
        table.appCheckAbort = poll;
        shellInstall(&table);
    }
};

class PhysRunTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        physSceneDefaults();
        physSimReset();
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        scene = *sceneLiveHolder();
        // Ground and gravity, no atmosphere, ten constant steps a frame.
        (void)svSet(kStatePhysScene, kPhysSceneGround | kPhysSceneConstStep);
        (void)svSet(kStatePhysLength, 2);
    }
    void TearDown() override {
        if (RunProbe::watched) {
            RunProbe::watched = nullptr;
            shellInstall(&saved);
        }
        physSimReset();
        (void)selSetCurrobj(nullptr, 3, 0);
        void** live = sceneLiveHolder();
        if (*live) (void)nodeDeleteAndClear(live);
    }
    PhysAnim* body(float x, float y, float z, float half = 0.5f) {
        Polyhedron* c = physCube(x, y, z, half);
        EXPECT_EQ(nodeAttachChild(scene, c), 0);
        return physAttach(c);
    }
    FixationPoint* pin(PhysAnim* a, float x, float y, float z) {
        FixationPoint* p = physPointAdd(&a->editPoints);
        p->type = kPointFixation;
        p->position[0] = x;
        p->position[1] = y;
        p->position[2] = z;
        a->flags |= kPhysHasPoints;
        return p;
    }
    static float ownerZ(PhysAnim* a) {
        return static_cast<Polyhedron*>(a->owner)->head.xform.m[11];
    }
    static Mx34 replayed(PhysAnim* a, int k) {
        return physReplayed(a->owner, k);
    }
    void* scene = nullptr;
    ShellServices saved = *shellCurrent();
};

// z = z0 - g t^2 / 2 exactly as the midpoint rule gives it under constant
// acceleration.
TEST_F(PhysRunTest, FreeFallFollowsTheParabola) {
    const double z0 = 50.0, g = 9.81;
    PhysAnim* a = body(0, 0, float(z0));
    ASSERT_EQ(physRun(), 0);
    PhysSimState* s = physSimState();
    EXPECT_EQ(s->runState, kRunPaused);
    const double t = s->time;
    EXPECT_NEAR(t, 2.0, s->step * 1.01);
    const double exact = z0 - 0.5 * g * t * t;
    EXPECT_NEAR(a->centre[2], exact, 1e-5 * exact);
    EXPECT_NEAR(ownerZ(a), exact, 1e-5 * exact);
    EXPECT_NEAR(a->velocity[2], -g * t, 1e-5 * g * t);
    EXPECT_FLOAT_EQ(a->centre[0], 0.0f);
    // Paused, the velocity became the initial motion.
    EXPECT_TRUE(a->flags & kPhysInitMotion);
    EXPECT_NEAR(a->initMotion[2], -g * t, 1e-5 * g * t);
}

// One pin swings the body about it, two turn it about their axis, three
// hold it.
TEST_F(PhysRunTest, PinsSwingTurnOrHold) {
    (void)svSet(kStatePhysLength, 1);
    PhysAnim* one = body(0, 0, 5);
    pin(one, 0.5f, 0, -0.5f);
    PhysAnim* two = body(4, 0, 5);
    pin(two, 0.5f, 0.5f, -0.5f);
    pin(two, 0.5f, -0.5f, -0.5f);
    PhysAnim* three = body(8, 0, 5);
    pin(three, 0.5f, 0, -0.5f);
    pin(three, -0.5f, 0.5f, -0.5f);
    pin(three, 0, -0.5f, 0.5f);
    const float c1[3] = {0, 0, 5}, c2[3] = {4, 0, 5};
    float p1[3] = {0.5f, 0, 4.5f};
    ASSERT_EQ(physRun(), 0);
    // One pin: the centre keeps its distance to the pin and has fallen.
    EXPECT_NEAR(mxDistanceToPoint3f(one->centre, p1), std::sqrt(0.5f), 1e-3);
    EXPECT_LT(one->centre[2], c1[2] - 0.05f);
    // Two pins along y: the centre stays in its plane, at its distance from
    // the axis.
    EXPECT_NEAR(two->centre[1], c2[1], 1e-4);
    const float dx = two->centre[0] - 4.5f, dz = two->centre[2] - 4.5f;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), std::sqrt(0.5f), 1e-3);
    EXPECT_LT(two->centre[2], c2[2] - 0.05f);
    // Three pins: nothing moves.
    EXPECT_FLOAT_EQ(three->centre[0], 8.0f);
    EXPECT_FLOAT_EQ(three->centre[2], 5.0f);
    EXPECT_FLOAT_EQ(mxMagnitude3f(three->velocity), 0.0f);
}

// Rewinding puts objects, vectors and flags back as they were; with no
// attribute the run does nothing.
TEST_F(PhysRunTest, RewindRestoresTheStart) {
    ASSERT_EQ(physRun(), 0);
    EXPECT_EQ(physSimState()->runState, kRunRewound) << "nothing to run";
    PhysAnim* a = body(1, 2, 10);
    const uint32_t flags = a->flags;
    ASSERT_EQ(physRun(), 0);
    EXPECT_LT(a->centre[2], 9.0f);
    physRewind();
    EXPECT_EQ(physSimState()->runState, kRunRewound);
    EXPECT_FLOAT_EQ(a->centre[2], 10.0f);
    EXPECT_FLOAT_EQ(ownerZ(a), 10.0f);
    EXPECT_FLOAT_EQ(static_cast<Polyhedron*>(a->owner)->head.axes[2], 10.0f);
    EXPECT_EQ(a->flags, flags);
    EXPECT_FLOAT_EQ(a->initMotion[0], 1.0f);
    EXPECT_EQ(a->body, nullptr);
}

// The same scene run twice records the same keys, bit for bit; so does a
// run paused on the way and continued.
TEST_F(PhysRunTest, TheSameSceneRunTwiceGivesTheSameKeys) {
    (void)svSet(kStatePhysScene, kPhysSceneGround);
    auto keysOf = [&](float length1, float length2) {
        physSimReset();
        void** live = sceneLiveHolder();
        (void)nodeDeleteAndClear(live);
        EXPECT_EQ(sceneCreate(live), 0);
        scene = *live;
        (void)svSet(kStateCurrentFrame, 0);
        PhysAnim* a = body(0, 0, 3);
        a->elasticity = 0.5f;
        (void)svSet(kStatePhysLength, static_cast<uint16_t>(length1));
        EXPECT_EQ(physRun(), 0);
        if (length2 > 0) {
            (void)svSet(kStatePhysLength, static_cast<uint16_t>(length2));
            EXPECT_EQ(physRun(), 0);
        }
        std::vector<float> z;
        for (int k = 0; k < 150; ++k) z.push_back(replayed(a, k).m[11]);
        return z;
    };
    const std::vector<float> straight = keysOf(5, 0);
    EXPECT_EQ(keysOf(5, 0), straight);
    // Paused at 2 s (while bouncing) and continued to 5 s: the same keys,
    // the frame where it paused recorded once.
    EXPECT_EQ(keysOf(2, 5), straight);
    EXPECT_EQ(keysOf(1, 5), straight);
    EXPECT_LT(*std::min_element(straight.begin(), straight.end()), 0.51f) << "it reached the ground";
}

// The keys a run records replay the placement the run gave each frame: a
// box thrown spinning on the ground, bouncing and tumbling.
TEST_F(PhysRunTest, TheKeysReplayTheRun) {
    PhysAnim* a = body(0, 0, 3);
    a->elasticity = 0.5f;
    a->flags |= kPhysInitMotion | kPhysInitRotation;
    a->initRotVector[2] = 0.8f;  // about a tilted axis
    RunProbe::install(a);
    ASSERT_EQ(physRun(), 0);
    const std::vector<Mx34> run = RunProbe::frames;
    ASSERT_GE(run.size(), 60u);
    EXPECT_FLOAT_EQ(run[0].m[11], 3.0f) << "the first frame shows the start";
    EXPECT_LT(run.back().m[11], 1.0f) << "it reached the ground";
    double worstMove = 0, worstTurn = 0;
    for (size_t k = 0; k < run.size(); ++k) {
        const Mx34 keyed = replayed(a, int(k));
        for (int i = 0; i < 12; ++i) {
            double& worst = i % 4 == 3 ? worstMove : worstTurn;
            worst = std::max(worst, double(std::fabs(keyed.m[i] - run[k].m[i])));
        }
    }
    std::printf("worst move %g turn %g over %zu frames\n", worstMove, worstTurn, run.size());
    EXPECT_LE(worstMove, 1e-6);
    EXPECT_LE(worstTurn, 1e-5);
}

// Esc ends a run like reaching its length: paused, the velocities kept as
// the starting motion, the keys recorded so far replaying; rewinding then
// brings the start back.
TEST_F(PhysRunTest, EscPausesAndRewindRestores) {
    PhysAnim* a = body(0, 0, 20);
    RunProbe::install(a, 125);  // 12.5 frames of ten steps
    ASSERT_EQ(physRun(), 0);
    PhysSimState* s = physSimState();
    EXPECT_EQ(s->runState, kRunPaused);
    EXPECT_NEAR(s->time, 125 * s->step, 1e-4);
    EXPECT_TRUE(a->flags & kPhysInitMotion);
    EXPECT_FLOAT_EQ(a->initMotion[2], a->velocity[2]);
    ASSERT_EQ(RunProbe::frames.size(), 13u);
    for (size_t k = 0; k < RunProbe::frames.size(); ++k)
        EXPECT_NEAR(replayed(a, int(k)).m[11], RunProbe::frames[k].m[11], 1e-6) << k;
    physRewind();
    EXPECT_EQ(s->runState, kRunRewound);
    EXPECT_FLOAT_EQ(ownerZ(a), 20.0f);
    EXPECT_FLOAT_EQ(a->centre[2], 20.0f);
    EXPECT_FALSE(a->flags & kPhysInitMotion);
    EXPECT_FLOAT_EQ(replayed(a, 0).m[11], 20.0f);
}

// Every contact point of every pass hashed, the bodies' placements with
// them, through the run's once-a-step abort poll (a pass's contacts stay
// on the run lists until the next step clears them).
struct ContactProbe {
    static inline std::vector<uint64_t> passes;
    static inline int64_t contacts = 0;  // with other bodies and obstacles
    static uint64_t mix(uint64_t h, const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
        return h;
    }
    static int32_t poll(uint32_t) {
        uint64_t h = 14695981039346656037ull;
        PhysSimState* s = physSimState();
        for (ListNode* n = s->bodies.head; n->succ; n = n->succ) {
            PhysAnim* a = reinterpret_cast<PhysBody*>(n)->attr;
            h = mix(h, &static_cast<Polyhedron*>(a->owner)->head.xform, sizeof(Mx34));
            for (ListNode* c = a->runPoints.head; c->succ; c = c->succ) {
                const FixationPoint* p = reinterpret_cast<FixationPoint*>(c);
                if (!(p->type & (kPointGround | kPointObject))) continue;
                contacts += (p->type & kPointObject) != 0;
                h = mix(h, p->position, sizeof p->position);
                h = mix(h, p->normal, sizeof p->normal);
                h = mix(h, p->planePoint, sizeof p->planePoint);
                h = mix(h, &p->type, sizeof p->type);
            }
        }
        passes.push_back(h);
        return 0;
    }
};

// The same scenes run with the pre-tests and through the full test: each
// pass's contacts and every key the same, bit for bit. A pile of spheres
// meeting on the way down; a cube resting on a block within the surface
// tolerance of its top (its lower corners just outside the block's own
// box) and a turned cube falling onto both.
TEST_F(PhysRunTest, ThePreTestsKeepTheFullTestsContactsAndKeys) {
    (void)svSet(kStatePhysScene, kPhysSceneGround);
    (void)svSet(kStatePhysLength, 1);
    auto sphere = [&](float x, float y, float z) {
        Polyhedron* p = nullptr;
        EXPECT_EQ(polyhCreate(&p), 0);
        EXPECT_GE(primBuildSphere(p, 10, 6, 0.5f), 0);
        p->head.xform = kMxIdentity;
        p->head.xform.m[3] = x;
        p->head.xform.m[7] = y;
        p->head.xform.m[11] = z;
        p->head.axes[0] = x;
        p->head.axes[1] = y;
        p->head.axes[2] = z;
        EXPECT_EQ(nodeAttachChild(scene, p), 0);
        return physAttach(p);
    };
    auto pile = [&] {
        for (int i = 0; i < 6; ++i) {
            PhysAnim* a = sphere(1.02f * float(i % 3) + 0.45f * float(i / 3), 0.3f * float(i / 3),
                                 0.6f + 1.1f * float(i / 3) + 0.07f * float(i % 2));
            a->elasticity = 0.5f;
        }
    };
    auto resting = [&] {
        Polyhedron* block = physCube(0, 0, 1, 1.0f, "Block");
        ASSERT_EQ(nodeAttachChild(scene, block), 0);
        (void)body(0.3f, 0.2f, 2.5f + 4e-6f, 0.5f);
        PhysAnim* turned = body(0.2f, -0.4f, 4.0f, 0.4f);
        TransformRecord r;
        xformInit(&r);
        const float axis[3] = {0.3f, 0.5f, 1.0f}, centre[3] = {0.2f, -0.4f, 4.0f};
        xformRotate(&r, centre, axis, 0.7f);
        (void)nodeApplyXformTree(turned->owner, &r, 3);
        turned->elasticity = 0.4f;
    };
    struct Scene {
        const char* what;
        std::function<void()> build;
    };
    const Scene scenes[] = {{"pile", pile}, {"resting", resting}};
    for (const Scene& k : scenes) {
        auto run = [&](uint32_t full, std::vector<std::vector<float>>* keys) {
            physSimReset();
            void** live = sceneLiveHolder();
            (void)nodeDeleteAndClear(live);
            EXPECT_EQ(sceneCreate(live), 0);
            scene = *live;
            (void)svSet(kStateCurrentFrame, 0);
            k.build();
            ContactProbe::passes.clear();
            ContactProbe::contacts = 0;
            static ShellServices table;
            table = saved;
            table.appCheckAbort = ContactProbe::poll;
            shellInstall(&table);
            physSimState()->fullContactTest = full;
            EXPECT_EQ(physRun(), 0);
            physSimState()->fullContactTest = 0;
            shellInstall(&saved);
            std::vector<void*> owners;
            for (ListNode* n = physSimState()->bodies.head; n->succ; n = n->succ)
                owners.push_back(reinterpret_cast<PhysBody*>(n)->attr->owner);
            EXPECT_GE(owners.size(), 2u) << k.what;
            for (void* o : owners)
                for (int f = 0; f < 30; ++f) {
                    const Mx34 m = physReplayed(o, f);
                    keys->emplace_back(m.m, m.m + 12);
                }
            return ContactProbe::passes;
        };
        std::vector<std::vector<float>> fullKeys, keys;
        const auto t0 = std::chrono::steady_clock::now();
        const std::vector<uint64_t> full = run(1, &fullKeys);
        std::printf("%s: full test %.2f s, %lld body contacts\n", k.what,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                    static_cast<long long>(ContactProbe::contacts));
        const int64_t fullContacts = ContactProbe::contacts;
        const std::vector<uint64_t> boxed = run(0, &keys);
        EXPECT_EQ(ContactProbe::contacts, fullContacts) << k.what;
        EXPECT_GT(fullContacts, 20) << k.what << ": bodies met";
        ASSERT_EQ(boxed.size(), full.size()) << k.what;
        size_t first = full.size();
        for (size_t i = 0; i < full.size() && first == full.size(); ++i)
            if (boxed[i] != full[i]) first = i;
        EXPECT_EQ(first, full.size()) << k.what << ": the passes part at " << first << " of " << full.size();
        EXPECT_TRUE(keys == fullKeys) << k.what;
    }
}

// The bodies' gravitation worked out for a whole pass at once gives every
// body the pulls its own loop over the others sums, bit for bit: equal and
// unequal masses, massless bodies, two bodies at one centre (no pull
// between them) and one far off.
TEST_F(PhysRunTest, TheGravitationOfAPassIsEachBodysOwnSum) {
    PhysSimState* s = physSimState();
    s->ground = 0;
    s->airDensity = 0.0f;
    s->step = 1.0f / 30.0f;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    const float masses[] = {1.0f, 1.0f, 2.5f, 0.0f, 7e9f, 7e9f, 3e10f, 0.35f};
    std::vector<PhysAnim*> attrs;
    for (int i = 0; i < 40; ++i) {
        float x = 6 * next() - 3, y = 6 * next() - 3, z = 6 * next() - 3;
        if (i == 9) x = attrs[4]->centre[0], y = attrs[4]->centre[1], z = attrs[4]->centre[2] + 2e-6f;
        if (i == 17) x = 1e4f;
        PhysAnim* a = body(x, y, z, 0.1f);
        ASSERT_NE(a, nullptr);
        a->mass = masses[(i * 5) % 8] * (i % 11 == 0 ? 3.0f : 1.0f);
        auto* b = static_cast<PhysBody*>(memCalloc(sizeof(PhysBody)));
        ASSERT_NE(b, nullptr);
        b->attr = a;
        a->body = b;
        listAddTail(&s->bodies, &b->link);
        attrs.push_back(a);
    }
    auto pass = [&](bool table) {
        std::vector<float> out;
        physGravitation(s, table);
        for (PhysAnim* a : attrs) {
            std::memset(a->stepDv, 0, sizeof a->stepDv);
            EXPECT_EQ(physAccumulate(a->body), 0);
            out.insert(out.end(), a->stepDv, a->stepDv + 3);
        }
        physGravitation(s, false);
        return out;
    };
    const std::vector<float> own = pass(false), table = pass(true);
    ASSERT_EQ(own.size(), table.size());
    EXPECT_EQ(std::memcmp(own.data(), table.data(), own.size() * sizeof(float)), 0);
    int pulled = 0;
    for (float v : own) pulled += v != 0.0f;
    EXPECT_GT(pulled, 90);
    EXPECT_EQ(attrs[7]->mass, 0.0f);
    EXPECT_EQ(attrs[7]->stepDv[0], 0.0f);
}

// A body that starts inside an obstacle still ends its run: the steps
// halve down to their floor and penetrations are then accepted.
TEST_F(PhysRunTest, ABodyInsideAnObstacleEndsItsRun) {
    (void)svSet(kStatePhysScene, kPhysSceneGround);
    (void)svSet(kStatePhysLength, 1);
    Polyhedron* wall = physCube(0, 0, 5, 1.0f, "Wall");
    ASSERT_EQ(nodeAttachChild(scene, wall), 0);
    PhysAnim* a = body(0.2f, 0, 5.5f, 0.5f);
    ASSERT_EQ(physRun(), 0);
    EXPECT_NEAR(physSimState()->time, 1.0, 0.05);
    EXPECT_TRUE(std::isfinite(a->centre[2]));
}
}  // namespace
