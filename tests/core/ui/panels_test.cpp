// Panels headless: the layout interpreter, the panels following their state
// bits through the flush, the dock's rows, drops and drag-out close, the
// "cpos" chunk read back through a real settings file, and the control
// kinds driven by scripted mouse and keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/io/chunkfile.h"
#include "core/base/io/config.h"
#include "core/base/statevars.h"
#include "core/ui/controls.h"
#include "core/ui/mainwin.h"
#include "core/ui/mouse.h"
#include "core/ui/panels.h"
#include "core/base/shell.h"
#include "core/ui/stateset.h"
#include "core/ui/windbar.h"
#include "core/ui/menubar.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"

namespace {

// Checks panel scripts, the dock, saved positions, control kinds, mouse drags and menus against a
// headless window system. Most panel tests set a panel's bit in the state store, flush it, and
// then read the box that the panel table or the dock holds as a result. Input tests queue mouse or
// key events and then pump them or let a drag loop take them from the queue. The fixture gives
// each test a freshly reset store and panel table, a new application window and a new dock, while
// window classes are registered once per process. Tests of single control kinds build a box
// straight from a script and bypass the panel table.
class PanelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Other tests of this program may have registered the classes already.
        static const bool kRegistered = [] {
            WNDCLASS wc;
            if (GetClassInfo(GetModuleHandle(nullptr), "BrenmoorCntlBoxClass", &wc)) return true;
            return appRegisterWindowClasses(GetModuleHandle(nullptr)) != 0;
        }();
        ASSERT_TRUE(kRegistered);
        // SetUp runs for each test, but registering the same class name twice fails, so the result
        // of the first attempt is kept in a static.
        static const bool kAppClass = [] {
            WNDCLASS wc = {};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "PanelsTestApp";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(kAppClass);
        svResetAll();
        stateResetHandlers();
        panelTableReset();
        app_ = CreateWindowEx(0, "PanelsTestApp", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600,
                              nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(app_, nullptr);
        ASSERT_EQ(dockCreate(app_, nullptr), 1);
    }
    void TearDown() override {
        // Panels go first, then the dock, then the window that carries both. The pump handles
        // messages still queued before the store and the table are reset for the next test.
        panelsCloseAll(1);
        dockDestroy();
        DestroyWindow(app_);
        headlessPump();
        svResetAll();
        panelTableReset();
    }
    // Stores a state and flushes, as one message does.
    static void set(int16_t state, uint16_t value) {
        (void)svSet(state, value);
        // Panels open and close on the flush and not on svSet, so without this line open() would
        // return the box from before the change.
        svFlush(1);
    }
    // The panel's mask is added to the current word, so other bits of the same state keep their
    // values. The result is null for an unknown name and also when the flush opened no box.
    static ControlBox* open(const char* name) {
        PanelEntry* e = panelFindByName(name);
        if (!e) return nullptr;
        set(e->state, static_cast<uint16_t>(svGet(e->state) | e->mask));
        return e->box;
    }
    HWND app_ = nullptr;
};

// A box built from a script alone (no dock).
struct ScriptBox {
    // The script decides the box size, so the window is sized only after the box exists. The
    // redraw fills the controls from the store, which lets a test set a state first and read the
    // shown text right after construction.
    explicit ScriptBox(HWND parent, PanelScript script) {
        box = panelCreateBox(nullptr, parent, script);
        if (box) {
            MoveWindow(box->window, 0, 0, box->width, box->height, TRUE);
            ShowWindow(box->window, SW_SHOW);
            boxRedrawControls(box);
        }
    }
    // A ScriptBox local to a test body goes before TearDown runs, and so before its parent window
    // app_ is destroyed.
    ~ScriptBox() { panelDestroyBox(box); }
    ControlBox* box;
};

struct DragLog {
    int32_t calls = 0, dx = 0, dy = 0;
    int32_t timerSeen = 0;
    // Zero means that the step never ends the drag; n ends it on the n-th call.
    int32_t stopAfter = 0;
};

// Adds up the deltas over all calls and remembers whether the drag timer ran during at least one
// of them. The 7 is an arbitrary nonzero result: it ends the drag, and mouseTrackDrag hands it
// back to its caller.
int32_t logStep(void* context, int32_t dx, int32_t dy, uint32_t) {
    auto* log = static_cast<DragLog*>(context);
    log->calls += 1;
    log->dx += dx;
    log->dy += dy;
    log->timerSeen |= mouseDragTimerRunning();
    return log->stopAfter && log->calls >= log->stopAfter ? 7 : 0;
}

// Index 0 is the control the script made last, as new controls go to the head of the list. An
// index past the end gives null. The cast is unchecked, so the caller must know the control's
// kind.
template <typename T>
T* controlAt(ControlBox* box, int32_t index) {
    CtlHead* c = box->controls;
    for (int32_t i = 0; c && i < index; ++i) c = c->next;
    return static_cast<T*>(c);
}

TEST_F(PanelsTest, ScriptsGiveTheirBoxSizes) {
    const PanelRecord margins[] = {psOp(2, 4, 4), psOp(21)};
    // A margin of 1 and one item of 10 by 10 give 1 + 10 + 1 = 12 each way. The 500s and 50s are
    // large so that an op wrongly applied would show up in the size.
    const PanelRecord skipped[] = {
        psOp(2, 1, 1),  psOp(39, 500, 500), psOp(99, 500, 500), psOp(8, 10, 10),
        psOp(13, 5, 5), psOp(27, 50, 50),   psOp(16),           psOp(21)};
    const PanelRecord extent[] = {psOp(9, 10, 10), psOp(20, 60, 30), psOp(21)};
    // The second item spans x 20 to 30 and y 0 to 12. Op 5 then starts 2 below the lowest edge, at
    // y 14, and the 5 high field ends at 19, which gives 30 by 19.
    const PanelRecord newLine[] = {psOp(9, 10, 10), psOp(3, 20, 0), psOp(9, 10, 12),
                                   psOp(5, 3, 2),   psOp(26, 5, 5), psOp(21)};
    const struct {
        const char* what;
        PanelScript script;
        int32_t width, height;
    } kCases[] = {
        {"margins on both sides", margins, 4, 4},
        {"ops that do not apply, unknown ops", skipped, 12, 12},
        {"op 20 sets the extent", extent, 60, 30},
        {"op 5 starts below everything", newLine, 30, 19},
        {"NavStrip", panelFindByName("NavStrip")->script, 100, 24},
        {"GridPanel", panelFindByName("GridPanel")->script, 108, 78},
    };
    for (const auto& c : kCases) {
        ScriptBox b(app_, c.script);
        ASSERT_NE(b.box, nullptr) << c.what;
        EXPECT_EQ(b.box->width, c.width) << c.what;
        EXPECT_EQ(b.box->height, c.height) << c.what;
    }
    // The frame item of the skipped script kept no binding, the grid's
    // first numeric field (list newest first: the last one) its scale.
    ScriptBox grid(app_, panelFindByName("GridPanel")->script);
    auto* z = controlAt<NumField>(grid.box, 0);
    ASSERT_EQ(z->kind, 6);
    EXPECT_EQ(z->state, 310);
    EXPECT_EQ(z->scaleDen, 100);
    EXPECT_EQ(z->flags & 3, 3);
    EXPECT_EQ(grid.box->titleId, 8202);
    EXPECT_EQ(grid.box->flags & 8, 8);
}

TEST_F(PanelsTest, CharacterUnitsFollowTheFont) {
    HDC dc = GetDC(app_);
    TEXTMETRIC tm = {};
    GetTextMetrics(dc, &tm);
    ReleaseDC(app_, dc);
    // After op 1 a distance of 8 means one average character across, or one text line with its
    // external leading down. The expected corner is therefore taken from the font metrics and not
    // written in pixels.
    const PanelRecord script[] = {psOp(1), psOp(3, 8, 8), psOp(9, 8, 8), psOp(21)};
    ScriptBox b(app_, script);
    ASSERT_NE(b.box, nullptr);
    EXPECT_EQ(b.box->icons->x0, tm.tmAveCharWidth);
    EXPECT_EQ(b.box->icons->y0, tm.tmHeight + tm.tmExternalLeading);
}

TEST_F(PanelsTest, PanelsFollowTheirStateBits) {
    PanelEntry* grid = panelFindByName("GridPanel");
    ControlBox* box = open("GridPanel");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindowVisible(box->window));
    EXPECT_EQ(dockCodeOf(box), kDockPanel);
    set(grid->state, static_cast<uint16_t>(svGet(grid->state) & ~grid->mask));
    EXPECT_EQ(grid->box, nullptr);
    // Set and cleared between two flushes: nothing opens.
    (void)svSet(grid->state, grid->mask);
    (void)svSet(grid->state, 0);
    svFlush(1);
    EXPECT_EQ(grid->box, nullptr);
    // Closing at shut-down keeps the bits.
    ASSERT_NE(open("GridPanel"), nullptr);
    panelsCloseAll(1);
    EXPECT_EQ(grid->box, nullptr);
    // A close by the user, through the close box or a drag-out, clears the bit as well;
    // panelsCloseAll(1) must leave it set.
    EXPECT_NE(svGet(grid->state) & grid->mask, 0);
}

TEST_F(PanelsTest, StripsAndPanelsFillRowsInTableOrder) {
    // Opened in one flush: the rows come in table order.
    for (const char* name : {"GridPanel", "NavStrip", "ColorPanel"}) {
        PanelEntry* e = panelFindByName(name);
        (void)svSet(e->state, static_cast<uint16_t>(svGet(e->state) | e->mask));
    }
    svFlush(1);
    ControlBox* nav = panelFindByName("NavStrip")->box;
    ControlBox* grid = panelFindByName("GridPanel")->box;
    ControlBox* colour = panelFindByName("ColorPanel")->box;
    ASSERT_TRUE(nav && grid && colour);
    RECT n, g, c;
    ASSERT_TRUE(dockEntryRect(nav, &n) && dockEntryRect(grid, &g) && dockEntryRect(colour, &c));
    EXPECT_EQ(n.left, 0);
    EXPECT_EQ(n.top, 0);
    int32_t band[4];
    dockBandRect(band);
    EXPECT_EQ(band[3], n.bottom);  // the strips move the band edge
    // ColorPanel (row 27) comes before GridPanel (row 71) in the row.
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.top, n.bottom);
    // Neighbours in a row stand 2 pixels apart. GridPanel's bit was set first, so it would be at
    // the left edge if the order of the svSet calls counted.
    EXPECT_EQ(g.left, c.right + 2);
}

TEST_F(PanelsTest, HelpBarHeightFollowsTheWidth) {
    const struct {
        // The pairs sit on both sides of each limit: up to 700 gives 18, 701 to 1000 gives 22, and
        // anything wider gives 26. The fixture's 800 wide window falls in the middle range.
        int32_t width, height;
    } kCases[] = {{700, 18}, {701, 22}, {1000, 22}, {1001, 26}};
    for (const auto& c : kCases) EXPECT_EQ(dockHelpBarHeight(c.width), c.height) << c.width;
    ControlBox* help = open("HelpBar");
    ASSERT_NE(help, nullptr);
    RECT r;
    ASSERT_TRUE(dockEntryRect(help, &r));
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 22);
    // Icon items right-aligned, one free pixel right of each.
    EXPECT_EQ(help->icons->x0, 800 - 19);
    // The icon covers columns 781 to 798, so column 799, the last one of the bar, stays free.
    EXPECT_EQ(help->icons->x1, 800 - 19 + 18);
}

TEST_F(PanelsTest, DropsDockOrFloat) {
    ControlBox* nav = open("NavStrip");
    ControlBox* grid = open("GridPanel");
    ASSERT_TRUE(nav && grid);
    int32_t band[4];
    // band[3] is the lower edge of the strips and does not include the panel rows. It stays valid
    // as a reference while GridPanel floats and docks again, but it must be read after NavStrip
    // has opened.
    dockBandRect(band);
    dockDropPanel(grid, 300, band[3] + 40);  // far below the band: floats there
    EXPECT_EQ(dockCodeOf(grid), 0);
    RECT r;
    ASSERT_TRUE(dockEntryRect(grid, &r));
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, band[3] + 40);
    dockDropPanel(grid, 50, band[3] + 10);  // within 10 pixels: docks again
    EXPECT_EQ(dockCodeOf(grid), kDockPanel);
    // A floating position beyond a smaller window is moved back inside.
    dockDropPanel(grid, 700, 500);
    MoveWindow(app_, 0, 0, 400, 300, TRUE);
    dockRelayout();
    RECT shown;
    // GetWindowRect answers in screen coordinates. They can be compared with the window's size
    // directly because app_ is a popup without a frame at (0, 0).
    GetWindowRect(grid->window, &shown);
    EXPECT_LE(shown.right, 400);
    EXPECT_LE(shown.bottom, 300);
}

TEST_F(PanelsTest, DraggingAPanelMovesIt) {
    ASSERT_NE(open("NavStrip"), nullptr);
    ControlBox* grid = open("GridPanel");
    ASSERT_NE(grid, nullptr);
    RECT r;
    ASSERT_TRUE(dockEntryRect(grid, &r));
    // Press on the background (right of the controls), drag down and drop.
    POINT p = {104, 76};
    ClientToScreen(grid->window, &p);
    // The whole gesture is queued before the single pump, so a drag loop started by the press
    // finds its moves and its release already waiting.
    headlessMouseMove(p.x, p.y);
    headlessMouseButton(1, true, p.x, p.y);
    headlessMouseMove(p.x + 200, p.y + 200);
    headlessMouseButton(1, false, p.x + 200, p.y + 200);
    headlessPump();
    EXPECT_EQ(dockCodeOf(grid), 0);
    RECT now;
    ASSERT_TRUE(dockEntryRect(grid, &now));
    // The panel moves by the distance the pointer travelled, so the spot where it was grabbed does
    // not shift it.
    EXPECT_EQ(now.left, r.left + 200);
    EXPECT_EQ(now.top, r.top + 200);
}

TEST_F(PanelsTest, DragOutWithTheRightButtonClosesAndClearsTheBit) {
    PanelEntry* e = panelFindByName("GridPanel");
    ControlBox* grid = open("GridPanel");
    ASSERT_NE(grid, nullptr);
    POINT p = {104, 76};
    ClientToScreen(grid->window, &p);
    headlessMouseMove(p.x, p.y);
    headlessMouseButton(2, true, p.x, p.y);
    headlessMouseMove(p.x + 300, p.y + 300);
    headlessMouseButton(2, false, p.x + 300, p.y + 300);
    headlessPump();
    EXPECT_EQ(e->box, nullptr);
    // The bit must go together with the box, or the store would still call the panel open.
    EXPECT_EQ(svGet(e->state) & e->mask, 0);
}

TEST_F(PanelsTest, TitleStripFollowsTheSettingAndItsCloseBoxCloses) {
    PanelEntry* e = panelFindByName("GridPanel");
    ControlBox* grid = open("GridPanel");
    ASSERT_NE(grid, nullptr);
    set(0, static_cast<uint16_t>(svGet(0) | 0x400));
    EXPECT_EQ(grid->flags & 4, 4);
    RECT r;
    ASSERT_TRUE(dockEntryRect(grid, &r));
    // The title strip adds 12 pixels to the 78 that the script gives. The clicks at (6, 6) below
    // land in that strip, on its close box.
    EXPECT_EQ(r.bottom - r.top, 78 + 12);
    // Not closable: the close box does nothing.
    grid->closable = 0;
    headlessClickAt(grid->window, 6, 6, 1);
    headlessPump();
    ASSERT_EQ(e->box, grid);
    grid->closable = 1;
    headlessClickAt(grid->window, 6, 6, 1);
    headlessPump();
    EXPECT_EQ(e->box, nullptr);
    EXPECT_EQ(svGet(e->state) & e->mask, 0);
}

TEST_F(PanelsTest, SystemCloseOnlyForBoxesThatFollowTheTitleSetting) {
    ControlBox* nav = open("NavStrip");  // op 31: no title strip ever
    ASSERT_NE(nav, nullptr);
    // SendMessage returns only after the window procedure has run, so the table can be read at
    // once, without a flush or a pump.
    SendMessage(nav->window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(panelFindByName("NavStrip")->box, nav);
    ControlBox* grid = open("GridPanel");
    SendMessage(grid->window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(panelFindByName("GridPanel")->box, nullptr);
}

TEST_F(PanelsTest, SubPanelUnderAnAnchorReplacesTheOldOne) {
    ControlBox* grid = open("GridPanel");
    ASSERT_NE(grid, nullptr);
    PanelEntry* colour = panelFindByName("ColorPanel");
    PanelEntry* poly = panelFindByName("PolyPanel");
    (void)panelOpenAt(colour->state, colour->mask, grid);
    svFlush(1);
    ASSERT_NE(colour->box, nullptr);
    EXPECT_EQ(dockParentBox(colour->box), grid);
    (void)panelOpenAt(poly->state, poly->mask, grid);
    svFlush(1);
    ASSERT_NE(poly->box, nullptr);
    EXPECT_EQ(dockParentBox(poly->box), grid);
    // An anchor holds one sub-panel at a time: opening PolyPanel there closes ColorPanel and
    // clears its bit.
    EXPECT_EQ(colour->box, nullptr);
    EXPECT_EQ(svGet(colour->state) & colour->mask, 0);
    // The closed entry keeps its place code, so x tells where a panel was last put and not whether
    // it is open.
    EXPECT_EQ(colour->x, kDockAttached);
    // No row matches this state and mask. The answer is then the row count, one past the last
    // valid index, so a caller must compare before indexing with it.
    EXPECT_EQ(panelOpenAt(1, 0x7777, nullptr), kPanelRows);
}

// ---- "cpos" through a real settings file ----

std::string tempPath(const char* name) {
    // The process id keeps test programs running side by side off each other's files. The removal
    // at exit covers a test that an assertion ends before its own remove call.
    const std::string path = (std::filesystem::temp_directory_path() /
                              (std::string(name) + "_" + std::to_string(getpid())))
                                 .string();
    testRemoveAtExit(path);
    return path;
}

// The same panelPositionsChunk call writes here and reads in readChunk, depending on how the file
// was opened. A successful write closes the file through chunkWriteEndAndClose and a failed one
// through chunkClose, so just one of the two runs, and the first negative code is returned.
int32_t writeChunk(const std::string& path) {
    ChunkFile f;
    int32_t rc = chunkOpenWrite(&f, path.c_str(), kChunkFormText);
    if (rc >= 0) rc = panelPositionsChunk(&f);
    if (rc >= 0) return chunkWriteEndAndClose(&f);
    chunkClose(&f);
    return rc;
}

// Each step runs only if the one before it succeeded, so the first negative code reaches the
// caller. The file is closed on every path.
int32_t readChunk(const std::string& path) {
    ChunkFile f;
    int32_t rc = chunkOpenRead(&f, path.c_str());
    if (rc >= 0) rc = chunkFind(&f, chunkTag("cpos"));
    if (rc >= 0) rc = panelPositionsChunk(&f);
    chunkClose(&f);
    return rc;
}

TEST_F(PanelsTest, PositionsRoundTripThroughTheSettingsFile) {
    const std::string path = tempPath("cpos_round");
    PanelEntry* grid = panelFindByName("GridPanel");
    PanelEntry* title = panelFindByName("TitlePage");
    grid->x = 321;
    grid->y = 123;
    title->x = 5;  // written as 5, but the shipped row is centred
    ASSERT_GE(writeChunk(path), 0);
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("numwins 145"), std::string::npos);
    EXPECT_NE(text.find("\nGridPanel (321,123)"), std::string::npos);
    // A negative x is a place code and not a coordinate: -66 is read back as kDockPanel further
    // down, and -65 stands for kDockStrip in the next test.
    EXPECT_NE(text.find("\nMB resolution (-66,0)"), std::string::npos);
    // Resetting the table wipes 321 and 123 from memory, so the values checked below can only come
    // from the file. The entry pointers stay valid because the reset works in place.
    panelTableReset();
    ASSERT_EQ(readChunk(path), 0);
    EXPECT_EQ(grid->x, 321);
    EXPECT_EQ(grid->y, 123);
    EXPECT_EQ(title->x, kDockCentred);
    EXPECT_EQ(panelFindByName("MB resolution")->x, kDockPanel);
    std::filesystem::remove(path);
}

TEST_F(PanelsTest, BadPositionRowsAreBounded) {
    const std::string path = tempPath("cpos_bad");
    {
        // A header written by the program, then rows edited by hand.
        ASSERT_GE(writeChunk(path), 0);
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t at = text.find("\nTitlePage");
        ASSERT_NE(at, std::string::npos);
        // A name longer than any panel's, bad places, and last a line
        // longer than a row can be, which ends the rows.
        std::string rows = "\n" + std::string(200, 'N') + " (1,2)" + "\nGridPanel (-30000,5)" +
                           "\nColorPanel (40,-7)" + "\nPolyPanel (-65,0)" + "\n" +
                           std::string(600, 'N') + " (1,2)";
        // Only the text from TitlePage up to AboutBox is replaced, so the header in front of it
        // stays as the program wrote it.
        text.replace(at, text.find("\nAboutBox") - at, rows);
        std::ofstream(path, std::ios::binary) << text;
    }
    panelTableReset();
    // Bad rows do not fail the read. They are dropped or corrected one at a time, so ColorPanel
    // still gets its x of 40 although the GridPanel row before it was refused, and its y of -7
    // becomes 0.
    EXPECT_EQ(readChunk(path), 0);
    EXPECT_EQ(panelFindByName("GridPanel")->x, kDockPanel);  // not a place: kept
    EXPECT_EQ(panelFindByName("ColorPanel")->x, 40);
    EXPECT_EQ(panelFindByName("ColorPanel")->y, 0);
    EXPECT_EQ(panelFindByName("PolyPanel")->x, kDockStrip);
    std::filesystem::remove(path);
}

// ---- control kinds ----

TEST_F(PanelsTest, IconItemsSetOrToggleAndIgnoreADragOff) {
    // Ops 15 and 13 apply to the item made just before them. The first icon gets flags 0x18 and
    // the second only 8. Bit 0x10 makes a click toggle, so two clicks on the first give 2 and then
    // 0, while two on the second give 3 both times.
    const PanelRecord script[] = {psOp(9, 20, 20), psOp(15, 0x18), psOp(13, 600, 2), psOp(3, 30, 0),
                                  psOp(9, 20, 20), psOp(15, 8),    psOp(13, 601, 3), psOp(21)};
    ScriptBox b(app_, script);
    ASSERT_NE(b.box, nullptr);
    const struct {
        int32_t x;
        int16_t state;
        uint16_t expect;
    } kClicks[] = {{5, 600, 2}, {5, 600, 0}, {35, 601, 3}, {35, 601, 3}};
    for (const auto& c : kClicks) {
        headlessClickAt(b.box->window, c.x, 5, 1);
        headlessPump();
        EXPECT_EQ(svGet(c.state), c.expect) << c.x;
    }
    // Dragged off before the release: nothing.
    POINT p = {5, 5};
    ClientToScreen(b.box->window, &p);
    headlessMouseButton(1, true, p.x, p.y);
    headlessMouseMove(p.x + 100, p.y);
    headlessMouseButton(1, false, p.x + 100, p.y);
    headlessPump();
    EXPECT_EQ(svGet(600), 0);
    // Disabled: the click is not taken.
    (void)svDisable(600, 2);
    headlessClickAt(b.box->window, 5, 5, 1);
    headlessPump();
    // State 600 was 0 before the drag-off and before this click, so a click wrongly taken would
    // show here as 2.
    EXPECT_EQ(svGet(600), 0);
}

// The grid panel's field form, bound to a stored state.
const PanelRecord kScaledField[] = {
    psOp(2, 2, 2),    psOp(26, 76, 18), psOp(27, 15, 18), psOp(17, 0, 32000),
    psOp(29, 1, 100), psOp(13, 602),    psOp(21)};

TEST_F(PanelsTest, NumericFieldShowsAndReadsScaledValues) {
    (void)svSet(602, 250);
    ScriptBox b(app_, kScaledField);
    auto* x = controlAt<NumField>(b.box, 0);
    char text[64];
    GetWindowText(x->edit, text, sizeof text);
    EXPECT_STREQ(text, "2.5");
    const struct {
        const char* typed;
        uint16_t stored;
    } kCases[] = {{"2.504", 250}, {"7", 700}, {"abc", 700}, {"-1", 0}, {"400", 32000}};
    // Op 29 stores the shown number times 100 and op 17 limits it to 0 to 32000. So 2.504 becomes
    // 250, 7 becomes 700, abc is no number and leaves 700, -1 is raised to 0, and 400 would be
    // 40000 and stops at 32000. The rows depend on their order, since abc keeps the value of the
    // row before it.
    for (const auto& c : kCases) {
        // The edit must own the focus first, or moving it to the box would not be a loss of focus
        // and nothing would be committed.
        SetFocus(x->edit);
        SetWindowText(x->edit, c.typed);
        SetFocus(b.box->window);  // the edit loses the focus and commits
        boxRedrawControls(b.box);
        EXPECT_EQ(svGet(602), c.stored) << c.typed;
    }
    GetWindowText(x->edit, text, sizeof text);
    EXPECT_STREQ(text, "320");  // the refresh shows the clamped value
}

TEST_F(PanelsTest, NumericFieldDragStepsByPixels) {
    (void)svSet(602, 100);
    ScriptBox b(app_, kScaledField);
    auto* f = controlAt<NumField>(b.box, 0);
    POINT start = {f->x1 - 3, f->y0 + 5};
    boxPointToScreen(b.box, &start);
    headlessMouseButton(1, true, start.x, start.y);
    headlessMouseMove(start.x + 12, start.y);      // two steps, 2 pixels kept
    headlessMouseMove(start.x + 2, start.y);       // 4 pixels: still no step
    headlessMouseMove(start.x + 1, start.y + 30);  // 5: one more; up and down nothing
    headlessMouseButton(1, false, start.x, start.y);
    headlessPump();
    // Each move counts as an offset from the press point and not from the move before it. That
    // makes 12 + 2 + 1 = 15 pixels, at 5 pixels a step 3 steps, added to the 100 stored at the
    // start.
    EXPECT_EQ(svGet(602), 103);
}

TEST_F(PanelsTest, TwoWordAndEnterOnlyFields) {
    const PanelRecord script[] = {psOp(26, 80, 18), psOp(15, 16), psOp(13, 600), psOp(3, 0, 20),
                                  psOp(26, 80, 18), psOp(15, 32), psOp(13, 610), psOp(21)};
    ScriptBox b(app_, script);
    ASSERT_NE(b.box, nullptr);
    boxRedrawControls(b.box);
    auto* enterOnly = controlAt<NumField>(b.box, 0);
    auto* twoWords = controlAt<NumField>(b.box, 1);
    SetFocus(twoWords->edit);
    SetWindowText(twoWords->edit, "70000");
    SetFocus(b.box->window);
    // Flag 16 spreads the value over two neighbouring states with the high word first: 70000 = 1 *
    // 65536 + 4464.
    EXPECT_EQ(svGet(600), 1);
    EXPECT_EQ(svGet(601), 4464);
    // Flag 32 lets only Enter commit. Losing the focus leaves 610 at 0, so the text is typed a
    // second time before the key press, which takes effect at the pump.
    SetFocus(enterOnly->edit);
    SetWindowText(enterOnly->edit, "9");
    SetFocus(b.box->window);
    EXPECT_EQ(svGet(610), 0);  // left without Enter
    SetFocus(enterOnly->edit);
    SetWindowText(enterOnly->edit, "9");
    headlessKeyPress(VK_RETURN);
    headlessPump();
    EXPECT_EQ(svGet(610), 9);
}

TEST_F(PanelsTest, SliderGeometry) {
    // A slider 105 long has 100 pixels of travel, so with a range of 0 to 100 one pixel is one
    // unit. The second slider, taller than wide, becomes vertical, and flag 1 on the third turns
    // the direction round, with value 100 at position 0.
    const PanelRecord script[] = {
        psOp(22, 105, 10), psOp(17, 0, 100),  psOp(3, 0, 20), psOp(22, 10, 105), psOp(17, 0, 100),
        psOp(3, 0, 120),   psOp(22, 105, 10), psOp(15, 1),    psOp(17, 0, 100),  psOp(21)};
    ScriptBox b(app_, script);
    auto* reversed = controlAt<Slider>(b.box, 0);
    auto* vertical = controlAt<Slider>(b.box, 1);
    auto* plain = controlAt<Slider>(b.box, 2);
    EXPECT_EQ(vertical->vertical, 1);
    EXPECT_EQ(plain->vertical, 0);
    const struct {
        Slider* s;
        int32_t value, position;
    } kCases[] = {{plain, 0, 0},      {plain, 100, 100}, {plain, 50, 50},   {reversed, 100, 0},
                  {reversed, 0, 100}, {vertical, 0, 0},  {vertical, 25, 25}};
    for (const auto& c : kCases) {
        EXPECT_EQ(sliderPosOf(c.s, c.value), c.position) << c.value;
        EXPECT_EQ(sliderValueOf(c.s, c.position), c.value) << c.position;
    }
}

TEST_F(PanelsTest, SliderDragSetsTheStateAndShowsRangeEnds) {
    ControlBox* colour = open("ColorPanel");
    ASSERT_NE(colour, nullptr);
    auto* red = controlAt<Slider>(colour, 5);
    // controlAt casts without looking, so kind and state are confirmed before the slider's
    // geometry is used.
    ASSERT_EQ(red->kind, 4);
    ASSERT_EQ(red->state, 231);
    POINT p = {red->x0 + 1, red->y0 + 5};
    boxPointToScreen(colour, &p);
    headlessMouseButton(1, true, p.x, p.y);
    headlessMouseMove(p.x + 40, p.y);
    headlessMouseButton(1, false, p.x + 40, p.y);
    headlessPump();
    EXPECT_EQ(svGet(231), sliderValueOf(red, 40));
    // A state beyond the range shows the thumb at the end and stays.
    set(231, 400);
    // Only the thumb is held at its last position, 95. Showing a value must not write it back, so
    // 400 stays in the store.
    EXPECT_EQ(red->position, 95);
    EXPECT_EQ(svGet(231), 400);
}

TEST_F(PanelsTest, MouseWaitTimesOutWithTheKeysHeld) {
    // The odd start value shows that a wait which times out still writes the keys, here as none
    // pressed.
    uint32_t keys = 99;
    DWORD t0 = GetTickCount();
    (void)mouseWaitEvent(&keys, 30);
    EXPECT_GE(GetTickCount() - t0, 30u);
    EXPECT_EQ(keys, 0u);
}

// The relative drag: deltas from the centre of the work area, the cursor
// put back where the drag started, free mode tripling the motion.
TEST_F(PanelsTest, DragDeltasComeFromTheCentreAndTheCursorComesBack) {
    int32_t w = 0, h = 0;
    appGetScreenSize(&w, &h);
    const POINT centre = {w / 2, h / 2};
    headlessMouseButton(1, true, 100, 100);  // the press that starts the tool
    // This pump takes the press out of the queue, so mouseTrackDrag meets only the two moves and
    // the release.
    headlessPump();
    headlessMouseMove(centre.x + 10, centre.y + 4);
    headlessMouseMove(centre.x - 3, centre.y);
    headlessMouseButton(1, false, centre.x - 3, centre.y);
    SetCursorPos(100, 100);
    DragLog log;
    EXPECT_EQ(mouseTrackDrag(100, 100, kMouseLeft, logStep, &log, 0), 0);
    // Both moves are measured from the centre afresh, so the second one adds -3 and not the -13
    // between the two points.
    EXPECT_EQ(log.dx, 10 - 3);
    EXPECT_EQ(log.dy, 4);
    EXPECT_EQ(log.timerSeen, 0);
    POINT now;
    GetCursorPos(&now);
    EXPECT_EQ(now.x, 100);
    EXPECT_EQ(now.y, 100);
}

// A step that pumps the queue as a render's abort poll does takes the
// release itself; the drag ends with it rather than waiting for a mouse
// event that shows no button (until the pointer moves again).
int32_t pollingStep(void* context, int32_t dx, int32_t dy, uint32_t keys) {
    (void)appCheckAbort(0);
    return logStep(context, dx, dy, keys);
}
// Runs when the queue is empty. It counts the call and moves the pointer by one pixel, so a drag
// still waiting for a mouse event gets one and the test fails on the count instead of hanging.
void unblockDrag(void* context) {
    *static_cast<int32_t*>(context) += 1;
    POINT p;
    GetCursorPos(&p);
    headlessMouseMove(p.x + 1, p.y);
}

TEST_F(PanelsTest, AReleaseTakenByAStepsMessagePumpEndsTheDrag) {
    int32_t w = 0, h = 0;
    appGetScreenSize(&w, &h);
    const POINT centre = {w / 2, h / 2};
    headlessMouseButton(1, true, 100, 100);
    headlessPump();
    headlessMouseMove(centre.x + 10, centre.y + 4);
    headlessMouseButton(1, false, centre.x + 10, centre.y + 4);
    SetCursorPos(100, 100);
    int32_t waits = 0;
    headlessSetIdleHook(unblockDrag, &waits);
    DragLog log;
    EXPECT_EQ(mouseTrackDrag(100, 100, kMouseLeft, pollingStep, &log, 0), 0);
    // The hook holds a pointer to the local waits, so it must be taken off before the test body
    // ends; TearDown pumps messages again.
    headlessSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.dx, 10);
    EXPECT_EQ(waits, 0) << "the drag waited for the pointer to move after the release";
}

TEST_F(PanelsTest, AWaitedDragStartsOnlyBeyondAFewPixels) {
    int32_t w = 0, h = 0;
    appGetScreenSize(&w, &h);
    const POINT centre = {w / 2, h / 2};
    // Offsets from the centre, one event each; the threshold is 6 for the
    // first event and one less for each further one.
    const struct {
        const char* what;
        std::vector<POINT> moves;
        // Only events from the starting one onward count. With {4, 0} and {6, 0} the second
        // exceeds its limit of 5 and gives one call with dx 6; the 4 held back before is not
        // added.
        int32_t calls, dx;
    } kCases[] = {
        {"jitter, then released: a click", {{3, 2}, {-2, 1}}, 0, 0},
        {"beyond six at once", {{7, 0}}, 1, 7},
        {"five is not beyond the second event's five", {{4, 0}, {5, 0}}, 0, 0},
        {"six on the second event starts it", {{4, 0}, {6, 0}}, 1, 6},
        {"then every move counts", {{9, 0}, {10, 0}}, 2, 19},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        headlessMouseButton(1, true, 100, 100);
        headlessPump();
        POINT at = centre;
        for (const POINT& m : c.moves) {
            at = {centre.x + m.x, centre.y + m.y};
            headlessMouseMove(at.x, at.y);
        }
        headlessMouseButton(1, false, at.x, at.y);
        DragLog log;
        // The last argument of 1 asks for the waiting start; the other drags pass 0 and step from
        // the first move.
        EXPECT_EQ(mouseTrackDrag(100, 100, kMouseLeft, logStep, &log, 1), 0);
        EXPECT_EQ(log.calls, c.calls);
        EXPECT_EQ(log.dx, c.dx);
    }
}

TEST_F(PanelsTest, FreeDragTriplesAndAStepCanEndIt) {
    (void)svSet(0, 0x20);
    headlessMouseButton(1, true, 200, 200);
    headlessPump();
    headlessMouseMove(205, 201);
    headlessMouseMove(210, 210);
    headlessMouseButton(1, false, 210, 210);
    SetCursorPos(200, 200);
    DragLog log;
    log.stopAfter = 1;
    EXPECT_EQ(mouseTrackDrag(200, 200, kMouseLeft, logStep, &log, 0), 7);
    EXPECT_EQ(log.calls, 1);
    // Free mode measures from the start point and not from the centre: (205, 201) less (200, 200)
    // is (5, 1), tripled to (15, 3). The step ends the drag there, so the move to (210, 210) never
    // reaches it.
    EXPECT_EQ(log.dx, 15);
    EXPECT_EQ(log.dy, 3);
}

TEST_F(PanelsTest, StateFiveOhSevenRunsTheDragTimer) {
    (void)svSet(507, 1);
    headlessMouseButton(1, true, 300, 300);
    headlessPump();
    headlessMouseMove(301, 300);
    headlessMouseButton(1, false, 301, 300);
    DragLog log;
    (void)mouseTrackDrag(300, 300, kMouseLeft, logStep, &log, 0);
    // The step itself samples the timer, so it must be running before the first step and stopped
    // again once mouseTrackDrag returns.
    EXPECT_EQ(log.timerSeen, 1);
    EXPECT_EQ(mouseDragTimerRunning(), 0);
}

}  // namespace

namespace {

// The menu model: command ids, the 25-item limit, toggles and the checks
// and greying that follow the store when a flush marked the menus dirty.
TEST_F(PanelsTest, MenuCommandsToggleAndTheirChecksFollowTheStore) {
    MenuModel* groups = menuModelCreate();
    ASSERT_EQ(menuAddItem(groups, "Strip", 24, 35, 64), 1);
    ASSERT_EQ(menuAddSeparator(groups), 1);
    ASSERT_EQ(menuAddItem(groups, "Set", 8, 600, 3), 1);
    ASSERT_EQ(menuRootAddSubmenu(groups, "Groups"), 1);
    // The separator takes an index of its own, so the item after it is number 2.
    const uint16_t toggle = menuModelItemId(groups, 0), set = menuModelItemId(groups, 2);
    EXPECT_NE(toggle, set);
    HMENU sys = menuSystemMenu(groups);
    // The state starts at 0, so three runs of the toggle switch it on, off and on again. The check
    // mark is compared after each refresh, since running the command alone changes only the store.
    for (uint16_t expect : {64, 0, 64}) {
        EXPECT_EQ(menuRunCommand(toggle), 1);
        EXPECT_EQ(svGet(35), expect);
        svFlush(0);  // marks the menus dirty
        menuRefreshIfDirty();
        EXPECT_EQ((GetMenuState(sys, 0, MF_BYPOSITION) & MF_CHECKED) != 0, expect != 0);
    }
    EXPECT_EQ(menuRunCommand(set), 1);
    EXPECT_EQ(menuRunCommand(set), 1);
    EXPECT_EQ(svGet(600), 3);  // a plain item sets, it does not toggle
    (void)svDisable(600, 3);
    // No flush follows svDisable here, so the menus are marked dirty by hand; otherwise the
    // refresh would have nothing to do.
    menuMarkDirty();
    menuRefreshIfDirty();
    EXPECT_NE(GetMenuState(sys, 2, MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_EQ(menuRunCommand(0xFFFF), 0);
    // A full menu refuses more.
    MenuModel* full = menuModelCreate();
    int32_t added = 0;
    for (int32_t i = 0; i < 30; ++i) added += menuAddItem(full, "x", 0, 600, 1);
    EXPECT_EQ(added, 25);
    EXPECT_EQ(menuAddSeparator(full), 0);
    // This model was never added to the root, so it has to be destroyed by itself, unlike groups,
    // which goes with the root below.
    menuModelDestroy(full);
    WindBar* bar = windBarCreate(app_, 1, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(windBarMenuWindow(bar), nullptr);
    EXPECT_NE(windBarTitleWindow(bar), nullptr);
    windBarDestroy(bar);  // the application window's bar takes the root with it
    EXPECT_EQ(menuRootCount(), 0);
}

// The program makes its bar before it adds its menus: the menu bar window
// shows the menus added after it.
TEST_F(PanelsTest, MenusAddedAfterTheBarShowInItsMenuBar) {
    WindBar* bar = windBarCreate(app_, 1, nullptr);
    ASSERT_NE(bar, nullptr);
    MenuModel* file = menuModelCreate();
    ASSERT_EQ(menuAddItem(file, "New", 0, 600, 1), 1);
    ASSERT_EQ(menuRootAddSubmenu(file, "File"), 1);
    HMENU row = GetMenu(windBarMenuWindow(bar));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(GetMenuItemCount(row), 1);
    // The bar's submenu is the model's own menu handle and not a copy, so checks and greying set
    // through the model show in the bar as well.
    EXPECT_EQ(GetSubMenu(row, 0), menuSystemMenu(file));
    windBarDestroy(bar);
    EXPECT_EQ(menuRootCount(), 0);
}

}  // namespace

namespace {

// The maximise button is ghosted while browsing with Settings bit 0x2000
// and comes back in building mode.
TEST_F(PanelsTest, MaximiseIsGhostedWhileBrowsing) {
    WindBar* bar = windBarCreate(app_, 1, nullptr);
    ASSERT_NE(bar, nullptr);
    RECT r;
    GetClientRect(windBarWindow(bar), &r);
    // The sum puts the click 23 pixels in from the right edge, on the maximise button.
    const int32_t maxX = r.right - 47 + 24, y = 6;
    (void)svSet(0, 0x2000);
    (void)svSet(492, 2);
    headlessClickAt(windBarWindow(bar), maxX, y, 1);
    headlessPump();
    EXPECT_EQ(maxMinGetGhost(), 1);
    (void)svSet(492, 1);
    headlessClickAt(windBarWindow(bar), maxX, y, 1);
    headlessPump();
    // Bit 0x2000 of state 0 is still set here; the change of state 492 from 2 to 1 is enough to
    // lift the ghosting.
    EXPECT_EQ(maxMinGetGhost(), 0);
    windBarDestroy(bar);
    // The ghost setting does not belong to the bar and TearDown does not touch it, so it is
    // cleared here for the tests that follow.
    maxMinSetGhost(0);
}

}  // namespace
