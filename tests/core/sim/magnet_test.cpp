// The magnetic tool's placement in a live scene: the moving box is turned
// and moved so that its picked face lies on the anchor's picked face, and
// CGAL confirms that the two meshes touch without overlapping.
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

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;

// The mesh in world space, its faces fanned into triangles, moved by shift.
Mesh worldMesh(const Polyhedron* p, const float* shift) {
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

Polyhedron* box(float x, float y, float z, float size, const float* axis, float angle) {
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

struct PlaceCase {
    float axis[3];
    float angle;
    int32_t movingFace, anchorFace;
};

TEST_F(Magnet, PlacementPutsTheFacesTogetherCentroidOnCentroidNormalsOpposite) {
    const PlaceCase cases[] = {
        {{0, 0, 1}, 0, 0, 0},          // the same face of two aligned boxes: a half turn
        {{0, 0, 1}, 0, 1, 0},
        {{1, 2, 3}, 0.7f, 2, 4},       // turned box, skew faces
        {{0, 1, 0}, 3.14159265f, 5, 3},
        {{1, 0, 0}, 1.5707964f, 3, 1},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "faces " << c.movingFace << " on " << c.anchorFace);
        magnetEnd();
        Polyhedron* moving = box(-3, 1, 2, 1, c.axis, c.angle);
        const float turn[3] = {0.3f, -1, 0.2f};
        Polyhedron* anchor = box(2, 0, 0, 2, turn, 0.4f);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), moving, 1), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), anchor, 1), 0);
        selSetCurrobj(moving, 3, 0);
        magnetStart();
        ASSERT_EQ(magnetPickPolyFace(moving, c.movingFace), 0);
        ASSERT_EQ(magnetPickPolyFace(anchor, c.anchorFace), 0);
        ASSERT_EQ(magnetState.pickCount, 2);

        Mx34 wm, wa;
        float s[6];
        mxUnMatrix3f(&moving->head.xform, &wm, s);
        mxUnMatrix3f(&anchor->head.xform, &wa, s);
        float cm[3], ca[3], nm[3], na[3];
        magnetFaceCentroid(magnetState.face[0], &wm, cm);
        magnetFaceCentroid(magnetState.face[1], &wa, ca);
        magnetFaceNormal(magnetState.face[0], &wm, nm);
        magnetFaceNormal(magnetState.face[1], &wa, na);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(cm[k], ca[k], 1e-5);
        EXPECT_NEAR(mxDProdVec3f(nm, na), -1.0, 1e-5);

        // Lifted 1e-4 off the anchor the boxes are apart; pushed 1e-4 into
        // it they meet: the contact is exact to 1e-4.
        const float zero[3] = {0, 0, 0};
        float up[3], down[3];
        for (int k = 0; k < 3; ++k) up[k] = 1e-4f * na[k], down[k] = -1e-4f * na[k];
        const Mesh a = worldMesh(anchor, zero);
        EXPECT_FALSE(CGAL::Polygon_mesh_processing::do_intersect(worldMesh(moving, up), a));
        EXPECT_TRUE(CGAL::Polygon_mesh_processing::do_intersect(worldMesh(moving, down), a));
        magnetEnd();
    }
}

TEST_F(Magnet, AFirstClickOnTheAnchorPicksTheMovingFaceMostNearlyOpposite) {
    const float tilt[3] = {1, 0, 0};
    Polyhedron* moving = box(-3, 0, 0, 1, tilt, 0.3f);
    Polyhedron* anchor = box(3, 0, 0, 2, nullptr, 0);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), moving, 1), 0);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), anchor, 1), 0);
    magnetEnd();
    selSetCurrobj(moving, 3, 0);
    magnetStart();
    magnetState.root = moving;  // the current object's root when picking began
    // The anchor's face with the largest +z normal.
    int32_t top = -1;
    float best = -2;
    for (int32_t i = 0; i < anchor->faceCount; ++i) {
        float n[3];
        faceNormal(anchor->vertices, anchor->faces[i], n);
        if (-n[2] > best) best = -n[2], top = i;  // faceNormal points inwards
    }
    // The moving face expected: the one whose outward normal is nearest -z.
    int32_t want = -1;
    best = 0;
    for (int32_t i = 0; i < moving->faceCount; ++i) {
        float n[3];
        faceNormal(moving->vertices, moving->faces[i], n);
        float w[3];
        mxRotateVec3f(n, w, &moving->head.xform);
        if (w[2] > best) best = w[2], want = i;
    }
    ASSERT_EQ(magnetPickPolyFace(anchor, top), 0);
    ASSERT_EQ(magnetState.pickCount, 2);
    EXPECT_EQ(magnetState.face[0]->sourceIndex, want);
    EXPECT_EQ(magnetState.face[0]->poly, moving);
}

TEST_F(Magnet, PanelValuesWaitForBothFacesAndRollSwapsTheNavigationSettings) {
    (void)svSet(618, 9);
    magnetPanelCommand(618, 30);
    magnetPanelCommand(587, 4);
    EXPECT_EQ(svGet(618), 9);
    EXPECT_EQ(svGet(587), 1);

    Polyhedron* moving = box(-3, 0, 0, 1, nullptr, 0);
    Polyhedron* anchor = box(3, 0, 0, 1, nullptr, 0);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), moving, 1), 0);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), anchor, 1), 0);
    magnetEnd();
    selSetCurrobj(moving, 3, 0);
    magnetStart();
    ASSERT_EQ(magnetPickPolyFace(moving, 0), 0);
    ASSERT_EQ(magnetPickPolyFace(anchor, 1), 0);
    magnetPanelCommand(618, 30);
    EXPECT_EQ(svGet(618), 30);
    EXPECT_NEAR(magnetState.snapAngle, 0.5235988, 1e-6);
    EXPECT_NEAR(magnetState.snapSin, 0.5, 1e-6);

    (void)svSet(313, 1), (void)svSet(312, 7);
    magnetPanelCommand(619, 4);  // from exactly 2: slide becomes roll
    EXPECT_EQ(svGet(619), 4);
    EXPECT_EQ(svGet(313), 2);
    magnetPanelCommand(619, 2);
    EXPECT_EQ(svGet(619), 2);
    EXPECT_EQ(svGet(313), 1);
    (void)svSet(619, 3);
    magnetPanelCommand(619, 4);  // slide with snap: 5, no swap
    EXPECT_EQ(svGet(619), 5);
    EXPECT_EQ(svGet(313), 1);
}

TEST_F(Magnet, StateChangesOutsideTheToolsListSwitchItOff) {
    struct Change {
        uint16_t index, value;
        bool staysOn;
    };
    const Change changes[] = {
        {20, 0, true},  {10, 1, true},   {10, 2, false}, {38, 5, true},   {70, 16, true},
        {70, 3, false}, {551, 64, true}, {551, 0, false}, {617, 0x200, true}, {617, 4, false},
        {306, 1, true}, {450, 0, true},  {452, 0, false}, {100, 1, false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        magnetEnd();
        magnetStart();
        magnetOnUiChange(c.index, c.value);
        EXPECT_EQ((svGet(551) & 0x40) != 0, c.staysOn);
    }
    // An eye button suspends the motion; a motion chosen afterwards brings
    // the coordinate system back.
    magnetEnd();
    magnetStart();
    magnetState.pickCount = 2;
    (void)svSet(313, 4);
    magnetOnUiChange(306, 1);
    EXPECT_EQ(svGet(587) & 7, 0);
    (void)svSet(313, 2);
    magnetPanelCommand(587, 1);
    EXPECT_EQ(svGet(313), 4);
    EXPECT_EQ(svGet(587), 1);
    magnetState.pickCount = 0;
}

}  // namespace
