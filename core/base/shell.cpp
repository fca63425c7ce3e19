// The shell-services table (shell.h): the defaults, the installed table and
// the wrappers. Holds: the table in use is always complete (the defaults
// until shellInstall copies a table whose every slot is set); a wrapper only
// forwards, so formatting and answers stay the shell's.
#include "core/base/shell.h"

#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/base/err.h"
#include "core/base/statevars.h"

namespace {

// Defaults: the least behaviour the program allows without a shell.

int32_t defMsgBoxInfo(uint32_t, uint32_t) {
    return 0;
}
// An unattended question takes its first button, Yes.
int32_t defMsgBoxYesNo(uint32_t, uint32_t) {
    return 1;
}
// Leaves the arguments unread and answers 1 to both question kinds, in line with defMsgBoxYesNo.
int32_t defMsgBoxFmtV(int32_t kind, const char*, const char*, va_list) {
    return kind == kMsgBoxInfo ? 0 : 1;
}
void defStatusShowMessage(uint32_t) {}
void defStatusShowMessageString(uint32_t, const char*) {}
void defStatusShowMessageFloats(uint32_t, float, float) {}
void defStatusShowMessageStrings(uint32_t, const char*, const char*, const char*) {}
void defStatusSetHelp(uint32_t) {}
void defStatusSetHelpText(const char*) {}
int32_t defResLoadString(uint32_t, char* buffer, int32_t size) {
    // A caller that ignores the returned length still reads an empty string. A null buffer or a
    // size below 1 is left alone, as there is no room for the terminator.
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}
HINSTANCE defResGetModule() {
    return nullptr;
}
void defCursorSetNamed(int32_t) {}
void defCursorBeginWait() {}
void defCursorEndWait() {}
void defAppSetBusy(uint16_t) {}
int32_t defAppCheckAbort(uint32_t) {
    return 0;
}
int32_t defAppPumpMessages() {
    return 0;
}
// The function is dropped, not run later; null tells the caller that no call was queued.
DeferredCall* defAppPostDeferredCall(DeferredFn, int32_t) {
    return nullptr;
}
// Unlike most defaults this one does real work: the value reaches the state variables through
// svSet even without a shell. The slot returns nothing, so the result of svSet is discarded.
void defStateSet(uint16_t index, uint16_t value) {
    (void)svSet(static_cast<int16_t>(index), value);
}
// The handler is not stored, so it will not be called on later state changes, although the answer
// is 0.
int32_t defStateRegisterHandler(uint16_t, uint16_t, StateHandler) {
    return 0;
}
void defFileMarkSceneChanged(int32_t) {}
int32_t defFileConfirmSceneChange() {
    return 0;
}
// Copies no file and returns the very handle it was given, so the caller goes on with the same
// name.
AtomHandle defFileArchiveCopyTexture(const char*, const char*, AtomHandle name) {
    return name;
}
int32_t defFileSetSceneTitle(const char*) {
    return 0;
}
// Fails openly, unlike the title default above, so that a caller does not take an unloaded scene
// for a loaded one.
int32_t defFileLoadSceneFile(const char*) {
    return errNotImplemented;
}
void defAppCompactMemory() {}
// Both pointers must be valid, as neither is tested. The size comes out as 0 by 0, which a caller
// must not divide by.
void defAppGetScreenSize(int32_t* width, int32_t* height) {
    *width = 0;
    *height = 0;
}
HWND defAppGetMainWindow() {
    return nullptr;
}
HWND defAppGetTopWindow() {
    return nullptr;
}
uint32_t defAppGetMaximizedFlag() {
    return 0;
}
int32_t defAppIsFrameIconic() {
    return 0;
}
int32_t defAppIsMaximized() {
    return 0;
}
HWND defAppCreateWindows() {
    return nullptr;
}
int32_t defAppTakeAfterWindowCommand() {
    return 0;
}
HWND defViewFrameCreate(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint16_t* viewId) {
    // The id is cleared along with the null window, so the caller's variable does not keep an old
    // view. Passing null for it is accepted here.
    if (viewId) *viewId = 0;
    return nullptr;
}
int32_t defViewWinBarHeight(HWND) {
    return 0;
}
void defDockRepaintPopupIcons() {}
void defFileDlgPrepare(FileDialogRecord* rec, int32_t, int32_t) {
    // The whole record is wiped first; dirState must be set afterwards or it would end up 0
    // instead of -1.
    std::memset(rec, 0, sizeof *rec);
    rec->dirState = -1;
}
// Acts like a user who cancels at once. The result is 1 although nothing was chosen, so the
// outcome is to be read from the record's two fields.
int32_t defFileDlgOpen(FileDialogRecord* rec) {
    rec->chosen = 0;
    rec->cancelled = 1;
    return 1;
}
int32_t defFileDlgSave(FileDialogRecord* rec) {
    return defFileDlgOpen(rec);
}
uint16_t defOptDlgRun(uint16_t) {
    return 0;
}
void defPanelCloseUnlessIn(int16_t, uint16_t, int16_t, uint16_t) {}
// The panel defaults that return a value answer -1, which keeps "no panel took this" distinct from
// a control's result of 0.
int32_t defPanelCallControl(int32_t, void*, void*) {
    return -1;
}
int32_t defPanelSendControlMessage(int32_t, int32_t) {
    return -1;
}
int32_t defTutorialStopForUserFile(const char*) {
    return 0;
}
int32_t defTutorialPlay(const char*) {
    return -1;
}
// Nothing is being recorded.
int32_t defTutorialRecordViewInput(int16_t, int16_t, int16_t, int16_t) {
    return -1;
}
int32_t defTutorialRecordKey(uint16_t) {
    return -1;
}
int32_t defTutorialRecordViewClosed(uint16_t) {
    return -1;
}
int32_t defTutorialRecordViewResized(uint16_t, uint32_t) {
    return -1;
}
int32_t defTutorialIsOldFormat() {
    return 0;
}
// The step function is never called and the context stays untouched: without a shell a drag ends
// before its first step.
int32_t defMouseTrackDrag(int32_t, int32_t, uint32_t, DragStepFn, void*, int32_t) {
    return 0;
}
void defSvFlushShell(int32_t) {}
void* defPathLibSelectedPath() {
    return nullptr;
}

// The entries are matched to the slots of ShellServices by position, so a new service needs its
// default at the same place as its slot. The compiler will not notice two swapped neighbours of
// equal signature, such as defAppIsFrameIconic and defAppIsMaximized, and an entry missing at the
// end would leave a null slot.
constexpr ShellServices kDefaults = {
    defMsgBoxInfo,
    defMsgBoxYesNo,
    defMsgBoxFmtV,
    defStatusShowMessage,
    defStatusShowMessageString,
    defStatusShowMessageFloats,
    defStatusShowMessageStrings,
    defStatusSetHelp,
    defStatusSetHelpText,
    defResLoadString,
    defResGetModule,
    defCursorSetNamed,
    defCursorBeginWait,
    defCursorEndWait,
    defAppSetBusy,
    defAppCheckAbort,
    defAppPumpMessages,
    defAppPostDeferredCall,
    defStateSet,
    defStateRegisterHandler,
    defFileMarkSceneChanged,
    defFileConfirmSceneChange,
    defFileArchiveCopyTexture,
    defFileSetSceneTitle,
    defFileLoadSceneFile,
    defAppCompactMemory,
    defAppGetScreenSize,
    defAppGetMainWindow,
    defAppGetTopWindow,
    defAppGetMaximizedFlag,
    defAppIsFrameIconic,
    defAppIsMaximized,
    defAppCreateWindows,
    defAppTakeAfterWindowCommand,
    defViewFrameCreate,
    defViewWinBarHeight,
    defDockRepaintPopupIcons,
    defFileDlgPrepare,
    defFileDlgOpen,
    defFileDlgSave,
    defOptDlgRun,
    defPanelCloseUnlessIn,
    defPanelCallControl,
    defPanelSendControlMessage,
    defTutorialStopForUserFile,
    defTutorialPlay,
    defTutorialRecordViewInput,
    defTutorialRecordKey,
    defTutorialRecordViewClosed,
    defTutorialRecordViewResized,
    defTutorialIsOldFormat,
    defMouseTrackDrag,
    defSvFlushShell,
    defPathLibSelectedPath,
};

// A copy, so that installing a shell leaves kDefaults as it was. Constant initialization fills it
// before any constructor of a static object runs, so wrappers called that early already find a
// full table.
constinit ShellServices gTable = kDefaults;
// Set by shellInstall and not reset here; it serves the debug report and shellIsInstalled, and
// does not choose the table.
constinit int32_t gInstalled = 0;

#ifndef NDEBUG
// One flag per slot, indexed by the slot's position in the table.
constinit bool gReported[kShellServiceCount] = {};
#endif

// The table for a call of the slot at byte offset `at`; a debug build says
// once per slot when the call came before the shell was installed.
const ShellServices& shellFor([[maybe_unused]] size_t at, [[maybe_unused]] const char* name) {
#ifndef NDEBUG
    // Works because the table is nothing but pointers: with 8-byte pointers, offset 16 is slot 2.
    // A field of another size in ShellServices would break this index and the check in
    // shellInstall.
    size_t slot = at / sizeof(void*);
    // Early calls are reported, not refused; the default still runs. Once a shell is installed the
    // report stays silent.
    if (!gInstalled && !gReported[slot]) {
        gReported[slot] = true;
        std::fprintf(stderr, "shell service %s called before the shell was installed\n", name);
    }
#endif
    return gTable;
}

// Takes the slot's name once and makes offset, text and member access from it, so the report
// cannot name a slot other than the one called. SHELL(resGetModule)() becomes shellFor(offset,
// "resGetModule").resGetModule().
#define SHELL(slot) shellFor(offsetof(ShellServices, slot), #slot).slot

}  // namespace

// A copy of this table with some slots replaced passes the completeness check of shellInstall, so
// a partial shell can start from it.
const ShellServices* shellDefaults() {
    return &kDefaults;
}

// The table is copied, so the caller's need not outlive the call, and changing it later has no
// effect until it is installed again. With NDEBUG the asserts vanish, and passing a non-null,
// complete table rests with the caller alone.
void shellInstall(const ShellServices* services) {
    assert(services);
    // Every slot once: a slot left null is a shell that forgot a service.
    void* slots[kShellServiceCount];
    // Copying the bytes lets the loop look at slots of differing function types as plain pointers.
    // It reads kShellServiceCount pointers, so that count must match the struct.
    std::memcpy(slots, services, sizeof slots);
    for ([[maybe_unused]] void* slot : slots) assert(slot != nullptr);
    // Reached after the checks, so in a build with asserts an incomplete table stops the program
    // before it comes into use.
    gTable = *services;
    gInstalled = 1;
}

int32_t shellIsInstalled() {
    return gInstalled;
}

// The address stays the same across shellInstall while the contents change, so a kept pointer sees
// the new shell. Calls made straight through it skip the debug report of early calls.
const ShellServices* shellCurrent() {
    return &gTable;
}

int32_t msgBoxInfo(uint32_t titleId, uint32_t textId) {
    return SHELL(msgBoxInfo)(titleId, textId);
}

int32_t msgBoxYesNo(uint32_t titleId, uint32_t textId) {
    return SHELL(msgBoxYesNo)(titleId, textId);
}

// The slot is a plain function pointer taking a va_list, so the three variadic wrappers pack their
// arguments here and differ in the kind they pass. The arguments must match the format, which goes
// to the slot unexpanded.
int32_t msgBoxInfoFmt(const char* title, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The result is held in a local because va_end has to run before the return. The slot may have
    // consumed args, so the list must not be read again after the call.
    int32_t rc = SHELL(msgBoxFmtV)(kMsgBoxInfo, title, format, args);
    va_end(args);
    return rc;
}

int32_t msgBoxYesNoFmt(const char* title, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t rc = SHELL(msgBoxFmtV)(kMsgBoxYesNo, title, format, args);
    va_end(args);
    return rc;
}

// Before a shell is installed this answers 1, the same as the question without a cancel button.
int32_t msgBoxYesNoCancelFmt(const char* title, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int32_t rc = SHELL(msgBoxFmtV)(kMsgBoxYesNoCancel, title, format, args);
    va_end(args);
    return rc;
}

void statusShowMessage(uint32_t id) {
    SHELL(statusShowMessage)(id);
}
void statusShowMessageString(uint32_t id, const char* text) {
    SHELL(statusShowMessageString)(id, text);
}
void statusShowMessageFloats(uint32_t id, float a, float b) {
    SHELL(statusShowMessageFloats)(id, a, b);
}
void statusShowMessageStrings(uint32_t id, const char* a, const char* b, const char* c) {
    SHELL(statusShowMessageStrings)(id, a, b, c);
}
void statusSetHelp(uint32_t id) {
    SHELL(statusSetHelp)(id);
}
void statusSetHelpText(const char* text) {
    SHELL(statusSetHelpText)(text);
}

// The buffer's content and the returned length both come from the slot; before installation that
// is an empty string and 0.
int32_t resLoadString(uint32_t id, char* buffer, int32_t size) {
    return SHELL(resLoadString)(id, buffer, size);
}
HINSTANCE resGetModule() {
    return SHELL(resGetModule)();
}

void cursorSetNamed(int32_t number) {
    SHELL(cursorSetNamed)(number);
}
// Nothing is counted here, so how nested begin and end calls behave is up to the installed shell.
void cursorBeginWait() {
    SHELL(cursorBeginWait)();
}
void cursorEndWait() {
    SHELL(cursorEndWait)();
}
void appSetBusy(uint16_t busy) {
    SHELL(appSetBusy)(busy);
}
int32_t appCheckAbort(uint32_t textId) {
    return SHELL(appCheckAbort)(textId);
}
int32_t appPumpMessages() {
    return SHELL(appPumpMessages)();
}
// Null has to be expected: it is what the default returns, and fn will then not run.
DeferredCall* appPostDeferredCall(DeferredFn fn, int32_t argument) {
    return SHELL(appPostDeferredCall)(fn, argument);
}

// Usable before a shell exists, since the default passes the value on to svSet; the handlers are
// the part that needs a shell.
void stateSet(uint16_t index, uint16_t value) {
    SHELL(stateSet)(index, value);
}
int32_t stateRegisterHandler(uint16_t first, uint16_t last, StateHandler fn) {
    return SHELL(stateRegisterHandler)(first, last, fn);
}

void fileMarkSceneChanged(int32_t changed) {
    SHELL(fileMarkSceneChanged)(changed);
}
int32_t fileConfirmSceneChange() {
    return SHELL(fileConfirmSceneChange)();
}
// The returned handle is the one to use from then on; it equals name when the default is in place.
AtomHandle fileArchiveCopyTexture(const char* path, const char* directory, AtomHandle name) {
    return SHELL(fileArchiveCopyTexture)(path, directory, name);
}
int32_t fileSetSceneTitle(const char* path) {
    return SHELL(fileSetSceneTitle)(path);
}
int32_t fileLoadSceneFile(const char* path) {
    return SHELL(fileLoadSceneFile)(path);
}
void appCompactMemory() {
    SHELL(appCompactMemory)();
}

void appGetScreenSize(int32_t* width, int32_t* height) {
    SHELL(appGetScreenSize)(width, height);
}
HWND appGetMainWindow() {
    return SHELL(appGetMainWindow)();
}
HWND appGetTopWindow() {
    return SHELL(appGetTopWindow)();
}
uint32_t appGetMaximizedFlag() {
    return SHELL(appGetMaximizedFlag)();
}
int32_t appIsFrameIconic() {
    return SHELL(appIsFrameIconic)();
}
int32_t appIsMaximized() {
    return SHELL(appIsMaximized)();
}
HWND appCreateWindows() {
    return SHELL(appCreateWindows)();
}
int32_t appTakeAfterWindowCommand() {
    return SHELL(appTakeAfterWindowCommand)();
}
// Without a shell the result is null and *viewId is 0, so test the window before using the id.
HWND viewFrameCreate(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t clientWidth,
                     int32_t clientHeight, uint16_t* viewId) {
    return SHELL(viewFrameCreate)(left, top, right, bottom, clientWidth, clientHeight, viewId);
}
int32_t viewWinBarHeight(HWND window) {
    return SHELL(viewWinBarHeight)(window);
}
void dockRepaintPopupIcons() {
    SHELL(dockRepaintPopupIcons)();
}
// Call this before fileDlgOpen or fileDlgSave on the same record. The default open step sets just
// chosen and cancelled, so the other fields keep whatever was in them.
void fileDlgPrepare(FileDialogRecord* rec, int32_t kind, int32_t open) {
    SHELL(fileDlgPrepare)(rec, kind, open);
}
int32_t fileDlgOpen(FileDialogRecord* rec) {
    return SHELL(fileDlgOpen)(rec);
}
int32_t fileDlgSave(FileDialogRecord* rec) {
    return SHELL(fileDlgSave)(rec);
}
uint16_t optDlgRun(uint16_t commandId) {
    return SHELL(optDlgRun)(commandId);
}
void panelCloseUnlessIn(int16_t stateA, uint16_t maskA, int16_t stateB, uint16_t maskB) {
    SHELL(panelCloseUnlessIn)(stateA, maskA, stateB, maskB);
}
int32_t panelCallControl(int32_t controlId, void* a, void* b) {
    return SHELL(panelCallControl)(controlId, a, b);
}
int32_t panelSendControlMessage(int32_t controlId, int32_t message) {
    return SHELL(panelSendControlMessage)(controlId, message);
}
int32_t tutorialStopForUserFile(const char* path) {
    return SHELL(tutorialStopForUserFile)(path);
}
int32_t tutorialPlay(const char* fileName) {
    return SHELL(tutorialPlay)(fileName);
}
int32_t tutorialRecordViewInput(int16_t view, int16_t x, int16_t y, int16_t buttons) {
    return SHELL(tutorialRecordViewInput)(view, x, y, buttons);
}
int32_t tutorialRecordKey(uint16_t key) {
    return SHELL(tutorialRecordKey)(key);
}
int32_t tutorialRecordViewClosed(uint16_t view) {
    return SHELL(tutorialRecordViewClosed)(view);
}
int32_t tutorialRecordViewResized(uint16_t view, uint32_t size) {
    return SHELL(tutorialRecordViewResized)(view, size);
}
int32_t tutorialIsOldFormat() {
    return SHELL(tutorialIsOldFormat)();
}
// The context pointer is passed on unread, for use by step. Code that relies on step having run at
// least once must allow for the default, which returns 0 without calling it.
int32_t mouseTrackDrag(int32_t x, int32_t y, uint32_t keys, DragStepFn step, void* context,
                       int32_t waitForMove) {
    return SHELL(mouseTrackDrag)(x, y, keys, step, context, waitForMove);
}

void svFlushShell(int32_t updateNow) {
    SHELL(svFlushShell)(updateNow);
}
// Null is a normal answer, and the one given until a shell is installed.
void* pathLibSelectedPath() {
    return SHELL(pathLibSelectedPath)();
}
