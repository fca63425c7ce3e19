// The tutorial player; see tutorial.h. A tutorial file is a 16-byte header
// (magic, version 3, 53, 200 or 250, the recorded screen size), for version
// 53 a control (u16 state, u16 bit), then events: u32 code, u32 time in
// milliseconds, the code's payload. The player resets the program, then
// performs the events at double the recorded speed; every event reads its
// payload and takes the next header before it acts, so a dialog or drag
// loop that the action opens finds its own recorded event current.
//
// States: idle (no context) -> playing (context, mode 1) -> idle after the
// clean-up, whatever the result. Holds: the context exists only while a
// tutorial plays; every text read is checked against its 256-byte buffer
// before it is read; a step refused for safety ends the replay with -4
// after one message.
#include "core/base/stateids.h"
#include "core/base/stringids.h"
#include "core/ui/tutorial.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/base/err.h"
#include "core/base/io/config.h"
#include "core/base/io/fsutil.h"
#include "core/base/io/stream.h"
#include "core/base/mem.h"
#include "core/base/mtool.h"
#include "core/base/statevars.h"
#include "core/ui/appstate.h"
#include "core/ui/controls.h"
#include "core/ui/filecmd.h"
#include "core/ui/filedlg.h"
#include "core/ui/matlib.h"
#include "core/ui/msgbox.h"
#include "core/ui/msgloop.h"
#include "core/ui/pathlib.h"
#include "core/ui/resource.h"
#include "core/ui/shell_internal.h"
#include "core/ui/stateset.h"
#include "core/sim/magnet.h"
#include "core/ui/panels.h"
#include "core/ui/viewframe.h"
#include "core/view/nav.h"
#include "core/ui/tutorial_internal.h"
#include "core/view/view.h"
#include "platform/win32/win32.h"

TutorialContext* gTutorial = nullptr;

namespace {
constexpr uint16_t kSettingsKeepState = 0x100;
constexpr uint16_t kShowDemo = 0x200;
constexpr uint32_t kTitleEmpty = 5090;
constexpr int32_t kTextMax = 256;
constexpr int32_t kRefused = errBadInput;

void (*gInitState)() = nullptr;

// ---- reading ---------------------------------------------------------------

int32_t r16(uint16_t* v) {
    return strmRead16(gTutorial->file, v, 1);
}
int32_t r32(uint32_t* v) {
    return strmRead32(gTutorial->file, v, 1);
}
int32_t rs32(int32_t* v) {
    return strmRead32(gTutorial->file, v, 1);
}

// A counted text (u32 length, the characters) into a 256-byte buffer; -1
// for a length of 256 or more.
int32_t readText(char* text) {
    uint32_t n = 0;
    int32_t rc = r32(&n);
    if (rc < 0) return rc;
    if (n >= uint32_t(kTextMax)) return -1;
    if (n && (rc = strmRead(gTutorial->file, text, int32_t(n))) < 0) return rc;
    text[n] = 0;
    return int32_t(n);
}

// v times the factor, rounded half away from zero, when the screens differ.
int32_t scaled(int32_t v, float factor) {
    if (gTutorial->sameScreen) return v;
    const double r = std::round(double(v) * double(factor));
    if (r >= double(INT_MAX)) return INT_MAX;
    if (r <= double(INT_MIN)) return INT_MIN;
    return int32_t(r);
}

void titleText(uint32_t id, char* out, int32_t size) {
    (void)resLoadString(id, out, size);
}

void infoBox(uint32_t titleId, const char* text) {
    char title[80];
    titleText(titleId, title, sizeof title);
    (void)msgBoxInfoFmt(title, "%s", text);
}

void infoBoxId(uint32_t titleId, uint32_t textId) {
    char text[256];
    titleText(textId, text, sizeof text);
    infoBox(titleId, text);
}

// ---- what an untrusted tutorial may not do -----------------------------------

// States that name a folder, a program or a plug-in: the dialogs' folders
// (21-27, 29, 31), the temporary folder (28, whose files a save may write
// without asking) and the program directory (30), the 3D Studio path, the
// filter plug-in path, the HTML browser, the texture folder, the extension
// paths and the current folder. Only the program's own tutorials set them.
bool namesFolderOrProgram(uint16_t index) {
    return (index >= 21 && index <= 31) || index == 142 || index == 404 || index == 504 ||
           index == 567 || (index >= 601 && index <= 608) || index == 646;
}

// States whose value is an atom handle.
bool holdsAtom(uint16_t index) {
    if (stateKindOf(index) == StateKind::atom) return true;
    static constexpr uint16_t kPlainAtoms[] = {
        24,  25,  26,  27,  29,  31,  126, 128, 133, 134, 142, 404, 412, 419, 433,
        434, 445, 447, 457, 495, 496, 497, 498, 499, 504, 508, 509, 510, 552, 567,
        601, 602, 603, 604, 605, 606, 607, 608, 646, 659, 660, 663, 672};
    for (uint16_t i : kPlainAtoms)
        if (i == index) return true;
    return false;
}

int32_t refuse(const char* what, uint16_t index) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "The tutorial was stopped: it tried to %s (setting %u).\nNothing was changed.",
                  what, index);
    gTutorial->mode = 0;  // what follows is the user's again
    infoBox(kTitleEmpty, text);
    gTutorial->stopped = kRefused;
    return kRefused;
}

int32_t checkState(uint16_t index) {
    if (!gTutorial->trusted && namesFolderOrProgram(index))
        return refuse("name a folder or a program", index);
    return 0;
}

// A reader of a dialog or drag loop that failed inside an event: the rest
// of the file cannot be trusted to line up, so the replay ends with -1
// once the caller is back, and the caller goes on as without a tutorial.
int32_t abandon() {
    gTutorial->mode = 0;
    gTutorial->stopped = -1;
    return -1;
}

void dropPending() {
    if (gTutorial->pendingName != kTutNoName) atomRelease(gTutorial->pendingName);
    gTutorial->pendingName = kTutNoName;
}

void setReplayBit() {
    stateSet(kStateInfogroups3, uint16_t(svGet(kStateInfogroups3) | 0x10));
}

// ---- the events ------------------------------------------------------------

int32_t playState() {
    uint16_t index = 0, value = 0;
    int32_t rc = r16(&index);
    if (rc >= 0) rc = r16(&value);
    if (rc >= 0) rc = tutorialTakeEvent();
    if (rc < 0) return rc;
    if (gTutorial->oldFormat && index == 36 && (value == 8192 || value == 16384)) {
        value = value == 8192 ? 16 : 8;
        index = 121;
    }
    index = tutorialMapStateIn(index);
    if ((rc = checkState(index)) < 0) {
        dropPending();
        return rc;
    }
    if (svGet(kStateTutorialCommands) & kShowDemo) (void)panelFindControlAt(index, value);
    if (gTutorial->pendingName != kTutNoName && gTutorial->pendingState == index) {
        const AtomHandle name = gTutorial->pendingName;
        gTutorial->pendingName = kTutNoName;  // its reference passes to the state
        stateSet(index, name);
    } else if (holdsAtom(index) && value != 0) {
        dropPending();
        return refuse("write a number into a setting that holds a text", index);
    } else if (!svIsDisabled(int16_t(index), value)) {
        stateSet(index, value);
    }
    dropPending();
    if (index == 87) pathLibApply();
    if (index == 492 || (index == 70 && value == 16)) setReplayBit();
    return 0;
}

// A drag event met outside a drag loop: the last pointer goes to the tool
// again so that it starts its drag; when no drag loop took the event, it
// is passed over so that the replay goes on.
int32_t playDragStart() {
    const uint32_t code = gTutorial->code, time = gTutorial->time;
    mtoolMouseEvent(gTutorial->lastX, gTutorial->lastY, gTutorial->lastFlags);
    if (!gTutorial || gTutorial->code != code || gTutorial->time != time) return 0;
    uint32_t skip[3];
    int32_t rc = strmRead32(gTutorial->file, skip, 3);
    return rc < 0 ? rc : tutorialTakeEvent();
}

void pointerTo(View* view, int32_t x, int32_t y) {
    if (!view || !view->window || !(svGet(kStateTutorialCommands) & kShowDemo)) return;
    RECT r;
    if (GetWindowRect(view->window, &r)) SetCursorPos(r.left + x, r.top + y);
}

int32_t playViewInput() {
    uint32_t id = 0, flags = 0;
    int32_t x = 0, y = 0;
    int32_t rc = r32(&id);
    if (rc >= 0) rc = rs32(&x);
    if (rc >= 0) rc = rs32(&y);
    if (rc >= 0) rc = r32(&flags);
    if (rc < 0) return rc;
    x = scaled(x, gTutorial->scaleX);
    y = scaled(y, gTutorial->scaleY);
    gTutorial->lastX = x;
    gTutorial->lastY = y;
    gTutorial->lastFlags = flags;
    if ((rc = tutorialTakeEvent()) < 0) return rc;
    View* view = id <= 0xFFFF ? viewFindById(uint16_t(id)) : nullptr;
    if (!view) return 0;
    if (view != viewActive()) (void)viewActivate(view);
    viewSetNavTarget(view);
    pointerTo(view, x, y);
    mtoolMouseEvent(x, y, flags);
    return 0;
}

int32_t playFileName() {
    char text[kTextMax];
    int32_t n = readText(text);
    if (n < 0) return n;
    uint16_t state = 0;
    int32_t rc = n ? r16(&state) : 0;
    if (rc >= 0) rc = tutorialTakeEvent();
    if (rc < 0) return rc;
    dropPending();
    if (n) {
        gTutorial->pendingName = atomIntern(text);
        gTutorial->pendingState = state;
    }
    return 0;
}

int32_t playKey() {
    uint32_t key = 0;
    int32_t rc = r32(&key);
    if (rc >= 0) rc = tutorialTakeEvent();
    if (rc < 0) return rc;
    (void)mtoolKeyEvent(int32_t(key));
    return 0;
}

int32_t playControlText() {
    uint16_t index = 0;
    char text[kTextMax];
    int32_t rc = r16(&index);
    if (rc < 0) return rc;
    int32_t n = readText(text);
    if (n < 0) return n;
    if ((rc = tutorialTakeEvent()) < 0) return rc;
    index = tutorialMapStateIn(index);
    if ((rc = checkState(index)) < 0) return rc;
    AtomHandle atom = atomIntern(text);
    (void)fsLocate(&atom);
    stateSet(index, atom);
    return 0;
}

int32_t playCaption() {
    char text[kTextMax];
    int32_t n = readText(text);
    if (n < 0) return n;
    int32_t rc = tutorialTakeEvent();
    if (rc < 0) return rc;
    if (svGet(kStateTutorialCommands) & kShowDemo) {
        tutorialShowCaption(text);
        if (gTutorial) gTutorial->playedAt = GetTickCount();
    }
    return 0;
}

int32_t playClick() {
    uint16_t index = 0, bit = 0;
    int32_t rc = r16(&index);
    if (rc >= 0) rc = r16(&bit);
    if (rc >= 0) rc = tutorialTakeEvent();
    if (rc < 0) return rc;
    index = tutorialMapStateIn(index);
    if ((rc = checkState(index)) < 0) return rc;
    if (svGet(kStateTutorialCommands) & kShowDemo) (void)panelFindControlAt(index, bit);
    stateControlClick(index, bit, nullptr);
    return 0;
}

int32_t playPointer() {
    int32_t x = 0, y = 0;
    uint32_t flags = 0;
    int32_t rc = rs32(&x);
    if (rc >= 0) rc = rs32(&y);
    if (rc >= 0) rc = r32(&flags);
    if (rc < 0) return rc;
    gTutorial->lastX = scaled(x, gTutorial->scaleX);
    gTutorial->lastY = scaled(y, gTutorial->scaleY);
    gTutorial->lastFlags = flags;
    return tutorialTakeEvent();
}

int32_t playViewClosed() {
    uint16_t id = 0;
    int32_t rc = r16(&id);
    if (rc >= 0) rc = tutorialTakeEvent();
    if (rc < 0) return rc;
    (void)viewWinClose(id);
    return 0;
}

int32_t playViewMoved() {
    uint16_t id = 0;
    uint32_t position = 0;
    int32_t rc = r16(&id);
    if (rc >= 0) rc = r32(&position);
    if (rc < 0) return rc;
    if (!gTutorial->sameScreen) {
        const int32_t x = scaled(int32_t(position & 0xFFFF), gTutorial->scaleX);
        const int32_t y = scaled(int32_t(position >> 16), gTutorial->scaleY);
        position = (uint32_t(y) << 16) | (uint32_t(x) & 0xFFFF);
    }
    if ((rc = tutorialTakeEvent()) < 0) return rc;
    (void)viewWinMove(id, position);
    return 0;
}

int32_t playMagnet() {
    uint16_t message = 0, keys = 0;
    int32_t x = 0, y = 0;
    int32_t rc = r16(&message);
    if (rc >= 0) rc = rs32(&x);
    if (rc >= 0) rc = rs32(&y);
    if (rc >= 0) rc = r16(&keys);
    if (rc < 0) return rc;
    x = scaled(x, gTutorial->scaleX);
    y = scaled(y, gTutorial->scaleY);
    gTutorial->lastX = x;
    gTutorial->lastY = y;
    if ((rc = tutorialTakeEvent()) < 0) return rc;
    pointerTo(viewActive(), x, y);
    (void)magnetReplayPick(message, x, y, keys);
    return 0;
}

int32_t perform(uint32_t code) {
    switch (code) {
        case kTutState:
            return playState();
        case kTutDrag:
        case kTutDragScreen:
            return playDragStart();
        case kTutViewInput:
            return playViewInput();
        case kTutFileName:
            return playFileName();
        case kTutKey:
            return playKey();
        case kTutControlText:
            return playControlText();
        case kTutCaption:
            return playCaption();
        case kTutClick:
            return playClick();
        case kTutPointer:
            return playPointer();
        case kTutViewClosed:
            return playViewClosed();
        case kTutViewMoved:
            return playViewMoved();
        case kTutMagnet:
            return playMagnet();
        default:
            return 0;  // the end codes are met by the loop
    }
}

// One turn of waiting or after an event: busy, the abort poll, idle.
bool aborted() {
    appSetBusy(1);
    const int32_t stop = appCheckAbort(0);
    appSetBusy(0);
    return stop != 0;
}

// Waits until the event's time has come at double speed; false on abort.
bool waitForEvent() {
    const uint32_t t = gTutorial->time, p = gTutorial->previousTime;
    if (t == 0 || p == 0 || p >= t) return true;
    while (2u * (GetTickCount() - gTutorial->playedAt) < t - p) {
        appRunDeferredCall();
        if (aborted()) return false;
        Sleep(1);
    }
    return true;
}

// The saved settings back, and each bit of state 466 once more through the
// setter, so that its command runs again.
void restoreAfter() {
    stateSet(kStateInfogroups3, uint16_t(svGet(kStateInfogroups3) & ~0x10));
    tutorialRestoreSettings();
}

bool prefixDir(const std::string& dir, const std::string& path) {
    return !dir.empty() && path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

std::string realPathOf(const char* path) {
    if (!path || !*path) return {};
    char* r = realpath(path, nullptr);
    if (!r) return {};
    std::string out(r);
    std::free(r);
    return out;
}

// The open dialog's name: the recorded one, else the same file name in the
// program directory or one of its subdirectories.
AtomHandle locate(const char* recorded) {
    if (fsExists(recorded) == 0) return atomIntern(recorded);
    const char* dir = atomGetString(svGet(kStateProgramDir));
    if (!dir || !*dir) return 0;
    const char* name = fsFileNamePart(recorded);
    static constexpr uint32_t kSubdirs[] = {9555, 9556, 9557, 9558, 9559, 9549, 9550, 9551};
    char path[kFsPathMax + 8];
    for (uint32_t id : kSubdirs) {
        if (fsJoinPath(dir, name, path) >= 0 && fsExists(path) == 0) return atomIntern(path);
        char sub[64];
        (void)resLoadString(id, sub, sizeof sub);
        for (char* c = sub; *c; ++c)
            if (*c == '\\') *c = '/';
        char subdir[kFsPathMax + 8];
        if (fsJoinPath(dir, sub, subdir) < 0 || fsJoinPath(subdir, name, path) < 0) continue;
        if (fsExists(path) == 0) return atomIntern(path);
    }
    return 0;
}
}  // namespace

// ---- the context -----------------------------------------------------------

int32_t tutorialBegin() {
    if (gTutorial) return -1;
    gTutorial = static_cast<TutorialContext*>(memCalloc(sizeof(TutorialContext)));
    if (!gTutorial) return errNoMemory;
    gTutorial->mode = 1;
    gTutorial->sameScreen = 1;
    gTutorial->pendingName = kTutNoName;
    gTutorial->scaleX = gTutorial->scaleY = 1;
    return 0;
}

void tutorialEnd() {
    if (!gTutorial) return;
    dropPending();
    (void)strmCloseAndClear(&gTutorial->file);
    memFree(gTutorial);
    gTutorial = nullptr;
}

void tutorialCheckScreen(uint32_t width, uint32_t height) {
    int32_t w = 0, h = 0;
    tutorialGetScreenSize(&w, &h);
    if (width == uint32_t(w) && height == uint32_t(h)) {
        gTutorial->sameScreen = 1;
        gTutorial->scaleX = gTutorial->scaleY = 1;
        return;
    }
    char title[80];
    titleText(kStrReplayWarning, title, sizeof title);
    (void)msgBoxInfoFmt(title,
                        "This tutorial file may not work properly because it was recorded\nin "
                        "resolution %u x %u and the current display mode is %d x %d.",
                        width, height, w, h);
    gTutorial->sameScreen = 0;
    gTutorial->scaleX = width ? float(w) / float(width) : 1.0f;
    gTutorial->scaleY = height ? float(h) / float(height) : 1.0f;
}

int32_t tutorialTakeEvent() {
    gTutorial->previousTime = gTutorial->time;
    gTutorial->playedAt = GetTickCount();
    uint32_t head[2] = {0, 0};
    int32_t rc = strmRead32(gTutorial->file, head, 2);
    if (rc < 0) return rc;
    gTutorial->code = head[0];
    gTutorial->time = head[1];
    return 0;
}

void tutorialRestoreSettings() {
    if (svGet(kStateSettings) & kSettingsKeepState) (void)configLoad();
    for (uint16_t b : {1, 2, 4, 8}) {
        const uint16_t v = svGet(kStateSolidGrid);
        (void)svSet(kStateSolidGrid, uint16_t(~v & b));
        stateSet(uint16_t(kStateSolidGrid), uint16_t(v & b));
    }
}

bool tutorialIsOwnFile(const char* path) {
    const std::string dir = realPathOf(atomGetString(svGet(kStateProgramDir)));
    return prefixDir(dir, realPathOf(path));
}

void tutorialSetStateDefaults(void (*initState)()) {
    gInitState = initState;
}

// ---- queries of the rest of the program ------------------------------------

int32_t tutorialIsPlaying() {
    return gTutorial && gTutorial->mode == 1 && !gTutorial->asking;
}

int32_t uiTutorialIsOldFormat() {
    return gTutorial && gTutorial->oldFormat;
}

int32_t tutorialReadFileName(char* buffer, int32_t size) {
    if (buffer && size > 0) buffer[0] = 0;
    if (!tutorialIsPlaying() || gTutorial->code != kTutFileName || !buffer) return -1;
    uint32_t n = 0;
    if (r32(&n) < 0 || n >= uint32_t(size) || n >= uint32_t(kTextMax)) return abandon();
    uint16_t state = 0;
    if (n && (strmRead(gTutorial->file, buffer, int32_t(n)) < 0 || r16(&state) < 0))
        return abandon();
    buffer[n] = 0;
    if (tutorialTakeEvent() < 0) return abandon();
    if (n && fsExists(buffer) == 0 && tutorialStopForUserFile(buffer)) {
        buffer[0] = 0;
        return -1;  // the dialog asks the user
    }
    return 0;
}

int32_t tutorialReadOpenFileName(AtomHandle* atom) {
    if (atom) *atom = 0;
    if (!tutorialIsPlaying() || gTutorial->code != kTutFileName || !atom) return -1;
    char text[kTextMax];
    const int32_t n = readText(text);
    if (n < 0) return abandon();
    uint16_t state = 0;
    if ((n && r16(&state) < 0) || tutorialTakeEvent() < 0) return abandon();
    *atom = n ? tutorialLocateFile(text) : 0;
    return 0;
}

AtomHandle tutorialLocateFile(const char* recorded) {
    if (!recorded || !*recorded) return 0;
    std::string name(recorded);
    for (char& c : name)
        if (c == '\\') c = '/';
    return locate(name.c_str());
}

int32_t tutorialReadDrag(int32_t* dx, int32_t* dy, uint32_t* keys) {
    if (!tutorialIsPlaying() || gTutorial->code != kTutDrag) return -1;
    int32_t v[3];
    if (strmRead32(gTutorial->file, v, 3) < 0) return abandon();
    *dx = scaled(v[0], gTutorial->scaleX);
    *dy = scaled(v[1], gTutorial->scaleY);
    *keys = uint32_t(v[2]);
    return tutorialTakeEvent() < 0 ? abandon() : 0;
}

int32_t tutorialReadDragScreen(int32_t* x, int32_t* y, uint32_t* keys) {
    if (!tutorialIsPlaying() || gTutorial->code != kTutDragScreen) return -1;
    int32_t v[3];
    if (strmRead32(gTutorial->file, v, 3) < 0) return abandon();
    *x = scaled(v[0], gTutorial->scaleX);
    *y = scaled(v[1], gTutorial->scaleY);
    *keys = uint32_t(v[2]);
    return tutorialTakeEvent() < 0 ? abandon() : 0;
}

void tutorialGetScreenSize(int32_t* width, int32_t* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

uint16_t tutorialMapStateIn(uint32_t index) {
    if (index > 673) return 0;
    if (index == 535) return 500;
    if (index >= 565 && index <= 652) return uint16_t(index + 1);
    if (index == 653) return 565;
    return uint16_t(index);
}

// The inverse of the in-table for the writers: 566-653 go back to 565-652
// and 565 to 653 (500 stays, as both 500 and 535 read as 500).
uint16_t tutorialMapStateOut(uint32_t index) {
    if (index > 673) return 0;
    if (index >= 566 && index <= 653) return uint16_t(index - 1);
    if (index == 565) return 653;
    return uint16_t(index);
}

int32_t uiTutorialStopForUserFile(const char* path) {
    if (!tutorialIsPlaying() || gTutorial->trusted) return 0;
    const std::string temp = realPathOf(atomGetString(svGet(kStateTempDir)));
    if (prefixDir(temp, realPathOf(path))) return 0;  // the program's own scratch files
    char text[400];
    std::snprintf(text, sizeof text,
                  "The tutorial was stopped before it changed your file\n%s.\nYou decide what "
                  "happens to it.",
                  path);
    gTutorial->mode = 0;
    gTutorial->stopped = kRefused;
    infoBox(kTitleEmpty, text);
    return 1;
}

// ---- playing ---------------------------------------------------------------

int32_t uiTutorialPlay(const char* fileName) {
    const char* name = fileName ? fileName : atomGetString(svGet(kStateTutorialFile));
    int32_t rc = tutorialBegin();
    if (rc < 0) return rc;
    rc = name && *name ? strmOpen(&gTutorial->file, name, "rb") : errFileNotFound;
    if (rc >= 0) {
        gTutorial->trusted = tutorialIsOwnFile(name) ? 1 : 0;
        uint32_t head[4] = {0, 0, 0, 0};
        rc = strmRead32(gTutorial->file, head, 4);
        const uint32_t v = head[1];
        if (rc >= 0 && (head[0] != kTutMagic || (v != 3 && v != 53 && v != 200 && v != 250))) {
            infoBoxId(kTitleEmpty, kStrUnknownReplayVersion);
            rc = -1;
        } else if (rc >= 0) {
            gTutorial->oldFormat = (v == 200 || v == 250) ? 1 : 0;
            uint16_t control[2];
            if (v == 53) rc = strmRead16(gTutorial->file, control, 2);
            if (rc >= 0) {
                tutorialCheckScreen(head[2], head[3]);
                rc = tutorialReplay();
            }
        }
    }
    tutorialEnd();
    restoreAfter();
    return rc;
}

int32_t tutorialPlayChosen() {
    FileDialogRecord rec = {};
    fileDlgPrepare(&rec, 10, 1);
    if (fileDlgOpen(&rec) != 0 || !rec.chosen) return 0;
    const std::string name = atomGetString(rec.chosen) ? atomGetString(rec.chosen) : "";
    atomRelease(rec.chosen);
    return tutorialPlay(name.c_str());
}

int32_t tutorialReplay() {
    if (!gTutorial) return -1;
    int32_t rc = tutorialResetForReplay();
    if (rc < 0) return rc;
    setReplayBit();
    gTutorial->startTick = GetTickCount();
    gTutorial->time = gTutorial->startTick;
    if ((rc = tutorialTakeEvent()) < 0) return rc;
    if (gTutorial->code == kTutEnd) return 0;
    for (;;) {
        const uint32_t code = gTutorial->code;
        if (code == kTutEndOfEntry) return 0;
        if (!waitForEvent()) return errCancelled;
        if (code < kTutState || code > kTutMagnet || code == kTutUnknown) {
            char title[80];
            titleText(kTitleEmpty, title, sizeof title);
            (void)msgBoxInfoFmt(title, "Unknown format %u", code);
            return errBadFormat;
        }
        if ((rc = perform(code)) < 0) return rc;
        if (gTutorial->stopped) return gTutorial->stopped;
        svFlush(0);
        if (aborted()) return errCancelled;
        if (gTutorial->code == kTutEnd) return 0;
    }
}

// ---- the reset ---------------------------------------------------------------

namespace {
struct Kept {
    std::string texts[4];
    uint16_t display, v670, disabled[4], file, commands;
};
constexpr int16_t kKeptTexts[4] = {kStateProgramDir, 567, kStateTempDir, 646};

std::string textOf(int16_t i) {
    const char* t = atomGetString(svGet(i));
    return t ? t : "";
}

// The questions of the reset go to the user: the scene and the libraries
// are theirs until the replay starts.
int32_t dropUserData() {
    gTutorial->asking = 1;
    int32_t rc = fileNewScene();
    if (rc >= 0) rc = matLibConfirmDrop();
    if (rc >= 0) rc = pathLibConfirmDrop();
    if (rc >= 0) rc = matLibReset();
    if (rc >= 0) rc = pathLibReset();
    gTutorial->asking = 0;
    return rc < 0 ? errCancelled : 0;
}
}  // namespace

int32_t tutorialResetForReplay() {
    if (!gTutorial) return -1;
    Kept k;
    for (int i = 0; i < 4; ++i) k.texts[i] = textOf(kKeptTexts[i]);
    k.display = svGet(kStateSolidRender1);
    k.v670 = svGet(kStateDemoPointerTime);
    for (int i = 0; i < 4; ++i) k.disabled[i] = svGetDisabled(int16_t(467 + i));
    if (svGet(kStateSettings) & kSettingsKeepState) (void)configSave();
    if (dropUserData() < 0) return errCancelled;
    for (uint16_t s : {5, 6, 8, 9, 10, 11, 12, 13, 617}) stateSet(s, 0);
    svFlush(0);
    matLibReleaseAll();
    pathLibClose();
    k.file = svGet(kStateTutorialFile);
    k.commands = svGet(kStateTutorialCommands);
    svResetAll();
    if (gInitState) gInitState();
    for (int i = 0; i < 4; ++i)
        (void)svSet(kKeptTexts[i], k.texts[i].empty() ? 0 : atomIntern(k.texts[i].c_str()));
    (void)svSet(kStateTutorialFile, k.file);
    (void)svSet(kStateTutorialCommands, uint16_t(k.commands & 0x210));
    (void)pathLibOpen();
    (void)matLibOpen();
    for (uint16_t id : {2, 3, 4})
        if (View* v = viewFindById(id)) (void)viewDestroy(v);
    if (View* main = viewFindById(1)) {
        (void)viewActivate(main);
        (void)viewInitPresets(main);
    }
    stateSet(kStateViewType1, 1);
    stateSet(kStateEditCommands, kEditResetView);
    navUpdateMode(314, 8, 0);
    gTutorial->asking = 1;
    const int32_t rc = fileNewScene();
    gTutorial->asking = 0;
    if (rc < 0) return errCancelled;
    stateSet(kStateBCubeThreshold, 4000);
    for (int i = 0; i < 4; ++i) {
        svEnable(int16_t(467 + i), 0xFFFF);
        (void)svDisable(int16_t(467 + i), k.disabled[i]);
    }
    (void)svSet(kStateDemoPointerTime, k.v670);
    if (svIsDisabled(kStateSolidRender1, k.display)) return 0;
    if (k.display == 16) stateSet(kStateSolidRender1, 1);
    stateSet(kStateSolidRender1, k.display);
    return 0;
}
