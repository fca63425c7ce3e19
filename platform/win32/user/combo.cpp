// The combo box: a selection field (an edit child for drop-down combos, a
// drawn field for drop-down lists), a button, and a drop-down list that
// opens in a modal loop of its own. Items live in the combo; the open list
// is a list box filled from them. The window is as high as its field; the
// height it was created with is the height of the open list.
#include "platform/win32/user/control_internal.h"

#include <algorithm>
#include <cstring>

void listBoxSetNotify(HWND list, HWND owner);

namespace {

constexpr int kEditId = 1001;

// State of one combo, attached to its window in WM_NCCREATE. d.sel is an index into d.items, or -1
// for no selection. itemH is the height of a row in the open list; fieldH is the height of the
// whole closed window, 6 pixels of edge included. dropH is the height given at creation and counts
// field and list together. edit stays null for a drop-down list.
struct ComboState {
    ListData d;
    int32_t itemH = 0;
    int32_t fieldH = 0;
    int32_t dropH = 100;
    HWND edit = nullptr;
    bool dropped = false;
};

// The combo type is a number in the low two style bits, not a set of flags: CBS_DROPDOWNLIST is 3
// and shares bits with the other types, so compare the result with ==.
UINT kind(const Window* w) {
    return w->style & 3;
}
bool ownerDrawn(const Window* w) {
    return (w->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// Height of a row in the window's font, or what the parent of an owner-drawn combo answers to
// WM_MEASUREITEM. Item -1 asks for the selection field instead of a list row.
int32_t measure(HWND hwnd, int32_t item) {
    Window* w = winFromHandle(hwnd);
    HDC dc = GetDC(hwnd);
    HGDIOBJ of = SelectObject(dc, ctlFont(w));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, of);
    ReleaseDC(hwnd, dc);
    int32_t h = tm.tmHeight;
    if (ownerDrawn(w) && w->parent) {
        // The font height goes in as the proposed height, so a parent that leaves the structure
        // alone gets it back; an answer of 0 is ignored.
        MEASUREITEMSTRUCT mi = {ODT_COMBOBOX,
                                static_cast<UINT>(w->id),
                                static_cast<UINT>(item),
                                0,
                                static_cast<UINT>(h),
                                0};
        SendMessage(hwndOf(w->parent), WM_MEASUREITEM, w->id, reinterpret_cast<LPARAM>(&mi));
        if (mi.itemHeight > 0) h = static_cast<int32_t>(mi.itemHeight);
    }
    return h;
}

// Button rectangle in client coordinates, 2 pixels inside the sunken edge and as wide as a
// vertical scroll bar. With a client area of 120 x 22 and a 16-pixel bar it is left 102, top 2,
// right 118, bottom 20.
RECT buttonRect(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    int32_t bw = GetSystemMetrics(SM_CXVSCROLL);
    return {r.right - 2 - bw, r.top + 2, r.right - 2, r.bottom - 2};
}

// Copies the selected item's text into the edit child and marks it all. With no selection it
// leaves the edit as it is, so CB_SETCURSEL and CB_RESETCONTENT empty the edit themselves.
void syncEdit(HWND hwnd) {
    auto* s = ctlState<ComboState>(hwnd);
    if (s->edit && s->d.sel >= 0 && s->d.sel < static_cast<int32_t>(s->d.items.size())) {
        SetWindowText(s->edit, s->d.items[static_cast<size_t>(s->d.sel)].text.c_str());
        SendMessage(s->edit, EM_SETSEL, 0, -1);
    }
}

// Selection by key or typed letter in the closed combo. Unlike CB_SETCURSEL it tells the owner,
// but only when the index really changes: Up on the first item clamps -1 back to 0 and sends
// nothing.
void userSelect(HWND hwnd, int32_t i) {
    auto* s = ctlState<ComboState>(hwnd);
    int32_t n = static_cast<int32_t>(s->d.items.size());
    // std::clamp needs its low bound not above its high one; an empty list would give 0 and -1.
    if (n == 0) return;
    i = std::clamp(i, 0, n - 1);
    if (i == s->d.sel) return;
    s->d.sel = i;
    syncEdit(hwnd);
    InvalidateRect(hwnd, nullptr, FALSE);
    ctlNotify(hwnd, CBN_SELCHANGE);
}

// Opens the list and runs its own message loop, returning only when the list has closed. The loop
// moves just the highlight of the list box; d.sel is written after it, so a cancel has nothing to
// undo.
void dropDown(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<ComboState>(hwnd);
    if (s->dropped) return;
    ctlNotify(hwnd, CBN_DROPDOWN);
    // The owner's handler can destroy the combo. It can also fill the list at this moment, which
    // is why the items are counted only below.
    if (!winFromHandle(hwnd)) return;
    RECT wr;
    GetWindowRect(hwnd, &wr);
    int32_t itemH = std::max(1, s->itemH);
    int32_t n = static_cast<int32_t>(s->d.items.size());
    // As high as the rows need, but no higher than the creation height leaves under the field, and
    // at least one row; the 2 is the border. With dropH 100, fieldH 22 and itemH 16 there is room
    // for 78: three items take 50, ten would need 162 and get 78 with a scroll bar.
    int32_t h = std::min(std::max(itemH + 2, s->dropH - s->fieldH), std::max(1, n) * itemH + 2);
    DWORD style =
        WS_POPUP | WS_BORDER | (n * itemH + 2 > h ? WS_VSCROLL : 0) |
        (ownerDrawn(w) ? (LBS_OWNERDRAWFIXED | ((w->style & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0))
                       : 0);
    HWND list =
        CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "LISTBOX", "", style, wr.left, wr.bottom,
                       wr.right - wr.left, h, hwnd, nullptr, w->instance, nullptr);
    if (!list) return;
    SendMessage(list, WM_SETFONT, reinterpret_cast<WPARAM>(ctlFont(w)), 0);
    SendMessage(list, LB_SETITEMHEIGHT, 0, itemH);
    listBoxSetNotify(list, hwnd);
    // Rows are appended in the combo's order and the list has no sort style, so a row number in
    // the list is also the index in d.items.
    for (const ListItem& it : s->d.items) {
        int32_t i = static_cast<int32_t>(SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                                                     reinterpret_cast<LPARAM>(it.text.c_str())));
        SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(it.data));
    }
    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(s->d.sel), 0);
    // Shown without activation, so the focus stays where it was; the loop below handles the keys
    // for the list.
    ShowWindow(list, SW_SHOWNA);
    s->dropped = true;
    InvalidateRect(hwnd, nullptr, FALSE);
    // With the capture, mouse moves and presses outside the list come to this loop too, which is
    // how a click elsewhere closes it.
    SetCapture(list);
    int32_t old = s->d.sel;
    int32_t chosen = old;
    bool ok = false, done = false;
    MSG m;
    // A dispatched message can destroy either window, so both are checked on each round.
    while (!done && winFromHandle(list) && winFromHandle(hwnd)) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            // WM_QUIT was taken from the queue here; it is posted again with its exit code so that
            // the outer message loop ends as well.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        RECT lr;
        GetWindowRect(list, &lr);
        bool inList = PtInRect(&lr, m.pt) != 0;
        POINT cp = m.pt;
        ScreenToClient(list, &cp);
        // Row under the pointer: with top row 5, y 35 and itemH 16 it is 5 + 2 = 7. The division
        // rounds towards zero, so a point just above the list would also give the top row; the
        // cases below therefore test inList too.
        int32_t at = static_cast<int32_t>(SendMessage(list, LB_GETTOPINDEX, 0, 0)) + cp.y / itemH;
        switch (m.message) {
            case WM_MOUSEMOVE:
                if (inList && at >= 0 && at < n)
                    SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
                break;
            // A press outside cancels and is not dispatched, so a press on the combo's own button
            // closes the list without opening it again. A press inside waits for the release.
            case WM_LBUTTONDOWN:
            case WM_NCLBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                if (!inList) {
                    RECT cr;
                    GetWindowRect(hwnd, &cr);
                    done = true;
                    ok = false;
                }
                break;
            case WM_LBUTTONUP:
                // The release that ends the opening click lies on the combo, outside the list, and
                // so leaves the list open.
                if (inList && at >= 0 && at < n) {
                    chosen = at;
                    ok = true;
                    done = true;
                }
                break;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                // Escape, F4 and Alt+Up close with ok still false, which counts as a cancel.
                if (m.wParam == VK_ESCAPE || m.wParam == VK_F4 ||
                    (m.wParam == VK_UP && m.message == WM_SYSKEYDOWN)) {
                    done = true;
                } else if (m.wParam == VK_RETURN) {
                    // Without a highlighted row this is LB_ERR (-1), and Enter then acts as a
                    // cancel.
                    chosen = static_cast<int32_t>(SendMessage(list, LB_GETCURSEL, 0, 0));
                    ok = chosen >= 0;
                    done = true;
                } else if (m.wParam == VK_UP || m.wParam == VK_DOWN || m.wParam == VK_HOME ||
                           m.wParam == VK_END) {
                    int32_t c = static_cast<int32_t>(SendMessage(list, LB_GETCURSEL, 0, 0));
                    // The result is clamped below: with no highlight c is -1, so Down goes to row
                    // 0, and Up gives -2, which becomes 0 too.
                    c = m.wParam == VK_UP     ? c - 1
                        : m.wParam == VK_DOWN ? c + 1
                        : m.wParam == VK_HOME ? 0
                                              : n - 1;
                    SendMessage(list, LB_SETCURSEL,
                                static_cast<WPARAM>(std::clamp(c, 0, std::max(0, n - 1))), 0);
                }
                break;
            // Swallowed, so that these do not reach the focus window while the list is open.
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_CHAR:
            case WM_SYSCHAR:
            case WM_NCMOUSEMOVE:
            case WM_RBUTTONUP:
                break;
            // Painting, timers and the rest go on as usual, so other windows stay alive during the
            // loop.
            default:
                TranslateMessage(&m);
                DispatchMessage(&m);
                break;
        }
    }
    if (winFromHandle(list)) DestroyWindow(list);
    if (GetCapture()) ReleaseCapture();
    // s belongs to the combo's window, so it is used again only once the window is known to exist.
    if (!winFromHandle(hwnd)) return;
    s->dropped = false;
    // Choosing the item that was already selected sends no CBN_SELCHANGE, yet still ends with
    // CBN_SELENDOK.
    if (ok && chosen != old) {
        s->d.sel = chosen;
        syncEdit(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        ctlNotify(hwnd, CBN_SELCHANGE);
    }
    // The owner hears of the change first, then of the accept or cancel, then of the closing. Each
    // handler may destroy the combo, hence the check before each of these two.
    if (winFromHandle(hwnd)) ctlNotify(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (winFromHandle(hwnd)) ctlNotify(hwnd, CBN_CLOSEUP);
    InvalidateRect(hwnd, nullptr, FALSE);
}

void paintCombo(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    auto* s = ctlState<ComboState>(hwnd);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    HGDIOBJ of = SelectObject(dc, ctlFont(w));
    HBRUSH bg = ctlColors(hwnd, dc, WM_CTLCOLOREDIT);
    // The owner may supply the background brush; without one the system window colour is used.
    FillRect(dc, &r, bg ? bg : GetSysColorBrush(COLOR_WINDOW));
    RECT e = r;
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
    RECT b = buttonRect(hwnd);
    RECT bb = b;
    DrawEdge(dc, &bb, s->dropped ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT | BF_MIDDLE);
    int32_t cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    // The arrow is four one-pixel rows, 7, 5, 3 and 1 pixels wide, centred on cx.
    for (int k = 0; k < 4; ++k) {
        RECT a = {cx - 3 + k, cy - 1 + k, cx + 4 - k, cy + k};
        FillRect(dc, &a,
                 GetSysColorBrush((w->style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    }
    // The other types have an edit child over this area, which paints the text itself.
    if (kind(w) == CBS_DROPDOWNLIST) {
        RECT f = {r.left + 3, r.top + 3, b.left - 1, r.bottom - 3};
        // While the list is open the field is drawn without focus, even if the combo holds it.
        bool focus = GetFocus() == hwnd && !s->dropped;
        listDrawItem(hwnd, dc, s->d, s->d.sel, f, focus, focus, hwndOf(w->parent), ODT_COMBOBOX,
                     static_cast<UINT>(w->id), ownerDrawn(w));
    }
    SelectObject(dc, of);
    EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK comboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    // At WM_NCCREATE the state is not attached yet, so that case works with st, not s.
    auto* s = ctlState<ComboState>(hwnd);
    switch (msg) {
        case WM_NCCREATE: {
            auto* st = ctlAttach<ComboState>(hwnd);
            auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
            st->d.sorted = (cs->style & CBS_SORT) != 0;
            // Items have text unless the combo is owner-drawn without CBS_HASSTRINGS.
            st->d.hasStrings = !(cs->style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) ||
                               (cs->style & CBS_HASSTRINGS);
            // Kept now because WM_CREATE shrinks the window to its field and the full height would
            // be lost.
            st->dropH = cs->cy;
            return DefWindowProc(hwnd, msg, wParam, lParam);
        }
        case WM_CREATE: {
            s->itemH = measure(hwnd, 0);
            // The field is never lower than a list row; the 6 is 3 pixels of edge above and below.
            // A row of 16 and a field measure of 14 give 22.
            s->fieldH = std::max(measure(hwnd, -1), s->itemH) + 6;
            RECT r = w->rect;
            SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, s->fieldH,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (kind(w) != CBS_DROPDOWNLIST) {
                RECT b = buttonRect(hwnd);
                // The button is placed after the resize, so the edit fits the final window: it
                // runs from x = 3 to one pixel before the button, like the field paintCombo draws
                // for a drop-down list.
                s->edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 3,
                                         3, b.left - 4, s->fieldH - 6, hwnd,
                                         reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)),
                                         w->instance, nullptr);
            }
            return 0;
        }
        case WM_SETFONT:
            DefWindowProc(hwnd, msg, wParam, lParam);
            if (s->edit) SendMessage(s->edit, WM_SETFONT, wParam, lParam);
            return 0;
        case WM_ERASEBKGND:
            // Reported as erased, because paintCombo fills the whole client area; erasing first
            // would only flicker.
            return 1;
        case WM_PAINT:
            paintCombo(hwnd);
            return 0;
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
            if (s->edit) {
                // The combo passes the focus on to its edit child. The WM_KILLFOCUS this causes
                // names the edit as the new owner, so no CBN_KILLFOCUS goes out for it.
                SetFocus(s->edit);
                SendMessage(s->edit, EM_SETSEL, 0, -1);
            }
            InvalidateRect(hwnd, nullptr, FALSE);
            ctlNotify(hwnd, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            InvalidateRect(hwnd, nullptr, FALSE);
            if (reinterpret_cast<HWND>(wParam) != s->edit) ctlNotify(hwnd, CBN_KILLFOCUS);
            return 0;
        // The edit notifies the combo as its parent; its codes are passed on as the matching CBN_
        // ones, so the owner deals with the combo alone. Focus that goes from the edit back to the
        // combo is not reported as lost.
        case WM_COMMAND:
            if (LOWORD(wParam) == kEditId && reinterpret_cast<HWND>(lParam) == s->edit) {
                if (HIWORD(wParam) == EN_CHANGE)
                    ctlNotify(hwnd, CBN_EDITCHANGE);
                else if (HIWORD(wParam) == EN_UPDATE)
                    ctlNotify(hwnd, CBN_EDITUPDATE);
                else if (HIWORD(wParam) == EN_KILLFOCUS && GetFocus() != hwnd)
                    ctlNotify(hwnd, CBN_KILLFOCUS);
            }
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (!s->edit) SetFocus(hwnd);
            dropDown(hwnd);
            return 0;
        case WM_KEYDOWN:
            // These keys move the selection while the list stays closed; steps past either end are
            // clamped in userSelect.
            switch (wParam) {
                case VK_UP:
                    userSelect(hwnd, s->d.sel - 1);
                    break;
                case VK_DOWN:
                    userSelect(hwnd, s->d.sel + 1);
                    break;
                case VK_HOME:
                    userSelect(hwnd, 0);
                    break;
                case VK_END:
                    userSelect(hwnd, static_cast<int32_t>(s->d.items.size()) - 1);
                    break;
                case VK_F4:
                    dropDown(hwnd);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SYSKEYDOWN:
            if (wParam == VK_DOWN) {
                dropDown(hwnd);
                return 0;
            }
            // Other Alt keys go on to DefWindowProc, which handles menus and system keys.
            break;
        case WM_CHAR: {
            if (kind(w) != CBS_DROPDOWNLIST) break;
            char c[2] = {static_cast<char>(wParam), 0};
            // The same search as CB_FINDSTRING, with the typed character as the text and the
            // current selection as the start.
            int32_t i = s->d.find(s->d.sel, c, false);
            if (i >= 0) userSelect(hwnd, i);
            return 0;
        }
        case WM_SETTEXT:
            if (s->edit) return SetWindowText(s->edit, reinterpret_cast<LPCSTR>(lParam));
            // A drop-down list has no free text; its text is that of the selected item.
            return CB_ERR;
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH: {
            if (s->edit) return SendMessage(s->edit, msg, wParam, lParam);
            std::string t = s->d.sel >= 0 && s->d.sel < static_cast<int32_t>(s->d.items.size())
                                ? s->d.items[static_cast<size_t>(s->d.sel)].text
                                : "";
            if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
            // wParam counts the terminator, so 0 leaves no room, and wParam - 1 would wrap round.
            // "Medium" with wParam 4 gives "Med" and returns 3.
            if (!lParam || !wParam) return 0;
            size_t n = std::min(t.size(), static_cast<size_t>(wParam) - 1);
            memcpy(reinterpret_cast<char*>(lParam), t.data(), n);
            reinterpret_cast<char*>(lParam)[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case CB_ADDSTRING: {
            int32_t i = s->d.add(reinterpret_cast<LPCSTR>(lParam), 0);
            InvalidateRect(hwnd, nullptr, FALSE);
            return i;
        }
        case CB_INSERTSTRING:
            return s->d.insert(static_cast<int32_t>(wParam), reinterpret_cast<LPCSTR>(lParam), 0);
        case CB_DELETESTRING:
            // wParam is unsigned, so an index of -1 is a huge number and fails here too.
            if (wParam >= s->d.items.size()) return CB_ERR;
            s->d.items.erase(s->d.items.begin() + static_cast<ptrdiff_t>(wParam));
            // The selection stays on the same item: with sel 4, deleting item 2 makes it 3, and
            // deleting item 4 makes it -1.
            if (s->d.sel == static_cast<int32_t>(wParam))
                s->d.sel = -1;
            else if (s->d.sel > static_cast<int32_t>(wParam))
                s->d.sel--;
            InvalidateRect(hwnd, nullptr, FALSE);
            return static_cast<LRESULT>(s->d.items.size());
        case CB_RESETCONTENT:
            s->d.items.clear();
            s->d.sel = -1;
            if (s->edit) SetWindowText(s->edit, "");
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        case CB_GETCOUNT:
            return static_cast<LRESULT>(s->d.items.size());
        case CB_GETCURSEL:
            return s->d.sel;
        case CB_SETCURSEL: {
            int32_t i = static_cast<int32_t>(wParam);
            // -1 is the usual way to clear the selection, and it too returns CB_ERR. Neither path
            // sends CBN_SELCHANGE.
            if (i < 0 || i >= static_cast<int32_t>(s->d.items.size())) {
                s->d.sel = -1;
                if (s->edit) SetWindowText(s->edit, "");
                InvalidateRect(hwnd, nullptr, FALSE);
                return CB_ERR;
            }
            s->d.sel = i;
            syncEdit(hwnd);
            InvalidateRect(hwnd, nullptr, FALSE);
            return i;
        }
        case CB_GETLBTEXT:
            return s->d.copyText(wParam, lParam);
        case CB_GETLBTEXTLEN:
            return s->d.textLength(wParam);
        case CB_FINDSTRING:
        case CB_FINDSTRINGEXACT:
            return s->d.find(static_cast<int32_t>(wParam), reinterpret_cast<LPCSTR>(lParam),
                             msg == CB_FINDSTRINGEXACT);
        case CB_SELECTSTRING: {
            int32_t i =
                s->d.find(static_cast<int32_t>(wParam), reinterpret_cast<LPCSTR>(lParam), false);
            // Sent as CB_SETCURSEL so that the edit and the picture follow; when nothing matches,
            // the selection stays as it was.
            if (i >= 0) SendMessage(hwnd, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return i;
        }
        case CB_GETITEMDATA:
            if (wParam >= s->d.items.size()) return CB_ERR;
            return static_cast<LRESULT>(s->d.items[wParam].data);
        case CB_SETITEMDATA:
            if (wParam >= s->d.items.size()) return CB_ERR;
            s->d.items[wParam].data = static_cast<ULONG_PTR>(lParam);
            return 0;
        case CB_SHOWDROPDOWN:
            // Does not return until the user has closed the list.
            if (wParam) dropDown(hwnd);
            return TRUE;
        case CB_GETDROPPEDSTATE:
            return s->dropped;
        case CB_GETITEMHEIGHT:
            // -1 asks for the field without its 6 pixels of edge, the reverse of CB_SETITEMHEIGHT:
            // setting 16 stores 22 and reads back 16.
            return static_cast<int32_t>(wParam) == -1 ? s->fieldH - 6 : s->itemH;
        case CB_SETITEMHEIGHT:
            if (static_cast<int32_t>(wParam) == -1) {
                s->fieldH = std::clamp(static_cast<int32_t>(lParam), 1, 255) + 6;
                SetWindowPos(hwnd, nullptr, 0, 0, w->rect.right - w->rect.left, s->fieldH,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            } else {
                // Used when the list is next opened; a list already open keeps its rows.
                s->itemH = std::clamp(static_cast<int32_t>(lParam), 1, 255);
            }
            return 0;
        case CB_LIMITTEXT:
            if (s->edit) SendMessage(s->edit, EM_LIMITTEXT, wParam, 0);
            return TRUE;
        case CB_SETEDITSEL:
            // The end is taken as signed, so 0xFFFF becomes -1, which means the end of the text.
            if (s->edit)
                SendMessage(s->edit, EM_SETSEL, LOWORD(lParam), static_cast<SHORT>(HIWORD(lParam)));
            return TRUE;
        case CB_GETEDITSEL:
            return s->edit ? SendMessage(s->edit, EM_GETSEL, wParam, lParam) : CB_ERR;
        case CB_GETDROPPEDCONTROLRECT:
            if (lParam) {
                RECT r;
                GetWindowRect(hwnd, &r);
                // The combo's rectangle at its full creation height, field included: with top 50
                // and dropH 100 the bottom is 150. A list with few items opens shorter than that.
                r.bottom = r.top + s->dropH;
                *reinterpret_cast<RECT*>(lParam) = r;
            }
            return TRUE;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
