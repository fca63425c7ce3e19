// Tutorials made by a small writer here and played headless: their state
// changes, view clicks, keys and drags reach the states that doing the same
// by hand reaches; timing, screen scaling, old formats and damaged files;
// the steps refused to a tutorial that is not the program's own; the
// questions that stay the user's; and the 3D tool guide over an index of
// three entries.
#include "core/ui/tutorial.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/atom.h"
#include "core/base/err.h"
#include "core/base/mtool.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/statevars.h"
#include "core/model/selection.h"
#include "core/scene/nodes/scene.h"
#include "core/ui/filecmd.h"
#include "core/ui/mainwin.h"
#include "core/ui/matlib.h"
#include "core/ui/pathlib.h"
#include "core/ui/quit.h"
#include "core/ui/stateset.h"
#include "core/view/view.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"
#include "tests/common/testtemp.h"

namespace {
// A tutorial file, event by event.
struct Vxn {
    std::string b;
    explicit Vxn(uint32_t version = 3, uint32_t width = 1280, uint32_t height = 1024) {
        u32(kTutMagic).u32(version).u32(width).u32(height);
        if (version == 53) u16(0).u16(0);
    }
    Vxn& u16(uint16_t v) {
        b.append(reinterpret_cast<const char*>(&v), 2);
        return *this;
    }
    Vxn& u32(uint32_t v) {
        b.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    Vxn& text(const std::string& s) {
        u32(uint32_t(s.size()));
        b += s;
        return *this;
    }
    Vxn& ev(uint32_t code, uint32_t time = 0) { return u32(code).u32(time); }
    Vxn& state(uint16_t i, uint16_t v, uint32_t t = 0) { return ev(kTutState, t).u16(i).u16(v); }
    Vxn& view(uint32_t id, int32_t x, int32_t y, uint32_t f) {
        return ev(kTutViewInput).u32(id).u32(uint32_t(x)).u32(uint32_t(y)).u32(f);
    }
    Vxn& drag(int32_t dx, int32_t dy, uint32_t keys) {
        return ev(kTutDrag).u32(uint32_t(dx)).u32(uint32_t(dy)).u32(keys);
    }
    Vxn& key(uint32_t k) { return ev(kTutKey).u32(k); }
    Vxn& click(uint16_t i, uint16_t bit) { return ev(kTutClick).u16(i).u16(bit); }
    Vxn& fileName(const std::string& name, uint16_t s) {
        text(name);
        return name.empty() ? *this : u16(s);
    }
    Vxn& fileEvent(const std::string& name, uint16_t s) {
        return ev(kTutFileName).fileName(name, s);
    }
    Vxn& controlText(uint16_t i, const std::string& t) {
        return ev(kTutControlText).u16(i).text(t);
    }
    Vxn& end() { return ev(kTutEndOfEntry); }
};

// What the test tool saw.
std::vector<std::array<int32_t, 3>> gMouse, gDrags;
std::vector<int32_t> gKeys;

int32_t toolMouse(ModelingTool*, int32_t x, int32_t y, uint32_t flags) {
    gMouse.push_back({x, y, int32_t(flags)});
    stateSet(120, uint16_t(x));
    stateSet(111, uint16_t(y));
    int32_t dx = 0, dy = 0;
    uint32_t keys = 0;
    while (tutorialReadDrag(&dx, &dy, &keys) == 0) {
        gDrags.push_back({dx, dy, int32_t(keys)});
        stateSet(124, uint16_t(svGet(124) + dx));
    }
    return 0;
}
int32_t toolEvent(ModelingTool*, int32_t message, int32_t, int32_t, intptr_t argument) {
    if (message == kToolKey) {
        gKeys.push_back(int32_t(argument));
        stateSet(98, uint16_t(argument));
    }
    return 0;
}
const ModelingToolDesc kTestTool = {900, toolMouse, toolEvent, 0};

class TutorialTest : public ::testing::Test {
  protected:
    std::string dir_, programDir_;
    View* view_ = nullptr;

    void SetUp() override {
        (void)selSetCurrobj(nullptr, 3, 0);
        svResetAll();
        atomTableFree();
        ASSERT_EQ(atomTableInit(), 0);
        appRegisterWindowClasses(GetModuleHandle(nullptr));
        stateResetHandlers();
        ASSERT_EQ(fileCommandsRegister(), 0);
        headlessClearMessageBoxes();
        char t[] = "/tmp/vlxtutXXXXXX";
        dir_ = testMkdtemp(t);
        programDir_ = dir_ + "/program";
        ASSERT_EQ(mkdir(programDir_.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((dir_ + "/tmp").c_str(), 0700), 0);
        svSet(30, atomIntern(programDir_.c_str()));
        svSet(28, atomIntern((dir_ + "/tmp").c_str()));
        ASSERT_EQ(sceneCreate(sceneLiveHolder()), 0);
        fileMarkSceneChanged(0);
        ASSERT_EQ(viewCreateRecord(&view_, nullptr), 0);
        ASSERT_EQ(view_->id, 1);
        ASSERT_EQ(mtoolActivate(&kTestTool), 0);
        gMouse.clear();
        gDrags.clear();
        gKeys.clear();
    }
    void TearDown() override {
        mtoolRemoveAll();
        viewDestroyAll();
        stateResetHandlers();
        matLibReleaseAll();
        pathLibClose();
        (void)nodeDeleteAndClearRaw(sceneLiveHolder());
    }
    std::string write(const Vxn& v, const std::string& name = "t.vxn", bool own = false) {
        const std::string path = (own ? programDir_ : dir_) + "/" + name;
        std::ofstream(path, std::ios::binary) << v.b;
        return path;
    }
    static std::string lastText() {
        const size_t n = headlessMessageBoxCount();
        return n ? headlessMessageBoxAt(n - 1)->text : "";
    }
};

TEST_F(TutorialTest, RecordedStepsReachTheStatesDoneByHand) {
    Vxn v;
    v.state(109, 6)
        .state(120, 3)
        .view(1, 40, 30, 2)
        .drag(5, -1, 4)
        .drag(2, 0, 4)
        .key('k')
        .state(111, 9)
        .end();
    const std::string path = write(v);
    ASSERT_EQ(tutorialPlay(path.c_str()), 0);
    EXPECT_EQ(tutorialIsPlaying(), 0);
    const std::array<uint16_t, 5> kStates = {109, 120, 111, 124, 98};
    std::array<uint16_t, 5> played{};
    for (size_t i = 0; i < kStates.size(); ++i) played[i] = svGet(int16_t(kStates[i]));
    ASSERT_EQ(gMouse.size(), 1u);
    EXPECT_EQ(gMouse[0], (std::array<int32_t, 3>{40, 30, 2}));
    ASSERT_EQ(gDrags.size(), 2u);
    EXPECT_EQ(gDrags[1], (std::array<int32_t, 3>{2, 0, 4}));
    EXPECT_EQ(gKeys, std::vector<int32_t>{'k'});

    // The same by hand: the drag steps as the drag loop would add them.
    for (uint16_t s : kStates) svSet(int16_t(s), 0);
    stateSet(109, 6);
    stateSet(120, 3);
    mtoolMouseEvent(40, 30, 2);
    stateSet(124, uint16_t(svGet(124) + 5));
    stateSet(124, uint16_t(svGet(124) + 2));
    (void)mtoolKeyEvent('k');
    stateSet(111, 9);
    for (size_t i = 0; i < kStates.size(); ++i)
        EXPECT_EQ(svGet(int16_t(kStates[i])), played[i]) << kStates[i];
    EXPECT_EQ(svGet(10) & 0x10, 0);  // the replay mark is gone
}

TEST_F(TutorialTest, TimingAtDoubleSpeed) {
    Vxn fast;
    for (int i = 0; i < 50; ++i) fast.state(120, uint16_t(i));
    fast.end();
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(tutorialPlay(write(fast).c_str()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(2000));
    Vxn timed;
    timed.state(120, 1, 200).state(120, 2, 600).state(120, 3, 100).end();  // the last: at once
    t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(tutorialPlay(write(timed).c_str()), 0);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - t0);
    EXPECT_GE(ms.count(), 195);  // (600 - 200) / 2
    EXPECT_EQ(svGet(120), 3);
}

TEST_F(TutorialTest, OtherScreensScaleEveryCoordinate) {
    Vxn v(3, 640, 512);
    v.view(1, -3, 3, 1).drag(3, -3, 0).end();
    ASSERT_EQ(tutorialPlay(write(v).c_str()), 0);
    EXPECT_NE(lastText().find("recorded\nin resolution 640 x 512"), std::string::npos);
    ASSERT_EQ(gMouse.size(), 1u);
    EXPECT_EQ(gMouse[0], (std::array<int32_t, 3>{-6, 6, 1}));
    ASSERT_EQ(gDrags.size(), 1u);
    EXPECT_EQ(gDrags[0], (std::array<int32_t, 3>{6, -6, 0}));
    // A factor of about 1.5 (1280 / 853): 3 becomes 5; y keeps its factor 1.
    gMouse.clear();
    Vxn half(3, 853, 1024);
    half.view(1, 3, -3, 0).end();
    ASSERT_EQ(tutorialPlay(write(half).c_str()), 0);
    ASSERT_EQ(gMouse.size(), 1u);
    EXPECT_EQ(gMouse[0][0], 5);
    EXPECT_EQ(gMouse[0][1], -3);
}

TEST_F(TutorialTest, FormatsAndMapping) {
    int32_t calls = 0;
    static int32_t* sCalls = nullptr;
    sCalls = &calls;
    ASSERT_EQ(stateRegisterHandler(121, 121,
                                   [](uint16_t, uint16_t v, uint16_t) {
                                       if (v == 16) ++*sCalls;
                                   }),
              0);
    for (uint32_t version : {53u, 200u}) {
        Vxn v(version);
        v.state(36, 8192).state(120, 7).end();
        ASSERT_EQ(tutorialPlay(write(v).c_str()), 0) << version;
        EXPECT_EQ(svGet(120), 7);
    }
    EXPECT_EQ(calls, 1);  // only the old format turns 36 = 8192 into 121 = 16
    const struct {
        uint32_t in;
        uint16_t out;
    } kMap[] = {{600, 601}, {653, 565}, {565, 566}, {652, 653}, {535, 500}, {12, 12}, {674, 0}};
    for (const auto& m : kMap) EXPECT_EQ(tutorialMapStateIn(m.in), m.out) << m.in;
}

TEST_F(TutorialTest, DamagedFilesEndWithTheirCodes) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t rc;
        const char* box;
    };
    Vxn badVersion(4);
    Vxn unknown;
    unknown.state(120, 1).ev(1590).end();
    Vxn unknown1571;
    unknown1571.ev(kTutUnknown).u16(0).end();
    Vxn longText;
    longText.ev(kTutFileName).text(std::string(300, 'a')).end();
    Vxn cut;
    cut.state(120, 1);
    cut.b += "\x1D\x06";  // half an event header
    const Case kCases[] = {
        {"wrong version", badVersion.b, -1, "Unknown version of replay file."},
        {"unknown event", unknown.b, errBadFormat, "Unknown format 1590"},
        {"event 1571", unknown1571.b, errBadFormat, "Unknown format 1571"},
        {"text of 300", longText.b, -1, nullptr},
        {"cut short", cut.b, errEndOfFile, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        headlessClearMessageBoxes();
        const std::string path = dir_ + "/bad.vxn";
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(tutorialPlay(path.c_str()), c.rc);
        if (c.box) {
            EXPECT_EQ(lastText(), c.box);
        }
        EXPECT_EQ(tutorialIsPlaying(), 0);
    }
    headlessClearMessageBoxes();
    EXPECT_LT(tutorialPlay((dir_ + "/missing.vxn").c_str()), 0);
    EXPECT_EQ(headlessMessageBoxCount(), 0u);  // a missing file says nothing
}

TEST_F(TutorialTest, UntrustedTutorialsCannotNameProgramsOrWriteAtoms) {
    const struct {
        const char* what;
        Vxn v;
        int16_t state;
        const char* refused;  // the text the state must not get
    } kCases[] = {
        {"plug-in path", Vxn().fileEvent("/tmp/evil", 404).state(404, 0), 404, "/tmp/evil"},
        {"browser", Vxn().controlText(504, "/bin/sh"), 504, "/bin/sh"},
        {"extension", Vxn().controlText(600, "/x/ext.vlx"), 601, "/x/ext.vlx"},  // 600 is 601 now
        {"temporary folder by name, then state", Vxn().fileEvent("/home", 28).state(28, 0), 28,
         "/home"},
        {"temporary folder by control text", Vxn().controlText(28, "/"), 28, "/"},
        {"a dialog's folder", Vxn().fileEvent("/etc", 25).state(25, 0), 25, "/etc"},
        {"texture folder", Vxn().controlText(566, "/x"), 567, "/x"},  // 566 is 567 now
        {"current folder", Vxn().fileEvent("/x", 645).state(645, 0), 646, "/x"},
        {"clearing a folder", Vxn().state(24, 0), -1, nullptr},
        {"click on the browser", Vxn().click(504, 1), -1, nullptr},
        {"number into a text", Vxn().state(34, 77), -1, nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        Vxn v = c.v;
        v.state(120, 99).end();
        svSet(120, 0);
        headlessClearMessageBoxes();
        EXPECT_EQ(tutorialPlay(write(v).c_str()), errBadInput);
        EXPECT_EQ(svGet(120), 0);  // the tutorial stopped at the refused step
        if (c.state >= 0) {
            const char* now = atomGetString(svGet(c.state));
            EXPECT_STRNE(now ? now : "", c.refused);
        }
        EXPECT_NE(svGet(34), 77);
        EXPECT_NE(lastText().find("The tutorial was stopped"), std::string::npos);
    }
    // A recorded file name may go into the state its event names, and 0
    // may go into any text state.
    Vxn ok;
    ok.fileEvent("/tmp/scene.scn", 34).state(34, 5).state(412, 0).end();
    ASSERT_EQ(tutorialPlay(write(ok).c_str()), 0);
    EXPECT_STREQ(atomGetString(svGet(34)), "/tmp/scene.scn");
    // The program's own tutorial may set the plug-in path.
    Vxn own;
    own.fileEvent("/opt/plugins", 404).state(404, 0).end();
    ASSERT_EQ(tutorialPlay(write(own, "own.vxn", true).c_str()), 0);
    EXPECT_STREQ(atomGetString(svGet(404)), "/opt/plugins");
}

TEST_F(TutorialTest, SavingOverTheUsersFileStopsAndAsks) {
    const std::string mine = dir_ + "/mine.scn";
    std::ofstream(mine) << "precious";
    Vxn v;
    v.state(1, 32).fileEvent(mine, 0).state(120, 5).end();
    // The dialog is left to the user, who cancels it here.
    headlessQueueFileDialogAnswer("", 0);
    EXPECT_EQ(tutorialPlay(write(v).c_str()), errBadInput);
    std::ifstream in(mine);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "precious");
    EXPECT_EQ(svGet(120), 0);
    bool told = false;
    for (size_t i = 0; i < headlessMessageBoxCount(); ++i)
        told |= headlessMessageBoxAt(i)->text.find(mine) != std::string::npos;
    EXPECT_TRUE(told);
    // Nor does Save write over the file the scene is named after.
    Vxn named;
    named.fileEvent(mine, 34).state(34, 0).state(1, 1024).state(120, 5).end();
    headlessQueueFileDialogAnswer("", 0);
    EXPECT_EQ(tutorialPlay(write(named, "named.vxn").c_str()), errBadInput);
    std::ifstream again(mine);
    std::getline(again, text);
    EXPECT_EQ(text, "precious");
    EXPECT_EQ(svGet(120), 0);
    // Nor through a link in the temporary folder, whose own files it may write:
    // the guard goes by where the name really leads.
    const std::string link = dir_ + "/tmp/link.scn";
    ASSERT_EQ(symlink(mine.c_str(), link.c_str()), 0);
    Vxn linked;
    linked.state(1, 32).fileEvent(link, 0).state(120, 5).end();
    headlessQueueFileDialogAnswer("", 0);
    EXPECT_EQ(tutorialPlay(write(linked, "linked.vxn").c_str()), errBadInput);
    std::ifstream viaLink(mine);
    std::getline(viaLink, text);
    EXPECT_EQ(text, "precious");
    EXPECT_EQ(svGet(120), 0);
    unlink(link.c_str());
    // A recorded save name too long for the dialog ends the replay.
    Vxn longName;
    longName.state(1, 32).fileEvent(std::string(300, 'n'), 0).state(120, 5).end();
    headlessQueueFileDialogAnswer("", 0);
    EXPECT_EQ(tutorialPlay(write(longName, "long.vxn").c_str()), -1);
    EXPECT_EQ(svGet(120), 0);
    // A new file is the tutorial's to write.
    const std::string fresh = dir_ + "/fresh.scn";
    Vxn w;
    w.state(1, 32).fileEvent(fresh, 0).end();
    EXPECT_EQ(tutorialPlay(write(w, "w.vxn").c_str()), 0);
    EXPECT_EQ(access(fresh.c_str(), F_OK), 0);
}

TEST_F(TutorialTest, ChangedLibraryAndSceneAreAskedAboutBeforePlayback) {
    ASSERT_EQ(matLibOpen(), 0);
    stateSet(244, 1);  // a material added: the library has changed
    ASSERT_EQ(matLibCount(), 1);
    Vxn v;
    v.state(120, 4).end();
    const std::string path = write(v);
    headlessClearMessageBoxes();
    headlessQueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(tutorialPlay(path.c_str()), errCancelled);
    EXPECT_EQ(matLibCount(), 1);  // kept
    EXPECT_EQ(svGet(120), 0);
    ASSERT_GE(headlessMessageBoxCount(), 1u);
    EXPECT_NE(headlessMessageBoxAt(0)->text.find("material library has unsaved"),
              std::string::npos);
    headlessQueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(appConfirmQuit(), 0);  // quitting asks too
    EXPECT_EQ(matLibCount(), 1);
    // No: dropped, and the tutorial plays.
    headlessQueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(tutorialPlay(path.c_str()), 0);
    EXPECT_EQ(matLibCount(), 0);
    EXPECT_EQ(svGet(120), 4);
    // A changed scene is asked about too, and Cancel keeps it.
    fileMarkSceneChanged(1);
    void* scene = sceneGetCurrent();
    headlessQueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(tutorialPlay(path.c_str()), errCancelled);
    EXPECT_EQ(sceneGetCurrent(), scene);
}

// The guide index: entries of (header, control, events ending in 1574),
// then one 1569 header.
std::string guideIndex() {
    std::string b;
    auto entry = [&](uint16_t s, uint16_t bit, const Vxn& events) {
        Vxn e(53);
        e.b.resize(e.b.size() - 4);  // the control replaces the two zero words
        e.u16(s).u16(bit);
        e.b += events.b.substr(20);
        b += e.b;
    };
    Vxn first, second, third;
    first.b.resize(20);
    first.fileEvent("", 0).state(120, 1).end();
    second.b.resize(20);
    second.fileEvent("", 0).fileEvent("x.scn", 3).controlText(29, "t.tga").end();
    third.b.resize(20);
    third.state(120, 33).key('g').end();
    entry(97, 1, first);
    entry(97, 2, second);
    entry(104, 8, third);
    Vxn tail;
    tail.b.clear();
    tail.ev(kTutEnd);
    return b + tail.b;
}

TEST_F(TutorialTest, ToolGuideFindsTheThirdEntryAndOffersTheSceneBack) {
    std::ofstream(programDir_ + "/vx3.cth", std::ios::binary) << guideIndex();
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    const std::string kept = dir_ + "/config/voxlane/tmptmp99.scn";
    // A saved, unchanged scene: No leaves the demonstration's scene and
    // deletes the kept copy.
    const std::string mine = dir_ + "/mine.scn";
    headlessQueueFileDialogAnswer(mine.c_str(), 1);
    stateSet(1, 32);
    ASSERT_EQ(access(mine.c_str(), F_OK), 0);
    void* before = sceneGetCurrent();
    headlessClearMessageBoxes();
    headlessQueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(tutorialToolGuide(104, 8), 0);
    EXPECT_EQ(svGet(120), 33);
    EXPECT_EQ(gKeys, std::vector<int32_t>{'g'});
    EXPECT_NE(sceneGetCurrent(), before);
    EXPECT_EQ(lastText(), "Reload original scene?");
    EXPECT_NE(access(kept.c_str(), F_OK), 0);
    // A changed scene: No keeps the only copy and says where it is.
    fileMarkSceneChanged(1);
    headlessQueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(tutorialToolGuide(104, 8), 0);
    EXPECT_EQ(access(kept.c_str(), F_OK), 0);
    EXPECT_NE(lastText().find(kept), std::string::npos);
    // Yes brings it back, still marked changed, and the copy goes.
    stateSet(34, atomIntern(mine.c_str()));
    fileMarkSceneChanged(1);
    headlessQueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(tutorialToolGuide(104, 8), 0);
    EXPECT_TRUE(fileGetSceneFlags() & kSceneChanged);
    EXPECT_STREQ(atomGetString(svGet(34)), mine.c_str());
    EXPECT_NE(access(kept.c_str(), F_OK), 0);
    // A control without an entry.
    headlessClearMessageBoxes();
    EXPECT_EQ(tutorialToolGuide(5, 1), -1);
    EXPECT_EQ(lastText(), "Help on specified tool is not available!");
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(TutorialTest, ToolGuideWithoutItsIndexSaysOnlyThat) {
    headlessClearMessageBoxes();
    EXPECT_LT(tutorialToolGuide(104, 8), 0);
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    // The box names the file it looked for.
    EXPECT_EQ(lastText().rfind("Demo help file not found!\n", 0), 0u) << lastText();
    EXPECT_NE(lastText().find("vx3.cth"), std::string::npos) << lastText();
}
}  // namespace

namespace {

// Fills and closes the caption dialog the recorder opens.
void typeCaption(void*) {
    EnumWindows(
        [](HWND w, LPARAM) -> BOOL {
            if (!GetWindowLongPtr(w, DWL_DLGPROC)) return TRUE;
            SetDlgItemText(w, 101, "Look here");
            SendMessage(w, WM_COMMAND, 102, 0);
            return FALSE;
        },
        0);
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Steps recorded through the writers give the file the player reads, and
// playing it reaches the states of the recording.
TEST_F(TutorialTest, ARecordingPlaysBackToItsStates) {
    const std::string path = dir_ + "/made.vxn";
    svSet(32, 0x10);  // untimed, so the file is known to the byte
    EXPECT_EQ(tutorialRecordState(109, 6), -1);  // nothing records yet
    ASSERT_EQ(tutorialRecordStart(path.c_str()), 0);
    EXPECT_EQ(tutorialRecordStart(path.c_str()), -1);
    stateSet(32, 0x10);  // changes of state 32 are not recorded
    stateSet(109, 6);
    stateSet(120, 3);
    EXPECT_EQ(tutorialRecordViewInput(1, 40, 30, 2), 0);
    EXPECT_EQ(tutorialRecordDrag(5, -1, 4), 0);
    EXPECT_EQ(tutorialRecordDrag(2, 0, 4), 0);
    EXPECT_EQ(tutorialRecordKey('k'), 0);
    stateSet(111, 9);
    stateSet(600, 1);  // a state the file numbers one lower
    headlessSetIdleHook(typeCaption, nullptr);
    EXPECT_EQ(tutorialRecordText(), 0);
    headlessSetIdleHook(nullptr, nullptr);
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0);  // only the part file so far
    ASSERT_EQ(tutorialRecordStop(), 0);
    EXPECT_EQ(tutorialRecordStop(), -1);

    int32_t w = 0, h = 0;
    tutorialGetScreenSize(&w, &h);
    Vxn want(3, uint32_t(w), uint32_t(h));
    want.state(109, 6).state(120, 3).view(1, 40, 30, 2).drag(5, -1, 4).drag(2, 0, 4).key('k');
    want.state(111, 9).state(599, 1).ev(kTutCaption).text("Look here").end();
    EXPECT_EQ(readAll(path), want.b);

    for (int16_t s : {109, 120, 111, 124, 98, 600}) svSet(s, 0);
    ASSERT_EQ(tutorialPlay(path.c_str()), 0);
    EXPECT_EQ(svGet(109), 6);
    EXPECT_EQ(svGet(120), 40);  // the tool's answer to the click
    EXPECT_EQ(svGet(111), 9);
    EXPECT_EQ(svGet(124), 7);   // both drag steps
    EXPECT_EQ(svGet(98), 'k');
    EXPECT_EQ(svGet(600), 1);
}

// A write that fails ends the recording with a message; the file recorded
// before stays as it was and no part file is left behind.
TEST_F(TutorialTest, AFailedWriteKeepsTheEarlierRecording) {
    const std::string path = dir_ + "/kept.vxn";
    std::ofstream(path, std::ios::binary) << "earlier";
    ASSERT_EQ(tutorialRecordStart(path.c_str()), 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    void (*oldSignal)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    headlessQueueMessageBoxAnswer(IDOK);
    int32_t rc = 0;
    for (int i = 0; i < 10 && rc >= 0; ++i) rc = tutorialRecordKey(uint16_t('a' + i));
    (void)setrlimit(RLIMIT_FSIZE, &old);
    (void)signal(SIGXFSZ, oldSignal);
    EXPECT_LT(rc, 0);
    EXPECT_EQ(tutorialIsRecording(), 0);
    EXPECT_EQ(tutorialRecordKey('z'), -1);
    EXPECT_EQ(readAll(path), "earlier");
    EXPECT_NE(lastText().find("could not be written"), std::string::npos) << lastText();
    int32_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

}  // namespace
