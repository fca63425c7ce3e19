// Decomposition into parts, compared with CGAL's connected components.
#include "core/model/polyparts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "core/base/matrix.h"
#include "core/base/node.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/prim.h"
#include "tests/core/model/meshcgal.h"
#include "tests/core/model/meshfixture.h"

namespace {

// Checks polyopSplitParts, which turns a polyhedron of several unconnected shells into a group
// with one polyhedron per shell, and the union-find helper. The fixture creates a live scene
// before each of its tests and deletes it afterwards. The split tests build a mesh from
// primitives, add shells with appendShell, split it and walk the children of the returned group,
// which they delete themselves. The union-find test needs no scene.
struct PolyPartsTest : ::testing::Test {
    void SetUp() override { ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0); }
    void TearDown() override { (void)nodeDeleteAndClear(sceneLiveHolder()); }
};

// A face named by the positions of its corners, so that faces can be
// matched across polyhedra.
using FaceKey = std::vector<std::vector<float>>;
// The key holds stored coordinates, without the node's transform, because vertex indices need not
// survive a split. Floats are compared exactly and the corner order counts, so a part that started
// a face at another corner would not match.
FaceKey faceKey(const Polyhedron* p, const PolyFace* f) {
    FaceKey k;
    for (int16_t c = 0; c < f->count; ++c) {
        const float* v = p->vertices + 3 * f->corners[c].vertex;
        k.push_back({v[0], v[1], v[2]});
    }
    return k;
}

TEST_F(PolyPartsTest, ShellsBecomeAGroupOfTheComponentsCgalFinds) {
    PolyPtr p(primCreateCube(2, 2, 2, 2));
    PolyPtr torus(primCreateTorus(12, 8, 0.35f)), cube(primCreateCube(1, 2, 2, 2));
    appendShell(p.get(), torus.get(), 5.0f);
    appendShell(p.get(), cube.get(), -4.0f);
    // The axes are set to three different values so that the group's axes can be recognised as the
    // source's.
    p->head.axes[0] = 0.5f, p->head.axes[1] = 0.25f, p->head.axes[2] = -1.0f;
    std::vector<int> component;
    // CGAL gives each face a component number; the three shells are the cube, the torus at 5 and
    // the cube at -4.
    ASSERT_EQ(cgalFaceComponents(p.get(), &component), 3);
    std::map<int, std::set<FaceKey>> want;
    for (int32_t i = 0; i < p->faceCount; ++i) want[component[i]].insert(faceKey(p.get(), p->faces[i]));
    const int32_t facesBefore = p->faceCount;

    void* result = polyopSplitParts(p.get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(p->faceCount, facesBefore);  // the source keeps its faces
    ASSERT_EQ(nodeGetClassId(result), kClassGroup);
    const float* gaxes = static_cast<float*>(nodeGetAspect(result, kAspectAxes));
    EXPECT_FLOAT_EQ(gaxes[0], 0.5f);
    EXPECT_FLOAT_EQ(gaxes[1], 0.25f);
    EXPECT_FLOAT_EQ(gaxes[2], -1.0f);
    // A set of face sets leaves out the order of the parts, which need not follow CGAL's component
    // numbers.
    std::set<std::set<FaceKey>> got;
    int parts = 0;
    for (void* c = nodeFirstSubobject(result); c; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) != kClassPolyhedron) continue;  // the group's script
        auto* part = static_cast<Polyhedron*>(c);
        ++parts;
        std::set<FaceKey> faces;
        for (int32_t i = 0; i < part->faceCount; ++i) faces.insert(faceKey(part, part->faces[i]));
        got.insert(faces);
        // Only the vertices its faces use, and its axes at its box centre.
        std::set<uint32_t> used;
        for (int32_t i = 0; i < part->faceCount; ++i)
            for (int16_t k = 0; k < part->faces[i]->count; ++k) used.insert(part->faces[i]->corners[k].vertex);
        // Equal counts mean that no vertex is left over from the other shells.
        EXPECT_EQ(used.size(), part->vertexCount);
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (uint32_t v = 0; v < part->vertexCount; ++v)
            for (int k = 0; k < 3; ++k) {
                float w[3];  // where the part's transform puts the vertex
                // The axes are compared with transformed vertices, unlike the face keys, which use
                // the stored ones.
                mxTransformPoint3f(part->vertices + 3 * v, w, &part->head.xform);
                lo[k] = std::min(lo[k], w[k]);
                hi[k] = std::max(hi[k], w[k]);
            }
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(part->head.axes[k], (lo[k] + hi[k]) / 2, 1e-5f) << k;
        EXPECT_TRUE(cgalJudgeFaces(part).closed);
    }
    // Counted separately, since two identical parts would merge into one entry of the set.
    EXPECT_EQ(parts, 3);
    std::set<std::set<FaceKey>> wantSets;
    for (auto& [c, faces] : want) wantSets.insert(faces);
    EXPECT_EQ(got, wantSets);
    (void)nodeDeleteTree(result);
}

TEST_F(PolyPartsTest, OneConnectedMeshAndOtherClassesGiveNothing) {
    PolyPtr p(primCreateTorus(12, 8, 0.35f));
    EXPECT_EQ(polyopSplitParts(p.get()), nullptr);
    void* scene = sceneGetCurrent();
    // The scene is a node of another class, so the answer must come from its class and not from
    // reading it as a mesh.
    EXPECT_EQ(polyopSplitParts(scene), nullptr);
}

TEST_F(PolyPartsTest, APartKeepsOnlyItsOwnMaterialsRenumberedFromZero) {
    // Three slots: red (unused), green on the first cube, blue on the second.
    PolyPtr p(primCreateCube(1, 2, 2, 2));
    PolyPtr other(primCreateCube(1, 2, 2, 2));
    appendShell(p.get(), other.get(), 5.0f);
    auto* base = static_cast<MaterialNode*>(p->materials.entries[0].material);
    const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    for (int k = 0; k < 3; ++k) {
        MaterialNode* m = matClone(base);
        m->red = colours[k][0], m->green = colours[k][1], m->blue = colours[k][2];
        // Slot 0 holds the cube's own material, so the clones land in slots 1, 2 and 3.
        ASSERT_EQ(polyhMaterialIndex(p.get(), m, k == 0 ? 0 : 6), k + 1);
        (void)nodeDeleteTree(m);
    }
    // Faces 0 to 5 belong to the first cube and take slot 2, green; the appended cube's faces
    // follow and take slot 3, blue.
    for (int32_t i = 0; i < p->faceCount; ++i) p->faces[i]->material = static_cast<uint16_t>(i < 6 ? 2 : 3);
    void* result = polyopSplitParts(p.get());
    ASSERT_NE(result, nullptr);
    int parts = 0;
    for (void* c = nodeFirstSubobject(result); c; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) != kClassPolyhedron) continue;
        auto* part = static_cast<Polyhedron*>(c);
        ASSERT_EQ(part->materials.count, 1) << parts;
        const auto* m = static_cast<MaterialNode*>(part->materials.entries[0].material);
        // This relies on the order of the parts: the shell with the lowest faces comes first.
        EXPECT_EQ(m->green, parts == 0 ? 255 : 0);
        EXPECT_EQ(m->blue, parts == 0 ? 0 : 255);
        EXPECT_EQ(part->materials.entries[0].useCount, 6u);
        for (int32_t i = 0; i < part->faceCount; ++i) EXPECT_EQ(part->faces[i]->material, 0);
        ++parts;
    }
    EXPECT_EQ(parts, 2);
    (void)nodeDeleteTree(result);
}

TEST(UnionFind, RootsAreTheSmallestIndexOfEachSet) {
    UnionFind* uf = ufCreate(8);
    ASSERT_NE(uf, nullptr);
    ufUnion(uf, 5, 3);
    // 5 already belongs to the set of 3, so 7 joins it too and its root becomes 3, not 5.
    ufUnion(uf, 7, 5);
    ufUnion(uf, 6, 1);
    EXPECT_EQ(ufFind(uf, 7), 3);
    EXPECT_EQ(ufFind(uf, 6), 1);
    // Eight single sets less three joins leave five.
    EXPECT_EQ(ufCountRoots(uf), 5);  // {0} {1 6} {2} {3 5 7} {4}
    std::vector<int32_t> roots;
    // Starting from -1 lets index 0 be found as a root; a negative result ends the walk.
    for (int32_t r = ufNextRoot(uf, -1); r >= 0; r = ufNextRoot(uf, r)) roots.push_back(r);
    EXPECT_EQ(roots, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    ufFree(uf);
}

}  // namespace
