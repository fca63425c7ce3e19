// The Deform Object tool on a cube: the lattice it fits and leaves, the
// floors a resize drag adds, the option and pick-mode handlers, and the
// drawing services it answers while a lattice is edited; through a Wire
// view, the record's handles under the cursor and the eye and object drags
// of the navigation modes.
#include "core/model/deform/deformtool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/base/atom.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/model/deform.h"
#include "core/model/deform/deformlink.h"
#include "core/model/deform/lattice.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/special/metaball.h"
#include "platform/win32/backend/headless.h"
#include "tests/core/model/viewfixture.h"

namespace {
class DeformToolTest : public ::testing::Test {
  protected:
    Polyhedron* cube = nullptr;
    void SetUp() override {
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        (void)selSetCurrobj(cube, 3, 0);
        headlessClearMessageBoxes();
    }
    void TearDown() override {
        (void)mtoolSetActive(nullptr);
        (void)selSetCurrobj(nullptr, 3, 0);
        undoClearAll();
        (void)nodeDeleteTree(cube);
    }
    Lattice* lattice() { return static_cast<Lattice*>(nodeFindChild(cube, kClassLattice)); }
};

TEST_F(DeformToolTest, ActivatingFitsALatticeAndLeavingDropsAnUnusedOne) {
    EXPECT_EQ(deformSelectTool(0), 1);
    ASSERT_EQ(deformSelectTool(1), 1);
    EXPECT_EQ(mtoolGetActiveId(), 0x75);
    Lattice* lat = lattice();
    ASSERT_NE(lat, nullptr);
    EXPECT_EQ(deformGetActive(cube), lat);
    EXPECT_EQ(deformGetActive(nullptr), nullptr);
    EXPECT_EQ(svGet(kStateDeformTool), 0x1000);
    EXPECT_EQ(svGet(kStateDeformPick), 0x08);
    EXPECT_EQ(svGet(kStateObjectModes), 0x2000);  // Pull / Push
    EXPECT_TRUE(svGet(kStateDeformOptions) & 0x0800);
    EXPECT_EQ(deformIsActiveOn(cube), (cube->head.flags & kNodeSelected) ? 1 : 0);
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(lattice(), nullptr);  // floors 2, 2, 2 and no keys
    EXPECT_EQ(deformGetActive(cube), nullptr);
    EXPECT_EQ(svGet(kStateDeformTool) & 0x1000, 0);
}

// A lattice with other floors, or with keys, stays when the tool goes.
TEST_F(DeformToolTest, ALatticeWithKeysOrOtherFloorsStays) {
    for (int keyed = 0; keyed < 2; ++keyed) {
        SCOPED_TRACE(keyed);
        ASSERT_EQ(deformSelectTool(1), 1);
        Lattice* lat = lattice();
        ASSERT_NE(lat, nullptr);
        if (keyed) {
            AnimTrack* t = nullptr;
            ASSERT_EQ(animAddTrack(lat, kFtDeform, &t), 0);
            AnimSegment* s = animTrackGetSegment(t, lat, 0);
            ASSERT_NE(s, nullptr);
            ASSERT_NE(animSegAddFrame(s, 10, kFtDeform), nullptr);
            EXPECT_EQ(deformLatticeHasKeys(lat), 1);
        } else {
            lat->floors[0] = 3;
            ASSERT_EQ(deformLatticeBuildGrid(lat), 0);
        }
        (void)mtoolSetActive(nullptr);
        EXPECT_EQ(lattice(), lat);
        (void)nodeDeleteTree(lat);
    }
}

// In resize mode 200 pixels to the right with the right button add one
// floor along S; 100 add none, and the next 100 one.
TEST_F(DeformToolTest, ResizeDragsAddWholeFloors) {
    ASSERT_EQ(deformSelectTool(1), 1);
    Lattice* lat = lattice();
    ASSERT_NE(lat, nullptr);
    DeformToolData* d = deformToolData();
    ASSERT_NE(d, nullptr);
    const struct {
        uint16_t pick;
        uint32_t keys;
        int32_t dx, dy;
        int16_t floors[3];  // after the step
    } kCases[] = {
        {0x08, 2, 200, 0, {3, 2, 2}},  // right button: S and T
        {0x08, 2, 100, 0, {3, 2, 2}},  // half a floor kept
        {0x08, 2, 100, 0, {4, 2, 2}},
        {0x08, 2, 0, -200, {4, 3, 2}},  // up: T grows
        {0x08, 1, 100, -100, {4, 3, 3}},  // left button: U by dx - dy
        {0x10, 0, -400, 0, {2, 3, 3}},    // the S plane only
        {0x10, 0, -1000, 0, {1, 3, 3}},   // never below one
        {0x08, 3, 100, -100, {2, 4, 3}},  // both buttons: one amount for S and T
    };
    for (int a = 0; a < 3; ++a) {
        d->stepSizes[a] = 1;
        d->residuals[a] = 0;
    }
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy);
        (void)svSet(kStateDeformPick, c.pick);
        EXPECT_EQ(deformToolResizeStep(lat, c.dx, c.dy, c.keys), 0);
        EXPECT_EQ(lat->floors[0], c.floors[0]);
        EXPECT_EQ(lat->floors[1], c.floors[1]);
        EXPECT_EQ(lat->floors[2], c.floors[2]);
        EXPECT_EQ(lat->pointCount, uint32_t((lat->floors[0] * lat->subdiv[0] + 1) *
                                            (lat->floors[1] * lat->subdiv[1] + 1) *
                                            (lat->floors[2] * lat->subdiv[2] + 1)));
    }
}

TEST_F(DeformToolTest, OptionsAndPickModesAreExclusiveChoices) {
    ASSERT_EQ(deformSelectTool(1), 1);
    Lattice* lat = lattice();
    ASSERT_NE(deformRecSelectPoint(lat, 3, 3, 3), nullptr);
    deformOptionCommand(kStateDeformOptions, 0x1000, 0);
    EXPECT_EQ(svGet(kStateDeformOptions) & 0x1800, 0x1000);
    EXPECT_EQ(lat->pickedHandle, 2);  // the centre handle
    deformOptionCommand(kStateDeformOptions, 0x0800, 0);
    EXPECT_EQ(svGet(kStateDeformOptions) & 0x1800, 0x0800);
    EXPECT_EQ(lat->pickedHandle, kLatticeNoHandle);
    deformOptionCommand(kStateDeformOptions, 0x0200, 0);
    EXPECT_TRUE(svGet(kStateDeformOptions) & 0x0200);
    deformOptionCommand(kStateDeformOptions, 0x0200, 0);
    EXPECT_FALSE(svGet(kStateDeformOptions) & 0x0200);
    deformOptionCommand(kStateDeformOptions, 0x4000, 0);
    deformOptionCommand(kStateDeformOptions, 0x0008, 0);
    EXPECT_EQ(svGet(kStateDeformOptions) & 0x4008, 0x0008);
    deformOptionCommand(kStateDeformOptions, 0x0008, 0);
    EXPECT_EQ(svGet(kStateDeformOptions) & 0x4008, 0);
    deformOptionCommand(kStateDeformDraw, 0x02, 0);
    deformOptionCommand(kStateDeformDraw, 0x20, 0);
    EXPECT_EQ(svGet(kStateDeformDraw), 0x22);
    // A new pick mode drops the record.
    deformOptionCommand(kStateDeformPick, 0x20, 0);
    EXPECT_EQ(svGet(kStateDeformPick), 0x20);
    EXPECT_EQ(nodeFindChild(lat, kClassDeformRecord), nullptr);
}

// The affected-edge list the polyhedron draws comes from its link to the
// edited lattice.
TEST_F(DeformToolTest, DrawEdgesComeFromTheEditedLattice) {
    EXPECT_EQ(deformGetDrawEdges(cube), nullptr);
    ASSERT_EQ(deformSelectTool(1), 1);
    Lattice* lat = lattice();
    DeformLink* l = deformFindLink(cube, lat);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(deformBuildDrawEdges(cube, lat), 0);
    EXPECT_EQ(deformGetDrawEdges(cube), l->drawEdges);
}

// Erasing while the tool edits the lattice greys the deformation key
// filter; fitting a new lattice enables it again.
TEST_F(DeformToolTest, TheDeformationKeyFilterFollowsTheLattice) {
    ASSERT_EQ(deformSelectTool(1), 1);
    ASSERT_NE(lattice(), nullptr);
    EXPECT_EQ(svIsDisabled(kStateKeyBits, 0x10), 0);
    EXPECT_EQ(deformToolEvent(mtoolGetActive(), kToolMayErase, 0, 0, 0), 0);
    EXPECT_EQ(lattice(), nullptr);
    EXPECT_NE(svIsDisabled(kStateKeyBits, 0x10), 0);
    (void)selSetCurrobj(cube, 3, 0);
    ASSERT_EQ(deformSelectTool(1), 1);
    ASSERT_NE(lattice(), nullptr);
    EXPECT_EQ(svIsDisabled(kStateKeyBits, 0x10), 0);
}

// Option 0x400 turns the cube's dynamic quadrangle subdivision on and off
// in its deformation flags; a newly fitted lattice takes the cube's.
TEST_F(DeformToolTest, QuadSubdivisionFollowsTheOption) {
    ASSERT_EQ(deformSelectTool(1), 1);
    Lattice* lat = lattice();
    ASSERT_NE(lat, nullptr);
    lat->floors[0] = 3;  // kept when the tool goes
    auto* flags = static_cast<DeformFlags*>(nodeFindChild(cube, kClassDeformFlags));
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->flags & kDeformFlagsQuadSubdiv, 0);
    deformOptionCommand(kStateDeformOptions, 0x0400, 0);
    EXPECT_TRUE(svGet(kStateDeformOptions) & 0x0400);
    EXPECT_TRUE(flags->flags & kDeformFlagsQuadSubdiv);
    (void)mtoolSetActive(nullptr);
    (void)svSet(kStateDeformOptions, 0);
    ASSERT_EQ(deformSelectTool(1), 1);  // the option comes back from the cube
    EXPECT_TRUE(svGet(kStateDeformOptions) & 0x0400);
    deformOptionCommand(kStateDeformOptions, 0x0400, 0);
    EXPECT_FALSE(svGet(kStateDeformOptions) & 0x0400);
    EXPECT_EQ(flags->flags & kDeformFlagsQuadSubdiv, 0);
}

// The Wire view over a cube in the scene with the tool's lattice on it.
class DeformToolViewTest : public WireViewTest {
  protected:
    Polyhedron* cube = nullptr;
    Lattice* lat = nullptr;
    void SetUp() override {
        WireViewTest::SetUp();
        cube = primCreateCube(1, 2, 2, 2);
        ASSERT_NE(cube, nullptr);
        (void)viewActivate(view);  // as a press in its window makes it
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        selSetCurrobj(cube, 3, 0);
        ASSERT_EQ(deformSelectTool(1), 1);
        lat = static_cast<Lattice*>(nodeFindChild(cube, kClassLattice));
        ASSERT_NE(lat, nullptr);
    }
    // Close enough for the grid points to lie well apart on the screen.
    void eyePlace(float* eye, float* at) override {
        const float e[3] = {2, -3.5f, 4}, a[3] = {0, 0, 1};
        for (int k = 0; k < 3; ++k) eye[k] = e[k], at[k] = a[k];
    }
    std::pair<int32_t, int32_t> at(const float* p) { return screenOf(&lat->head.xform, p); }
    const float* point(uint32_t i) { return lat->points + 3 * i; }
};

// Over the record's points and axis lines the handle code and the point
// the drag takes; elsewhere, or without the sharpness handles, none.
TEST_F(DeformToolViewTest, RecordHandlesUnderTheCursor) {
    // The middle of the top face's grid: S and T neighbours on both sides.
    const int32_t n = 2 * lat->subdiv[0];
    ASSERT_NE(deformRecSelectPoint(lat, int16_t(n / 2), int16_t(n / 2), int16_t(n)), nullptr);
    auto* r = static_cast<DeformRecord*>(nodeFindChild(lat, kClassDeformRecord));
    ASSERT_NE(r, nullptr);
    const uint32_t c = r->centrePoint, row = uint32_t(n + 1);
    auto mid = [this](uint32_t p, uint32_t q, float* out) {
        for (int k = 0; k < 3; ++k) out[k] = 0.6f * point(p)[k] + 0.4f * point(q)[k];
        return out;
    };
    float m1[3], m2[3];
    const struct {
        const float* where;
        uint16_t code;
        uint32_t point;
    } cases[] = {
        {point(c), kLatticeNoHandle, c},
        {point(c + 1), 32, c + 1},
        {point(c - row), 32, c - row},
        {mid(c, c + 1, m1), 64, c + 1},        // on the S line
        {mid(c, c - row, m2), 128, c - row},  // on the T line
    };
    (void)svSet(kStateDeformOptions, 0x0801);
    for (const auto& k : cases) {
        const auto [x, y] = at(k.where);
        SCOPED_TRACE(testing::Message() << x << "," << y);
        uint32_t got = 0xFFFFFFFF;
        EXPECT_EQ(deformPickRecordHandle(r, view, x, y, 2, &got), k.code);
        EXPECT_EQ(got, k.point);
    }
    uint32_t got = 0;
    EXPECT_EQ(deformPickRecordHandle(r, view, 2, 2, 2, &got), 0);
    const auto [x, y] = at(point(c + 1));
    (void)svSet(kStateDeformOptions, 0x1001);
    EXPECT_EQ(deformPickRecordHandle(r, view, x, y, 2, &got), 0);
}

// The mesh as the last step of a scripted drag leaves it, before the drag
// ends.
inline Polyhedron* gWatched = nullptr;
inline std::vector<float> gDuringDrag;
int32_t watchedDrag(int32_t x, int32_t y, uint32_t keys, DragStepFn step, void* context, int32_t mode) {
    const int32_t rc = scriptedDrag(x, y, keys, step, context, mode);
    gDuringDrag.assign(gWatched->vertices, gWatched->vertices + 3 * gWatched->vertexCount);
    return rc;
}

// A finer cube, whose inner vertices tell the two passes apart.
class DeformDragTest : public DeformToolViewTest {
  protected:
    Polyhedron* fine = nullptr;
    void SetUp() override {
        DeformToolViewTest::SetUp();
        (void)mtoolSetActive(nullptr);
        fine = primCreateCube(4, 2, 2, 2);
        ASSERT_NE(fine, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), fine, 1), 0);
        selSetCurrobj(fine, 3, 0);
        ASSERT_EQ(deformSelectTool(1), 1);
        lat = static_cast<Lattice*>(nodeFindChild(fine, kClassLattice));
        ASSERT_NE(lat, nullptr);
        ShellServices s = *shellCurrent();
        s.mouseTrackDrag = watchedDrag;
        shellInstall(&s);
        gWatched = fine;
    }
    std::vector<float> mesh() const { return {fine->vertices, fine->vertices + 3 * fine->vertexCount}; }
    // The deformation of the lattice as it stands, by the pass of that degree.
    std::vector<float> pass(bool linear) {
        const uint16_t saved = lat->latticeFlags;
        if (linear) lat->latticeFlags |= kLatticeLinear;
        deformMarkLinksPendingTree(fine, lat);
        deformApplyTree(fine, lat);
        lat->latticeFlags = saved;
        return mesh();
    }
};

// A control point's drag shows the trilinear deformation while it runs and
// the full Bernstein one from mouse-up; with real-time deformation
// (option 0x200) the full one throughout.
TEST_F(DeformDragTest, ControlPointDragsPreviewAtDegreeOneUnlessRealTime) {
    (void)svSet(kStateNavTools, 1);
    (void)svSet(kStateAxes, 3);
    (void)svSet(kStateNavSpeed, 100);
    const int16_t n = int16_t(2 * lat->subdiv[0]);
    for (const bool realTime : {false, true}) {
        SCOPED_TRACE(realTime ? "real time" : "preview");
        const uint16_t opts = svGet(kStateDeformOptions);
        (void)svSet(kStateDeformOptions, uint16_t(realTime ? opts | 0x0200 : opts & ~0x0200));
        (void)svSet(kStateObjectModes, 0x2000);
        const std::vector<float> start = mesh();
        ASSERT_NE(deformRecSelectPoint(lat, int16_t(n / 2), int16_t(n / 2), n), nullptr);
        gDragPath = {{30, 20}, {60, 40}};
        gDuringDrag.clear();
        ASSERT_NE(deformToolRecordDrag(view, 2, 20, 2), 0) << "the point moved";
        const std::vector<float> end = mesh();
        EXPECT_NE(end, start);
        EXPECT_EQ(pass(false), end) << "mouse-up leaves the full deformation";
        const std::vector<float> linear = pass(true);
        EXPECT_NE(linear, end) << "the two passes differ on this cube";
        EXPECT_EQ(gDuringDrag, realTime ? end : linear);
        (void)pass(false);
    }
}

// Without a drag mode the tool's drag is the eye's in an eye mode and the
// object's in an object mode.
TEST_F(DeformToolViewTest, NavigationModesDragTheEyeOrTheObject) {
    ASSERT_EQ(view->id, 1);
    (void)svSet(kStateNavTools, 1);  // the object-style navigation
    (void)svSet(kStateAxes, 3);      // along the screen's x and y
    (void)svSet(kStateNavSpeed, 100);
    const struct {
        uint16_t mode, eyeModes;
        bool eyeMoves, cubeMoves;
    } cases[] = {{1, 1, true, false}, {8, 0, false, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.mode);
        (void)svSet(kStateObjectModes, k.mode);
        (void)svSet(kStateEyeModes, k.eyeModes);
        (void)svSet(kStateBlobModes, 0);
        float eye[12], xf[12];
        std::memcpy(eye, view->eye->head.axes, sizeof eye);
        std::memcpy(xf, cube->head.xform.m, sizeof xf);
        gDragPath = {{30, 20}, {60, 20}};
        EXPECT_EQ(deformToolMouse(mtoolGetActive(), 2, 20, 2), 0);
        EXPECT_EQ(std::memcmp(eye, view->eye->head.axes, sizeof eye) != 0, k.eyeMoves);
        EXPECT_EQ(std::memcmp(xf, cube->head.xform.m, sizeof xf) != 0, k.cubeMoves);
        EXPECT_EQ(nodeFindChild(lat, kClassDeformRecord), nullptr);  // no point picked
    }
}
// A floor added to a standalone deformation object's lattice gives it the
// mesh of its new floors, whose vertices are also its undeformed ones; the
// object keeps its lattice when the tool goes.
TEST_F(DeformToolViewTest, AStandaloneObjectsMeshFollowsItsFloors) {
    ASSERT_EQ(deformCommand(0x0100), 0);
    auto* deformer = static_cast<Polyhedron*>(selGetCurrobj());
    ASSERT_EQ(nodeGetClassId(deformer), kClassStandaloneDeformer);
    ASSERT_EQ(mtoolGetActiveId(), 0x75);
    lat = static_cast<Lattice*>(nodeFindChild(deformer, kClassLattice));
    ASSERT_NE(lat, nullptr);
    ASSERT_TRUE(lat->latticeFlags & kLatticeMeshBuilt);
    // The Cube mesh: 6 divisions per floor on each side of a box.
    auto boxVertices = [](int a, int b, int c) { return uint32_t(2 * (a * b + b * c + c * a) + 2); };
    ASSERT_EQ(deformer->vertexCount, boxVertices(12, 12, 12));
    DeformToolData* d = deformToolData();
    for (int a = 0; a < 3; ++a) d->stepSizes[a] = 1, d->residuals[a] = 0;
    (void)svSet(kStateDeformPick, 0x10);
    ASSERT_EQ(deformToolResizeStep(lat, 200, 0, 0), 0);
    ASSERT_EQ(lat->floors[0], 3);
    EXPECT_EQ(deformer->vertexCount, boxVertices(18, 12, 12));
    const DeformVertexStore* store = deformFindVertexStore(deformer);
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->vertexCount, deformer->vertexCount);
    for (uint32_t i = 0; i < 3 * store->vertexCount; ++i) ASSERT_EQ(store->vertices[i], deformer->vertices[i]);
    const DeformLink* l = deformFindLink(deformer, lat);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->vertexCount, deformer->vertexCount);
    lat->floors[0] = 2;  // back to 2, 2, 2 without keys
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(nodeFindChild(deformer, kClassLattice), lat);
}

// Detaching makes the lattice a standalone deformation object of its own,
// current, that still deforms the cube from outside its tree.
TEST_F(DeformToolViewTest, DetachingMakesTheLatticeAStandaloneObject) {
    deformOptionCommand(kStateDeformOptions, 0x0020, 0);
    EXPECT_EQ(nodeFindChild(cube, kClassLattice), nullptr);
    void* deformer = nodeGetParentRaw(lat);
    ASSERT_EQ(nodeGetClassId(deformer), kClassStandaloneDeformer);
    EXPECT_EQ(selGetCurrobj(), deformer);
    EXPECT_EQ(svGet(kStateTool), 0x8000);
    EXPECT_EQ(nodeFindChild(deformer, kClassLattice), lat);  // not dropped on leaving
    const DeformLink* l = deformFindLink(cube, lat);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(nodeGetClassId(l), kClassDeformLinkShared);
    ASSERT_NE(deformFindObjectLink(cube, lat), nullptr);
    (void)selSetCurrobj(nullptr, 3, 0);
    (void)nodeDeleteTree(deformer);
    EXPECT_EQ(deformFindLink(cube, lat), nullptr);
}


// The tool's command turns a metaball group into a polyhedron first and
// fits the lattice to that; declined, nothing is deformed.
TEST_F(DeformToolViewTest, TheCommandMakesAMetaballGroupAPolyhedronFirst) {
    (void)mtoolSetActive(nullptr);
    (void)svSet(kStateDeformTool, 0);
    (void)svSet(kStateMetaballsRefresh, 4);
    (void)svSet(kStateMetaballsRenderRes, 20);
    (void)svSet(kStateMetaballsResolution, 20);
    mbAddPrimitive(128);
    ASSERT_EQ(mbCommand(2), 1);
    void* g = selGetCurrobj();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(mbFindGroup(g), g);
    static int32_t yes = 0;
    ShellServices s = *shellCurrent();
    s.msgBoxYesNo = [](uint32_t, uint32_t) { return yes; };
    shellInstall(&s);
    EXPECT_EQ(deformCommand(0x1000), 0);
    EXPECT_EQ(selGetCurrobj(), g);
    EXPECT_NE(mtoolGetActiveId(), 0x75);
    yes = 1;
    EXPECT_EQ(deformCommand(0x1000), 0);
    void* now = selGetCurrobj();
    ASSERT_NE(now, g);
    ASSERT_TRUE(polyhIsMesh(now));
    EXPECT_EQ(mtoolGetActiveId(), 0x75);
    EXPECT_NE(nodeFindChild(now, kClassLattice), nullptr);
}
}  // namespace
