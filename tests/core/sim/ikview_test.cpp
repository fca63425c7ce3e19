// The skeleton figures and their handle picks: the draw switches with a
// driver that records what it is handed, and the picks at the projected
// points of a real view with the Wire driver, headless.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/app/display.h"
#include "core/base/matrix.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/sim/ikdraw.h"
#include "core/sim/ikpanel.h"
#include "core/ui/dispres.h"
#include "core/ui/stateset.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/sim/skelfixture.h"

namespace {
using namespace skeltest;

// ---- the draw switches ------------------------------------------------------

struct Figure {
    int32_t pen;
    std::vector<float> points;
};
std::vector<Figure> gFigures;
int32_t gPen = -1;

int32_t record(LineContext*, const float* v, uint32_t n, const int32_t*, const Mx34*, const Mx34*) {
    gFigures.push_back({gPen, std::vector<float>(v, v + 3 * n)});
    return 1;
}
void setColor(DriverInstance*, uint16_t pen) {
    gPen = pen;
}
void noDirty(DriverInstance*) {}

class SkeletonDraw : public ::testing::Test {
  protected:
    void SetUp() override {
        svResetAll();
        ikInitJointPresets();
        drv = DriverInstance{};
        std::strcpy(drv.name, "Wire");
        drv.slots.drawIndexedLines = record;
        drv.slots.setColor = setColor;
        drv.slots.resetDirtyRect = noDirty;
        req = DrawContext{};
        req.driver = &drv;
        req.highlight = 1;
        root = group();
        a = box(0, 0, 0);
        b = box(2, 0, 0);
        (void)nodeAttachChild(root, a);
        (void)nodeAttachChild(root, b);
        const float c[3] = {1, 0, 0};
        j = joint(root, a, b, c, kIkRotX | kIkTransZ);
        (void)ikJointBuildLimitShapes(j, 0);
        gFigures.clear();
    }
    void TearDown() override {
        (void)nodeDeleteTree(root);
        svResetAll();
    }
    size_t drawJoint(uint16_t s620, uint16_t s652) {
        (void)svSet(kStateIkOptions, s620);
        (void)svSet(kStateIkConnectors, s652);
        gFigures.clear();
        (void)ikJointDraw(j, &req);
        return gFigures.size();
    }
    DriverInstance drv;
    DrawContext req;
    void* root = nullptr;
    void* a = nullptr;
    void* b = nullptr;
    Joint* j = nullptr;
};

TEST_F(SkeletonDraw, JointFigureFollowsTheSwitches) {
    // Neither "Draw Joints" nor the edit tool: nothing, and no handle.
    j->dof |= kIkHandle1Drawn | kIkHandle2Drawn;
    EXPECT_EQ(drawJoint(0, kIkConnAll), 0u);
    EXPECT_EQ(j->dof & 0x0700, 0);
    // All connectors: two lines and two tips, the RotX arc, the TransZ bar,
    // the up marker and the position.
    EXPECT_EQ(drawJoint(kIkOptDrawJoints, kIkConnAll), 8u);
    EXPECT_EQ(j->dof & 0x0300, 0x0300);
    EXPECT_EQ(gFigures.front().pen, 17);  // connector 1 has its object
    // The TransZ bar comes before the RotX arc; its pen is the Z pen.
    EXPECT_EQ(gFigures[4].pen, 20);
    EXPECT_EQ(gFigures[4].points.size(), 12u);
    EXPECT_EQ(gFigures[5].pen, 19);
    EXPECT_EQ(gFigures[5].points.size(), 54u);
    // "Connectors: None": a selected joint shows them only while the
    // navigation mode asks, connector 1 for 0x200.
    nodeHeader(j)->flags |= kNodeSelected;
    EXPECT_EQ(drawJoint(kIkOptDrawJoints, kIkConnNone), 3u);
    (void)svSet(588, 0x200);
    EXPECT_EQ(drawJoint(kIkOptDrawJoints, kIkConnNone), 5u);
    EXPECT_EQ(j->dof & 0x0300, kIkHandle1Drawn);
    (void)svSet(588, 0);
    // A lost object1: connector 1 in the pens of a side without object.
    j->object1 = nullptr;
    (void)drawJoint(kIkOptEditTool, kIkConnAll);
    EXPECT_EQ(gFigures.front().pen, 21);
    j->object1 = a;
    // Re-selection with "Draw Joints" off: only wire views, pen 0.
    std::strcpy(drv.name, "ThreeDR");
    EXPECT_EQ(drawJoint(kIkOptEditTool | kIkOptReselectJoints, kIkConnAll), 0u);
    std::strcpy(drv.name, "Wire");
    EXPECT_GT(drawJoint(kIkOptEditTool | kIkOptReselectJoints, kIkConnAll), 0u);
    EXPECT_EQ(req.highlight, 1);  // restored
}

TEST_F(SkeletonDraw, NailsEffectorsAndBonesDrawRegardless) {
    (void)svSet(kStateIkOptions, 0);
    const float p[3] = {0, 0, 0.5f};
    Joint* n = nail(root, a, p);
    (void)ikNailDraw(n, &req);
    ASSERT_EQ(gFigures.size(), 1u);
    EXPECT_EQ(gFigures[0].pen, 9);
    EXPECT_EQ(gFigures[0].points.size(), 9u);
    nodeHeader(n)->flags |= 0x08;
    gFigures.clear();
    (void)ikNailDraw(n, &req);
    EXPECT_TRUE(gFigures.empty());
    void* e = nullptr;
    ASSERT_EQ(ikEffectorCreate(&e), 0);
    (void)ikEffectorDraw(e, &req);
    EXPECT_TRUE(gFigures.empty());  // "Draw Effector" is off
    (void)svSet(kStateIkOptions, kIkOptDrawEffector);
    (void)ikEffectorDraw(e, &req);
    EXPECT_EQ(gFigures.size(), 1u);
    (void)nodeDeleteTree(e);
    // A bone: one line to each of its joints.
    void* bone = nullptr;
    ASSERT_EQ(ikBoneCreate(&bone), 0);
    (void)nodeAttachChild(root, bone);
    const float c[3] = {3, 0, 0};
    Joint* bj = joint(root, bone, b, c, kIkRotX);
    gFigures.clear();
    (void)ikBoneDraw(bone, &req);
    ASSERT_EQ(gFigures.size(), 1u);
    EXPECT_EQ(gFigures[0].pen, 9);
    EXPECT_FLOAT_EQ(gFigures[0].points[3], bj->centre[0]);
}

// ---- picks through a real view ---------------------------------------------

class SkeletonPick : public ::testing::Test {
  protected:
    static constexpr int kW = 320, kH = 240;
    void SetUp() override {
        svResetAll();
        ikInitJointPresets();
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        MainViewSize = {kW, kH};
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.cbWndExtra = sizeof(void*);
            wc.lpszClassName = "SkeletonPickView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "SkeletonPickView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        const float eye[3] = {6, -6, 4}, at[3] = {1, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->driver = wireCreate("Wire", view);
        ASSERT_NE(view->driver, nullptr);
        view->window = window;
        (void)SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(view));
        ASSERT_EQ(view->driver->slots.open(view->driver), 0);
        eyeUpdateProjection(view->driver, view->eye);
        root = group();
        a = box(0, 0, 0);
        b = box(2, 0, 0);
        (void)nodeAttachChild(root, a);
        (void)nodeAttachChild(root, b);
        const float c[3] = {1, 0, 0};
        j = joint(root, a, b, c, kIkRotX);
        (void)ikJointBuildLimitShapes(j, 0);
    }
    void TearDown() override {
        (void)nodeDeleteTree(root);
        view->window = nullptr;
        viewDestroyAll();
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        svResetAll();
    }
    void screenOf(const float* p, int32_t* xy) {
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &kMxIdentity, &m);
        viewProjectPoints(&lc, &m, xy, p, 1);
    }
    uint16_t handleAt(const float* p) {
        int32_t xy[2];
        screenOf(p, xy);
        return pickJointHandle(j, view, xy[0], xy[1], 0);
    }
    void drawInView(uint16_t s620) {
        (void)svSet(kStateIkOptions, s620);
        (void)svSet(kStateIkConnectors, kIkConnAll);
        DrawContext req{};
        req.driver = view->driver;
        req.eye = view->eye;
        (void)ikJointDraw(j, &req);
    }
    View* view = nullptr;
    HWND window = nullptr;
    void* root = nullptr;
    void* a = nullptr;
    void* b = nullptr;
    Joint* j = nullptr;
};

TEST_F(SkeletonPick, JointHandlesAtTheirProjectedPoints) {
    EXPECT_EQ(handleAt(j->centre), 1);
    // A connector tip is a handle only once it was drawn.
    float tip[3];
    for (int i = 0; i < 3; ++i) tip[i] = j->center2[i] + j->z2[i] * j->size;
    EXPECT_EQ(handleAt(tip), 0);
    drawInView(kIkOptDrawJoints);
    EXPECT_EQ(handleAt(tip), 4);
    // The arc's closing segment (point 17 to the centre) is the high limit,
    // its middle segments the stiffness.
    const float* arc = ikJointLimitShape(j, kIkDofRotX);
    ASSERT_NE(arc, nullptr);
    float mid[3];
    for (int i = 0; i < 3; ++i) mid[i] = 0.5f * (arc[3 * 8 + i] + arc[3 * 9 + i]);
    EXPECT_EQ(handleAt(mid), 19);
    for (int i = 0; i < 3; ++i) mid[i] = 0.5f * arc[3 * 17 + i] + 0.5f * arc[i];
    EXPECT_EQ(handleAt(mid), 17);
    // Without limits the closing segment is no limit handle.
    j->dofs[kIkDofRotX].flags = 0;
    EXPECT_NE(handleAt(mid), 17);
    // Drawing with the joints hidden takes the tips away again.
    drawInView(0);
    EXPECT_EQ(handleAt(tip), 0);
}

TEST_F(SkeletonPick, NailMarkerAndBoneLinks) {
    const float p[3] = {0, 0, 0.5f};
    Joint* n = nail(root, a, p);
    float tri[3][3];
    ikNailMarker(n, view->eye, tri);
    float mid[3];
    for (int i = 0; i < 3; ++i) mid[i] = 0.5f * (tri[1][i] + tri[2][i]);
    int32_t xy[2];
    screenOf(mid, xy);
    EXPECT_EQ(pickNail(n, view, xy[0], xy[1], 0), 1);
    EXPECT_EQ(n->editMode, 1);
    EXPECT_EQ(pickNail(n, view, xy[0] + 40, xy[1] + 40, 0), 0);
    // A bone's line to its joint.
    void* bone = nullptr;
    ASSERT_EQ(ikBoneCreate(&bone), 0);
    float* ba = nodeHeader(bone)->axes;
    ba[0] = 4, ba[1] = 0, ba[2] = 0;
    (void)nodeAttachChild(root, bone);
    const float c[3] = {3, 0, 1};
    Joint* bj = joint(root, bone, b, c, kIkRotX);
    for (int i = 0; i < 3; ++i) mid[i] = 0.5f * (ba[i] + bj->head.axes[i]);
    screenOf(mid, xy);
    float hit[3] = {};
    ASSERT_EQ(pickJointLink(bone, view, xy[0], xy[1], 0, hit), 1);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(hit[i], mid[i], 0.1f);
    EXPECT_EQ(pickJointLink(bone, view, xy[0], xy[1] + 60, 0, hit), 0);
}

}  // namespace
