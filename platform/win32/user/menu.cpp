// Menus: menu records and their items, the menu row that the system draws
// in a window's non-client area (Alt + letter and clicks open its pop-ups),
// and TrackPopupMenu's modal loop over a top-most pop-up window.
// Holds: a menu handle is valid while it is in gMenus; a pop-up belongs to
// the item that holds it and is destroyed with it. While a title of a row is
// open its title shows highlighted; the pointer moving onto another title,
// or Left and Right, open that title's pop-up instead, and a press on the
// open title closes it.
#include "platform/win32/user/user_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <strings.h>

namespace {

// Which of id and popup counts depends on MF_POPUP in flags: with it popup holds the menu that
// opens, without it id is the command. The field that does not apply keeps its default, so code
// has to test the flag before reading either one.
struct MenuItem {
    UINT flags = 0;
    UINT_PTR id = 0;
    HMENU popup = nullptr;
    std::string text;
};

struct Menu {
    bool popup = false;
    std::vector<MenuItem> items;
};

// A handle is simply the address of its Menu, so this set is what tells a live handle from a stale
// one. The lookup compares addresses and does not read the memory behind them.
std::set<Menu*> gMenus;
// Set by EndMenu and read by the loop in track. It is cleared when a pop-up opens, not when one
// closes, so one request ends a nested pop-up and then the loops of the pop-ups it came from.
bool gEndMenu = false;

// The row whose title is open: its window, its menu, the open title and,
// when the user moved on to another title, that one (-1 none).
struct BarTrack {
    // Window and row are borrowed, and code run by dispatched messages may destroy either one.
    // That is why openBarItem looks both up again before it opens the next title.
    Window* window;
    Menu* row;
    int open;
    int next;
    // Where the pointer was when the row's last menu saw it. A move after
    // that can reach the menu that closed instead of the one opening, so
    // the next menu looks at the pointer itself when it opens.
    POINT seen;
};
// Points at a local of openBarItem and is set only while track runs for a title, so it must be
// null again before that frame ends. userDrawMenuBar reads it to decide which title to highlight.
BarTrack* gBar = nullptr;

// Gives null for a null handle and for one that is not in gMenus, so callers need a single test
// for both.
Menu* menuOf(HMENU h) {
    auto* m = reinterpret_cast<Menu*>(h);
    return m && gMenus.count(m) ? m : nullptr;
}

HMENU handleOf(Menu* m) {
    return reinterpret_cast<HMENU>(m);
}

// The item an id or position names, searching pop-ups for ids.
MenuItem* findItem(Menu* m, UINT item, UINT flags, Menu** owner = nullptr,
                   size_t* index = nullptr) {
    // Accepting null here lets callers pass the result of menuOf without a check of their own.
    if (!m) return nullptr;
    // A position counts within this menu alone and does not reach into pop-ups, so owner is m
    // itself.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = m;
        if (index) *index = item;
        return &m->items[item];
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        // Items that open a pop-up are passed over when searching by id, as their id was never
        // filled in. They can be reached by position only.
        if (!(it.flags & MF_POPUP) && it.id == item) {
            if (owner) *owner = m;
            if (index) *index = i;
            return &it;
        }
        // The search goes depth first: an id inside the pop-up of item 0 is found before the same
        // id on item 1. Owner and index are passed down so that they describe the menu that really
        // holds the item, which may not be the one the search began with.
        if (it.flags & MF_POPUP)
            if (MenuItem* f = findItem(menuOf(it.popup), item, flags, owner, index)) return f;
    }
    return nullptr;
}

MenuItem makeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    MenuItem it;
    // These bits tell the calling function how to find the item or what to do with it. They are
    // not state of the item and would otherwise come back out through GetMenuState.
    it.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
    // The same argument carries a menu handle or a command id, depending on MF_POPUP. The handle
    // is stored as given; code that opens or searches the pop-up passes it through menuOf first.
    if (flags & MF_POPUP)
        it.popup = reinterpret_cast<HMENU>(idOrPopup);
    else
        it.id = idOrPopup;
    // For separators, bitmaps and owner-drawn items the text argument need not point to a string,
    // so it is not read. A null text leaves the label empty.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text) it.text = text;
    return it;
}

// Finds the first '&' that is not doubled and returns the character after it in upper case, or 0
// when there is none. "Save && E&xit" steps over the pair and gives 'X'. The bound i + 1 keeps a
// '&' at the very end from reading past the text.
char accelOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return static_cast<char>(toupper(static_cast<unsigned char>(text[i + 1])));
        }
    return 0;
}

HFONT menuFont() {
    return userGuiFont();
}

// Measures the label as DrawText shows it: a single '&' takes no room, "&&" counts as one '&', and
// a tab ends the label. "&Open\tCtrl+O" is measured as "Open", so the part after the tab has to be
// measured by a second call.
int textWidth(HDC dc, const std::string& s) {
    std::string shown;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '&' && i + 1 < s.size()) ++i;
        if (s[i] == '\t') break;
        shown.push_back(s[i]);
    }
    SIZE sz = {0, 0};
    GetTextExtentPoint32(dc, shown.c_str(), static_cast<int>(shown.size()), &sz);
    return sz.cx;
}

// ---- the pop-up window

constexpr int kItemH = 18;
// itemTop, itemAt and paintPopup all build on these two heights. A change to how rows are stacked
// must be made in each of them, or clicks land on a different item from the one drawn.
constexpr int kSepH = 8;

// One is allocated for each pop-up window and hangs on that window's control field. The menu is
// borrowed; hot is the highlighted item's index, with -1 for none.
struct PopupState {
    Menu* menu;
    int hot = -1;
};

// Gives the client y where item i starts, after a margin of 2. Passing the item count gives the
// end of the last item: two items and a separator make 2 + 18 + 18 + 8 = 46.
int itemTop(const Menu* m, size_t i) {
    int y = 2;
    for (size_t k = 0; k < i; ++k) y += (m->items[k].flags & MF_SEPARATOR) ? kSepH : kItemH;
    return y;
}

// The inverse of itemTop. For an item, a separator and an item, y 2 to 19 gives 0, 20 to 27 gives
// 1 and 28 to 45 gives 2; the margins give -1. Separators are reported like other items, so it is
// up to choose to refuse them.
int itemAt(const Menu* m, int y) {
    int top = 2;
    for (size_t k = 0; k < m->items.size(); ++k) {
        int h = (m->items[k].flags & MF_SEPARATOR) ? kSepH : kItemH;
        if (y >= top && y < top + h) return static_cast<int>(k);
        top += h;
    }
    return -1;
}

void paintPopup(HWND hwnd, PopupState* ps) {
    PAINTSTRUCT p;
    HDC dc = BeginPaint(hwnd, &p);
    RECT cr;
    GetClientRect(hwnd, &cr);
    // The whole client area is filled here because popupProc answers WM_ERASEBKGND without drawing
    // anything.
    FillRect(dc, &cr, GetSysColorBrush(COLOR_MENU));
    HFONT old = static_cast<HFONT>(SelectObject(dc, menuFont()));
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < ps->menu->items.size(); ++i) {
        const MenuItem& it = ps->menu->items[i];
        int top = itemTop(ps->menu, i);
        if (it.flags & MF_SEPARATOR) {
            // A separator is two lines of one pixel in the middle of its 8: the dark one at top +
            // 3 and the light one right below it, which makes it look engraved.
            RECT l = {cr.left + 1, top + kSepH / 2 - 1, cr.right - 1, top + kSepH / 2};
            FillRect(dc, &l, GetSysColorBrush(COLOR_BTNSHADOW));
            OffsetRect(&l, 0, 1);
            FillRect(dc, &l, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
            continue;
        }
        RECT r = {cr.left + 2, top, cr.right - 2, top + kItemH};
        bool hot = static_cast<int>(i) == ps->hot;
        if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        // Grey wins over hot, so an unavailable item under the pointer gets the highlight bar but
        // keeps its grey text.
        SetTextColor(dc, GetSysColor(grey  ? COLOR_GRAYTEXT
                                     : hot ? COLOR_HIGHLIGHTTEXT
                                           : COLOR_MENUTEXT));
        if (it.flags & MF_CHECKED) {
            HPEN pen =
                CreatePen(PS_SOLID, 1, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            HGDIOBJ op = SelectObject(dc, pen);
            int cx = r.left + 6, cy = top + kItemH / 2;
            // The check mark is drawn twice, the second time one pixel lower, to make its strokes
            // two pixels thick with a pen of width 1.
            for (int d = 0; d < 2; ++d) {
                MoveToEx(dc, cx, cy + d - 1, nullptr);
                LineTo(dc, cx + 2, cy + d + 1);
                LineTo(dc, cx + 7, cy + d - 4);
            }
            // The pen must be out of the device context before it is deleted, so the old one goes
            // back first.
            SelectObject(dc, op);
            DeleteObject(pen);
        }
        std::string label = it.text, accel;
        size_t tab = label.find('\t');
        // Text after the tab is the shortcut hint. It is cut off here so that it can be drawn on
        // its own against the right edge.
        if (tab != std::string::npos) {
            accel = label.substr(tab + 1);
            label = label.substr(0, tab);
        }
        RECT tr = {r.left + 18, r.top, r.right - 14, r.bottom};
        DrawText(dc, label.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        // The hint shares the label's rectangle and is aligned right; popupSize has made the
        // window wide enough for both. DT_NOPREFIX shows a '&' in the hint as it is instead of as
        // an underline.
        if (!accel.empty())
            DrawText(dc, accel.c_str(), -1, &tr,
                     DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (it.flags & MF_POPUP) {
            int ax = r.right - 8, ay = top + kItemH / 2;
            for (int k = 0; k < 4; ++k) {
                // The arrow is built from four columns, each one pixel wide, with heights 7, 5, 3
                // and 1, so it points right.
                RECT a = {ax + k - 2, ay - 3 + k, ax + k - 1, ay + 4 - k};
                FillRect(dc, &a, GetSysColorBrush(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
            }
        }
    }
    SelectObject(dc, old);
    EndPaint(hwnd, &p);
}

// Only painting and activation are answered here. Mouse buttons, moves and keys are taken by the
// loop in track straight from the queue and are not dispatched to this procedure. The state is
// still null while the window is being created, because track attaches it afterwards.
LRESULT CALLBACK popupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = winFromHandle(hwnd);
    auto* ps = w ? static_cast<PopupState*>(w->control) : nullptr;
    switch (msg) {
        case WM_PAINT:
            if (ps) {
                paintPopup(hwnd, ps);
                return 0;
            }
            break;
        // A click on the pop-up must not take activation away from the window that opened it.
        case WM_MOUSEACTIVATE:
            return MA_NOACTIVATE;
        // Says that the background is done, which avoids a flash of plain background before
        // paintPopup fills it.
        case WM_ERASEBKGND:
            return 1;
        default:
            break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The last check before an item is chosen. Disabled items can still be highlighted, by the pointer
// or by the arrow keys.
bool selectable(const MenuItem& it) {
    return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

// The pop-up window's size for a menu.
void popupSize(const Menu* m, int* width, int* height) {
    // Measured on the screen's device context, because the size is needed before the pop-up window
    // exists.
    HDC sdc = GetDC(nullptr);
    HGDIOBJ of = SelectObject(sdc, menuFont());
    int w = 60;
    for (const MenuItem& it : m->items) {
        int tw = textWidth(sdc, it.text);
        size_t tab = it.text.find('\t');
        if (tab != std::string::npos) tw += 16 + textWidth(sdc, it.text.substr(tab + 1));
        // The 40 covers the margins used by paintPopup, 2 + 18 on the left and 14 + 2 on the
        // right. A label of 100 with a hint of 40 gives 100 + 16 + 40 + 40 = 196, and the window
        // becomes 198 wide.
        w = std::max(w, tw + 40);
    }
    SelectObject(sdc, of);
    ReleaseDC(nullptr, sdc);
    *width = w + 2;
    *height = itemTop(m, m->items.size()) + 2 + 2;
}

int barTitleAt(const BarTrack* bar, POINT screen);
int barNeighbour(const BarTrack* bar, int step);

// Runs the pop-up loop; returns the chosen id, 0 when cancelled (or when
// the user moved on to another title of bar, which bar->next then names).
int track(Menu* m, int x, int y, HWND owner, UINT flags, bool sys, BarTrack* bar = nullptr) {
    // An empty or dead menu counts as cancelled before any message is sent or window made.
    if (!m || m->items.empty()) return 0;
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc = {CS_SAVEBITS, popupProc, 0,       0,       nullptr,
                       nullptr,     nullptr,   nullptr, nullptr, "#32768"};
        // The flag is set from the result, so a failed registration is tried again the next time a
        // menu opens.
        registered = RegisterClass(&wc) != 0;
    }
    int width = 0, height = 0;
    popupSize(m, &width, &height);
    // The alignment flags say which edge of the pop-up x and y stand for. With a width of 100 and
    // x = 500 the left edge becomes 400 for right alignment and 450 for centred. This has to come
    // before the clamping, which works on the top left corner.
    if (flags & TPM_RIGHTALIGN)
        x -= width;
    else if (flags & TPM_CENTERALIGN)
        x -= width / 2;
    if (flags & TPM_BOTTOMALIGN)
        y -= height;
    else if (flags & TPM_VCENTERALIGN)
        y -= height / 2;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Keeps the pop-up on the screen: at a screen width of 1024, a pop-up 200 wide asked for at
    // 900 moves to 824. The inner max keeps the upper bound from going below 0, which std::clamp
    // does not allow; a pop-up wider than the screen starts at 0.
    x = std::clamp(x, 0, std::max(0, sw - width));
    y = std::clamp(y, 0, std::max(0, sh - height));
    // Nested pop-ups come through here too, with the same owner and flags, so the owner hears
    // about each level as it opens. The high word tells it whether this is its system menu.
    if (owner && !(flags & TPM_NONOTIFY))
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handleOf(m)),
                    MAKELONG(0, sys ? 1 : 0));
    HWND pop =
        CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP | WS_DLGFRAME, x, y,
                       width, height, nullptr, nullptr, nullptr, nullptr);
    if (!pop) return 0;
    // The window receives the state together with the function that deletes it. Nothing in this
    // function deletes ps, and it must not be used once the window is gone.
    auto* ps = new PopupState{m, -1};
    Window* pw = winFromHandle(pop);
    pw->control = ps;
    pw->freeControl = [](void* p) { delete static_cast<PopupState*>(p); };
    // Shown without being activated, so the owner keeps its active look and the keyboard focus.
    ShowWindow(pop, SW_SHOWNA);
    // Capture brings mouse input here even when the pointer is outside the pop-up, which is how a
    // press elsewhere can close it. The former holder is remembered; for a nested pop-up that is
    // its parent.
    HWND oldCapture = GetCapture();
    SetCapture(pop);
    int result = 0;
    bool done = false;
    // A request left over from an earlier menu must not close this one at once.
    gEndMenu = false;
    MSG msg;
    if (bar) {
        POINT now;
        GetCursorPos(&now);
        // Looks at the pointer only if it moved since the last menu saw it. After Left or Right
        // the pointer may still rest on the old title, and looking without this test would switch
        // straight back. If it did move onto another openable title, done is set, the loop below
        // is skipped and openBarItem opens that title next.
        if (now.x != bar->seen.x || now.y != bar->seen.y) {
            bar->seen = now;
            const int t = barTitleAt(bar, now);
            if (t >= 0 && t != bar->open) {
                bar->next = t;
                done = true;
            }
        }
    }
    auto setHot = [&](int h) {
        // Repaints only on a real change, so moving within one item costs nothing.
        if (h != ps->hot) {
            ps->hot = h;
            InvalidateRect(pop, nullptr, FALSE);
        }
    };
    auto choose = [&](int i) {
        // The -1 from itemAt and from an unset hot ends here, so callers pass both on unchecked.
        if (i < 0 || i >= static_cast<int>(m->items.size())) return;
        const MenuItem& it = m->items[static_cast<size_t>(i)];
        if (!selectable(it)) return;
        if (it.flags & MF_POPUP) {
            RECT wr;
            GetWindowRect(pop, &wr);
            // The nested pop-up runs its own loop inside this call, overlapping the right edge by
            // 2 pixels and starting level with its item. It gets no bar, so Left, Right and
            // pointer moves inside it do not switch titles.
            int sub =
                track(menuOf(it.popup), wr.right - 2, wr.top + itemTop(m, static_cast<size_t>(i)),
                      owner, flags | TPM_RETURNCMD, sys);
            // Messages dispatched by the nested loop may have destroyed this window, so it is
            // looked up before it takes the capture back.
            if (winFromHandle(pop)) SetCapture(pop);
            // A choice made below closes this level too. A cancelled nested pop-up gives 0 and
            // leaves this one open, unless EndMenu was called.
            if (sub) {
                result = sub;
                done = true;
            }
            return;
        }
        result = static_cast<int>(it.id);
        done = true;
    };
    // The window is looked up on each round because a dispatched message can destroy it.
    while (!done && !gEndMenu && winFromHandle(pop)) {
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            // GetMessage has used up the quit request, so it is posted again for the loop that
            // called this one.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        RECT wr;
        GetWindowRect(pop, &wr);
        // msg.pt is in screen coordinates whichever window the message was meant for, unlike
        // lParam. Paint and timer messages made by fetch carry a point of 0, 0, so only the mouse
        // cases may rely on it.
        POINT p = msg.pt;
        if (bar && (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE)) bar->seen = p;
        bool inside = PtInRect(&wr, p);
        POINT cp = p;
        ScreenToClient(pop, &cp);
        switch (msg.message) {
            case WM_MOUSEMOVE:
            case WM_NCMOUSEMOVE:
                if (inside) {
                    // Over the margins itemAt gives -1, which removes the highlight.
                    setHot(itemAt(m, cp.y));
                } else if (bar) {
                    int t = barTitleAt(bar, p);
                    if (t >= 0 && t != bar->open) {
                        bar->next = t;
                        done = true;
                    }
                }
                break;
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_NCLBUTTONDOWN:
            case WM_NCRBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_NCLBUTTONDBLCLK:
                // A press inside does nothing yet, since the choice is made on release. A press
                // outside is used up by closing the menu and does not reach the window under the
                // pointer.
                if (!inside) {
                    // A press on another title opens it; on the open one, or
                    // anywhere else, the menu closes.
                    int t = bar ? barTitleAt(bar, p) : -1;
                    // When the open title itself is pressed, next stays -1, and that ends the loop
                    // in openBarItem.
                    if (t >= 0 && t != bar->open) bar->next = t;
                    done = true;
                }
                break;
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
            case WM_NCLBUTTONUP:
            case WM_NCRBUTTONUP:
                // A release outside is ignored. Otherwise letting go of the button after the press
                // that opened a title would close its menu again.
                if (inside) choose(itemAt(m, cp.y));
                break;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                int n = static_cast<int>(m->items.size());
                // Closes this level only: in a nested pop-up the parent's loop goes on.
                if (msg.wParam == VK_ESCAPE || msg.wParam == VK_MENU) {
                    done = true;
                } else if (bar && (msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT)) {
                    int t = barNeighbour(bar, msg.wParam == VK_RIGHT ? 1 : -1);
                    if (t >= 0 && t != bar->open) {
                        bar->next = t;
                        done = true;
                    }
                } else if (msg.wParam == VK_DOWN || msg.wParam == VK_UP) {
                    int step = msg.wParam == VK_DOWN ? 1 : -1, h = ps->hot;
                    for (int k = 0; k < n; ++k) {
                        // Steps round the menu, passing separators. With 3 items and none
                        // highlighted, Down gives (-1 + 1 + 3) % 3 = 0 and Up gives (0 - 1 + 3) %
                        // 3 = 2; Down from item 2 gives 6 % 3 = 0. The count of n tries ends the
                        // search even if the menu holds nothing but separators.
                        h = ((h < 0 ? (step > 0 ? -1 : 0) : h) + step + n) % n;
                        if (!(m->items[static_cast<size_t>(h)].flags & MF_SEPARATOR)) break;
                    }
                    setHot(h);
                } else if (msg.wParam == VK_RETURN) {
                    choose(ps->hot);
                } else {
                    // Keys that produce no character give 0. The loop tests for that because
                    // accelOf also gives 0 for items without a marked letter, and the two would
                    // match.
                    UINT ch = MapVirtualKey(static_cast<UINT>(msg.wParam), MAPVK_VK_TO_CHAR);
                    for (int k = 0; k < n && ch; ++k)
                        if (accelOf(m->items[static_cast<size_t>(k)].text) ==
                            static_cast<char>(ch)) {
                            // Highlighted first, so that the item shows as hot while a pop-up it
                            // opens is running. The first item with the letter wins, even if it
                            // turns out to be disabled.
                            setHot(k);
                            choose(k);
                            break;
                        }
                }
                break;
            }
            // Swallowed, so that key releases and characters belonging to menu keys do not reach
            // the focused window.
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_CHAR:
            case WM_SYSCHAR:
                break;
            default:
                // Everything else is dispatched as usual, which keeps painting, timers and posted
                // messages going in all windows while the menu is open.
                TranslateMessage(&msg);
                DispatchMessage(&msg);
                break;
        }
    }
    if (winFromHandle(pop)) DestroyWindow(pop);
    // Gives the capture back to whoever had it, provided that window still exists; a parent pop-up
    // gets it back this way.
    if (oldCapture && winFromHandle(oldCapture))
        SetCapture(oldCapture);
    else if (GetCapture())
        ReleaseCapture();
    return result;
}

// Horizontal layout of a menu row: item i spans [left, right) from the bar's left.
std::vector<std::pair<int, int>> barLayout(Menu* m) {
    // One entry per item, with the same index. Text widths of 30 and 40 give {0, 42} and {42, 94}.
    // Drawing, hit testing and GetMenuItemRect all take their positions from here, so they agree
    // as long as the row is drawn in menuFont.
    std::vector<std::pair<int, int>> out;
    HDC sdc = GetDC(nullptr);
    HGDIOBJ of = SelectObject(sdc, menuFont());
    int x = 0;
    for (const MenuItem& it : m->items) {
        int w = textWidth(sdc, it.text) + 12;
        out.push_back({x, x + w});
        x += w;
    }
    SelectObject(sdc, of);
    ReleaseDC(nullptr, sdc);
    return out;
}

// The row in screen coordinates.
RECT barScreenRect(Window* w) {
    RECT wr;
    GetWindowRect(hwndOf(w), &wr);
    // This rectangle is relative to the window's top left corner, not to its client area, hence
    // the shift by the window's position.
    RECT row = userMenuBarRect(w);
    OffsetRect(&row, wr.left, wr.top);
    return row;
}

// Unlike selectable, this also asks for a pop-up: a title that is a plain command cannot be moved
// onto while another one is open.
bool openable(const MenuItem& it) {
    return (it.flags & MF_POPUP) && !(it.flags & (MF_GRAYED | MF_DISABLED));
}

// The title of the row under a screen point that has a pop-up to open, or -1.
int barTitleAt(const BarTrack* bar, POINT screen) {
    RECT row = barScreenRect(bar->window);
    if (!PtInRect(&row, screen)) return -1;
    auto lay = barLayout(bar->row);
    int x = screen.x - row.left;
    for (size_t i = 0; i < lay.size(); ++i)
        if (x >= lay[i].first && x < lay[i].second)
            return openable(bar->row->items[i]) ? static_cast<int>(i) : -1;
    return -1;
}

// The next title with a pop-up to the right (step 1) or left (-1), round
// the row; -1 when there is none.
int barNeighbour(const BarTrack* bar, int step) {
    int n = static_cast<int>(bar->row->items.size());
    for (int k = 1; k <= n; ++k) {
        // The double modulo keeps the index positive: with 3 titles and title 0 open, a step of -1
        // gives (-1 + 3) % 3 = 2. The last try, k = n, is the open title itself; track ignores
        // that answer.
        int i = ((bar->open + step * k) % n + n) % n;
        if (openable(bar->row->items[static_cast<size_t>(i)])) return i;
    }
    return -1;
}

// Opens title i of the row, then whichever title the user moves on to,
// until an item is chosen (WM_COMMAND to the window) or the menu closes.
void openBarItem(Window* w, Menu* m, size_t i) {
    HWND h = hwndOf(w);
    // Sent before anything is read from the item, because the handler may enable, change or remove
    // items. It may destroy the window as well, hence the checks that follow.
    SendMessage(h, WM_INITMENU, reinterpret_cast<WPARAM>(handleOf(m)), 0);
    if (!winFromHandle(h) || i >= m->items.size()) return;
    MenuItem first = m->items[i];
    if (first.flags & (MF_GRAYED | MF_DISABLED)) return;
    // A title without a pop-up acts as a command at once.
    if (!(first.flags & MF_POPUP)) {
        PostMessage(h, WM_COMMAND, first.id, 0);
        return;
    }
    int sh = GetSystemMetrics(SM_CYSCREEN);
    POINT seen;
    GetCursorPos(&seen);
    for (int at = static_cast<int>(i); at >= 0;) {
        // Checked again for each title: the loop in track dispatches messages, and these may
        // destroy the window, give it another menu or remove titles.
        if (!winFromHandle(h) || menuOf(w->menu) != m || at >= static_cast<int>(m->items.size()))
            return;
        Menu* pop = menuOf(m->items[static_cast<size_t>(at)].popup);
        if (!pop) return;
        auto lay = barLayout(m);
        RECT row = barScreenRect(w);
        int pw = 0, ph = 0;
        // Example: with the row from 560 to 580, a pop-up 60 high and a screen of 600, 640 is past
        // the end and 500 is not negative, so it opens above. If it fits on neither side it stays
        // below, and track moves it up onto the screen.
        popupSize(pop, &pw, &ph);
        // Below the row, or above it when the screen ends first.
        bool above = row.bottom + ph > sh && row.top - ph >= 0;
        BarTrack bt = {w, m, at, -1, seen};
        // Must be set before the redraw, which reads it to highlight the open title.
        gBar = &bt;
        userDrawNonClient(w);
        int id =
            track(pop, row.left + lay[static_cast<size_t>(at)].first, above ? row.top : row.bottom,
                  h, TPM_RETURNCMD | (above ? TPM_BOTTOMALIGN : 0), false, &bt);
        // Cleared before the early return below, so that gBar does not outlive bt, and before the
        // redraw that removes the highlight.
        gBar = nullptr;
        if (!winFromHandle(h)) return;
        userDrawNonClient(w);
        if (id) {
            // Posted rather than sent, so the command runs after the menu's loop and this function
            // have finished.
            PostMessage(h, WM_COMMAND, static_cast<WPARAM>(id), 0);
            return;
        }
        // With -1 the loop ends. Otherwise the next title opens, and seen goes along so that its
        // pop-up can tell whether the pointer has moved in between.
        at = bt.next;
        seen = bt.seen;
    }
}

}  // namespace

HFONT userGuiFont() {
    return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void userDestroyMenuTree(HMENU menu) {
    Menu* m = menuOf(menu);
    if (!m) return;
    // Pop-ups go first, as their handles are stored in the items about to be deleted. A handle
    // that no longer resolves returns at once, so a pop-up destroyed earlier on its own does no
    // harm.
    for (MenuItem& it : m->items)
        if (it.flags & MF_POPUP) userDestroyMenuTree(it.popup);
    gMenus.erase(m);
    delete m;
}

int32_t userMenuBarHeight(Window* w) {
    // Without a live menu the row takes no space at all.
    return menuOf(w->menu) ? GetSystemMetrics(SM_CYMENU) : 0;
}

void userDrawMenuBar(Window* w, HDC dc, const RECT* bar) {
    FillRect(dc, bar, GetSysColorBrush(COLOR_MENU));
    Menu* m = menuOf(w->menu);
    if (!m) return;
    auto lay = barLayout(m);
    HGDIOBJ of = SelectObject(dc, menuFont());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        // The index alone is not enough, because other windows with menus are drawn through here
        // too while a title is open.
        bool open = gBar && gBar->window == w && gBar->open == static_cast<int>(i);
        RECT r = {bar->left + lay[i].first, bar->top, bar->left + lay[i].second, bar->bottom};
        if (open) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(open   ? COLOR_HIGHLIGHTTEXT
                                     : grey ? COLOR_GRAYTEXT
                                            : COLOR_MENUTEXT));
        // DrawText turns '&' into an underline and takes no room for it, which matches how
        // textWidth measured the title.
        DrawText(dc, it.text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, of);
}

void userMenuBarClick(Window* w, int32_t screenX, int32_t) {
    Menu* m = menuOf(w->menu);
    if (!m) return;
    RECT wr;
    GetWindowRect(hwndOf(w), &wr);
    // Turns the screen position into one relative to the row, the same origin barLayout uses. The
    // vertical position is not needed, since the row is a single line.
    int x = screenX - wr.left - userMenuBarRect(w).left;
    auto lay = barLayout(m);
    for (size_t i = 0; i < lay.size(); ++i)
        if (x >= lay[i].first && x < lay[i].second) {
            openBarItem(w, m, i);
            return;
        }
}

void userMenuBarKey(Window* w, char letter) {
    Menu* m = menuOf(w->menu);
    // Upper case to match what accelOf returns, so the shift state makes no difference.
    char up = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
    if (m)
        for (size_t i = 0; i < m->items.size(); ++i)
            if (accelOf(m->items[i].text) == up) {
                openBarItem(w, m, i);
                return;
            }
    // Reached when no title has the letter. The window may deal with it itself; an answer of 0
    // means it did not, and the user hears a beep.
    if (SendMessage(hwndOf(w), WM_MENUCHAR, MAKELONG(static_cast<BYTE>(letter), MF_SYSMENU),
                    reinterpret_cast<LPARAM>(w->menu)) == 0)
        MessageBeep(0);
}

HMENU CreateMenu() {
    auto* m = new Menu();
    gMenus.insert(m);
    return handleOf(m);
}

HMENU CreatePopupMenu() {
    HMENU h = CreateMenu();
    menuOf(h)->popup = true;
    return h;
}

// Destroys the pop-ups below it as well. Repeating the call on a handle that is no longer
// registered returns FALSE.
BOOL DestroyMenu(HMENU menu) {
    if (!menuOf(menu)) return FALSE;
    userDestroyMenuTree(menu);
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    Menu* m = menuOf(menu);
    if (!m) return FALSE;
    // Ids are not checked for duplicates; a search by id finds the first one. A pop-up added here
    // belongs to this menu from now on and is destroyed with it.
    m->items.push_back(makeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    Menu* m = menuOf(menu);
    if (!m) return FALSE;
    // The default is the end, used when a position is past the last item or is -1. With 3 items,
    // position 1 puts the new item between the first two, and position 7 appends it.
    size_t at = m->items.size();
    Menu* owner = m;
    if (flags & MF_BYPOSITION) {
        if (position < m->items.size()) at = position;
    } else if (position != static_cast<UINT>(-1)) {
        size_t idx;
        // By id the new item goes in front of the one found, which may sit in a nested pop-up.
        // Owner is then that pop-up rather than m. An unknown id fails without changing anything.
        if (!findItem(m, position, MF_BYCOMMAND, &owner, &idx)) return FALSE;
        at = idx;
    }
    owner->items.insert(owner->items.begin() + static_cast<ptrdiff_t>(at),
                        makeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    // The item is replaced as a whole: a check mark or grey state is lost unless flags names it
    // again.
    MenuItem* it = findItem(menuOf(menu), position, flags);
    if (!it) return FALSE;
    *it = makeItem(flags, idOrPopup, text);
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Menu* owner = nullptr;
    size_t idx = 0;
    if (!findItem(menuOf(menu), position, flags, &owner, &idx)) return FALSE;
    // Only the item goes. A pop-up it held stays registered and valid, and is the caller's to
    // destroy or to attach elsewhere.
    owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(idx));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    Menu* owner = nullptr;
    size_t idx = 0;
    MenuItem* it = findItem(menuOf(menu), position, flags, &owner, &idx);
    if (!it) return FALSE;
    // Must come before the erase, because it points into the vector. This is the difference from
    // RemoveMenu, which leaves the pop-up alive.
    if (it->flags & MF_POPUP) userDestroyMenuTree(it->popup);
    owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(idx));
    return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = findItem(menuOf(menu), item, flags);
    if (!it) return static_cast<DWORD>(-1);
    DWORD old = it->flags & MF_CHECKED;
    // Takes over the check bit alone, so MF_BYPOSITION and other bits in flags do not end up in
    // the item. The previous check state is returned.
    it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    // Both ends are included: 10 to 12 with check 11 clears 10 and 12 and sets 11. Ids in the
    // range that do not exist are passed over.
    for (UINT i = first; i <= last; ++i)
        CheckMenuItem(menu, i, (flags & MF_BYPOSITION) | (i == check ? MF_CHECKED : 0));
    return TRUE;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = findItem(menuOf(menu), item, flags);
    if (!it) return -1;
    BOOL old = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so a call with neither of them enables the item. The old
    // pair is returned, or -1 when there is no such item.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* it = findItem(menuOf(menu), item, flags);
    if (!it) return static_cast<UINT>(-1);
    UINT f = it->flags;
    if (f & MF_POPUP) {
        Menu* sub = menuOf(it->popup);
        // For a pop-up the low byte keeps the flags and the count of its items goes above it:
        // MF_POPUP, 0x10, with 5 items gives 0x0510.
        f = (f & 0xFF) | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
    }
    return f;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = menuOf(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = menuOf(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    // Items that open a pop-up have no command id, so they give the same -1 as a bad position.
    return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = menuOf(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
    const MenuItem& it = m->items[static_cast<size_t>(position)];
    return (it.flags & MF_POPUP) ? it.popup : nullptr;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
    MenuItem* it = findItem(menuOf(menu), item, flags);
    if (!it) return 0;
    // Without a buffer this is a query for the length, not counting the final zero.
    if (!buffer || size <= 0) return static_cast<int>(it->text.size());
    // One place is kept for the final zero: "Open" into a buffer of 4 gives "Ope" and returns 3.
    // The text is copied as stored, with its '&' and tab.
    int n = std::min(size - 1, static_cast<int>(it->text.size()));
    memcpy(buffer, it->text.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* w = winFromHandle(hwnd);
    if (!w || (w->style & WS_CHILD)) return FALSE;
    // Null is accepted and takes the menu away. The menu set before is not destroyed, so it
    // remains the caller's.
    if (menu && !menuOf(menu)) return FALSE;
    w->menu = menu;
    // Nothing moves; SWP_FRAMECHANGED makes the window work out its frame again, since the row
    // takes space from the client area.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    if (!w) return FALSE;
    // The functions that change items do not redraw, so a program calls this after changing the
    // titles of a visible row.
    userDrawNonClient(w);
    return TRUE;
}

HMENU LoadMenu(HINSTANCE, LPCSTR) {
    return nullptr;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    Menu* m = menuOf(menu);
    if (!m) return FALSE;
    bool sys = false;
    if (Window* w = winFromHandle(owner)) sys = w->sysMenu == menu;
    int id = track(m, x, y, owner, flags, sys);
    // With TPM_RETURNCMD the caller gets the id itself and nothing is posted.
    if (flags & TPM_RETURNCMD) return id;
    // The owner may have been destroyed while the menu was open, so it is looked up again.
    if (id && owner && winFromHandle(owner))
        PostMessage(owner, sys ? WM_SYSCOMMAND : WM_COMMAND, static_cast<WPARAM>(id), 0);
    return id ? TRUE : FALSE;
}

// Only the items of a window's menu row have a place to give.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect) {
    Window* w = winFromHandle(hwnd);
    Menu* m = menuOf(menu);
    // Item is a position here, not an id, and the menu must be the one the window shows now.
    if (!w || !m || !rect || w->menu != menu || item >= m->items.size()) return FALSE;
    auto lay = barLayout(m);
    RECT row = barScreenRect(w);
    *rect = {row.left + lay[item].first, row.top, row.left + lay[item].second, row.bottom};
    return TRUE;
}

BOOL HiliteMenuItem(HWND, HMENU menu, UINT item, UINT flags) {
    MenuItem* it = findItem(menuOf(menu), item, flags);
    if (!it) return FALSE;
    it->flags = (it->flags & ~MF_HILITE) | (flags & MF_HILITE);
    return TRUE;
}

BOOL EndMenu() {
    // Only leaves a request. The loop in track sees it after the message being handled, so a
    // window procedure can call this while a menu is open.
    gEndMenu = true;
    return TRUE;
}
