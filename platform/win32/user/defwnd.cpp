// What a window does with the messages it leaves to the system: the
// non-client area (frames, captions with their buttons, the menu row, window
// scroll bars) with its hit tests and drawing, moving and sizing with the
// mouse, the system commands, background erasing and the text messages.
#include "platform/win32/user/user_internal.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/gdi/gdi_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Gives windows their default behaviour, with DefWindowProc as the entry point for messages.
// userNcLayout derives the border, caption and menu sizes from the style bits, and the size
// calculation, hit test and drawing all build on it, so a change to one must be matched in the
// others. A press on the frame is turned into WM_SYSCOMMAND sent back to the window, whose default
// handling then runs the move and size loop, shows the system menu or changes the window's state.
// Painting goes through userDrawNonClient, which reads the window's stored text, activation flag
// and scroll state.
constexpr int kButtonW = 16;
constexpr int kButtonH = 14;

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain nonzero
// test would give bordered windows a caption.
bool hasCaption(const Window* w) {
    return (w->style & WS_CAPTION) == WS_CAPTION;
}
bool isToolWindow(const Window* w) {
    return (w->exStyle & WS_EX_TOOLWINDOW) != 0;
}
bool hasIcon(const Window* w) {
    return (w->style & WS_SYSMENU) && !isToolWindow(w) && !(w->exStyle & WS_EX_DLGMODALFRAME) &&
           !userIsDialog(w);
}

// Width of the sunken edge around the client area. The client edge wins when both styles are set.
int edgeWidth(const Window* w) {
    if (w->exStyle & WS_EX_CLIENTEDGE) return 2;
    if (w->exStyle & WS_EX_STATICEDGE) return 1;
    return 0;
}

// The caption buttons are placed from the right end of the caption in window coordinates. With a
// caption of 4..296 by 4..22 and the normal 16 by 14 button, the close box is 278..294 by 6..20.
// The other two boxes are derived from this one, and drawing and hit test share all three.
RECT closeBox(const Window* w) {
    RECT c = userCaptionRect(w);
    int bw = isToolWindow(w) ? 12 : kButtonW, bh = isToolWindow(w) ? 10 : kButtonH;
    int top = c.top + (c.bottom - c.top - bh) / 2;
    return {c.right - 2 - bw, top, c.right - 2, top + bh};
}
RECT maxBox(const Window* w) {
    RECT r = closeBox(w);
    // A gap of 2 pixels separates this box from the close box: 278..294 becomes 260..276.
    OffsetRect(&r, -(r.right - r.left) - 2, 0);
    return r;
}
RECT minBox(const Window* w) {
    RECT r = maxBox(w);
    // Without a maximise box the minimise box takes its place; with one it sits directly to the
    // left, at 244..260 in the same example.
    if (w->style & WS_MAXIMIZEBOX) OffsetRect(&r, -(r.right - r.left), 0);
    return r;
}
RECT iconBox(const Window* w) {
    RECT c = userCaptionRect(w);
    return {c.left + 1, c.top + 1, c.left + 17, c.bottom - 1};
}

// Tests the areas in order and returns the first that matches: client, sizing frame, caption with
// its buttons, menu row, scroll bars. What is left, such as a fixed border, the sunken edge or the
// square between two scroll bars, is HTBORDER.
LRESULT hitTest(Window* w, POINT screen) {
    RECT wr;
    GetWindowRect(hwndOf(w), &wr);
    if (!PtInRect(&wr, screen)) return HTNOWHERE;
    POINT p = {screen.x - wr.left, screen.y - wr.top};  // window coordinates
    if (PtInRect(&w->client, p)) return HTCLIENT;
    NcLayout nc = userNcLayout(w);
    int width = wr.right - wr.left, height = wr.bottom - wr.top;
    // A maximised window keeps its thick frame but cannot be sized by it, so its edges fall
    // through to the later tests.
    if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE)) {
        int b = nc.border, corner = GetSystemMetrics(SM_CYCAPTION);
        bool l = p.x < b, r = p.x >= width - b, t = p.y < b, bt = p.y >= height - b;
        if (l || r || t || bt) {
            // Corners reach one caption height along each side, which makes them easier to grab
            // than the border's own thickness would. With a border of 4 and a corner of 19, the
            // point (2, 10) is HTTOPLEFT, while (2, 100) in a window 300 high is HTLEFT.
            bool nearL = p.x < corner, nearR = p.x >= width - corner;
            bool nearT = p.y < corner, nearB = p.y >= height - corner;
            if ((t && nearL) || (l && nearT)) return HTTOPLEFT;
            if ((t && nearR) || (r && nearT)) return HTTOPRIGHT;
            if ((bt && nearL) || (l && nearB)) return HTBOTTOMLEFT;
            if ((bt && nearR) || (r && nearB)) return HTBOTTOMRIGHT;
            if (l) return HTLEFT;
            if (r) return HTRIGHT;
            if (t) return HTTOP;
            return HTBOTTOM;
        }
    }
    if (hasCaption(w)) {
        RECT c = userCaptionRect(w);
        if (PtInRect(&c, p)) {
            if (w->style & WS_SYSMENU) {
                RECT ib = iconBox(w);
                // The icon is tested before the buttons; a press there opens the system menu and a
                // double click closes the window.
                if (hasIcon(w) && PtInRect(&ib, p)) return HTSYSMENU;
                RECT cb = closeBox(w);
                if (PtInRect(&cb, p)) return HTCLOSE;
                RECT mb = maxBox(w);
                if ((w->style & WS_MAXIMIZEBOX) && PtInRect(&mb, p)) return HTMAXBUTTON;
                RECT nb = minBox(w);
                if ((w->style & WS_MINIMIZEBOX) && PtInRect(&nb, p)) return HTMINBUTTON;
            }
            return HTCAPTION;
        }
    }
    if (nc.menu) {
        RECT m = userMenuBarRect(w);
        if (PtInRect(&m, p)) return HTMENU;
    }
    if (w->style & WS_VSCROLL) {
        // The client rectangle already excludes the scroll bars, so the bar lies directly against
        // its right side. WM_NCCALCSIZE and userDrawNonClient use the same placing.
        RECT v = {w->client.right, w->client.top, w->client.right + GetSystemMetrics(SM_CXVSCROLL),
                  w->client.bottom};
        if (PtInRect(&v, p)) return HTVSCROLL;
    }
    if (w->style & WS_HSCROLL) {
        RECT h = {w->client.left, w->client.bottom, w->client.right,
                  w->client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        if (PtInRect(&h, p)) return HTHSCROLL;
    }
    return HTBORDER;
}

// Draws one caption button: kind 0 closes, 1 maximises or restores, any other value minimises. The
// maximized flag matters for kind 1 only.
void drawCaptionButton(HDC dc, RECT r, int kind, bool maximized) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    HPEN old = static_cast<HPEN>(SelectObject(dc, GetStockObject(BLACK_PEN)));
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    switch (kind) {
        case 0:  // close: a cross
            // Each diagonal is drawn twice, one pixel apart, to get a stroke two pixels wide.
            // LineTo leaves out its end point, so the ends lie one pixel beyond the last one
            // drawn.
            for (int d = 0; d < 2; ++d) {
                MoveToEx(dc, cx - 4 + d, cy - 3, nullptr);
                LineTo(dc, cx + 3 + d, cy + 4);
                MoveToEx(dc, cx + 2 + d, cy - 3, nullptr);
                LineTo(dc, cx - 5 + d, cy + 4);
            }
            break;
        case 1:  // maximise or restore: a window
            if (maximized) {
                // Two overlapping frames stand for restore; the single frame below gets a second
                // line under its top to suggest a caption.
                RECT a = {cx - 4, cy - 1, cx + 2, cy + 4};
                FrameRect(dc, &a, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                RECT b = {cx - 2, cy - 4, cx + 4, cy + 1};
                FrameRect(dc, &b, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            } else {
                RECT a = {cx - 5, cy - 4, cx + 4, cy + 4};
                FrameRect(dc, &a, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                MoveToEx(dc, cx - 5, cy - 3, nullptr);
                LineTo(dc, cx + 4, cy - 3);
            }
            break;
        default:  // minimise: a bar
            MoveToEx(dc, cx - 4, cy + 2, nullptr);
            LineTo(dc, cx + 2, cy + 2);
            MoveToEx(dc, cx - 4, cy + 3, nullptr);
            LineTo(dc, cx + 2, cy + 3);
            break;
    }
    // The stock pen was selected over the caller's, which has to be back in place before the DC is
    // used further or released.
    SelectObject(dc, old);
}

// Created on first use and kept for the rest of the run, so repainting a caption does not create a
// new font each time.
HFONT captionFont() {
    static HFONT f = nullptr;
    if (!f)
        f = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    return f;
}

// Draws the trough, the two end buttons and the thumb. With a vertical bar 200 long and 16 thick,
// a range of 0..99 and a page of 10, the track is 168 and the thumb 16. At position 45 the thumb
// starts 16 + 152 * 45 / 90 = 92 pixels down.
void drawScrollBar(HDC dc, RECT r, bool vert, const ScrollState& s) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
    int len = vert ? r.bottom - r.top : r.right - r.left;
    int thick = vert ? r.right - r.left : r.bottom - r.top;
    RECT a = r, b = r;
    if (vert) {
        // In a bar too short for two square buttons each takes half the length, so they never
        // overlap.
        a.bottom = a.top + std::min(thick, len / 2);
        b.top = b.bottom - std::min(thick, len / 2);
    } else {
        a.right = a.left + std::min(thick, len / 2);
        b.left = b.right - std::min(thick, len / 2);
    }
    DrawEdge(dc, &a, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    DrawEdge(dc, &b, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    int track = len - 2 * thick;
    int range = s.maxPos - s.minPos + 1;
    // A short track or an empty range gets no thumb; the range test also keeps the division below
    // away from zero.
    if (track > 8 && range > 0) {
        // The thumb is proportional to the page but at least 8 pixels long; with no page set it is
        // as long as the bar is thick.
        int thumb = s.page > 0 ? std::max(8, track * s.page / range) : thick;
        thumb = std::min(thumb, track);
        // The last reachable position is a page short of the end, so the divisor leaves the page
        // out. In the example above position 90 gives an offset of 152, which puts the thumb
        // against the lower button. The outer max avoids dividing by zero when the page covers the
        // whole range.
        int span = std::max(1, range - std::max(s.page, 1));
        int pos = (track - thumb) * (s.pos - s.minPos) / span;
        // Positions outside the scroll range would push the thumb over the end buttons.
        pos = std::clamp(pos, 0, track - thumb);
        RECT t = r;
        if (vert) {
            t.top = r.top + thick + pos;
            t.bottom = t.top + thumb;
        } else {
            t.left = r.left + thick + pos;
            t.right = t.left + thumb;
        }
        DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
}

// Runs its own message loop until the drag ends, and returns to the sender of WM_SYSCOMMAND only
// then. The hit code says which sides follow the mouse, with HTCAPTION moving the whole window;
// start is the screen position of the press.
void moveSizeLoop(Window* w, LRESULT hit, POINT start) {
    HWND h = hwndOf(w);
    // Each step is computed from this rectangle and the total mouse distance, so clamping in one
    // step does not build up into drift in the next. It is also what Escape goes back to.
    RECT orig = w->rect;
    MINMAXINFO mm = {};
    mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
    if (w->style & WS_CHILD)
        mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMIN), GetSystemMetrics(SM_CYMIN)};
    // The window may change the default limits set above, so this has to come before the loop
    // reads them.
    SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    SetCapture(h);
    SendMessage(h, WM_ENTERSIZEMOVE, 0, 0);
    MSG m;
    bool done = false;
    // Messages dispatched from the loop can destroy the window, so the handle is looked up again
    // on each round.
    while (!done && winFromHandle(h)) {
        // The button may have come up where no window takes the mouse.
        if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000) &&
            !PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE) &&
            !PeekMessage(&m, nullptr, WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK, PM_NOREMOVE))
            break;
        if (!GetMessage(&m, nullptr, 0, 0)) {
            // GetMessage has taken WM_QUIT off the queue; it is posted again with its exit code so
            // that the outer message loop ends as well.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        switch (m.message) {
            case WM_MOUSEMOVE:
            case WM_NCMOUSEMOVE:
            case WM_LBUTTONUP:
            // A button release is handled like a move first, so the window ends up where the
            // button was let go.
            case WM_NCLBUTTONUP: {
                int dx = m.pt.x - start.x, dy = m.pt.y - start.y;
                RECT r = orig;
                if (hit == HTCAPTION) {
                    OffsetRect(&r, dx, dy);
                } else {
                    if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.left += dx;
                    if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.right += dx;
                    if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.top += dy;
                    if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT)
                        r.bottom += dy;
                    // Keeps a side's distance from its opposite side within the limits by shifting
                    // the moving side alone. With right at 300, a minimum of 112 and left dragged
                    // to 250, the length of 50 becomes 112 and left becomes 188.
                    auto clampSide = [](LONG& moving, LONG fixed, int minLen, int maxLen,
                                        bool low) {
                        int len = low ? fixed - moving : moving - fixed;
                        // std::clamp needs its upper bound to be no less than its lower one, and
                        // the window may have supplied limits that cross.
                        len = std::clamp(len, minLen, std::max(minLen, maxLen));
                        moving = low ? fixed - len : fixed + len;
                    };
                    // A changed left side means it is the one being dragged, so the right side
                    // stays fixed. Otherwise the right side is adjusted, even when the drag is
                    // only vertical.
                    if (r.left != orig.left)
                        clampSide(r.left, r.right, mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x, true);
                    else
                        clampSide(r.right, r.left, mm.ptMinTrackSize.x, mm.ptMaxTrackSize.x, false);
                    if (r.top != orig.top)
                        clampSide(r.top, r.bottom, mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y, true);
                    else
                        clampSide(r.bottom, r.top, mm.ptMinTrackSize.y, mm.ptMaxTrackSize.y, false);
                    // The hit codes for sides and corners run in the same order as the WMSZ codes,
                    // which start at 1: HTLEFT becomes 1 and HTBOTTOMRIGHT 8. The handler gets the
                    // rectangle by address and may alter it before it is applied.
                    SendMessage(h, WM_SIZING, static_cast<WPARAM>(hit - HTLEFT + 1),
                                reinterpret_cast<LPARAM>(&r));
                }
                if (hit == HTCAPTION) SendMessage(h, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
                // Skips the call when nothing changed, which spares the window a needless round of
                // position messages.
                if (!EqualRect(&r, &w->rect))
                    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
                if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) done = true;
                break;
            }
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (m.wParam == VK_ESCAPE) {
                    // Escape puts the window back at its original place and size; Return ends the
                    // drag where it stands.
                    SetWindowPos(h, nullptr, orig.left, orig.top, orig.right - orig.left,
                                 orig.bottom - orig.top, SWP_NOZORDER | SWP_NOACTIVATE);
                    done = true;
                } else if (m.wParam == VK_RETURN) {
                    done = true;
                }
                break;
            // Other button presses and key messages are swallowed here, so no window acts on them
            // during the drag.
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_NCLBUTTONDOWN:
            case WM_KEYUP:
            case WM_CHAR:
                break;
            default:
                // Everything else is passed on, so painting and timers go on while the mouse is
                // held.
                TranslateMessage(&m);
                DispatchMessage(&m);
                break;
        }
    }
    // Capture may have gone to another window in the meantime, and that one must keep it.
    if (GetCapture() == h) ReleaseCapture();
    if (winFromHandle(h)) SendMessage(h, WM_EXITSIZEMOVE, 0, 0);
}

// Opens the system menu under the left end of the caption and sends the chosen command back to the
// window. TPM_RETURNCMD makes the call return the item's id, or 0 when the menu was dismissed. The
// window may be gone by then, so its handle is checked again.
void systemMenu(Window* w) {
    HWND h = hwndOf(w);
    HMENU m = GetSystemMenu(h, FALSE);
    if (!m) return;
    RECT wr;
    GetWindowRect(h, &wr);
    RECT c = userCaptionRect(w);
    int id = TrackPopupMenu(m, TPM_RETURNCMD | TPM_LEFTALIGN, wr.left + c.left, wr.top + c.bottom,
                            0, h, nullptr);
    if (id && winFromHandle(h)) SendMessage(h, WM_SYSCOMMAND, static_cast<WPARAM>(id), 0);
}

// Turns a press on a window scroll bar into one scroll message, followed by SB_ENDSCROLL. In a bar
// 200 long with buttons of 16, offset 10 is a line up, 50 a page up, 150 a page down and 184 a
// line down. The half of the bar decides the page direction, not the thumb. The line and page
// codes have the same values for horizontal bars.
void scrollClick(Window* w, LRESULT hit, POINT screen) {
    bool vert = hit == HTVSCROLL;
    RECT wr;
    GetWindowRect(hwndOf(w), &wr);
    int thick = GetSystemMetrics(SM_CXVSCROLL);
    int at = vert ? screen.y - wr.top - w->client.top : screen.x - wr.left - w->client.left;
    int len = vert ? w->client.bottom - w->client.top : w->client.right - w->client.left;
    int code = at < thick          ? SB_LINEUP
               : at >= len - thick ? SB_LINEDOWN
                                   : (at < len / 2 ? SB_PAGEUP : SB_PAGEDOWN);
    UINT msg = vert ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(hwndOf(w), msg, static_cast<WPARAM>(code), 0);
    SendMessage(hwndOf(w), msg, SB_ENDSCROLL, 0);
}

}  // namespace

// Sizes of the border, caption and menu row, from the styles alone apart from the menu. The thick
// frame is tested first because a window with a caption also has the WS_DLGFRAME and WS_BORDER
// bits set.
NcLayout userNcLayout(const Window* w) {
    NcLayout nc = {0, 0, 0};
    if (w->style & WS_THICKFRAME)
        nc.border = GetSystemMetrics(SM_CXFRAME);
    else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME))
        nc.border = GetSystemMetrics(SM_CXDLGFRAME);
    else if (w->style & WS_BORDER)
        nc.border = 1;
    if (hasCaption(w))
        nc.caption =
            isToolWindow(w) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    // Child windows never get a menu row, whatever their menu field holds.
    if (!(w->style & WS_CHILD) && w->menu) nc.menu = userMenuBarHeight(const_cast<Window*>(w));
    return nc;
}

// The caption in window coordinates, one pixel less than nc.caption. That last row is the
// separating line userDrawNonClient fills in: with a border of 4 and a caption of 19 the rectangle
// covers rows 4..21 and the line is row 22. Without a caption the rectangle is empty.
RECT userCaptionRect(const Window* w) {
    NcLayout nc = userNcLayout(w);
    int width = w->rect.right - w->rect.left;
    if (!nc.caption) return {0, 0, 0, 0};
    return {nc.border, nc.border, width - nc.border, nc.border + nc.caption - 1};
}

RECT userMenuBarRect(const Window* w) {
    NcLayout nc = userNcLayout(w);
    int width = w->rect.right - w->rect.left;
    return {nc.border, nc.border + nc.caption, width - nc.border, nc.border + nc.caption + nc.menu};
}

// Draws everything outside the client area, from the outer border inwards. Later steps paint over
// earlier ones: the caption is filled before its icon, buttons and text. A window that is not
// really visible is skipped.
void userDrawNonClient(Window* w) {
    if (!userReallyVisible(w)) return;
    HWND h = hwndOf(w);
    HDC dc = GetWindowDC(h);
    if (!dc) return;
    Dc* d = dcFromHandle(dc);
    // Leave the client area alone.
    RECT cl = w->client;
    OffsetRect(&cl, d->origin.x, d->origin.y);
    int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    NcLayout nc = userNcLayout(w);
    RECT all = {0, 0, width, height};
    if (nc.border >= 3) {
        RECT r = all;
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
        InflateRect(&r, -2, -2);
        HBRUSH b = GetSysColorBrush(w->ncActive ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
        // The raised edge has used the two outer pixels; the rest of the border is filled ring by
        // ring, so a border of 4 needs two rings.
        for (int i = 2; i < nc.border; ++i) {
            FrameRect(dc, &r, b);
            InflateRect(&r, -1, -1);
        }
    } else if (nc.border == 1) {
        FrameRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    if (nc.caption) {
        RECT c = userCaptionRect(w);
        FillRect(dc, &c,
                 GetSysColorBrush(w->ncActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        RECT line = {c.left, c.bottom, c.right, c.bottom + 1};
        FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
        int textLeft = c.left + 3;
        if (hasIcon(w)) {
            RECT ib = iconBox(w);
            HICON icon = w->cls->icon;
            if (icon)
                DrawIcon(dc, ib.left, ib.top, icon);
            else {
                InflateRect(&ib, -2, -2);
                DrawEdge(dc, &ib, EDGE_RAISED, BF_RECT | BF_MIDDLE);
            }
            textLeft = c.left + 20;
        }
        int textRight = c.right - 2;
        if (w->style & WS_SYSMENU) {
            drawCaptionButton(dc, closeBox(w), 0, false);
            textRight = closeBox(w).left - 2;
            if (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
                drawCaptionButton(dc, maxBox(w), 1, (w->style & WS_MAXIMIZE) != 0);
                drawCaptionButton(dc, minBox(w), 2, false);
                // The title ends before the leftmost button, and DrawText shortens it with an
                // ellipsis if it does not fit.
                textRight = minBox(w).left - 2;
            }
        }
        HFONT old = static_cast<HFONT>(SelectObject(dc, captionFont()));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(w->ncActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT tr = {textLeft, c.top, textRight, c.bottom};
        DrawText(dc, w->text.c_str(), -1, &tr,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    if (nc.menu) {
        RECT m = userMenuBarRect(w);
        userDrawMenuBar(w, dc, &m);
    }
    int edge = edgeWidth(w);
    if (edge) {
        // The sunken edge encloses the client area and the scroll bars together, so the rectangle
        // is widened by the bars before it grows by the edge.
        RECT e = w->client;
        if (w->style & WS_VSCROLL) e.right += GetSystemMetrics(SM_CXVSCROLL);
        if (w->style & WS_HSCROLL) e.bottom += GetSystemMetrics(SM_CYHSCROLL);
        InflateRect(&e, edge, edge);
        DrawEdge(dc, &e, edge == 2 ? EDGE_SUNKEN : BDR_SUNKENOUTER, BF_RECT);
    }
    if (w->style & WS_VSCROLL) {
        RECT v = {w->client.right, w->client.top, w->client.right + GetSystemMetrics(SM_CXVSCROLL),
                  w->client.bottom};
        drawScrollBar(dc, v, true, w->vscroll);
    }
    if (w->style & WS_HSCROLL) {
        RECT hs = {w->client.left, w->client.bottom, w->client.right,
                   w->client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        drawScrollBar(dc, hs, false, w->hscroll);
    }
    // With both bars shown, the square where they would meet belongs to neither and is filled
    // separately.
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
        RECT g = {w->client.right, w->client.bottom,
                  w->client.right + GetSystemMetrics(SM_CXVSCROLL),
                  w->client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(dc, &g, GetSysColorBrush(COLOR_BTNFACE));
    }
    gdiReleaseSurfaceDc(dc);  // the frame only: nothing under it to draw again
}

// The menu is built on first request and kept with the window, so changes a caller makes to it
// last. Reverting destroys it and returns nullptr; the next plain call builds a fresh one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    Window* w = winFromHandle(hwnd);
    if (!w) return nullptr;
    if (revert) {
        if (w->sysMenu) userDestroyMenuTree(w->sysMenu);
        w->sysMenu = nullptr;
        return nullptr;
    }
    if (!w->sysMenu) {
        HMENU m = CreatePopupMenu();
        AppendMenu(m, MF_STRING, SC_RESTORE, "&Restore");
        AppendMenu(m, MF_STRING, SC_MOVE, "&Move");
        AppendMenu(m, MF_STRING, SC_SIZE, "&Size");
        AppendMenu(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
        AppendMenu(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
        AppendMenu(m, MF_SEPARATOR, 0, nullptr);
        AppendMenu(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
        w->sysMenu = m;
    }
    return w->sysMenu;
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_NCCREATE:
            return TRUE;
        // Shrinks the window rectangle to the client rectangle. For a 300 by 200 window with a
        // border of 4, a caption of 19, an edge of 2 and a vertical bar of 16, the client area is
        // 6..278 by 25..194. The bars are taken off after the edge, which leaves them inside it.
        case WM_NCCALCSIZE: {
            auto* r = reinterpret_cast<RECT*>(lParam);
            NcLayout nc = userNcLayout(w);
            r->left += nc.border;
            r->right -= nc.border;
            r->top += nc.border + nc.caption + nc.menu;
            r->bottom -= nc.border;
            int e = edgeWidth(w);
            InflateRect(r, -e, -e);
            if (w->style & WS_VSCROLL) r->right -= GetSystemMetrics(SM_CXVSCROLL);
            if (w->style & WS_HSCROLL) r->bottom -= GetSystemMetrics(SM_CYHSCROLL);
            return 0;
        }
        case WM_NCHITTEST:
            return hitTest(
                w, {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
        case WM_NCPAINT:
            userDrawNonClient(w);
            return 0;
        case WM_NCACTIVATE:
            w->ncActive = wParam != 0;
            // Only captions and borders with an activation colour need a redraw; other windows
            // just remember the state.
            if (hasCaption(w) || (w->style & WS_THICKFRAME)) userDrawNonClient(w);
            return TRUE;
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
            return 0;
        case WM_MOUSEACTIVATE:
            // The parent is asked first, and a nonzero answer from it stands.
            if ((w->style & WS_CHILD) && w->parent != gDesktop) {
                LRESULT r = SendMessage(hwndOf(w->parent), WM_MOUSEACTIVATE, wParam, lParam);
                if (r) return r;
            }
            return MA_ACTIVATE;
        case WM_SETCURSOR: {
            // The parent may choose the cursor; a nonzero result means it has, and this window
            // leaves it alone.
            if ((w->style & WS_CHILD) && w->parent != gDesktop)
                if (SendMessage(hwndOf(w->parent), WM_SETCURSOR, wParam, lParam)) return TRUE;
            // Read as signed because HTERROR is negative and would not match its case as an
            // unsigned word.
            SHORT hit = static_cast<SHORT>(LOWORD(lParam));
            switch (hit) {
                case HTCLIENT:
                    if (w->cls->cursor) {
                        SetCursor(w->cls->cursor);
                        return TRUE;
                    }
                    return FALSE;
                case HTLEFT:
                case HTRIGHT:
                    SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
                    return TRUE;
                case HTTOP:
                case HTBOTTOM:
                    SetCursor(LoadCursor(nullptr, IDC_SIZENS));
                    return TRUE;
                case HTTOPLEFT:
                case HTBOTTOMRIGHT:
                    SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
                    return TRUE;
                case HTTOPRIGHT:
                case HTBOTTOMLEFT:
                    SetCursor(LoadCursor(nullptr, IDC_SIZENESW));
                    return TRUE;
                case HTERROR:
                    if (HIWORD(lParam) == WM_LBUTTONDOWN) MessageBeep(0);
                    return FALSE;
                default:
                    SetCursor(LoadCursor(nullptr, IDC_ARROW));
                    return FALSE;
            }
        }
        // Frame presses become system commands sent to the window itself, so its own procedure can
        // step in before the default action. lParam is passed on because the move and size loop
        // needs the point of the press.
        case WM_NCLBUTTONDOWN: {
            POINT pt = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            switch (wParam) {
                case HTCAPTION:
                    SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
                    break;
                case HTLEFT:
                case HTRIGHT:
                case HTTOP:
                case HTTOPLEFT:
                case HTTOPRIGHT:
                case HTBOTTOM:
                case HTBOTTOMLEFT:
                case HTBOTTOMRIGHT:
                    // The side is packed into the low four bits of the command as 1 to 8;
                    // WM_SYSCOMMAND unpacks it. HTBOTTOM, 15, becomes 6, and 6 + 10 - 1 gives 15
                    // again.
                    SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + 1), lParam);
                    break;
                case HTSYSMENU:
                    SendMessage(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lParam);
                    break;
                case HTCLOSE:
                    SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
                    break;
                case HTMINBUTTON:
                    SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
                    break;
                case HTMAXBUTTON:
                    SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE,
                                lParam);
                    break;
                case HTMENU:
                    userMenuBarClick(w, pt.x, pt.y);
                    break;
                case HTVSCROLL:
                case HTHSCROLL:
                    scrollClick(w, static_cast<LRESULT>(wParam), pt);
                    break;
                default:
                    break;
            }
            return 0;
        }
        case WM_NCLBUTTONDBLCLK:
            if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
                SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
            else if (wParam == HTSYSMENU)
                SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
            return 0;
        case WM_SYSCOMMAND: {
            POINT pt = {static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
            // The low four bits carry extra data such as the sizing side, so they are masked off
            // before comparing.
            switch (wParam & 0xFFF0) {
                case SC_MOVE:
                    if (!(w->style & WS_MAXIMIZE)) moveSizeLoop(w, HTCAPTION, pt);
                    break;
                case SC_SIZE:
                    // A low part of zero names no side, and the command then does nothing.
                    if ((wParam & 0xF) && !(w->style & WS_MAXIMIZE))
                        moveSizeLoop(w, static_cast<LRESULT>((wParam & 0xF) + HTLEFT - 1), pt);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(hwnd, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(hwnd, SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(hwnd, SW_RESTORE);
                    break;
                case SC_CLOSE:
                    SendMessage(hwnd, WM_CLOSE, 0, 0);
                    break;
                case SC_MOUSEMENU:
                    systemMenu(w);
                    break;
                case SC_KEYMENU:
                    // lParam holds the key pressed with Alt: a space opens the system menu, other
                    // characters go to the menu bar of the top-level window, and zero does
                    // nothing.
                    if (lParam == ' ')
                        systemMenu(w);
                    else if (lParam)
                        userMenuBarKey(userTopLevel(w) ? userTopLevel(w) : w,
                                       static_cast<char>(lParam));
                    break;
                default:
                    break;
            }
            return 0;
        }
        // Bit 29 of lParam is set while Alt is down. Such characters go to the top-level window,
        // since a child with the focus has no menu bar of its own.
        case WM_SYSCHAR: {
            Window* top = userTopLevel(w);
            if (!top) return 0;
            if (wParam == ' ' && (top->style & WS_SYSMENU) && (lParam & (1 << 29))) {
                SendMessage(hwndOf(top), WM_SYSCOMMAND, SC_KEYMENU, ' ');
                return 0;
            }
            if (lParam & (1 << 29))
                SendMessage(hwndOf(top), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
            return 0;
        }
        case WM_SYSKEYDOWN:
            if (wParam == VK_F4 && (lParam & (1 << 29))) {
                Window* top = userTopLevel(w);
                // Posted rather than sent, so the window closes after the handling of this key has
                // returned.
                if (top) PostMessage(hwndOf(top), WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_PAINT: {
            // Nothing is drawn, but the pair marks the window as painted; without it WM_PAINT
            // would keep coming back.
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            HBRUSH b = w->cls->background;
            // Returning 0 tells the caller that the background has not been erased.
            if (!b) return 0;
            uintptr_t v = reinterpret_cast<uintptr_t>(b);
            // A class may give a system colour index plus one in place of a brush handle:
            // COLOR_WINDOW + 1 is 6 and stands for index 5. Values this small are taken as such
            // indexes.
            if (v <= 25) b = GetSysColorBrush(static_cast<int>(v - 1));
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, b);
            return 1;
        }
        // Dialogs, static texts and buttons get the button face colour as background; edit fields
        // and list boxes below get the window colour. The brush returned belongs to the system,
        // and the caller must not delete it.
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
            SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        case WM_CTLCOLORSCROLLBAR:
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
        case WM_SETTEXT: {
            auto* t = reinterpret_cast<LPCSTR>(lParam);
            w->text = t ? t : "";
            if (hasCaption(w)) userDrawNonClient(w);
            // A window with a counterpart in the display backend must pass its title on as well,
            // or the two would differ.
            if (w->backendWindow)
                if (const DisplayBackend* be = backendCurrent())
                    be->setTitle(hwnd, w->text.c_str());
            return TRUE;
        }
        case WM_GETTEXT: {
            auto* out = reinterpret_cast<LPSTR>(lParam);
            // A size of zero has no room even for the terminator, and subtracting 1 from it below
            // would wrap to a huge length.
            if (!out || wParam == 0) return 0;
            // Long text is cut to leave room for the terminator: "Cursor" in a buffer of 5 yields
            // "Curs" and returns 4.
            size_t n = std::min(w->text.size(), static_cast<size_t>(wParam) - 1);
            memcpy(out, w->text.data(), n);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(w->text.size());
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wParam);
            // The low word of lParam is the caller's request for a redraw.
            if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(w->font);
        // WM_MOVE and WM_SIZE are derived from this message here, so a procedure that handles it
        // without passing it on does not get these two.
        case WM_WINDOWPOSCHANGED: {
            auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
            if (!(wp->flags & SWP_NOMOVE))
                SendMessage(hwnd, WM_MOVE, 0,
                            MAKELONG(w->rect.left + w->client.left, w->rect.top + w->client.top));
            // A frame change can alter the client area while the outer size stays the same, so it
            // counts as a size change too.
            if (!(wp->flags & SWP_NOSIZE) || (wp->flags & SWP_FRAMECHANGED)) {
                WPARAM kind = (w->style & WS_MAXIMIZE)   ? SIZE_MAXIMIZED
                              : (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED
                                                         : SIZE_RESTORED;
                SendMessage(
                    hwnd, WM_SIZE, kind,
                    MAKELONG(w->client.right - w->client.left, w->client.bottom - w->client.top));
            }
            return 0;
        }
        case WM_CONTEXTMENU:
            // Travels up from parent to parent until a window handles it or the top level is
            // reached.
            if ((w->style & WS_CHILD) && w->parent != gDesktop)
                SendMessage(hwndOf(w->parent), msg, wParam, lParam);
            return 0;
        case WM_CANCELMODE:
            if (GetCapture() == hwnd) ReleaseCapture();
            return 0;
        case WM_GETDLGCODE:
            return 0;
        default:
            return 0;
    }
}

// The reverse of WM_NCCALCSIZE: grows a client rectangle to the window that holds it, leaving
// scroll bars out. With a border of 4, a caption of 19, a menu row of 18 and no edge, a client
// area of 0,0,100,100 becomes -4,-41,104,104.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return FALSE;
    Window probe;
    probe.style = style;
    probe.exStyle = exStyle;
    // A window that is neither child nor popup is overlapped and counts as having a caption, even
    // when the style passed in does not say so.
    if (!(style & (WS_CHILD | WS_POPUP))) probe.style |= WS_CAPTION;
    NcLayout nc = userNcLayout(&probe);
    int e = edgeWidth(&probe);
    rect->left -= nc.border + e;
    rect->right += nc.border + e;
    // The menu row comes from the caller's flag and is counted as a single row, since there is no
    // real window whose menu could be measured.
    rect->top -= nc.border + nc.caption + e + (menu ? GetSystemMetrics(SM_CYMENU) : 0);
    rect->bottom += nc.border + e;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}
