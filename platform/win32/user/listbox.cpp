// The list box: items with texts and data words, one selection, a top
// index scrolled by its vertical scroll bar, sorted or in insertion order,
// drawn by itself or by its owner (WM_MEASUREITEM, WM_DRAWITEM).
#include "platform/win32/user/control_internal.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

// Keeps the items in ListData, which knows nothing of windows, and wraps it in a window procedure
// that holds the scroll position and row height per window. User input runs through selectUser,
// which moves the selection, scrolls it into view, repaints and then notifies; the LB_ messages
// change the same state without notifying. Code that changes the items or the top index calls
// updateScroll afterwards so that the scroll bar agrees. The same procedure serves as a combo
// drop-down once listBoxSetNotify has named an owner, which redirects notifications and owner
// drawing.
int32_t ListData::add(const char* text, ULONG_PTR data) {
    ListItem it{hasStrings && text ? text : "", data};
    // Without strings the caller's pointer is itself the item's data word; it is not read as text,
    // and the data argument is ignored.
    if (!hasStrings) it.data = reinterpret_cast<ULONG_PTR>(text);
    if (!sorted) {
        items.push_back(it);
        return static_cast<int32_t>(items.size()) - 1;
    }
    // upper_bound places a new item behind its equals, ignoring case: adding "B" to a, b, b gives
    // index 3. In a list without strings all texts are empty and compare equal, so items stay in
    // insertion order.
    auto pos =
        std::upper_bound(items.begin(), items.end(), it, [](const ListItem& a, const ListItem& b) {
            return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
        });
    int32_t at = static_cast<int32_t>(pos - items.begin());
    items.insert(pos, it);
    // Keeps the selection on the same item when one lands at or before it. With no selection, sel
    // is -1 and stays below at.
    if (sel >= at) ++sel;
    return at;
}

// Inserts at the given place even in a sorted list. An index below 0 or past the end appends, so
// -1 means "at the end".
int32_t ListData::insert(int32_t at, const char* text, ULONG_PTR data) {
    if (at < 0 || at > static_cast<int32_t>(items.size())) at = static_cast<int32_t>(items.size());
    ListItem it{hasStrings && text ? text : "",
                hasStrings ? data : reinterpret_cast<ULONG_PTR>(text)};
    items.insert(items.begin() + at, it);
    if (sel >= at) ++sel;
    return at;
}

// The caller provides the room: the text length plus one byte for the terminator, or one ULONG_PTR
// in a list without strings. The count returned for a text leaves the terminator out. The index is
// unsigned, so a negative one turns huge and fails the range check.
LRESULT ListData::copyText(WPARAM i, LPARAM dest) const {
    if (i >= items.size() || !dest) return -1;
    if (!hasStrings) {
        memcpy(reinterpret_cast<void*>(dest), &items[i].data, sizeof(ULONG_PTR));
        return sizeof(ULONG_PTR);
    }
    strcpy(reinterpret_cast<char*>(dest), items[i].text.c_str());
    return static_cast<LRESULT>(items[i].text.size());
}

LRESULT ListData::textLength(WPARAM i) const {
    if (i >= items.size()) return -1;
    return static_cast<LRESULT>(items[i].text.size());
}

// Searches circularly, ignoring case, starting behind after and testing that item last. With 3
// items, after = 1 tries 2, 0, 1, and after = -1 tries 0, 1, 2. A search that is not exact
// compares only the first len characters, so text acts as a prefix.
int32_t ListData::find(int32_t after, const char* text, bool exact) const {
    int32_t n = static_cast<int32_t>(items.size());
    if (!text || n == 0) return LB_ERR;
    size_t len = strlen(text);
    for (int32_t k = 1; k <= n; ++k) {
        int32_t i = ((after < 0 ? -1 : after) + k) % n;
        const std::string& t = items[static_cast<size_t>(i)].text;
        if (exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, len) == 0)
            return i;
    }
    return LB_ERR;
}

// An index outside the items is allowed: an owner then gets a data word of 0, and the built-in
// drawing leaves just the background. Under owner drawing nothing is painted here, not even the
// focus rectangle; the owner learns of it through ODS_FOCUS.
void listDrawItem(HWND list, HDC dc, const ListData& d, int32_t index, RECT r, bool selected,
                  bool focus, HWND notifyTo, UINT ctlType, UINT ctlId, bool ownerDraw) {
    if (ownerDraw) {
        DRAWITEMSTRUCT di = {
            ctlType,
            ctlId,
            static_cast<UINT>(index),
            ODA_DRAWENTIRE,
            static_cast<UINT>((selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0)),
            list,
            dc,
            r,
            index >= 0 && index < static_cast<int32_t>(d.items.size())
                ? d.items[static_cast<size_t>(index)].data
                : 0};
        SendMessage(notifyTo, WM_DRAWITEM, ctlId, reinterpret_cast<LPARAM>(&di));
        return;
    }
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (index >= 0 && index < static_cast<int32_t>(d.items.size())) {
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT t = r;
        t.left += 2;
        DrawText(dc, d.items[static_cast<size_t>(index)].text.c_str(), -1, &t,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (focus) DrawFocusRect(dc, &r);
}

namespace {

struct ListBoxState {
    ListData d;
    // Index of the item drawn in the first row.
    int32_t top = 0;
    // Row height in pixels, shared by all rows; 0 means it has not been measured yet.
    int32_t itemH = 0;
    HWND notify = nullptr;  // the owner that gets notifications (combo drop-downs)
};

bool ownerDrawn(const Window* w) {
    return (w->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

// Measures on first use and keeps the result, so the owner is asked just once and for one height
// that serves every row. An answer of 0 leaves the text height in place.
int32_t itemHeight(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<ListBoxState>(hwnd);
    if (s->itemH > 0) return s->itemH;
    HDC dc = GetDC(hwnd);
    HGDIOBJ of = SelectObject(dc, ctlFont(w));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, of);
    ReleaseDC(hwnd, dc);
    // Stored before the owner is asked, so a call that comes back here while WM_MEASUREITEM is
    // being handled finds a height and does not measure again.
    s->itemH = tm.tmHeight;
    if (ownerDrawn(w) && w->parent) {
        MEASUREITEMSTRUCT mi = {ODT_LISTBOX, static_cast<UINT>(w->id),       0,
                                0,           static_cast<UINT>(tm.tmHeight), 0};
        SendMessage(hwndOf(w->parent), WM_MEASUREITEM, w->id, reinterpret_cast<LPARAM>(&mi));
        if (mi.itemHeight > 0) s->itemH = static_cast<int32_t>(mi.itemHeight);
    }
    return s->itemH;
}

// Counts whole rows only: a client height of 100 with rows of 16 gives 6. The result is at least
// 1, so paging moves even in a tiny window.
int32_t visibleRows(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return std::max<int32_t>(1, (r.bottom - r.top) / std::max(1, itemHeight(hwnd)));
}

void updateScroll(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<ListBoxState>(hwnd);
    if (!(w->style & WS_VSCROLL)) return;
    // The range ends at the last index and the page is the visible rows, so the thumb stops at the
    // last full page. 10 items with 6 rows give range 0 to 9, page 6 and a highest position of 4,
    // the same limit WM_VSCROLL applies.
    SCROLLINFO si = {sizeof si,
                     SIF_ALL,
                     0,
                     std::max(0, static_cast<int>(s->d.items.size()) - 1),
                     static_cast<UINT>(visibleRows(hwnd)),
                     s->top,
                     0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
}

// Scrolls by the least amount that shows item i. With top 0 and 6 rows, item 8 sets top to 3, so
// rows 3 to 8 show. It does not repaint; callers invalidate the window themselves.
void ensureVisible(HWND hwnd, int32_t i) {
    auto* s = ctlState<ListBoxState>(hwnd);
    int32_t rows = visibleRows(hwnd);
    if (i < s->top)
        s->top = i;
    else if (i >= s->top + rows)
        s->top = i - rows + 1;
    s->top = std::max(0, s->top);
    updateScroll(hwnd);
}

void notifyOwner(HWND hwnd, WORD code) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<ListBoxState>(hwnd);
    // An owner set through listBoxSetNotify is told whether or not the list has LBS_NOTIFY;
    // otherwise that style decides.
    if (s->notify) {
        SendMessage(s->notify, WM_COMMAND, MAKELONG(w->id, code), reinterpret_cast<LPARAM>(hwnd));
        return;
    }
    if (w->style & LBS_NOTIFY) ctlNotify(hwnd, code);
}

// Takes any index and clamps it, so key handlers can step past either end. Choosing the current
// item again does nothing and sends no LBN_SELCHANGE.
void selectUser(HWND hwnd, int32_t i) {
    auto* s = ctlState<ListBoxState>(hwnd);
    int32_t n = static_cast<int32_t>(s->d.items.size());
    if (n == 0) return;
    i = std::clamp(i, 0, n - 1);
    if (i == s->d.sel) return;
    s->d.sel = i;
    ensureVisible(hwnd, i);
    InvalidateRect(hwnd, nullptr, TRUE);
    // Comes last, so an owner that queries the list from its handler sees the new selection and
    // scroll position.
    notifyOwner(hwnd, LBN_SELCHANGE);
}

}  // namespace

void listBoxSetNotify(HWND list, HWND owner) {
    if (auto* s = ctlState<ListBoxState>(list)) s->notify = owner;
}

LRESULT CALLBACK listBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    auto* s = ctlState<ListBoxState>(hwnd);
    switch (msg) {
        case WM_NCCREATE: {
            // The state is created here, so the later messages that use it depend on WM_NCCREATE
            // having come first.
            auto* st = ctlAttach<ListBoxState>(hwnd);
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            st->d.sorted = (cs->style & LBS_SORT) != 0;
            // An owner-drawn list keeps texts only if it asks for them with LBS_HASSTRINGS; any
            // other list always does.
            st->d.hasStrings = !(cs->style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) ||
                               (cs->style & LBS_HASSTRINGS);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        }
        case WM_CREATE:
            updateScroll(hwnd);
            return 0;
        case WM_ERASEBKGND:
            // WM_PAINT fills the whole client area itself, so erasing first would only add
            // flicker.
            return 1;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            HGDIOBJ of = SelectObject(dc, ctlFont(w));
            HBRUSH bg = ctlColors(hwnd, dc, WM_CTLCOLORLISTBOX);
            FillRect(dc, &r, bg ? bg : GetSysColorBrush(COLOR_WINDOW));
            int32_t h = itemHeight(hwnd);
            bool focus = GetFocus() == hwnd;
            // For a drop-down, the draw messages go to the combo's parent and carry the combo's
            // type and id, so the program sees its combo box and not the inner list.
            HWND notifyTo =
                s->notify ? GetParent(s->notify) : (w->parent ? hwndOf(w->parent) : nullptr);
            UINT type = s->notify ? ODT_COMBOBOX : ODT_LISTBOX;
            UINT id =
                s->notify ? static_cast<UINT>(GetDlgCtrlID(s->notify)) : static_cast<UINT>(w->id);
            // Runs while a row starts inside the client area, so a partly visible last row is
            // drawn too: at height 100 and rows of 16 there are 7 rows, the last starting at 96.
            for (int32_t i = s->top, y = 0;
                 i < static_cast<int32_t>(s->d.items.size()) && y < r.bottom; ++i, y += h) {
                RECT ir = {0, y, r.right, y + h};
                listDrawItem(hwnd, dc, s->d, i, ir, i == s->d.sel, focus && i == s->d.sel, notifyTo,
                             type, id, ownerDrawn(w));
            }
            // The old font goes back before EndPaint, which ends the use of this device context.
            SelectObject(dc, of);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(hwnd, nullptr, FALSE);
            if (w->style & LBS_NOTIFY)
                ctlNotify(hwnd, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // A drop-down leaves the focus where it was.
            if (!s->notify) SetFocus(hwnd);
            // With top 3 and rows of 16, a click at y = 40 gives 3 + 2 = item 5. A click below the
            // last item changes nothing.
            int32_t i = s->top + static_cast<SHORT>(HIWORD(lParam)) / std::max(1, itemHeight(hwnd));
            if (i < static_cast<int32_t>(s->d.items.size())) {
                selectUser(hwnd, i);
                if (msg == WM_LBUTTONDBLCLK) notifyOwner(hwnd, LBN_DBLCLK);
            }
            return 0;
        }
        case WM_KEYDOWN: {
            int32_t rows = visibleRows(hwnd);
            switch (wParam) {
                case VK_UP:
                    selectUser(hwnd, s->d.sel - 1);
                    break;
                case VK_DOWN:
                    selectUser(hwnd, s->d.sel + 1);
                    break;
                case VK_PRIOR:
                    selectUser(hwnd, s->d.sel - rows);
                    break;
                case VK_NEXT:
                    selectUser(hwnd, s->d.sel + rows);
                    break;
                case VK_HOME:
                    selectUser(hwnd, 0);
                    break;
                case VK_END:
                    selectUser(hwnd, static_cast<int32_t>(s->d.items.size()) - 1);
                    break;
                default:
                    break;
            }
            return 0;
        }
        case WM_CHAR: {
            char c[2] = {static_cast<char>(wParam), 0};
            // Starting behind the selection makes a repeated letter step through the matches and
            // wrap. In Apple, Avocado, Beet with Apple selected, "a" picks Avocado, and a second
            // "a" returns to Apple.
            int32_t i = s->d.find(s->d.sel, c, false);
            if (i >= 0) selectUser(hwnd, i);
            return 0;
        }
        case WM_VSCROLL: {
            int32_t rows = visibleRows(hwnd), n = static_cast<int32_t>(s->d.items.size());
            switch (LOWORD(wParam)) {
                case SB_LINEUP:
                    s->top--;
                    break;
                case SB_LINEDOWN:
                    s->top++;
                    break;
                case SB_PAGEUP:
                    s->top -= rows;
                    break;
                case SB_PAGEDOWN:
                    s->top += rows;
                    break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION:
                    // The message carries the thumb position in 16 bits, so dragging reaches index
                    // 32767 at most.
                    s->top = static_cast<SHORT>(HIWORD(wParam));
                    break;
                case SB_TOP:
                    s->top = 0;
                    break;
                case SB_BOTTOM:
                    s->top = n;
                    break;
                default:
                    break;
            }
            // The cases above may overshoot, as SB_BOTTOM does with n; this brings top back to the
            // last full page. The inner max keeps the upper bound from going below 0 when all
            // items fit.
            s->top = std::clamp(s->top, 0, std::max(0, n - rows));
            updateScroll(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case LB_ADDSTRING: {
            int32_t i = s->d.add(reinterpret_cast<LPCSTR>(lParam), 0);
            updateScroll(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return i;
        }
        case LB_INSERTSTRING: {
            int32_t i =
                s->d.insert(static_cast<int32_t>(wParam), reinterpret_cast<LPCSTR>(lParam), 0);
            updateScroll(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return i;
        }
        case LB_DELETESTRING: {
            if (wParam >= s->d.items.size()) return LB_ERR;
            s->d.items.erase(s->d.items.begin() + static_cast<ptrdiff_t>(wParam));
            // Deleting the selected item clears the selection; deleting an earlier one shifts it,
            // so sel 3 becomes 2 when item 1 goes. No notification is sent.
            if (s->d.sel == static_cast<int32_t>(wParam))
                s->d.sel = -1;
            else if (s->d.sel > static_cast<int32_t>(wParam))
                s->d.sel--;
            updateScroll(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return static_cast<LRESULT>(s->d.items.size());
        }
        case LB_RESETCONTENT:
            s->d.items.clear();
            s->d.sel = -1;
            s->top = 0;
            updateScroll(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case LB_SETCURSEL: {
            int32_t i = static_cast<int32_t>(wParam);
            // Index -1 is let through to clear the selection and is returned as is, which equals
            // LB_ERR. Any other index out of range also clears it.
            if (i < -1 || i >= static_cast<int32_t>(s->d.items.size())) {
                s->d.sel = -1;
                InvalidateRect(hwnd, nullptr, TRUE);
                return LB_ERR;
            }
            s->d.sel = i;
            if (i >= 0) ensureVisible(hwnd, i);
            InvalidateRect(hwnd, nullptr, TRUE);
            return i;
        }
        case LB_GETCURSEL:
            return s->d.sel;
        case LB_GETSEL:
            return static_cast<int32_t>(wParam) == s->d.sel ? 1 : 0;
        case LB_SETSEL:
            if (wParam) s->d.sel = static_cast<int32_t>(lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case LB_GETSELCOUNT:
            return s->d.sel >= 0 ? 1 : 0;
        case LB_GETCOUNT:
            return static_cast<LRESULT>(s->d.items.size());
        case LB_GETTEXT:
            return s->d.copyText(wParam, lParam);
        case LB_GETTEXTLEN:
            return s->d.textLength(wParam);
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            return s->d.find(static_cast<int32_t>(wParam), reinterpret_cast<LPCSTR>(lParam),
                             msg == LB_FINDSTRINGEXACT);
        case LB_SELECTSTRING: {
            int32_t i =
                s->d.find(static_cast<int32_t>(wParam), reinterpret_cast<LPCSTR>(lParam), false);
            // If nothing matches, the selection and scroll position stay as they were and the
            // result is LB_ERR.
            if (i >= 0) {
                s->d.sel = i;
                ensureVisible(hwnd, i);
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return i;
        }
        case LB_GETITEMDATA:
            if (wParam >= s->d.items.size()) return LB_ERR;
            return static_cast<LRESULT>(s->d.items[wParam].data);
        case LB_SETITEMDATA:
            if (wParam >= s->d.items.size()) return LB_ERR;
            // In a list without strings this is also the value that LB_GETTEXT copies out.
            s->d.items[wParam].data = static_cast<ULONG_PTR>(lParam);
            return 0;
        case LB_GETTOPINDEX:
            return s->top;
        case LB_SETTOPINDEX:
            s->top = std::clamp(static_cast<int32_t>(wParam), 0,
                                std::max(0, static_cast<int32_t>(s->d.items.size()) - 1));
            updateScroll(hwnd);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case LB_GETITEMHEIGHT:
            return itemHeight(hwnd);
        case LB_SETITEMHEIGHT:
            // The lower bound of 1 matters because 0 would make itemHeight measure again.
            s->itemH = std::clamp(static_cast<int32_t>(LOWORD(lParam)), 1, 255);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case LB_GETITEMRECT: {
            if (!lParam) return LB_ERR;
            RECT r;
            GetClientRect(hwnd, &r);
            // Rows count from the top index, so items scrolled out above get negative coordinates:
            // item 1 with top 3 and height 16 starts at -32.
            int32_t h = itemHeight(hwnd), i = static_cast<int32_t>(wParam) - s->top;
            *reinterpret_cast<RECT*>(lParam) = {0, i * h, r.right, i * h + h};
            return 0;
        }
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
