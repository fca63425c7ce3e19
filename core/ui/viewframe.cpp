// View frames and the shared view-window procedure; see viewframe.h.
//
// A frame is sized from the client size its view asked for: the window
// rectangle of that client with a border and sizing frame, plus the window
// bar's height. Moves are clamped so that a frame never covers the dock
// band and at least kViewFrameMargin pixels of it stay inside.
#include "core/base/stateids.h"
#include "core/ui/viewframe.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/base/mtool.h"
#include "core/base/statevars.h"
#include "core/ui/appglobals.h"
#include "core/ui/appstate.h"
#include "core/ui/cursor.h"
#include "core/ui/dock.h"
#include "core/ui/mainwin.h"
#include "core/ui/panels.h"
#include "core/ui/shell_internal.h"
#include "core/ui/statusbar.h"
#include "core/ui/windbar.h"
#include "core/view/view.h"

namespace {

// viewWinCreate and frameSizeOf must use this same style, or the computed window size would not
// fit the real borders. There is no WS_CAPTION in it: the title is a window bar, whose height
// AdjustWindowRect cannot know.
constexpr DWORD kFrameStyle =
    WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_BORDER | WS_THICKFRAME;
constexpr UINT kMsgViewActive = 1077, kMsgCursorRefresh = 1078;
// Byte offset of the second window word, 8 in a 64-bit build and 4 in a 32-bit one. It must stay
// inside the cbWndExtra that viewWinRegisterClass reserves.
constexpr int kRecordWord = sizeof(LONG_PTR);

// The program numbers the buttons the other way round from Windows (left 2, right 1), so wParam
// cannot be passed on as it is. Left button with Shift gives 2 | 4 = 6.
uint32_t keyBitsOf(WPARAM w) {
    uint32_t k = 0;
    if (w & MK_LBUTTON) k |= 2;
    if (w & MK_RBUTTON) k |= 1;
    if (w & MK_SHIFT) k |= 4;
    if (w & MK_CONTROL) k |= 8;
    return k;
}

// For key messages, whose wParam holds a key code and no MK_ bits. A held key sets the top bit of
// GetKeyState's result, which makes it negative.
uint32_t modifierBits() {
    uint32_t k = 0;
    if (GetKeyState(VK_SHIFT) < 0) k |= 4;
    if (GetKeyState(VK_CONTROL) < 0) k |= 8;
    return k;
}

// Measures the bar's window as it stands now. A null record, a record without a bar and a bar
// without a window all count as height 0.
int32_t barHeightOf(const ViewFrameRecord* r) {
    HWND bar = r && r->windowBar ? windBarWindow(r->windowBar) : nullptr;
    if (!bar) return 0;
    RECT b;
    GetWindowRect(bar, &b);
    return b.bottom - b.top;
}

// The window size for the record's client size.
SIZE frameSizeOf(const ViewFrameRecord* r) {
    // The adjusted rectangle has a negative left and top, so the size is a difference. With
    // borders of 5 pixels, a 400 x 300 client gives -5, -5, 405, 305 and so 410 x 310; a title bar
    // of 20 makes it 410 x 330.
    RECT w = {0, 0, r->clientWidth, r->clientHeight};
    AdjustWindowRect(&w, kFrameStyle, FALSE);
    SIZE s = {w.right - w.left, w.bottom - w.top};
    if (r->hasTitle) s.cy += barHeightOf(r);
    return s;
}

// Keeps a frame's new place inside the application window and off the
// dock band.
void clampPosition(WINDOWPOS* wp) {
    MainWindowRecord* main = appGetMainRecord();
    if (!main || !main->appWindow) return;
    // A null hwndInsertAfter is HWND_TOP, so a frame that is raised goes directly behind the
    // divider instead of over it. This comes before the early return below because a pure change
    // of order sets both flags.
    if (!wp->hwndInsertAfter) wp->hwndInsertAfter = main->divider;
    if (wp->flags & SWP_NOMOVE && wp->flags & SWP_NOSIZE) return;
    RECT a;
    GetWindowRect(main->appWindow, &a);
    const int32_t innerW = (a.right - 8) - (a.left + 4);
    const int32_t innerH = (a.bottom - 8) - (a.top + 4);
    int32_t band[4];
    dockBandRect(band);
    // With an inner width of 988, x stays between -50 and 938.
    if (!(wp->flags & SWP_NOMOVE))
        wp->x = std::clamp<int32_t>(wp->x, -kViewFrameMargin, innerW - kViewFrameMargin);
    if (!(wp->flags & SWP_NOSIZE)) wp->cx = std::min<int32_t>(wp->cx, innerW);
    // With this settings bit set the band lies above the frames, which start at its lower edge,
    // band[3]. Otherwise it lies below them and they must end at its upper edge, band[1].
    if (svGet(kStateSettings) & 0x4) {
        if (!(wp->flags & SWP_NOSIZE)) wp->cy = std::min<int32_t>(wp->cy, innerH - band[3]);
        if (!(wp->flags & SWP_NOMOVE)) wp->y = std::max<int32_t>(wp->y, band[3]);
    } else {
        if (!(wp->flags & SWP_NOSIZE)) wp->cy = std::min<int32_t>(wp->cy, band[1]);
        if (!(wp->flags & SWP_NOMOVE)) {
            RECT cur;
            GetWindowRect(wp->hwnd, &cur);
            // Under SWP_NOSIZE the cy field says nothing about the window, so the present height
            // counts; else it is the cy limited just above. With band[1] at 700 and a height of
            // 300, y may be at most 400.
            const int32_t h = (wp->flags & SWP_NOSIZE) ? cur.bottom - cur.top : wp->cy;
            wp->y = std::min<int32_t>(wp->y, band[1] - h);
        }
    }
}

// After a 3D-R view painted the application window, the frames it drew
// over paint their borders and title bars again.
void repaintFramesOverThreeDR(HWND window) {
    MainWindowRecord* main = appGetMainRecord();
    View* v = viewFromWindow(window);
    if (!main || window != main->appWindow || !v || !v->driver) return;
    if (strcmp(v->driver->name, "ThreeDR") != 0) return;
    for (HWND f : main->viewFrames) {
        if (!f) continue;
        RECT r;
        // WM_NCPAINT takes its region in screen coordinates, which is what GetWindowRect gives.
        // The frame and its title share the region, and SendMessage returns only after each has
        // handled it, so it is deleted at the end of the pass.
        GetWindowRect(f, &r);
        HRGN rgn = CreateRectRgnIndirect(&r);
        SendMessage(f, WM_NCPAINT, reinterpret_cast<WPARAM>(rgn), 0);
        ViewFrameRecord* fr = viewWinRecord(f);
        if (HWND title = fr && fr->windowBar ? windBarTitleWindow(fr->windowBar) : nullptr) {
            SendMessage(title, WM_NCACTIVATE, 1, 0);
            SendMessage(title, WM_NCPAINT, reinterpret_cast<WPARAM>(rgn), 0);
        }
        DeleteObject(rgn);
    }
}

LRESULT mouseMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (appIsBusy()) return 0;
    // The casts through int16_t keep coordinates left of or above the client area negative.
    const int32_t x = static_cast<int16_t>(LOWORD(lParam));
    // The view's origin lies below a title strip at the top: with a strip of 20, a client y of 30
    // becomes 10, and a click in the strip itself becomes negative.
    const int32_t y = static_cast<int16_t>(HIWORD(lParam)) - viewWinTitleHeight(window);
    uint32_t keys = keyBitsOf(wParam);
    switch (message) {
        case WM_LBUTTONDBLCLK:
            // Bit 0x8000 marks a double click; the rest of the handling is that of a button press.
            keys |= 0x8000;
            [[fallthrough]];
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            viewForwardInput(window, static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                             static_cast<uint16_t>(keys));
            return 0;
        default:
            // Moves and button releases both end here and are never forwarded to the view as
            // input.
            if (mtoolHover(x, y, keys)) statusSetTopic(0xFFFF, 0);
            return 0;
    }
}

}  // namespace

// The application window has no record word of its own, so the main record stands in under a cast.
// Code that frees or sizes a frame must first compare the result with the main record, as
// WM_DESTROY and WM_GETMINMAXINFO do in viewWinProc.
ViewFrameRecord* viewWinRecord(HWND window) {
    MainWindowRecord* main = appGetMainRecord();
    if (main && window && window == main->appWindow)
        return reinterpret_cast<ViewFrameRecord*>(main);
    return window ? reinterpret_cast<ViewFrameRecord*>(GetWindowLongPtr(window, kRecordWord))
                  : nullptr;
}

ATOM viewWinRegisterClass() {
    WNDCLASS wc = {};
    // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and mouseMessage could not mark
    // double clicks.
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_PARENTDC | CS_BYTEALIGNCLIENT;
    wc.lpfnWndProc = viewWinProc;
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = appGlobals()->instance;
    wc.lpszClassName = "BrenmoorBreviewClass";
    return RegisterClass(&wc);
}

HWND viewWinCreate(ViewFrameRecord* record, int32_t left, int32_t top, int32_t right,
                   int32_t bottom) {
    // The messages sent during creation reach viewWinProc before the record is attached. The extra
    // words start as zero, so viewWinRecord gives null there and the procedure has to cope with
    // that.
    HWND w =
        CreateWindowEx(0, "BrenmoorBreviewClass", "", kFrameStyle, left, top, right - left,
                       bottom - top, appGetMainWindow(), nullptr, appGlobals()->instance, nullptr);
    if (!w) return nullptr;
    (void)SetWindowLongPtr(w, kRecordWord, reinterpret_cast<LONG_PTR>(record));
    record->window = w;
    return w;
}

// Works from the client size stored in the record, not from the window's present size, so a caller
// changes the record first.
void viewWinSetSize(ViewFrameRecord* record) {
    if (!record || !record->window) return;
    const SIZE s = frameSizeOf(record);
    SetWindowPos(record->window, nullptr, 0, 0, s.cx, s.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND uiViewFrameCreate(int32_t left, int32_t top, int32_t right, int32_t bottom,
                       int32_t clientWidth, int32_t clientHeight, uint16_t* viewId) {
    // Cleared first, so that a caller reads 0 after each of the failures below.
    if (viewId) *viewId = 0;
    auto* r = new (std::nothrow) ViewFrameRecord{};
    if (!r) return nullptr;
    r->clientWidth = clientWidth;
    r->clientHeight = clientHeight;
    r->hasTitle = 1;
    if (!viewWinCreate(r, left, top, right, bottom)) {
        // No window exists here, so no WM_DESTROY will come and the record is freed directly.
        viewFrameDestroy(r);
        return nullptr;
    }
    HWND w = r->window;
    r->windowBar = windBarCreate(w, 0, nullptr);
    const int32_t id = r->windowBar ? dockAddViewFrame(r) : 0;
    if (id < 1 || id > 4) {
        DestroyWindow(w);  // its WM_DESTROY frees the record
        return nullptr;
    }
    if (viewId) *viewId = static_cast<uint16_t>(id);
    // View 2 gets no offset, view 3 gets 20 pixels and view 4 gets 40; an id of 1 would give -20.
    const int32_t cascade = 20 * id - 40;
    SetWindowPos(w, nullptr, left + cascade, top + cascade, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    if (MainWindowRecord* main = appGetMainRecord()) main->viewFrames[id] = w;
    viewWinSetSize(r);
    // The cascade offset stays only while appIsMaximized() is non-zero; otherwise the frame goes
    // back to the place asked for.
    if (!appIsMaximized())
        SetWindowPos(w, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return w;
}

// Frees the record and its window bar but leaves the window itself, as this normally runs from
// that window's WM_DESTROY. The record is gone afterwards.
void viewFrameDestroy(ViewFrameRecord* record) {
    if (!record) return;
    if (MainWindowRecord* main = appGetMainRecord())
        for (HWND& f : main->viewFrames)
            if (f && f == record->window) f = nullptr;
    dockRemoveViewFrame(record);
    if (record->windowBar) windBarDestroy(record->windowBar);
    // Messages still follow WM_DESTROY, WM_NCDESTROY among them; with the word cleared they find a
    // null record instead of freed memory.
    if (record->window) (void)SetWindowLongPtr(record->window, kRecordWord, 0);
    delete record;
}

void viewWinResize(HWND window, int32_t width, int32_t height) {
    int32_t w = width, h = height;
    // viewExpose may change both values. The SetWindowPos below can send another WM_SIZE, which
    // comes back here through viewWinProc, and the exchange ends once the view keeps the size it
    // is given.
    viewExpose(window, &w, &h);
    if (w != width || h != height)
        SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int32_t viewWinTitleHeight(HWND window) {
    ViewFrameRecord* r = viewWinRecord(window);
    if (!r || !r->windowBar || !windBarIsTop(r->windowBar)) return 0;
    return windBarTitleHeight(r->windowBar);
}

int32_t uiViewWinBarHeight(HWND window) {
    return barHeightOf(viewWinRecord(window));
}

// The result 1 says only that the view was found. The call runs the WM_CLOSE case of viewWinProc
// at once, including for the main view, whose window has another procedure.
int32_t viewWinClose(uint16_t viewId) {
    View* v = viewFindById(viewId);
    if (!v || !v->window) return 0;
    (void)viewWinCall(v->window, WM_CLOSE, 0, 0);
    return 1;
}

int32_t viewWinMove(uint16_t viewId, uint32_t position) {
    View* v = viewFindById(viewId);
    if (!v || !v->window) return 0;
    // Each half is signed: 0xFFF60014 means x = 20 and y = -10.
    const int32_t x = static_cast<int16_t>(position & 0xFFFF);
    const int32_t y = static_cast<int16_t>(position >> 16);
    SetWindowPos(v->window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    (void)viewWinCall(v->window, WM_MOVE, 0, static_cast<LPARAM>(position));
    return 1;
}

LRESULT viewWinCall(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return viewWinProc(window, message, wParam, lParam);
}

// A case that breaks goes on to DefWindowProc, one that returns does not. The record may be null,
// a frame's own or the main record, so the cases test it before they use it.
LRESULT CALLBACK viewWinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ViewFrameRecord* r = viewWinRecord(window);
    MainWindowRecord* main = appGetMainRecord();
    switch (message) {
        case WM_DESTROY:
            // Only a frame's record is freed here; the main record merely passes through this
            // procedure.
            if (r && main && r != reinterpret_cast<ViewFrameRecord*>(main)) viewFrameDestroy(r);
            viewDestroyFromWindow(window);
            break;
        case WM_MOVE:
            viewResize(window, LOWORD(lParam), HIWORD(lParam));
            if (r) windBarLayout(r->windowBar, 0);
            dockRelayout();
            appSetAfterWindowCommand();
            break;
        case WM_SIZE:
            // The size is settled with the view first, so the bar and the dock are laid out for
            // the final one.
            viewWinResize(window, static_cast<int16_t>(LOWORD(lParam)),
                          static_cast<int16_t>(HIWORD(lParam)));
            if (r) windBarLayout(r->windowBar, 1);
            dockRelayout();
            appSetAfterWindowCommand();
            return 0;
        case WM_ACTIVATE:
            if (main && main->divider)
                SetWindowPos(window, main->divider, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return 0;
        case WM_SETTEXT:
            // The window has no caption, so the text goes to the window bar and DefWindowProc does
            // not see it.
            if (r && r->windowBar)
                windBarSetTitle(r->windowBar, reinterpret_cast<const char*>(lParam));
            return 0;
        case WM_PAINT:
            (void)viewPaint(window);
            repaintFramesOverThreeDR(window);
            return 0;
        case WM_CLOSE:
            // The flag has to be set before the break, since DefWindowProc answers WM_CLOSE by
            // destroying the window.
            if (View* v = viewFromWindow(window); v && (v->stateFlags & 0x2)) v->stateFlags |= 0x4;
            break;
        case WM_ACTIVATEAPP:
            // An active frame has nothing to clamp here either.
            return 0;
        case WM_WINDOWPOSCHANGING:
            // The limits are written into the system's own structure, which it applies after the
            // return.
            clampPosition(reinterpret_cast<WINDOWPOS*>(lParam));
            return 0;
        case WM_SETCURSOR:
        case kMsgCursorRefresh:
            // A wait cursor wins over everything, even on the borders. Without one, only the
            // window's own client area is handled, and DefWindowProc supplies the sizing cursors
            // of the frame.
            if (cursorWaitHandle()) {
                cursorApply();
                return 0;
            }
            if (reinterpret_cast<HWND>(wParam) == window && LOWORD(lParam) == HTCLIENT) {
                cursorRestore();
                return 0;
            }
            break;
        case WM_MOUSEACTIVATE:
            // The click still arrives after this answer, but mouseMessage drops it while the
            // program is busy.
            if (appIsBusy()) return MA_NOACTIVATE;
            if (View* v = viewFromWindow(window)) {
                (void)viewActivate(v);
                viewSetNavTarget(v);
            }
            return MA_ACTIVATE;
        case WM_GETMINMAXINFO:
            // The user can drag a frame smaller, but not beyond the size that its record's client
            // size needs.
            if (r && r != reinterpret_cast<ViewFrameRecord*>(main)) {
                const SIZE s = frameSizeOf(r);
                reinterpret_cast<MINMAXINFO*>(lParam)->ptMaxTrackSize = {s.cx, s.cy};
            }
            break;
        case WM_NCACTIVATE:
            return 1;
        case WM_KEYDOWN:
        case WM_KEYUP:
            if (appIsBusy()) return 0;
            (void)mtoolHover(-1, -1, modifierBits());
            break;
        case WM_CHAR:
            if (appIsBusy()) return 0;
            return viewForwardKey(window, static_cast<uint16_t>(wParam)) >= 0 ? 0 : 1;
        case WM_SYSCOMMAND:
            appSetAfterWindowCommand();
            // Windows uses the low four bits of the command itself: 0xF032 has to be masked to
            // 0xF030 to match SC_MAXIMIZE.
            switch (wParam & 0xFFF0) {
                case SC_MAXIMIZE:
                case SC_MINIMIZE:
                case SC_RESTORE:
                    return 0;
                default:
                    break;
            }
            break;
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return mouseMessage(window, message, wParam, lParam);
        case WM_QUERYNEWPALETTE:
            return viewRealizePalette(window);
        case WM_PALETTECHANGED:
            // Realizing the palette for this window's own change would announce a change again,
            // without end.
            if (reinterpret_cast<HWND>(wParam) == window) return 0;
            return viewRealizePalette(window);
        case kMsgViewActive:
            if (r) {
                r->active = static_cast<int32_t>(wParam);
                windBarSetActive(r->windowBar, static_cast<int32_t>(wParam));
            }
            if (wParam)
                SetWindowPos(window, HWND_TOP, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            // Goes straight to DefWindowProc because the WM_NCACTIVATE case above returns 1
            // without drawing anything.
            return DefWindowProc(window, WM_NCACTIVATE, wParam, 0);
        default:
            break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}
