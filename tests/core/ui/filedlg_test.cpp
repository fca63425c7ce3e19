// The file dialogs by kind.
#include "core/ui/filedlg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/base/atom.h"
#include "core/base/statevars.h"
#include "core/ui/appstate.h"
#include "core/ui/mainwin.h"
#include "platform/win32/backend/headless.h"
#include "platform/win32/win32.h"

namespace {
// Checks the file dialogs at three depths: the record fileDlgPrepare fills for a kind and a
// direction, the results of fileDlgOpen and fileDlgSave with queued answers, and the real dialog
// windows worked from an idle hook. A dialog test prepares its record, then queues answers or sets
// the hook, and only then runs the dialog, because that call returns when the dialog is over.
// State variables, atoms, queued answers and message boxes are global, so the tests that prepare a
// record start with reset states and a new atom table.
TEST(FileDlgTest, PrepareByKind) {
    ASSERT_EQ(atomTableInit(), 0);
    svResetAll();
    const struct {
        int32_t kind, open;
        const char* title;
        int16_t dirState;
        const char* ext;
        const char* filterStart;
        uint16_t flags, saveCheck;
    } kCases[] = {
        {0, 1, "Load File", -1, nullptr, "All Files *.*\n*.*\n", 0, 0},
        {0, 0, "Save File", -1, nullptr, "All Files *.*\n*.*\n", 0, 1},
        {1, 0, "Save Object", 26, "qob", "", 1, 1},
        {1, 1, "Load Object", 25, "qob", "", 0, 0},
        {2, 1, "Load Scene", 27, "scn", "Known Formats\n*.scn;*.wrl;*.wrz\n", 0, 0},
        {8, 1, "Load Material Library", 24, "mlb", "Material Library *.mlb\n*.mlb\n", 0, 0},
        {16, 1, "Select Textures Path", 567, "*", "All Files *.*\n*.*\n", 0, 0},
        {17, 0, "", 660, "*", "All Files *.*\n*.*\n", 0, 1},
        {18, 0, "Preview file name", 663, "avi", "", 0, 0},
        {6, 1, "", -1, nullptr, nullptr, 0, 0},
        {25, 1, "", -1, nullptr, nullptr, 0, 0},
    };
    for (const auto& c : kCases) {
        // Joins both inputs in one number for a failure message: saving kind 17 shows as 170,
        // opening kind 16 as 161.
        SCOPED_TRACE(c.kind * 10 + c.open);
        FileDialogRecord rec;
        fileDlgPrepare(&rec, c.kind, c.open);
        EXPECT_STREQ(rec.title, c.title);
        EXPECT_EQ(rec.dirState, c.dirState);
        if (c.ext) {
            EXPECT_STREQ(rec.defExt, c.ext);
        } else {
            EXPECT_EQ(rec.defExt, nullptr);
        }
        // A null filterStart demands a null filter, while "" only demands that there is one, since
        // every string starts with "".
        if (c.filterStart) {
            ASSERT_NE(rec.filter, nullptr);
            // rfind with position 0 can match only at the start, so this is a prefix test and
            // later filter entries are free to change.
            EXPECT_EQ(std::string(rec.filter).rfind(c.filterStart, 0), 0u) << rec.filter;
        } else {
            EXPECT_EQ(rec.filter, nullptr);
        }
        EXPECT_EQ(rec.flags, c.flags);
        EXPECT_EQ(rec.saveCheck, c.saveCheck);
    }
    atomTableFree();
}

TEST(FileDlgTest, SceneSaveProposesANameFromTheTitle) {
    ASSERT_EQ(atomTableInit(), 0);
    svResetAll();
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 2, 0);
    EXPECT_STREQ(atomGetString(rec.defaultName), ".scn");  // no title bar yet
    // The same state as for loading a scene in the table above, so both directions share one
    // remembered place.
    EXPECT_EQ(rec.dirState, 27);
    atomTableFree();
}
}  // namespace

namespace {
class FileDlgRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(atomTableInit(), 0);
        svResetAll();
        appRegisterWindowClasses(GetModuleHandle(nullptr));
        headlessClearMessageBoxes();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = std::string(VLX_BINARY_DIR) + "/filedlg_test_" + std::to_string(getpid());
        mkdir(dir.c_str(), 0777);
        // This file must really exist on disk, as its presence is what brings up the overwrite
        // question in the save tests.
        existing = dir + "/lib.mlb";
        FILE* f = std::fopen(existing.c_str(), "w");
        std::fputs("x", f);
        std::fclose(f);
    }
    void TearDown() override {
        // rmdir removes only an empty folder, so the file goes first, and a test that creates more
        // files has to delete them itself.
        std::remove(existing.c_str());
        rmdir(dir.c_str());
        atomTableFree();
    }
    std::string dir, existing;
};

TEST_F(FileDlgRunTest, OpenRemembersTheDirectory) {
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 8, 1);
    headlessQueueFileDialogAnswer(existing.c_str(), 1);
    EXPECT_EQ(fileDlgOpen(&rec), 0);
    EXPECT_EQ(std::string(atomGetString(rec.chosen)), existing);
    // 24 is the dirState of kind 8, so the chosen path itself is stored there, not just its
    // folder.
    EXPECT_EQ(svGet(24), rec.chosen);  // PathLibrary
    // One reference belongs to the record and one to the state variable.
    EXPECT_EQ(atomRefCount(rec.chosen), 2);

    FileDialogRecord again;
    fileDlgPrepare(&again, 8, 1);
    headlessQueueFileDialogAnswer("", 0);  // cancelled
    // A cancel returns 1 and leaves the state with the path of the first round.
    EXPECT_EQ(fileDlgOpen(&again), 1);
    EXPECT_EQ(again.cancelled, 1);
    EXPECT_EQ(svGet(24), rec.chosen);
}

TEST_F(FileDlgRunTest, SavingOntoAnExistingFileAsks) {
    // No: the dialog comes again; the second answer is a new file.
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 8, 0);
    // One fileDlgSave call uses up all three answers in turn: the existing file, No to
    // overwriting, then the new name.
    headlessQueueFileDialogAnswer(existing.c_str(), 1);
    headlessQueueMessageBoxAnswer(IDNO);
    std::string fresh = dir + "/new.mlb";
    headlessQueueFileDialogAnswer(fresh.c_str(), 1);
    EXPECT_EQ(fileDlgSave(&rec), 0);
    EXPECT_EQ(std::string(atomGetString(rec.chosen)), fresh);
    // Just one question: the second name does not exist yet, so it is accepted without asking.
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_EQ(headlessMessageBoxAt(0)->text,
              existing + "\nThis file exists.\nDo you want to overwrite it?");
    EXPECT_EQ(headlessMessageBoxAt(0)->caption, "Save Material Library");

    // Cancel: nothing chosen and the directory state stays.
    AtomHandle before = svGet(24);
    FileDialogRecord cancel;
    fileDlgPrepare(&cancel, 8, 0);
    headlessQueueFileDialogAnswer(existing.c_str(), 1);
    headlessQueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(fileDlgSave(&cancel), 1);
    EXPECT_EQ(cancel.cancelled, 1);
    // The state still holds new.mlb from the first save, so storing lib.mlb before the question
    // was answered would show here.
    EXPECT_EQ(svGet(24), before);

    // Yes accepts the existing file.
    FileDialogRecord yes;
    fileDlgPrepare(&yes, 8, 0);
    headlessQueueFileDialogAnswer(existing.c_str(), 1);
    headlessQueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(fileDlgSave(&yes), 0);
}

TEST_F(FileDlgRunTest, SaveDialogsSetTheAsciiSetting) {
    const int32_t kinds[] = {1, 0};  // with and without the ASCII box
    for (int32_t kind : kinds) {
        SCOPED_TRACE(kind);
        // Bit 0x200 is the ASCII setting and 0x4 stands for an unrelated bit: from 0x204 the save
        // must leave 0x4, even though the dialog is cancelled.
        svSet(0, 0x200 | 0x4);
        FileDialogRecord rec;
        fileDlgPrepare(&rec, kind, 0);
        headlessQueueFileDialogAnswer("", 0);  // cancelled without OK
        EXPECT_EQ(fileDlgSave(&rec), 1);
        EXPECT_EQ(svGet(0), 0x4);
    }
}

TEST(FileDlgErrorTest, CommonDialogErrorsShowTheirTexts) {
    headlessClearMessageBoxes();
    // Codes 1 and 4107 share a text, and 77 stands for the codes without a text of their own.
    const struct {
        DWORD code;
        const char* text;
    } kCases[] = {{1, "Struct Size"},    {4107, "Struct Size"},       {2, "Initialization Error"},
                  {5, "LoasStrFailure"}, {12290, "Invalid filename"}, {65535, "Dialog Failure"},
                  {77, "Unknown Error"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.code);
        // Boxes pile up over the loop, so the count before the call is also the index of the new
        // box.
        size_t before = headlessMessageBoxCount();
        fileDlgReportError(c.code);
        ASSERT_EQ(headlessMessageBoxCount(), before + 1);
        EXPECT_EQ(headlessMessageBoxAt(before)->text, c.text);
    }
    size_t before = headlessMessageBoxCount();
    // Code 0 must not bring up a box.
    fileDlgReportError(0);
    EXPECT_EQ(headlessMessageBoxCount(), before);
}
}  // namespace

namespace {
// The real save dialog from the "filedlg" template: the idle hook ticks the
// ASCII box, types a name and presses OK, as a user would.
struct DialogScript {
    std::string name;
    // Keeps the hook from acting twice, and tells the test that it found the dialog at all.
    bool done = false;
};

// Runs repeatedly while the dialog waits, and returns without effect until a window with the
// expected title exists.
void pressOkWithAscii(void* context) {
    auto* s = static_cast<DialogScript*>(context);
    if (s->done) return;
    HWND dlg = FindWindow(nullptr, "Save Object");
    if (!dlg) return;
    // Set before any message is sent, so that an idle call arriving while the messages are handled
    // does nothing.
    s->done = true;
    CheckDlgButton(dlg, 801, BST_CHECKED);
    SetDlgItemText(dlg, 1152, s->name.c_str());
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
}

TEST_F(FileDlgRunTest, TheAsciiBoxOfTheObjectSaveDialog) {
    // Starts with the ASCII bit clear, so that the ticked box alone can account for it afterwards.
    svSet(0, 0);
    FileDialogRecord rec;
    fileDlgPrepare(&rec, 1, 0);
    DialogScript script{dir + "/cube.qob"};
    // No file answer is queued here, so the real dialog opens and the hook has to finish it.
    headlessSetIdleHook(pressOkWithAscii, &script);
    int32_t rc = fileDlgSave(&rec);
    // The hook points at a local variable and must be gone before the test returns.
    headlessSetIdleHook(nullptr, nullptr);
    ASSERT_TRUE(script.done);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(rec.ascii, 1);
    EXPECT_EQ(svGet(0) & 0x200, 0x200);
    ASSERT_NE(rec.chosen, 0);
    EXPECT_EQ(std::string(atomGetString(rec.chosen)), dir + "/cube.qob");
    EXPECT_EQ(appGetModalWord(), 0);
}
}  // namespace

namespace {
// What the object dialog showed when it came up, then the name typed and OK.
struct TypedOpen {
    std::string folder, field;
    // Start after end is no possible selection, so values that EM_GETSEL never filled in fail the
    // checks.
    DWORD selStart = 1, selEnd = 0;
    bool done = false;
};

void typeCubeAndOk(void* context) {
    auto* s = static_cast<TypedOpen*>(context);
    HWND dlg = FindWindow(nullptr, "Load Object");
    if (!dlg || s->done) return;
    s->done = true;
    char text[512] = "";
    GetDlgItemText(dlg, 1088, text, sizeof text);
    s->folder = text;
    GetDlgItemText(dlg, 1152, text, sizeof text);
    s->field = text;
    SendDlgItemMessage(dlg, 1152, EM_GETSEL, reinterpret_cast<WPARAM>(&s->selStart),
                       reinterpret_cast<LPARAM>(&s->selEnd));
    // Sent as keys rather than set as text: the name comes out right only if the field has the
    // focus and its old content is selected.
    headlessType("cube.obj");  // to the focused field, as the user types
    headlessKeyPress(VK_RETURN);
}

// The object dialog as the user meets it: it starts in the user's home
// (never the folder the program runs in), the name field holds the chosen
// type's pattern all selected, so a typed name replaces it and opens; the
// next time it starts in the folder of that file.
TEST_F(FileDlgRunTest, ObjectDialogStartsAtHomeAndTypingReplacesTheName) {
    const std::string home = dir + "/home";
    ASSERT_EQ(mkdir(home.c_str(), 0777), 0);
    const std::string cube = home + "/cube.obj";
    std::fclose(std::fopen(cube.c_str(), "w"));
    const char* oldHome = std::getenv("HOME");
    const std::string keep = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    // The working directory and HOME belong to the whole process, so both are saved here and put
    // back at the end.
    char here[4096] = "";
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    for (int32_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 1) {
            // Elsewhere now: the dialog goes back to the folder last used.
            ASSERT_EQ(chdir("/"), 0);
            // HOME now names the parent folder, so a dialog that started from HOME again would
            // show the wrong folder in the second round.
            setenv("HOME", dir.c_str(), 1);
        }
        FileDialogRecord rec;
        fileDlgPrepare(&rec, 1, 1);
        TypedOpen s;
        headlessSetIdleHook(typeCubeAndOk, &s);
        const int32_t rc = fileDlgOpen(&rec);
        headlessSetIdleHook(nullptr, nullptr);
        ASSERT_TRUE(s.done);
        // The same folder in both rounds for different reasons: first from HOME, then from the
        // path remembered in state 25.
        EXPECT_EQ(s.folder, home);
        if (round == 0) {
            EXPECT_EQ(s.field.rfind("*.qob;", 0), 0u) << s.field;  // Known Object Formats
            EXPECT_EQ(s.selStart, 0u);
            EXPECT_EQ(s.selEnd, s.field.size()) << "the whole name is selected";
        }
        ASSERT_EQ(rc, 0);
        ASSERT_NE(rec.chosen, 0);
        EXPECT_EQ(std::string(atomGetString(rec.chosen)), cube);
        EXPECT_EQ(svGet(25), rec.chosen);
    }
    EXPECT_EQ(chdir(here), 0);
    if (keep.empty())
        unsetenv("HOME");
    else
        setenv("HOME", keep.c_str(), 1);
    // The file, then its folder, must go before TearDown can remove the parent folder.
    std::remove(cube.c_str());
    rmdir(home.c_str());
}
}  // namespace
