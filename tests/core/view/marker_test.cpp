// Selection markers against views whose drivers record the box and
// marker-mesh calls: which objects can be marked, how the pair under the
// eye and under the object live and die together, and what is drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/app/markers.h"
#include "core/base/mem.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/light.h"
#include "core/scene/poly/polyh.h"
#include "core/view/marker.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"

namespace {
// Records each box or marker-mesh call as the mesh and display mode it was given, so tests can
// compare whole call lists. The fixture makes two views whose drivers point at these recorders,
// and markerCreate then hangs one marker under the view's eye and a partner under the object.
// Tests reach the object's half through the eye's half, delete nodes from either end and check
// what remains. The last tests draw the markers with nodeDraw and measure the matrix that places
// them.
struct Drawn {
    void* mesh;
    uint16_t displayMode;
    bool operator==(const Drawn&) const = default;
};
std::vector<Drawn> gBoxes;
std::vector<Drawn> gMeshes;

void recBox(DrawContext* ctx, void* node) {
    gBoxes.push_back({node, ctx->displayMode});
}
// The fixed rectangle lets a test see that the driver's dirty area reaches the context's screen
// rectangle.
int32_t recMarkerMesh(DrawContext* ctx, const int32_t*, void* mesh) {
    gMeshes.push_back({mesh, ctx->displayMode});
    ctx->driver->dirtyRect = {10, 20, 30, 40};
    return 1;
}
// The cache is released first because that call still needs the driver, whose own memory goes
// last.
void recClose(DriverInstance* d) {
    (void)d->slots.releaseCache(d);
    memFree(d);
}

SelectionMarker* markerOf(void* node) {
    return static_cast<SelectionMarker*>(nodeFindChild(node, kClassSelectionMarker));
}
int32_t markerCount(void* node) {
    int32_t n = 0;
    // An object can carry several markers, one for each view it is marked in, so counting walks on
    // to the next sibling of the class.
    for (void* c = nodeFindChild(node, kClassSelectionMarker); c;
         c = nodeNextOfClass(c, kClassSelectionMarker))
        ++n;
    return n;
}

class Markers : public ::testing::Test {
  protected:
    View* views[2] = {};
    void SetUp() override {
        svResetAll();
        ASSERT_EQ(appCreateMarkerMeshes(), 0);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(viewCreateRecord(&views[i], nullptr), 0);
            // Ids run against the array order: views[0] has id 2 and views[1] has id 1. Tests
            // therefore use view(id) and not the array index.
            views[i]->id = uint16_t(2 - i);
            DriverInstance* rec = drvInitBase("Rec", views[i]);
            ASSERT_NE(rec, nullptr);
            rec->slots.drawBox = recBox;
            rec->slots.drawMarkerMesh = recMarkerMesh;
            rec->slots.close = recClose;
            views[i]->driver = rec;
        }
        gBoxes.clear();
        gMeshes.clear();
    }
    void TearDown() override {
        viewDestroyAll();
        (void)appDeleteMarkerMeshes();
        svResetAll();
    }
    View* view(uint16_t id) { return viewFindById(id); }
    // EXPECT is used because a failed ASSERT returns without a value, which does not compile in a
    // function that returns a pointer.
    static void* newPolyhedron() {
        Polyhedron* p = nullptr;
        EXPECT_EQ(polyhCreate(&p), 0);
        return p;
    }
};

TEST_F(Markers, OnlyGeometricObjectsAreMarked) {
    void* light = nullptr;
    ASSERT_EQ(lightCreate(&light, nullptr), 0);
    EyeNode* eye = nullptr;
    ASSERT_EQ(eyeCreate(&eye), 0);
    void* group = nullptr;
    ASSERT_EQ(groupCreate(&group), 0);
    const struct {
        const char* what;
        void* node;
        int32_t rc;
    } kCases[] = {
        {"polyhedron", newPolyhedron(), 0},
        {"group", group, 0},
        {"light", light, -1},
        {"eye", eye, -1},
        {"nothing", nullptr, -1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        gBoxes.clear();
        EXPECT_EQ(markerCreate(c.node, view(1)), c.rc);
        // A refused node must leave no trace: no marker under the eye or the node, and no box
        // drawn.
        const bool made = c.rc == 0;
        EXPECT_EQ(markerOf(view(1)->eye) != nullptr, made);
        if (c.node) {
            EXPECT_EQ(markerOf(c.node) != nullptr, made);
        }
        EXPECT_EQ(gBoxes.size(), made ? 1u : 0u);
        // Deleting the node also removes the marker from the eye. Without this, the group's marker
        // would still be there when the light is expected to leave none.
        if (c.node) (void)nodeDeleteTree(c.node);
    }
}

TEST_F(Markers, PairIsLinkedAndMadeOncePerView) {
    void* a = newPolyhedron();
    void* b = newPolyhedron();
    ASSERT_EQ(markerCreate(a, view(1)), 0);
    // The repeated call for the same object and view succeeds but adds nothing, while the call for
    // view 2 adds a second pair.
    ASSERT_EQ(markerCreate(a, view(1)), 0);
    ASSERT_EQ(markerCreate(a, view(2)), 0);
    EXPECT_EQ(markerCount(view(1)->eye), 1);
    EXPECT_EQ(markerCount(a), 2);  // one per view
    SelectionMarker* atEye = markerOf(view(1)->eye);
    ASSERT_NE(atEye, nullptr);
    ASSERT_NE(atEye->partner, nullptr);
    EXPECT_EQ(nodeGetParentRaw(atEye->partner), a);
    // The link runs one way: the eye's half points to the object's half, whose own partner stays
    // null. Code that holds the object's half cannot reach the other through this field.
    EXPECT_EQ(atEye->partner->partner, nullptr);
    EXPECT_EQ(atEye->markerView, view(1));
    EXPECT_EQ(atEye->partner->markerView, view(1));
    EXPECT_EQ(atEye->partner->topLevel, 1u);
    EXPECT_EQ(atEye->partner->head.flags & 3u, 3u);
    // Marking another object in the view moves the marker there.
    ASSERT_EQ(markerCreate(b, view(1)), 0);
    EXPECT_EQ(markerCount(view(1)->eye), 1);
    EXPECT_EQ(markerCount(a), 1);
    EXPECT_EQ(markerCount(b), 1);
    EXPECT_EQ(nodeGetParentRaw(markerOf(view(1)->eye)->partner), b);
    (void)nodeDeleteTree(a);
    (void)nodeDeleteTree(b);
    // Deleting a removed the pair of view 2 and deleting b that of view 1, so both eyes end bare.
    EXPECT_EQ(markerOf(view(1)->eye), nullptr);
    EXPECT_EQ(markerOf(view(2)->eye), nullptr);
}

TEST_F(Markers, EitherHalfTakesTheOtherWithIt) {
    enum Which { ObjectsMarker, EyesMarker, AllOfObject, WholeObject };
    const struct {
        const char* what;
        Which which;
    } kCases[] = {
        {"object's marker", ObjectsMarker},
        {"eye's marker", EyesMarker},
        {"all markers of the object", AllOfObject},
        {"the object itself", WholeObject},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        void* obj = newPolyhedron();
        ASSERT_EQ(markerCreate(obj, view(1)), 0);
        ASSERT_EQ(markerCreate(obj, view(2)), 0);
        switch (c.which) {
            // The object has two markers here, and markerOf(obj) would return whichever child
            // comes first. Going through the eye of view 1 picks the right one.
            case ObjectsMarker:
                (void)nodeDeleteTree(markerOf(view(1)->eye)->partner);
                break;
            case EyesMarker:
                (void)nodeDeleteTree(markerOf(view(1)->eye));
                break;
            case AllOfObject:
                EXPECT_EQ(markerDeleteAll(obj), 0);
                break;
            case WholeObject:
                (void)nodeDeleteTree(obj);
                // Nulled so that the checks below skip the freed object.
                obj = nullptr;
                break;
        }
        EXPECT_EQ(markerOf(view(1)->eye), nullptr);
        // Deleting one half ends only the pair of view 1. The last two cases act on the whole
        // object and so end both pairs.
        const bool secondLives = c.which == ObjectsMarker || c.which == EyesMarker;
        EXPECT_EQ(markerOf(view(2)->eye) != nullptr, secondLives);
        if (obj) {
            EXPECT_EQ(markerCount(obj), secondLives ? 1 : 0);
            (void)nodeDeleteTree(obj);
        }
        // Whatever pair was left has now gone with the object, so the next case starts with bare
        // eyes.
        EXPECT_EQ(markerOf(view(2)->eye), nullptr);
    }
}

TEST_F(Markers, WhatTheDriverIsAskedToDraw) {
    void* group = nullptr;
    ASSERT_EQ(groupCreate(&group), 0);
    void* member = newPolyhedron();
    ASSERT_EQ(nodeAttachChild(group, member), 0);
    void* pointer = appGetMarkerMesh(0);
    void* axes = appGetMarkerMesh(1);
    ASSERT_NE(pointer, nullptr);
    ASSERT_NE(axes, nullptr);
    // The two meshes swap roles: the one handed to drawBox at creation is not the one drawn later.
    // The group itself is top level and uses the pointer for drawing; its member uses the axes.
    const struct {
        const char* what;
        void* node;
        void* boxMesh;   // handed to drawBox at creation
        void* drawMesh;  // drawn by the draw slot
    } kCases[] = {
        {"top-level object", group, axes, pointer},
        {"group member", member, pointer, axes},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        gBoxes.clear();
        gMeshes.clear();
        ASSERT_EQ(markerCreate(c.node, view(1)), 0);
        // Creation draws its box at once in display mode 8, before any nodeDraw; the glyph below
        // is drawn in mode 0.
        EXPECT_EQ(gBoxes, (std::vector<Drawn>{{c.boxMesh, 8}}));
        SelectionMarker* atEye = markerOf(view(1)->eye);
        ASSERT_NE(atEye, nullptr);
        SelectionMarker* atObject = atEye->partner;
        EXPECT_EQ(atObject->topLevel, c.node == group ? 1u : 0u);

        // Own view: the glyph is drawn and its rectangle joins the context's.
        DrawContext ctx;
        drawCtxInit(&ctx, view(1)->eye, view(1)->driver);
        (void)nodeDraw(atObject, &ctx);
        EXPECT_EQ(gMeshes, (std::vector<Drawn>{{c.drawMesh, 0}}));
        EXPECT_EQ(ctx.screenRect.x0, 10);
        EXPECT_EQ(ctx.screenRect.y1, 40);
        // The glyph's axes come from the marker's matrix.
        const float* m = atObject->markerMatrix.m;
        // The mesh head keeps position in elements 0 to 2 and its three axes from 3, 6 and 9, each
        // stored as a row. The matrix keeps axes as columns and position in m[3], m[7] and m[11],
        // so copying transposes: ax[3] is m[0] and ax[11] is m[10].
        const float* ax = static_cast<Polyhedron*>(c.drawMesh)->head.axes;
        EXPECT_EQ(ax[0], m[3]);
        EXPECT_EQ(ax[3], m[0]);
        EXPECT_EQ(ax[11], m[10]);
        // The eye's half and other views draw nothing.
        (void)nodeDraw(atEye, &ctx);
        DrawContext other;
        drawCtxInit(&other, view(2)->eye, view(2)->driver);
        (void)nodeDraw(atObject, &other);
        // The single entry is the earlier draw in the marker's own view; the two calls since then
        // added none.
        EXPECT_EQ(gMeshes.size(), 1u);
        // Both cases mark in view 1, so the pair is removed before the next one.
        EXPECT_EQ(markerDeleteAll(c.node), 0);
    }
    (void)nodeDeleteTree(group);
}

TEST_F(Markers, PlacementSizeAndFacing) {
    // Size: half the half diagonal below 1, else (d / 4 + 1.25) / 3. A
    // top-level object's marker faces along the ray through the box centre
    // with a level side axis; a member's takes the object's own axes.
    const struct {
        const char* what;
        // For 0.25 the half diagonal is 0.25 x sqrt(3) = 0.433, below 1, so the size is 0.2165.
        // For 2 it is 3.464, giving (0.866 + 1.25) / 3 = 0.7053.
        float half;  // the cube spans -half..half
        bool member;
        float size;
    } kCases[] = {
        {"small top-level cube", 0.25f, false, 0.2165f},
        {"large top-level cube", 2.0f, false, 0.7053f},
        {"large member cube", 2.0f, true, 0.7053f},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        auto* p = static_cast<Polyhedron*>(newPolyhedron());
        p->vertices = static_cast<float*>(memAlloc(8 * 3 * sizeof(float)));
        ASSERT_NE(p->vertices, nullptr);
        p->vertexCount = 8;
        // Bits 0, 1 and 2 of i choose the sign of x, y and z, which yields each corner once.
        // Vertex 5, binary 101, is (+, -, +).
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k) p->vertices[3 * i + k] = (i >> k) & 1 ? c.half : -c.half;
        // The root is what gets deleted at the end: the cube itself, or the group that then takes
        // the cube with it.
        void* root = p;
        if (c.member) {
            ASSERT_EQ(groupCreate(&root), 0);
            ASSERT_EQ(nodeAttachChild(root, p), 0);
        }
        ASSERT_EQ(markerCreate(p, view(1)), 0);
        const float* m = markerOf(view(1)->eye)->partner->markerMatrix.m;
        for (int col = 0; col < 3; ++col) {
            // Each of the first three columns is an axis scaled by the marker's size, so its
            // length is the size whichever way the marker faces.
            const float len = std::sqrt(m[col] * m[col] + m[4 + col] * m[4 + col] +
                                        m[8 + col] * m[8 + col]);
            EXPECT_NEAR(len, c.size, 1e-3) << "column " << col;
        }
        if (c.member) {
            // A new cube's axes are those of the world, so the size appears directly on the
            // diagonal.
            EXPECT_NEAR(m[0], c.size, 1e-3);  // the object's x axis
            EXPECT_NEAR(m[5], c.size, 1e-3);
            EXPECT_NEAR(m[10], c.size, 1e-3);
        } else {
            EXPECT_NEAR(m[8], 0.0f, 1e-5);  // side axis level
            // Half a size back from where the ray leaves the box: past the
            // centre, still inside.
            EXPECT_GT(m[2] * m[3] + m[6] * m[7] + m[10] * m[11], 0.0f);
            // The cube is centred on the origin, so the largest absolute coordinate of the
            // position tells whether it is inside. The dot product above, third column with
            // position, is positive when the marker lies beyond the centre in its facing
            // direction.
            EXPECT_LE(std::fmax(std::fabs(m[3]), std::fmax(std::fabs(m[7]), std::fabs(m[11]))),
                      c.half);
        }
        (void)nodeDeleteTree(root);
        EXPECT_EQ(markerOf(view(1)->eye), nullptr);
    }
}
}  // namespace
