// The shell services: what the areas below the shell (base, scene, model,
// anim, formats, postscript, VRML, net, renderfront, view) ask of the user
// interface, as one table of slots that core/ui fills once at start-up
// (uiShellInstall, the first step of appInit). Until then every slot holds
// its default, the least behaviour the program allows: boxes answer as an
// unattended box does, strings load empty, status, cursor and busy do
// nothing, the state setter only stores, windows are null and dialogs are
// cancelled.
//
// Callers use the wrappers below, which keep the services' own names and
// signatures, so a call site reads the same whether the shell is installed
// or not. A debug build reports (once per slot, on stderr) each service
// called before the table was installed.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/base/atom.h"
#include "platform/win32/win32.h"

// The state setter's handler: the index, the new value and the value before.
using StateHandler = void (*)(uint16_t index, uint16_t value, uint16_t old);

// A call deferred to the message loop's idle time.
using DeferredFn = void (*)(int32_t argument);
struct DeferredCall {
    DeferredCall* next;
    DeferredFn fn;
    int32_t argument;
};

// One common file dialog, prepared by kind (fileDlgPrepare) and run.
struct FileDialogRecord {
    AtomHandle preselected;  // open dialogs; 0 = none
    AtomHandle chosen;       // result (one reference for the caller)
    char* filter;            // items and patterns separated by newlines
    int16_t dirState;        // -1 = none
    uint16_t cancelled;      // result
    uint16_t saveCheck;      // asks before overwriting
    const char* defExt;      // without the dot
    uint16_t flags;          // kFileDlgAsciiBox
    uint16_t ascii;          // result of the ASCII check box
    int16_t filterIndex;
    AtomHandle defaultName;  // save dialogs
    char title[80];
};

inline constexpr uint16_t kFileDlgAsciiBox = 0x1;
inline constexpr int32_t kFileDlgKinds = 20;

// The kinds of a formatted message box (msgBoxFmtV).
inline constexpr int32_t kMsgBoxInfo = 0;         // OK; gives 0
inline constexpr int32_t kMsgBoxYesNo = 1;        // 1 Yes, else 0
inline constexpr int32_t kMsgBoxYesNoCancel = 2;  // 1 Yes, 0 No, errCancelled

// One step of a relative drag (mouseTrackDrag): non-zero ends the drag.
using DragStepFn = int32_t (*)(void* context, int32_t dx, int32_t dy, uint32_t keys);

struct ShellServices {
    // Messages.
    int32_t (*msgBoxInfo)(uint32_t titleId, uint32_t textId);
    int32_t (*msgBoxYesNo)(uint32_t titleId, uint32_t textId);
    int32_t (*msgBoxFmtV)(int32_t kind, const char* title, const char* format, va_list args);
    // The status bar.
    void (*statusShowMessage)(uint32_t id);
    void (*statusShowMessageString)(uint32_t id, const char* text);
    void (*statusShowMessageFloats)(uint32_t id, float a, float b);
    void (*statusShowMessageStrings)(uint32_t id, const char* a, const char* b, const char* c);
    void (*statusSetHelp)(uint32_t id);
    void (*statusSetHelpText)(const char* text);
    // Resources.
    int32_t (*resLoadString)(uint32_t id, char* buffer, int32_t size);
    HINSTANCE (*resGetModule)();
    // Cursor, busy and abort.
    void (*cursorSetNamed)(int32_t number);
    void (*cursorBeginWait)();
    void (*cursorEndWait)();
    void (*appSetBusy)(uint16_t busy);
    int32_t (*appCheckAbort)(uint32_t textId);
    int32_t (*appPumpMessages)();
    DeferredCall* (*appPostDeferredCall)(DeferredFn fn, int32_t argument);
    // The state setter.
    void (*stateSet)(uint16_t index, uint16_t value);
    int32_t (*stateRegisterHandler)(uint16_t first, uint16_t last, StateHandler fn);
    // The scene as the file commands keep it.
    void (*fileMarkSceneChanged)(int32_t changed);
    int32_t (*fileConfirmSceneChange)();
    AtomHandle (*fileArchiveCopyTexture)(const char* path, const char* directory, AtomHandle name);
    int32_t (*fileSetSceneTitle)(const char* path);
    int32_t (*fileLoadSceneFile)(const char* path);
    void (*appCompactMemory)();
    // Windows and dialogs.
    void (*appGetScreenSize)(int32_t* width, int32_t* height);
    HWND (*appGetMainWindow)();
    HWND (*appGetTopWindow)();
    uint32_t (*appGetMaximizedFlag)();
    int32_t (*appIsFrameIconic)();
    int32_t (*appIsMaximized)();
    HWND (*appCreateWindows)();
    int32_t (*appTakeAfterWindowCommand)();
    HWND (*viewFrameCreate)(int32_t left, int32_t top, int32_t right, int32_t bottom,
                            int32_t clientWidth, int32_t clientHeight, uint16_t* viewId);
    int32_t (*viewWinBarHeight)(HWND window);
    void (*dockRepaintPopupIcons)();
    void (*fileDlgPrepare)(FileDialogRecord* rec, int32_t kind, int32_t open);
    int32_t (*fileDlgOpen)(FileDialogRecord* rec);
    int32_t (*fileDlgSave)(FileDialogRecord* rec);
    uint16_t (*optDlgRun)(uint16_t commandId);
    void (*panelCloseUnlessIn)(int16_t stateA, uint16_t maskA, int16_t stateB, uint16_t maskB);
    int32_t (*panelCallControl)(int32_t controlId, void* a, void* b);
    int32_t (*panelSendControlMessage)(int32_t controlId, int32_t message);
    int32_t (*tutorialStopForUserFile)(const char* path);
    int32_t (*tutorialPlay)(const char* fileName);
    int32_t (*tutorialRecordViewInput)(int16_t view, int16_t x, int16_t y, int16_t buttons);
    int32_t (*tutorialRecordKey)(uint16_t key);
    int32_t (*tutorialRecordViewClosed)(uint16_t view);
    int32_t (*tutorialRecordViewResized)(uint16_t view, uint32_t size);
    int32_t (*tutorialIsOldFormat)();
    int32_t (*mouseTrackDrag)(int32_t x, int32_t y, uint32_t keys, DragStepFn step, void* context,
                              int32_t waitForMove);
    // What the shell does when the state store is flushed (svFlush).
    void (*svFlushShell)(int32_t updateNow);
    // The path chosen in the path library, or null.
    void* (*pathLibSelectedPath)();
};
inline constexpr int32_t kShellServiceCount = 54;
static_assert(sizeof(ShellServices) == kShellServiceCount * sizeof(void*));

// The defaults of every slot (a table that lives as long as the program).
[[nodiscard]] const ShellServices* shellDefaults();
// Copies the table, every slot of which must be set (asserted, each once),
// and marks the shell installed. Installing again replaces the table.
void shellInstall(const ShellServices* services);
// Non-zero once shellInstall has run.
[[nodiscard]] int32_t shellIsInstalled();
// The table in use (the defaults before shellInstall).
[[nodiscard]] const ShellServices* shellCurrent();

// The wrappers, with the services' own names.

// Message boxes by string id. The title loads into 80 characters and the
// text into 256 (id 0: empty); formatted boxes format into 500 characters.
int32_t msgBoxInfo(uint32_t titleId, uint32_t textId);  // 0
int32_t msgBoxInfoFmt(const char* title, const char* format, ...)
    __attribute__((format(printf, 2, 3)));  // 0
// 1 for Yes, else 0.
int32_t msgBoxYesNo(uint32_t titleId, uint32_t textId);
int32_t msgBoxYesNoFmt(const char* title, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// 1 Yes, 0 No, errCancelled (-8) Cancel.
int32_t msgBoxYesNoCancelFmt(const char* title, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The help bar's message (id 0 clears it), with up to three texts or two
// numbers for the string's own format; and its help text.
void statusShowMessage(uint32_t id);
void statusShowMessageString(uint32_t id, const char* text);
void statusShowMessageFloats(uint32_t id, float a, float b);
void statusShowMessageStrings(uint32_t id, const char* a, const char* b, const char* c);
void statusSetHelp(uint32_t id);
void statusSetHelpText(const char* text);  // at most 255 characters kept

// Loads the text of a string id into the buffer; an id without a text (or
// no resource module) gives an empty text. Returns 0.
int32_t resLoadString(uint32_t id, char* buffer, int32_t size);
[[nodiscard]] HINSTANCE resGetModule();

void cursorSetNamed(int32_t number);
void cursorBeginWait();
void cursorEndWait();
// The busy word: set during long operations, it makes quitting and view
// input refuse.
void appSetBusy(uint16_t busy);
// 1 when the running operation is to stop (Escape, a right double click
// confirmed with the stop box of textId, or the end of the loop).
[[nodiscard]] int32_t appCheckAbort(uint32_t textId);
// 1 when the loop has ended, else 0 after every pending message ran.
int32_t appPumpMessages();
// The new record, or null when no memory is left (the call is lost).
DeferredCall* appPostDeferredCall(DeferredFn fn, int32_t argument);

// Sets state index to value through the state setter (commands, tutorial
// recording, the index's handler); see core/ui/stateset.h.
void stateSet(uint16_t index, uint16_t value);
// Installs fn for indices first..last (inclusive, within 0-671); the last
// registration of an index wins. Returns 0, or errBadInput for a range
// outside the catalogue.
int32_t stateRegisterHandler(uint16_t first, uint16_t last, StateHandler fn);

void fileMarkSceneChanged(int32_t changed);
// The save-changes step before a command discards the live scene: 0 when
// the scene is unchanged or the user lets it go, negative to cancel.
[[nodiscard]] int32_t fileConfirmSceneChange();
// Registers one image file for copying by the archive command and answers
// the atom of its name in the archive directory, releasing name.
[[nodiscard]] AtomHandle fileArchiveCopyTexture(const char* path, const char* directory,
                                                AtomHandle name);
// Shows the file name part of path in the program's title bar; 0.
int32_t fileSetSceneTitle(const char* path);
int32_t fileLoadSceneFile(const char* path);
void appCompactMemory();

// The work area of the screen the program lays its windows out on.
void appGetScreenSize(int32_t* width, int32_t* height);
[[nodiscard]] HWND appGetMainWindow();
[[nodiscard]] HWND appGetTopWindow();
[[nodiscard]] uint32_t appGetMaximizedFlag();
[[nodiscard]] int32_t appIsFrameIconic();
[[nodiscard]] int32_t appIsMaximized();
[[nodiscard]] HWND appCreateWindows();
// Read and cleared by view painting: a move, maximise, restore or
// screen-saver command reached the application window.
[[nodiscard]] int32_t appTakeAfterWindowCommand();
// A new view frame at the rectangle (application-window coordinates) for a
// view of the client size; its window, or null (nothing is left behind).
// *viewId gets the id the dock gave it.
[[nodiscard]] HWND viewFrameCreate(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                   int32_t clientWidth, int32_t clientHeight, uint16_t* viewId);
// The height of a view frame's window bar (0 without one).
[[nodiscard]] int32_t viewWinBarHeight(HWND window);
// Repaints the popup icons of the docked strips.
void dockRepaintPopupIcons();
// Fills the record for a dialog kind (0-19); open 0 is save mode.
void fileDlgPrepare(FileDialogRecord* rec, int32_t kind, int32_t open);
// 0 when a file was chosen, 1 when cancelled.
int32_t fileDlgOpen(FileDialogRecord* rec);
// The same for a save dialog: 0 when a name was chosen, 1 when cancelled.
int32_t fileDlgSave(FileDialogRecord* rec);
// Runs the option dialog of a command id: 1 OK, 0 cancelled (or an id
// without a dialog); see core/ui/optdlg.h.
[[nodiscard]] uint16_t optDlgRun(uint16_t commandId);
void panelCloseUnlessIn(int16_t stateA, uint16_t maskA, int16_t stateB, uint16_t maskB);
// The first list combo with the control id in the open panels: hands it a
// list (a: a null-terminated array of texts, copied; b: unused) or selects
// an entry (message: the index); -1 when no open panel has the control.
int32_t panelCallControl(int32_t controlId, void* a, void* b);
int32_t panelSendControlMessage(int32_t controlId, int32_t message);
// Stops a tutorial that is not the program's own before a question about
// the user's file at path; 1 when one was stopped.
int32_t tutorialStopForUserFile(const char* path);
// Non-zero while a tutorial file of version 200 or 250 plays.
[[nodiscard]] int32_t tutorialIsOldFormat();
// Plays a tutorial file (null: the one of state 33).
int32_t tutorialPlay(const char* fileName);
// The tutorial recorder's steps of a view: a mouse input, a key, a view
// closed, a view resized (size: width low, height high 16 bits).
int32_t tutorialRecordViewInput(int16_t view, int16_t x, int16_t y, int16_t buttons);
int32_t tutorialRecordKey(uint16_t key);
int32_t tutorialRecordViewClosed(uint16_t view);
int32_t tutorialRecordViewResized(uint16_t view, uint32_t size);
// A relative drag from a press at (x, y) with key bits keys: runs step for
// each mouse move until the buttons are released (0) or step gives
// non-zero (that result); see core/ui/mouse.cpp.
int32_t mouseTrackDrag(int32_t x, int32_t y, uint32_t keys, DragStepFn step, void* context,
                       int32_t waitForMove);

void svFlushShell(int32_t updateNow);

// The path chosen in the path library (null without one).
[[nodiscard]] void* pathLibSelectedPath();
