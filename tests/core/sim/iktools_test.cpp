// The joint-edit tool and the bone tool: a limit dragged through a real
// view, a connector disconnected with Ctrl and reconnected by undo, the
// centre moved and put back, the skeleton copy and skin on bones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/app/display.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/sim/ikdraw.h"
#include "core/sim/ikpanel.h"
#include "core/sim/skeltools.h"
#include "core/ui/dispres.h"
#include "core/ui/stateset.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/nav.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/sim/skelfixture.h"

namespace {
using namespace skeltest;

// What the drag loop hands the joint-edit tool's step.
struct Drag {
    // Drag is declared in this file's unnamed namespace, so the step cannot know the type and sees
    // only an address: the order and types of these two members are the contract with it. Both
    // must be filled before a drag begins.
    NavContext nav;
    Joint* joint;
};

// The fixture builds a live main view looking from (6, -6, 4) towards (1, 0, 0), and under one
// group two boxes at x = 0 and x = 2 with a RotX joint halfway between them and a nail on the
// second. The joint is the current object when a test starts.
class JointEditTool : public ::testing::Test {
  protected:
    static constexpr int kW = 320, kH = 240;
    // The order matters: the states are cleared before the tool's handlers are registered and
    // before any value is set, the display and pens exist before the view, and the view is
    // complete before the skeleton is built.
    void SetUp() override {
        svResetAll();
        stateResetHandlers();
        ikRegisterStateHandlers();
        ikInitJointPresets();
        (void)svSet(kStateAxes, 7);
        (void)svSet(kStateNavTools, 1);  // the object tool
        (void)svSet(kStateNavSpeed, 100);
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        MainViewSize = {kW, kH};
        // The static makes RegisterClass run once per process. Registering the same name again
        // would fail, so later tests reuse the first result.
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            // These extra bytes hold the view pointer that SetWindowLongPtr stores at offset 0
            // below. Without them that call would have no room to write to.
            wc.cbWndExtra = sizeof(void*);
            wc.lpszClassName = "JointEditView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "JointEditView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        const float eye[3] = {6, -6, 4}, at[3] = {1, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->driver = wireCreate("Wire", view);
        ASSERT_NE(view->driver, nullptr);
        view->window = window;
        (void)SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(view));
        viewSetMain(view);
        // By now the record knows its window and the window its record. The projection is computed
        // after the driver has opened, and screenOf depends on it.
        ASSERT_EQ(view->driver->slots.open(view->driver), 0);
        eyeUpdateProjection(view->driver, view->eye);
        root = group();
        a = box(0, 0, 0);
        b = box(2, 0, 0);
        (void)nodeAttachChild(root, a);
        (void)nodeAttachChild(root, b);
        const float c[3] = {1, 0, 0};
        j = joint(root, a, b, c, kIkRotX);
        const float p[3] = {2, 0, 0.5f};
        (void)nail(root, b, p);
        (void)ikJointBuildLimitShapes(j, 0);
        sceneAttachForTest();
    }
    // Teardown runs from the users to the used: the tool, the undo steps and the selection let go
    // of the joint before the tree that holds it is deleted, and the pens and display go after the
    // view.
    void TearDown() override {
        (void)mtoolSetActive(nullptr);
        undoClearAll();
        selSetCurrobj(nullptr, 3, 0x80);
        (void)nodeDeleteTree(root);
        // The fixture created the window and destroys it itself below, so the record gives it up
        // before the views are destroyed.
        view->window = nullptr;
        viewDestroyAll();
        viewSetMain(nullptr);
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        stateResetHandlers();
        svResetAll();
    }
    // Only makes the joint the current object; nothing is attached here.
    void sceneAttachForTest() { selSetCurrobj(j, 3, 0x80); }
    // Projects one world point to a pixel pair. The object matrix is the identity, so p must
    // already be in world coordinates.
    void screenOf(const float* p, int32_t* xy) {
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &kMxIdentity, &m);
        viewProjectPoints(&lc, &m, xy, p, 1);
    }
    View* view = nullptr;
    HWND window = nullptr;
    void* root = nullptr;
    void* a = nullptr;
    void* b = nullptr;
    Joint* j = nullptr;
};

TEST_F(JointEditTool, LimitDragRaisesByTheMouseMotion) {
    // A reference into the joint, so the checks below read what the drag wrote and not a copy.
    IkDof& rx = j->dofs[kIkDofRotX];
    rx.value = 0;
    rx.low = -3.0f;
    rx.high = 3.0f;
    j->editMode = 17;  // the RotX high-limit segment
    (void)svSet(kStateObjectModes, 8);
    Drag d{};
    d.nav.view = view;
    d.joint = j;
    // The edit mode chosen above decides which value the drag changes, so it is set before the
    // drag begins.
    ikEditDragBegin(j, &d.nav, 2);
    // 10 right and 4 up: (dx - dy) x 0.005 radian.
    ASSERT_EQ(ikEditDragStep(&d, 10, -4, 2), 0);
    // dx = 10 and dy = -4 give 14 units, so the limit goes from 3.0 to 3.07.
    EXPECT_NEAR(rx.high, 3.0f + 14 * 0.005f, 1e-5);
    // The panel state holds the limit in whole degrees: 3.07 radian is about 175.9 degrees, and
    // the cast cuts it to 175.
    EXPECT_EQ(static_cast<int16_t>(svGet(639 - 6)), static_cast<int16_t>(rx.high * 57.29577951307855));
    // Past a full turn the low limit follows.
    for (int i = 0; i < 10; ++i) (void)ikEditDragStep(&d, 10, 0, 2);
    // Ten more steps of 10 add 0.5 and bring the high limit to about 3.57. With the low limit
    // still at -3 the range would be 6.57, more than 2 pi, so the low one is pulled up to about
    // -2.71.
    EXPECT_NEAR(rx.high - rx.low, 6.28318530718, 1e-5);
    // A stiffness segment dragged down stops at 0.
    j->editMode = 19;
    rx.stiffness = 0.02f;
    (void)ikEditDragStep(&d, 0, 10, 2);
    EXPECT_FLOAT_EQ(rx.stiffness, 0.0f);
    ikEditDragEnd(j, &d.nav);
    EXPECT_EQ(j->editMode, 0);
}

TEST_F(JointEditTool, CtrlClickOnConnectorOneDisconnectsAndUndoReconnects) {
    (void)svSet(kStateIkOptions, kIkOptDrawJoints);
    (void)svSet(kStateIkConnectors, kIkConnAll);
    // The joint is drawn before the click because a connector tip can be picked only once it has
    // been drawn.
    DrawContext req{};
    req.driver = view->driver;
    req.eye = view->eye;
    (void)ikJointDraw(j, &req);
    float tip[3];
    // The tip lies one joint size along the connector's own z axis from its centre.
    for (int i = 0; i < 3; ++i) tip[i] = j->center1[i] + j->z1[i] * j->size;
    int32_t xy[2];
    screenOf(tip, xy);
    // The last argument is the mouse key mask; 8 is MK_CONTROL, which makes this click disconnect.
    ASSERT_EQ(ikEditToolMouse(nullptr, xy[0], xy[1], 8), 1);
    EXPECT_EQ(j->object1, nullptr);
    // The connection is stored on both sides, in the joint's object1 and in the box's link to the
    // joint. Both must go together, while the second box keeps its link.
    EXPECT_EQ(ikFindLink(a, j), nullptr);
    EXPECT_NE(ikFindLink(b, j), nullptr);
    EXPECT_EQ(j->editMode, 0);
    EXPECT_EQ(svGet(kStateIkOptions) & kIkOptToggle10, 0);
    // The remaining side keeps its nail.
    EXPECT_NE(ikFindNail(j, b), nullptr);
    // A single undo step has to bring back the pointer and the link together.
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(j->object1, a);
    EXPECT_NE(ikFindLink(a, j), nullptr);
}

TEST_F(JointEditTool, CentreMovedAndPutBackByUndo) {
    // A joint's position is kept in four places: the centre, one centre per connector and the
    // head's axes. Each copy is 12 bytes, three floats.
    float before[4][3];
    std::memcpy(before[0], j->centre, 12);
    std::memcpy(before[1], j->center1, 12);
    std::memcpy(before[2], j->center2, 12);
    std::memcpy(before[3], j->head.axes, 12);
    // 1 is the handle that a pick at the joint's centre returns.
    j->editMode = 1;
    Drag d{};
    d.nav.view = view;
    d.joint = j;
    ikEditDragBegin(j, &d.nav, 2);
    EXPECT_EQ(svGet(588), 64);
    ASSERT_EQ(ikEditDragStep(&d, 12, 5, 2), 0);
    ikEditDragEnd(j, &d.nav);
    // Where the centre goes depends on the view, so the test asks only that it moved noticeably in
    // sum over the axes.
    EXPECT_GT(std::fabs(j->centre[0] - before[0][0]) + std::fabs(j->centre[1] - before[0][1]) +
                  std::fabs(j->centre[2] - before[0][2]),
              0.01f);
    // The whole drag, from begin to end, is one undo step.
    ASSERT_EQ(undoStep(1), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(j->centre[i], before[0][i]);
        EXPECT_FLOAT_EQ(j->center1[i], before[1][i]);
        EXPECT_FLOAT_EQ(j->center2[i], before[2][i]);
        EXPECT_FLOAT_EQ(j->head.axes[i], before[3][i]);
    }
}

TEST_F(JointEditTool, ActivationTakesTheJointAndTimeZero) {
    // The group is current, not the joint, so the tool has to find the joint below it.
    selSetCurrobj(root, 3, 0x80);
    ASSERT_EQ(ikSelectJointTool(0), 1);
    ASSERT_EQ(ikSelectJointTool(1), 1);
    EXPECT_EQ(mtoolGetActiveId(), 151);
    EXPECT_EQ(selGetCurrobj(), j);
    EXPECT_EQ(svGet(kStateJointTools) & 0x200, 0x200);
    EXPECT_EQ(svGet(kStateIkOptions) & kIkOptEditTool, kIkOptEditTool);
    (void)mtoolSetActive(nullptr);
    // Leaving the tool clears its state bits and the option flag, however it was left.
    EXPECT_EQ(svGet(kStateJointTools) & 0x600, 0);
    EXPECT_EQ(svGet(kStateIkOptions) & kIkOptEditTool, 0);
    // Nothing with a joint: no tool.
    selSetCurrobj(a, 3, 0x80);
    EXPECT_EQ(ikSelectJointTool(0), 0);
}

// ---- skeleton copy and bones -------------------------------------------------

class BoneTool : public ::testing::Test {
  protected:
    // The boxes stand at x = 0, 2, 4 and 6 with joints at x = 1 and x = 3, so the fourth box has
    // neither joint nor nail.
    void SetUp() override {
        svResetAll();
        root = group();
        for (int i = 0; i < 4; ++i) {
            obj[i] = box(float(2 * i), 0, 0);
            (void)nodeAttachChild(root, obj[i]);
        }
        const float c1[3] = {1, 0, 0}, c2[3] = {3, 0, 0}, p[3] = {0, 0, 0.5f};
        (void)joint(root, obj[0], obj[1], c1, kIkRotX);
        (void)joint(root, obj[1], obj[2], c2, kIkRotX);
        (void)nail(root, obj[0], p);
    }
    void TearDown() override {
        selSetCurrobj(nullptr, 3, 0x80);
        (void)nodeDeleteTree(root);
        svResetAll();
    }
    static int32_t count(void* tree, uint16_t cls) {
        int32_t n = 0;
        for (void* c = nodeFirstSubobject(tree); c; c = nodeNextSubobject(c))
            if (nodeGetClassId(c) == cls) ++n;
        return n;
    }
    void* root = nullptr;
    void* obj[4] = {};
};

TEST_F(BoneTool, SkeletonCopyHasBonesWiredByTheJoints) {
    selSetCurrobj(root, 3, 0x80);
    void* copy = nullptr;
    ASSERT_EQ(ikMakeSkeletonCopy(&copy), 0);
    ASSERT_NE(copy, nullptr);
    // The three jointed boxes become bones; the loose fourth stays a polyhedron.
    EXPECT_EQ(count(copy, kClassBone), 3);
    EXPECT_EQ(count(copy, kClassPolyhedron), 1);
    EXPECT_EQ(count(copy, kClassJoint), 2);
    EXPECT_EQ(count(copy, kClassNail), 1);
    for (void* c = nodeFirstSubobject(copy); c; c = nodeNextSubobject(c)) {
        if (nodeGetClassId(c) != kClassJoint) continue;
        Joint* cj = static_cast<Joint*>(c);
        // The source boxes are polyhedra, so a bone here proves that the copied joint points into
        // the copy and not back to the original.
        EXPECT_EQ(nodeGetClassId(cj->object1), kClassBone);
        EXPECT_EQ(nodeGetClassId(cj->object2), kClassBone);
        EXPECT_EQ(nodeGetParentRaw(cj->object1), copy);
    }
    Joint* n = ikFindNailBelow(copy);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(nodeGetClassId(n->object1), kClassBone);
    EXPECT_FLOAT_EQ(nodeHeader(n->object1)->axes[0], 0.0f);
    // A copy of the copy keeps its bones.
    selSetCurrobj(copy, 3, 0x80);
    void* again = nullptr;
    ASSERT_EQ(ikMakeSkeletonCopy(&again), 0);
    EXPECT_EQ(count(again, kClassBone), 3);
    selSetCurrobj(nullptr, 3, 0x80);
    (void)nodeDeleteTree(again);
    (void)nodeDeleteTree(copy);
}

TEST_F(BoneTool, SkinGoesOnTheNearestEmptyBone) {
    selSetCurrobj(root, 3, 0x80);
    void* copy = nullptr;
    ASSERT_EQ(ikMakeSkeletonCopy(&copy), 0);
    selSetCurrobj(nullptr, 3, 0x80);
    (void)svSet(kStateIkDressing, 0x10);  // move only
    // This box is 1.5 away from the nearest bone, which is too far: it stays without a parent, and
    // the test must delete it.
    void* far = box(0, 1.5f, 0);
    EXPECT_EQ(ikAttachSkinToBone(copy, far), nullptr);
    EXPECT_EQ(nodeGetParentRaw(far), nullptr);
    void* near = box(2, 0.5f, 0);
    void* bone = ikAttachSkinToBone(copy, near);
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(nodeGetParentRaw(near), bone);
    // The skin started at y = 0.5 and has been moved onto the bone at (2, 0, 0).
    EXPECT_NEAR(nodeHeader(near)->axes[1], 0.0f, 1e-5);
    EXPECT_NEAR(nodeHeader(near)->axes[0], 2.0f, 1e-5);
    // That bone is no longer offered.
    void* next = box(2, 0.5f, 0);
    void* other = ikAttachSkinToBone(copy, next);
    EXPECT_NE(other, bone);
    (void)nodeDeleteTree(far);
    // A skin that found a bone is deleted with the copy; only one left over is deleted here, or it
    // would be freed twice.
    if (!other) (void)nodeDeleteTree(next);
    (void)nodeDeleteTree(copy);
}

}  // namespace
