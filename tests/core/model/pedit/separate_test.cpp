// Separating the selected faces of a point-edited polyhedron into a new
// object: what each part keeps once point editing ends.
#include "core/model/pedit/separate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "core/base/mem.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/scene/material/material.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "tests/core/model/pedit/peditfixture.h"

namespace {

// The separated object lives in the live scene, so each test gets a fresh scene and deletes it
// afterwards. A test's EditedMesh is a local and is gone before TearDown runs.
struct SeparateTest : ::testing::Test {
    void SetUp() override { ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0); }
    void TearDown() override { (void)nodeDeleteAndClear(sceneLiveHolder()); }

    // The polyhedron the separation added to the scene, or null.
    static Polyhedron* added() {
        // The edited mesh is not found by this search: the tests read null as "nothing was added".
        return static_cast<Polyhedron*>(nodeFindLastOfClass(sceneGetCurrent(), kClassPolyhedron));
    }
    static VertexGroup* faceGroup(EditedMesh& m, uint32_t loop) {
        VertexGroup* g = m.group(kVgroupFace);
        g->face = loop;
        PeditOpContext c{};
        c.record = m.rec;
        c.pickEdge = -1;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(vgroupTraceFace(&c), 0);
        return g;
    }
    // Ends point editing of the mesh: its faces come back from the tables.
    static void endEditing(EditedMesh& m) {
        (void)nodeDeleteTree(m.rec);
        // The record is gone with its tree, so the pointer must not stay behind. Tests read the
        // face count of the edited polyhedron only after this point.
        m.rec = nullptr;
    }
    // Edges used by one face only.
    static int32_t openEdges(const Polyhedron* p) {
        // A closed cube uses each of its 12 edges twice and gives 0; a lone quadrangle gives 4.
        std::map<std::pair<uint32_t, uint32_t>, int32_t> uses;
        for (int32_t i = 0; i < p->faceCount; ++i) {
            const PolyFace* f = p->faces[i];
            for (int16_t c = 0; c < f->count; ++c) {
                uint32_t a = f->corners[c].vertex, b = f->corners[(c + 1) % f->count].vertex;
                // Neighbouring faces walk a shared edge in opposite directions. With the smaller
                // vertex first, 3-7 and 7-3 count as one edge.
                if (a > b) std::swap(a, b);
                ++uses[{a, b}];
            }
        }
        int32_t open = 0;
        for (const auto& u : uses) open += u.second == 1;
        return open;
    }
};

TEST_F(SeparateTest, OneFaceOfACubeLeavesAnOpenBox) {
    EditedMesh m(testCube(1));
    const uint32_t loop = 1;
    // The face's corners, to find them in the new object.
    std::vector<std::vector<float>> corners;
    // The half-edges of a loop form a ring through next, so the walk ends on returning to the
    // first one; testing at the bottom lets it start there.
    uint32_t h = meshLoops(m.p)[loop].first;
    do {
        const float* q = m.at(meshHalfEdges(m.p)[h].origin);
        corners.push_back({q[0], q[1], q[2]});
        h = meshHalfEdges(m.p)[h].next;
    } while (h != meshLoops(m.p)[loop].first);
    (void)faceGroup(m, loop);
    PeditOpContext ctx{};
    ctx.record = m.rec;
    ASSERT_EQ(peditSeparate(&ctx), 1);
    EXPECT_EQ(ctx.corners, nullptr);
    Polyhedron* np = added();
    ASSERT_NE(np, nullptr);
    ASSERT_EQ(np->faceCount, 1);
    // The new object has only the vertices its face needs, not the cube's eight.
    EXPECT_EQ(np->vertexCount, 4u);
    EXPECT_EQ(np->faces[0]->count, 4);
    EXPECT_EQ(openEdges(np), 4);
    // At the same place.
    for (const auto& c : corners) {
        // The new object numbers its vertices on its own, so corners are matched by position. The
        // comparison is exact: even a rounding difference in the coordinates fails.
        bool there = false;
        for (uint32_t v = 0; v < np->vertexCount; ++v)
            there |= np->vertices[3 * v] == c[0] && np->vertices[3 * v + 1] == c[1] &&
                     np->vertices[3 * v + 2] == c[2];
        EXPECT_TRUE(there);
    }
    endEditing(m);
    EXPECT_EQ(m.p->faceCount, 5);
    // No vertex leaves with the face, since each of its corners is also a corner of two remaining
    // faces.
    EXPECT_EQ(m.p->vertexCount, 8u);
    EXPECT_EQ(openEdges(m.p), 4);
}

TEST_F(SeparateTest, TextureCoordinatesAndMaterialsGoAlong) {
    // Two materials; the second face wears the second.
    Polyhedron* cube = testCube(1);
    // With the list emptied first, the two materials attached below are the only ones, at indices
    // 0 and 1.
    polyhClearMaterials(cube);
    for (uint8_t i = 0; i < 2; ++i) {
        MaterialNode* mat = matNewPlain();
        mat->red = static_cast<uint8_t>(100 * i);
        ASSERT_EQ(polyhAttachMaterial(cube, mat, i), 0);
    }
    // Set before EditedMesh is built, because the search below looks for the material in the
    // mesh's loops.
    for (int32_t i = 0; i < cube->faceCount; ++i) cube->faces[i]->material = i == 1 ? 1 : 0;
    EditedMesh m(cube);
    ASSERT_NE(m.p->uvs, nullptr);
    uint32_t loop = 0;
    for (uint32_t l = 1; l <= m.p->mesh.loopCount && !loop; ++l)
        if (meshLoops(m.p)[l].material == 1) loop = l;
    ASSERT_NE(loop, 0u);
    const uint32_t first = meshLoops(m.p)[loop].first;
    // The uv of each corner of the face, by its position.
    std::map<std::vector<float>, std::pair<float, float>> uvAt;
    uint32_t h = first;
    do {
        const HalfEdge& x = meshHalfEdges(m.p)[h];
        const float* q = m.at(x.origin);
        // A corner has separate indices for vertex and uv, and both may be renumbered in the new
        // object; position is the key that survives.
        uvAt[{q[0], q[1], q[2]}] = {m.p->uvs[2 * x.uv], m.p->uvs[2 * x.uv + 1]};
        h = x.next;
    } while (h != first);
    const uint16_t material = meshLoops(m.p)[loop].material;
    (void)faceGroup(m, loop);
    PeditOpContext ctx{};
    ctx.record = m.rec;
    ASSERT_EQ(peditSeparate(&ctx), 1);
    Polyhedron* np = added();
    ASSERT_NE(np, nullptr);
    ASSERT_EQ(np->faceCount, 1);
    ASSERT_NE(np->uvs, nullptr);
    // Both materials go along although the face wears only one, so its material index 1 stays
    // right without remapping.
    ASSERT_EQ(np->materials.count, 2);
    EXPECT_EQ(np->faces[0]->material, material);
    const auto* worn = static_cast<const MaterialNode*>(np->materials.entries[1].material);
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(worn->red, 100);
    // The material must hang under the new object itself, not under the cube.
    EXPECT_EQ(nodeGetParentRaw(const_cast<MaterialNode*>(worn)), np);
    const PolyFace* f = np->faces[0];
    for (int16_t c = 0; c < f->count; ++c) {
        const float* q = np->vertices + 3 * size_t{f->corners[c].vertex};
        const auto it = uvAt.find({q[0], q[1], q[2]});
        ASSERT_NE(it, uvAt.end());
        EXPECT_EQ(np->uvs[2 * f->corners[c].uv], it->second.first);
        EXPECT_EQ(np->uvs[2 * f->corners[c].uv + 1], it->second.second);
    }
}

TEST_F(SeparateTest, SingleVerticesSeparateNothing) {
    EditedMesh m(testCube(1));
    VertexGroup* g = m.group(kVgroupVertex);
    g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
    g->vertices[0] = 0;
    g->vertexCount = 1;
    // The group is built by hand, so the record's mark and owner for vertex 0 are set to agree
    // with it.
    m.rec->marks[0] = kMarkHeld;
    m.rec->owners[0] = g;
    const std::string before = meshState(m.p);
    PeditOpContext ctx{};
    ctx.record = m.rec;
    // A result of 1 does not mean that an object was made: with no face selected it still returns
    // 1 and leaves the mesh as it was.
    EXPECT_EQ(peditSeparate(&ctx), 1);
    EXPECT_EQ(added(), nullptr);
    EXPECT_EQ(meshState(m.p), before);
}

TEST_F(SeparateTest, APatchFromTheMiddleOfASideLeavesAnOpening) {
    // A cube of 3 x 3 quadrangles a side: the middle one of a side goes.
    EditedMesh m(testCube(3));
    uint32_t middle = 0;
    for (uint32_t l = 1; l <= m.p->mesh.loopCount && !middle; ++l) {
        bool inner = true;
        uint32_t h = meshLoops(m.p)[l].first;
        do {
            const float* q = m.at(meshHalfEdges(m.p)[h].origin);
            int32_t edges = 0;
            // Counts the coordinates that lie at 1 or -1. A corner inside a side, such as (1,
            // 0.33, -0.33), has one, a point on a cube edge two, a cube corner three.
            for (int k = 0; k < 3; ++k) edges += std::fabs(std::fabs(q[k]) - 1.0f) < 1e-5f;
            inner &= edges == 1;  // no corner on an edge of the cube
            h = meshHalfEdges(m.p)[h].next;
        } while (h != meshLoops(m.p)[l].first);
        if (inner) middle = l;
    }
    ASSERT_NE(middle, 0u);
    (void)faceGroup(m, middle);
    PeditOpContext ctx{};
    ctx.record = m.rec;
    ASSERT_EQ(peditSeparate(&ctx), 1);
    Polyhedron* np = added();
    ASSERT_NE(np, nullptr);
    ASSERT_EQ(np->faceCount, 1);
    EXPECT_EQ(np->vertexCount, 4u);
    endEditing(m);
    // Six sides of 9 quadrangles make 54, less the one taken.
    EXPECT_EQ(m.p->faceCount, 53);
    // A 4 x 4 x 4 grid without its inner 2 x 2 x 2 points has 64 - 8 = 56, and the patch's corners
    // stay in use by its neighbours.
    EXPECT_EQ(m.p->vertexCount, 56u);
    EXPECT_EQ(openEdges(m.p), 4);
}

TEST_F(SeparateTest, AllocationFailureLeavesNoNewObject) {
    bool done = false;
    // Each round starts from a new mesh and lets a later allocation fail, until n is large enough
    // for the separation to succeed.
    for (int32_t n = 1; n < 80 && !done; ++n) {
        SCOPED_TRACE(n);
        EditedMesh m(testCube(1));
        (void)faceGroup(m, 1);
        PeditOpContext ctx{};
        ctx.record = m.rec;
        // Armed only after the mesh and group are built, and switched off before the checks, so
        // that only the separation meets the failure.
        memFailAfter(n);
        const int32_t rc = peditSeparate(&ctx);
        memFailAfter(0);
        EXPECT_EQ(ctx.corners, nullptr);
        Polyhedron* np = added();
        if (rc == 1) {
            done = np && np->faceCount == 1;
            EXPECT_TRUE(done);
            (void)nodeDeleteTree(np);
            continue;
        }
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(np, nullptr);
    }
    // Without this, 79 failing rounds would pass without one separation having succeeded.
    EXPECT_TRUE(done);
}

TEST_F(SeparateTest, APatchFillingAHoleLeavesTheHole) {
    // A flat sheet: a square with a square hole that a patch fills, closed
    // by the square's back.
    const std::vector<float> pos = {-3, -3, 0, -3, 3, 0, 3, 3, 0, 3, -3, 0,
                                    -1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0};
    // Vertices 0-3 are the square, 4-7 the hole. The hole runs 7, 6, 5, 4 against the patch's 4,
    // 5, 6, 7, and the back runs against the square, so each edge is used once in each direction.
    Polyhedron* sheet =
        meshFromLoops(pos, {{{0, 1, 2, 3}, {{7, 6, 5, 4}}}, {{4, 5, 6, 7}, {}}, {{3, 2, 1, 0}, {}}});
    ASSERT_NE(sheet, nullptr);
    EditedMesh m(sheet);
    // The patch: the outline over the hole's corners.
    uint32_t patch = 0;
    // Both the hole's loop and the patch start at vertex 4 or higher; the links to other loops
    // tell them apart, as the patch has none.
    for (uint32_t l = 1; l <= m.p->mesh.loopCount; ++l)
        if (meshLoops(m.p)[l].outer == 0 && meshLoops(m.p)[l].next == 0 &&
            meshHalfEdges(m.p)[meshLoops(m.p)[l].first].origin >= 4)
            patch = l;
    ASSERT_NE(patch, 0u);
    (void)faceGroup(m, patch);
    PeditOpContext ctx{};
    ctx.record = m.rec;
    ASSERT_EQ(peditSeparate(&ctx), 1);
    Polyhedron* np = added();
    ASSERT_NE(np, nullptr);
    ASSERT_EQ(np->faceCount, 1);
    EXPECT_EQ(np->faces[0]->count, 4);
    EXPECT_EQ(np->faces[0]->holeCount, 0);
    endEditing(m);
    // The square keeps its hole and its back.
    ASSERT_EQ(m.p->faceCount, 2);
    int32_t holes = 0;
    for (int32_t i = 0; i < m.p->faceCount; ++i) holes += m.p->faces[i]->holeCount;
    EXPECT_EQ(holes, 1);
    // Vertices 4-7 remain because the hole's outline still uses them.
    EXPECT_EQ(m.p->vertexCount, 8u);
}

}  // namespace
