// View frames and the other window classes (least form); see viewframe.h.
#include "core/ui/viewframe.h"

#include "core/view/view.h"

LRESULT viewWinCall(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The view paints itself; a window without a view is erased grey.
    if (message == WM_PAINT) return viewPaint(window);
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK viewWinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return viewWinCall(window, message, wParam, lParam);
}

void viewWinResize(HWND, int32_t, int32_t) {}

LRESULT CALLBACK listPopWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}
LRESULT CALLBACK keyDialogWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProc(w, m, wp, lp);
}
