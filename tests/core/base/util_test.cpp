// Small utilities, segment geometry, lattice point steps, scene insertion
// and the scratch buffer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/base/deformstep.h"
#include "core/base/err.h"
#include "core/base/fsdir.h"
#include "core/base/geoseg.h"
#include "core/base/linelist.h"
#include "core/base/matrix.h"
#include "core/base/bbox.h"
#include "core/base/mem.h"
#include "core/base/nodedraw.h"
#include "core/base/nodegeom.h"
#include "core/base/nodename.h"
#include "core/base/treewalk.h"
#include "core/base/rectutil.h"
#include "core/base/sceneadd.h"
#include "core/base/statevars.h"
#include "core/base/xform.h"
#include "core/scene/poly/polyh.h"
#include "core/model/deform.h"
#include "core/model/selection.h"
#include "core/ui/filecmd.h"
#include "core/view/redraw.h"
#include "tests/core/base/testnodes.h"

namespace {
TEST(FsDirTest, MakeAndRemove) {
    std::string base = std::string(VLX_BINARY_DIR) + "/fsdir_test_" + std::to_string(getpid());
    EXPECT_EQ(fsMakeDir((base + "/missing/child").c_str()), errDirNotFound);
    EXPECT_EQ(fsMakeDir(base.c_str()), 0);
    EXPECT_EQ(fsMakeDir(base.c_str()), errFileExists);
    EXPECT_EQ(errMessageId(errFileExists), 7000);  // shown as "Unknown Error."
    EXPECT_EQ(fsRemoveDir(base.c_str()), 0);
    EXPECT_EQ(fsRemoveDir(base.c_str()), errDirNotFound);
}

TEST(LineListTest, ThirtyFirstSegmentMakesANewBlockDrawnFirst) {
    LineList* head = nullptr;
    for (int i = 0; i < 31; ++i) {
        float s[6] = {float(i), 0, 0, float(i), 1, 0};
        lineListAdd(&head, s);
    }
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->count, 1u);
    EXPECT_EQ(head->seg[0][0], 30);
    ASSERT_NE(head->next, nullptr);
    EXPECT_EQ(head->next->count, 30u);
    lineListFree(&head);
    EXPECT_EQ(head, nullptr);
}

TEST(RectUtilTest, SubtractAndSized) {
    std::vector<std::vector<int32_t>> got;
    auto cb = [](int32_t x, int32_t y, int32_t w, int32_t h, void* arg) {
        static_cast<std::vector<std::vector<int32_t>>*>(arg)->push_back({x, y, w, h});
    };
    IRect a = {0, 0, 100, 100};
    const struct {
        const char* what;
        IRect b;
        std::vector<std::vector<int32_t>> want;
    } kCases[] = {
        {"inside",
         {10, 20, 30, 40},
         {{0, 0, 100, 20}, {0, 40, 100, 60}, {0, 20, 10, 20}, {30, 20, 70, 20}}},
        {"covering", {-5, -5, 200, 200}, {}},
        {"same", {0, 0, 100, 100}, {{0, 100, 100, 0}, {100, 0, 0, 100}}},
        {"apart", {200, 0, 300, 10}, {{0, 0, 100, 100}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        got.clear();
        rectSubtract(&a, &c.b, cb, &got);
        EXPECT_EQ(got, c.want);
    }
    SizedRect s;
    rectToSized(&a, &s);
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(s.height, 100);
}

TEST(QuadConvexTest, SquareDartAndBowTie) {
    const struct {
        const char* what;
        float v[12];
        int32_t want;
    } kCases[] = {
        {"square", {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, 1},
        {"square other winding", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, 1},
        {"dart", {0, 0, 0, 1, 3, 0, 2, 0, 0, 1, 1, 0}, 0},
        {"bow tie", {0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0}, 0},
        {"square in xz", {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0}, 1},
    };
    const uint32_t corners[4] = {0, 1, 2, 3};
    const uint8_t normal[3] = {0, 1, 2};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(geoQuadIsConvexCorners(corners, normal, c.v), c.want);
    }
}

TEST(QuadConvexTest, OnAPolyhedronFace) {
    FaceCorner c[4] = {};
    for (uint32_t k = 0; k < 4; ++k) c[k].vertex = 3 - k;  // corners in reverse vertex order
    PolyFace face = {};
    face.count = 4;
    face.corners = c;
    face.normalCorners[0] = 0;
    face.normalCorners[1] = 1;
    face.normalCorners[2] = 2;
    const float square[12] = {1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(geoQuadIsConvex(&face, square), 1);
    const float dart[12] = {1, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 0};
    EXPECT_EQ(geoQuadIsConvex(&face, dart), 0);
}

TEST(GeoSegTest, OrientationBetweennessAndIntersections) {
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, on[3] = {1, 0, 0}, up[3] = {1, 1, 0};
    EXPECT_EQ(geoOrient2D(on, a, b), 0);
    EXPECT_NE(geoOrient2D(up, a, b), 0);
    const float nearly[3] = {1, 0.0000045f, 0};  // orientation value 9e-6
    EXPECT_EQ(geoOrient2D(nearly, a, b), 0);
    EXPECT_EQ(geoBetween2D(a, b, a), 1);
    const float v0[3] = {0, 0, 0}, v1[3] = {0, 2, 0}, mid[3] = {5, 1, 0}, out[3] = {0, 3, 0};
    EXPECT_EQ(geoBetween2D(v0, v1, mid), 1);  // vertical: y decides
    EXPECT_EQ(geoBetween2D(v0, v1, out), 0);

    float p[3], q[3];
    const float a0[3] = {0, 0, 0}, a1[3] = {2, 2, 2}, b0[3] = {0, 2, 0}, b1[3] = {2, 0, 0};
    EXPECT_EQ(geoSegIntersectAxes(a0, a1, b0, b1, p, q, 0, 1), 1);
    EXPECT_FLOAT_EQ(p[0], 1);
    EXPECT_FLOAT_EQ(p[1], 1);
    EXPECT_FLOAT_EQ(p[2], 1);
    const float c0[3] = {0, 0, 0}, c1[3] = {2, 0, 0}, d0[3] = {1, 0, 0}, d1[3] = {3, 0, 0};
    EXPECT_EQ(geoSegIntersectAxes(c0, c1, d0, d1, p, q, 0, 1), 2);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(q[0], 2);
    const float e0[3] = {0, 1, 0}, e1[3] = {2, 1, 0};
    EXPECT_EQ(geoSegIntersectAxes(c0, c1, e0, e1, p, q, 0, 1), 0);

    BBox6 x = {{0, 0, 0}, {1, 1, 1}}, y = {{1, 0, 0}, {2, 1, 1}};
    EXPECT_EQ(bboxIntersection(&x, &y), 1);  // touching faces count
    BBox6 f = {{0, 0, 0}, {1, 1, 1}}, g = {{1.0003f, 0, 0}, {2, 1, 1}};
    EXPECT_EQ(bboxIntersection(&f, &g), 0);
    const float plane[4] = {0, 0, 1, -2}, pt[3] = {5, 5, 3};
    EXPECT_EQ(geoPlaneEval(plane, pt), 1);

    Mx34 m = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}, r1, r2;
    mxXProdMx3f(&kMxIdentity, &m, &r1);
    mxXProdMx3f(&m, &kMxIdentity, &r2);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r1.m[i], m.m[i]);
        EXPECT_EQ(r2.m[i], m.m[i]);
    }
    const float xa[3] = {1, 0, 0}, za[3] = {0, 0, 1}, o[3] = {1, 2, 3};
    Mx34 frame, inv;
    EXPECT_EQ(mxMakeMxFromXZO3f(xa, za, o, &frame, &inv), 0);
    EXPECT_EQ(frame.m[1], 0);
    EXPECT_EQ(frame.m[5], 1);  // y = z x x
    EXPECT_EQ(inv.m[7], -2);
}

// A lattice whose transform is a quarter turn about Z.
struct LatticeFixture {
    Lattice lat = {};
    DeformRecord rec = {};
    float points[9] = {0, 0, 0, 2, 0, 0, 5, 5, 5};
    uint32_t sel[2] = {0, 1};
    uint32_t second[1] = {2};
    LatticeFixture(bool turned) {
        lat.head.xform = kMxIdentity;
        lat.inverse = kMxIdentity;
        if (turned) {
            const float z[3] = {0, 0, 1};
            mxMakeRotMx3f(nullptr, z, float(std::numbers::pi / 2), &lat.head.xform, &lat.inverse);
        }
        lat.points = points;
        lat.pointCount = 3;
        rec.head.parent = &lat;
        rec.sel = sel;
        rec.selCount = 2;
    }
};

TEST(DeformStepTest, MovesInWorldSpace) {
    LatticeFixture f(true);
    TransformRecord r;
    xformInit(&r);
    float t[3] = {1, 0, 0};
    xformTranslate(&r, t, nullptr);
    ASSERT_EQ(deformRecApplyXform(&f.rec, &r), 0);
    // Point 0 in world moved by (1, 0, 0).
    float w[3];
    mxTransformPoint3f(f.points, w, &f.lat.head.xform);
    EXPECT_NEAR(w[0], 1, 1e-6);
    EXPECT_NEAR(w[1], 0, 1e-6);
    EXPECT_EQ(f.points[6], 5);  // not selected

    LatticeFixture g(false);
    g.rec.secondSel = g.second;
    g.rec.secondCount = 1;
    ASSERT_EQ(deformRecApplyXform(&g.rec, &r), 0);
    EXPECT_FLOAT_EQ(g.points[0], 1);
    EXPECT_FLOAT_EQ(g.points[3], 3);
    EXPECT_FLOAT_EQ(g.points[6], 4);  // the second set moves the other way

    LatticeFixture h(false);
    ASSERT_EQ(deformRecUpdateCenter(&h.rec), 0);
    EXPECT_FLOAT_EQ(h.rec.head.axes[0], 1);
    h.rec.head.parent = nullptr;
    EXPECT_EQ(deformRecApplyXform(&h.rec, &r), 0);
}

TEST(SceneAddTest, OntoTheGroundAndSelected) {
    svResetAll();
    fileMarkSceneChanged(0);
    NodeClassRecord* c = testNodeClass(4);
    c->applyXform = nodeApplyXformDefault;
    c->getBBox = [](void*, const Mx34*, BBox6* box) -> int32_t {
        box->min[0] = box->min[1] = 0;
        box->min[2] = -2;
        box->max[0] = box->max[1] = box->max[2] = 1;
        return 0;
    };
    TestNode* scene = testNodeNew(10);
    scene->head.flags |= kNodeSceneBoundary;
    TestNode* obj = testNodeNew(4);
    ASSERT_EQ(nodeAttachChild(scene, obj), 0);
    EXPECT_EQ(sceneAddObject(obj, kAddAttached | kAddOnGround | kAddSelect), 0);
    EXPECT_EQ(obj->head.axes[2], 2);
    EXPECT_EQ(obj->head.xform.m[11], 2);
    // An object already attached is selected as after gluing: its tree
    // gets the selected flag and the current object stays.
    EXPECT_EQ(selGetCurrobj(), nullptr);
    EXPECT_TRUE(obj->head.flags & kNodeSelected);
    EXPECT_EQ(fileGetSceneFlags() & kSceneChanged, kSceneChanged);
    TestNode* tooHigh = testNodeNew(59);
    EXPECT_EQ(sceneAddObject(tooHigh, 0), errBadInput);
    EXPECT_EQ(sceneAddObject(nullptr, 0), 0);
    selSetCurrobj(nullptr, kWalkAll, 0);
    c->getBBox = [](void*, const Mx34*, BBox6*) -> int32_t { return 0; };
    nodeDeleteTree(tooHigh);
    nodeDeleteTree(scene);
}

TEST(ScratchTest, OneLenderAtATime) {
    void* a = scratchAlloc(12000);
    void* b = scratchAlloc(12000);
    void* c = scratchAlloc(12001);
    EXPECT_NE(a, b);
    EXPECT_GE(memBlockSize(b), 12000u);
    scratchFree(b);
    scratchFree(c);
    scratchFree(a);
    void* d = scratchAlloc(100);
    EXPECT_EQ(d, a);  // the shared buffer is free again
    void* e = scratchAlloc(12001);
    EXPECT_NE(e, a);
    scratchFree(e);
    scratchFree(d);
}
}  // namespace

namespace {
TEST(SceneCopyTest, CopiesTheSelectedPartAndMakesItCurrent) {
    svResetAll();
    EXPECT_EQ(sceneCopyCurrentObject(), 0);  // nothing current
    TestNode* group = testNodeNew(8, "Group");
    TestNode* a = testNodeNew(4, "A");
    TestNode* b = testNodeNew(4, "B");
    nodeAttachChild(group, a);
    nodeAttachChild(group, b);
    selSetCurrobj(group, kWalkAll, 0);
    b->head.flags &= ~kNodeSelected;  // only part of the hierarchy is selected
    ASSERT_EQ(sceneCopyCurrentObject(), 0);
    TestNode* copy = static_cast<TestNode*>(selGetCurrobj());
    ASSERT_NE(copy, group);
    ASSERT_NE(copy, nullptr);
    char name[32];
    nodeGetName(copy, name, sizeof name);
    EXPECT_STREQ(name, "Group");
    void* child = nodeFindChild(copy, 4);
    ASSERT_NE(child, nullptr);
    nodeGetName(child, name, sizeof name);
    EXPECT_STREQ(name, "A");
    EXPECT_EQ(nodeNextOfClass(child, 4), nullptr);  // B was not selected
    EXPECT_FALSE(group->head.flags & kNodeSelected);
    selSetCurrobj(nullptr, kWalkAll, 0);
    nodeDeleteTree(copy);
    nodeDeleteTree(group);
}
}  // namespace

namespace {
// Without a display driver behind the request every figure is refused.
TEST(NodeDrawTest, WireWithoutADriverIsRefused) {
    DrawContext req = {};
    req.highlight = 2;
    req.selected = 1;
    nodeDrawSetPen(&req);
    nodeDrawSetLampPen(&req);
    const float v[6] = {0, 0, 0, 1, 1, 1};
    const int16_t idx[3] = {0, 1, -1};
    EXPECT_EQ(nodeDrawWire(&req, v, 2, idx, &kMxIdentity), 0);
    EXPECT_EQ(req.status, kRedrawRefused);
    float ray[6];
    Mx34 m;
    const int32_t point[2] = {10, 10};
    EXPECT_LT(viewPickRay(nullptr, nullptr, point, ray, &m), 0);
}
}  // namespace
