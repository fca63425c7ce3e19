// Level-of-detail reduction by vertex clustering on primitive meshes in a
// live scene: the level factors of the settings, the one-cluster cube as a
// closed double pyramid, CGAL's judgement of every level (validity,
// closedness, self-intersection, Hausdorff distance to the input), a face
// count beside CGAL's edge collapse, and settings or meshes refused.
#include "core/model/reduce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/core/model/meshcgal.h"

namespace {

struct Settings {
    uint16_t flags = 3, percent = 100, levels = 1, cavities = 0;
};

class ReduceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        use(Settings{});
    }
    void TearDown() override {
        undoClearAll();
        selSetCurrobj(nullptr, 3, 0);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        svResetAll();
    }
    static void use(const Settings& s) {
        (void)svSet(512, s.flags);
        (void)svSet(519, s.percent);
        (void)svSet(520, s.levels);
        (void)svSet(521, s.cavities);
    }
    static Polyhedron* add(Polyhedron* p) {
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(polyhTessellate(p), 0);
        EXPECT_EQ(sceneInsert(sceneGetCurrent(), p, 1), 0);
        return p;
    }
    // The copies the command made, in order.
    static std::vector<Polyhedron*> copiesBesides(const Polyhedron* source) {
        std::vector<Polyhedron*> out;
        for (void* c = nodeFirstSubobject(sceneGetCurrent()); c; c = nodeNextSubobject(c))
            if (nodeGetClassId(c) == kClassPolyhedron && c != source)
                out.push_back(static_cast<Polyhedron*>(c));
        return out;
    }
};

}  // namespace

TEST_F(ReduceTest, LevelFactorsFollowTheSettings) {
    // A closed triangle mesh has F = 2V: q = p, and at 10 % p = 7.226.
    Polyhedron* sphere = add(primCreateSphere(16, 12, 1));
    ASSERT_EQ(sphere->faceCount, 2 * static_cast<int32_t>(sphere->vertexCount) - 4);
    const double p = 10 / (1 + 0.1 * (7 - std::sqrt(10.0)));
    EXPECT_NEAR(p, 7.226, 1e-3);
    const double q = p * sphere->faceCount / (2.0 * sphere->vertexCount);
    EXPECT_NEAR(reduceLevelFactor(sphere), 100 / q, 1e-9);
    // Three levels: f^3 is the last level's 100 / q.
    use(Settings{3, 100, 3, 0});
    EXPECT_NEAR(std::pow(reduceLevelFactor(sphere), 3), 100 / q, 1e-9);
    // At 49 % and above the percentage is taken as it is.
    use(Settings{3, 600, 1, 0});
    EXPECT_NEAR(reduceLevelFactor(sphere), 100 / (60 * sphere->faceCount / (2.0 * sphere->vertexCount)),
                1e-9);
}

TEST_F(ReduceTest, AOneClusterCubeBecomesAClosedDoublePyramid) {
    // Twelve triangles and six squares: the threshold (18.45 and 36.9 of
    // the mean weight) is above the total weight 8, so nothing splits.
    for (bool triangles : {true, false}) {
        SCOPED_TRACE(triangles);
        Polyhedron* cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        if (triangles) {
            ASSERT_EQ(polyhTessellate(cube), 0);
        }
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        const double expectF = 100 / (7.2262 * cube->faceCount / 16.0);
        EXPECT_NEAR(reduceLevelFactor(cube), expectF, 0.01);
        ASSERT_EQ(polyopReduce(cube), 0);
        std::vector<Polyhedron*> copies = copiesBesides(cube);
        ASSERT_EQ(copies.size(), 1u);
        Polyhedron* r = copies[0];
        EXPECT_EQ(selGetCurrobj(), r);
        EXPECT_EQ(r->vertexCount, 6u);
        EXPECT_EQ(r->faceCount, 8);
        const MeshVerdict v = cgalJudgeFaces(r);
        EXPECT_TRUE(v.valid && v.closed);
        EXPECT_FALSE(cgalJudgeSoup(r).selfIntersecting);
        // Every point at the centre of a side of the cluster's box: the
        // cube's box (vertices as its transform maps them) with its upper
        // sides raised by 1e-5.
        BBox6 box = {{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
        for (uint32_t i = 0; i < cube->vertexCount; ++i) {
            float v[3];
            mxTransformPoint3f(cube->vertices + 3 * i, v, &cube->head.xform);
            for (int k = 0; k < 3; ++k) {
                box.min[k] = std::fmin(box.min[k], v[k]);
                box.max[k] = std::fmax(box.max[k], v[k] + 1e-5f);
            }
        }
        for (uint32_t i = 0; i < r->vertexCount; ++i) {
            const float* q = r->vertices + 3 * i;
            int onSide = 0, centred = 0;
            for (int k = 0; k < 3; ++k) {
                const float c = (box.min[k] + box.max[k]) / 2;
                onSide += std::fabs(q[k] - box.min[k]) < 1e-5f || std::fabs(q[k] - box.max[k]) < 1e-5f;
                centred += std::fabs(q[k] - c) < 1e-5f;
            }
            EXPECT_EQ(onSide, 1) << i;
            EXPECT_EQ(centred, 2) << i;
        }
        selSetCurrobj(nullptr, 3, 0);
        (void)nodeDeleteTree(r);
        (void)nodeDeleteTree(cube);
    }
}

TEST_F(ReduceTest, LevelsMoveFurtherFromTheInputAndCgalJudgesEach) {
    use(Settings{3, 30, 3, 0});
    Polyhedron* sphere = add(primCreateSphere(48, 32, 1));
    ASSERT_EQ(polyopReduce(sphere), 0);
    std::vector<Polyhedron*> levels = copiesBesides(sphere);
    ASSERT_EQ(levels.size(), 3u);
    double previous = 0;
    int32_t previousFaces = sphere->faceCount;
    for (size_t i = 0; i < levels.size(); ++i) {
        const Polyhedron* r = levels[i];
        const MeshVerdict v = cgalJudgeFaces(r);
        const SoupVerdict soup = cgalJudgeSoup(r);
        const double h = cgalHausdorff(sphere, r);
        std::printf("level %zu: %u vertices, %d faces; CGAL: built %d valid %d closed %d, "
                    "self-intersecting %d, Hausdorff %.4f\n",
                    i + 1, r->vertexCount, r->faceCount, v.built, v.valid, v.closed,
                    soup.selfIntersecting, h);
        ASSERT_TRUE(soup.built);
        EXPECT_LT(r->faceCount, previousFaces);
        EXPECT_GT(h, previous);
        EXPECT_LT(h, 1.0);
        previous = h;
        previousFaces = r->faceCount;
    }
    // CGAL's edge collapse asked for the simplest level's face count gets
    // there too: the copy is a real reduction of that size, not an empty one.
    const int target = levels.back()->faceCount;
    const int cgal = cgalEdgeCollapseFaces(sphere, target);
    std::printf("simplest level %d faces, CGAL edge collapse to the same target: %d faces\n", target,
                cgal);
    EXPECT_NEAR(cgal, target, 2);
}

TEST_F(ReduceTest, SeparateModeAndLevelsOfDetail) {
    // Bit 8: each copy becomes a level of the group the source starts.
    use(Settings{3 | 8, 100, 2, 0});
    Polyhedron* sphere = add(primCreateSphere(24, 16, 1));
    selSetCurrobj(sphere, 3, 0);
    ASSERT_EQ(polyopReduce(sphere), 0);
    void* group = selGetCurrobj();
    ASSERT_EQ(nodeGetClassId(group), kClassGroup);
    int32_t levels = 0;
    for (void* c = nodeFirstSubobject(group); c; c = nodeNextSubobject(c))
        levels += nodeGetClassId(c) == kClassPolyhedron;
    EXPECT_EQ(levels, 3);  // the source and two copies

    // Without bit 1 every polyhedron of a tree is reduced on its own into
    // the one copy.
    use(Settings{2, 100, 1, 0});
    void* pair = nullptr;
    ASSERT_EQ(groupCreate(&pair), 0);
    Polyhedron* a = primCreateSphere(24, 16, 1);
    Polyhedron* b = primCreateSphere(24, 16, 1);
    ASSERT_EQ(polyhTessellate(a), 0);
    ASSERT_EQ(polyhTessellate(b), 0);
    b->head.xform.m[3] = 3;
    ASSERT_EQ(nodeAttachChild(pair, a), 0);
    ASSERT_EQ(nodeAttachChild(pair, b), 0);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), pair, 1), 0);
    ASSERT_EQ(polyopReduce(pair), 0);
    Polyhedron* copy = static_cast<Polyhedron*>(selGetCurrobj());
    ASSERT_EQ(nodeGetClassId(copy), kClassPolyhedron);
    ASSERT_GT(copy->vertexCount, 8u);
    // Both spheres, each in its own place.
    int left = 0, right = 0;
    for (uint32_t i = 0; i < copy->vertexCount; ++i) (copy->vertices[3 * i] > 1.5f ? right : left)++;
    EXPECT_EQ(left, right);
}

TEST_F(ReduceTest, SettingsOutOfRangeAndNaNCoordinatesAreRefused) {
    Polyhedron* sphere = add(primCreateSphere(12, 8, 1));
    const Settings bad[] = {{3, 0, 1, 0}, {3, 1001, 1, 0}, {3, 100, 0, 0}, {3, 100, 17, 0},
                            {3, 100, 1, 11}};
    for (const Settings& s : bad) {
        use(s);
        EXPECT_LT(polyopReduce(sphere), 0);
    }
    use(Settings{});
    sphere->vertices[4] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_LT(polyopReduce(sphere), 0);
    EXPECT_TRUE(copiesBesides(sphere).empty());
}
