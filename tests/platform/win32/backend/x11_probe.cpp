// A small windowed program for the X11 test: a frame with a child caption
// window and a modeless dialog. It prints where to click, then one line for
// every input message it gets, and ends on F12, when its display goes, or
// after two minutes (the test's own limit): on a loaded machine the test's
// steps alone can take half a minute, and the windows must still be there
// for its screenshot.
#include "platform/win32/win32.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

HWND gFrame, gChild, gDialog, gStrip;
bool gRunning;

const char* nameOf(HWND h) {
    if (h == gFrame) return "frame";
    if (h == gChild) return "child";
    if (h == gDialog) return "dialog";
    if (GetParent(h) == gDialog) return "control";
    return "other";
}

void logMessage(const MSG& m) {
    switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            printf("%s %s 0x%02X\n", m.message == WM_KEYDOWN ? "KEYDOWN" : "SYSKEYDOWN",
                   nameOf(m.hwnd), static_cast<unsigned>(m.wParam));
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            printf("%s %s %c\n", m.message == WM_CHAR ? "CHAR" : "SYSCHAR", nameOf(m.hwnd),
                   static_cast<char>(m.wParam));
            break;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            printf("%s %s %d %d\n", m.message == WM_LBUTTONDOWN ? "LBUTTONDOWN" : "RBUTTONDOWN",
                   nameOf(m.hwnd), static_cast<SHORT>(LOWORD(m.lParam)),
                   static_cast<SHORT>(HIWORD(m.lParam)));
            break;
        default:
            return;
    }
    fflush(stdout);
}

LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
        case WM_LBUTTONDOWN:
            SetFocus(h);
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            RECT r;
            GetClientRect(h, &r);
            FillRect(dc, &r, GetSysColorBrush(h == gChild ? COLOR_WINDOW : COLOR_APPWORKSPACE));
            SetBkMode(dc, TRANSPARENT);
            DrawText(dc, h == gChild ? "Front view" : "Voxlane", -1, &r,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            EndPaint(h, &ps);
            return 0;
        }
        case WM_SIZE:
            // Sizes the pop-up is given from the display once running.
            if (h == gStrip && gRunning) {
                printf("STRIP SIZE %d\n", static_cast<int>(LOWORD(l)));
                fflush(stdout);
            }
            return 0;
        case WM_DESTROY:
            if (h == gFrame) PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProc(h, msg, w, l);
    }
}

INT_PTR CALLBACK dlgProc(HWND, UINT msg, WPARAM w, LPARAM) {
    if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
        printf("COMMAND dialog %u\n", static_cast<unsigned>(LOWORD(w)));
        fflush(stdout);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

void CALLBACK giveUp(HWND, UINT, UINT_PTR, DWORD) {
    PostQuitMessage(2);
}

std::vector<uint8_t> dialogTemplate() {
    std::vector<uint8_t> b;
    auto w16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto w32 = [&](uint32_t v) {
        w16(static_cast<uint16_t>(v));
        w16(static_cast<uint16_t>(v >> 16));
    };
    auto str = [&](const char* s) {
        for (; *s; ++s) w16(static_cast<uint8_t>(*s));
        w16(0);
    };
    w32(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT);
    w32(0);
    w16(1);
    w16(0);
    w16(0);
    w16(120);
    w16(50);
    w16(0);
    w16(0);
    str("Settings");
    w16(8);
    str("MS Sans Serif");
    while (b.size() % 4) b.push_back(0);
    w32(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    w32(0);
    w16(35);
    w16(16);
    w16(50);
    w16(14);
    w16(1);
    w16(0xFFFF);
    w16(0x80);
    str("OK");
    w16(0);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    // "--box": a message box and a modal dialog with no display: each must
    // fail at once (0 and -1) rather than wait for an answer.
    if (argc > 1 && std::string(argv[1]) == "--box") {
        const int box = MessageBox(nullptr, "No one can answer this.", "Probe", MB_OKCANCEL);
        const std::vector<uint8_t> tmpl = dialogTemplate();
        const INT_PTR dlg = DialogBoxIndirectParam(
            nullptr, reinterpret_cast<LPCDLGTEMPLATE>(tmpl.data()), nullptr, dlgProc, 0);
        printf("%d %d\n", box, static_cast<int>(dlg));
        return 0;
    }
    WNDCLASS wc = {
        CS_DBLCLKS, proc,    0,           0, nullptr, nullptr, LoadCursor(nullptr, IDC_ARROW),
        nullptr,    nullptr, "ProbeFrame"};
    if (!RegisterClass(&wc)) return 3;
    gFrame = CreateWindowEx(0, "ProbeFrame", "Voxlane probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40,
                            40, 600, 420, nullptr, nullptr, nullptr, nullptr);
    if (!gFrame) {
        fprintf(stderr, "no display\n");
        return 4;
    }
    gChild = CreateWindowEx(0, "ProbeFrame", "Front",
                            WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 20, 20,
                            260, 200, gFrame, nullptr, nullptr, nullptr);
    auto tmpl = dialogTemplate();
    gDialog = CreateDialogIndirectParam(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(tmpl.data()),
                                        gFrame, dlgProc, 0);
    SetWindowPos(gDialog, HWND_TOP, 400, 300, 0, 0, SWP_NOSIZE);
    // A pop-up sized twice with raises between (showing its owner raises
    // it again): the display answers each raise with the size it has then,
    // which must not size the pop-up back.
    gStrip = CreateWindowEx(0, "ProbeFrame", "Strip", WS_POPUP | WS_VISIBLE, 60, 440, 90, 90,
                            gFrame, nullptr, nullptr, nullptr);
    MoveWindow(gStrip, 60, 440, 300, 20, TRUE);
    for (int i = 0; i < 3; ++i)
        SetWindowPos(gFrame, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    MoveWindow(gStrip, 60, 440, 150, 20, TRUE);
    UpdateWindow(gFrame);
    RECT cr, br;
    GetWindowRect(gChild, &cr);
    GetWindowRect(GetDlgItem(gDialog, 1), &br);
    POINT c = {20, 20};
    ClientToScreen(gChild, &c);
    printf("READY child %d %d button %d %d\n", static_cast<int>(c.x), static_cast<int>(c.y),
           static_cast<int>((br.left + br.right) / 2), static_cast<int>((br.top + br.bottom) / 2));
    fflush(stdout);
    SetTimer(nullptr, 0, 120000, giveUp);
    gRunning = true;
    MSG m;
    while (GetMessage(&m, nullptr, 0, 0)) {
        logMessage(m);
        if (m.message == WM_KEYDOWN && m.wParam == VK_F12) break;
        if (IsDialogMessage(gDialog, &m)) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    RECT sr;
    GetWindowRect(gStrip, &sr);
    printf("STRIP %d %d\n", static_cast<int>(sr.right - sr.left),
           static_cast<int>(sr.bottom - sr.top));
    printf("END\n");
    fflush(stdout);
    return 0;
}
