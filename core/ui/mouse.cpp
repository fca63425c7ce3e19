// Mouse capture, drag timer and the wait for mouse events; see mouse.h.
#include "core/base/stateids.h"
#include "core/ui/mouse.h"

#include <cstdlib>

#include "core/base/mtool.h"
#include "core/base/statevars.h"
#include "core/ui/appglobals.h"
#include "core/ui/mainwin.h"
#include "core/base/shell.h"

namespace {
// Lets a caller run a mouse drag as a plain loop on its own stack. mouseCaptureBegin takes the
// capture, mouseWaitEvent pulls mouse events out of the queue one at a time, and mouseCaptureEnd
// undoes the capture. They share gDragTimer: while it is non-zero the wait also returns on timer
// ticks. uiMouseTrackDrag builds a whole drag from these parts and hands the movement to a step
// callback until the buttons are up or the step returns non-zero.
UINT_PTR gDragTimer = 0;

// The bits as they were when the message was made, so a late event still reports its own buttons:
// left with Shift gives 2 | 4 = 6.
uint32_t keysOfWParam(WPARAM w) {
    uint32_t k = 0;
    if (w & MK_LBUTTON) k |= kMouseLeft;
    if (w & MK_RBUTTON) k |= kMouseRight;
    if (w & MK_SHIFT) k |= kMouseShift;
    if (w & MK_CONTROL) k |= kMouseCtrl;
    return k;
}

uint32_t keysNow() {
    uint32_t k = 0;
    if (GetKeyState(VK_LBUTTON) < 0) k |= kMouseLeft;
    if (GetKeyState(VK_RBUTTON) < 0) k |= kMouseRight;
    if (GetKeyState(VK_SHIFT) < 0) k |= kMouseShift;
    if (GetKeyState(VK_CONTROL) < 0) k |= kMouseCtrl;
    return k;
}
}  // namespace

void mouseDragTimerStart() {
    if (gDragTimer) return;
    gDragTimer = SetTimer(appGetMainWindow(), kDragTimerId, kDragTimerMs, nullptr);
}

void mouseDragTimerStop() {
    if (!gDragTimer) return;
    KillTimer(appGetMainWindow(), gDragTimer);
    gDragTimer = 0;
}

int32_t mouseDragTimerRunning() {
    return gDragTimer ? 1 : 0;
}

HCURSOR mouseCaptureBegin(HWND window, int32_t hide, int32_t timer) {
    SetCapture(window);
    if (timer) mouseDragTimerStart();
    HCURSOR was = GetCursor();
    if (hide) SetCursor(nullptr);
    return was;
}

// Stops the drag timer even when this capture did not start it; a null cursor leaves the present
// one showing.
void mouseCaptureEnd(HCURSOR cursor) {
    if (cursor) SetCursor(cursor);
    mouseDragTimerStop();
    ReleaseCapture();
}

POINT mouseWaitEvent(uint32_t* keys, int32_t timeout) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        // Takes the mouse messages of any window of the thread; other input stays queued for the
        // main loop.
        if (PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
            if (keys) *keys = keysOfWParam(m.wParam);
            // The casts keep the sign: left of the window x can arrive as 0xFFFB and must become
            // -5, not 65531.
            POINT p = {static_cast<int16_t>(LOWORD(m.lParam)),
                       static_cast<int16_t>(HIWORD(m.lParam))};
            ClientToScreen(m.hwnd, &p);
            return p;
        }
        // A tick leaves *keys as it was, so the caller's loop goes on with the buttons of the last
        // event.
        if (gDragTimer && PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
            POINT p;
            GetCursorPos(&p);
            return p;
        }
        DWORD wait = INFINITE;
        if (timeout >= 1) {
            // Unsigned, so it holds across the wrap of the tick count: from 0xFFFFFFF0 to 0x10 is
            // 32 ms.
            DWORD spent = GetTickCount() - start;
            if (spent >= static_cast<DWORD>(timeout)) {
                if (keys) *keys = keysNow();
                POINT p;
                GetCursorPos(&p);
                return p;
            }
            wait = static_cast<DWORD>(timeout) - spent;
        }
        // Sleeps until input or a timer arrives instead of spinning; other
        // messages wait in the queue, so while one is there the wait is a
        // short sleep.
        if (PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE))
            Sleep(wait < 10 ? wait : 10);
        else
            (void)MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
    }
}

int32_t uiMouseTrackDrag(int32_t, int32_t, uint32_t keys,
                       int32_t (*step)(void* context, int32_t dx, int32_t dy, uint32_t keys),
                       void* context, int32_t waitForMove) {
    const bool freeMode = (svGet(kStateSettings) & 0x20) != 0;
    bool timer = svGet(kStateDragTimer) != 0;
    uint32_t k = keys;
    POINT p = {0, 0};
    bool havePoint = false;
    if (timer) {
        p = mouseWaitEvent(&k, 0);
        havePoint = true;
        if ((k & (kMouseLeft | kMouseRight)) == (kMouseLeft | kMouseRight)) timer = false;
    }
    HCURSOR was = mouseCaptureBegin(appGetMainWindow(), 1, timer ? 1 : 0);
    POINT start;
    GetCursorPos(&start);
    POINT centre = start;
    if (!freeMode) {
        int32_t w = 0, h = 0;
        appGetScreenSize(&w, &h);
        centre = {w / 2, h / 2};
        SetCursorPos(centre.x, centre.y);
    }
    if (!havePoint) p = centre;
    // Moves within the threshold (6, then one less each event) of the
    // centre do not start the drag.
    for (int32_t threshold = 6; waitForMove; threshold = threshold > 0 ? threshold - 1 : 0) {
        p = mouseWaitEvent(&k, 0);
        if (!(k & (kMouseLeft | kMouseRight))) break;
        // The distance is |dx| + |dy|: at the first event (4, 2) makes 6 and waits, (4, 3) makes 7
        // and starts.
        if (std::abs(p.x - centre.x) + std::abs(p.y - centre.y) > threshold) break;
    }
    int32_t rc = 0;
    while (k & (kMouseLeft | kMouseRight)) {
        if (p.x != centre.x || p.y != centre.y || timer) {
            int32_t dx = p.x - centre.x, dy = p.y - centre.y;
            // Free mode measures from the last point. Otherwise the pointer is put back on the
            // centre after a move, so the screen edge does not stop a long drag.
            if (freeMode) {
                centre = p;
                dx *= 3;
                dy *= 3;
            } else if (dx || dy) {
                SetCursorPos(centre.x, centre.y);
            }
            // With the timer on, step is called even for an event without movement. The scaling
            // cuts toward zero: 37 gives 3, -9 gives 0.
            if (timer) {
                mtoolAddMotion(k, dx, dy);
                int32_t m[2] = {0, 0};
                mtoolGetMotion(m);
                dx = static_cast<int32_t>(m[0] * 0.1);
                dy = static_cast<int32_t>(m[1] * 0.1);
            }
            rc = step(context, dx, dy, k);
            if (rc) break;
            // A step that pumps messages (a render's abort poll) may have
            // taken the release itself: the drag ends with it instead of
            // waiting for a mouse event that shows no button.
            if (!(keysNow() & (kMouseLeft | kMouseRight))) break;
        }
        p = mouseWaitEvent(&k, 0);
    }
    mouseCaptureEnd(was);
    if (!freeMode) SetCursorPos(start.x, start.y);
    return rc;
}
