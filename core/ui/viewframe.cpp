// View frames and the other window classes (least form); see viewframe.h.
#include "core/ui/viewframe.h"

LRESULT viewWinCall(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        // An empty view is erased (the class has no background brush).
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK viewWinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return viewWinCall(window, message, wParam, lParam);
}

void viewWinResize(HWND, int32_t, int32_t) {}

LRESULT CALLBACK titleBarWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}
LRESULT CALLBACK maxMinWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}
LRESULT CALLBACK menuBarWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}
LRESULT CALLBACK windBarWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}
LRESULT CALLBACK listPopWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}
LRESULT CALLBACK keyDialogWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}
