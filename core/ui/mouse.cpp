// Mouse capture, drag timer and the wait for mouse events; see mouse.h.
#include "core/ui/mouse.h"

#include "core/ui/mainwin.h"

namespace {
UINT_PTR gDragTimer = 0;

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
    KillTimer(appGetMainWindow(), kDragTimerId);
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

void mouseCaptureEnd(HCURSOR cursor) {
    if (cursor) SetCursor(cursor);
    mouseDragTimerStop();
    ReleaseCapture();
}

POINT mouseWaitEvent(uint32_t* keys, int32_t timeout) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        if (PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_REMOVE)) {
            if (keys) *keys = keysOfWParam(m.wParam);
            POINT p = {static_cast<int16_t>(LOWORD(m.lParam)),
                       static_cast<int16_t>(HIWORD(m.lParam))};
            ClientToScreen(m.hwnd, &p);
            return p;
        }
        if (gDragTimer && PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessage(&m);
            POINT p;
            GetCursorPos(&p);
            return p;
        }
        DWORD wait = INFINITE;
        if (timeout >= 1) {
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
