// Views made and switched through the commands a user gives: new views in
// the shell's view frames, the
// preset eyes and their undo, the eye commands and the navigation states,
// the window events the view frames hand on, the colour pairs and the
// display configuration dialog.
#include <gtest/gtest.h>

#include "platform/gl/glframe.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/anim/path.h"
#include "core/scene/nodes/camera.h"
#include "core/base/xform.h"
#include "core/scene/xformtree.h"
#include "core/base/treewalk.h"
#include "core/base/nodename.h"
#include "core/app/display.h"
#include "core/model/selection.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/model/undo.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/ui/cmds.h"
#include "core/ui/dispres.h"
#include "core/ui/dock.h"
#include "core/ui/mainrec_internal.h"
#include "core/ui/mainwin.h"
#include "core/ui/stateset.h"
#include "core/standins/views.h"
#include "core/view/display.h"
#include "core/view/sceneview.h"
#include "core/view/drivers/wire/wire.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "core/standins/standin.h"
#include "tests/common/standinhook.h"
#include "tests/common/testtemp.h"

namespace {
constexpr int kW = 64, kH = 48;

// The shell's main-window record as the view frames see it: the test's
// main window is the application window, with the dock on it.
MainWindowRecord gMainRecord = {};

int framesMade() {
    int n = 0;
    for (HWND f : gMainRecord.viewFrames) n += f != nullptr;
    return n;
}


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
        for (int16_t id = 1; id <= 4; ++id) {  // start values of shading and texture resolution
            (void)svSet(460 + id, 4);
            (void)svSet(474 + id, 2);
        }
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
        static const bool kShellClasses = [] {
            WNDCLASS wc;
            if (GetClassInfo(GetModuleHandle(nullptr), "BrenmoorBreviewClass", &wc)) return true;
            return appRegisterWindowClasses(GetModuleHandle(nullptr)) != 0;
        }();
        ASSERT_TRUE(kShellClasses);
        gMainRecord = {};
        gMainRecord.appWindow = mainWindow;
        *appMainRecordHolder() = &gMainRecord;
        ASSERT_EQ(dockCreate(mainWindow, nullptr), 1);
        ASSERT_EQ(dockAddViewFrame(&gMainRecord), 1);
        headlessClearMessageBoxes();
    }
    void TearDown() override {
        viewDestroyAll();
        viewSetMain(nullptr);
        for (HWND w : gMainRecord.viewFrames)
            if (w && IsWindow(w)) DestroyWindow(w);
        dockDestroy();
        *appMainRecordHolder() = nullptr;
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

// The object the main view's eye looks through, or null.
void* lookedThrough(View* v) {
    auto* l = static_cast<EyeLink*>(nodeFindChild(v->eye, kClassEyeLink));
    return l ? l->target : nullptr;
}

TEST_F(ViewWindows, TheSamePresetAgainDoesNothingButCameraLinksAgain) {
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(pathCreate(&first, sceneGetCurrent()), 0);
    ASSERT_EQ(pathCreate(&second, sceneGetCurrent()), 0);
    selSetCurrobj(first, 3, 0);
    ASSERT_EQ(selGetCurrobj(), first);
    const int32_t undos = undoRecordCount();
    stateSet(37, 0x1);
    EXPECT_EQ(undoRecordCount(), undos);
    stateSet(37, 0x10);
    EXPECT_EQ(main->preset, 4);
    EXPECT_EQ(lookedThrough(main), first);
    selSetCurrobj(second, 3, 0);
    stateSet(37, 0x10);
    EXPECT_EQ(lookedThrough(main), second);  // follows a newly chosen object
    EXPECT_EQ(nodeFindChild(first, kClassEyeLink), nullptr);
    stateSet(37, 0x1);
    EXPECT_EQ(lookedThrough(main), nullptr);
    EXPECT_EQ(nodeFindChild(second, kClassEyeLink), nullptr);
    EXPECT_EQ(undoRecordCount(), undos + 2);
    selSetCurrobj(nullptr, 0, 0x80);
}

// A view looking through a camera: the eye sits at the camera and follows
// it; the coupling is saved as "EyeC" with scenes only, in both forms.
TEST_F(ViewWindows, CameraEyeLinksFollowTheCameraAndRoundTrip) {
    void* cam = nullptr;
    ASSERT_EQ(cameraCreate(&cam), 0);
    ASSERT_EQ(nodeAttachChild(sceneGetCurrent(), cam), 0);
    (void)nodeSetName(cam, "Cam", 0);
    const float at[3] = {4, -6, 2}, target[3] = {0, 0, 0};
    cameraPlaceLookAt(cam, at, target);
    ASSERT_EQ(eyeLinkAttach(main, cam), 0);
    const float* eye = main->eye->head.axes;
    const float* c = static_cast<const float*>(nodeGetAspect(cam, kAspectAxes));
    // At the camera, looking along its z axis with its x axis level (the
    // eye's y axis points down the screen).
    for (int i : {0, 1, 2, 3, 4, 5, 9, 10, 11}) EXPECT_NEAR(eye[i], c[i], 1e-5) << i;
    // Moving the camera moves the eye.
    TransformRecord r;
    xformInit(&r);
    const float v[3] = {1, 2, 3};
    xformTranslate(&r, v, nullptr);
    (void)nodeApplyXformTree(cam, &r, kWalkAll);
    EXPECT_NEAR(eye[0], 5, 1e-5);
    EXPECT_NEAR(eye[2], 5, 1e-5);
    char pattern[] = "/tmp/vlxeyeXXXXXX";
    const std::string dir = testMkdtemp(pattern);
    const std::string object = dir + "/cam.qob";
    ASSERT_EQ(objfileSaveObject(cam, object.c_str(), 1), 0);
    auto text = [](const std::string& path) {
        std::string out;
        if (FILE* f = fopen(path.c_str(), "rb")) {
            char b[4096];
            size_t n;
            while ((n = fread(b, 1, sizeof b, f)) > 0) out.append(b, n);
            fclose(f);
        }
        return out;
    };
    EXPECT_EQ(text(object).find("EyeC"), std::string::npos);
    for (int32_t form : {0, 1}) {
        SCOPED_TRACE(form);
        ASSERT_EQ(eyeLinkAttach(main, cam), 0);
        const std::string path = dir + (form ? "/eye.scn" : "/eyeb.scn");
        ASSERT_EQ(objfileSaveScene(sceneGetCurrent(), path.c_str(), form), 0);
        EXPECT_NE(text(path).find("EyeC"), std::string::npos);
        void* holder = nullptr;
        ASSERT_EQ(objfileLoadScene(path.c_str(), &holder, 0), 0);
        auto* link = static_cast<EyeLink*>(nodeFindChild(main->eye, kClassEyeLink));
        ASSERT_NE(link, nullptr);
        EXPECT_NE(link->target, cam);
        EXPECT_TRUE(nodeTreeContains(holder, link->target));
        EXPECT_EQ(nodeFindChild(cam, kClassEyeLink), nullptr);
        void* target = link->target;  // the detach frees the link
        ASSERT_EQ(eyeLinkDetach(main), 0);
        EXPECT_EQ(nodeFindChild(target, kClassEyeLink), nullptr);
        (void)nodeDeleteTree(holder);
    }
    ASSERT_EQ(eyeLinkAttach(main, cam), 0);
    ASSERT_EQ(eyeLinkRemove(cam), 0);
    EXPECT_EQ(nodeFindChild(main->eye, kClassEyeLink), nullptr);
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
    const int made = framesMade();
    EXPECT_EQ(cmdNewView(0x1), 0);
    EXPECT_EQ(framesMade(), made);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text, "Sorry, no more than four views allowed.");
    EXPECT_EQ(cmdNewView(0x40), 0x3F);  // not a new-view bit
}

TEST_F(ViewWindows, AFrameThatCannotBeMadeLeavesNothing) {
    dockDestroy();  // without the dock no frame can be made
    View* v = nullptr;
    const ViewSize size = {0, 0, 0};
    EXPECT_EQ(viewCreate(&v, &size), -51);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(viewFindById(2), nullptr);
    EXPECT_EQ(viewFirst(), main);
    EXPECT_EQ(main->next, nullptr);
}

// Without an OpenGL device a ThreeDR view cannot open: a new view tells
// the user and fails, the first view fails without a word.
TEST_F(ViewWindows, WithoutADeviceTheViewFails) {
    glDeviceSetMissing(true);
    (void)svSet(kStateForceDriver, 1);
    (void)svSet(479, 2);  // new views take ThreeDR
    headlessQueueMessageBoxAnswer(IDOK);
    View* v = nullptr;
    const ViewSize size = {0, 0, 0};
    EXPECT_EQ(viewCreate(&v, &size), -51);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(viewFindById(2), nullptr);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text, "Error Initializing Renderer");
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Error");

    glDeviceSetMissing(false);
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

// On a palette display the view realises the program palette, so a colour
// that took its own entry reaches the system palette; a "ThreeDR" view
// leaves the palette to its library.
TEST(PaletteRealising, ProgramColoursReachTheSystemPalette) {
    gdiSetPaletteDisplay(true);
    displaySettings = DisplaySettings{};
    ASSERT_EQ(appInitDisplay(), 0);
    GdiBrushPair* own = gdiBrushPairCreate(RGB(1, 2, 3), 1);
    ASSERT_NE(own, nullptr);
    HWND w = CreateWindowEx(0, testClass(), "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr,
                            nullptr);
    EXPECT_EQ(viewRealizePalette(w), 1u);
    std::vector<PALETTEENTRY> sys(256);
    HDC dc = GetDC(w);
    ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, sys.data()), 256u);
    ReleaseDC(w, dc);
    bool found = false;
    for (const PALETTEENTRY& e : sys) found |= e.peRed == 1 && e.peGreen == 2 && e.peBlue == 3;
    EXPECT_TRUE(found);
    View* v = nullptr;
    ASSERT_EQ(viewCreateRecord(&v, nullptr), 0);
    DriverInstance* d = drvInitBase("ThreeDR", v);
    ASSERT_NE(d, nullptr);
    (void)SetWindowLongPtr(w, 0, reinterpret_cast<LONG_PTR>(v));
    v->driver = d;
    EXPECT_EQ(viewRealizePalette(w), 0u);
    v->driver = nullptr;
    (void)d->slots.releaseCache(d);
    memFree(d);
    (void)SetWindowLongPtr(w, 0, 0);
    viewDestroyAll();
    DestroyWindow(w);
    gdiBrushPairFree(own);
    appFreeDisplay();
    gdiSetPaletteDisplay(false);
    displaySettings = DisplaySettings{};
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
        folder = testMkdtemp(t);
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

// The "Vews" chunk through whole scene files: saved with views 1 and 3,
// loaded again after the views changed.
class ViewsChunk : public ViewWindows {
  protected:
    std::string folder;
    void SetUp() override {
        ViewWindows::SetUp();
        char t[] = "/tmp/vlx_vews_XXXXXX";
        folder = testMkdtemp(t);
    }
    void TearDown() override {
        ViewWindows::TearDown();
        (void)std::system(("rm -rf '" + folder + "'").c_str());
    }
    std::string path(const char* name) const { return folder + "/" + name; }
    static void expectNearEye(const SavedEyeState& a, const SavedEyeState& b, float tol) {
        EXPECT_EQ(a.eyeFlags, b.eyeFlags);
        EXPECT_EQ(a.units, b.units);
        EXPECT_NEAR(a.zoom, b.zoom, tol);
        EXPECT_NEAR(a.orthoDepth, b.orthoDepth, tol);
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(a.axes[i], b.axes[i], tol) << i;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(a.horizontal[i], b.horizontal[i], tol) << i;
    }
    static std::string readAll(const std::string& p) {
        FILE* f = std::fopen(p.c_str(), "rb");
        std::string s;
        if (!f) return s;
        char b[4096];
        for (size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) s.append(b, n);
        std::fclose(f);
        return s;
    }
    static void writeAll(const std::string& p, const std::string& s) {
        FILE* f = std::fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(s.data(), 1, s.size(), f);
        std::fclose(f);
    }
    // Views 1 and 3 with eyes of their own: view 3 on Top, moved and
    // zoomed, view 1 on Left.
    void arrange() {
        ASSERT_EQ(cmdNewView(0x1), 2);
        ASSERT_EQ(cmdNewView(0x1), 3);
        DestroyWindow(viewFindById(2)->window);  // its frame goes, and the view with it
        View* v3 = viewFindById(3);
        stateSet(39, 0x2);
        const float at[3] = {1.5f, -2.25f, 0}, from[3] = {1.5f, -2.25f, 4};
        eyeLookAt(v3->eye, from, at, 0);
        (void)eyeSetZoom(v3->eye, 1.75f);
        stateSet(37, 0x4);
        (void)svSet(474 + 3, 4);
        (void)svSet(460 + 3, 1);
    }
};

TEST_F(ViewsChunk, ASavedSceneShowsTheSameEyesWhenLoadedAgain) {
    for (int form : {0, 1}) {
        SCOPED_TRACE(form ? "text" : "binary");
        arrange();
        View* v3 = viewFindById(3);
        SavedEyeState eyes1[5], eyes3[5];
        eyeSaveState(main->eye, &main->savedEyes[main->preset]);
        eyeSaveState(v3->eye, &v3->savedEyes[v3->preset]);
        std::memcpy(eyes1, main->savedEyes, sizeof eyes1);
        std::memcpy(eyes3, v3->savedEyes, sizeof eyes3);
        RECT frame3;
        GetWindowRect(v3->window, &frame3);
        const std::string file = path(form ? "views_text.scn" : "views_binary.scn");
        ASSERT_EQ(objfileSaveScene(sceneGetCurrent(), file.c_str(), form), 0);
        EXPECT_EQ(readAll(file).find("\nCalview 3") != std::string::npos, form == 1);

        // Change everything, close view 3, then load; view 2 (opened now,
        // not in the file) stays as it is.
        DestroyWindow(v3->window);
        ASSERT_EQ(cmdNewView(0x1), 2);
        stateSet(37, 0x1);
        (void)eyeSetZoom(main->eye, 3.0f);
        (void)svSet(480, 1);
        ASSERT_EQ(objfileLoadScene(file.c_str(), sceneLiveHolder(), 0), 0);

        v3 = viewFindById(3);
        ASSERT_NE(v3, nullptr);
        ASSERT_NE(viewFindById(2), nullptr);
        EXPECT_EQ(viewFindById(2)->preset, 0);
        EXPECT_EQ(v3->preset, 1);
        EXPECT_EQ(main->preset, 3);
        EXPECT_EQ(svGet(39), 0x2);
        EXPECT_EQ(svGet(477), 4);
        EXPECT_EQ(svGet(463), 1);
        EXPECT_EQ(svGet(480), 1);  // stored again after the view was made
        // Text keeps six digits; binary keeps the bits, but the axes are
        // normalised again when they are read.
        const float tol = form ? 1e-4f : 1e-6f;
        for (int p = 0; p < 5; ++p) {
            SCOPED_TRACE(p);
            expectNearEye(main->savedEyes[p], eyes1[p], tol);
            expectNearEye(v3->savedEyes[p], eyes3[p], tol);
        }
        SavedEyeState live;
        eyeSaveState(v3->eye, &live);
        expectNearEye(live, eyes3[1], tol);
        RECT again;
        GetWindowRect(v3->window, &again);
        EXPECT_NEAR(again.left, frame3.left, 1);
        EXPECT_NEAR(again.top, frame3.top, 1);
        EXPECT_NEAR(again.right - again.left, frame3.right - frame3.left, 1);
        DestroyWindow(v3->window);
        DestroyWindow(viewFindById(2)->window);
    }
}

// A version 0.1 chunk, written as an older program wrote it: no display
// words and no eye units.
TEST_F(ViewsChunk, VersionOneReadsWithDefaultUnits) {
    arrange();
    const std::string file = path("old.scn");
    ASSERT_EQ(objfileSaveScene(sceneGetCurrent(), file.c_str(), 1), 0);
    std::string s = readAll(file);
    const size_t at = s.find("Vews V0.04");
    ASSERT_NE(at, std::string::npos);
    s[at + 9] = '1';
    // The data of version 0.1 lacks the display words and the eye units;
    // the chunk's size shrinks by what is taken out.
    size_t removed = 0;
    for (const char* drop : {"\nSolidTexture", "\nSolidGrid", "\nShowBack", "\nGouraud state",
                             "\nTexture res", "\nEye units"}) {
        for (size_t d; (d = s.find(drop, at)) != std::string::npos;) {
            const size_t n = s.find('\n', d + 1) - d;
            s.erase(d, n);
            removed += n;
        }
    }
    const size_t size = s.find("Size ", at) + 5;
    const long was = std::strtol(s.c_str() + size, nullptr, 10);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08ld", was - static_cast<long>(removed));
    s.replace(size, 8, digits);
    writeAll(file, s);
    DestroyWindow(viewFindById(3)->window);
    ASSERT_EQ(cmdNewView(0x1), 2);
    (void)svSet(459, 0xF5);
    (void)svSet(471, 0x3);
    for (SavedEyeState& e : main->savedEyes) e.units = 7;
    ASSERT_EQ(objfileLoadScene(file.c_str(), sceneLiveHolder(), 0), 0);
    View* v3 = viewFindById(3);
    ASSERT_NE(v3, nullptr);
    EXPECT_EQ(v3->preset, 1);
    for (const SavedEyeState& e : main->savedEyes) EXPECT_EQ(e.units, 2);
    EXPECT_EQ(svGet(459), 0xF0);  // bits 0-3 cleared
    EXPECT_EQ(svGet(471), 0x3);   // no display words: left as it was
}

// Numbers that would pick state indices or buffers outside the views'
// own are refused before anything is made.
TEST_F(ViewsChunk, OutOfRangeNumbersAreRefused) {
    arrange();
    const std::string file = path("bad.scn");
    ASSERT_EQ(objfileSaveScene(sceneGetCurrent(), file.c_str(), 1), 0);
    const std::string good = readAll(file);
    DestroyWindow(viewFindById(3)->window);
    ASSERT_EQ(cmdNewView(0x1), 2);  // view 3's frame is the next free one
    ASSERT_EQ(objfileLoadScene(file.c_str(), sceneLiveHolder(), 0), 0);
    ASSERT_NE(viewFindById(3), nullptr);  // the file as saved makes view 3
    const struct {
        const char* what;
        const char* from;
        const char* to;
    } kCases[] = {
        {"view id", "\nCalview 3", "\nCalview 9"},
        {"view id zero", "\nCalview 3", "\nCalview 0"},
        {"preset", "\nActive view 1", "\nActive view 7"},
        {"count", "\nNumviews 2", "\nNumviews 5"},
        {"texture resolution", "\nTexture res 4", "\nTexture res 3"},
        {"placement", "\nPlacement 1", "\nPlacement 9"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        std::string s = good;
        const size_t at = s.find(c.from);
        ASSERT_NE(at, std::string::npos);
        s.replace(at, std::strlen(c.from), c.to);
        writeAll(file, s);
        if (View* v3 = viewFindById(3)) viewDestroyFromWindow(v3->window);
        const uint16_t before = svGet(36 + 9);
        (void)objfileLoadScene(file.c_str(), sceneLiveHolder(), 0);
        EXPECT_EQ(viewFindById(3), nullptr);  // the record is refused whole
        EXPECT_EQ(svGet(36 + 9), before);
    }
}
// A binary scene cut at every length inside its "Vews" chunk: each load
// gives a code or loads what is whole; the views stay usable.
TEST_F(ViewsChunk, ACutChunkNeverBreaksTheViews) {
    arrange();
    const std::string file = path("cut.scn");
    ASSERT_EQ(objfileSaveScene(sceneGetCurrent(), file.c_str(), 0), 0);
    const std::string good = readAll(file);
    const size_t at = good.find("Vews");
    ASSERT_NE(at, std::string::npos);
    for (size_t n = at; n < good.size(); n += 3) {
        writeAll(file, good.substr(0, n));
        (void)objfileLoadScene(file.c_str(), sceneLiveHolder(), 0);
        for (View* v = viewFirst(); v; v = v->next) {
            ASSERT_GE(v->id, 1);
            ASSERT_LE(v->id, 4);
            ASSERT_GE(v->preset, 0);
            ASSERT_LE(v->preset, 4);
        }
        viewsRedrawScene();
    }
}
}  // namespace

namespace {

TEST_F(ViewWindows, ResetViewAndLookAtTheMainEye) {
    // Perspective: from (10, 8, 8) towards the origin.
    ASSERT_EQ(main->preset, 0);
    cmdEdit(64);
    const float* a = main->eye->head.axes;
    EXPECT_NEAR(a[0], 10, 1e-4);
    EXPECT_NEAR(a[1], 8, 1e-4);
    EXPECT_NEAR(a[2], 8, 1e-4);
    const float len = std::sqrt(10.0f * 10 + 8 * 8 + 8 * 8);
    EXPECT_NEAR(a[9], -10 / len, 1e-4);
    EXPECT_NEAR(a[10], -8 / len, 1e-4);
    EXPECT_NEAR(a[11], -8 / len, 1e-4);
    // An orthogonal view of kind 1 moves its eye to (0, 0, 1) unturned.
    stateSet(37, 0x2);
    ASSERT_EQ(main->preset, 1);
    float axes[9];
    std::memcpy(axes, a + 3, sizeof axes);
    cmdEdit(64);
    EXPECT_NEAR(a[0], 0, 1e-6);
    EXPECT_NEAR(a[1], 0, 1e-6);
    EXPECT_NEAR(a[2], 1, 1e-6);
    EXPECT_EQ(std::memcmp(axes, a + 3, sizeof axes), 0);
}

}  // namespace
