// Picking: the 4-pixel square of the point test and the segment test as
// tables on a parallel view whose screen is eye space (half sizes 1, centre
// 0), the ray picks of faces on small hand-made meshes, and the picks
// through a real view with the Wire driver, where the projected position
// of a vertex comes from the view layer's own line projection.
#include "core/model/pick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/app/display.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/mem.h"
#include "core/base/node.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/model/paint.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/base/stateids.h"
#include "core/scene/material/material.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"

namespace {
// A view whose screen coordinates are the eye coordinates (truncated).
struct FlatView {
    EyeNode* eye = nullptr;
    DriverInstance driver = {};
    View view = {};
    explicit FlatView(bool parallel) {
        EXPECT_EQ(eyeCreate(&eye), 0);
        eye->projection = kMxIdentity;
        eye->eyeFlags = parallel ? kEyeParallel : 0;
        driver.halfWidth = driver.halfHeight = 1;
        view.eye = eye;
        view.driver = &driver;
        driver.view = &view;
    }
    ~FlatView() { (void)nodeDeleteTree(eye); }
    PickRecord record(int32_t x, int32_t y) {
        PickRecord r = {};
        r.view = &view;
        r.cursor[0] = x;
        r.cursor[1] = y;
        r.matrix = kMxIdentity;
        return r;
    }
};

TEST(PickTest, PointTestIsANineByNineSquare) {
    const struct {
        float p[3];
        bool parallel;
        uint16_t hit;
    } kCases[] = {
        {{4, 4, 0}, true, 1},    {{-4, -4, 0}, true, 1},    {{4, -4, 0}, true, 1},
        {{5, 0, 0}, true, 0},    {{0, 5, 0}, true, 0},      {{-5, 4, 0}, true, 0},
        {{4.9f, 0, 0}, true, 1}, {{-4.9f, 0, 0}, true, 1},  // truncated toward zero
        {{4, 4, 4}, true, 1},    {{8, 8, 2}, false, 1},     // perspective divides by z
        {{10, 0, 2}, false, 0},  {{-9.9f, 0, 2}, false, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.p[0] << "," << c.p[1] << "," << c.p[2]);
        FlatView v(c.parallel);
        PickRecord r = v.record(0, 0);
        r.firstPoint = c.p;
        EXPECT_EQ(pickPoint(&r), c.hit);
        EXPECT_EQ(r.firstEye[2], c.p[2]);
    }
    // The cursor's difference is taken as a 16-bit value.
    FlatView v(true);
    PickRecord r = v.record(65536 + 2, 0);
    const float p[3] = {0, 0, 0};
    r.firstPoint = p;
    EXPECT_EQ(pickPoint(&r), 1);
}

TEST(PickTest, SegmentTestTable) {
    const struct {
        const char* what;
        float a[2], b[2];
        int32_t x, y;
        uint16_t hit;
        float hx, hy;  // the hit point, when hit
    } kCases[] = {
        {"vertical, beside", {0, 0}, {0, 40}, 3, 20, 1, 0, 20},
        {"vertical, 5 off", {0, 0}, {0, 40}, 5, 20, 0, 0, 0},
        {"vertical, past the end", {0, 0}, {0, 40}, 0, 44, 0, 0, 0},
        {"vertical, before the start", {0, 0}, {0, 40}, 0, -3, 0, 0, 0},
        {"vertical, 4 off at the top", {0, 0}, {2, 40}, -4, 40, 1, 2, 40},
        {"horizontal, 4 above", {0, 0}, {40, 0}, 20, 4, 1, 20, 0},
        {"horizontal, 5 above", {0, 0}, {40, 0}, 20, 5, 0, 0, 0},
        {"horizontal, past the end", {0, 0}, {40, 0}, 41, 0, 0, 0, 0},
        {"diagonal, on it", {0, 0}, {40, 20}, 20, 10, 1, 20, 10},
        {"diagonal, within", {0, 0}, {40, 20}, 20, 13, 1, 20, 10},
        {"diagonal, beyond", {0, 0}, {40, 20}, 20, 15, 0, 0, 0},
        {"steep, within across", {0, 0}, {20, 40}, 13, 20, 1, 10, 20},
        {"steep, beyond across", {0, 0}, {20, 40}, 15, 20, 0, 0, 0},
        {"short, near the first end", {0, 0}, {3, 2}, 4, 4, 1, 0, 0},
        {"short, 5 off", {0, 0}, {3, 2}, 5, 0, 0, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        FlatView v(true);
        PickRecord r = v.record(c.x, c.y);
        const float a[3] = {c.a[0], c.a[1], 0}, b[3] = {c.b[0], c.b[1], 0};
        r.firstPoint = a;
        r.secondPoint = b;
        r.newPolyline = 1;
        ASSERT_EQ(pickSegment(&r), c.hit);
        EXPECT_EQ(r.newPolyline, 0);
        if (!c.hit) continue;
        EXPECT_NEAR(r.hitPoint[0], c.hx, 1e-4);
        EXPECT_NEAR(r.hitPoint[1], c.hy, 1e-4);
    }
}

TEST(PickTest, PolylineProjectsEachPointOnce) {
    FlatView v(true);
    PickRecord r = v.record(30, 2);
    const float p0[3] = {0, 0, 0}, p1[3] = {20, 0, 0}, p2[3] = {40, 0, 0};
    r.firstPoint = p0;
    r.secondPoint = p1;
    r.newPolyline = 1;
    EXPECT_EQ(pickSegment(&r), 0);
    // The next segment starts at the previous second end: the first point
    // given is not projected again (it would miss from here).
    const float far[3] = {1000, 1000, 0};
    r.firstPoint = far;
    r.secondPoint = p2;
    EXPECT_EQ(pickSegment(&r), 1);
    EXPECT_EQ(r.firstScreen[0], 20);
    r.newPolyline = 1;
    EXPECT_EQ(pickSegment(&r), 0);  // now projected afresh: from (1000, 1000)
}

// Square faces of half size h at the heights given, each a face of its own.
struct Squares {
    Polyhedron* p = nullptr;
    explicit Squares(std::vector<float> heights, float h = 1) {
        EXPECT_EQ(polyhCreate(&p), 0);
        const uint32_t n = uint32_t(heights.size());
        p->vertexCount = 4 * n;
        p->vertices = static_cast<float*>(memCalloc(12 * n * sizeof(float)));
        p->faces = static_cast<PolyFace**>(memCalloc(n * sizeof(PolyFace*)));
        p->faceCount = int32_t(n);
        const float xy[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        for (uint32_t f = 0; f < n; ++f) {
            for (int k = 0; k < 4; ++k) {
                float* v = p->vertices + 3 * (4 * f + k);
                v[0] = xy[k][0];
                v[1] = xy[k][1];
                v[2] = heights[f];
            }
            PolyFace* face = faceNewEmpty(4);
            for (int k = 0; k < 4; ++k) face->corners[k].vertex = 4 * f + k;
            face->normalCorners[0] = 0;
            face->normalCorners[1] = 1;
            face->normalCorners[2] = 2;
            p->faces[f] = face;
        }
    }
    ~Squares() { (void)nodeDeleteTree(p); }
    void reverse(int32_t f) {
        FaceCorner* c = p->faces[f]->corners;
        std::swap(c[1], c[3]);
    }
};

// The ray along +Z from the origin: the ray matrix is the identity.
int32_t rayPick(Squares& s, float* best = nullptr) {
    int32_t face = -1;
    float d = kPickFarDistance;
    void* obj = nullptr;
    EXPECT_EQ(pickFaceInObject(s.p, &kMxIdentity, &face, &d, &obj), 0);
    if (best) *best = d;
    if (face >= 0) {
        EXPECT_EQ(obj, s.p);
    }
    return face;
}

TEST(PickTest, RayPicksTheNearestFace) {
    Squares two({5, 2});
    float d = 0;
    EXPECT_EQ(rayPick(two, &d), 1);
    EXPECT_FLOAT_EQ(d, 2);
    Squares tie({3, 3});
    EXPECT_EQ(rayPick(tie), 0);  // a tie keeps the first in index order
    Squares far({200000});
    EXPECT_EQ(rayPick(far), -1);  // beyond the distance to beat
    Squares aside({2}, 1);
    for (uint32_t i = 0; i < 4; ++i) aside.p->vertices[3 * i] += 3;  // not round the ray
    EXPECT_EQ(rayPick(aside), -1);
}

TEST(PickTest, BackToBackPairShowsOnlyTheFaceTowardTheViewer) {
    Squares pair({2, 2});
    pair.reverse(1);
    pair.p->faces[0]->flags |= kFacePaired;
    pair.p->faces[1]->flags |= kFacePaired;
    EXPECT_EQ(rayPick(pair), 0);
    pair.reverse(0);
    pair.reverse(1);
    EXPECT_EQ(rayPick(pair), 1);
    // An ordinary face is picked whichever way it turns.
    Squares plain({2});
    EXPECT_EQ(rayPick(plain), 0);
    plain.reverse(0);
    EXPECT_EQ(rayPick(plain), 0);
}

TEST(PickTest, RayThroughAHoleMisses) {
    Squares s({2, 4}, 2);
    // The near face gets the far face's smaller square as a hole.
    for (uint32_t i = 4; i < 8; ++i)
        for (int k = 0; k < 2; ++k) s.p->vertices[3 * i + k] /= 2;
    PolyHole* hole = holeNewEmpty(4);
    for (int k = 0; k < 4; ++k) hole->corners[k].vertex = uint32_t(4 + 3 - k);
    ASSERT_EQ(faceAddHole(s.p->faces[0], hole), 0);
    EXPECT_EQ(rayPick(s), 1);  // through the hole onto the far face
}

// The small scene of the Wire driver's tests: a cube and a sphere beside it
// in a 320 x 240 view, drawn once so that the pick rectangles exist.
class ViewPickTest : public ::testing::Test {
  protected:
    static constexpr int kW = 320, kH = 240;
    View* view = nullptr;
    HWND window = nullptr;
    Polyhedron* cube = nullptr;
    Polyhedron* ball = nullptr;

    void SetUp() override {
        svResetAll();
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        MainViewSize = {kW, kH};
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.cbWndExtra = sizeof(void*);  // the view, as view windows keep it
            wc.lpszClassName = "PickTestView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "PickTestView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        cube = primCreateCube(1, 2, 2, 2);
        ball = primCreateSphere(8, 6, 1.0f);
        ASSERT_NE(cube, nullptr);
        ASSERT_NE(ball, nullptr);
        ball->head.xform.m[3] = 3.0f;
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), ball, 1), 0);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        const float eye[3] = {7, -12, 6}, at[3] = {1, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        DriverInstance* d = wireCreate("Wire", view);
        ASSERT_NE(d, nullptr);
        view->driver = d;
        view->window = window;
        (void)SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(view));
        viewSetMain(view);
        ASSERT_EQ(d->slots.open(d), 0);
        viewsRedrawScene();
    }
    void TearDown() override {
        selSetCurrobj(nullptr, 3, 0);
        if (view) view->window = nullptr;
        viewDestroyAll();
        viewSetMain(nullptr);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        svResetAll();
    }
    static bool samePlace(const Polyhedron* p, uint32_t v, uint32_t w) {
        const float* a = p->vertices + 3 * v;
        const float* b = p->vertices + 3 * w;
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
    }
    // Where the view layer's own line projection puts an object's vertex.
    void screenOf(Polyhedron* p, uint32_t v, int32_t* xy) {
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &p->head.xform, &m);
        viewProjectPoints(&lc, &m, xy, p->vertices + 3 * v, 1);
    }
    // The vertices whose screen point no vertex of the scene elsewhere
    // shares within the pick square (copies at the same place excepted).
    std::vector<uint32_t> clearVertices(Polyhedron* p) {
        std::vector<uint32_t> out;
        for (uint32_t v = 0; v < p->vertexCount; ++v) {
            int32_t a[2];
            screenOf(p, v, a);
            if (a[0] < 5 || a[1] < 5 || a[0] >= kW - 5 || a[1] >= kH - 5) continue;
            bool alone = true;
            for (Polyhedron* q : {cube, ball})
                for (uint32_t w = 0; w < q->vertexCount && alone; ++w) {
                    if (q == p && samePlace(p, v, w)) continue;
                    int32_t b[2];
                    screenOf(q, w, b);
                    alone = std::abs(a[0] - b[0]) > 8 || std::abs(a[1] - b[1]) > 8;
                }
            if (alone) out.push_back(v);
        }
        return out;
    }
};

TEST_F(ViewPickTest, ClickAtAProjectedVertexPicksIt) {
    int32_t picked = 0;
    for (uint32_t v : clearVertices(cube)) {
        int32_t xy[2];
        screenOf(cube, v, xy);
        uint32_t got = 0xFFFFFFFF;
        ASSERT_EQ(pickObjectVertex(cube, view, xy[0], xy[1], 2, &got), 0);
        EXPECT_TRUE(samePlace(cube, got, v));
        void* obj = nullptr;
        got = 0xFFFFFFFF;
        // Through the face under the cursor: only its corners count, so a
        // point a pixel inside the corner still finds a face of the cube.
        if (pickVertex(sceneGetCurrent(), view, xy[0], xy[1], 2, &got, &obj) == 0) {
            EXPECT_EQ(obj, cube);
            EXPECT_TRUE(samePlace(cube, got, v));
            ++picked;
        }
    }
    EXPECT_GT(picked, 0);
}

// A path of three spline keys: the keys and the handles are picked at the
// points the view layer projects them to, the curve at a sample between.
TEST_F(ViewPickTest, PathKeysHandlesAndSegmentsAtTheirProjectedPoints) {
    void* g = nullptr;
    ASSERT_EQ(groupCreate(&g), 0);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), g, 1), 0);
    ASSERT_EQ(animCreateScript(g), 0);
    AnimTrack* t = nullptr;
    ASSERT_GE(animAddTrack(g, kFtMove, &t), 0);
    AnimSegment* s = animTrackCurrentSegment(t, g);
    s->flags |= kSegSpline;
    const float at[3][3] = {{-2, 2, 0}, {1, -1, 1}, {4, 3, 0}};
    for (int i = 0; i < 3; ++i) std::memcpy(frameFloats(animSegMoveKeyAt(s, 20.0f * i)), at[i], 12);
    (void)svSet(kStatePathHandles, 0x40);
    AnimPathData* pd = nullptr;
    ASSERT_EQ(pathDataCreate(g, &pd), 0);
    auto screen = [&](int32_t index, int32_t* xy) {
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &pd->placement, &m);
        viewProjectPoints(&lc, &m, xy, pd->points + 3 * index, 1);
    };
    for (int32_t k : {0, 20, 40}) {
        int32_t xy[2];
        screen(k, xy);
        pd->selectedOffset = -1;
        ASSERT_EQ(pickPathKey(g, view, xy[0], xy[1], 2), 0) << k;
        EXPECT_EQ(pd->selectedOffset, k);
        EXPECT_EQ(pd->inHandle, 0);
        EXPECT_FLOAT_EQ(pd->selectedKeyTime, float(k));
    }
    // The handles follow the curve's points; the middle key's in-handle
    // selects it and names its neighbours.
    int32_t found = 0;
    for (int32_t i = 41; i < pd->pointCount; ++i) {
        int32_t xy[2];
        screen(i, xy);
        if (pickPathKey(g, view, xy[0], xy[1], 2) != 0) continue;
        if (pd->inHandle == i && pd->selectedOffset == 20) {
            EXPECT_EQ(pd->prevOffset, 0);
            EXPECT_EQ(pd->nextOffset, 40);
            ++found;
        }
    }
    EXPECT_EQ(found, 1);
    // A click at the sample of frame 30 hits the segment ending there or
    // the one after it; far away nothing.
    int32_t xy[2];
    screen(30, xy);
    const int32_t seg = pickPathSegment(g, view, xy[0], xy[1], 2);
    EXPECT_TRUE(seg == 30 || seg == 31) << seg;
    EXPECT_EQ(pickPathSegment(g, view, -500, -500, 2), -1);
    EXPECT_EQ(pickPathKey(g, view, -500, -500, 2), -1);
}

// A tool that picks the vertex under each click it is given.
struct Picked {
    int32_t rc = 1;
    uint32_t vertex = 0;
    void* object = nullptr;
} gPicked;
int32_t pickingMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    gPicked.rc =
        pickVertex(sceneGetCurrent(), viewActive(), x, y, flags, &gPicked.vertex, &gPicked.object);
    return 0;
}
const ModelingToolDesc kPickingTool = {901, pickingMouse, nullptr, 0};

TEST_F(ViewPickTest, ClickThroughTheViewWindowReachesTheTool) {
    ASSERT_EQ(mtoolActivate(&kPickingTool), 0);
    int32_t picked = 0;
    for (uint32_t v : clearVertices(cube)) {
        int32_t xy[2];
        screenOf(cube, v, xy);
        gPicked = {};
        viewForwardInput(window, uint16_t(xy[0]), uint16_t(xy[1]), 2);  // the view window's input
        if (gPicked.rc != 0) continue;  // a corner on the silhouette: no face under it
        EXPECT_EQ(gPicked.object, cube);
        EXPECT_TRUE(samePlace(cube, gPicked.vertex, v));
        ++picked;
    }
    EXPECT_GT(picked, 0);
    mtoolRemoveAll();
}

TEST_F(ViewPickTest, FacePickThroughTheViewAndItsRectangles) {
    // The cube's centre and the sphere's lie under their own faces.
    for (Polyhedron* p : {cube, ball}) {
        const float centre[3] = {0, 0, p == cube ? 1.0f : 0.0f};
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &p->head.xform, &m);
        int32_t xy[2];
        viewProjectPoints(&lc, &m, xy, centre, 1);
        int32_t face = -1;
        void* obj = nullptr;
        ASSERT_EQ(pickFace(sceneGetCurrent(), view, xy[0], xy[1], 2, &face, &obj), 0);
        EXPECT_EQ(obj, p);
        ASSERT_GE(face, 0);
        // The face hit faces the eye: its normal points into the solid,
        // away from the viewer.
        float n[3];
        faceNormal(p->vertices, p->faces[face], n);
        float eye[12];
        ASSERT_EQ(viewEyePosition(view, eye), 0);
        EXPECT_GT(n[0] * eye[9] + n[1] * eye[10] + n[2] * eye[11], 0);
        // A rectangle of this view that does not hold the point rejects it.
        auto* r = static_cast<PickRect*>(nodeFindChild(p, kClassPickRect));
        ASSERT_NE(r, nullptr);
        const PickRect keep = *r;
        r->left = r->right = int16_t(xy[0] + 20);
        ASSERT_EQ(pickFace(sceneGetCurrent(), view, xy[0], xy[1], 2, &face, &obj), -1);
        EXPECT_EQ(face, -1);
        EXPECT_EQ(obj, nullptr);
        r->left = keep.left;
        r->right = keep.right;
    }
    int32_t face = 7;
    void* obj = nullptr;
    EXPECT_EQ(pickFace(sceneGetCurrent(), view, 1, 1, 2, &face, &obj), -1);  // empty corner
    EXPECT_EQ(face, -1);
}

// The paint tools through the view: a click paints the face under the
// cursor with the editor's material (undoable); with Ctrl the face's
// material is read into the editor instead.
TEST_F(ViewPickTest, PaintFaceToolPaintsThePickedFace) {
    const float centre[3] = {0, 0, 1.0f};
    LineContext lc = {};
    viewSelectLineRoutines(&lc, view->driver, view->eye);
    Mx34 m;
    viewEyeMatrix(view, &cube->head.xform, &m);
    int32_t xy[2];
    viewProjectPoints(&lc, &m, xy, centre, 1);
    int32_t face = -1;
    void* obj = nullptr;
    ASSERT_EQ(pickFace(sceneGetCurrent(), view, xy[0], xy[1], 2, &face, &obj), 0);
    ASSERT_EQ(obj, cube);
    selSetCurrobj(cube, 3, 0);
    auto red = [&](int32_t f) {
        const uint16_t slot = cube->faces[f]->material;
        return static_cast<MaterialNode*>(cube->materials.entries[slot].material)->red;
    };
    const uint8_t before = red(face);
    (void)svSet(kStateMatShader, kShaderFlat);
    (void)svSet(kStateMatRed, 251);
    ASSERT_EQ(paintSelectFaceTool(1), 1);
    ASSERT_EQ(mtoolGetActiveId(), 119);
    EXPECT_TRUE(svGet(kStateTool) & 0x200);
    mtoolCallMouse(mtoolGetActive(), xy[0], xy[1], 0);
    EXPECT_EQ(red(face), 251);
    EXPECT_EQ(cube->materials.count, 2);
    // Ctrl: the face's material goes to the editor.
    (void)svSet(kStateMatRed, 3);
    mtoolCallMouse(mtoolGetActive(), xy[0], xy[1], 8);
    EXPECT_EQ(svGet(kStateMatRed), 251);
    EXPECT_EQ(undoStep(1), 1);
    EXPECT_EQ(red(face), before);
    EXPECT_EQ(cube->materials.count, 1);
    (void)mtoolSetActive(nullptr);
    EXPECT_FALSE(svGet(kStateTool) & 0x200);
    undoClearAll();
}

TEST_F(ViewPickTest, VertexWalkersStayInTheLoopsRoundTheStart) {
    ASSERT_EQ(meshBuild(cube, 0), 0);
    const std::vector<uint32_t> clear = clearVertices(cube);
    auto shareFace = [&](uint32_t a, uint32_t b) {
        for (int32_t f = 0; f < cube->faceCount; ++f) {
            bool hasA = false, hasB = false;
            for (int16_t k = 0; k < cube->faces[f]->count; ++k) {
                hasA |= cube->faces[f]->corners[k].vertex == a;
                hasB |= cube->faces[f]->corners[k].vertex == b;
            }
            if (hasA && hasB) return true;
        }
        return false;
    };
    int32_t hits = 0, misses = 0;
    for (uint32_t v : clear)
        for (uint32_t w : clear) {
            if (v == w) continue;
            int32_t xy[2];
            screenOf(cube, w, xy);
            PickRecord rec = {};
            rec.object = cube;
            pickSetObjectMatrix(&rec, view, cube);
            rec.cursor[0] = xy[0];
            rec.cursor[1] = xy[1];
            rec.startVertex = v;
            const float* hit = pickVertexAroundVertex(&rec);
            EXPECT_EQ(hit != nullptr, shareFace(v, w)) << v << " " << w;
            if (hit) {
                EXPECT_EQ(rec.hitVertex, w);
                EXPECT_EQ(hit, cube->vertices + 3 * w);
                ++hits;
            } else {
                ++misses;
            }
        }
    EXPECT_GT(hits, 0);
    EXPECT_GT(misses, 0);  // the far corner shares no face with the start
}

TEST_F(ViewPickTest, MeshTablePicks) {
    ASSERT_EQ(meshBuild(cube, 0), 0);
    const std::vector<uint32_t> clear = clearVertices(cube);
    ASSERT_FALSE(clear.empty());
    int32_t xy[2];
    screenOf(cube, clear[0], xy);
    uint32_t v = 0, loop = 0;
    ASSERT_EQ(pickMeshVertexIndex(cube, view, xy[0], xy[1], 2, &v, &loop), 0);
    EXPECT_TRUE(samePlace(cube, v, clear[0]));
    EXPECT_GE(loop, 1u);
    // The walkers round that vertex: an edge leaving it is hit at its end.
    PickRecord rec = {};
    rec.object = cube;
    pickSetObjectMatrix(&rec, view, cube);
    rec.cursor[0] = xy[0];
    rec.cursor[1] = xy[1];
    rec.startVertex = v;
    EXPECT_NE(pickEdgeAtVertex(&rec), nullptr);
    uint32_t e = 0, a = 0, b = 0;
    ASSERT_EQ(pickMeshEdgeIndex(cube, view, xy[0], xy[1], 2, &e, &a, &b), 0);
    EXPECT_TRUE(samePlace(cube, a, v) || samePlace(cube, b, v));
    // The face under the cube's centre, by the tables.
    const float centre[3] = {0, 0, 1};
    LineContext lc = {};
    viewSelectLineRoutines(&lc, view->driver, view->eye);
    Mx34 m;
    viewEyeMatrix(view, &cube->head.xform, &m);
    viewProjectPoints(&lc, &m, xy, centre, 1);
    ASSERT_EQ(pickMeshFace(cube, view, xy[0], xy[1], 2, &loop), 0);
    EXPECT_EQ(meshLoops(cube)[loop].outer, 0u);
    EXPECT_EQ(pickMeshFace(cube, view, 1, 1, 2, &loop), -1);
}
}  // namespace
