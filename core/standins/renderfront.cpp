// The video preview player: nothing to preview; its window class is
// registered so the shell finds it.
// Weak, so the subsystem's own definitions take their place.
#include "core/standins/renderfront.h"

#include "core/standins/standin.h"

VLX_WEAK void aviViewClose() {}
VLX_WEAK ATOM aviViewRegisterClass(HINSTANCE instance) {
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "BrenmoorAVIView";
    return RegisterClass(&wc);
}
VLX_WEAK void aviViewChooseFile() {}
