// The tutorial recorder: the writers of a tutorial file (the layout the
// player reads, see tutorial.cpp). A recording goes to a part file beside
// its target and becomes the target only when it is stopped, so a failed
// write, which ends the recording with a message, leaves any earlier file
// as it was. Each event is written as a header (code, milliseconds since
// the start with the caption dialog's time left out, or 0 when state 32
// has bit 0x10) and the code's payload; state indices go out in the
// file's numbering.
//
// Holds: at most one recording at a time; the recorder never touches the
// player's context.
#include "core/base/stateids.h"
#include "core/ui/tutorial.h"

#include <cstdio>
#include <cstring>

#include "core/base/err.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/shell.h"
#include "core/base/statevars.h"
#include "core/ui/mainwin.h"
#include "core/ui/msgbox.h"
#include "core/ui/resource.h"
#include "core/ui/shell_internal.h"
#include "core/ui/tutorial_internal.h"
#include "platform/win32/win32.h"

namespace {

constexpr uint32_t kRecordVersion = 3;
constexpr uint16_t kUntimed = 0x10;     // state 32
constexpr uint32_t kTextLimit = 255;    // the player reads texts under 256
constexpr int32_t kCaptionBuffer = 513;  // the dialog's text, 512 characters
constexpr int kCaptionEdit = 101;
constexpr int kCaptionOk = 102;

struct Recorder {
    TutorialContext ctx;  // mode 0
    char target[1024];
    char part[1024];
    uint16_t lastState;
};
Recorder* gRec = nullptr;

void dropRecording() {
    (void)strmClose(gRec->ctx.file);
    (void)std::remove(gRec->part);
    memFree(gRec);
    gRec = nullptr;
}

// The failure of a write ends the recording; the target is left alone.
int32_t failed(int32_t rc) {
    dropRecording();
    (void)msgBoxInfoFmt("", "The tutorial recording could not be written and was stopped.");
    return rc;
}

int32_t w16(uint16_t v) {
    return strmWrite16(gRec->ctx.file, &v, 1);
}
int32_t w32(uint32_t v) {
    return strmWrite32(gRec->ctx.file, &v, 1);
}

int32_t begin(uint32_t code) {
    gRec->ctx.previousTime = GetTickCount();
    const uint32_t t =
        (svGet(kStateTutorialCommands) & kUntimed) ? 0 : gRec->ctx.previousTime - gRec->ctx.startTick;
    int32_t rc = w32(code);
    if (rc >= 0) rc = w32(t);
    return rc;
}

// The end of an event: everything is on disk, or the recording ends.
int32_t finish(int32_t rc) {
    if (rc >= 0 && std::fflush(gRec->ctx.file->file) != 0) rc = errWrite;
    return rc < 0 ? failed(rc) : 0;
}

int32_t text(const char* s, uint32_t limit) {
    uint32_t n = s ? static_cast<uint32_t>(std::strlen(s)) : 0;
    if (n > limit) n = limit;
    int32_t rc = w32(n);
    if (rc >= 0 && n) rc = strmWrite(gRec->ctx.file, s, static_cast<int32_t>(n));
    return rc;
}

int32_t xy(uint32_t code, int32_t x, int32_t y, uint32_t keys) {
    if (!gRec) return -1;
    int32_t rc = begin(code);
    if (rc >= 0) rc = w32(static_cast<uint32_t>(x));
    if (rc >= 0) rc = w32(static_cast<uint32_t>(y));
    if (rc >= 0) rc = w32(keys);
    return finish(rc);
}

char gCaption[kCaptionBuffer];

INT_PTR CALLBACK captionProc(HWND d, UINT message, WPARAM wp, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if (message == WM_COMMAND && LOWORD(wp) == kCaptionOk) {
        GetDlgItemText(d, kCaptionEdit, gCaption, kCaptionBuffer - 1);
        EndDialog(d, 1);
        return TRUE;
    }
    if (message == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
        EndDialog(d, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int32_t tutorialRecordStart(const char* path) {
    if (gRec) return -1;
    if (!path || std::strlen(path) >= sizeof gRec->target) return errPathTooLong;
    void* p = memCalloc(sizeof(Recorder));
    if (!p) return errNoMemory;
    gRec = static_cast<Recorder*>(p);
    std::snprintf(gRec->target, sizeof gRec->target, "%s", path);
    int32_t rc = strmCreateBeside(&gRec->ctx.file, path, gRec->part, sizeof gRec->part);
    if (rc < 0) {
        memFree(gRec);
        gRec = nullptr;
        return rc;
    }
    gRec->ctx.mode = 0;
    gRec->ctx.pendingName = kTutNoName;
    gRec->ctx.startTick = GetTickCount();
    int32_t width = 0, height = 0;
    tutorialGetScreenSize(&width, &height);
    rc = w32(kTutMagic);
    if (rc >= 0) rc = w32(kRecordVersion);
    if (rc >= 0) rc = w32(static_cast<uint32_t>(width));
    if (rc >= 0) rc = w32(static_cast<uint32_t>(height));
    return finish(rc);
}

int32_t tutorialRecordStop() {
    if (!gRec) return -1;
    int32_t rc = begin(kTutEndOfEntry);
    if (rc >= 0 && std::fflush(gRec->ctx.file->file) != 0) rc = errWrite;
    if (rc < 0) return failed(rc);
    (void)strmClose(gRec->ctx.file);
    gRec->ctx.file = nullptr;
    rc = std::rename(gRec->part, gRec->target) == 0 ? 0 : errWrite;
    if (rc < 0) (void)std::remove(gRec->part);
    memFree(gRec);
    gRec = nullptr;
    return rc;
}

int32_t tutorialIsRecording() {
    return gRec != nullptr;
}

int32_t tutorialRecordState(uint16_t index, uint16_t value) {
    if (!gRec || index == kStateTutorialCommands) return -1;
    if (gRec->ctx.skipNext) {
        gRec->ctx.skipNext = 0;
        return 0;
    }
    gRec->lastState = index;
    int32_t rc = begin(kTutState);
    if (rc >= 0) rc = w16(tutorialMapStateOut(index));
    if (rc >= 0) rc = w16(value);
    return finish(rc);
}

int32_t tutorialRecordControlText(uint16_t index, const char* s) {
    if (!gRec) return -1;
    int32_t rc = begin(kTutControlText);
    if (rc >= 0) rc = w16(tutorialMapStateOut(index));
    if (rc >= 0) rc = text(s, kTextLimit);
    gRec->ctx.skipNext = 1;  // the state change that follows is the text's
    return finish(rc);
}

int32_t tutorialRecordDrag(int32_t dx, int32_t dy, uint32_t keys) {
    return xy(kTutDrag, dx, dy, keys);
}
int32_t tutorialRecordDragScreen(int32_t x, int32_t y, uint32_t keys) {
    return xy(kTutDragScreen, x, y, keys);
}

int32_t uiTutorialRecordViewInput(int16_t view, int16_t x, int16_t y, int16_t buttons) {
    if (!gRec) return -1;
    int32_t rc = begin(kTutViewInput);
    if (rc >= 0) rc = w32(static_cast<uint16_t>(view));
    if (rc >= 0) rc = w32(static_cast<uint32_t>(int32_t(x)));
    if (rc >= 0) rc = w32(static_cast<uint32_t>(int32_t(y)));
    if (rc >= 0) rc = w32(static_cast<uint16_t>(buttons));
    return finish(rc);
}

int32_t uiTutorialRecordKey(uint16_t key) {
    if (!gRec) return -1;
    int32_t rc = begin(kTutKey);
    if (rc >= 0) rc = w32(key);
    return finish(rc);
}

int32_t tutorialRecordClick(uint16_t index, uint16_t bit) {
    if (!gRec) return -1;
    int32_t rc = begin(kTutClick);
    if (rc >= 0) rc = w16(tutorialMapStateOut(index));
    if (rc >= 0) rc = w16(bit);
    return finish(rc);
}

int32_t tutorialRecordFileName(const char* name) {
    if (!gRec) return -1;
    int32_t rc = begin(kTutFileName);
    if (rc >= 0) rc = text(name, kTextLimit);
    if (rc >= 0 && name && *name) rc = w16(gRec->lastState);
    return finish(rc);
}

int32_t tutorialRecordText() {
    if (!gRec) return -1;
    const DWORD opened = GetTickCount();
    gCaption[0] = 0;
    const INT_PTR ok =
        DialogBoxParam(resGetModule(), "recorddemotextdlg", appGetMainWindow(), captionProc, 0);
    // The time the dialog stood open is not part of the recording.
    gRec->ctx.startTick += GetTickCount() - opened;
    if (ok != 1 || !gCaption[0]) return 0;
    int32_t rc = begin(kTutCaption);
    if (rc >= 0) rc = text(gCaption, kTextLimit);
    return finish(rc);
}

int32_t uiTutorialRecordViewClosed(uint16_t view) {
    if (!gRec) return -1;
    int32_t rc = begin(kTutViewClosed);
    if (rc >= 0) rc = w16(view);
    return finish(rc);
}

int32_t tutorialRecordViewMoved(uint16_t view, uint32_t position) {
    if (!gRec) return -1;
    int32_t rc = begin(kTutViewMoved);
    if (rc >= 0) rc = w16(view);
    if (rc >= 0) rc = w32(position);
    return finish(rc);
}

// The file has no event for a view window's new size.
int32_t uiTutorialRecordViewResized(uint16_t, uint32_t) {
    return -1;
}

int32_t tutorialRecordMagnetPick(uint16_t message, int32_t x, int32_t y, uint16_t keys) {
    if (!gRec) return -1;
    int32_t rc = begin(kTutMagnet);
    if (rc >= 0) rc = w16(message);
    if (rc >= 0) rc = w32(static_cast<uint32_t>(x));
    if (rc >= 0) rc = w32(static_cast<uint32_t>(y));
    if (rc >= 0) rc = w16(keys);
    return finish(rc);
}
