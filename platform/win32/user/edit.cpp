// The edit control: single or multi-line text with a selection (anchor and
// caret), left, centred or right-aligned, scrolled so the caret stays in
// view, read-only and length limits, and the EN_* notifications. The text
// is the window text; lines break at "\r\n" (and "\n").
#include "platform/win32/user/control_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// anchor and caret are byte offsets into the window text. The selection is the range between them
// in either order, and it is empty when they are equal. Code that sets them must keep both within
// 0 and the text size, because other functions index the string with them directly.
struct EditState {
    int32_t anchor = 0, caret = 0;
    int32_t scrollX = 0;  // single line: pixels scrolled left
    int32_t topLine = 0;  // multi line: first visible line
    int32_t limit = 30000;
    bool modified = false;
    bool tracking = false;
};

bool multi(const Window* w) {
    return (w->style & ES_MULTILINE) != 0;
}

struct Line {
    int32_t start, length;
};

// Splits the text into offset and length pairs that leave out the line break. The text
// "ab\r\ncd\n" gives {0,2}, {4,2} and {7,0}: a final break opens an empty last line. Empty text
// still gives one line, so callers needn't test for an empty list.
std::vector<Line> lines(const std::string& t, bool isMulti) {
    std::vector<Line> out;
    if (!isMulti) return {{0, static_cast<int32_t>(t.size())}};
    int32_t start = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(t.size()); ++i) {
        if (t[static_cast<size_t>(i)] == '\n') {
            int32_t end = i;
            if (end > start && t[static_cast<size_t>(end - 1)] == '\r') --end;
            out.push_back({start, end - start});
            start = i + 1;
        }
    }
    out.push_back({start, static_cast<int32_t>(t.size()) - start});
    return out;
}

// Searches from the last line backwards for one that starts at or before pos. A position on the
// break itself therefore belongs to the line it ends, and one past the text to the last line.
int32_t lineOf(const std::vector<Line>& ls, int32_t pos) {
    for (int32_t i = static_cast<int32_t>(ls.size()) - 1; i >= 0; --i)
        if (pos >= ls[static_cast<size_t>(i)].start) return i;
    return 0;
}

// One star per byte, so that offsets into the real text are also valid in the shown text.
std::string shown(const Window* w, const std::string& s) {
    if (w->style & ES_PASSWORD) return std::string(s.size(), '*');
    return s;
}

int32_t widthOf(HDC dc, const std::string& s) {
    SIZE sz = {0, 0};
    GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &sz);
    return sz.cx;
}

RECT textRect(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    InflateRect(&r, -1, 0);
    if (r.right < r.left) r.right = r.left;
    return r;
}

// Text wider than the box starts left of it when right-aligned or centred: a width of 140 in 100
// pixels, centred, starts at tr.left - 20. Scrolling isn't included; callers subtract scrollX for
// single-line text.
int32_t lineX(Window* w, HDC dc, const std::string& line, const RECT& tr) {
    int32_t width = widthOf(dc, shown(w, line));
    int32_t avail = tr.right - tr.left;
    if (w->style & ES_RIGHT) return tr.right - width;
    if (w->style & ES_CENTER) return tr.left + (avail - width) / 2;
    return tr.left;
}

int32_t lineHeight(HDC dc) {
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    return tm.tmHeight;
}

// Adjusts scrollX or topLine from the caret, so it must run after a change to the caret or text.
// It doesn't repaint; callers invalidate.
void keepCaretVisible(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<EditState>(hwnd);
    HDC dc = GetDC(hwnd);
    HGDIOBJ of = SelectObject(dc, ctlFont(w));
    RECT tr = textRect(hwnd);
    auto ls = lines(w->text, multi(w));
    int32_t li = lineOf(ls, s->caret);
    if (!multi(w)) {
        if (w->style & (ES_RIGHT | ES_CENTER)) {
            s->scrollX = 0;
        } else {
            int32_t x = widthOf(dc, shown(w, w->text.substr(0, static_cast<size_t>(s->caret))));
            int32_t avail = tr.right - tr.left - 1;
            // Scrolling overshoots by a quarter of the box, so the text doesn't shift on each key.
            // With avail 100 and scrollX 0, a caret at 130 gives 55 and appears at 75; moving it
            // back to 40 then gives 15, where it appears at 25.
            if (x - s->scrollX > avail) s->scrollX = x - avail + avail / 4;
            if (x < s->scrollX) s->scrollX = std::max(0, x - avail / 4);
            if (!(w->style & ES_AUTOHSCROLL)) s->scrollX = 0;
        }
    } else {
        int32_t h = std::max(1, lineHeight(dc));
        // At least one line counts as visible, even in a box lower than the font; with 0, the
        // second test below would put topLine after the caret's line.
        int32_t visible = std::max(1, static_cast<int32_t>((tr.bottom - tr.top) / h));
        if (li < s->topLine) s->topLine = li;
        if (li >= s->topLine + visible) s->topLine = li - visible + 1;
    }
    SelectObject(dc, of);
    ReleaseDC(hwnd, dc);
}

// Call after the text has been edited. State, scroll position and the repaint request are settled
// before the parent is notified, because its handler may read or change the control.
void changed(HWND hwnd) {
    auto* s = ctlState<EditState>(hwnd);
    s->modified = true;
    keepCaretVisible(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
    ctlNotify(hwnd, EN_UPDATE);
    ctlNotify(hwnd, EN_CHANGE);
}

// Puts ins in place of the selection, or at the caret if there is none; an empty ins deletes. It
// neither repaints nor sends EN_CHANGE, so callers follow it with changed().
void replaceSel(HWND hwnd, const std::string& ins) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<EditState>(hwnd);
    int32_t a = std::min(s->anchor, s->caret), b = std::max(s->anchor, s->caret);
    std::string t = ins;
    if (w->style & ES_UPPERCASE)
        for (char& c : t) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (w->style & ES_LOWERCASE)
        for (char& c : t) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    // The selected bytes are about to go, so they count as free room: limit 10, text 9 and
    // selection 3 leave 4, and an insertion of 6 is cut to 4. Room can be negative after the limit
    // was lowered, hence the max with 0 below.
    int32_t room = s->limit - (static_cast<int32_t>(w->text.size()) - (b - a));
    if (static_cast<int32_t>(t.size()) > room) {
        t.resize(static_cast<size_t>(std::max(0, room)));
        ctlNotify(hwnd, EN_MAXTEXT);
    }
    w->text.replace(static_cast<size_t>(a), static_cast<size_t>(b - a), t);
    s->anchor = s->caret = a + static_cast<int32_t>(t.size());
}

// Turns a client point into the offset of the nearest character boundary. It measures prefixes the
// same way as paintEdit, so a click lands where the caret is then drawn.
int32_t posFromPoint(HWND hwnd, int32_t px, int32_t py) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<EditState>(hwnd);
    HDC dc = GetDC(hwnd);
    HGDIOBJ of = SelectObject(dc, ctlFont(w));
    RECT tr = textRect(hwnd);
    auto ls = lines(w->text, multi(w));
    int32_t li = 0;
    if (multi(w)) {
        int32_t h = std::max(1, lineHeight(dc));
        // Points outside the text snap to the first or last line. While dragging, a point below
        // the box gives a line after the visible ones, and moveCaret then scrolls to it.
        li = std::clamp(s->topLine + (py - tr.top) / h, 0, static_cast<int32_t>(ls.size()) - 1);
    }
    const Line& l = ls[static_cast<size_t>(li)];
    std::string line = w->text.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.length));
    int32_t x0 = lineX(w, dc, line, tr) - (multi(w) ? 0 : s->scrollX);
    int32_t best = 0;
    for (int32_t i = 0; i <= l.length; ++i) {
        int32_t x = x0 + widthOf(dc, shown(w, line.substr(0, static_cast<size_t>(i))));
        if (x <= px) best = i;
        if (i > 0) {
            int32_t prev = x0 + widthOf(dc, shown(w, line.substr(0, static_cast<size_t>(i - 1))));
            // The midpoint decides: between boundaries at 20 and 28, px 23 takes the left one and
            // px 24 the right.
            if (px >= prev && px < x) best = (px - prev) * 2 >= (x - prev) ? i : i - 1;
        }
    }
    SelectObject(dc, of);
    ReleaseDC(hwnd, dc);
    return l.start + best;
}

void paintEdit(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<EditState>(hwnd);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HGDIOBJ of = SelectObject(dc, ctlFont(w));
    bool grey = (w->style & (ES_READONLY | WS_DISABLED)) != 0;
    HBRUSH bg = ctlColors(hwnd, dc, grey ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    // The whole client area is filled here because WM_ERASEBKGND draws nothing.
    FillRect(dc, &r, bg ? bg : GetSysColorBrush(COLOR_WINDOW));
    if (w->style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT tr = textRect(hwnd);
    auto ls = lines(w->text, multi(w));
    int32_t h = lineHeight(dc);
    bool focused = GetFocus() == hwnd;
    int32_t sa = std::min(s->anchor, s->caret), sb = std::max(s->anchor, s->caret);
    int32_t y = tr.top;
    if (!multi(w)) y = tr.top + (tr.bottom - tr.top - h) / 2;
    for (size_t i = static_cast<size_t>(multi(w) ? s->topLine : 0); i < ls.size() && y < tr.bottom;
         ++i) {
        const Line& l = ls[i];
        std::string line =
            shown(w, w->text.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.length)));
        int32_t x = lineX(w, dc, line, tr) - (multi(w) ? 0 : s->scrollX);
        HRGN clip = CreateRectRgn(tr.left, tr.top, tr.right, tr.bottom);
        SelectClipRgn(dc, clip);
        TextOut(dc, x, y, line.c_str(), static_cast<int>(line.size()));
        // The selection, drawn inverted over the text, while focused.
        if (focused && sa != sb) {
            // Cuts the selection to this line; a line outside it gets a == b and draws nothing.
            // For "ab\r\ncd" with offsets 1 to 5 selected, the two lines give 1 to 2 and 0 to 1,
            // so b and c are inverted.
            int32_t a = std::clamp(sa - l.start, 0, l.length),
                    b = std::clamp(sb - l.start, 0, l.length);
            if (a < b) {
                RECT sel = {x + widthOf(dc, line.substr(0, static_cast<size_t>(a))), y,
                            x + widthOf(dc, line.substr(0, static_cast<size_t>(b))), y + h};
                InvertRect(dc, &sel);
            }
        }
        // The caret is a one-pixel bar painted here, not a system caret, so it appears and goes
        // only through a repaint. The upper bound includes the line's end, where typing continues.
        if (focused && s->caret >= l.start && s->caret <= l.start + l.length && sa == sb) {
            int32_t cx = x + widthOf(dc, line.substr(0, static_cast<size_t>(s->caret - l.start)));
            RECT c = {cx, y, cx + 1, y + h};
            InvertRect(dc, &c);
        }
        SelectClipRgn(dc, nullptr);
        DeleteObject(clip);
        y += h;
    }
    SelectObject(dc, of);
    EndPaint(hwnd, &ps);
}

// Accepts any pos, so callers may pass caret - 1 at the start of the text or caret + 1 at its end.
// With extend the anchor stays and the selection follows the caret; without it the selection
// collapses.
void moveCaret(HWND hwnd, int32_t pos, bool extend) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<EditState>(hwnd);
    pos = std::clamp(pos, 0, static_cast<int32_t>(w->text.size()));
    // Never stop between \r and \n.
    if (pos > 0 && pos < static_cast<int32_t>(w->text.size()) &&
        w->text[static_cast<size_t>(pos)] == '\n' && w->text[static_cast<size_t>(pos - 1)] == '\r')
        pos += pos > s->caret ? 1 : -1;
    // Assigned only now, since the test above needs the old caret for the direction: in
    // "ab\r\ncd", a step to 3 goes on to 4 when coming from 2, and back to 2 when coming from 4.
    s->caret = pos;
    if (!extend) s->anchor = pos;
    keepCaretVisible(hwnd);
    InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

LRESULT CALLBACK editProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    auto* s = ctlState<EditState>(hwnd);
    switch (msg) {
        case WM_NCCREATE:
            // s was read before the state was attached, so this case must not use it.
            ctlAttach<EditState>(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_PAINT:
            paintEdit(hwnd);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_GETDLGCODE:
            // DLGC_WANTALLKEYS lets Enter and Tab reach a multi-line control instead of being
            // taken by the dialog.
            return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
                   (multi(w) ? DLGC_WANTALLKEYS : 0);
        case WM_SETTEXT: {
            auto* t = reinterpret_cast<LPCSTR>(lParam);
            w->text = t ? t : "";
            if (static_cast<int32_t>(w->text.size()) > s->limit)
                w->text.resize(static_cast<size_t>(s->limit));
            s->anchor = s->caret = 0;
            s->scrollX = 0;
            s->topLine = 0;
            s->modified = false;
            InvalidateRect(hwnd, nullptr, TRUE);
            // Notifies directly instead of through changed(), which would set modified again.
            ctlNotify(hwnd, EN_UPDATE);
            ctlNotify(hwnd, EN_CHANGE);
            return TRUE;
        }
        case WM_SETFOCUS:
            // The caret and selection are drawn only with the focus, so gaining or losing it needs
            // a repaint.
            InvalidateRect(hwnd, nullptr, TRUE);
            ctlNotify(hwnd, EN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            InvalidateRect(hwnd, nullptr, TRUE);
            ctlNotify(hwnd, EN_KILLFOCUS);
            return 0;
        case WM_ENABLE:
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            SetFocus(hwnd);
            // Mouse coordinates are signed 16-bit values: during a captured drag, a point left of
            // or above the window is negative, and without the cast it would read as about 65000.
            int32_t pos = posFromPoint(hwnd, static_cast<SHORT>(LOWORD(lParam)),
                                       static_cast<SHORT>(HIWORD(lParam)));
            if (msg == WM_LBUTTONDBLCLK) {
                // A double click selects the run of non-space characters around pos. In "foo bar"
                // at 5, the ends go to 4 and 7; moveCaret is called with extend so that the anchor
                // set here survives.
                int32_t a = pos, b = pos;
                while (a > 0 &&
                       !isspace(static_cast<unsigned char>(w->text[static_cast<size_t>(a - 1)])))
                    --a;
                while (b < static_cast<int32_t>(w->text.size()) &&
                       !isspace(static_cast<unsigned char>(w->text[static_cast<size_t>(b)])))
                    ++b;
                s->anchor = a;
                moveCaret(hwnd, b, true);
                return 0;
            }
            moveCaret(hwnd, pos, (wParam & MK_SHIFT) != 0);
            s->tracking = true;
            // Capture keeps the moves and the button release coming when the pointer leaves the
            // window; without it tracking could stay set.
            SetCapture(hwnd);
            return 0;
        }
        case WM_MOUSEMOVE:
            if (s->tracking)
                moveCaret(hwnd,
                          posFromPoint(hwnd, static_cast<SHORT>(LOWORD(lParam)),
                                       static_cast<SHORT>(HIWORD(lParam))),
                          true);
            return 0;
        case WM_LBUTTONUP:
            if (s->tracking) {
                s->tracking = false;
                ReleaseCapture();
            }
            return 0;
        case WM_KEYDOWN: {
            bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
            auto ls = lines(w->text, multi(w));
            int32_t li = lineOf(ls, s->caret);
            switch (wParam) {
                case VK_LEFT:
                    // An arrow without Shift first collapses a selection to the edge on its side
                    // and doesn't step beyond it.
                    moveCaret(hwnd,
                              s->anchor != s->caret && !shift ? std::min(s->anchor, s->caret)
                                                              : s->caret - 1,
                              shift);
                    break;
                case VK_RIGHT:
                    moveCaret(hwnd,
                              s->anchor != s->caret && !shift ? std::max(s->anchor, s->caret)
                                                              : s->caret + 1,
                              shift);
                    break;
                case VK_HOME:
                    moveCaret(hwnd, ctrl ? 0 : ls[static_cast<size_t>(li)].start, shift);
                    break;
                case VK_END:
                    moveCaret(hwnd,
                              ctrl ? static_cast<int32_t>(w->text.size())
                                   : ls[static_cast<size_t>(li)].start +
                                         ls[static_cast<size_t>(li)].length,
                              shift);
                    break;
                case VK_UP:
                case VK_DOWN:
                    if (multi(w)) {
                        // The column is counted in characters, not pixels, and is cut to the
                        // target line: from column 5 to a line of 2 it becomes 2. The old column
                        // isn't remembered for the next step.
                        int32_t col = s->caret - ls[static_cast<size_t>(li)].start;
                        int32_t nl = std::clamp(li + (wParam == VK_UP ? -1 : 1), 0,
                                                static_cast<int32_t>(ls.size()) - 1);
                        moveCaret(hwnd,
                                  ls[static_cast<size_t>(nl)].start +
                                      std::min(col, ls[static_cast<size_t>(nl)].length),
                                  shift);
                    }
                    break;
                case VK_DELETE:
                    if (w->style & ES_READONLY) break;
                    if (s->anchor == s->caret) {
                        if (s->caret >= static_cast<int32_t>(w->text.size())) break;
                        s->caret += (w->text[static_cast<size_t>(s->caret)] == '\r' &&
                                     s->caret + 1 < static_cast<int32_t>(w->text.size()))
                                        ? 2
                                        : 1;
                    }
                    replaceSel(hwnd, "");
                    changed(hwnd);
                    break;
                default:
                    break;
            }
            return 0;
        }
        case WM_CHAR: {
            if (w->style & ES_READONLY) return 0;
            char c = static_cast<char>(wParam);
            if (c == '\b') {
                if (s->anchor == s->caret) {
                    if (s->caret == 0) return 0;
                    // Backspace makes a selection of the previous character for replaceSel to
                    // remove; both bytes of a \r\n go together, so no lone \r is left behind.
                    s->anchor = s->caret - ((s->caret >= 2 &&
                                             w->text[static_cast<size_t>(s->caret - 1)] == '\n' &&
                                             w->text[static_cast<size_t>(s->caret - 2)] == '\r')
                                                ? 2
                                                : 1);
                }
                replaceSel(hwnd, "");
                changed(hwnd);
                return 0;
            }
            if (c == '\r') {
                if (!multi(w)) return 0;
                replaceSel(hwnd, "\r\n");
                changed(hwnd);
                return 0;
            }
            if (c == 1) {  // Ctrl+A
                s->anchor = 0;
                moveCaret(hwnd, static_cast<int32_t>(w->text.size()), true);
                return 0;
            }
            // Drops the control codes not handled above. The unsigned cast matters where char is
            // signed: 0xE9 would otherwise be negative and be dropped too.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return 0;
            if (c == '\t' && !multi(w)) return 0;
            if ((w->style & ES_NUMBER) && !isdigit(static_cast<unsigned char>(c))) {
                MessageBeep(0);
                return 0;
            }
            replaceSel(hwnd, std::string(1, c));
            changed(hwnd);
            return 0;
        }
        case EM_GETSEL: {
            DWORD a = static_cast<DWORD>(std::min(s->anchor, s->caret)),
                  b = static_cast<DWORD>(std::max(s->anchor, s->caret));
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
            // The result packs two 16-bit halves, so offsets above 65535 are whole only in the
            // optional outputs.
            return MAKELONG(a, b);
        }
        case EM_SETSEL: {
            int32_t n = static_cast<int32_t>(w->text.size());
            int32_t a = static_cast<int32_t>(wParam), b = static_cast<int32_t>(lParam);
            // A start of -1 removes the selection without moving the caret; an end that is
            // negative or too large means the end of the text. With 5 characters, (0, -1) selects
            // 0 to 5 and (2, 99) selects 2 to 5.
            if (a == -1) {
                s->anchor = s->caret;
            } else {
                if (b < 0 || b > n) b = n;
                a = std::clamp(a, 0, n);
                s->anchor = a;
                s->caret = b;
            }
            keepCaretVisible(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case EM_REPLACESEL:
            replaceSel(hwnd, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
            changed(hwnd);
            return 0;
        case EM_LIMITTEXT:
            // Zero asks for the largest limit. The cap keeps the value within int32_t, and text
            // already longer than the new limit isn't cut.
            s->limit =
                wParam ? static_cast<int32_t>(std::min<WPARAM>(wParam, 0x7FFFFFFE)) : 0x7FFFFFFE;
            return 0;
        case EM_SETREADONLY:
            if (wParam)
                w->style |= ES_READONLY;
            else
                w->style &= ~ES_READONLY;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case EM_GETMODIFY:
            return s->modified;
        case EM_SETMODIFY:
            s->modified = wParam != 0;
            return 0;
        case EM_SCROLLCARET:
            keepCaretVisible(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case EM_GETLINECOUNT:
            return static_cast<LRESULT>(lines(w->text, multi(w)).size());
        case EM_LINEINDEX: {
            auto ls = lines(w->text, multi(w));
            // A wParam of -1 stands for the caret's line; a line that doesn't exist gives -1.
            int32_t li = static_cast<int32_t>(wParam) == -1 ? lineOf(ls, s->caret)
                                                            : static_cast<int32_t>(wParam);
            if (li < 0 || li >= static_cast<int32_t>(ls.size())) return -1;
            return ls[static_cast<size_t>(li)].start;
        }
        case EM_LINEFROMCHAR: {
            auto ls = lines(w->text, multi(w));
            int32_t pos =
                static_cast<int32_t>(wParam) == -1 ? s->caret : static_cast<int32_t>(wParam);
            return lineOf(ls, pos);
        }
        case EM_LINELENGTH: {
            // wParam is a character offset here, not a line number, and the length excludes the
            // line break.
            auto ls = lines(w->text, multi(w));
            int32_t pos =
                static_cast<int32_t>(wParam) == -1 ? s->caret : static_cast<int32_t>(wParam);
            return ls[static_cast<size_t>(lineOf(ls, pos))].length;
        }
        case EM_GETLINE: {
            auto ls = lines(w->text, multi(w));
            if (wParam >= ls.size() || !lParam) return 0;
            auto* buf = reinterpret_cast<char*>(lParam);
            // On entry the first two bytes of the buffer hold its capacity, which must be read
            // before the text overwrites them. The copy isn't zero-terminated; the caller goes by
            // the returned length.
            WORD max;
            memcpy(&max, buf, 2);
            const Line& l = ls[wParam];
            int32_t n = std::min<int32_t>(l.length, max);
            memcpy(buf, w->text.data() + l.start, static_cast<size_t>(n));
            return n;
        }
        case EM_CANUNDO:
            return FALSE;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
