// The message loop, deferred calls and the abort poll; see msgloop.h.
#include "core/base/stringids.h"
#include "core/ui/msgloop.h"

#include "core/base/mem.h"
#include "core/base/statevars.h"
#include "core/ui/appstate.h"
#include "core/ui/mainwin.h"
#include "core/ui/msgbox.h"
#include "core/base/shell.h"
#include "core/ui/shortcuts.h"
#include "core/ext/ext.h"
#include "ruxeditor/ruxexports.h"
#include "core/ui/windbar.h"

namespace {

// Dispatches messages for the main loop and for long operations that poll, and keeps the queue of
// deferred calls. appDispatchMessage takes a message through the key-frame editor, its window, the
// shortcut path and the state flush, while uiAppCheckAbort only translates and dispatches. Both
// clear gLoop on a quit message, and once it is 0 the pump and the abort poll return 1 without
// looking at the queue.
uint16_t gLoop = 1;
uint32_t gFirstMessage = 1;
DeferredCall* gDeferred = nullptr;

// The program's own windows: none (thread messages), the application
// window, the frame, the menu bar, and the application window's children.
bool isOwnWindow(HWND w) {
    if (!w) return true;
    HWND app = appGetMainWindow();
    if (w == app || w == appGetTopWindow()) return true;
    HWND menu = appGetMenuBarWindow();
    if (menu && w == menu) return true;
    return app && IsChild(app, w);
}

// The active window belongs to the program when it is the application
// window, or when the window just below the top of its parent chain is.
bool activeIsOwn() {
    HWND app = appGetMainWindow();
    HWND a = GetActiveWindow();
    if (!a || !app) return false;
    if (a == app) return true;
    HWND below = a;
    for (HWND p = GetParent(a); p; p = GetParent(p)) {
        if (!GetParent(p)) return below == app || p == app;
        below = p;
    }
    return false;
}

// Decides whether a key-down, already dispatched with result r, still counts as a shortcut.
// TranslateMessage has by now posted a character message if the key makes one, so that message is
// looked at first.
void shortcutPath(const MSG& m, LRESULT r) {
    auto key = static_cast<uint32_t>(m.wParam & 0xFFFF);
    bool own = isOwnWindow(m.hwnd);
    MSG c;
    bool pending = PeekMessage(&c, nullptr, WM_CHAR, WM_DEADCHAR, PM_NOREMOVE) ||
                   PeekMessage(&c, nullptr, WM_SYSCHAR, WM_SYSDEADCHAR, PM_NOREMOVE);
    if (!pending) {
        if (r == 0 && own) (void)appTranslateShortcut(key, m.lParam);
        return;
    }
    // A character message carries the lParam of its key-down; a different one belongs to another
    // key and stays queued.
    if (c.lParam != m.lParam) {
        if (own) (void)appTranslateShortcut(key, m.lParam);
        return;
    }
    // Taken out here because it is dispatched below; left in the queue it would be handled twice.
    PeekMessage(&c, nullptr, c.message, c.message, PM_REMOVE);
    // With Alt held the shortcut goes first, and the window gets the character only when no
    // command ran.
    if (c.message == WM_SYSCHAR) {
        if (appTranslateShortcut(key, m.lParam)) return;
        TranslateMessage(&c);
        DispatchMessage(&c);
        return;
    }
    TranslateMessage(&c);
    LRESULT cr = DispatchMessage(&c);
    // An answer of 0 means the window used the character, so typing into a field starts no
    // command.
    if (cr != 0 && isOwnWindow(c.hwnd)) (void)appTranslateShortcut(key, m.lParam);
}

}  // namespace

DeferredCall* appDeferredHead() {
    return gDeferred;
}

LRESULT appDispatchMessage(MSG* m) {
    // A message the editor consumed ends here, with neither shortcut nor flush.
    if (LRESULT consumed = RUXPreTranslateMessage(m)) return consumed;
    if (m->message == WM_QUIT) gLoop = 0;
    if (m->message == WM_COMPACTING) appCompactMemory();
    TranslateMessage(m);
    LRESULT r = DispatchMessage(m);
    if (m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN) shortcutPath(*m, r);
    if (!appGetModalWord()) {
        svFlush(0);
        if (gFirstMessage) {
            extReloadButtons();
            gFirstMessage = 0;
        }
    }
    return r;
}

int32_t appTranslateShortcut(uint32_t virtualKey, LPARAM lParam) {
    // Ctrl+Shift+S, for instance, makes 0x53 | 0x200 | 0x400 = 0x653.
    uint32_t code = virtualKey & 0xFF;
    if (GetKeyState(VK_SHIFT) & 0x80) code |= 0x200;
    if (GetKeyState(VK_CONTROL) & 0x80) code |= 0x400;
    if (lParam & (1 << 29)) code |= 0x800;
    return shortcutsRun(static_cast<uint16_t>(code));
}

DeferredCall* uiAppPostDeferredCall(DeferredFn fn, int32_t argument) {
    auto* d = static_cast<DeferredCall*>(memAlloc(sizeof(DeferredCall)));
    if (!d) return nullptr;
    *d = {nullptr, fn, argument};
    // Walks to the end of the list to keep the calls in order; the entry is freed by
    // appRunDeferredCall.
    DeferredCall** tail = &gDeferred;
    while (*tail) tail = &(*tail)->next;
    *tail = d;
    return d;
}

void appRunDeferredCall() {
    DeferredCall* head = gDeferred;
    if (!head) return;
    head->fn(head->argument);
    // Read after the call: calls it queued stay behind it.
    gDeferred = head->next;
    memFree(head);
}

// A quit message met during this pump shows up as 1 only at the next call.
int32_t uiAppPumpMessages() {
    if (!gLoop) return 1;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) (void)appDispatchMessage(&m);
    return 0;
}

int32_t uiAppCheckAbort(uint32_t textId) {
    if (!gLoop) return 1;
    // Reads the key itself, which may be pressed for another program, hence the check of the
    // active window. This way out asks no question.
    if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) && activeIsOwn()) return 1;
    MSG m;
    bool stop = false;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            gLoop = 0;
            return 1;
        }
        if ((m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) || m.message == WM_RBUTTONDBLCLK) {
            stop = true;
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    if (!stop) return 0;
    if (textId == 0) return 1;
    return msgBoxStopYesNo(kStrAbort, textId) ? 1 : 0;
}

void appEndLoop() {
    gLoop = 0;
}

int32_t appLoopRunning() {
    return gLoop;
}

void appResetMessageLoop() {
    gLoop = 1;
    gFirstMessage = 1;
    // Drops the waiting calls without running them.
    while (gDeferred) {
        DeferredCall* d = gDeferred;
        gDeferred = d->next;
        memFree(d);
    }
}
