// The X11 back end: each top-level window is an undecorated X window that
// shows its pixel surface (the window code draws frames and captions
// itself, as on the original system); pointer, keys, focus, exposure and
// close requests go to the window code as Windows input. Menus and other
// top-most pop-ups are override-redirect windows.
#include "platform/win32/backend/backend.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/user.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <ctime>
#include <map>
#include <utility>

#include <unistd.h>

namespace {

Display* gDpy = nullptr;
int gScreen = 0;
Visual* gVisual = nullptr;
int gDepth = 24;
GC gGc = nullptr;
Atom gProtocols = 0, gDelete = 0, gMotif = 0;
std::map<HWND, ::Window> gWin;
std::map<::Window, HWND> gHwnd;
std::map<int32_t, Cursor> gCursors;
// Sizes of our own move/resize requests whose ConfigureNotify has not come
// back, oldest first, and the size asked for last. A raise or restack also
// sends ConfigureNotify, with the size the server has at that moment; such
// an event, like the answer to an older request, is out of date and must
// not size the window back.
struct SizeRequests {
    std::deque<std::pair<int, int>> pending;
    int lastWidth = -1, lastHeight = -1;
};
std::map<::Window, SizeRequests> gPendingConfigure;

// Whether a ConfigureNotify of `x` with this size comes from our own
// requests (or a restack); an unasked size comes from outside. A size
// answered stays known until a newer one is, since every raise repeats it.
bool ownConfigure(::Window x, int width, int height) {
    auto it = gPendingConfigure.find(x);
    if (it == gPendingConfigure.end()) return false;
    SizeRequests& r = it->second;
    auto at = std::find(r.pending.begin(), r.pending.end(), std::make_pair(width, height));
    if (at != r.pending.end()) {
        r.pending.erase(r.pending.begin(), at);
        return true;
    }
    return width == r.lastWidth && height == r.lastHeight;
}
Cursor gCurrentCursor = 0;
// The last focus request we made, so that focus reports it overtook are
// not followed.
unsigned long gFocusSerial = 0;
::Window gFocusWindow = 0;
bool gTrueColor = false;

int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The display went away (the server ended or the connection broke): no
// window can be shown again. The program ends with a message and a failure
// code instead of Xlib's abort; files being saved keep their old contents,
// since every save writes a part file that replaces the old one only when
// complete.
int lostDisplay(Display*) {
    static const char kMessage[] = "The connection to the X display was lost; the program ends.\n";
    ssize_t n = write(2, kMessage, sizeof kMessage - 1);
    (void)n;
    _exit(1);
}

HWND hwndOf(::Window w) {
    auto it = gHwnd.find(w);
    return it == gHwnd.end() ? nullptr : it->second;
}

int32_t xOpen(int32_t* w, int32_t* h) {
    gDpy = XOpenDisplay(nullptr);
    if (!gDpy) return -1;
    XSetErrorHandler(ignoreErrors);
    XSetIOErrorHandler(lostDisplay);
    gScreen = DefaultScreen(gDpy);
    *w = DisplayWidth(gDpy, gScreen);
    *h = DisplayHeight(gDpy, gScreen);
    XVisualInfo tmpl = {};
    tmpl.screen = gScreen;
    tmpl.depth = 24;
    tmpl.c_class = TrueColor;
    int n = 0;
    XVisualInfo* vi =
        XGetVisualInfo(gDpy, VisualScreenMask | VisualDepthMask | VisualClassMask, &tmpl, &n);
    for (int i = 0; i < n; ++i)
        if (vi[i].red_mask == 0xFF0000 && vi[i].green_mask == 0xFF00 && vi[i].blue_mask == 0xFF) {
            gVisual = vi[i].visual;
            gDepth = vi[i].depth;
            gTrueColor = true;
            break;
        }
    if (vi) XFree(vi);
    if (!gTrueColor) {
        // The surfaces are 0x00RRGGBB words; another visual cannot show them.
        XCloseDisplay(gDpy);
        gDpy = nullptr;
        return -1;
    }
    gGc = XCreateGC(gDpy, RootWindow(gDpy, gScreen), 0, nullptr);
    gProtocols = XInternAtom(gDpy, "WM_PROTOCOLS", False);
    gDelete = XInternAtom(gDpy, "WM_DELETE_WINDOW", False);
    gMotif = XInternAtom(gDpy, "_MOTIF_WM_HINTS", False);
    return 0;
}

void xClose() {
    if (!gDpy) return;
    XCloseDisplay(gDpy);
    gDpy = nullptr;
}

int32_t xCreate(HWND hwnd, const RECT* r, int32_t, int32_t topmost) {
    XSetWindowAttributes a = {};
    a.background_pixmap = None;
    a.border_pixel = 0;
    a.colormap = XCreateColormap(gDpy, RootWindow(gDpy, gScreen), gVisual, AllocNone);
    a.override_redirect = topmost ? True : False;
    a.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;
    int w = std::max<int>(1, r->right - r->left), h = std::max<int>(1, r->bottom - r->top);
    ::Window x = XCreateWindow(
        gDpy, RootWindow(gDpy, gScreen), r->left, r->top, static_cast<unsigned>(w),
        static_cast<unsigned>(h), 0, gDepth, InputOutput, gVisual,
        CWBackPixmap | CWBorderPixel | CWColormap | CWOverrideRedirect | CWEventMask, &a);
    if (!x) return -1;
    XSetWMProtocols(gDpy, x, &gDelete, 1);
    // No window manager frame: the window draws its own.
    long hints[5] = {2, 0, 0, 0, 0};
    XChangeProperty(gDpy, x, gMotif, gMotif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    XSizeHints sh = {};
    sh.flags = USPosition | USSize;
    sh.x = r->left;
    sh.y = r->top;
    sh.width = w;
    sh.height = h;
    XSetWMNormalHints(gDpy, x, &sh);
    if (gCurrentCursor) XDefineCursor(gDpy, x, gCurrentCursor);
    gWin[hwnd] = x;
    gHwnd[x] = hwnd;
    SizeRequests& q = gPendingConfigure[x];
    q.lastWidth = w;
    q.lastHeight = h;
    return 0;
}

::Window winOf(HWND h) {
    auto it = gWin.find(h);
    return it == gWin.end() ? 0 : it->second;
}

void xDestroy(HWND h) {
    ::Window x = winOf(h);
    if (!x) return;
    XDestroyWindow(gDpy, x);
    gHwnd.erase(x);
    gWin.erase(h);
    gPendingConfigure.erase(x);
    XFlush(gDpy);
}

void xShow(HWND h, int32_t visible) {
    ::Window x = winOf(h);
    if (!x) return;
    if (!visible) {
        XUnmapWindow(gDpy, x);
        XFlush(gDpy);
        return;
    }
    XMapRaised(gDpy, x);
    XFlush(gDpy);
    // Wait (a second at most) until the server has mapped it, so input
    // sent right after ShowWindow finds the window.
    XEvent e;
    for (int i = 0; i < 100; ++i) {
        if (XCheckTypedWindowEvent(gDpy, x, MapNotify, &e)) break;
        XSync(gDpy, False);
        if (XCheckTypedWindowEvent(gDpy, x, MapNotify, &e)) break;
        struct timespec ts = {0, 10000000};
        nanosleep(&ts, nullptr);
    }
}

void xMove(HWND h, const RECT* r) {
    ::Window x = winOf(h);
    if (!x) return;
    const int width = std::max<int>(1, r->right - r->left);
    const int height = std::max<int>(1, r->bottom - r->top);
    SizeRequests& q = gPendingConfigure[x];
    // Only a change of size is sure to be answered; a move alone answers
    // with the size asked for last, which is taken as ours anyway.
    if (width != q.lastWidth || height != q.lastHeight) {
        q.pending.emplace_back(width, height);
        if (q.pending.size() > 64) q.pending.pop_front();
    }
    q.lastWidth = width;
    q.lastHeight = height;
    XMoveResizeWindow(gDpy, x, r->left, r->top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
}

void xRaise(HWND h) {
    if (::Window x = winOf(h)) XRaiseWindow(gDpy, x);
}

void xTitle(HWND h, const char* t) {
    if (::Window x = winOf(h)) XStoreName(gDpy, x, t);
}

void xPresent(HWND h, const RECT* d) {
    ::Window x = winOf(h);
    uint8_t* bits = nullptr;
    int32_t width = 0, height = 0, stride = 0;
    if (!x || !backendSurfaceOf(h, &bits, &width, &height, &stride)) return;
    XImage* img = XCreateImage(gDpy, gVisual, static_cast<unsigned>(gDepth), ZPixmap, 0,
                               reinterpret_cast<char*>(bits), static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 32, stride);
    if (!img) return;
    img->byte_order = LSBFirst;
    RECT r = *d;
    RECT all = {0, 0, width, height};
    IntersectRect(&r, &r, &all);
    if (!IsRectEmpty(&r))
        XPutImage(gDpy, x, gGc, img, r.left, r.top, r.left, r.top,
                  static_cast<unsigned>(r.right - r.left), static_cast<unsigned>(r.bottom - r.top));
    img->data = nullptr;  // the surface keeps its pixels
    XDestroyImage(img);
    XFlush(gDpy);
}

int32_t xFd() {
    return gDpy ? ConnectionNumber(gDpy) : -1;
}

uint32_t vkOf(KeySym k) {
    if (k >= XK_a && k <= XK_z) return static_cast<uint32_t>('A' + (k - XK_a));
    if (k >= XK_A && k <= XK_Z) return static_cast<uint32_t>('A' + (k - XK_A));
    if (k >= XK_0 && k <= XK_9) return static_cast<uint32_t>('0' + (k - XK_0));
    if (k >= XK_F1 && k <= XK_F12) return static_cast<uint32_t>(VK_F1 + (k - XK_F1));
    if (k >= XK_KP_0 && k <= XK_KP_9) return static_cast<uint32_t>(VK_NUMPAD0 + (k - XK_KP_0));
    switch (k) {
        case XK_Return:
        case XK_KP_Enter:
            return VK_RETURN;
        case XK_Escape:
            return VK_ESCAPE;
        case XK_Tab:
        case XK_ISO_Left_Tab:
            return VK_TAB;
        case XK_BackSpace:
            return VK_BACK;
        case XK_Delete:
        case XK_KP_Delete:
            return VK_DELETE;
        case XK_Insert:
        case XK_KP_Insert:
            return VK_INSERT;
        case XK_Home:
        case XK_KP_Home:
            return VK_HOME;
        case XK_End:
        case XK_KP_End:
            return VK_END;
        case XK_Prior:
        case XK_KP_Prior:
            return VK_PRIOR;
        case XK_Next:
        case XK_KP_Next:
            return VK_NEXT;
        case XK_Left:
        case XK_KP_Left:
            return VK_LEFT;
        case XK_Right:
        case XK_KP_Right:
            return VK_RIGHT;
        case XK_Up:
        case XK_KP_Up:
            return VK_UP;
        case XK_Down:
        case XK_KP_Down:
            return VK_DOWN;
        case XK_Shift_L:
        case XK_Shift_R:
            return VK_SHIFT;
        case XK_Control_L:
        case XK_Control_R:
            return VK_CONTROL;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
            return VK_MENU;
        case XK_space:
            return VK_SPACE;
        case XK_Caps_Lock:
            return VK_CAPITAL;
        case XK_Num_Lock:
            return VK_NUMLOCK;
        case XK_Scroll_Lock:
            return VK_SCROLL;
        case XK_Pause:
            return VK_PAUSE;
        case XK_Print:
            return VK_SNAPSHOT;
        case XK_minus:
            return VK_OEM_MINUS;
        case XK_equal:
            return VK_OEM_PLUS;
        case XK_bracketleft:
            return VK_OEM_4;
        case XK_bracketright:
            return VK_OEM_6;
        case XK_backslash:
            return VK_OEM_5;
        case XK_semicolon:
            return VK_OEM_1;
        case XK_apostrophe:
            return VK_OEM_7;
        case XK_grave:
            return VK_OEM_3;
        case XK_comma:
            return VK_OEM_COMMA;
        case XK_period:
            return VK_OEM_PERIOD;
        case XK_slash:
            return VK_OEM_2;
        case XK_KP_Multiply:
            return VK_MULTIPLY;
        case XK_KP_Add:
            return VK_ADD;
        case XK_KP_Subtract:
            return VK_SUBTRACT;
        case XK_KP_Decimal:
            return VK_DECIMAL;
        case XK_KP_Divide:
            return VK_DIVIDE;
        default:
            return 0;
    }
}

void xPump() {
    if (!gDpy) return;
    while (XPending(gDpy)) {
        XEvent e;
        XNextEvent(gDpy, &e);
        HWND h = hwndOf(e.xany.window);
        switch (e.type) {
            case Expose:
                if (h) {
                    RECT r = {e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                              e.xexpose.y + e.xexpose.height};
                    userInputExpose(h, &r);
                }
                break;
            case ConfigureNotify:
                // Positions are on the root only in synthetic events (a
                // reparenting window manager sends those); sizes always hold.
                if (h && !e.xconfigure.send_event &&
                    ownConfigure(e.xconfigure.window, e.xconfigure.width, e.xconfigure.height))
                    break;
                if (h && e.xconfigure.send_event) userInputMoved(h, e.xconfigure.x, e.xconfigure.y);
                if (h) userInputResized(h, e.xconfigure.width, e.xconfigure.height);
                break;
            case MotionNotify: {
                XEvent last = e;
                while (XCheckTypedEvent(gDpy, MotionNotify, &e))
                    last = e;  // only the newest position counts
                userInputMouseMove(last.xmotion.x_root, last.xmotion.y_root);
                break;
            }
            case ButtonPress:
            case ButtonRelease: {
                unsigned b = e.xbutton.button;
                bool down = e.type == ButtonPress;
                if (b == 4 || b == 5) {
                    if (down)
                        userInputWheel(b == 4 ? 120 : -120, e.xbutton.x_root, e.xbutton.y_root);
                    break;
                }
                int32_t wb = b == 1 ? 1 : b == 3 ? 2 : b == 2 ? 3 : 0;
                if (wb) userInputMouseButton(wb, down, e.xbutton.x_root, e.xbutton.y_root);
                break;
            }
            case KeyPress:
            case KeyRelease: {
                KeySym k = XLookupKeysym(&e.xkey, 0);
                if (uint32_t vk = vkOf(k)) userInputKey(vk, e.type == KeyPress);
                break;
            }
            case FocusIn:
                // A focus change that our own later request overtook is
                // old news: following it would hand the focus back and
                // forth between two windows for ever.
                if (e.xfocus.serial < gFocusSerial && e.xfocus.window != gFocusWindow) break;
                if (h && e.xfocus.mode == NotifyNormal) userInputActivate(h);
                break;
            case ClientMessage:
                if (h && static_cast<Atom>(e.xclient.message_type) == gProtocols &&
                    static_cast<Atom>(e.xclient.data.l[0]) == gDelete)
                    userInputClose(h);
                break;
            default:
                break;
        }
    }
}

void xCapture(HWND h, int32_t grab) {
    if (!gDpy) return;
    if (!grab) {
        XUngrabPointer(gDpy, CurrentTime);
        XFlush(gDpy);
        return;
    }
    ::Window x = winOf(backendTopLevelOf(h));
    if (!x) return;
    XGrabPointer(gDpy, x, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    XFlush(gDpy);
}

void xCursor(int32_t id) {
    if (!gDpy) return;
    unsigned shape = XC_left_ptr;
    switch (id) {
        case 32513:
            shape = XC_xterm;
            break;
        case 32514:
            shape = XC_watch;
            break;
        case 32515:
            shape = XC_crosshair;
            break;
        case 32516:
            shape = XC_sb_up_arrow;
            break;
        case 32642:
            shape = XC_bottom_right_corner;
            break;
        case 32643:
            shape = XC_bottom_left_corner;
            break;
        case 32644:
            shape = XC_sb_h_double_arrow;
            break;
        case 32645:
            shape = XC_sb_v_double_arrow;
            break;
        case 32640:
        case 32646:
            shape = XC_fleur;
            break;
        case 32648:
            shape = XC_X_cursor;
            break;
        case 32651:
            shape = XC_question_arrow;
            break;
        default:
            break;
    }
    Cursor& c = gCursors[static_cast<int32_t>(shape)];
    if (!c) c = XCreateFontCursor(gDpy, shape);
    if (c == gCurrentCursor) return;
    gCurrentCursor = c;
    for (auto& [hw, x] : gWin) XDefineCursor(gDpy, x, c);
}

void xCursorPos(int32_t x, int32_t y) {
    if (!gDpy) return;
    XWarpPointer(gDpy, None, RootWindow(gDpy, gScreen), 0, 0, 0, 0, x, y);
    // Once the server has answered, every motion it made before the warp
    // (and the warp's own) is in the queue: those positions are past.
    XSync(gDpy, False);
    XEvent e;
    while (XCheckTypedEvent(gDpy, MotionNotify, &e)) {
    }
    userInputDropQueuedMoves();
}

void xFocus(HWND h) {
    ::Window x = winOf(h);
    if (!x) return;
    XWindowAttributes a;
    if (XGetWindowAttributes(gDpy, x, &a) && a.map_state == IsViewable) {
        gFocusSerial = NextRequest(gDpy);
        gFocusWindow = x;
        XSetInputFocus(gDpy, x, RevertToParent, CurrentTime);
    }
}

constexpr DisplayBackend kX11 = {"x11",    xOpen,   xClose,     xCreate,  xDestroy, xShow,
                                 xMove,    xRaise,  xTitle,     xPresent, xFd,      xPump,
                                 xCapture, xCursor, xCursorPos, xFocus};

}  // namespace

const DisplayBackend* backendX11() {
    return &kX11;
}
