// Window bars and the menu model; see windbar.h. The menu bar window is a
// pop-up owned by the bar whose only visible part is the menu row that the
// system draws and opens; its commands run through the menu model.
#include "core/base/stateids.h"
#include "core/ui/windbar.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/arrayutil.h"
#include "core/base/statevars.h"
#include "core/ui/bitmap.h"
#include "core/ui/mainwin.h"
#include "core/ui/menubar.h"
#include "core/ui/mouse.h"
#include "core/ui/statusbar.h"
#include "core/ui/shell_internal.h"
#include "core/ui/stateset.h"

// Builds a bar window along the top or bottom edge of an owner window, with a title strip and, on
// request, a popup menu bar and a group of three buttons. The windows of one bar share a WindBar
// record kept in their user data, through which the window procedures find the owner that gets
// their commands. Menu items tie a command id to a state and a value, so a choice in the menu bar
// ends in a stateSet call. The menu row, its models, the ghost flag and the pressed button are
// shared by all bars. Item states are refreshed lazily, when a menu opens after something marked
// them dirty.
struct WindBar {
    HWND window;
    HWND owner;
    int32_t withMenu;
    // Read as a MainWindowRecord for its maximised flag; it may be null, which counts as not
    // maximised.
    void* mainRecord;
    HWND titleBar;
    HWND menuBar;
    HWND maxMin;
    // Pixels at the right end that the title strip or the menu bar must leave free; a bar with a
    // menu starts with the width of its button group.
    uint16_t reserved;
    // 1 puts the bar at the top edge of the owner, 0 at the bottom edge.
    uint16_t top;
    char title[256];
};

// One menu: at most 25 items, each a command (flags 8 check mark, 16
// toggle), a submenu (flag 1) or a separator (flag 2), mirrored in a system
// menu.
struct MenuModel {
    struct Item {
        // The id is nonzero only for commands and sub is set only for submenus. The parent model
        // owns sub and frees it in menuModelDestroy.
        std::string text;
        uint16_t flags, id, state, value;
        MenuModel* sub;
    };
    HMENU menu;
    // The index of an item here is also its position in the system menu, and refreshModel relies
    // on that when it greys and checks by position. Add to both or to neither.
    std::vector<Item> items;
};

namespace {
// One flag for all bars. Besides maxMinSetGhost, a button press in maxMinPress can change it too.
int32_t gGhost = 0;
// Made by whichever comes first, a bar with a menu or the first menu added to the row.
HMENU gRootMenu = nullptr;
// The menu bar window that shows the root menu (the application window's
// bar), redrawn when a menu is added to the row.
HWND gRootMenuWindow = nullptr;
struct RootEntry {
    MenuModel* model;
    std::string text;
};
// The menus in the order of the row. The models belong to this list, and windBarDestroy frees them
// with a bar that has a menu.
std::vector<RootEntry> gRoot;
}  // namespace

namespace {
// The close button ends at x 46, so the group has one spare column at its right.
constexpr int32_t kMaxMinWidth = 47;
constexpr const char* kProductTitle = "Voxlane3";

// The three buttons of the minimise-maximise-close bar.
struct MaxMinState {
    int32_t pressed;  // -1 none, 0 minimise, 1 maximise, 2 close
};
MaxMinState gMaxMin = {-1};

int32_t titleHeight() {
    return GetSystemMetrics(SM_CYCAPTION);
}

// Gives null until windBarCreate has stored the record, so messages that arrive while a window is
// being created find no bar and each caller must test for it.
WindBar* barOf(HWND w) {
    return w ? reinterpret_cast<WindBar*>(GetWindowLongPtr(w, GWLP_USERDATA)) : nullptr;
}

// Painting and hit testing both use these rectangles, so a change here moves the picture and the
// active area together. Each button is 14 pixels wide, and one free column separates maximise from
// close.
void buttonRect(int32_t i, RECT* r) {
    static const int32_t kLeft[3] = {3, 17, 32}, kRight[3] = {17, 31, 46};
    *r = RECT{kLeft[i], 2, kRight[i], GetSystemMetrics(SM_CYSIZE) + 2};
}

const char* buttonPicture(int32_t i, bool down, const WindBar* bar) {
    if (i == 0) return down ? "mindn" : "minup";
    if (i == 2) return down ? "clsbtndn" : "clsbtnup";
    // The ghost picture comes before the pressed and maximised ones, so a ghosted button does not
    // show a press.
    if (gGhost) return "maxghost";
    const auto* rec = static_cast<const MainWindowRecord*>(bar ? bar->mainRecord : nullptr);
    if (rec && rec->maximized) return down ? "restordn" : "restorup";
    return down ? "maxdn" : "maxup";
}

void paintMaxMin(HWND w) {
    // The button group is a child of the bar window, and its parent's user data leads to the same
    // record.
    WindBar* bar = barOf(GetParent(w));
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_ACTIVECAPTION));
    for (int32_t i = 0; i < 3; ++i) {
        RECT b;
        buttonRect(i, &b);
        if (HBITMAP bm =
                bmpLoadResource(dc, buttonPicture(i, gMaxMin.pressed == i, bar), 0, 0, 0, 0)) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, bm);
            BitBlt(dc, b.left, b.top, b.right - b.left, b.bottom - b.top, mem, 0, 0, SRCCOPY);
            // The bitmap must be out of the memory DC before it is deleted, because GDI does not
            // delete a bitmap that is still selected.
            SelectObject(mem, old);
            DeleteDC(mem);
            DeleteObject(bm);
        } else {
            // A picture that cannot be loaded leaves a plain black frame, so the button can still
            // be found and pressed.
            FrameRect(dc, &b, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
    }
    EndPaint(w, &ps);
}

// Follows a press in a loop of its own until the left button is up, and acts only if the pointer
// is then still on the button where the press began.
void maxMinPress(HWND w, int32_t x, int32_t y) {
    WindBar* bar = barOf(GetParent(w));
    int32_t hit = -1;
    for (int32_t i = 0; i < 3; ++i) {
        RECT b;
        buttonRect(i, &b);
        // Both edges count as inside and the loop runs on, so the later button wins on a shared
        // edge: x 17 matches minimise and maximise, and hit ends as 1.
        if (x >= b.left && x <= b.right && y >= b.top && y <= b.bottom) hit = i;
    }
    if (hit < 0 || !bar) return;
    RECT b;
    buttonRect(hit, &b);
    HCURSOR was = mouseCaptureBegin(w, 0, 0);
    bool on = true;
    gMaxMin.pressed = hit;
    InvalidateRect(w, nullptr, FALSE);
    for (;;) {
        uint32_t keys = 0;
        POINT p = mouseWaitEvent(&keys, 0);
        // The event position is in screen coordinates, while the button rectangle is relative to
        // this window.
        ScreenToClient(w, &p);
        bool now = p.x >= b.left && p.x <= b.right && p.y >= b.top && p.y <= b.bottom;
        // Repaints only when the pointer enters or leaves the button. UpdateWindow paints at once,
        // so the picture follows the pointer while this loop is still running.
        if (now != on) {
            on = now;
            gMaxMin.pressed = on ? hit : -1;
            InvalidateRect(w, nullptr, FALSE);
            UpdateWindow(w);
        }
        // The keys are tested after the position, so the place of the release itself decides
        // whether the press counts.
        if (!(keys & kMouseLeft)) break;
    }
    mouseCaptureEnd(was);
    gMaxMin.pressed = -1;
    InvalidateRect(w, nullptr, FALSE);
    // A release away from the button cancels the press.
    if (!on) return;
    // The owner (the application window) takes the window commands: its
    // handler keeps the main window's maximised flag and passes them on to
    // the frame.
    HWND target = bar->owner;
    // Close is posted before the ghost flag is looked at, so ghosting does not hold it back.
    // Posting lets this function return before the owner handles the message.
    if (hit == 2) {
        PostMessage(target, WM_CLOSE, 0, 0);
        return;
    }
    // The flag is brought up to date just before it is used. Browse mode with settings bit 0x2000
    // sets it, build mode clears it, and in other cases it keeps its value.
    if ((svGet(kStateSettings) & 0x2000) && svGet(kStateWorldMode) == kWorldBrowse)
        gGhost = 1;
    else if (svGet(kStateWorldMode) == kWorldBuild)
        gGhost = 0;
    if (hit == 0) {
        PostMessage(target, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (!gGhost) {
        // The same button maximises or restores, depending on the flag in the main window's
        // record.
        const auto* rec = static_cast<const MainWindowRecord*>(bar->mainRecord);
        PostMessage(target, WM_SYSCOMMAND, rec && rec->maximized ? SC_RESTORE : SC_MAXIMIZE, 0);
    }
}
}  // namespace

// Makes the windows hidden or at provisional places, ties them to the record, lays them out and
// only then shows the bar. When a window cannot be made, what exists so far is taken down and the
// result is null.
WindBar* windBarCreate(HWND owner, int32_t withMenu, void* mainRecord) {
    auto* b = new WindBar{};
    b->owner = owner;
    b->withMenu = withMenu;
    b->mainRecord = mainRecord;
    b->top = (svGet(kStateSettings) & 0x4) ? 1 : 0;
    strCopyBounded(kProductTitle, b->title, static_cast<int32_t>(sizeof b->title));
    HINSTANCE inst = GetModuleHandle(nullptr);
    b->window = CreateWindowEx(0, "BrenmoorWindBarClass", "",
                               WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER, 0, 0, 1, 1,
                               owner, nullptr, inst, nullptr);
    if (!b->window) {
        delete b;
        return nullptr;
    }
    SetWindowLongPtr(b->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(b));
    const int32_t th = titleHeight();
    // With a menu bar the strip keeps the size given here, since windBarLayout then only moves it;
    // without one the layout sets its width from the owner.
    b->titleBar = CreateWindowEx(0, "BrenmoorTitleBarClass", kProductTitle,
                                 WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, -2, -1, 172,
                                 th + 7, b->window, nullptr, inst, nullptr);
    if (withMenu) {
        // The bar is made before the program adds its menus: the row must
        // exist now so that the menu bar window shows what is added later.
        if (!gRootMenu) gRootMenu = CreateMenu();
        // A popup is needed because a child window cannot carry a menu: CreateWindowEx would take
        // the menu argument as a child id.
        b->menuBar = CreateWindowEx(0, "BrenmoorMenuBarClass", "", WS_POPUP, -100, -100, 90, 90,
                                    b->window, gRootMenu, inst, nullptr);
        b->maxMin = CreateWindowEx(0, "BrenmoorMaxMinBarClass", "", WS_CHILD | WS_VISIBLE, 0, 0,
                                   kMaxMinWidth, GetSystemMetrics(SM_CYSIZE) + 1, b->window,
                                   nullptr, inst, nullptr);
        b->reserved = kMaxMinWidth;
    }
    // windBarDestroy copes with a half-made bar, as it tests each handle before using it.
    if (!b->titleBar || (withMenu && (!b->menuBar || !b->maxMin))) {
        windBarDestroy(b);
        return nullptr;
    }
    if (b->menuBar) gRootMenuWindow = b->menuBar;
    // The parts point at the same record as the bar window; a bar without a menu has null handles
    // here, which are skipped.
    for (HWND w : {b->titleBar, b->menuBar, b->maxMin})
        if (w) SetWindowLongPtr(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(b));
    windBarLayout(b, 1);
    ShowWindow(b->window, SW_SHOWNOACTIVATE);
    if (b->menuBar) ShowWindow(b->menuBar, SW_SHOWNOACTIVATE);
    return b;
}
// Takes the bar down in a fixed order: the popup, the shared menu row with its models, the bar
// window with its children, and the record last. Destroying a bar that has a menu empties the row
// for the whole program.
void windBarDestroy(WindBar* bar) {
    if (!bar) return;
    if (bar->menuBar) {
        if (gRootMenuWindow == bar->menuBar) gRootMenuWindow = nullptr;
        // DestroyWindow also destroys a menu that is still attached, and the row is destroyed
        // separately below, so it is detached first.
        SetMenu(bar->menuBar, nullptr);
        DestroyWindow(bar->menuBar);
    }
    if (bar->withMenu) {
        for (RootEntry& e : gRoot) menuModelDestroy(e.model);
        gRoot.clear();
        // The models have just destroyed their own menu handles. RemoveMenu takes the entries out
        // without touching the submenus, which DestroyMenu would otherwise try to destroy again.
        if (gRootMenu) {
            while (GetMenuItemCount(gRootMenu) > 0) RemoveMenu(gRootMenu, 0, MF_BYPOSITION);
            DestroyMenu(gRootMenu);
        }
        gRootMenu = nullptr;
    }
    // The bar is a child of the owner, so the system may already have destroyed it together with
    // the owner.
    if (bar->window && IsWindow(bar->window)) {
        SetWindowLongPtr(bar->window, GWLP_USERDATA, 0);
        DestroyWindow(bar->window);
    }
    // Must come last, because the title strip and the buttons keep their pointer to the record
    // while they are being destroyed.
    delete bar;
}
// The system activates top-level windows, not children, so the strip is told by hand to draw its
// caption as active or inactive.
void windBarSetActive(WindBar* bar, int32_t active) {
    if (bar && bar->titleBar) SendMessage(bar->titleBar, WM_NCACTIVATE, active ? TRUE : FALSE, 0);
}
void windBarEnable(WindBar* bar, int32_t enable, int32_t whole) {
    if (!bar) return;
    // The menu bar is a popup and not a child, so disabling the bar window leaves it enabled, and
    // the other way round.
    HWND w = whole ? bar->window : bar->menuBar;
    if (w) EnableWindow(w, enable ? TRUE : FALSE);
}
// Places the parts from the owner's client area. With full at 0 the vertical places stay as they
// are and only the widths that depend on the reserved space are worked out again.
void windBarLayout(WindBar* bar, int32_t full) {
    if (!bar || !bar->owner) return;
    RECT c;
    GetClientRect(bar->owner, &c);
    const int32_t th = titleHeight();
    // With a client height of 600 and a title height of 19, a top bar runs from -2 to 19 and a
    // bottom bar from 581 to 600.
    int32_t y0 = bar->top ? c.top - 2 : c.bottom - th;
    int32_t y1 = bar->top ? c.top + th : c.bottom;
    MoveWindow(bar->window, c.left, y0, c.right - c.left, y1 - y0, TRUE);
    const int32_t width = c.right - c.left;
    if (full) {
        int32_t ty =
            bar->top ? -1 - (bar->withMenu ? 1 : 0) : (y1 - y0) - th - (bar->withMenu ? 1 : 0);
        SetWindowPos(bar->titleBar, nullptr, -3, ty, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (bar->maxMin) {
            // A bottom bar aligns the buttons with its lower edge; the height subtracted is the
            // one they were created with.
            int32_t my = bar->top ? 0 : (y1 - y0) - (GetSystemMetrics(SM_CYSIZE) + 1);
            SetWindowPos(bar->maxMin, nullptr, width - kMaxMinWidth, my, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // Without a menu bar the title strip itself fills the width up to the reserved space.
    if (!bar->menuBar) {
        SetWindowPos(bar->titleBar, nullptr, 0, 0, width - bar->reserved, th + 7,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    RECT tr;
    GetWindowRect(bar->titleBar, &tr);
    // The menu bar begins 22 pixels before the strip's right end. With a strip of 172 pixels, an
    // owner 800 wide and 47 reserved, it runs from x 150 to 753.
    POINT a = {c.left + (tr.right - tr.left) - 22, bar->top ? y0 + 1 : y1 - th};
    POINT b = {c.right - bar->reserved, bar->top ? y0 + th + 2 : y1 + 1};
    // A popup is placed in screen coordinates and does not move with the owner, so the layout must
    // also run after the owner has moved.
    ClientToScreen(bar->owner, &a);
    ClientToScreen(bar->owner, &b);
    // A narrow owner can make the end fall before the start; the size is then held at one pixel
    // instead of going negative.
    MoveWindow(bar->menuBar, a.x, a.y, std::max<int32_t>(1, b.x - a.x),
               std::max<int32_t>(1, b.y - a.y), TRUE);
}
HWND windBarMenuWindow(const WindBar* bar) {
    return bar ? bar->menuBar : nullptr;
}
HWND windBarTitleWindow(const WindBar* bar) {
    return bar ? bar->titleBar : nullptr;
}
void windBarGetTitle(const WindBar* bar, char* buffer, int32_t size) {
    if (!buffer || size < 1) return;
    // Emptied first, so a null bar gives an empty string and not old buffer contents.
    buffer[0] = 0;
    if (bar) strCopyBounded(bar->title, buffer, size);
}
void windBarSetTitle(WindBar* bar, const char* text) {
    if (!bar) return;
    // A null text clears the title. The copy in the record is what windBarGetTitle returns, so
    // both are set here.
    strCopyBounded(text ? text : "", bar->title, static_cast<int32_t>(sizeof bar->title));
    if (bar->titleBar) SetWindowText(bar->titleBar, bar->title);
}
// A null bar counts as one at the top.
int32_t windBarIsTop(const WindBar* bar) {
    return bar ? bar->top : 1;
}
int32_t windBarTitleHeight(const WindBar* bar) {
    return bar && bar->window ? titleHeight() : 0;
}
HWND windBarWindow(const WindBar* bar) {
    return bar ? bar->window : nullptr;
}
int32_t windBarSetTop(WindBar* bar, int32_t top) {
    // Both sides are reduced to zero or nonzero, so a top of 5 on a bar that is already at the top
    // changes nothing.
    if (!bar || (bar->top != 0) == (top != 0)) return 0;
    bar->top = top ? 1 : 0;
    windBarLayout(bar, 1);
    // The owner must repaint the strip that the bar has just left.
    InvalidateRect(bar->owner, nullptr, TRUE);
    return 1;
}
// Reads the window's user data as a WindBar pointer, so the handle must be one of a bar's own
// windows.
WindBar* windBarOfWindow(HWND window) {
    return window ? barOf(window) : nullptr;
}
int32_t windBarButtonsWidth(const WindBar* bar) {
    return bar && bar->maxMin ? kMaxMinWidth : 0;
}
void windBarSetReserved(WindBar* bar, int32_t width) {
    if (!bar || bar->reserved == width) return;
    bar->reserved = static_cast<uint16_t>(width);
    // The reserved width affects no vertical position, so the short layout is enough.
    windBarLayout(bar, 0);
}

LRESULT CALLBACK windBarWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    WindBar* bar = barOf(w);
    switch (m) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            RECT r;
            GetClientRect(w, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_ACTIVECAPTION));
            EndPaint(w, &ps);
            return 0;
        }
        case WM_SYSCOMMAND:
        case WM_CHAR:
            // Second step of the command chain: the title strip and the buttons send to this
            // window, which sends on to the owner.
            if (bar && bar->owner) return SendMessage(bar->owner, m, wp, lp);
            return 0;
        case WM_MOUSEMOVE:
            statusSetTopic(-1, 0);
            return 0;
        default:
            return DefWindowProc(w, m, wp, lp);
    }
}

// Makes the strip act as the owner's caption: caption clicks go to the owner, and other clicks get
// the default handling.
LRESULT CALLBACK titleBarWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    WindBar* bar = barOf(w);
    HWND owner = bar ? bar->owner : nullptr;
    switch (m) {
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONUP:
            if (wp == HTCAPTION && owner) {
                if (!IsZoomed(owner)) return SendMessage(owner, m, wp, lp);
                // A zoomed owner must not be dragged, and DefWindowProc would start dragging the
                // strip itself, so the click is dropped.
                return 0;
            }
            return DefWindowProc(w, m, wp, lp);
        case WM_NCLBUTTONDBLCLK:
            if (wp == HTCAPTION && owner) {
                // An owner that is not zoomed is told to maximise; a zoomed one gets the double
                // click unchanged.
                if (!IsZoomed(owner)) return SendMessage(owner, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
                return SendMessage(owner, m, wp, lp);
            }
            return DefWindowProc(w, m, wp, lp);
        case WM_SYSCOMMAND:
        case WM_CHAR:
            if (bar && bar->window) return SendMessage(bar->window, m, wp, lp);
            return 0;
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
            statusSetTopic(-1, 0);
            return DefWindowProc(w, m, wp, lp);
        default:
            return DefWindowProc(w, m, wp, lp);
    }
}

LRESULT CALLBACK menuBarWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    WindBar* bar = barOf(w);
    switch (m) {
        case WM_NCPAINT: {
            // The frame in the menu colour with a white outline; the system
            // draws the menu row over it.
            if (HDC dc = GetWindowDC(w)) {
                RECT r;
                GetWindowRect(w, &r);
                // A window DC has its origin at the window's corner, so the screen rectangle is
                // shifted to start at zero.
                OffsetRect(&r, -r.left, -r.top);
                FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
                FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
                ReleaseDC(w, dc);
            }
            return DefWindowProc(w, m, wp, lp);
        }
        case WM_COMMAND:
            (void)menuRunCommand(LOWORD(wp));
            return 0;
        case WM_INITMENU:
        case WM_INITMENUPOPUP:
            // Runs before the menu is shown, so the user sees current greying and check marks even
            // though state changes only set a flag.
            menuRefreshIfDirty();
            return 0;
        case WM_SYSCOMMAND:
        case WM_CHAR:
            if (bar && bar->owner) return SendMessage(bar->owner, m, wp, lp);
            return 0;
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
            statusSetTopic(-1, 0);
            return DefWindowProc(w, m, wp, lp);
        default:
            return DefWindowProc(w, m, wp, lp);
    }
}

LRESULT CALLBACK maxMinWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
        case WM_PAINT:
            paintMaxMin(w);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:  // a quick second press is a press too
            maxMinPress(w, static_cast<int16_t>(LOWORD(lp)), static_cast<int16_t>(HIWORD(lp)));
            return 0;
        case WM_SYSCOMMAND:
        case WM_CHAR:
            // Goes to the bar window, whose procedure passes it on to the owner.
            if (HWND p = GetParent(w)) return SendMessage(p, m, wp, lp);
            return 0;
        case WM_MOUSEMOVE:
            statusSetTopic(-1, 0);
            return 0;
        default:
            return DefWindowProc(w, m, wp, lp);
    }
}
// Only stores the flag; the button changes its look at its next paint.
void maxMinSetGhost(int32_t on) {
    gGhost = on;
}
int32_t maxMinGetGhost() {
    return gGhost;
}

namespace {
// Counts submenus and separators as well as commands, for each model by itself; the menu row has
// no such limit.
constexpr size_t kMenuItemsMax = 25;
// Shared by all models, so one id is enough to find an item in the whole row. It starts at 1
// because submenus and separators carry id 0.
uint16_t gNextCommandId = 1;
int32_t gMenuDirty = 0;

void refreshModel(MenuModel* m) {
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuModel::Item& it = m->items[i];
        // A submenu entry is not greyed itself; only the commands inside it are.
        if (it.flags & 1) {
            refreshModel(it.sub);
            continue;
        }
        if (it.flags & 2) continue;
        // Ids are stored unsigned and turned back to signed here, so 0xFFFF becomes -1.
        const auto st = static_cast<int16_t>(it.state);
        const auto pos = static_cast<UINT>(i);
        EnableMenuItem(m->menu, pos,
                       MF_BYPOSITION | (svIsDisabled(st, it.value) ? MF_GRAYED : MF_ENABLED));
        // One common bit is enough for a check mark: a state of 6 checks an item with value 4, a
        // state of 3 does not.
        if (it.flags & 8)
            CheckMenuItem(m->menu, pos,
                          MF_BYPOSITION | ((svGet(st) & it.value) ? MF_CHECKED : MF_UNCHECKED));
    }
}

// Searches depth first and skips separators, so the result is a command or null.
const MenuModel::Item* findCommand(const MenuModel* m, uint16_t id) {
    for (const MenuModel::Item& it : m->items) {
        if (it.flags & 1) {
            if (const MenuModel::Item* f = findCommand(it.sub, id)) return f;
        } else if (!(it.flags & 2) && it.id == id) {
            return &it;
        }
    }
    return nullptr;
}
}  // namespace

MenuModel* menuModelCreate() {
    auto* m = new MenuModel;
    m->menu = CreatePopupMenu();
    return m;
}
// Frees the submodels first, then the model. An added submodel belongs to its parent, so it must
// not be destroyed separately or added in two places.
void menuModelDestroy(MenuModel* model) {
    if (!model) return;
    for (MenuModel::Item& i : model->items) menuModelDestroy(i.sub);
    // The submenus' handles went with them; the menu itself holds no more.
    while (GetMenuItemCount(model->menu) > 0) RemoveMenu(model->menu, 0, MF_BYPOSITION);
    DestroyMenu(model->menu);
    delete model;
}
int32_t menuAddItem(MenuModel* model, const char* text, uint16_t flags, uint16_t state,
                    uint16_t value) {
    if (!model || model->items.size() >= kMenuItemsMax) return 0;
    const uint16_t id = gNextCommandId;
    // The id is used up only when the system menu has taken the item, which also keeps the menu
    // and the item list in step.
    if (!AppendMenu(model->menu, MF_STRING, id, text ? text : "")) return 0;
    gNextCommandId += 1;
    // Clears the submenu and separator bits, so a command cannot be taken for either: flags 11 are
    // stored as 8. The null sub of a command would otherwise be followed.
    model->items.push_back(
        {text ? text : "", static_cast<uint16_t>(flags & ~3), id, state, value, nullptr});
    // The new item has no greying or check mark from its state yet; the next menu opening sets
    // them.
    gMenuDirty = 1;
    return 1;
}
// On success the submodel passes to this model; on 0 it stays with the caller.
int32_t menuAddSubmenu(MenuModel* model, const char* text, MenuModel* submodel) {
    if (!model || !submodel || model->items.size() >= kMenuItemsMax) return 0;
    if (!AppendMenu(model->menu, MF_POPUP, reinterpret_cast<UINT_PTR>(submodel->menu),
                    text ? text : ""))
        return 0;
    model->items.push_back({text ? text : "", 1, 0, 0, 0, submodel});
    return 1;
}
int32_t menuAddSeparator(MenuModel* model) {
    if (!model || model->items.size() >= kMenuItemsMax) return 0;
    if (!AppendMenu(model->menu, MF_SEPARATOR, 0, nullptr)) return 0;
    model->items.push_back({"", 2, 0, 0, 0, nullptr});
    return 1;
}
// Works before a bar exists, as the row is then made here and a later windBarCreate attaches it.
// The submodel belongs to the row from now on.
int32_t menuRootAddSubmenu(MenuModel* submodel, const char* text) {
    if (!gRootMenu) gRootMenu = CreateMenu();
    AppendMenu(gRootMenu, MF_POPUP, reinterpret_cast<UINT_PTR>(submodel ? submodel->menu : nullptr),
               text ? text : "");
    gRoot.push_back({submodel, text ? text : ""});
    gMenuDirty = 1;
    // The system does not redraw a menu row by itself when its menu changes.
    if (gRootMenuWindow) (void)DrawMenuBar(gRootMenuWindow);
    return 1;
}
// Only counts the call and sets the flag, so many state changes cost one refresh at the next menu
// opening.
void menuMarkDirty() {
    shellCallCountsMutable()->menuDirty += 1;
    gMenuDirty = 1;
}
void menuRefreshIfDirty() {
    if (!gMenuDirty) return;
    for (RootEntry& e : gRoot) refreshModel(e.model);
    gMenuDirty = 0;
}
// Greying is not tested here; the system sends no command for a greyed item, but a direct caller
// must check for itself.
int32_t menuRunCommand(uint16_t id) {
    for (RootEntry& e : gRoot)
        if (const MenuModel::Item* it = findCommand(e.model, id)) {
            const auto st = static_cast<int16_t>(it->state);
            // A toggle flips its bits and leaves the others: state 5 with value 4 becomes 1, and
            // the next run makes it 5 again. Other items replace the whole state with their value.
            if (it->flags & 16)
                stateSet(it->state, static_cast<uint16_t>(svGet(st) ^ it->value));
            else
                stateSet(it->state, it->value);
            return 1;
        }
    return 0;
}
HMENU menuSystemMenu(const MenuModel* model) {
    return model ? model->menu : nullptr;
}
int32_t menuRootCount() {
    return static_cast<int32_t>(gRoot.size());
}
// The text points into the list, so it is good only until a menu is added or the row is cleared.
const MenuModel* menuRootAt(int32_t index, const char** text) {
    if (index < 0 || index >= menuRootCount()) return nullptr;
    if (text) *text = gRoot[static_cast<size_t>(index)].text.c_str();
    return gRoot[static_cast<size_t>(index)].model;
}
int32_t menuModelItemCount(const MenuModel* model) {
    return model ? static_cast<int32_t>(model->items.size()) : 0;
}
// Neither the model nor the index is checked: i must be from 0 to menuModelItemCount - 1. The text
// pointer is good until the model's items change.
void menuModelItem(const MenuModel* model, int32_t i, const char** text, uint16_t* flags,
                   uint16_t* state, uint16_t* value) {
    const MenuModel::Item& it = model->items[static_cast<size_t>(i)];
    if (text) *text = it.text.c_str();
    if (flags) *flags = it.flags;
    if (state) *state = it.flags & 1 ? 0xFFFF : it.state;
    if (value) *value = it.value;
}
uint16_t menuModelItemId(const MenuModel* model, int32_t i) {
    return model->items[static_cast<size_t>(i)].id;
}
