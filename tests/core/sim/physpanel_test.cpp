// The physics panels through the state setter, as the controls drive them:
// typed fields and their undo, the pin button, the handle buttons, presets,
// erasing, winds and their strength; the handle picks and the joint tool at
// the projected points of a real view with the Wire driver, and which
// handles are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/appmain.h"
#include "core/app/display.h"
#include "core/base/atom.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/vector.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/nodes/scenelink.h"
#include "core/sim/physpanel.h"
#include "core/sim/physrun.h"
#include "core/special/metaball.h"
#include "core/ui/cmds.h"
#include "core/ui/dispres.h"
#include "core/ui/stateset.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/nav.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/scene/scenetest.h"
#include "tests/core/sim/physfixture.h"

namespace {
std::string text(int16_t i) {
    const char* t = atomGetString(svGet(i));
    return t ? t : "";
}
void type(int16_t i, const char* t) {
    stateSet(static_cast<uint16_t>(i), atomIntern(t));
}
int32_t pointCount(PhysAnim* a) {
    int32_t n = 0;
    for (ListNode* p = physActivePoints(a)->head; p->succ; p = p->succ) ++n;
    return n;
}

class PhysPanel : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        stateResetHandlers();
        physRegisterStateHandlers();
        physSceneDefaults();
        physSimReset();
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        scene = *sceneLiveHolder();
        cube = physCube(0, 0, 2, 0.5f);
        ASSERT_EQ(nodeAttachChild(scene, cube), 0);
        selSetCurrobj(cube, 1, 0);
    }
    void TearDown() override {
        (void)mtoolSetActive(nullptr);
        undoClearAll();
        physSimReset();
        selSetCurrobj(nullptr, 3, 0x80);
        void** live = sceneLiveHolder();
        if (*live) (void)nodeDeleteAndClear(live);
        stateResetHandlers();
    }
    // Any object command attaches the attribute; this one opens the panel.
    PhysAnim* attach() {
        stateSet(kStatePhysMode, 2);
        PhysAnim* a = physAttrOf(cube);
        EXPECT_NE(a, nullptr);
        return a;
    }
    void* scene = nullptr;
    Polyhedron* cube = nullptr;
};

TEST_F(PhysPanel, OpeningThePanelAttachesAndFillsIt) {
    PhysAnim* a = attach();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(svGet(kStateInfogroups6) & 0x1000);
    EXPECT_EQ(mtoolGetActiveId(), kPhysToolId);
    EXPECT_EQ(text(570), "10");
    EXPECT_EQ(svGet(571), 6500);
    EXPECT_EQ(svGet(572), 10);
    EXPECT_EQ(svGet(655), 500);
    EXPECT_EQ(text(579), "1");
    EXPECT_EQ(svGet(643), 0x3);  // buoyancy and collisions on
}

// With every handler of the program registered, the physics tool stays
// current through its own activation (it selects the object move).
TEST_F(PhysPanel, TheToolStaysWithTheProgramsHandlers) {
    stateRegisterShellCommands();
    mbRegisterStateHandlers();
    stateRegisterCommandHandlers();
    navUpdateMode(kStateEyeModes, 1, 1);  // the navigation modes as start-up leaves them
    (void)mtoolSetActive(nullptr);
    PhysAnim* a = attach();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(mtoolGetActiveId(), kPhysToolId);
    EXPECT_EQ(svGet(kStateObjectModes), 8);
    stateSet(kStatePhysMode, 8);
    EXPECT_EQ(mtoolGetActiveId(), kPhysToolId);
    EXPECT_EQ(svGet(kStatePhysMode), 8);
    EXPECT_TRUE(a->flags & kPhysInitMotion);
}

// Typed values: the field shown and the value kept.
TEST_F(PhysPanel, TypedFields) {
    PhysAnim* a = attach();
    ASSERT_NE(a, nullptr);
    struct Case {
        int16_t field;
        const char* typed;
        const char* shown;
        float PhysAnim::*value;
        float expected;
    };
    const Case cases[] = {
        {570, "0", "1", &PhysAnim::mass, 1.0f},
        {570, "-2.5", "2.5", &PhysAnim::mass, 2.5f},
        {570, "1234.56789", "1234.567", &PhysAnim::mass, 1234.56789f},
        {570, "junk", "1", &PhysAnim::mass, 1.0f},
    };
    for (const Case& k : cases) {
        type(k.field, k.typed);
        EXPECT_EQ(text(k.field), k.shown) << k.typed;
        EXPECT_FLOAT_EQ(a->*k.value, k.expected) << k.typed;
    }
    struct Number {
        int16_t field;
        uint16_t value;
        float PhysAnim::*kept;
        float expected;
    };
    const Number numbers[] = {
        {571, 8000, &PhysAnim::elasticity, 0.8f},
        {572, 15, &PhysAnim::resistance, 1.5f},
        {655, 250, &PhysAnim::friction, 0.25f},
    };
    for (const Number& k : numbers) {
        stateSet(static_cast<uint16_t>(k.field), k.value);
        EXPECT_FLOAT_EQ(a->*k.kept, k.expected) << k.field;
        EXPECT_EQ(svGet(k.field), k.value);
    }
}

// -5 as directional speed reverses the motion and shows 5; a rotation speed
// keeps the axis and scales the pair.
TEST_F(PhysPanel, SpeedsScaleTheirVectors) {
    PhysAnim* a = attach();
    ASSERT_NE(a, nullptr);
    a->initMotion[0] = 0;
    a->initMotion[1] = 2;
    type(579, "-5");
    EXPECT_EQ(text(579), "5");
    EXPECT_FLOAT_EQ(a->initMotion[1], -5.0f);
    EXPECT_FLOAT_EQ(a->initMotion[0], 0.0f);
    // A zero vector takes the x axis first.
    std::memset(a->accMotion, 0, sizeof a->accMotion);
    type(581, "3");
    EXPECT_FLOAT_EQ(a->accMotion[0], 3.0f);
    type(580, "-2");
    EXPECT_EQ(text(580), "2");
    float w[3];
    physAngularFromPair(a->initRotOrigin, a->initRotVector, w);
    EXPECT_NEAR(w[2], 2.0f, 1e-5) << "the default pair spins about -z; -2 turns it round";
    EXPECT_NEAR(w[0], 0.0f, 1e-6);
}

// Each field edit is one undo step, and redo takes it again.
TEST_F(PhysPanel, FieldEditsUndoAndRedo) {
    PhysAnim* a = attach();
    ASSERT_NE(a, nullptr);
    type(570, "5");
    stateSet(571, 2000);
    EXPECT_FLOAT_EQ(a->elasticity, 0.2f);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_FLOAT_EQ(a->elasticity, 0.65f);
    EXPECT_FLOAT_EQ(a->mass, 5.0f);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_FLOAT_EQ(a->mass, 10.0f);
    EXPECT_EQ(text(570), "10");
    ASSERT_EQ(redoStep(1), 1);
    EXPECT_FLOAT_EQ(a->mass, 5.0f);
    EXPECT_EQ(text(570), "5");
}

// "Object fixation point 1" three times: a pin, none, a pin again; the
// second button adds and takes away the second pin.
TEST_F(PhysPanel, ThePinButtons) {
    PhysAnim* a = attach();
    ASSERT_NE(a, nullptr);
    stateSet(kStatePhysMode, 1024);
    EXPECT_EQ(pointCount(a), 1);
    EXPECT_TRUE(a->flags & kPhysHasPoints);
    EXPECT_EQ(svGet(kStatePhysMode), kPhysPin1);
    stateSet(kStatePhysMode, 1024);
    EXPECT_EQ(pointCount(a), 0);
    EXPECT_FALSE(a->flags & kPhysHasPoints);
    EXPECT_EQ(svGet(kStatePhysMode), 0);
    stateSet(kStatePhysMode, 1024);
    EXPECT_EQ(pointCount(a), 1);
    stateSet(kStatePhysMode, 16384);
    EXPECT_EQ(pointCount(a), 2);
    EXPECT_EQ(svGet(kStatePhysMode), kPhysPin1 | kPhysPin2);
    stateSet(kStatePhysMode, 16384);
    EXPECT_EQ(pointCount(a), 1);
    ASSERT_NE(physPointSelected(physActivePoints(a)), nullptr);
}

// A handle button turns its vector on and edits it; pressed again, off.
TEST_F(PhysPanel, HandleButtonsToggle) {
    PhysAnim* a = attach();
    ASSERT_NE(a, nullptr);
    struct Case {
        uint16_t button;
        uint32_t flag;
        uint16_t mode;
    };
    const Case cases[] = {{8, kPhysInitMotion, 8},
                          {16, kPhysInitRotation, 16},
                          {64, kPhysAccMotion, 64},
                          {256, kPhysAccRotation, 128}};
    for (const Case& k : cases) {
        stateSet(kStatePhysMode, k.button);
        EXPECT_TRUE(a->flags & k.flag) << k.button;
        EXPECT_EQ(svGet(kStatePhysMode), k.mode) << k.button;
        EXPECT_EQ(selGetCurrobj(), a);
        stateSet(kStatePhysMode, k.button);
        EXPECT_FALSE(a->flags & k.flag) << k.button;
        EXPECT_EQ(svGet(kStatePhysMode), 0) << k.button;
    }
    stateSet(kStatePhysMode, 4);
    EXPECT_EQ(svGet(kStatePhysMode), kPhysEditCentre);
}

// Presets: the sampled volume times the material's density; the handle
// being edited is reset first.
TEST_F(PhysPanel, GlassOfSmallVolume) {
    const float edge = std::cbrt(0.002f);
    cube = physCube(3, 0, 2, 0.5f * edge, "Small");
    ASSERT_EQ(nodeAttachChild(scene, cube), 0);
    selSetCurrobj(cube, 1, 0);
    PhysAnim* a = attach();
    ASSERT_NE(a, nullptr);
    a->initMotion[1] = 4;
    a->flags |= kPhysInitMotion;
    (void)svSet(kStatePhysMode, 8);
    stateSet(644, 2);
    EXPECT_NEAR(a->mass, 0.5f, 1e-3);
    EXPECT_FLOAT_EQ(a->elasticity, 0.8f);
    EXPECT_FLOAT_EQ(a->resistance, 1.0f);
    EXPECT_FLOAT_EQ(a->friction, 0.1f);
    EXPECT_FALSE(a->flags & kPhysInitMotion);
    EXPECT_FLOAT_EQ(a->initMotion[0], 1.0f);
    EXPECT_FLOAT_EQ(a->initMotion[1], 0.0f);
    EXPECT_EQ(svGet(kStatePhysMode), 0);
}

TEST_F(PhysPanel, EraseTakesTheAttributeAway) {
    PhysAnim* a = attach();
    ASSERT_NE(a, nullptr);
    stateSet(kStatePhysMode, 2048);
    EXPECT_EQ(physAttrOf(cube), nullptr);
    EXPECT_EQ(selGetCurrobj(), cube);
    EXPECT_FALSE(svGet(kStateInfogroups6) & 0x1000);
}

// "Start (or continue) simulation" runs and pauses; with "Back objects to
// origin after stop simulation" the objects come back at once; "Rewind
// Simulation" brings them back later.
TEST_F(PhysPanel, RunAndRewindButtons) {
    PhysAnim* a = attach();
    ASSERT_NE(a, nullptr);
    (void)svSet(kStatePhysScene, kPhysSceneGround | kPhysSceneConstStep);
    (void)svSet(kStatePhysLength, 1);
    stateSet(kStatePhysMode, 4096);
    EXPECT_EQ(physSimState()->runState, kRunPaused);
    EXPECT_LT(a->centre[2], 1.5f) << "it fell";
    EXPECT_FALSE(svGet(kStatePhysMode) & kPhysModeRunning);
    stateSet(kStatePhysMode, 8192);
    EXPECT_EQ(physSimState()->runState, kRunRewound);
    EXPECT_FLOAT_EQ(a->centre[2], 2.0f);
    (void)svSet(kStatePhysScene, kPhysSceneGround | kPhysSceneConstStep | kPhysSceneBack);
    stateSet(kStatePhysMode, 4096);
    EXPECT_EQ(physSimState()->runState, kRunRewound);
    EXPECT_FLOAT_EQ(a->centre[2], 2.0f);
    EXPECT_FLOAT_EQ(cube->head.xform.m[11], 2.0f);
}

// "Set global physical wind" makes the wind, turns it off when it is
// selected and on, and on again; a wind's strength is cut to 0.1 .. 200.
TEST_F(PhysPanel, WindsAndTheirStrength) {
    stateSet(kStatePhysScene, 32);
    auto* w = static_cast<PhysWind*>(selGetCurrobj());
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(nodeGetClassId(w), kClassPhysWind);
    EXPECT_EQ(w->windFlags, kWindOn | kWindGlobal);
    float v[3];
    physWindVector(w, v);
    EXPECT_NEAR(mxMagnitude3f(v), 10.0f, 1e-4);
    EXPECT_NEAR(v[2], 0.0f, 1e-4) << "turned to blow level";
    EXPECT_NEAR(std::fabs(v[0]), std::fabs(v[1]), 1e-4) << "and half-way between x and y";
    stateSet(kStatePhysScene, 32);
    EXPECT_EQ(w->windFlags, kWindGlobal);
    EXPECT_EQ(selGetCurrobj(), nullptr);
    stateSet(kStatePhysScene, 32);
    EXPECT_EQ(selGetCurrobj(), w) << "the same wind, on again";
    EXPECT_EQ(w->windFlags, kWindOn | kWindGlobal);
    struct Case {
        const char* typed;
        const char* shown;
        float strength;
    };
    for (const Case& k : {Case{"500", "200.00", 200.0f}, Case{"0", "0.10", 0.1f}, Case{"-3", "3.00", 3.0f}}) {
        type(651, k.typed);
        EXPECT_EQ(text(651), k.shown) << k.typed;
        physWindVector(w, v);
        EXPECT_NEAR(mxMagnitude3f(v) * 0.1f, k.strength, 1e-3f * k.strength) << k.typed;
    }
    stateSet(kStatePhysScene, 64);
    auto* local = static_cast<PhysWind*>(selGetCurrobj());
    ASSERT_NE(local, w);
    EXPECT_EQ(local->windFlags, kWindOn | kWindLocal);
}

// ---- handles in a real view ----------------------------------------------------

class PhysHandles : public SceneTest {
  protected:
    static constexpr int kW = 320, kH = 240;
    void SetUp() override {
        SceneTest::SetUp();
        physSceneDefaults();
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        static const bool kClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.cbWndExtra = sizeof(void*);
            wc.lpszClassName = "PhysHandleView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "PhysHandleView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                                nullptr, nullptr);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        const float eye[3] = {6, -6, 4}, at[3] = {0, 0, 0};
        eyeInit(view->eye, eye, at, 1.0f);
        view->driver = wireCreate("Wire", view);
        ASSERT_NE(view->driver, nullptr);
        view->window = window;
        (void)SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(view));
        ASSERT_EQ(view->driver->slots.open(view->driver), 0);
        eyeUpdateProjection(view->driver, view->eye);
        cube = physCube(0, 0, 0, 0.5f);
        a = physAttach(cube);
        ASSERT_NE(a, nullptr);
    }
    void TearDown() override {
        (void)nodeDeleteTree(cube);
        view->window = nullptr;
        viewDestroyAll();
        DestroyWindow(window);
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
    }
    void screenOf(const float* p, int32_t* xy) {
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &kMxIdentity, &m);
        viewProjectPoints(&lc, &m, xy, p, 1);
    }
    int32_t hitAt(const float* p, int dx, int dy, uint16_t mode = 0) {
        int32_t xy[2];
        screenOf(p, xy);
        return physHitHandles(a, view, xy[0] + dx, xy[1] + dy, mode);
    }
    View* view = nullptr;
    HWND window = nullptr;
    Polyhedron* cube = nullptr;
    PhysAnim* a = nullptr;
};

// The pick radius is about 12.7 pixels: a squared distance below 162.
TEST_F(PhysHandles, ThePickRadius) {
    struct Case {
        int dx, dy;
        int32_t code;
    };
    const Case cases[] = {{0, 0, kPhysHandleCentre}, {12, 0, kPhysHandleCentre}, {0, -12, kPhysHandleCentre},
                          {8, 9, kPhysHandleCentre}, {9, 9, 0},   {13, 0, 0},
                          {20, 0, 0},                {0, 20, 0}};
    for (const Case& k : cases) EXPECT_EQ(hitAt(a->centre, k.dx, k.dy), k.code) << k.dx << "," << k.dy;
}

// The nearest drawn handle wins; the one being edited, still under the
// mouse, keeps the edit mode; a fixation point picked becomes the selected
// one.
TEST_F(PhysHandles, WhichHandleIsHit) {
    a->flags |= kPhysInitMotion | kPhysInitRotation | kPhysAccMotion;
    a->accMotion[0] = 0;
    a->accMotion[2] = 1.5f;
    float tip[3], rot[3], vec[3], acc[3];
    for (int i = 0; i < 3; ++i) {
        tip[i] = a->centre[i] + a->initMotion[i];
        rot[i] = a->centre[i] + a->initRotOrigin[i];
        vec[i] = rot[i] + a->initRotVector[i];
        acc[i] = a->centre[i] + a->accMotion[i];
    }
    EXPECT_EQ(hitAt(tip, 1, 1), kPhysHandleInitMotion);
    EXPECT_EQ(hitAt(rot, 0, 0), kPhysHandleInitOrigin);
    EXPECT_EQ(hitAt(vec, 0, 0), kPhysHandleInitVector);
    EXPECT_EQ(hitAt(acc, 0, 0), kPhysHandleAccMotion);
    EXPECT_EQ(hitAt(tip, 1, 1, kPhysEditInitMotion), kPhysHandleKept);
    EXPECT_EQ(hitAt(tip, 30, 30, kPhysEditInitMotion), 0);
    // An arrow that is off has no handle.
    a->flags &= ~kPhysAccMotion;
    EXPECT_NE(hitAt(acc, 0, 0), kPhysHandleAccMotion);
    // Two pins: the one clicked becomes the selected one.
    FixationPoint* p1 = physPointAdd(&a->editPoints);
    FixationPoint* p2 = physPointAdd(&a->editPoints);
    p1->type = kPointFixation | kPointSelected;
    p2->type = kPointFixation;
    p1->position[1] = -1.0f;
    p2->position[0] = -1.0f;
    a->flags |= kPhysHasPoints;
    float at[3];
    for (int i = 0; i < 3; ++i) at[i] = a->centre[i] + p2->position[i];
    EXPECT_EQ(hitAt(at, 0, 0), kPhysHandlePoint);
    EXPECT_TRUE(p2->type & kPointSelected);
    EXPECT_FALSE(p1->type & kPointSelected);
}

// A pick sets the edit mode of the handle hit; the handle being edited,
// clicked again, keeps it; with "Do not draw physics resources" nothing is
// picked.
TEST_F(PhysHandles, PickingAHandleSetsTheEditMode) {
    viewSetMain(view);
    a->flags |= kPhysInitMotion;
    float tip[3];
    for (int i = 0; i < 3; ++i) tip[i] = a->centre[i] + a->initMotion[i];
    int32_t at[2], centre[2];
    screenOf(tip, at);
    screenOf(a->centre, centre);
    (void)svSet(kStateVisibleRes, 4);
    (void)svSet(kStatePhysMode, 0);
    EXPECT_EQ(physPickHandle(a, at[0], at[1]), 1);
    EXPECT_EQ(svGet(kStatePhysMode), kPhysEditInitMotion);
    EXPECT_EQ(svGet(kStateObjectModes), 8) << "the object move drags it";
    EXPECT_EQ(physPickHandle(a, at[0] + 2, at[1]), 1);
    EXPECT_EQ(svGet(kStatePhysMode), kPhysEditInitMotion);
    EXPECT_EQ(physPickHandle(a, centre[0], centre[1]), 1);
    EXPECT_EQ(svGet(kStatePhysMode), kPhysEditCentre);
    EXPECT_EQ(physPickHandle(a, centre[0] + 20, centre[1] + 20), 0);
    EXPECT_EQ(svGet(kStatePhysMode), kPhysEditCentre);
    (void)svSet(kStateVisibleRes, 1);
    EXPECT_EQ(physPickHandle(a, at[0], at[1]), 0);
    EXPECT_EQ(physPickHandle(cube, centre[0], centre[1]), 0) << "only an attribute has handles";
}

// The physics tool drags the handle being edited with the object move: a
// drag of the initial motion's tip lengthens the vector and leaves the
// object where it was, as one undo step.
int32_t dragRight(int32_t, int32_t, uint32_t keys, DragStepFn step, void* context, int32_t) {
    for (int k = 0; k < 5; ++k) (void)step(context, 60, 0, keys);
    return 1;
}

TEST_F(PhysHandles, TheToolDragsTheHandleBeingEdited) {
    viewSetMain(view);
    (void)svSet(kStateWorldMode, kWorldBuild);
    navUpdateMode(kStateEyeModes, 1, 1);
    (void)svSet(kStateObjectModes, 8);
    navUpdateMode(kStateObjectModes, 8, 0);
    (void)svSet(312, 7);  // all three axes
    (void)svSet(313, 2);  // in world coordinates
    (void)svSet(kStateNavTools, kNavToolObject);
    (void)svSet(kStateNavSpeed, 100);
    a->flags |= kPhysInitMotion;
    (void)svSet(kStatePhysMode, kPhysEditInitMotion);
    selSetCurrobj(a, 1, 0x80);
    static ShellServices table;
    const ShellServices saved = *shellCurrent();
    table = saved;
    table.mouseTrackDrag = dragRight;
    shellInstall(&table);
    const float before[3] = {a->initMotion[0], a->initMotion[1], a->initMotion[2]};
    const Mx34 placed = cube->head.xform;
    int32_t xy[2];
    float tip[3];
    for (int i = 0; i < 3; ++i) tip[i] = a->centre[i] + a->initMotion[i];
    screenOf(tip, xy);
    (void)physToolMouse(nullptr, xy[0], xy[1], 2);
    shellInstall(&saved);
    float moved[3];
    for (int i = 0; i < 3; ++i) moved[i] = a->initMotion[i] - before[i];
    EXPECT_GT(mxMagnitude3f(moved), 0.01f) << "the tip moved";
    EXPECT_EQ(std::memcmp(&placed, &cube->head.xform, sizeof placed), 0) << "the object stays";
    EXPECT_FLOAT_EQ(a->centre[0], 0.0f);
    ASSERT_EQ(undoStep(1), 1);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(a->initMotion[i], before[i]);
    undoClearAll();
    selSetCurrobj(nullptr, 3, 0x80);
}

// A pick at a point of the main view: a handle of the attribute held is
// picked first; in the build world the held object's attribute, then the
// object under the point and its attribute; outside it nothing but the
// held attribute's handles.
TEST_F(PhysHandles, APickFindsTheHandleAtItsProjectedPoint) {
    viewSetMain(view);
    Polyhedron* other = physCube(3, 0, 0, 0.5f, "Other");
    a->flags |= kPhysInitMotion;
    float tip[3];
    for (int i = 0; i < 3; ++i) tip[i] = a->centre[i] + a->initMotion[i];
    int32_t atTip[2], atCentre[2];
    screenOf(tip, atTip);
    screenOf(a->centre, atCentre);
    ListHeader* lists[3] = {};
    viewPickLists(view, lists);
    struct Case {
        const char* what;
        void* held;
        uint16_t world;
        const int32_t* at;
        void* picked;
        uint16_t mode;
    };
    const int32_t nowhere[2] = {atCentre[0] + 90, atCentre[1] + 90};
    const Case cases[] = {
        {"the attribute, at its centre", a, kWorldBuild, atCentre, a, kPhysEditCentre},
        {"its object, at the motion's tip", cube, kWorldBuild, atTip, a, kPhysEditInitMotion},
        {"its object, outside the build world", cube, 0, atTip, cube, 0},
        {"another object, over the cube's centre", other, kWorldBuild, atCentre, a, kPhysEditCentre},
        {"another object, over nothing", other, kWorldBuild, nowhere, other, 0},
    };
    for (const Case& k : cases) {
        (void)svSet(kStateVisibleRes, 4);
        (void)svSet(kStatePhysMode, 0);
        (void)svSet(kStateWorldMode, k.world);
        pickListClear(lists[0]);
        const IRect r = {int16_t(atCentre[0] - 20), int16_t(atCentre[1] - 20), int16_t(atCentre[0] + 20),
                         int16_t(atCentre[1] + 20)};
        ASSERT_EQ(pickRectAdd(cube, &r, lists[0]), 0);
        selSetCurrobj(k.held, 1, 0x80);
        void* obj = k.held;
        physPickAt(&obj, k.at[0], k.at[1]);
        EXPECT_EQ(obj, k.picked) << k.what;
        EXPECT_EQ(svGet(kStatePhysMode), k.mode) << k.what;
        if (k.picked == a) {
            EXPECT_EQ(selGetCurrobj(), a) << k.what;
        }
    }
    pickListClear(lists[0]);
    selSetCurrobj(nullptr, 3, 0x80);
    (void)nodeDeleteTree(other);
}

// Without an object mode in the build world the physics tool's drag turns
// the eye of the view the eye mode names; the object and its attribute
// stay.
TEST_F(PhysHandles, TheToolDragsTheEyeOutsideTheObjectModes) {
    viewSetMain(view);
    ASSERT_EQ(view->id, 1);
    (void)svSet(kStateNavTools, 1);
    (void)svSet(kStateAxes, 3);
    (void)svSet(kStateNavSpeed, 100);
    (void)svSet(kStateBlobModes, 0);
    selSetCurrobj(a, 1, 0x80);
    static ShellServices table;
    const ShellServices saved = *shellCurrent();
    table = saved;
    table.mouseTrackDrag = dragRight;
    shellInstall(&table);
    struct Case {
        uint16_t world, objectModes, eyeModes;
        bool eyeMoves;
    };
    const Case cases[] = {{kWorldBuild, 0, 1, true}, {0, 8, 1, true}, {kWorldBuild, 0, 0, false}};
    for (const Case& k : cases) {
        (void)svSet(kStateWorldMode, k.world);
        (void)svSet(kStateObjectModes, k.objectModes);
        (void)svSet(kStateEyeModes, k.eyeModes);
        float eye[12];
        std::memcpy(eye, view->eye->head.axes, sizeof eye);
        const Mx34 placed = cube->head.xform;
        const PhysAnim before = *a;
        int32_t xy[2];
        screenOf(a->centre, xy);
        (void)physToolMouse(nullptr, xy[0] + 30, xy[1] + 30, 2);
        SCOPED_TRACE(testing::Message() << k.world << " " << k.objectModes << " " << k.eyeModes);
        EXPECT_EQ(std::memcmp(eye, view->eye->head.axes, sizeof eye) != 0, k.eyeMoves);
        EXPECT_EQ(std::memcmp(&placed, &cube->head.xform, sizeof placed), 0);
        EXPECT_EQ(std::memcmp(before.centre, a->centre, sizeof before.centre), 0);
        EXPECT_EQ(std::memcmp(before.initMotion, a->initMotion, sizeof before.initMotion), 0);
    }
    shellInstall(&saved);
    undoClearAll();
    selSetCurrobj(nullptr, 3, 0x80);
}

// The joint tool ties the selected point to the object clicked, at the same
// world place; clicking the same object again changes nothing, another one
// releases the old joint first.
TEST_F(PhysHandles, TheJointTool) {
    Polyhedron* other = physCube(3, 0, 0, 0.5f, "Other");
    Polyhedron* third = physCube(-3, 0, 0, 0.5f, "Third");
    PhysAnim* b = physAttach(other);
    PhysAnim* c = physAttach(third);
    FixationPoint* p = physPointAdd(&a->editPoints);
    p->type = kPointFixation | kPointSelected;
    p->position[0] = 1.0f;
    a->flags |= kPhysHasPoints;
    viewSetMain(view);
    selSetCurrobj(cube, 1, 0x80);
    auto clickOn = [&](Polyhedron* target) {
        int32_t xy[2];
        screenOf(target->head.axes, xy);
        ListHeader* lists[3] = {};
        viewPickLists(view, lists);
        pickListClear(lists[0]);
        const IRect r = {int16_t(xy[0] - 20), int16_t(xy[1] - 20), int16_t(xy[0] + 20), int16_t(xy[1] + 20)};
        ASSERT_EQ(pickRectAdd(target, &r, lists[0]), 0);
        (void)physJointToolMouse(nullptr, xy[0], xy[1], 0);
    };
    clickOn(other);
    ASSERT_EQ(p->partnerAttr, b);
    FixationPoint* q = p->partnerPoint;
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->partnerPoint, p);
    EXPECT_EQ(q->partnerAttr, a);
    EXPECT_TRUE(q->type & kPointFarEnd);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(b->centre[i] + q->position[i], a->centre[i] + p->position[i]);
    clickOn(other);
    EXPECT_EQ(p->partnerPoint, q) << "joined already: nothing changes";
    clickOn(third);
    EXPECT_EQ(p->partnerAttr, c);
    EXPECT_TRUE(listIsEmpty(&b->editPoints)) << "the old far end went";
    ListHeader* lists[3] = {};
    viewPickLists(view, lists);
    pickListClear(lists[0]);
    selSetCurrobj(nullptr, 3, 0x80);
    (void)nodeDeleteTree(other);
    (void)nodeDeleteTree(third);
}

// ---- which glyphs are drawn --------------------------------------------------

std::vector<int32_t> gPens;
std::vector<std::vector<float>> gPoints;  // world points of each figure
int32_t gPen = -1;
int32_t recordLines(LineContext*, const float* v, uint32_t n, const int32_t*, const Mx34* m, const Mx34*) {
    gPens.push_back(gPen);
    std::vector<float> pts;
    for (uint32_t i = 0; i < n; ++i) {
        float w[3];
        mxTransformPoint3f(v + 3 * i, w, m ? m : &kMxIdentity);
        pts.insert(pts.end(), w, w + 3);
    }
    gPoints.push_back(pts);
    return 1;
}
// The largest distance of a figure's points from c, and how many lie at r.
float reach(const std::vector<float>& pts, const float* c, float r, int* at) {
    float most = 0;
    *at = 0;
    for (size_t i = 0; i < pts.size(); i += 3) {
        const float d[3] = {pts[i] - c[0], pts[i + 1] - c[1], pts[i + 2] - c[2]};
        const float len = mxMagnitude3f(d);
        most = std::max(most, len);
        *at += std::fabs(len - r) < 1e-4f;
    }
    return most;
}
void setColor(DriverInstance*, uint16_t pen) {
    gPen = pen;
}
void noDirty(DriverInstance*) {}

class PhysDraw : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        physSceneDefaults();
        drv = DriverInstance{};
        std::strcpy(drv.name, "Wire");
        drv.slots.drawIndexedLines = recordLines;
        drv.slots.setColor = setColor;
        drv.slots.resetDirtyRect = noDirty;
        req = DrawContext{};
        req.driver = &drv;
        req.highlight = 1;
        cube = physCube(0, 0, 0, 0.5f);
        a = physAttach(cube);
        a->flags |= kPhysInitMotion;
    }
    void TearDown() override {
        (void)nodeDeleteTree(cube);
    }
    std::vector<int32_t> draw(uint16_t visible, bool selected, uint16_t mode) {
        (void)svSet(kStateVisibleRes, visible);
        (void)svSet(kStatePhysMode, mode);
        a->nodeFlags = selected ? (a->nodeFlags | 1u) : (a->nodeFlags & ~1u);
        gPens.clear();
        gPoints.clear();
        (void)physAnimDraw(a, &req);
        return gPens;
    }
    DriverInstance drv{};
    DrawContext req{};
    Polyhedron* cube = nullptr;
    PhysAnim* a = nullptr;
};

TEST_F(PhysDraw, WhatEachSettingShows) {
    using V = std::vector<int32_t>;
    // All resources: the arrow and the centre in their pens; the handle
    // being edited comes last, in the highlight pen.
    EXPECT_EQ(draw(4, true, 0), (V{20, 19}));
    EXPECT_EQ(draw(4, true, kPhysEditInitMotion), (V{19, 4}));
    // Not selected: only the centre, in the idle pen.
    EXPECT_EQ(draw(4, false, 0), (V{3}));
    // Only for selected objects: nothing but the handle being edited.
    EXPECT_EQ(draw(2, false, 0), (V{}));
    // "Do not draw physics resources": only the handle being edited.
    EXPECT_EQ(draw(1, true, kPhysEditInitMotion), (V{4}));
    EXPECT_EQ(draw(1, true, 0), (V{}));
}
// The glyphs' sizes: the centre's octagons of radius 0.13 inside its axis
// lines of 0.25; the arrowhead's apex at the tip and its base 0.15 behind;
// a wind's arrow to 0.852 with its pinwheel of 0.55 or its star of 0.65.
TEST_F(PhysDraw, GlyphSizes) {
    a->centre[0] = 1;
    a->initMotion[0] = 0;
    a->initMotion[2] = 2;
    ASSERT_EQ(draw(4, false, 0).size(), 1u);  // the centre alone
    int at = 0;
    EXPECT_NEAR(reach(gPoints[0], a->centre, 0.13f, &at), 0.25f, 1e-5);
    EXPECT_EQ(at, 16) << "two octagons";
    ASSERT_EQ(draw(4, true, 0).size(), 2u);  // the arrow, then the centre
    float tip[3] = {a->centre[0], a->centre[1], a->centre[2] + 2};
    const float base = std::sqrt(0.15f * 0.15f + 2 * 0.05f * 0.05f);
    EXPECT_NEAR(reach(gPoints[0], tip, base, &at), 2.0f, 1e-5) << "the shaft from the centre";
    EXPECT_EQ(at, 4) << "the square base";
    for (uint32_t flags : {kWindOn | kWindGlobal, kWindOn | kWindLocal}) {
        void* obj = nullptr;
        ASSERT_EQ(physWindCreate(&obj), 0);
        auto* w = static_cast<PhysWind*>(obj);
        w->windFlags = flags;
        gPoints.clear();
        (void)physWindDraw(w, &req);
        ASSERT_EQ(gPoints.size(), 1u);
        float top = 0, wide = 0;
        for (size_t i = 0; i < gPoints[0].size(); i += 3) {
            top = std::max(top, gPoints[0][i + 2]);
            wide = std::max(wide, std::hypot(gPoints[0][i], gPoints[0][i + 1]));
        }
        EXPECT_NEAR(top, 0.852f, 1e-5);
        EXPECT_NEAR(wide, (flags & kWindGlobal) ? 0.55f : 0.65f, 1e-5);
        // Its box is that of the pinwheel and the arrow, through its
        // transform.
        w->xform.m[3] = 2;
        BBox6 box = {{8e18f, 8e18f, 8e18f}, {-8e18f, -8e18f, -8e18f}};
        (void)nodeGetBBox(w, nullptr, &box);
        EXPECT_NEAR(box.min[0], 2 - 0.55f, 1e-5);
        EXPECT_NEAR(box.max[0], 2 + 0.55f, 1e-5);
        EXPECT_NEAR(box.max[2], 0.852f, 1e-5);
        w->windFlags = 0;
        gPoints.clear();
        (void)physWindDraw(w, &req);
        EXPECT_TRUE(gPoints.empty()) << "a wind that is off is not drawn";
        (void)nodeDeleteTree(w);
    }
}
}  // namespace
