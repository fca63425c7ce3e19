// The editor frame's tool bar with its frame-number box, and its status
// bar.
#include <cctype>
#include <cstdio>

#include "ruxeditor/ruxapp.h"
#include "ruxeditor/ruxcmds.h"
#include "ruxeditor/ruxmenus.h"

namespace {

constexpr int kButtonW = 23;
constexpr int kButtonH = 22;
constexpr int kSeparatorW = 8;
constexpr int kFrameBoxW = 50;
constexpr int kFrameBoxId = 112;
// The place of the frame-number box among the buttons.
constexpr size_t kFrameBoxAt = 21;

struct Button {
    UINT id;
    const char* glyph;
};

// The buttons in order; 0 is a separator, the frame box stands at 21.
constexpr Button kButtons[26] = {
    {kCmdFilter, "F"},    {0, ""},          {kCmdCut, "X"},       {kCmdCopy, "C"},
    {kCmdPaste, "V"},     {0, ""},          {kCmdRefresh, "R"},   {kCmdDelete, "D"},
    {kCmdExpandAll, "+"}, {0, ""},          {kCmdRepeat, "Rp"},   {kCmdReverse, "Rv"},
    {kCmdReverseRepeat, "RR"}, {0, ""},     {kCmdDecreaseRuler, "-z"}, {kCmdIncreaseRuler, "+z"},
    {0, ""},              {kCmdRecordKey, "o"}, {kCmdReturnToStart, "|<"}, {kCmdPrevKey, "<<"},
    {kCmdPrevFrame, "<"}, {0, ""},          {kCmdPlay, ">"},      {kCmdNextFrame, ">."},
    {kCmdNextKey, ">>"},  {kCmdAdvanceToEnd, ">|"}};

int widthOf(size_t i) {
    if (i == kFrameBoxAt) return kFrameBoxW;
    return kButtons[i].id ? kButtonW : kSeparatorW;
}

WNDPROC gBoxEditProc = nullptr;

// The frame box's edit field: letters are swallowed, Enter moves the time.
LRESULT CALLBACK frameBoxEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool letter = wParam < 256 && std::isalpha(int(wParam));
    if (msg == WM_KEYDOWN && wParam >= 'A' && wParam <= 'Z') return 0;
    if (msg == WM_CHAR && (letter || wParam == '\r')) return 0;
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        if ((lParam & (1 << 30)) == 0)
            if (CRuxEditFrame* f = ruxApp()->frame()) {
                char text[16] = "";
                GetWindowText(hwnd, text, sizeof text);
                f->frameBoxEnter(text);
            }
        return 0;
    }
    return CallWindowProc(gBoxEditProc, hwnd, msg, wParam, lParam);
}

}  // namespace

// ---- tool bar

int CRuxToolBar::buttonLeft(UINT id) const {
    int x = 2;
    for (size_t i = 0; i < 26; ++i) {
        if (kButtons[i].id == id && i != kFrameBoxAt) return x;
        x += widthOf(i);
    }
    return -1;
}

UINT CRuxToolBar::commandAt(int x) const {
    int left = 2;
    for (size_t i = 0; i < 26; ++i) {
        const int w = widthOf(i);
        if (x >= left && x < left + w) return i == kFrameBoxAt ? 0 : kButtons[i].id;
        left += w;
    }
    return 0;
}

LRESULT CRuxToolBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    const int x = mouseX(lParam), y = mouseY(lParam);
    switch (msg) {
    case WM_CREATE: {
        int left = 2;
        for (size_t i = 0; i < kFrameBoxAt; ++i) left += widthOf(i);
        m_frameBox = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN |
                                                           CBS_AUTOHSCROLL,
                                    left, 3, kFrameBoxW, 100, m_hWnd,
                                    reinterpret_cast<HMENU>(intptr_t(kFrameBoxId)), nullptr,
                                    nullptr);
        if (m_frameBox) {
            SendMessage(m_frameBox, CB_LIMITTEXT, 5, 0);
            SendMessage(m_frameBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("0"));
            SetWindowText(m_frameBox, "0");
            if (HWND edit = GetWindow(m_frameBox, GW_CHILD))
                gBoxEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
                    edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(frameBoxEditProc)));
        }
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        RECT client{};
        GetClientRect(m_hWnd, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        int left = 2;
        for (size_t i = 0; i < 26; ++i) {
            const int w = widthOf(i);
            if (kButtons[i].id && i != kFrameBoxAt) {
                RECT r{left, 3, left + w, 3 + kButtonH};
                DrawEdge(dc, &r, m_pressed == kButtons[i].id ? EDGE_SUNKEN : EDGE_RAISED,
                         BF_RECT | BF_MIDDLE);
                DrawText(dc, kButtons[i].glyph, -1, &r,
                         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            }
            left += w;
        }
        SelectObject(dc, oldFont);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        m_pressed = commandAt(x);
        if (m_pressed) {
            SetCapture(m_hWnd);
            Invalidate();
        }
        return 0;
    case WM_LBUTTONUP: {
        const UINT id = m_pressed;
        m_pressed = 0;
        if (GetCapture() == m_hWnd) ReleaseCapture();
        Invalidate();
        if (id && id == commandAt(x) && y >= 0 && y < kHeight && m_frame)
            SendMessage(m_frame, WM_COMMAND, id, 0);
        return 0;
    }
    case WM_RBUTTONDOWN:
        if (commandAt(x) == kCmdRecordKey) vlxPanelOpen(2);
        if (commandAt(x) == kCmdPlay) vlxPanelOpen(1);
        return 0;
    default: break;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
}

void CRuxEditFrame::setFrameText(const std::string& text) {
    m_frameText = text;
    HWND box = m_toolBar ? m_toolBar->m_frameBox : nullptr;
    if (!box) return;
    SendMessage(box, CB_RESETCONTENT, 0, 0);
    SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SetWindowText(box, text.c_str());
}

// ---- status bar

void CRuxStatusBar::setTexts(const std::string& time, int first, int second) {
    const std::string a = std::to_string(first), b = std::to_string(second);
    if (time == m_time && a == m_first && b == m_second) return;
    m_time = time;
    m_first = a;
    m_second = b;
    if (m_hWnd) Invalidate();
}

LRESULT CRuxStatusBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return CWnd::WindowProc(msg, wParam, lParam);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // From the right: the two numbers, "Frames:", the time; the message
    // pane takes the rest.
    struct Pane {
        const std::string* text;
        int width;
    };
    static const std::string kFrames = "Frames:";
    static const std::string kMessage = "";
    const Pane panes[4] = {{&m_second, 40}, {&m_first, 40}, {&kFrames, 50}, {&m_time, 110}};
    int right = int(client.right) - 2;
    for (const Pane& p : panes) {
        RECT r{right - p.width, 2, right, int(client.bottom) - 1};
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        RECT t = r;
        t.left += 3;
        DrawText(dc, p.text->c_str(), int(p.text->size()), &t,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        right -= p.width + 2;
    }
    RECT r{2, 2, right, int(client.bottom) - 1};
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    (void)kMessage;
    SelectObject(dc, oldFont);
    EndPaint(m_hWnd, &ps);
    return 0;
}

void CRuxEditFrame::updateStatus() {
    if (!m_statusBar || !m_doc) return;
    const float rate = m_doc->baseRate > 0 ? m_doc->baseRate : 30;
    const double seconds = double(m_doc->status[0]) / double(rate);
    const long hundredths = long(seconds * 100 + 0.5);
    char text[40];
    std::snprintf(text, sizeof text, "Time: %02ld:%02ld:%02ld.%02ld", hundredths / 360000,
                  hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
    m_statusBar->setTexts(text, m_doc->status[0], m_doc->status[1]);
}
