// Views made and switched through the commands a user gives: new views in
// view frames (the frame is a test double that makes a plain window), the
// preset eyes and their undo, the eye commands and the navigation states,
// the window events the view frames hand on, the colour pairs and the
// display configuration dialog.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/app/display.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/scenelink.h"
#include "core/base/statevars.h"
#include "core/base/undo.h"
#include "core/scene/nodes/scene.h"
#include "core/ui/dispres.h"
#include "core/ui/stateset.h"
#include "core/ui/svc/neighbours.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/scenesvc/shellsvc.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"

namespace {
constexpr int kW = 64, kH = 48;

struct FrameDouble {
    bool refuse = false;
    int made = 0;
    std::vector<HWND> windows;
} gFrames;

int gLinks = 0, gUnlinks = 0;

const char* testClass() {
    static const bool kClass = [] {
        WNDCLASS wc = {};
        wc.lpfnWndProc = DefWindowProc;
        wc.cbWndExtra = 2 * sizeof(LONG_PTR);
        wc.lpszClassName = "ViewWinTest";
        return RegisterClass(&wc) != 0;
    }();
    return kClass ? "ViewWinTest" : nullptr;
}
}  // namespace

// The shell's view frame, as the views see it: a window and the first free
// view id.
HWND viewFrameCreate(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t, int32_t,
                     uint16_t* id) {
    *id = 0;
    if (gFrames.refuse) return nullptr;
    for (uint16_t n = 2; n <= 4; ++n)
        if (!viewFindById(n)) {
            *id = n;
            break;
        }
    if (!*id) return nullptr;
    HWND w = CreateWindowEx(0, testClass(), "", WS_POPUP | WS_VISIBLE, left, top, right - left,
                            bottom - top, nullptr, nullptr, nullptr, nullptr);
    ++gFrames.made;
    gFrames.windows.push_back(w);
    return w;
}
int32_t eyeLinkAttach(View*, void* object) {
    ++gLinks;
    return object ? 0 : -1;
}
void eyeLinkDetach(View*) {
    ++gUnlinks;
}

namespace {
class ViewWindows : public ::testing::Test {
  protected:
    View* main = nullptr;
    HWND mainWindow = nullptr;
    void SetUp() override {
        svResetAll();
        stateResetHandlers();
        viewRegisterStateHandlers();
        displaySettings = DisplaySettings{};
        ASSERT_EQ(appInitDisplay(), 0);
        ASSERT_EQ(appCreatePens(), 0);
        displaySettings.mode = 3;
        MainViewSize = {kW, kH};
        SideViewSize = {kW, kH};
        (void)svSet(480, 1);  // new views take the chosen driver: Wire
        (void)svSet(479, 1);
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        mainWindow = CreateWindowEx(0, testClass(), "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH,
                                    nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(viewCreateRecord(&main, nullptr), 0);
        main->id = 1;
        main->window = mainWindow;
        main->driver = wireCreate("Wire", main);
        ASSERT_NE(main->driver, nullptr);
        ASSERT_EQ(main->driver->slots.open(main->driver), 0);
        viewSetMain(main);
        (void)SetWindowLongPtr(mainWindow, 0, reinterpret_cast<LONG_PTR>(main));
        ASSERT_EQ(viewInitPresets(main), 1u);
        gFrames = FrameDouble{};
        gLinks = gUnlinks = 0;
        headlessClearMessageBoxes();
    }
    void TearDown() override {
        viewDestroyAll();
        viewSetMain(nullptr);
        for (HWND w : gFrames.windows)
            if (IsWindow(w)) DestroyWindow(w);
        DestroyWindow(mainWindow);
        headlessPump();
        (void)nodeDeleteAndClear(sceneLiveHolder());
        (void)appDeletePens();
        appFreeDisplay();
        displaySettings = DisplaySettings{};
        stateResetHandlers();
        svResetAll();
    }
    static std::string title(View* v) {
        char t[64] = {};
        GetWindowText(v->window, t, sizeof t);
        return t;
    }
    static void expectSameEye(const SavedEyeState& a, const SavedEyeState& b) {
        EXPECT_EQ(a.eyeFlags, b.eyeFlags);
        EXPECT_EQ(a.units, b.units);
        EXPECT_EQ(a.zoom, b.zoom);
        EXPECT_EQ(a.orthoDepth, b.orthoDepth);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(a.axes[i], b.axes[i]) << i;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(a.horizontal[i], b.horizontal[i]) << i;
    }
};

TEST_F(ViewWindows, PresetsStartAsTheTableSays) {
    const struct {
        int preset;
        bool parallel;
        float position[3];
        float zoom;
    } kCases[] = {{0, false, {10, 8, 8}, 1.0f},
                  {1, true, {0, 0, 1}, 0.5f},
                  {2, true, {0, 1, 0}, 0.5f},
                  {3, true, {1, 0, 0}, 0.5f},
                  {4, false, {10, 8, 8}, 1.0f}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.preset);
        const SavedEyeState& s = main->savedEyes[c.preset];
        EXPECT_EQ((s.eyeFlags & kEyeParallel) != 0, c.parallel);
        EXPECT_EQ(s.zoom, c.zoom);
        float len = 0;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s.axes[k], c.position[k]);
            len += c.position[k] * c.position[k];
        }
        // Looking at the origin.
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(s.axes[9 + k], -c.position[k] / std::sqrt(len), 1e-6);
    }
    EXPECT_EQ(title(main), "Perspective");
    EXPECT_EQ(svGet(37), 0x1);
}

TEST_F(ViewWindows, LeavingAPresetAndComingBackFindsTheEyeAsLeft) {
    stateSet(37, 0x2);  // Top
    ASSERT_EQ(main->preset, 1);
    EXPECT_EQ(title(main), "Top");
    eyeLookAt(main->eye, std::array<float, 3>{2, 3, 5}.data(), nullptr, 0);
    (void)eyeSetZoom(main->eye, 3.0f);
    SavedEyeState left;
    eyeSaveState(main->eye, &left);
    stateSet(37, 0x1);
    EXPECT_EQ(main->preset, 0);
    EXPECT_EQ(main->eye->head.axes[0], 10.0f);
    stateSet(37, 0x2);
    SavedEyeState back;
    eyeSaveState(main->eye, &back);
    expectSameEye(back, left);
    // Each change is one undo step: back to Perspective, then Top again.
    ASSERT_EQ(undoStep(1), 1);
    EXPECT_EQ(main->preset, 0);
    EXPECT_EQ(svGet(37), 0x1);
    ASSERT_EQ(redoStep(1), 1);
    EXPECT_EQ(main->preset, 1);
}

TEST_F(ViewWindows, TheSamePresetAgainDoesNothingButCameraLinksAgain) {
    const int32_t undos = undoRecordCount();
    stateSet(37, 0x1);
    EXPECT_EQ(undoRecordCount(), undos);
    stateSet(37, 0x10);
    EXPECT_EQ(main->preset, 4);
    EXPECT_EQ(gLinks, 1);
    stateSet(37, 0x10);
    EXPECT_EQ(gLinks, 2);  // follows a newly chosen object
    stateSet(37, 0x1);
    EXPECT_EQ(gUnlinks, 1);
    EXPECT_EQ(undoRecordCount(), undos + 2);
}

TEST_F(ViewWindows, EyeCommandsAndTheirGreyStates) {
    // Perspective: everything on; Top: no levelling; Camera: no commands.
    EXPECT_EQ(svGetDisabled(37) & 0x1F00, 0);
    stateSet(37, 0x2);
    EXPECT_EQ(svGetDisabled(37) & 0x1F00, 0x100);
    stateSet(37, 0x10);
    EXPECT_EQ(svGetDisabled(37) & 0x1F00, 0x1F00);
    EXPECT_EQ(svGetDisabled(306) & 0x7, 0);

    stateSet(37, 0x4);  // Left
    (void)eyeSetZoom(main->eye, 2.0f);
    stateSet(37, 0x400);  // home
    EXPECT_EQ(main->eye->head.axes[0], 1.0f);
    EXPECT_EQ(main->eye->head.axes[1], 0.0f);
    EXPECT_EQ(main->eye->head.axes[2], 0.0f);
    EXPECT_EQ(main->eye->head.axes[9], -1.0f);
    stateSet(37, 0x200);  // reset zoom
    EXPECT_EQ(main->eye->zoom, 0.5f);
}

TEST_F(ViewWindows, AParallelPresetTakesTheRotateModeAway) {
    ASSERT_EQ(cmdNewView(0x1), 2);
    View* v2 = viewFindById(2);
    ASSERT_NE(v2, nullptr);
    (void)svSet(306, 0x20);  // view 2's eye rotate
    stateSet(38, 0x2);       // view 2 to Top
    EXPECT_EQ(v2->preset, 1);
    EXPECT_EQ(svGet(306), 0x10);  // its move bit
    EXPECT_EQ(svGetDisabled(306) & 0x70, 0x20);
}

TEST_F(ViewWindows, NewViewsUpToFour) {
    const struct {
        uint16_t bit;
        int16_t preset;
    } kCases[] = {{0x2, 1}, {0x4, 3}, {0x8, 2}};
    uint16_t id = 2;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.bit);
        EXPECT_EQ(cmdNewView(static_cast<int16_t>(c.bit)), id);
        View* v = viewFindById(id);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->preset, c.preset);
        EXPECT_EQ(viewActive(), v);
        EXPECT_STREQ(v->driver->name, "Wire");
        EXPECT_EQ(svGet(int16_t(466 + id)), 1);
        ++id;
    }
    EXPECT_EQ(viewFromWindow(viewFindById(3)->window), viewFindById(3));
    // A fifth is refused with the message, and no frame is made.
    const int made = gFrames.made;
    EXPECT_EQ(cmdNewView(0x1), 0);
    EXPECT_EQ(gFrames.made, made);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text, "Sorry, no more than four views allowed.");
    EXPECT_EQ(cmdNewView(0x40), 0x3F);  // not a new-view bit
}

TEST_F(ViewWindows, AFrameThatCannotBeMadeLeavesNothing) {
    gFrames.refuse = true;
    View* v = nullptr;
    const ViewSize size = {0, 0, 0};
    EXPECT_EQ(viewCreate(&v, &size), -51);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(viewFindById(2), nullptr);
    EXPECT_EQ(viewFirst(), main);
    EXPECT_EQ(main->next, nullptr);
}

TEST_F(ViewWindows, ClosingAFrameWindowEndsItsView) {
    ASSERT_EQ(cmdNewView(0x1), 2);
    View* v2 = viewFindById(2);
    HWND w = v2->window;
    viewDestroyFromWindow(w);
    EXPECT_EQ(viewFindById(2), nullptr);
    EXPECT_EQ(viewActive(), main);
    EXPECT_EQ(viewFromWindow(w), nullptr);
    EXPECT_TRUE(IsWindow(w));  // the frame is going away by itself
    viewDestroyFromWindow(w);  // a second time does nothing
}

// Recording driver slots for the window events.
std::vector<std::pair<int32_t, uint16_t>> gCommands;
int32_t gFlushResult[5] = {};
std::vector<uint16_t> gFlushed;
void recordSelect(DriverInstance*, int32_t code, void* request) {
    gCommands.push_back({code, request ? static_cast<ViewRedrawRequest*>(request)->flags : 0xFFFF});
}
int32_t runNothing(DriverInstance*) {
    return 0;
}
int32_t recordFlush(DriverInstance* d) {
    gFlushed.push_back(d->view->id);
    return gFlushResult[d->view->id];
}
int gMouse = 0, gKeys = 0;
int32_t toolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t buttons) {
    gMouse = x * 10000 + y * 10 + static_cast<int32_t>(buttons);
    return 0;
}
int32_t toolEvent(ModelingTool*, int32_t msg, int32_t, int32_t, intptr_t argument) {
    if (msg == kToolKey) gKeys = static_cast<int>(argument);
    return msg == kToolKey ? 7 : 0;
}
const ModelingToolDesc kTool = {901, toolMouse, toolEvent, 0};

TEST_F(ViewWindows, WindowEventsReachTheDriversAndTheTool) {
    ASSERT_EQ(cmdNewView(0x1), 2);
    ASSERT_EQ(cmdNewView(0x1), 3);
    for (View* v = viewFirst(); v; v = v->next) {
        v->driver->slots.selectCommand = recordSelect;
        v->driver->slots.runCommand = runNothing;
        v->driver->slots.flushTextures = recordFlush;
    }
    View* v2 = viewFindById(2);
    gCommands.clear();
    viewResize(v2->window, 10, 20);
    int32_t w = 10, h = 20;
    viewExpose(v2->window, &w, &h);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 20);
    const std::vector<std::pair<int32_t, uint16_t>> want = {{Resize, 1}, {Expose, 1}};
    EXPECT_EQ(gCommands, want);

    ASSERT_EQ(mtoolActivate(&kTool), 0);
    ASSERT_NE(viewActive(), v2);
    viewForwardInput(v2->window, 12, 34, 2);
    EXPECT_EQ(viewActive(), v2);
    EXPECT_EQ(gMouse, 120342);
    const int32_t forwarded = viewForwardKey(v2->window, 'a');
    EXPECT_EQ(gKeys, 'a');
    EXPECT_EQ(forwarded, mtoolKeyEvent('b'));  // the tool's answer
    mtoolRemoveAll();
    viewForwardInput(nullptr, 1, 1, 2);  // no view: nothing

    // The flush stops at the first failing driver, from the list head.
    gFlushed.clear();
    gFlushResult[2] = -2;
    EXPECT_EQ(viewsFlushTextures(), -2);
    EXPECT_EQ(gFlushed, std::vector<uint16_t>{2});
    gFlushResult[2] = 0;
    gFlushed.clear();
    EXPECT_EQ(viewsFlushTextures(), 0);
    EXPECT_EQ(gFlushed.size(), 3u);
}

TEST_F(ViewWindows, PaletteRealisedOnlyOnPaletteDisplays) {
    EXPECT_EQ(viewRealizePalette(mainWindow), 0u);  // true colour
}

// Colour pairs on a palette display: a pair that asks for its own entry
// takes the next free one while the palette has room below the reserved
// top, else the nearest entry; on true colour the colour itself.
TEST(ColourPairs, OwnEntriesNearestAndTrueColour) {
    gdiSetPaletteDisplay(true);
    displaySettings = DisplaySettings{};
    ASSERT_EQ(appInitDisplay(), 0);
    ASSERT_GT(displaySettings.paletteSize, 0);
    const uint16_t first = displaySettings.nextFree;
    GdiBrushPair* own = gdiBrushPairCreate(RGB(12, 34, 56), 1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->paletteIndex, first);
    EXPECT_EQ(displaySettings.nextFree, first + 1);
    PALETTEENTRY e = {};
    ASSERT_EQ(GetPaletteEntries(displaySettings.palette, first, 1, &e), 1u);
    EXPECT_EQ(e.peRed, 12);
    EXPECT_EQ(e.peGreen, 34);
    EXPECT_EQ(e.peBlue, 56);
    EXPECT_EQ(e.peFlags, PC_NOCOLLAPSE);
    // No room left: the nearest entry, which is the one just set.
    displaySettings.nextFree = static_cast<uint16_t>(256 - displaySettings.cubeBase);
    GdiBrushPair* full = gdiBrushPairCreate(RGB(12, 34, 56), 1);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->paletteIndex, first);
    EXPECT_EQ(displaySettings.nextFree, 256 - displaySettings.cubeBase);
    gdiBrushPairFree(own);
    gdiBrushPairFree(full);
    appFreeDisplay();
    gdiSetPaletteDisplay(false);
    displaySettings = DisplaySettings{};
    ASSERT_EQ(appInitDisplay(), 0);
    GdiBrushPair* plain = gdiBrushPairCreate(RGB(200, 100, 50), 1);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->paletteIndex, 0);
    EXPECT_EQ(plain->red, 200);
    EXPECT_EQ(plain->blue, 50);
    gdiBrushPairFree(plain);
    appFreeDisplay();
    displaySettings = DisplaySettings{};
}

// The display configuration dialog from the launcher's resources, driven
// through the headless idle hook.
struct ConfigRun {
    int step = 0;
    int choose = 0;  // radio button to click, 0 none
    bool setPixel = false, skipState = false, ok = true;
    unsigned shownMode[4] = {}, shownSetPixel = 9;
};
void driveConfig(void* ctx) {
    auto* c = static_cast<ConfigRun*>(ctx);
    HWND dlg = GetActiveWindow();
    if (!dlg || c->step++ != 0) return;
    for (int i = 0; i < 4; ++i) c->shownMode[i] = IsDlgButtonChecked(dlg, 101 + i);
    c->shownSetPixel = IsDlgButtonChecked(dlg, 106);
    if (c->choose) headlessClick(GetDlgItem(dlg, c->choose));
    if (c->setPixel) headlessClick(GetDlgItem(dlg, 106));
    if (c->skipState) headlessClick(GetDlgItem(dlg, 108));
    headlessClick(GetDlgItem(dlg, c->ok ? IDOK : IDCANCEL));
}

class ConfigDialog : public ::testing::Test {
  protected:
    std::string folder;
    void SetUp() override {
        char t[] = "/tmp/vlx_dispcfg_XXXXXX";
        folder = mkdtemp(t);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        svResetAll();
    }
    void TearDown() override {
        headlessSetIdleHook(nullptr, nullptr);
        unsetenv("XDG_CONFIG_HOME");
        (void)std::system(("rm -rf '" + folder + "'").c_str());
        svResetAll();
    }
    static ConfigRun run(ConfigRun c) {
        headlessSetIdleHook(driveConfig, &c);
        dispConfigDialog();
        headlessSetIdleHook(nullptr, nullptr);
        return c;
    }
};

TEST_F(ConfigDialog, ChoicesGoToTheIniFile) {
    // No ini entries: DDB, SetPixel unchecked. Cancel writes nothing.
    ConfigRun first = run({.choose = 103, .ok = false});
    EXPECT_EQ(first.shownMode[0], 1u);
    EXPECT_EQ(first.shownSetPixel, 0u);
    EXPECT_EQ(GetPrivateProfileInt("Brenmoor", "mode", 99, "BRENMOOR.INI"), 99u);
    (void)run({.choose = 103, .setPixel = true, .skipState = true});
    EXPECT_EQ(GetPrivateProfileInt("Brenmoor", "mode", 99, "BRENMOOR.INI"), 3u);
    EXPECT_EQ(GetPrivateProfileInt("Brenmoor", "setpixel", 99, "BRENMOOR.INI"), 1u);
    EXPECT_EQ(svGet(46), 1);
    // Opened again, it shows what was saved.
    ConfigRun again = run({.choose = 104});
    EXPECT_EQ(again.shownMode[2], 1u);
    EXPECT_EQ(again.shownSetPixel, 1u);
    EXPECT_EQ(GetPrivateProfileInt("Brenmoor", "mode", 99, "BRENMOOR.INI"), 4u);
}
}  // namespace
