// The caption of a tutorial: its text in the "Demo text" dialog at the
// right edge of the screen, until the user continues or 30 minutes pass.
// A 10 ms timer on the main window drives the dialog's clock.
#include <cstring>

#include "core/ui/mainwin.h"
#include "core/ui/resource.h"
#include "core/ui/tutorial.h"
#include "core/ui/tutorial_internal.h"
#include "platform/win32/win32.h"

namespace {
constexpr char kCaptionClass[] = "DisplayTextDemoClass";
constexpr UINT_PTR kTimerId = 11;
constexpr DWORD kLongest = 1800001;  // ms, 30 minutes and one
constexpr int kContinue = 102;

// Holds 512 characters and the terminator. It is shared because the paint procedure is given no
// text of its own, so one caption can show at a time.
char gCaption[513];
// Set in WM_INITDIALOG and cleared once the modal call returns; while it is null, timer ticks do
// nothing.
HWND gDialog = nullptr;
DWORD gOpenedAt = 0;

LRESULT CALLBACK tutorialCaptionWndProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    if (message != WM_PAINT) return DefWindowProc(w, message, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawText(dc, gCaption, -1, &r, DT_LEFT | DT_TOP);
    SelectObject(dc, old);
    EndPaint(w, &ps);
    return 0;
}

INT_PTR CALLBACK tutorialCaptionDlgProc(HWND d, UINT message, WPARAM wp, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            RECT r;
            GetWindowRect(d, &r);
            const int width = r.right - r.left;
            // Puts the right edge of the dialog on that of the screen and keeps its top: 1920 wide
            // with a 300 wide dialog gives x = 1620.
            SetWindowPos(d, nullptr, GetSystemMetrics(SM_CXSCREEN) - width, r.top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER);
            gDialog = d;
            gOpenedAt = GetTickCount();
            return TRUE;
        }
        case WM_TIMER:
            // The unsigned difference stays right when the tick count wraps: opened at 0xFFFFFF00,
            // now 0x100, gives 512 ms.
            if (GetTickCount() - gOpenedAt >= kLongest) EndDialog(d, 0);
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wp) == kContinue) EndDialog(d, 1);
            if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(d, 0);
            return TRUE;
        default:
            return FALSE;
    }
}

void CALLBACK tutorialCaptionTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (gDialog) SendMessage(gDialog, WM_TIMER, kTimerId, 0);
}
}  // namespace

int32_t tutorialRegisterCaptionClass() {
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = tutorialCaptionWndProc;
    wc.hInstance = resGetModule();
    wc.hIcon = LoadIcon(resGetModule(), "BrenmoorIcon");
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kCaptionClass;
    return RegisterClass(&wc) != 0 ? 0 : -1;
}

// Blocks until the dialog ends, which is why playCaption sets playedAt afresh on return.
void tutorialShowCaption(const char* text) {
    std::strncpy(gCaption, text, sizeof gCaption - 1);
    // strncpy writes no terminator when the text has 512 characters or more.
    gCaption[sizeof gCaption - 1] = 0;
    (void)tutorialRegisterCaptionClass();
    HWND main = appGetMainWindow();
    SetTimer(main, kTimerId, 10, tutorialCaptionTimer);
    (void)DialogBoxParam(resGetModule(), "demotextdlg", main, tutorialCaptionDlgProc, 0);
    KillTimer(main, kTimerId);
    gDialog = nullptr;
    // Must follow the dialog's end, as a class can't be unregistered while a window of it exists.
    UnregisterClass(kCaptionClass, resGetModule());
}
