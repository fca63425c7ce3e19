// The magnetic tool's placement in a live scene: the moving box is turned
// and moved so that its picked face lies on the anchor's picked face, and
// CGAL confirms that the two meshes touch without overlapping.
#include "tests/core/sim/magnetfixture.h"

#include <cstring>

#include "core/base/mtool.h"
#include "core/scene/nodes/nodemove.h"
#include "core/special/metaball.h"
#include "core/special/plasti.h"
#include "core/ui/shellfill.h"
#include "core/ui/stateset.h"
#include "core/view/nav.h"
#include "core/view/sceneview.h"

namespace {
using namespace magnettest;

// One placement: the turn given to the moving box as an axis and an angle in radians, then the
// indices of the faces picked on each box.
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
        // Each case starts with the tool off, so no pick from the case before can count towards
        // this one.
        magnetEnd();
        Polyhedron* moving = box(-3, 1, 2, 1, c.axis, c.angle);
        const float turn[3] = {0.3f, -1, 0.2f};
        Polyhedron* anchor = box(2, 0, 0, 2, turn, 0.4f);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), moving, 1), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), anchor, 1), 0);
        // The tool works on the object that is current when it starts, so the moving box is
        // selected before magnetStart.
        selSetCurrobj(moving, 3, 0);
        magnetStart();
        // The moving face is picked first and the anchor's second. The second pick completes the
        // pair and places the box, so the matrices are read only after it.
        ASSERT_EQ(magnetPickPolyFace(moving, c.movingFace), 0);
        ASSERT_EQ(magnetPickPolyFace(anchor, c.anchorFace), 0);
        ASSERT_EQ(magnetState.pickCount, 2);

        Mx34 wm, wa;
        // mxUnMatrix3f splits the scale and shear off into s and leaves the rest in wm and wa. The
        // picked faces' vertices already contain that part, so using the full matrix would apply
        // it twice.
        float s[6];
        mxUnMatrix3f(&moving->head.xform, &wm, s);
        mxUnMatrix3f(&anchor->head.xform, &wa, s);
        float cm[3], ca[3], nm[3], na[3];
        magnetFaceCentroid(magnetState.face[0], &wm, cm);
        magnetFaceCentroid(magnetState.face[1], &wa, ca);
        magnetFaceNormal(magnetState.face[0], &wm, nm);
        magnetFaceNormal(magnetState.face[1], &wa, na);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(cm[k], ca[k], 1e-5);
        // A dot product of -1 between the normals means the faces look straight at each other;
        // together with equal centroids they lie in one plane.
        EXPECT_NEAR(mxDProdVec3f(nm, na), -1.0, 1e-5);

        // Lifted 1e-4 off the anchor the boxes are apart; pushed 1e-4 into
        // it they meet: the contact is exact to 1e-4.
        const float zero[3] = {0, 0, 0};
        float up[3], down[3];
        // The anchor's normal points out of its face, so adding it lifts the box off and
        // subtracting it pushes the box in. Exact contact could fall either way through rounding,
        // which is why it is bracketed from both sides.
        for (int k = 0; k < 3; ++k) up[k] = 1e-4f * na[k], down[k] = -1e-4f * na[k];
        const Mesh a = worldMesh(anchor, zero);
        EXPECT_FALSE(CGAL::Polygon_mesh_processing::do_intersect(worldMesh(moving, up), a));
        EXPECT_TRUE(CGAL::Polygon_mesh_processing::do_intersect(worldMesh(moving, down), a));
        magnetEnd();
    }
}

TEST_F(Magnet, AFirstClickOnTheAnchorPicksTheMovingFaceMostNearlyOpposite) {
    const float tilt[3] = {1, 0, 0};
    // The tilt of 0.3 radian about x leaves no face exactly opposite the anchor's, yet one is
    // clearly best: its normal has a z part of cos 0.3, about 0.96, against about 0.30 for the
    // next.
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
    // Lower than any component of a unit normal, so the first face is always taken and top cannot
    // stay -1.
    float best = -2;
    for (int32_t i = 0; i < anchor->faceCount; ++i) {
        float n[3];
        // The anchor is not turned, so its local normals can be compared with world z as they are.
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
        // The moving box is tilted, so its normal has to be turned into world space. It still
        // points inwards, so the largest +z here belongs to the face that looks most nearly down.
        mxRotateVec3f(n, w, &moving->head.xform);
        if (w[2] > best) best = w[2], want = i;
    }
    ASSERT_EQ(magnetPickPolyFace(anchor, top), 0);
    // One click gives two picks: the anchor's face, and the moving face that the tool chose
    // itself.
    ASSERT_EQ(magnetState.pickCount, 2);
    // sourceIndex leads back from the tool's shape data to the face's index in the polyhedron.
    EXPECT_EQ(magnetState.face[0]->sourceIndex, want);
    EXPECT_EQ(magnetState.face[0]->poly, moving);
}

TEST_F(Magnet, PanelValuesWaitForBothFacesAndRollSwapsTheNavigationSettings) {
    (void)svSet(618, 9);
    // With no faces picked yet both commands are dropped, and the states keep the 9 and the 1 they
    // had.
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
    // The tool keeps the angle in radians and its sine beside the state: 30 degrees is 0.5235988,
    // with a sine of 0.5.
    EXPECT_NEAR(magnetState.snapAngle, 0.5235988, 1e-6);
    EXPECT_NEAR(magnetState.snapSin, 0.5, 1e-6);

    (void)svSet(313, 1), (void)svSet(312, 7);
    magnetPanelCommand(619, 4);  // from exactly 2: slide becomes roll
    EXPECT_EQ(svGet(619), 4);
    // State 313 goes from 1 to 2 for the roll, and the 1 has to come back when sliding is chosen
    // again.
    EXPECT_EQ(svGet(313), 2);
    magnetPanelCommand(619, 2);
    EXPECT_EQ(svGet(619), 2);
    EXPECT_EQ(svGet(313), 1);
    (void)svSet(619, 3);
    // State 619 is 3 here, the slide's 2 plus the low bit for snap. Choosing 4 keeps that bit and
    // gives 5, and since the old value was not exactly 2, state 313 is left alone.
    magnetPanelCommand(619, 4);  // slide with snap: 5, no swap
    EXPECT_EQ(svGet(619), 5);
    EXPECT_EQ(svGet(313), 1);
}

TEST_F(Magnet, StateChangesOutsideTheToolsListSwitchItOff) {
    struct Change {
        uint16_t index, value;
        bool staysOn;
    };
    // Several states appear twice with different values, because the verdict can depend on the
    // value and not just on the state: 10 set to 1 keeps the tool, 10 set to 2 ends it.
    const Change changes[] = {
        {20, 0, true},  {10, 1, true},   {10, 2, false}, {38, 5, true},   {70, 16, true},
        {70, 3, false}, {551, 64, true}, {551, 0, false}, {617, 0x200, true}, {617, 4, false},
        {306, 1, true}, {450, 0, true},  {452, 0, false}, {100, 1, false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << c.index << " = " << c.value);
        magnetEnd();
        // The previous change may have ended the tool, so it is started afresh for each one.
        magnetStart();
        magnetOnUiChange(c.index, c.value);
        // Bit 0x40 of state 551 is set as long as the tool is on.
        EXPECT_EQ((svGet(551) & 0x40) != 0, c.staysOn);
    }
    // An eye button suspends the motion; a motion chosen afterwards brings
    // the coordinate system back.
    magnetEnd();
    magnetStart();
    // The count is set by hand, with no faces behind it, only to get past the check for both
    // picks. It goes back to 0 at the end of the test, before anything else can rely on it.
    magnetState.pickCount = 2;
    (void)svSet(313, 4);
    magnetOnUiChange(306, 1);
    // The low three bits of state 587 hold the chosen motion; none of them set means it is
    // suspended.
    EXPECT_EQ(svGet(587) & 7, 0);
    (void)svSet(313, 2);
    magnetPanelCommand(587, 1);
    // State 313 was changed to 2 during the suspension. The 4 comes back, so the value was
    // remembered when the eye button was pressed.
    EXPECT_EQ(svGet(313), 4);
    EXPECT_EQ(svGet(587), 1);
    magnetState.pickCount = 0;
}

TEST_F(Magnet, ASkewedMovingBoxIsPlacedOnTheAnchorToo) {
    // The moving box's matrix scales and shears: the shape data hold its
    // vertices with that part applied, the working matrix the rest.
    const float shears[][3] = {{0.4f, 0, 0}, {0, 0.3f, -0.2f}, {0.25f, -0.5f, 0.35f}};
    for (const auto& h : shears) {
        SCOPED_TRACE(testing::Message() << h[0] << " " << h[1] << " " << h[2]);
        magnetEnd();
        Polyhedron* moving = box(-3, 1, 2, 1, nullptr, 0);
        Mx34& m = moving->head.xform;
        // Scales of 1.5 and 0.7 on the diagonal and the three shears above it. The matrix is
        // written before the box is inserted and picked, so the tool sees it skewed from the
        // start.
        m.m[0] = 1.5f, m.m[1] = h[0], m.m[2] = h[1], m.m[6] = h[2], m.m[10] = 0.7f;
        const float turn[3] = {0.3f, -1, 0.2f};
        Polyhedron* anchor = box(2, 0, 0, 2, turn, 0.4f);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), moving, 1), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), anchor, 1), 0);
        selSetCurrobj(moving, 3, 0);
        magnetStart();
        ASSERT_EQ(magnetPickPolyFace(moving, 2), 0);
        ASSERT_EQ(magnetPickPolyFace(anchor, 4), 0);
        ASSERT_EQ(magnetState.pickCount, 2);
        // The contact is taken from the matrices as they stand after the placement, and its anchor
        // normal gives the direction for the touch test.
        expectTouching(moving, anchor, contactNow().na);
        magnetEnd();
    }
}

// Two boxes drawn in the view, the first current; clicks go to the face
// centroids on the screen.
class MagnetView : public Magnet {
  protected:
    Polyhedron* moving = nullptr;
    Polyhedron* anchor = nullptr;
    // The shell's handlers are needed for the base set-up. After the scene is drawn they are
    // replaced by those of the navigation and the magnet tool, and the tool starts last, when the
    // moving box is current.
    void SetUp() override {
        // The state setter with its handlers (an earlier view test may have
        // left the defaults installed).
        uiShellInstall();
        Magnet::SetUp();
        magnetEnd();
        const float tilt[3] = {0, 0, 1};
        moving = box(-1, -4, 0.5f, 1, tilt, 0.3f);
        const float turn[3] = {1, 1, 0};
        anchor = box(2, 2, 0, 2, turn, 0.2f);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), moving, 1), 0);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), anchor, 1), 0);
        selSetCurrobj(moving, 3, 0);
        viewsRedrawScene();
        stateResetHandlers();
        navRegisterStateHandlers();
        magnetRegisterStateHandlers();
        magnetStart();
    }
    // The tool is ended while its handlers and both boxes still exist, and only then does the base
    // fixture take the scene down.
    void TearDown() override {
        magnetEnd();
        stateResetHandlers();
        Magnet::TearDown();
    }
    // Averages the face's corners in the object's own coordinates and projects the result with its
    // current matrix. A point obtained before the object moved is therefore stale and must be
    // asked for again.
    std::pair<int32_t, int32_t> faceOnScreen(Polyhedron* p, int32_t face) {
        const PolyFace* f = p->faces[face];
        float c[3] = {0, 0, 0};
        for (int16_t k = 0; k < f->count; ++k)
            for (int q = 0; q < 3; ++q) c[q] += p->vertices[3 * f->corners[k].vertex + q] / f->count;
        return screenOf(&p->head.xform, c);
    }
    // The pointer comes over the face, then clicks it.
    void hoverAndClick(Polyhedron* p, int32_t face) {
        // The point is computed at the moment of the click, so it also holds for a box that was
        // placed before.
        const auto [x, y] = faceOnScreen(p, face);
        (void)mtoolHover(x, y, 0);
        (void)magnetPickClick(mtoolGetActive(), x, y, 0);
    }
    static bool highlighted(Polyhedron* p, int32_t face) {
        // True only if this face is the single selected one. An object with no face selection
        // child counts as not highlighted.
        auto* sel = static_cast<FaceSelection*>(nodeFindChild(p, kClassFaceSelection));
        return sel && sel->selectedCount == 1 && sel->faceFlags[face];
    }
};

TEST_F(MagnetView, TwoClicksInTheViewLayTheMovingFaceOnTheAnchorsFace) {
    const float towardEye[3] = {0, -1, 0}, up[3] = {0, 0, 1};
    // The faces are chosen to be visible, one towards the eye and one on top, since a click at the
    // centroid of a hidden face would hit whatever lies in front.
    const int32_t fm = faceToward(moving, towardEye), fa = faceToward(anchor, up);
    ASSERT_EQ(mtoolGetActiveId(), magnetPickToolDesc.id);

    // Hovering highlights the face under the pointer and makes its object
    // current.
    const auto [ax, ay] = faceOnScreen(anchor, fa);
    (void)mtoolHover(ax, ay, 0);
    EXPECT_TRUE(highlighted(anchor, fa));
    EXPECT_EQ(selGetCurrobj(), anchor);
    const auto [mx, my] = faceOnScreen(moving, fm);
    (void)mtoolHover(mx, my, 0);
    // Leaving an object removes its face selection node altogether, not just the flag of the face.
    EXPECT_EQ(nodeFindChild(anchor, kClassFaceSelection), nullptr);
    EXPECT_TRUE(highlighted(moving, fm));
    EXPECT_EQ(selGetCurrobj(), moving);

    hoverAndClick(moving, fm);
    EXPECT_EQ(magnetState.pickCount, 1);
    hoverAndClick(anchor, fa);
    ASSERT_EQ(magnetState.pickCount, 2);
    EXPECT_EQ(magnetState.face[0]->sourceIndex, fm);
    EXPECT_EQ(magnetState.face[1]->sourceIndex, fa);
    // The second pick switches from the pick tool to the move tool, and the moving box becomes
    // current again although the pointer was last over the anchor.
    EXPECT_EQ(mtoolGetActiveId(), magnetMoveToolDesc.id);
    EXPECT_EQ(selGetCurrobj(), moving);
    const Contact c = contactNow();
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.cm[k], c.ca[k], 1e-5);
    expectTouching(moving, anchor, c.na);

    // Ending the tool leaves no highlight behind.
    magnetEnd();
    EXPECT_EQ(nodeFindChild(moving, kClassFaceSelection), nullptr);
    EXPECT_EQ(nodeFindChild(anchor, kClassFaceSelection), nullptr);
}

TEST_F(MagnetView, ClicksOnEmptySpaceOrTheSameObjectTwicePickNothingMore) {
    (void)magnetPickClick(mtoolGetActive(), 2, 2, 0);
    EXPECT_EQ(magnetState.pickCount, 0);
    const float towardEye[3] = {0, -1, 0};
    const int32_t fm = faceToward(moving, towardEye);
    hoverAndClick(moving, fm);
    hoverAndClick(moving, fm);
    // The second click falls on the object already picked, so it does not count as the anchor and
    // the pick tool stays active.
    EXPECT_EQ(magnetState.pickCount, 1);
    EXPECT_EQ(mtoolGetActiveId(), magnetPickToolDesc.id);
}

TEST_F(MagnetView, ThePanelReachesTheToolThroughTheStateSetterAndTheEndRestoresNavigation) {
    // The tool is switched off first, so that the settings noted in before are the user's own and
    // not the tool's.
    magnetEnd();
    navUpdateMode(0, 0, 1);
    stateSet(313, 4);
    stateSet(312, 3);
    NavModeSettings before{}, after{};
    navGetSettings(&before);
    (void)svSet(618, 9);
    magnetStart();
    // Here the values go through stateSet, so this also checks that the registered handlers pass
    // them on to the tool.
    stateSet(618, 30);  // before both faces: not stored
    EXPECT_EQ(svGet(618), 9);
    const float towardEye[3] = {0, -1, 0}, up[3] = {0, 0, 1};
    hoverAndClick(moving, faceToward(moving, towardEye));
    hoverAndClick(anchor, faceToward(anchor, up));
    ASSERT_EQ(magnetState.pickCount, 2);
    stateSet(618, 30);
    EXPECT_EQ(svGet(618), 30);
    EXPECT_NEAR(magnetState.snapSin, 0.5, 1e-6);
    stateSet(619, 4);
    EXPECT_EQ(svGet(619), 4);
    EXPECT_EQ(svGet(313), 2);
    magnetEnd();
    navGetSettings(&after);
    // The whole settings record is compared, so anything the tool changed and did not put back
    // shows up, not just the coordinate system.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(after.coordSystem[0], 4);
}

TEST_F(MagnetView, UndoStepsBackDragByDragAndTheLastUndoEndsTheTool) {
    // The matrices are kept as copies, because the box's own one changes with each step.
    const Mx34 start = moving->head.xform;
    const float towardEye[3] = {0, -1, 0}, up[3] = {0, 0, 1};
    hoverAndClick(moving, faceToward(moving, towardEye));
    hoverAndClick(anchor, faceToward(anchor, up));
    ASSERT_EQ(magnetState.pickCount, 2);
    const Mx34 placed = moving->head.xform;
    (void)svSet(536, 1);    // the object navigation tool
    (void)svSet(318, 100);  // at full speed
    const auto [x, y] = faceOnScreen(moving, magnetState.face[0]->sourceIndex);
    // The path lists the pointer positions of the drag in screen pixels, absolute and not relative
    // to each other.
    gDragPath = {{x + 10, y}, {x + 20, y + 4}};
    ASSERT_EQ(magnetMoveDrag(mtoolGetActive(), x, y, 2), 0);
    const Mx34 first = moving->head.xform;
    gDragPath = {{x - 6, y + 15}};
    ASSERT_EQ(magnetMoveDrag(mtoolGetActive(), x, y, 2), 0);
    // After two drags the box must still touch the anchor: the motion slides it on the face and
    // does not lift it off.
    expectTouching(moving, anchor, contactNow().na);
    auto expectAt = [&](const Mx34& m) {
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(moving->head.xform.m[k], m.m[k], 1e-4) << k;
    };
    // Sums the change over all 12 matrix entries. Without a real move the undo checks below would
    // pass even if undo did nothing.
    float moved = 0;
    for (int k = 0; k < 12; ++k) moved += std::fabs(first.m[k] - placed.m[k]);
    EXPECT_GT(moved, 0.01f);

    // Three steps are expected, newest first: the second drag, the first drag, then the placement
    // itself. Only the last one switches the tool off.
    ASSERT_EQ(undoStep(1), 1);
    expectAt(first);
    ASSERT_EQ(undoStep(1), 1);
    expectAt(placed);
    EXPECT_NE(svGet(551) & 0x40, 0);
    ASSERT_EQ(undoStep(1), 1);
    expectAt(start);
    EXPECT_EQ(svGet(551) & 0x40, 0);
}

TEST_F(MagnetView, AMetaballRootWhoseConversionIsRefusedEndsTheTool) {
    magnetEnd();
    void* group = nullptr;
    ASSERT_EQ(mbGroupCreate(&group), 0);
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), group, 1), 0);
    selSetCurrobj(group, 3, 0);
    (void)mtoolSetActive(nullptr);  // as the object tool would be
    magnetStart();
    // The tool accepts the group as its object at the start; the question about converting it
    // comes only with the first hover.
    ASSERT_EQ(magnetState.root, group);
    headlessClearMessageBoxes();
    // The answers are used in order, the first for the conversion question and the second for the
    // message that follows, so both are queued before the hover that opens the boxes.
    headlessQueueMessageBoxAnswer(IDNO);  // no conversion
    headlessQueueMessageBoxAnswer(IDOK);
    (void)mtoolHover(5, 5, 0);
    EXPECT_EQ(svGet(551) & 0x40, 0);
    ASSERT_EQ(headlessMessageBoxCount(), 2u);
    EXPECT_EQ(headlessMessageBoxAt(1)->text,
              "Cannot deal with Unconverted Metaball objects, leaving the tool");
}

// A PlastiForm object under the pointer is offered for conversion: taken,
// its polyhedron becomes the tool's object and the tool goes on; refused,
// the tool says why and ends (the object was the one it works on).
TEST_F(MagnetView, APlastiFormObjectIsConvertedOrTheToolEnds) {
    struct Case {
        int32_t answer;
        bool converted;
    };
    for (const Case& k : {Case{IDYES, true}, Case{IDNO, false}}) {
        SCOPED_TRACE(k.converted);
        magnetEnd();
        (void)svSet(kStatePlastiformResolution, 5);
        Polyhedron* source = primCreateCube(1, 2, 2, 2);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), source, 1), 0);
        FaceSelection* sel = nullptr;
        ASSERT_GE(faceSelCreate(source, &sel), 0);
        (void)faceSelSetAll(sel, 1);
        // The cube with all its faces selected must be current, since the conversion to a
        // PlastiForm object works from the selection and leaves the new object current.
        selSetCurrobj(source, 3, 0);
        ASSERT_EQ(plastiCreateFromSelection(), 1);
        void* plasti = selGetCurrobj();
        ASSERT_EQ(nodeGetClassId(plasti), kClassPlastiForm);
        (void)mtoolSetActive(nullptr);
        magnetStart();
        ASSERT_EQ(magnetState.root, plasti);
        headlessClearMessageBoxes();
        headlessQueueMessageBoxAnswer(k.answer);
        // This answer is needed only after a refusal. When the conversion is accepted, a single
        // box appears.
        headlessQueueMessageBoxAnswer(IDOK);
        (void)mtoolHover(5, 5, 0);
        if (k.converted) {
            // The body is fetched again from the selection, since the conversion replaces the
            // object and the old pointer must not be used after it.
            void* body = selGetCurrobj();
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(nodeGetClassId(body), kClassPolyhedron);
            EXPECT_EQ(plastiFindObject(body), nullptr);
            EXPECT_EQ(magnetState.root, body);
            EXPECT_EQ(svGet(551) & 0x40, 0x40) << "the tool goes on";
            EXPECT_EQ(headlessMessageBoxCount(), 1u);
        } else {
            EXPECT_EQ(svGet(551) & 0x40, 0);
            ASSERT_EQ(headlessMessageBoxCount(), 2u);
            EXPECT_EQ(headlessMessageBoxAt(1)->text, "Cannot deal with Unconverted Plastiform objects, leaving the tool");
            EXPECT_NE(plastiFindObject(plasti), nullptr) << "the object stays as it was";
        }
    }
}

TEST_F(MagnetView, TheToolButtonReachesTheToolThroughThePanelsHandler) {
    // With the tool off first, the bit checked below can only come from the handler.
    magnetEnd();
    // Runs the handler registered for state 587 with a change of state 551: 1 switches the tool
    // on, and 0 further down switches it off.
    ASSERT_EQ(stateRunHandler(587, 551, 1), 0);
    EXPECT_EQ(svGet(551) & 0x40, 0x40);
    EXPECT_EQ(mtoolGetActiveId(), magnetPickToolDesc.id);
    ASSERT_EQ(stateRunHandler(587, 551, 0), 0);
    EXPECT_EQ(svGet(551) & 0x40, 0);
}

}  // namespace
