// The display configuration dialog: how the "Wire" driver's bitmaps are
// made (ini keys `mode` and `setpixel` of "BRENMOOR.INI"), and whether the
// next start skips the saved settings file (state 46). Shown at start-up
// while Ctrl is held.
#include <cstdio>

#include "core/base/shell.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/view/display.h"

namespace {
// Runs a modal dialog that loads its controls from the ini file when it opens and writes them back
// only on OK. configProc routes WM_INITDIALOG to initDialog and IDOK to saveChoices, and the help
// button opens a second modal dialog on top. Button ids and stored modes are converted by plain
// arithmetic, so the four mode ids must stay consecutive.
constexpr const char* kIni = "BRENMOOR.INI";
constexpr const char* kSection = "Brenmoor";
constexpr int kFirstMode = 101;  // DDB, Mixed, DIB, Low: 101-104
constexpr int kLastMode = 104;
constexpr int kHelp = 107;
constexpr int kSetPixel = 106;
constexpr int kSkipSavedState = 108;

INT_PTR CALLBACK helpProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

void writeInt(const char* key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    (void)WritePrivateProfileString(kSection, key, text, kIni);
}

void initDialog(HWND dlg) {
    const UINT mode = GetPrivateProfileInt(kSection, "mode", 1, kIni);
    // The stored mode counts from 1, so 3 selects 101 + 3 - 1 = 103. Values outside 2 to 4,
    // including a negative one that turns huge as UINT, select the first button.
    const int button =
        mode >= 2 && mode <= 4 ? kFirstMode + static_cast<int>(mode) - 1 : kFirstMode;
    CheckRadioButton(dlg, kFirstMode, kLastMode, button);
    const UINT setPixel = GetPrivateProfileInt(kSection, "setpixel", 0, kIni);
    CheckDlgButton(dlg, kSetPixel, setPixel >= 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, kSkipSavedState, BST_UNCHECKED);
}

void saveChoices(HWND dlg) {
    // The first button needs no test, because mode stays 1 when none of the others is checked.
    int mode = 1;
    for (int id = kFirstMode + 1; id <= kLastMode; ++id)
        if (IsDlgButtonChecked(dlg, id) == BST_CHECKED) mode = id - kFirstMode + 1;
    writeInt("mode", mode);
    writeInt("setpixel", IsDlgButtonChecked(dlg, kSetPixel) == BST_CHECKED ? 1 : 0);
    // The state is only ever set here; an unchecked box leaves its present value alone.
    if (IsDlgButtonChecked(dlg, kSkipSavedState) == BST_CHECKED) (void)svSet(kStateSkipSettings, 1);
}

INT_PTR CALLBACK configProc(HWND dlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            initDialog(dlg);
            return TRUE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    saveChoices(dlg);
                    EndDialog(dlg, IDOK);
                    return TRUE;
                case IDCANCEL:
                    EndDialog(dlg, IDCANCEL);
                    return TRUE;
                case kHelp:
                    (void)DialogBoxParam(resGetModule(), "configurehelpdlg", dlg, helpProc, 0);
                    return TRUE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}
}  // namespace

void dispConfigDialog() {
    (void)DialogBoxParam(resGetModule(), "configuredlg", nullptr, configProc, 0);
}
