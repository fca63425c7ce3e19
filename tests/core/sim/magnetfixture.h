// The magnetic tool's test scene: boxes in a live scene under a headless
// Wire view, their meshes in world space for CGAL, and the checks that two
// meshes touch without overlapping.
#pragma once
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <vector>

#include "core/base/matrix.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/base/xform.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/scene/poly/topo.h"
#include "core/scene/xformtree.h"
#include "core/sim/magnet.h"
#include "tests/core/model/viewfixture.h"

namespace magnettest {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// The mesh in world space, its faces fanned into triangles, moved by shift.
inline Mesh worldMesh(const Polyhedron* p, const float* shift) {
    Mesh m;
    std::vector<Mesh::Vertex_index> v;
    for (uint32_t i = 0; i < p->vertexCount; ++i) {
        float w[3];
        mxTransformPoint3f(p->vertices + 3 * i, w, &p->head.xform);
        v.push_back(m.add_vertex(Kernel::Point_3(double(w[0]) + shift[0],
                                                 double(w[1]) + shift[1],
                                                 double(w[2]) + shift[2])));
    }
    for (int32_t f = 0; f < p->faceCount; ++f) {
        const PolyFace* pf = p->faces[f];
        for (int k = 1; k + 1 < pf->count; ++k)
            // Our faces run clockwise seen from outside; CGAL wants them
            // counter-clockwise.
            m.add_face(v[pf->corners[0].vertex], v[pf->corners[k + 1].vertex],
                       v[pf->corners[k].vertex]);
    }
    return m;
}

inline Polyhedron* box(float x, float y, float z, float size, const float* axis, float angle) {
    Polyhedron* b = primCreateCube(1, size, size, size);
    EXPECT_NE(b, nullptr);
    TransformRecord r;
    xformInit(&r);
    if (axis) {
        float u[3] = {axis[0], axis[1], axis[2]};
        (void)mxNormalize3f(u);
        xformRotate(&r, nullptr, u, angle);
    }
    const float t[3] = {x, y, z};
    xformTranslate(&r, t, nullptr);
    (void)nodeApplyXformTree(b, &r, 3);
    return b;
}

class Magnet : public WireViewTest {
protected:
    void SetUp() override {
        WireViewTest::SetUp();
        magnetStart();
    }
    void TearDown() override {
        magnetEnd();
        WireViewTest::TearDown();
    }
};


// The face of p whose outward world normal is nearest dir.
inline int32_t faceToward(const Polyhedron* p, const float* dir) {
    int32_t best = -1;
    float most = -2;
    for (int32_t i = 0; i < p->faceCount; ++i) {
        float n[3], w[3];
        faceNormal(p->vertices, p->faces[i], n);  // inwards
        mxRotateVec3f(n, w, &p->head.xform);
        (void)mxNormalize3f(w);
        const float d = -mxDProdVec3f(w, dir);
        if (d > most) most = d, best = i;
    }
    return best;
}

// Lifted 1e-4 off the anchor along n the meshes are apart; pushed 1e-4 in
// they meet: the contact is exact to 1e-4.
inline void expectTouching(const Polyhedron* moving, const Polyhedron* anchor, const float* n) {
    const float zero[3] = {0, 0, 0};
    float up[3], down[3];
    for (int k = 0; k < 3; ++k) up[k] = 1e-4f * n[k], down[k] = -1e-4f * n[k];
    const Mesh a = worldMesh(anchor, zero);
    EXPECT_FALSE(CGAL::Polygon_mesh_processing::do_intersect(worldMesh(moving, up), a));
    EXPECT_TRUE(CGAL::Polygon_mesh_processing::do_intersect(worldMesh(moving, down), a));
}

// The contact faces' world centroids and normals (through the matrices
// without scale).
struct Contact {
    float cm[3], ca[3], nm[3], na[3];
};
inline Contact contactNow() {
    Contact c;
    Mx34 wm, wa;
    float s[6];
    mxUnMatrix3f(&magnetState.face[0]->poly->head.xform, &wm, s);
    mxUnMatrix3f(&magnetState.face[1]->poly->head.xform, &wa, s);
    magnetFaceCentroid(magnetState.face[0], &wm, c.cm);
    magnetFaceCentroid(magnetState.face[1], &wa, c.ca);
    magnetFaceNormal(magnetState.face[0], &wm, c.nm);
    magnetFaceNormal(magnetState.face[1], &wa, c.na);
    return c;
}

}  // namespace magnettest
