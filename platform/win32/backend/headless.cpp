// The headless display: no screen at all. Windows keep their pixel
// surfaces, tests inject input through the same entries the X11 back end
// uses, and read back what would have been shown. The display's stacking
// of the shown windows is kept as an X server keeps it: a window shown or
// raised goes on top.
#include "platform/win32/backend/headless.h"
#include "platform/win32/backend/backend.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/user_internal.h"
#include "platform/win32/gdi/gdi_internal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Fills the DisplayBackend table with slots that mostly do nothing; showing, raising and
// destroying a window also update gStack, the only state kept here. The headless* input functions
// work the other way: they turn client points into screen points and call the same userInput*
// entries as a real display. Pixels are read straight from the window's surface, so nothing has to
// be presented first. The two backend* functions at the end serve the X11 back end too.
std::vector<HWND> gStack;  // shown windows, top first

// A handle that is not in the list is no error, so hiding or destroying a window that was never
// shown is harmless.
void unstack(HWND h) {
    std::erase(gStack, h);
}
// Removing the handle first keeps it in the list at most once: raising C in A, B, C gives C, A, B.
void stackOnTop(HWND h) {
    unstack(h);
    gStack.insert(gStack.begin(), h);
}

int32_t hlOpen(int32_t* w, int32_t* h) {
    *w = 1280;
    *h = 1024;
    // "1920x1080" is taken; "100x100" is below the limits and leaves 1280 x 1024. Both numbers
    // must pass, or neither is used.
    if (const char* s = getenv("VOXLANE_SCREEN")) {
        int a = 0, b = 0;
        if (sscanf(s, "%dx%d", &a, &b) == 2 && a >= 320 && b >= 200 && a <= 8192 && b <= 8192) {
            *w = a;
            *h = b;
        }
    }
    return 0;
}
void hlClose() {}
int32_t hlCreate(HWND, const RECT*, int32_t, int32_t) {
    return 0;
}
void hlDestroy(HWND h) {
    unstack(h);
}
void hlShow(HWND h, int32_t visible) {
    if (visible)
        stackOnTop(h);
    else
        unstack(h);
}
void hlMove(HWND, const RECT*) {}
void hlRaise(HWND h) {
    // A hidden window must stay out of gStack, so a raise only reorders windows already in it.
    if (std::find(gStack.begin(), gStack.end(), h) != gStack.end()) stackOnTop(h);
}
void hlTitle(HWND, const char*) {}
void hlPresent(HWND, const RECT*) {}
int32_t hlFd() {
    return -1;
}
void hlPump() {}
void hlCapture(HWND, int32_t) {}
void hlCursor(int32_t) {}
void hlCursorPos(int32_t, int32_t) {}
void hlFocus(HWND) {}

// Entries are matched to slots by position alone. Several slots share a signature (hlDestroy,
// hlRaise, hlFocus), so swapping two of those would still compile.
constexpr DisplayBackend kHeadless = {
    "headless", hlOpen,    hlClose, hlCreate, hlDestroy, hlShow,   hlMove,      hlRaise,
    hlTitle,    hlPresent, hlFd,    hlPump,   hlCapture, hlCursor, hlCursorPos, hlFocus};

POINT screenOf(HWND hwnd, int32_t x, int32_t y) {
    POINT p = {x, y};
    ClientToScreen(hwnd, &p);
    return p;
}

}  // namespace

const DisplayBackend* backendHeadless() {
    return &kHeadless;
}

// Returns a copy, so a test can keep it while windows come and go.
std::vector<HWND> headlessDisplayStack() {
    return gStack;
}

void headlessMouseMove(int32_t x, int32_t y) {
    userInputMouseMove(x, y);
}
void headlessMouseButton(int32_t button, int32_t down, int32_t x, int32_t y) {
    userInputMouseButton(button, down != 0, x, y);
}

// The screen point is worked out once, so press and release hit the same spot even if the press
// moves the window. The move comes first to bring the pointer there.
void headlessClickAt(HWND hwnd, int32_t clientX, int32_t clientY, int32_t button) {
    POINT p = screenOf(hwnd, clientX, clientY);
    userInputMouseMove(p.x, p.y);
    userInputMouseButton(button, true, p.x, p.y);
    userInputMouseButton(button, false, p.x, p.y);
}

void headlessClick(HWND hwnd) {
    RECT r;
    // A client rectangle starts at 0,0, so right and bottom are its width and height: 201 x 100 is
    // clicked at 100,50.
    GetClientRect(hwnd, &r);
    headlessClickAt(hwnd, r.right / 2, r.bottom / 2, 1);
}

void headlessDoubleClickAt(HWND hwnd, int32_t clientX, int32_t clientY) {
    POINT p = screenOf(hwnd, clientX, clientY);
    userInputMouseMove(p.x, p.y);
    // Sends two plain clicks at one point with no wait between them; there is no separate
    // double-click event.
    for (int i = 0; i < 2; ++i) {
        userInputMouseButton(1, true, p.x, p.y);
        userInputMouseButton(1, false, p.x, p.y);
    }
}

void headlessKey(uint32_t vk, int32_t down) {
    userInputKey(vk, down != 0);
}

void headlessKeyPress(uint32_t vk) {
    userInputKey(vk, true);
    userInputKey(vk, false);
}

void headlessType(const char* text) {
    for (const char* p = text; p && *p; ++p) {
        SHORT k = VkKeyScan(*p);
        // No key types this character. The test must come before the bit tests, since -1 has the
        // shift bit set as well.
        if (k == -1) continue;
        // The low byte is the key and 0x100 means Shift: 'A' gives 0x141, sent as Shift down, key
        // 0x41 down and up, Shift up.
        bool shift = (k & 0x100) != 0;
        if (shift) userInputKey(VK_SHIFT, true);
        headlessKeyPress(static_cast<uint32_t>(k & 0xFF));
        if (shift) userInputKey(VK_SHIFT, false);
    }
}

uint32_t headlessPixel(HWND hwnd, int32_t clientX, int32_t clientY) {
    Window* w = winFromHandle(hwnd);
    Surface* s = userSurface(hwnd);
    if (!w || !s) return CLR_INVALID;
    POINT off = userOffsetInTop(w);
    // The surface belongs to the top-level window, so the child's offset and its client origin are
    // added: offset 10, client.left 3 and clientX 5 read column 18.
    int32_t x = off.x + w->client.left + clientX, y = off.y + w->client.top + clientY;
    if (x < 0 || y < 0 || x >= s->width || y >= s->height) return CLR_INVALID;
    uint32_t v = surfaceGet(s, x, y);
    // Surface words are 0x00RRGGBB and RGB() puts red lowest, so 0x00FF8000 comes back as
    // 0x000080FF.
    return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
}

bool backendSurfaceOf(HWND hwnd, uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) {
    Surface* s = userSurface(hwnd);
    // On false the outputs are left untouched. On true, bits points into the surface itself, so
    // the caller must not free it.
    if (!s || s->bpp != 32) return false;
    *bits = s->bits;
    *width = s->width;
    *height = s->height;
    *stride = s->stride;
    return true;
}

HWND backendTopLevelOf(HWND hwnd) {
    return hwndOf(userTopLevel(winFromHandle(hwnd)));
}
