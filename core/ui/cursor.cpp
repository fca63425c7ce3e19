// Cursors; see cursor.h.
#include "core/ui/cursor.h"

#include "core/ui/resource.h"

namespace {
// Sent to whatever window lies under the pointer, with that window's handle as wParam.
constexpr UINT kMsgSetCursorNow = 1078;

HCURSOR gTool = nullptr;
int32_t gToolNumber = 0;
bool gToolFromResources = false;
bool gLocked = false;
HCURSOR gWait = nullptr;

// Indexed by tool number. The null places 0, 6 and 16 are the numbers that uiCursorSetNamed serves
// with system cursors, so its last branch finds a name for every other number up to 18.
const char* const kNames[19] = {
    nullptr,
    "paintcursor",
    "inspectcursor",
    "gluecursor",
    "peditcursor",
    "ffdcursor",
    nullptr,
    "replacepaintcursor",
    "gluecursor",
    "vpaintcursor",
    "vunpaintcursor",
    "vinspectcursor",
    "deletefacecursor",
    "twodlinkcursor",
    "threedlinkcursor",
    "helpdemocursor",
    nullptr,
    "publishcursor",
    "placemarkercursor",
};

// Windows asks for a cursor only when the mouse moves; this message lets a new tool cursor show
// while the mouse is still.
void tellWindowUnderMouse() {
    POINT p;
    if (!GetCursorPos(&p)) return;
    HWND w = WindowFromPoint(p);
    if (w) SendMessage(w, kMsgSetCursorNow, reinterpret_cast<WPARAM>(w), 1);
}
}  // namespace

void uiCursorSetNamed(int32_t n) {
    if (n < 0 || n > 18) return;
    // Refused before the lock is recomputed, so 15 stays in force. Other valid numbers pass and,
    // unless they are 15 again, release the lock.
    if (gLocked && (n == 13 || n == 14 || n == 16)) return;
    gLocked = n == 15;
    if (gTool && gToolFromResources) DestroyCursor(gTool);
    if (n == 0 || n == 16) {
        gTool = LoadCursor(nullptr, IDC_ARROW);
        gToolFromResources = false;
    } else if (n == 6) {
        gTool = LoadCursor(nullptr, IDC_IBEAM);
        gToolFromResources = false;
    } else {
        gTool = LoadCursor(resGetModule(), kNames[n]);
        gToolFromResources = true;
    }
    gToolNumber = n;
    tellWindowUnderMouse();
}

void cursorRestore() {
    if (gWait) {
        SetCursor(gWait);
        return;
    }
    if (!gTool) cursorSetNamed(0);
    SetCursor(gTool);
}

// A wait cursor is also set here but gives 0; only the locked tool cursor gives 1.
int32_t cursorOnSetCursor() {
    if (gWait) {
        SetCursor(gWait);
        return 0;
    }
    if (gLocked) {
        SetCursor(gTool);
        return 1;
    }
    return 0;
}

void cursorApply() {
    if (gWait) SetCursor(gWait);
}

void uiCursorBeginWait() {
    gWait = LoadCursor(nullptr, IDC_WAIT);
    SetCursor(gWait);
}

// gWait is cleared first, or cursorRestore would set the wait cursor again. Waits do not nest: one
// end cancels any number of begins.
void uiCursorEndWait() {
    gWait = nullptr;
    cursorRestore();
}

void cursorShowDemo() {
    SetCursor(LoadCursor(resGetModule(), "showdemocursor"));
}

int32_t cursorToolNumber() {
    return gToolNumber;
}
HCURSOR cursorToolHandle() {
    return gTool;
}
HCURSOR cursorWaitHandle() {
    return gWait;
}
