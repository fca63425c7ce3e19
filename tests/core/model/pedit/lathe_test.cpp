// The lathe record and tool on the side face of a cube in a real Wire view:
// the settings and their limits, the axis stuck to a face edge, the
// preview path, the handle drags, and the handles picked at their
// projected points.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <cstring>
#include <array>
#include <vector>

#include "core/app/display.h"
#include "core/base/matrix.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/statevars.h"
#include "core/model/pedit/lathe.h"
#include "core/model/pedit/pedit.h"
#include "core/model/contour.h"
#include "core/base/treewalk.h"
#include "core/scene/files/objfile.h"
#include "core/model/pick.h"
#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/scene/halfedge/meshops.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/dispres.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/linelist.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {
class LatheTest : public ::testing::Test {
  protected:
    static constexpr int kW = 320, kH = 240;
    View* view = nullptr;
    HWND window = nullptr;
    Polyhedron* cube = nullptr;
    PeditRecord* rec = nullptr;
    VertexGroup* group = nullptr;

    void SetUp() override {
        svResetAll();
        undoClearAll();
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        MainViewSize = {kW, kH};
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.cbWndExtra = sizeof(void*);
            wc.lpszClassName = "LatheView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "LatheView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr,
                                nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        const float eye[3] = {9, 2, 3}, at[3] = {1, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        DriverInstance* d = wireCreate("Wire", view);
        ASSERT_NE(d, nullptr);
        view->driver = d;
        view->window = window;
        (void)SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(view));
        viewSetMain(view);
        ASSERT_EQ(d->slots.open(d), 0);
        (void)viewActivate(view);
        selSetCurrobj(cube, 3, 0);
        ASSERT_EQ(peditBeginCurrobj(), 0);
        rec = peditFindRecord(cube);
        ASSERT_NE(rec, nullptr);
        ASSERT_TRUE(meshHasTables(cube));
        // The face x = +1 as the group, its corners as a chain with its edges.
        ASSERT_EQ(vgroupCreate(rec, &group), 0);
        group->kind = kVgroupFace;
        const float corners[4][3] = {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}};
        group->vertices = static_cast<uint32_t*>(memAlloc(4 * sizeof(uint32_t)));
        group->edges = static_cast<uint32_t*>(memAlloc(4 * sizeof(uint32_t)));
        for (int i = 0; i < 4; ++i) group->vertices[i] = vertexAt(corners[i]);
        for (int i = 0; i < 4; ++i) {
            const int32_t e = meshFindEdge(cube, static_cast<int32_t>(group->vertices[i]),
                                           static_cast<int32_t>(group->vertices[(i + 1) % 4]));
            ASSERT_GE(e, 0);
            group->edges[i] = static_cast<uint32_t>(e);
        }
        group->vertexCount = group->edgeCount = 4;
        // The face frame: centre (1, 0, 0), X along +y, Y along +z, Z the normal.
        const float axes[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
        std::memcpy(rec->head.axes, axes, sizeof axes);
        start(16, 270, 150, 0);
    }
    void TearDown() override {
        mtoolRemoveAll();
        undoClearAll();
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
    uint32_t vertexAt(const float* p) const {
        for (uint32_t v = 0; v < cube->vertexCount; ++v)
            if (std::memcmp(cube->vertices + 3 * v, p, 12) == 0) return v;
        ADD_FAILURE() << "no vertex";
        return 0;
    }
    // A fresh lathe record from the panel's states.
    void start(int16_t segments, int16_t degrees, int16_t radius, int16_t helix) {
        (void)latheEnd(cube);
        (void)svSet(77, static_cast<uint16_t>(segments));
        (void)svSet(78, static_cast<uint16_t>(degrees));
        (void)svSet(79, static_cast<uint16_t>(radius));
        (void)svSet(81, static_cast<uint16_t>(helix));
        ASSERT_EQ(latheStart(cube), 0);
        lathe = latheFind(cube);
        ASSERT_NE(lathe, nullptr);
    }
    LatheRecord* lathe = nullptr;
    int16_t state(int16_t i) const { return static_cast<int16_t>(svGet(i)); }
    const float* point(uint32_t i) const { return lathe->points + 3 * i; }
    // The screen position of a world point.
    void screenOf(const float* p, int32_t* xy) const {
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &kMxIdentity, &m);
        viewProjectPoints(&lc, &m, xy, p, 1);
    }
};

TEST_F(LatheTest, SettingsAndTheirLimits) {
    struct Case {
        const char* name;
        void (*apply)();
        bool shows;
        int16_t storedDegrees;
        double radians;
    };
    const Case cases[] = {
        {"0 segments", [] { latheSetSegments(0); }, false, 270, 270 * M_PI / 180},
        {"angle 0", [] { latheSetAngle(0); }, false, 0, 0},
        {"400 degrees without helix", [] { latheSetAngle(400); }, true, 360, float(2 * M_PI)},
        {"400 degrees with a helix",
         [] {
             latheSetHelix(50);
             latheSetAngle(400);
         },
         true, 400, 400 * M_PI / 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(16, 270, 150, 0);
        c.apply();
        ASSERT_EQ(latheFind(cube), lathe);  // the record stays
        EXPECT_EQ(lathe->points != nullptr, c.shows);
        EXPECT_EQ(state(78), c.storedDegrees);
        EXPECT_FLOAT_EQ(lathe->angle, static_cast<float>(c.radians));
    }
    // 2 pi exactly, as the float it is.
    start(16, 270, 150, 0);
    latheSetAngle(400);
    EXPECT_EQ(lathe->angle, static_cast<float>(2 * M_PI));
    // Values that are no numbers are refused; the record keeps its own.
    const float before = lathe->angle;
    const float radius[3] = {lathe->radius[0], lathe->radius[1], lathe->radius[2]};
    latheSetAngle(NAN);
    latheSetRadius(INFINITY);
    latheSetAxisTurn(-INFINITY);
    latheSetHelix(NAN);
    EXPECT_EQ(lathe->angle, before);
    EXPECT_EQ(std::memcmp(lathe->radius, radius, sizeof radius), 0);
    EXPECT_EQ(lathe->helix, 0);
    EXPECT_EQ(state(78), 360);
    EXPECT_NE(lathe->points, nullptr);
}

// The edge at y = +1 runs across the radius (along z): a radius within
// 0.025 of it sticks the axis to it and the helix goes.
TEST_F(LatheTest, AxisSticksToAnEdgeAcrossTheRadius) {
    struct Case {
        int16_t radius;
        bool sticks;
    };
    for (const Case& c : {Case{98, true}, Case{102, true}, Case{97, false}, Case{150, false}}) {
        SCOPED_TRACE(c.radius);
        start(16, 270, 150, 40);
        latheSetRadius(c.radius);
        if (c.sticks) {
            EXPECT_NEAR(lathe->radius[1], 1.0f, 1e-6);
            EXPECT_NEAR(lathe->radius[0], 0, 1e-6);
            EXPECT_EQ(state(79), 100);
            EXPECT_EQ(group->latheEdge, group->edges[1] + 1);
            EXPECT_EQ(latheAxisOnEdge(cube), group->edges[1] + 1);
            EXPECT_EQ(lathe->helix, 0);
            EXPECT_EQ(state(81), 0);
        } else {
            EXPECT_NEAR(lathe->radius[1], c.radius * 0.01f, 1e-6);
            EXPECT_EQ(group->latheEdge, 0u);
            EXPECT_NEAR(lathe->helix, 0.4f, 1e-6);
        }
    }
    // Turned the other way the radius points at the edge at y = -1, the
    // chain's opposite edge, which lies as far from the face centre.
    start(16, 270, 98, 0);
    latheSetAxisTurn(180);
    EXPECT_NEAR(lathe->radius[1], -1.0f, 1e-6);
    EXPECT_NEAR(lathe->radius[0], 0, 1e-6);
    EXPECT_EQ(group->latheEdge, group->edges[3] + 1);
}

TEST_F(LatheTest, PreviewPathTurnsAboutTheAxis) {
    start(32, 360, 150, 0);
    ASSERT_EQ(lathe->pointCount, 36u);
    // The axis point c = centre + r, the axis along r x Z = (0, 0, -1).
    const float c[3] = {1, 1.5f, 0};
    EXPECT_EQ(std::memcmp(point(33), c, sizeof c), 0);
    EXPECT_FLOAT_EQ(point(34)[2], -1);
    EXPECT_FLOAT_EQ(point(35)[2], 1);
    for (uint32_t i = 0; i <= 32; ++i) {
        const float dx = point(i)[0] - c[0], dy = point(i)[1] - c[1];
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 1.5f, 1e-5) << i;
        EXPECT_NEAR(point(i)[2], 0, 1e-6);
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(point(32)[k], point(0)[k], 1e-5);
    // A quarter turn in: the centre has swung a quarter round the axis.
    EXPECT_NEAR(point(8)[0], 1 + 1.5f, 1e-5);
    EXPECT_NEAR(point(8)[1], 1.5f, 1e-5);
    // A helix of 2 over the full turn ends 2 along the axis.
    start(32, 360, 150, 200);
    EXPECT_NEAR(point(32)[2], -2, 1e-5);
    EXPECT_NEAR(point(16)[2], -1, 1e-5);
    // The lists: the path, the markers and the three handle lists.
    EXPECT_EQ(lathe->path[0], 0);
    EXPECT_EQ(lathe->path[32], 32);
    EXPECT_EQ(lathe->path[33], -1);
    EXPECT_EQ(lathe->handles[2 * 32], 32);
    EXPECT_EQ(lathe->handles[2 * 32 + 1], -1);
    const int32_t last[3] = {31, 32, -1}, arm[3] = {32, 33, -1};
    const int32_t axis[9] = {33, -2, 34, -2, 34, 35, -2, 35, -1};
    EXPECT_EQ(std::memcmp(lathe->lastSegment, last, sizeof last), 0);
    EXPECT_EQ(std::memcmp(lathe->arm, arm, sizeof arm), 0);
    EXPECT_EQ(std::memcmp(lathe->axis, axis, sizeof axis), 0);
}

// The tool starts the lathe on the current object when it is made current
// and drops it when it leaves, with the Lathe panel shown meanwhile.
TEST_F(LatheTest, TheToolStartsAndDropsTheLathe) {
    (void)latheEnd(cube);
    ASSERT_GE(mtoolActivate(&latheToolDesc), 0);
    EXPECT_EQ(mtoolGetActiveId(), kToolLathe);
    EXPECT_NE(latheFind(cube), nullptr);
    EXPECT_EQ(svGet(116) & 4, 4);
    mtoolRemoveAll();
    EXPECT_EQ(latheFind(cube), nullptr);
    EXPECT_EQ(svGet(116) & 4, 0);
}

TEST_F(LatheTest, HandleDrags) {
    NavContext ctx{};
    ctx.view = view;
    ctx.object = cube;
    lathe->handleBits = kLatheSegment;
    ASSERT_EQ(latheDragStep(&ctx, 100, 0, 2), 0);
    EXPECT_EQ(lathe->segments, 17);
    EXPECT_EQ(state(77), 17);
    for (int i = 0; i < 20; ++i) (void)latheDragStep(&ctx, -100, 0, 2);
    EXPECT_EQ(lathe->segments, 3);
    lathe->handleBits = kLatheLastSegment;
    lathe->helix = 0.3f;
    (void)latheDragStep(&ctx, 0, 50, 2);  // 0.3 - 0.25
    EXPECT_EQ(lathe->helix, 0);
    EXPECT_EQ(state(81), 0);
    lathe->handleBits = kLatheArm;
    (void)latheDragStep(&ctx, 2000, 0, 2);  // past a full turn without helix
    EXPECT_EQ(lathe->angle, static_cast<float>(2 * M_PI));
    EXPECT_EQ(state(78), 360);
    (void)latheDragStep(&ctx, 0, 5000, 2);
    EXPECT_FLOAT_EQ(lathe->angle, 0.01f);
}

// Each handle is found at its projected point in the view.
TEST_F(LatheTest, HandlesArePickedAtTheirProjectedPoints) {
    start(4, 180, 150, 0);
    auto mid = [&](uint32_t a, uint32_t b, float* out) {
        for (int k = 0; k < 3; ++k) out[k] = 0.5f * (point(a)[k] + point(b)[k]);
    };
    float m01[3], mLast[3], mArm[3], mAxis[3];
    mid(0, 1, m01);
    mid(3, 4, mLast);
    mid(4, 5, mArm);
    mid(6, 5, mAxis);  // between the axis point and one end: the axis line
    const struct {
        const float* at;
        uint16_t handle;
    } cases[] = {
        {point(5), kLatheAxisPoint}, {point(6), kLatheAxisEnd}, {point(7), kLatheAxisEnd},
        {m01, kLatheSegment},        {mLast, kLatheLastSegment}, {mArm, kLatheArm},
        {mAxis, kLatheAxisLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        int32_t xy[2];
        screenOf(c.at, xy);
        ASSERT_TRUE(xy[0] > 4 && xy[0] < kW - 4 && xy[1] > 4 && xy[1] < kH - 4);
        EXPECT_EQ(pickLatheHandle(cube, view, xy[0], xy[1], 0), c.handle);
        EXPECT_EQ(lathe->handleBits, c.handle);
    }
    EXPECT_EQ(pickLatheHandle(cube, view, 1, 1, 0), 0);
    EXPECT_EQ(lathe->handleBits, 0);
    (void)latheEnd(cube);
    EXPECT_EQ(pickLatheHandle(cube, view, 1, 1, 0), 0);
}

// The turn from one unit quaternion to another, in degrees (0 to 360: the
// keys carry the sign of their half angle).
double turnBetween(const float* a, const float* b) {
    const double d =
        double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2] + double(a[3]) * b[3];
    return 2 * std::acos(d > 1 ? 1 : d < -1 ? -1 : d) * 180 / M_PI;
}
std::vector<const float*> rotateKeys(PeditRecord* rec, uint16_t* flags) {
    AnimTrack* t = animFindTrack(rec, kFtRotate);
    std::vector<const float*> out;
    if (!t) return out;
    AnimSegment* s = animTrackCurrentSegment(t, rec);
    *flags = s->flags;
    for (AnimFrame* k = animSegFirstFrame(s); k; k = keyNext(k)) {
        EXPECT_EQ(k->time, float(out.size()));
        out.push_back(frameFloats(k));
    }
    return out;
}

TEST_F(LatheTest, AnOpenProfileGivesOneRotateKeyPerSegment) {
    start(16, 270, 150, 0);
    EXPECT_FALSE(meshIsClosedProfile(cube));
    ASSERT_EQ(latheMakeKeys(cube), 0);
    uint16_t flags = 0;
    const std::vector<const float*> keys = rotateKeys(rec, &flags);
    ASSERT_EQ(keys.size(), 17u);
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_NEAR(turnBetween(keys[i - 1], keys[i]), 16.875, 1e-3) << i;
    EXPECT_NEAR(turnBetween(keys[0], keys[16]), 270, 1e-3);
    EXPECT_EQ(flags & kSegClosed, 0);
    // The record's frame: Z along the lathe axis, at the axis point.
    EXPECT_NEAR(rec->head.axes[1], 1.5f, 1e-6);
    EXPECT_NEAR(rec->head.axes[11], -1, 1e-6);
    // No lathe record: nothing is made.
    (void)latheEnd(cube);
    EXPECT_EQ(latheMakeKeys(cube), -1);
}

// A flat rectangle is a single closed polyline: a full turn closes the
// stage path, unless the lathe rises as a helix.
TEST_F(LatheTest, AClosedProfileOverAFullTurnCloses) {
    for (int16_t helix : {0, 50}) {
        SCOPED_TRACE(helix);
        Contour* list = static_cast<Contour*>(memCalloc(sizeof(Contour)));
        const float pts[4][2] = {{0, 0}, {0, 1}, {0.5f, 1}, {0.5f, 0}};
        ContourPoint* prev = nullptr;
        for (const auto& q : pts) {
            auto* c = static_cast<ContourPoint*>(memCalloc(sizeof(ContourPoint)));
            c->x = q[0], c->y = q[1];
            if (prev)
                prev->next = c;
            else
                list->first = c;
            prev = c;
        }
        contourCloseLoop(list->first);
        Polyhedron* profile = nullptr;
        ASSERT_EQ(contourListToPolyh(&profile, &list, nullptr, nullptr), 0);
        ASSERT_NE(profile, nullptr);
        ASSERT_EQ(meshBuild(profile, 0), 0);
        EXPECT_TRUE(meshIsClosedProfile(profile));
        // Without a selection the outline facing like the first is taken.
        PeditRecord* r = nullptr;
        ASSERT_EQ(peditRecordEnsure(profile, &r), 0);
        (void)svSet(77, 32);
        (void)svSet(78, 360);
        (void)svSet(79, 200);
        (void)svSet(81, static_cast<uint16_t>(helix));
        ASSERT_EQ(latheStart(profile), 0);
        ASSERT_EQ(latheMakeKeys(profile), 0);
        uint16_t flags = 0;
        const std::vector<const float*> keys = rotateKeys(r, &flags);
        ASSERT_EQ(keys.size(), 33u);
        if (helix == 0) {
            EXPECT_EQ(flags & kSegClosed, kSegClosed);
            EXPECT_EQ(std::memcmp(keys[32], keys[0], 16), 0);
            AnimSegment* m = animTrackCurrentSegment(animFindTrack(r, kFtMove), r);
            EXPECT_EQ(m->flags & kSegClosed, kSegClosed);
        } else {
            EXPECT_EQ(flags & kSegClosed, 0);
            AnimSegment* m = animTrackCurrentSegment(animFindTrack(r, kFtMove), r);
            EXPECT_NEAR(frameFloats(animSegLastFrame(m))[2], 0.5f, 1e-5);  // one turn of 0.5
        }
        (void)nodeDeleteTree(profile);
    }
}

// A rectangle 0.5 wide and 1 high lathed over 360 degrees in 32 segments
// round an axis 2 from its centre: the record's animation at each frame
// carries the profile round the axis, and the rings close into the solid
// whose volume is that of the 32-sided ring, height x (A(2.25) - A(1.75))
// with A(r) the area of the 32-gon of radius r.
TEST_F(LatheTest, AFullTurnOfARectangleHasTheVolumeOfThe32SidedRing) {
    Contour* list = static_cast<Contour*>(memCalloc(sizeof(Contour)));
    const float pts[4][2] = {{0, 0}, {0, 1}, {0.5f, 1}, {0.5f, 0}};
    ContourPoint* prev = nullptr;
    for (const auto& q : pts) {
        auto* c = static_cast<ContourPoint*>(memCalloc(sizeof(ContourPoint)));
        c->x = q[0], c->y = q[1];
        if (prev)
            prev->next = c;
        else
            list->first = c;
        prev = c;
    }
    contourCloseLoop(list->first);
    Polyhedron* profile = nullptr;
    ASSERT_EQ(contourListToPolyh(&profile, &list, nullptr, nullptr), 0);
    ASSERT_EQ(meshBuild(profile, 0), 0);
    // Without a selection the outline facing like the first is taken.
    PeditRecord* r = nullptr;
    ASSERT_EQ(peditRecordEnsure(profile, &r), 0);
    (void)svSet(77, 32);
    (void)svSet(78, 360);
    (void)svSet(79, 200);
    (void)svSet(81, 0);
    ASSERT_EQ(latheStart(profile), 0);
    // The four corners in world space, in outline order.
    std::vector<std::array<float, 3>> corners;
    for (uint32_t v = 0; v < profile->vertexCount; ++v) {
        std::array<float, 3> w;
        mxTransformPoint3f(profile->vertices + 3 * v, w.data(), &profile->head.xform);
        corners.push_back(w);
    }
    ASSERT_EQ(corners.size(), 4u);
    ASSERT_EQ(latheMakeKeys(profile), 0);
    uint16_t flags = 0;
    ASSERT_EQ(rotateKeys(r, &flags).size(), 33u);
    EXPECT_EQ(flags & kSegClosed, kSegClosed);
    (void)svSet(59, 2);  // every track follows the time
    Mx34 first{}, firstInv{};
    std::vector<std::vector<std::array<double, 3>>> rings;
    for (int t = 0; t <= 32; ++t) {
        (void)animRestoreBaseTree(r);
        (void)animEvaluate(r, float(t));
        Mx34 frame{};
        const float* a = r->head.axes;
        for (int i = 0; i < 3; ++i) {
            frame.m[4 * i + 0] = a[3 + i];
            frame.m[4 * i + 1] = a[6 + i];
            frame.m[4 * i + 2] = a[9 + i];
            frame.m[4 * i + 3] = a[i];
        }
        if (t == 0) {
            first = frame;
            ASSERT_EQ(mxInvertMx3f(&first, &firstInv), 0);
        }
        std::vector<std::array<double, 3>> ring;
        for (const auto& c : corners) {
            float local[3], w[3];
            mxTransformPoint3f(c.data(), local, &firstInv);
            mxTransformPoint3f(local, w, &frame);
            ring.push_back({w[0], w[1], w[2]});
        }
        rings.push_back(ring);
    }
    // The last ring is the first.
    for (size_t k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(rings[32][k][i], rings[0][k][i], 1e-5);
    // The ring of quads between consecutive stages, as triangles.
    auto tri = [](const std::array<double, 3>& a, const std::array<double, 3>& b,
                  const std::array<double, 3>& c) {
        return (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
    };
    double volume = 0;
    for (int t = 0; t < 32; ++t)
        for (size_t k = 0; k < 4; ++k) {
            const auto& a = rings[t][k];
            const auto& b = rings[t][(k + 1) % 4];
            const auto& c = rings[t + 1][(k + 1) % 4];
            const auto& d = rings[t + 1][k];
            volume += tri(a, b, c) + tri(a, c, d);
        }
    const double exact = 1.0 * 16 * std::sin(2 * M_PI / 32) * (2.25 * 2.25 - 1.75 * 1.75);
    EXPECT_NEAR(std::fabs(volume) / exact, 1.0, 1e-5);
    (void)nodeDeleteTree(profile);
}

// The lathe record lives only while the tool works: a saved scene has
// neither it nor the point-edit record, in both forms.
TEST_F(LatheTest, TheLatheRecordIsNotSaved) {
    char dir[] = "/tmp/vlxlatheXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    for (int32_t form : {0, 1}) {
        const std::string path = std::string(dir) + (form ? "/l.scn" : "/lb.scn");
        ASSERT_EQ(objfileSaveScene(sceneGetCurrent(), path.c_str(), form), 0);
        void* back = nullptr;
        ASSERT_EQ(objfileLoadScene(path.c_str(), &back, 0), 0);
        int32_t found[2] = {0, 0};  // records, polyhedra
        (void)nodeWalkSimple(
            back,
            [](void* n, void* arg) {
                const uint16_t id = nodeGetClassId(n);
                int32_t* f = static_cast<int32_t*>(arg);
                if (id == kClassLatheRecord || id == kClassPeditRecord) ++f[0];
                if (id == kClassPolyhedron) ++f[1];
                return 0;
            },
            found);
        EXPECT_EQ(found[0], 0) << form;
        EXPECT_EQ(found[1], 1) << form;
        (void)nodeDeleteTree(back);
        std::remove(path.c_str());
    }
    rmdir(dir);
    EXPECT_NE(latheFind(cube), nullptr);  // the live one stays
}
}  // namespace
