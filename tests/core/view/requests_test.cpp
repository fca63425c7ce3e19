// The redraw entries against views whose drivers record each command:
// the code, the flags and which callbacks the request carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/mem.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/scene/nodes/light.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/view/display.h"
#include "core/view/sceneview.h"
#include "core/ui/appglobals.h"
#include "core/view/view.h"

namespace {
// One recorded driver command. recSelect fills it while the request pointer is still valid, and
// the defaulted equality lets a test compare a whole command, target pointer included, in one
// check.
struct Sent {
    uint16_t view;
    int32_t code;
    bool request;
    uint16_t flags;
    // True only when the request's background callback is exactly sceneDrawBackground; another
    // callback and a missing request both read as false.
    bool background;
    void* thirdArg;
    bool operator==(const Sent&) const = default;
};
// Commands and runs pile up here across calls, so a test that indexes from 0 after a second redraw
// has to clear gSent first.
std::vector<Sent> gSent;
std::vector<std::string> gRuns;

// Stands in for the driver's command selection. A null request is legal and is recorded as false,
// 0, false, nullptr, which is how the tests tell a command without a request from an empty one.
void recSelect(DriverInstance* d, int32_t code, void* request) {
    auto* r = static_cast<ViewRedrawRequest*>(request);
    gSent.push_back({d->view->id, code, r != nullptr, r ? r->flags : uint16_t{0},
                     r && r->background == sceneDrawBackground, r ? r->thirdArg : nullptr});
}
int32_t recRun(DriverInstance* d) {
    gRuns.push_back(std::to_string(d->view->id));
    return 0;
}
// The slot table lives inside the driver, so releaseCache has to be called before the memory is
// freed.
void recClose(DriverInstance* d) {
    (void)d->slots.releaseCache(d);
    memFree(d);
}

// Gives each test a live scene and two views whose drivers only record. Three slots are replaced;
// the others keep what drvInitBase installed, which the driver base test relies on.
class Requests : public ::testing::Test {
  protected:
    View* views[2] = {};
    void SetUp() override {
        svResetAll();
        // The redraw entries send nothing unless a scene is live, so it has to exist before any
        // test body runs.
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(viewCreateRecord(&views[i], nullptr), 0);
            // views[0] gets id 2 and views[1] gets id 1, so the array index is not the id.
            // Expected commands follow the list order, id 1 before id 2.
            views[i]->id = uint16_t(2 - i);  // the list: 1 first, then 2
            DriverInstance* rec = drvInitBase("Rec", views[i]);
            ASSERT_NE(rec, nullptr);
            rec->slots.selectCommand = recSelect;
            rec->slots.runCommand = recRun;
            rec->slots.close = recClose;
            views[i]->driver = rec;
        }
        // Cleared last, so that anything recorded during the setup or by an earlier teardown stays
        // out of the counts.
        gSent.clear();
        gRuns.clear();
    }
    void TearDown() override {
        viewDestroyAll();
        (void)nodeDeleteAndClear(sceneLiveHolder());
        svResetAll();
    }
    // Looks the view up in the live list instead of the array, whose entries keep their old
    // pointers after a view is destroyed.
    View* view(uint16_t id) { return viewFindById(id); }
};

// Variable 473 picks the request flags, with separate rules for the current redraw and the object
// redraw: value 8 gives 0x1 for the first but 0x10 for the second.
TEST_F(Requests, QualityRulesByDetailLevel) {
    const struct {
        uint16_t detail;
        uint16_t current, object;
    } kCases[] = {{0, 0, 0},       {1, 0x1, 0},    {2, 0x1, 0x20},
                  {4, 0x20, 0x20}, {8, 0x1, 0x10}, {16, 0x10, 0x10}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.detail);
        (void)svSet(473, c.detail);
        gSent.clear();
        viewsRedrawCurrent();
        viewsRedrawObject(nullptr);
        ASSERT_EQ(gSent.size(), 4u);
        // Each entry goes through both views before the next entry starts, so 0 and 1 come from
        // the current redraw and 2 and 3 from the object redraw.
        EXPECT_EQ(gSent[0], (Sent{1, RedrawActive, true, c.current, false, nullptr}));
        EXPECT_EQ(gSent[1], (Sent{2, RedrawActive, true, c.current, false, nullptr}));
        EXPECT_EQ(gSent[2], (Sent{1, RedrawObject, true, c.object, false, nullptr}));
    }
    // Six cases times two entries times two views; gRuns is not cleared inside the loop.
    EXPECT_EQ(gRuns.size(), 24u);  // every select is followed by its run
}

// With detail 1 a null object is sent with flags 0, while a light raises them to 3. The count of
// two also shows that creating the light sends no command of its own.
TEST_F(Requests, ALightRedrawsWithTheBackground) {
    (void)svSet(473, 1);
    void* light = nullptr;
    ASSERT_EQ(lightCreate(&light, sceneGetCurrent()), 0);
    viewsRedrawObject(light);
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[0].code, RedrawObject);
    EXPECT_EQ(gSent[0].flags, 3);
    (void)nodeDeleteTree(light);
}

TEST_F(Requests, StaleViewsAreRedrawnWhole) {
    // Bit 0 of stateFlags marks the view stale. The recording driver does not clear it, so the
    // second redraw below still finds view 1 stale.
    view(1)->stateFlags |= 0x1;
    viewsRedrawObject(nullptr);
    // The stale view gets code 2 with the background; the fresh view after
    // it keeps code 1 but sees the added bit.
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[0], (Sent{1, RedrawActiveOnScene, true, 0x2, true, nullptr}));
    EXPECT_EQ(gSent[1], (Sent{2, RedrawObject, true, 0x2, true, nullptr}));
    gSent.clear();
    viewsRedrawCurrent();
    EXPECT_EQ(gSent[0], (Sent{1, RedrawAll, true, 0x3, true, nullptr}));
    EXPECT_EQ(gSent[1], (Sent{2, RedrawActive, true, 0x3, true, nullptr}));
    gSent.clear();
    // Without a request there is nothing to carry flags or a background, and the stale mark does
    // not change the code: both views get RedrawActive.
    viewsRedrawNoRequest();
    EXPECT_EQ(gSent[0], (Sent{1, RedrawActive, false, 0, false, nullptr}));
    EXPECT_EQ(gSent[1], (Sent{2, RedrawActive, false, 0, false, nullptr}));
}

TEST_F(Requests, CommandsOfTheEntries) {
    IRect area = {0, 0, 10, 10};
    uint8_t faces[4] = {};
    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer. Each one
        // receives all three arguments and leaves those its entry does not need unnamed.
        void (*send)(View* target, IRect* area, uint8_t* faces);
        int32_t code;
        uint16_t flags;
        bool background;
        bool toTarget;
        // Commands expected per call: 2 when the entry goes to both views, 1 when it redraws only
        // the view passed in.
        size_t count;
    } kCases[] = {
        {"scene", [](View*, IRect*, uint8_t*) { viewsRedrawScene(); }, RedrawAll, 3, true, false,
         2},
        {"timed scene", [](View*, IRect*, uint8_t*) { viewsRedrawSceneTimed(); }, RedrawAll, 3,
         true, false, 2},
        {"one view's scene", [](View* t, IRect*, uint8_t*) { viewRedrawScene(t); }, RedrawAll, 3,
         true, false, 1},
        {"display mode", [](View* t, IRect*, uint8_t*) { viewRedrawSceneDisplay(t); },
         RedrawDisplayMode, 3, true, false, 1},
        {"current on scene", [](View* t, IRect*, uint8_t*) { viewRedrawCurrent(t); },
         RedrawActiveOnScene, 0, true, false, 1},
        {"edit", [](View*, IRect*, uint8_t*) { viewsRedrawObjectEdit(nullptr); }, RedrawEdited, 0,
         false, false, 2},
        {"point edit", [](View*, IRect*, uint8_t*) { viewsRedrawObjectPointEdit(nullptr); },
         RedrawPointEdit, 0, false, false, 2},
        {"quality", [](View*, IRect*, uint8_t*) { viewsRedrawCurrentQuality(1); },
         RedrawActiveQuality, 0, false, false, 2},
        {"light change", [](View*, IRect*, uint8_t*) { viewsNotifyLightChange(); }, LightChange, 0,
         false, false, 2},
        {"render area", [](View* t, IRect* a, uint8_t*) { viewsRenderArea(t, a); }, RenderArea, 0,
         false, true, 2},
        {"render area scene",
         [](View* t, IRect* a, uint8_t*) { viewsRenderAreaScene(t, a != nullptr); },
         RenderAreaScene, 0, false, true, 2},
        {"masked faces",
         [](View* t, IRect*, uint8_t* f) { viewsRenderObjectMasked(t, nullptr, f); },
         RenderObjectMasked, 0, false, true, 2},
        {"one face", [](View* t, IRect*, uint8_t*) { viewsRenderObjectInRect(t, nullptr, 3); },
         RenderObjectInRect, 0, false, true, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        gSent.clear();
        // View 2 is second in the list, so a single-view entry that simply took the first view
        // would fail the id check below.
        c.send(view(2), &area, faces);
        ASSERT_EQ(gSent.size(), c.count);
        for (const Sent& s : gSent) {
            EXPECT_EQ(s.code, c.code);
            EXPECT_EQ(s.flags, c.flags);
            EXPECT_EQ(s.background, c.background);
            // Commands for one view go to every view, naming the target.
            EXPECT_EQ(s.thirdArg, c.toTarget ? view(2) : nullptr);
        }
        if (c.count == 1) {
            EXPECT_EQ(gSent[0].view, 2);
        }
    }
}

TEST_F(Requests, SelectionRedrawsNameTheirPasses) {
    gSent.clear();
    viewsRedrawPickLists(nullptr, nullptr, 0xC00 | 0x3);
    ASSERT_EQ(gSent.size(), 2u);
    EXPECT_EQ(gSent[0].code, RedrawPickLists);
    // Bit 0x1000 is absent from 0xC03, so 0x100 is added and the flags become 0xD03. In the second
    // call 0x1C00 contains 0x1000 and passes through unchanged.
    EXPECT_EQ(gSent[0].flags, 0xC03 | 0x100);  // no third pass
    gSent.clear();
    viewsRedrawPickLists(nullptr, nullptr, 0x1C00);
    EXPECT_EQ(gSent[0].flags, 0x1C00);
}

TEST_F(Requests, DriverBaseSizesAndGrid) {
    // View 1 is not the main view here: both drivers have the side size.
    MainViewSize = {640, 480};
    DriverInstance* d = view(1)->driver;
    drvSetScreenSize(d, 1);
    // Half of the last pixel index, not half of the size: (640 - 1) / 2 = 319.5 and (480 - 1) / 2
    // = 239.5. The viewport's far edges are inclusive for the same reason, 639 and 479.
    EXPECT_EQ(d->halfWidth, 319.5f);
    EXPECT_EQ(d->halfHeight, 239.5f);
    EXPECT_NEAR(d->aspect, 1.334f, 1e-3);
    EXPECT_EQ(d->viewport.x1, 639);
    EXPECT_EQ(d->viewport.y1, 479);
    EXPECT_EQ(d->viewportCorners[1], 479);  // (x0, y1) first
    EXPECT_EQ(d->mirror, 1);
    // The default grid: 19 x 23 vertices, 396 faces, corners at (9, 11).
    auto* grid = static_cast<Polyhedron*>(d->gridMesh);
    ASSERT_NE(grid, nullptr);
    // 19 x 23 vertices enclose 18 x 22 = 396 faces. The first vertex is at (9, 11) and the last at
    // (-9, -11), which makes the spacing one unit in both directions.
    EXPECT_EQ(grid->vertexCount, 19u * 23u);
    EXPECT_EQ(grid->faceCount, 396);
    EXPECT_EQ(grid->vertices[0], 9.0f);
    EXPECT_EQ(grid->vertices[1], 11.0f);
    EXPECT_EQ(grid->vertices[3 * (19 * 23 - 1)], -9.0f);
    EXPECT_EQ(grid->vertices[3 * (19 * 23 - 1) + 1], -11.0f);
    EXPECT_NE(grid->edgeStrips, nullptr);
    // Slots the driver leaves alone keep the defaults.
    EXPECT_EQ(d->slots.flushTextures(d), 0);
    EXPECT_EQ(d->slots.drawGrid(d, nullptr, nullptr, nullptr), 1);
    d->slots.resetDirtyRect(d);
    // The reset rectangle is inverted, with its low edge at the 16-bit maximum and its high edge
    // at the minimum, so growing it by a first rectangle yields just that rectangle.
    EXPECT_EQ(d->dirtyRect.x0, 32767);
    EXPECT_EQ(d->dirtyRect.x1, -32768);
}

// Covers entries with and without a request. The teardown then deletes through the same, already
// emptied holder, so that call has to accept an empty one.
TEST_F(Requests, NothingIsSentWithoutAScene) {
    (void)nodeDeleteAndClear(sceneLiveHolder());
    viewsRedrawScene();
    viewsRedrawNoRequest();
    EXPECT_TRUE(gSent.empty());
    EXPECT_TRUE(gRuns.empty());
}

TEST_F(Requests, ViewListOrderAndActivation) {
    EXPECT_EQ(viewFindById(0), nullptr);
    EXPECT_EQ(viewFindById(5), nullptr);
    EXPECT_EQ(viewGetId(nullptr), 0);
    EXPECT_EQ(viewActivate(view(2)), 1);
    // Activation moves the view to the front of the list, ahead of view 1, and sends a single
    // command without a request to that view alone.
    EXPECT_EQ(viewFirst(), view(2));
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0], (Sent{2, Activate, false, 0, false, nullptr}));
    // The argument is the reverse of the bit: 0 sets bit 0 of each grid's flags and 1 clears it.
    viewsMarkAll(0);
    EXPECT_TRUE(view(1)->grid.flags & 1);
    viewsMarkAll(1);
    EXPECT_FALSE(view(2)->grid.flags & 1);
    view(1)->redrawTimes[3] = 7;
    view(1)->redrawTimes[0] = 9;
    // Only part of the times is reset: entry 0 goes back to 0 while entry 3 keeps its 7.
    viewsResetRedrawTimes();
    EXPECT_EQ(view(1)->redrawTimes[0], 0);
    EXPECT_EQ(view(1)->redrawTimes[3], 7);
    // Destroying the active view activates the next one.
    (void)viewDestroy(view(2));
    EXPECT_EQ(viewActive(), view(1));
    EXPECT_EQ(viewFirst(), view(1));
}
}  // namespace

namespace {
// Runs on the global sizes without the fixture, and each layout call starts from the sizes the
// previous one left, so the order of the calls matters.
TEST(ViewSizes, LayoutFromTheMainSize) {
    ScreenSize = {1024, 768};
    MainViewSize = {800, 600};
    EXPECT_EQ(viewsLayout(800, 700, 0), -8);  // one side unchanged: left as it was
    EXPECT_EQ(MainViewSize.height, 600);
    EXPECT_EQ(viewsLayout(1024, 768, 0), 0);
    EXPECT_EQ(MainViewSize.width, 1024);
    EXPECT_EQ(MainViewSize.height, 768);
    // The side view is no fixed fraction of the main one: 342 of 1024 is about a third, but 254 of
    // 640 below is about two fifths.
    EXPECT_EQ(SideViewSize.width, 342);
    EXPECT_EQ(SideViewSize.height, 256);
    EXPECT_EQ(viewsLayout(100, 100, 0), 0);  // at least 640 x 480
    EXPECT_EQ(MainViewSize.width, 640);
    EXPECT_EQ(SideViewSize.width, 254);
    EXPECT_EQ(SideViewSize.height, 190);
    EXPECT_EQ(viewsLayout(5000, 5000, 0), 0);  // limited to the screen
    EXPECT_EQ(MainViewSize.width, 1024);
    EXPECT_EQ(MainViewSize.height, 768);
    // The shell's work and view areas follow; the browsing layout halves
    // the view area.
    viewsLayoutDefault(1);
    EXPECT_EQ(MainViewSize.width, 640);  // 512 x 384, at least 640 x 480
    EXPECT_EQ(appGlobals()->viewWidth, 640);
    EXPECT_EQ(appGlobals()->viewHeight, 480);
    EXPECT_EQ(appGlobals()->workWidth, 1024);
    EXPECT_EQ(appGlobals()->workHeight, 768);
}

// The index packs red * 32 + green * 4 + blue. White is 192 + 28 + 3 = 223 at all 16 pattern
// positions, so the dither must not push a full channel past its top level.
TEST(Dither, CubeIndicesOfWhiteAndBlack) {
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(gdiDitherIndex(RGB(255, 255, 255), x, y), 6 * 32 + 7 * 4 + 3);
            EXPECT_EQ(gdiDitherIndex(RGB(0, 0, 0), x, y), 0);
        }
    // A red between two cube levels lands on both across the pattern.
    int low = 255, high = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Shifting by 5 drops green and blue and leaves the red level. 150 * 6 / 255 is about
            // 3.5, so the pattern has to give 3 at some positions and 4 at others.
            const int red = gdiDitherIndex(RGB(150, 0, 0), x, y) >> 5;
            low = std::min(low, red);
            high = std::max(high, red);
        }
    EXPECT_EQ(low, 3);
    EXPECT_EQ(high, 4);
}
}  // namespace
