// File dialogs: the launcher's custom template with its extra ASCII box and
// a hook; the standard dialog's checks; the error codes; the scripted
// answers; and the font dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/win32/win32.h"
#include "platform/win32/backend/headless.h"
#include "tests/common/testtemp.h"

namespace {

// Each entry is a label and a pattern, each ended by a null. The last written null and the
// literal's own terminator form the double null that ends the list. nFilterIndex counts the pairs
// from 1, so 1 picks *.wrl and 2 picks *.scn.
const char kFilter[] =
    "VRML Worlds *.wrl\0*.wrl\0Brenmoor Scenes *.scn\0*.scn\0All Files *.*\0*.*\0";

// One file for each pattern, so the *.wrl and *.scn filters must each list exactly one name. The
// destructor removes only these three, and rmdir fails on a folder that still holds anything else.
struct Folder {
    std::string path;
    Folder() {
        char tmpl[] = "/tmp/vlxfiledlgXXXXXX";
        path = testMkdtemp(tmpl);
        for (const char* n : {"a.scn", "b.wrl", "c.txt"}) {
            FILE* f = fopen((path + "/" + n).c_str(), "w");
            fputs("x", f);
            fclose(f);
        }
    }
    ~Folder() {
        for (const char* n : {"a.scn", "b.wrl", "c.txt"}) remove((path + "/" + n).c_str());
        rmdir(path.c_str());
    }
};

// 99 is neither the checked nor the unchecked state, so it shows when the hook never read the box.
UINT gAscii = 99;
int gHookInits = 0;
// The box is read when OK arrives, while the dialog's controls still exist; after GetSaveFileName
// returns there is nothing left to ask. Returning 0 for OK leaves the command to the dialog's own
// handling.
UINT_PTR CALLBACK hook(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        ++gHookInits;
        if (HWND h = GetDlgItem(dlg, 109)) ShowWindow(h, SW_HIDE);
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK && IsWindowVisible(GetDlgItem(dlg, 801)))
        gAscii = IsDlgButtonChecked(dlg, 801);
    return 0;
}

// Counts of -1 mark steps that never ran, as a real list count is zero or more.
struct Script {
    int step = 0;
    int files0 = -1, files1 = -1;
    std::string type;
};

// Runs as the idle hook and does one step a call, so the dialog can handle the input of one step
// before the next looks at the result. A call with no active window uses up no step.
void drive(void* ctx) {
    auto* s = static_cast<Script*>(ctx);
    HWND dlg = GetActiveWindow();
    if (!dlg) return;
    switch (s->step++) {
        case 0: {
            s->files0 = static_cast<int>(SendDlgItemMessage(dlg, 1120, LB_GETCOUNT, 0, 0));
            // Choose the second file type with the keyboard.
            SetFocus(GetDlgItem(dlg, 1136));
            // Moves the choice from filter 1 to filter 2; step 1 then counts the refilled list.
            headlessKeyPress(VK_DOWN);
            break;
        }
        case 1: {
            s->files1 = static_cast<int>(SendDlgItemMessage(dlg, 1120, LB_GETCOUNT, 0, 0));
            char buf[64];
            GetDlgItemText(dlg, 1136, buf, sizeof buf);
            s->type = buf;
            // Tab into the name field selects its text; typing replaces it.
            SetFocus(GetDlgItem(dlg, 1152));
            SendDlgItemMessage(dlg, 1152, EM_SETSEL, 0, -1);
            headlessType("newscene");
            headlessClick(GetDlgItem(dlg, 801));
            break;
        }
        case 2:
            // OK has a step of its own, after the click on box 801, because the hook reads that
            // box's state on OK.
            headlessClick(GetDlgItem(dlg, IDOK));
            break;
        default:
            break;
    }
}

// The structure keeps pointers to file and to the characters of dir, so both must outlive its use;
// a temporary string for dir would dangle. Flags stay 0 and the hook stays null until a test sets
// them.
OPENFILENAME makeOfn(char* file, DWORD size, const std::string& dir) {
    OPENFILENAME o = {};
    o.lStructSize = sizeof o;
    o.lpstrFilter = kFilter;
    o.nFilterIndex = 1;
    o.lpstrFile = file;
    o.nMaxFile = size;
    o.lpstrInitialDir = dir.c_str();
    o.lpstrDefExt = "scn";
    return o;
}

}  // namespace

TEST(FileDialogs, ACustomTemplateReturnsNameFilterAndItsExtraBox) {
    Folder folder;
    char file[256] = "";
    OPENFILENAME o = makeOfn(file, sizeof file, folder.path);
    o.hInstance = GetModuleHandle(nullptr);
    o.lpTemplateName = "filedlg";
    o.lpstrTitle = "Save Scene";
    o.lpfnHook = hook;
    o.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_LONGNAMES;
    Script s;
    gAscii = 99;
    gHookInits = 0;
    headlessSetIdleHook(drive, &s);
    BOOL ok = GetSaveFileName(&o);
    // Cleared before the first ASSERT, which may leave the test early: the hook holds the address
    // of the local s.
    headlessSetIdleHook(nullptr, nullptr);
    ASSERT_TRUE(ok) << CommDlgExtendedError();
    EXPECT_EQ(gHookInits, 1);
    EXPECT_EQ(s.files0, 1);  // b.wrl
    EXPECT_EQ(s.files1, 1);  // a.scn
    EXPECT_EQ(s.type, "Brenmoor Scenes *.scn");
    std::string want = folder.path + "/newscene.scn";
    EXPECT_EQ(std::string(file), want);
    EXPECT_EQ(o.nFilterIndex, 2u);
    // With a folder path of 21 characters the slash is at index 21 and the name starts at 22.
    EXPECT_EQ(o.nFileOffset, folder.path.size() + 1);
    EXPECT_EQ(std::string(file + o.nFileExtension), "scn");
    EXPECT_EQ(gAscii, 1u);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

namespace {
struct Missing {
    int step = 0;
};
// The title is checked before the step is counted, so an idle call while another window is active
// doesn't use up a step.
void driveMissing(void* ctx) {
    auto* s = static_cast<Missing*>(ctx);
    HWND dlg = GetActiveWindow();
    char title[32] = {};
    GetWindowText(dlg, title, sizeof title);
    if (!dlg || strcmp(title, "Open") != 0) return;  // only the file dialog is driven
    switch (s->step++) {
        // The missing file brings up a message box and leaves the dialog open, which gives step 1
        // its second try.
        case 0:
            SetDlgItemText(dlg, 1152, "nothere.scn");
            headlessClick(GetDlgItem(dlg, IDOK));
            break;
        case 1:
            SetDlgItemText(dlg, 1152, "a");  // the default extension makes a.scn
            headlessKeyPress(VK_RETURN);
            break;
        default:
            break;
    }
}
}  // namespace

TEST(FileDialogs, TheStandardDialogChecksThatTheFileExists) {
    Folder folder;
    char file[256] = "";
    OPENFILENAME o = makeOfn(file, sizeof file, folder.path);
    o.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    o.nFilterIndex = 2;
    headlessClearMessageBoxes();
    // Queued beforehand, because the box appears inside GetOpenFileName, before the test regains
    // control.
    headlessQueueMessageBoxAnswer(IDOK);
    Missing m;
    headlessSetIdleHook(driveMissing, &m);
    BOOL ok = GetOpenFileName(&o);
    headlessSetIdleHook(nullptr, nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(file), folder.path + "/a.scn");
    ASSERT_EQ(headlessMessageBoxCount(), 1u);
    EXPECT_NE(headlessMessageBoxAt(0)->text.find("File not found."), std::string::npos);
}

TEST(FileDialogs, ErrorsAndScriptedAnswers) {
    Folder folder;
    char file[256] = "";
    OPENFILENAME o = makeOfn(file, sizeof file, folder.path);
    o.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileName(&o));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    // Built afresh for each case, so the wrong size or flags of one can't cause the error expected
    // of the next.
    o = makeOfn(file, sizeof file, folder.path);
    o.Flags = OFN_ENABLETEMPLATE;
    o.hInstance = GetModuleHandle(nullptr);
    o.lpTemplateName = "NoSuchTemplate";
    EXPECT_FALSE(GetOpenFileName(&o));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_FINDRESFAILURE));
    o = makeOfn(file, sizeof file, folder.path);
    o.Flags = OFN_ENABLEHOOK;
    EXPECT_FALSE(GetOpenFileName(&o));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));
    // Without a script a headless dialog cancels at once: no error.
    o = makeOfn(file, sizeof file, folder.path);
    EXPECT_FALSE(GetOpenFileName(&o));
    // Cancelling and failing both return FALSE; only the zero code tells them apart. It also shows
    // that the earlier CDERR_NOHOOK didn't linger.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // A queued answer.
    headlessQueueFileDialogAnswer("b.wrl", 1);
    ASSERT_TRUE(GetOpenFileName(&o));
    EXPECT_EQ(std::string(file), folder.path + "/b.wrl");
    EXPECT_EQ(o.nFilterIndex, 1u);
    char tiny[8];
    o = makeOfn(tiny, sizeof tiny, folder.path);
    headlessQueueFileDialogAnswer("b.wrl", 1);
    EXPECT_FALSE(GetOpenFileName(&o));
    // "b.wrl" and its null take six bytes and would fit in eight; it is the full path that
    // doesn't.
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    headlessQueueFileDialogAnswer("", 1);
    o = makeOfn(file, sizeof file, folder.path);
    EXPECT_FALSE(GetOpenFileName(&o));
    char title[16];
    // Zero means success here; a positive result would be the buffer size needed.
    EXPECT_EQ(GetFileTitle("/x/y/scene.scn", title, sizeof title), 0);
    EXPECT_STREQ(title, "scene.scn");
}

namespace {
// Acts on the first idle call with an active window only. The size is selected first so that "12"
// replaces it, and Return comes last because it closes the dialog.
void driveFont(void* ctx) {
    int* step = static_cast<int*>(ctx);
    HWND dlg = GetActiveWindow();
    if (!dlg) return;
    if ((*step)++ == 0) {
        SetFocus(GetDlgItem(dlg, 0x0472));
        SendDlgItemMessage(dlg, 0x0472, EM_SETSEL, 0, -1);
        headlessType("12");
        headlessClick(GetDlgItem(dlg, 0x0410));
        headlessKeyPress(VK_RETURN);
    }
}
}  // namespace

TEST(FontDialog, OffersTrueTypeFacesAndFillsTheLogFont) {
    LOGFONT lf = {};
    lf.lfHeight = -13;
    snprintf(lf.lfFaceName, LF_FACESIZE, "Arial");
    CHOOSEFONT cf = {};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &lf;
    // CF_INITTOLOGFONTSTRUCT makes lf an input as well as the output, so it is filled in before
    // the call.
    cf.Flags = CF_SCREENFONTS | CF_TTONLY | CF_INITTOLOGFONTSTRUCT;
    int step = 0;
    headlessSetIdleHook(driveFont, &step);
    BOOL ok = ChooseFont(&cf);
    headlessSetIdleHook(nullptr, nullptr);
    ASSERT_TRUE(ok);
    EXPECT_STREQ(lf.lfFaceName, "Liberation Sans");  // "Arial" through the face table
    // A negative height is the character height in pixels: 12 points at 96 dots per inch is 12 *
    // 96 / 72 = 16.
    EXPECT_EQ(lf.lfHeight, -16);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    // iPointSize is in tenths of a point.
    EXPECT_EQ(cf.iPointSize, 120);
    headlessQueueFontDialogAnswer("DejaVu Sans", 9, false, true);
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_STREQ(lf.lfFaceName, "DejaVu Sans");
    // 9 * 96 / 72 = 12, negative as before.
    EXPECT_EQ(lf.lfHeight, -12);
    EXPECT_EQ(lf.lfItalic, 1);
    cf.lStructSize = 4;
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}
