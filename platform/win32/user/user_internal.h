// Records behind window handles, shared by the files of user/. Holds: a
// window's rect is in its parent's client coordinates (the desktop's client
// is the screen); children[0] is the top of its siblings' z-order; only
// top-level windows own a pixel surface, and children draw into their
// top-level's surface; a handle is valid while it is in the live set.
#pragma once

#include "platform/win32/user/user.h"
#include "platform/win32/gdi/gdi.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Surface;

struct WndClassRec {
    std::string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int32_t clsExtra = 0;
    int32_t wndExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::string menuName;
    std::vector<uint8_t> extra;
    bool builtIn = false;
};

struct ScrollState {
    int32_t minPos = 0, maxPos = 100, page = 0, pos = 0;
    bool shown = false;
};

constexpr uint32_t kWindowMagic = 0x57494e44;  // "WIND"

struct Window {
    uint32_t magic = kWindowMagic;
    WndClassRec* cls = nullptr;
    Window* parent = nullptr;  // the desktop for top-level windows
    Window* owner = nullptr;
    std::vector<Window*> children;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect = {};    // window rectangle, parent's client coordinates
    RECT client = {};  // client rectangle, relative to the window's top left
    std::string text;
    WNDPROC proc = nullptr;
    UINT_PTR id = 0;       // child id
    HMENU menu = nullptr;  // menu bar of a non-child window
    HMENU sysMenu = nullptr;
    HINSTANCE instance = nullptr;
    std::vector<uint8_t> extra;
    LONG_PTR userData = 0;
    bool hasUpdate = false;
    RECT update = {};  // client coordinates
    bool erase = false;
    bool ncDirty = false;
    bool internalPaint = false;
    bool destroying = false;
    bool ncActive = false;
    int32_t showState = 0;  // SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED
    RECT normalRect = {};
    Surface* surface = nullptr;  // top-level windows
    HFONT font = nullptr;
    std::map<std::string, HANDLE> props;
    ScrollState hscroll, vscroll;
    HWND lastFocus = nullptr;  // dialogs: the control that had focus
    void* control = nullptr;   // state of a standard control or dialog
    void (*freeControl)(void*) = nullptr;
    bool backendWindow = false;
};

extern Window* gDesktop;
Window* winFromHandle(HWND hwnd);  // null when not a live window
inline HWND hwndOf(Window* w) {
    return reinterpret_cast<HWND>(w);
}
void userInit();  // opens the back end, makes the desktop
bool userIsTopLevel(const Window* w);
Window* userTopLevel(Window* w);
// Offset of a window's top left inside its top-level window.
POINT userOffsetInTop(const Window* w);
// Screen position of a window's client origin.
POINT userClientOrigin(const Window* w);
// The visible part of a window (client or whole) in top-level coordinates.
RECT userVisibleRect(const Window* w, bool clientOnly);
bool userReallyVisible(const Window* w);
void userRecalcClient(Window* w);
// Non-client layout that DefWindowProc uses.
struct NcLayout {
    int32_t border;   // frame width on each side
    int32_t caption;  // caption height (0 when none)
    int32_t menu;     // menu bar height (0 when none)
};
NcLayout userNcLayout(const Window* w);
RECT userCaptionRect(const Window* w);  // window coordinates
RECT userMenuBarRect(const Window* w);  // window coordinates
void userDrawNonClient(Window* w);
// Marks part of a top-level's surface as changed so the back end shows it.
void userMarkDirty(Window* top, const RECT* rectInTop);
void userFlushPresent();
// Message queue hooks used by input and painting.
void userPostInput(const MSG& m);
uint32_t userNow();
void userPurgeWindow(HWND hwnd);
Window* userWindowFromPoint(POINT pt);
// Input state. Key messages are queued for userKeyTarget() and get the
// focus window (else the active one) when they are taken from the queue.
inline HWND userKeyTarget() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(1));
}
HWND userResolveKeyTarget();
void userKeyStateRetrieved(const MSG& m);
void userInputForget(HWND hwnd);
// Menus.
void userMenuBarClick(Window* w, int32_t screenX, int32_t screenY);
void userMenuBarKey(Window* w, char letter);
void userDrawMenuBar(Window* w, HDC dc, const RECT* bar);
int32_t userMenuBarHeight(Window* w);
void userDestroyMenuTree(HMENU menu);
// System colours and font of the window code.
HFONT userGuiFont();
// Modal loops: runs messages until *done is set (or WM_QUIT, reposted).
void userModalLoop(HWND dialog, const bool* done);
// Registers the standard control classes once.
void userRegisterControls();
// Dialogs from template bytes, and the modal loop of DialogBox.
HWND userCreateDialog(HINSTANCE instance, const uint8_t* bytes, size_t size, HWND owner,
                      DLGPROC proc, LPARAM param);
INT_PTR userRunModal(HWND dialog, HWND owner);
// Dialog helpers shared with controls.
bool userIsDialog(const Window* w);
// The pixel store of a window's top-level, for headless reads.
Surface* userSurface(HWND hwnd);
// True when the last message loop wait found nothing (headless idle hook).
bool userRunIdleHook();
bool userRunIdleHookSet();
