// Detail control on a 201 x 151 "Wire" view of a sphere (and, for the 3-D
// family, a driver record named "D3D" that only records its commands).
// Every measurement reads a scripted clock, so no figure depends on the
// speed of the machine.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/app/display.h"
#include "core/base/mem.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/group.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/scene/poly/prim.h"
#include "core/ui/dispres.h"
#include "core/standins/views.h"
#include "core/view/view.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/timing.h"
#include "platform/win32/backend/headless.h"

namespace {
constexpr int kW = 201, kH = 151;

uint32_t gTicks = 0;
uint32_t gStep = 5;
uint32_t scriptedClock() {
    gTicks += gStep;
    return gTicks;
}

std::vector<int32_t> gCommands;
void recordSelect(DriverInstance*, int32_t code, void*) {
    gCommands.push_back(code);
}
int32_t recordRun(DriverInstance*) {
    return 0;
}
int32_t gBoxes = 0, gPolyhedra = 0;
void countBox(DrawContext*, void*) {
    ++gBoxes;
}
int32_t countPolyhedron(DrawContext*, const int32_t*, void*) {
    ++gPolyhedra;
    return 1;
}
void recordClose(DriverInstance* d) {
    (void)d->slots.releaseCache(d);
    memFree(d);
}

class TimingTest : public ::testing::Test {
  protected:
    View* view = nullptr;
    Polyhedron* ball = nullptr;

    void SetUp() override {
        svResetAll();
        displaySettings = DisplaySettings{};
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        displaySettings.mode = 3;
        MainViewSize = {kW, kH};
        gTicks = 0;
        gStep = 5;
        gCommands.clear();
        viewTimingSetClock(scriptedClock);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        ball = primCreateSphere(8, 6, 1.0f);
        ASSERT_NE(ball, nullptr);
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), ball, 1), 0);
        view = makeView("Wire");
        viewSetMain(view);
        // The start-up defaults of the detail control.
        const struct {
            int16_t state;
            uint16_t value;
        } kDefaults[] = {{473, 1},  {539, 0}, {540, 5},  {541, 10}, {542, 10}, {543, 10},
                         {544, 10}, {545, 0}, {546, 15}, {547, 5},  {548, 50}};
        for (const auto& d : kDefaults) (void)svSet(d.state, d.value);
        viewMeasureLoopSpeed();  // one clock step: 5 ms a million, unit 0.05
        viewTimingState()->pixelCost = 0;
        viewTimingState()->drawSpeedMeasured = 0;
    }
    void TearDown() override {
        viewsDropRenderRecords();
        selSetCurrobj(nullptr, 3, 0);
        viewDestroyAll();
        viewSetMain(nullptr);
        (void)nodeDeleteAndClear(sceneLiveHolder());
        headlessPump();
        (void)appDeletePens();
        appFreeDisplay();
        displaySettings = DisplaySettings{};
        viewTimingSetClock(nullptr);
        svResetAll();
    }
    View* makeView(const char* driver) {
        View* v = nullptr;
        EXPECT_EQ(viewCreateRecord(&v, nullptr), 0);
        const float eye[3] = {0, -10, 0}, at[3] = {0, 0, 0};
        eyeInit(v->eye, eye, at, 1.0f);
        DriverInstance* d = nullptr;
        if (std::string(driver) == "Wire") {
            d = wireCreate("Wire", v);
        } else {
            d = drvInitBase(driver, v);
            d->slots.selectCommand = recordSelect;
            d->slots.runCommand = recordRun;
            d->slots.close = recordClose;
            d->slots.drawBox = countBox;
            d->slots.drawPolyhedron = countPolyhedron;
            d->slots.drawPolyhedronUnclipped = countPolyhedron;
        }
        EXPECT_NE(d, nullptr);
        v->driver = d;
        if (d->slots.open) {
            EXPECT_EQ(d->slots.open(d), 0);
        }
        eyeUpdateProjection(d, v->eye);
        return v;
    }
    ViewRenderRecord* recordOf(View* v, void* node) {
        uint16_t level = 0xFFFF;
        ViewRenderRecord* r = viewFindRenderRecord(v, node, &level);
        if (r) {
            EXPECT_EQ(level, r->level);
        }
        return r;
    }
};

TEST_F(TimingTest, RecordsAreFoundOnlyWithFrameRateControl) {
    (void)viewEstimateNode(view, ball, 0);
    ViewRenderRecord* r = recordOf(view, ball);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->object, ball);
    EXPECT_GT(r->time, 0);
    // A node below the object finds the object's record.
    void* bounds = nodeFindChild(ball, kClassBounds);
    ASSERT_NE(bounds, nullptr);
    EXPECT_EQ(recordOf(view, bounds), r);
    (void)svSet(546, 14);
    EXPECT_EQ(viewFindRenderRecord(view, ball, nullptr), nullptr);
    (void)svSet(546, 15);
    viewsDropRenderRecords();
    EXPECT_EQ(viewRankFirst(), nullptr);
    EXPECT_EQ(recordOf(view, ball), nullptr);
}

TEST_F(TimingTest, AnObjectBehindTheEyeIsLeftOut) {
    ball->head.xform.m[7] = -20;  // behind the eye at y = -10
    nodeHeader(ball)->flags |= kNodeGeometryChanged;
    EXPECT_EQ(viewEstimateNode(view, ball, 0), 0);
    ViewRenderRecord* r = recordOf(view, ball);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->area, 0);
    EXPECT_EQ(r->time, 0);
    EXPECT_EQ(r->level, 9);
    EXPECT_FLOAT_EQ(r->priority, r->importance * 100);
}

TEST_F(TimingTest, WeightsOfZeroLeaveEveryImportanceAtOne) {
    for (int16_t s = 540; s <= 545; ++s) (void)svSet(s, 0);
    (void)viewEstimateNode(view, sceneGetCurrent(), 0);
    int32_t records = 0;
    for (ViewRenderRecord* r = viewRankFirst(); r; r = viewRankNext(r)) {
        EXPECT_FLOAT_EQ(r->importance, 1.0f);
        ++records;
    }
    EXPECT_EQ(records, 2);  // the sphere and the grid
    // The selection weight alone: a quarter off for what is not selected.
    viewsDropRenderRecords();
    (void)svSet(542, 10);
    (void)viewEstimateNode(view, ball, 0);
    EXPECT_FLOAT_EQ(recordOf(view, ball)->importance, 0.75f);
    viewsDropRenderRecords();
    selSetCurrobj(ball, 3, 0);
    (void)viewEstimateNode(view, ball, 0);
    EXPECT_FLOAT_EQ(recordOf(view, ball)->importance, 1.0f);
}

// Budget 10000 / 50 = 200: the sphere keeps full detail while it fits,
// drops to one box ("Wire" level 2) and then out of the cost (level 8).
TEST_F(TimingTest, BalancingDropsDetailToFitTheBudget) {
    (void)viewEstimateNode(view, ball, 0);
    ViewRenderRecord* r = recordOf(view, ball);
    ASSERT_NE(r, nullptr);
    ViewTimingState* st = viewTimingState();
    const float full = r->time / st->loopUnit;
    r->level = 2;
    r->minLevel = 2;
    (void)renderRecordsStartFrame();
    const float box = r->time / st->loopUnit;
    ASSERT_LT(box, full);
    r->minLevel = 0;
    const struct {
        const char* what;
        float unit;
        uint16_t level;
    } kCases[] = {
        {"fits", 150 / full, 0},
        {"only the box fits", 300 / full, 2},
        {"nothing fits", 300 / box, 8},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        st->loopUnit = c.unit;
        r->level = 0;
        const float total = viewsBalanceDetail();
        EXPECT_EQ(r->level, c.level);
        EXPECT_LE(total, 200.0f);
    }
}

TEST_F(TimingTest, TheSolidFamilyStartsAtTheDetailLevelAndStepsDown) {
    View* solid = makeView("D3D");
    selSetCurrobj(nullptr, 3, 0);
    const struct {
        uint16_t detail;
        uint16_t level, minLevel;
    } kCases[] = {{1, 0, 0}, {2, 0, 6}, {4, 6, 6}, {8, 0, 7}, {16, 7, 7}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.detail);
        (void)svSet(473, c.detail);
        (void)viewEstimateNode(solid, ball, 0);
        ViewRenderRecord* r = recordOf(solid, ball);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->minLevel, c.minLevel);
        if (r->time > 0) {
            EXPECT_EQ(r->level, c.level);
        }
        viewsDropRenderRecords();
    }
    // A large unit pushes full detail through edges (6) and box (7) to 8.
    (void)svSet(473, 1);
    (void)viewEstimateNode(solid, ball, 0);
    ViewRenderRecord* r = recordOf(solid, ball);
    ASSERT_NE(r, nullptr);
    viewTimingState()->loopUnit = 1e6f;
    (void)viewsBalanceDetail();
    EXPECT_EQ(r->level, 8);
}

TEST_F(TimingTest, TimedRedrawsCorrectThePrediction) {
    // Every redraw takes 5 ms on the scripted clock.
    for (int round = 0; round < 3; ++round) {
        viewsRedrawSceneTimed();
        EXPECT_EQ(viewRankFirst(), nullptr);
        const float predicted = viewEstimateNode(view, sceneGetCurrent(), 1);
        EXPECT_NEAR(predicted, 5.0f, 1e-3f) << round;
        viewsDropRenderRecords();
    }
    EXPECT_EQ(view->redrawTimes[3], 5);
}

TEST_F(TimingTest, DrawSpeedIsMeasuredOnceOnASolidView) {
    viewMeasureDrawSpeed(view);  // "Wire": nothing
    EXPECT_EQ(viewTimingState()->drawSpeedMeasured, 0);
    View* solid = makeView("D3D");
    void* scene = sceneGetCurrent();
    viewMeasureDrawSpeed(solid);
    EXPECT_EQ(gCommands, (std::vector<int32_t>{RedrawAll, RedrawAll}));
    const DriverInstance* d = solid->driver;
    EXPECT_FLOAT_EQ(viewTimingState()->pixelCost, 5.0f / (d->halfWidth * d->halfHeight));
    EXPECT_EQ(sceneGetCurrent(), scene);
    viewMeasureDrawSpeed(makeView("ThreeDR"));
    EXPECT_EQ(gCommands.size(), 2u);
}

TEST_F(TimingTest, FrameDelayAndChangedArea) {
    IRect area;
    EXPECT_EQ(viewRecordsChangedArea(view, 0, &area), 0);
    viewTimingState()->loopUnit = 0.5f;
    // Target 10000 / 50 x 5 x 0.1 = 100 ms.
    EXPECT_EQ(viewFrameDelay(150), 0);
    EXPECT_EQ(viewFrameDelay(100), 0);
    EXPECT_EQ(viewFrameDelay(90), 200000);
    // The changed area holds the selected object's rectangle only.
    (void)viewEstimateNode(view, sceneGetCurrent(), 0);
    ASSERT_EQ(viewRecordsChangedArea(view, 0, &area), 1);
    EXPECT_GT(area.x0, area.x1);  // nothing selected, nothing changed
    selSetCurrobj(ball, 3, 0);
    ASSERT_EQ(viewRecordsChangedArea(view, 0, &area), 1);
    ViewRenderRecord* r = recordOf(view, ball);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(area.x0, r->screenRect.x0);
    EXPECT_EQ(area.y1, r->screenRect.y1);
    EXPECT_LT(area.x0, area.x1);
}

// The polyhedron's draw takes its style from the record while the control
// is on: 7 box and edges, 8 the box alone, 9 nothing.
TEST_F(TimingTest, TheDrawFollowsTheRecordsLevel) {
    View* solid = makeView("D3D");
    (void)viewEstimateNode(solid, ball, 0);
    ViewRenderRecord* r = recordOf(solid, ball);
    ASSERT_NE(r, nullptr);
    const struct {
        uint16_t control, level;
        int32_t boxes, polyhedra;
    } kCases[] = {{15, 0, 0, 1}, {15, 7, 1, 1}, {15, 8, 1, 0}, {15, 9, 0, 0}, {14, 9, 0, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(::testing::Message() << c.control << " " << c.level);
        (void)svSet(546, c.control);
        r->level = c.level;
        gBoxes = gPolyhedra = 0;
        IRect area;
        (void)drawActiveObject(solid, ball, &area, 0);
        EXPECT_EQ(gBoxes, c.boxes);
        EXPECT_EQ(gPolyhedra, c.polyhedra);
    }
}

// A crowd four times over the budget settles in a few rounds: no record
// gains back in a balance the detail it lost in it.
TEST_F(TimingTest, ACrowdSettlesWithoutTradingDetail) {
    for (int32_t i = 0; i < 100; ++i) {
        Polyhedron* p = primCreateSphere(12, 8, 0.4f);
        ASSERT_NE(p, nullptr);
        p->head.xform.m[3] = static_cast<float>(i % 32) - 16.0f;
        p->head.xform.m[11] = static_cast<float>(i / 32) - 8.0f;
        ASSERT_EQ(sceneInsert(sceneGetCurrent(), p, 1), 0);
    }
    const float far[3] = {0, -40, 0}, at[3] = {0, 0, 0};
    eyeLookAt(view->eye, far, at, 1);
    eyeUpdateProjection(view->driver, view->eye);
    ViewTimingState* st = viewTimingState();
    st->loopUnit = 1.0f;
    const float full = viewEstimateNode(view, sceneGetCurrent(), 0);
    st->loopUnit = 800.0f / full;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_LE(viewsBalanceDetail(), 200.0f) << frame;
        EXPECT_LT(st->balanceRounds, 1000) << frame;
    }
}

// A level-of-detail group balances by its shown level first: the cursor
// moves to the coarser level before the group drops to a box, and the
// shown level is the only one not hidden.
TEST_F(TimingTest, ALevelOfDetailGroupTradesLevelsFirst) {
    void* group = nullptr;
    ASSERT_GE(lodGroupCreate(&group), 0);
    Polyhedron* levels[3] = {primCreateSphere(24, 16, 1.0f), primCreateSphere(12, 8, 1.0f),
                             primCreateSphere(4, 3, 1.0f)};
    const float values[3] = {0, 10, 20};  // finest nearest
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(levels[i], nullptr);
        levels[i]->lodSwitch = values[i];
        ASSERT_GE(lodAddLevel(group, levels[i]), 0);
    }
    ASSERT_EQ(sceneInsert(sceneGetCurrent(), group, 1), 0);
    ViewTimingState* st = viewTimingState();
    st->loopUnit = 1.0f;
    (void)viewEstimateNode(view, group, 0);
    ViewRenderRecord* r = recordOf(view, group);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->cursor, levels[0]);  // the eye is 10 away
    const float fine = r->time;
    r->cursor = levels[1];
    (void)renderRecordsStartFrame();
    const float medium = r->time;
    ASSERT_LT(medium, fine);
    st->loopUnit = 300.0f / fine;  // the finest level is 1.5 times too slow
    r->cursor = levels[0];
    EXPECT_LE(viewsBalanceDetail(), 200.0f);
    EXPECT_EQ(r->cursor, levels[1]);
    EXPECT_EQ(r->level, 0);
    lodShowCursor(group, r);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((nodeHeader(levels[i])->flags & kNodeLodHidden) != 0, i != 1) << i;
}

}  // namespace
