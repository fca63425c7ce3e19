// The view side of window events: what the window procedures of the
// application window and the view frames hand to the views (paint, input,
// keys, size changes, palette realisation), and the texture flush every
// view's driver takes. Holds: an event for a window without a view does
// nothing; every command reaches a driver through viewSendCommand.
#include <cstring>

#include "core/base/mtool.h"
#include "core/scene/nodes/scenelink.h"
#include "core/base/shell.h"
#include "core/standins/views.h"
#include "core/view/view.h"

namespace {
bool driverNamed(const View* v, const char* name) {
    return v && v->driver && std::strcmp(v->driver->name, name) == 0;
}

// A zeroed request with flags 1, as paint, expose and resize send it.
ViewRedrawRequest plainRequest() {
    ViewRedrawRequest r = {};
    r.flags = 1;
    return r;
}
}  // namespace

int32_t viewPaint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    View* v = viewFromWindow(window);
    if (!v || !v->driver) {
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    } else {
        ViewRedrawRequest req = plainRequest();
        if (driverNamed(v, "D3D") && appTakeAfterWindowCommand())
            (void)viewSendCommand(v, &req, Expose);
        else
            (void)viewSendCommand(v, reinterpret_cast<ViewRedrawRequest*>(&ps), Paint);
        // Without a scene nothing is sent: the window shows grey.
        if (!sceneGetCurrent())
            FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }
    EndPaint(window, &ps);
    // The 3D-R library draws over the docked strips' popup icons.
    if (driverNamed(v, "ThreeDR")) dockRepaintPopupIcons();
    return 0;
}

void viewRefreshD3D(View* view) {
    if (!driverNamed(view, "D3D")) return;
    view->driver->slots.selectCommand(view->driver, Activate, nullptr);
    (void)view->driver->slots.runCommand(view->driver);
}

void viewForwardInput(HWND window, uint16_t x, uint16_t y, uint16_t buttons) {
    View* v = viewFromWindow(window);
    if (!v) return;
    if (v != viewActive()) (void)viewActivate(v);
    (void)tutorialRecordViewInput(static_cast<int16_t>(v->id), static_cast<int16_t>(x),
                                  static_cast<int16_t>(y), static_cast<int16_t>(buttons));
    mtoolMouseEvent(x, y, buttons);
}

int32_t viewForwardKey(HWND, uint16_t key) {
    (void)tutorialRecordKey(key);
    return mtoolKeyEvent(key);
}

void viewResize(HWND window, uint32_t width, uint32_t height) {
    View* v = viewFromWindow(window);
    if (!v) return;
    if (v->id > 1) (void)tutorialRecordViewResized(v->id, width + height * 65536u);
    ViewRedrawRequest req = plainRequest();
    (void)viewSendCommand(v, &req, Resize);
}

void viewExpose(HWND window, int32_t* width, int32_t* height) {
    (void)width;
    (void)height;
    View* v = viewFromWindow(window);
    if (!v) return;
    ViewRedrawRequest req = plainRequest();
    (void)viewSendCommand(v, &req, Expose);
}

uint32_t viewRealizePalette(HWND window) {
    if (displaySettings.paletteSize <= 0 || !displaySettings.palette) return 0;
    if (driverNamed(viewFromWindow(window), "ThreeDR")) return 0;
    HDC dc = GetDC(window);
    if (!dc) return 0;
    HPALETTE old = SelectPalette(dc, displaySettings.palette, FALSE);
    (void)RealizePalette(dc);
    if (old) (void)SelectPalette(dc, old, FALSE);
    ReleaseDC(window, dc);
    return 1;
}

int32_t viewsFlushTextures() {
    for (View* v = viewFirst(); v; v = v->next) {
        // Drivers without textures (the wire driver) leave the slot empty.
        if (!v->driver || !v->driver->slots.flushTextures) continue;
        if (int32_t rc = v->driver->slots.flushTextures(v->driver); rc < 0) return rc;
    }
    return 0;
}

void viewDestroyFromWindow(HWND window) {
    View* v = viewFromWindow(window);
    if (!v) return;
    (void)tutorialRecordViewClosed(v->id);
    (void)SetWindowLongPtr(window, 0, 0);
    v->window = nullptr;
    (void)viewDestroy(v);
}
