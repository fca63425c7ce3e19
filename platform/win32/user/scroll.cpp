// Scroll bars: the scroll state of windows (WS_HSCROLL/WS_VSCROLL, drawn in
// the non-client area) and the SCROLLBAR control, which tells its parent
// WM_HSCROLL/WM_VSCROLL with its own handle in lParam.
#include "platform/win32/user/control_internal.h"

#include <algorithm>

namespace {

// Finds the state that the functions below share. The SB_CTL cast is unchecked, so that value
// needs a window whose control data is a ScrollState. Values other than SB_CTL and SB_HORZ yield
// the vertical state.
ScrollState* stateOf(HWND hwnd, int bar) {
    Window* w = winFromHandle(hwnd);
    if (!w) return nullptr;
    if (bar == SB_CTL) return static_cast<ScrollState*>(w->control);
    return bar == SB_HORZ ? &w->hscroll : &w->vscroll;
}

// The last position is the one that shows the final page: range 0..99 with page 10 stops at 99 - 9
// = 90. A page larger than the range would put the upper bound below minPos, which std::clamp does
// not allow, so the bound is raised to minPos.
void clampPos(ScrollState* s) {
    int32_t maxPos = s->maxPos - std::max(0, s->page - 1);
    s->pos = std::clamp(s->pos, s->minPos, std::max(s->minPos, maxPos));
}

// A control is marked for a later WM_PAINT without erasing, since scrollDraw fills the whole bar.
// A window's own bars lie outside the client area, so they go through the non-client drawing
// instead.
void redraw(HWND hwnd, int bar) {
    Window* w = winFromHandle(hwnd);
    if (!w) return;
    if (bar == SB_CTL)
        InvalidateRect(hwnd, nullptr, FALSE);
    else
        userDrawNonClient(w);
}

bool vertical(const Window* w) {
    return (w->style & SBS_VERT) != 0;
}

}  // namespace

// The layout computed here must match scrollPart, or clicks would land on a different part from
// the one drawn.
void scrollDraw(HDC dc, RECT r, bool vert, const ScrollState& s) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
    int len = vert ? r.bottom - r.top : r.right - r.left;
    int thick = vert ? r.right - r.left : r.bottom - r.top;
    // On a bar shorter than two square buttons, the two arrows split the length and no track is
    // left.
    int arrow = std::min(thick, len / 2);
    RECT a = r, b = r;
    if (vert) {
        a.bottom = a.top + arrow;
        b.top = b.bottom - arrow;
    } else {
        a.right = a.left + arrow;
        b.left = b.right - arrow;
    }
    DrawEdge(dc, &a, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    DrawEdge(dc, &b, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    int track = len - 2 * arrow;
    int range = s.maxPos - s.minPos + 1;
    if (track > 8 && range > 0) {
        // With length 200, thickness 16, range 0..99 and page 10, the track is 200 - 32 = 168 and
        // the thumb 168 * 10 / 100 = 16 pixels. The minimum of 8 keeps the thumb big enough to
        // grab; without a page it is as long as the bar is thick.
        int thumb = s.page > 0 ? std::max(8, track * s.page / range) : thick;
        thumb = std::min(thumb, track);
        // The span is the count of steps that clampPos allows, here 100 - 10 = 90, so position 90
        // puts the thumb at 168 - 16 = 152, flush with the far arrow. The lower bound of 1 avoids
        // a division by zero when the page fills the range.
        int span = std::max(1, range - std::max(s.page, 1));
        int pos = std::clamp((track - thumb) * (s.pos - s.minPos) / span, 0, track - thumb);
        RECT t = r;
        if (vert) {
            t.top = r.top + arrow + pos;
            t.bottom = t.top + thumb;
        } else {
            t.left = r.left + arrow + pos;
            t.right = t.left + thumb;
        }
        DrawEdge(dc, &t, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    }
}

// Turns a coordinate along the bar into an SB_ code. With the numbers used in scrollDraw and
// position 45, the thumb covers 92 to 107: 50 is a page up, 100 the thumb, 150 a page down and 190
// the far arrow. The codes serve horizontal bars too, because the left/right names have the same
// values.
int scrollPart(int at, int len, int thick, const ScrollState& s) {
    int arrow = std::min(thick, len / 2);
    if (at < arrow) return SB_LINEUP;
    if (at >= len - arrow) return SB_LINEDOWN;
    int track = len - 2 * arrow;
    int range = s.maxPos - s.minPos + 1;
    int thumb = s.page > 0 ? std::max(8, track * s.page / std::max(1, range)) : thick;
    thumb = std::min(thumb, track);
    int span = std::max(1, range - std::max(s.page, 1));
    int pos = arrow + std::clamp((track - thumb) * (s.pos - s.minPos) / span, 0,
                                 std::max(0, track - thumb));
    if (at < pos) return SB_PAGEUP;
    if (at >= pos + thumb) return SB_PAGEDOWN;
    return SB_THUMBTRACK;
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redrawNow) {
    ScrollState* s = stateOf(hwnd, bar);
    if (!s || !info) return 0;
    if (info->fMask & SIF_RANGE) {
        s->minPos = info->nMin;
        // A maximum below the minimum is raised to it, so the range holds at least one position.
        s->maxPos = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) s->page = static_cast<int32_t>(info->nPage);
    if (info->fMask & SIF_POS) s->pos = info->nPos;
    // Clamping waits until range, page and position are all stored, because the limit depends on
    // the three together. Fields left out of fMask keep their old values. The caller gets the
    // position after clamping, not the one it asked for.
    clampPos(s);
    if (redrawNow) redraw(hwnd, bar);
    return s->pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
    ScrollState* s = stateOf(hwnd, bar);
    if (!s || !info) return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = s->minPos;
        info->nMax = s->maxPos;
    }
    if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(s->page);
    if (info->fMask & SIF_POS) info->nPos = s->pos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s->pos;
    return TRUE;
}

// Returns the position from before the change, unlike SetScrollInfo, which returns the new one. A
// result of 0 may also mean that there is no state.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redrawNow) {
    ScrollState* s = stateOf(hwnd, bar);
    if (!s) return 0;
    int old = s->pos;
    s->pos = pos;
    clampPos(s);
    if (redrawNow) redraw(hwnd, bar);
    return old;
}

int GetScrollPos(HWND hwnd, int bar) {
    ScrollState* s = stateOf(hwnd, bar);
    return s ? s->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redrawNow) {
    ScrollState* s = stateOf(hwnd, bar);
    if (!s) return FALSE;
    s->minPos = minPos;
    s->maxPos = std::max(minPos, maxPos);
    clampPos(s);
    if (redrawNow) redraw(hwnd, bar);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos) {
    ScrollState* s = stateOf(hwnd, bar);
    if (!s) return FALSE;
    if (minPos) *minPos = s->minPos;
    if (maxPos) *maxPos = s->maxPos;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
    Window* w = winFromHandle(hwnd);
    if (!w) return FALSE;
    if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    DWORD bits = bar == SB_HORZ   ? WS_HSCROLL
                 : bar == SB_VERT ? WS_VSCROLL
                                  : (WS_HSCROLL | WS_VSCROLL);
    DWORD style = show ? (w->style | bits) : (w->style & ~bits);
    // Touching the frame costs a new layout and repaint, so an unchanged style skips it.
    // SWP_FRAMECHANGED makes the window recompute its client area, whose size depends on the bars.
    if (style != w->style) {
        w->style = style;
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return TRUE;
}

LRESULT CALLBACK scrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    // This is read before WM_NCCREATE attaches the state, so that case must not use s. The later
    // cases rely on the attachment having been made.
    auto* s = static_cast<ScrollState*>(w->control);
    UINT notify = vertical(w) ? WM_VSCROLL : WM_HSCROLL;
    switch (msg) {
        case WM_NCCREATE:
            ctlAttach<ScrollState>(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_ERASEBKGND:
            // Claims the background as erased, because scrollDraw paints the full client area;
            // erasing first would only flicker.
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            scrollDraw(dc, r, vertical(w), *s);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_LBUTTONDOWN:
        // A quick second press arrives as a double click, so it is handled like a press and no
        // step is lost.
        case WM_LBUTTONDBLCLK: {
            RECT r;
            GetClientRect(hwnd, &r);
            int at = vertical(w) ? static_cast<SHORT>(HIWORD(lParam))
                                 : static_cast<SHORT>(LOWORD(lParam));
            int len = vertical(w) ? r.bottom : r.right, thick = vertical(w) ? r.right : r.bottom;
            int part = scrollPart(at, len, thick, *s);
            HWND parent = GetParent(hwnd);
            if (part == SB_THUMBTRACK) {
                SetCapture(hwnd);
                // The property marks a drag between messages; its value just has to be non-null
                // for the GetProp test below. Capture keeps mouse messages coming when the pointer
                // leaves the bar.
                SetProp(hwnd, "vlx.drag", reinterpret_cast<HANDLE>(1));
                return 0;
            }
            SendMessage(parent, notify, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(hwnd));
            SendMessage(parent, notify, SB_ENDSCROLL, reinterpret_cast<LPARAM>(hwnd));
            return 0;
        }
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
            if (GetProp(hwnd, "vlx.drag")) {
                RECT r;
                GetClientRect(hwnd, &r);
                // The cast to SHORT keeps the sign: under capture the pointer can be left of or
                // above the bar, and 0xFFFB must read as -5, not 65531.
                int at = vertical(w) ? static_cast<SHORT>(HIWORD(lParam))
                                     : static_cast<SHORT>(LOWORD(lParam));
                int len = vertical(w) ? r.bottom : r.right,
                    thick = vertical(w) ? r.right : r.bottom;
                int arrow = std::min(thick, len / 2), track = std::max(1, len - 2 * arrow);
                // Maps the pointer to the range: at 100 on a bar of length 200 and thickness 16,
                // over 0..99, this gives 84 * 99 / 168 = 49. The state itself is not changed here;
                // the thumb moves when the parent sets the position in answer.
                int pos = s->minPos +
                          (std::clamp(at - arrow, 0, track) * (s->maxPos - s->minPos)) / track;
                HWND parent = GetParent(hwnd);
                SendMessage(parent, notify,
                            MAKELONG(msg == WM_LBUTTONUP ? SB_THUMBPOSITION : SB_THUMBTRACK, pos),
                            reinterpret_cast<LPARAM>(hwnd));
                if (msg == WM_LBUTTONUP) {
                    // The mark is removed before the capture is released, so a mouse message
                    // handled during the release no longer counts as a drag.
                    RemoveProp(hwnd, "vlx.drag");
                    ReleaseCapture();
                    SendMessage(parent, notify, SB_ENDSCROLL, reinterpret_cast<LPARAM>(hwnd));
                }
            }
            return 0;
        case SBM_SETPOS: {
            int old = s->pos;
            s->pos = static_cast<int32_t>(wParam);
            clampPos(s);
            if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
            return old;
        }
        case SBM_GETPOS:
            return s->pos;
        case SBM_SETRANGE:
        case SBM_SETRANGEREDRAW:
            s->minPos = static_cast<int32_t>(wParam);
            s->maxPos = std::max(s->minPos, static_cast<int32_t>(lParam));
            clampPos(s);
            if (msg == SBM_SETRANGEREDRAW) InvalidateRect(hwnd, nullptr, FALSE);
            return s->pos;
        case SBM_GETRANGE:
            // Both parameters carry pointers here, and either may be null if the caller wants one
            // end of the range.
            if (wParam) *reinterpret_cast<int*>(wParam) = s->minPos;
            if (lParam) *reinterpret_cast<int*>(lParam) = s->maxPos;
            return 0;
        case SBM_SETSCROLLINFO:
            return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lParam),
                                 static_cast<BOOL>(wParam));
        case SBM_GETSCROLLINFO:
            return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam));
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
