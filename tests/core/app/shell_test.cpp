// The whole program run in the test process, headless: start-up in its
// order, the message loop, quitting through the frame's close, and the
// stop. Each step of a run happens when the loop has nothing to do (the
// headless idle hook), as a user's action would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/appmain.h"
#include "core/app/markers.h"
#include "core/base/atom.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/scene/files/objfile.h"
#include "core/scene/nodes/scene.h"
#include "core/scene/poly/polyh.h"
#include "core/ui/appglobals.h"
#include "core/ui/appstate.h"
#include "core/ui/dispres.h"
#include "core/ui/filecmd.h"
#include "core/ui/mainwin.h"
#include "core/ui/shellfill.h"
#include "core/ui/stateset.h"
#include "core/ui/statusbar.h"
#include "core/ui/windbar.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"

namespace {

std::string tempRoot() {
    static std::string root = [] {
        char t[] = "/tmp/vlx_shell_XXXXXX";
        return std::string(testMkdtemp(t));
    }();
    return root;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// One run of the program: steps run one per idle turn; after the last one
// the frame is closed, and a run that still does not end is stopped.
class ShellRun {
  public:
    explicit ShellRun(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}

    int32_t run(const char* cmdLine = "") {
        bool& first = firstRun();
        headlessSetIdleHook(&ShellRun::idle, this);
        std::string line = cmdLine;
        HINSTANCE self = GetModuleHandle(nullptr);
        // The window classes are registered by the first run only.
        int32_t code = appMain(self, first ? nullptr : self, line.data(), SW_SHOW);
        first = false;
        headlessSetIdleHook(nullptr, nullptr);
        return code;
    }
    int32_t idleTurns() const { return turns_; }

    // The classes stay registered for the rest of the process.
    static void markRegistered() { firstRun() = false; }

  private:
    static bool& firstRun() {
        static bool first = true;
        return first;
    }
    static void idle(void* context) {
        auto* r = static_cast<ShellRun*>(context);
        r->turns_ += 1;
        if (r->next_ < r->steps_.size()) {
            r->steps_[r->next_++]();
        } else if (r->turns_ < 200) {
            if (HWND top = appGetTopWindow()) PostMessage(top, WM_CLOSE, 0, 0);
        } else {
            PostQuitMessage(99);  // the run did not end by itself
        }
    }
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    int32_t turns_ = 0;
};

class Shell : public ::testing::Test {
  protected:
    void SetUp() override {
        headlessClearMessageBoxes();
        config_ =
            tempRoot() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(config_.c_str(), 0700);
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        cfg_ = config_ + "/voxlane/voxlane.cfg";
    }
    std::string config_;
    std::string cfg_;
};

void closeFrame() {
    PostMessage(appGetTopWindow(), WM_CLOSE, 0, 0);
}

TEST_F(Shell, StartsOpensTheMainWindowsAndStopsWhenClosed) {
    RECT frame = {}, app = {};
    char caption[64] = "", title[64] = "";
    uint16_t threshold = 0, settings = 0, world = 0;
    bool scene = false, fonts = true, pairs = true, markers = false;
    const char* sceneName = nullptr;
    std::string sceneText;
    ShellRun run({[&] {
        GetWindowRect(appGetTopWindow(), &frame);
        GetWindowRect(appGetMainWindow(), &app);
        GetWindowText(appGetTopWindow(), caption, sizeof caption);
        appGetTitleText(title, sizeof title);
        threshold = svGet(305);
        settings = svGet(0);
        world = svGet(492);
        scene = *sceneLiveHolder() != nullptr;
        sceneName = atomGetString(svGet(34));
        sceneText = sceneName ? sceneName : "";
        for (int32_t i = 0; i < kAppFontSlots; ++i) fonts = fonts && appGetFont(i);
        for (int32_t i = 0; i < kAppColourPairs; ++i) pairs = pairs && appGetColourPair(i);
        markers = appGetMarkerMesh(0) && appGetMarkerMesh(1);
        // On the window bar the view toolbar ends left of the minimise,
        // maximise and close buttons, which stay free to be clicked.
        struct Found {
            RECT toolbar{}, buttons{};
            bool haveToolbar = false, haveButtons = false;
        } found;
        EnumChildWindows(
            windBarWindow(appGetMainRecord()->windowBar),
            [](HWND child, LPARAM arg) -> BOOL {
                auto* f = reinterpret_cast<Found*>(arg);
                char cls[64] = "";
                GetClassName(child, cls, sizeof cls);
                if (std::string(cls) == "BrenmoorMaxMinBarClass") {
                    GetWindowRect(child, &f->buttons);
                    f->haveButtons = true;
                } else if (std::string(cls) == "BrenmoorCntlBoxClass") {
                    GetWindowRect(child, &f->toolbar);
                    f->haveToolbar = true;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        EXPECT_TRUE(found.haveToolbar && found.haveButtons);
        EXPECT_LE(found.toolbar.right, found.buttons.left);
        EXPECT_EQ(appGetMarkerMesh(0)->vertexCount, 25u);
        EXPECT_EQ(appGetMarkerMesh(1)->faceCount, 18);
        EXPECT_EQ(appGetMarkerMesh(1)->materials.count, 3);
        closeFrame();
    }});
    EXPECT_EQ(run.run(), 0);
    // Maximised: the view area (the headless screen) plus the 4-pixel
    // border on each side, and the application window exactly over it.
    int32_t w = 0, h = 0;
    appGetScreenSize(&w, &h);
    EXPECT_EQ(frame.left, -4);
    EXPECT_EQ(frame.top, -4);
    EXPECT_EQ(frame.right - frame.left, w + 8);
    EXPECT_EQ(frame.bottom - frame.top, h + 8);
    EXPECT_TRUE(EqualRect(&frame, &app));
    EXPECT_STREQ(caption, "Voxlane3");
    EXPECT_STREQ(title, "newscene");
    EXPECT_EQ(threshold, 1000);
    EXPECT_EQ(settings & 0xB540, 0xB540);
    EXPECT_EQ(world, 1);
    EXPECT_TRUE(scene);
    EXPECT_NE(sceneText.find("newscene.scn"), std::string::npos) << sceneText;
    EXPECT_TRUE(fonts);
    EXPECT_TRUE(pairs);
    EXPECT_TRUE(markers);
    // The windows and the scene are gone; the settings are in the user's
    // folder, with the state values ("Save program state on exit" is on).
    EXPECT_EQ(appGetMainWindow(), nullptr);
    EXPECT_EQ(appGetTopWindow(), nullptr);
    std::string cfg = readFile(cfg_);
    EXPECT_NE(cfg.find("\nsavestate\nnumstates 149\n"), std::string::npos) << cfg_;
    EXPECT_NE(cfg.find("\nBCubeThreshold 1000\n"), std::string::npos);
    EXPECT_EQ(headlessMessageBoxCount(), 0u);
    // The tutorial type is registered for this program.
    char ext[300] = "";
    GetProfileString("Extensions", "vxn", "", ext, sizeof ext);
    EXPECT_NE(std::string(ext).find(" ^.vxn"), std::string::npos) << ext;
}

// Start-up installs the shell's own services before anything below the
// shell runs: from the defaults, the live table becomes ui's slot for slot,
// and a message sent through the wrapper reaches the help bar.
TEST_F(Shell, StartupInstallsTheShellServices) {
    shellInstall(shellDefaults());
    ShellServices ui;
    uiShellFill(&ui);
    auto slots = [](const ShellServices* t) {
        std::vector<void*> v(kShellServiceCount);
        std::memcpy(v.data(), t, sizeof *t);
        return v;
    };
    const std::vector<void*> want = slots(&ui);
    const std::vector<void*> defaults = slots(shellDefaults());
    for (int32_t i = 0; i < kShellServiceCount; ++i)
        EXPECT_NE(want[i], defaults[i]) << "slot " << i << " is not the shell's own";
    std::vector<void*> live;
    std::string barText;
    ShellRun run({[&] {
        live = slots(shellCurrent());
        statusShowMessage(4013);
        const char* t = statusCurrentText();
        barText = t ? t : "(none)";
        statusShowMessage(0);
        closeFrame();
    }});
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(shellIsInstalled());
    ASSERT_EQ(live.size(), want.size());
    for (int32_t i = 0; i < kShellServiceCount; ++i) EXPECT_EQ(live[i], want[i]) << "slot " << i;
    EXPECT_EQ(barText, "-- Loading Scene File --");
}

TEST_F(Shell, QuittingAChangedSceneAsksAndCancelKeepsRunning) {
    bool stillThere = false;
    ShellRun run({[] {
                      fileMarkSceneChanged(1);
                      headlessQueueMessageBoxAnswer(IDCANCEL);
                      closeFrame();
                  },
                  [&] {
                      stillThere = appGetMainWindow() != nullptr;
                      headlessQueueMessageBoxAnswer(IDNO);
                      closeFrame();
                  }});
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(stillThere);
    ASSERT_EQ(headlessMessageBoxCount(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const HeadlessMessageBox* b = headlessMessageBoxAt(i);
        EXPECT_EQ(b->caption, "Scene Changed!");
        EXPECT_NE(b->text.find("Do you want to save this Scene?"), std::string::npos);
        EXPECT_EQ(b->type & MB_TYPEMASK, static_cast<uint32_t>(MB_YESNOCANCEL));
    }
}

TEST_F(Shell, QuittingWhileBusyIsRefused) {
    bool stillThere = false;
    ShellRun run({[] {
                      appSetBusy(1);
                      closeFrame();
                  },
                  [&] {
                      stillThere = appGetMainWindow() != nullptr;
                      appSetBusy(0);
                      closeFrame();
                  }});
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(stillThere);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    const HeadlessMessageBox* b = headlessMessageBoxAt(0);
    EXPECT_EQ(b->caption, "Cannot Quit");
    EXPECT_EQ(b->text,
              "Voxlane is busy.  Escape from rendering or wait for action to finish and then "
              "quit.");
}

// A damaged settings file is told once and none of its values is taken;
// the defaults stand, and the exit writes a good file over it.
TEST_F(Shell, DamagedSettingsFileIsReportedOnceAndDefaultsStand) {
    mkdir((config_ + "/voxlane").c_str(), 0700);
    std::string header = std::string("Brenmoor V00.01ALH") + std::string(13, ' ') + "\n";
    std::ofstream(cfg_) << header
                        << "cfig V0.11 Id 0 Parent 0 Size 00000000\nsavestate\nnumstates 3\n"
                           "PSphereLongDiv 24\nBCubeThreshold x\nPCubeResolution 3\n";
    uint16_t sphere = 0, threshold = 0;
    ShellRun run({[&] {
        sphere = svGet(104);
        threshold = svGet(305);
        closeFrame();
    }});
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(sphere, 16);
    EXPECT_EQ(threshold, 1000);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Error");
    EXPECT_NE(readFile(cfg_).find("\nPSphereLongDiv 16\n"), std::string::npos);
}

// Saved values come back at the next start (Settings applied through the
// setter again, the threshold copied into the redraw module).
TEST_F(Shell, SavedStateComesBackAtTheNextStart) {
    ShellRun first({[] {
        stateSet(104, 24);  // a plain store
        stateSet(305, 2500);
        stateSet(467, 2);  // view 1 on the 3D-R driver
        closeFrame();
    }});
    EXPECT_EQ(first.run(), 0);
    uint16_t sphere = 0, threshold = 0, view1 = 0, grey3dr = 0, greyD3d = 0;
    ShellRun second({[&] {
        sphere = svGet(104);
        threshold = svGet(305);
        view1 = svGet(467);
        grey3dr = svIsDisabled(467, 0x2);
        greyD3d = svIsDisabled(479, 0x8);
        closeFrame();
    }});
    EXPECT_EQ(second.run(), 0);
    EXPECT_EQ(sphere, 24);
    EXPECT_EQ(threshold, 2500);
    // Without "3dr.ini" a saved 3D-R choice falls back to wireframe and the
    // 3D-R driver is greyed; the DirectDraw bridge beside the program keeps
    // the D3D choice open.
    EXPECT_EQ(view1, 1);
    EXPECT_NE(grey3dr, 0);
    EXPECT_EQ(greyD3d, 0);
}

// A scene file named on the command line is loaded and named in the title.
TEST_F(Shell, SceneFromTheCommandLine) {
    std::string path = config_ + "/my scene.scn";
    ShellRun save({[&] {
        ASSERT_GE(objfileSaveScene(*sceneLiveHolder(), path.c_str(), 1), 0);
        closeFrame();
    }});
    EXPECT_EQ(save.run(), 0);
    char title[64] = "";
    std::string name;
    ShellRun load({[&] {
        appGetTitleText(title, sizeof title);
        const char* n = atomGetString(svGet(34));
        name = n ? n : "";
        closeFrame();
    }});
    std::string line = "\"" + path + "\"";
    EXPECT_EQ(load.run(line.c_str()), 0);
    EXPECT_STREQ(title, "my scene");
    EXPECT_EQ(name, path);
}

// The frame keeps its limits and the application window follows it; a
// change of the display's depth greys Direct3D at 8 bits and tells the user.
TEST_F(Shell, FrameLimitsAndDisplayChange) {
    RECT frame = {}, app = {};
    MINMAXINFO mm = {};
    uint16_t view2 = 0, grey = 0;
    ShellRun run({[&] {
        HWND top = appGetTopWindow();
        ShowWindow(top, SW_RESTORE);
        MoveWindow(top, 10, 20, 200, 100, TRUE);  // below 400 x 300: snapped
        GetWindowRect(top, &frame);
        GetWindowRect(appGetMainWindow(), &app);
        SendMessage(top, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
        svSet(468, 0x10);  // view 2 on Direct3D
        headlessQueueMessageBoxAnswer(IDOK);
        SendMessage(appGetMainWindow(), WM_DISPLAYCHANGE, 8, 0);
        view2 = svGet(468);
        grey = svIsDisabled(470, 0x10);
        closeFrame();
    }});
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(frame.left, 10);
    EXPECT_EQ(frame.top, 20);
    EXPECT_EQ(frame.right - frame.left, 400);
    EXPECT_EQ(frame.bottom - frame.top, 300);
    EXPECT_TRUE(EqualRect(&frame, &app));
    EXPECT_EQ(mm.ptMinTrackSize.x, 430);
    EXPECT_EQ(mm.ptMinTrackSize.y, 330);
    int32_t w = 0, h = 0;
    appGetScreenSize(&w, &h);
    EXPECT_EQ(mm.ptMaxSize.x, w + 8);
    EXPECT_EQ(mm.ptMaxPosition.x, -4);
    EXPECT_EQ(view2, 1);
    EXPECT_NE(grey, 0);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Voxlane");
    EXPECT_NE(headlessMessageBoxAt(0)->text.find("Display color depth has changed."),
              std::string::npos);
}

// A scene file that is gone: a box names it, its name stays, and an empty
// scene named "newscene" is made.
TEST_F(Shell, MissingSceneFromTheCommandLine) {
    std::string path = config_ + "/gone.scn";
    headlessClearMessageBoxes();
    headlessQueueMessageBoxAnswer(IDOK);
    char title[64] = "";
    std::string name;
    bool scene = false;
    ShellRun run({[&] {
        appGetTitleText(title, sizeof title);
        const char* n = atomGetString(svGet(34));
        name = n ? n : "";
        scene = *sceneLiveHolder() != nullptr;
        closeFrame();
    }});
    EXPECT_EQ(run.run(path.c_str()), 0);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text, "Could not open " + path);
    EXPECT_STREQ(title, "newscene");
    EXPECT_EQ(name, path);
    EXPECT_TRUE(scene);
}

// A tutorial named on the command line is played instead of the loop, and
// the process ends with 0 (the blank in its folder's name is kept).
TEST_F(Shell, TutorialOnTheCommandLinePlaysInsteadOfTheLoop) {
    std::string dir = config_ + "/my lessons";
    mkdir(dir.c_str(), 0700);
    std::string path = dir + "/intro.vxn";
    std::ofstream(path) << "x";
    ShellRun run({});
    std::string line = "\"" + path + "\"";
    EXPECT_EQ(run.run(line.c_str()), 0);
    EXPECT_EQ(run.idleTurns(),
              0);  // cut at the blank, it would not be found and the loop would run
}

// The smaller browsing window: centred at the view-area size while
// browsing with Settings bit 0x2000, maximised again when building.
TEST_F(Shell, BrowseLayoutAndBack) {
    RECT browse = {}, build = {};
    int32_t ghost = -1, ghostAfter = -1;
    ShellRun run({[&] {
        svSet(0, static_cast<uint16_t>(svGet(0) | 0x2000));
        svSet(492, 2);
        appEnterBrowseLayout(0);
        GetWindowRect(appGetTopWindow(), &browse);
        ghost = maxMinGetGhost();
        svSet(492, 1);
        appLeaveBrowseLayout();
        GetWindowRect(appGetTopWindow(), &build);
        ghostAfter = maxMinGetGhost();
        closeFrame();
    }});
    EXPECT_EQ(run.run(), 0);
    int32_t w = 0, h = 0;
    appGetScreenSize(&w, &h);
    EXPECT_EQ(browse.left, 0);
    EXPECT_EQ(browse.top, 0);
    EXPECT_EQ(browse.right - browse.left, w);
    EXPECT_EQ(browse.bottom - browse.top, h);
    EXPECT_EQ(ghost, 1);
    EXPECT_EQ(build.left, -4);
    EXPECT_EQ(build.right - build.left, w + 8);
    EXPECT_EQ(ghostAfter, 0);
}

// Reset view puts the main view's eye at (10, 8, 8) looking at the origin,
// and Undo brings back where it was.
TEST_F(Shell, ResetViewMovesTheEyeAndUndoBringsItBack) {
    float reset[6] = {}, undone[3] = {};
    ShellRun run({[&] {
        View* v = viewMain();
        if (!v || !v->eye) return;
        const float away[3] = {1, 2, 3}, origin[3] = {0, 0, 0};
        eyeLookAt(v->eye, away, origin, 1);
        stateSet(70, 64);
        for (int i = 0; i < 6; ++i) reset[i] = v->eye->head.axes[i < 3 ? i : 6 + i];
        stateSet(70, 1);
        for (int i = 0; i < 3; ++i) undone[i] = v->eye->head.axes[i];
        closeFrame();
    }});
    EXPECT_EQ(run.run(), 0);
    EXPECT_FLOAT_EQ(reset[0], 10);
    EXPECT_FLOAT_EQ(reset[1], 8);
    EXPECT_FLOAT_EQ(reset[2], 8);
    // Its viewing direction points from there to the origin.
    const float len = std::sqrt(10.0f * 10 + 8 * 8 + 8 * 8);
    EXPECT_NEAR(reset[3], -10 / len, 1e-5);
    EXPECT_NEAR(reset[4], -8 / len, 1e-5);
    EXPECT_NEAR(reset[5], -8 / len, 1e-5);
    EXPECT_FLOAT_EQ(undone[0], 1);
    EXPECT_FLOAT_EQ(undone[1], 2);
    EXPECT_FLOAT_EQ(undone[2], 3);
}

// A start-up step that fails is reported once, stops what was made, and
// the process ends with a failure code without running the loop.
TEST_F(Shell, FailedStartupIsReportedOnceAndExitsNonZero) {
    HINSTANCE self = GetModuleHandle(nullptr);
    (void)appRegisterWindowClasses(self);
    ShellRun::markRegistered();
    ASSERT_TRUE(UnregisterClass("BrenmoorTopWindClass", self));
    ASSERT_TRUE(UnregisterClass("BrenmoorAppWindClass", self));
    ShellRun run({});
    headlessClearMessageBoxes();
    headlessQueueMessageBoxAnswer(IDOK);  // the report
    EXPECT_EQ(run.run(), 1);
    EXPECT_EQ(run.idleTurns(), 0);
    EXPECT_EQ(appGetMainWindow(), nullptr);
    EXPECT_EQ(*sceneLiveHolder(), nullptr);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Error");
    EXPECT_NE(appRegisterMainClasses(), 0);
}

}  // namespace
