// The font dialog: the installed TrueType faces (fontconfig), a point size,
// bold and italic; the answer fills the caller's LOGFONT for the screen
// (96 pixels an inch).
#include "platform/win32/comdlg/comdlg.h"
#include "platform/win32/user/control_internal.h"
#include "platform/win32/user/dlgbuild.h"
#include "platform/win32/backend/headless.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <strings.h>

// Defined in filedlg.cpp, which keeps the error value that CommDlgExtendedError returns.
void comdlgSetError(DWORD code);
std::string fontMapFace(const char* face, int32_t* weightBoost);

namespace {

// Control identifiers shared by the template built in ChooseFont and by fontProc. Both sides must
// use the same ones.
constexpr int kFaces = 0x0470, kSize = 0x0472, kBold = 0x0410, kItalic = 0x0411;

// A prepared reply for one ChooseFont call, with the size in whole points. An empty face stands
// for Cancel.
struct Answer {
    std::string face;
    int32_t points;
    bool bold, italic;
};
std::deque<Answer> gAnswers;

// Writes the answer for both the dialog and the queue. LOGFONT fields not set here, such as
// underline and strikeout, keep the caller's values.
void fill(LPCHOOSEFONT cf, const std::string& face, int32_t points, bool bold, bool italic) {
    LOGFONT& lf = *cf->lpLogFont;
    // Converts points to pixels, with half the divisor added for rounding: 10 points give (960 +
    // 36) / 72 = 13, stored as -13. The minus sign asks for a character height instead of a cell
    // height.
    lf.lfHeight = -((points * 96 + 36) / 72);
    lf.lfWidth = 0;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? 1 : 0;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    // A face name too long for the field is cut, and always ends with a NUL.
    snprintf(lf.lfFaceName, LF_FACESIZE, "%s", face.c_str());
    // The record counts in tenths of a point, so 10 points are stored as 100.
    cf->iPointSize = points * 10;
    cf->nFontType = static_cast<WORD>(SCREEN_FONTTYPE | (bold ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                                      (italic ? ITALIC_FONTTYPE : 0));
}

// Called once for each font family, with the combo box handle in l. Returning 1 keeps the
// enumeration going, also past the fonts that are skipped.
int CALLBACK addFace(const LOGFONT* lf, const TEXTMETRIC*, DWORD type, LPARAM l) {
    if (type & TRUETYPE_FONTTYPE)
        SendMessage(reinterpret_cast<HWND>(l), CB_ADDSTRING, 0,
                    reinterpret_cast<LPARAM>(lf->lfFaceName));
    return 1;
}

INT_PTR CALLBACK fontProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG stores the pointer, hence the checks before the hook calls. The
    // caller's record is the only state the dialog has.
    auto* cf = reinterpret_cast<LPCHOOSEFONT>(GetWindowLongPtr(dlg, DWL_USER));
    switch (msg) {
        case WM_INITDIALOG: {
            cf = reinterpret_cast<LPCHOOSEFONT>(lParam);
            SetWindowLongPtr(dlg, DWL_USER, lParam);
            HWND faces = GetDlgItem(dlg, kFaces);
            // The list must be filled before the caller's face can be looked up in it.
            EnumFontFamilies(nullptr, nullptr, addFace, reinterpret_cast<LPARAM>(faces));
            int32_t points = 10;
            if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) && cf->lpLogFont) {
                const LOGFONT& lf = *cf->lpLogFont;
                int32_t i = static_cast<int32_t>(
                    SendMessage(faces, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(lf.lfFaceName)));
                // A face that isn't installed is looked up again under the name it maps to. If
                // that isn't listed either, the first face is selected.
                if (i < 0) {
                    int32_t boost = 0;
                    std::string mapped = fontMapFace(lf.lfFaceName, &boost);
                    i = static_cast<int32_t>(SendMessage(faces, CB_FINDSTRINGEXACT,
                                                         static_cast<WPARAM>(-1),
                                                         reinterpret_cast<LPARAM>(mapped.c_str())));
                }
                SendMessage(faces, CB_SETCURSEL, static_cast<WPARAM>(i < 0 ? 0 : i), 0);
                // The reverse of the sum in fill: 13 pixels give (936 + 48) / 96 = 10 points, so a
                // size chosen here comes back unchanged. The sign is dropped, and a height of 0
                // keeps the default of 10.
                if (lf.lfHeight) points = (std::abs(static_cast<int>(lf.lfHeight)) * 72 + 48) / 96;
                // The box knows only two states, so a weight below FW_BOLD, semibold for example,
                // shows as not bold.
                CheckDlgButton(dlg, kBold, lf.lfWeight >= FW_BOLD ? BST_CHECKED : BST_UNCHECKED);
                CheckDlgButton(dlg, kItalic, lf.lfItalic ? BST_CHECKED : BST_UNCHECKED);
            } else {
                SendMessage(faces, CB_SETCURSEL, 0, 0);
            }
            SetDlgItemInt(dlg, kSize, static_cast<UINT>(points), FALSE);
            // The hook runs after the controls are filled, and its result becomes the result of
            // the message. It therefore decides whether the dialog manager sets the default focus.
            if ((cf->Flags & CF_ENABLEHOOK) && cf->lpfnHook)
                return static_cast<INT_PTR>(cf->lpfnHook(dlg, msg, wParam, lParam));
            return TRUE;
        }
        case WM_COMMAND: {
            // The hook sees commands first, and a nonzero result keeps even OK and Cancel from
            // being handled below.
            if (cf && (cf->Flags & CF_ENABLEHOOK) && cf->lpfnHook)
                if (cf->lpfnHook(dlg, msg, wParam, lParam)) return TRUE;
            if (LOWORD(wParam) == IDOK) {
                char face[LF_FACESIZE] = {};
                GetDlgItemText(dlg, kFaces, face, sizeof face);
                BOOL ok = FALSE;
                UINT points = GetDlgItemInt(dlg, kSize, &ok, FALSE);
                // The caller's limits apply only with CF_LIMITSIZE. Both ends are allowed values.
                int32_t lo = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMin : 1,
                        hi = (cf->Flags & CF_LIMITSIZE) ? cf->nSizeMax : 1638;
                // An empty field makes ok false. The dialog stays open after the message, and
                // nothing has been written to the caller's record yet.
                if (!ok || static_cast<int32_t>(points) < lo || static_cast<int32_t>(points) > hi ||
                    !face[0]) {
                    char msgText[96];
                    snprintf(msgText, sizeof msgText, "Size must be between %d and %d points.", lo,
                             hi);
                    MessageBox(dlg, msgText, "Font", MB_OK | MB_ICONEXCLAMATION);
                    return TRUE;
                }
                // The record is filled only here, so Cancel leaves the caller's LOGFONT as it was.
                fill(cf, face, static_cast<int32_t>(points), IsDlgButtonChecked(dlg, kBold) != 0,
                     IsDlgButtonChecked(dlg, kItalic) != 0);
                EndDialog(dlg, IDOK);
                return TRUE;
            }
            if (LOWORD(wParam) == IDCANCEL) {
                EndDialog(dlg, IDCANCEL);
                return TRUE;
            }
            return FALSE;
        }
        default:
            if (cf && (cf->Flags & CF_ENABLEHOOK) && cf->lpfnHook)
                return static_cast<INT_PTR>(cf->lpfnHook(dlg, msg, wParam, lParam));
            return FALSE;
    }
}

}  // namespace

// A null face is stored as empty and cancels the call. This queue is separate from that of the
// file dialogs.
void headlessQueueFontDialogAnswer(const char* face, int32_t points, bool bold, bool italic) {
    gAnswers.push_back({face ? face : "", points, bold, italic});
}

BOOL ChooseFont(LPCHOOSEFONT cf) {
    // Clears the error of an earlier dialog, so that a cancelled call reports 0.
    comdlgSetError(0);
    if (!cf || cf->lStructSize != sizeof(CHOOSEFONT)) {
        comdlgSetError(CDERR_STRUCTSIZE);
        return FALSE;
    }
    if (!cf->lpLogFont) {
        comdlgSetError(CDERR_INITIALIZATION);
        return FALSE;
    }
    if ((cf->Flags & CF_ENABLEHOOK) && !cf->lpfnHook) {
        comdlgSetError(CDERR_NOHOOK);
        return FALSE;
    }
    // Checked after the parameters, so a bad record fails even with an answer waiting. The queued
    // size isn't held to the caller's limits.
    if (!gAnswers.empty()) {
        Answer a = gAnswers.front();
        gAnswers.pop_front();
        if (a.face.empty()) return FALSE;
        fill(cf, a.face, a.points, a.bold, a.italic);
        return TRUE;
    }
    // Headless mode without an idle hook acts like Cancel, and no window is made.
    if (headlessActive() && !userRunIdleHookSet()) return FALSE;
    DlgBuilder b;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    dlgBuildBegin(&b, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 220,
                  92, "Font", 8, "MS Sans Serif");
    dlgBuildItem(&b, child | SS_LEFT, 0, 6, 6, 100, 9, 0xFFFF, 0x82, nullptr, "&Font:");
    // CBS_SORT makes the first entry, which is the fallback selection, the first in the alphabet.
    // The height of 100 includes the dropped list.
    dlgBuildItem(&b, child | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT, 0, 6, 16, 110,
                 100, kFaces, 0x85, nullptr, "");
    dlgBuildItem(&b, child | SS_LEFT, 0, 122, 6, 40, 9, 0xFFFF, 0x82, nullptr, "&Size:");
    // ES_NUMBER accepts only digits from the keyboard, but the field can still be empty or out of
    // range, so fontProc checks it on OK.
    dlgBuildItem(&b, child | WS_BORDER | WS_TABSTOP | ES_NUMBER, 0, 122, 16, 30, 12, kSize, 0x81,
                 nullptr, "");
    dlgBuildItem(&b, child | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 6, 36, 60, 10, kBold, 0x80, nullptr,
                 "&Bold");
    dlgBuildItem(&b, child | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 6, 50, 60, 10, kItalic, 0x80, nullptr,
                 "&Italic");
    dlgBuildItem(&b, child | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 164, 6, 50, 14, IDOK, 0x80, nullptr,
                 "OK");
    dlgBuildItem(&b, child | WS_TABSTOP, 0, 164, 24, 50, 14, IDCANCEL, 0x80, nullptr, "Cancel");
    // An owner that is a child control is replaced by the top-level window that contains it.
    HWND owner = cf->hwndOwner ? GetAncestor(cf->hwndOwner, GA_ROOT) : nullptr;
    HWND dlg = userCreateDialog(cf->hInstance, b.bytes.data(), b.bytes.size(), owner, fontProc,
                                reinterpret_cast<LPARAM>(cf));
    if (!dlg) {
        comdlgSetError(CDERR_DIALOGFAILURE);
        return FALSE;
    }
    return userRunModal(dlg, owner) == IDOK ? TRUE : FALSE;
}
