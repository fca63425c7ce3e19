// Window classes and the window tree: creation and destruction, z-order,
// positions and sizes, window words, text and the coordinate helpers.
// Holds: a child sits in its parent's children list; a top-level window
// sits in the desktop's list with the top-most ones first; every live
// window is in gLive; only top-level windows have a surface.
#include "platform/win32/user/user_internal.h"
#include "platform/win32/user/input.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/gdi/gdi_internal.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <strings.h>

// Builds and edits one tree of Window records under gDesktop, with each handle being the record's
// address and gLive deciding whether it still counts. Public calls look the handle up first,
// change the record, and tell the window procedure through SendMessage. As a handler may destroy
// windows, code that sends messages looks the handle up again or walks a copied list. Showing,
// hiding, moving and restacking meet in SetWindowPos, which keeps the client rectangle, pixel
// surface, back-end window, repainting, activation and focus in step. userInit must have run
// before a class or window is made, so the entry points that need the desktop call it themselves.
Window* gDesktop = nullptr;

namespace {

// Windows hold raw WndClassRec pointers, so the records are allocated one by one: the vector may
// grow or shift without moving them.
std::vector<std::unique_ptr<WndClassRec>> gClasses;
std::set<Window*> gLive;
ATOM gNextAtom = 0xC000;
int32_t gCascade = 0;

bool sameName(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

// An integer resource in place of a name is taken as a class atom; real strings are compared
// without regard to case. A null name also counts as an integer resource, with value 0, and finds
// nothing because atoms are numbered from 0xC000.
WndClassRec* findClass(LPCSTR name) {
    for (auto& c : gClasses) {
        if (IS_INTRESOURCE(name)) {
            if (c->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))) return c.get();
        } else if (sameName(c->name, name)) {
            return c.get();
        }
    }
    return nullptr;
}

// Common end of RegisterClass and RegisterClassEx. It returns 0 without adding anything for a
// missing procedure, a name that is no string, or a name already taken. The instance is stored but
// is no part of the key, so two modules can't both register "Foo" and "FOO".
ATOM addClass(UINT style, WNDPROC proc, int clsExtra, int wndExtra, HINSTANCE inst, HICON icon,
              HCURSOR cursor, HBRUSH bg, LPCSTR menuName, LPCSTR className) {
    if (!className || !proc) return 0;
    if (IS_INTRESOURCE(className)) return 0;
    if (findClass(className)) return 0;
    auto c = std::make_unique<WndClassRec>();
    c->name = className;
    c->atom = gNextAtom++;
    c->style = style;
    c->proc = proc;
    // Negative byte counts become 0, as both counts are later cast to size_t to size the extra
    // storage.
    c->clsExtra = std::max(0, clsExtra);
    c->wndExtra = std::max(0, wndExtra);
    c->instance = inst;
    c->icon = icon;
    c->cursor = cursor;
    c->background = bg;
    if (menuName && !IS_INTRESOURCE(menuName)) c->menuName = menuName;
    c->extra.assign(static_cast<size_t>(c->clsExtra), 0);
    ATOM atom = c->atom;
    gClasses.push_back(std::move(c));
    return atom;
}

LRESULT CALLBACK desktopProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProc(h, m, w, l);
}

// Where a new top-level window goes in the desktop's list: after the
// top-most windows unless it is top-most itself.
void insertChild(Window* parent, Window* w, bool atBottom) {
    auto& v = parent->children;
    // A new ordinary top-level goes just below the top-most block: with [T1, T2, A] in the list
    // and T1 and T2 top-most, the loop stops at 2 and gives [T1, T2, W, A]. A top-most window, or
    // a child brought to the top, goes to the very front.
    if (parent == gDesktop && !(w->exStyle & WS_EX_TOPMOST) && !atBottom) {
        size_t i = 0;
        while (i < v.size() && (v[i]->exStyle & WS_EX_TOPMOST)) ++i;
        v.insert(v.begin() + static_cast<ptrdiff_t>(i), w);
    } else if (atBottom) {
        v.push_back(w);
    } else {
        v.insert(v.begin(), w);
    }
}

// Takes the window out of its parent's list but leaves w->parent set, so the caller must insert it
// again, give it a new parent or free it. Until then GetWindow can't find it among its siblings.
void unlinkChild(Window* w) {
    if (!w->parent) return;
    auto& v = w->parent->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

// Asks the window procedure for the client area. The rectangle goes out as the whole window in
// parent coordinates and comes back shrunk; it is stored relative to the window's corner. A window
// at {100,50,500,350} answered with {104,74,496,346} gets the client {4,24,396,296}.
void sendNcCalcSize(Window* w) {
    NCCALCSIZE_PARAMS p = {};
    p.rgrc[0] = w->rect;
    SendMessage(hwndOf(w), WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&p.rgrc[0]));
    RECT c = p.rgrc[0];
    // A window smaller than its own frame can come back with its edges crossed; the client then
    // becomes empty instead of negative in size.
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    w->client = {c.left - w->rect.left, c.top - w->rect.top, c.right - w->rect.left,
                 c.bottom - w->rect.top};
}

// Call this after w->rect changes. Child windows are passed over, as they draw into the surface of
// their top-level. An empty window still gets a surface of 1 by 1, and the surface is resized only
// when the size differs, so a plain move leaves it alone.
void ensureSurface(Window* w) {
    if (!userIsTopLevel(w)) return;
    int32_t width = std::max<int32_t>(1, w->rect.right - w->rect.left);
    int32_t height = std::max<int32_t>(1, w->rect.bottom - w->rect.top);
    if (!w->surface)
        w->surface = surfaceCreate(width, height, 32, true);
    else if (w->surface->width != width || w->surface->height != height)
        surfaceResize(w->surface, width, height);
}

// Repaints the part of the parent that a moved, hidden or destroyed child uncovers. Top-level
// windows have the desktop as parent, which has no surface here, so nothing is done for them.
void invalidateArea(Window* parent, const RECT& r) {
    if (!parent || parent == gDesktop) return;
    RECT c = r;  // parent's client coordinates
    RedrawWindow(hwndOf(parent), &c, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void destroyTree(Window* w);

}  // namespace

// ---- helpers shared by user/

Window* winFromHandle(HWND hwnd) {
    // The address is only looked up in gLive and not followed before it is found there, so a
    // handle of a freed window gives null instead of a read of freed memory.
    auto* w = reinterpret_cast<Window*>(hwnd);
    if (!w) return nullptr;
    return gLive.count(w) ? w : nullptr;
}

// Runs once; later calls return at the first line. The screen size is 1280 by 1024 unless a back
// end is present to report its own.
void userInit() {
    if (gDesktop) return;
    const DisplayBackend* be = backendCurrent();
    int32_t sw = 1280, sh = 1024;
    if (be) inputScreenSize(&sw, &sh);
    // Added directly, since RegisterClass calls userInit first and would recurse without end while
    // gDesktop is still null.
    addClass(0, desktopProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, "#32769");
    gDesktop = new Window();
    gDesktop->cls = findClass("#32769");
    gDesktop->cls->builtIn = true;
    gDesktop->proc = desktopProc;
    gDesktop->style = WS_VISIBLE | WS_CLIPCHILDREN;
    gDesktop->rect = {0, 0, sw, sh};
    gDesktop->client = gDesktop->rect;
    gLive.insert(gDesktop);
    // Comes last: gDesktop is set by now, so a RegisterClass call made from here passes through
    // userInit at once.
    userRegisterControls();
}

// Decided by the parent link and not by WS_CHILD, so a window that SetParent moved to the desktop
// counts as top-level whatever its style says.
bool userIsTopLevel(const Window* w) {
    return w && w != gDesktop && w->parent == gDesktop;
}

// Climbs until the parent is the desktop. The desktop itself and a null window both give null, so
// callers can pass the result of winFromHandle straight in.
Window* userTopLevel(Window* w) {
    while (w && w != gDesktop && w->parent != gDesktop) w = w->parent;
    return w == gDesktop ? nullptr : w;
}

// A child's rect starts at its parent's client corner, so each step adds the parent's client
// offset too. A child at x 10 in a top-level whose client starts at 4 gives 14; the top-level
// itself gives 0.
POINT userOffsetInTop(const Window* w) {
    POINT p = {0, 0};
    while (w && w->parent && w->parent != gDesktop) {
        p.x += w->rect.left + w->parent->client.left;
        p.y += w->rect.top + w->parent->client.top;
        w = w->parent;
    }
    return p;
}

// Adds the window's own client offset, then position and client offset going up the tree. For a
// child at (10,20) with client offset (2,2), in a top-level at (100,50) with client offset (4,24),
// x is 2+10+4+100 = 116 and y is 2+20+24+50 = 96.
POINT userClientOrigin(const Window* w) {
    if (w == gDesktop) return {0, 0};
    POINT p = {w->client.left, w->client.top};
    while (w && w != gDesktop) {
        p.x += w->rect.left;
        p.y += w->rect.top;
        w = w->parent;
        if (w && w != gDesktop) {
            p.x += w->client.left;
            p.y += w->client.top;
        }
    }
    return p;
}

RECT userVisibleRect(const Window* w, bool clientOnly) {
    POINT off = userOffsetInTop(w);
    RECT r;
    if (clientOnly)
        r = {off.x + w->client.left, off.y + w->client.top, off.x + w->client.right,
             off.y + w->client.bottom};
    else
        r = {off.x, off.y, off.x + w->rect.right - w->rect.left,
             off.y + w->rect.bottom - w->rect.top};
    // Clips by the client area of each ancestor up to the top-level. Siblings lying above are not
    // subtracted, so the result can include covered pixels.
    for (const Window* p = w->parent; p && p != gDesktop; p = p->parent) {
        POINT po = userOffsetInTop(p);
        RECT pc = {po.x + p->client.left, po.y + p->client.top, po.x + p->client.right,
                   po.y + p->client.bottom};
        IntersectRect(&r, &r, &pc);
    }
    if (r.right < r.left || r.bottom < r.top) r = {0, 0, 0, 0};
    return r;
}

// Stricter than IsWindowVisible: a minimised window, or one inside a minimised ancestor, counts as
// hidden here, because none of its pixels show.
bool userReallyVisible(const Window* w) {
    for (; w && w != gDesktop; w = w->parent)
        if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) return false;
    return true;
}

void userRecalcClient(Window* w) {
    sendNcCalcSize(w);
}

Surface* userSurface(HWND hwnd) {
    Window* w = userTopLevel(winFromHandle(hwnd));
    return w ? w->surface : nullptr;
}

// ---- classes

ATOM RegisterClass(const WNDCLASS* wc) {
    userInit();
    if (!wc) return 0;
    return addClass(wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                    wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName);
}

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
    userInit();
    if (!wc) return 0;
    return addClass(wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                    wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName);
}

// Refused for built-in classes and while a live window uses the class, since that window's cls
// pointer would be left dangling.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
    WndClassRec* c = findClass(className);
    if (!c || c->builtIn) return FALSE;
    for (Window* w : gLive)
        if (w->cls == c) return FALSE;  // still in use
    gClasses.erase(
        std::remove_if(gClasses.begin(), gClasses.end(), [c](auto& p) { return p.get() == c; }),
        gClasses.end());
    return TRUE;
}

// The class name handed back is the caller's own pointer, so it stays good only as long as the
// caller's string does.
BOOL GetClassInfo(HINSTANCE, LPCSTR className, LPWNDCLASS out) {
    userInit();
    WndClassRec* c = findClass(className);
    if (!c || !out) return FALSE;
    *out = {c->style, c->proc,   c->clsExtra,   c->wndExtra, c->instance,
            c->icon,  c->cursor, c->background, nullptr,     className};
    return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
    Window* w = winFromHandle(hwnd);
    if (!w || !buffer || size <= 0) return 0;
    // Cuts the name to fit and ends it with a zero; the result is the length written. "Button" in
    // a buffer of 4 gives "But" and returns 3.
    snprintf(buffer, static_cast<size_t>(size), "%s", w->cls->name.c_str());
    return static_cast<int>(strlen(buffer));
}

// Negative indexes name fields of the class record; others are byte offsets into the class's extra
// bytes. The value is shared by all windows of the class. A slot that doesn't fit whole, or a dead
// handle, gives 0.
ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    WndClassRec* c = w->cls;
    switch (index) {
        case GCL_HBRBACKGROUND:
            return reinterpret_cast<ULONG_PTR>(c->background);
        case GCL_HCURSOR:
            return reinterpret_cast<ULONG_PTR>(c->cursor);
        case GCL_HICON:
            return reinterpret_cast<ULONG_PTR>(c->icon);
        case GCL_HMODULE:
            return reinterpret_cast<ULONG_PTR>(c->instance);
        case GCL_CBWNDEXTRA:
            return static_cast<ULONG_PTR>(c->wndExtra);
        case GCL_CBCLSEXTRA:
            return static_cast<ULONG_PTR>(c->clsExtra);
        case GCL_WNDPROC:
            return reinterpret_cast<ULONG_PTR>(c->proc);
        case GCL_STYLE:
            return c->style;
        default:
            // The whole pointer-sized slot must fit: with 12 extra bytes and 8-byte pointers,
            // offsets 0 to 4 are accepted. memcpy is used because the offset need not be aligned.
            if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c->extra.size()) {
                ULONG_PTR v;
                memcpy(&v, c->extra.data() + index, sizeof v);
                return v;
            }
            return 0;
    }
}

// Returns the value from before the store. The extra-byte counts and the module are not settable:
// they reach the default branch with a negative index, which stores nothing.
ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    ULONG_PTR old = GetClassLongPtr(hwnd, index);
    WndClassRec* c = w->cls;
    switch (index) {
        case GCL_HBRBACKGROUND:
            c->background = reinterpret_cast<HBRUSH>(value);
            break;
        case GCL_HCURSOR:
            c->cursor = reinterpret_cast<HCURSOR>(value);
            break;
        case GCL_HICON:
            c->icon = reinterpret_cast<HICON>(value);
            break;
        case GCL_STYLE:
            c->style = static_cast<UINT>(value);
            break;
        case GCL_WNDPROC:
            // Affects windows created later; existing ones keep the procedure they copied from the
            // class at creation.
            c->proc = reinterpret_cast<WNDPROC>(value);
            break;
        default:
            if (index >= 0 && static_cast<size_t>(index) + sizeof(ULONG_PTR) <= c->extra.size())
                memcpy(c->extra.data() + index, &value, sizeof value);
            break;
    }
    return old;
}

// The 32-bit forms cut the value down, so pointers and handles should go through the Ptr versions
// on a 64-bit build.
DWORD GetClassLong(HWND hwnd, int index) {
    return static_cast<DWORD>(GetClassLongPtr(hwnd, index));
}
DWORD SetClassLong(HWND hwnd, int index, LONG value) {
    return static_cast<DWORD>(SetClassLongPtr(hwnd, index, value));
}

// ---- creation and destruction

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parentHwnd, HMENU menu, HINSTANCE instance,
                    LPVOID param) {
    userInit();
    if (!gDesktop) return nullptr;
    WndClassRec* cls = findClass(className);
    if (!cls) return nullptr;
    Window* parent = gDesktop;
    Window* owner = nullptr;
    if (style & WS_CHILD) {
        parent = winFromHandle(parentHwnd);
        if (!parent) return nullptr;
    } else if (parentHwnd) {
        // For a window that isn't a child the parent argument names an owner. A control passed
        // here is replaced by its top-level, so ownership links top-level windows.
        owner = userTopLevel(winFromHandle(parentHwnd));
    }
    // Neither child nor pop-up means an overlapped window, which gets a caption even if the caller
    // didn't ask for one.
    if (!(style & WS_CHILD) && !(style & WS_POPUP)) style |= WS_CLIPSIBLINGS | WS_CAPTION;
    // A default x replaces y as well. Positions step by 24 pixels and start over after eight
    // windows: 40, 64, 88 up to 208, then 40 again.
    if (x == CW_USEDEFAULT) {
        x = 40 + 24 * (gCascade % 8);
        y = 40 + 24 * (gCascade % 8);
        ++gCascade;
    }
    // A default width replaces the height too, with three quarters of the desktop: 960 by 768 on a
    // 1280 by 1024 screen.
    if (width == CW_USEDEFAULT) {
        width = (gDesktop->rect.right * 3) / 4;
        height = (gDesktop->rect.bottom * 3) / 4;
    }
    auto* w = new Window();
    w->cls = cls;
    w->parent = parent;
    w->owner = owner;
    // WS_VISIBLE is held back until the ShowWindow at the end. If it were set now, ShowWindow
    // would take the window as already shown and skip WM_SHOWWINDOW and the first painting.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
    w->text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
    w->proc = cls->proc;
    w->instance = instance;
    // The menu argument has two meanings: a child's numeric id, or the menu bar of other windows.
    // freeWindow makes the same split, so an id isn't destroyed as a menu.
    if (style & WS_CHILD)
        w->id = reinterpret_cast<UINT_PTR>(menu);
    else
        w->menu = menu;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->showState = SW_SHOWNORMAL;
    // Must come before the first message, because the handle resolves only while it is in gLive
    // and the handlers call back with it.
    gLive.insert(w);
    // Children go to the bottom, so creation order is their order from top to bottom; a top-level
    // starts above its peers.
    insertChild(parent, w, (style & WS_CHILD) != 0);
    HWND h = hwndOf(w);

    if (!(style & WS_CHILD)) {
        MINMAXINFO mm = {};
        mm.ptMaxTrackSize = {gDesktop->rect.right + 8, gDesktop->rect.bottom + 8};
        mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
        // Arrives before WM_NCCREATE, so a window procedure has to cope with it before it has set
        // up any state of its own.
        SendMessage(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    }
    // Handlers see the coordinates after the defaults were filled in and the style with WS_VISIBLE
    // still in it, though the window isn't visible yet.
    CREATESTRUCT cs = {
        param,      instance,  menu,   parentHwnd, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // A zero answer refuses the window. DestroyWindow then runs in full, so the procedure still
    // gets WM_DESTROY and WM_NCDESTROY.
    if (!SendMessage(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(h);
        return nullptr;
    }
    // The handler may have destroyed its own window; w would then point at freed memory.
    if (!winFromHandle(h)) return nullptr;
    // The client size and the surface are ready before WM_CREATE, so that handler can measure the
    // window, make children and draw.
    sendNcCalcSize(w);
    ensureSurface(w);
    if (userIsTopLevel(w)) {
        if (const DisplayBackend* be = backendCurrent()) {
            // backendWindow records that the display accepted the window. Later moves, raises and
            // the final destroy test it, so a refused window lives on with just its surface.
            if (be->createWindow(h, &w->rect, (style & WS_POPUP) != 0,
                                 (exStyle & WS_EX_TOPMOST) != 0) >= 0)
                w->backendWindow = true;
            be->setTitle(h, w->text.c_str());
        }
    }
    // Here -1 is the refusal, and 0 means success, the reverse of WM_NCCREATE.
    if (SendMessage(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    if (!winFromHandle(h)) return nullptr;
    SendMessage(h, WM_SIZE, SIZE_RESTORED,
                MAKELONG(w->client.right - w->client.left, w->client.bottom - w->client.top));
    SendMessage(h, WM_MOVE, 0,
                MAKELONG(w->rect.left + w->client.left, w->rect.top + w->client.top));
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY))
        SendMessage(hwndOf(parent), WM_PARENTNOTIFY, MAKELONG(WM_CREATE, w->id),
                    reinterpret_cast<LPARAM>(h));
    if (!winFromHandle(h)) return nullptr;
    // Maximise wins over visible, as SW_SHOWMAXIMIZED shows the window too. With neither style the
    // window stays hidden until the caller shows it.
    if (style & WS_MAXIMIZE)
        ShowWindow(h, SW_SHOWMAXIMIZED);
    else if (style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    return h;
}

namespace {

// Sends the farewell messages and frees nothing. WM_DESTROY goes from parent to children,
// WM_NCDESTROY after the children are done, so a parent can still reach its controls in
// WM_DESTROY. The list is copied and each child checked, as handlers may destroy some of them.
void destroyTree(Window* w) {
    HWND h = hwndOf(w);
    // Set before the first message: a DestroyWindow call from a handler then returns TRUE at once
    // instead of freeing the window while it is in use.
    w->destroying = true;
    SendMessage(h, WM_DESTROY, 0, 0);
    std::vector<Window*> kids = w->children;
    for (Window* c : kids)
        if (gLive.count(c)) destroyTree(c);
    SendMessage(h, WM_NCDESTROY, 0, 0);
}

// Frees the records after destroyTree has sent the messages. Children go first, from a copy of the
// list, since each one unlinks itself from this window's list.
void freeWindow(Window* w) {
    for (Window* c : std::vector<Window*>(w->children)) freeWindow(c);
    HWND h = hwndOf(w);
    // Input state and queued messages must drop the handle before the memory goes, or a later
    // message could be aimed at a dead window.
    userInputForget(h);
    userPurgeWindow(h);
    if (w->backendWindow)
        if (const DisplayBackend* be = backendCurrent()) be->destroyWindow(h);
    // Clears the owner link of any window still naming this one, so that GetParent and the
    // activation code don't follow a freed pointer.
    for (Window* o : gLive)
        if (o->owner == w) o->owner = nullptr;
    if (w->freeControl && w->control) w->freeControl(w->control);
    if (w->menu && !(w->style & WS_CHILD)) userDestroyMenuTree(w->menu);
    if (w->sysMenu) userDestroyMenuTree(w->sysMenu);
    unlinkChild(w);
    gLive.erase(w);
    if (w->surface) surfaceFree(w->surface);
    w->magic = 0;
    delete w;
}

}  // namespace

// Destroys owned windows, tells the parent, hides a visible top-level, sends the farewell messages
// and only then frees. Any of these steps can run handlers that destroy the same window, hence the
// repeated gLive checks, which then count as success. The desktop can't be destroyed.
BOOL DestroyWindow(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    if (!w || w == gDesktop) return FALSE;
    if (w->destroying) return TRUE;
    // Owned windows go first, as their owner disappears.
    std::vector<Window*> owned;
    // Collected first and destroyed afterwards, because destroying erases from gLive and would
    // break this loop.
    for (Window* o : gLive)
        if (o->owner == w) owned.push_back(o);
    for (Window* o : owned)
        if (gLive.count(o)) DestroyWindow(hwndOf(o));
    if (!gLive.count(w)) return TRUE;
    // Parent, rectangle and visibility are kept in locals because w is gone by the time the parent
    // is repainted.
    Window* parent = w->parent;
    RECT old = w->rect;
    bool wasVisible = (w->style & WS_VISIBLE) != 0;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && parent)
        SendMessage(hwndOf(parent), WM_PARENTNOTIFY, MAKELONG(WM_DESTROY, w->id),
                    reinterpret_cast<LPARAM>(hwnd));
    if (!gLive.count(w)) return TRUE;
    // Hiding first lets SetWindowPos hand activation to the owner or another window while this one
    // is still whole.
    if (wasVisible && !(w->style & WS_CHILD)) ShowWindow(hwnd, SW_HIDE);
    destroyTree(w);
    if (!gLive.count(w)) return TRUE;
    freeWindow(w);
    if (wasVisible && parent && gLive.count(parent)) invalidateArea(parent, old);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return winFromHandle(hwnd) && reinterpret_cast<Window*>(hwnd) != gDesktop;
}
// The window and all its ancestors need WS_VISIBLE. Being minimised doesn't matter here, and
// neither does being covered by other windows.
BOOL IsWindowVisible(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    if (!w) return FALSE;
    for (; w && w != gDesktop; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return FALSE;
    return TRUE;
}
// Looks at the window's own flag only; a control in a disabled dialog still reports enabled.
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    return w && !(w->style & WS_DISABLED);
}
// Climbs through WS_CHILD windows only, so an owned pop-up is not a child of its owner, and a
// window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
    Window* p = winFromHandle(parent);
    Window* w = winFromHandle(hwnd);
    if (!p || !w) return FALSE;
    while (w && (w->style & WS_CHILD)) {
        w = w->parent;
        if (w == p) return TRUE;
    }
    return FALSE;
}
BOOL IsIconic(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    return w && (w->style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

// Returns whether the window was disabled before, not whether the call worked. WM_ENABLE goes out
// only on a real change.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = winFromHandle(hwnd);
    if (!w) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessage(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        SendMessage(hwnd, WM_ENABLE, FALSE, 0);
        HWND f = GetFocus();
        // A disabled window must not keep the keyboard, so focus is dropped when it sits on the
        // window or anywhere below it.
        if (f && (f == hwnd || IsChild(hwnd, f))) SetFocus(nullptr);
        if (GetCapture() == hwnd) ReleaseCapture();
    }
    return wasDisabled;
}

// ---- z-order, show, move

BOOL ShowWindow(HWND hwnd, int cmd) {
    Window* w = winFromHandle(hwnd);
    if (!w || w == gDesktop) return FALSE;
    BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    bool activate = false;
    switch (cmd) {
        case SW_HIDE:
            if (!wasVisible) return FALSE;
            SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            return wasVisible;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
            if (!(w->style & WS_MINIMIZE)) {
                // normalRect is saved only from the normal state. Minimising a maximised window
                // keeps the earlier one, so a later restore still finds the normal size and not
                // the full-screen one.
                if (!(w->style & WS_MAXIMIZE)) w->normalRect = w->rect;
                w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
                w->showState = SW_SHOWMINIMIZED;
                if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
                w->style |= WS_VISIBLE;
                SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
                if (w->backendWindow)
                    if (const DisplayBackend* be = backendCurrent()) be->showWindow(hwnd, 0);
                if (!(w->style & WS_CHILD) && GetActiveWindow() == hwnd) SetActiveWindow(nullptr);
            }
            return wasVisible;
        case SW_SHOWMAXIMIZED: {
            if (!(w->style & WS_MAXIMIZE) && !(w->style & WS_MINIMIZE)) w->normalRect = w->rect;
            bool wasMin = (w->style & WS_MINIMIZE) != 0;
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            w->showState = SW_SHOWMAXIMIZED;
            RECT area = w->parent->client;
            // The window's rect is in the parent's client coordinates, so the area must start at
            // 0,0 and not at the client's offset inside the parent.
            OffsetRect(&area, -area.left, -area.top);
            NcLayout nc = userNcLayout(w);
            // Grown by the frame width so that the borders fall outside the parent. On a 1280 by
            // 1024 desktop with a border of 4, the window goes to (-4,-4) with size 1288 by 1032.
            InflateRect(&area, nc.border, nc.border);
            MINMAXINFO mm = {};
            mm.ptMaxSize = {area.right - area.left, area.bottom - area.top};
            mm.ptMaxPosition = {area.left, area.top};
            mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
            mm.ptMaxTrackSize = mm.ptMaxSize;
            // The handler may change the proposed size and position, and SetWindowPos below uses
            // whatever it left in mm.
            SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
            if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
            if (wasMin && w->backendWindow)
                if (const DisplayBackend* be = backendCurrent()) be->showWindow(hwnd, 1);
            SetWindowPos(hwnd, HWND_TOP, mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxSize.x,
                         mm.ptMaxSize.y, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
            return wasVisible;
        }
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
            if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
                bool wasMin = (w->style & WS_MINIMIZE) != 0;
                // Both bits are cleared before SetWindowPos, because userReallyVisible treats a
                // minimised window as hidden and the repaint would be skipped.
                w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
                w->showState = SW_SHOWNORMAL;
                if (!wasVisible) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
                if (wasMin && w->backendWindow)
                    if (const DisplayBackend* be = backendCurrent()) be->showWindow(hwnd, 1);
                RECT r = w->normalRect;
                SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_SHOWWINDOW | SWP_FRAMECHANGED);
                // Minimising didn't touch w->rect, so SetWindowPos may see no change of size. The
                // explicit WM_SIZE tells the window that it has its client area back.
                if (wasMin)
                    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                                MAKELONG(w->client.right - w->client.left,
                                         w->client.bottom - w->client.top));
                return wasVisible;
            }
            activate = true;
            break;
        case SW_SHOW:
            activate = true;
            break;
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE:
            break;
        default:
            activate = true;
            break;
    }
    // WM_SHOWWINDOW goes out only on a change from hidden to shown. Position, size and z-order
    // stay as they are; the SW_SHOWNA kinds add SWP_NOACTIVATE.
    if (!wasVisible) {
        SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
        if (!winFromHandle(hwnd)) return FALSE;
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER |
                         (activate ? 0 : SWP_NOACTIVATE));
    } else if (activate && !(w->style & WS_CHILD)) {
        // Already visible, so activation is all that is left to do, and children are not
        // activated.
        SetActiveWindow(hwnd);
    }
    return wasVisible;
}

namespace {

void raiseOwned(Window* w) {
    // Windows owned by w stay above it, and the windows they own above them.
    std::vector<Window*> owned;
    for (Window* o : gDesktop->children)
        if (o->owner == w) owned.push_back(o);
    // Goes from bottom to top, as each one is put in front of the last: for owned [P, Q], Q is
    // inserted first and then P, which keeps P above Q.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        unlinkChild(*it);
        insertChild(gDesktop, *it, false);
        if ((*it)->backendWindow)
            if (const DisplayBackend* be = backendCurrent()) be->raiseWindow(hwndOf(*it));
    }
    // Runs after this level is placed, so that windows owned by these end up above them in turn.
    for (Window* o : owned) raiseOwned(o);
}

// A display shows a window it maps on top of the others; the windows above
// it in our order (its owned pop-ups among them) go back on top of it, top
// one last, so that a pop-up shown before its owner is not hidden by it.
void restackAbove(Window* w) {
    const DisplayBackend* be = backendCurrent();
    auto& v = gDesktop->children;
    auto at = std::find(v.begin(), v.end(), w);
    if (!be || at == v.end()) return;
    // Starts with the window just above w and ends with the top one. For [A, B, w] it raises B and
    // then A, which leaves A on top.
    for (auto it = std::make_reverse_iterator(at); it != v.rend(); ++it)
        if ((*it)->backendWindow && userReallyVisible(*it)) be->raiseWindow(hwndOf(*it));
}

// Moves the window within its siblings. The top-most markers first change the style bit and then
// act as HWND_TOP, since insertChild reads that bit to choose the place.
void applyZOrder(Window* w, HWND after) {
    Window* parent = w->parent;
    if (after == HWND_TOPMOST) {
        w->exStyle |= WS_EX_TOPMOST;
        after = HWND_TOP;
    } else if (after == HWND_NOTOPMOST) {
        w->exStyle &= ~WS_EX_TOPMOST;
        after = HWND_TOP;
    }
    // Unlinked before the search, so a window asked to go behind itself isn't found in the list
    // and goes to the top instead.
    unlinkChild(w);
    auto& v = parent->children;
    if (after == HWND_TOP) {
        insertChild(parent, w, false);
    } else if (after == HWND_BOTTOM) {
        v.push_back(w);
    } else {
        // The window goes directly below the given one. A handle that is dead or belongs to
        // another parent isn't in the list, and the window goes to the top.
        Window* a = winFromHandle(after);
        auto it = std::find(v.begin(), v.end(), a);
        if (it == v.end())
            insertChild(parent, w, false);
        else
            v.insert(it + 1, w);
    }
    if (parent == gDesktop) {
        if (w->backendWindow)
            if (const DisplayBackend* be = backendCurrent()) be->raiseWindow(hwndOf(w));
        if (after == HWND_TOP) raiseOwned(w);
    }
}

}  // namespace

// The one path for moving, sizing, restacking, showing and hiding. The order matters: ask the
// handler, update the record, recompute client and surface, tell the back end, repaint, pass on
// activation and focus, then report WM_WINDOWPOSCHANGED. Returns FALSE for a dead handle, the
// desktop, or a window destroyed by the first handler.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = winFromHandle(hwnd);
    if (!w || w == gDesktop) return FALSE;
    WINDOWPOS wp = {hwnd, insertAfter, x, y, cx, cy, flags};
    // With SWP_NOMOVE or SWP_NOSIZE the caller's numbers mean nothing, so the current ones are
    // filled in and the handler sees the true rectangle.
    if (flags & SWP_NOMOVE) {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = w->rect.right - w->rect.left;
        wp.cy = w->rect.bottom - w->rect.top;
    }
    if (!(flags & SWP_NOSENDCHANGING))
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (!winFromHandle(hwnd)) return FALSE;
    // The handler may have rewritten wp, so its flags and coordinates replace the arguments from
    // here on.
    flags = wp.flags;
    RECT old = w->rect;
    // Taken before any style change; the comparison with newVisible below decides what has to be
    // repainted.
    bool oldVisible = userReallyVisible(w);
    RECT nr = {wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy)};
    bool moved = nr.left != old.left || nr.top != old.top;
    bool sized = (nr.right - nr.left) != (old.right - old.left) ||
                 (nr.bottom - nr.top) != (old.bottom - old.top);
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) w->rect = nr;
    if (!(flags & SWP_NOZORDER)) applyZOrder(w, wp.hwndInsertAfter);
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~WS_VISIBLE;
    // The client rectangle is relative to the window's corner, so a plain move keeps it.
    // SWP_FRAMECHANGED forces the question when the frame changed but the size didn't.
    if (sized || (flags & SWP_FRAMECHANGED)) sendNcCalcSize(w);
    ensureSurface(w);
    bool newVisible = userReallyVisible(w);
    const DisplayBackend* be = backendCurrent();
    if (userIsTopLevel(w) && w->backendWindow && be) {
        if (moved || sized) be->moveWindow(hwnd, &w->rect);
        if (flags & SWP_SHOWWINDOW) {
            // Mapping can put the window on top of the display, so the order of the tree is
            // restored right after it.
            be->showWindow(hwnd, 1);
            restackAbove(w);
        }
        if (flags & SWP_HIDEWINDOW) be->showWindow(hwnd, 0);
    }
    if (!(flags & SWP_NOREDRAW)) {
        // The old place is repainted in the parent, then the new place in the window itself. A
        // z-order change counts for both, as it can cover or uncover pixels without any move.
        if (oldVisible && (moved || sized || !newVisible || !(flags & SWP_NOZORDER)))
            invalidateArea(w->parent, old);
        if (newVisible && (moved || sized || !oldVisible || (flags & SWP_FRAMECHANGED) ||
                           !(flags & SWP_NOZORDER)))
            RedrawWindow(hwnd, nullptr, nullptr,
                         RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    // The owner is preferred even over windows higher in the z-order; disabled windows are passed
    // over in the search. With no candidate nothing stays active.
    if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_CHILD)) {
        if (GetActiveWindow() == hwnd) {
            // Activation passes to the owner, else the next visible window.
            Window* next = w->owner;
            if (!next || !userReallyVisible(next))
                for (Window* o : gDesktop->children)
                    if (o != w && userReallyVisible(o) && !(o->style & WS_DISABLED)) {
                        next = o;
                        break;
                    }
            SetActiveWindow(next ? hwndOf(next) : nullptr);
        }
    }
    if ((flags & SWP_HIDEWINDOW)) {
        HWND f = GetFocus();
        // A hidden child hands focus to its parent; for a top-level the focus is cleared.
        if (f && (f == hwnd || IsChild(hwnd, f)))
            SetFocus(w->parent != gDesktop ? hwndOf(w->parent) : nullptr);
        if (GetCapture() == hwnd) ReleaseCapture();
    }
    // Showing or restacking a visible top-level activates it by default. Callers that only want
    // layout must pass SWP_NOACTIVATE.
    if (!(flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && newVisible &&
        (flags & SWP_SHOWWINDOW || !(flags & SWP_NOZORDER)))
        SetActiveWindow(hwnd);
    if (!winFromHandle(hwnd)) return TRUE;
    // The handler learns what really happened: a move to the same place is reported with
    // SWP_NOMOVE, and the rectangle is the one now in force.
    wp.flags = flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    wp.x = w->rect.left;
    wp.y = w->rect.top;
    wp.cx = w->rect.right - w->rect.left;
    wp.cy = w->rect.bottom - w->rect.top;
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Activation isn't switched off here, so a visible top-level becomes the active window as well.
BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* out) {
    Window* w = winFromHandle(hwnd);
    if (!w || !out) return FALSE;
    out->flags = 0;
    out->showCmd = !(w->style & WS_VISIBLE) ? SW_HIDE : static_cast<UINT>(w->showState);
    out->ptMinPosition = {-1, -1};
    out->ptMaxPosition = {-1, -1};
    // While minimised or maximised, w->rect isn't the normal place, so the saved rectangle is
    // reported instead.
    out->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
    Window* w = winFromHandle(hwnd);
    if (!w || !wp) return FALSE;
    const RECT& r = wp->rcNormalPosition;
    // In these states the rectangle is only stored for a later restore. Otherwise the window moves
    // first, so that a maximise in the ShowWindow below saves the new place as normalRect.
    if (w->style & (WS_MINIMIZE | WS_MAXIMIZE))
        w->normalRect = r;
    else
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, static_cast<int>(wp->showCmd));
    return TRUE;
}

// ---- window words

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC:
            return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_HWNDPARENT:
            // One index, two links: the parent of a child, the owner of any other window.
            return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
        case GWL_STYLE:
            // Passing through LONG extends the sign, so a style with the top bit set, such as
            // WS_POPUP, comes out negative and matches what GetWindowLong returns.
            return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
        case GWL_USERDATA:
            return w->userData;
        case GWL_ID:
            return static_cast<LONG_PTR>(w->id);
        default:
            // Reads a pointer-sized slot where one fits, else a 32-bit one at the end of the
            // storage. With 12 extra bytes and 8-byte pointers, offset 0 reads 8 bytes and offset
            // 8 reads 4.
            if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
                LONG_PTR v;
                memcpy(&v, w->extra.data() + index, sizeof v);
                return v;
            }
            if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
                LONG v;
                memcpy(&v, w->extra.data() + index, sizeof v);
                return v;
            }
            return 0;
    }
}

// Returns the previous value, so 0 can mean either a failure or an old value of 0. The store is
// only a store: after a change of frame styles the caller needs SetWindowPos with SWP_FRAMECHANGED
// to get a new layout.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    Window* w = winFromHandle(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    switch (index) {
        case GWL_WNDPROC:
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_HINSTANCE:
            w->instance = reinterpret_cast<HINSTANCE>(value);
            break;
        case GWL_HWNDPARENT:
            // A child's parent can't be changed this way; SetParent does that, since the lists and
            // surfaces must change with it.
            if (!(w->style & WS_CHILD))
                w->owner = userTopLevel(winFromHandle(reinterpret_cast<HWND>(value)));
            break;
        case GWL_STYLE: {
            // WS_VISIBLE and WS_CHILD survive any value stored. Visibility has to go through
            // ShowWindow or SetWindowPos, and WS_CHILD decides whether the menu argument was kept
            // as an id or as a menu.
            DWORD keep = w->style & (WS_VISIBLE | WS_CHILD);
            w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_CHILD)) | keep;
            break;
        }
        case GWL_EXSTYLE:
            w->exStyle = static_cast<DWORD>(value);
            break;
        case GWL_USERDATA:
            w->userData = value;
            break;
        case GWL_ID:
            w->id = static_cast<UINT_PTR>(value);
            break;
        default:
            if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size())
                memcpy(w->extra.data() + index, &value, sizeof value);
            else if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
                LONG v = static_cast<LONG>(value);
                memcpy(w->extra.data() + index, &v, sizeof v);
            }
            break;
    }
    return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}
LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    Window* w = winFromHandle(hwnd);
    // Handles a 32-bit slot at the end of the extra bytes, where a pointer would not fit: with 4
    // bytes of storage, offset 0 comes through here.
    if (w && index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) > w->extra.size() &&
        static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
        LONG old;
        memcpy(&old, w->extra.data() + index, sizeof old);
        memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    if (w && index >= 0) {
        // A 32-bit store into a pointer-sized slot keeps the value sign-extended.
        return static_cast<LONG>(SetWindowLongPtr(hwnd, index, static_cast<LONG_PTR>(value)));
    }
    return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}
// Reaches only the extra bytes; negative indexes give 0. The last valid offset is the size less 2.
WORD GetWindowWord(HWND hwnd, int index) {
    Window* w = winFromHandle(hwnd);
    if (!w || index < 0 || static_cast<size_t>(index) + 2 > w->extra.size()) return 0;
    WORD v;
    memcpy(&v, w->extra.data() + index, 2);
    return v;
}
WORD SetWindowWord(HWND hwnd, int index, WORD value) {
    Window* w = winFromHandle(hwnd);
    if (!w || index < 0 || static_cast<size_t>(index) + 2 > w->extra.size()) return 0;
    WORD old;
    memcpy(&old, w->extra.data() + index, 2);
    memcpy(w->extra.data() + index, &value, 2);
    return old;
}

// Calls the given procedure directly, whatever w->proc is now. A subclassing procedure uses it to
// pass messages on to the one it replaced.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc) return 0;
    return proc(hwnd, msg, wParam, lParam);
}

// ---- text

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!winFromHandle(hwnd)) return FALSE;
    return static_cast<BOOL>(
        SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}
int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
    if (!winFromHandle(hwnd) || !buffer || size <= 0) return 0;
    // Leaves a valid empty string if the handler writes nothing.
    buffer[0] = 0;
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}
int GetWindowTextLength(HWND hwnd) {
    if (!winFromHandle(hwnd)) return 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// ---- relations

HWND GetParent(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return hwndOf(w->parent);
    if (w->style & WS_POPUP) return w->owner ? hwndOf(w->owner) : nullptr;
    return nullptr;
}

// Hides the window under the old parent, relinks it on top of the new one's children and shows it
// again without activating it. WS_CHILD isn't touched. Returns the old parent, with null for the
// desktop as well as for failure.
HWND SetParent(HWND child, HWND newParent) {
    Window* w = winFromHandle(child);
    if (!w) return nullptr;
    Window* p = newParent ? winFromHandle(newParent) : gDesktop;
    if (!p) return nullptr;
    HWND old = hwndOf(w->parent);
    bool vis = (w->style & WS_VISIBLE) != 0;
    if (vis) ShowWindow(child, SW_HIDE);
    unlinkChild(w);
    w->parent = p;
    insertChild(p, w, false);
    if (p == gDesktop) {
        // A window that becomes top-level needs its own pixels and a display window; one that
        // becomes a child gives up both, as it now draws into its top-level's surface.
        ensureSurface(w);
        if (!w->backendWindow)
            if (const DisplayBackend* be = backendCurrent())
                w->backendWindow = be->createWindow(child, &w->rect, 1, 0) >= 0;
    } else if (w->surface) {
        if (w->backendWindow)
            if (const DisplayBackend* be = backendCurrent()) be->destroyWindow(child);
        w->backendWindow = false;
        surfaceFree(w->surface);
        w->surface = nullptr;
    }
    if (vis) ShowWindow(child, SW_SHOWNA);
    return old == hwndOf(gDesktop) ? nullptr : old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    Window* w = winFromHandle(hwnd);
    if (!w || w == gDesktop) return nullptr;
    switch (flags) {
        case GA_PARENT:
            return hwndOf(w->parent);
        case GA_ROOT:
            return hwndOf(userTopLevel(w));
        // Climbs to the top-level and then along the owners, so a control in an owned dialog leads
        // to the main window behind it.
        case GA_ROOTOWNER: {
            Window* t = userTopLevel(w);
            while (t && t->owner) t = t->owner;
            return hwndOf(t);
        }
        default:
            return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    Window* w = winFromHandle(hwnd);
    if (!w) return nullptr;
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : hwndOf(w->children.front());
    if (cmd == GW_OWNER) return w->owner ? hwndOf(w->owner) : nullptr;
    // The desktop has no siblings, so only GW_CHILD and GW_OWNER mean anything for it.
    if (!w->parent) return nullptr;
    auto& v = w->parent->children;
    auto it = std::find(v.begin(), v.end(), w);
    switch (cmd) {
        case GW_HWNDFIRST:
            return hwndOf(v.front());
        case GW_HWNDLAST:
            return hwndOf(v.back());
        case GW_HWNDNEXT:
            return (it + 1) == v.end() ? nullptr : hwndOf(*(it + 1));
        case GW_HWNDPREV:
            return it == v.begin() ? nullptr : hwndOf(*(it - 1));
        default:
            return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) {
    Window* w = hwnd ? winFromHandle(hwnd) : (userInit(), gDesktop);
    if (!w || w->children.empty()) return nullptr;
    return hwndOf(w->children.front());
}

HWND GetDesktopWindow() {
    userInit();
    return hwndOf(gDesktop);
}

// Compares the low 16 bits, so an id of -1 finds a control stored with 0xFFFF. Looks at direct
// children only; of several with one id, the topmost wins.
HWND GetDlgItem(HWND dialog, int id) {
    Window* w = winFromHandle(dialog);
    if (!w) return nullptr;
    for (Window* c : w->children)
        if (static_cast<int>(static_cast<WORD>(c->id)) == static_cast<int>(static_cast<WORD>(id)))
            return hwndOf(c);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = winFromHandle(hwnd);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

// Searches top-level windows from the top of the z-order. Class names ignore case, titles must
// match exactly, and a null argument matches anything. The title is the stored text; no message is
// sent.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    userInit();
    for (Window* w : gDesktop->children) {
        if (className && !IS_INTRESOURCE(className) && !sameName(w->cls->name, className)) continue;
        if (windowName && w->text != windowName) continue;
        return hwndOf(w);
    }
    return nullptr;
}

namespace {
// Visits each child and then its subtree, topmost first. The callback may destroy windows, so the
// list is a copy and each entry is checked before the call and again before going deeper. A false
// answer ends the whole walk.
bool enumTree(Window* w, WNDENUMPROC proc, LPARAM l) {
    std::vector<Window*> kids = w->children;
    for (Window* c : kids) {
        if (!gLive.count(c)) continue;
        if (!proc(hwndOf(c), l)) return false;
        if (gLive.count(c) && !enumTree(c, proc, l)) return false;
    }
    return true;
}
}  // namespace

// Returns TRUE even when the callback stops the walk early, so the caller has to record that
// itself.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    Window* w = parent ? winFromHandle(parent) : (userInit(), gDesktop);
    if (!w || !proc) return FALSE;
    enumTree(w, proc, lParam);
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    userInit();
    std::vector<Window*> tops = gDesktop->children;
    for (Window* c : tops)
        if (gLive.count(c) && !proc(hwndOf(c), lParam)) break;
    return TRUE;
}

namespace {
// The deepest visible window under a screen point, skipping disabled
// children (their parent gets the point), as the mouse does.
Window* deepest(Window* w, POINT pt, bool skipDisabled) {
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE) || (c->style & WS_MINIMIZE)) continue;
        POINT o = userClientOrigin(c);
        // The origin is that of the client area, so taking off the client offset gives the
        // window's corner on the screen.
        RECT r = {o.x - c->client.left, o.y - c->client.top, 0, 0};
        r.right = r.left + (c->rect.right - c->rect.left);
        r.bottom = r.top + (c->rect.bottom - c->rect.top);
        if (!PtInRect(&r, pt)) continue;
        // The search goes on to the siblings below a disabled child; if none takes the point, the
        // caller's level returns the parent.
        if (skipDisabled && (c->style & WS_DISABLED) && (c->style & WS_CHILD)) continue;
        RECT cr = {o.x, o.y, o.x + c->client.right - c->client.left,
                   o.y + c->client.bottom - c->client.top};
        // Children live in the client area, so a point on the frame or caption belongs to this
        // window itself.
        if (PtInRect(&cr, pt)) {
            Window* d = deepest(c, pt, skipDisabled);
            if (d) return d;
        }
        return c;
    }
    return nullptr;
}
}  // namespace

Window* userWindowFromPoint(POINT pt) {
    userInit();
    return deepest(gDesktop, pt, true);
}

HWND WindowFromPoint(POINT pt) {
    return hwndOf(userWindowFromPoint(pt));
}

// Takes the point in the parent's client coordinates, which is what the children's rects use.
// Looks one level down and includes hidden and disabled children. Gives the parent when no child
// is hit, and null outside its client area.
HWND ChildWindowFromPoint(HWND parent, POINT pt) {
    Window* p = winFromHandle(parent);
    if (!p) return nullptr;
    if (!PtInRect(&p->client, {pt.x + p->client.left, pt.y + p->client.top})) {
        RECT cr = {0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
        if (!PtInRect(&cr, pt)) return nullptr;
    }
    for (Window* c : p->children)
        if (PtInRect(&c->rect, pt)) return hwndOf(c);
    return parent;
}

// ---- rectangles and mapping

BOOL GetWindowRect(HWND hwnd, LPRECT out) {
    Window* w = winFromHandle(hwnd);
    if (!w || !out) return FALSE;
    if (w == gDesktop) {
        *out = w->rect;
        return TRUE;
    }
    POINT o = userClientOrigin(w);
    out->left = o.x - w->client.left;
    out->top = o.y - w->client.top;
    out->right = out->left + (w->rect.right - w->rect.left);
    out->bottom = out->top + (w->rect.bottom - w->rect.top);
    return TRUE;
}

// Left and top are always 0, so right and bottom are the client's width and height.
BOOL GetClientRect(HWND hwnd, LPRECT out) {
    Window* w = winFromHandle(hwnd);
    if (!w || !out) return FALSE;
    *out = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt) {
    Window* w = winFromHandle(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = userClientOrigin(w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt) {
    Window* w = winFromHandle(hwnd);
    if (!w || !pt) return FALSE;
    POINT o = userClientOrigin(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

// A null window stands for the screen. All points shift by the difference of the two client
// origins: from a child with origin (116,96) to its top-level with origin (104,74) adds (12,22).
// The shift is also returned, dx in the low word; 0 can mean failure or no shift.
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT count) {
    userInit();
    Window* f = from ? winFromHandle(from) : gDesktop;
    Window* t = to ? winFromHandle(to) : gDesktop;
    if (!f || !t) return 0;
    POINT a = userClientOrigin(f), b = userClientOrigin(t);
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        pts[i].x += dx;
        pts[i].y += dy;
    }
    return MAKELONG(dx, dy);
}

// Integer names are stored as text, so 123 and "#123" are the same property. An existing value is
// replaced. The handle is only kept, not owned: freeWindow releases nothing for it, so whoever set
// it must free it.
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
    Window* w = winFromHandle(hwnd);
    if (!w || !name) return FALSE;
    char key[16];
    if (IS_INTRESOURCE(name))
        snprintf(key, sizeof key, "#%u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
    w->props[IS_INTRESOURCE(name) ? std::string(key) : std::string(name)] = data;
    return TRUE;
}
HANDLE GetProp(HWND hwnd, LPCSTR name) {
    Window* w = winFromHandle(hwnd);
    if (!w || !name) return nullptr;
    char key[16];
    if (IS_INTRESOURCE(name))
        snprintf(key, sizeof key, "#%u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
    auto it = w->props.find(IS_INTRESOURCE(name) ? std::string(key) : std::string(name));
    return it == w->props.end() ? nullptr : it->second;
}
// Returns the stored handle so that the caller can free what it refers to. A null name ends in
// GetProp with null and never reaches the erase.
HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
    HANDLE h = GetProp(hwnd, name);
    Window* w = winFromHandle(hwnd);
    if (w && h) {
        char key[16];
        if (IS_INTRESOURCE(name))
            snprintf(key, sizeof key, "#%u",
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
        w->props.erase(IS_INTRESOURCE(name) ? std::string(key) : std::string(name));
    }
    return h;
}

// From then on UnregisterClass refuses the class. A name that isn't registered is ignored, so the
// class has to be registered first.
void userMarkBuiltIn(LPCSTR name) {
    if (WndClassRec* c = findClass(name)) c->builtIn = true;
}
