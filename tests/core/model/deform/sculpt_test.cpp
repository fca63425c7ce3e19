// The Sculpt Surface tool through a Wire view: where a click puts the
// patch and how it is turned, which part of the surface it takes (a fold,
// a thin wall), pulling a control point, sliding the patch along the
// surface with its handle cross, undo, baking into vertex keys, and the
// sculpted mesh judged by CGAL once the tool has let go of it.
#include "core/model/deform/sculpt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/atom.h"
#include "core/base/mem.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/stateids.h"
#include "core/base/vector.h"
#include "core/model/deform.h"
#include "core/model/deform/deformtool.h"
#include "core/model/deform/lattice.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/poly/polyalg.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "tests/core/model/meshcgal.h"
#include "tests/core/model/viewfixture.h"

namespace {
DeformToolData* tool() {
    return deformToolData();
}

// The eye over the object, looking down at a slant.
class SculptTest : public WireViewTest {
  protected:
    Polyhedron* obj = nullptr;
    std::vector<float> rest;

    void eyePlace(float* eye, float* at) override {
        const float e[3] = {0.3f, -5, 11}, a[3] = {0.3f, -0.2f, 0};
        for (int k = 0; k < 3; ++k) eye[k] = e[k], at[k] = a[k];
    }
    void SetUp() override {
        WireViewTest::SetUp();
        ASSERT_EQ(atomTableInit(), 0);
        (void)svSet(kStateNavTools, 1);  // the object-style navigation
        (void)svSet(kStateNavSpeed, 100);
    }
    void TearDown() override {
        (void)mtoolSetActive(nullptr);
        WireViewTest::TearDown();
    }
    void use(Polyhedron* p) {
        obj = p;
        ASSERT_NE(obj, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), obj, 1), 0);
        (void)viewActivate(view);
        (void)selSetCurrobj(obj, 3, 0);
        rest.assign(obj->vertices, obj->vertices + 3 * obj->vertexCount);
        ASSERT_EQ(sculptSelectTool(1), 1u);
        ASSERT_EQ(mtoolGetActiveId(), 0x8a);
    }
    Lattice* patch() { return static_cast<Lattice*>(deformGetActive(obj)); }
    std::pair<int32_t, int32_t> screen(const float* world) { return screenOf(&kMxIdentity, world); }
    // A press at the point, then the scripted drag (empty: a click).
    // The right button pulls along the patch's normal.
    void press(std::pair<int32_t, int32_t> at, std::vector<std::pair<int32_t, int32_t>> path = {},
               uint32_t buttons = 2) {
        gDragPath = std::move(path);
        (void)sculptToolMouse(mtoolGetActive(), at.first, at.second, buttons);
        gDragPath.clear();
    }
    float moved(uint32_t v) const {
        const float* a = obj->vertices + 3 * v;
        const float* b = rest.data() + 3 * v;
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                         (a[2] - b[2]) * (a[2] - b[2]));
    }
    const uint8_t* marks() {
        const DeformLink* l = deformFindLink(obj, patch());
        return l ? l->marks : nullptr;
    }
};

Polyhedron* cube() {
    return primCreateCube(8, 4, 2, 4);  // 8 x 8 faces a side, top at z = 2 in the world
}

// Two coincident sheets of separate vertices facing apart, as a wall of
// no thickness; paired marks them as back-to-back faces.
Polyhedron* wall(bool paired) {
    Polyhedron* a = primCreatePlane(4, 4);
    if (!a) return nullptr;
    // The plane's faces that look one way (it has both sides on shared
    // vertices); the other side gets vertices of its own.
    int32_t kept = 0;
    for (int32_t i = 0; i < a->faceCount; ++i) {
        float n[3];
        faceNormal(a->vertices, a->faces[i], n);
        if (n[2] < 0)
            a->faces[kept++] = a->faces[i];
        else
            faceFree(&a->faces[i]);
    }
    const uint32_t base = a->vertexCount;
    a->vertices = static_cast<float*>(memRealloc(a->vertices, 6 * sizeof(float) * base));
    std::copy(a->vertices, a->vertices + 3 * base, a->vertices + 3 * base);
    a->vertexCount = 2 * base;
    a->faces = static_cast<PolyFace**>(memRealloc(a->faces, 2 * size_t(kept) * sizeof(PolyFace*)));
    for (int32_t i = 0; i < kept; ++i) {
        PolyFace* f = nullptr;
        EXPECT_EQ(faceCopy(a->faces[i], &f), 0);
        for (int16_t c = 0; c < f->count / 2; ++c)
            std::swap(f->corners[c], f->corners[f->count - 1 - c]);
        for (int16_t c = 0; c < f->count; ++c) f->corners[c].vertex += base;
        a->faces[kept + i] = f;
    }
    a->faceCount = 2 * kept;
    for (int32_t i = 0; i < a->faceCount; ++i) {
        PolyFace* f = a->faces[i];
        f->flags = uint8_t(paired ? (f->flags | kFacePaired) : (f->flags & ~kFacePaired));
    }
    a->head.flags &= ~(kNodeAdjacencyValid | kNodeBoxValid);
    return a;
}

// Two faces on a hinge along x = 0: a flat one (x <= 0) and a short one
// folded down by the angle (degrees) from it.
Polyhedron* hinge(float degrees) {
    Polyhedron* p = nullptr;
    if (polyhCreate(&p) < 0) return nullptr;
    const float a = degrees * 3.14159265f / 180, c = 0.1f * std::cos(a), s = 0.1f * std::sin(a);
    const float pts[6][3] = {{-1, -0.2f, 0}, {0, -0.2f, 0},  {0, 0.2f, 0},
                             {-1, 0.2f, 0},  {c, -0.2f, -s}, {c, 0.2f, -s}};
    p->vertexCount = 6;
    p->vertices = static_cast<float*>(memCalloc(sizeof pts));
    std::copy(&pts[0][0], &pts[0][0] + 18, p->vertices);
    const uint32_t loops[2][4] = {{0, 1, 2, 3}, {1, 4, 5, 2}};
    p->faces = static_cast<PolyFace**>(memCalloc(2 * sizeof(PolyFace*)));
    for (const auto& l : loops) {
        PolyFace* f = faceNewEmpty(4);
        for (int i = 0; i < 4; ++i) f->corners[i].vertex = l[i];
        faceChooseNormalCorners(p->vertices, f);
        p->faces[p->faceCount++] = f;
    }
    EXPECT_EQ(polyhCompactMaterials(p, nullptr), 0);
    return p;
}

void expectVec(const float* v, const float* want, float tol = 1e-4f) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], want[k], tol) << k;
}

TEST(SculptAxes, TheFrameFollowsTheNormal) {
    const struct {
        float n[3], x[3], y[3];
    } kCases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},    // facing straight up
        {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},  // facing straight down
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {{0, 0.005f, 0.99999f}, {1, 0, 0}, {0, 1, 0}},  // nearly up: the fixed frame
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.n[0] << " " << c.n[1] << " " << c.n[2]);
        float x[3], y[3], xy[3];
        sculptPatchAxes(c.n, x, y);
        expectVec(x, c.x);
        expectVec(y, c.y);
        mxXProdVec3f(x, y, xy);  // a right-handed frame round the normal
        expectVec(xy, c.n, 1e-2f);
    }
}

// A click on the top of a cube: the patch sits on the clicked point with
// its z along the surface normal there, takes the top face only (the side
// faces are folded 90 degrees away), and a pull of its top control point
// bulges the top alone.
TEST_F(SculptTest, ClickPlacesAPatchOnTheTopAndAPullBulgesIt) {
    use(cube());
    const float top[3] = {0.3f, -0.2f, 2};
    const auto at = screen(top);
    press(at, {{at.first, at.second - 20}, {at.first, at.second - 40}}, 1);
    Lattice* lat = patch();
    ASSERT_NE(lat, nullptr);
    EXPECT_TRUE(lat->latticeFlags & kLatticeSurfacePatch);
    EXPECT_NEAR(lat->head.axes[0], top[0], 0.05f);
    EXPECT_NEAR(lat->head.axes[1], top[1], 0.05f);
    EXPECT_NEAR(lat->head.axes[2], 2, 1e-4f);
    float n[3];
    faceNormal(rest.data(), obj->faces[tool()->pickedFace], n);  // the top's, before the pull
    EXPECT_NEAR(std::fabs(n[2]), 1, 1e-5f);
    expectVec(lat->head.axes + 9, n);
    EXPECT_EQ(lat->head.parent, obj);
    EXPECT_EQ(tool()->sculptedObject, obj);
    const uint8_t* m = marks();
    ASSERT_NE(m, nullptr);
    int affected = 0;
    float far = 0;
    for (uint32_t v = 0; v < obj->vertexCount; ++v) {
        const float* p = rest.data() + 3 * v;
        if (m[v] == 0) {
            ++affected;
            EXPECT_NEAR(p[2], 1, 1e-5f) << v;  // nothing below the fold (object space)
        }
        if (p[2] < 0.99f) far = std::max(far, moved(v));
    }
    EXPECT_GE(affected, 16);
    EXPECT_EQ(far, 0.0f);
    // The pull moved the top near the click, along the normal.
    float most = 0;
    for (uint32_t v = 0; v < obj->vertexCount; ++v) most = std::max(most, moved(v));
    EXPECT_GT(most, 0.05f);
}

// A patch on a thin wall deforms the back sheet with the front one when
// the faces are marked back to back; otherwise the back stays.
TEST_F(SculptTest, AThinWallDeformsItsBackFace) {
    for (bool paired : {true, false}) {
        SCOPED_TRACE(paired);
        use(wall(paired));
        const uint32_t half = obj->vertexCount / 2;
        float probe[3] = {0.3f, -0.2f, 0};
        const auto at = screen(probe);
        press(at, {{at.first, at.second - 20}, {at.first, at.second - 40}}, 1);
        ASSERT_NE(patch(), nullptr);
        // A flat region: the patch has the least thickness.
        EXPECT_NEAR(patch()->u[2], 0.1f, 1e-5f);
        float front = 0, back = 0;
        for (uint32_t v = 0; v < half; ++v) {
            front = std::max(front, moved(v));
            back = std::max(back, moved(half + v));
        }
        if (paired) {
            EXPECT_GT(front, 0.01f);
            EXPECT_GT(back, 0.01f);
            for (uint32_t v = 0; v < half; ++v)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(obj->vertices[3 * v + k], obj->vertices[3 * (half + v) + k], 1e-5f)
                        << v;
        } else {
            // Only the sheet that was hit.
            EXPECT_GT(std::max(front, back), 0.01f);
            EXPECT_EQ(std::min(front, back), 0.0f);
        }
        (void)mtoolSetActive(nullptr);
        (void)selSetCurrobj(nullptr, 3, 0);
        (void)nodeDeleteTree(obj);
        obj = nullptr;
    }
}

// The flood crosses a fold gentler than about 84 degrees (n . n' > 0.1) and
// stops at a sharper one: a patch over the flat face of a hinge, half a
// unit wide, fitted from that face.
TEST(SculptFit, TheFloodStopsAtASharpFold) {
    ASSERT_EQ(atomTableInit(), 0);
    const struct {
        float degrees;
        bool crosses;
    } kCases[] = {{30, true}, {80, true}, {88, false}, {120, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.degrees);
        Polyhedron* p = hinge(c.degrees);
        ASSERT_NE(p, nullptr);
        float n[3], x[3] = {1, 0, 0}, y[3];
        faceNormal(p->vertices, p->faces[0], n);
        mxXProdVec3f(n, x, y);
        const float axes[12] = {-0.02f, 0, 0, x[0], x[1], x[2], y[0], y[1], y[2], n[0], n[1], n[2]};
        Lattice* lat = nullptr;
        ASSERT_EQ(deformAddSurfacePatch(p, &lat, axes), 0);
        lat->s[0] = lat->t[1] = 0.5f;
        ASSERT_EQ(deformLatticeBuildGrid(lat), 0);
        std::copy(axes, axes + 12, lat->head.axes);
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) lat->head.xform.m[4 * r + k] = axes[3 + 3 * k + r];
            lat->head.xform.m[4 * r + 3] = axes[r];
        }
        deformMarkLinksStaleTree(p, lat);
        ASSERT_EQ(deformComputeLocalCoordsTree(p, lat), 0);
        ASSERT_EQ(sculptFitPatch(p, 0, lat), 0);
        const DeformLink* l = deformFindLink(p, lat);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->marks[1], 0);  // the hinge
        EXPECT_EQ(l->marks[2], 0);
        EXPECT_EQ(l->marks[4] == 0, c.crosses);  // the folded face's far edge
        EXPECT_EQ(l->marks[5] == 0, c.crosses);
        EXPECT_EQ(l->marks[0], 255);  // outside the patch
        (void)nodeDeleteTree(p);
    }
}

// "Copy deformation to other place": the next click takes the patch with
// its pulled points (kept as Deform keys) to the new place; the old place
// keeps its sculpt.
TEST_F(SculptTest, CopyTakesTheEditedPatchToTheNextClick) {
    use(cube());
    (void)svSet(kStateAnimOptions, uint16_t(svGet(kStateAnimOptions) | 0x8));  // automatic keys
    const float first[3] = {-1, -1, 2}, second[3] = {1, 1, 2};
    const auto a = screen(first), b = screen(second);
    press(a, {{a.first, a.second - 20}, {a.first, a.second - 40}}, 1);
    Lattice* lat = patch();
    ASSERT_NE(lat, nullptr);
    auto movedNear = [&](const float* w) {
        float most = 0;
        for (uint32_t v = 0; v < obj->vertexCount; ++v) {
            const float* r = rest.data() + 3 * v;
            if (std::hypot(r[0] - w[0], r[1] - w[1]) < 0.3f) most = std::max(most, moved(v));
        }
        return most;
    };
    EXPECT_GT(movedNear(first), 0.05f);
    EXPECT_EQ(movedNear(second), 0.0f);
    // Without the option a click on the surface places nothing new.
    press(b);
    EXPECT_EQ(patch(), lat);
    EXPECT_NEAR(lat->head.axes[0], first[0], 0.05f);
    (void)svSet(kStateDeformOptions, uint16_t(svGet(kStateDeformOptions) | 0x4000));
    press(b);
    EXPECT_EQ(patch(), lat);
    EXPECT_NEAR(lat->head.axes[0], second[0], 0.05f);
    EXPECT_NEAR(lat->head.axes[1], second[1], 0.05f);
    EXPECT_EQ(svGet(kStateDeformOptions) & 0x4008, 0);  // the option is spent
    EXPECT_GT(movedNear(first), 0.05f);
    EXPECT_GT(movedNear(second), 0.05f);
}

// A click on a neighbour of the picked control point picks that record
// handle: a neighbour along S locks the drag to the axes across it (5),
// one along T to 6, the centre itself to all three.
TEST_F(SculptTest, ARecordHandleSetsTheAxisLocksOfItsDrag) {
    use(cube());
    const float top[3] = {0.3f, -0.2f, 2};
    press(screen(top));
    Lattice* lat = patch();
    ASSERT_NE(lat, nullptr);
    auto* rec = static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord));
    ASSERT_NE(rec, nullptr);
    const uint32_t c = rec->centrePoint, row = uint32_t(lat->floors[0] * lat->subdiv[0] + 1);
    const struct {
        uint32_t point;
        uint16_t locks;
    } kCases[] = {{c + 1, 5}, {c - row, 6}, {c, 7}};
    for (const auto& k : kCases) {
        SCOPED_TRACE(k.point);
        float w[3];
        mxTransformPoint3f(lat->points + 3 * k.point, w, &lat->head.xform);
        press(screen(w));
        EXPECT_EQ(svGet(kStateAxes), k.locks);
        EXPECT_EQ(svGet(kStateObjectModes), 0x2000);
        EXPECT_EQ(nodeFindChild(lat, kClassDeformRecord), rec);  // the same record
    }
}

// The Sculpt Surface command of state 75 makes the tool current; the tool
// shows its options and takes local picks and Pull / Push while current,
// and gives all of it back when it goes.
TEST_F(SculptTest, TheCommandActivatesTheToolAndLeavingGivesTheStatesBack) {
    obj = cube();
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), obj, 1), 0);
    (void)viewActivate(view);
    (void)selSetCurrobj(obj, 3, 0);
    (void)svSet(kStateDeformOptions, 0x1000);
    (void)svSet(kStateDeformPick, 0x30);
    EXPECT_EQ(deformCommand(0x4000), 1);
    EXPECT_EQ(mtoolGetActiveId(), 0x8a);
    EXPECT_NE(deformToolData(), nullptr);
    EXPECT_EQ(svGet(kStateDeformTool), 0x4000);
    EXPECT_TRUE(svGet(kStateInfogroups3) & 0x40);
    EXPECT_EQ(svGet(kStateDeformOptions), 0x0801);
    EXPECT_EQ(svGet(kStateDeformPick), 0x08);
    EXPECT_EQ(svGet(kStateObjectModes), 0x2000);
    EXPECT_TRUE(meshHasTables(obj));      // prepared for editing
    EXPECT_EQ(deformCommand(0x4000), 0);  // already on: nothing
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(svGet(kStateDeformTool) & 0x4000, 0);
    EXPECT_FALSE(svGet(kStateInfogroups3) & 0x40);
    EXPECT_EQ(deformToolData(), nullptr);
    EXPECT_FALSE(meshHasTables(obj));
}

// The handle cross: its centre and end points are point picks, its bars
// segment picks, and nothing is picked while the scope handles are off.
TEST_F(SculptTest, TheHandleCrossIsPickedByItsParts) {
    use(cube());
    const float top[3] = {0.3f, -0.2f, 2};
    press(screen(top));
    Lattice* lat = patch();
    ASSERT_NE(lat, nullptr);
    auto world = [&](float dx, float dy) {
        const float* c = lat->handlePoint;
        const float h = lat->handleSize;
        const float l[3] = {c[0] + dx * h, c[1] + dy * h, c[2]};
        float w[3];
        mxTransformPoint3f(l, w, &lat->head.xform);
        return screen(w);
    };
    const struct {
        float dx, dy;
        uint16_t code;
    } kCases[] = {{0, 0, 2}, {1, 0, 16}, {0, -1, 16}, {0.5f, 0, 4}, {0, 0.5f, 8}, {0.7f, 0.7f, 0}};
    for (uint16_t scope : {uint16_t(0), uint16_t(0x1000)}) {
        deformOptionCommand(kStateDeformOptions, scope ? 0x1000 : 0x0800, 0);
        for (const auto& c : kCases) {
            SCOPED_TRACE(testing::Message() << scope << " " << c.dx << " " << c.dy);
            const auto xy = world(c.dx, c.dy);
            EXPECT_EQ(deformPickHandleCross(lat, view, xy.first, xy.second, 2), scope ? c.code : 0);
        }
    }
}

// Dragging the cross's centre slides the patch along the surface: far past
// the top's edge the steps whose ray would miss the object are refused, so
// the patch stays on the cube's surface, turned to the normal there. Undo
// takes the whole slide back.
TEST_F(SculptTest, TheCentreHandleSlidesThePatchOnTheSurface) {
    use(cube());
    const float top[3] = {0.3f, -0.2f, 2};
    press(screen(top));
    Lattice* lat = patch();
    ASSERT_NE(lat, nullptr);
    deformOptionCommand(kStateDeformOptions, 0x1000,
                        0);  // the scope handles, not the sharpness ones
    float c[3];
    mxTransformPoint3f(lat->handlePoint, c, &lat->head.xform);
    const auto from = screen(c);
    std::vector<std::pair<int32_t, int32_t>> path;
    for (int k = 1; k <= 60; ++k) path.push_back({from.first - 8 * k, from.second});
    gDragPath = path;
    (void)sculptToolMouse(mtoolGetActive(), from.first, from.second, 2);
    gDragPath.clear();
    EXPECT_EQ(svGet(kStateObjectModes), 0x40);  // the centre: point move
    const float* q = lat->head.axes;
    EXPECT_LT(q[0], -1.0f);  // it went left
    for (int k = 0; k < 2; ++k) EXPECT_LE(std::fabs(q[k]), 2.001f) << k;
    EXPECT_GE(q[2], -0.001f);
    EXPECT_LE(q[2], 2.001f);
    const float gap =
        std::min({2 - std::fabs(q[0]), 2 - std::fabs(q[1]), std::fabs(q[2]), std::fabs(2 - q[2])});
    EXPECT_LT(gap, 1e-3f);  // on a face of the cube
    // Its z is the surface normal there (round an edge, the mean of the
    // two faces'), which points into the cube as the faces' normals do.
    const float* z = q + 9;
    EXPECT_NEAR(mxMagnitude3f(z), 1, 1e-4f);
    const float inward[3] = {-q[0], -q[1], 1 - q[2]};
    EXPECT_GT(mxDProdVec3f(z, inward), 0.5f);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_NEAR(q[0], top[0], 0.05f);
    EXPECT_NEAR(q[1], top[1], 0.05f);
    EXPECT_NEAR(q[2], 2, 1e-3f);
    EXPECT_NEAR(std::fabs(z[2]), 1, 1e-4f);
}

// A pull is taken back by undo; a sculpt the tool lets go of stays in the
// mesh, which CGAL finds a valid closed polygon mesh.
TEST_F(SculptTest, UndoTakesThePullBackAndALeftSculptIsAValidClosedMesh) {
    use(cube());
    const float top[3] = {0.3f, -0.2f, 2};
    const auto at = screen(top);
    press(at, {{at.first, at.second - 20}, {at.first, at.second - 40}}, 1);
    float most = 0;
    for (uint32_t v = 0; v < obj->vertexCount; ++v) most = std::max(most, moved(v));
    ASSERT_GT(most, 0.05f);
    ASSERT_EQ(undoStep(1), 1);
    for (uint32_t v = 0; v < obj->vertexCount; ++v) EXPECT_LT(moved(v), 1e-4f) << v;
    ASSERT_EQ(redoStep(1), 1);
    std::vector<float> sculpted(obj->vertices, obj->vertices + 3 * obj->vertexCount);
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(nodeFindChild(obj, kClassLattice), nullptr);
    EXPECT_EQ(deformHasVertexStoreTree(obj), 0);
    most = 0;
    for (uint32_t v = 0; v < obj->vertexCount; ++v) {
        most = std::max(most, moved(v));
        for (int k = 0; k < 3; ++k) EXPECT_EQ(obj->vertices[3 * v + k], sculpted[3 * v + k]);
    }
    EXPECT_GT(most, 0.05f);
    const MeshVerdict verdict = cgalJudgeFaces(obj);
    EXPECT_TRUE(verdict.built);
    EXPECT_TRUE(verdict.valid);
    EXPECT_TRUE(verdict.closed);
}

// With animated point edits a patch that goes is baked first: every key
// time of its Deform track becomes a vertex key of the object, holding the
// shape the patch gave it then.
TEST_F(SculptTest, ALeavingPatchIsBakedIntoVertexKeys) {
    use(cube());
    (void)svSet(kStatePEdit, uint16_t(svGet(kStatePEdit) | 0x10));
    (void)svSet(kStateAnimOptions, uint16_t(svGet(kStateAnimOptions) | 0x8));  // automatic keys
    ASSERT_EQ(animSetActiveTime(10, 0), 0);
    const float top[3] = {0.3f, -0.2f, 2};
    const auto at = screen(top);
    press(at, {{at.first, at.second - 20}, {at.first, at.second - 40}}, 1);
    ASSERT_NE(patch(), nullptr);
    ASSERT_EQ(deformLatticeHasKeys(patch()), 1);
    const std::vector<float> sculpted(obj->vertices, obj->vertices + 3 * obj->vertexCount);
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(nodeFindChild(obj, kClassLattice), nullptr);
    AnimTrack* t = animFindTrack(obj, kFtVertex);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(animTrackApply(t, obj, 10), 0);
    float most = 0;
    for (uint32_t v = 0; v < obj->vertexCount; ++v) {
        most = std::max(most, moved(v));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(obj->vertices[3 * v + k], sculpted[3 * v + k], 1e-5f) << v;
    }
    EXPECT_GT(most, 0.05f);
    ASSERT_EQ(animTrackApply(t, obj, 0), 0);
    for (uint32_t v = 0; v < obj->vertexCount; ++v) EXPECT_LT(moved(v), 1e-4f) << v;
}
}  // namespace
