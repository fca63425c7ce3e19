// Polyhedra through the interface: arrays handed in and out, the change
// notifications over the top-level tree, the face-material table, faces
// and the primitives' argument orders.
#include <cmath>

#include "core/scene/material/material.h"
#include "tests/core/ext/apitest.h"

namespace {

// The tests hand arrays, flags and materials to polyhedra through the interface and check the
// result there or directly in the core's structures. One builds a triangle by hand and then
// empties it again, one marks a change on a single member of a group and looks at the flags of the
// whole group, and one paints a cube and reads its materials back. Objects that are not put into a
// scene are deleted by the test that made them.
class ApiPolyTest : public ApiTest {};

TEST_F(ApiPolyTest, ArraysHandedInBecomeThePolyhedrons) {
    vlxPOLYHEDRON* p = nullptr;
    ASSERT_EQ(vlxPolyhCreate(&p), 0);
    EXPECT_EQ(vlxPolyhCreate(nullptr), -4);
    auto* v = static_cast<float*>(vlxCalloc(9, sizeof(float)));
    // The array starts out zeroed, so these two values give the corners (0, 0, 0), (1, 0, 0) and
    // (0, 1, 0), a triangle in the plane z = 0.
    v[3] = 1, v[7] = 1;
    // The polyhedron keeps this very array instead of a copy, as the pointer check below shows.
    // That is why it comes from the interface's heap and is not freed here.
    EXPECT_EQ(vlxPolyhSetVxs(p, 3, v), 0);
    EXPECT_EQ(vlxPolyhGetNbrVxs(p), 3);
    EXPECT_EQ(vlxPolyhGetVxArray(p), v);
    vlxFACE* f = vlxFaceAlloc();
    ASSERT_NE(f, nullptr);
    f->count = 3;
    f->corners = static_cast<vlxFACECORNER*>(vlxCalloc(3, sizeof(vlxFACECORNER)));
    for (uint32_t i = 0; i < 3; ++i) f->corners[i].vertex = i;
    // The normal is taken from the three corners named here, so they must not lie on one line.
    f->normalCorners[0] = 0, f->normalCorners[1] = 1, f->normalCorners[2] = 2;
    auto** faces = static_cast<vlxFACE**>(vlxMalloc(sizeof(vlxFACE*)));
    faces[0] = f;
    EXPECT_EQ(vlxPolyhSetFaces(p, 1, faces), 0);
    EXPECT_EQ(vlxPolyhGetNbrFaces(p), 1);
    float n[3];
    vlxPolyhGetFaceNormal(p, vlxPolyhGetFaceptrArray(p)[0], n);
    // The sign is left open: the normal has to stand upright on z = 0, but may point to either
    // side.
    EXPECT_NEAR(std::fabs(n[2]), 1, 1e-6);
    vlxFACE* copy = nullptr;
    EXPECT_EQ(vlxFaceCopy(&copy, f), 0);
    ASSERT_NE(copy, nullptr);
    // The copy needs corners of its own, or deleting it would take away those of the face still in
    // the polyhedron.
    EXPECT_NE(copy->corners, f->corners);
    vlxFaceDelete(copy);
    // A count with no array leaves nothing; a negative count changes nothing.
    EXPECT_EQ(vlxPolyhSetVxs(p, -1, nullptr), 4);
    EXPECT_EQ(vlxPolyhGetNbrVxs(p), 3);
    EXPECT_EQ(vlxPolyhSetVxs(p, 5, nullptr), 0);
    EXPECT_EQ(vlxPolyhGetNbrVxs(p), 0);
    EXPECT_EQ(vlxPolyhGetVxArray(p), nullptr);
    EXPECT_EQ(vlxPolyhSetFaces(p, 0, nullptr), 0);
    EXPECT_EQ(vlxPolyhGetNbrFaces(p), 0);
    // Other objects: the class id, or 0.
    EXPECT_EQ(vlxPolyhGetNbrVxs(nullptr), 0);
    EXPECT_EQ(vlxPolyhSetVxs(h<vlxPOLYHEDRON>(scene), 1, nullptr), 10);
    EXPECT_EQ(vlxPolyhTessellate(nullptr), -4);
    vlxSobjDelete(h<vlxSOBJ>(p));
}

TEST_F(ApiPolyTest, ChangesFlagTheWholeTopLevelTree) {
    void* g = group(nullptr, "G");
    Polyhedron* a = poly(g, "A");
    Polyhedron* b = poly(g, "B");
    // Both boxes are marked valid first so that clearing them can be seen. Only a is reported as
    // changed, yet its sibling b and the group above must lose the mark too.
    a->head.flags |= kNodeBoxValid;
    b->head.flags |= kNodeBoxValid;
    vlxPolyhMarkGeomChange(h<vlxPOLYHEDRON>(a));
    for (void* o : {g, static_cast<void*>(a), static_cast<void*>(b)}) {
        EXPECT_TRUE(nodeHeader(o)->flags & kNodeGeometryChanged) << nameOf(o);
        EXPECT_FALSE(nodeHeader(o)->flags & kNodeBoxValid) << nameOf(o);
    }
    vlxPolyhMarkMaterialChange(h<vlxPOLYHEDRON>(b));
    EXPECT_TRUE(nodeHeader(g)->flags & kNodeMaterialsChanged);
}

TEST_F(ApiPolyTest, MaterialsAndPrimitives) {
    vlxPOLYHEDRON* cube = vlxCreateCube(1, 2, 3, 4);
    ASSERT_NE(cube, nullptr);
    float size[3];
    vlxGNodeGetSize(h<vlxGNODE>(cube), size);
    EXPECT_NEAR(size[2], 4, 1e-4);  // the fourth argument is the height
    EXPECT_NEAR(size[0], 2, 1e-4);
    EXPECT_NEAR(size[1], 3, 1e-4);
    vlxMATERIAL* m = nullptr;
    ASSERT_EQ(vlxMaterialCreate(&m), 0);
    const unsigned char red[4] = {200, 0, 0, 255};
    vlxMaterialSetColor(m, red);
    Polyhedron* q = reinterpret_cast<Polyhedron*>(cube);
    // Emptying the table by hand forces the paint call to build it before it can store a material.
    q->materials.count = 0;
    EXPECT_GE(vlxPolyhPaint(cube, m), 0);  // the table is made first
    ASSERT_GT(q->materials.count, 0);
    vlxMATERIAL* out = nullptr;
    ASSERT_EQ(vlxMaterialCreate(&out), 0);
    // An index equal to the count is one past the end, so the call returns 0 and leaves out as it
    // was. Index 0 below returns 1 and fills the material passed in, instead of handing back a
    // handle.
    EXPECT_EQ(vlxPolyhGetMaterial(cube, uint16_t(q->materials.count), out), 0);
    unsigned char c[4];
    vlxMaterialGetColor(out, c);
    EXPECT_NE(c[0], 200);  // unchanged
    EXPECT_EQ(vlxPolyhGetMaterial(cube, 0, out), 1);
    vlxMaterialGetColor(out, c);
    EXPECT_EQ(c[0], 200);
    EXPECT_EQ(vlxPolyhGetMaterial(cube, 0, h<vlxMATERIAL>(scene)), 0);
    vlxMaterialDestroy(out);
    vlxMaterialDestroy(m);
    // The names run parallel to the primitives and serve only the failure messages; the loop's
    // count of 5 has to follow both arrays.
    const char* names[] = {"sphere", "cylinder", "cone", "torus", "plane"};
    vlxPOLYHEDRON* prims[] = {vlxCreateSphere(8, 6, 1), vlxCreateCylinder(8, 2, 1, 1, 2),
                              vlxCreateCone(8, 2, 1, 2), vlxCreateTorus(8, 6, 0.5f),
                              vlxCreatePlane(2, 3)};
    for (int i = 0; i < 5; ++i) {
        vlxPOLYHEDRON* prim = prims[i];
        ASSERT_NE(prim, nullptr) << names[i];
        EXPECT_GT(vlxPolyhGetNbrFaces(prim), 0) << names[i];
        vlxSobjDelete(h<vlxSOBJ>(prim));
    }
    vlxSobjDelete(h<vlxSOBJ>(cube));
}

}  // namespace
