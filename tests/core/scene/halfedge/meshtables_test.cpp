/*
 * Checks the conversion of face lists into half-edge tables by meshBuild and back into faces by
 * meshRebuildFaces. The round-trip test snapshots the faces by value, converts both ways and
 * compares counts, corners, materials and normals with the snapshot. Other tests cover refused
 * input, failed allocations, whole node trees, duplicated tables and the winding of rebuilt faces.
 * Two rules matter for the order of calls: the tables must exist before faces are rebuilt from
 * them, and the tree-wide rebuild acts only on nodes flagged kNodeTopologyChanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/base/err.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/halfedge/meshquery.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/prim.h"
#include "tests/core/scene/halfedge/meshcheck.h"
#include "tests/core/scene/halfedge/meshfixture.h"

namespace {
// Value copy of a face, so the comparison after a rebuild reads nothing that the polyhedron still
// owns or has replaced. The normal is kept as well, since the rebuilt face is later held against
// the side the old one showed.
struct FaceCopy {
    std::vector<FaceCorner> corners;
    std::vector<std::vector<FaceCorner>> holes;
    uint8_t flags;
    uint16_t material;
    float normal[3];
};

std::vector<FaceCopy> copyFaces(const Polyhedron* p) {
    std::vector<FaceCopy> out;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        const PolyFace* f = p->faces[i];
        FaceCopy c{{f->corners, f->corners + f->count}, {}, f->flags, f->material, {}};
        for (uint8_t h = 0; h < f->holeCount; ++h)
            c.holes.emplace_back(f->holes[h]->corners, f->holes[h]->corners + f->holes[h]->count);
        faceNewellNormal(c.normal, p->vertices, f);
        out.push_back(c);
    }
    return out;
}

bool sameCorner(const FaceCorner& a, const FaceCorner& b) {
    return a.vertex == b.vertex && a.uv == b.uv && a.red == b.red && a.green == b.green &&
           a.blue == b.blue && a.alpha == b.alpha;
}

// The rebuilt loop is the old one with its first corner moved to the end.
::testing::AssertionResult rotatedByOne(const std::vector<FaceCorner>& was, const FaceCorner* now,
                                        int16_t n) {
    // The lengths must agree before the loop runs, because the index into was is wrapped by n.
    // With n = 4, now[0] is held against was[1] and now[3] against was[0].
    if (static_cast<size_t>(n) != was.size())
        return ::testing::AssertionFailure() << "corner count " << n;
    for (int16_t i = 0; i < n; ++i)
        if (!sameCorner(was[(i + 1) % n], now[i]))
            return ::testing::AssertionFailure() << "corner " << i;
    return ::testing::AssertionSuccess();
}

// The ASSERT macros leave only this helper when they fail, so the caller still deletes p and goes
// on to its next case. The expected counts come from the faces themselves: one half-edge for each
// corner, two half-edges to an edge, one loop for each outline or hole. A cube of 6 quads gives 24
// corners, 12 edges and 6 loops.
void expectRoundTrip(Polyhedron* p, int64_t genus) {
    std::vector<FaceCopy> before = copyFaces(p);
    uint32_t corners = 0, loops = 0;
    for (const FaceCopy& f : before) {
        corners += static_cast<uint32_t>(f.corners.size());
        loops += 1 + static_cast<uint32_t>(f.holes.size());
        for (const auto& h : f.holes) corners += static_cast<uint32_t>(h.size());
    }
    ASSERT_EQ(meshBuild(p, 0), 0);
    EXPECT_EQ(p->mesh.halfEdgeCount, corners);
    EXPECT_EQ(p->mesh.edgeCount, corners / 2);
    EXPECT_EQ(p->mesh.loopCount, loops);
    MeshLive live;
    ASSERT_EQ(meshCheck(p, &live), "");
    // Euler-Poincaré formula: every handle lowers the characteristic by 2. With live.s at 1, a
    // genus 0 mesh must give 2, and the torus or the frame, both genus 1, must give 0.
    EXPECT_EQ(live.euler(), 2 * (live.s - genus));

    // Both bits are raised by hand so that finding them clear after the rebuild shows that the
    // rebuild cleared them.
    p->head.flags |= kNodeTopologyChanged | kNodeAdjacencyValid;
    ASSERT_EQ(meshRebuildFaces(p), 0);
    EXPECT_FALSE(p->head.flags & (kNodeTopologyChanged | kNodeAdjacencyValid));
    ASSERT_EQ(p->faceCount, static_cast<int32_t>(before.size()));
    for (int32_t i = 0; i < p->faceCount; ++i) {
        SCOPED_TRACE(i);
        const PolyFace* f = p->faces[i];
        EXPECT_TRUE(rotatedByOne(before[i].corners, f->corners, f->count));
        // A mismatch has to stop here, because the loop below indexes the saved holes by the
        // rebuilt face's hole count.
        ASSERT_EQ(f->holeCount, before[i].holes.size());
        for (uint8_t h = 0; h < f->holeCount; ++h)
            EXPECT_TRUE(rotatedByOne(before[i].holes[h], f->holes[h]->corners, f->holes[h]->count));
        EXPECT_EQ(f->flags, before[i].flags);
        EXPECT_EQ(f->material, before[i].material);
        // The normal corners give the face's own side.
        float n[3];
        faceNormal(p->vertices, f, n);
        const float* w = before[i].normal;
        // Only the sign of the dot product counts: positive means the two normals lie on the same
        // side. Their lengths need not match.
        EXPECT_GT(n[0] * w[0] + n[1] * w[1] + n[2] * w[2], 0.0f);
    }
}

TEST(MeshTables, RoundTripOnEveryPrimitiveAndOnFacesWithHoles) {
    // The lambdas capture nothing, so they convert to plain function pointers and makers with
    // different arguments fit one table. The genus is the number of handles: 1 for the torus and
    // for the frame with its hole right through, 0 for the rest.
    const struct {
        const char* what;
        Polyhedron* (*make)();
        int64_t genus;
    } kCases[] = {
        {"cube 1", [] { return primCreateCube(1, 2, 2, 2); }, 0},
        {"cube 3", [] { return primCreateCube(3, 1, 2, 3); }, 0},
        {"sphere 16x8", [] { return primCreateSphere(16, 8, 1); }, 0},
        {"cylinder 16x2", [] { return primCreateCylinder(16, 2, 1, 1, 2, 7, 0); }, 0},
        {"cut cone 12x4", [] { return primCreateCylinder(12, 4, 0.5f, 1, 2, 7, 0); }, 0},
        {"cone 16x2", [] { return primCreateCone(16, 2, 1, 2, 7); }, 0},
        {"torus 16x16", [] { return primCreateTorus(16, 16, 0.5f); }, 1},
        {"plane 1x1", [] { return primCreatePlane(1, 1); }, 0},
        {"plane 3x2", [] { return primCreatePlane(3, 2); }, 0},
        {"frame with holes", [] { return meshFrame(); }, 1},
        {"frame, hole off centre", [] { return meshFrame(1.5f, 0.5f); }, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Polyhedron* p = c.make();
        ASSERT_NE(p, nullptr);
        expectRoundTrip(p, c.genus);
        (void)nodeDeleteTree(p);
    }
}

TEST(MeshTables, CubeCountsAndHoleRecords) {
    Polyhedron* cube = primCreateCube(1, 2, 2, 2);
    ASSERT_EQ(meshBuild(cube, kMeshMsgPrepareEdit), 0);
    EXPECT_EQ(cube->mesh.halfEdgeCount, 24u);
    EXPECT_EQ(cube->mesh.edgeCount, 12u);
    EXPECT_EQ(cube->mesh.loopCount, 6u);
    for (uint32_t e = 0; e < 12; ++e) EXPECT_NE(meshEdges(cube)[e].half[0], kMeshNone);
    EXPECT_EQ(meshOuterLoopCount(cube), 6u);
    (void)nodeDeleteTree(cube);

    Polyhedron* frame = meshFrame();
    ASSERT_EQ(meshBuild(frame, 0), 0);
    // Loop numbers start at 1, which leaves 0 free to mean none. Loop 1 is an outline (outer 0)
    // whose next leads to its hole, loop 2; the hole names loop 1 as its outer and ends the chain
    // with next 0.
    const MeshLoop* lp = meshLoops(frame);
    EXPECT_EQ(lp[1].outer, 0u);
    EXPECT_EQ(lp[1].next, 2u);
    EXPECT_EQ(lp[2].outer, 1u);
    EXPECT_EQ(lp[2].next, 0u);
    EXPECT_EQ(lp[2].flags, 0);
    EXPECT_EQ(meshHoleCount(frame, 1), 1u);
    EXPECT_EQ(meshLoopLength(frame, 2), 4u);
    EXPECT_EQ(meshOuterLoopCount(frame), 10u);
    (void)nodeDeleteTree(frame);
}

TEST(MeshTables, OpenOrBrokenFacesRefuseTheBuild) {
    const std::vector<float> pos = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    // The four positions allow vertices 0 to 3 only. In the third case both triangles run from 0
    // to 1, so those half-edges cannot pair as opposites. In the last, two triangles close on each
    // other and a third brings the total to 9 corners, which can never pair up.
    const struct {
        const char* what;
        std::vector<LoopSpec> faces;
    } kCases[] = {
        {"one open square", {{{0, 1, 2, 3}, {}}}},
        {"repeated corner", {{{0, 1, 1, 2}, {}}, {{2, 1, 0}, {}}}},
        {"same direction twice", {{{0, 1, 2}, {}}, {{0, 1, 3}, {}}}},
        {"vertex out of range", {{{0, 1, 7}, {}}, {{7, 1, 0}, {}}}},
        {"odd corner count", {{{0, 1, 2}, {}}, {{2, 1, 0}, {}}, {{0, 1, 3}, {}}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Polyhedron* p = meshFromLoops(pos, c.faces);
        uint32_t blocks = 0, bytes = 0, blocksAfter = 0;
        // Counted after the mesh is made, so its own blocks appear in both readings and any
        // difference comes from the refused build. Only the block counts are compared.
        memGetCounts(&blocks, &bytes);
        EXPECT_EQ(meshBuild(p, kMeshMsgPrepareBoolean), errBadInput);
        memGetCounts(&blocksAfter, &bytes);
        EXPECT_FALSE(meshHasTables(p));
        EXPECT_EQ(p->mesh.halfEdgeCount, 0u);
        EXPECT_EQ(blocksAfter, blocks);
        EXPECT_EQ(p->faceCount, static_cast<int32_t>(c.faces.size()));
        (void)nodeDeleteTree(p);
    }
}

TEST(MeshTables, ATreeIsBuiltWhollyOrNotAtAll) {
    const std::vector<float> pos = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    Polyhedron* cube = primCreateCube(1, 2, 2, 2);
    Polyhedron* sphere = primCreateSphere(8, 4, 1);
    ASSERT_EQ(nodeAttachChild(cube, sphere), 0);
    ASSERT_EQ(meshBuildTree(cube, kMeshMsgPrepareDivide), 0);
    EXPECT_TRUE(meshHasTables(cube));
    EXPECT_TRUE(meshHasTables(sphere));
    // The tables have to go before the second half: a node that already has them is merely
    // refreshed by meshBuild, and the checks after the failing build expect none.
    meshFreeTree(cube);
    EXPECT_FALSE(meshHasTables(sphere));

    Polyhedron* open = meshFromLoops(pos, {{{0, 1, 2, 3}, {}}});
    // The open square hangs below the sphere, which hangs below the cube, so one bad grandchild
    // must leave all three nodes without tables. Deleting the cube then deletes the whole chain.
    ASSERT_EQ(nodeAttachChild(sphere, open), 0);
    EXPECT_EQ(meshBuildTree(cube, 0), errBadInput);
    EXPECT_FALSE(meshHasTables(cube));
    EXPECT_FALSE(meshHasTables(sphere));
    EXPECT_FALSE(meshHasTables(open));
    (void)nodeDeleteTree(cube);
}

TEST(MeshTables, OutOfMemoryAtEachTableFreesTheRest) {
    for (int32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        Polyhedron* p = primCreateCube(2, 2, 2, 2);
        // Armed only after the cube exists, so the failure strikes inside meshBuild, at a
        // different allocation for each n. Passing 0 disarms it before other code allocates.
        memFailAfter(n);
        EXPECT_EQ(meshBuild(p, 0), errNoMemory);
        memFailAfter(0);
        EXPECT_FALSE(meshHasTables(p));
        (void)nodeDeleteTree(p);
    }
}

TEST(MeshTables, BuildTwiceOnlyRefreshesMaterialsAndRebuildNeedsTheFlag) {
    Polyhedron* p = primCreateCube(1, 2, 2, 2);
    ASSERT_EQ(meshBuild(p, 0), 0);
    // An unchanged address shows that the second build kept the tables instead of allocating new
    // ones. Face 3 corresponds to loop 4, as loops count from 1.
    void* tables = p->mesh.halfEdges;
    p->faces[3]->material = 7;
    p->head.flags |= kNodeMaterialsChanged;
    ASSERT_EQ(meshBuild(p, 0), 0);
    EXPECT_EQ(p->mesh.halfEdges, tables);
    EXPECT_EQ(meshLoops(p)[4].material, 7);
    EXPECT_FALSE(p->head.flags & kNodeMaterialsChanged);

    // Without the topology flag the faces stay as they are.
    PolyFace* f0 = p->faces[0];
    ASSERT_EQ(meshRebuildFacesTree(p), 0);
    EXPECT_EQ(p->faces[0], f0);
    p->head.flags |= kNodeTopologyChanged;
    ASSERT_EQ(meshRebuildFacesTree(p), 0);
    EXPECT_EQ(p->faces[3]->material, 0);  // beyond the material table
    (void)nodeDeleteTree(p);
}

TEST(MeshTables, CopyAndEditRecords) {
    Polyhedron* p = primCreateTorus(8, 6, 0.5f);
    ASSERT_EQ(meshBuild(p, 0), 0);
    p->head.flags |= kNodeTopologyChanged;
    void* dup = nullptr;
    ASSERT_EQ(polyhDuplicate(p, &dup), 0);
    auto* q = static_cast<Polyhedron*>(dup);
    EXPECT_EQ(meshCheck(q), "");
    EXPECT_TRUE(q->head.flags & kNodeTopologyChanged);
    // Records refer to each other by index and not by address, so a faithful copy is equal byte
    // for byte.
    EXPECT_EQ(
        std::memcmp(q->mesh.halfEdges, p->mesh.halfEdges, p->mesh.halfEdgeCount * sizeof(HalfEdge)),
        0);

    MeshEditRecord* a = nullptr;
    MeshEditRecord* b = nullptr;
    ASSERT_EQ(meshEditRecAdd(q, &a), 0);
    ASSERT_EQ(meshEditRecAdd(q, &b), 0);
    // New records go to the front of the list, so b, added last, comes first. Freeing b also
    // unlinks it, which makes a the first again.
    EXPECT_EQ(meshEditRecFirst(q), b);
    EXPECT_EQ(b->edgeCount, 0u);
    listNodeFree(b);
    EXPECT_EQ(meshEditRecFirst(q), a);
    (void)nodeDeleteTree(q);  // frees a with the tables
    (void)nodeDeleteTree(p);
}

TEST(MeshTables, FaceAllocReportsThroughTheErrorWord) {
    uint16_t err = 0;
    memFailAfter(2);
    EXPECT_EQ(faceAlloc(4, 1, &err), nullptr);
    memFailAfter(0);
    EXPECT_EQ(err, 65534);
    PolyFace* f = faceAlloc(5, 2, &err);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->count, 5);
    EXPECT_EQ(f->holeCount, 2);
    // The hole slots start out null, here checked on the last of the two; faceAlloc creates the
    // outline's corners but no hole faces.
    EXPECT_EQ(f->holes[1], nullptr);
    faceFree(&f);
}
}  // namespace

// A small thin face (the kind a section curve cuts off beside an edge)
// whose corners bend back at one nearly straight reflex corner. Whichever
// corner the rebuilt face starts at, its normal corners turn the way the
// loop does, so that it triangulates into triangles wound like itself.
TEST(MeshTables, RebuiltSmallFacesKeepTheirWindingAtANearlyStraightReflexCorner) {
    // Seen from +z, counter-clockwise: a chord (0,0)-(0.0072,0) bent inwards
    // at its middle by 6.5e-6, then back along y = 0.0004. Area 4.6e-6.
    const float xy[6][2] = {{0, 0},         {0.0036f, 6.5e-6f}, {0.0072f, 0},
                            {0.0106f, 4e-4f}, {-8e-4f, 4e-4f},   {-8e-4f, 1e-4f}};
    // Each of the six corners takes a turn as the first, since the choice of normal corners
    // depends on where the loop starts.
    for (uint32_t start = 0; start < 6; ++start) {
        SCOPED_TRACE(start);
        std::vector<float> pos;
        for (float z : {0.5f, 0.499f})
            for (const auto& c : xy) pos.insert(pos.end(), {0.25f + c[0], 0.75f + c[1], z});
        // Top clockwise from outside (above), bottom the other way, walls.
        std::vector<uint32_t> top, bottom;
        // Adding 6 before subtracting keeps the unsigned value from wrapping below zero. For start
        // 2 the top is 2 1 0 5 4 3 and the bottom 8 9 10 11 6 7.
        for (uint32_t i = 0; i < 6; ++i) top.push_back((start + 6 - i) % 6), bottom.push_back(6 + (start + i) % 6);
        std::vector<LoopSpec> faces = {{top, {}}, {bottom, {}}};
        // Wall i runs from i to i + 1 where the top runs back, and from 6 + i + 1 to 6 + i where
        // the bottom runs forward, so every edge is used once in each direction. The last wall
        // wraps round to 5 0 6 11.
        for (uint32_t i = 0; i < 6; ++i) faces.push_back({{i, (i + 1) % 6, 6 + (i + 1) % 6, 6 + i}, {}});
        Polyhedron* p = meshFromLoops(pos, faces);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(meshBuild(p, 0), 0);
        p->head.flags |= kNodeTopologyChanged;
        ASSERT_EQ(meshRebuildFaces(p), 0);
        for (int32_t i = 0; i < p->faceCount; ++i) {
            const PolyFace* f = p->faces[i];
            float n[3];
            faceNewellNormal(n, p->vertices, f);
            std::vector<int32_t> tri(3 * static_cast<size_t>(faceTriangleCount(f)));
            // A loop without holes splits into two triangles fewer than it has corners: 4 for the
            // six-sided caps, 2 for a wall. The results index the face's corners, hence the lookup
            // through corners below.
            ASSERT_EQ(faceTriangulate(f, p->vertices, tri.data(), static_cast<int32_t>(tri.size())), f->count - 2);
            for (size_t t = 0; t < tri.size(); t += 3) {
                const float* a = &p->vertices[3 * f->corners[tri[t]].vertex];
                const float* b = &p->vertices[3 * f->corners[tri[t + 1]].vertex];
                const float* c = &p->vertices[3 * f->corners[tri[t + 2]].vertex];
                // Widened before subtracting, because the sliver at the bend has a cross product
                // of only about 0.0072 x 6.5e-6 = 4.7e-8.
                double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
                double w[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
                double along = (u[1] * w[2] - u[2] * w[1]) * n[0] + (u[2] * w[0] - u[0] * w[2]) * n[1] +
                               (u[0] * w[1] - u[1] * w[0]) * n[2];
                // Cross product of two triangle sides projected on the loop's Newell normal.
                // Positive means the same winding; a flipped triangle gives a negative value and a
                // degenerate one zero, and both fail.
                EXPECT_GT(along, 0) << "face " << i << " triangle " << t / 3;
            }
        }
        (void)nodeDeleteTree(p);
    }
}
