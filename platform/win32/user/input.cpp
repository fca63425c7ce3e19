// Mouse and keyboard: routing to the window under the pointer or the
// capture window, double clicks, hit-test codes, focus, activation, the two
// key-state tables (as the keys are now, and as of the message last taken
// from the queue), characters from TranslateMessage, key names.
#include "platform/win32/user/input.h"
#include "platform/win32/user/user_internal.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/backend/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// gAsync changes as input arrives and gSync as messages leave the queue. In both, bit 0x80 means
// down and bit 0x01 is the toggle.
BYTE gAsync[256];
BYTE gSync[256];
HWND gFocus = nullptr;
HWND gActive = nullptr;
HWND gCapture = nullptr;
POINT gCursor = {0, 0};
HCURSOR gCursorShape = nullptr;
int gCursorCount = 0;
bool gAppActive = false;

// The last button press that may become the first half of a double click; a null hwnd means there
// is none.
struct LastClick {
    HWND hwnd = nullptr;
    int32_t button = 0;
    uint32_t time = 0;
    POINT pt = {0, 0};
    bool nc = false;
} gLastClick;

// US keyboard: virtual key -> set-1 scan code.
struct KeyName {
    uint8_t vk;
    uint16_t scan;  // 0x100 marks an extended key
    const char* name;
};
// Order matters, as both lookups return the first match: 0x45 is shared, and byScan gives Num
// Lock, not Pause. Keypad digits use plain codes and the cursor keys have the 0x100 mark, so 0x47
// is Num 7 and 0x147 is Home.
constexpr KeyName kKeys[] = {
    {VK_ESCAPE, 0x01, "Esc"},
    {'1', 0x02, "1"},
    {'2', 0x03, "2"},
    {'3', 0x04, "3"},
    {'4', 0x05, "4"},
    {'5', 0x06, "5"},
    {'6', 0x07, "6"},
    {'7', 0x08, "7"},
    {'8', 0x09, "8"},
    {'9', 0x0A, "9"},
    {'0', 0x0B, "0"},
    {VK_OEM_MINUS, 0x0C, "-"},
    {VK_OEM_PLUS, 0x0D, "="},
    {VK_BACK, 0x0E, "Backspace"},
    {VK_TAB, 0x0F, "Tab"},
    {'Q', 0x10, "Q"},
    {'W', 0x11, "W"},
    {'E', 0x12, "E"},
    {'R', 0x13, "R"},
    {'T', 0x14, "T"},
    {'Y', 0x15, "Y"},
    {'U', 0x16, "U"},
    {'I', 0x17, "I"},
    {'O', 0x18, "O"},
    {'P', 0x19, "P"},
    {VK_OEM_4, 0x1A, "["},
    {VK_OEM_6, 0x1B, "]"},
    {VK_RETURN, 0x1C, "Enter"},
    {VK_CONTROL, 0x1D, "Ctrl"},
    {'A', 0x1E, "A"},
    {'S', 0x1F, "S"},
    {'D', 0x20, "D"},
    {'F', 0x21, "F"},
    {'G', 0x22, "G"},
    {'H', 0x23, "H"},
    {'J', 0x24, "J"},
    {'K', 0x25, "K"},
    {'L', 0x26, "L"},
    {VK_OEM_1, 0x27, ";"},
    {VK_OEM_7, 0x28, "'"},
    {VK_OEM_3, 0x29, "`"},
    {VK_SHIFT, 0x2A, "Shift"},
    {VK_OEM_5, 0x2B, "\\"},
    {'Z', 0x2C, "Z"},
    {'X', 0x2D, "X"},
    {'C', 0x2E, "C"},
    {'V', 0x2F, "V"},
    {'B', 0x30, "B"},
    {'N', 0x31, "N"},
    {'M', 0x32, "M"},
    {VK_OEM_COMMA, 0x33, ","},
    {VK_OEM_PERIOD, 0x34, "."},
    {VK_OEM_2, 0x35, "/"},
    {VK_MULTIPLY, 0x37, "Num *"},
    {VK_MENU, 0x38, "Alt"},
    {VK_SPACE, 0x39, "Space"},
    {VK_CAPITAL, 0x3A, "Caps Lock"},
    {VK_F1, 0x3B, "F1"},
    {VK_F2, 0x3C, "F2"},
    {VK_F3, 0x3D, "F3"},
    {VK_F4, 0x3E, "F4"},
    {VK_F5, 0x3F, "F5"},
    {VK_F6, 0x40, "F6"},
    {VK_F7, 0x41, "F7"},
    {VK_F8, 0x42, "F8"},
    {VK_F9, 0x43, "F9"},
    {VK_F10, 0x44, "F10"},
    {VK_NUMLOCK, 0x45, "Num Lock"},
    {VK_SCROLL, 0x46, "Scroll Lock"},
    {VK_NUMPAD7, 0x47, "Num 7"},
    {VK_NUMPAD8, 0x48, "Num 8"},
    {VK_NUMPAD9, 0x49, "Num 9"},
    {VK_SUBTRACT, 0x4A, "Num -"},
    {VK_NUMPAD4, 0x4B, "Num 4"},
    {VK_NUMPAD5, 0x4C, "Num 5"},
    {VK_NUMPAD6, 0x4D, "Num 6"},
    {VK_ADD, 0x4E, "Num +"},
    {VK_NUMPAD1, 0x4F, "Num 1"},
    {VK_NUMPAD2, 0x50, "Num 2"},
    {VK_NUMPAD3, 0x51, "Num 3"},
    {VK_NUMPAD0, 0x52, "Num 0"},
    {VK_DECIMAL, 0x53, "Num Del"},
    {VK_F11, 0x57, "F11"},
    {VK_F12, 0x58, "F12"},
    {VK_HOME, 0x147, "Home"},
    {VK_UP, 0x148, "Up"},
    {VK_PRIOR, 0x149, "Page Up"},
    {VK_LEFT, 0x14B, "Left"},
    {VK_RIGHT, 0x14D, "Right"},
    {VK_END, 0x14F, "End"},
    {VK_DOWN, 0x150, "Down"},
    {VK_NEXT, 0x151, "Page Down"},
    {VK_INSERT, 0x152, "Insert"},
    {VK_DELETE, 0x153, "Delete"},
    {VK_DIVIDE, 0x135, "Num /"},
    {VK_PAUSE, 0x45, "Pause"},
    {VK_APPS, 0x15D, "Application"},
};

const KeyName* byVk(UINT vk) {
    for (const KeyName& k : kKeys)
        if (k.vk == vk) return &k;
    return nullptr;
}
const KeyName* byScan(UINT scan) {
    for (const KeyName& k : kKeys)
        if (k.scan == scan) return &k;
    return nullptr;
}

// The character a key gives on a US layout, or 0.
int keyChar(UINT vk, bool shift, bool caps) {
    if (vk >= 'A' && vk <= 'Z') {
        // Shift and Caps Lock cancel each other; Caps Lock affects letters only.
        bool upper = shift != caps;
        return upper ? static_cast<int>(vk) : static_cast<int>(vk) + 32;
    }
    // The string lists the shifted digits from 0 to 9: '2' picks index 2, '@'.
    if (vk >= '0' && vk <= '9') return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<int>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
        case VK_SPACE:
            return ' ';
        case VK_RETURN:
            return '\r';
        case VK_BACK:
            return '\b';
        case VK_TAB:
            return '\t';
        case VK_ESCAPE:
            return 0x1B;
        case VK_OEM_MINUS:
            return shift ? '_' : '-';
        case VK_OEM_PLUS:
            return shift ? '+' : '=';
        case VK_OEM_4:
            return shift ? '{' : '[';
        case VK_OEM_6:
            return shift ? '}' : ']';
        case VK_OEM_5:
            return shift ? '|' : '\\';
        case VK_OEM_1:
            return shift ? ':' : ';';
        case VK_OEM_7:
            return shift ? '"' : '\'';
        case VK_OEM_3:
            return shift ? '~' : '`';
        case VK_OEM_COMMA:
            return shift ? '<' : ',';
        case VK_OEM_PERIOD:
            return shift ? '>' : '.';
        case VK_OEM_2:
            return shift ? '?' : '/';
        case VK_MULTIPLY:
            return '*';
        case VK_ADD:
            return '+';
        case VK_SUBTRACT:
            return '-';
        case VK_DECIMAL:
            return '.';
        case VK_DIVIDE:
            return '/';
        default:
            return 0;
    }
}

// Reads gAsync, so callers update the button's bit first; that is why a WM_LBUTTONDOWN carries
// MK_LBUTTON and its WM_LBUTTONUP doesn't.
WPARAM mouseKeys() {
    WPARAM k = 0;
    if (gAsync[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
    if (gAsync[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
    if (gAsync[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
    if (gAsync[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (gAsync[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

// Queues the message stamped with the present time and gCursor, which must already hold the new
// position.
void post(HWND h, UINT msg, WPARAM w, LPARAM l) {
    MSG m = {h, msg, w, l, userNow(), gCursor};
    userPostInput(m);
}

LRESULT hitTest(Window* w, POINT pt) {
    return SendMessage(hwndOf(w), WM_NCHITTEST, 0, MAKELONG(pt.x, pt.y));
}

// The window that gets the mouse at pt and the hit code there, skipping
// windows that answer HTTRANSPARENT (group boxes) in favour of their parent.
Window* mouseTarget(POINT pt, LRESULT* hit) {
    // The capture window gets the mouse as client input, without a hit test. A stale capture
    // handle is dropped here and the normal search goes on.
    if (gCapture) {
        Window* c = winFromHandle(gCapture);
        if (c) {
            *hit = HTCLIENT;
            return c;
        }
        gCapture = nullptr;
    }
    // hit is left untouched when no window is found, so callers preset HTNOWHERE.
    Window* w = userWindowFromPoint(pt);
    while (w) {
        *hit = hitTest(w, pt);
        if (*hit != HTTRANSPARENT || !(w->style & WS_CHILD)) break;
        w = w->parent;
    }
    return w;
}

}  // namespace

void inputScreenSize(int32_t* width, int32_t* height) {
    backendScreenSize(width, height);
}

// Sends WM_SETCURSOR at once but queues the move itself. Client moves carry client coordinates;
// non-client ones carry screen coordinates, with the hit code in wParam.
void userInputMouseMove(int32_t x, int32_t y) {
    userInit();
    gCursor = {x, y};
    LRESULT hit = HTNOWHERE;
    Window* w = mouseTarget(gCursor, &hit);
    if (!w) return;
    HWND h = hwndOf(w);
    if (!gCapture)
        SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELONG(hit, WM_MOUSEMOVE));
    // The handler may have destroyed the window, so the handle is checked before it is used again.
    if (!winFromHandle(h)) return;
    if (hit == HTCLIENT || gCapture) {
        POINT p = gCursor;
        ScreenToClient(h, &p);
        post(h, WM_MOUSEMOVE, mouseKeys(), MAKELONG(p.x, p.y));
    } else if (hit != HTNOWHERE && hit != HTERROR) {
        post(h, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), MAKELONG(x, y));
    }
}

void userInputMouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    userInit();
    static const int vks[4] = {0, VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static const UINT downs[4] = {0, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    if (button < 1 || button > 3) return;
    // A press at a new position is preceded by a move there. gCursor is set again afterwards, in
    // case a handler run by that move called SetCursorPos.
    if (x != gCursor.x || y != gCursor.y) userInputMouseMove(x, y);
    gCursor = {x, y};
    // The button state is recorded before the early returns below, so it follows the button even
    // when the click isn't delivered.
    if (down)
        gAsync[vks[button]] |= 0x80;
    else
        gAsync[vks[button]] &= 0x7F;
    LRESULT hit = HTNOWHERE;
    Window* w = mouseTarget(gCursor, &hit);
    if (!w) return;
    HWND h = hwndOf(w);
    // Down, up and double-click codes follow each other for each button: WM_RBUTTONDOWN is 0x204,
    // up is 0x205 and the double click, down plus 2, is 0x206.
    UINT msg = downs[button] + (down ? 0 : 1);
    if (down && !gCapture) {
        Window* top = userTopLevel(w);
        if (top && (top->style & WS_DISABLED)) {
            MessageBeep(0);
            return;  // a modal box owns the input
        }
        if (top && hwndOf(top) != gActive) {
            // The window under the pointer decides whether the click activates its top-level
            // window and whether the click is then eaten. MA_NOACTIVATE delivers it without
            // activation. The handlers may destroy h, hence the check after them.
            LRESULT ma = SendMessage(h, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwndOf(top)),
                                     MAKELONG(hit, msg));
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT) {
                SetWindowPos(hwndOf(top), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
                SetActiveWindow(hwndOf(top));
            }
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return;
            if (!winFromHandle(h)) return;
        }
        SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELONG(hit, msg));
        if (!winFromHandle(h)) return;
    }
    bool nc = !(hit == HTCLIENT || gCapture);
    if (down) {
        uint32_t now = userNow();
        // A double click needs the same window, button and area, presses at most 500 ms and 2
        // pixels apart, and for client clicks a class with CS_DBLCLKS. The unsigned subtraction
        // also holds when the clock wraps.
        bool dbl = gLastClick.hwnd == h && gLastClick.button == button && gLastClick.nc == nc &&
                   now - gLastClick.time <= GetDoubleClickTime() &&
                   std::abs(gLastClick.pt.x - x) <= 2 && std::abs(gLastClick.pt.y - y) <= 2 &&
                   (nc || (w->cls->style & CS_DBLCLKS));
        if (dbl) {
            msg += 2;
            // Forgetting the click makes a third quick press a plain one: presses at 0, 200 and
            // 400 ms give down, double, down.
            gLastClick.hwnd = nullptr;
        } else {
            gLastClick = {h, button, now, {x, y}, nc};
        }
    }
    if (!nc) {
        POINT p = gCursor;
        ScreenToClient(h, &p);
        post(h, msg, mouseKeys() | (down ? 0 : 0), MAKELONG(p.x, p.y));
    } else if (hit != HTNOWHERE && hit != HTERROR) {
        // The non-client codes keep the client codes' spacing, so a shift converts them: 0x205 -
        // 0x201 + 0xA1 is 0xA5, WM_NCRBUTTONUP.
        post(h, msg - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELONG(x, y));
    }
}

void userInputWheel(int32_t delta, int32_t x, int32_t y) {
    // The wheel goes to the focus window, not the one under the pointer; with neither a focus nor
    // an active window it is dropped.
    HWND h = gFocus ? gFocus : gActive;
    if (h) post(h, WM_MOUSEWHEEL, MAKELONG(mouseKeys(), delta), MAKELONG(x, y));
}

void userInputKey(uint32_t vk, bool down) {
    userInit();
    vk &= 0xFF;
    // Read before the update, since it tells a first press from a repeat: a repeat doesn't flip
    // the toggle bit and sets bit 30 of lParam.
    bool wasDown = (gAsync[vk] & 0x80) != 0;
    if (down) {
        if (!wasDown) gAsync[vk] ^= 1;  // toggle bit (Caps Lock and the like)
        gAsync[vk] |= 0x80;
    } else {
        gAsync[vk] &= 0x7F;
    }
    // The generic modifier codes follow the left and right ones.
    if (vk == VK_LSHIFT || vk == VK_RSHIFT)
        gAsync[VK_SHIFT] = static_cast<BYTE>((gAsync[VK_SHIFT] & 1) | (down ? 0x80 : 0));
    if (vk == VK_LCONTROL || vk == VK_RCONTROL)
        gAsync[VK_CONTROL] = static_cast<BYTE>((gAsync[VK_CONTROL] & 1) | (down ? 0x80 : 0));
    if (vk == VK_LMENU || vk == VK_RMENU)
        gAsync[VK_MENU] = static_cast<BYTE>((gAsync[VK_MENU] & 1) | (down ? 0x80 : 0));
    // The window is chosen when the message is taken from the queue, as
    // focus may move before then (a Tab queued ahead of it).
    HWND target = userKeyTarget();
    bool alt = (gAsync[VK_MENU] & 0x80) != 0;
    bool ctrl = (gAsync[VK_CONTROL] & 0x80) != 0;
    // Ctrl with Alt counts as a plain key, as AltGr types characters. VK_MENU needs its own test
    // because its bit is already clear on release. Without a focus window, keys are sent as system
    // keys.
    bool sys = (alt && !ctrl) || vk == VK_F10 || vk == VK_MENU || !gFocus;
    const KeyName* k = byVk(vk);
    UINT scan = k ? k->scan : 0;
    // lParam holds repeat count 1, the scan code in bits 16 to 23, and flags for extended key
    // (24), Alt (29), previously down (30) and release (31). Pressing Left, scan 0x14B, gives
    // 0x014B0001; releasing it gives 0xC14B0001.
    LPARAM lp = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (scan & 0x100) lp |= 1 << 24;
    if (alt) lp |= 1 << 29;
    if (!down)
        lp |= (1 << 30) | (static_cast<LPARAM>(1) << 31);
    else if (wasDown)
        lp |= 1 << 30;
    lp &= 0xFFFFFFFF;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The 32-bit value is sign-extended, so a release is negative in a wider LPARAM too.
    post(target, msg, vk, static_cast<LPARAM>(static_cast<int32_t>(static_cast<uint32_t>(lp))));
}

// Brings gSync up to the message just taken from the queue, so GetKeyState and TranslateMessage
// work from the order of the messages. If Shift goes down, A is typed and Shift is released before
// the program reads any of it, A is still translated with Shift down.
void userKeyStateRetrieved(const MSG& m) {
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN || m.message == WM_KEYUP ||
        m.message == WM_SYSKEYUP) {
        UINT vk = static_cast<UINT>(m.wParam & 0xFF);
        bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        if (down && !(gSync[vk] & 0x80)) gSync[vk] ^= 1;
        gSync[vk] = static_cast<BYTE>((gSync[vk] & 1) | (down ? 0x80 : 0));
    } else if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) &&
               m.message != WM_MOUSEWHEEL) {
        auto set = [](int vk, bool on) {
            gSync[vk] = static_cast<BYTE>((gSync[vk] & 1) | (on ? 0x80 : 0));
        };
        set(VK_LBUTTON, (m.wParam & MK_LBUTTON) != 0);
        set(VK_RBUTTON, (m.wParam & MK_RBUTTON) != 0);
        set(VK_MBUTTON, (m.wParam & MK_MBUTTON) != 0);
        set(VK_SHIFT, (m.wParam & MK_SHIFT) != 0);
        set(VK_CONTROL, (m.wParam & MK_CONTROL) != 0);
    }
}

HWND userResolveKeyTarget() {
    return gFocus ? gFocus : gActive;
}

// Drops the references to hwnd held here without sending it messages; a capture is also given back
// to the backend.
void userInputForget(HWND hwnd) {
    if (gFocus == hwnd) gFocus = nullptr;
    if (gActive == hwnd) gActive = nullptr;
    if (gCapture == hwnd) {
        gCapture = nullptr;
        if (const DisplayBackend* be = backendCurrent()) be->setCapture(nullptr, 0);
    }
    if (gLastClick.hwnd == hwnd) gLastClick.hwnd = nullptr;
}

void userInputActivate(HWND top) {
    // A disabled top-level window, such as one behind a modal box, isn't activated.
    if (winFromHandle(top) && !(reinterpret_cast<Window*>(top)->style & WS_DISABLED))
        SetActiveWindow(top);
}

void userInputClose(HWND top) {
    // Posted as a system command, so the window's own procedure decides whether it closes.
    if (winFromHandle(top)) PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void userInputExpose(HWND top, const RECT* dirty) {
    Window* w = winFromHandle(top);
    if (w) userMarkDirty(w, dirty);
}

void userInputMoved(HWND top, int32_t x, int32_t y) {
    Window* w = winFromHandle(top);
    // A report that matches the stored position is ignored, which also ends the exchange if a
    // backend echoes a SetWindowPos back.
    if (!w || (w->rect.left == x && w->rect.top == y)) return;
    SetWindowPos(top, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void userInputResized(HWND top, int32_t width, int32_t height) {
    Window* w = winFromHandle(top);
    if (!w || width <= 0 || height <= 0) return;
    if (w->rect.right - w->rect.left == width && w->rect.bottom - w->rect.top == height) return;
    SetWindowPos(top, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- focus and activation

HWND SetFocus(HWND hwnd) {
    HWND old = gFocus;
    if (hwnd == old) return old;
    Window* w = nullptr;
    if (hwnd) {
        w = winFromHandle(hwnd);
        if (!w) return nullptr;
        Window* top = userTopLevel(w);
        // The top-level window is activated before its child gets the focus. Handlers run by that
        // may already set the focus to hwnd; then nothing is left to do.
        if (top && hwndOf(top) != gActive) {
            SetActiveWindow(hwndOf(top));
            if (gFocus == hwnd) return old;
        }
    }
    // Set before WM_KILLFOCUS goes out, so GetFocus gives the new window inside that handler. The
    // handler may move the focus or destroy hwnd, so both are checked before WM_SETFOCUS is sent.
    gFocus = hwnd;
    if (old && winFromHandle(old))
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (gFocus == hwnd && hwnd && winFromHandle(hwnd)) {
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        if (const DisplayBackend* be = backendCurrent())
            if (Window* top = userTopLevel(winFromHandle(hwnd))) be->setFocus(hwndOf(top));
    }
    return old;
}

HWND GetFocus() {
    return gFocus;
}

HWND SetActiveWindow(HWND hwnd) {
    HWND old = gActive;
    if (hwnd) {
        Window* w = winFromHandle(hwnd);
        if (!w) return nullptr;
        Window* top = userTopLevel(w);
        hwnd = top ? hwndOf(top) : nullptr;
    }
    if (hwnd == old) return old;
    // Changed before the old window hears of it. Its handlers may activate another window, so the
    // focus is taken away, and the new window told, only while gActive is still hwnd.
    gActive = hwnd;
    if (old && winFromHandle(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
        if (gFocus && (gFocus == old || IsChild(old, gFocus)) && gActive == hwnd) {
            HWND f = gFocus;
            gFocus = nullptr;
            if (winFromHandle(f)) SendMessage(f, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
        }
    }
    // WM_ACTIVATEAPP goes out only while gAppActive is clear; passing activation from one window
    // to another leaves it set and sends none.
    if (hwnd && !gAppActive) {
        gAppActive = true;
        SendMessage(hwnd, WM_ACTIVATEAPP, TRUE, 0);
    } else if (!hwnd && gAppActive) {
        gAppActive = false;
    }
    if (hwnd && gActive == hwnd && winFromHandle(hwnd)) {
        Window* w = winFromHandle(hwnd);
        // Bring it up, above the others and below its owned windows.
        auto& v = gDesktop->children;
        if (!v.empty() && v.front() != w && !(v.front()->exStyle & WS_EX_TOPMOST) &&
            !(v.front()->owner == w))
            SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
        SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    }
    return old;
}

HWND GetActiveWindow() {
    return gActive;
}
BOOL SetForegroundWindow(HWND hwnd) {
    SetActiveWindow(hwnd);
    return TRUE;
}
HWND GetForegroundWindow() {
    return gActive;
}

HWND SetCapture(HWND hwnd) {
    HWND old = gCapture;
    if (!winFromHandle(hwnd)) return old;
    gCapture = hwnd;
    // The old holder learns of the loss through WM_CAPTURECHANGED; capturing the same window again
    // sends nothing.
    if (old && old != hwnd && winFromHandle(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    if (const DisplayBackend* be = backendCurrent()) be->setCapture(hwnd, 1);
    return old;
}

HWND GetCapture() {
    return gCapture;
}

BOOL ReleaseCapture() {
    HWND old = gCapture;
    // Cleared before the message is sent, so a handler that calls ReleaseCapture again finds no
    // capture and the calls end.
    gCapture = nullptr;
    if (const DisplayBackend* be = backendCurrent()) be->setCapture(nullptr, 0);
    if (old && winFromHandle(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

// ---- key state

SHORT GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    return static_cast<SHORT>((gAsync[vk] & 0x80) ? 0x8000 : 0);
}

SHORT GetKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    SHORT s = static_cast<SHORT>(gSync[vk] & 1);
    // A key that is down makes the result negative, and the toggle stays in bit 0: a stored 0x81
    // gives 0xFF81.
    if (gSync[vk] & 0x80) s = static_cast<SHORT>(s | static_cast<SHORT>(0xFF80));
    return s;
}

BOOL GetKeyboardState(BYTE* state) {
    if (!state) return FALSE;
    memcpy(state, gSync, 256);
    return TRUE;
}

UINT MapVirtualKey(UINT code, UINT mapType) {
    switch (mapType) {
        case MAPVK_VK_TO_VSC: {
            const KeyName* k = byVk(code);
            // The extended mark is cut off, so VK_UP gives 0x48, which maps back to VK_NUMPAD8.
            return k ? (k->scan & 0xFF) : 0;
        }
        case MAPVK_VSC_TO_VK: {
            const KeyName* k = byScan(code);
            return k ? k->vk : 0;
        }
        case MAPVK_VK_TO_CHAR: {
            int c = keyChar(code, false, false);
            if (c >= 'a' && c <= 'z') c -= 32;
            return static_cast<UINT>(c);
        }
        default:
            return 0;
    }
}

int GetKeyNameText(LONG lParam, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    UINT scan = (static_cast<UINT>(lParam) >> 16) & 0xFF;
    if (lParam & (1 << 24)) scan |= 0x100;
    const KeyName* k = byScan(scan);
    // An extended key without its own entry takes the plain key's name: 0x11D, the right Ctrl,
    // falls back to 0x1D, "Ctrl".
    if (!k) k = byScan(scan & 0xFF);
    if (!k) {
        buffer[0] = 0;
        return 0;
    }
    snprintf(buffer, static_cast<size_t>(size), "%s", k->name);
    // Counts what fitted, as snprintf cuts a long name and leaves room for the terminator.
    return static_cast<int>(strlen(buffer));
}

SHORT VkKeyScan(CHAR ch) {
    // Tries the keys in ascending order, each without and then with Shift, which adds 0x100. 'A'
    // gives 0x141; '*' gives 0x138, since Shift+8 comes before the keypad key. No match gives -1.
    for (int vk = 1; vk < 256; ++vk) {
        if (keyChar(static_cast<UINT>(vk), false, false) == static_cast<unsigned char>(ch))
            return static_cast<SHORT>(vk);
        if (keyChar(static_cast<UINT>(vk), true, false) == static_cast<unsigned char>(ch))
            return static_cast<SHORT>(vk | 0x100);
    }
    return -1;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    UINT vk = static_cast<UINT>(msg->wParam & 0xFF);
    bool shift = (gSync[VK_SHIFT] & 0x80) != 0;
    bool caps = (gSync[VK_CAPITAL] & 1) != 0;
    bool ctrl = (gSync[VK_CONTROL] & 0x80) != 0;
    int c = keyChar(vk, shift, caps);
    // Ctrl without Alt turns letters into codes 1 to 26, so Ctrl+C gives 3, and leaves keys not
    // listed here without a character. With Alt also down the plain character is kept.
    if (ctrl && !(gSync[VK_MENU] & 0x80)) {
        if (vk >= 'A' && vk <= 'Z')
            c = static_cast<int>(vk - 'A' + 1);
        else if (vk == VK_OEM_4)
            c = 0x1B;
        else if (vk == VK_OEM_5)
            c = 0x1C;
        else if (vk == VK_OEM_6)
            c = 0x1D;
        else if (vk != VK_RETURN && vk != VK_BACK)
            c = 0;
    }
    if (!c) return FALSE;
    // Bit 29 tells Alt from other causes of WM_SYSKEYDOWN: with no focus window, a key typed
    // without Alt still gives WM_CHAR.
    UINT out = msg->message == WM_SYSKEYDOWN && (msg->lParam & (1 << 29)) ? WM_SYSCHAR
               : msg->message == WM_SYSKEYDOWN                            ? WM_CHAR
                                                                          : WM_CHAR;
    MSG m = {msg->hwnd, out, static_cast<WPARAM>(c), msg->lParam, msg->time, msg->pt};
    // The character comes next, before anything queued after the key.
    extern void userPostFront(const MSG&);
    userPostFront(m);
    return TRUE;
}

// ---- cursor

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = gCursorShape;
    gCursorShape = cursor;
    if (cursor != old)
        if (const DisplayBackend* be = backendCurrent()) {
            extern int32_t userCursorStandardId(HCURSOR);
            // A negative show count means the pointer is hidden, and 0 is then passed in place of
            // the shape.
            be->setCursorShape(gCursorCount >= 0 ? userCursorStandardId(cursor) : 0);
        }
    return old;
}
HCURSOR GetCursor() {
    return gCursorShape;
}
int ShowCursor(BOOL show) {
    gCursorCount += show ? 1 : -1;
    return gCursorCount;
}
BOOL GetCursorPos(LPPOINT pt) {
    if (!pt) return FALSE;
    *pt = gCursor;
    return TRUE;
}
BOOL SetCursorPos(int x, int y) {
    gCursor = {x, y};
    if (const DisplayBackend* be = backendCurrent()) be->setCursorPos(x, y);
    return TRUE;
}
BOOL ClipCursor(const RECT*) {
    return TRUE;
}
UINT GetDoubleClickTime() {
    return 500;
}
// No sound is made; the beeps are counted, so that tests can tell a
// refusal that only beeps from one that did nothing.
namespace {
size_t gBeeps = 0;
}
void MessageBeep(UINT) {
    ++gBeeps;
}
size_t headlessBeepCount() {
    return gBeeps;
}

BOOL DragDetect(HWND hwnd, POINT pt) {
    // Waits for the mouse to leave a small square around pt (drag) or for
    // the button to come up (no drag).
    MSG m;
    POINT s = pt;
    // MSG.pt is in screen coordinates, so the start point is converted once for the comparison.
    ClientToScreen(hwnd, &s);
    for (;;) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            // WM_QUIT ends this inner loop but is meant for the outer one, so it is posted again
            // with its exit code.
            PostQuitMessage(static_cast<int>(m.wParam));
            return FALSE;
        }
        // Mouse moves and the button release are consumed here and not dispatched. From x = 100,
        // 102 is still no drag and 103 is one.
        if (m.message == WM_MOUSEMOVE) {
            if (std::abs(m.pt.x - s.x) > 2 || std::abs(m.pt.y - s.y) > 2) return TRUE;
        } else if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) {
            return FALSE;
        } else {
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
    }
}
