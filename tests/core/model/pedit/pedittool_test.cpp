// The point-edit tool through a real view with the Wire driver, headless:
// clicks at projected vertices select them, Ctrl keeps the groups, Shift
// extends the last one, a motionless drag counts as a click; the slice
// drag's range; the help line.
#include <gtest/gtest.h>

#include "core/model/dims.h"
#include "core/model/deform/attachtool.h"
#include "core/model/deform/lattice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cctype>
#include <string>
#include <vector>

#include "core/app/display.h"
#include "core/base/matrix.h"
#include "core/base/mtool.h"
#include "core/base/node.h"
#include "core/anim/anim.h"
#include "core/anim/anim_internal.h"
#include "core/anim/path.h"
#include "core/model/pedit/peditanim.h"
#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/treewalk.h"
#include "core/model/pedit/pedit.h"
#include "core/model/pedit/peditops.h"
#include "core/model/pedit/pedittool.h"
#include "core/model/pedit/peditnum.h"
#include "core/model/pedit/vgroupsel.h"
#include "core/model/pick.h"
#include "core/model/selection.h"
#include "core/model/undo.h"
#include "tests/core/model/pedit/cgalcheck.h"
#include "tests/core/model/pedit/peditfixture.h"
#include "core/scene/halfedge/halfedge.h"
#include "core/scene/nodes/pickrect.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/nodes/scenelink.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/special/metaball.h"
#include "core/ui/dispres.h"
#include "core/ui/statusbar.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/infopanel.h"
#include "core/view/nav.h"
#include "core/view/redraw.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/core/base/shown.h"

namespace {
class PeditToolTest : public ::testing::Test {
  protected:
    static constexpr int kW = 320, kH = 240;
    View* view = nullptr;
    HWND window = nullptr;
    Polyhedron* cube = nullptr;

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
            wc.lpszClassName = "PeditToolView";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kClass);
        window = CreateWindowEx(0, "PeditToolView", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        cube = makeObject();
        ASSERT_NE(cube, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), cube, 1), 0);
        ASSERT_EQ(viewCreateRecord(&view, nullptr), 0);
        const float eye[3] = {5, -8, 6}, at[3] = {0, 0, 1};
        eyeInit(view->eye, eye, at, 1.0f);
        DriverInstance* d = wireCreate("Wire", view);
        ASSERT_NE(d, nullptr);
        view->driver = d;
        view->window = window;
        (void)SetWindowLongPtr(window, 0, reinterpret_cast<LONG_PTR>(view));
        viewSetMain(view);
        ASSERT_EQ(d->slots.open(d), 0);
        (void)viewActivate(view);  // as a press in its window makes it
        selSetCurrobj(cube, 3, 0);
        viewsRedrawScene();
        ASSERT_EQ(peditActivateTool(1), 1);
        ASSERT_EQ(mtoolGetActiveId(), kToolPointEdit);
        rec = peditFindRecord(cube);
        ASSERT_NE(rec, nullptr);
        ASSERT_TRUE(meshHasTables(cube));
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

    PeditRecord* rec = nullptr;

    virtual Polyhedron* makeObject() { return primCreateCube(1, 2, 2, 2); }
    void screenOf(uint32_t v, int32_t* xy) {
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &cube->head.xform, &m);
        viewProjectPoints(&lc, &m, xy, cube->vertices + 3 * v, 1);
    }
    // A press at a point whose button is already up again: a click.
    void click(const int32_t* xy, uint32_t keys) {
        headlessMouseButton(1, false, xy[0], xy[1]);
        ModelingTool* tool = mtoolGetActive();
        (void)peditMouse(tool, xy[0], xy[1], 2 | keys);
        headlessPump();
    }
    // The visible corners that a click selects as themselves.
    std::vector<uint32_t> pickable() {
        std::vector<uint32_t> out;
        for (uint32_t v = 0; v < cube->vertexCount; ++v) {
            int32_t xy[2];
            screenOf(v, xy);
            if (xy[0] < 5 || xy[1] < 5 || xy[0] >= kW - 5 || xy[1] >= kH - 5) continue;
            click(xy, 0);
            VertexGroup* g = peditLastGroup(rec);
            if (g && g->kind == kVgroupVertex && g->vertexCount == 1 && g->vertices[0] == v)
                out.push_back(v);
        }
        return out;
    }
    void screenOfPoint(const float* q, int32_t* xy) {
        LineContext lc = {};
        viewSelectLineRoutines(&lc, view->driver, view->eye);
        Mx34 m;
        viewEyeMatrix(view, &cube->head.xform, &m);
        viewProjectPoints(&lc, &m, xy, q, 1);
    }
    // Two pickable vertices joined by an edge.
    bool pickableEdge(uint32_t* a, uint32_t* b) {
        const std::vector<uint32_t> vs = pickable();
        for (uint32_t x : vs)
            for (uint32_t y : vs)
                if (x < y && meshFindEdge(cube, int32_t(x), int32_t(y)) >= 0) {
                    *a = x;
                    *b = y;
                    return true;
                }
        return false;
    }
    // A click off the object: the groups go (the press selects nothing).
    void clickNothing() {
        const int32_t xy[2] = {2, 2};
        click(xy, 0);
        while (VertexGroup* g = peditFirstGroup(rec)) {
            for (uint32_t i = 0; i < g->vertexCount; ++i) rec->marks[g->vertices[i]] = kMarkFree;
            (void)nodeDeleteTree(g);
        }
    }
    uint32_t groupCount() {
        uint32_t n = 0;
        for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) ++n;
        return n;
    }
};

TEST_F(PeditToolTest, AClickAtAProjectedVertexSelectsIt) {
    const std::vector<uint32_t> vs = pickable();
    ASSERT_GE(vs.size(), 2u);
    EXPECT_EQ(groupCount(), 1u);  // each new click replaced the group
    VertexGroup* g = peditLastGroup(rec);
    EXPECT_EQ(rec->marks[g->vertices[0]], kMarkHeld);
    EXPECT_EQ(peditCurrentRecord(), rec);
    // The step is undone: the group goes.
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(peditLastGroup(rec), nullptr);
}

TEST_F(PeditToolTest, CtrlKeepsTheGroups) {
    const std::vector<uint32_t> vs = pickable();
    ASSERT_GE(vs.size(), 2u);
    int32_t a[2], b[2];
    screenOf(vs[0], a);
    screenOf(vs[1], b);
    click(a, 0);
    ASSERT_EQ(groupCount(), 1u);
    click(b, 8);
    EXPECT_EQ(groupCount(), 2u);
    click(a, 0);
    EXPECT_EQ(groupCount(), 1u);
}

TEST_F(PeditToolTest, ShiftExtendsAVertexToAnEdge) {
    const std::vector<uint32_t> vs = pickable();
    uint32_t a = kMeshNone, b = kMeshNone;
    for (uint32_t x : vs)
        for (uint32_t y : vs)
            if (a == kMeshNone && meshFindEdge(cube, int32_t(x), int32_t(y)) >= 0) a = x, b = y;
    ASSERT_NE(a, kMeshNone);
    int32_t pa[2], pb[2];
    screenOf(a, pa);
    screenOf(b, pb);
    click(pa, 0);
    click(pb, 4);
    VertexGroup* g = peditLastGroup(rec);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, kVgroupEdge);
    EXPECT_EQ(g->vertexCount, 2u);
    EXPECT_EQ(g->edgeCount, 1u);
    EXPECT_EQ(g->stepCounter, 2);
    EXPECT_EQ(g->picked[0], a);
    EXPECT_EQ(g->picked[1], b);
    EXPECT_EQ(groupCount(), 1u);
    // Undone, it is the one vertex again.
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(g->kind, kVgroupVertex);
    EXPECT_EQ(g->vertexCount, 1u);
    EXPECT_EQ(g->stepCounter, 1);
}

TEST_F(PeditToolTest, ShiftWithoutAGroupMakesTheFirstOne) {
    const std::vector<uint32_t> vs = pickable();
    ASSERT_FALSE(vs.empty());
    clickNothing();
    ASSERT_EQ(groupCount(), 0u);
    int32_t xy[2];
    screenOf(vs[0], xy);
    click(xy, 4);
    ASSERT_EQ(groupCount(), 1u);
    EXPECT_EQ(peditLastGroup(rec)->kind, kVgroupVertex);
}

TEST_F(PeditToolTest, InContextModeAVertexWinsOverAnEdgeAndAnEdgeOverAFace) {
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(pickableEdge(&a, &b));
    // At the edge's middle no vertex is near: the edge.
    float mid[3];
    for (int k = 0; k < 3; ++k) mid[k] = 0.5f * (cube->vertices[3 * a + k] + cube->vertices[3 * b + k]);
    int32_t xy[2];
    screenOfPoint(mid, xy);
    click(xy, 0);
    VertexGroup* g = peditLastGroup(rec);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, kVgroupEdge);
    EXPECT_EQ(g->edgeCount, 1u);
    // At the centre of a face beside that edge (the one toward the viewer):
    // the face, with its four corners.
    const int32_t e = meshFindEdge(cube, int32_t(a), int32_t(b));
    bool faced = false;
    for (int side = 0; side < 2 && !faced; ++side) {
        const uint32_t loop = meshHalfEdges(cube)[meshEdges(cube)[e].half[side]].loop;
        float c[3] = {0, 0, 0};
        uint32_t h = meshLoops(cube)[loop].first;
        do {
            for (int k = 0; k < 3; ++k) c[k] += 0.25f * cube->vertices[3 * meshHalfEdges(cube)[h].origin + k];
            h = meshHalfEdges(cube)[h].next;
        } while (h != meshLoops(cube)[loop].first);
        int32_t fxy[2];
        screenOfPoint(c, fxy);
        click(fxy, 0);
        g = peditLastGroup(rec);
        if (g && g->kind == kVgroupFace) {
            faced = true;
            EXPECT_EQ(g->vertexCount, 4u);
            EXPECT_EQ(g->edgeCount, 4u);
            EXPECT_EQ(g->loopCount, 1u);
        }
    }
    EXPECT_TRUE(faced);
    EXPECT_EQ(groupCount(), 1u);
}

TEST_F(PeditToolTest, WithoutTablesAVertexOrAFaceIsSelectedDirectly) {
    const std::vector<uint32_t> vs = pickable();
    ASSERT_FALSE(vs.empty());
    clickNothing();
    meshFreeTree(cube);  // as for a mesh that is not closed
    ASSERT_FALSE(meshHasTables(cube));
    int32_t xy[2];
    screenOf(vs[0], xy);
    click(xy, 0);
    VertexGroup* g = peditLastGroup(rec);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, kVgroupVertex);
    EXPECT_EQ(rec->marks[vs[0]], kMarkHeld);
    // A face holding that vertex cannot be taken by another group: no mark stays.
    int32_t face = -1;
    for (int32_t f = 0; f < cube->faceCount && face < 0; ++f)
        for (int16_t i = 0; i < cube->faces[f]->count; ++i)
            if (cube->faces[f]->corners[i].vertex == vs[0]) face = f;
    ASSERT_GE(face, 0);
    float c[3] = {0, 0, 0};
    const PolyFace* pf = cube->faces[face];
    for (int16_t i = 0; i < pf->count; ++i)
        for (int k = 0; k < 3; ++k) c[k] += cube->vertices[3 * pf->corners[i].vertex + k] / pf->count;
    int32_t fxy[2];
    screenOfPoint(c, fxy);
    click(fxy, 8);
    uint32_t held = 0;
    for (uint32_t v = 0; v < cube->vertexCount; ++v) held += rec->marks[v] == kMarkHeld;
    EXPECT_EQ(held, 1u);
    EXPECT_EQ(groupCount(), 1u);
}

TEST_F(PeditToolTest, EachStepIsUndoneToTheStateBeforeIt) {
    // A path a - b - c along edges, one step at a time.
    const std::vector<uint32_t> vs = pickable();
    uint32_t a = kMeshNone, b = kMeshNone, c = kMeshNone;
    for (uint32_t x : vs)
        for (uint32_t y : vs)
            for (uint32_t z : vs)
                if (a == kMeshNone && x != z && meshFindEdge(cube, int32_t(x), int32_t(y)) >= 0 &&
                    meshFindEdge(cube, int32_t(y), int32_t(z)) >= 0)
                    a = x, b = y, c = z;
    ASSERT_NE(a, kMeshNone);
    clickNothing();
    int32_t pa[2], pb[2], pc[2];
    screenOf(a, pa);
    screenOf(b, pb);
    screenOf(c, pc);
    click(pa, 0);
    ASSERT_EQ(peditLastGroup(rec)->kind, kVgroupVertex);
    std::vector<std::string> states;
    states.push_back(meshState(cube) + groupState(rec));
    click(pb, 4);
    ASSERT_EQ(peditLastGroup(rec)->kind, kVgroupEdge);
    states.push_back(meshState(cube) + groupState(rec));
    // On the edge b - c the chain goes on as a path (at c itself it would
    // close on the face of a, b and c).
    float bc[3];
    for (int k = 0; k < 3; ++k) bc[k] = 0.5f * (cube->vertices[3 * b + k] + cube->vertices[3 * c + k]);
    screenOfPoint(bc, pc);
    click(pc, 4);
    VertexGroup* g = peditLastGroup(rec);
    ASSERT_EQ(g->kind, kVgroupPath);
    EXPECT_EQ(g->vertexCount, 3u);
    EXPECT_EQ(g->edgeCount, 2u);
    for (size_t i = states.size(); i-- > 0;) {
        ASSERT_EQ(undoStep(1), 1) << i;
        EXPECT_EQ(meshState(cube) + groupState(rec), states[i]) << i;
    }
}

TEST_F(PeditToolTest, AMotionlessPointDragCountsAsAClick) {
    (void)svSet(kStateObjectModes, 64);  // point move
    const std::vector<uint32_t> vs = pickable();
    ASSERT_FALSE(vs.empty());
    const std::vector<float> before(cube->vertices, cube->vertices + 3 * cube->vertexCount);
    int32_t xy[2];
    screenOf(vs[0], xy);
    click(xy, 0);
    VertexGroup* g = peditLastGroup(rec);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->vertices[0], vs[0]);
    EXPECT_EQ(std::vector<float>(cube->vertices, cube->vertices + 3 * cube->vertexCount), before);
}

TEST_F(PeditToolTest, TheSliceDragStaysWithinItsRange) {
    // A plane group through the middle of the cube.
    float mid = 0;
    for (uint32_t v = 0; v < cube->vertexCount; ++v) mid += cube->vertices[3 * v + 2] / cube->vertexCount;
    VertexGroup* g = nullptr;
    ASSERT_EQ(vgroupCreate(rec, &g), 0);
    g->kind = kVgroupPlane;
    g->planeNormal[2] = 1;
    g->planeOffset = mid;
    PeditToolContext* c = peditToolContext();
    ASSERT_NE(c, nullptr);
    c->record = rec;
    c->sliceKind = kVgroupPlane;
    c->sliceFactorX = 1;
    c->sliceFactorY = 0;
    c->planeNorm = 1;
    c->sliceBaseOffset = mid;
    c->dragLower = -1000;
    c->dragUpper = 1000;
    c->dragOffset = 0;
    EXPECT_EQ(peditSliceStep(c, 2000, 0, 2), 0);  // past 1000: ignored
    EXPECT_EQ(c->dragOffset, 0);
    EXPECT_EQ(c->dragUpper, 1000);
    c->sliceFactorX = 0.25f;
    (void)peditSliceStep(c, 2, 0, 2);  // 0.5: a cut
    EXPECT_FLOAT_EQ(c->dragOffset, 0.5f);
    EXPECT_TRUE(g->kind & kVgroupOwnPoints);
    EXPECT_EQ(g->ownPointCount, 5u);  // the ring of four crossings, closed by the first
    (void)peditSliceStep(c, 8, 0, 2);  // 2.5: the plane leaves the cube
    EXPECT_FLOAT_EQ(c->dragOffset, 0.5f);
    EXPECT_FLOAT_EQ(c->dragUpper, 2.5f);
    (void)peditSliceStep(c, 6, 0, 2);  // 2.0: outside too, the range narrows again
    EXPECT_FLOAT_EQ(c->dragUpper, 2.0f);
    (void)peditSliceStep(c, 3000, 0, 2);
    EXPECT_FLOAT_EQ(c->dragOffset, 0.5f);
    (void)peditSliceStep(c, -5000, 0, 2);  // below -1000: ignored
    EXPECT_FLOAT_EQ(c->dragOffset, 0.5f);
    EXPECT_EQ(c->dragLower, -1000);
    c->sliceKind = 0;
}

// The help lines as the status bar shows them: mode and target words by
// the drag mode and the point-edit mode, the Slice line, and the lines of
// the deformation tools, spline editing and the lathe handles.
TEST_F(PeditToolTest, HelpLinesNameTheModeAndTarget) {
    enum Line { kPedit, kDeform, kSpline, kLathe };
    const struct {
        Line line;
        uint16_t drag, mode, extra;  // extra: Slice, handle bits or state 58
        const char* text;
    } cases[] = {
        {kPedit, 64, kPeditModeVertices, 0, "Pick Vertex and/or Move it."},
        {kPedit, 128, kPeditModeFaces, 0, "Pick Face and/or Rotate it."},
        {kPedit, 256, kPeditModeContext, 0, "Pick Vertex/Edge/Face and/or Scale it."},
        {kPedit, 64, kPeditModeSweep, 0,
         "Move Segment or select another one (green). To save, open Path Library and use Add"},
        {kPedit, 64, kPeditModeLathe, 0,
         "Drag any Control (green) to change lathe parameter and/or Click on Lathe icon to execute."},
        {kPedit, 0x200, kPeditModeBevel, 0, "Drag Point to change lift"},
        {kPedit, 8, kPeditModeEdges, 0,
         "Move Object.  To return to Edit mode select Point Edit Move, Rotate, or Scale"},
        {kPedit, 64, kPeditModeEdges, 1,
         "Drag mouse (right button keeps previous selection). To return into picking mode de-select "
         "Slice button."},
        {kDeform, 0x2000, 0, 0, "Drag a Cross section of the object to Pull/Push it."},
        {kDeform, 16, 0, 0, "Rotate Object.  To return to Deform mode select Pull/Push, Twist, or Stretch."},
        {kSpline, 64, 0, 0xC0,
         "Move point, or drag end point of handle (left button: both handles, right: change angle)."},
        {kSpline, 64, 0, 0, "Move point."},
        {kSpline, 512, 0, 0, "Left click to add new point. Right click to close spline."},
        {kSpline, 32, 0, 0, "Scale Object.  To return to Spline Edit mode select Draw or Edit."},
        {kLathe, 0, 0, 2 | 8, "Change number of segments."},
        {kLathe, 0, 0, 4, "Change Helix."},
        {kLathe, 0, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        (void)svSet(kStateObjectModes, c.drag);
        (void)svSet(kStatePEditMode, c.mode);
        (void)svSet(kStatePEdit, c.line == kPedit && c.extra ? kPeditSlice : 0);
        (void)svSet(kStatePathHandles, c.line == kSpline ? c.extra : 0);
        statusSetHelpText("(not written)");
        switch (c.line) {
            case kPedit: peditHelpLine(); break;
            case kDeform: deformHelpLine(); break;
            case kSpline: peditSplineHelpLine(); break;
            case kLathe: latheHelpLine(c.extra); break;
        }
        ASSERT_NE(statusCurrentText(), nullptr);
        EXPECT_STREQ(statusCurrentText(), c.text);
    }
    (void)svSet(kStatePEdit, 0);
    (void)svSet(kStateObjectModes, 256);
    EXPECT_EQ(peditDragTrackType(), 4);
    (void)svSet(kStateObjectModes, 128);
    EXPECT_EQ(peditDragTrackType(), 2);
}

TEST_F(PeditToolTest, EndingTheToolCommitsTheEditAndDropsTheRecord) {
    const std::vector<uint32_t> vs = pickable();
    ASSERT_FALSE(vs.empty());
    mtoolRemoveAll();
    (void)mtoolSetActive(nullptr);
    EXPECT_EQ(peditFindRecord(cube), nullptr);
    EXPECT_FALSE(meshHasTables(cube));
    EXPECT_EQ(svGet(kStatePEditMode), 0);
}
}  // namespace

TEST_F(PeditToolTest, ModeCommandRoutesPicksAndRefusesFaceOperationsOnVertices) {
    ASSERT_EQ(stateRegisterHandler(kStatePEditMode, kStatePEditMode, peditModeSet), 0);
    stateSet(kStatePEditMode, kPeditModeFaces);
    EXPECT_EQ(svGet(kStatePEditMode), kPeditModeFaces);
    EXPECT_EQ(mtoolGetActiveId(), kToolPointEdit);
    stateSet(kStatePEditMode, kPeditModeVertices);
    ASSERT_FALSE(pickable().empty());
    const int32_t before = boxesShown();
    stateSet(kStatePEditMode, kPeditModeSweep);
    ASSERT_EQ(boxesShown(), before + 1);
    EXPECT_EQ(lastBox()->caption, "Selection Error");
    EXPECT_EQ(lastBox()->text, "Cannot sweep.  Edges or vertices selected.");
    EXPECT_EQ(svGet(kStatePEditMode), kPeditModeVertices);  // the old mode stays
    ASSERT_NE(statusCurrentText(), nullptr);
    EXPECT_STREQ(statusCurrentText(), "Pick a face first and then try again!");
}

namespace {
uint32_t liveEdges(const Polyhedron* p) {
    uint32_t n = 0;
    for (uint32_t e = 0; e < p->mesh.edgeCount; ++e) n += meshEdges(p)[e].half[0] != kMeshNone;
    return n;
}
uint32_t liveOutlines(const Polyhedron* p) {
    uint32_t n = 0;
    for (uint32_t l = 1; l <= p->mesh.loopCount; ++l)
        n += meshLoops(p)[l].first != kMeshNone && meshLoops(p)[l].outer == 0;
    return n;
}
void expectValid(const Polyhedron* p) {
    const CgalVerdict v = cgalCheckMesh(p);
    EXPECT_TRUE(v.built);
    EXPECT_TRUE(v.valid);
    EXPECT_TRUE(v.closed);
}
}  // namespace

namespace {
// Scripted mouse steps for the drags the tool runs.
std::vector<std::pair<int32_t, int32_t>> gSteps;
int32_t scriptedDrag(int32_t, int32_t, uint32_t keys, DragStepFn step, void* context, int32_t) {
    for (const auto& [dx, dy] : gSteps)
        if (step(context, dx, dy, keys)) break;
    return 0;
}
int32_t gAnswer = 1, gQuestions = 0;
int32_t answer(uint32_t title, uint32_t text) {
    ++gQuestions;
    EXPECT_EQ(title, 5002u);
    EXPECT_EQ(text, 5076u);
    return gAnswer;
}
class PeditToolShellTest : public PeditToolTest {
  protected:
    ShellServices saved{};
    void SetUp() override {
        PeditToolTest::SetUp();
        saved = *shellCurrent();
        ShellServices s = saved;
        s.mouseTrackDrag = scriptedDrag;
        s.msgBoxYesNo = answer;
        shellInstall(&s);
        gSteps.clear();
        gQuestions = 0;
        gAnswer = 1;
    }
    void TearDown() override {
        shellInstall(&saved);
        PeditToolTest::TearDown();
    }
    // The tool left and taken again on the current object.
    void restart() {
        ModelingTool* tool = mtoolGetActive();
        (void)peditToolEvent(tool, kToolNoCurrent, 0, 0, 0);
        (void)peditToolEvent(tool, kToolCurrentChanged, 0, 0, 0);
    }
};

// A metaball group chosen for point editing is first turned into a
// polyhedron: declined, nothing changes; accepted, the polyhedron is edited.
TEST_F(PeditToolShellTest, AMetaballGroupBecomesAPolyhedronBeforePointEditing) {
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
    const uint16_t mode = svGet(kStatePEditMode);
    peditModeCommand(kPeditModeFaces, mode);
    EXPECT_EQ(selGetCurrobj(), g);
    EXPECT_EQ(svGet(kStatePEditMode), mode);
    yes = 1;
    peditModeCommand(kPeditModeFaces, mode);
    void* now = selGetCurrobj();
    ASSERT_NE(now, g);
    ASSERT_TRUE(polyhIsMesh(now));
    EXPECT_EQ(mbFindGroup(now), nullptr);
    EXPECT_NE(peditFindRecord(now), nullptr);
    EXPECT_EQ(svGet(kStatePEditMode), kPeditModeFaces);
}

// The lift follows the mouse (dx - dy), never below 0; undone, it is the
// lift before the drag.
TEST_F(PeditToolShellTest, TheBevelLiftDragStaysAtOrAboveZero) {
    (void)svSet(kStateObjectModes, 1024);
    (void)svSet(kStateBevelLift, 10);
    gSteps = {{5, 0}, {0, 40}, {3, 1}, {0, 0}};
    const int32_t xy[2] = {kW / 2, kH / 2};
    const std::vector<float> before(cube->vertices, cube->vertices + 3 * cube->vertexCount);
    (void)peditMouse(mtoolGetActive(), xy[0], xy[1], 2);
    EXPECT_EQ(svGet(kStateBevelLift), 2);
    // The drag moved no vertex and picked nothing.
    EXPECT_EQ(std::vector<float>(cube->vertices, cube->vertices + 3 * cube->vertexCount), before);
    EXPECT_EQ(peditLastGroup(rec), nullptr);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(svGet(kStateBevelLift), 10);
    // Each step clamps on its own: down to 0, then up from 0.
    gSteps = {{0, 100}, {7, 0}};
    (void)peditMouse(mtoolGetActive(), xy[0], xy[1], 2);
    EXPECT_EQ(svGet(kStateBevelLift), 7);
}

// Animatable deformation is dropped only on Yes; No goes to the object
// tool without point editing. Animated point edits give the object a
// sweep track and each polyhedron a vertex track; the end of editing
// deletes the sweep track.
TEST_F(PeditToolShellTest, ObjectStartAsksAboutDeformationAndMakesTheTracks) {
    // A vertex store marks the cube as deformed; dropping the deformation
    // leaves the cube's own store.
    DeformVertexStore* store = nullptr;
    ASSERT_EQ(deformVertexStoreCreate(cube, &store), 0);
    const struct {
        const char* name;
        int32_t answer;
        bool animated, edited;
    } cases[] = {
        {"Yes: edited", 1, false, true},
        {"No: the object tool", 0, false, false},
        {"Yes, animated: edited with tracks", 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gAnswer = c.answer;
        gQuestions = 0;
        (void)svSet(kStateTool, 0);
        (void)svSet(kStatePEdit, c.animated ? kPeditAnimated : 0);
        restart();
        EXPECT_EQ(gQuestions, 1);
        EXPECT_EQ(peditFindRecord(cube) != nullptr, c.edited);
        EXPECT_EQ(svGet(kStateTool), c.edited ? 0 : 0x8000);
        EXPECT_EQ(animHasTrack(cube, 26) != 0, c.animated);
        EXPECT_EQ(animHasTrack(cube, 25) != 0, c.animated);
    }
    (void)nodeDeleteTree(store);
    (void)peditToolEvent(mtoolGetActive(), kToolNoCurrent, 0, 0, 0);
    EXPECT_EQ(peditFindRecord(cube), nullptr);
    EXPECT_EQ(animHasTrack(cube, 26), 0);
    EXPECT_NE(animHasTrack(cube, 25), 0);  // the vertex keys stay
    gQuestions = 0;
    (void)peditToolEvent(mtoolGetActive(), kToolCurrentChanged, 0, 0, 0);
    EXPECT_EQ(gQuestions, 0);  // nothing deformed: no question
    rec = peditFindRecord(cube);
    EXPECT_NE(rec, nullptr);
}

// In Dimension, Lathe and Macro/Sweep mode the press goes to the measure
// tool or the handles first; only a press they leave is a pick.
TEST_F(PeditToolShellTest, MeasureLatheAndMacroHandlesTakeThePressFirst) {
    const std::vector<uint32_t> vs = pickable();
    ASSERT_FALSE(vs.empty());
    int32_t xy[2];
    screenOf(vs[0], xy);
    auto dimensions = [this] {
        int32_t n = 0;
        for (void* d = nodeFindChild(cube, kClassDimension); d; d = nodeNextOfClass(d, kClassDimension)) ++n;
        return n;
    };
    const struct {
        uint16_t mode;
        int32_t dimensions;
        bool picked;
    } cases[] = {
        // The measure tool starts a dimension on the vertex.
        {kPeditModeDimension, 1, false},
        // Without a lathe record no lathe handle is under the press, and
        // without a macro path no path.
        {kPeditModeLathe, 1, false},
        {kPeditModeMacro, 1, false},
        {kPeditModeVertices, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        clickNothing();
        (void)svSet(kStatePEditMode, c.mode);
        click(xy, 0);
        EXPECT_EQ(dimensions(), c.dimensions);
        EXPECT_EQ(peditLastGroup(rec) != nullptr, c.picked);
    }
    auto* d = static_cast<DimensionNode*>(nodeFindChild(cube, kClassDimension));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->vertex[0], int32_t(vs[0]));
    EXPECT_EQ(d->flags, kDimsActive);
}
}  // namespace


// Shift on an edge of an object without groups: a new vertex on the edge
// is the group (kind 0x4001); undone, the tables are as before.
TEST_F(PeditToolTest, ShiftOnAnEdgeWithoutAGroupSplitsItThere) {
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(pickableEdge(&a, &b));
    clickNothing();
    const std::string before = meshState(cube);
    const uint32_t n = cube->mesh.vertexLinkCount, edges = liveEdges(cube);
    float mid[3];
    for (int k = 0; k < 3; ++k) mid[k] = 0.5f * (cube->vertices[3 * a + k] + cube->vertices[3 * b + k]);
    int32_t xy[2];
    screenOfPoint(mid, xy);
    click(xy, 4);
    VertexGroup* g = peditLastGroup(rec);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, kVgroupVertex | kVgroupPointOnEdge);
    ASSERT_EQ(cube->mesh.vertexLinkCount, n + 1);
    EXPECT_EQ(liveEdges(cube), edges + 1);
    ASSERT_EQ(g->vertexCount, 1u);
    EXPECT_EQ(g->vertices[0], n);
    EXPECT_EQ(meshFindEdge(cube, int32_t(a), int32_t(b)), -1);
    EXPECT_GE(meshFindEdge(cube, int32_t(a), int32_t(n)), 0);
    EXPECT_GE(meshFindEdge(cube, int32_t(n), int32_t(b)), 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(cube->vertices[3 * n + k], mid[k], 0.1f);  // a pixel's worth
    expectValid(cube);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(peditLastGroup(rec), nullptr);
    EXPECT_EQ(meshState(cube), before);
}

// From one vertex, Shift on an edge of a face round it that does not
// touch it: a cut across the face to a new vertex there (kind 4): one
// vertex, two edges and one face more; valid and closed; undone exactly.
TEST_F(PeditToolTest, ShiftAcrossAFaceToAnEdgeOppositeTheVertex) {
    const std::vector<uint32_t> vs = pickable();
    ASSERT_FALSE(vs.empty());
    int tried = 0, cut = 0;
    for (uint32_t a : vs) {
        // Edges of the faces round a that do not touch it.
        for (uint32_t l = 1; l <= cube->mesh.loopCount; ++l) {
            std::vector<uint32_t> corners;
            uint32_t h = meshLoops(cube)[l].first;
            do {
                corners.push_back(meshHalfEdges(cube)[h].origin);
                h = meshHalfEdges(cube)[h].next;
            } while (h != meshLoops(cube)[l].first);
            if (std::find(corners.begin(), corners.end(), a) == corners.end()) continue;
            for (size_t i = 0; i < corners.size(); ++i) {
                const uint32_t c = corners[i], d = corners[(i + 1) % corners.size()];
                if (c == a || d == a) continue;
                ++tried;
                clickNothing();
                int32_t pa[2], pm[2];
                screenOf(a, pa);
                click(pa, 0);
                const std::string before = meshState(cube) + groupState(rec);
                const uint32_t n = cube->mesh.vertexLinkCount, edges = liveEdges(cube);
                const uint32_t faces = liveOutlines(cube);
                float m[3];
                for (int k = 0; k < 3; ++k)
                    m[k] = 0.5f * (cube->vertices[3 * c + k] + cube->vertices[3 * d + k]);
                screenOfPoint(m, pm);
                click(pm, 4);
                VertexGroup* g = peditLastGroup(rec);
                if (!g || g->kind != kVgroupFaceCut) continue;
                if (meshFindEdge(cube, int32_t(c), int32_t(d)) >= 0) continue;  // another edge
                ++cut;
                EXPECT_EQ(cube->mesh.vertexLinkCount, n + 1);
                EXPECT_EQ(liveEdges(cube), edges + 2);
                EXPECT_EQ(liveOutlines(cube), faces + 1);
                EXPECT_GE(meshFindEdge(cube, int32_t(a), int32_t(n)), 0);
                EXPECT_EQ(g->vertexCount, 2u);
                expectValid(cube);
                ASSERT_EQ(undoStep(1), 1);
                EXPECT_EQ(meshState(cube) + groupState(rec), before);
            }
        }
    }
    EXPECT_GT(tried, 0);
    EXPECT_GT(cut, 0);
}

// A chain of two vertices and a third vertex of a face beside its edge:
// the group becomes that face.
TEST_F(PeditToolTest, AVertexBesideAnEdgeChainClosesItOnTheFace) {
    const std::vector<uint32_t> vs = pickable();
    uint32_t a = kMeshNone, b = kMeshNone, c = kMeshNone;
    for (uint32_t x : vs)
        for (uint32_t y : vs)
            for (uint32_t z : vs)
                if (a == kMeshNone && x != z && meshFindEdge(cube, int32_t(x), int32_t(y)) >= 0 &&
                    meshFindEdge(cube, int32_t(y), int32_t(z)) >= 0)
                    a = x, b = y, c = z;
    ASSERT_NE(a, kMeshNone);
    clickNothing();
    int32_t pa[2], pb[2], pc[2];
    screenOf(a, pa);
    screenOf(b, pb);
    screenOf(c, pc);
    click(pa, 0);
    click(pb, 4);
    const std::string before = meshState(cube) + groupState(rec);
    click(pc, 4);
    VertexGroup* g = peditLastGroup(rec);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, kVgroupFace);
    EXPECT_EQ(g->vertexCount, 4u);
    EXPECT_EQ(g->edgeCount, 4u);
    for (uint32_t v : {a, b, c}) EXPECT_EQ(rec->marks[v], kMarkHeld);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(meshState(cube) + groupState(rec), before);
}

// The frame: a box whose top face has a square hole.
class PeditToolFrameTest : public PeditToolTest {
  protected:
    Polyhedron* makeObject() override {
        Polyhedron* p = testFrame();
        for (uint32_t i = 0; i < 3 * p->vertexCount; ++i) p->vertices[i] *= 0.5f;
        polyhBuildEdges(p);
        return p;
    }
    bool visible(uint32_t v) {
        int32_t xy[2];
        screenOf(v, xy);
        click(xy, 0);
        VertexGroup* g = peditLastGroup(rec);
        return g && g->kind == kVgroupVertex && g->vertices[0] == v;
    }
};

// Along the hole's rim: a vertex beside the chain's edge in the hole loop
// takes the hole (kind 128, its second face); in the outline of a face
// with holes, the outline alone.
TEST_F(PeditToolFrameTest, ClosingAChainOnAHoleTakesTheLoop) {
    const struct {
        const char* name;
        uint32_t a, b, c;
    } cases[] = {
        {"hole rim", 4, 5, 6},
        {"outline of a face with a hole", 0, 1, 2},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(visible(t.a) && visible(t.b) && visible(t.c));
        clickNothing();
        int32_t pa[2], pb[2], pc[2];
        screenOf(t.a, pa);
        screenOf(t.b, pb);
        screenOf(t.c, pc);
        click(pa, 0);
        click(pb, 4);
        ASSERT_EQ(peditLastGroup(rec)->kind, kVgroupEdge);
        const std::string before = meshState(cube) + groupState(rec);
        click(pc, 4);
        VertexGroup* g = peditLastGroup(rec);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->kind, kVgroupHole);
        EXPECT_NE(g->secondLoop, 0u);
        EXPECT_EQ(g->vertexCount, 4u);  // the loop's four corners, not the other loop's
        for (uint32_t i = 0; i < g->vertexCount; ++i)
            EXPECT_EQ(g->vertices[i] / 4, t.a / 4) << g->vertices[i];
        ASSERT_EQ(undoStep(1), 1);
        EXPECT_EQ(meshState(cube) + groupState(rec), before);
    }
}

// From a vertex of the outline, Shift on a vertex of the hole: the cut
// joins the two loops across the top face (kind 4); the face then has no
// hole (its one loop runs along the new edge both ways, which a polygon
// mesh cannot hold, so no outside check here).
TEST_F(PeditToolFrameTest, ACutToAVertexOfAnotherLoopJoinsTheLoops) {
    ASSERT_TRUE(visible(0) && visible(4));
    clickNothing();
    const std::string before = meshState(cube);
    const uint32_t edges = liveEdges(cube), faces = liveOutlines(cube);
    auto holes = [&] {
        uint32_t n = 0;
        for (uint32_t l = 1; l <= cube->mesh.loopCount; ++l)
            n += meshLoops(cube)[l].first != kMeshNone && meshLoops(cube)[l].outer != 0;
        return n;
    };
    const uint32_t holesBefore = holes();
    ASSERT_EQ(holesBefore, 2u);
    int32_t p0[2], p4[2];
    screenOf(0, p0);
    screenOf(4, p4);
    click(p0, 0);
    click(p4, 4);
    VertexGroup* g = peditLastGroup(rec);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->kind, kVgroupFaceCut);
    EXPECT_GE(meshFindEdge(cube, 0, 4), 0);
    EXPECT_EQ(liveEdges(cube), edges + 1);
    EXPECT_EQ(liveOutlines(cube), faces);
    EXPECT_EQ(holes(), holesBefore - 1);
    ASSERT_EQ(undoStep(1), 1);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(meshState(cube), before);
}

// In the stage modes a press picks the drawn keys of the stages, never a
// vertex: on a key's line it is an undo step (the animation goes back to
// its time on undo), elsewhere nothing.
TEST_F(PeditToolTest, InTheStageModesAPressPicksAStageKeyOnly) {
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(pickableEdge(&a, &b));
    int32_t pa[2], pb[2];
    screenOf(a, pa);
    screenOf(b, pb);
    // A vertex well away from the line a - b on the screen.
    uint32_t c = kMeshNone;
    for (uint32_t v : pickable()) {
        int32_t q[2];
        screenOf(v, q);
        const float dx = float(pb[0] - pa[0]), dy = float(pb[1] - pa[1]);
        const float t = std::clamp(((q[0] - pa[0]) * dx + (q[1] - pa[1]) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
        if (std::hypot(q[0] - pa[0] - t * dx, q[1] - pa[1] - t * dy) > 12) c = v;
    }
    ASSERT_NE(c, kMeshNone);
    clickNothing();
    click(pa, 0);
    VertexGroup* g = peditLastGroup(rec);
    ASSERT_NE(g, nullptr);
    // A recorded key at 5 that draws the line a - b.
    vgroupResetKeys(rec);
    ASSERT_EQ(vgroupKeysCopy(rec, 0, 5), 0);
    auto* k = reinterpret_cast<FrameFloor*>(animSegFrameAtTime(g->keys, 5));
    ASSERT_NE(k, nullptr);
    k->flags |= kFloorRecordedStep;
    memFree(k->drawList);
    k->drawList = static_cast<int32_t*>(memAlloc(3 * sizeof(int32_t)));
    k->drawList[0] = int32_t(a);
    k->drawList[1] = int32_t(b);
    k->drawList[2] = -1;
    k->drawLength = 3;
    undoClearAll();
    (void)svSet(kStatePEditMode, kPeditModeSweep);
    int32_t pc[2];
    screenOf(c, pc);
    click(pc, 0);
    EXPECT_EQ(rec->marks[c], kMarkFree);
    EXPECT_EQ(undoStep(1), 0) << "nothing was picked";
    float m[3];
    for (int i = 0; i < 3; ++i) m[i] = 0.5f * (cube->vertices[3 * a + i] + cube->vertices[3 * b + i]);
    int32_t pm[2];
    screenOfPoint(m, pm);
    click(pm, 0);
    EXPECT_EQ(peditLastGroup(rec), g);
    EXPECT_EQ(groupCount(), 1u);
    EXPECT_EQ(undoStep(1), 1) << "the key was picked";
    // At the key's own time it is not drawn, so not picked either.
    rec->stepTime = 5;
    undoClearAll();
    click(pm, 0);
    EXPECT_EQ(undoStep(1), 0);
}

// A slice drag through the tool's press: a step past 1000 is ignored, a
// step that takes the plane off the cube narrows the range, and the end
// inserts the cut where the drag stopped (valid, closed, undone exactly);
// Slice is off afterwards.
TEST_F(PeditToolShellTest, ASliceDragThroughThePressCutsWhereItStopped) {
    float mid = 0;
    for (uint32_t v = 0; v < cube->vertexCount; ++v) mid += cube->vertices[3 * v + 2] / cube->vertexCount;
    const std::string before = meshState(cube);
    VertexGroup* g = nullptr;
    ASSERT_EQ(vgroupCreate(rec, &g), 0);
    g->kind = kVgroupPlane;
    g->planeNormal[2] = 1;
    g->planeOffset = mid;
    peditSetCurrentRecord(rec);
    (void)svSet(kStatePEdit, kPeditSlice);
    // The eye looks down on the cube: the plane moves with the mouse's y.
    const float* ey = view->eye->head.axes + 6;
    ASSERT_GT(std::fabs(ey[2]), 0.3f);
    const int32_t up = ey[2] > 0 ? -1 : 1;  // dy that raises the plane
    const int32_t px = static_cast<int32_t>(0.4f / (0.0005f * std::fabs(ey[2])));
    gSteps = {{0, up * 3000000}, {0, up * px}, {0, up * 4 * px}, {0, up * 2 * px}};
    const int32_t xy[2] = {kW / 2, kH / 2};
    (void)peditMouse(mtoolGetActive(), xy[0], xy[1], 2);
    EXPECT_EQ(svGet(kStatePEdit) & kPeditSlice, 0);
    // The ring of the cut lies at mid + 0.4.
    uint32_t ring = 0;
    for (uint32_t v = 8; v < cube->mesh.vertexLinkCount; ++v) {
        EXPECT_NEAR(cube->vertices[3 * v + 2], mid + 0.4f, 0.01f) << v;
        ++ring;
    }
    EXPECT_EQ(ring, 4u);
    expectValid(cube);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(meshState(cube), before);
    // The hand-made group cannot be cut again over the old tables: it goes
    // rather than keep the undone ring's vertex numbers.
    for (VertexGroup* k = peditFirstGroup(rec); k; k = peditNextGroup(k))
        for (uint32_t i = 0; i < k->vertexCount; ++i) EXPECT_LT(k->vertices[i], cube->vertexCount);
    infoRefreshObject(1);
}

// In an eye mode the press drags the eye of the mode's view; a drag that
// moved it picks nothing, a motionless one is a click.
TEST_F(PeditToolShellTest, AnEyeModeDragMovesTheEyeAndPicksNothing) {
    const std::vector<uint32_t> vs = pickable();
    ASSERT_FALSE(vs.empty());
    clickNothing();
    (void)svSet(kStateObjectModes, 0);
    (void)svSet(kStateEyeModes, 1);  // eye move, in view 1
    (void)svSet(kStateNavTools, 1);  // the object-style navigation
    (void)svSet(kStateAxes, 3);      // along the screen's x and y
    (void)svSet(kStateNavSpeed, 100);
    ASSERT_EQ(viewFindById(navModeIndex(1)), view);
    const std::vector<float> eyeBefore(view->eye->head.axes, view->eye->head.axes + 12);
    int32_t xy[2];
    screenOf(vs[0], xy);
    gSteps = {{20, 0}, {0, 15}};
    (void)peditMouse(mtoolGetActive(), xy[0], xy[1], 2);
    EXPECT_NE(std::vector<float>(view->eye->head.axes, view->eye->head.axes + 12), eyeBefore);
    EXPECT_EQ(peditLastGroup(rec), nullptr);
    gSteps.clear();
    screenOf(vs[0], xy);  // where the vertex is now
    (void)peditMouse(mtoolGetActive(), xy[0], xy[1], 2);
    ASSERT_NE(peditLastGroup(rec), nullptr);
    EXPECT_EQ(peditLastGroup(rec)->vertices[0], vs[0]);
}

// --- face operations through the mode command --------------------------------

namespace {
class PeditOpsTest : public PeditToolTest {
  protected:
    void SetUp() override {
        PeditToolTest::SetUp();
        ASSERT_EQ(stateRegisterHandler(kStatePEditMode, kStatePEditMode, peditModeSet), 0);
        ASSERT_EQ(stateRegisterHandler(kStatePEdit, kStatePEdit, peditCommandSet), 0);
        (void)svSet(kStateSweepSegments, 1);
        peditResetNumericEntry();
        peditClearSweepFlags(0xFFFF);
        stateSet(kStatePEditMode, kPeditModeFaces);
    }
    // The state the undo must give back, the whole tables.
    std::string shape() { return meshState(cube); }
    // A face group on the outline loop whose normal points most along dir.
    VertexGroup* selectFace(const float* dir) {
        uint32_t best = 0;
        float bestDot = -2;
        for (uint32_t l = 1; l <= cube->mesh.loopCount; ++l) {
            if (meshLoops(cube)[l].first == kMeshNone || meshLoops(cube)[l].outer) continue;
            float n[3];
            const float len = meshLoopNormal(cube, l, n, nullptr);
            if (len <= 0) continue;
            const float d = (n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2]) / std::sqrt(len * len);
            if (d > bestDot) bestDot = d, best = l;
        }
        VertexGroup* g = nullptr;
        EXPECT_EQ(vgroupCreate(rec, &g), 0);
        g->kind = kVgroupFace;
        g->face = best;
        PeditOpContext c{};
        c.record = rec;
        c.pickEdge = -1;
        EXPECT_EQ(vgroupTraceFace(&c), 0);
        EXPECT_EQ(vgroupUpdateFrame(rec), 1);
        peditSetActiveRecord(rec);
        return g;
    }
    void expectSound(const CgalVerdict& input) {
        EXPECT_EQ(meshCheck(cube), "");
        const CgalVerdict v = cgalCheckMesh(cube);
        EXPECT_TRUE(v.built && v.valid && v.closed);
        EXPECT_EQ(v.outward, input.outward);
        EXPECT_FALSE(v.selfIntersects);
    }
    uint32_t liveLoops() {
        uint32_t n = 0;
        for (uint32_t l = 1; l <= cube->mesh.loopCount; ++l)
            if (meshLoops(cube)[l].first != kMeshNone) ++n;
        return n;
    }
};
}  // namespace

TEST_F(PeditOpsTest, SweepMakesOneStagePerClickAndEachUndoes) {
    const float up[3] = {0, 0, 1};
    const CgalVerdict input = cgalCheckMesh(cube);
    const std::string before = shape();
    selectFace(up);
    const uint32_t v0 = cube->vertexCount, f0 = liveLoops();
    float top = -1e9f;
    std::vector<std::string> states;
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        states.push_back(shape());
        stateSet(kStatePEditMode, kPeditModeSweep);
        EXPECT_EQ(svGet(kStatePEditMode), kPeditModeSweep);
        EXPECT_EQ(cube->vertexCount, v0 + 4u * click);
        EXPECT_EQ(liveLoops(), f0 + 4u * click);
        expectSound(input);
        float z = -1e9f;
        for (uint32_t v = 0; v < cube->vertexCount; ++v) z = std::max(z, cube->vertices[3 * v + 2]);
        EXPECT_GT(z, top + 0.4f);  // each click moves the face on by the step
        top = z;
        // Leave Sweep mode without finishing the edit, as a click elsewhere.
        (void)svSet(kStatePEditMode, kPeditModeFaces);
    }
    for (int click = 2; click >= 1; --click) {
        ASSERT_EQ(undoStep(1), 1);
        EXPECT_EQ(shape(), states[static_cast<size_t>(click - 1)]) << click;
    }
    EXPECT_EQ(shape(), before);
}

TEST_F(PeditOpsTest, TipWithOneSegmentMakesOnlyTheApexAndRefusesASecondSweep) {
    const float up[3] = {0, 0, 1};
    const CgalVerdict input = cgalCheckMesh(cube);
    const std::string before = shape();
    selectFace(up);
    const uint32_t v0 = cube->vertexCount, f0 = liveLoops();
    stateSet(kStatePEditMode, kPeditModeTip);
    EXPECT_EQ(svGet(kStatePEditMode), kPeditModeTip);
    EXPECT_EQ(cube->vertexCount, v0 + 1);
    EXPECT_EQ(liveLoops(), f0 + 3);  // four triangles in place of the face
    expectSound(input);
    float apex = -1e9f;
    for (uint32_t v = 0; v < cube->vertexCount; ++v) apex = std::max(apex, cube->vertices[3 * v + 2]);
    EXPECT_GT(apex, 1.4f);
    // The tipped record takes no further stage.
    const std::string tipped = shape();
    (void)svSet(kStatePEditMode, kPeditModeFaces);
    stateSet(kStatePEditMode, kPeditModeSweep);
    EXPECT_EQ(shape(), tipped);
    EXPECT_EQ(svGet(kStatePEditMode), kPeditModeFaces);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(shape(), before);
}

TEST_F(PeditOpsTest, SweepSegmentsAndTipCountTheirStages) {
    const struct {
        uint16_t mode;
        uint16_t segments;
        uint32_t vertices;  // added
    } cases[] = {
        {kPeditModeSweep, 1, 4}, {kPeditModeSweep, 3, 12}, {kPeditModeTip, 1, 1}, {kPeditModeTip, 3, 9},
    };
    const float up[3] = {0, 0, 1};
    for (const auto& tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.mode << " " << tc.segments);
        const std::string before = shape();
        selectFace(up);
        const uint32_t v0 = cube->vertexCount;
        (void)svSet(kStateSweepSegments, tc.segments);
        stateSet(kStatePEditMode, tc.mode);
        EXPECT_EQ(cube->vertexCount, v0 + tc.vertices);
        EXPECT_EQ(meshCheck(cube), "");
        ASSERT_EQ(undoStep(1), 1);
        EXPECT_EQ(shape(), before);
        (void)svSet(kStatePEditMode, kPeditModeFaces);
        clickNothing();
        peditClearSweepFlags(0xFFFF);
    }
}

// Memory running out at any allocation of a three-stage sweep or tip, up
// to the push of its undo step: either all stages are made, or those
// already made are taken back, the tables are as before and the mode
// stays.
TEST_F(PeditOpsTest, ASweepThatFailsHalfWayTakesItsStagesBack) {
    const float up[3] = {0, 0, 1};
    for (uint16_t mode : {kPeditModeSweep, kPeditModeTip}) {
        SCOPED_TRACE(mode);
        (void)svSet(kStateSweepSegments, 3);
        int32_t failures = 0;
        for (int32_t n = 1; n < 300; ++n) {
            SCOPED_TRACE(n);
            const std::string before = shape();
            selectFace(up);
            const uint32_t v0 = cube->vertexCount;
            memFailAfter(n);
            stateSet(kStatePEditMode, mode);
            memFailAfter(0);
            if (svGet(kStatePEditMode) == mode) {
                EXPECT_EQ(cube->vertexCount, v0 + (mode == kPeditModeSweep ? 12u : 9u));
                // Made means undoable: a push without memory takes the stages back.
                ASSERT_EQ(undoStep(1), 1);
            } else {
                ++failures;
                EXPECT_EQ(svGet(kStatePEditMode), kPeditModeFaces);
            }
            EXPECT_EQ(shape(), before);
            EXPECT_EQ(meshCheck(cube), "");
            peditEndAnimatedEditTree(cube);
            (void)svSet(kStatePEditMode, kPeditModeFaces);
            clickNothing();
            peditClearSweepFlags(0xFFFF);
        }
        EXPECT_GT(failures, 3);
    }
}

TEST_F(PeditOpsTest, BevelSettingsClampAndRefuseWhatIsNoNumber) {
    const struct {
        bool angle;
        float typed;
        int32_t rc;
        int16_t stored;
    } cases[] = {
        {true, 89.5f, -1, 89},   {true, -100, -1, -89},  {true, 12.4f, -1, 12},
        {false, -5, -1, 0},      {false, 250.6f, -1, 251},
        {true, NAN, -1, 12},     {true, INFINITY, -1, 12}, {false, NAN, -1, 251},
        {false, -INFINITY, -1, 251},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.typed);
        // Outside Bevel mode the re-apply answers -1 whatever was stored.
        const int32_t rc = tc.angle ? peditSetBevelAngle(tc.typed) : peditSetBevelLift(tc.typed);
        EXPECT_EQ(rc, tc.rc);
        EXPECT_EQ(static_cast<int16_t>(svGet(tc.angle ? kStateBevelAngle : kStateBevelLift)), tc.stored);
    }
    EXPECT_EQ(peditSetSweepSegments(NAN), -1);
    EXPECT_EQ(peditSetSweepSegments(0.2f), 0);
    EXPECT_EQ(svGet(kStateSweepSegments), 1);
    EXPECT_EQ(peditSetSweepSegments(1e9f), 0);
    EXPECT_EQ(svGet(kStateSweepSegments), 10000);
}

TEST_F(PeditOpsTest, BevelLiftsTheFaceAndWidensItByTheAngle) {
    const float up[3] = {0, 0, 1};
    const CgalVerdict input = cgalCheckMesh(cube);
    const std::string before = shape();
    (void)svSet(kStateBevelLift, 500);
    (void)svSet(kStateBevelAngle, 45);
    VertexGroup* g = selectFace(up);
    stateSet(kStatePEditMode, kPeditModeBevel);
    ASSERT_EQ(svGet(kStatePEditMode), kPeditModeBevel);
    expectSound(input);
    // Lift 0.5 and offset tan 45 x 0.5: the face's corners at z 1.5, x and y
    // 1.5 (the offset along the corner's bisector over cos 45).
    for (uint32_t i = 0; i < g->vertexCount; ++i) {
        const float* q = cube->vertices + 3 * size_t{g->vertices[i]};
        EXPECT_NEAR(q[2], 1.5f, 1e-4f);
        EXPECT_NEAR(std::fabs(q[0]), 1.5f, 1e-4f);
        EXPECT_NEAR(std::fabs(q[1]), 1.5f, 1e-4f);
    }
    EXPECT_EQ(peditSetBevelLift(250), 0);
    for (uint32_t i = 0; i < g->vertexCount; ++i)
        EXPECT_NEAR(cube->vertices[3 * size_t{g->vertices[i]} + 2], 1.25f, 1e-4f);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(shape(), before);
}

TEST_F(PeditOpsTest, WeldOfTwoGroupsJoinedByAnEdgeMeetsAtTheMiddle) {
    const MeshEdge& e0 = meshEdges(cube)[0];
    const uint32_t a = meshHalfEdges(cube)[e0.half[0]].origin, b = meshHalfEdges(cube)[e0.half[1]].origin;
    const std::string before = shape();
    float mid[3];
    for (int k = 0; k < 3; ++k) mid[k] = 0.5f * (cube->vertices[3 * a + k] + cube->vertices[3 * b + k]);
    for (uint32_t v : {a, b}) {
        VertexGroup* g = nullptr;
        ASSERT_EQ(vgroupCreate(rec, &g), 0);
        g->kind = kVgroupVertex;
        g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
        g->vertices[0] = v;
        g->vertexCount = 1;
        rec->marks[v] = kMarkHeld;
        rec->owners[v] = g;
    }
    peditSetActiveRecord(rec);
    const uint32_t v0 = cube->vertexCount;
    stateSet(kStatePEdit, 4);
    ASSERT_EQ(cube->vertexCount, v0 + 2);
    for (uint32_t v : {v0, v0 + 1})
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(cube->vertices[3 * v + k], mid[k], 1e-6f);
    EXPECT_EQ(peditFirstGroup(rec), nullptr);
    EXPECT_EQ(meshCheck(cube), "");
    const CgalVerdict v = cgalCheckMesh(cube);
    EXPECT_TRUE(v.built && v.valid && v.closed) << v.built << v.valid << v.closed;
    EXPECT_FALSE(v.selfIntersects);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(meshCheck(cube), "");
    EXPECT_EQ(shape(), before);
}

// With a vertex track, the welded vertex is keyed at every key time of the
// grouped vertices with the mean of their keys there (a vertex keyed at a
// time the other is not counts alone); the undo takes its keys away.
TEST_F(PeditOpsTest, AWeldKeysTheNewVertexWithTheMeanOfTheGroupsKeys) {
    const MeshEdge& e0 = meshEdges(cube)[0];
    const uint32_t a = meshHalfEdges(cube)[e0.half[0]].origin, b = meshHalfEdges(cube)[e0.half[1]].origin;
    void* script = nullptr;
    AnimTrack* t = nullptr;
    ASSERT_GE(animScriptCreate(cube, &script), 0);
    ASSERT_GE(animAddTrack(cube, kFtVertex, &t), 0);
    const struct {
        uint32_t v;
        float time, x;
    } keys[] = {{a, 0, 1}, {a, 10, 3}, {b, 0, 5}, {b, 10, 9}, {b, 20, 7}};
    for (const auto& k : keys) {
        AnimFrame* f = nullptr;
        ASSERT_EQ(animFrameCreate(kFtVertex, &f), 0);
        const float pos[3] = {k.x, 2 * k.x, -k.x};
        std::memcpy(frameFloats(f), pos, sizeof pos);
        animSegInsertFrame(animTrackGetSegment(t, cube, k.v), f, k.time);
    }
    VertexGroup* g = nullptr;
    ASSERT_EQ(vgroupCreate(rec, &g), 0);
    g->kind = kVgroupVertex;
    g->vertices = static_cast<uint32_t*>(memAlloc(2 * sizeof(uint32_t)));
    g->vertices[0] = a;
    g->vertices[1] = b;
    g->vertexCount = 2;
    for (uint32_t v : {a, b}) rec->marks[v] = kMarkHeld, rec->owners[v] = g;
    peditSetActiveRecord(rec);
    const uint32_t v0 = cube->vertexCount;
    stateSet(kStatePEdit, 4);
    ASSERT_EQ(cube->vertexCount, v0 + 1);
    AnimSegment* s = nullptr;
    for (AnimSegment* x = segFirst(t); x; x = segNext(x))
        if (x->id == v0) s = x;
    ASSERT_NE(s, nullptr);
    const float want[][2] = {{0, 3}, {10, 6}, {20, 7}};  // time, mean x
    AnimFrame* k = animSegFirstFrame(s);
    for (const auto& w : want) {
        ASSERT_NE(k, nullptr);
        EXPECT_FLOAT_EQ(k->time, w[0]);
        EXPECT_FLOAT_EQ(frameFloats(k)[0], w[1]);
        EXPECT_FLOAT_EQ(frameFloats(k)[1], 2 * w[1]);
        EXPECT_FLOAT_EQ(frameFloats(k)[2], -w[1]);
        k = keyNext(k);
    }
    EXPECT_EQ(k, nullptr);
    ASSERT_EQ(undoStep(1), 1);
    for (AnimSegment* x = segFirst(t); x; x = segNext(x)) EXPECT_LT(x->id, v0);
}

namespace {
// Two flat squares seen from both sides, the fronts facing +z.
class PeditOpsFlatTest : public PeditOpsTest {
  protected:
    Polyhedron* makeObject() override {
        Polyhedron* p = meshFromLoops({-2, -1, 0, -2, 1, 0, 0, 1, 0, 0, -1, 0,  //
                                       1, -1, 0, 1, 1, 0, 3, 1, 0, 3, -1, 0},
                                      {{{0, 1, 2, 3}, {}}, {{3, 2, 1, 0}, {}},
                                       {{4, 5, 6, 7}, {}}, {{7, 6, 5, 4}, {}}});
        polyhBuildEdges(p);
        return p;
    }
};
}  // namespace

TEST_F(PeditOpsFlatTest, WithoutASelectionEveryFaceFacingLikeTheFirstIsSwept) {
    const std::string before = shape();
    ASSERT_EQ(peditFirstGroup(rec), nullptr);
    float n1[3];
    (void)meshLoopNormal(cube, 1, n1, nullptr);
    stateSet(kStatePEditMode, kPeditModeSweep);
    ASSERT_EQ(svGet(kStatePEditMode), kPeditModeSweep);
    // One group per front face; both squares became boxes.
    uint32_t groups = 0;
    for (VertexGroup* g = peditFirstGroup(rec); g; g = peditNextGroup(g)) {
        ++groups;
        float n[3];
        (void)meshLoopNormal(cube, g->face, n, nullptr);
        EXPECT_GT(n[0] * n1[0] + n[1] * n1[1] + n[2] * n1[2], 0);
    }
    EXPECT_EQ(groups, 2u);
    EXPECT_EQ(cube->vertexCount, 16u);
    EXPECT_EQ(liveLoops(), 12u);
    EXPECT_EQ(meshCheck(cube), "");
    const CgalVerdict v = cgalCheckMesh(cube);
    EXPECT_TRUE(v.built && v.valid && v.closed);
    EXPECT_FALSE(v.selfIntersects);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(shape(), before);
}

// An edge chain and a vertex off the faces beside it: a plane through the
// chain's ends and that vertex cuts the whole cube (kind 8); valid and
// closed, undone exactly.
TEST_F(PeditToolTest, AVertexAwayFromAnEdgeChainCutsThePlaneThroughThem) {
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(pickableEdge(&a, &b));
    const int32_t e = meshFindEdge(cube, int32_t(a), int32_t(b));
    // The vertices of the two faces beside the edge.
    std::vector<uint32_t> beside;
    for (int side = 0; side < 2; ++side) {
        const uint32_t loop = meshHalfEdges(cube)[meshEdges(cube)[e].half[side]].loop;
        uint32_t h = meshLoops(cube)[loop].first;
        do {
            beside.push_back(meshHalfEdges(cube)[h].origin);
            h = meshHalfEdges(cube)[h].next;
        } while (h != meshLoops(cube)[loop].first);
    }
    int cut = 0;
    for (uint32_t v : pickable()) {
        if (std::find(beside.begin(), beside.end(), v) != beside.end()) continue;
        clickNothing();
        int32_t pa[2], pb[2], pv[2];
        screenOf(a, pa);
        screenOf(b, pb);
        screenOf(v, pv);
        click(pa, 0);
        click(pb, 4);
        ASSERT_EQ(peditLastGroup(rec)->kind, kVgroupEdge);
        const std::string before = meshState(cube) + groupState(rec);
        click(pv, 4);
        VertexGroup* g = peditLastGroup(rec);
        if (!g || (g->kind & kVgroupKindMask) != kVgroupPlane) continue;  // an edge nearer on screen
        ++cut;
        EXPECT_EQ(rec->marks[v], kMarkHeld);
        const float* n = g->planeNormal;
        for (uint32_t w : {a, b, v})
            EXPECT_NEAR(n[0] * cube->vertices[3 * w] + n[1] * cube->vertices[3 * w + 1] +
                            n[2] * cube->vertices[3 * w + 2],
                        g->planeOffset, 1e-4f);
        expectValid(cube);
        ASSERT_EQ(undoStep(1), 1);
        EXPECT_EQ(meshState(cube) + groupState(rec), before);
    }
    EXPECT_GT(cut, 0);
}

TEST_F(PeditOpsTest, AWeldThatRunsOutOfMemoryChangesNothing) {
    const MeshEdge& e0 = meshEdges(cube)[0];
    const uint32_t ends[2] = {meshHalfEdges(cube)[e0.half[0]].origin, meshHalfEdges(cube)[e0.half[1]].origin};
    bool done = false;
    for (int32_t n = 1; n < 40 && !done; ++n) {
        SCOPED_TRACE(n);
        const std::string before = meshState(cube);
        for (uint32_t v : ends) {
            VertexGroup* g = nullptr;
            ASSERT_EQ(vgroupCreate(rec, &g), 0);
            g->kind = kVgroupVertex;
            g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
            g->vertices[0] = v;
            g->vertexCount = 1;
            rec->marks[v] = kMarkHeld;
            rec->owners[v] = g;
        }
        memFailAfter(n);
        const int32_t rc = peditWeldOrEraseTree(cube, 0);
        memFailAfter(0);
        if (rc == 0) {
            // Made means undoable: a push without memory takes the weld back.
            done = true;
            EXPECT_EQ(undoStep(1), 1);
            continue;
        }
        EXPECT_EQ(rc, -2);
        EXPECT_EQ(meshState(cube), before);
        clickNothing();
    }
    EXPECT_TRUE(done);
}

TEST_F(PeditOpsTest, EraseOfALoneCornerMergesItsFacesAndUndoes) {
    const std::string before = shape();
    const uint32_t v = 0;
    VertexGroup* g = nullptr;
    ASSERT_EQ(vgroupCreate(rec, &g), 0);
    g->kind = kVgroupVertex;
    g->vertices = static_cast<uint32_t*>(memAlloc(sizeof(uint32_t)));
    g->vertices[0] = v;
    g->vertexCount = 1;
    rec->marks[v] = kMarkHeld;
    rec->owners[v] = g;
    peditSetActiveRecord(rec);
    const uint32_t loops = liveLoops();
    stateSet(kStatePEdit, 8);
    EXPECT_EQ(meshCheck(cube), "");
    // The corner's three edges go: its three faces are one.
    EXPECT_EQ(meshVertexLinks(cube)[v], kMeshNone);
    EXPECT_EQ(liveLoops(), loops - 2);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(meshCheck(cube), "");
    EXPECT_EQ(shape(), before);
}

namespace {
// A unit cube whose edge 0-1 has a vertex 8 at its middle (degree two).
class PeditOpsSplitEdgeTest : public PeditOpsTest {
  protected:
    Polyhedron* makeObject() override {
        Polyhedron* p = meshFromLoops({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1,  //
                                       1, 0, 1, 1, 1, 1, 0, 1, 1, 0.5f, 0, 0},
                                      {{{0, 3, 2, 1, 8}, {}}, {{4, 5, 6, 7}, {}},
                                       {{0, 8, 1, 5, 4}, {}}, {{3, 7, 6, 2}, {}},
                                       {{0, 4, 7, 3}, {}}, {{1, 2, 6, 5}, {}}});
        polyhBuildEdges(p);
        return p;
    }
};
}  // namespace

// The middle vertex and the corner at the far end of its edge erased
// together: the middle vertex is joined away and the cube keeps its faces
// and the corner (removing the edge instead would merge two faces).
TEST_F(PeditOpsSplitEdgeTest, EraseJoinsAwayAFirstEndOfDegreeTwo) {
    const std::string before = shape();
    const CgalVerdict input = cgalCheckMesh(cube);
    ASSERT_TRUE(input.closed);
    uint32_t corner = kMeshNone;
    for (uint32_t e = 0; e < cube->mesh.edgeCount; ++e) {
        const MeshEdge& ed = meshEdges(cube)[e];
        if (ed.half[0] == kMeshNone || meshHalfEdges(cube)[ed.half[0]].origin != 8) continue;
        corner = meshHalfEdges(cube)[ed.half[1]].origin;
    }
    ASSERT_NE(corner, kMeshNone);
    VertexGroup* g = nullptr;
    ASSERT_EQ(vgroupCreate(rec, &g), 0);
    g->kind = kVgroupVertex;
    g->vertices = static_cast<uint32_t*>(memAlloc(2 * sizeof(uint32_t)));
    g->vertices[0] = 8;
    g->vertices[1] = corner;
    g->vertexCount = 2;
    for (uint32_t v : {8u, corner}) {
        rec->marks[v] = kMarkHeld;
        rec->owners[v] = g;
    }
    peditSetActiveRecord(rec);
    stateSet(kStatePEdit, 8);
    expectSound(input);
    EXPECT_EQ(meshVertexLinks(cube)[8], kMeshNone);
    EXPECT_NE(meshVertexLinks(cube)[corner], kMeshNone);
    EXPECT_EQ(liveLoops(), 6u);
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(meshCheck(cube), "");
    EXPECT_EQ(shape(), before);
}

TEST_F(PeditOpsTest, SeparatingAFaceLeavesAnOpenBoxOfFive) {
    const float up[3] = {0, 0, 1};
    selectFace(up);
    void* sceneRoot = sceneGetCurrent();
    auto polyhedra = [&] {
        uint32_t n = 0;
        TreeWalkRequest req;
        treeWalkInit(&req);
        req.mode = kWalkAll;
        req.argument = &n;
        req.callback = [](void* node, void* arg) -> int32_t {
            if (polyhIsMesh(node)) ++*static_cast<uint32_t*>(arg);
            return 0;
        };
        (void)treeWalk(sceneRoot, &req);
        return n;
    };
    const uint32_t before = polyhedra();
    stateSet(kStatePEdit, 2);
    EXPECT_EQ(polyhedra(), before + 1);
    EXPECT_EQ(peditFindRecord(cube), nullptr);  // point editing ended
    EXPECT_EQ(cube->faceCount, 5);
}

namespace {
// A library path of four Move keys one frame apart, from start in steps of
// dir, with a Look track beside them.
void* straightPath(const float* start, const float* dir) {
    void* path = nullptr;
    void* script = nullptr;
    AnimTrack* t = nullptr;
    EXPECT_EQ(pathCreate(&path, nullptr), 0);
    EXPECT_GE(animScriptCreate(path, &script), 0);
    EXPECT_GE(animAddTrack(path, kFtMove, &t), 0);
    AnimSegment* s = animTrackCurrentSegment(t, path);
    for (int i = 0; i < 4; ++i) {
        AnimFrame* k = animSegMoveKeyAt(s, static_cast<float>(i));
        EXPECT_NE(k, nullptr);
        for (int c = 0; c < 3; ++c) frameFloats(k)[c] = start[c] + static_cast<float>(i) * dir[c];
    }
    s->flags |= kSegSpline;
    (void)animAddTrack(path, kFtLook, &t);
    return path;
}

uint32_t keyCount(void* obj, uint16_t type) {
    AnimTrack* t = animFindTrack(obj, type);
    AnimSegment* s = t ? animTrackCurrentSegment(t, obj) : nullptr;
    uint32_t n = 0;
    for (AnimFrame* k = s ? animSegFirstFrame(s) : nullptr; k; k = keyNext(k)) ++n;
    return n;
}
}  // namespace

// A library path applied in Faces mode becomes the macro path; Macro/Sweep
// fits it to leave the top face along its normal whichever way the path
// ran, and the second click makes a stage at each of its three frames: a
// closed sound solid reaching 3 above the face, undone to the cube.
TEST_F(PeditOpsTest, MacroSweepRepeatsTheLibraryPathAlongTheFaceNormal) {
    const struct {
        float start[3], dir[3];
    } paths[] = {{{10, 0, 0}, {1, 0, 0}}, {{3, 3, 3}, {0, -0.6f, 0.8f}}};
    const float up[3] = {0, 0, 1};
    const CgalVerdict input = cgalCheckMesh(cube);
    for (const auto& tc : paths) {
        SCOPED_TRACE(tc.dir[1]);
        const std::string before = shape();
        selectFace(up);
        const uint32_t v0 = cube->vertexCount;
        void* path = straightPath(tc.start, tc.dir);
        peditSweepAlongPath(path, 0);
        void* macro = peditMacroPath(0);
        ASSERT_NE(macro, nullptr);
        EXPECT_EQ(animFindTrack(macro, kFtLook), nullptr);
        EXPECT_EQ(keyCount(macro, kFtRotate), 4u);
        EXPECT_EQ(keyCount(macro, kFtScale), 4u);
        (void)nodeDeleteTree(path);

        stateSet(kStatePEditMode, kPeditModeMacro);
        ASSERT_EQ(svGet(kStatePEditMode), kPeditModeMacro);
        EXPECT_TRUE(svGet(kStateFaceOpPanel) & 8);
        EXPECT_NE(pathDataOf(rec), nullptr);
        AnimSegment* ms = animTrackCurrentSegment(animFindTrack(rec, kFtMove), rec);
        ASSERT_NE(ms, nullptr);
        const float* first = frameFloats(animSegFirstFrame(ms));
        const float* last = frameFloats(animSegLastFrame(ms));
        const float want[3] = {0, 0, 3};
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(first[c], 0, 1e-5) << c;
            EXPECT_NEAR(last[c], want[c], 1e-5) << c;
        }

        stateSet(kStatePEditMode, kPeditModeMacro);
        EXPECT_EQ(svGet(kStatePEditMode), kPeditModeSweep);
        EXPECT_FALSE(svGet(kStateFaceOpPanel) & 8);
        EXPECT_EQ(pathDataOf(rec), nullptr);
        EXPECT_EQ(cube->vertexCount, v0 + 12u);
        expectSound(input);
        float top = -1e9f;
        for (uint32_t v = 0; v < cube->vertexCount; ++v) top = std::max(top, cube->vertices[3 * v + 2]);
        EXPECT_NEAR(top, 4.0f, 1e-4);
        ASSERT_EQ(undoStep(1), 1);
        EXPECT_EQ(shape(), before);
        peditEndAnimatedEditTree(cube);
        peditDropMacroPath();
        (void)svSet(kStatePEditMode, kPeditModeFaces);
        clickNothing();
    }
}

// In Macro/Sweep mode a left press over the shown path drags all its Move
// keys with the mouse and picks nothing; a click beside it leaves them.
TEST_F(PeditOpsTest, APressOnTheMacroPathDragsItsKeys) {
    const float up[3] = {0, 0, 1};
    selectFace(up);
    const float start[3] = {10, 0, 0}, dir[3] = {1, 0, 0};
    void* path = straightPath(start, dir);
    peditSweepAlongPath(path, 0);
    (void)nodeDeleteTree(path);
    stateSet(kStatePEditMode, kPeditModeMacro);
    ASSERT_EQ(svGet(kStatePEditMode), kPeditModeMacro);
    AnimPathData* pd = pathDataOf(rec);
    ASSERT_NE(pd, nullptr);
    ASSERT_GT(pd->pointCount, 2);
    AnimSegment* ms = animTrackCurrentSegment(animFindTrack(rec, kFtMove), rec);
    auto keys = [&] {
        std::vector<float> out;
        for (AnimFrame* k = animSegFirstFrame(ms); k; k = keyNext(k))
            out.insert(out.end(), frameFloats(k), frameFloats(k) + 3);
        return out;
    };
    const std::vector<float> before = keys();
    // The middle of the path on the screen.
    float w[3];
    mxTransformPoint3f(pd->points + 3, w, &pd->placement);
    int32_t xy[2];
    screenOfPoint(w, xy);
    ASSERT_GE(pickPathSegment(rec, view, xy[0], xy[1], 2), 1);
    (void)svSet(kStateNavTools, 1);
    (void)svSet(kStateNavSpeed, 100);
    const ShellServices saved = *shellCurrent();
    ShellServices s = saved;
    s.mouseTrackDrag = scriptedDrag;
    shellInstall(&s);
    gSteps.clear();  // a click
    const uint32_t vertices = cube->vertexCount;
    const std::string groups = groupState(rec);
    const int32_t beside[2] = {2, 2};
    (void)peditMouse(mtoolGetActive(), beside[0], beside[1], 2);
    EXPECT_EQ(keys(), before);
    gSteps = {{25, 0}, {0, 15}};
    (void)peditMouse(mtoolGetActive(), xy[0], xy[1], 2);
    shellInstall(&saved);
    const std::vector<float> after = keys();
    ASSERT_EQ(after.size(), before.size());
    // Every key moved by the same step.
    float d[3];
    for (int c = 0; c < 3; ++c) d[c] = after[c] - before[c];
    EXPECT_GT(std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]), 1e-3f);
    for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i] - before[i], d[i % 3], 1e-4f) << i;
    EXPECT_EQ(cube->vertexCount, vertices);
    EXPECT_EQ(groupState(rec), groups);
    peditEndAnimatedEditTree(cube);
    peditDropMacroPath();
}

// Macro/Sweep with no macro path and none chosen in the library keeps the
// old mode and asks for a face; so does a path given without a selection.
TEST_F(PeditOpsTest, MacroSweepWithoutAPathOrAFaceStaysInTheOldMode) {
    const std::string before = shape();
    stateSet(kStatePEditMode, kPeditModeMacro);
    EXPECT_EQ(svGet(kStatePEditMode), kPeditModeFaces);
    ASSERT_NE(statusCurrentText(), nullptr);
    EXPECT_STREQ(statusCurrentText(), "Pick a face first and then try again!");
    EXPECT_EQ(peditLoadMacroPath(nullptr, 1), -1);
    const float start[3] = {0, 0, 0}, dir[3] = {1, 0, 0};
    void* path = straightPath(start, dir);
    EXPECT_LT(peditLoadMacroPath(path, 1), 0);  // nothing selected on the cube
    (void)nodeDeleteTree(path);
    EXPECT_EQ(shape(), before);
    peditDropMacroPath();
}

namespace {
// The attach and detach tools on the fixture's cube and a standalone
// deformer made beside it.
class AttachToolTest : public PeditToolTest {
  protected:
    Lattice* lat = nullptr;
    void* deformer = nullptr;
    void SetUp() override {
        PeditToolTest::SetUp();
        ASSERT_EQ(deformAddLattice(nullptr, &lat, 1, 1, 1), 0);
        deformer = nodeGetParentRaw(lat);
        ASSERT_EQ(nodeGetClassId(deformer), kClassStandaloneDeformer);
    }
    // A screen point whose top object is the cube.
    bool cubePoint(int32_t* xy) {
        for (uint32_t v = 0; v < cube->vertexCount; ++v) {
            screenOf(v, xy);
            const int32_t in[2] = {xy[0] + (xy[0] < kW / 2 ? 2 : -2), xy[1] + (xy[1] < kH / 2 ? 2 : -2)};
            if (viewPickTopObject(view, in, nullptr, nullptr) == cube) {
                xy[0] = in[0], xy[1] = in[1];
                return true;
            }
        }
        return false;
    }
};

// With the deformer current, a pick on the cube attaches it (a second pick
// changes nothing but still ends the tool); the detach tool takes the link
// away. An empty pick, or a deformer as target, does nothing.
TEST_F(AttachToolTest, AttachAndDetachByPick) {
    int32_t xy[2];
    // The point-edit tool leaves before the deformer becomes current.
    EXPECT_EQ(deformSelectDetachTool(1), 1);
    selSetCurrobj(deformer, 3, 0);
    ASSERT_NE(nodeFindChild(deformer, kClassLattice), nullptr);
    ASSERT_TRUE(cubePoint(xy));
    EXPECT_EQ(deformSelectAttachTool(0), 1);
    EXPECT_NE(svGet(kStateDeformTool) & 0x80, 0);
    EXPECT_EQ(deformSelectAttachTool(1), 1);
    EXPECT_EQ(svGet(kStateDeformTool) & 0xC0, 0x40);
    const int32_t nowhere[2] = {1, 1};
    EXPECT_EQ(deformAttachToolMouse(mtoolGetActive(), nowhere[0], nowhere[1], 0), 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        (void)svSet(kStateTool, 0);
        EXPECT_EQ(deformAttachToolMouse(mtoolGetActive(), xy[0], xy[1], 0), 1);
        ASSERT_NE(deformFindLink(cube, lat), nullptr);
        EXPECT_EQ(nodeGetClassId(deformFindLink(cube, lat)), kClassDeformLinkShared);
        EXPECT_EQ(svGet(kStateTool), 0x8000);
    }
    uint32_t links = 0;
    for (void* c = nodeFindChild(lat, kClassLatticeObjectLink); c;
         c = nodeNextOfClass(c, kClassLatticeObjectLink))
        ++links;
    EXPECT_EQ(links, 2u);  // the deformer's own and the cube's
    // The cube current and the deformer picked works the same way round.
    selSetCurrobj(cube, 3, 0);
    EXPECT_EQ(deformDetachToolMouse(mtoolGetActive(), xy[0], xy[1], 0), 0);  // the cube itself
    selSetCurrobj(deformer, 3, 0);
    EXPECT_EQ(deformDetachToolMouse(mtoolGetActive(), xy[0], xy[1], 0), 1);
    EXPECT_EQ(deformFindLink(cube, lat), nullptr);
    EXPECT_EQ(deformFindVertexStore(cube), nullptr);
    EXPECT_EQ(deformDetachToolMouse(mtoolGetActive(), xy[0], xy[1], 0), 0);  // nothing to detach
    selSetCurrobj(nullptr, 3, 0);
    EXPECT_EQ(deformSelectAttachTool(0), 0);
}
}  // namespace
