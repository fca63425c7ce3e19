// The main windows: class registration, creation and destruction, the two
// window procedures that keep frame and application window in step, the
// build and browse layouts, and the menus. See mainwin.h.
//
// Holds: the frame and the application window cover the same rectangle
// (maximised: the view area plus the border on each side). A move or size
// of one is passed to the other once: while the frame forwards a message it
// clears the frame-not-sending flag or sets a forwarded flag, so the
// application window follows instead of moving the frame back.
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/base/mem.h"
#include "core/base/stateids.h"
#include "core/base/statevars.h"
#include "core/base/stringids.h"
#include "core/ui/appglobals.h"
#include "core/ui/appstate.h"
#include "core/ui/cursor.h"
#include "core/ui/dock.h"
#include "core/ui/mainrec_internal.h"
#include "core/ui/msgloop.h"
#include "core/ui/optdlg.h"
#include "core/ui/resource.h"
#include "core/ui/shortcuts.h"
#include "core/ui/stateset.h"
#include "core/VRML/NETHTTP.h"
#include "core/renderfront/aviplayer.h"
#include "core/standins/views.h"
#include "core/view/display.h"
#include "core/view/drivers/d3d/d3dview.h"
#include "core/view/sceneview.h"
#include "core/view/view.h"
#include "core/ui/viewframe.h"
#include "core/ui/windbar.h"

namespace {

// The number of pixels by which a maximised window reaches past its area on each side, so that its
// sizing border falls outside it. Widths and heights therefore grow by twice this: maximisedRect
// turns a view width of 1024 into -4 to 1028, which is 1032 pixels.
constexpr int32_t kBorder = 4;
constexpr int32_t kMinTrackWidth = 430, kMinTrackHeight = 330;
// The frame's WM_SIZE handler sets both sides to these as soon as one side is smaller: a frame of
// 900 by 250 becomes 400 by 300, not 900 by 300.
constexpr int32_t kSnapWidth = 400, kSnapHeight = 300;
constexpr uint16_t kSettingsSmallBrowse = 0x2000;
constexpr UINT kMsgCursorRefresh = 1078;
constexpr UINT kMsgHostLookedUp = 5024, kMsgSocketEvent = 5025;

// State shared by the two window procedures and the layout functions. The sending flags are raised
// only for the length of a synchronous call and must be put back right after it, otherwise a later
// change made by the user would be taken for a forwarded one.
struct Layout {
    // 1 at rest. It is 0 while the frame forwards a move or size, and while appSysCommand makes
    // the frame minimise or maximise.
    int32_t frameNotSending = 1;
    int32_t forwardedMove = 0;
    int32_t forwardedSize = 0;
    int32_t minimising = 0;
    int32_t browse = 0;
    int32_t suspended = 0;
    // The maximized flag of the layout that is not showing. Entering browse saves the current flag
    // in entry 0 and loads entry 1; leaving does the reverse.
    uint32_t savedMaximized[2] = {0, 0};  // build, browse
    // 1 when the settings file has a non-empty "state" entry. While it is 0, the browse rectangle
    // is computed afresh on each entry instead of reused.
    int32_t placementValid = 0;
    int32_t editState = -1;
    // A left edge of -10 means not yet set. computeBrowseRect cannot produce that value, because
    // it raises negative corners to 0.
    RECT browseRect = {-10, -10, 0, 0};
    RECT buildRect = {0, 0, 0, 0};
    int32_t afterWindowCommand = 0;
};
Layout gLayout;

// Null before uiAppCreateWindows allocates the record and after appDestroyWindows frees it. Window
// messages can arrive outside that span, so the window procedures test the result before using it.
MainWindowRecord* rec() {
    return *appMainRecordHolder();
}

bool buildingMode() {
    return svGet(kStateWorldMode) == kWorldBuild;
}
bool smallBrowse() {
    return (svGet(kStateSettings) & kSettingsSmallBrowse) != 0;
}

int32_t rectWidth(const RECT& r) {
    return r.right - r.left;
}
int32_t rectHeight(const RECT& r) {
    return r.bottom - r.top;
}

// Leaves a window alone when it already has the rectangle. The two windows answer each other's
// moves and sizes through this function, so the test is what lets such a chain come to rest.
void moveTo(HWND w, const RECT& r, BOOL repaint) {
    RECT now;
    if (GetWindowRect(w, &now) && EqualRect(&now, &r)) return;
    MoveWindow(w, r.left, r.top, rectWidth(r), rectHeight(r), repaint);
}

RECT maximisedRect() {
    const AppGlobals* g = appGlobals();
    return {-kBorder, -kBorder, g->viewWidth + kBorder, g->viewHeight + kBorder};
}

// The view-area size centred in the work area, halves truncated; negative
// corners become 0.
void computeBrowseRect() {
    // With a work area of 1280 by 1024 and a view of 640 by 480 the corner is (320, 272) and the
    // rectangle ends at (960, 752). If the view is wider than the work area, x becomes 0 and the
    // rectangle runs past the right edge at full width.
    const AppGlobals* g = appGlobals();
    int32_t x = (g->workWidth - g->viewWidth) / 2, y = (g->workHeight - g->viewHeight) / 2;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    gLayout.browseRect = {x, y, x + g->viewWidth, y + g->viewHeight};
}

bool browseRectSet() {
    return gLayout.browseRect.left != -10;
}

// Maps each view frame's window from rectangle s into rectangle t.
void mapViewFrames(const RECT& s, const RECT& t) {
    MainWindowRecord* r = rec();
    const AppGlobals* g = appGlobals();
    int32_t sw = rectWidth(s), sh = rectHeight(s);
    // An empty source rectangle would cause a division by zero below. buildRect is such a
    // rectangle until appEnterBrowseLayout has stored one; the view frames then stay as they are.
    if (!r || sw <= 0 || sh <= 0) return;
    int32_t tw = rectWidth(t), th = rectHeight(t);
    for (HWND f : r->viewFrames) {
        if (!f) continue;
        RECT w;
        GetWindowRect(f, &w);
        // Offsets are taken from the corner of s, and the corner of t is not added to the result.
        // Multiplying before dividing keeps the precision: going from 800 to 640 wide, a frame 100
        // from the left and 400 wide lands at 80 with a width of 320.
        int32_t x = (w.left - s.left) * tw / sw, y = (w.top - s.top) * th / sh;
        int32_t nw = rectWidth(w) * tw / sw, nh = rectHeight(w) * th / sh;
        // Enlarging stops at the default view size, so mapping from a small rectangle into a large
        // one cannot produce a bigger frame than that.
        if (nw > g->defaultViewWidth) nw = g->defaultViewWidth;
        if (nh > g->defaultViewHeight) nh = g->defaultViewHeight;
        MoveWindow(f, x, y, nw, nh, TRUE);
    }
}

void readViewFrameRects() {
    // The frames' rectangles are read where they are mapped (mapViewFrames).
}

void minMaxInfo(HWND window, MINMAXINFO* mm, bool isFrame) {
    const AppGlobals* g = appGlobals();
    // In the small browse layout only the largest drag size is limited, to the view area.
    // Otherwise a maximised window gets the work area plus the border: 1280 by 1024 becomes 1288
    // by 1032, placed at (-4, -4).
    if (!buildingMode() && smallBrowse()) {
        mm->ptMaxTrackSize = {g->viewWidth, g->viewHeight};
    } else {
        mm->ptMaxSize = {g->workWidth + 2 * kBorder, g->workHeight + 2 * kBorder};
        mm->ptMaxPosition = {-kBorder, -kBorder};
        if (isFrame) mm->ptMaxTrackSize = mm->ptMaxSize;
    }
    (void)window;
}

// The application window follows a move or size of its own: the frame
// takes its rectangle (maximised: both cover the view area).
void followOwnChange(HWND window, bool both) {
    // The record is not tested for null here or in takeFrameRect. appWndProc calls both only after
    // finding that the window is the record's application window, and other callers would need the
    // same check.
    MainWindowRecord* r = rec();
    GetWindowRect(window, &r->appRect);
    if (!r->topWindow) return;
    if (r->maximized) {
        const AppGlobals* g = appGlobals();
        viewsLayout(g->viewWidth, g->viewHeight, 1);
        RECT m = maximisedRect();
        moveTo(r->topWindow, m, TRUE);
        // Set for a size, clear for a move. After a move while maximised only the frame is put in
        // place here; after a size the application window is placed as well.
        if (both) moveTo(window, m, TRUE);
    } else {
        moveTo(r->topWindow, r->appRect, TRUE);
    }
}

// The other direction of followOwnChange: the frame's rectangle is the master and the application
// window copies it. Used when the message came from the frame.
void takeFrameRect(HWND window) {
    MainWindowRecord* r = rec();
    if (!r->topWindow) return;
    RECT f;
    GetWindowRect(r->topWindow, &f);
    moveTo(window, f, TRUE);
}

LRESULT appSysCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    MainWindowRecord* r = rec();
    // Windows uses the low four bits of a system command for itself, so they must be masked off
    // before comparing with the SC_ values. Returning 0 below swallows a command, while break
    // hands it to the default procedure.
    UINT cmd = static_cast<UINT>(wParam & 0xFFF0);
    switch (cmd) {
        case SC_SIZE:
            if (r && r->maximized) return 0;
            break;
        case SC_MOVE:
            gLayout.afterWindowCommand = 1;
            // A maximised window cannot be dragged in build mode. In the other modes the move goes
            // on to the default procedure even when the maximized flag is set.
            if (buildingMode() && r && r->topWindow && r->maximized) return 0;
            break;
        case SC_MINIMIZE:
            if (r && r->topWindow) {
                gLayout.minimising = 1;
                // The frame is minimised in place of the application window, which it owns and
                // which Windows hides along with it. ShowWindow sends its messages before it
                // returns, so both flags cover exactly those messages: sizes count as forwarded,
                // and moves skip appNudgeThreeDRViews.
                gLayout.frameNotSending = 0;
                ShowWindow(r->topWindow, SW_MINIMIZE);
                gLayout.minimising = 0;
                gLayout.frameNotSending = 1;
            }
            return 0;
        case SC_MAXIMIZE:
            gLayout.afterWindowCommand = 1;
            if (!r) return 0;
            if (!buildingMode() && smallBrowse()) {
                if (r->maximized) return 0;
                r->maximized = 1;
                if (!browseRectSet()) computeBrowseRect();
                const RECT& b = gLayout.browseRect;
                if (r->topWindow)
                    MoveWindow(r->topWindow, b.left, b.top, rectWidth(b), rectHeight(b), FALSE);
            }
            // In the small browse layout this turns the 1 set above back into 0, because the
            // frame's own SC_MAXIMIZE handler does nothing when the flag is 1. That handler then
            // sets the flag to 1 and places the frame, so the command ends with the flag at 1.
            r->maximized = !r->maximized;
            if (r->topWindow) {
                gLayout.frameNotSending = 0;
                SendMessage(r->topWindow, WM_SYSCOMMAND, wParam, lParam);
                gLayout.frameNotSending = 1;
            }
            return 0;
        case SC_RESTORE:
            gLayout.afterWindowCommand = 1;
            if (r) {
                r->maximized = 0;
                if (r->topWindow) ShowWindow(r->topWindow, SW_RESTORE);
            }
            return 0;
        case SC_SCREENSAVE:
            gLayout.afterWindowCommand = 1;
            // The screen saver is refused while there is a wait cursor handle.
            if (cursorWaitHandle()) return 0;
            break;
        default:
            break;
    }
    return DefWindowProc(window, WM_SYSCOMMAND, wParam, lParam);
}

void displayChange(HWND window, WPARAM bits) {
    if (bits == 8) {
        // At 8 bits per pixel each of these four states that has bit 0x10 set is first changed to
        // 1, and only then is the bit passed to svDisable, so that the current value is not the
        // one being disabled.
        for (int16_t s = 467; s <= 470; ++s) {
            if (svGet(s) & 0x10) stateSet(static_cast<uint16_t>(s), 1);
            svDisable(s, 0x10);
        }
    }
    if (gLayout.browse) {
        RECT c;
        GetClientRect(window, &c);
        viewsLayout(rectWidth(c), rectHeight(c), 1);
        appLayoutBrowseScreen();
    } else {
        viewsLayout(4000, 4000, 1);
        appLayoutFullScreen();
    }
    d3dReleaseAllViews();
    // The comparison is with the depth that uiAppCreateWindows measured, which is not updated
    // here. Going back to that depth therefore shows no message, while a change to another one
    // does.
    if (static_cast<int32_t>(bits) != appGetScreenBits()) {
        char text[256];
        (void)resLoadString(kStrDepthChanged, text, sizeof text);
        MessageBox(window, text, "Voxlane", MB_OK | MB_ICONEXCLAMATION);
    }
}

struct ClassRow {
    const char* name;
    WNDPROC proc;
};

// The class has no background brush, so Windows erases nothing and the window procedure has to
// paint the whole area. Returns 0 when registration fails.
ATOM registerPlain(HINSTANCE instance, const char* name, WNDPROC proc) {
    WNDCLASS wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return RegisterClass(&wc);
}

}  // namespace

// While nonzero, appEnterBrowseLayout and appLeaveBrowseLayout change no window positions, though
// they still update the max/min ghost state. appLayoutFullScreen and appLayoutBrowseScreen do not
// look at it.
void appSetLayoutSuspended(int32_t suspended) {
    gLayout.suspended = suspended;
}

void appSetAfterWindowCommand() {
    gLayout.afterWindowCommand = 1;
}

// Reading clears the flag, so one window command is reported to a single caller only; a second
// call returns 0 until another command sets it.
int32_t uiAppTakeAfterWindowCommand() {
    int32_t f = gLayout.afterWindowCommand;
    gLayout.afterWindowCommand = 0;
    return f;
}

// Must succeed before uiAppCreateWindows, which names these classes when it creates its windows.
// It stops with 0 at the first class that fails and leaves those already registered in place.
int32_t appRegisterWindowClasses(HINSTANCE instance) {
    appSetResourceModule(instance);
    const ClassRow before[] = {
        {"BrenmoorTitleBarClass", titleBarWndProc},
        {"BrenmoorMaxMinBarClass", maxMinWndProc},
        {"BrenmoorMenuBarClass", menuBarWndProc},
    };
    for (const ClassRow& c : before)
        if (!registerPlain(instance, c.name, c.proc)) return 0;
    if (!appRegisterMainClasses()) return 0;
    const ClassRow after[] = {
        {"BrenmoorListPopClass", listPopWndProc},
        {"BrenmoorWindBarClass", windBarWndProc},
    };
    if (!viewWinRegisterClass() || !keyCaptureRegisterClass()) return 0;
    for (const ClassRow& c : after)
        if (!registerPlain(instance, c.name, c.proc)) return 0;
    if (!aviViewRegisterClass(instance)) return 0;
    // The panels' boxes: redrawn whole when sized, one word holds the box.
    WNDCLASS box = {};
    box.style = CS_VREDRAW | CS_HREDRAW | CS_PARENTDC;
    box.lpfnWndProc = cntlBoxWndProc;
    box.cbWndExtra = static_cast<int>(sizeof(LONG_PTR));
    box.hInstance = instance;
    box.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // With a hollow brush the default background erase paints nothing, so what lies under a box is
    // not wiped before the box draws itself.
    box.hbrBackground = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    box.lpszClassName = "BrenmoorCntlBoxClass";
    return RegisterClass(&box) ? 1 : 0;
}

int32_t appRegisterMainClasses() {
    HINSTANCE instance = resGetModule();
    WNDCLASS wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_NOCLOSE | CS_BYTEALIGNCLIENT;
    // Room for two pointer-sized words per application window. uiAppCreateWindows stores the
    // record in the second, at offset sizeof(LONG_PTR), so shrinking this would make that store
    // fail.
    wc.cbWndExtra = 2 * static_cast<int32_t>(sizeof(LONG_PTR));
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, "BrenmoorIcon");
    wc.lpfnWndProc = appWndProc;
    wc.lpszClassName = "BrenmoorAppWindClass";
    if (!RegisterClass(&wc)) return 0;
    // The same structure is reused for the frame class, which keeps the instance and icon. The
    // style drops the private device context, and the extra bytes must be reset to 0 or the frame
    // would inherit them.
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_NOCLOSE;
    wc.cbWndExtra = 0;
    wc.lpfnWndProc = appFrameWndProc;
    wc.lpszClassName = "BrenmoorTopWindClass";
    return RegisterClass(&wc) ? 1 : 0;
}

HWND uiAppCreateWindows() {
    // Marks the browse rectangle as unset again, so a position left from windows created earlier
    // is not taken over.
    gLayout.browseRect.left = gLayout.browseRect.top = -10;
    MainWindowRecord** holder = appMainRecordHolder();
    *holder = static_cast<MainWindowRecord*>(memCalloc(sizeof(MainWindowRecord)));
    MainWindowRecord* r = *holder;
    if (!r) return nullptr;
    appSetTitleText("");
    HINSTANCE instance = resGetModule();
    const AppGlobals* g = appGlobals();
    // The windows start 6 percent into the work area and take seven eighths of it. For 1280 by
    // 1024 that is a corner of (76, 61), fractions dropped, and a size of 1120 by 896.
    auto x = static_cast<int32_t>(g->workWidth * 0.06),
         y = static_cast<int32_t>(g->workHeight * 0.06);
    auto w = static_cast<int32_t>(g->workWidth * 7.0 / 8.0);
    auto h = static_cast<int32_t>(g->workHeight * 7.0 / 8.0);
    r->topWindow = CreateWindow("BrenmoorTopWindClass", "Voxlane3",
                                WS_OVERLAPPED | WS_BORDER | WS_SYSMENU | WS_THICKFRAME |
                                    WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN,
                                x, y, w, h, nullptr, nullptr, instance, nullptr);
    if (r->topWindow) {
        // Given the frame as parent, a popup window is owned by it: it stays above the frame and
        // disappears when the frame is minimised. While CreateWindow runs, the record's appWindow
        // is still null, so appWndProc does not yet treat the window as its own.
        r->appWindow =
            CreateWindow("BrenmoorAppWindClass", "Brenmoor",
                         WS_POPUP | WS_BORDER | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN, x, y,
                         w, h, r->topWindow, nullptr, instance, nullptr);
    }
    if (r->appWindow) {
        SetWindowLongPtr(r->appWindow, static_cast<int32_t>(sizeof(LONG_PTR)),
                         reinterpret_cast<LONG_PTR>(r));
        r->divider = CreateWindow("STATIC", "Divider", WS_CHILD | WS_VISIBLE | WS_BORDER, -100,
                                  -100, 50, 50, r->appWindow, nullptr, instance, nullptr);
    }
    if (r->divider) r->windowBar = windBarCreate(r->appWindow, 1, r);
    // Each step above runs only if the one before it succeeded, so a missing window bar also
    // stands for a failed frame, application window or divider. appDestroyWindows copes with a
    // record filled only in part.
    if (!r->windowBar) {
        appDestroyWindows();
        return nullptr;
    }
    r->maximized = 0;
    appReadWindowPlacement(r);
    ShowWindow(r->topWindow, SW_SHOW);
    ShowWindow(r->appWindow, SW_SHOW);
    UpdateWindow(r->appWindow);
    // The order matters: the first failure skips the remaining steps and tears everything down.
    // dockAddViewFrame counts as successful only when it returns exactly 1.
    if (!dockCreate(r->appWindow, r->windowBar) || !panelsOpenInitial() || shortcutsLoad() < 0 ||
        dockAddViewFrame(r) != 1) {
        appDestroyWindows();
        return nullptr;
    }
    appBuildMenus();
    windBarSetActive(r->windowBar, 1);
    SetWindowPos(r->divider, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HDC dc = GetDC(nullptr);
    appSetScreenBits(GetDeviceCaps(dc, BITSPIXEL));
    ReleaseDC(nullptr, dc);
    return r->appWindow;
}

// Does nothing when there is no record, so a second call is harmless. The holder keeps pointing to
// the record until the end, because the accessors and window procedures still use it while the
// windows go away.
void appDestroyWindows() {
    MainWindowRecord** holder = appMainRecordHolder();
    MainWindowRecord* r = *holder;
    if (!r) return;
    dockRemoveViewFrame(r);
    shortcutsFree();
    panelsCloseAll(1);
    for (HWND& f : r->viewFrames) {
        if (f) DestroyWindow(f);
        f = nullptr;
    }
    if (r->divider) DestroyWindow(r->divider);
    r->divider = nullptr;
    windBarDestroy(r->windowBar);
    r->windowBar = nullptr;
    dockDestroy();
    // Destroying the application window sends WM_DESTROY to appWndProc, which clears appWindow in
    // the record. The record must therefore still exist, and it is freed only after both windows
    // are gone. The owned window goes before its owner, which would otherwise take it along.
    if (r->appWindow) DestroyWindow(r->appWindow);
    if (r->topWindow) DestroyWindow(r->topWindow);
    memFree(r);
    *holder = nullptr;
}

void appReadWindowPlacement(MainWindowRecord* record) {
    displaySettings.mode =
        static_cast<int32_t>(GetPrivateProfileInt("Brenmoor", "mode", 1, "BRENMOOR.INI"));
    displaySettings.setPixel =
        static_cast<int32_t>(GetPrivateProfileInt("Brenmoor", "setpixel", 0, "BRENMOOR.INI"));
    // GetPrivateProfileInt gives 0 for a negative value; a missing key
    // keeps the default, so -1 is told apart through the text.
    char text[32];
    // Only the presence of this text matters; its content is not parsed.
    GetPrivateProfileString("Brenmoor", "state", "", text, sizeof text, "BRENMOOR.INI");
    gLayout.placementValid = text[0] ? 1 : 0;
    GetPrivateProfileString("Brenmoor", "edit_state", "-1", text, sizeof text, "BRENMOOR.INI");
    // A missing key gives -1 through the default text, but text that does not start with a number
    // gives 0. The value 1 makes the browse layouts compute their rectangle afresh.
    gLayout.editState = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    // The windows start maximised whatever the file holds; this replaces the 0 that
    // uiAppCreateWindows set just before the call.
    record->maximized = 1;
    ShowWindow(record->topWindow, SW_MAXIMIZE);
}

void appEnterBrowseLayout(int32_t force) {
    // Forcing forgets that the browse layout is already active, so it is applied again, and it
    // also overrides the small browse setting in the test below. It does not override a suspended
    // layout.
    if (force) gLayout.browse = 0;
    maxMinSetGhost(!smallBrowse() || force ? 0 : 1);
    MainWindowRecord* r = rec();
    if (!r || !r->topWindow || gLayout.browse || gLayout.suspended || !(smallBrowse() || force))
        return;
    readViewFrameRects();
    gLayout.savedMaximized[0] = r->maximized;
    r->maximized = gLayout.savedMaximized[1];
    gLayout.browse = 1;
    // Must be read before the frame is moved: it is the source rectangle for mapping the view
    // frames here, and their target when appLeaveBrowseLayout maps them back.
    GetWindowRect(r->topWindow, &gLayout.buildRect);
    if (!browseRectSet() || !gLayout.placementValid || gLayout.editState == 1) computeBrowseRect();
    RECT& b = gLayout.browseRect;
    // Slides the rectangle onto the screen without changing its size: with a left edge of -30 and
    // a width of 640 it becomes 0 to 640.
    if (b.left < 0) OffsetRect(&b, -b.left, 0);
    if (b.top < 0) OffsetRect(&b, 0, -b.top);
    MoveWindow(r->topWindow, b.left, b.top, rectWidth(b), rectHeight(b), FALSE);
    mapViewFrames(gLayout.buildRect, b);
}

void appLeaveBrowseLayout() {
    maxMinSetGhost(0);
    MainWindowRecord* r = rec();
    if (!r || !r->topWindow || !gLayout.browse || gLayout.suspended || !smallBrowse()) return;
    gLayout.browse = 0;
    readViewFrameRects();
    gLayout.savedMaximized[1] = r->maximized;
    r->maximized = gLayout.savedMaximized[0];
    // Keeps the place and size the browse window had when it was left. This has to happen before
    // the frame is maximised below, and the rectangle also serves as the source for mapping the
    // view frames.
    GetWindowRect(r->topWindow, &gLayout.browseRect);
    if (gLayout.placementValid || !appGlobals()->starting) {
        RECT f;
        GetWindowRect(r->topWindow, &f);
        MoveWindow(r->appWindow, f.left, f.top, rectWidth(f), rectHeight(f), FALSE);
        ShowWindow(r->topWindow, SW_MAXIMIZE);
        // Overrides the flag restored from entry 0 a few lines up: on this path the build layout
        // comes back maximised even if it was not so when browse was entered.
        gLayout.savedMaximized[0] = 1;
        r->maximized = 1;
        RECT m = maximisedRect();
        MoveWindow(r->topWindow, m.left, m.top, rectWidth(m), rectHeight(m), FALSE);
    } else {
        ShowWindow(r->topWindow, SW_MAXIMIZE);
    }
    mapViewFrames(gLayout.browseRect, gLayout.buildRect);
}

void appLayoutFullScreen() {
    maxMinSetGhost(0);
    MainWindowRecord* r = rec();
    if (!r || !r->topWindow) return;
    // Maximising would bring a minimised frame back onto the screen, so its state is noted first
    // and the frame is minimised again once the layout is done.
    bool wasIconic = IsIconic(r->topWindow) != 0;
    r->maximized = 1;
    gLayout.savedMaximized[0] = 1;
    ShowWindow(r->topWindow, SW_MAXIMIZE);
    const AppGlobals* g = appGlobals();
    MoveWindow(r->topWindow, -kBorder, -kBorder, g->workWidth + 2 * kBorder,
               g->workHeight + 2 * kBorder, TRUE);
    for (HWND f : r->viewFrames) {
        if (!f) continue;
        RECT w;
        GetWindowRect(f, &w);
        MoveWindow(f, w.left, w.top, g->defaultViewWidth, g->defaultViewHeight, TRUE);
    }
    if (wasIconic) ShowWindow(r->topWindow, SW_MINIMIZE);
}

void appLayoutBrowseScreen() {
    maxMinSetGhost(smallBrowse() ? 1 : 0);
    MainWindowRecord* r = rec();
    if (!r || !r->topWindow) return;
    bool wasIconic = IsIconic(r->topWindow) != 0;
    gLayout.savedMaximized[0] = r->maximized;
    r->maximized = gLayout.savedMaximized[1];
    gLayout.browse = 1;
    if (!browseRectSet() || !gLayout.placementValid || gLayout.editState == 1) computeBrowseRect();
    RECT& b = gLayout.browseRect;
    if (b.left < 0) OffsetRect(&b, -b.left, 0);
    if (b.top < 0) OffsetRect(&b, 0, -b.top);
    ShowWindow(r->topWindow, SW_MAXIMIZE);
    const AppGlobals* g = appGlobals();
    // Takes only the corner from the browse rectangle and the size from the current view area,
    // unlike appEnterBrowseLayout, which uses the rectangle's own size. After a display change the
    // stored size may no longer match.
    MoveWindow(r->topWindow, b.left, b.top, g->viewWidth, g->viewHeight, FALSE);
    mapViewFrames(gLayout.buildRect, b);
    if (wasIconic) ShowWindow(r->topWindow, SW_MINIMIZE);
}

void appNudgeThreeDRViews() {
    // Only views drawn by the 3D-R library follow their window's screen
    // position; until the views exist there are none.
}

// Greys the entries to match the window's state. For a maximised window Size and Maximize are
// grey, Minimize and Restore enabled.
void appUpdateSystemMenu(HWND window) {
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu) return;
    bool iconic = IsIconic(window) != 0, zoomed = IsZoomed(window) != 0;
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        UINT id = GetMenuItemID(menu, i);
        bool grey;
        switch (id & 0xFFF0) {
            case SC_SIZE:
                grey = iconic || zoomed;
                break;
            case SC_MINIMIZE:
                grey = iconic;
                break;
            case SC_MAXIMIZE:
                grey = zoomed;
                break;
            case SC_RESTORE:
                grey = !iconic && !zoomed;
                break;
            default:
                // Goes on to the next entry, so Move, Close and separators keep their state. A
                // separator has the id 0 and a submenu -1, and neither matches a case above.
                continue;
        }
        EnableMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | (grey ? MF_GRAYED : MF_ENABLED));
    }
}

LRESULT CALLBACK appFrameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindowRecord* r = rec();
    switch (message) {
        case WM_GETMINMAXINFO: {
            auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
            minMaxInfo(window, mm, true);
            if (!IsIconic(window)) {
                mm->ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
                return 0;
            }
            break;
        }
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_MAXIMIZE && !buildingMode() && smallBrowse() && r) {
                if (r->maximized) return 0;
                r->maximized = 1;
                if (!browseRectSet()) computeBrowseRect();
                const RECT& b = gLayout.browseRect;
                MoveWindow(window, b.left, b.top, rectWidth(b), rectHeight(b), FALSE);
                return 0;
            }
            break;
        case WM_CLOSE:
            (void)appQuit();
            return 0;
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                RECT f;
                GetWindowRect(window, &f);
                if (rectWidth(f) < kSnapWidth || rectHeight(f) < kSnapHeight) {
                    // MoveWindow sends a fresh WM_SIZE before it returns, and that one carries the
                    // corrected size to the application window. The undersized message is
                    // therefore dropped. Minimised frames are left out, since their small size is
                    // intended.
                    MoveWindow(window, f.left, f.top, kSnapWidth, kSnapHeight, TRUE);
                    return 0;
                }
            }
            [[fallthrough]];
        case WM_MOVE:
            if (r && r->appWindow) {
                // The flags are up only during SendMessage, which returns after appWndProc has
                // handled the message. A posted message would arrive with them already cleared,
                // and the application window would then try to move the frame.
                int32_t& flag = message == WM_MOVE ? gLayout.forwardedMove : gLayout.forwardedSize;
                gLayout.frameNotSending = 0;
                flag = 1;
                SendMessage(r->appWindow, message, wParam, lParam);
                flag = 0;
                gLayout.frameNotSending = 1;
            }
            break;
        default:
            break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK appWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindowRecord* r = rec();
    // False for messages that arrive while the window is still being created, and after WM_DESTROY
    // has cleared the handle. Code that uses the record's window bar or rectangles on a move or
    // size relies on it.
    bool ours = r && r->appWindow == window;
    switch (message) {
        case WM_DESTROY:
            if (ours) {
                r->appWindow = nullptr;
                viewDestroyFromWindow(window);
            }
            return 0;
        case WM_MOVE:
        case WM_SIZE: {
            if (!ours) break;
            bool move = message == WM_MOVE;
            // A move counts as forwarded by its own flag alone. A size counts as the window's own
            // only when frameNotSending is 1 and forwardedSize is 0, so sizes caused by the frame
            // commands in appSysCommand also follow the frame.
            bool forwarded = move ? gLayout.forwardedMove != 0
                                  : !(gLayout.frameNotSending && !gLayout.forwardedSize);
            if (forwarded)
                takeFrameRect(window);
            else
                followOwnChange(window, !move);
            viewWinResize(window, static_cast<int16_t>(LOWORD(lParam)),
                          static_cast<int16_t>(HIWORD(lParam)));
            // The window's rectangle is settled first, then the bar is laid out inside it and the
            // dock after that.
            windBarLayout(r->windowBar, move ? 0 : 1);
            dockRelayout();
            LRESULT res = DefWindowProc(window, message, wParam, lParam);
            if (move && !gLayout.minimising) appNudgeThreeDRViews();
            return res;
        }
        case WM_PAINT:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_TIMER:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_QUERYNEWPALETTE:
        case WM_PALETTECHANGED:
            return viewWinCall(window, message, wParam, lParam);
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
            // A click first makes the main view the navigation target, unless the program is busy,
            // and is then passed on to the view in either case.
            if (!appIsBusy() && ours)
                if (View* v = viewMain()) viewSetNavTarget(v);
            return viewWinCall(window, message, wParam, lParam);
        case WM_SETCURSOR:
        case kMsgCursorRefresh:
            (void)cursorOnSetCursor();
            return viewWinCall(window, message, wParam, lParam);
        case WM_CLOSE:
            (void)appQuit();
            return 0;
        case WM_QUERYENDSESSION:
            // Windows takes the result as the answer: 0 refuses to end the session.
            return appQuit();
        case WM_ACTIVATEAPP:
            if (r) windBarSetActive(r->windowBar, wParam ? 1 : 0);
            dockEnableAll(wParam ? 1 : 0, 0);
            viewNotifyActive(wParam ? 1 : 0);
            return 0;
        case WM_GETMINMAXINFO: {
            auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
            minMaxInfo(window, mm, false);
            if (IsIconic(window) || IsZoomed(window)) break;
            mm->ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
            return 0;
        }
        case WM_SYSCOMMAND:
            return appSysCommand(window, wParam, lParam);
        case WM_SYSCHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            if (r) {
                // Alt+Space activates the title bar window; other Alt characters, and every Alt
                // key press or release, go to the menu bar window. The message still reaches the
                // default procedure afterwards.
                HWND target = message == WM_SYSCHAR && wParam == ' '
                                  ? windBarTitleWindow(r->windowBar)
                                  : windBarMenuWindow(r->windowBar);
                if (target) SetActiveWindow(target);
            }
            break;
        case WM_INITMENU:
            appUpdateSystemMenu(window);
            break;
        case WM_DISPLAYCHANGE:
            displayChange(window, wParam);
            return 0;
        case kMsgHostLookedUp:
        case kMsgSocketEvent:
            HandleWinsockMsg(window, message, wParam, lParam);
            return 0;
        default:
            break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// Builds the menus from tables whose rows give a string number, flags, and the state and value of
// the entry: {6000, 0, 1, 8} is labelled with string 6000 and tied to state 1 and value 8.
void appBuildMenus() {
    struct Row {
        uint16_t text;  // 0: separator before the next row
        uint16_t flags, state, value;
    };
    // Each label is loaded into the same buffer and overwrites the one before. The 256 here must
    // not exceed the size of that buffer.
    auto load = [](uint16_t id, char* buf) {
        (void)resLoadString(id, buf, 256);
        return buf;
    };
    char text[256];
    auto fill = [&](MenuModel* m, const Row* rows, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            if (rows[i].text == 0) {
                (void)menuAddSeparator(m);
                continue;
            }
            (void)menuAddItem(m, load(rows[i].text, text), rows[i].flags, rows[i].state,
                              rows[i].value);
        }
    };
    static const Row kScene[] = {{6000, 0, 1, 8},
                                 {6001, 0, 1, 16},
                                 {6002, 0, 1, 1024},
                                 {6003, 0, 1, 32},
                                 {6048, 0, 1, 0x8000}};
    static const Row kFile[] = {{6005, 0, 1, 1},   {6006, 0, 1, 2},   {6007, 0, 1, 4},
                                {0, 0, 0, 0},      {1034, 0, 437, 4}, {0, 0, 0, 0},
                                {6042, 0, 534, 0}, {0, 0, 0, 0},      {6031, 0, 2, 128},
                                {6044, 0, 465, 1}, {0, 0, 0, 0},      {6008, 0, 1, 512}};
    static const Row kEdit[] = {{6010, 0, 70, 1}, {6011, 0, 70, 2}, {6012, 0, 70, 8},
                                {6013, 0, 70, 4}, {0, 0, 0, 0},     {6014, 24, 4, 64}};
    static const Row kGroups[] = {{6021, 24, 35, 64},   {6016, 24, 35, 2},    {6017, 24, 35, 4},
                                  {6018, 24, 35, 8},    {6019, 24, 35, 16},   {6020, 24, 35, 32},
                                  {6045, 24, 35, 4096}, {6047, 24, 35, 16384}};
    static const Row kHelp[] = {{6025, 24, 4, 128},   {6026, 0, 7, 1},    {0, 0, 0, 0},
                                {6043, 0, 553, 1},    {6039, 0, 32, 4},   {0, 0, 0, 0},
                                {8519, 0, 617, 2048}, {6024, 24, 35, 128}};
    // The scene menu is filled first and hung into the file menu before that menu's own rows,
    // which puts it at the top.
    MenuModel* scene = menuModelCreate();
    fill(scene, kScene, std::size(kScene));
    MenuModel* file = menuModelCreate();
    (void)menuAddSubmenu(file, load(6004, text), scene);
    fill(file, kFile, std::size(kFile));
    MenuModel* edit = menuModelCreate();
    fill(edit, kEdit, std::size(kEdit));
    MenuModel* groups = menuModelCreate();
    fill(groups, kGroups, std::size(kGroups));
    MenuModel* help = menuModelCreate();
    fill(help, kHelp, std::size(kHelp));
    (void)menuRootAddSubmenu(file, load(6009, text));
    (void)menuRootAddSubmenu(edit, load(6015, text));
    (void)menuRootAddSubmenu(groups, load(6023, text));
    (void)menuRootAddSubmenu(help, load(6027, text));
}
