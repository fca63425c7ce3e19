// The editor frame's tool bar with its frame-number box, and its status
// bar.
#include <cctype>
#include <cstdio>

#include "ruxeditor/ruxapp.h"
#include "ruxeditor/ruxcmds.h"
#include "ruxeditor/ruxmenus.h"

namespace {

// Draws and runs the tool bar, its tool tip and the status bar, all laid out by hand from fixed
// widths. One table of 26 places drives the tool bar: painting, hit testing and the position of
// the frame-number box all walk it from x = 2 with widthOf, so they agree as long as they share
// that start and those widths. A click becomes a WM_COMMAND sent to the frame. Hovering sets the
// status bar's message at once and starts a timer that later shows the tip and also notices the
// mouse leaving. The frame pushes the time, numbers and frame text into these bars, which keep
// them for the next paint.
constexpr int kButtonW = 23;
constexpr int kButtonH = 22;
constexpr int kSeparatorW = 8;
constexpr int kFrameBoxW = 50;
constexpr int kFrameBoxId = 112;
// The place of the frame-number box among the buttons.
constexpr size_t kFrameBoxAt = 21;

// The glyph is drawn only when the picture strip cannot be loaded.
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

constexpr UINT_PTR kTipTimer = 7;
constexpr int kPictureW = 16;
constexpr int kPictureH = 15;

// The place of a button's picture in the tool bar strip (bitmap 1), which
// holds the buttons' pictures in order without the separators.
int pictureOf(size_t button) {
    // Counting the real buttons before this one gives its picture: the button at 6 has four before
    // it (0, 2, 3 and 4), so its picture starts at 4 * 16 = 64 in the strip. A new button in the
    // table needs a picture at the same place.
    int n = 0;
    for (size_t i = 0; i < button; ++i)
        if (kButtons[i].id && i != kFrameBoxAt) ++n;
    return n;
}

int widthOf(size_t i) {
    // Tested first, because the entry at the box's place has id 0 and would otherwise be as narrow
    // as a separator.
    if (i == kFrameBoxAt) return kFrameBoxW;
    return kButtons[i].id ? kButtonW : kSeparatorW;
}

// The edit field's own window procedure, saved when the tool bar replaces it; messages not handled
// below go on to it.
WNDPROC gBoxEditProc = nullptr;

// The frame box's edit field: letters are swallowed, Enter moves the time.
LRESULT CALLBACK frameBoxEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The range test comes first, as std::isalpha is only defined for values that fit an unsigned
    // char.
    const bool letter = wParam < 256 && std::isalpha(int(wParam));
    if (msg == WM_KEYDOWN && wParam >= 'A' && wParam <= 'Z') return 0;
    // The '\r' is dropped here because Enter is already dealt with as a key press; a single-line
    // edit field would answer the character with a beep.
    if (msg == WM_CHAR && (letter || wParam == '\r')) return 0;
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        // Bit 30 is set when the key was already down, so holding Enter moves the time once and
        // not at every repeat.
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

CRuxToolBar::~CRuxToolBar() {
    // The tip is a popup owned by the frame, not a child of the bar, so it does not go with the
    // bar's window.
    if (m_tip && m_tip->m_hWnd) DestroyWindow(m_tip->m_hWnd);
}

void CRuxToolBar::hoverAt(int x, int y) {
    const UINT id = y >= 0 && y < kHeight ? commandAt(x) : 0;
    // Moves within one button end here, so they neither restart the wait nor hide a tip that is
    // showing.
    if (id == m_hover) return;
    m_hover = id;
    hideTip();
    if (CRuxEditFrame* f = ruxApp()->frame(); f && f->m_statusBar)
        f->m_statusBar->setMessage(id ? ruxCommandTexts(id).flyBy : std::string());
    // Setting the timer again under the same id restarts it, so each new button gets its full 500
    // ms. It goes on ticking while the tip is shown, since the ticks are what detect the mouse
    // leaving.
    if (id)
        SetTimer(m_hWnd, kTipTimer, kTipDelay, nullptr);
    else
        KillTimer(m_hWnd, kTipTimer);
}

void CRuxToolBar::showTip() {
    const std::string text = m_hover ? ruxCommandTexts(m_hover).tip : std::string();
    const int left = m_hover ? buttonLeft(m_hover) : -1;
    // A button without a tip text shows no tip, and neither does an empty hover.
    if (text.empty() || left < 0) return;
    HDC dc = GetDC(m_hWnd);
    // Measured in the same font that RuxBarPaint chooses, or the window would not fit its text. A
    // text of 60 by 13 pixels gives a tip of 68 by 17.
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, oldFont);
    ReleaseDC(m_hWnd, dc);
    // Under the button, a little to the right of its left edge.
    POINT at{left + 4, 3 + kButtonH + 4};
    // A popup is placed in screen coordinates, while the button's place is known in the bar's.
    ClientToScreen(m_hWnd, &at);
    const int w = int(size.cx) + 8, h = int(size.cy) + 4;
    if (!m_tip) m_tip = std::make_unique<CRuxTipWnd>();
    m_tip->m_text = text;
    // The window is made on first use and then moved and resized for later tips. If it can't be
    // made, the next call tries again.
    if (!m_tip->m_hWnd &&
        !m_tip->Create("", WS_POPUP | WS_BORDER, int(at.x), int(at.y), w, h, m_frame,
                       WS_EX_TOOLWINDOW | WS_EX_TOPMOST))
        return;
    // Shown without activation: the frame must stay the active window, or RUXIdle and
    // RUXPreTranslateMessage would stop serving it.
    SetWindowPos(m_tip->m_hWnd, HWND_TOPMOST, int(at.x), int(at.y), w, h,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The new text may need the same size as the old one, in which case moving the window alone
    // need not repaint it.
    m_tip->Invalidate();
}

void CRuxToolBar::hideTip() {
    if (m_tip && m_tip->m_hWnd && m_tip->IsWindowVisible()) m_tip->ShowWindow(SW_HIDE);
}

// m_ps has to stay declared before m_dc: members are initialised in that order, and clearing m_ps
// after BeginPaint would wipe what EndPaint needs.
RuxBarPaint::RuxBarPaint(HWND wnd, int fillColour, int textColour)
    : m_wnd(wnd), m_dc(BeginPaint(wnd, &m_ps)) {
    GetClientRect(wnd, &m_client);
    FillRect(m_dc, &m_client, GetSysColorBrush(fillColour));
    m_oldFont = SelectObject(m_dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(m_dc, TRANSPARENT);
    SetTextColor(m_dc, GetSysColor(textColour));
}

RuxBarPaint::~RuxBarPaint() {
    // The old font goes back before EndPaint, which gives up the DC.
    SelectObject(m_dc, m_oldFont);
    EndPaint(m_wnd, &m_ps);
}

LRESULT CRuxTipWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return CWnd::WindowProc(msg, wParam, lParam);
    RuxBarPaint paint(m_hWnd, COLOR_INFOBK, COLOR_INFOTEXT);
    // A copy, because DrawText takes a rectangle it may change.
    RECT client = paint.client();
    DrawText(paint.dc(), m_text.c_str(), int(m_text.size()), &client,
             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return 0;
}

// The id must not be 0, which would match the first separator; showTip checks for that before
// calling.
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
        // Each place includes its left edge but not its right one: x = 24 is still the first
        // button, while 25 is the separator after it and gives 0. Only x is looked at, so callers
        // that care about y test it themselves.
        if (x >= left && x < left + w) return i == kFrameBoxAt ? 0 : kButtons[i].id;
        left += w;
    }
    return 0;
}

LRESULT CRuxToolBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Meaningful only in the mouse cases; other messages ignore these values.
    const int x = mouseX(lParam), y = mouseY(lParam);
    switch (msg) {
    case WM_CREATE: {
        int left = 2;
        // Sixteen buttons and five separators come before the box, so it starts at 2 + 16 * 23 + 5
        // * 8 = 410.
        for (size_t i = 0; i < kFrameBoxAt; ++i) left += widthOf(i);
        m_frameBox = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN |
                                                           CBS_AUTOHSCROLL,
                                    left, 3, kFrameBoxW, 100, m_hWnd,
                                    reinterpret_cast<HMENU>(intptr_t(kFrameBoxId)), nullptr,
                                    nullptr);
        if (m_frameBox) {
            // Five characters typed fit easily in the 16-byte buffer that reads them back on
            // Enter.
            SendMessage(m_frameBox, CB_LIMITTEXT, 5, 0);
            SendMessage(m_frameBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("0"));
            SetWindowText(m_frameBox, "0");
            // The combo box's first child is its edit field, the window that gets the keys. Its
            // procedure is replaced so that Enter and letters can be caught there.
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
        HBITMAP strip = ruxBitmap(1);
        int left = 2;
        for (size_t i = 0; i < 26; ++i) {
            const int w = widthOf(i);
            if (kButtons[i].id && i != kFrameBoxAt) {
                // Also used as a number below: the picture sits at left + 3 and y = 6, and at left
                // + 4 and y = 7 while pressed.
                const bool down = m_pressed == kButtons[i].id;
                RECT r{left, 3, left + w, 3 + kButtonH};
                DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
                // The picture on the face (the strip's grey is the face's
                // colour), one pixel down and right while pressed.
                if (strip)
                    ruxDrawBitmap(dc, strip, left + (w - kPictureW) / 2 + down,
                                  3 + (kButtonH - kPictureH) / 2 + down,
                                  pictureOf(i) * kPictureW, 0, kPictureW, kPictureH, SRCCOPY);
                else
                    DrawText(dc, kButtons[i].glyph, -1, &r,
                             DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            }
            left += w;
        }
        SelectObject(dc, oldFont);
        EndPaint(m_hWnd, &ps);
        return 0;
    }
    case WM_MOUSEMOVE:
        // During a press the hover is frozen, so dragging across other buttons does not change the
        // message.
        if (!m_pressed) hoverAt(x, y);
        return 0;
    case WM_TIMER:
        if (wParam == kTipTimer) {
            // No word comes when the mouse leaves: it is looked for.
            POINT at{};
            GetCursorPos(&at);
            ScreenToClient(m_hWnd, &at);
            RECT client{};
            GetClientRect(m_hWnd, &client);
            const bool in = at.x >= 0 && at.y >= 0 && at.x < client.right && at.y < client.bottom;
            // A mouse outside is passed as -1, which hoverAt reads as no button: the message is
            // cleared, the tip hidden and the timer stopped.
            hoverAt(in ? int(at.x) : -1, in ? int(at.y) : -1);
            if (m_hover && !(m_tip && m_tip->m_hWnd && m_tip->IsWindowVisible())) showTip();
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        hideTip();
        m_pressed = commandAt(x);
        // A press on a separator takes no capture. With the capture, a release outside the bar
        // still arrives here and the button does not stay sunken.
        if (m_pressed) {
            SetCapture(m_hWnd);
            Invalidate();
        }
        return 0;
    case WM_LBUTTONUP: {
        // Copied and cleared before the command is sent, since SendMessage returns only after the
        // command has run and the bar may be repainted meanwhile.
        const UINT id = m_pressed;
        m_pressed = 0;
        if (GetCapture() == m_hWnd) ReleaseCapture();
        Invalidate();
        // Releasing the mouse away from the pressed button cancels the click. The command goes out
        // with lParam 0, which is how the frame tells it from a control's notification.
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
    // Kept even when there is no box yet.
    m_frameText = text;
    HWND box = m_toolBar ? m_toolBar->m_frameBox : nullptr;
    if (!box) return;
    SendMessage(box, CB_RESETCONTENT, 0, 0);
    SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Done after the list is reset and refilled, so the field ends up showing the new text.
    SetWindowText(box, text.c_str());
}

// ---- status bar

void CRuxStatusBar::setMessage(const std::string& text) {
    if (text == m_message) return;
    m_message = text;
    // Before the window exists the text is only stored; the first paint shows it.
    if (m_hWnd) Invalidate();
}

void CRuxStatusBar::setTexts(const std::string& time, int first, int second) {
    const std::string a = std::to_string(first), b = std::to_string(second);
    // Comparing the finished strings avoids a repaint when nothing visible changed.
    if (time == m_time && a == m_first && b == m_second) return;
    m_time = time;
    m_first = a;
    m_second = b;
    if (m_hWnd) Invalidate();
}

LRESULT CRuxStatusBar::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return CWnd::WindowProc(msg, wParam, lParam);
    RuxBarPaint paint(m_hWnd, COLOR_BTNFACE, COLOR_BTNTEXT);
    HDC dc = paint.dc();
    const RECT& client = paint.client();
    // From the right: the two numbers, "Frames:", the time; the message
    // pane takes the rest.
    struct Pane {
        // Points at the bar's own strings, without copies; the panes live only as long as this
        // paint.
        const std::string* text;
        int width;
    };
    static const std::string kFrames = "Frames:";
    const Pane panes[4] = {{&m_second, 40}, {&m_first, 40}, {&kFrames, 50}, {&m_time, 110}};
    // In a client 530 wide, the second number takes 488 to 528, the first 446 to 486, "Frames:"
    // 394 to 444 and the time 282 to 392. The message pane then gets 2 to 280.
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
    RECT t = r;
    t.left += 3;
    DrawText(dc, m_message.c_str(), int(m_message.size()), &t,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    return 0;
}

void CRuxEditFrame::updateStatus() {
    if (!m_statusBar || !m_doc) return;
    // A missing rate counts as 30 frames a second, which also keeps the division from being by
    // zero.
    const float rate = m_doc->baseRate > 0 ? m_doc->baseRate : 30;
    const double seconds = double(m_doc->status[0]) / double(rate);
    // Rounded to whole hundredths before the split, so a carry reaches every field: 59.996 seconds
    // shows as 00:01:00.00 and not as 60 seconds.
    const long hundredths = long(seconds * 100 + 0.5);
    char text[40];
    // Frame 110000 at rate 30 is 366667 hundredths: 1 hour, 61 % 60 = 1 minute, 3666 % 60 = 6
    // seconds and 67 hundredths, shown as 01:01:06.67.
    std::snprintf(text, sizeof text, "Time: %02ld:%02ld:%02ld.%02ld", hundredths / 360000,
                  hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
    m_statusBar->setTexts(text, m_doc->status[0], m_doc->status[1]);
}
