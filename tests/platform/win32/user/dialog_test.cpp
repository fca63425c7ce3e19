// Dialogs from templates: an in-memory template in the packed layout
// (written here byte by byte, independently of the system's own writer)
// and the launcher's CONFIGUREDLG run as modal dialogs driven by clicks and
// keys; the results are read after OK.
#include "fixture.h"

#include <cstring>

using namespace wtest;

namespace {

// A template writer of the test's own, from the documented layout.
struct Tmpl {
    std::vector<uint8_t> b;
    // Low byte first, the order that templates use: 0x1234 is stored as 0x34, 0x12.
    void w16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void w32(uint32_t v) {
        w16(static_cast<uint16_t>(v));
        w16(static_cast<uint16_t>(v >> 16));
    }
    // Widens each character to 16 bits and ends with a 16-bit zero. The cast through uint8_t keeps
    // a character above 0x7F from being sign-extended.
    void str(const char* s) {
        for (; *s; ++s) w16(static_cast<uint8_t>(*s));
        w16(0);
    }
    // The fields follow each other without padding, so the order of these writes is the layout.
    // DS_SETFONT is forced on because the font size and name at the end are read only when it is
    // set.
    void header(uint32_t style, uint16_t n, int16_t cx, int16_t cy, const char* title) {
        w32(style | DS_SETFONT);
        w32(0);
        // Must equal the number of item() calls that follow, since the reader takes the count from
        // here.
        w16(n);
        w16(10);
        w16(10);
        w16(static_cast<uint16_t>(cx));
        w16(static_cast<uint16_t>(cy));
        // Two zero words stand for no menu and the standard dialog class.
        w16(0);
        w16(0);
        str(title);
        w16(8);
        str("MS Sans Serif");
    }
    // An item has to begin on a 4-byte boundary. The title and the texts vary in length, so zero
    // bytes are added first: a buffer of 54 bytes grows to 56.
    void item(uint32_t style, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id,
              uint16_t atom, const char* text) {
        while (b.size() % 4) b.push_back(0);
        w32(style | WS_CHILD | WS_VISIBLE);
        w32(0);
        w16(static_cast<uint16_t>(x));
        w16(static_cast<uint16_t>(y));
        w16(static_cast<uint16_t>(cx));
        w16(static_cast<uint16_t>(cy));
        w16(id);
        // Announces that the class is given as a number instead of a name. The tests use 0x80 for
        // buttons, 0x81 for edit, 0x82 for static and 0x85 for combo boxes.
        w16(0xFFFF);
        w16(atom);
        str(text);
        // The size of the item's creation data, of which there is none.
        w16(0);
    }
};

// Lives on the test's stack and is shared: formProc fills in the results and the driver advances
// step. Some defaults, such as -1 for combo, differ from what is expected, so a value that was not
// read shows.
struct Result {
    char name[64] = {};
    UINT check = 0, radioA = 0, radioB = 0;
    int combo = -1;
    int comboChanges = 0;
    int killFocus = 0;
    int step = 0;
};

// The pointer is null until WM_INITDIALOG has stored it, so it may be used only for commands that
// come later.
INT_PTR CALLBACK formProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* r = reinterpret_cast<Result*>(GetWindowLongPtr(dlg, DWL_USER));
    switch (msg) {
        case WM_INITDIALOG:
            // Stored before the controls are filled, because those calls can send WM_COMMAND back
            // into this procedure.
            SetWindowLongPtr(dlg, DWL_USER, lParam);
            for (const char* s : {"Wire", "Flat", "Gouraud", "Phong"})
                SendDlgItemMessage(dlg, 15, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
            // Starts on "Flat". Selecting by message sends no CBN_SELCHANGE, so comboChanges
            // counts just what the keyboard does.
            SendDlgItemMessage(dlg, 15, CB_SETCURSEL, 1, 0);
            CheckRadioButton(dlg, 12, 13, 12);
            SetDlgItemText(dlg, 10, "old");
            // TRUE leaves the focus to the dialog manager, which gives it to the first tab stop
            // and selects its text. The driver's first step expects both.
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == 15 && HIWORD(wParam) == CBN_SELCHANGE) r->comboChanges++;
            if (LOWORD(wParam) == 10 && HIWORD(wParam) == EN_KILLFOCUS) r->killFocus++;
            if (LOWORD(wParam) == IDOK) {
                // The values are copied out now, since the controls are gone once the modal call
                // has returned.
                GetDlgItemText(dlg, 10, r->name, sizeof r->name);
                r->check = IsDlgButtonChecked(dlg, 11);
                r->radioA = IsDlgButtonChecked(dlg, 12);
                r->radioB = IsDlgButtonChecked(dlg, 13);
                r->combo = static_cast<int>(SendDlgItemMessage(dlg, 15, CB_GETCURSEL, 0, 0));
                EndDialog(dlg, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// Runs as the idle hook while the modal loop holds the test. One call sends the input of one step,
// and the next call checks its effect. Nothing is counted until a window is active.
void driveForm(void* ctx) {
    auto* r = static_cast<Result*>(ctx);
    HWND dlg = GetActiveWindow();
    if (!dlg) return;
    switch (r->step++) {
        case 0:
            // Focus starts in the edit with its text selected: typing replaces it.
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 10));
            headlessType("Teapot 2");
            // This click also takes the focus from the edit field, which accounts for the one
            // EN_KILLFOCUS expected in the next step.
            headlessClick(GetDlgItem(dlg, 11));
            headlessClick(GetDlgItem(dlg, 13));
            break;
        case 1:
            // Tab from the radio button goes to the combo box; Down picks the next item.
            EXPECT_EQ(r->killFocus, 1);
            headlessKeyPress(VK_TAB);
            // Moves from "Flat", index 1, to "Gouraud", index 2.
            headlessKeyPress(VK_DOWN);
            break;
        case 2:
            EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 15));
            headlessKeyPress(VK_RETURN);  // the default button
            break;
        default:
            break;
    }
}

}  // namespace

using Dialogs = WindowTest;

TEST_F(Dialogs, AnInMemoryTemplateRunsModalAndReturnsItsControls) {
    Tmpl t;
    t.header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 7, 180, 100, "Form");
    t.item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 8, 100, 12, 10, 0x81, "");
    t.item(BS_AUTOCHECKBOX | WS_TABSTOP, 8, 26, 80, 10, 11, 0x80, "&Smooth");
    // WS_GROUP here opens the radio group, and the same flag on the combo box closes it. That is
    // why choosing 13 clears 12 and Tab leaves the pair.
    t.item(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 8, 40, 60, 10, 12, 0x80, "Left");
    t.item(BS_AUTORADIOBUTTON, 8, 52, 60, 10, 13, 0x80, "Right");
    t.item(CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 90, 40, 80, 60, 15, 0x85, "");
    t.item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 40, 80, 40, 14, IDOK, 0x80, "OK");
    t.item(BS_PUSHBUTTON | WS_TABSTOP, 100, 80, 40, 14, IDCANCEL, 0x80, "Cancel");
    Result r;
    // Installed before the modal call, which does not return until EndDialog and so leaves the
    // hook as the way to send input. It is removed afterwards because it points at a local
    // variable.
    headlessSetIdleHook(driveForm, &r);
    INT_PTR ret = DialogBoxIndirectParam(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(t.b.data()),
                                         nullptr, formProc, reinterpret_cast<LPARAM>(&r));
    headlessSetIdleHook(nullptr, nullptr);
    EXPECT_EQ(ret, IDOK);
    EXPECT_STREQ(r.name, "Teapot 2");
    EXPECT_EQ(r.check, 1u);
    EXPECT_EQ(r.radioA, 0u);
    EXPECT_EQ(r.radioB, 1u);
    EXPECT_EQ(r.combo, 2);
    EXPECT_EQ(r.comboChanges, 1);
}

TEST_F(Dialogs, DialogUnitsComeFromTheTemplateFont) {
    Tmpl t;
    t.header(WS_POPUP | WS_CAPTION, 1, 100, 50, "Units");
    t.item(SS_LEFT, 4, 8, 40, 10, 20, 0x82, "Label");
    // No dialog procedure is needed, as only the layout is measured.
    HWND dlg = CreateDialogIndirectParam(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(t.b.data()),
                                         nullptr, nullptr, 0);
    ASSERT_NE(dlg, nullptr);
    RECT r = {0, 0, 100, 50};
    MapDialogRect(dlg, &r);
    RECT c;
    GetClientRect(dlg, &c);
    // The template gives the size of the client area; the caption comes on top of it, so the
    // window's own rectangle would not match.
    EXPECT_EQ(c.right, r.right);
    EXPECT_EQ(c.bottom, r.bottom);
    // The font's base units: a quarter and an eighth of a character cell.
    HDC dc = GetDC(dlg);
    // A fresh DC has the system font, so the dialog's own must be selected before measuring.
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(dlg, WM_GETFONT, 0, 0)));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    ReleaseDC(dlg, dc);
    // The 4 rounds to the nearest pixel: a font 13 high gives (650 + 4) / 8 = 81.
    EXPECT_EQ(r.bottom, (50 * tm.tmHeight + 4) / 8);
    RECT lr;
    GetWindowRect(GetDlgItem(dlg, 20), &lr);
    // GetWindowRect gives screen coordinates, so the dialog's client origin is needed to compare
    // the label's place within it.
    POINT o = {0, 0};
    ClientToScreen(dlg, &o);
    RECT u = {4, 8, 0, 0};
    MapDialogRect(dlg, &u);
    EXPECT_EQ(lr.left - o.x, u.left);
    EXPECT_EQ(lr.top - o.y, u.top);
    DestroyWindow(dlg);
}

namespace {

// Shared in the same way as Result: configProc writes the choices and the driver counts its steps
// here.
struct Config {
    UINT radio[4] = {};
    UINT setPixel = 0, noState = 0;
    int step = 0;
    char caption[64] = {};
};

INT_PTR CALLBACK configProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* c = reinterpret_cast<Config*>(GetWindowLongPtr(dlg, DWL_USER));
    switch (msg) {
        case WM_INITDIALOG:
            SetWindowLongPtr(dlg, DWL_USER, lParam);
            CheckRadioButton(dlg, 101, 104, 101);
            // Starts checked, so the driver's single click must turn it off and noState ends as 0.
            CheckDlgButton(dlg, 108, BST_CHECKED);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK) {
                for (int i = 0; i < 4; ++i) c->radio[i] = IsDlgButtonChecked(dlg, 101 + i);
                c->setPixel = IsDlgButtonChecked(dlg, 106);
                c->noState = IsDlgButtonChecked(dlg, 108);
                GetWindowText(dlg, c->caption, sizeof c->caption);
                EndDialog(dlg, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, IDCANCEL);
            return FALSE;
        default:
            return FALSE;
    }
}

void driveConfig(void* ctx) {
    auto* c = static_cast<Config*>(ctx);
    HWND dlg = GetActiveWindow();
    if (!dlg) return;
    switch (c->step++) {
        case 0:
            headlessClick(GetDlgItem(dlg, 102));  // Mixed
            headlessClick(GetDlgItem(dlg, 106));  // Use SetPixel on
            headlessClick(GetDlgItem(dlg, 108));  // Do Not Use Saved State off
            break;
        case 1:
            // Down within the group moves to and chooses "DIB".
            EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 1u);
            // The clicks on the check boxes moved the focus away, and the arrow key acts on the
            // control that has it.
            SetFocus(GetDlgItem(dlg, 102));
            // Goes from 102 to 103, which the test reads as radio[2].
            headlessKeyPress(VK_DOWN);
            break;
        case 2:
            EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 0u);
            headlessClick(GetDlgItem(dlg, IDOK));
            break;
        default:
            break;
    }
}

}  // namespace

TEST_F(Dialogs, TheConfigureDialogFromTheResourcesReturnsItsChoices) {
    Config c;
    headlessSetIdleHook(driveConfig, &c);
    INT_PTR r = DialogBoxParam(GetModuleHandle(nullptr), "configuredlg", nullptr, configProc,
                               reinterpret_cast<LPARAM>(&c));
    headlessSetIdleHook(nullptr, nullptr);
    ASSERT_EQ(r, IDOK);
    EXPECT_STREQ(c.caption, "Configure Voxlane");
    EXPECT_EQ(c.radio[0], 0u);
    EXPECT_EQ(c.radio[1], 0u);
    EXPECT_EQ(c.radio[2], 1u);
    EXPECT_EQ(c.radio[3], 0u);
    EXPECT_EQ(c.setPixel, 1u);
    EXPECT_EQ(c.noState, 0u);
    // A missing template gives -1 at once. The dialog never starts, so neither the hook nor a
    // Config is needed.
    EXPECT_EQ(DialogBoxParam(GetModuleHandle(nullptr), "NoSuchDialog", nullptr, configProc, 0), -1);
}

#include "platform/win32/user/user_internal.h"

TEST_F(Dialogs, ACutTemplateIsRefusedAtEveryLength) {
    HINSTANCE self = GetModuleHandle(nullptr);
    HRSRC r = FindResource(self, "configuredlg", RT_DIALOG);
    ASSERT_NE(r, nullptr);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(self, r)));
    size_t size = SizeofResource(self, r);
    ASSERT_GT(size, 100u);
    // The uncut template has to work first, so that the refusals below can be put down to the cut.
    HWND whole = userCreateDialog(self, bytes, size, nullptr, nullptr, 0);
    ASSERT_NE(whole, nullptr);
    DestroyWindow(whole);
    // Every cut that loses part of the last control is refused; none reads
    // past the end (the sanitizer build checks that).
    for (size_t n = 0; n + 2 < size; ++n) {
        // Copied into a block of exactly n bytes, so a read past the end leaves the allocation and
        // the sanitizer sees it. In the resource itself, the bytes behind the cut would still be
        // readable.
        std::vector<uint8_t> cut(bytes, bytes + n);
        HWND h = userCreateDialog(self, cut.data(), cut.size(), nullptr, nullptr, 0);
        EXPECT_EQ(h, nullptr) << "cut at " << n;
        // A window made by mistake is removed, so it does not disturb the lengths that follow.
        if (h) DestroyWindow(h);
    }
}
