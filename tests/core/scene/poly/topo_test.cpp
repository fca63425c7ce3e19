/*
 * Builds small polyhedra, derives an adjacency record of vertices, edges and faces from them with
 * topoBuild, and walks the record's linked lists to check it. A record is first made by
 * topoAttach, either under an owner node that later deletes it or on its own, and can then be
 * built again and again, for the same polyhedron or another. The cases cover a closed cube, an
 * open triangle, a concave and a convex quad, builds that take in the node's transform, and memory
 * use over many rebuilds.
 */
#include "core/scene/poly/topo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/vector.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"

namespace {
// Counts by following next to the end, so a null list gives 0.
int32_t length(const AdjRef* r) {
    int32_t n = 0;
    for (; r; r = r->next) ++n;
    return n;
}

// Takes x, y, z triples and one list of vertex indices per face. The arrays come from memAlloc and
// memCalloc because they become part of the node, which the caller deletes with nodeDeleteTree.
Polyhedron* flatPoly(const std::vector<float>& v, const std::vector<std::vector<uint32_t>>& faces) {
    Polyhedron* p = nullptr;
    EXPECT_EQ(polyhCreate(&p), 0);
    p->vertexCount = uint32_t(v.size() / 3);
    p->vertices = static_cast<float*>(memAlloc(v.size() * sizeof(float)));
    std::copy(v.begin(), v.end(), p->vertices);
    p->faces = static_cast<PolyFace**>(memCalloc(faces.size() * sizeof(PolyFace*)));
    for (const auto& fv : faces) {
        PolyFace* f = faceNewEmpty(int16_t(fv.size()));
        for (size_t c = 0; c < fv.size(); ++c) f->corners[c].vertex = fv[c];
        // Must follow both the vertex copy and the corner loop, since it is handed the positions
        // and the face's indices.
        faceChooseNormalCorners(p->vertices, f);
        p->faces[p->faceCount++] = f;
    }
    return p;
}
}  // namespace

TEST(Topo, CubeWithoutOptions) {
    Polyhedron* cube = primCreateCube(1, 2, 2, 2);
    AdjacencyRecord* r = nullptr;
    ASSERT_EQ(topoAttach(cube, &r), 0);
    EXPECT_EQ(nodeGetParentRaw(r), cube);
    EXPECT_TRUE(r->head.flags & kNodeMember);
    ASSERT_EQ(topoBuild(r, cube, 0, 0), 0);
    // A closed cube: six faces of four sides make 24, and each edge is shared by two faces, which
    // leaves 12 edges.
    EXPECT_EQ(length(r->vertices), 8);
    EXPECT_EQ(length(r->edges), 12);
    EXPECT_EQ(length(r->faces), 6);
    for (AdjRef* x = r->edges; x; x = x->next) {
        AdjEdge* e = static_cast<AdjEdge*>(x->item);
        EXPECT_NE(e->f1, nullptr);
        EXPECT_NE(e->f2, nullptr);
        // An edge's ends are ordered by name, strictly, so v1 and v2 can never be the same vertex.
        EXPECT_LT(std::strcmp(e->v1->name, e->v2->name), 0);
        EXPECT_NEAR(e->length, 2.0f, 1e-6);
    }
    for (AdjRef* x = r->faces; x; x = x->next) {
        AdjFace* f = static_cast<AdjFace*>(x->item);
        EXPECT_EQ(length(f->verts), 4);
        EXPECT_EQ(length(f->edges), 4);
        // The centroid is the face centre: one coordinate at +-1, two at 0.
        float sum =
            std::fabs(f->centroid[0]) + std::fabs(f->centroid[1]) + std::fabs(f->centroid[2]);
        EXPECT_NEAR(sum, 1.0f, 1e-6);
        EXPECT_EQ(f->source, cube->faces[f->sourceIndex]);
        // n . p + d = 0 on the face, and n points out (opposite faceNormal).
        EXPECT_NEAR(mxDProdVec3f(f->plane, f->centroid) + f->plane[3], 0, 1e-6);
        EXPECT_GT(mxDProdVec3f(f->plane, f->centroid), 0);
    }
    EXPECT_EQ(r->faceCount, 6);
    nodeDeleteTree(cube);  // deletes the record with its owner
}

TEST(Topo, NamesSplitBordersAndTransform) {
    // Vertices 2 and 10 share an edge: V10 sorts before V2.
    std::vector<float> v(33, 0.0f);
    // 33 floats are 11 vertices, so index 10 is the last one. The vertices the face does not use
    // stay at the origin.
    v[3 * 2] = 1;
    v[3 * 10 + 1] = 1;
    v[3 * 5 + 2] = 1;
    Polyhedron* tri = flatPoly(v, {{2, 10, 5}});
    AdjacencyRecord* r = nullptr;
    // With no owner the record stands alone and has to be deleted separately at the end.
    ASSERT_EQ(topoAttach(nullptr, &r), 0);
    ASSERT_EQ(topoBuild(r, tri, 0, 1), 0);
    int borders = 0;
    for (AdjRef* x = r->edges; x; x = x->next) {
        AdjEdge* e = static_cast<AdjEdge*>(x->item);
        std::string a = e->v1->name, b = e->v2->name;
        // strcmp compares character by character: '1' is below '2' and '5', so V10 must come first
        // in both of its edges.
        if ((a == "V2" && b == "V10") || (a == "V5" && b == "V10")) {
            ADD_FAILURE() << e->v1->name << " before " << e->v2->name;
        }
        // Adds one when exactly one side has a face; an edge with none or two adds nothing.
        borders += (e->f1 == nullptr) != (e->f2 == nullptr);
    }
    EXPECT_EQ(borders, 3);  // an open mesh leaves one side of its border free
    EXPECT_EQ(length(r->faces), 1);
    EXPECT_EQ(static_cast<AdjFace*>(r->faces->item)->source, tri->faces[0]);  // triangles are kept

    // A concave quad is cut into triangles carrying their source face.
    Polyhedron* dart = flatPoly({0, 0, 0, 1, 3, 0, 2, 0, 0, 1, 1, 0}, {{0, 1, 2, 3}});
    // The same record now describes another polyhedron. The build replaces the old contents: two
    // faces are expected, not three with the earlier triangle.
    ASSERT_EQ(topoBuild(r, dart, 0, 1), 0);
    EXPECT_EQ(length(r->faces), 2);
    for (AdjRef* x = r->faces; x; x = x->next) {
        AdjFace* f = static_cast<AdjFace*>(x->item);
        EXPECT_EQ(f->sourceIndex, 0);
        EXPECT_EQ(f->source, dart->faces[0]);
    }
    // A convex planar quad stays whole.
    Polyhedron* quad = flatPoly({0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, {{0, 1, 2, 3}});
    EXPECT_EQ(topoFaceIsConvex(quad->faces[0], quad->vertices), 1);
    EXPECT_EQ(topoFaceIsConvex(dart->faces[0], dart->vertices), 0);
    EXPECT_EQ(topoFaceIsPlanar(quad->faces[0], quad->vertices), 1);
    ASSERT_EQ(topoBuild(r, quad, 0, 1), 0);
    EXPECT_EQ(length(r->faces), 1);

    // With the transform: scale, not rotation or position.
    quad->head.xform.m[0] = 2;
    // m[0] scales x and m[3] shifts it. A corner at x = 1 must be stored at 2; had the shift been
    // applied as well it would be at 9.
    quad->head.xform.m[3] = 7;
    ASSERT_EQ(topoBuild(r, quad, 1, 0), 0);
    EXPECT_NEAR(r->shape[0], 2, 1e-6);
    bool sawX2 = false;
    for (AdjRef* x = r->vertices; x; x = x->next)
        sawX2 |= std::fabs(static_cast<AdjVertex*>(x->item)->pos[0] - 2) < 1e-6;
    EXPECT_TRUE(sawX2);

    // A sheared, turned transform: through the rotation part of its
    // decomposition the vertices come back where the transform puts them.
    const float m[12] = {0.8f, 0.9f, -0.3f, 1, -1.1f, 0.5f, 0.4f, 2, 0.2f, -0.6f, 1.3f, 3};
    std::memcpy(quad->head.xform.m, m, sizeof m);
    // Positions are worked out during the build, so a changed transform needs a new one before the
    // lists are read.
    ASSERT_EQ(topoBuild(r, quad, 1, 0), 0);
    Mx34 rot;
    float shape[6];
    // Splits the transform into rot, which keeps rotation and position, and six shape numbers. The
    // record's positions already contain the shape, so applying rot to them must give the same
    // point as the full transform applied to the original vertex.
    mxUnMatrix3f(&quad->head.xform, &rot, shape);
    // The vertex list runs in reverse index order.
    uint32_t index = quad->vertexCount;
    for (AdjRef* x = r->vertices; x; x = x->next) {
        --index;
        float want[3], got[3];
        mxTransformPoint3f(quad->vertices + 3 * index, want, &quad->head.xform);
        mxTransformPoint3f(static_cast<AdjVertex*>(x->item)->pos, got, &rot);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-5) << index;
    }
    nodeDeleteTree(r);
    nodeDeleteTree(tri);
    nodeDeleteTree(dart);
    nodeDeleteTree(quad);
}

TEST(Topo, RebuildsReuseThePools) {
    Polyhedron* s = primCreateSphere(16, 8, 1);
    AdjacencyRecord* r = nullptr;
    ASSERT_EQ(topoAttach(s, &r), 0);
    // This first build lets the pools grow to the size the sphere needs. The baseline is taken
    // after it, so any later growth means that a rebuild failed to give its items back.
    ASSERT_EQ(topoBuild(r, s, 1, 1), 0);
    int32_t first[6], after[6];
    topoPoolBlockCounts(first);
    uint32_t blocks0, bytes0, blocks1, bytes1;
    memGetCounts(&blocks0, &bytes0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(topoBuild(r, s, 1, 1), 0);
    topoPoolBlockCounts(after);
    memGetCounts(&blocks1, &bytes1);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(after[k], first[k]) << k;
    // Catches blocks allocated outside the six pools, which the pool counts would not show.
    EXPECT_EQ(blocks1, blocks0);
    nodeDeleteTree(s);
}
